#include "fitter/output/end_run.h"

#include <cstdio>
#include <string>

#include "foundation/frame/entry.h"
#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/output_file.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/signal_list.h"

std::string PlacementFileName = "$DEVPLACE.PLC";
int TryMode = 0;
int PlacementReadBack = 0;

namespace {

const size_t MaxLine = 78;

// The signal that a listing shows at a slot: not an annotation ('>') and,
// unless blanks are allowed, not a reservation (a name beginning with a blank).
Signal* Listed(int slot, bool blankAllowed) {
    Signal* s = PinNodeList ? PinNodeList->GetSignal(slot) : nullptr;
    if (!s) return nullptr;
    char first = s->GetName()[0];
    if (first == '>' || (first == ' ' && !blankAllowed)) return nullptr;
    return s;
}

std::string Label(int slot) {
    if (PinXref) return PinXref->GetPlcStr(slot);
    return std::to_string(slot);
}

// Lines of items after a head: a line that would grow beyond 78 characters
// goes out first and the next one starts with the indent.
class ItemLines {
public:
    ItemLines(std::string head, size_t indent) : line_(std::move(head)), indent_(indent) {}
    template <typename Write>
    void Add(const std::string& item, Write write) {
        if (line_.size() + item.size() > MaxLine) {
            write(line_ + "\n");
            line_.assign(indent_, ' ');
        }
        line_ += item;
    }
    template <typename Write>
    void Finish(Write write) {
        write(line_ + "\n");
    }

private:
    std::string line_;
    size_t indent_;
};

void ToFile(const std::string& text) { WriteOutputLine(text.c_str()); }

// "#$ PINS" or "#$ NODES" and "name:number" items, for the slots the filter keeps.
template <typename Keep>
void NumberedLines(const char* head, int first, int last, Keep keep) {
    int count = 0;
    for (int n = first; n <= last; ++n)
        if (keep(n)) ++count;
    char text[40];
    std::snprintf(text, sizeof text, "%s%d ", head, count);
    ItemLines lines(text, 9);
    for (int n = first; n <= last; ++n) {
        if (!keep(n)) continue;
        lines.Add(std::string(PinNodeList->GetSignalName(n)) + ":" + std::to_string(n) + " ", ToFile);
    }
    lines.Finish(ToFile);
}

// The listing replaces an older placement file only when the whole run
// succeeds: it goes to a replacement that the run commits at its end.
bool StartListing(int errorCount) {
    if (errorCount != 0) return false;
    std::string name = BeginOutputReplacement(PlacementFileName);
    return OpenOutputFile(name.c_str()) != 0;
}

bool FinishListing() {
    CloseOutputFile();
    return true;
}

}  // namespace

void WriteEndRunPlacement(int status) {
    auto report = [](const std::string& text) { MESSAGE::Message(MSG_REPORT, 0, text.c_str(), "", ""); };
    MESSAGE::Message(MSG_REPORT, 3);
    if (status == STATUS_FITTED)
        report("$DEVICE " + DeviceName + " fit \n");
    else if (!TryMode)
        report("$DEVICE " + DeviceName + (status == STATUS_NOT_FITTED ? " nofit \n" : " untried \n"));
    if (status != STATUS_FITTED && status != STATUS_NOT_FITTED) return;
    int count = 0;
    for (int n = 1; n <= MaxPinNode; ++n)
        if (Listed(n, false)) ++count;
    ItemLines lines("$PINS " + std::to_string(count) + " ", 10);
    for (int n = 1; n <= MaxPinNode; ++n) {
        Signal* s = Listed(n, false);
        if (s) lines.Add(std::string(s->GetName()) + ":" + Label(n) + " ", report);
    }
    lines.Finish(report);
}

void DevplaceEndRun(int status, int summary) {
    if (summary) {
        MESSAGE::Message(MSG_SUMMARY, 0);
        if (MESSAGE::ErrorCount(-1) != 0)
            MESSAGE::Message(MSG_REPORT, 6);
        else
            MESSAGE::Message(MSG_REPORT, 5, "", "");
    }
    if (InputDialect == DIALECT_ABEL4) WriteEndRunPlacement(status);
    MESSAGE::CloseReportFile();
    Exit_program(status);
}

bool WriteCuplListing(int errorCount) {
    if (!StartListing(errorCount)) return false;
    char text[400];
    for (int n = 1; n <= MaxPinNode; ++n) {
        Signal* s = Listed(n, false);
        if (!s) continue;
        std::snprintf(text, sizeof text, "%s %4d    ", n > PinCount ? "NODE " : "PIN  ", n);
        ToFile(std::string(text) + s->GetName() + "\n");
    }
    return FinishListing();
}

bool WriteOrcadListing(int errorCount) {
    if (!StartListing(errorCount)) return false;
    NumberedLines("#$ PINS  ", 1, PinCount, [](int n) { return Listed(n, false) != nullptr; });
    if (!PlacementReadBack)
        NumberedLines("#$ NODES ", PinCount + 1, MaxPinNode, [](int n) { return Listed(n, true) != nullptr; });
    return FinishListing();
}

bool WritePinListing(int errorCount) {
    if (!StartListing(errorCount)) return false;
    NumberedLines("#$ PINS  ", 1, PinCount, [](int n) {
        Signal* s = Listed(n, false);
        return s && isPIN(s) == 1;
    });
    // The buried nodes go in too, in the -orcad listing's form: the file is
    // read back to fit as this run did, and with its pins alone the nodes
    // float again and the second fit is another fit. So does a node that
    // the fit put on an I/O macrocell, under that pin's number: left out, it
    // floated in the read-back and was placed as another fit places it.
    // Reservations (a name that begins with a blank) are no signal to read
    // back, and an empty list is none (its count 0 is refused when read).
    auto readBack = [](int n) {
        Signal* s = Listed(n, false);
        return s && (n > PinCount || isPIN(s) != 1);
    };
    bool any = false;
    for (int n = 1; n <= MaxPinNode && !any; ++n) any = readBack(n);
    if (any) NumberedLines("#$ NODES ", 1, MaxPinNode, readBack);
    // The feedbacks the routing took from their pins where the placement
    // alone does not give them again: the read-back switches them first.
    if (!PinFeedbacks.empty()) {
        ItemLines lines("#$ PINFB " + std::to_string(PinFeedbacks.size()) + " ", 9);
        for (const auto& feedback : PinFeedbacks)
            lines.Add(feedback.first + LogicTypeSuffix(feedback.second) + " ", ToFile);
        lines.Finish(ToFile);
    }
    return FinishListing();
}

bool WritePlacementListing(int errorCount) {
    if (InputDialect == DIALECT_CUPL) return WriteCuplListing(errorCount);
    if (InputDialect == DIALECT_ORCAD) return WriteOrcadListing(errorCount);
    if (PlacementReadBack) return WritePinListing(errorCount);
    return false;
}
