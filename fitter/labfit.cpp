#include "fitter/labfit.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "fitter/blk_data.h"
#include "fitter/partition.h"
#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

const int Closed = -9999;

// The placement passes (from 1): four in the router's order of inputs; from
// the fifth on every block's inputs by class and number; the sixth starts
// over from where placement began and the four run again in that order.
const int RankedPass = 5;
const int RestartPass = 6;
const int LastPass = 9;
// Where only nodes float, one more: the nodes placed by the interconnect.
const int NodePass = 10;

BLK_DATA* Lab(int lab) { return LabData[static_cast<size_t>(lab)]; }
const BLK_LIMITS* Limits(int lab) { return LabLimits[static_cast<size_t>(lab)]; }

std::string LetterOf(int lab) { return std::string(1, LabLetter(lab)); }

bool InPinNodeList(const char* name) { return name && PinNodeList->FindSignal(name, 0) != 0; }

int CountTexts(STR_LIST* list) {
    int n = 0;
    if (!list) return n;
    list->ResetStringListPtr();
    while (list->GetNext()) ++n;
    return n;
}

// Removes the name's pair from MergedNamePairs and returns its partner
// (the other name of the pair), or "" when the name is in none. The first
// `kept` texts are pairs that no rip-out undoes.
std::string SplitMergedPair(const char* name, int kept) {
    if (!MergedNamePairs || !name) return "";
    MergedNamePairs->ResetStringListPtr();
    int at = 0;
    for (const char* a = MergedNamePairs->GetNext(); a; a = MergedNamePairs->GetNext()) {
        const char* b = MergedNamePairs->GetNext();
        if (!b) break;
        at += 2;
        if (at <= kept || !SameSignalName(a, name)) continue;
        std::string first = a, partner = b;
        delete MergedNamePairs->RemoveString(first.c_str());
        delete MergedNamePairs->RemoveString(partner.c_str());
        return partner;
    }
    return "";
}

void AppendFloat(FloatRec*& list, SignalRec* chain) {
    auto* f = new FloatRec;
    f->head = chain;
    FloatRec** link = &list;
    while (*link) link = &(*link)->next;
    *link = f;
}

// A merged pair comes apart: the input keeps the name, the rest of the
// chain (the node's logic) takes the node's name (split) and floats in the
// block. fixedAt: the fixed pin the input stays on, else 0 (the input floats
// too, an input register going back to the list of those).
void SplitMerge(BLK_DATA* d, const std::string& name, const std::string& split, SignalRec* chain, int fixedAt) {
    SignalRec* whole = d->RemoveSignal(name.c_str());
    if (!whole) whole = chain;
    SignalRec* input = nullptr;
    SignalRec* ireg = nullptr;
    SignalRec* rest = nullptr;
    SignalRec** restTail = &rest;
    for (SignalRec* r = whole; r;) {
        SignalRec* next = r->next;
        r->next = nullptr;
        if (r->type == REC_INPUT && !input)
            input = r;
        else if (r->type == REC_INPUT_REGISTER && !ireg)
            ireg = r;
        else {
            *restTail = r;
            restTail = &r->next;
        }
        r = next;
    }
    Signal* splitSignal = FloatNodeList->FindSignal(split.c_str());
    for (SignalRec* r = rest; r; r = r->next) {
        if (splitSignal) r->signal = splitSignal;
        r->logicOB = 0;
        r->pinILB = -1;
        if (r->type == REC_OUTPUT_EQUATION && r->FRptr && r->FRptr->LRptr[SLOT_OE]) DropLogicRec(r->FRptr, SLOT_OE);
    }
    if (fixedAt) {
        if (input) {
            input->next = ireg;
        } else {
            input = ireg;
        }
        ireg = nullptr;
        PinNodeSRP[static_cast<size_t>(fixedAt)] = input;
    }
    if (input) d->AddSignal(input, 0);
    if (rest) d->AddSignal(rest, 0);
    for (int i = 1; i <= ILBCount; ++i) {
        int t = ILBList->GetSignalType(i);
        if ((t == LT_Q || t == LT_CMB) && SameSignalName(ILBList->GetSignalName(i), name.c_str())) {
            ILBList->RenameSignal(i, split.c_str(), POLARITY_ANY, 0);
            d->LockedSignals.RemoveAll(-i);
        }
    }
    for (int o = 1; o <= OBCount; ++o) {
        int t = OBList->GetSignalType(o);
        if ((t < LT_API || t > LT_CI) && SameSignalName(OBList->GetSignalName(o), name.c_str())) {
            OBList->RenameSignal(o, split.c_str(), POLARITY_ANY, 0);
            d->LockedSignals.RemoveAll(o);
        }
    }
    if (ireg) AppendFloat(InputRegisterSignals, ireg);
}

}  // namespace

LABFIT::LABFIT() {
    reworkedSources.Clear();
    reworkedPositions.Clear();
}

LABFIT::~LABFIT() = default;

bool LABFIT::OpenRules() {
    std::string path = ReadFile::FindDataPath(RulesFileName) + RulesFileName;
    return ReadFile::Open(path.c_str(), 0) != 0;
}

void LABFIT::SavePinTable() { savedLogicPT.assign(LogicPTList.data(), LogicPTList.data() + LogicPTList.Count() + 1); }

void LABFIT::RestorePinTable() {
    for (int k = 1; k < static_cast<int>(savedLogicPT.size()) && k <= LogicPTList.Count(); ++k)
        LogicPTList.At(k) = savedLogicPT[static_cast<size_t>(k)];
}

void LABFIT::PlaceDedicatedInputs(int pass) {
    MESSAGE::Trace("LABFIT::PlaceDedicatedInputs");
    bool open = OpenRules();
    std::vector<int> order;
    for (int p = 1; p <= PinCount && p <= LogicPTList.Count(); ++p)
        if (LogicPTList[p] == 0) order.push_back(p);
    order.push_back(0);
    InputFitOrder = order;
    for (int k = 1; k <= PinCount && k <= LogicPTList.Count(); ++k)
        if (PinNodeList->GetSignal(k)) LogicPTList.At(k) = Closed;
    if (open) {
        if (pass == 0) {
            PlaceSpecialPins(LT_CI, InputClockPins);
            // The gate of an input latch reaches its pin only from an input
            // clock pin, as the clock of an input register does; placed with
            // the output clocks it may take a pin that only those reach, and
            // the latch's pin then fits no block.
            for (int type : {LT_LE, LT_LH}) PlaceSpecialPins(type, InputClockPins, true);
            for (int type : {LT_C, LT_LE, LT_LH}) PlaceSpecialPins(type, OutputClockPins);
            for (int k = 1; k <= ClockLiterals.Count(); ++k) {
                const char* name = ILBList->GetSignalName(std::abs(ClockLiterals[k]));
                if (name && !InPinNodeList(name)) MESSAGE::Message(MSG_ERROR, 72, name);
            }
        } else {
            if (!IregNodes.Empty()) PlaceSignals(2, 0);
            PlaceSignals(1, 0);
        }
        ReadFile::Close();
    }
    InputFitOrder.clear();
}

void LABFIT::ShowPreplacementErrors() {
    MESSAGE::Trace("LABFIT::ShowPreplacementErrors");
    bool overFull = false;
    for (int l = 1; l <= LabCount; ++l) {
        Lab(l)->UpdateInformationBLK(0);
        int limit = Limits(l)->ioMacrocells + Limits(l)->buriedMacrocells;
        if (Lab(l)->OutputSignals.Count() > limit) {
            MESSAGE::Message(MSG_ERROR, 102, LetterOf(l).c_str());
            MESSAGE::MessageInt(MSG_REPORT, 15, Lab(l)->OutputSignals.Count(), limit);
            overFull = true;
        }
    }
    bool open = OpenRules();
    SavePinTable();
    if (!overFull) {
        for (int l = 1; l <= LabCount; ++l) {
            // The silent tests before left the bank set-up current; built
            // again, a preset/reset or output-enable conflict is reported too.
            Lab(l)->infoCurrent = 0;
            if (!Lab(l)->LAB_OutOfBounds(-1, nullptr, 0)) continue;
            if (!open) continue;
            if (!Lab(l)->ptAllocate) Lab(l)->ptAllocate = new PT_ALLOCATE;
            Lab(l)->ptAllocate->ProcessPTM(l);
            PlaceSignalsInLAB(l);
            if (MESSAGE::ErrorCount(-1) == 0) {
                delete Lab(l)->route;
                Lab(l)->route = new ROUTE(l);
                Lab(l)->route->RouteLAB();
            }
            ShowLAB_Pinout(l);
            MESSAGE::Message(MSG_REPORT, 3);
        }
    }
    RestorePinTable();
    if (open) ReadFile::Close();
}

void LABFIT::SetupForLABFIT() {
    MESSAGE::Trace("LABFIT::SetupForLABFIT");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 12, MESSAGE::GetTime());
    MESSAGE::Message(MSG_REPORT, 7);
    messageMark = MESSAGE::GetMessageCount();
    UnplacedOutputs(1);
    ExplainUnplacedRegisters();
    UnplacedInputs(1);
}

void LABFIT::PrioritizeFloatList(int keep) {
    if (keep) return;
    FloatRec* front = nullptr;
    FloatRec** frontTail = &front;
    FloatRec* rest = nullptr;
    FloatRec** restTail = &rest;
    for (FloatRec* f = FloatList; f;) {
        FloatRec* next = f->next;
        f->next = nullptr;
        if (f->head && InPinNodeList(f->head->signal->GetName())) {
            *frontTail = f;
            frontTail = &f->next;
        } else {
            *restTail = f;
            restTail = &f->next;
        }
        f = next;
    }
    *frontTail = rest;
    FloatList = front;
}

FloatRec* LABFIT::SetupForLABFIT(int lab) {
    MESSAGE::Trace("LABFIT::SetupForLABFIT");
    BLK_DATA* d = Lab(lab);
    FloatRec* previous = FloatList;
    FloatList = d->AssignedSignals;
    PrioritizeFloatList(0);
    d->AssignedSignals = FloatList;
    FloatList = previous;
    FloatRec* result = nullptr;
    bool combinatorialOnly = true;
    for (FloatRec* f = d->AssignedSignals; f; f = f->next) {
        const char* name = f->head->signal->GetName();
        if (!InPinNodeList(name)) {
            auto* entry = new FloatRec;
            entry->head = f->head;
            entry->next = result;
            result = entry;
        }
        for (int o = 1; o <= OBCount && combinatorialOnly; ++o)
            if (SameSignalName(OBList->GetSignalName(o), name) && OBList->GetSignalType(o) != LT_COMB)
                combinatorialOnly = false;
    }
    if (combinatorialOnly) {
        for (int bank : {Limits(lab)->apBank, Limits(lab)->arBank}) {
            if (bank < 0 || bank >= BankCount) continue;
            delete BankEquations[bank];
            BankEquations[bank] = nullptr;
        }
    }
    return result;
}

void LABFIT::PlaceSignalsInLAB(int lab) {
    MESSAGE::Trace("LABFIT::PlaceSignalsInLAB");
    MESSAGE::Message(MSG_INFORMATION, 29, LetterOf(lab).c_str());
    BLK_DATA* d = Lab(lab);
    const BLK_LIMITS* limits = Limits(lab);
    auto bankNodeEmpty = [](int node) {
        return node > 0 && static_cast<size_t>(node) < PinNodeSRP.size() && !PinNodeSRP[static_cast<size_t>(node)];
    };
    for (FloatRec* f = d->AssignedSignals; f && (bankNodeEmpty(limits->apNode) || bankNodeEmpty(limits->arNode));
         f = f->next) {
        SignalRec* out = GetOutputSRP(f->head);
        if (!out || !out->FRptr) continue;
        for (auto [node, slot] : {std::pair<int, int>{limits->apNode, SLOT_AP}, {limits->arNode, SLOT_AR}}) {
            if (!bankNodeEmpty(node) || !out->FRptr->LRptr[slot]) continue;
            auto* record = new SignalRec(out->signal, REC_OUTPUT_EQUATION);
            record->FRptr = new FunctionRec;
            record->FRptr->LRptr[slot] = LogicRec::kopyLR(out->FRptr->LRptr[slot]);
            PinNodeSRP[static_cast<size_t>(node)] = record;
        }
    }
    FloatRec* outside = FloatList;
    FloatList = SetupForLABFIT(lab);
    Fb2IoPins = limits->fb2IO;
    for (int k = 1; k <= LogicPTList.Count() && k < static_cast<int>(savedLogicPT.size()); ++k) {
        int saved = savedLogicPT[static_cast<size_t>(k)];
        LogicPTList.At(k) = saved > 0 ? Closed : saved;
    }
    std::vector<int> order;
    for (int k = 1; k <= limits->pinList.Count(); ++k) {
        int p = std::abs(limits->pinList[k]);
        if (p <= LogicPTList.Count() && p < static_cast<int>(savedLogicPT.size()))
            LogicPTList.At(p) = savedLogicPT[static_cast<size_t>(p)];
        if (limits->pinList[k] <= PinCount) order.push_back(limits->pinList[k]);
    }
    order.push_back(0);
    InputFitOrder = order;
    for (int k = 0; k <= MaxPinNode && k <= LogicPTList.Count() && static_cast<size_t>(k) < PinNodeSRP.size(); ++k) {
        if (!PinNodeSRP[static_cast<size_t>(k)] || LogicPTList[k] == Closed) continue;
        LogicPTList.At(k) = LogicPTList[k] == 0 ? Closed : -LogicPTList[k];
    }
    delete d->ptAllocate;
    d->ptAllocate = new PT_ALLOCATE;
    d->ptAllocate->ProcessPTM(lab);
    d->ptAllocate->PlaceSignalsInPTM();
    PlaceSignals(1, 0);
    FitInputsToBuried(lab);
    UnplacedOutputs(1);
    UnplacedInputs(1);
    InputFitOrder.clear();
    DeleteFloatList(FloatList);
    FloatList = outside;
}

void LABFIT::PlaceInputRegisters() {
    if (!InputRegisterSignals) return;
    RestorePinTable();
    FloatRec* previous = FloatList;
    FloatList = InputRegisterSignals;
    std::vector<int> order(IregPins.data() + 1, IregPins.data() + 1 + IregPins.Count());
    order.push_back(0);
    InputFitOrder = order;
    PlaceSignals(2, 0);
    UnplacedInputs(1);
    InputFitOrder.clear();
    InputRegisterSignals = FloatList;
    FloatList = previous;
}

void LABFIT::LevelResources(int level) {
    MESSAGE::Trace("LABFIT::LevelResources");
    PARTITION().LevelSweeps(level);
}

void LABFIT::ReduceBySwoppingSignals() {
    MESSAGE::Trace("LABFIT::ReduceBySwoppingSignals");
    PARTITION().SwapSweeps();
}

namespace {

std::vector<int> InputTypes() {
    std::vector<int> types(static_cast<size_t>(std::max(ILBCount, 0)) + 1, 0);
    for (int i = 1; i <= ILBCount; ++i) types[static_cast<size_t>(i)] = ILBList->GetSignalType(i);
    return types;
}

// Whether every pin and node of the design had its place before placement
// began, as in a read-back of the fit's own listing. A first fit of a design
// whose every pin and node the user fixed is one too and takes the read-back's
// settled routing: from the same placement alone, the same routing follows.
bool NothingFloats() {
    for (LinkedSignalList* list : {FloatPinList, FloatNodeList}) {
        if (!list) continue;
        for (SignalNode* n = list->GetNextNode(nullptr); n; n = list->GetNextNode(n)) {
            bool held = false;
            for (int i = 1; i <= MaxPinNode && i < PinNodeList->GetSize() && !held; ++i)
                held = PinNodeList->GetSignal(i) == n->signal;
            if (!held) return false;
        }
    }
    return true;
}

// The feedbacks a read-back's placement file says the fit took from their
// pins, switched before routing; true when one was.
bool TakeRecordedPinFeedbacks() {
    bool any = false;
    for (const auto& feedback : PinFeedbacks) {
        int input = ILBList->FindSignal(feedback.first.c_str(), feedback.second);
        if (input == 0 || !ROUTE::MaySwitchToPin(input)) continue;
        ROUTE::SwitchToPin(input);
        any = true;
    }
    return any;
}

// The feedbacks of the design's input types that are now taken from pins.
std::vector<std::pair<std::string, int>> SwitchedFeedbacks(const std::vector<int>& designTypes) {
    std::vector<std::pair<std::string, int>> switched;
    for (int i = 1; i <= ILBCount && i < static_cast<int>(designTypes.size()); ++i) {
        int type = designTypes[static_cast<size_t>(i)];
        if ((type == LT_Q || type == LT_CMB) && ILBList->GetSignalType(i) == LT_PIN)
            switched.emplace_back(ILBList->GetSignalName(i), type);
    }
    return switched;
}

// The names ">input" that routing gave the interconnect outputs' nodes.
void ClearRouteNames() {
    for (int k = PinCount + 1; k <= MaxPinNode; ++k) {
        const char* name = PinNodeList->GetSignalName(k);
        if (name && name[0] == '>') {
            Signal* s = PinNodeList->GetSignal(k);
            PinNodeList->ClearSignal(k);
            delete s;
        }
    }
}

const char* ChainName(const SignalRec* chain) { return chain && chain->signal ? chain->signal->GetName() : ""; }

// The input types placement began with again; no feedback may switch to its
// pin until a pass allows it.
void TakeFirstTypes(const std::vector<int>& types) {
    for (int i = 1; i <= ILBCount && i < static_cast<int>(types.size()); ++i)
        if (ILBList->GetSignalType(i) != types[static_cast<size_t>(i)])
            ILBList->UpdateSignal(i, POLARITY_ANY, types[static_cast<size_t>(i)]);
    SwitchFeedbackToPin = 0;
}

// Where the nodes that float are placed now.
std::vector<std::pair<std::string, int>> NodePlaces() {
    std::vector<std::pair<std::string, int>> places;
    for (int p = PinCount + 1; p <= MaxPinNode && p < PinNodeList->GetSize(); ++p)
        if (const char* name = PinNodeList->GetSignalName(p))
            if (!UsedPinNodes.Contains(p) && static_cast<size_t>(p) < PinNodeSRP.size() &&
                PinNodeSRP[static_cast<size_t>(p)])
                places.emplace_back(name, p);
    return places;
}

// The merged pairs in the order of the places their first names hold: the
// set-up merges a pin with the node fixed beside it only where both are
// fixed, and a pass merges in the order its blocks are placed, so a fit that
// went through several passes made its pairs in another order than its
// read-back, and the JEDEC file's merge notes came in that other order.
void SettleMergedPairs() {
    if (!MergedNamePairs) return;
    std::vector<std::string> texts;
    MergedNamePairs->ResetStringListPtr();
    for (const char* t = MergedNamePairs->GetNext(); t; t = MergedNamePairs->GetNext()) texts.emplace_back(t);
    std::vector<std::pair<int, size_t>> pairs;
    for (size_t k = 0; k + 1 < texts.size(); k += 2)
        pairs.emplace_back(PinNodeList->FindSignal(texts[k].c_str(), 0), k);
    std::stable_sort(pairs.begin(), pairs.end(), [](const std::pair<int, size_t>& a, const std::pair<int, size_t>& b) {
        return a.first < b.first;
    });
    auto* settled = new STR_LIST;
    for (const auto& pair : pairs) {
        settled->AddString(texts[pair.second].c_str());
        settled->AddString(texts[pair.second + 1].c_str());
    }
    delete MergedNamePairs;
    MergedNamePairs = settled;
}

// What placement began from, by name: the passes that fail move signals
// between blocks (levelling, swaps, reworks of inputs), rework inputs off
// and onto pins without a macrocell, make a node that sat on a pin's
// macrocell float as a pin, and switch feedbacks to their pins. A rip-out
// takes back only the placements; RestartPlacement takes back the rest.
struct PlacementStart {
    struct Block {
        std::vector<std::string> names;  // AssignedSignals, in order
        std::vector<int> floatingPin;    // per name: 1 floating pin, 0 floating node, -1 placed
        CountedList locked, low, high;
        int apLocked = 0, arLocked = 0;
        int oeLocked[5] = {0, 0, 0, 0, 0};
        std::vector<int> clockPolarity;
    };
    std::vector<Block> blocks;                        // 1..LabCount
    std::vector<std::pair<int, std::string>> pinned;  // signals on pins without a macrocell
    std::vector<Equation*> banks;                     // copies, owned
    std::vector<int> types;                           // the input types

    PlacementStart() = default;
    PlacementStart(const PlacementStart&) = delete;
    PlacementStart& operator=(const PlacementStart&) = delete;
    ~PlacementStart() {
        for (Equation* e : banks) delete e;
    }
};

void SavePlacementStart(PlacementStart& start, const std::vector<int>& types) {
    start.blocks.assign(static_cast<size_t>(LabCount) + 1, PlacementStart::Block());
    for (int l = 1; l <= LabCount; ++l) {
        PlacementStart::Block& b = start.blocks[static_cast<size_t>(l)];
        for (FloatRec* f = Lab(l)->AssignedSignals; f; f = f->next) {
            const char* name = ChainName(f->head);
            b.names.emplace_back(name);
            b.floatingPin.push_back(FloatPinList && FloatPinList->FindSignal(name)     ? 1
                                    : FloatNodeList && FloatNodeList->FindSignal(name) ? 0
                                                                                       : -1);
        }
        b.locked = Lab(l)->LockedSignals;
        b.low = Lab(l)->lockedLow;
        b.high = Lab(l)->lockedHigh;
        b.apLocked = Lab(l)->apLocked;
        b.arLocked = Lab(l)->arLocked;
        std::copy(std::begin(Lab(l)->oeLocked), std::end(Lab(l)->oeLocked), b.oeLocked);
        b.clockPolarity = Lab(l)->clockPolarity;
    }
    for (int p = 1; p <= PinCount; ++p)
        if (!FindLabOfMacrocell(p) && PinNodeSRP[static_cast<size_t>(p)])
            if (const char* name = PinNodeList->GetSignalName(p)) start.pinned.emplace_back(p, name);
    for (Equation* bank : BankEquations) start.banks.push_back(bank ? kopyequ(bank) : nullptr);
    start.types = types;
}

// After a rip-out: every block holds the signals it held when placement
// began, in that order, with its locks, clock states and banks; a signal
// on a pin without a macrocell is back on its pin and every floating
// signal floats in the list it floated in; the input types are the first
// ones and no feedback may switch to its pin yet. A signal that no start
// list names stays in the block that holds it.
void RestartPlacement(const PlacementStart& start) {
    struct Held {
        std::string name;
        SignalRec* chain;
        Signal* signal;  // lifted off a pin; null for a block's floating signal
        int lab;         // the block that held it, or 0
        int pin;         // the pin it was lifted off, or 0
    };
    std::vector<Held> held;
    for (int l = 1; l <= LabCount; ++l) {
        for (FloatRec* f = Lab(l)->AssignedSignals; f;) {
            FloatRec* next = f->next;
            held.push_back({ChainName(f->head), f->head, nullptr, l, 0});
            delete f;
            f = next;
        }
        Lab(l)->AssignedSignals = nullptr;
    }
    auto startedAt = [&](int p, const char* name) {
        for (const auto& pin : start.pinned)
            if (pin.first == p) return SameSignalName(pin.second.c_str(), name);
        return false;
    };
    for (int p = 1; p <= PinCount; ++p) {
        const char* name = PinNodeList->GetSignalName(p);
        if (FindLabOfMacrocell(p) || !name || !PinNodeSRP[static_cast<size_t>(p)] || startedAt(p, name)) continue;
        held.push_back({name, PinNodeSRP[static_cast<size_t>(p)], PinNodeList->GetSignal(p), 0, p});
        PinNodeSRP[static_cast<size_t>(p)] = nullptr;
        PinNodeList->ClearSignal(p);
    }
    auto find = [&](const std::string& name) -> Held* {
        for (Held& h : held)
            if (h.chain && SameSignalName(h.name.c_str(), name.c_str())) return &h;
        return nullptr;
    };
    auto unfloat = [](const char* name) -> Signal* {
        SignalNode* node = FloatPinList ? FloatPinList->RemoveLinkedSignal(name, POLARITY_ANY, 0) : nullptr;
        if (!node && FloatNodeList) node = FloatNodeList->RemoveLinkedSignal(name, POLARITY_ANY, 0);
        Signal* signal = node ? node->signal : nullptr;
        delete node;
        return signal;
    };
    for (const auto& pin : start.pinned) {
        Held* h = PinNodeSRP[static_cast<size_t>(pin.first)] ? nullptr : find(pin.second);
        Signal* signal = h ? (h->signal ? h->signal : unfloat(h->name.c_str())) : nullptr;
        if (!signal) continue;
        PinNodeSRP[static_cast<size_t>(pin.first)] = h->chain;
        PinNodeList->SetSignal(pin.first, signal);
        h->chain = nullptr;
    }
    auto join = [](Held& h, int lab) {
        if (h.signal) (isPIN(h.signal) == 1 ? FloatPinList : FloatNodeList)->LinkSignal(h.signal);
        Lab(lab)->AddSignal(h.chain, 0);
        h.chain = nullptr;
    };
    for (int l = 1; l <= LabCount; ++l) {
        const PlacementStart::Block& b = start.blocks[static_cast<size_t>(l)];
        for (auto name = b.names.rbegin(); name != b.names.rend(); ++name)
            if (Held* h = find(*name)) join(*h, l);
    }
    for (auto h = held.rbegin(); h != held.rend(); ++h) {
        if (!h->chain) continue;
        if (h->lab) {
            join(*h, h->lab);
        } else if (!PinNodeSRP[static_cast<size_t>(h->pin)]) {
            PinNodeSRP[static_cast<size_t>(h->pin)] = h->chain;
            PinNodeList->SetSignal(h->pin, h->signal);
            h->chain = nullptr;
        } else {
            // Off a pin that the start gave another signal, and named by no
            // block: it needs a place, and the first block offers pins.
            join(*h, 1);
        }
    }
    for (int l = 1; l <= LabCount; ++l) {
        const PlacementStart::Block& b = start.blocks[static_cast<size_t>(l)];
        for (size_t k = 0; k < b.names.size(); ++k) {
            if (b.floatingPin[k] < 0 || !FloatPinList || !FloatNodeList) continue;
            const char* name = b.names[k].c_str();
            LinkedSignalList* list = b.floatingPin[k] ? FloatPinList : FloatNodeList;
            LinkedSignalList* other = b.floatingPin[k] ? FloatNodeList : FloatPinList;
            Signal* signal = list->FindSignal(name);
            if (!signal) {
                SignalNode* node = other->RemoveLinkedSignal(name, POLARITY_ANY, 0);
                if (!node) continue;
                signal = node->signal;
                delete node;
                list->LinkSignal(signal);
            }
            // A pin or not again by the list it floats in.
            signal->SetPinState(0);
        }
        BLK_DATA* d = Lab(l);
        d->LockedSignals = b.locked;
        d->lockedLow = b.low;
        d->lockedHigh = b.high;
        d->apLocked = b.apLocked;
        d->arLocked = b.arLocked;
        std::copy(std::begin(b.oeLocked), std::end(b.oeLocked), d->oeLocked);
        d->clockPolarity = b.clockPolarity;
    }
    for (int k = 0; k < BankCount; ++k) {
        delete BankEquations[k];
        Equation* bank = start.banks[static_cast<size_t>(k)];
        BankEquations[k] = bank ? kopyequ(bank) : nullptr;
    }
    for (int l = 1; l <= LabCount; ++l) {
        Lab(l)->infoCurrent = 0;
        Lab(l)->UpdateInformationBLK(0);
    }
    TakeFirstTypes(start.types);
}

}  // namespace

int LABFIT::AssignInterconnectInputsToLABs(int final, bool ranked, const std::vector<int>& firstTypes) {
    MESSAGE::Trace("LABFIT::AssignInterconnectInputsToLABs");
    stats.CountMacrocells();
    reworkedSources.Clear();
    reworkedPositions.Clear();
    if (MESSAGE::ErrorCount(-1) != 0) return 0;
    for (int lab = 1; lab <= LabCount; ++lab) {
        if (lab == 1) MESSAGE::Message(MSG_INFORMATION, 37);
        BLK_DATA* d = Lab(lab);
        delete d->route;
        d->route = new ROUTE(lab);
        d->route->ranked = ranked;
        int failed = d->route->RouteLAB();
        if (failed == 0) {
            // A feedback that a block switched to its pin is a pin input for
            // every block, and a block routed before took it from its
            // macrocell: the fuse map decoded that multiplexer as the pin,
            // and the -pin listing had no way to give that block's routing
            // back. Routed again from the first block, every block takes its
            // inputs as they are now (switches only ever add pins, so this
            // ends).
            if (lab == LabCount && RoutedBeforeSwitch()) {
                ClearRouteNames();
                lab = 0;
            }
            continue;
        }
        if (ReworkRouting(lab, failed)) {
            ClearRouteNames();
            lab = 0;
            continue;
        }
        // A read-back places every signal where the fit put it, and the fit
        // ended with the switches made again from its first types on that
        // placement. This pass's own order of switching may not route it,
        // so where nothing floats and feedbacks may switch, that settled
        // routing is the pass's answer. A fit with a signal to place goes
        // on to its next pass, which may move that signal.
        if (SwitchFeedbackToPin && nothingFloats && !firstTypes.empty() && SettleRouting(firstTypes, true)) {
            routingSettled = true;
            return 0;
        }
        if (final) {
            int input = d->route->inputList[failed];
            const char* name = ILBList->GetSignalName(input);
            MESSAGE::Message(MSG_ERROR, 84, name ? name : "", LogicTypeSuffix(ILBList->GetSignalType(input)));
            MESSAGE::MessageStrInt(MSG_REPORT, 2, "", lab, ".\n");
        }
        return lab;
    }
    return 0;
}

bool LABFIT::RoutedBeforeSwitch() const {
    for (int lab = 1; lab <= LabCount; ++lab)
        if (Lab(lab)->route && Lab(lab)->route->RoutedBeforeSwitch()) return true;
    return false;
}

bool LABFIT::OnlyNodesFloat() const {
    if (InputRegisterSignals || floatingNodes.empty()) return false;
    for (int l = 1; l <= LabCount; ++l)
        for (FloatRec* f = Lab(l)->AssignedSignals; f; f = f->next) {
            const char* name = f->head && f->head->signal ? f->head->signal->GetName() : "";
            if (!PinNodeList->FindSignal(name, 0) && (!FloatedAsNode(name) || !GetOutputSRP(f->head))) return false;
        }
    return true;
}

bool LABFIT::FloatedAsNode(const char* name) const {
    for (const std::string& node : floatingNodes)
        if (SameSignalName(node.c_str(), name)) return true;
    return false;
}

void LABFIT::RipoutLABs() {
    MESSAGE::Trace("LABFIT::RipoutLABs");
    if (InputRegisterSignals) MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "LABFIT::RipoutLABs");
    for (int lab = 1; lab <= LabCount; ++lab) {
        BLK_DATA* d = Lab(lab);
        const CountedList& positions = Limits(lab)->macrocellPositions;
        for (int k = 1; k <= positions.Count(); ++k) {
            int p = positions[k];
            if (p <= 0 || static_cast<size_t>(p) >= PinNodeSRP.size() || !PinNodeSRP[static_cast<size_t>(p)]) continue;
            SignalRec* chain = PinNodeSRP[static_cast<size_t>(p)];
            Signal* signal = PinNodeList->GetSignal(p);
            std::string name = chain->signal->GetName();
            if (UsedPinNodes.Contains(p)) {
                // A fixed position keeps its signal and the merges of the
                // set-up; a node that a pass merged into a fixed pin's
                // macrocell floats again, or it stayed there in every later
                // pass (its interconnect input with it), wherever the pass
                // that merged it failed.
                std::string split = isPIN(chain->signal) == 1 ? SplitMergedPair(name.c_str(), setupPairTexts) : "";
                if (!split.empty()) {
                    FloatNodeList->AddSignal(split.c_str(), GetPinNodePolarity(name.c_str()), 0);
                    SplitMerge(d, name, split, chain, p);
                }
                continue;
            }
            std::string split;
            if (isPIN(chain->signal) == 1) {
                // Only a merge of placement comes apart (see setupPairTexts).
                split = SplitMergedPair(name.c_str(), setupPairTexts);
                if (!split.empty()) FloatNodeList->AddSignal(split.c_str(), GetPinNodePolarity(name.c_str()), 0);
            }
            PinNodeSRP[static_cast<size_t>(p)] = nullptr;
            if (chain->type == REC_INPUT_REGISTER && !chain->next) {
                AppendFloat(InputRegisterSignals, chain);
                int at = IregPins.Find(p);
                if (at && at <= IregNodes.Count()) {
                    int node = IregNodes[at];
                    if (static_cast<size_t>(node) < PinNodeSRP.size()) {
                        DeleteSignalChain(PinNodeSRP[static_cast<size_t>(node)]);
                        PinNodeSRP[static_cast<size_t>(node)] = nullptr;
                    }
                    if (static_cast<size_t>(node) < InputFeedback.size()) {
                        delete InputFeedback[static_cast<size_t>(node)];
                        InputFeedback[static_cast<size_t>(node)] = nullptr;
                    }
                    ReleasePinNodeSlot(node);
                }
            }
            if (signal) {
                PinNodeList->ClearSignal(p);
                // A node keeps floating as a node from an I/O macrocell too.
                int state = signal->GetPinState();
                bool pin = state ? state == 1 : p <= PinCount;
                (pin ? FloatPinList : FloatNodeList)->LinkSignal(signal);
            }
            for (int i = 1; i <= ILBCount; ++i)
                if (SameSignalName(ILBList->GetSignalName(i), name.c_str())) d->LockedSignals.RemoveAll(-i);
            for (int o = 1; o <= OBCount; ++o)
                if (SameSignalName(OBList->GetSignalName(o), name.c_str())) d->LockedSignals.RemoveAll(o);
            if (!split.empty()) SplitMerge(d, name, split, chain, 0);
        }
        d->infoCurrent = 0;
        d->UpdateInformationBLK(0);
    }
    if (!expanderBackup.empty() && !PtOwner.empty())
        for (size_t k = 0; k < expanderBackup.size() && k < PtOwner.size(); ++k) PtOwner[k] = expanderBackup[k];
}

bool LABFIT::SettleRouting(const std::vector<int>& firstTypes, bool failing) {
    MESSAGE::Trace("LABFIT::SettleRouting");
    // Which feedbacks a congested routing switched to their pins depends on
    // the passes the fit went through and on the order each block's signals
    // joined it; a read-back of the placement file fits the same placement
    // in one pass and switched others, for another fuse map. From the types
    // the fit began with, the blocks are routed again with their inputs
    // ranked by class and number, again while a switch changes what an
    // earlier block took: one answer for one placement. Where that does not
    // route, the fit's own routing stays.
    std::vector<int> reached = InputTypes();
    if (reached == firstTypes && !failing) return true;
    size_t n = std::min(reached.size(), firstTypes.size());
    for (size_t i = 1; i < n; ++i)
        if (reached[i] == LT_PIN && (firstTypes[i] == LT_Q || firstTypes[i] == LT_CMB))
            ILBList->UpdateSignal(static_cast<int>(i), POLARITY_ANY, firstTypes[i]);
    std::vector<ROUTE*> kept(static_cast<size_t>(LabCount) + 1, nullptr);
    for (int l = 1; l <= LabCount; ++l) std::swap(kept[static_cast<size_t>(l)], Lab(l)->route);
    bool routed = true;
    for (bool again = true; again && routed;) {
        std::vector<int> before = InputTypes();
        ClearRouteNames();
        for (int l = 1; l <= LabCount && routed; ++l) {
            delete Lab(l)->route;
            Lab(l)->route = new ROUTE(l, true);
            routed = Lab(l)->route->RouteLAB() == 0;
        }
        again = InputTypes() != before;
    }
    if (routed) {
        for (ROUTE* r : kept) delete r;
        return true;
    }
    ClearRouteNames();
    for (int l = 1; l <= LabCount; ++l) {
        delete Lab(l)->route;
        Lab(l)->route = kept[static_cast<size_t>(l)];
    }
    for (int i = 1; i < static_cast<int>(reached.size()) && i <= ILBCount; ++i)
        if (ILBList->GetSignalType(i) != reached[static_cast<size_t>(i)])
            ILBList->UpdateSignal(i, POLARITY_ANY, reached[static_cast<size_t>(i)]);
    for (int l = 1; l <= LabCount; ++l)
        if (Lab(l)->route && !Lab(l)->route->inputList.Empty()) Lab(l)->route->AnnotatePIM();
    return false;
}

namespace {

// A register whose preset and reset matter (not in the group "APAR=DC ").
SignalRec* BankedRegister(SignalRec* chain) {
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || out->FRptr->LRptr[SLOT_COMB] || !out->signal) return nullptr;
    if (InAparDontCare(out)) return nullptr;
    return out;
}

// A bank equation as the report writes equations: "i8", "/a * b + c".
std::string BankText(const Equation* bank) {
    std::string text;
    for (ORterm* t = bank ? bank->GetFirstPT() : nullptr; t; t = t->next) {
        if (!text.empty()) text += " + ";
        int n = t->literals ? t->literals[0] : 0;  // -1 the constant 1
        if (n < 0) text += "VCC";
        for (int k = 1; k <= n; ++k) text += (k > 1 ? " * " : "") + PLA_IN::LiteralText(t->literals[k]);
    }
    return text.empty() ? "GND" : text;
}

// Error 117 for each of the register's preset (k 0) and reset (k 1) that
// the bank equation given for it does not carry: the register's own where
// it has one, else the block's that it lacks.
void ReportUncarried(SignalRec* out, Equation* const banks[2], int lab) {
    const char* kinds[2] = {"preset", "reset"};
    const char* suffixes[2] = {".AP", ".AR"};
    int slots[2] = {SLOT_AP, SLOT_AR};
    for (int k = 0; k < 2; ++k) {
        Equation* own = SlotEquation(out, slots[k]);
        if (!BankConflict(banks[k], own)) continue;
        std::string name = out->signal->GetName(), where;
        if (own && !IsGNDEquation(own)) {
            where = std::string("with its ") + kinds[k] + " " + name + suffixes[k] + " in Logic Block " + LetterOf(lab);
        } else {
            name += std::string(" (no ") + kinds[k] + ")";
            where = "in Logic Block " + LetterOf(lab) + ", whose " + kinds[k] + " is " + BankText(banks[k]);
        }
        MESSAGE::Message(MSG_ERROR, 117, name.c_str(), where.c_str());
    }
}

}  // namespace

void LABFIT::CheckPresetResetBanks() {
    MESSAGE::Trace("LABFIT::CheckPresetResetBanks");
    // A block has one preset and one reset: the fuse map gives every
    // register of the block the equations of its bank nodes. A register
    // whose own preset or reset differs would lose it in the fuse map
    // while the fit reports success, so the fit fails naming it.
    for (int p = 1; p <= MaxPinNode && static_cast<size_t>(p) < PinNodeSRP.size(); ++p) {
        SignalRec* out = BankedRegister(PinNodeSRP[static_cast<size_t>(p)]);
        int lab = out ? FindLabOfMacrocell(p) : 0;
        if (lab < 1) continue;
        const BLK_LIMITS* limits = Limits(lab);
        if (p == limits->apNode || p == limits->arNode) continue;
        Equation* banks[2] = {nullptr, nullptr};
        int nodes[2] = {limits->apNode, limits->arNode};
        int slots[2] = {SLOT_AP, SLOT_AR};
        for (int k = 0; k < 2; ++k)
            if (nodes[k] > 0 && static_cast<size_t>(nodes[k]) < PinNodeSRP.size())
                banks[k] = SlotEquation(PinNodeSRP[static_cast<size_t>(nodes[k])], slots[k]);
        ReportUncarried(out, banks, lab);
    }
}

void LABFIT::ExplainUnplacedRegisters() {
    MESSAGE::Trace("LABFIT::ExplainUnplacedRegisters");
    // A register that no block took: each block that refused it for its
    // preset or reset is named with them, beside the error that names it.
    for (FloatRec* f = FloatList; f; f = f->next) {
        SignalRec* out = BankedRegister(f->head);
        if (!out) continue;
        for (int l = 1; l <= LabCount; ++l) {
            if (!(LabFails(l, f->head) & (1 << BOUND_PRESET_RESET))) continue;
            Equation* banks[2] = {BankEquations[Limits(l)->apBank], BankEquations[Limits(l)->arBank]};
            ReportUncarried(out, banks, l);
        }
    }
}

void LABFIT::PlaceSignalsInAllLABs() {
    MESSAGE::Trace("LABFIT::PlaceSignalsInAllLABs");
    const std::vector<int> designTypes = InputTypes();
    bool recordSwitches = TakeRecordedPinFeedbacks();
    const std::vector<int> firstTypes = InputTypes();
    routingSettled = false;
    FloatRec* remembered = FloatList;
    nothingFloats = NothingFloats();
    CountedList fb2io = Fb2IoPins;
    SavePinTable();
    if (!PtOwner.empty())
        expanderBackup.assign(PtOwner.begin(),
                              PtOwner.begin() + std::min(PtOwner.size(), static_cast<size_t>(MaxPinNode + 1)));
    setupPairTexts = CountTexts(MergedNamePairs);
    floatingNodes.clear();
    if (FloatNodeList)
        for (SignalNode* n = FloatNodeList->GetNextNode(nullptr); n; n = FloatNodeList->GetNextNode(n))
            if (!PinNodeList->FindSignal(n->signal->GetName(), 0)) floatingNodes.emplace_back(n->signal->GetName());
    PlacementStart start;
    SavePlacementStart(start, firstTypes);
    const int lastPass = OnlyNodesFloat() ? NodePass : LastPass;
    int pass = 0, failed = 0;
    do {
        std::vector<std::pair<std::string, int>> lastPlaces;
        if (failed) {
            if (pass + 1 == NodePass) lastPlaces = NodePlaces();
            MESSAGE::MessageInt(MSG_INFORMATION, 44, failed);
            FloatList = remembered;
            RipoutLABs();
            remembered = FloatList;
            RestorePinTable();
        }
        // A full device can stop short in every pass when the inputs are
        // matched in the router's order, and fit when they go by class and
        // number: that order ranks another input last of a block that fails
        // and so reworks another signal. Where the four passes fail, a fifth
        // places the LABs again and routes them in that order. Where that
        // fails too, the four passes run again in that order from where
        // placement began (RestartPlacement): passes in the router's order
        // leave blocks, pins and feedbacks as no pass in the other order
        // would, and designs that fit in that order from the start fit
        // there. A design that fits in four passes is fitted as before.
        if (pass + 1 == RestartPass) RestartPlacement(start);
        // With every pin fixed the passes in either order can fail where
        // only the nodes' places decide the interconnect: the last pass
        // takes places for them with which every block's inputs can be
        // matched, where the search finds such places.
        if (pass + 1 == NodePass) {
            TakeFirstTypes(firstTypes);
            PlaceNodesByInterconnect(lastPlaces);
        }
        // The steps of the four passes: levelling before the second, the
        // switch to pin feedbacks from the third, swaps before the fourth.
        int step = pass + 1 < RestartPass ? pass : pass + 1 < NodePass ? pass + 1 - RestartPass : 0;
        if (step == 1) LevelResources(1);
        if (step >= 2) {
            MESSAGE::Message(MSG_INFORMATION, 45);
            SwitchFeedbackToPin = 1;
        }
        if (step == 3) ReduceBySwoppingSignals();
        bool open = OpenRules();
        for (int lab = 1; lab <= LabCount; ++lab) {
            Lab(lab)->UpdateInformationBLK(0);
            if (open) PlaceSignalsInLAB(lab);
        }
        if (open) {
            PlaceInputRegisters();
            ReadFile::Close();
        }
        FloatList = remembered;
        ++pass;
        failed = AssignInterconnectInputsToLABs(pass == lastPass, pass >= RankedPass, firstTypes);
    } while (failed != 0 && pass < lastPass);
    if (failed == 0 && MESSAGE::ErrorCount(-1) == 0 && !routingSettled && !SettleRouting(firstTypes)) {
        // The switches made again from the first types do not route: the
        // ones this fit made in its own order are kept, and the blocks are
        // routed again from them, so that one routing stands for every
        // block. Those switches come from the order of the passes, not
        // from the placement, so the -pin listing records them for the
        // read-back to make first.
        recordSwitches = SettleRouting(InputTypes(), true);
    }
    if (failed == 0) SettleMergedPairs();
    if (failed == 0 && MESSAGE::ErrorCount(-1) == 0) CheckPresetResetBanks();
    if (recordSwitches && failed == 0)
        PinFeedbacks = SwitchedFeedbacks(designTypes);
    else
        PinFeedbacks.clear();
    if (MESSAGE::GetMessageCount() == messageMark) MESSAGE::Message(MSG_REPORT, 17);
    MESSAGE::Message(MSG_SUMMARY, 0);
    if (MESSAGE::ErrorCount(-1) != 0)
        MESSAGE::Message(MSG_REPORT, 6);
    else
        MESSAGE::Message(MSG_REPORT, 5, "", "");
    MESSAGE::EndSection();
    ShowAllLABs_Pinout();
    ShowFinalFIT();
    FloatList = remembered;
    RestorePinTable();
    Fb2IoPins = fb2io;
    savedLogicPT.clear();
}
