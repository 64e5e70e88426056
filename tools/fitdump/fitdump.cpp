// fitdump: runs devplace on its arguments and, when the run ends, writes the
// fit to a file: the device tables the fitter read, every placed position,
// each LAB's outputs with their macrocells, product-term identifiers and
// slots, and the router's matches with their multiplexer inputs. The
// checkers of the fitting tests read it.
// Usage: fitdump <dump file> <devplace arguments...>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/output/driver.h"
#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/setup.h"
#include "foundation/frame/entry.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"

namespace {

// Set by main before the run starts, because Dump is called by atexit and can take no arguments.
std::string dumpName;

// Items are numbered from 1. Each number brings its own leading space, so the formats below put %s
// directly after the keyword and an empty list adds nothing: items 3 and 7 give " 3 7".
std::string List(const CountedList& l) {
    std::string s;
    for (int k = 1; k <= l.Count(); ++k) s += " " + std::to_string(l[k]);
    return s;
}

// An equation as sorted terms of sorted literals: equal functions compare
// equal whatever the order in which they were built.
std::string EquationText(const Equation* e) {
    // "none" means there is no equation, which the output keeps apart from "0", an equation
    // without true terms.
    if (!e) return "none";
    std::vector<std::string> terms;
    for (int t = 1; t <= e->GetPTcount(); ++t) {
        const int* lits = e->GetPTadr(t);
        if (!lits) continue;
        // lits[0] is the number of literals that follow; a negative count stands for a term that
        // is true without any.
        if (lits[0] < 0) {
            terms.push_back("1");
            continue;
        }
        std::vector<int> v(lits + 1, lits + 1 + lits[0]);
        std::sort(v.begin(), v.end());
        std::string s;
        for (int x : v) s += (s.empty() ? "" : "&") + std::to_string(x);
        terms.push_back(s.empty() ? "0" : s);
    }
    // The terms are sorted as text, so "12" comes before "7". Terms {12, 4} and {7} give "4&12|7",
    // with "~" in front when the polarity is 0.
    std::sort(terms.begin(), terms.end());
    std::string s;
    for (const std::string& t : terms) s += (s.empty() ? "" : "|") + t;
    return (e->GetPolarity() == 0 ? "~" : "") + (s.empty() ? std::string("0") : s);
}

// A missing record and an empty slot both read "none", so callers need not test for either.
std::string Slot(const FunctionRec* f, int slot) {
    const LogicRec* l = f ? f->LRptr[slot] : nullptr;
    return l ? EquationText(l->eptr) : "none";
}

// Runs at exit, also when devplace stopped early: without any LABs read there is nothing to write,
// and no file is made.
void Dump() {
    if (dumpName.empty() || LabCount <= 0) return;
    FILE* out = fopen(dumpName.c_str(), "w");
    if (!out) return;
    fprintf(out, "DEVICE %s %d %d %d\n", DeviceName.c_str(), LabCount, PinCount, MaxPinNode);
    fprintf(out, "PIMINPUTS%s\n", List(PimInputs).c_str());
    for (size_t m = 0; m < PtArray.size(); ++m) fprintf(out, "WINDOW %zu%s\n", m, List(PtArray[m].use).c_str());
    for (int n = 1; n <= MaxPinNode; ++n) {
        const char* name = PinNodeList ? PinNodeList->GetSignalName(n) : nullptr;
        if (name) fprintf(out, "POS %d %s\n", n, name);
    }
    // LABs count from 1; entry 0 of both tables is passed over.
    for (int l = 1; l <= LabCount; ++l) {
        const BLK_LIMITS* lim = LabLimits[static_cast<size_t>(l)];
        BLK_DATA* d = LabData[static_cast<size_t>(l)];
        fprintf(out, "LAB %d LIMITS %d %d %d %d\n", l, lim->ioMacrocells, lim->buriedMacrocells, lim->inputLimit,
                lim->pimSources);
        fprintf(out, "LAB %d MCELLPOS%s\n", l, List(lim->macrocellPositions).c_str());
        fprintf(out, "LAB %d PIM%s\n", l, List(lim->pimList).c_str());
        fprintf(out, "LAB %d CLOCKS%s\n", l, List(lim->clockPins).c_str());
        for (size_t s = 1; s < lim->muxInterconnect.size(); ++s)
            if (!lim->muxInterconnect[s].Empty())
                fprintf(out, "LAB %d MUX %zu%s\n", l, s, List(lim->muxInterconnect[s]).c_str());
        for (size_t k = 0; k < lim->muxNC.size(); ++k)
            if (!lim->muxNC[k].Empty()) fprintf(out, "LAB %d NC %zu%s\n", l, k, List(lim->muxNC[k]).c_str());
        // A bank number outside 0 to BankCount - 1 means no equation, printed as "none".
        Equation* ap = lim->apBank >= 0 && lim->apBank < BankCount ? BankEquations[lim->apBank] : nullptr;
        Equation* ar = lim->arBank >= 0 && lim->arBank < BankCount ? BankEquations[lim->arBank] : nullptr;
        fprintf(out, "LAB %d BANKS %s %s\n", l, EquationText(ap).c_str(), EquationText(ar).c_str());
        fprintf(out, "LAB %d SEED%s\n", l, List(d->Seed).c_str());
        for (FloatRec* f = d->AssignedSignals; f; f = f->next) {
            SignalRec* outRec = GetOutputSRP(f->head);
            const char* name = f->head->signal->GetName();
            int pos = PinNodeList->FindSignal(name, 0);
            // A signal without an output record merely enters the LAB, so it gets the short line
            // and has no slots to print.
            if (!outRec) {
                fprintf(out, "LAB %d INPUT %s %d\n", l, name, pos);
                continue;
            }
            const FunctionRec* fr = outRec->FRptr;
            int type = fr ? fr->GetLogicType() : 0;
            // The first occupied slot of the three is printed, so the order of these tests decides
            // what "clk=" shows.
            std::string clock = Slot(fr, SLOT_C);
            if (clock == "none") clock = Slot(fr, SLOT_LE);
            if (clock == "none") clock = Slot(fr, SLOT_LH);
            fprintf(out, "LAB %d OUTPUT %s %d %d %d ap=%s ar=%s oe=%s clk=%s\n", l, name, pos, type,
                    isPIN(f->head->signal) == 1 ? 1 : 0, Slot(fr, SLOT_AP).c_str(), Slot(fr, SLOT_AR).c_str(),
                    Slot(fr, SLOT_OE).c_str(), clock.c_str());
        }
        if (const PT_ALLOCATE* a = d->ptAllocate) {
            for (const OP_DATA& r : a->datain) {
                if (!r.outputRec) continue;
                fprintf(out, "LAB %d CELL %s %d %d%s\n", l, r.outputRec->signal->GetName(), r.mcell,
                        r.placed != 0 ? 1 : 0, r.ptids ? List(*r.ptids).c_str() : "");
            }
            std::string slots;
            for (int k = 0; k < PT_ALLOCATE::Slots; ++k) slots += " " + std::to_string(a->ptidVal[k]);
            fprintf(out, "LAB %d SLOTS%s\n", l, slots.c_str());
        }
        if (const ROUTE* r = d->route) {
            for (int i = 1; i <= r->inputList.Count(); ++i) {
                const char* name = ILBList->GetSignalName(r->inputList[i]);
                fprintf(out, "LAB %d NEED %d %s %d\n", l, r->inputList[i], name ? name : "?", r->sourcesToRoute[i]);
            }
            for (const BASE& dst : r->destinations) {
                std::string edges;
                // A null edge is printed as "NC" and not skipped, so the position of each edge in
                // the line is kept.
                for (const BASE* e : dst.edges) edges += e ? " " + std::to_string(e->number) : std::string(" NC");
                fprintf(out, "LAB %d DEST %d %d %d %d%s\n", l, dst.number, dst.id, dst.match, dst.index, edges.c_str());
            }
        }
    }
    fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: fitdump <dump file> <devplace arguments...>\n");
        return 2;
    }
    dumpName = argv[1];
    std::vector<char*> args;
    // devplace sees a normal command line without the dump file: "fitdump out a b" becomes
    // {fitdump, a, b, null} with a count of 3.
    args.push_back(argv[0]);
    for (int k = 2; k < argc; ++k) args.push_back(argv[k]);
    args.push_back(nullptr);
    // Registered before the run so that the dump is also written when devplace ends through exit.
    // Handlers run in reverse order of registration, and globals built before this call, dumpName
    // among them, are destroyed after Dump has run.
    atexit(Dump);
    return WinMain(static_cast<int>(args.size()) - 1, args.data(), devplace_main);
}
