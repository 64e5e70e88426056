/*
 * Takes stock of the design against the device: pins, macrocells, input registers and clocks. The
 * count makes three passes, over the input list, over the pin-type words in step with the placed
 * records, and over the floating chains; a last step removes overlaps and adds the totals. Clock
 * inputs gather in one shared list without repeats, so a clock used by several chains counts once.
 * The report only formats the fields that the last count left, so the count has to run first.
 */
#include "fitter/design_stats.h"

#include <cstdio>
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
#include "plamodel/str_list.h"

namespace {

// The first slot in the list that holds an equation decides: if that equation is not a single
// input the result is 0 and later slots are not consulted. The order of the slots is therefore a
// priority.
int ClockOfSlots(SignalRec* record, std::initializer_list<int> slots) {
    if (!record || !record->FRptr) return 0;
    for (int slot : slots) {
        LogicRec* lr = record->FRptr->LRptr[slot];
        if (lr && lr->eptr) return SingleInputEquation(lr->eptr);
    }
    return 0;
}

std::string Row(const char* label, int required, int available) {
    char text[80];
    std::snprintf(text, sizeof text, "%-28s%4d         %4d", label, required, available);
    return text;
}

const char* const kIndent = "          ";

}  // namespace

int DESIGN_STATS::OutputClock(SignalRec* chain) {
    return ClockOfSlots(GetOutputSRP(chain), {SLOT_C, SLOT_LE, SLOT_LH});
}

int DESIGN_STATS::IregClock(SignalRec* chain) { return ClockOfSlots(GetIregSRP(chain), {SLOT_CI}); }

void DESIGN_STATS::AddClock(int input) {
    if (input) clockSignals.AddUnique(input);
}

int DESIGN_STATS::CountMacrocells() {
    MESSAGE::Trace("DESIGN_STATS::CountMacrocells");
    macrocellsAvailable = dedicatedInputs = ioPins = totalPins = macrocellsUsed = 0;
    inputPinSignals = inputsOnIOCells = outputPinSignals = totalPinSignals = iregSignals = iregOutputs = 0;
    clockSignals.Clear();

    for (int i = 1; ILBList && i <= ILBCount; ++i) {
        if (ILBList->GetSignalType(i) != LT_QI) continue;
        ++iregSignals;
        if (OBList && OBList->FindSignalInTypeRange(ILBList->GetSignalName(i), LT_COMB, LT_T)) ++iregOutputs;
    }

    if (PinTypeList) {
        PinTypeList->ResetStringListPtr();
        // k is the position number of the current word, starting at 1. A position beyond the end
        // of the placed table reads as empty but still counts as available.
        int k = 0;
        for (const char* word = PinTypeList->GetNext(); word; word = PinTypeList->GetNext()) {
            ++k;
            SignalRec* s = k < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(k)] : nullptr;
            switch (word[0]) {
                case 'C':
                case 'I':
                    ++dedicatedInputs;
                    if (s) {
                        AddClock(OutputClock(s));
                        AddClock(IregClock(s));
                        ++inputPinSignals;
                    }
                    break;
                case 'B':
                    ++macrocellsAvailable;
                    // Pin numbers run from 1 to PinCount: the last pin is an
                    // I/O pin too (counted from below PinCount, a device whose
                    // last pin has a macrocell lost it, and a design using
                    // every I/O pin was refused with error 81).
                    if (k <= PinCount) ++ioPins;
                    if (s) {
                        AddClock(OutputClock(s));
                        AddClock(IregClock(s));
                        // Without an output record the pin serves as an input, and its macrocell
                        // is not counted as used.
                        if (!GetOutputSRP(s)) {
                            ++inputsOnIOCells;
                        } else {
                            ++macrocellsUsed;
                            if (k <= PinCount) ++outputPinSignals;
                        }
                    }
                    break;
                case 'N':
                    ++macrocellsAvailable;
                    if (s) {
                        AddClock(OutputClock(s));
                        ++macrocellsUsed;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    int floatingLogic = 0;
    for (FloatRec* f = FloatList; f; f = f->next) {
        SignalRec* chain = f->head;
        AddClock(IregClock(chain));
        SignalRec* out = GetOutputSRP(chain);
        if (!out) {
            ++inputPinSignals;
            continue;
        }
        AddClock(OutputClock(chain));
        // An output record without functions, or of logic type 0, asks for no macrocell, so its
        // chain counts as an input.
        if (!out->FRptr || out->FRptr->GetLogicType() == 0) {
            ++inputPinSignals;
            continue;
        }
        if (chain->signal && isPIN(chain->signal->GetName()) != 0) ++outputPinSignals;
        ++macrocellsUsed;
        ++floatingLogic;
    }

    // Floating logic is offset one for one against I/O cells that serve as inputs. With 3 placed
    // and 5 floating macrocells and 2 such cells, 8 becomes 6.
    macrocellsUsed -= floatingLogic < inputsOnIOCells ? floatingLogic : inputsOnIOCells;
    // Clocks and input registers have rows of their own, so they come out of the plain inputs. The
    // result can fall below 0, and the report clips it. The total adds both back: 10 inputs with 2
    // clocks and 3 input registers leave 5, and 5 + 2 + 3 is 10 again.
    inputPinSignals -= clockSignals.Count() + iregSignals;
    totalPinSignals = inputPinSignals + clockSignals.Count() + inputsOnIOCells + outputPinSignals + iregSignals;
    totalPins = dedicatedInputs + ioPins;
    return macrocellsUsed;
}

void DESIGN_STATS::DbgSignalStats() {
    MESSAGE::Trace("DESIGN_STATS::DbgSignalStats");
    auto line = [](const std::string& row, const char* end) {
        MESSAGE::Message(MSG_REPORT, 0, kIndent, row.c_str(), end);
    };
    auto clip = [](int v) { return v < 0 ? 0 : v; };
    int clocks = clockSignals.Count();
    MESSAGE::Message(MSG_REPORT, 0, "\n", kIndent, "                            Required     Max (Available)\n");
    line(Row("CLOCK/LATCH ENABLE signals", clocks, OutputClockPins.Count()), "\n");
    line(Row("Input REG/LATCH signals", iregSignals, IregPins.Count() - clocks), "\n");
    line(Row("Input PIN signals", clip(inputPinSignals), clip(dedicatedInputs - iregSignals - clocks)), "\n");
    line(Row("Input PINs using I/O cells", inputsOnIOCells, inputsOnIOCells), "\n");
    line(Row("Output PIN signals", outputPinSignals, ioPins - inputsOnIOCells), "\n\n\n");
    line(Row("Total PIN signals", totalPinSignals, totalPins), "\n");
    line(Row("Macrocells Used", macrocellsUsed, macrocellsAvailable), "\n");
    // The last ID plus 1 is the count; a negative ID leaves the row out. LastPTID 119 with 2 LABs
    // gives 120 of 160.
    if (LastPTID >= 0) line(Row("Unique Product Terms", LastPTID + 1, LabCount * 80), "\n\n\n");
}
