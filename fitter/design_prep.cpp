// The design preparation: between the rule check and the partitioning the
// design records are rewritten into the form the fitter expects (clocks
// checked, wired nodes folded into their signals, duplicate nodes replaced,
// constant outputs set aside) and the design-wide lookup tables are built:
// which outputs use which inputs, and the product-term identifiers (PTIDs)
// with which the product-term allocator works.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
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
// long chain of nodes). A record whose equations change is filed again under
// its new key; its older filings stay behind and are passed over (making the
// whole index again after every replaced node grew with the square too).
class ComparedRecords {
    struct Entry {
        long place;
        SignalRec* record;
        bool keyed;
        uint64_t key;
    };

public:
    void Add(SignalRec* r, long place) {
        all_.push_back({place, r, false, 0});
        filed_.push_back(false);
        if (indexed_) Index(all_.size() - 1);
    }
    // The earliest record in the order for which `equal` holds.
    template <typename Equal>
    SignalRec* First(const FunctionRec* f, Equal equal) {
        const Entry* best = nullptr;
        uint64_t key = 0;
        if (static_cast<int>(all_.size()) < Lookup().nameIndexFrom || !FunctionKey(f, key)) {
            Earliest(nullptr, false, 0, equal, best);
            return best ? best->record : nullptr;
        }
        if (!indexed_) {
            indexed_ = true;
            for (size_t i = 0; i < all_.size(); ++i) Index(i);
        }
        Earliest(&unkeyed_, false, 0, equal, best);
        auto found = byKey_.find(key);
        if (found != byKey_.end()) Earliest(&found->second, true, key, equal, best);
        return best ? best->record : nullptr;
    }
    // The record's equations changed (its readings of a replaced node read
    // the kept signal now): it is filed under its new key.
    void Changed(const SignalRec* r) {
        auto found = at_.find(r);
        if (!indexed_ || found == at_.end()) return;
        for (size_t i : found->second) Index(i);
    }

private:
    // Whether the entry is still filed so.
    static bool Current(const Entry& e, bool keyed, uint64_t key) {
        return e.keyed == keyed && (!keyed || e.key == key);
    }
    // Over every entry (list null), else over the list's current entries:
    // the latest in the order for which `equal` holds, if later than best.
    template <typename Equal>
    void Earliest(const std::vector<size_t>* list, bool keyed, uint64_t key, Equal equal, const Entry*& best) const {
        size_t n = list ? list->size() : all_.size();
        for (size_t i = 0; i < n; ++i) {
            const Entry& e = all_[list ? (*list)[i] : i];
            if (list && !Current(e, keyed, key)) continue;
            if ((!best || e.place > best->place) && equal(e.record)) best = &e;
        }
    }
    void Index(size_t i) {
        Entry& e = all_[i];
        if (!filed_[i]) at_[e.record].push_back(i);
        uint64_t key = 0;
        bool keyed = e.record->FRptr && FunctionKey(e.record->FRptr, key);
        if (filed_[i] && Current(e, keyed, key)) return;
        filed_[i] = true;
        e.keyed = keyed;
        e.key = key;
        if (keyed)
            byKey_[key].push_back(i);
        else
            unkeyed_.push_back(i);
    }
    std::vector<Entry> all_;
    std::vector<bool> filed_;
    std::unordered_map<const SignalRec*, std::vector<size_t>> at_;
    std::vector<size_t> unkeyed_;
    std::unordered_map<uint64_t, std::vector<size_t>> byKey_;
    bool indexed_ = false;
};

}  // namespace

// The chains and bank equations that read each input, so that the duplicate
// node pass renames an input only where it is read (a walk of the whole
// design for each replaced node grew with the square of the nodes).
class InputReaders {
public:
    // Made at the first rename: most designs have no duplicate.
    void Build() {
        built_ = true;
        ForEachChain([&](SignalRec* chain) {
            if (!of_.emplace(chain, owners_.size()).second) return;
            owners_.push_back({chain, nullptr});
            for (SignalRec* r = chain; r; r = r->next) {
                if ((r->type != REC_OUTPUT_EQUATION && r->type != REC_INPUT_REGISTER) || !r->FRptr) continue;
                for (int s = 0; s < SLOT_COUNT; ++s)
                    if (const LogicRec* l = r->FRptr->LRptr[s]) {
                        File(l->eptr);
                        File(l->x2ptr);
                    }
            }
        });
        for (Equation* bank : BankEquations) {
            owners_.push_back({nullptr, bank});
            File(bank);
        }
    }
    // Every literal of input n becomes |m| (inverted for a negative m), as
    // RenameInputEverywhere does; changed(chain) for each chain that read n.
    template <typename Changed>
    void Rename(int n, int m, Changed changed) {
        if (!built_) Build();
        if (n <= 0 || n >= static_cast<int>(readers_.size())) return;
        std::vector<size_t> list;
        list.swap(readers_[static_cast<size_t>(n)]);
        for (size_t o : list) {
            const Owner& owner = owners_[o];
            if (owner.chain) {
                for (int s = 0; s < SLOT_COUNT; ++s) MatchSignal(2, owner.chain, s, n, m);
                changed(owner.chain);
            } else if (owner.bank) {
                MatchEquation(2, owner.bank, n, m, 0, 1);
            } else {
                continue;  // gone with its node
            }
            Read(std::abs(m), o);
        }
    }
    // A chain that leaves the design.
    void Dropped(const SignalRec* chain) {
        auto found = of_.find(chain);
        if (found != of_.end()) owners_[found->second].chain = nullptr;
    }

private:
    struct Owner {
        SignalRec* chain;
        Equation* bank;
    };
    void File(const Equation* e) {
        for (const ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next)
            for (int k = 1; k <= IntListCount(t->literals); ++k) Read(std::abs(t->literals[k]), owners_.size() - 1);
    }
    void Read(int input, size_t owner) {
        if (input <= 0) return;
        if (static_cast<size_t>(input) >= readers_.size()) readers_.resize(static_cast<size_t>(input) + 1);
        std::vector<size_t>& list = readers_[static_cast<size_t>(input)];
        if (list.empty() || list.back() != owner) list.push_back(owner);
    }
    bool built_ = false;
    std::vector<Owner> owners_;
    std::unordered_map<const SignalRec*, size_t> of_;
    std::vector<std::vector<size_t>> readers_;
};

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
    InputReaders readers;
    auto changed = [&](SignalRec* chain) { compared.Changed(GetOutputSRP(chain)); };
    // A replaced node leaves the float list while it is walked; nothing else
    // changes the list meanwhile.
    FloatRec* before = nullptr;
    for (FloatRec* f = FloatList; f;) {
        FloatRec* next = f->next;
        SignalRec* head = f->head;
        SignalRec* D = GetOutputSRP(head);
        SignalRec* K = nullptr;
        if (D && D->FRptr && isPIN(NameOf(D)) == 0)
            K = compared.First(D->FRptr, [&](SignalRec* candidate) {
                return candidate->FRptr && candidate->FRptr->CheckEqualFR(D->FRptr) && alwaysDriven(candidate);
            });
        if (!K) {
            if (D && D->FRptr) compared.Add(D, ++newest);
            before = f;
            f = next;
            continue;
        }
        std::string d = NameOf(D), k = NameOf(K);
        if (outputPolarity(K) != outputPolarity(D) && ILBList) {
            if (int i = ILBList->FindSignal(d.c_str(), LOGIC_TYPE_ANY))
                ILBList->UpdateSignal(i, InvertPolarity(ILBList->GetSignalPolarity(i)), LOGIC_TYPE_ANY);
        }
        ReplaceNode(k.c_str(), d.c_str(), readers, changed, before ? before->next : FloatList);
        f = next;
    }
}

template <typename Changed>
void SETUP::ReplaceNode(const char* kept, const char* duplicate, InputReaders& readers, Changed changed,
                        FloatRec*& floating) {
    MESSAGE::Trace("SETUP::ReplaceNode");
    std::string k = kept, d = duplicate;
    MESSAGE::Message(MSG_INFORMATION, 39, d.c_str(), k.c_str());
    // The entries of the duplicate's name, found once: the loop renames
    // only entries it has passed.
    const std::vector<int> entries = ILBList ? ILBList->FindAllSignals(d.c_str(), 1, ILBCount) : std::vector<int>();
    for (int i : entries) {
        int type = ILBList->GetSignalType(i);
        int keptEntry = ILBList->FindSignal(k.c_str(), type);
        if (!keptEntry) {
            ILBList->RenameSignal(i, k.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
            continue;
        }
        bool inverted = ILBList->GetSignalPolarity(i) != ILBList->GetSignalPolarity(keptEntry);
        readers.Rename(i, inverted ? -keptEntry : keptEntry, changed);
    }
    // The node leaves the design with its float record.
    FloatRec* f = floating;
    floating = f->next;
    SignalRec* chain = f->head;
    delete f;
    ++FloatListEdits;
    readers.Dropped(chain);
    DeleteChainAndLogic(chain);
    for (int o : OBList ? OBList->FindAllSignals(d.c_str(), 1, OBCount) : std::vector<int>()) {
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
