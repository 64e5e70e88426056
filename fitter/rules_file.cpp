/*
 * Reads one device's section of the rules file into global tables that the rest of the fitter
 * shares. OpenDRC must come first: it finds the section, sets PinCount and MaxPinNode and sizes
 * the per-position tables, which later range checks and indexes rely on. StartDRC then walks the
 * statements in file order, handing device tables to ReadTable and PIN, NODE and FLOAT rules to
 * ReadRule, while CloseDRC closes the reader and runs the final checks. Some statements depend on
 * earlier ones, so their order in the file matters. ResetRulesTables frees the owned tables for a
 * fresh run.
 */
#include "fitter/rules_file.h"

#include <cstdlib>
#include <set>
#include <string>

#include "fitter/blk_data.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

CountedList LogicPTList;
CountedList ReservedList;
CountedList OutputClockPins;
CountedList InputClockPins;
int AsynchClocks = 0;
CountedList DedicatedOEPins;
STR_LIST* DedicatedOEInvalidTypes = nullptr;
CountedList DedicatedInitPins;
CountedList IregPins;
CountedList DoubleIregPins;
CountedList Fb2IoPins;
CountedList ChainFb;
CountedList PinoutList;
CountedList PlccTop, PlccBottom, PlccLeft, PlccRight;
STR_LIST* PinTypeList = nullptr;
std::vector<int> NodeFitOrder, InputFitOrder, OutputFitOrder;
int ExpanderMuxCount = 0;
int ExpanderNodeStart = 0;
CountedList PromInPins, PromOutPins;
int CombRegPairing = 0;
int FeedbackPolarityMode = 3;

std::vector<ReadFpos> RulePositions;
std::vector<FeedbackRec*> InputFeedback;
std::vector<int> PtOwner;
CountedList ClockLiterals;
std::vector<int> ExpMuxOfPin, ExpMuxPositive, ExpMuxNegative;
int ExpMuxBase = 0;
std::string SignalLabel;
Equation* VccEquation = nullptr;
std::vector<SignalRec*> CombRegPairs;
std::vector<SignalRec*> CombRegFloatPairs;
CountedList ReservationPins;

const char* const RulesFileName = "k82x.drc";

namespace {

// The largest pin plus node count of a device section (the PLA reader's
// limit of a column count).
const int MaxPositions = 65535;

// Internal error 1 "Exceeded Array Bounds" naming the file and the keyword:
// a table whose values do not fit the device is refused, not stored.
bool Refuse(const std::string& keyword, int max) {
    std::string what = std::string(RulesFileName) + " " + keyword;
    // A bad number already reported is what put a value out of range.
    if (ReadFile::BadNumbers() == 0) MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, what.c_str(), max);
    // The constant false lets a range check report and fail in one return statement, as Within
    // does.
    return false;
}

// The list counts from 1, and the first value out of range ends the check, so one table gives at
// most one report. With absolute set only the size of a value counts: -12 passes for 1 to 44,
// while without it -12 is refused.
bool Within(const std::string& keyword, const CountedList& list, int low, int high, bool absolute) {
    for (int i = 1; i <= list.Count(); ++i) {
        int v = absolute && list[i] < 0 ? -list[i] : list[i];
        if (v < low || v > high) return Refuse(keyword, high);
    }
    return true;
}

CountedList StrictList(const std::string& keyword) {
    // Element 0 of the raw array holds the count, as DRC_DefinePT reads it too; the caller owns
    // the array and must release it with delete[].
    int* raw = CopyIntList(1, keyword.c_str());
    CountedList list(raw);
    delete[] raw;
    return list;
}

// Walks the list with its own cursor, which is left at the end, so whoever reads the words
// afterwards has to reset it first.
int WordCount(STR_LIST* list) {
    int n = 0;
    list->ResetStringListPtr();
    while (list->GetNext()) ++n;
    return n;
}

// A number list of the rules file: one word, zero-terminated.
std::vector<int> NumberList(const std::string& text, const std::string& keyword) {
    // At least one element is requested, so the list is usable even while MaxPinNode is 0. The
    // extra zero pushed below guarantees a terminator when every element is filled: with
    // MaxPinNode 44 the result has 45 entries, the last one 0.
    int size = MaxPinNode > 0 ? MaxPinNode : 1;
    int* raw = GetSignalList(text.c_str(), size, keyword.c_str());
    std::vector<int> out(raw, raw + size);
    out.push_back(0);
    delete[] raw;
    return out;
}

// InputFeedback owns its records through plain pointers, so this has to run before the vector is
// assigned again, or the old records would leak.
void DeleteFeedback() {
    for (FeedbackRec*& f : InputFeedback) {
        delete f;
        f = nullptr;
    }
    InputFeedback.clear();
}

}  // namespace

// ReadFile is one shared static reader that this function opens and closes itself, so it must not
// run between OpenDRC and CloseDRC. The result is indexed by position, with entry 0 unused; a
// caller has to test for an empty vector before indexing.
std::vector<bool> PositionsWithMacrocells() {
    std::vector<bool> positions;
    const std::string path = ReadFile::FindDataPath(RulesFileName) + RulesFileName;
    if (!ReadFile::FileExists(path.c_str()) || ReadFile::Open(path.c_str(), 0) != 1) return positions;
    // The value of a word that is a whole number in range, else -1.
    auto number = [](const std::string& word) -> long {
        // Nine digits at most keep the value below one billion, which fits a 32-bit long, so
        // strtol cannot overflow. A sign is not a digit, so negative numbers give -1 as well.
        if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::strtol(word.c_str(), nullptr, 10);
    };
    std::string word, before;
    if (ReadFile::FindSection(DeviceName.c_str())) {
        // The section ends at the next section's head.
        while (ReadFile::GetWord(word) && word[0] != '$') {
            // The keyword counts only directly after "!", so the same word inside another
            // statement is not mistaken for the table.
            bool table = before == "!" && word == "LOGICPT";
            before = word;
            if (!table) continue;
            long count = ReadFile::GetWord(word) ? number(word) : -1;
            // The count is checked before it sizes the vector, so a wrong number cannot cause a
            // huge allocation.
            if (count < 0 || count > MaxPositions) break;
            // A table of count 3 with the terms 0 8 5 gives four entries: false for the unused
            // entry 0, then false, true, true.
            positions.assign(static_cast<size_t>(count) + 1, false);
            for (long k = 1; k <= count; ++k) {
                long terms = ReadFile::GetWord(word) ? number(word) : -1;
                if (terms < 0) {
                    // A table that breaks off or holds a bad word is dropped whole, so the caller
                    // never gets a half-filled answer.
                    positions.clear();
                    break;
                }
                positions[static_cast<size_t>(k)] = terms > 0;
            }
            break;
        }
    }
    ReadFile::Close();
    return positions;
}

void ResetRulesTables() {
    for (CountedList* l :
         {&LogicPTList, &ReservedList, &OutputClockPins, &InputClockPins, &DedicatedOEPins, &DedicatedInitPins,
          &IregPins, &DoubleIregPins, &Fb2IoPins, &ChainFb, &PinoutList, &PlccTop, &PlccBottom, &PlccLeft, &PlccRight,
          &PromInPins, &PromOutPins, &ClockLiterals, &ReservationPins})
        l->Clear();
    delete DedicatedOEInvalidTypes;
    DedicatedOEInvalidTypes = nullptr;
    delete PinTypeList;
    PinTypeList = nullptr;
    NodeFitOrder.clear();
    InputFitOrder.clear();
    OutputFitOrder.clear();
    AsynchClocks = ExpanderMuxCount = ExpanderNodeStart = CombRegPairing = 0;
    FeedbackPolarityMode = 3;
    RulePositions.clear();
    DeleteFeedback();
    PtOwner.clear();
    ExpMuxOfPin.clear();
    ExpMuxPositive.clear();
    ExpMuxNegative.clear();
    ExpMuxBase = 0;
    SignalLabel.clear();
    // The next DRC constructed makes the constant again, because its constructor tests for null.
    delete VccEquation;
    VccEquation = nullptr;
    // The paired nodes left the float list: their chains are held here.
    std::set<SignalRec*> paired(CombRegPairs.begin(), CombRegPairs.end());
    paired.insert(CombRegFloatPairs.begin(), CombRegFloatPairs.end());
    for (SignalRec* pairedChain : paired) DeleteSignalChain(pairedChain);
    CombRegPairs.clear();
    CombRegFloatPairs.clear();
    SetLatchEnablesOnInputRegister(0);
}

SignalRec* CombRegPairOf(const FloatRec* floating) {
    // The work value counts from 1 so that 0 can mean no pair: value 3 reads element 2. A value
    // beyond the list gives null rather than a read past its end.
    if (!floating || floating->value <= 0 || floating->value > static_cast<int>(CombRegFloatPairs.size()))
        return nullptr;
    return CombRegFloatPairs[static_cast<size_t>(floating->value) - 1];
}

DRC::DRC() : SignalRec(nullptr, 0) {
    SignalLabel.clear();
    if (!VccEquation) VccEquation = newVCC();
}

DRC::~DRC() = default;

// At the end of the file the word is empty, so that no loop over the words
// of a rule runs past it.
bool DRC::NextWord() {
    if (ReadFile::GetWord(word)) return true;
    word.clear();
    return false;
}

int DRC::OpenDRC() {
    MESSAGE::Trace("OpenDRC");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 10, MESSAGE::GetTime());
    MESSAGE::Message(MSG_REPORT, 7);
    // Taken after the heading lines, so CloseDRC can tell whether anything was reported since.
    drcMessageMark = MESSAGE::GetMessageCount();

    std::string path = ReadFile::FindDataPath(RulesFileName) + RulesFileName;
    // A nonzero result from Open leads to the revision check but does not end the function by
    // itself; the IsOpen test that follows decides.
    if (ReadFile::Open(path.c_str(), 0) != 0) ReadFile::CheckRevision(path.c_str());
    if (!ReadFile::IsOpen() || !ReadFile::FindSection(DeviceName.c_str())) {
        MESSAGE::Message(MSG_ERROR, 30, DeviceName.c_str());
        return 0;
    }
    // The starting values are themselves out of range, so a section that ends before both counts
    // are read is refused by the range test below.
    int pins = 0, nodes = -1;
    if ((NextWord() && !ReadFile::Number(word, DeviceName.c_str(), pins)) ||
        (NextWord() && !ReadFile::Number(word, DeviceName.c_str(), nodes)))
        return 0;
    // Subtracting avoids an overflow in pins + nodes. With 65500 nodes, 35 positions remain, so 44
    // pins are refused.
    if (pins < 1 || nodes < 0 || pins > MaxPositions - nodes) {
        std::string what = std::string(RulesFileName) + " " + DeviceName;
        MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, what.c_str(), MaxPositions);
        return 0;
    }
    auto nameAt = [](int n) {
        const char* name = PinNodeList ? PinNodeList->GetSignalName(n) : nullptr;
        return name ? name : "";
    };
    PinCount = pins;
    // A design that uses too high a pin is reported, but the opening goes on and can still return
    // 1; the node test below behaves the same way.
    if (MaxPinUsed > PinCount) {
        MESSAGE::Message(MSG_ERROR, 31, nameAt(MaxPinUsed));
        MESSAGE::MessageInt(MSG_REPORT, 15, MaxPinUsed, PinCount);
    }
    MaxPinNode = nodes + PinCount;
    if (MaxNodeUsed > MaxPinNode) {
        MESSAGE::Message(MSG_ERROR, 32, nameAt(MaxNodeUsed));
        MESSAGE::MessageInt(MSG_REPORT, 15, MaxNodeUsed, MaxPinNode);
    }
    // InputLatches is an optional word. When another word stands here the reader goes back, so
    // that StartDRC sees it as the start of the statements.
    ReadFpos afterCounts = ReadFile::GetPosition();
    if (NextWord() && word == "InputLatches")
        SetLatchEnablesOnInputRegister(1);
    else
        ReadFile::SetPosition(afterCounts);

    ClockLiterals.Clear();
    for (Equation*& e : BankEquations) {
        delete e;
        e = nullptr;
    }
    // Positions count from 1, so each table gets one entry more than MaxPinNode and can be indexed
    // by position directly.
    size_t size = static_cast<size_t>(MaxPinNode) + 1;
    PinNodeSRP.assign(size, nullptr);
    PtOwner.assign(size, 0);
    DeleteFeedback();
    InputFeedback.assign(size, nullptr);
    return 1;
}

// Signals fixed on a pin or node that no design record reached are unused
// inputs: they are dropped, except the reservations of RESERVE_PINS. A
// floating signal that the placement file put there (an input register's
// node, listed where the fit put it, though its records go with its pin)
// is no unused input: it floats again, as in the fit that wrote the file,
// and its list, which holds it, keeps it.
void DRC::IgnoreUnusedInputs() {
    if (!PinNodeList) return;
    for (int n = 1; n <= MaxPinNode; ++n) {
        Signal* s = PinNodeList->GetSignal(n);
        if (!s || (n < static_cast<int>(PinNodeSRP.size()) && PinNodeSRP[static_cast<size_t>(n)])) continue;
        // The reservation group is searched by the package label where the position has one,
        // otherwise by its number as text, such as "12".
        const char* label = PinXref ? PinXref->GetPlcStr(n) : nullptr;
        std::string number = std::to_string(n);
        if (DesignGroups && DesignGroups->SignalInGroup(label ? label : number.c_str(), GROUP_RESERVE_PINS) > 0)
            continue;
        if (!FloatListHolds(s)) MESSAGE::Message(MSG_WARNING, 5, s->GetName(), "");
        // The slot is released in both cases; the float list test above only decides whether the
        // user is warned.
        ReleasePinNodeSlot(n);
    }
}

void DRC::StartDRC() {
    MESSAGE::Trace("StartDRC");
    rulesRead = true;
    // Sized from MaxPinNode, which OpenDRC has set; the default entries mean that no rule has
    // named the position yet.
    RulePositions.assign(static_cast<size_t>(MaxPinNode) + 1, ReadFpos());
    IgnoreUnusedInputs();
    bool more = NextWord();
    while (more && (word[0] == '"' || word[0] == '$')) {
        ReadFile::SkipTo(0, 0);
        more = NextWord();
    }
    while (more && word == "!") {
        if (!NextWord()) break;
        std::string keyword = word;
        if (!ReadTable(keyword)) {
            if (keyword != "PIN" && keyword != "NODE" && keyword != "FLOAT") {
                // An unknown keyword ends the reading of the whole section, because the extent of
                // its values is not known; the statements after it are not applied.
                MESSAGE::Message(MSG_INTERNAL_ERROR, 3, keyword.c_str(), "StartDRC");
                ReadFile::SkipTo(';', 1);
                return;
            }
            ReadRule(keyword);
        }
        ruleList.clear();
        more = NextWord();
        // The closing ";" is optional here, since some statements leave it unread. Any word other
        // than "!" then ends the loop.
        if (more && word == ";") more = NextWord();
    }
}

// True means that the keyword was recognised, even when its values were refused; a refused table
// keeps what it held before. False sends the keyword on to the rule test in StartDRC.
bool DRC::ReadTable(const std::string& k) {
    auto pins = [&](CountedList& table) {
        CountedList v = StrictList(k);
        if (Within(k, v, 1, PinCount, false)) table = v;
    };
    auto places = [&](CountedList& table) {  // drawing lists: 0 empty, -n position n marked
        CountedList v = StrictList(k);
        if (Within(k, v, 0, MaxPinNode, true)) table = v;
    };
    if (k == "PT") {
        DRC_DefinePT();
    } else if (k == "CombOP&RegFB") {
        CombRegPairing = 1;
        FindEquationPairs();
    } else if (k == "+QFB&PolarityAfterReg") {
        FeedbackPolarityMode = 1;
    } else if (k == "-QFB&PolarityAfterReg") {
        FeedbackPolarityMode = 0;
    } else if (k == "XOR&InverterBeforePin") {
        FeedbackPolarityMode = 2;
    } else if (k == "LOGICPT") {
        CountedList v = StrictList(k);
        // Entry k belongs to position k, so the list must have exactly one entry per position; a
        // shorter or longer one would shift or lose positions.
        if (v.Count() == MaxPinNode)
            LogicPTList = v;
        else
            Refuse(k, MaxPinNode);
    } else if (k == "RESERVED") {
        pins(ReservedList);
    } else if (k == "OUTPUT_CLK") {
        pins(OutputClockPins);
    } else if (k == "INPUT_CLK") {
        pins(InputClockPins);
    } else if (k == "ASYNCH_CLK") {
        AsynchClocks = 1;
    } else if (k == "DEDICATED_OE") {
        pins(DedicatedOEPins);
    } else if (k == "DEDICATED_OE_INVALID_SIGTYPE") {
        delete DedicatedOEInvalidTypes;
        DedicatedOEInvalidTypes = CopyWordList();
    } else if (k == "DEDICATED_INIT") {
        pins(DedicatedInitPins);
    } else if (k == "IREG") {
        pins(IregPins);
        // Has to follow the line above, because the conversion compares placed input registers
        // with IregPins.
        RemoveInvalidFixedIREG();
    } else if (k == "IDBLREG") {
        places(DoubleIregPins);
    } else if (k == "FB2_IO") {
        pins(Fb2IoPins);
    } else if (k == "CHAIN_FB") {
        CountedList v = StrictList(k);
        // The upper bound includes the expander inputs, so EXPANDER_MUX_COUNT must come earlier in
        // the section for those numbers to be accepted.
        if (Within(k, v, 0, MaxPinNode + ExpanderMuxCount, false)) ChainFb = v;
    } else if (k == "PINOUT") {
        places(PinoutList);
    } else if (k == "PLCC_TOP") {
        places(PlccTop);
    } else if (k == "PLCC_BOTTOM") {
        places(PlccBottom);
    } else if (k == "PLCC_LEFT") {
        places(PlccLeft);
    } else if (k == "PLCC_RIGHT") {
        places(PlccRight);
    } else if (k == "CELL") {
        // The word list belongs to this branch until it is either deleted as refused or handed to
        // PinTypeList, which frees its former list first.
        STR_LIST* words = CopyWordList();
        if (WordCount(words) != MaxPinNode) {
            Refuse(k, MaxPinNode);
            delete words;
        } else {
            delete PinTypeList;
            PinTypeList = words;
        }
    } else if (k == "NODE_FIT_ORDER" || k == "INPUT_FIT_ORDER" || k == "OUTPUT_FIT_ORDER") {
        NextWord();
        std::vector<int> order = NumberList(word, k);
        bool valid = true;
        // The terminating zeros are checked too, which is why 0 has to be within the range.
        for (int v : order)
            if (v < 0 || v > MaxPinNode) valid = false;
        if (valid)
            (k == "NODE_FIT_ORDER" ? NodeFitOrder : k == "INPUT_FIT_ORDER" ? InputFitOrder : OutputFitOrder) = order;
        else
            Refuse(k, MaxPinNode);
    } else if (k == "EXPANDER_MUX_COUNT") {
        DRC_InitializeExpanders();
    } else if (k == "EXPANDER_NODE_START") {
        NextWord();
        int v = 0;
        if (ReadFile::Number(word, k.c_str(), v)) {
            if (v >= 0 && v <= MaxPinNode)
                ExpanderNodeStart = v;
            else
                Refuse(k, MaxPinNode);
        }
    } else if (k == "PROM_IN") {
        places(PromInPins);
    } else if (k == "PROM_OUT") {
        places(PromOutPins);
    } else {
        return false;
    }
    return true;
}

// A rule: "[", the number list, "]", then the body, evaluated for every
// position a PIN or NODE rule names (its place kept for the placement
// trials) or for every floating signal.
void DRC::ReadRule(const std::string& keyword) {
    if (!NextWord()) return;
    // If the "[" is missing, the error is reported and the word found in its place is taken as the
    // list, so reading can continue.
    std::string listWord = word;
    if (word != "[") {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 3, word.c_str(), "StartDRC");
    } else if (NextWord()) {
        listWord = word;
    }
    ruleList = NumberList(listWord, keyword);
    ReadFpos beforeBracket = ReadFile::GetPosition();
    if (NextWord() && word != "]") {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 3, word.c_str(), "StartDRC");
        // The word that should have been "]" is given back, because it may already be the first
        // word of the body.
        ReadFile::SetPosition(beforeBracket);
    }
    // The list of a FLOAT rule is not held to the position range; the check below is for PIN and
    // NODE only.
    if (keyword == "FLOAT") {
        DRC_FLOAT();
        return;
    }
    for (size_t i = 0; i < ruleList.size() && ruleList[i] != 0; ++i) {
        if (ruleList[i] < 1 || ruleList[i] > MaxPinNode) {
            Refuse(keyword, MaxPinNode);
            // Cuts the list at the first bad number, and the rule still runs for those before it.
            // With 44 positions, 3 5 99 7 becomes 3 5, and 7 is dropped as well.
            ruleList[i] = 0;
            break;
        }
    }
    DRC_FIXED();
}

void DRC::DRC_DefinePT() {
    MESSAGE::Trace("DRC_DefinePT");
    int* list = CopyIntList(1, "PT");
    for (int i = 1; i <= list[0]; ++i) {
        // Columns are signed, so the size of the number is what must name a position or an
        // expander input.
        int v = list[i] < 0 ? -list[i] : list[i];
        if (v < 1 || v > MaxPinNode + ExpanderMuxCount) {
            Refuse("PT", MaxPinNode + ExpanderMuxCount);
            delete[] list;
            return;
        }
    }
    delete[] PtColumns;
    // PtColumns takes over the array, count included, so it is not deleted here. SetGND runs only
    // once the new columns are in place.
    PtColumns = list;
    SetGND();
}

void DRC::DRC_InitializeExpanders() {
    MESSAGE::Trace("DRC_InitializeExpanders");
    NextWord();
    int count = 0;
    if (!ReadFile::Number(word, "EXPANDER_MUX_COUNT", count)) return;
    if (count < 0 || count > MaxPinNode) {
        Refuse("EXPANDER_MUX_COUNT", MaxPinNode);
        return;
    }
    ExpanderMuxCount = count;
    // Expander inputs are numbered after the positions: 44 positions and 8 multiplexers need 53
    // entries, 0 to 52. Both tables start empty again, so the statement has to come before the
    // rules that fill them.
    size_t size = static_cast<size_t>(MaxPinNode + count) + 1;
    PtOwner.assign(size, 0);
    DeleteFeedback();
    InputFeedback.assign(size, nullptr);
    if (count > 0) {
        // The base is the length of LogicPTList at this moment, so LOGICPT must already have been
        // read.
        ExpMuxBase = LogicPTList.Count();
        ExpMuxPositive.assign(static_cast<size_t>(count) + 1, 0);
        ExpMuxNegative.assign(static_cast<size_t>(count) + 1, 0);
        ExpMuxOfPin.assign(static_cast<size_t>(MaxPinNode) + 1, 0);
    }
}

void DRC::CloseDRC() {
    MESSAGE::Trace("CloseDRC");
    ReadFile::Close();
    // The final checks hold the design to the device's tables (its clock
    // pins), which the statement list fills: where an earlier error kept
    // StartDRC from reading it, they would find every clock on a pin the
    // empty tables do not list, errors of their own making.
    if (rulesRead) DRC_FinalCheck();
    // This message appears only when nothing was reported since OpenDRC took its mark, the final
    // checks included, so it has to stay after them.
    if (MESSAGE::GetMessageCount() == drcMessageMark) MESSAGE::Message(MSG_REPORT, 17);
    if (MESSAGE::ErrorCount(-1) == 0) {
        MESSAGE::Message(MSG_SUMMARY, 0);
        MESSAGE::Message(MSG_REPORT, 5, "", "");
        MESSAGE::EndSection();
    }
}
