// The placement section's pages: per LAB its product-term map, its control
// signals and a drawing of its pins, then the device's pin table and the
// resource counts.
#include <algorithm>
#include <string>

#include "fitter/blk_data.h"
#include "fitter/labfit.h"
#include "fitter/placement_report.h"
#include "fitter/pt_allocate.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

// Sends the report text piece by piece to the message channel. ShowAllLABs_Pinout walks the LABs,
// and ShowLAB_Pinout writes the page of each: it brings the block's data up to date, shows the
// allocator's map, has the block print its control signals and then draws its pins. The globals
// PinoutList and PinTypeList are set to the LAB's own lists around the drawing and counting calls
// and put back afterwards. ShowFinalFIT also uses the type list saved by ShowAllLABs_Pinout.
void Text(const std::string& text) { MESSAGE::Message(MSG_REPORT, 0, text.c_str()); }

// A bank number outside 0 to BankCount-1 gives null, so callers treat a bank the block does not
// have like one without an equation.
Equation* Bank(int bank) { return bank >= 0 && bank < BankCount ? BankEquations[bank] : nullptr; }

// Shows term 1 alone, even when the equation has more; a null equation and one with no terms both
// print as not used.
void FirstTerm(Equation* equation) {
    if (equation && equation->GetPTcount() > 0)
        PLA_IN::DisplayPT(equation->GetPTadr(1));
    else
        Text("<not used>\n");
}

// Ten members to a line, as report text 2.
void Members(const char* title, const CountedList& list, const char* closing) {
    MESSAGE::MessageStrInt(MSG_REPORT, 2, title, list.Count(), closing);
    // With 23 members the line breaks come after the 10th and the 20th, and the last three stay on
    // an open line. That is why the titles of the following lists begin with a line break of their
    // own.
    for (int k = 1; k <= list.Count(); ++k) {
        MESSAGE::MessageStrInt(MSG_REPORT, 2, " ", list[k], "");
        if (k % 10 == 0) Text("\n");
    }
}

}  // namespace

void BLK_DATA::UserDesignInformationBLK() {
    MESSAGE::Trace("BLK_DATA::UserDesignInformationBLK");
    UpdateInformationBLK(0);
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    Text("\n");
    Text(std::string("Control Signals for Logic Block ") + LabLetter(lab) + "\n");
    Text("---------------------------------\n");
    for (int k = 1; k <= limits->clockPins.Count(); ++k) {
        int pin = limits->clockPins[k];
        char head[16];
        // The width of three keeps the colons in one column: pin 7 and pin 125 both take five
        // characters.
        std::snprintf(head, sizeof head, " %3d ", pin);
        const char* name = PinNodeList->GetSignalName(pin);
        // The polarity list may be shorter than the list of clock pins; a pin past its end counts
        // as unused.
        int polarity =
            k < static_cast<int>(clockPolarity.size()) ? clockPolarity[static_cast<size_t>(k)] : CLOCK_UNUSED;
        // A name on the pin is not enough to show it, since the pin may carry a signal that is not
        // used as a clock here. The slash marks a used polarity other than CLOCK_AH.
        std::string line = std::string("CLK pin") + head;
        if (!name || polarity == CLOCK_UNUSED)
            line += ": <not used>\n";
        else if (polarity == CLOCK_AH)
            line += std::string(": ") + name + "\n";
        else
            line += std::string(": /") + name + "\n";
        Text(line);
    }
    Text("PRESET      : ");
    FirstTerm(Bank(limits->apBank));
    Text("RESET       : ");
    FirstTerm(Bank(limits->arBank));
    // The list counts from 1 but the report from 0, so oeBanks[1] is printed as OE0.
    for (int i = 1; i <= limits->oeBanks.Count(); ++i) {
        MESSAGE::MessageStrInt(MSG_REPORT, 2, "OE", i - 1, "       : ");
        FirstTerm(Bank(limits->oeBanks[i]));
    }
    Text("\n");
}

// The long form of the block's state, which ShowLAB_Pinout adds to the page only when
// FailPartitionDebug is set.
void BLK_DATA::ShowDesignInformationBLK() {
    MESSAGE::Trace("BLK_DATA::ShowDesignInformationBLK");
    UpdateInformationBLK(0);
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "\nDesign Status for LAB ", lab, "\n------------\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "SignalCount = ", SignalCount, "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "IOCellCt    = ", IOCellCt, "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "OpRegCt     = ", OpRegCt, "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "PinCt       = ", PinCt, "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "NodeCt      = ", NodeCt, "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "unqOEct     = ", unqOEct, "\n");
    for (int k = 1; k <= limits->clockPins.Count(); ++k) {
        int pin = limits->clockPins[k];
        // Unlike the control signal page, a pin past the end of the list gets -1 here and not
        // CLOCK_UNUSED.
        int polarity = k < static_cast<int>(clockPolarity.size()) ? clockPolarity[static_cast<size_t>(k)] : -1;
        const char* state = polarity == CLOCK_AH       ? "AH"
                            : polarity == CLOCK_AL     ? "AL"
                            : polarity == CLOCK_BOTH   ? "PRG"
                            : polarity == CLOCK_UNUSED ? "NoPOL"
                                                       : "?????";
        MESSAGE::MessageStrInt(MSG_REPORT, 2, "CLK pin", pin, (std::string(":polarity=") + state).c_str());
        const char* name = PinNodeList->GetSignalName(pin);
        Text(name && polarity != CLOCK_UNUSED ? std::string(" :") + name + "\n" : " :<clock not used>\n");
    }
    Members("Seed...[", Seed, "] ILB\n");
    Members("\nLockedSignals...[", LockedSignals, "] -ILB/+OB\n");
    Members("\nLocked mc[0->7]...[", lockedLow, "] -ILB/+OB\n");
    Members("\nLocked mc[8->15]...[", lockedHigh, "] -ILB/+OB\n");
    Members("\nOutputSignals...[", OutputSignals, "] OB\n");
    auto dump = [](const char* title, Equation* equation) {
        Text(title);
        if (equation) {
            Text("\n");
            equation->DbgShowEquation();
        } else {
            Text(" NULL\n");
        }
    };
    dump("\nPRESET:", Bank(limits->apBank));
    dump("RESET:", Bank(limits->arBank));
    for (int i = 1; i <= limits->oeBanks.Count(); ++i)
        dump(("OE" + std::to_string(i - 1) + ":").c_str(), Bank(limits->oeBanks[i]));
    // Outputs can share a product term, so AddUnique keeps one entry per ID. Output numbers
    // outside the table are skipped before it is indexed.
    CountedList ptids;
    for (int k = 1; k <= OutputSignals.Count(); ++k) {
        int o = OutputSignals[k];
        if (o <= 0 || o >= static_cast<int>(OutputPTIDs.size())) continue;
        const CountedList& list = OutputPTIDs[static_cast<size_t>(o)];
        for (int j = 1; j <= list.Count(); ++j) ptids.AddUnique(list[j]);
    }
    // Members start at index 1, so three IDs are sorted in data()[1] to data()[3] and element 0 is
    // left alone.
    std::sort(ptids.data() + 1, ptids.data() + 1 + ptids.Count());
    Members("List of PTIDs assigned to LAB, #=[", ptids, "]\n.");
    Text("AssignedSignals:\n");
    for (FloatRec* f = AssignedSignals; f; f = f->next)
        Text(std::string(">>>> ") + (f->head && f->head->signal ? f->head->signal->GetName() : "") + "\n");
}

void BLK_DATA::ShowPhysicalInformationBLK() { MESSAGE::Trace("BLK_DATA::ShowPhysicalInformationBLK"); }

void LABFIT::ShowLAB_Pinout(int lab) {
    MESSAGE::Trace("LABFIT::ShowLAB_Pinout");
    BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    const BLK_LIMITS* limits = LabLimits[static_cast<size_t>(lab)];
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 11, std::string(1, LabLetter(lab)).c_str(), MESSAGE::GetTime());
    MESSAGE::Message(MSG_REPORT, 7);
    messageMark = MESSAGE::GetMessageCount();
    data->UpdateInformationBLK(0);
    // A block without outputs has no use for its preset and reset terms. This changes the design's
    // bank table, not just the page: the control signals printed below then show as not used.
    // Clearing the pointer after the delete also covers apBank and arBank naming the same bank, as
    // the second delete then meets null.
    if (data->OutputSignals.Empty()) {
        for (int bank : {limits->apBank, limits->arBank}) {
            if (bank < 0 || bank >= BankCount) continue;
            delete BankEquations[bank];
            BankEquations[bank] = nullptr;
        }
    }
    if (data->ptAllocate) data->ptAllocate->ShowMap();
    if (FailPartitionDebug) data->ShowDesignInformationBLK();
    data->UserDesignInformationBLK();
    // The global list is borrowed for the drawing and must be restored, or later users would see
    // this block's pins as the device's.
    CountedList drawing = PinoutList;
    PinoutList = limits->pinout;
    std::string title = std::string("Logic Block ") + LabLetter(lab);
    ShowDevicePlacement(title.c_str());
    PinoutList = drawing;
}

void LABFIT::ShowAllLABs_Pinout() {
    MESSAGE::Trace("LABFIT::ShowAllLABs_Pinout");
    // The device's list as it stands now: the rules file may have been read
    // after this object was made.
    savedPinTypes = PinTypeList;
    for (int lab = 1; lab <= LabCount; ++lab) {
        ShowLAB_Pinout(lab);
        PinTypeList = LabLimits[static_cast<size_t>(lab)]->cellTypes;
        Text("\n\n");
        MacrocellUtilization(&LabLimits[static_cast<size_t>(lab)]->pinList, lab);
    }
    // Without this the list would stay on the cell types of the last LAB.
    PinTypeList = savedPinTypes;
}

void LABFIT::ShowFinalFIT() {
    MESSAGE::Trace("LABFIT::ShowFinalFIT");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 12, MESSAGE::GetTime());
    DisplayTable();
    // Null when ShowAllLABs_Pinout has not saved a list; the current one is then kept.
    if (savedPinTypes) PinTypeList = savedPinTypes;
    if (PinTypeList) {
        Text("\n\n");
        MacrocellUtilization(nullptr, 0);
    }
    stats.CountMacrocells();
    stats.DbgSignalStats();
}
