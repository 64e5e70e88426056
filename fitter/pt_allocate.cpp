/*
 * Places the outputs of one LAB on its macrocells and lays their product terms out in slots that
 * neighbouring macrocells share through overlapping windows. SetupDatain makes a record per
 * output, MainLoop alternates between choosing macrocells and filling slots, and Finish makes last
 * attempts for what is left over. The state is held twice and must agree: a record's mcell mirrors
 * dp, which mcellPTIDs and occupied_ follow, while ptidVal holds the term in a slot, negative when
 * free. Reset has to set the LAB number before Allocate. ProcessPTM is the real run, CheckPTM a
 * silent trial.
 */
#include "fitter/pt_allocate.h"

#include <algorithm>
#include <climits>
#include <string>

#include "fitter/blk_data.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

// How much a macrocell is worth as a place: the middle ones reach the most
// slots that neighbours share.
const int MacrocellWeight[PT_ALLOCATE::Macrocells] = {1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};

// A missing record or signal gives an empty string, so the result can go straight into a lookup or
// a message.
const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

bool IsPinSignal(SignalRec* chain) { return chain && (isPIN(chain->signal) == 1 || SignalRec::GetPinILB(chain) != 0); }

void InternalError(const char* where, const std::string& detail = "") {
    MESSAGE::Message(MSG_INTERNAL_ERROR, 0, where, detail.c_str(), "");
}

int CountCommon(const CountedList& a, const CountedList& b) { return ALGEBRA::CountCommonInt(a.data(), b.data()); }

}  // namespace

// LAB 0 lies outside the range that Position, OEBank and Allocate accept, so a new object places
// nothing until Reset names a LAB.
PT_ALLOCATE::PT_ALLOCATE() { Reset(0); }

// ================================================================== basics

void PT_ALLOCATE::Reset(int labNumber) {
    lab = labNumber;
    totalPT = 0;
    labPTIDs.Clear();
    datain.clear();
    datainct = 0;
    for (int m = 0; m < Macrocells; ++m) {
        mcellPTIDs[m].Clear();
        dp[m] = -1;
    }
    ClearSlots();
    marks_ = 0;
    recordRefused_ = false;
}

// Leaves datain, dp and mcellPTIDs alone, so LayOutRowsAsFixed can start the search afresh on
// records that already exist.
void PT_ALLOCATE::ClearSlots() {
    for (int s = 0; s < Slots; ++s) ptidVal[s] = savedPtidVal_[s] = -1;
    for (int m = 0; m < Macrocells; ++m) weightCache_[m] = -1;
    occupied_.Clear();
    pinlessMcells.Clear();
    for (int k = 0; k < 4; ++k) {
        common_[k].Clear();
        savedCommon_[k].Clear();
    }
    rippedOut_.Clear();
}

// Positions in a window count from 1 to WindowSize, while macrocells and slots count from 0.
int PT_ALLOCATE::Slot(int m, int position) const { return PtArray[static_cast<size_t>(m)].use[position]; }
// ShareUp counts how many lower-numbered macrocells also reach the slot and ShareDown how many
// higher-numbered ones: with ShareUp 1 and ShareDown 2, macrocell 5 shares the slot with 4, 6 and
// 7.
int PT_ALLOCATE::ShareUp(int m, int position) const { return PtArray[static_cast<size_t>(m)].shareUp[position]; }
int PT_ALLOCATE::ShareDown(int m, int position) const { return PtArray[static_cast<size_t>(m)].shareDown[position]; }

// Of every four slots the first two form a pair and the other two stand alone: 8 and 9 belong
// together, 10 and 11 are singles. The result is 0 for a single slot, and also when the other half
// of the pair lies outside m's window, so 0 means that m can treat the slot as its own unit.
int PT_ALLOCATE::PartnerPosition(int m, int position) const {
    int s = Slot(m, position);
    if (s % 4 == 0 && position < WindowSize && Slot(m, position + 1) == s + 1) return position + 1;
    if (s % 4 == 1 && position > 1 && Slot(m, position - 1) == s - 1) return position - 1;
    return 0;
}

int PT_ALLOCATE::FreeSlots(int m) const {
    int n = 0;
    for (int p = 1; p <= WindowSize; ++p)
        if (ptidVal[Slot(m, p)] < 0) ++n;
    return n;
}

// The list counts from 1, so macrocell 0 is its first entry. The result 0 means that the LAB or
// the entry does not exist; GetMcellNo goes the other way.
int PT_ALLOCATE::Position(int m) const {
    if (lab < 1 || lab >= static_cast<int>(LabLimits.size())) return 0;
    const CountedList& positions = LabLimits[static_cast<size_t>(lab)]->macrocellPositions;
    return m + 1 <= positions.Count() ? positions[m + 1] : 0;
}

// Banks count from 1 here. Null covers a bank without an equation as well as a bad LAB or bank
// number, and McellOOB takes both as a bank that is still open.
Equation* PT_ALLOCATE::OEBank(int i) const {
    if (lab < 1 || lab >= static_cast<int>(LabLimits.size())) return nullptr;
    const CountedList& banks = LabLimits[static_cast<size_t>(lab)]->oeBanks;
    return i <= banks.Count() && banks[i] >= 0 && banks[i] < BankCount ? BankEquations[banks[i]] : nullptr;
}

// An empty macrocell has no terms placed; the test for Occupied also keeps the -1 in dp from being
// used as an index.
int PT_ALLOCATE::TermsPlaced(int m) const { return Occupied(m) && datain[static_cast<size_t>(dp[m])].ptidsPlaced; }

void PT_ALLOCATE::MarkTerms(int m, int placed) {
    if (Occupied(m)) datain[static_cast<size_t>(dp[m])].ptidsPlaced = placed;
}

// Looks only at the macrocells whose windows reach the slot, cut off at the ends of the block, and
// leaves out m itself.
CountedList PT_ALLOCATE::SlotUsers(int m, int position, int ptid) const {
    CountedList users;
    if (ptid < 0) return users;
    for (int u = m - ShareUp(m, position); u <= m + ShareDown(m, position); ++u)
        if (u != m && u >= 0 && u < Macrocells && UsesPTID(u, ptid)) users.Append(u);
    return users;
}

// Tells whether m finds all its terms in its window. A term in one half of a pair counts only if
// the other half is free or holds another of m's terms, since the pair feeds m as a whole. With
// terms 5 and 9, a pair holding 5 and 7 does not provide 5; m then needs 5 in some other slot. An
// empty macrocell needs nothing and passes.
bool PT_ALLOCATE::Servable(int m) const {
    if (!Occupied(m)) return true;
    const CountedList& own = mcellPTIDs[m];
    for (int k = 1; k <= own.Count(); ++k) {
        bool found = false;
        for (int p = 1; p <= WindowSize && !found; ++p) {
            if (ptidVal[Slot(m, p)] != own[k]) continue;
            int partner = PartnerPosition(m, p);
            int other = partner ? ptidVal[Slot(m, partner)] : -1;
            found = other < 0 || own.Contains(other);
        }
        if (!found) return false;
    }
    return true;
}

// A position that is not in this LAB is reported as an internal error and gives -1, which callers
// must test before using it as an index.
int PT_ALLOCATE::GetMcellNo(int position) const {
    if (lab >= 1 && lab < static_cast<int>(LabLimits.size())) {
        int at = LabLimits[static_cast<size_t>(lab)]->macrocellPositions.Find(position);
        if (at) return at - 1;
    }
    MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "PT_ALLOCATE::GetMcellNo=", std::to_string(position).c_str(), "");
    return -1;
}

// The record keeps its mcell, which SetupFixedMcells and LayOutRowsAsFixed rely on: they empty the
// whole block and then rebuild it from the records.
void PT_ALLOCATE::EmptyMacrocell(int m) {
    dp[m] = -1;
    mcellPTIDs[m].Clear();
    occupied_.RemoveAll(m);
}

// The macrocell must be free or already held by r, because an earlier occupant's record is not
// updated. Only the place is settled here; ptidVal, placed and ptidsPlaced stay as they are until
// AssignMcellPTID finds slots.
void PT_ALLOCATE::AssignMCELL(int r, int m) {
    OP_DATA& d = datain[static_cast<size_t>(r)];
    // The old macrocell is emptied only if dp still names this record; after a rebuild another
    // output may stand there.
    if (d.mcell >= 0 && d.mcell < Macrocells && dp[d.mcell] == r) EmptyMacrocell(d.mcell);
    d.mcell = m;
    d.assigned = 1;
    mcellPTIDs[m] = d.ptids ? *d.ptids : CountedList();
    dp[m] = r;
    occupied_.AddUnique(m);
}

void PT_ALLOCATE::ClearMCELL(int r, int m) {
    if (r < 0) {
        InternalError("PT_ALLOCATE::ClearMCELL  dp=-1\n");
        return;
    }
    OP_DATA& d = datain[static_cast<size_t>(r)];
    // Comes before the early return, so a user-fixed output (placed 1) loses its mark for placed
    // terms but keeps its macrocell and can be tried again there.
    d.ptidsPlaced = 0;
    if (d.placed == 1) return;
    if (m >= 0 && m < Macrocells && dp[m] == r) EmptyMacrocell(m);
    d.placed = 0;
    d.mcell = -1;
    d.assigned = 0;
}

// Covers slots, term lists, dp, records and occupied_. It does not cover pinlessMcells, marks_ or
// the working lists, so a caller that disturbs those has to keep them itself, as LayOutRowsAsFixed
// does.
PT_ALLOCATE::Snapshot PT_ALLOCATE::Save() const {
    Snapshot s;
    s.ptidVal.assign(ptidVal, ptidVal + Slots);
    s.mcellPTIDs.assign(mcellPTIDs, mcellPTIDs + Macrocells);
    s.dp.assign(dp, dp + Macrocells);
    s.records = datain;
    s.occupied = occupied_;
    return s;
}

void PT_ALLOCATE::Restore(const Snapshot& s) {
    std::copy(s.ptidVal.begin(), s.ptidVal.end(), ptidVal);
    std::copy(s.mcellPTIDs.begin(), s.mcellPTIDs.end(), mcellPTIDs);
    std::copy(s.dp.begin(), s.dp.end(), dp);
    datain = s.records;
    occupied_ = s.occupied;
}

void PT_ALLOCATE::Progress(const char* mark) {
    if (++marks_ > 72) {
        MESSAGE::Message(MSG_REPORT, 0, "\n  ");
        marks_ = 0;
    }
    MESSAGE::Message(MSG_REPORT, 0, mark);
}

// ================================================================== slot changes

bool PT_ALLOCATE::SlotChangeKeepsServed(const std::vector<int>& slots) {
    // Call this after the slots have been changed. It tests only macrocells whose terms are marked
    // as placed, and of those only the ones with a changed slot in their window; the others cannot
    // have lost anything.
    for (int m = 0; m < Macrocells; ++m) {
        if (!TermsPlaced(m)) continue;
        bool touched = false;
        for (int p = 1; p <= WindowSize && !touched; ++p)
            touched = std::find(slots.begin(), slots.end(), Slot(m, p)) != slots.end();
        if (touched && !Servable(m)) return false;
    }
    return true;
}

// Needs a free target. If the move would leave a macrocell with placed terms unserved, both slots
// are put back and the result is false.
bool PT_ALLOCATE::MoveSlot(int from, int to) {
    if (from == to || ptidVal[to] >= 0) return false;
    ptidVal[to] = ptidVal[from];
    ptidVal[from] = -1;
    if (SlotChangeKeepsServed({from, to})) return true;
    ptidVal[from] = ptidVal[to];
    ptidVal[to] = -1;
    return false;
}

// A slot that is already free counts as success. Otherwise the term goes only if no macrocell with
// placed terms still depends on it there.
bool PT_ALLOCATE::FreeSlot(int slot) {
    int old = ptidVal[slot];
    if (old < 0) return true;
    ptidVal[slot] = -1;
    if (SlotChangeKeepsServed({slot})) return true;
    ptidVal[slot] = old;
    return false;
}

bool PT_ALLOCATE::ApplyChange(const std::vector<std::pair<int, int>>& changes) {
    std::vector<std::pair<int, int>> old;
    std::vector<int> slots;
    // All old values are read before the first write, so a slot that is listed twice still gets
    // its original term back when the change is undone.
    for (const auto& c : changes) {
        old.emplace_back(c.first, ptidVal[c.first]);
        slots.push_back(c.first);
    }
    // The whole set is written before it is judged. An exchange of two terms would fail if it were
    // tested halfway, with one of them missing.
    for (const auto& c : changes) ptidVal[c.first] = c.second;
    if (SlotChangeKeepsServed(slots)) return true;
    for (auto it = old.rbegin(); it != old.rend(); ++it) ptidVal[it->first] = it->second;
    return false;
}

// ================================================================== records

void PT_ALLOCATE::SetupDataRecord(SignalRec* chain) {
    MESSAGE::Trace("PT_ALLOCATE::SetupDataRecord");
    SignalRec* out = GetOutputSRP(chain);
    // A chain without an output record needs no macrocell and is passed over without an error.
    if (!out) return;
    int o = SignalRec::GetLogicOB(chain);
    for (const OP_DATA& d : datain)
        if (o && d.outputNo == o) return;  // a signal listed twice
    // There is one macrocell per output, so a record beyond that number is refused, and
    // recordRefused_ makes SetupDatain report that the block does not fit.
    if (datainct >= Macrocells) {
        InternalError("PT_ALLOCATE::SetupDataRecord");
        recordRefused_ = true;
        return;
    }
    OP_DATA d;
    LogicRec* oe = out->FRptr ? out->FRptr->LRptr[SLOT_OE] : nullptr;
    Equation* enable = oe ? oe->eptr : nullptr;
    // An enable equation other than constant GND also calls for a pin. Constant VCC calls for a
    // pin but for no OE bank, so the next line leaves oeEquation null in that case.
    d.needsPin = IsPinSignal(chain) || (enable && !IsGNDEquation(enable)) ? 1 : 0;
    d.oeEquation = enable && !IsGNDEquation(enable) && !IsVCCEquation(enable) ? enable : nullptr;
    int position = PinNodeList ? PinNodeList->FindSignal(NameOf(chain), 0) : 0;
    if (position) {
        int m = GetMcellNo(position);
        if (m >= 0) {
            // The value 1 marks a place given from outside, which the search must not move. The
            // allocator marks its own finished placements with -1, and 0 means not placed.
            d.placed = d.assigned = 1;
            d.mcell = m;
        }
    }
    d.outputNo = o;
    if (o <= 0 || o >= static_cast<int>(OutputPTIDs.size())) {
        InternalError("PT_ALLOCATE::SetupDatain >>", NameOf(chain));
        recordRefused_ = true;
        return;
    }
    // This is a pointer into OutputPTIDs, not a copy, so that table must not be resized while the
    // records are in use.
    d.ptids = &OutputPTIDs[static_cast<size_t>(o)];
    d.outputRec = chain;
    // Remembers whether the limit was already passed, so the error appears once, at the output
    // that crosses it, and not again for each one after it.
    bool tooMany = labPTIDs.Count() > MaxSetPTIDs;
    for (int k = 1; k <= d.ptids->Count(); ++k) labPTIDs.AddUnique((*d.ptids)[k]);
    if (!tooMany && labPTIDs.Count() > MaxSetPTIDs) InternalError("PT_ALLOCATE::SetupDatain 2");
    datain.push_back(d);
    datainct = static_cast<int>(datain.size());
}

bool PT_ALLOCATE::SetupDatain(SignalRec* candidate) {
    MESSAGE::Trace("PT_ALLOCATE::SetupDatain");
    if (candidate) SetupDataRecord(candidate);
    BLK_DATA* d = lab >= 1 && lab < static_cast<int>(LabData.size()) ? LabData[static_cast<size_t>(lab)] : nullptr;
    // The candidate may already be in the LAB's list; it was entered above, so it is skipped here.
    for (FloatRec* f = d ? d->AssignedSignals : nullptr; f; f = f->next)
        if (f->head != candidate) SetupDataRecord(f->head);
    // An output left out cannot be said to fit.
    if (recordRefused_) return false;
    // Counts distinct terms, so a term used by several outputs counts once. Outputs with terms 1,
    // 2, 3 and 3, 4 make 4 here, while totalPT below counts 5.
    if (labPTIDs.Count() > MaxLabPTIDs) {
        MESSAGE::MessageInt(MSG_ERROR, 83, lab);
        MESSAGE::MessageInt(MSG_REPORT, 15, labPTIDs.Count(), MaxLabPTIDs);
        return false;
    }
    // Larger outputs first; equal ones by output number.
    for (size_t i = 0; i + 1 < datain.size(); ++i)
        for (size_t j = i + 1; j < datain.size(); ++j) {
            const OP_DATA &a = datain[i], &b = datain[j];
            // The tie-break by output number keeps the result independent of the order of the
            // LAB's signal list. The sort must come before any macrocell is assigned, because dp
            // stores indices into datain.
            if (b.Terms() > a.Terms() || (b.Terms() == a.Terms() && b.outputNo < a.outputNo))
                std::swap(datain[i], datain[j]);
        }
    totalPT = 0;
    for (const OP_DATA& r : datain) totalPT += r.Terms();
    return true;
}

// ================================================================== where an output may go

int PT_ALLOCATE::McellOOB(int m, int r) const {
    // Returns 1 where record r may not stand on m and 0 where it may. Indices outside the block or
    // the records count as forbidden, so callers may pass m - 1 or m + 1 unchecked.
    if (m < 0 || m >= Macrocells || r < 0 || r >= datainct) return 1;
    const OP_DATA& d = datain[static_cast<size_t>(r)];
    int position = Position(m);
    // An output that needs a pin must have a position among the pins, and one not taken by an
    // input. An output that needs none may take either kind, but not a buried position that
    // PtOwner shows as taken.
    if (d.needsPin) {
        if (position > PinCount || pinlessMcells.Contains(m)) return 1;
    } else if (position > PinCount && position < static_cast<int>(PtOwner.size()) &&
               PtOwner[static_cast<size_t>(position)]) {
        return 1;
    }
    const BLK_DATA* data =
        lab >= 1 && lab < static_cast<int>(LabData.size()) ? LabData[static_cast<size_t>(lab)] : nullptr;
    const BLK_LIMITS* limits =
        lab >= 1 && lab < static_cast<int>(LabLimits.size()) ? LabLimits[static_cast<size_t>(lab)] : nullptr;
    if (data && limits) {
        if (data->lockedLow.Contains(d.outputNo) && !limits->lowMacrocells.Contains(position)) return 1;
        if (data->lockedHigh.Contains(d.outputNo) && !limits->highMacrocells.Contains(position)) return 1;
    }
    if (d.oeEquation) {
        // Macrocells 0 to 7 draw on OE banks 1 and 2, macrocells 8 to 15 on banks 3 and 4.
        Equation* first = OEBank(m < 8 ? 1 : 3);
        Equation* second = OEBank(m < 8 ? 2 : 4);
        // A bank without an equation could still take this one, so the output is refused only when
        // both banks of its half are filled and neither equals its equation.
        if (!first || !second || CheckEqualEquations(d.oeEquation, first)) return 0;
        return CheckEqualEquations(d.oeEquation, second) ? 0 : 1;
    }
    return 0;
}

// Asks whether the distinct terms of r, of the neighbour and of the slots already filled fit into
// the slots the two windows span. If the span runs from slot 10 to slot 30, up to 21 terms fit.
// Without a neighbour, passed as a negative number, m's window alone is measured; an empty
// neighbour passes unmeasured.
int PT_ALLOCATE::WindowFits(int m, int r, int neighbour) const {
    if (neighbour >= 0 && !Occupied(neighbour)) return 1;
    int lo = neighbour >= 0 ? std::min(m, neighbour) : m;
    int hi = neighbour >= 0 ? std::max(m, neighbour) : m;
    int first = Slot(lo, 1), last = Slot(hi, WindowSize);
    CountedList all;
    const OP_DATA& d = datain[static_cast<size_t>(r)];
    for (int k = 1; d.ptids && k <= d.ptids->Count(); ++k) all.AddUnique((*d.ptids)[k]);
    if (neighbour >= 0)
        for (int k = 1; k <= mcellPTIDs[neighbour].Count(); ++k) all.AddUnique(mcellPTIDs[neighbour][k]);
    for (int s = first; s <= last; ++s)
        if (ptidVal[s] >= 0) all.AddUnique(ptidVal[s]);
    return all.Count() <= last - first + 1 ? 1 : 0;
}

// Gives -1 where r cannot go, 0 where it would starve someone, and otherwise a positive score.
// Nothing is assigned, so PlaceByAffinity can score many places before it picks one.
int PT_ALLOCATE::CalculatePositionWeight(int m, int r, int neighbour) const {
    if (m < 0 || m >= Macrocells || r < 0 || McellOOB(m, r) || Occupied(m) || !WindowFits(m, r, neighbour)) return -1;
    const CountedList empty;
    const OP_DATA& d = datain[static_cast<size_t>(r)];
    const CountedList& own = d.ptids ? *d.ptids : empty;
    int lo = m > 0 && Occupied(m - 1) ? m - 1 : m;
    int hi = m < Macrocells - 1 && Occupied(m + 1) ? m + 1 : m;
    int n = own.Count(), common = 0;
    for (int nb : {lo, hi}) {
        if (nb == m) continue;
        // Shared terms are counted on both sides, which keeps the estimate of the need high. For 5
        // terms on macrocell 7 beside a neighbour with 4, two of them shared, n is 9 and common is
        // 2; if the span has at least 9 slots, the weight is 2 + 4 = 6.
        n += mcellPTIDs[nb].Count();
        common += CountCommon(own, mcellPTIDs[nb]);
    }
    // Each term shared with an occupied neighbour is worth one: it can sit
    // once in slots both windows reach. The macrocell's own weight leans
    // toward the middle. A place where the output and its neighbours need
    // more slots than their windows span would starve one of them: 0.
    return Slot(hi, WindowSize) - Slot(lo, 1) + 1 >= n ? common + MacrocellWeight[m] : 0;
}

// Scores what stands on m now, by the same sum as CalculatePositionWeight. Whether the output may
// stand there is not tested; for swaps SwopMcell checks that.
int PT_ALLOCATE::CalculateMcellWeight(int m) const {
    // The placement weight of the output on m itself. An empty macrocell is
    // worth its place alone; an output whose terms are not placed yet and
    // outnumber m's free slots is worth nothing there, so a swap that moves
    // it gains.
    if (!Occupied(m)) return MacrocellWeight[m];
    const OP_DATA& d = datain[static_cast<size_t>(dp[m])];
    if (!d.ptidsPlaced && d.Terms() > FreeSlots(m)) return 0;
    int lo = m > 0 && Occupied(m - 1) ? m - 1 : m;
    int hi = m < Macrocells - 1 && Occupied(m + 1) ? m + 1 : m;
    int n = mcellPTIDs[m].Count(), common = 0;
    for (int nb : {lo, hi}) {
        if (nb == m) continue;
        n += mcellPTIDs[nb].Count();
        common += CountCommon(mcellPTIDs[m], mcellPTIDs[nb]);
    }
    return Slot(hi, WindowSize) - Slot(lo, 1) + 1 >= n ? common + MacrocellWeight[m] : 0;
}

// ================================================================== entry points

bool PT_ALLOCATE::Allocate(SignalRec* candidate, bool messages) {
    messages_ = messages;
    // The search indexes its tables by all macrocells of the block without further checks, so
    // incomplete tables or a LAB number out of range end the run here.
    if (PtArray.size() != static_cast<size_t>(Macrocells) || lab < 1 || lab >= static_cast<int>(LabLimits.size()) ||
        LabLimits[static_cast<size_t>(lab)]->macrocellPositions.Count() != Macrocells)
        return false;
    if (!SetupDatain(candidate)) return false;
    if (datain.empty()) return true;
    MainLoop(messages);
    Finish();
    // A trial asks only whether the block fits: rows the search found do.
    bool allPlaced = true;
    for (const OP_DATA& d : datain) allPlaced = allPlaced && d.ptidsPlaced;
    // A real run lays its rows out again, and so does a trial in which some output lacks its
    // terms, since another layout may still hold them. True is returned either way: it says that
    // the search ran, not that every output was placed.
    if (messages || !allPlaced) LayOutRowsFromMacrocells(messages && allPlaced);
    return true;
}

void PT_ALLOCATE::ProcessPTM(int labNumber) {
    MESSAGE::Trace("PT_ALLOCATE::ProcessPTM");
    Reset(labNumber);
    Allocate(nullptr, true);
}

// Once every output of the block has its macrocell, the rows are laid out
// again from the macrocells alone, every output taken as the allocator's:
// the rows the search left depend on the order it placed the outputs in,
// and a fit of the same outputs fixed on the same macrocells (a placement
// file read back) took them in another order, wrote another fuse map or
// found no rows at all. When that layout fails, a block whose outputs all
// have their terms takes a read-back's rows (below); else the search's stay.
void PT_ALLOCATE::LayOutRowsFromMacrocells(bool asFixed) {
    // The new layout keeps macrocells as they are, so it makes sense only when every output has
    // one.
    for (const OP_DATA& d : datain)
        if (d.placed == 0 || d.mcell < 0) return;
    Snapshot before = Save();
    // PlaceMcellDoublePT treats placed 1 differently when it decides on pairs. Giving all records
    // the same mark makes the layout independent of which outputs were fixed; the real marks are
    // put back afterwards.
    for (OP_DATA& d : datain) d.placed = -1;
    if (ReAssignPTID()) {
        for (size_t r = 0; r < datain.size(); ++r) datain[r].placed = before.records[r].placed;
        return;
    }
    Restore(before);
    if (asFixed) LayOutRowsAsFixed();
}

// Where the layout from the macrocells finds no rows (a full block), the
// rows are those of a read-back, which takes every output as fixed on its
// macrocell and searches from there: the search of a first fit placed the
// outputs one by one and left its terms in another order.
void PT_ALLOCATE::LayOutRowsAsFixed() {
    // Tries the layout without a trace: report output is off and the error count, the progress
    // marks and the pinless list are put back. The old state returns unless the new one is
    // complete.
    Snapshot before = Save();
    CountedList pinless = pinlessMcells;
    int marks = marks_;
    int output = MESSAGE::ToggleReportOutput(0);
    int errors = MESSAGE::ErrorCount(-1);
    // The records still hold their macrocells. MainLoop reads them through SetupUserFixedMcells
    // once the loop below has marked them as fixed.
    for (int m = 0; m < Macrocells; ++m) EmptyMacrocell(m);
    ClearSlots();
    for (OP_DATA& d : datain) {
        d.placed = d.assigned = 1;
        d.ptidsPlaced = 0;
    }
    MainLoop(false);
    Finish();
    // Has to be read before the count is set back below, or errors raised during the attempt would
    // go unnoticed.
    bool laidOut = MESSAGE::ErrorCount(-1) == errors;
    // The new rows are accepted only if every output has its terms and stands where it stood
    // before.
    for (size_t r = 0; r < datain.size(); ++r)
        laidOut = laidOut && datain[r].ptidsPlaced && datain[r].mcell == before.records[r].mcell;
    MESSAGE::ErrorCount(errors);
    MESSAGE::ToggleReportOutput(output);
    marks_ = marks;
    pinlessMcells = pinless;
    if (!laidOut) {
        Restore(before);
        return;
    }
    for (size_t r = 0; r < datain.size(); ++r) datain[r].placed = before.records[r].placed;
}

// Overwrites the object through Reset, so the placement of an earlier run is gone afterwards.
// Messages are held back and the error count is restored, because a candidate that does not fit is
// a normal answer here.
int PT_ALLOCATE::CheckPTM(int labNumber, SignalRec* candidate) {
    MESSAGE::Trace("PT_ALLOCATE::CheckPTM");
    int output = MESSAGE::ToggleReportOutput(0);
    int errors = MESSAGE::ErrorCount(-1);
    Reset(labNumber);
    bool fits = Allocate(candidate, false);
    // Allocate also returns true with outputs left over, so each record must show both a macrocell
    // and placed terms. A LAB without outputs fits.
    for (const OP_DATA& d : datain) fits = fits && d.placed != 0 && d.ptidsPlaced;
    MESSAGE::ErrorCount(errors);
    MESSAGE::ToggleReportOutput(output);
    return fits ? 1 : 0;
}

void PT_ALLOCATE::MainLoop(bool messages) {
    SetupUserFixedMcells();
    // More than a block can leave unplaced: the first round is progress.
    // Rounds go on while the number of unplaced outputs falls.
    int best = Macrocells + 1;
    bool compacted = false;
    for (;;) {
        // Each round begins from the records alone: finished outputs keep their macrocells, and
        // unplaced ones lose the trial place of the round before.
        SetupFixedMcells();
        if (messages) MESSAGE::Message(MSG_INFORMATION, 19);
        PlaceByAffinity();
        if (datainct > 2) {
            if (messages) MESSAGE::Message(MSG_INFORMATION, 20);
            ImprovePlacement();
        }
        if (messages) MESSAGE::Message(MSG_INFORMATION, 21);
        AssignPTID(0);
        int unplaced = 0;
        for (const OP_DATA& d : datain)
            if (d.placed == 0) ++unplaced;
        // With 5, 3 and again 3 outputs unplaced, the third round is no progress. The block is
        // then compacted, at most once per run, and the rounds resume only if CompactMCELL reports
        // success.
        if (unplaced > 0 && unplaced < best) {
            best = unplaced;
            continue;
        }
        if (unplaced > 0 && !compacted) {
            compacted = true;
            if (CompactMCELL()) continue;
        }
        break;
    }
}

void PT_ALLOCATE::Finish() {
    ResetZeroBonded();
    for (int r = 0; r < datainct; ++r) {
        OP_DATA& d = datain[static_cast<size_t>(r)];
        // User-fixed outputs are never cleared from their macrocells by ClearMCELL, so one whose
        // terms failed earlier can be tried again in the same place.
        if (d.placed == 1 && !d.ptidsPlaced && d.mcell >= 0) {
            PlaceMcellPTID(d.mcell);
        } else if (d.placed == -1 && d.mcell < 0) {
            d.placed = 0;
            d.assigned = 0;
        } else if (d.placed == -1 && !d.ptidsPlaced) {
            PlaceMcellPTID(d.mcell);
        }
        // The mark is read again because PlaceMcellPTID may just have failed and set it to 0; such
        // an output also gets the last swaps.
        if (datain[static_cast<size_t>(r)].placed == 0 && !LastGaspSwop(r, 0) && !LastGaspSwop(r, 1)) {
            OP_DATA& lost = datain[static_cast<size_t>(r)];
            // Checks dp first, since another output may have taken the macrocell that this record
            // still names.
            if (lost.mcell >= 0 && dp[lost.mcell] == r) EmptyMacrocell(lost.mcell);
            lost.mcell = -1;
            lost.assigned = 0;
            lost.ptidsPlaced = 0;
        }
    }
}

// ================================================================== macrocells

void PT_ALLOCATE::SetupUserFixedMcells() {
    MESSAGE::Trace("PT_ALLOCATE::SetupUserFixedMcells");
    occupied_.Clear();
    for (int m = 0; m < Macrocells; ++m) {
        int position = Position(m);
        SignalRec* chain = position > 0 && position < static_cast<int>(PinNodeSRP.size())
                               ? PinNodeSRP[static_cast<size_t>(position)]
                               : nullptr;
        const char* name = PinNodeList ? PinNodeList->GetSignalName(position) : nullptr;
        // The pin of such a macrocell serves an input, or a name that is in neither the output nor
        // the input list. Outputs without a need for a pin can still use the macrocell, so it is
        // only listed in pinlessMcells, which McellOOB consults.
        bool inputOnly = chain && !GetOutputSRP(chain);
        bool stray =
            !chain && name && !(OBList && OBList->FindSignal(name, 0)) && !(ILBList && ILBList->FindSignal(name, 0));
        if (inputOnly || stray) pinlessMcells.AddUnique(m);
    }
    for (int r = 0; r < datainct; ++r)
        if (datain[static_cast<size_t>(r)].placed == 1) AssignMCELL(r, datain[static_cast<size_t>(r)].mcell);
    CountedList fixed = occupied_;
    for (int k = 1; k <= fixed.Count(); ++k) {
        int m = fixed[k];
        if (AssignMcellPTID(m)) continue;
        // For a fixed output this drops just the mark for placed terms, so dp[m] still holds when
        // the second try follows the compaction. If that fails too, Finish tries once more.
        ClearMCELL(dp[m], m);
        CompactPTID();
        if (!AssignMcellPTID(m)) ClearMCELL(dp[m], m);
    }
}

// Rebuilds dp, mcellPTIDs and occupied_ from the records. If the block is then still empty, it
// places first outputs at the ends and in the middle, because PlaceByAffinity looks for places
// around occupied macrocells.
void PT_ALLOCATE::SetupFixedMcells() {
    MESSAGE::Trace("PT_ALLOCATE::SetupFixedMcells");
    for (int m = 0; m < Macrocells; ++m) EmptyMacrocell(m);
    occupied_.Clear();
    for (int r = 0; r < datainct; ++r) {
        OP_DATA& d = datain[static_cast<size_t>(r)];
        // If two records name the same macrocell, the first in datain keeps it and the later one
        // becomes unplaced.
        if (d.placed != 0 && d.mcell >= 0 && dp[d.mcell] < 0) {
            dp[d.mcell] = r;
            mcellPTIDs[d.mcell] = *d.ptids;
            occupied_.Append(d.mcell);
            d.assigned = 1;
        } else {
            d.placed = 0;
            d.assigned = 0;
            d.mcell = -1;
            d.ptidsPlaced = 0;
        }
    }
    if (!occupied_.Empty()) return;
    SpecialCaseStartup();
    int first = -1;
    for (int r = 0; r < datainct && first < 0; ++r)
        if (!datain[static_cast<size_t>(r)].assigned) first = r;
    if (first < 0) return;
    // The first output starts in the middle of the block, where the windows
    // of most macrocells overlap and a large output can spread its terms to
    // both sides. One that needs no pin takes 7 where blocks have buried
    // macrocells (7 is buried where a block has four or eight), leaving the
    // pin of 8 to an output that needs one.
    int seed = HasBuriedMacrocells && !datain[static_cast<size_t>(first)].needsPin ? 7 : 8;
    if (Occupied(seed)) return;
    // The records stand sorted by product-term count, the largest first.
    for (int r = 0; r < datainct; ++r) {
        if (datain[static_cast<size_t>(r)].assigned || McellOOB(seed, r)) continue;
        AssignMCELL(r, seed);
        if (AssignMcellPTID(seed))
            datain[static_cast<size_t>(r)].placed = -1;
        else
            ClearMCELL(r, seed);
        // One output gets the try: if its terms find no slots, the middle stays empty and the
        // general placement goes on from there.
        break;
    }
}

void PT_ALLOCATE::SpecialCaseStartup() {
    MESSAGE::Trace("PT_ALLOCATE::SpecialCaseStartup");
    if (Occupied(0) && Occupied(Macrocells - 1)) return;
    CountedList keys, records;
    for (int r = 0; r < datainct; ++r) {
        const OP_DATA& d = datain[static_cast<size_t>(r)];
        if (d.assigned) continue;
        // The terms that the output shares with no other output. Macrocells
        // 0 and 15 sit at the ends, where the windows are shared least
        // (weight 1): they suit the outputs with most terms of their own,
        // which are taken from the largest key down.
        int key = d.Terms();
        // A term is subtracted once for each other output that uses it, so keys can be negative: a
        // single term that two others use gives 1 - 2 = -1. Outputs with terms 1, 2, 3 and 3, 4
        // get the keys 2 and 1.
        for (int o = 0; o < datainct; ++o)
            if (o != r && d.ptids && datain[static_cast<size_t>(o)].ptids)
                key -= CountCommon(*d.ptids, *datain[static_cast<size_t>(o)].ptids);
        keys.Append(key);
        records.Append(r);
    }
    SortIntListPair(keys.data(), records.data());
    // Takes the first acceptable output from the largest key down. True means that one was tried,
    // not that it stayed: if its terms find no slots it is cleared again, yet it leaves the list
    // and is not tried at the other end.
    auto take = [&](int m, auto accept) {
        for (int k = records.Count(); k >= 1; --k) {
            int r = records[k];
            if (McellOOB(m, r) || !accept(datain[static_cast<size_t>(r)])) continue;
            AssignMCELL(r, m);
            if (AssignMcellPTID(m))
                datain[static_cast<size_t>(r)].placed = -1;
            else
                ClearMCELL(r, m);
            records.RemoveAll(r);
            return true;
        }
        return false;
    };
    auto any = [](const OP_DATA&) { return true; };
    if (!Occupied(0)) {
        int free0 = FreeSlots(0);
        int position = Position(0);
        bool holds = PinNodeList && PinNodeList->GetSignal(position);
        // Where a signal already holds the pin of macrocell 0, only an output without a pin can
        // use the macrocell, and only if its terms fit the slots now free.
        auto smallNode = [&](const OP_DATA& d) { return d.Terms() <= free0 && !IsPinSignal(d.outputRec); };
        if (holds) {
            take(0, smallNode);
        } else if (HasBuriedMacrocells) {
            bool done = take(0, [&](const OP_DATA& d) { return d.Terms() <= free0 && IsPinSignal(d.outputRec); });
            const BLK_DATA* data = LabData[static_cast<size_t>(lab)];
            // An output without a pin leaves the pin of macrocell 0 idle, so it gets the place
            // only while the LAB has fewer pin signals than macrocells with pins.
            if (!done && data->PinCt < LabLimits[static_cast<size_t>(lab)]->ioMacrocells)
                take(0, [&](const OP_DATA& d) { return !IsPinSignal(d.outputRec); });
        } else {
            take(0, any);
        }
        if (records.Empty()) return;
    }
    int last = Macrocells - 1;
    if (!Occupied(last)) {
        int free15 = FreeSlots(last);
        int position = Position(last);
        // A position beyond the pins is buried, so it is treated like one whose pin is held:
        // outputs with pins stay away.
        bool holdsOrNode = (PinNodeList && PinNodeList->GetSignal(position)) || position > PinCount;
        if (holdsOrNode)
            take(last, [&](const OP_DATA& d) { return d.Terms() <= free15 && !IsPinSignal(d.outputRec); });
        else
            take(last, any);
    }
}

// Chooses macrocells only; the slots are filled later by AssignPTID. Each output placed becomes a
// neighbour that the next one can be drawn to, so the partners are worked out anew for every
// placement.
void PT_ALLOCATE::PlaceByAffinity() {
    MESSAGE::Trace("PT_ALLOCATE::PlaceByAffinity");
    const BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    CountedList keys, candidates;
    for (int r = 0; r < datainct; ++r) {
        const OP_DATA& d = datain[static_cast<size_t>(r)];
        if (d.assigned) continue;
        // A locked output with 1 term gets the key -17 and an unlocked one with 5 terms gets -5,
        // so the locked one is placed first.
        bool locked = data->lockedLow.Contains(d.outputNo) || data->lockedHigh.Contains(d.outputNo);
        // Locked outputs may go to one half of the block only, so they go
        // first: 16, a whole window, is more than any output's term count, so
        // every locked output comes before every other. Then the larger
        // outputs, which fit fewer places.
        keys.Append(-d.Terms() - (locked ? 16 : 0));
        candidates.Append(r);
    }
    // Locked and large first, the order of equal keys kept.
    for (int i = 2; i <= keys.Count(); ++i)
        for (int j = i; j > 1 && keys[j] < keys[j - 1]; --j) {
            std::swap(keys.At(j), keys.At(j - 1));
            std::swap(candidates.At(j), candidates.At(j - 1));
        }
    while (!candidates.Empty()) {
        int bestM = -1, bestR = -1;
        if (!occupied_.Empty()) {
            std::vector<int> cached(Macrocells, -1);
            for (int k = 1; k <= occupied_.Count(); ++k) {
                int m = occupied_[k], most = -1;
                for (int c = 1; c <= candidates.Count(); ++c) {
                    const OP_DATA& d = datain[static_cast<size_t>(candidates[c])];
                    int common = d.ptids ? CountCommon(*d.ptids, mcellPTIDs[m]) : 0;
                    // Since most starts at -1, a candidate without any common term still becomes
                    // the partner when none is better. On equal counts the earlier candidate wins,
                    // which is the locked or larger one.
                    if (common > most) {
                        most = common;
                        cached[static_cast<size_t>(m)] = candidates[c];
                    }
                }
            }
            // The nearest free place to an occupied macrocell that its best
            // partner fits, looking at most four macrocells away: nearer
            // places share more of the windows.
            for (int dist = 1; dist <= 4 && bestM < 0; ++dist) {
                // Starting from 0 shuts out both forbidden places (-1) and places that would
                // starve an output (0). A target beyond the block also scores -1.
                int bestWeight = 0;
                for (int k = 1; k <= occupied_.Count(); ++k) {
                    int m = occupied_[k];
                    for (int target : {m - dist, m + dist}) {
                        int w = CalculatePositionWeight(target, cached[static_cast<size_t>(m)], m);
                        if (w > bestWeight) {
                            bestWeight = w;
                            bestM = target;
                            bestR = cached[static_cast<size_t>(m)];
                        }
                    }
                }
            }
        }
        if (bestM >= 0) {
            AssignMCELL(bestR, bestM);
            candidates.RemoveAll(bestR);
            continue;
        }
        // No neighbour takes one: every free macrocell takes what fits it,
        // pin macrocells first.
        bool anyFree = false;
        for (int m = 0; m < Macrocells; ++m) anyFree = anyFree || !Occupied(m);
        if (!anyFree) {
            InternalError("PT_ALLOCATE::PlaceByAffinity-2");
            return;
        }
        int assigned = 0;
        // The first pass leaves out macrocells whose pin is taken and the second offers them too.
        // Within a pass, outputs that need a pin are asked before the rest.
        for (int pass = 0; pass < 2; ++pass) {
            for (int m = 0; m < Macrocells && !candidates.Empty(); ++m) {
                if (Occupied(m) || (pass == 0 && pinlessMcells.Contains(m))) continue;
                int chosen = -1;
                for (int c = 1; c <= candidates.Count() && chosen < 0; ++c)
                    if (datain[static_cast<size_t>(candidates[c])].needsPin &&
                        CalculatePositionWeight(m, candidates[c], -1) >= 1)
                        chosen = candidates[c];
                for (int c = 1; c <= candidates.Count() && chosen < 0; ++c)
                    if (CalculatePositionWeight(m, candidates[c], -1) >= 1) chosen = candidates[c];
                if (chosen < 0) continue;
                AssignMCELL(chosen, m);
                candidates.RemoveAll(chosen);
                ++assigned;
            }
        }
        // Nothing fits any more: the remaining outputs stay without a macrocell for this round,
        // and MainLoop counts them as unplaced. After any success the search by neighbours starts
        // again.
        if (!assigned) return;
    }
}

// Sweeps over all pairs of macrocells and swaps where the weights gain. It runs before the slots
// are filled, so only outputs not yet finished, and empty macrocells, may move.
void PT_ALLOCATE::ImprovePlacement() {
    MESSAGE::Trace("PT_ALLOCATE::ImprovePlacement");
    MESSAGE::Message(MSG_REPORT, 0, "  ");
    bool swapped = true;
    // Every swap raises the total weight, so the sweeps end by themselves;
    // 19 bounds the time a block with many near-equal outputs takes.
    for (int sweep = 0; sweep < 19 && swapped; ++sweep) {
        swapped = false;
        bool movable[Macrocells];
        for (int m = 0; m < Macrocells; ++m) {
            weightCache_[m] = CalculateMcellWeight(m);
            // Outputs marked 1 or -1 have settled places, and their terms may already sit in slots
            // chosen for that macrocell.
            movable[m] = !Occupied(m) || datain[static_cast<size_t>(dp[m])].placed == 0;
        }
        for (int a = 0; a < Macrocells; ++a) {
            Progress(".");
            if (!movable[a]) continue;
            int bestGain = INT_MIN, bestB = -1;
            for (int b = a + 1; b < Macrocells; ++b) {
                if (!movable[b] || (!Occupied(a) && !Occupied(b))) continue;
                int gain = CalculateSwopGain(a, b);
                if (gain > bestGain) {
                    bestGain = gain;
                    bestB = b;
                }
            }
            // Only the best partner is tried. If SwopMcell refuses it, a stays where it is for
            // this sweep.
            if (bestB >= 0 && bestGain > 0 && SwopMcell(a, bestB)) {
                Progress("+");
                // Both stay put for the rest of the sweep, so one output is not passed along the
                // block in a single sweep.
                movable[a] = movable[bestB] = false;
                swapped = true;
            }
        }
    }
    MESSAGE::Message(MSG_REPORT, 0, "\n");
}

// Touches no slots, so it suits outputs whose terms are not laid out yet. A second call with the
// same pair undoes the first, which CalculateSwopGain uses to try a swap and take it back.
void PT_ALLOCATE::SwapContents(int x, int y) {
    std::swap(dp[x], dp[y]);
    std::swap(mcellPTIDs[x], mcellPTIDs[y]);
    for (int m : {x, y}) {
        if (dp[m] >= 0) {
            datain[static_cast<size_t>(dp[m])].mcell = m;
            occupied_.AddUnique(m);
        } else {
            occupied_.RemoveAll(m);
        }
    }
}

int PT_ALLOCATE::CalculateSwopGain(int a, int b) {
    SwapContents(a, b);
    // The cached weights must describe the block before the swap; ImprovePlacement fills them at
    // the start of a sweep and SwopMcell refreshes them after each swap.
    int gain = CalculateMcellWeight(a) + CalculateMcellWeight(b) - weightCache_[a] - weightCache_[b];
    // Macrocell 0's window is shared least (weight 1), so it suits a small
    // output, which needs no slots of its neighbours: moving one with fewer
    // than 6 terms off it costs the difference, and the swap must gain more.
    for (int m : {a, b}) {
        int other = m == a ? b : a;
        // After the trial swap, the output that stood on macrocell 0 is on the other one. With 4
        // terms it adds 4 - 6 = -2 to the gain.
        if (m == 0 && Occupied(other) && mcellPTIDs[other].Count() < 6) gain += mcellPTIDs[other].Count() - 6;
    }
    SwapContents(a, b);
    return gain;
}

// Checks whether both outputs may stand in their new places, which the gain does not consider.
// Returns 0 with nothing changed when one may not.
int PT_ALLOCATE::SwopMcell(int a, int b) {
    if ((Occupied(a) && McellOOB(b, dp[a])) || (Occupied(b) && McellOOB(a, dp[b]))) return 0;
    SwapContents(a, b);
    // A weight depends on the macrocells directly beside it, so the neighbours of both places are
    // recalculated too.
    for (int m : {a - 1, a, a + 1, b - 1, b, b + 1})
        if (m >= 0 && m < Macrocells) weightCache_[m] = CalculateMcellWeight(m);
    return 1;
}

// ================================================================== product terms

void PT_ALLOCATE::MarkAllocatorPlaced() {
    // Outputs with both a macrocell and slots become -1, which SetupFixedMcells keeps in the next
    // round. User-fixed records keep their 1.
    for (OP_DATA& d : datain)
        if (d.assigned && d.ptidsPlaced && d.placed == 0) d.placed = -1;
}

void PT_ALLOCATE::ReplaceRippedOut(int skip, bool stopAtFailure, bool* failed) {
    CountedList skipped;
    while (!rippedOut_.Empty()) {
        int x = rippedOut_[1];
        // Takes the lowest macrocell first. RipoutMcellForward removes terms only from the
        // macrocell it is given and from higher ones, so the work moves up the block instead of
        // going round in circles.
        for (int k = 2; k <= rippedOut_.Count(); ++k) x = std::min(x, rippedOut_[k]);
        rippedOut_.RemoveAll(x);
        if (!Occupied(x) || TermsPlaced(x) || x == skip) continue;
        if (AssignMcellPTID(x)) continue;
        // With stopAtFailure the remaining entries stay in the list and the caller must discard
        // the layout; otherwise the output is cleared and the rest go on.
        if (stopAtFailure) {
            if (failed) *failed = true;
            return;
        }
        ClearMCELL(dp[x], x);
    }
}

// Fills slots for the outputs whose placed mark equals state. Those that find none lose their
// macrocell, unless user-fixed, and count as unplaced in MainLoop.
void PT_ALLOCATE::AssignPTID(int state) {
    MESSAGE::Trace("PT_ALLOCATE::AssignPTID");
    rippedOut_.Clear();
    CountedList weights, order;
    for (int k = 1; k <= occupied_.Count(); ++k) {
        weights.Append(CalculateMcellWeight(occupied_[k]));
        order.Append(occupied_[k]);
    }
    SortIntListPair(weights.data(), order.data());
    CompactPTID();
    // The heaviest first: the outputs that share most with their neighbours
    // take their slots before the others fill the overlaps.
    for (int k = order.Count(); k >= 1; --k) {
        int m = order[k];
        // Tested at its turn, because placing earlier macrocells can have cleared this one or
        // already placed its terms.
        if (!Occupied(m) || datain[static_cast<size_t>(dp[m])].placed != state || TermsPlaced(m)) continue;
        int r = dp[m];
        datain[static_cast<size_t>(r)].mcell = m;
        if (!AssignMcellPTID(m)) ClearMCELL(r, m);
        // A macrocell still waiting its turn is placed in turn.
        while (!rippedOut_.Empty()) {
            int x = rippedOut_[1];
            for (int j = 2; j <= rippedOut_.Count(); ++j) x = std::min(x, rippedOut_[j]);
            rippedOut_.RemoveAll(x);
            if (!Occupied(x) || TermsPlaced(x)) continue;
            bool waiting = false;
            for (int j = 1; j < k; ++j) waiting = waiting || order[j] == x;
            // The outer loop will still reach this one in order of weight. A waiting macrocell
            // with another mark may be passed over by that loop, so it is placed right here.
            if (waiting && datain[static_cast<size_t>(dp[x])].placed == 0) continue;
            if (!AssignMcellPTID(x)) ClearMCELL(dp[x], x);
        }
    }
    MarkAllocatorPlaced();
    CompactPTID();
}

// Sorts m's terms by the farthest of the next three macrocells that also uses them; list 0 takes
// the terms none of them uses. A term that m + 1 and m + 3 use goes to list 3, because one slot
// within reach of both can then serve all.
void PT_ALLOCATE::FindMcellCommonForward(int m) {
    for (CountedList& c : common_) c.Clear();
    const CountedList& own = mcellPTIDs[m];
    for (int k = 1; k <= own.Count(); ++k) {
        int list = 0;
        for (int j = 3; j >= 1 && !list; --j)
            if (m + j < Macrocells && UsesPTID(m + j, own[k])) list = j;
        common_[list].Append(own[k]);
    }
}

void PT_ALLOCATE::RemoveAlreadyPlacedPTID(int m) {
    // The full lists are kept because PlaceMcellPT brings them back on failure. The next attempt
    // then filters them again against slots that have changed in the meantime.
    for (int k = 0; k < 4; ++k) savedCommon_[k] = common_[k];
    auto removeEverywhere = [&](int t) {
        for (CountedList& c : common_) c.RemoveAll(t);
    };
    for (int p = 1; p <= WindowSize; ++p) {
        int partner = PartnerPosition(m, p);
        if (!partner) {
            if (ptidVal[Slot(m, p)] >= 0) removeEverywhere(ptidVal[Slot(m, p)]);
            continue;
        }
        if (partner < p) continue;  // taken with its first half
        int a = ptidVal[Slot(m, p)], b = ptidVal[Slot(m, partner)];
        if (a >= 0 && b >= 0) {
            // The pair serves m only as a whole.
            for (CountedList& c : common_)
                if (c.Contains(a) && c.Contains(b)) {
                    c.RemoveAll(a);
                    c.RemoveAll(b);
                }
        } else if (a >= 0 || b >= 0) {
            // With one half free, the filled half can serve m alone, so its term needs no second
            // slot.
            removeEverywhere(a >= 0 ? a : b);
        }
    }
}

// Works from the terms with the farthest sharing down to m's own, since slots that reach far are
// the scarcer choice. It is all or nothing: m gets all its terms, or slots and lists return to
// their state before the call.
int PT_ALLOCATE::PlaceMcellPT(int m) {
    std::copy(ptidVal, ptidVal + Slots, savedPtidVal_);
    for (int k = 3; k >= 0; --k) {
        PlaceMcellDoublePT(m, k, k, 1);
        PlaceMcellSinglePT(m, k, k);
        if (k > 0) {
            // What found no slot with reach k is tried with reach k - 1. It still serves m, but
            // the farthest macrocell may then need the term in a slot of its own.
            for (int j = 1; j <= common_[k].Count(); ++j) common_[k - 1].Append(common_[k][j]);
            common_[k].Clear();
        }
    }
    if (!common_[0].Empty()) {
        for (int k = 0; k < 4; ++k) common_[k] = savedCommon_[k];
        std::copy(savedPtidVal_, savedPtidVal_ + Slots, ptidVal);
        MarkTerms(m, 0);
        return 0;
    }
    MarkTerms(m, 1);
    return 1;
}

// Puts two terms at a time into wholly free pairs until no more than keep are left. A pair serves
// only macrocells that use both terms, so the sort puts the least shared terms last and PopLast
// takes them first.
void PT_ALLOCATE::PlaceMcellDoublePT(int m, int k, int minReach, int keep) {
    CountedList& list = common_[k];
    CountedList keys;
    for (int j = 1; j <= list.Count(); ++j) {
        int shared = 0;
        for (int nb : {m + 3, m + 2})
            if (nb < Macrocells && UsesPTID(nb, list[j])) ++shared;
        keys.Append(-shared);
    }
    SortIntListPair(keys.data(), list.data());
    int n = keys.Count();
    bool fixed = Occupied(m) && datain[static_cast<size_t>(dp[m])].placed == 1;
    // In a lightly filled block, pairs are used only when at least two terms are shared with
    // neither m + 2 nor m + 3. The keys ascend, so the last two decide: -1 and 0 show one such
    // term, and the list is left to single slots. Fixed outputs skip this test.
    if (totalPT < 120 && !fixed && n >= 1 && (keys[n] != 0 || (n >= 2 && keys[n - 1] != 0))) return;
    while (list.Count() > keep) {
        int at = 0, partner = 0;
        for (int p = 1; p <= WindowSize && !at; ++p) {
            int q = PartnerPosition(m, p);
            if (q && ShareDown(m, p) >= minReach && ptidVal[Slot(m, p)] < 0 && ptidVal[Slot(m, q)] < 0) {
                at = p;
                partner = q;
            }
        }
        if (!at) return;
        ptidVal[Slot(m, at)] = list.PopLast();
        ptidVal[Slot(m, partner)] = list.PopLast();
    }
}

void PT_ALLOCATE::PlaceMcellSinglePT(int m, int k, int minReach) {
    CountedList& list = common_[k];
    while (!list.Empty()) {
        int at = 0;
        for (int p = 1; p <= WindowSize && !at; ++p)
            if (!PartnerPosition(m, p) && ShareDown(m, p) >= minReach && ptidVal[Slot(m, p)] < 0) at = p;
        // When no single slot is left, a wholly free pair is opened for one term. A half-filled
        // pair is not used, since a second term there could cut off macrocells that rely on the
        // first.
        for (int p = 1; p <= WindowSize && !at; ++p) {
            int q = PartnerPosition(m, p);
            if (q && ShareDown(m, p) >= minReach && ptidVal[Slot(m, p)] < 0 && ptidVal[Slot(m, q)] < 0) at = p;
        }
        if (!at) return;
        ptidVal[Slot(m, at)] = list.PopLast();
    }
}

// Takes n's terms out of the slots together with those of higher macrocells that depend on the
// same slots. All of them keep their macrocells but join rippedOut_, and the caller has to place
// them again. Nothing happens if n's terms are not placed.
void PT_ALLOCATE::RipoutMcellForward(int n) {
    if (n < 0 || n >= Macrocells || !TermsPlaced(n)) return;
    CountedList work;
    work.Append(n);
    while (!work.Empty()) {
        int x = work[1];
        for (int k = 2; k <= work.Count(); ++k) x = std::min(x, work[k]);
        work.RemoveAll(x);
        for (int p = 1; p <= WindowSize; ++p) {
            int partner = PartnerPosition(x, p);
            if (partner && partner < p) continue;  // taken with its first half
            int slots[2] = {Slot(x, p), partner ? Slot(x, partner) : -1};
            bool own = false;
            for (int s : slots)
                if (s >= 0 && ptidVal[s] >= 0 && mcellPTIDs[x].Contains(ptidVal[s])) own = true;
            if (!own) continue;
            auto usesAny = [&](int u) {
                for (int s : slots)
                    if (s >= 0 && ptidVal[s] >= 0 && UsesPTID(u, ptidVal[s])) return true;
                return false;
            };
            // A lower macrocell with placed terms that takes the slot keeps it.
            bool keep = false;
            // The slot then stays filled, yet x is still marked as unplaced; on its next turn
            // RemoveAlreadyPlacedPTID finds the term there again.
            for (int u = x - ShareUp(x, p); u < x && !keep; ++u) keep = u >= 0 && TermsPlaced(u) && usesAny(u);
            if (keep) continue;
            // Clearing the slot takes the term from these macrocells too, so they must be ripped
            // out as well or they would be marked as placed without being served.
            for (int u = x + 1; u <= x + ShareDown(x, p) && u < Macrocells; ++u)
                if (TermsPlaced(u) && usesAny(u)) work.AddUnique(u);
            for (int s : slots)
                if (s >= 0) ptidVal[s] = -1;
        }
        MarkTerms(x, 0);
        rippedOut_.AddUnique(x);
    }
}

// Makes up to three attempts, each disturbing more: first it clears the neighbours that m's shared
// terms reach, then all of the next three, then it compacts the slots. Even a failure can leave
// entries in rippedOut_, so callers must work through that list or drop the layout.
int PT_ALLOCATE::AssignMcellPTID(int m) {
    if (!Occupied(m)) return 0;
    FindMcellCommonForward(m);
    int reach = 0;
    for (int k = 1; k <= 3; ++k)
        if (!common_[k].Empty()) reach = k;
    // Clearing the sharers first lets a common term go into a slot that all of them reach. If the
    // farthest sharer is m + 2, then m + 1 and m + 2 are ripped out.
    for (int k = 1; k <= reach; ++k) RipoutMcellForward(m + k);
    RemoveAlreadyPlacedPTID(m);
    if (PlaceMcellPT(m)) return 1;
    for (int k = 1; k <= 3; ++k) RipoutMcellForward(m + k);
    RemoveAlreadyPlacedPTID(m);
    if (PlaceMcellPT(m)) return 1;
    CompactPTID();
    RemoveAlreadyPlacedPTID(m);
    return PlaceMcellPT(m);
}

// Lays out all slots again with the macrocells unchanged. It stops with 0 at the first output that
// finds no room and leaves the slots half filled, so the caller needs a snapshot to return to.
int PT_ALLOCATE::ReAssignPTID() {
    MESSAGE::Trace("PT_ALLOCATE::ReAssignPTID");
    for (int s = 0; s < Slots; ++s) ptidVal[s] = -1;
    for (int m = 0; m < Macrocells; ++m) MarkTerms(m, 0);
    rippedOut_.Clear();
    // Goes from the top down because sharing is sought toward higher macrocells: their terms are
    // then already in slots that a lower one can join. Those ripped out on the way are placed
    // again before the next step.
    for (int m = Macrocells - 1; m >= 0; --m) {
        if (!Occupied(m) || TermsPlaced(m)) continue;
        if (!AssignMcellPTID(m)) return 0;
        bool failed = false;
        ReplaceRippedOut(-1, true, &failed);
        if (failed) return 0;
    }
    MarkAllocatorPlaced();
    CompactPTID();
    return 1;
}

// Places the terms of one macrocell outside the rounds, then those of the macrocells it displaced.
// The result speaks for m alone: a displaced output that finds no slots loses its macrocell unless
// it is user-fixed.
int PT_ALLOCATE::PlaceMcellPTID(int m) {
    if (!Occupied(m)) return 0;
    int r = dp[m];
    OP_DATA* d = &datain[static_cast<size_t>(r)];
    // The mark goes back to 0 for the attempt and returns to -1 only on success, so a failure
    // leaves the output unplaced. Displaced outputs below are handled the same way.
    if (d->placed == -1) d->placed = 0;
    rippedOut_.Clear();
    if (!AssignMcellPTID(m)) {
        ClearMCELL(r, m);
        return 0;
    }
    d = &datain[static_cast<size_t>(r)];
    if (d->placed == 0) d->placed = -1;
    while (!rippedOut_.Empty()) {
        int x = rippedOut_[1];
        for (int j = 2; j <= rippedOut_.Count(); ++j) x = std::min(x, rippedOut_[j]);
        rippedOut_.RemoveAll(x);
        if (!Occupied(x) || TermsPlaced(x)) continue;
        OP_DATA& other = datain[static_cast<size_t>(dp[x])];
        if (other.placed == -1) other.placed = 0;
        if (!AssignMcellPTID(x))
            ClearMCELL(dp[x], x);
        else if (other.placed == 0)
            other.placed = -1;
    }
    return 1;
}
