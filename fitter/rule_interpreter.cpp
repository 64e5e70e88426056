// The rule interpreter: the body of a PIN, NODE or FLOAT rule evaluated for
// the signal of a position or of the float list, clause by clause; the
// function lists of OUT and IREG; and the verification that every record of
// the signal was accepted.
#include <string>
#include <unordered_map>
#include <vector>

#include "fitter/rules_file.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"

namespace {

std::string PinLabel(int n) {
    const char* label = PinXref ? PinXref->GetPlcStr(n) : nullptr;
    return label ? label : std::to_string(n);
}

const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

// The input-use mark of input i; entries appended after reading have none
// and read as unused.
char UseMark(int i) {
    if (ILBUse.empty()) return '1';
    if (i < 0 || i >= static_cast<int>(ILBUse.size())) return '-';
    return ILBUse[static_cast<size_t>(i)];
}

bool InReservePins(int pin) {
    return DesignGroups && DesignGroups->SignalInGroup(PinLabel(pin).c_str(), GROUP_RESERVE_PINS) > 0;
}

struct SlotName {
    const char* word;
    int slot;
};
const SlotName kSlotNames[] = {
    {"COMB", SLOT_COMB}, {"D", SLOT_D},     {"T", SLOT_T},     {"J", SLOT_J},   {"K", SLOT_K},   {"R", SLOT_R},
    {"S", SLOT_S},       {"AP", SLOT_AP},   {"AR", SLOT_AR},   {"SP", SLOT_SP}, {"SR", SLOT_SR}, {"API", SLOT_API},
    {"ARI", SLOT_ARI},   {"SPI", SLOT_SPI}, {"SRI", SLOT_SRI}, {"CI", SLOT_CI}, {"CLK", SLOT_C}, {"LE", SLOT_LE},
    {"LH", SLOT_LH},     {"OE", SLOT_OE},   {"ES", SLOT_ES}};

}  // namespace

// Builds the name shown in messages, such as Q3.OE[44]: signal, slot and pin label. Position 0
// means a floating signal, which gets no brackets.
void DRC::SetSignalLabel(const std::string& slotWord) {
    std::string label = NameOf(record);
    if (!slotWord.empty()) label += "." + slotWord;
    if (position > 0) label += "[" + PinLabel(position) + "]";
    SignalLabel = label;
}

void DRC::OutOfPlace(const std::string& what, const char* routine) {
    MESSAGE::Message(MSG_INTERNAL_ERROR, 3, what.c_str(), routine);
}

// Collects the words of a bracketed list and leaves the last word read in word, normally the
// closing bracket. If the opening bracket is missing, the word in its place is reported and
// dropped, and reading goes on unless that word closes the list or ends the clause.
std::vector<std::string> DRC::BracketWords(const char* routine) {
    std::vector<std::string> words;
    NextWord();
    if (word != "[") {
        OutOfPlace(word, routine);
        if (word == "]" || word == ";" || word == "&&" || word.empty()) return words;
    }
    // A bracket never holds the words that end a clause: a missing "]"
    // stops there rather than reading into the next rule.
    while (NextWord() && word != "]") {
        if (word == ";" || word == "&&") {
            OutOfPlace(word, routine);
            break;
        }
        words.push_back(word);
    }
    return words;
}

std::vector<SignalRec*> FloatHeads() {
    std::vector<SignalRec*> heads;
    for (FloatRec* f = FloatList; f; f = f->next) heads.push_back(f->head);
    return heads;
}

FloatRec* StillFloating(const SignalRec* head) {
    FloatRec* f = FloatList;
    while (f && f->head != head) f = f->next;
    return f;
}

// Visits the signals that floated at the start, in that order, and skips those placed meanwhile;
// signals added during the walk are not visited. The saved head pointers are used as keys and not
// dereferenced, since a visit may have moved or deleted their records.
void ForEachStillFloating(const std::function<void(FloatRec*)>& visit) {
    std::unordered_map<const SignalRec*, FloatRec*> on;
    unsigned long edits = 0;
    const FloatRec* front = nullptr;
    bool indexed = false;
    for (SignalRec* head : FloatHeads()) {
        // The index is rebuilt when the edit count or the first element has changed, so a visit
        // may alter the list. A walk without edits builds it once.
        if (!indexed || edits != FloatListEdits || front != FloatList) {
            on.clear();
            for (FloatRec* f = FloatList; f; f = f->next) on.emplace(f->head, f);
            edits = FloatListEdits;
            front = FloatList;
            indexed = true;
        }
        auto at = on.find(head);
        if (at != on.end()) visit(at->second);
    }
}

// ------------------------------------------------------------ rules

void DRC::DRC_FIXED() {
    MESSAGE::Trace("DRC_FIXED");
    // One rule body serves a whole list of positions, so the file is set back to this place for
    // each of them.
    ReadFpos body = ReadFile::GetPosition();
    for (size_t i = 0; i < ruleList.size() && ruleList[i] != 0; ++i) {
        int n = ruleList[i];
        ReadFile::SetPosition(body);
        RulePositions[static_cast<size_t>(n)] = body;
        position = n;
        if (PinNodeSRP[static_cast<size_t>(n)]) {
            MESSAGE::DebugMessageStrInt(MSG_REPORT, 2, "\nSigNum=", n, "");
            errorMark = MESSAGE::ErrorCount(-1);
            do {
                // The chain is fetched again for each clause, because a supply clause may have
                // deleted it and cleared the slot. DRC_SIGNAL then sees null and ends the loop.
                chain = PinNodeSRP[static_cast<size_t>(n)];
            } while (DRC_SIGNAL() == 0);
            record = PinNodeSRP[static_cast<size_t>(n)];
            DRC_SIGNAL_VERIFY();
        }
    }
    // The statement list goes on after the body's ";", wherever the clauses
    // of the last position stopped.
    ReadFile::SetPosition(body);
    ReadFile::SkipTo(';', 1);
}

void DRC::DRC_FLOAT() {
    MESSAGE::Trace("DRC_FLOAT");
    position = 0;
    ReadFpos body = ReadFile::GetPosition();
    // A FIX or EN attribute may place a floating input while the list is
    // walked: each signal is evaluated only while it still floats.
    ForEachStillFloating([&](FloatRec* f) {
        ReadFile::SetPosition(body);
        errorMark = MESSAGE::ErrorCount(-1);
        do {
            chain = f->head;
        } while (DRC_SIGNAL() == 0);
        // The record is taken before the verification, which may place the signal and take f off
        // the list; f is not used after that.
        record = f->head;
        DRC_SIGNAL_VERIFY();
    });
    ReadFile::SetPosition(body);
    ReadFile::SkipTo(';', 1);
}

int DRC::DRC_SIGNAL() {
    MESSAGE::Trace("DRC_SIGNAL");
    // Each clause starts at the head of the chain, since the one before may have moved record
    // along it. A return of 0 makes the caller ask for another clause, and 1 ends the signal.
    record = chain;
    if (!chain) return 1;
    NextWord();
    if (word == "INP") return DRC_INPUT(1);
    if (word == "GND") return DRC_INPUT(0);
    if (word == "VCC") return DRC_INPUT(6);
    if (word == "VPP") return DRC_INPUT(8);
    if (word == "IREG") return DRC_OUTPUT(REC_INPUT_REGISTER);
    if (word == "OUT") return DRC_OUTPUT(REC_OUTPUT_EQUATION);
    if (word == "WIRE") return DRC_WIRE();
    if (word == "GROUP") return DRC_GROUPLAB();
    if (word == "INTERNAL_ONLY") {
        MESSAGE::MessageInt(MSG_ERROR, 23, position);
    } else {
        OutOfPlace(word, "DRC_SIGNAL");
        MESSAGE::ForceMessageStrInt(MSG_REPORT, 2, "SigNum=", position, "\n");
    }
    ReadFile::SkipTo(';', 1);
    // The rest of the rule was skipped without reading words, so word is set by hand to agree with
    // the file position.
    word = ";";
    return 1;
}

// Kinds 0, 6 and 8 are the supply clauses GND, VCC and VPP, and 1 is a plain input. A status of 1
// is the mark of acceptance that DRC_SIGNAL_VERIFY looks for.
int DRC::DRC_INPUT(int kind) {
    MESSAGE::Trace("DRC_INPUT");
    SetSignalLabel("");
    if (position > 0 && kind != 1) {
        const char* supply = kind == 0 ? "GND" : kind == 6 ? "VCC" : "VPP";
        // Only a reservation of RESERVE_PINS gives way to a supply pin; a
        // design signal placed there is an error, never dropped.
        if (!InReservePins(position) || !ReservationPins.Contains(position)) {
            MESSAGE::Message(MSG_ERROR, kind == 0 ? 66 : kind == 6 ? 67 : 96, SignalLabel.c_str());
        } else {
            MESSAGE::Message(MSG_WARNING, 14, PinLabel(position).c_str(), supply);
            size_t at = static_cast<size_t>(position);
            DeleteSignalChain(PinNodeSRP[at]);
            PinNodeSRP[at] = nullptr;
            ReleasePinNodeSlot(position);
            ReservationPins.RemoveAll(position);
            // This pointed into the chain just deleted, so it must be cleared before the search
            // below uses it.
            record = nullptr;
        }
    }
    record = FindRecordOfKind(record, kind);
    bool found = record != nullptr;
    if (found) {
        int entry = ILBList ? ILBList->FindSignal(NameOf(record), LT_PIN) : 0;
        // An input marked unused is accepted at once, and the status also keeps the pin feedback
        // at the end from being set for it.
        if (entry && UseMark(entry) == '-') record->status = 1;
    }
    NextWord();
    if (word == "[") {
        while (NextWord() && word != "]") {
            if (SameText(word, "PRESET=RESET=1")) {
                DRC_Set_Register(1, 1, 1, -1);
            } else if (SameText(word, "EXPMUX")) {
                DRC_EXPMUX(SLOT_COUNT);
            } else if (SameText(word, "IP")) {
                size_t at = static_cast<size_t>(position);
                // When the pin already supplies feedback, dropping the record leaves the input's
                // status as it was. Clearing found keeps the general pin feedback step below from
                // running after an IP entry.
                if (at < InputFeedback.size() && InputFeedback[at] && InputFeedback[at]->GetFeedbackType() == FB_PIN)
                    record = nullptr;
                DRC_IP();
                found = false;
            } else if (word == ";" || word == "&&") {
                OutOfPlace(word, "DRC_INPUT");
                break;
            }
            NextWord();
            if (word == "]") break;
            if (word != ",") OutOfPlace(word, "DRC_INPUT");
            if (word == ";" || word == "&&" || word.empty()) break;
        }
        if (word == "]") NextWord();
    }
    // Feedback comes before the status change, because status 0 is the sign that an input in use
    // has not been handled yet.
    if (position != 0 && found && record && record->status == 0) SetFeedbackOn(position, FB_PIN, position);
    if (record) record->status = 1;
    return ClauseEnd();
}

int DRC::DRC_OUTPUT(int kind) {
    MESSAGE::Trace("DRC_OUTPUT");
    SignalRec* found = FindRecordOfKind(record, kind);
    if (found) {
        record = found;
        found->status = 1;
        function = found->FRptr;
        return DRC_FUNCTION();
    }
    // A signal without a record of this kind has nothing to check, so the clause is read over to
    // its end.
    while (NextWord() && word != "&&" && word != ";") {}
    return ClauseEnd();
}

int DRC::DRC_WIRE() {
    MESSAGE::Trace("DRC_WIRE");
    SetSignalLabel("");
    function = nullptr;
    logic = nullptr;
    SignalRec* input = FindRecordOfKind(record, REC_INPUT);
    int entry = input && ILBList ? ILBList->FindSignal(NameOf(input), LT_PIN) : 0;
    if (input) {
        // A wire clause accepts an input that does not feed the COMB, D or T logic of an output.
        // If it does, the status is 0 and verification reports it unless a later clause accepts
        // it. At position 0, or without a list entry, no search is made and the input is accepted.
        bool mainLogic = false;
        if (position != 0 && entry) {
            FloatRec* users = FindOutputsUsingSignal(entry, REC_OUTPUT_EQUATION);
            for (FloatRec* f = users; f && !mainLogic; f = f->next) {
                for (SignalRec* r = f->head; r && !mainLogic; r = r->next) {
                    if (r->type != REC_OUTPUT_EQUATION || !r->FRptr) continue;
                    for (int s : {SLOT_COMB, SLOT_D, SLOT_T})
                        if (r->FRptr->LRptr[s] && MatchSignal(0, r, s, entry, 0)) mainLogic = true;
                }
            }
            DeleteFloatList(users);
        }
        input->status = mainLogic ? 0 : 1;
    }
    NextWord();
    return ClauseEnd();
}

int DRC::DRC_GROUPLAB() {
    MESSAGE::Trace("DRC_GROUPLAB");
    SetSignalLabel("");
    NextWord();
    NextWord();
    std::string named = word;
    // A signal in no group passes. GROUP_KIND_COUNT is reported without a group name; another
    // value must match the name in the rule once trailing blanks are dropped.
    int half = DesignGroups ? DesignGroups->GetUseLabHalf(NameOf(record)) : 0;
    if (half == GROUP_KIND_COUNT) {
        MESSAGE::Message(MSG_ERROR, 75, "", SignalLabel.c_str());
    } else if (half != 0) {
        std::string group = GroupList::GetGroupName(half);
        while (!group.empty() && group.back() == ' ') group.pop_back();
        if (!SameText(named, group.c_str())) MESSAGE::Message(MSG_ERROR, 75, group.c_str(), SignalLabel.c_str());
    }
    NextWord();
    return ClauseEnd();
}

int DRC::DRC_FUNCTION() {
    MESSAGE::Trace("DRC_FUNCTION");
    NextWord();
    if (word != "[") OutOfPlace(word, "DRC_FUNCTION");
    NextWord();
    while (!word.empty() && word != ";" && word != "&&") {
        logic = nullptr;
        slot = SLOT_COUNT;
        std::string slotWord = word;
        // These three words are list entries but not slots, so slot stays at SLOT_COUNT and logic
        // stays null for their handlers.
        bool entry = SameText(word, "IP") || SameText(word, "SWITCH") || SameText(word, "USEDBY");
        if (!entry) {
            for (const SlotName& n : kSlotNames)
                if (SameText(word, n.word)) slot = n.slot;
            if (slot == SLOT_COUNT) OutOfPlace(word, "DRC_FUNCTION");
        }
        if (record) SetSignalLabel(slot == SLOT_COMB || slot == SLOT_COUNT ? "" : slotWord);
        if (SameText(slotWord, "SWITCH")) {
            DRC_SWITCH();
        } else if (SameText(slotWord, "USEDBY")) {
            DRC_USEDBY();
        } else if (SameText(slotWord, "IP")) {
            DRC_IP();
        } else if (!function) {
            while (NextWord() && word != "]" && word != ";" && word != "&&") {}
            if (word == "]") NextWord();
        } else {
            logic = function->LRptr[slot];
            DRC_LOGIC();
        }
        if (word == ";" || word == "&&" || word.empty()) break;
        // DRC_LOGIC normally stops on a comma or the closing bracket. After a comma this read
        // gives the next slot word; after the bracket it gives the word that ends the clause and
        // with it the loop.
        NextWord();
        if (word == "]") NextWord();
        if (word == ",") NextWord();
    }
    DRC_FUNCTION_VERIFY();
    return ClauseEnd();
}

void DRC::DRC_LOGIC() {
    MESSAGE::Trace("DRC_LOGIC");
    // Being named by the rule is enough to count as examined, even if an attribute then fails with
    // its own message. DRC_FUNCTION_VERIFY reports the slots that were not named.
    if (logic) logic->Examined = 1;
    NextWord();
    if (word != ":") OutOfPlace(word, "DRC_LOGIC");
    for (;;) {
        NextWord();
        if (SameText(word, "PIN")) {
            DRC_PIN();
        } else if (SameText(word, "PT")) {
            DRC_PT();
        } else if (SameText(word, "XOR")) {
            DRC_XOR();
        } else if (SameText(word, "BANK")) {
            DRC_BANK();
        } else if (SameText(word, "FB")) {
            DRC_FB();
        } else if (SameText(word, "DEFAULT")) {
            DRC_DEFAULT();
        } else if (SameText(word, "EN")) {
            DRC_EN_PIN();
        } else if (SameText(word, "EXPMUX")) {
            DRC_EXPMUX(slot);
        } else if (SameText(word, "PRESET=RESET=1")) {
            DRC_Set_Register(5, 1, 1, -1);
        } else if (SameText(word, "PRESET=RESET=0")) {
            DRC_Set_Register(5, 0, 0, -1);
        } else if (SameText(word, "PRESET=RESET=0_CLOCK=1")) {
            DRC_Set_Register(5, 0, 0, 1);
        } else if (SameText(word, "EXPT")) {
            DRC_EXPANDER();
        } else {
            OutOfPlace(word, "DRC_LOGIC");
            // A word that ends the clause or the list must stay current, otherwise the next read
            // would run into what follows.
            if (word == ";" || word == "&&" || word == "]" || word.empty()) return;
        }
        NextWord();
        if (word == ":") continue;
        if (word != "," && word != "]") OutOfPlace(word, "DRC_LOGIC");
        return;
    }
}

void DRC::DRC_FUNCTION_VERIFY() {
    MESSAGE::Trace("DRC_FUNCTION_VERIFY");
    if (!function) return;
    SignalLabel = NameOf(record);
    if (position > 0) SignalLabel += "[" + PinLabel(position) + "]";
    for (int s = 0; s < SLOT_COUNT; ++s) {
        LogicRec* lr = function->LRptr[s];
        // The message number follows the slot number: slot 0 gives 43 and slot 5 gives 48.
        // Reordering the slot constants would change which message appears.
        if (lr && !lr->Examined) MESSAGE::Message(MSG_ERROR, 43 + s, SignalLabel.c_str());
    }
}

void DRC::DRC_SIGNAL_VERIFY() {
    MESSAGE::Trace("DRC_SIGNAL_VERIFY");
    SetSignalLabel("");
    for (SignalRec* r = record; r; r = r->next) {
        if (r->status == 1) continue;
        int entry = ILBList ? ILBList->FindSignal(NameOf(r), LOGIC_TYPE_ANY) : 0;
        // A record that no clause accepted is an error only when it matters: its signal is a used
        // input, or an output equation is found in the chain.
        bool inUse = (entry && IsInputUsed(entry)) || FindRecordOfKind(r, REC_OUTPUT_EQUATION);
        if (inUse) MESSAGE::Message(MSG_ERROR, 42, SignalLabel.c_str(), RecordKindName(r->type));
    }
    // A placement requested by a clause waits until the whole rule has passed without a new error.
    // The request is cleared either way, so it cannot carry over to the next signal.
    if (MESSAGE::ErrorCount(-1) == errorMark && !fixName.empty()) PlaceFloatingInput(fixName, fixPin);
    fixName.clear();
    fixPin = 0;
}

// Compares the polarity a rule demands with that of the current logic; 2 accepts either. For COMB,
// D and T an active-low signal reverses the test: with signal polarity 0 and LHSpol 0, a demand
// for 1 is met. Other slots compare directly, and a slot without logic is passed over.
void DRC::CheckPolarity(int pol) {
    MESSAGE::Trace("CheckPolarity");
    if (!logic) return;
    bool accepted = pol == 2;
    if (!accepted) {
        if (slot == SLOT_COMB || slot == SLOT_D || slot == SLOT_T) {
            int signalPolarity = record && record->signal ? record->signal->GetPolarity() : 1;
            accepted = signalPolarity == 1 ? pol == logic->LHSpol : pol != logic->LHSpol;
        } else {
            accepted = pol == logic->LHSpol;
        }
    }
    if (accepted)
        logic->CheckPol = 1;
    else
        MESSAGE::Message(MSG_ERROR, 33, SignalLabel.c_str(), pol == 1 ? "Active High" : "Active Low");
}

bool DRC::PlaceFloatingInput(const std::string& name, int pin) {
    SignalRec* chain = FindFloatRec(name.c_str(), nullptr);
    // The name must also stand in a floating pin or node list. FixSignalAt itself does not insist
    // on that and would make a new signal.
    bool listed = (FloatPinList && FloatPinList->FindSignal(name.c_str())) ||
                  (FloatNodeList && FloatNodeList->FindSignal(name.c_str()));
    return chain && listed && FixSignalAt(chain, pin);
}

bool FixSignalAt(SignalRec* chain, int position) {
    // The checks come before the first change, so a false result leaves the tables as they were.
    // An occupied position is refused, not overwritten.
    if (!chain || !chain->signal || !PinNodeList) return false;
    if (position < 1 || position > MaxPinNode || static_cast<size_t>(position) >= PinNodeSRP.size()) return false;
    if (PinNodeSRP[static_cast<size_t>(position)] || PinNodeList->GetSignal(position)) return false;
    std::string name = chain->signal->GetName();
    SignalNode* node = FloatPinList ? FloatPinList->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, 0) : nullptr;
    // The state is 1 for a signal from the pin list, 2 for one from the node list and 0 for one
    // found in neither, which gets a new signal below.
    int pinState = node ? 1 : 0;
    if (!node && FloatNodeList) {
        node = FloatNodeList->RemoveLinkedSignal(name.c_str(), POLARITY_ANY, 0);
        if (node) pinState = 2;
    }
    Signal* signal = node ? node->signal : new Signal(name.c_str(), POLARITY_HIGH, 0);
    // Only the list element is deleted here; its Signal lives on and is handed to PinNodeList.
    delete node;
    // Another chain may float under the same name, and that one has to stay on the list.
    if (FindFloatRec(name.c_str(), nullptr) == chain) RemoveFloatPtr(name.c_str());
    PinNodeSRP[static_cast<size_t>(position)] = chain;
    PinNodeList->SetSignal(position, signal);
    // A floating node stays a node where it lands: asked afresh, one on an
    // I/O macrocell would count as a pin, and the fuse map would drive its
    // pin with a value the design keeps inside the device.
    signal->SetPinState(pinState);
    return true;
}
