// The header lines of a PLA file: a marker word ("#$", "#VNT" or "#MINC")
// followed by a keyword and its values (device, COMMAND texts, GROUP
// requests, pin and node lists, VIRTUAL names, header texts).

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/groups.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

void SkipLine() { ReadFile::SkipTo(0, 0); }

// Report text 11 "Found = %d , Maximum = %d" is 15 in devplace's table.
int FoundText() { return IsDevplace() ? 15 : 11; }

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The number of a pin or node label. Node labels and numbers above the pin
// count are decimal numbers; a pin label goes through the package table,
// where a pin that has no label of its own keeps its number.
int LabelNumber(const std::string& label, bool pin) {
    if (label.empty()) return 0;
    long parsed = std::strtol(label.c_str(), nullptr, 10);
    if (parsed > INT_MAX) parsed = INT_MAX;
    if (parsed < INT_MIN) parsed = INT_MIN;
    int value = static_cast<int>(parsed);
    if (!pin || !PinXref || !PinXref->XrefTableFound()) return value;
    if (AllDigits(label) && value > PinCount) return value;
    int n = PinXref->GetPlcIdx(label.c_str());
    if (n == 0 && AllDigits(label) && value > 0 && label == PinXref->GetPlcStr(value)) n = value;
    return n;
}

// The position of the first modifier character (':', '.', '-') of a name.
size_t ModifierAt(const std::string& name) { return name.find_first_of(":.-"); }

}  // namespace

void PLA_IN::GrabTEXT(std::string& value) {
    std::string text = ReadFile::GetRestOfLine();
    if (value.empty()) value = text;
}

void PLA_IN::Grab_PARAMETER(std::string& value) {
    std::string rest = ReadFile::GetRestOfLine();
    size_t end = 0;
    while (end < rest.size() && !ReadFile::IsSeparator(static_cast<unsigned char>(rest[end]))) ++end;
    if (value.empty() && end > 0) value = rest.substr(0, end < 2000 ? end : 2000);
}

void PLA_IN::ReadGLOBAL_DATA() {
    MESSAGE::Trace("PLA_IN::ReadGLOBAL_DATA");
    std::string keyword;
    if (!NextWord(keyword)) return;
    if (SameText(keyword, "DEVICE")) {
        std::string name;
        Grab_PARAMETER(name);
        if (DeviceName.empty()) DeviceName = name;
        ExtractDeviceInfo(pinLimit_);
    } else if (SameText(keyword, "COMMAND")) {
        std::string text = ReadFile::GetRestOfLine();
        if (!text.empty()) AddCommandText(text, true);
    } else if (SameText(keyword, "GROUP")) {
        std::string kindWord;
        if (!NextWord(kindWord)) return;
        int kind = GroupList::GetGroupKind(kindWord.c_str());
        if (kind == 0) {
            // Kinds this program does not handle, which vhsyn writes (DIVIDEOR,
            // EXPANDER, ADJ_FB), are skipped; any other word is no kind at all
            // (a damaged "MCELX" dropped the request without a word).
            if (!SameText(kindWord, "DIVIDEOR") && !SameText(kindWord, "EXPANDER") && !SameText(kindWord, "ADJ_FB"))
                MESSAGE::Message(MSG_WARNING, 0, ("GROUP " + kindWord).c_str());
            SkipLine();
            return;
        }
        GroupList(kind, kindWord);
    } else if (SameText(keyword, "PINS") || SameText(keyword, "NODE_PINS")) {
        ExtractDeviceInfo(pinLimit_);
        PLA_PinNodeList(true);
    } else if (SameText(keyword, "NODES")) {
        ExtractDeviceInfo(pinLimit_);
        PLA_PinNodeList(false);
    } else if (SameText(keyword, "VIRTUAL")) {
        ExtractDeviceInfo(pinLimit_);
        VirtualList();
    } else if (SameText(keyword, "MODULE")) {
        Grab_PARAMETER(DesignModule);
    } else if (SameText(keyword, "DATE")) {
        GrabTEXT(DesignDate);
    } else if (SameText(keyword, "TITLE")) {
        GrabTEXT(DesignTitle);
    } else if (SameText(keyword, "TOOL")) {
        GrabTEXT(DesignTool);
    } else if (SameText(keyword, "PACKAGE")) {
        GrabTEXT(DesignPackage);
        if (PinXref) PinXref->ReadPinXref(PinCount);
    } else if (SameText(keyword, "HEXFILE")) {
        Grab_PARAMETER(HexFileName);
    } else if (SameText(keyword, "JEDECFILE")) {
        Grab_PARAMETER(JedecFileName);
    } else if (SameText(keyword, "REPORTFILE")) {
        Grab_PARAMETER(ReportFileName);
    } else if (SameText(keyword, "VECTORFILE")) {
        std::string dropped;
        Grab_PARAMETER(dropped);
    } else {
        MESSAGE::Message(MSG_WARNING, 0, keyword.c_str());
        SkipLine();
    }
}

void PLA_IN::PLA_PinNodeList(bool pins) {
    std::string word;
    if (!NextWord(word)) return;
    int count = std::atoi(word.c_str());
    if (count < 0) {
        MESSAGE::Message(MSG_ERROR, 7, "PIN/NODE", "");
        SkipLine();
        return;
    }
    STR_LIST*& list = pins ? pinWords_ : nodeWords_;
    if (!list) list = new STR_LIST;  // a further header after the first section
    for (int k = 0; k < count; ++k) {
        if (!NextListWord(word)) break;
        size_t start = word.find_first_not_of('#');
        list->AddString(start == std::string::npos ? "" : word.c_str() + start);
    }
}

void PLA_IN::GroupList(int kind, const std::string& kindWord) {
    std::string word;
    if (!NextWord(word)) return;
    if (SameText(word, "ALL")) {
        GroupRec* g = DesignGroups->FindGroup(kind);
        if (g) {
            delete g->members;
            g->members = nullptr;
        } else {
            DesignGroups->AddGroup(nullptr, kind);
        }
        SkipLine();
        return;
    }
    int count = std::atoi(word.c_str());
    if (count == 0) MESSAGE::Message(MSG_ERROR, 7, "GROUP ", kindWord.c_str());
    if (count <= 0) {
        SkipLine();
        return;
    }
    for (int k = 0; k < count; ++k) {
        if (!NextListWord(word)) break;
        if (!word.empty() && word[0] == '#') word.erase(0, 1);
        size_t at = ModifierAt(word);
        if (at != std::string::npos) MESSAGE::Message(MSG_ERROR, 8, word.c_str() + at, "GROUP", word.c_str());
        DesignGroups->AddSignalToGroup(word.c_str(), kind);
    }
}

void PLA_IN::VirtualList() {
    std::string word;
    if (!NextWord(word)) return;
    int count = std::atoi(word.c_str());
    if (count < 0) {
        MESSAGE::Message(MSG_ERROR, 7, "VIRTUAL", "");
        SkipLine();
        return;
    }
    for (int k = 0; k < count; ++k) {
        if (!NextListWord(word)) break;
        size_t start = word.find_first_not_of('#');
        word = start == std::string::npos ? std::string() : word.substr(start);
        size_t at = ModifierAt(word);
        if (at != std::string::npos) MESSAGE::Message(MSG_ERROR, 8, word.c_str() + at, "VIRTUAL", word.c_str());
        if (!::VirtualList->FindSignal(word.c_str())) ::VirtualList->AddSignal(word.c_str(), POLARITY_ANY, 0);
    }
}

void PLA_IN::BuildPinNodeList() {
    MESSAGE::Trace("PLA_IN::BuildPinNodeList");
    for (int pass = 0; pass < 2; ++pass) {
        STR_LIST*& list = pass == 0 ? pinWords_ : nodeWords_;
        if (!list) continue;
        list->ResetStringListPtr();
        while (const char* entry = list->GetNext()) ResolvePinNode(entry, pass == 0);
    }
    delete pinWords_;
    pinWords_ = nullptr;
    delete nodeWords_;
    nodeWords_ = nullptr;
}

void PLA_IN::ResolvePinNode(const std::string& text, bool pin) {
    std::string entry = text;
    if (!entry.empty() && entry[0] == '#') entry.erase(0, 1);
    size_t colon = entry.find(':');
    std::string name = entry.substr(0, colon);
    std::string label = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
    int number = LabelNumber(label, pin);
    int polarity = POLARITY_HIGH;
    if (!name.empty() && name.back() == '-') {
        name.pop_back();
        polarity = POLARITY_LOW;
    } else if (!name.empty() && name.back() == '+') {
        name.pop_back();
    }
    if (number < 0) number = 0;
    // A label that names no pin would leave the signal floating without a
    // word (a damaged "7x" or "07" that the package's pin table does not
    // hold, "0", or nothing after the colon): the placement is removed as
    // for a pin beyond the device, with the label in the text. Without a
    // table the label must be a whole pin number: "7x" read as 7 or "1e3"
    // as 1 put the signal on a pin the user did not name. A node label is
    // a node number whatever the table: "50x" read as node 50 the same way.
    bool table = pin && PinXref && PinXref->XrefTableFound();
    bool refused = colon != std::string::npos && (number == 0 || (!table && !AllDigits(label)));
    if (refused) {
        MESSAGE::Message(MSG_WARNING, 4, (name + "[" + label + "]").c_str());
        number = 0;
    }
    int limit = pin ? PinCount : MaxPinNode;
    if (number > limit) {
        MESSAGE::Message(MSG_WARNING, pin ? 2 : 3, name.c_str());
        MESSAGE::MessageInt(MSG_REPORT, FoundText(), number, limit);
        MESSAGE::Message(MSG_WARNING, 4, name.c_str());
        number = 0;
    }
    if (pin && number > MaxPinUsed) MaxPinUsed = number;
    if (!pin && number > MaxNodeUsed) MaxNodeUsed = number;
    Signal* placed = nullptr;
    if (number > 0 && PinNodeList && number < PinNodeList->GetSize())
        placed = CheckFIXED_PinNode(PinNodeList, number, name, polarity, 0);
    if (placed && !pin && number <= PinCount) NodesAtPins.emplace_back(name, number);
    if (!placed) CheckFLOAT_PinNode(pin ? FloatPinList : FloatNodeList, name, polarity, 0);
}

Signal* PLA_IN::CheckFIXED_PinNode(IndexedSignalList* list, int number, const std::string& name, int polarity,
                                   int type) {
    Signal* there = list->GetSignal(number);
    if (!there) return list->AddSignal(number, name.c_str(), polarity, type);
    if (SameSignalName(there->GetName(), name.c_str())) {
        there->SetPolarity(polarity);
        return there;
    }
    // A second name for a taken pin: it floats, and the optimizer may merge
    // the two later.
    std::string label = PinXref ? PinXref->GetPlcStr(number) : std::to_string(number);
    if (IsDevplace()) {
        // devplace merges nothing on this request (eqtune's first pass does,
        // and names each pin once in what it writes): the second name floated
        // to another pin without a word, and the fuse file's header called
        // the two merged. Refused as eqtune refuses a merge it cannot make.
        MESSAGE::Message(MSG_ERROR, 9, (std::string(there->GetName()) + "[" + label + "]").c_str(), name.c_str());
        return nullptr;
    }
    AddCommandText("MERGE_PinNode " + label + " " + there->GetName() + " " + name, false);
    return nullptr;
}

Signal* PLA_IN::CheckFLOAT_PinNode(LinkedSignalList* list, const std::string& name, int polarity, int type) {
    if (!list) return nullptr;
    Signal* s = list->FindSignal(name.c_str());
    if (s) {
        s->SetPolarity(polarity);
        return s;
    }
    return list->AddSignal(name.c_str(), polarity, type);
}
