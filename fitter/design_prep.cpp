// The design preparation: between the rule check and the partitioning the
// design records are rewritten into the form the fitter expects (clocks
// checked, wired nodes folded into their signals, duplicate nodes replaced,
// constant outputs set aside) and the design-wide lookup tables are built:
// which outputs use which inputs, and the product-term identifiers (PTIDs)
// with which the product-term allocator works.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

std::vector<int*> UniquePTs;
FloatRec* ConstantOutputs = nullptr;
int GroupAssignedCount = 0;

namespace {

const int GroupNoMin = 3;
const int GroupKeepNode = 18;
// The PTIDs of a LAB: its 80 product-term slots.
const int LabSlots = 80;

const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

bool InGroup(const char* name, int kind) { return DesignGroups && DesignGroups->SignalInGroup(name, kind) != 0; }

// Deletes a chain that leaves the design, with the equations of its
// functions that the output list does not hold.
void DeleteChainAndLogic(SignalRec* chain) {
    for (SignalRec* r = chain; r; r = r->next)
        for (int s = 0; r->FRptr && s < SLOT_COUNT; ++s) DropLogicRec(r->FRptr, s);
    DeleteSignalChain(chain);
}

// Every chain of the design with an output: fixed, floating, then those the
// LABs hold (a chain both fixed and in a LAB comes twice).
template <typename Visit>
void ForEachChain(Visit visit) {
    for (int n = 1; n <= MaxPinNode && n < static_cast<int>(PinNodeSRP.size()); ++n)
        if (PinNodeSRP[static_cast<size_t>(n)]) visit(PinNodeSRP[static_cast<size_t>(n)]);
    for (FloatRec* f = FloatList; f; f = f->next) visit(f->head);
    for (int lab = 1; lab <= LabCount && lab < static_cast<int>(LabData.size()); ++lab)
        for (FloatRec* f = LabData[static_cast<size_t>(lab)]->AssignedSignals; f; f = f->next) visit(f->head);
}

// A term without literals (GND) or the constant 1.
bool ConstantTerm(const int* t) { return t && (t[0] == 0 || t[0] < 0); }

bool ConstantEquation(const Equation* e) {
    return !e || (e->GetPTcount() == 1 && e->GetFirstPT() && ConstantTerm(e->GetFirstPT()->literals));
}

bool SameTerm(int* a, const int* b) {
    if (!a || !b) return false;
    if (a[0] == 0 || b[0] == 0) return a[0] == 0 && b[0] == 0;
    if (a[0] < 0 || b[0] < 0) return a[0] < 0 && b[0] < 0;
    return CheckEqualPT(a, b) != 0;
}

// Terms that SameTerm finds equal have equal keys (every constant 1 term one
// key, whatever its count says).
uint64_t SameTermKey(const int* t) {
    static const int one[1] = {-1};
    return LiteralSetKey(t[0] < 0 ? one : t);
}

// The PTIDs of UniquePTs by key, once the table is long enough that a walk
// costs more (a design of thousands of terms); describes UniquePTs[0] to
// [indexed - 1].
struct PTIDIndex {
    std::unordered_multimap<uint64_t, int> ids;
    int indexed = 0;
};
PTIDIndex PTIDs;

// The first PTID whose term SameTerm finds equal to t, or -1: the walk's
// answer, through the index on a long table.
int FindPTID(const int* t) {
    if (LastPTID + 1 < Lookup().termIndexFrom) {
        for (int p = 0; p <= LastPTID; ++p)
            if (SameTerm(UniquePTs[static_cast<size_t>(p)], t)) return p;
        return -1;
    }
    if (PTIDs.indexed > LastPTID + 1) PTIDs = PTIDIndex();
    for (; PTIDs.indexed <= LastPTID; ++PTIDs.indexed)
        if (const int* u = UniquePTs[static_cast<size_t>(PTIDs.indexed)])
            PTIDs.ids.emplace(SameTermKey(u), PTIDs.indexed);
    int id = -1;
    auto range = PTIDs.ids.equal_range(SameTermKey(t));
    for (auto it = range.first; it != range.second; ++it)
        if ((id < 0 || it->second < id) && SameTerm(UniquePTs[static_cast<size_t>(it->second)], t)) id = it->second;
    return id;
}

// Keys of the functions that CheckEqualFR may find equal: each slot but the
// output enable, each equation's term count and its terms' literal sets.
// Where every term holds distinct literals and every equation distinct
// terms, two functions CheckEqualFR finds equal have equal keys; another
// function (a term that names an input twice) has no key, and is compared
// with every one as before.
uint64_t MixKey(uint64_t key, uint64_t value) {
    key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
    return key;
}

bool EquationKey(const Equation* e, uint64_t& key) {
    if (!e) {
        key = MixKey(key, 1);
        return true;
    }
    std::vector<uint64_t> terms;
    for (const ORterm* t = e->GetFirstPT(); t; t = t->next) {
        const int* lit = t->literals;
        if (!lit) return false;
        for (int i = 1; i <= lit[0]; ++i)
            for (int j = 1; j < i; ++j)
                if (lit[i] == lit[j]) return false;
        terms.push_back(LiteralSetKey(lit));
    }
    std::sort(terms.begin(), terms.end());
    if (std::adjacent_find(terms.begin(), terms.end()) != terms.end()) return false;
    key = MixKey(key, 2 + static_cast<uint64_t>(e->GetPTcount()));
    for (uint64_t t : terms) key = MixKey(key, t);
    return true;
}

bool FunctionKey(const FunctionRec* f, uint64_t& key) {
    key = 0x7f4a7c159e3779b9ULL;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        if (s == SLOT_OE) continue;
        const LogicRec* l = f->LRptr[s];
        key = MixKey(key, l ? 3 + static_cast<uint64_t>(s) : 0);
        if (l && !(EquationKey(l->x2ptr, key) && EquationKey(l->eptr, key))) return false;
    }
    return true;
}

// The records that a floating node is compared with, each with its place in
// the order of comparison (the higher the earlier); once they are many, by
// function key (a walk of them all for each node grew with the square of a
// long chain of nodes).
class ComparedRecords {
    using Entry = std::pair<long, SignalRec*>;

public:
    void Add(SignalRec* r, long place) {
        all_.emplace_back(place, r);
        if (indexed_) Index(all_.back());
    }
    // The earliest record in the order for which `equal` holds.
    template <typename Equal>
    SignalRec* First(const FunctionRec* f, Equal equal) {
        if (static_cast<int>(all_.size()) < Lookup().nameIndexFrom) return Earliest({&all_}, equal);
        if (!indexed_) {
            byKey_.clear();
            unkeyed_.clear();
            for (const Entry& entry : all_) Index(entry);
            indexed_ = true;
        }
        uint64_t key = 0;
        if (!FunctionKey(f, key)) return Earliest({&all_}, equal);
        auto found = byKey_.find(key);
        return Earliest({&unkeyed_, found == byKey_.end() ? nullptr : &found->second}, equal);
    }
    // A replaced node's readers read another signal now: their keys change.
    void Changed() { indexed_ = false; }

private:
    template <typename Equal>
    static SignalRec* Earliest(std::initializer_list<const std::vector<Entry>*> lists, Equal equal) {
        const Entry* best = nullptr;
        for (const std::vector<Entry>* list : lists)
            for (size_t i = 0; list && i < list->size(); ++i)
                if ((!best || (*list)[i].first > best->first) && equal((*list)[i].second)) best = &(*list)[i];
        return best ? best->second : nullptr;
    }
    void Index(const Entry& entry) {
        uint64_t key = 0;
        if (entry.second->FRptr && FunctionKey(entry.second->FRptr, key))
            byKey_[key].push_back(entry);
        else
            unkeyed_.push_back(entry);
    }
    std::vector<Entry> all_;
    std::vector<Entry> unkeyed_;
    std::unordered_map<uint64_t, std::vector<Entry>> byKey_;
    bool indexed_ = false;
};

}  // namespace

void RenameInputEverywhere(int n, int m) {
    for (int s = 0; s < SLOT_COUNT; ++s) {
        SearchDesign(2, s, n, m);
        // Signals that USELAB groups moved into a LAB have left the float list.
        for (int lab = 1; lab <= LabCount && lab < static_cast<int>(LabData.size()); ++lab)
            for (FloatRec* f = LabData[static_cast<size_t>(lab)]->AssignedSignals; f; f = f->next)
                MatchSignal(2, f->head, s, n, m);
    }
    for (Equation* bank : BankEquations) MatchEquation(2, bank, n, m, 0, 1);
}

// ------------------------------------------------------------------ clocks

void SETUP::CheckForSynchronousClocks() {
    MESSAGE::Trace("SETUP::CheckForSynchronousClocks()");
    MESSAGE::Message(MSG_INFORMATION, 41);
    for (int j = 1; OBList && ILBList && OBEquations && j <= OBCount; ++j) {
        int t = OBList->GetSignalType(j);
        if (t != LT_C && t != LT_CI && t != LT_LH && t != LT_LE) continue;
        std::string label = std::string(OBList->GetSignalName(j)) + LogicTypeSuffix(t);
        int input = SingleInputEquation(OBEquations->GetEquation(j));
        if (!input) {
            MESSAGE::Message(MSG_ERROR, 27, label.c_str());
            continue;
        }
        const char* name = ILBList->GetSignalName(input);
        if (name && OBList->FindSignalInTypeRange(name, LT_COMB, LT_T))
            MESSAGE::Message(MSG_ERROR, 90, name, label.c_str());
    }
}

// ------------------------------------------------------------------ wires

void SETUP::FixAll_PinNodeWires() {
    MESSAGE::Trace("SETUP::FixAll_PinNodeWires");
    for (int n = 1; n <= MaxPinNode && n < static_cast<int>(PinNodeSRP.size()); ++n)
        if (PinNodeSRP[static_cast<size_t>(n)]) Fix_PinNodeWire(PinNodeSRP[static_cast<size_t>(n)]);
    // A fold takes the folded node out of the float list.
    ForEachStillFloating([&](FloatRec* f) { Fix_PinNodeWire(f->head); });
}

void SETUP::Fix_PinNodeWire(SignalRec* chain) {
    MESSAGE::Trace("SETUP::Fix_PinNodeWire");
    SignalRec* W = GetOutputSRP(chain);
    LogicRec* comb = W && W->FRptr ? W->FRptr->LRptr[SLOT_COMB] : nullptr;
    if (!comb || comb->x2ptr || !ILBList || !OBList) return;
    int input = SingleInputEquation(comb->eptr);
    // Only w = x is a wire: an inverted node is logic of its own.
    if (!input || comb->eptr->GetFirstPT()->literals[1] < 0) return;
    std::string w = NameOf(W);
    std::string x = ILBList->GetSignalName(input) ? ILBList->GetSignalName(input) : "";
    if (x.empty() || InGroup(x.c_str(), GroupKeepNode)) return;
    SignalRec* xChain = FindFloatRec(x.c_str(), nullptr);
    SignalRec* X = GetOutputSRP(xChain);
    if (!X || !X->FRptr || xChain == chain || isPIN(x.c_str()) != 0) return;
    if (ILBList->FindSignal(w.c_str(), LT_CMB) && ILBList->FindSignal(x.c_str(), LT_CMB)) return;
    if (InGroup(w.c_str(), GroupNoMin) || InGroup(x.c_str(), GroupNoMin)) return;

    RemoveFloatPtr(x.c_str());
    DropLogicRec(W->FRptr, SLOT_COMB);
    if (int retired = OBList->FindSignal(w.c_str(), LT_COMB)) {
        OBList->RenameSignal(retired, "$ERROR$", POLARITY_ANY, LOGIC_TYPE_RETIRED);
        // A retired entry uses no input any more.
        if (OBEquations) OBEquations->ResetEquation(retired);
    }
    for (int s = 0; s < SLOT_COUNT; ++s) {
        LogicRec*& from = X->FRptr->LRptr[s];
        if (!from) continue;
        if (W->FRptr->LRptr[s]) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "SETUP::Fix_PinNodeWire", w.c_str(), "\n");
            continue;
        }
        W->FRptr->LRptr[s] = from;
        from = nullptr;
    }
    // What could not move leaves the design with the node.
    DeleteChainAndLogic(xChain);
    for (int i = 1; i <= ILBCount; ++i) {
        if (!SameSignalName(ILBList->GetSignalName(i), x.c_str())) continue;
        ILBList->RenameSignal(i, w.c_str(), POLARITY_ANY, ILBList->GetSignalType(i) == LT_PIN ? LT_CMB : 0);
    }
    for (int o = 1; o <= OBCount; ++o)
        if (SameSignalName(OBList->GetSignalName(o), x.c_str()))
            OBList->RenameSignal(o, w.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
    // The numbers looked up for w's chain no longer hold.
    for (SignalRec* r = chain; r; r = r->next) {
        r->logicOB = 0;
        r->pinILB = -1;
    }
    MESSAGE::Message(MSG_INFORMATION, 7, x.c_str(), w.c_str());
    MergedNamePairs->AddString(w.c_str());
    MergedNamePairs->AddString(x.c_str());
}

// ------------------------------------------------------------------ duplicate nodes

void SETUP::RemoveDuplicateNodes() {
    MESSAGE::Trace("SETUP::RemoveDuplicateNodes");
    MESSAGE::Message(MSG_INFORMATION, 1);
    // The records compared against, the newest first: the places of those
    // added count up, the fixed ones come last in their order.
    ComparedRecords compared;
    long newest = 0;
    for (int lab = 1; lab <= LabCount && lab < static_cast<int>(LabData.size()); ++lab)
        for (FloatRec* f = LabData[static_cast<size_t>(lab)]->AssignedSignals; f; f = f->next)
            if (SignalRec* out = GetOutputSRP(f->head)) compared.Add(out, ++newest);
    // Fixed signals too: they join their blocks only after this step, and a
    // floating node equal to a fixed one was kept beside it, where the same
    // design with both floating loses the duplicate (a placement file read
    // back fixes the kept node and leaves the dropped one floating).
    long fixed = 0;
    for (int n = 1; n <= MaxPinNode && n < static_cast<int>(PinNodeSRP.size()); ++n)
        if (SignalRec* out = GetOutputSRP(PinNodeSRP[static_cast<size_t>(n)])) compared.Add(out, --fixed);
    auto outputPolarity = [](SignalRec* out) {
        int p = GetPinNodePolarity(NameOf(out));
        LogicRec* main = out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
        return main && main->LHSpol == 0 ? InvertPolarity(p) : p;
    };
    // The readers of a replaced node read the kept signal in its place. The
    // comparison leaves the output enable out, but a pin whose enable can be
    // off shows its pin's value, not the node's, whenever it is off: a node
    // is replaced only by a signal that always drives its value.
    auto alwaysDriven = [](SignalRec* kept) {
        if (isPIN(kept->signal) != 1) return true;
        const LogicRec* oe = kept->FRptr->LRptr[SLOT_OE];
        return !oe || !oe->eptr || IsVCCEquation(oe->eptr) != 0;
    };
    // A replaced node leaves the float list while it is walked.
    ForEachStillFloating([&](FloatRec* f) {
        SignalRec* head = f->head;
        SignalRec* D = GetOutputSRP(head);
        if (!D || !D->FRptr) return;
        SignalRec* K = nullptr;
        if (isPIN(NameOf(D)) == 0)
            K = compared.First(D->FRptr, [&](SignalRec* candidate) {
                return candidate->FRptr && candidate->FRptr->CheckEqualFR(D->FRptr) && alwaysDriven(candidate);
            });
        if (!K) {
            compared.Add(D, ++newest);
            return;
        }
        std::string d = NameOf(D), k = NameOf(K);
        if (outputPolarity(K) != outputPolarity(D) && ILBList) {
            if (int i = ILBList->FindSignal(d.c_str(), LOGIC_TYPE_ANY))
                ILBList->UpdateSignal(i, InvertPolarity(ILBList->GetSignalPolarity(i)), LOGIC_TYPE_ANY);
        }
        ReplaceNode(k.c_str(), d.c_str());
        compared.Changed();
    });
}

void SETUP::ReplaceNode(const char* kept, const char* duplicate) {
    MESSAGE::Trace("SETUP::ReplaceNode");
    std::string k = kept, d = duplicate;
    MESSAGE::Message(MSG_INFORMATION, 39, d.c_str(), k.c_str());
    for (int i = 1; ILBList && i <= ILBCount; ++i) {
        if (!SameSignalName(ILBList->GetSignalName(i), d.c_str())) continue;
        int type = ILBList->GetSignalType(i);
        int keptEntry = ILBList->FindSignal(k.c_str(), type);
        if (!keptEntry) {
            ILBList->RenameSignal(i, k.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
            continue;
        }
        bool inverted = ILBList->GetSignalPolarity(i) != ILBList->GetSignalPolarity(keptEntry);
        RenameInputEverywhere(i, inverted ? -keptEntry : keptEntry);
    }
    DeleteChainAndLogic(RemoveFloatPtr(d.c_str()));
    for (int o = 1; OBList && o <= OBCount; ++o) {
        if (!SameSignalName(OBList->GetSignalName(o), d.c_str())) continue;
        OBList->UpdateSignal(o, POLARITY_HIGH, LOGIC_TYPE_RETIRED);
        if (OBEquations) OBEquations->ResetEquation(o);
    }
}

// ------------------------------------------------------------------ input tables

void SETUP::FindOutputsUsingInputs() {
    MESSAGE::Trace("SETUP::FindOutputsUsingInputs");
    MESSAGE::Message(MSG_INFORMATION, 15);
    OutputsUsingInputs.assign(static_cast<size_t>(ILBCount) + 1, CountedList());
    // Each equation's literals once: an input's list takes the outputs in
    // their order, each output once.
    std::vector<int> listed(static_cast<size_t>(ILBCount) + 1, 0);
    for (int j = 1; OBEquations && j <= OBCount; ++j) {
        Equation* e = OBEquations->GetEquation(j);
        for (ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next)
            for (int k = 1; k <= IntListCount(t->literals); ++k) {
                int i = std::abs(t->literals[k]);
                if (i < 1 || i > ILBCount || listed[static_cast<size_t>(i)] == j) continue;
                listed[static_cast<size_t>(i)] = j;
                OutputsUsingInputs[static_cast<size_t>(i)].Append(j);
            }
    }
}

CountedList SETUP::FormInputSeed(SignalRec* chain) {
    CountedList seed;
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr) return seed;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        // Dedicated clock pins serve the clocks and latch enables.
        if (s == SLOT_CI || s == SLOT_C || s == SLOT_LE || s == SLOT_LH) continue;
        LogicRec* lr = out->FRptr->LRptr[s];
        if (!lr) continue;
        for (Equation* e : {lr->eptr, lr->x2ptr})
            for (ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next)
                for (int k = 1; k <= IntListCount(t->literals); ++k) seed.AddUnique(std::abs(t->literals[k]));
    }
    return seed;
}

void SETUP::FindInputsUsedbyOutputs() {
    MESSAGE::Trace("SETUP::FindInputsUsedbyOutputs");
    InputsUsedbyOutputs.assign(static_cast<size_t>(OBCount) + 1, CountedList());
    std::vector<bool> done(static_cast<size_t>(OBCount) + 1, false);
    ForEachChain([&](SignalRec* chain) {
        int o = SignalRec::GetLogicOB(chain);
        if (o <= 0 || o > OBCount || done[static_cast<size_t>(o)]) return;
        InputsUsedbyOutputs[static_cast<size_t>(o)] = FormInputSeed(chain);
        done[static_cast<size_t>(o)] = true;
    });
    int limit = LabCount >= 1 && LabLimits.size() > 1 ? LabLimits[1]->inputLimit : 0;
    for (int o = 1; o <= OBCount; ++o) {
        int count = InputsUsedbyOutputs[static_cast<size_t>(o)].Count();
        if (count <= limit) continue;
        MESSAGE::Message(MSG_ERROR, 24, OBList->GetSignalName(o));
        MESSAGE::MessageInt(MSG_REPORT, 15, count, limit);
    }
}

// ------------------------------------------------------------------ product-term identifiers

void SETUP::BuildListPTID() {
    MESSAGE::Trace("SETUP::BuildListPTID");
    for (int* t : UniquePTs) delete[] t;
    UniquePTs.assign(static_cast<size_t>(LabCount * LabSlots + LabSlots), nullptr);
    LastPTID = -1;
    PTIDs = PTIDIndex();
    OutputPTIDs.assign(static_cast<size_t>(OBCount) + 1, CountedList());
    std::vector<bool> done(static_cast<size_t>(OBCount) + 1, false);
    ForEachChain([&](SignalRec* chain) {
        int o = SignalRec::GetLogicOB(chain);
        if (o <= 0 || o > OBCount || done[static_cast<size_t>(o)]) return;
        CountedList ptids;
        if (!ExtractPTID(chain, ptids)) return;
        OutputPTIDs[static_cast<size_t>(o)] = ptids;
        done[static_cast<size_t>(o)] = true;
    });
}

bool SETUP::ExtractPTID(SignalRec* chain, CountedList& ptids) {
    MESSAGE::Trace("SETUP::ExtractPTID");
    SignalRec* out = GetOutputSRP(chain);
    LogicRec* main = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
    if (!main) return false;
    ptids.Clear();
    for (Equation* e : {main->eptr, main->x2ptr}) {
        for (ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next) {
            if (!t->literals) continue;
            RemoveDuplicateInts(t->literals);
            int id = FindPTID(t->literals);
            if (id < 0) {
                id = ++LastPTID;
                if (id >= static_cast<int>(UniquePTs.size())) UniquePTs.resize(UniquePTs.size() + LabSlots, nullptr);
                UniquePTs[static_cast<size_t>(id)] = kopyPT(t->literals);
            }
            // Past 16 terms the output fits no macrocell window; it keeps
            // them all and stays unplaced.
            ptids.AddUnique(id);
        }
    }
    return true;
}

// ------------------------------------------------------------------ constant outputs

void SETUP::ExtractGND_VCC() {
    MESSAGE::Trace("SETUP::ExtractGND_VCC");
    MESSAGE::Message(MSG_INFORMATION, 11);
    for (SignalRec* head : FloatHeads()) {
        SignalRec* out = GetOutputSRP(head);
        LogicRec* main = out && out->FRptr ? out->FRptr->GetLogicLRP() : nullptr;
        if (!main || !ConstantEquation(main->eptr) || !ConstantEquation(main->x2ptr)) continue;
        RemoveFloatPtr(NameOf(head));
        FloatRec* f = new FloatRec;
        f->head = head;
        f->next = ConstantOutputs;
        ConstantOutputs = f;
    }
}

void SETUP::Dbg_ShowSetup() { MESSAGE::Trace("SETUP::Dbg_ShowSetup"); }
