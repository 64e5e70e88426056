/*
 * Draws the report's picture of the fitted device and its usage tables, as text lines sent through
 * MESSAGE. ShowDevicePlacement picks the drawing: a four-sided box for a "PLCC" report type, else
 * a two-column drawing of PinoutList. The box falls back to a plain pin table when a side list is
 * empty. The data comes from shared tables such as PinNodeList, PinTypeList and PinXref, which
 * have to be filled first. The code leaves them as they are, except for the read cursor of
 * PinTypeList and ExpanderNodeStart, which the macrocell table may set and the product term table
 * then reads.
 */
#include "fitter/placement_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/counted_list.h"
#include "fitter/partition.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

// The frame characters: horizontal line, vertical line, the column
// junctions of a top and of a bottom line, and the four corners.
const char Horizontal = '_', Vertical = '|', TopJunction = '_', BottomJunction = '_';
// Code that draws a line names the corner or junction it means, although these are all the same
// character now, so another frame style needs changes only here.
const char TopLeft = '_', BottomLeft = '_', TopRight = '_', BottomRight = '_';

void Text(const std::string& text) { MESSAGE::Message(MSG_REPORT, 0, text.c_str()); }

// The attribute lets GCC and Clang check each call's values, from argument 2 on, against the
// format in argument 1.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A printf line of any length (signal names have no limit).
std::string Format(const char* format, ...) {
    // Two argument lists are needed because the measuring call uses up the first; reading it again
    // for the real output would be undefined.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative result means a formatting error and gives an empty string, as does a result of 0.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed is one more than the text's length, so that vsnprintf has room for its
    // terminator, which lands on the string's own.
    if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

// Callers compare the word or look at its first letter, so a missing list or entry becomes "" and
// they need no null check.
std::string TypeWord(int position) {
    const char* word = PinTypeList ? PinTypeList->GetString(position) : nullptr;
    return word ? word : "";
}

// Counts by walking the list with its own cursor, which is left at the end. Don't call it in the
// middle of another GetNext walk over PinTypeList.
int TypeWordCount() {
    int n = 0;
    if (!PinTypeList) return 0;
    PinTypeList->ResetStringListPtr();
    while (PinTypeList->GetNext()) ++n;
    return n;
}

// Position 0 and negative numbers mean no position here and give false before PinNodeList is
// touched. For a positive position PinNodeList must exist.
bool SignalAt(int position) {
    return position > 0 && position < PinNodeList->GetSize() && PinNodeList->GetSignal(position) != nullptr;
}

std::string PackageName() { return DesignPackage; }

// A name longer than 14 characters (or, where asked, 15 or more) as its
// first 12 and "..".
std::string Cut(const std::string& name, size_t longest) {
    return name.size() > longest ? name.substr(0, 12) + ".." : name;
}

// The text at a pin of a PLCC side: what the pin holds or what it is.
std::string PinEntry(int p) {
    // Side lists can hold negative numbers for pins without a connection. The number itself is
    // still printed, through abs, by PinNumberRow and TwoDigits.
    if (p < 0) return "NC";
    std::string label = std::to_string(p);
    // Side lists hold package pin numbers while the signal list goes by device position, so the
    // cross reference translates. Without one the two numbers are taken as equal.
    int n = PinXref ? PinXref->GetPlcIdx(label.c_str()) : p;
    // A package pin that maps to no device position can still be a supply or unconnected pin,
    // which only the cross reference knows.
    if (n == 0 && PinXref) {
        if (PinXref->isGND(label.c_str())) return "GND";
        if (PinXref->isVCC(label.c_str())) return "VCC";
        if (PinXref->isNC(label.c_str())) return "NC";
    }
    // With no signal, the type word can still name a supply pin. Position 0 has no type word and
    // ends as "unused".
    if (!SignalAt(n)) {
        std::string word = n > 0 ? TypeWord(n) : "";
        if (word == "GND" || word == "VCC" || word == "VPP") return word;
        return "unused";
    }
    std::string name = PinNodeList->GetSignalName(n);
    // A signal named by a single blank marks a reserved position. The same test appears in
    // DisplayDIP and MacrocellUtilization.
    if (name == " ") return "Reserved";
    return Cut(name, 14);
}

// The names of one side written downwards, a character row at a time;
// rows in which every name is blank are left out (leading only when asked).
void VerticalNames(const std::vector<std::string>& names, bool leadingOnly, const std::string& pad) {
    // Each name must have at least 14 characters, since every row indexes all of them. The callers
    // pad to 14 and PinEntry cuts to 14. The top side pads on the left, so its blank rows come
    // first; the bottom side pads on the right, so its blank rows come last.
    bool started = false;
    for (size_t row = 0; row < 14; ++row) {
        bool blank = true;
        for (const std::string& n : names)
            if (n[row] != ' ') blank = false;
        if (blank && (!leadingOnly || !started)) continue;
        started = true;
        std::string line = " " + pad;
        // Three columns per pin, the letter in the middle, match the " | " of Ticks and put the
        // letter over the first digit in PinNumberRow.
        for (const std::string& n : names) line += std::string(" ") + n[row] + " ";
        Text(line + "\n");
    }
}

std::string PinNumberRow(const CountedList& side, const std::string& pad) {
    std::string line = pad + Vertical;
    for (int k = 1; k <= side.Count(); ++k) line += Format(" %-2d", std::abs(side[k]));
    // The extra blank before the edge is the 1 in DisplayPLCC's width of 1 + 3 * count: 11 pins
    // take 33 columns and the box is 34 wide inside.
    return line + " " + Vertical + "\n";
}

std::string Ticks(const CountedList& side, const std::string& pad) {
    std::string line = " " + pad;
    for (int k = 1; k <= side.Count(); ++k) line += " | ";
    return line + "\n";
}

// The result has exactly two characters, 5 giving " 5", because DisplayPLCC subtracts 4 from the
// width for the two numbers in a row.
std::string TwoDigits(int value) { return Format("%2d", std::abs(value)).substr(0, 2); }

// A table's frame line: the indent, a corner, the horizontal line with the
// column junctions at the given columns (counted from the line's start),
// the other corner.
std::string Frame(const std::string& indent, size_t width, std::initializer_list<size_t> junctions, char left,
                  char junction, char right) {
    // The width leaves out the two corners, but junction columns count the indent and the left
    // corner. With indent 17 and width 36 the corners stand at columns 17 and 54, so junctions
    // belong between 18 and 53.
    std::string line = indent + left + std::string(width, Horizontal) + right;
    for (size_t column : junctions) line[column] = junction;
    return line + "\n";
}

// The sum line's whole percentage (0 without a maximum), in integers so
// that 29 of 100 is 29.
int Percent(int used, int maximum) {
    // The product is formed in long long so that a large count times 100 can't overflow. The
    // division rounds down: 7 of 8 is 700 / 8 = 87.
    return maximum > 0 ? static_cast<int>(static_cast<long long>(used) * 100 / maximum) : 0;
}

void DeviceLines(const std::string& indent) {
    std::string head = "\n" + indent + "Device:  " + DeviceName;
    if (!PackageName().empty()) head += "\n" + indent + "Package: " + PackageName();
    Text(head + "\n\n");
}

}  // namespace

std::string GetTableSignalName(int number) {
    MESSAGE::Trace("GetTableSignalName");
    // The returned buffer belongs to this function, so it is copied into a string and released
    // with delete[], which accepts null.
    char* name = GetReportFileSignalName(nullptr, number);
    std::string shown = name ? name : "";
    delete[] name;
    return shown;
}

void ShowDevicePlacement(const char* title) {
    MESSAGE::Trace("ShowDevicePlacement");
    if (PinXref && std::string(PinXref->GetReportType()) == "PLCC")
        DisplayPLCC();
    else
        DisplayDIP(title);
}

void DisplayTable() {
    MESSAGE::Trace("DisplayTable");
    DeviceLines("");
    bool table = PinXref && PinXref->XrefTableFound();
    for (int k = 1; k <= PinCount; ++k) {
        std::string label = std::to_string(k);
        if (table) {
            label = PinXref->GetPlcStr(k);
            // With a cross reference table the label is the package's pin name. A label that
            // doesn't lead back to a position is left out of the table; without the table the
            // position number is the label.
            if (PinXref->GetPlcIdx(label.c_str()) == 0) continue;
        }
        std::string line;
        if (SignalAt(k)) {
            line = Format("%4s  :  %s", label.c_str(), GetTableSignalName(k).c_str());
        } else {
            std::string word = TypeWord(k);
            if (word == "GND" || word == "VCC" || word == "VPP")
                line = Format("%4s  :  %s", label.c_str(), word.c_str());
            else
                line = Format("%4s  :  Not Used", label.c_str());
        }
        Text(std::string(15, ' ') + line + "\n");
    }
}

void DisplayPLCC() {
    MESSAGE::Trace("DisplayPLCC");
    // The drawing needs all four sides, as the top sets the box width and the left side sets the
    // number of rows.
    if (PlccTop.Empty() || PlccBottom.Empty() || PlccLeft.Empty() || PlccRight.Empty()) {
        DisplayTable();
        return;
    }
    const std::string pad(20, ' ');
    DeviceLines(pad);
    int width = 1 + 3 * PlccTop.Count();
    std::vector<std::string> top;
    // Right-aligned, so that a short name written downwards ends next to its pin.
    for (int k = 1; k <= PlccTop.Count(); ++k) top.push_back(Format("%14s", PinEntry(PlccTop[k]).c_str()));
    VerticalNames(top, true, pad);
    Text(Ticks(PlccTop, pad));
    Text(pad + TopLeft + std::string(static_cast<size_t>(width), Horizontal) + TopRight + "\n");
    Text(PinNumberRow(PlccTop, pad));
    Text(pad + Vertical + std::string(static_cast<size_t>(width), ' ') + Vertical + "\n");
    for (int i = 1; i <= PlccLeft.Count(); ++i) {
        int left = PlccLeft[i];
        // The right side's list runs from bottom to top, so it is read backwards: with 11 pins,
        // row 1 takes entry 11 and row 11 takes entry 1. A value below 1 means the right side has
        // run out, and the row gets no name there.
        int at = PlccRight.Count() + 1 - i;
        int right = at >= 1 ? PlccRight[at] : 0;
        // The 5 blanks, the 14-character name and the "_" fill 20 columns, which puts the left
        // edge right under that of the rows indented by pad.
        std::string line = std::string(5, ' ') + Format("%14s", PinEntry(left).c_str()) + "_" + Vertical +
                           TwoDigits(left) + std::string(static_cast<size_t>(width > 4 ? width - 4 : 0), ' ') +
                           TwoDigits(right) + Vertical + "_" +
                           (at >= 1 ? Format("%-14s", PinEntry(right).c_str()) : std::string());
        Text(line + "\n");
    }
    Text(pad + Vertical + std::string(static_cast<size_t>(width), ' ') + Vertical + "\n");
    Text(PinNumberRow(PlccBottom, pad));
    Text(pad + BottomLeft + std::string(static_cast<size_t>(width), Horizontal) + BottomRight + "\n");
    Text(Ticks(PlccBottom, pad));
    std::vector<std::string> bottom;
    for (int k = 1; k <= PlccBottom.Count(); ++k) bottom.push_back(Format("%-14s", PinEntry(PlccBottom[k]).c_str()));
    VerticalNames(bottom, false, pad);
    Text("\n");
}

void DisplayDIP(const char* title) {
    MESSAGE::Trace("DisplayDIP");
    std::string heading = title ? title : "";
    // Centres the heading around column 36: 10 characters start at 36 - 5 = 31. A heading too long
    // for this starts at column 0, since a negative count converted to size_t would be huge.
    int indent = 36 - static_cast<int>(heading.size()) / 2;
    Text("\n\n" + std::string(static_cast<size_t>(indent > 0 ? indent : 0), ' ') + heading + "\n");
    auto frame = [](char left, char junction, char right) {
        return std::string(17, ' ') + left + std::string(3, Horizontal) + junction + std::string(34, Horizontal) +
               junction + std::string(3, Horizontal) + right + "\n";
    };
    Text(frame(TopLeft, TopJunction, TopRight));
    // Each row takes four entries: outer left, inner left, inner right and outer right. A last
    // group of fewer than four is not drawn, so 10 entries give two rows.
    for (int i = 1; i + 3 <= PinoutList.Count(); i += 4) {
        char marks[4];
        std::string texts[4];
        for (int e = 0; e < 4; ++e) {
            int v = PinoutList[i + e];
            // The sign of an entry only selects the mark and the default text; the signal is
            // looked up by the absolute number.
            int at = std::abs(v);
            char mark = ' ';
            if (v < 0)
                mark = '+';
            else if (v > 0)
                mark = v > PinCount && v <= LogicPTList.Count() && LogicPTList[v] == 0 ? '>' : '*';
            std::string text;
            if (v >= 1) text = v > PinCount ? Format("not used:%2d", v) : "not used";
            // A signal overrides the mark and text chosen above, and a reserved position then
            // overrides the signal. An entry of 0 stays blank.
            if (v != 0 && SignalAt(at)) {
                mark = '=';
                text = GetTableSignalName(at);
                if (std::string(PinNodeList->GetSignalName(at)) == " ") {
                    text = "Reserved";
                    mark = '*';
                }
            }
            if (text.size() > 14 && text[0] == '>') text = text.substr(0, 12) + "..";
            marks[e] = mark;
            texts[e] = text;
        }
        // Only the outer entries of a row name a package pin in the small boxes; zero, negative
        // numbers or a missing cross reference leave the box blank.
        auto pinName = [&](int v) -> std::string { return v > 0 && PinXref ? PinXref->GetPlcStr(v) : ""; };
        std::string left = pinName(PinoutList[i]), right = pinName(PinoutList[i + 3]);
        Text(Format(" %14s %c%c%3s%c%c %-14s  %14s %c%c%3s%c%c %-14s ", texts[0].c_str(), marks[0], Vertical,
                    left.c_str(), Vertical, marks[1], texts[1].c_str(), texts[2].c_str(), marks[2], Vertical,
                    right.c_str(), Vertical, marks[3], texts[3].c_str()) +
             "\n");
    }
    Text(frame(BottomLeft, BottomJunction, BottomRight));
}

void MacrocellUtilization(const CountedList* positions, int lab) {
    MESSAGE::Trace("MacrocellUtilization");
    if (!PinTypeList) return;
    MESSAGE::Message(MSG_INFORMATION, 5);
    const std::string indent(17, ' ');
    auto frame = [&](char left, char junction, char right) {
        // The columns follow from the row formats below: the edge at 17 and 20 characters of
        // description put the next bar at 38, and 7 characters for the used count put the last
        // inner bar at 46.
        return Frame(indent, 36, {38, 46}, left, junction, right);
    };
    Text("\n" + indent + "    Description        Used     Max" + "\n");
    Text(frame(TopLeft, TopJunction, TopRight));
    enum { Dedicated, Clock, Enable, Output, InOut, Buried, Expander, Pim, Kinds };
    int used[Kinds] = {}, maximum[Kinds] = {};
    int words = TypeWordCount();
    for (int k = 1; k <= words; ++k) {
        // For one LAB the k-th type word belongs to the k-th entry of positions. A word past the
        // end of that list gets 0, which counts as available but can't count as used.
        int position = positions ? (k <= positions->Count() ? std::abs((*positions)[k]) : 0) : k;
        std::string word = TypeWord(k);
        int kind;
        // The first letter alone decides the kind. Words with another first letter, such as GND
        // and VCC, and empty words count nowhere.
        switch (word.empty() ? 0 : word[0]) {
            case 'I':
                kind = Dedicated;
                break;
            case 'C':
                kind = Clock;
                break;
            case 'E':
                kind = Enable;
                break;
            case 'O':
                kind = Output;
                break;
            case 'B':
                kind = InOut;
                break;
            case 'N':
                kind = Buried;
                break;
            case 'P':
                kind = Pim;
                break;
            case 'X':
                kind = Expander;
                // Only the first expander position is recorded, and an earlier value is kept.
                // ProductTermUtilization leaves out the positions from there on.
                if (ExpanderNodeStart == 0) ExpanderNodeStart = position;
                break;
            default:
                continue;
        }
        ++maximum[kind];
        if (!SignalAt(position)) continue;
        std::string name = PinNodeList->GetSignalName(position);
        // A reserved position stays in the maximum but is not counted as used.
        if (name == " ") continue;
        ++used[kind];
        // An I/O macrocell whose signal is found in ILBList as a pin also takes two expander
        // terms, when ExpMuxPositive is not empty.
        if (kind == InOut && !ExpMuxPositive.empty() && ILBList && ILBList->FindSignal(name.c_str(), LT_PIN))
            used[Expander] += 2;
    }
    if (maximum[Pim] > 0 && lab > 0) {
        const BLK_DATA* data = LabData[static_cast<size_t>(lab)];
        // For a single LAB the input limit replaces the number of 'P' words as the maximum. If no
        // such position holds a signal, the size of the block's Seed list stands in for the used
        // count.
        maximum[Pim] = LabLimits[static_cast<size_t>(lab)]->inputLimit;
        if (used[Pim] == 0) used[Pim] = data->Seed.Count();
    }
    // Indexed by kind, so the strings must keep the order of the enum, and each must take the same
    // seven arguments.
    static const char* const rows[Kinds] = {
        "%s%c Dedicated Inputs   %c  %3d  %c  %3d  %c", "%s%c Clock/Inputs       %c  %3d  %c  %3d  %c",
        "%s%c Enable/Inputs      %c  %3d  %c  %3d  %c", "%s%c Output Macrocells  %c  %3d  %c  %3d  %c",
        "%s%c I/O Macrocells     %c  %3d  %c  %3d  %c", "%s%c Buried Macrocells  %c  %3d  %c  %3d  %c",
        "%s%c Expander Terms     %c  %3d  %c  %3d  %c", "%s%c PIM Input Connects %c  %3d  %c  %3d  %c"};
    int usedSum = 0, maximumSum = 0;
    for (int k = 0; k < Kinds; ++k) {
        usedSum += used[k];
        maximumSum += maximum[k];
        if (maximum[k] == 0) continue;
        char line[128];
        std::snprintf(line, sizeof line, rows[k], indent.c_str(), Vertical, Vertical, used[k], Vertical, maximum[k],
                      Vertical);
        Text(std::string(line) + "\n");
    }
    Text(frame(BottomLeft, BottomJunction, BottomRight));
    Text(Format("%s                        %3d  /  %3d   = %-3d %%", indent.c_str(), usedSum, maximumSum,
                Percent(usedSum, maximumSum)) +
         "\n\n\n");
}

void ProductTermUtilization(const CountedList& capacities) {
    MESSAGE::Trace("ProductTermUtilization");
    MESSAGE::Message(MSG_INFORMATION, 6);
    const std::string indent(17, ' ');
    auto frame = [&](char left, char junction, char right) {
        return Frame(indent, 38, {25, 43, 50}, left, junction, right);
    };
    Text("\n" + indent + " Node#  Output Signal Name  Used   Max" + "\n");
    Text(frame(TopLeft, TopJunction, TopRight));
    int usedSum = 0, capacitySum = 0;
    for (int k = 1; k < capacities.Count(); ++k) {
        int capacity = capacities[k];
        // Positions without product terms are not listed, nor are expander positions. An
        // ExpanderNodeStart of 0 means none was recorded, so nothing is left out for it.
        if (capacity <= 0 || (ExpanderNodeStart && k >= ExpanderNodeStart)) continue;
        SignalRec* chain = k < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(k)] : nullptr;
        SignalRec* output = GetOutputSRP(chain);
        int used = 0;
        std::string name;
        if (output && output->FRptr) {
            if (LogicRec* main = output->FRptr->GetLogicLRP()) {
                int first = main->eptr ? main->eptr->GetPTcount() : 0;
                int second = main->x2ptr ? main->x2ptr->GetPTcount() : 0;
                // The larger of the two equations' product term counts is taken, not their sum: 5
                // and 3 count as 5. A missing equation counts as 0.
                used = first > second ? first : second;
            }
            name = Cut(output->signal ? output->signal->GetName() : "", 14);
        } else if (SignalAt(k) && chain) {
            name = "Used As Input";
        } else {
            name = "Unused";
        }
        usedSum += used;
        capacitySum += capacity;
        Text(Format("%s%c%3d  %c  %-14s  %c %3d  %c %3d  %c", indent.c_str(), Vertical, k, Vertical, name.c_str(),
                    Vertical, used, Vertical, capacity, Vertical) +
             "\n");
    }
    Text(frame(BottomLeft, BottomJunction, BottomRight));
    Text(Format("%s                           %3d  / %3d   = %-3d %%", indent.c_str(), usedSum, capacitySum,
                Percent(usedSum, capacitySum)) +
         "\n");
}

void UtilizationReport(const CountedList& capacities) {
    MESSAGE::Trace("UtilizationReport");
    // With errors already reported nothing is written, and EndSection is not called either.
    if (MESSAGE::ErrorCount(-1) != 0) return;
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 32, MESSAGE::GetTime());
    // This table has to come first, because it may set ExpanderNodeStart, which the next one
    // reads.
    MacrocellUtilization(nullptr, 0);
    ProductTermUtilization(capacities);
    Text("\n");
    // Checked again, since writing the tables may itself have reported errors; the result picks
    // the closing message.
    if (MESSAGE::ErrorCount(-1) != 0)
        MESSAGE::Message(MSG_REPORT, 6);
    else
        MESSAGE::Message(MSG_REPORT, 5, "", "");
    MESSAGE::EndSection();
}
