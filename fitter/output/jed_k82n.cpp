// The logic-block fuses of the 82x family: the product-term matrix of a
// LAB (80 rows), its steering fuses, its interconnect multiplexers and the
// polarity of its clocks, all as the fit left them.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/output/jed.h"
#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/signal_list.h"

namespace {

bool ValidLab(int lab) {
    return lab >= 1 && lab <= LabCount && lab < static_cast<int>(LabData.size()) &&
           lab < static_cast<int>(LabLimits.size()) && LabData[static_cast<size_t>(lab)] &&
           LabLimits[static_cast<size_t>(lab)];
}

// The slot's partner offset: 4k pairs with 4k+1, 4k+2 and 4k+3 are single.
int PairOffset(int slot) { return slot % 4 == 0 ? 1 : slot % 4 == 1 ? -1 : 0; }

void Internal(const char* where) { MESSAGE::Message(MSG_INTERNAL_ERROR, 0, where, "", ""); }

// Deletes a bank that holds the constant 0: it gets no row.
void DropGroundBank(int bank, int node) {
    if (bank < 0 || bank >= BankCount || !BankEquations[bank] || !IsGNDEquation(BankEquations[bank])) return;
    delete BankEquations[bank];
    BankEquations[bank] = nullptr;
    if (node >= 0 && node < static_cast<int>(PinNodeSRP.size())) PinNodeSRP[static_cast<size_t>(node)] = nullptr;
}

// The terms of an equation as sorted lists of literals, sorted: an order of
// equations that depends on nothing but what they are.
std::vector<std::vector<int>> TermsOf(const Equation* e) {
    std::vector<std::vector<int>> terms;
    for (const ORterm* t = e ? e->GetFirstPT() : nullptr; t; t = t->next) {
        std::vector<int> literals;
        if (t->literals)
            for (int k = 1; k <= t->literals[0]; ++k) literals.push_back(t->literals[k]);
        std::sort(literals.begin(), literals.end());
        terms.push_back(literals);
    }
    std::sort(terms.begin(), terms.end());
    return terms;
}

// The sense in which the signals placed in a block use a clock pin, as the
// block's own count takes it, read from the placement rather than from the
// state the fit kept: that state can come from a trial or from the clock
// quota of the partitioner, for a block that no longer holds such a signal
// (a block without macrocells keeps whatever the last trial left), and a
// read-back of the same placement would write another fuse.
int PlacedClockPolarity(const BLK_DATA* data, int pin) {
    int state = CLOCK_UNUSED;
    auto meet = [&](int clock) {
        if (clock == 0 || std::abs(clock) != pin) return;
        int sense = clock > 0 ? CLOCK_AH : CLOCK_AL;
        state = state == CLOCK_UNUSED || state == sense ? sense : CLOCK_BOTH;
    };
    for (FloatRec* f = data->AssignedSignals; f; f = f->next) {
        SignalRec* chain = f->head;
        meet(BLK_DATA::GetClockPin(chain, REC_INPUT_REGISTER));
        SignalRec* out = GetOutputSRP(chain);
        if (out && out->FRptr && !out->FRptr->LRptr[SLOT_COMB]) meet(BLK_DATA::GetClockPin(chain, REC_OUTPUT_EQUATION));
    }
    return state;
}

}  // namespace

void JED::K82n_SetLab() {
    rowNote.clear();
    int lab = Number(NextWord());
    if (!ValidLab(lab)) {
        // A LAB that does not exist selects nothing: the rows after it
        // report it too.
        Internal("JED::K82n_SetLab");
        curLab = 0;
        return;
    }
    curLab = lab;
    MESSAGE::MessageInt(MSG_INFORMATION, 32, lab);
    BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    if (data->route) data->route->SetupInputDecodingForPTM();
    delete[] PtColumns;
    PtColumns = new int[static_cast<size_t>(limits->ptList.Count()) + 1];
    for (int k = 0; k <= limits->ptList.Count(); ++k) PtColumns[k] = limits->ptList.data()[k];
    rowWidth = limits->ptList.Count();
    DropGroundBank(limits->apBank, limits->apNode);
    DropGroundBank(limits->arBank, limits->arNode);
    if (limits->oeBanks.Count() == 4) {
        K82n_SettleEnableBanks(limits->oeBanks[1], limits->oeBanks[2], limits->lowMacrocells);
        K82n_SettleEnableBanks(limits->oeBanks[3], limits->oeBanks[4], limits->highMacrocells);
    }
    SetGND();
    if (data->route) data->route->AnnotateFbUsed();
}

void JED::K82n_SettleEnableBanks(int first, int second, const CountedList& cells) {
    // The two enable banks of a half of the block hold the enables of the
    // outputs placed in that half, in the order of their equations, an
    // unused bank none. What the fit left there depends on the order it met
    // the outputs in and on the copies its set-up spread over both halves:
    // a read-back of the placement file meets them in another order, and
    // the rule check fills the banks of the pins it fixes, so the same
    // enables would come out in another fuse map. The macrocells choose their
    // bank by its equation when they are written.
    if (first < 0 || second < 0 || first >= BankCount || second >= BankCount) return;
    std::vector<Equation*> enables;
    for (int k = 1; k <= cells.Count(); ++k) {
        int at = cells[k];
        bool placed = at > 0 && at < static_cast<int>(PinNodeSRP.size()) && PinNodeSRP[static_cast<size_t>(at)];
        Equation* e = placed ? FindEquation("OE", at) : nullptr;
        const ORterm* t = e ? e->GetFirstPT() : nullptr;
        if (!t || !t->literals || t->literals[0] <= 0) continue;
        bool known = false;
        for (Equation* held : enables) known = known || CheckEqualEquations(held, e);
        if (!known) enables.push_back(e);
    }
    // More than a half can select: the fit is wrong, and the macrocell that
    // finds no bank says so.
    if (enables.size() > 2) return;
    std::sort(enables.begin(), enables.end(),
              [](const Equation* a, const Equation* b) { return TermsOf(a) < TermsOf(b); });
    int banks[2] = {first, second};
    for (size_t k = 0; k < 2; ++k) {
        Equation*& bank = BankEquations[banks[k]];
        Equation* settled = k < enables.size() ? kopyequ(enables[k]) : nullptr;
        delete bank;
        bank = settled;
    }
}

void JED::K82n_Set_PTM_Pterms() {
    if (!ValidLab(curLab)) {
        Internal("JED::K82n_Set_PTM_Pterms");
        return;
    }
    const PT_ALLOCATE* pa = LabData[static_cast<size_t>(curLab)]->ptAllocate;
    auto held = [pa](int s) { return pa && s >= 0 && s < PT_ALLOCATE::Slots ? pa->ptidVal[s] : -1; };
    for (int s = 0; s < PT_ALLOCATE::Slots; ++s) {
        int t = held(s);
        if (t >= 0 && t < static_cast<int>(UniquePTs.size())) {
            char label[40];
            std::snprintf(label, sizeof label, "PTM i/p=%d", s);
            SignalLabel = label;
            GetPT(UniquePTs[static_cast<size_t>(t)], t, 1);
        } else {
            int offset = PairOffset(s);
            if (offset == 0 || held(s + offset) < 0)
                SetVCC();
            else
                SetGND();
        }
        WriteJedecString(PtRow, FUSE_DATA, 0, LINE_END);
    }
}

void JED::K82n_Set_PTM_Steering() {
    if (!ValidLab(curLab)) {
        Internal("JED::K82n_Set_PTM_Steering");
        return;
    }
    const PT_ALLOCATE* pa = LabData[static_cast<size_t>(curLab)]->ptAllocate;
    for (int m = 0; m < PT_ALLOCATE::Macrocells; ++m) {
        std::string fuses(12, '0');
        int f = -1;
        CountedList connected;
        const CountedList* list = pa ? &pa->mcellPTIDs[m] : nullptr;
        if (list && !list->Empty() && m < static_cast<int>(PtArray.size())) {
            const CountedList& use = PtArray[static_cast<size_t>(m)].use;
            int size = use.Count();
            auto ptid = [&](int j) {
                int slot = j + 1 <= size ? use[j + 1] : -1;
                return slot >= 0 && slot < PT_ALLOCATE::Slots ? pa->ptidVal[slot] : -1;
            };
            int j = 0;
            while (j < size) {
                int offset = PairOffset(use[j + 1]);
                if (offset == 0) {
                    ++f;
                    int t = ptid(j);
                    if (t >= 0 && list->Contains(t)) {
                        if (f <= 11) fuses[static_cast<size_t>(f)] = '1';
                        connected.AddUnique(t);
                    }
                    j += 1;
                } else if (offset == 1) {
                    ++f;
                    int a = ptid(j), b = ptid(j + 1);
                    bool foreign = (a >= 0 && !list->Contains(a)) || (b >= 0 && !list->Contains(b));
                    if (!foreign && (a >= 0 || b >= 0)) {
                        if (f <= 11) fuses[static_cast<size_t>(f)] = '1';
                        if (a >= 0) connected.AddUnique(a);
                        if (b >= 0) connected.AddUnique(b);
                    }
                    j += 2;
                } else {
                    j += 1;
                    continue;
                }
                if (f > 11) Internal("JED::K82n_PTM_Steering");
            }
            if (list->Count() != connected.Count()) {
                Internal("JED::K82n_PTM_Steering2");
                const char* name = "";
                if (pa->dp[m] >= 0 && pa->dp[m] < static_cast<int>(pa->datain.size())) {
                    SignalRec* r = pa->datain[static_cast<size_t>(pa->dp[m])].outputRec;
                    if (r && r->signal) name = r->signal->GetName();
                }
                MESSAGE::Message(MSG_REPORT, 0, "  For ", name, "");
                MESSAGE::MessageStrInt(MSG_REPORT, 2, " mcell pt#=", list->Count(), "");
                MESSAGE::MessageStrInt(MSG_REPORT, 2, " steering fuse connects=", connected.Count(), "\n");
            }
        }
        WriteJedecString(fuses, FUSE_DATA, 0, LINE_END);
    }
}

void JED::K82n_InterconnectMatrix(int lab) {
    if (!ValidLab(lab)) {
        Internal("JED::K82n_InterconnectMatrix");
        return;
    }
    std::string none = !muxSettings.empty() && muxSettings[0].size() == 4 ? "1111" : "11110";
    curLab = lab;
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    const ROUTE* route = LabData[static_cast<size_t>(lab)]->route;
    int count = limits->pimList.Count();
    for (int i = 1; i <= count; ++i) {
        std::string setting = none;
        const BASE* d = route && i <= static_cast<int>(route->destinations.size())
                            ? &route->destinations[static_cast<size_t>(i - 1)]
                            : nullptr;
        if (d && d->match != 0) {
            if (d->index >= 0 && d->index < static_cast<int>(muxSettings.size()))
                setting = muxSettings[static_cast<size_t>(d->index)];
            else
                Internal("JED::K82n_InterconnectMatrix");
        }
        WriteJedecString(setting, FUSE_DATA, 0, NO_LINE_END);
        if (!hexOutput) WriteJedecString(i % 12 == 0 ? "" : " ", TEXT, 0, i % 12 == 0 ? LINE_END : NO_LINE_END);
    }
}

const std::string& JED::K82n_LabClkPol() {
    int lab = Number(NextWord());
    int clock = Number(NextWord());
    char note[120];
    std::snprintf(note, sizeof note, " Note: Polarity for LAB %d  Clock Pin %d ", lab, clock);
    rowNote = note;
    std::vector<std::string> c;
    ReadChoices(2, c, "LABCLKPOL");
    if (!ValidLab(lab)) {
        Internal("JED::K82n_LabClkPol");
        return Value("0");
    }
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    const BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    int k = limits->clockPins.Find(clock);
    if (k == 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "LABCLKPOL");
        return Value("0");
    }
    return PolarityRule(c, PlacedClockPolarity(data, clock));
}
