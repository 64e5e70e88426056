/*
 * Sorts the design's outputs into classes that share preset and reset, each with a list of its
 * different output enables, and uses the classes to set up the register banks of the logic blocks.
 * PrepareFit runs the setup steps in order and ends with PresetLABsForBanks. That collects the
 * classes from fixed and floating signals, matches them against the banks already set, checks that
 * the blocks suffice and gives free blocks to classes that have none. The classes live in PREP's
 * linked list, while the banks are the shared BankEquations, found through each block's limits.
 * UserShowGlobalTerms counts the classes again for the report.
 */
#include "fitter/prep.h"

#include <string>

#include "fitter/labfit.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

// Raised by DRC_OutputInfo for every class with a real preset and reset. Nothing in this code sets
// it back to 0.
int APARCombinations = 0;

namespace {

const int GroupAparDc = 16;

// Gives "" for a missing record or signal, so the group lookup is always passed a string.
const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

int AparDontCare(const SignalRec* r) { return DesignGroups ? DesignGroups->SignalInGroup(NameOf(r), GroupAparDc) : 0; }

// A missing equation is neither, so callers that treat null like a constant test for it
// separately.
bool GroundOrVcc(const Equation* e) { return e && (IsGNDEquation(e) || IsVCCEquation(e)); }

Equation* Copy(const Equation* e) { return e ? kopyequ(e) : nullptr; }

// A new OE class holding a copy of the equation; none for GND, VCC or null.
OE_TERMS* NewOETerm(Equation* oe, GLOBAL_TERMS* owner) {
    OE_TERMS* t = new OE_TERMS;
    if (oe && !GroundOrVcc(oe))
        t->equation = kopyequ(oe);
    else
        owner->noOE = 1;
    // The new entry is not linked yet: the caller puts it into the owner's list, whose destructor
    // then frees it.
    return t;
}

// Points into the equation's own first product term, so it is valid only while the equation lives
// and must not be freed.
const int* FirstTerm(const Equation* e) { return e && e->GetFirstPT() ? e->GetFirstPT()->literals : nullptr; }

void Line(const char* a, const char* b = "", const char* c = "") { MESSAGE::Message(MSG_REPORT, 0, a, b, c); }

std::string Letters(const CountedList& labs) {
    std::string s;
    for (int k = 1; k <= labs.Count(); ++k) s += LabLetter(labs[k]);
    return s;
}

}  // namespace

OE_TERMS::~OE_TERMS() { delete equation; }

GLOBAL_TERMS::~GLOBAL_TERMS() {
    delete preset;
    delete reset;
    // An OE_TERMS deletes only its equation, not its successor, so the list is walked here, with
    // the next pointer read before the entry goes.
    for (OE_TERMS* t = oeTerms; t;) {
        OE_TERMS* following = t->next;
        delete t;
        t = following;
    }
}

// Tests whether an output fits this class and, if so, joins it in the same call: it returns 1
// after raising the counts or adding an output enable, and 0 with nothing changed. It is therefore
// not a plain comparison and should be called once per output and class.
int GLOBAL_TERMS::EqualGlobalTerm(SignalRec* output, Equation* p, Equation* r, Equation* oe) {
    bool combinatorialOutput = output->FRptr && output->FRptr->GetLogicType() == LT_COMB;
    // A class with dontCare 0 takes only outputs whose preset and reset equal its own. Otherwise a
    // combinatorial output needs a combinatorial class, while a registered output needs only to be
    // don't-care itself, so it may join either sort.
    if (dontCare == 0) {
        if (AparDontCare(output) || !CheckEqualEquations(p, preset) || !CheckEqualEquations(r, reset)) return 0;
    } else if (combinatorialOutput ? combinatorial != 1 : !AparDontCare(output)) {
        return 0;
    }
    // NewOETerm stores no equation for GND or VCC. Turning the constant into null here lets it be
    // compared with such an entry.
    if (GroundOrVcc(oe)) oe = nullptr;
    // Holds the address of the link to fill, at first the list head and then the last entry's
    // next, so a new entry is appended the same way to an empty or a filled list.
    OE_TERMS** tail = &oeTerms;
    for (OE_TERMS* t = oeTerms; t; t = t->next) {
        if (CheckEqualEquations(t->equation, oe)) {
            ++t->useCount;
            ++useCount;
            return 1;
        }
        tail = &t->next;
    }
    *tail = NewOETerm(oe, this);
    ++useCount;
    return 1;
}

// ------------------------------------------------------------------ PREP

PREP::PREP() : BLK_DATA(0) {}

PREP::~PREP() {
    for (GLOBAL_TERMS* t = termList; t;) {
        GLOBAL_TERMS* following = t->next;
        delete t;
        t = following;
    }
}

void PREP::PresetLABsForBanks() {
    MESSAGE::Trace("PREP::PresetLABsForBanks");
    CountMacrocells();
    // All three limits are tested before stopping, so one run reports each that is exceeded.
    if (totalPinSignals > totalPins) MESSAGE::Message(MSG_ERROR, 87);
    // Inputs placed on I/O cells take away room for outputs: 32 I/O pins with 4 such inputs leave
    // 28.
    if (outputPinSignals > ioPins - inputsOnIOCells) MESSAGE::Message(MSG_ERROR, 81);
    if (macrocellsUsed > macrocellsAvailable) MESSAGE::Message(MSG_ERROR, 82);
    // Earlier errors count here too. The statistics are then written and no classes or banks are
    // set up.
    if (MESSAGE::ErrorCount(-1)) {
        DbgSignalStats();
        return;
    }
    MESSAGE::Message(MSG_INFORMATION, 8);
    ExtractFixedInfo();
    ExtractDesignGlobalTerms();
    // A block's banks are set up when the fixed signals join it, before the
    // registers without a preset or reset have those slots at 0: left so, a
    // block of such registers would keep empty banks, counted as free, and
    // take a register with a reset into its reset bank, which would then
    // reset them too. So they are set up again here.
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabData.size()); ++n) {
        BLK_DATA* lab = LabData[static_cast<size_t>(n)];
        lab->infoCurrent = 0;
        lab->UpdateInformationBLK(0);
        // The check of the blocks with fixed signals sets them up again and
        // reports a conflict.
        lab->infoCurrent = 0;
    }
    // The order matters: the match fills each class's block list, the check may report errors that
    // stop SetupAPAR, and SetupAPAR gives free blocks only to classes whose list is still empty.
    SetupFixedAssignment();
    DRC_OutputInfo();
    SetupAPAR();
    DbgBankStats();
    DbgShowGlobalTerms();
}

void PREP::ExtractFixedInfo() {
    MESSAGE::Trace("PREP::ExtractFixedInfo");
    freeMacrocells.Clear();
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabLimits.size()); ++n) {
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
        // Starts from all macrocells of the block and takes off one for each 'B' or 'N' cell that
        // already holds a signal: 16 I/O and 16 buried cells with 5 taken leave 27.
        int free = l->ioMacrocells + l->buriedMacrocells;
        if (l->cellTypes) {
            l->cellTypes->ResetStringListPtr();
            int k = 0;
            for (const char* word = l->cellTypes->GetNext(); word; word = l->cellTypes->GetNext()) {
                // The k-th cell type belongs to the k-th entry of pinList, so k has to advance for
                // every word, including those not counted.
                int position = ++k <= l->pinList.Count() ? l->pinList[k] : 0;
                if ((word[0] == 'B' || word[0] == 'N') && PinNodeList && PinNodeList->GetSignal(position)) --free;
            }
        }
        freeMacrocells.Append(free);
    }
}

void PREP::ExtractDesignGlobalTerms() {
    MESSAGE::Trace("PREP::ExtractDesignGlobalTerms");
    // Signals assigned to blocks are read before the floating ones. Classes are appended as they
    // are found, so this also sets the order in which SetupAPAR hands out free blocks.
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabData.size()); ++n)
        for (FloatRec* f = LabData[static_cast<size_t>(n)]->AssignedSignals; f; f = f->next) ExtractOutputInfo(f->head);
    for (FloatRec* f = FloatList; f; f = f->next) ExtractOutputInfo(f->head);
}

void PREP::ExtractOutputInfo(SignalRec* chain) {
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || out->FRptr->GetLogicType() == 0) return;
    FunctionRec* fr = out->FRptr;
    Equation *p = nullptr, *r = nullptr;
    if (fr->GetLogicType() != LT_COMB) {
        if (AparDontCare(out)) {
            // A don't-care register gives up its preset and reset logic in the design itself, not
            // just in the class, and p and r stay null.
            DropLogicRec(fr, SLOT_AP);
            DropLogicRec(fr, SLOT_AR);
        } else {
            // A register without a preset or reset gets an explicit GND equation, so that it
            // compares equal to one written with GND and falls into the same class.
            for (int slot : {SLOT_AP, SLOT_AR}) {
                if (fr->LRptr[slot]) continue;
                fr->LRptr[slot] = new LogicRec;
                fr->LRptr[slot]->eptr = newGND();
            }
            // These pointers still belong to the function's logic records; AddGlobalTerm makes
            // copies for the class.
            p = fr->LRptr[SLOT_AP]->eptr;
            r = fr->LRptr[SLOT_AR]->eptr;
        }
    }
    Equation* oe = fr->LRptr[SLOT_OE] ? fr->LRptr[SLOT_OE]->eptr : nullptr;
    int o = SignalRec::GetLogicOB(chain);
    // An output number outside the table leaves the inputs null, and the class then gains no
    // inputs from this output.
    const CountedList* inputs = o > 0 && o < static_cast<int>(InputsUsedbyOutputs.size())
                                    ? &InputsUsedbyOutputs[static_cast<size_t>(o)]
                                    : nullptr;
    for (GLOBAL_TERMS* t = termList; t; t = t->next) {
        // The first class that accepts the output ends the search. A new class is added only if
        // none does.
        if (!t->EqualGlobalTerm(out, p, r, oe)) continue;
        for (int k = 1; inputs && k <= inputs->Count(); ++k) t->inputs.AddUnique((*inputs)[k]);
        return;
    }
    GLOBAL_TERMS* added = AddGlobalTerm(out, p, r, oe);
    if (inputs) added->inputs = *inputs;
}

GLOBAL_TERMS* PREP::AddGlobalTerm(SignalRec* output, Equation* p, Equation* r, Equation* oe) {
    MESSAGE::Trace("PREP::AddGlobalTerm");
    GLOBAL_TERMS* t = new GLOBAL_TERMS;
    t->dontCare = AparDontCare(output);
    if (output->FRptr && output->FRptr->GetLogicType() == LT_COMB) {
        t->combinatorial = 1;
        // A combinatorial output has no preset or reset to compare. The non-zero value makes the
        // tests for dontCare == 0 pass over its class.
        t->dontCare = -1;
    }
    if (t->dontCare == 0) {
        t->preset = Copy(p);
        t->reset = Copy(r);
        // Each class with a real preset and reset needs at least one block, so termCount starts as
        // their number and DRC_OutputInfo adds the further ones.
        ++termCount;
    }
    t->oeTerms = NewOETerm(oe, t);
    if (termTail)
        termTail->next = t;
    else
        termList = t;
    termTail = t;
    return t;
}

void PREP::SetupFixedAssignment() {
    MESSAGE::Trace("PREP::SetupFixedAssignment");
    for (GLOBAL_TERMS* t = termList; t; t = t->next) {
        for (int n = 1; n <= LabCount && n < static_cast<int>(LabLimits.size()); ++n) {
            const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
            Equation* a = BankEquations[l->apBank];
            Equation* b = BankEquations[l->arBank];
            bool equal = CheckEqualEquations(a, t->preset) && CheckEqualEquations(b, t->reset);
            // The rule check of fixed registers fills only the banks of the
            // logic they have: a block holding registers with a reset and no
            // preset has its reset bank alone, and an empty bank beside a set
            // one holds 0 (as the banks' set-up agrees). Counted as not
            // serving the class, the block left the class a block of its own
            // reserved, whose bank row a fit of the same registers floating
            // did not write.
            auto holds = [](Equation* bank, Equation* e) {
                return bank ? CheckEqualEquations(bank, e) != 0 : !e || IsGNDEquation(e);
            };
            // At least one bank must be set. Otherwise a block with two empty banks would count as
            // serving a class with GND for both, though nothing has been set up in it.
            if ((a || b) && holds(a, t->preset) && holds(b, t->reset)) t->labs.AddUnique(n);
            // A class with a real preset and reset looks for its output enables only in blocks
            // where both banks match exactly. Don't-care classes look in every block.
            if (t->dontCare == 0 && !equal) continue;
            for (OE_TERMS* oe = t->oeTerms; oe; oe = oe->next) {
                for (int i = 1; i <= l->oeBanks.Count(); ++i) {
                    Equation* bank = BankEquations[l->oeBanks[i]];
                    // Empty and constant banks are passed over, so the output enable entry without
                    // an equation gets no blocks here.
                    if (!bank || GroundOrVcc(bank) || !CheckEqualEquations(bank, oe->equation)) continue;
                    oe->labs.AddUnique(n);
                    // One matching bank is enough to list the block, however many of its banks
                    // hold the equation.
                    break;
                }
            }
        }
    }
}

void PREP::DRC_OutputInfo() {
    MESSAGE::Trace("PREP::DRC_OutputInfo()");
    int need = 0;
    for (GLOBAL_TERMS* t = termList; t; t = t->next) {
        if (t->dontCare != 0) continue;
        // z counts the outputs without an output enable equation, total those with one, and groups
        // the sets of up to 16 outputs that share one.
        int z = 0, total = 0, groups = 0;
        for (OE_TERMS* oe = t->oeTerms; oe; oe = oe->next) {
            if (!oe->equation) {
                z = oe->useCount;
                continue;
            }
            total += oe->useCount;
            // Rounds up to whole sets of 16: 16 outputs give 15 / 16 + 1 = 1, and 17 give 16 / 16
            // + 1 = 2.
            groups += oe->useCount <= 1 ? oe->useCount : (oe->useCount - 1) / 16 + 1;
        }
        // The LABs this class needs beyond its first.
        if (z > 0) termCount += groups == 0 ? (z - 1) / 16 : (z - 1 + total) / 16;
        // Two sets count as one block, rounded down in each class: 5 sets give 2. The sum over the
        // classes is tested against LabCount apart from termCount.
        need += groups / 2;
        ++APARCombinations;
    }
    if (need > LabCount) MESSAGE::Message(MSG_ERROR, 86);
    if (termCount > LabCount) MESSAGE::Message(MSG_ERROR, 85);
}

void PREP::SetupAPAR() {
    MESSAGE::Trace("PREP::SetupAPAR");
    if (MESSAGE::ErrorCount(-1)) return;
    CountedList free;
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabLimits.size()); ++n) {
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
        // A block is free only if both its banks are empty; one with just a preset or just a reset
        // is not offered.
        if (!BankEquations[l->apBank] && !BankEquations[l->arBank]) free.Append(n);
    }
    for (GLOBAL_TERMS* t = termList; t && !free.Empty(); t = t->next) {
        if (t->dontCare != 0 || !t->labs.Empty()) continue;
        // Takes blocks from the end of the list, so the highest number goes first: of 2, 5 and 7,
        // block 7 is used, then 5. Once the list is empty the remaining classes keep an empty
        // block list.
        int n = free.PopLast();
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
        delete BankEquations[l->apBank];
        // The bank gets its own copy, because the class deletes its equations in its destructor.
        BankEquations[l->apBank] = Copy(t->preset);
        delete BankEquations[l->arBank];
        BankEquations[l->arBank] = Copy(t->reset);
        LabData[static_cast<size_t>(n)]->apLocked = 1;
        LabData[static_cast<size_t>(n)]->arLocked = 1;
        t->labs.AddUnique(n);
    }
}

void PREP::DbgBankStats() { MESSAGE::Trace("PREP::DbgBankStats"); }

void PREP::DbgShowGlobalTerms() {
    MESSAGE::Trace("PREP::DbgShowGlobalTerms");
    if (MESSAGE::GetTraceLevel() == 0 && !BanksDebug) return;
    int level = MESSAGE::GetTraceLevel();
    // The level is raised for the listing even when only BanksDebug asked for it, and the caller's
    // level is put back at the end. An early return added between the two would have to restore
    // it.
    MESSAGE::SetTraceLevel(1);
    auto equation = [](const char* title, const GLOBAL_TERMS* t, const Equation* e) {
        Line(title);
        // Tested first because AddGlobalTerm stores no preset or reset for such a class, so there
        // is no equation to look at.
        if (t->dontCare != 0)
            Line("DON'T CARE\n");
        else if (IsGNDEquation(e))
            Line("GND\n");
        else if (IsVCCEquation(e))
            Line("VCC\n");
        else {
            e->DbgShowEquation();
            Line("\n");
        }
    };
    auto labs = [](const CountedList& list) {
        for (int k = 1; k <= list.Count(); ++k) MESSAGE::MessageStrInt(MSG_REPORT, 2, "", list[k], "");
    };
    for (const GLOBAL_TERMS* t = termList; t; t = t->next) {
        equation("\nPRESET:", t, t->preset);
        equation("RESET:", t, t->reset);
        Line("Used by LABs: ");
        labs(t->labs);
        MESSAGE::MessageStrInt(MSG_REPORT, 2, "\nTotal unique inputs=", t->inputs.Count(), "\n");
        MESSAGE::MessageStrInt(MSG_REPORT, 2, "\ncount of AP/AR equations = ", t->useCount, "\n");
        for (const OE_TERMS* oe = t->oeTerms; oe; oe = oe->next) {
            Line("==>OE:");
            if (!oe->equation || GroundOrVcc(oe->equation)) {
                Line("NULL\n");
            } else {
                oe->equation->DbgShowEquation();
            }
            Line("==>BANKs Used: ");
            labs(oe->labs);
            MESSAGE::MessageStrInt(MSG_REPORT, 2, "\n==>count of OE equations = ", oe->useCount, "\n");
        }
    }
    Line("\n");
    MESSAGE::SetTraceLevel(level);
}

void PREP::UserShowGlobalTerms() {
    MESSAGE::Trace("PREP::UserShowGlobalTerms");
    Line("\n");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    Line("PRESET/RESET AND OUTPUT ENABLE COMBINATIONS\n");
    // The classes again, on the placed design.
    for (GLOBAL_TERMS* t = termList; t; t = t->next) {
        // Only the counts and block lists are cleared; the classes and their equations stay, so
        // the placed outputs join them again. A class that no output joins any more is still
        // listed, with a count of 0.
        t->labs.Clear();
        t->useCount = 0;
        for (OE_TERMS* oe = t->oeTerms; oe; oe = oe->next) {
            oe->labs.Clear();
            oe->useCount = 0;
        }
    }
    ExtractDesignGlobalTerms();
    SetupFixedAssignment();
    for (const GLOBAL_TERMS* t = termList; t; t = t->next) {
        bool real = t->dontCare == 0;
        Line("\n");
        for (int k = 0; k < 2; ++k) {
            Line(k == 0 ? "PRESET: " : "RESET : ");
            if (real)
                PLA_IN::DisplayPT(FirstTerm(k == 0 ? t->preset : t->reset));
            else
                Line("NONE-COMBINATORIAL\n");
        }
        if (real) Line("Used by Logic Blocks: ", t->labs.Empty() ? "NONE" : Letters(t->labs).c_str(), "\n");
        MESSAGE::MessageStrInt(MSG_REPORT, 2, "Total unique inputs = ", t->inputs.Count(), "\n");
        MESSAGE::MessageStrInt(
            MSG_REPORT, 2,
            real ? "count of registered equations = " : "count of combinatorial equations = ", t->useCount, "\n");
        for (const OE_TERMS* oe = t->oeTerms; oe; oe = oe->next) {
            Line("==>OE: ");
            if (oe->equation && !GroundOrVcc(oe->equation)) {
                PLA_IN::DisplayPT(FirstTerm(oe->equation));
                Line("   Used by Logic Blocks: ", Letters(oe->labs).c_str(), "\n");
            } else {
                Line("GND or VCC\n");
            }
            MESSAGE::MessageStrInt(MSG_REPORT, 2, "   count of OE equations = ", oe->useCount, "\n");
        }
        Line("\n");
    }
}

// Returns 0 on success, 1 if errors are found by the end of the second dedicated input step, and 2
// for a failure after that. Each step guarded by clean() is skipped once an error has been
// counted, so later steps can rely on the earlier ones having passed. labfit may be null, which
// leaves out its steps.
int PrepareFit(SETUP& setup, PREP& prep, LABFIT* labfit) {
    auto clean = [] { return MESSAGE::ErrorCount(-1) == 0; };
    if (clean()) setup.SetPartitionHeader();
    if (clean()) setup.ExtractDeviceInfo();
    if (clean()) setup.CheckForSynchronousClocks();
    if (clean()) setup.FixAll_PinNodeWires();
    if (clean()) setup.InitializeLAB();
    if (labfit) labfit->PlaceDedicatedInputs(0);
    // The modes run in this order, and an error in one keeps the next from starting.
    for (int mode : {0, 1, 2})
        if (clean()) setup.AssignGroupSignalsToLAB(mode);
    if (clean()) setup.FindOutputsUsingInputs();
    if (clean()) setup.FitDBLIREG();
    if (clean()) setup.PrepIREG();
    if (clean() && labfit) labfit->PlaceDedicatedInputs(1);
    if (!clean()) return 1;
    if (clean()) setup.RemoveDuplicateNodes();
    if (clean()) setup.BuildListPTID();
    if (clean()) setup.FindOutputsUsingInputs();
    // Has to stay ahead of PresetLABsForBanks, where ExtractOutputInfo reads InputsUsedbyOutputs
    // to collect each class's inputs.
    if (clean()) setup.FindInputsUsedbyOutputs();
    // A non-zero result ends the preparation with 2 by itself, whether or not an error was
    // counted.
    if (clean() && setup.AssignFixedSignalsToLAB()) {
        if (labfit) labfit->ShowPreplacementErrors();
        return 2;
    }
    if (clean()) setup.ExtractGND_VCC();
    // Comes after the fixed signals have joined their blocks, since both the class search and the
    // match against the banks read what those blocks hold.
    if (clean()) prep.PresetLABsForBanks();
    if (clean()) setup.Dbg_ShowSetup();
    return clean() ? 0 : 2;
}
