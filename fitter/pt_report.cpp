// What the product-term allocator of a LAB shows: the map of its 80 slots
// on the LAB page of the report, and its debug dumps.
#include <cstdio>
#include <string>

#include "fitter/blk_data.h"
#include "fitter/partition.h"
#include "fitter/pt_allocate.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/signal_list.h"

namespace {

void Text(const std::string& text) { MESSAGE::Message(MSG_REPORT, 0, text.c_str()); }
void Debug(const std::string& text) { MESSAGE::DebugMessage(MSG_REPORT, 0, text.c_str()); }

// GetReportFileSignalName hands back a new[] array that the caller must free, so the text is
// copied into a string before delete[]. A null result becomes an empty name.
std::string ReportName(SignalRec* record, int number) {
    char* name = GetReportFileSignalName(record, number);
    std::string shown = name ? name : "";
    delete[] name;
    return shown;
}

// One underscore per slot, so the rule is as wide as the two header lines and the slot strings
// that ShowMap prints from column 0.
std::string Rule() { return std::string(PT_ALLOCATE::Slots, '_') + "\n"; }

// CountedList is indexed from 1 to Count(). Each number gets a leading space, so the result can be
// appended directly to a label, and an empty list adds nothing.
std::string List(const CountedList& list) {
    std::string text;
    for (int k = 1; k <= list.Count(); ++k) text += " " + std::to_string(list[k]);
    return text;
}

}  // namespace

// Prints a two-line column header, then two lines per macrocell (label and signal name, then its
// slot string), and finally the totals.
void PT_ALLOCATE::ShowMap() {
    MESSAGE::Trace("PT_ALLOCATE::ShowMap");
    // Without a LAB number or a window for every macrocell, the lookups below would index out of
    // range, so nothing is printed.
    if (lab <= 0 || PtArray.size() < static_cast<size_t>(Macrocells)) return;
    const CountedList& positions = LabLimits[static_cast<size_t>(lab)]->macrocellPositions;
    std::string tens, units;
    // Slot numbers are written vertically: slot 42 shows 4 above 2, and slot 7 shows a blank above
    // 7.
    for (int s = 0; s < Slots; ++s) {
        tens += s < 10 ? std::string(" ") : std::to_string(s / 10);
        units += std::to_string(s % 10);
    }
    Text("\n\n" + Rule() + tens + "\n" + units + "\n" + Rule());
    int outputs = 0;
    for (int m = 0; m < Macrocells; ++m) {
        // Macrocells count from 0 but the position list from 1, hence m + 1. Zero stands for no
        // position and is tested before each lookup.
        int p = m < positions.Count() ? positions[m + 1] : 0;
        bool signalAt = p > 0 && PinNodeList->GetSignal(p) != nullptr;
        char label[8];
        std::snprintf(label, sizeof label, "%2d", m);
        std::string row;
        const OP_DATA* record = Occupied(m) ? &datain[static_cast<size_t>(dp[m])] : nullptr;
        if (record) {
            ++outputs;
            row = std::string("|") + label + (record->placed == 1 ? ">|" : " |");
            SignalRec* at =
                p > 0 && p < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(p)] : nullptr;
            // The signal recorded at the position takes precedence; the allocator's own output
            // record supplies the name when there is none.
            row += at ? ReportName(at, p) : ReportName(record->outputRec, p);
        } else {
            row = std::string("|") + label + " |";
            if (!signalAt) row += "UNUSED";
        }
        bool terms = record && record->Terms() > 0;
        // A macrocell without product terms can still have a signal at its position, which is then
        // marked as an input. Either branch ends the line, so the slot string starts at column 0
        // under the header.
        if (!terms && signalAt)
            row += p > PinCount ? "[used for input register/latch]\n" : "[i/p]\n";
        else
            row += "\n";
        bool placed = terms && record->ptidsPlaced;
        std::string slots(Slots, '.');
        // Slots outside this macrocell's window keep the dot. Window positions start at 1, and
        // Slot turns them into array indexes.
        for (int w = 1; w <= PtArray[static_cast<size_t>(m)].use.Count(); ++w) {
            int s = Slot(m, w);
            if (s < 0 || s >= Slots) continue;
            // Plus marks a slot in the window that holds none of this macrocell's own terms, or
            // whose partner slot holds a term that isn't its own. Otherwise P means the slot has a
            // partner and S that it has none; X replaces both when PtAllocReport is zero.
            char c = '+';
            if (placed && ptidVal[s] >= 0 && mcellPTIDs[m].Contains(ptidVal[s])) {
                int partner = PartnerPosition(m, w);
                // Becomes -1 when there is no partner, which skips the foreign-term test below.
                int other = partner ? ptidVal[Slot(m, partner)] : -1;
                if (other >= 0 && !mcellPTIDs[m].Contains(other))
                    c = '+';
                else if (PtAllocReport)
                    c = partner ? 'P' : 'S';
                else
                    c = 'X';
            }
            slots[static_cast<size_t>(s)] = c;
        }
        Text(row + slots + "\n");
    }
    Text(Rule() + "\n");
    // A negative ptidVal marks a free slot. Each filled slot counts, whichever macrocell it
    // serves.
    int used = 0;
    for (int s = 0; s < Slots; ++s)
        if (ptidVal[s] >= 0) ++used;
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "Total count of outputs placed        = ", outputs, "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "Total count of unique Product Terms  = ", labPTIDs.Count(), "\n");
    MESSAGE::MessageStrInt(MSG_REPORT, 2, "Total Product Terms to be assigned   = ", totalPT, "\n");
    // Percentage in integer arithmetic: with 37 of 80 slots used, 3700 / 80 gives 46, and the
    // remainder 20 gives 2000 / 80 = 25, printed as 46.25.
    unsigned long whole = static_cast<unsigned long>(used) * 100 / Slots;
    unsigned long hundredths = (static_cast<unsigned long>(used) * 100 % Slots) * 100 / Slots;
    char line[96];
    std::snprintf(line, sizeof line, "Max Product Terms used / available   = %3d / %3d   = %-lu.%-2lu %%", used, Slots,
                  whole, hundredths);
    Text(std::string(line) + "\n\n");
    if (PtAllocReport == -1) {
        std::string dump = "\n<<PTID allocated across array>>\n";
        for (int s = 0; s < Slots; ++s) {
            char item[16];
            std::snprintf(item, sizeof item, " %4d", ptidVal[s]);
            dump += item;
            if (s % 10 == 9) dump += "\n";
        }
        Text(dump);
    }
}

void PT_ALLOCATE::DbgShowDATAIN() const {
    if (!MESSAGE::GetTraceLevel()) return;
    Debug("\n\n<<PT ALLOCATE input data structure>>" + std::string(" : datainct = ") + std::to_string(datainct));
    for (int r = 0; r < datainct && r < static_cast<int>(datain.size()); ++r) {
        const OP_DATA& d = datain[static_cast<size_t>(r)];
        std::string text = "\n";
        text += d.outputRec && d.outputRec->signal ? d.outputRec->signal->GetName() : "";
        text += " : mcell = " + std::to_string(d.mcell);
        // The sign of placed tells the two kinds of lock apart, while assigned is independent, so
        // a record can show both.
        if (d.placed == 1) text += " : user locked";
        if (d.placed == -1) text += " : locked";
        if (d.assigned) text += " : placed";
        if (d.ptidsPlaced) text += " : ptm";
        if (d.needsPin) text += " : pin";
        text += "\nPT>";
        if (d.ptids) text += List(*d.ptids);
        if (d.oeEquation) {
            text += "\nOE>;";
            // Flushed first because DbgShowEquation writes its own output, which must follow the
            // OE heading.
            Debug(text);
            d.oeEquation->DbgShowEquation();
        } else {
            Debug(text + "\nOE> NULL;");
        }
    }
    Debug("\n");
}

void PT_ALLOCATE::DbgShowCOMMON(const CountedList& common) const {
    if (!MESSAGE::GetTraceLevel()) return;
    Debug("\n<<COMMON" + List(common) + "\n");
}

void PT_ALLOCATE::DbgShowPTDATA() const {
    if (!MESSAGE::GetTraceLevel()) return;
    Debug("\n<<PT_DATA>>\n");
    // Also bounded by the size of PtArray, so the dump works when no windows exist yet.
    for (int m = 0; m < Macrocells && m < static_cast<int>(PtArray.size()); ++m) {
        const PtWindow& w = PtArray[static_cast<size_t>(m)];
        Debug("PT_ARRAY " + std::to_string(m) + "\nuse      ->:" + List(w.use) + "\nshare_up ->:" + List(w.shareUp) +
              "\nshare_dwn->:" + List(w.shareDown) + "\n");
    }
}

void PT_ALLOCATE::DbgShowMcellPTIDs() const {
    if (!MESSAGE::GetTraceLevel()) return;
    Debug("\n<<PTID lists allocated to Mcells>>\n");
    for (int m = 0; m < Macrocells; ++m) {
        if (!Occupied(m)) continue;
        Debug("\n>>>mcell#" + std::to_string(m) + " : dp =" + std::to_string(dp[m]) +
              " : mcell[i][0] =" + std::to_string(mcellPTIDs[m].Count()) + List(mcellPTIDs[m]));
    }
    Debug("\n");
}

void PT_ALLOCATE::DbgShowPTIDArray() const {
    if (!MESSAGE::GetTraceLevel()) return;
    std::string dump = "\n<<PTID allocated across array>>\n";
    for (int s = 0; s < Slots; ++s) {
        dump += " " + std::to_string(ptidVal[s]);
        if (s % 10 == 9) dump += "\n";
    }
    Debug(dump);
}
