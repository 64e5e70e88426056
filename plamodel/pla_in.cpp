/*
 * Reads a PLA file into global tables of signals, inputs, outputs and equations that the free
 * functions here look up and change. The constructor makes the empty tables, OpenPLA resets the
 * per-file state and opens the input, and ReadPLA then sends each word to a header or section
 * method. The .i and .o counts must come before the .ilb and .ob lists, which map columns to table
 * slots, and .p needs both maps to store its rows as terms. A final check closes the read, and the
 * destructor frees the tables.
 */
#include "plamodel/pla_in.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/equation.h"
#include "plamodel/groups.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

int InputDialect = DIALECT_NONE;
int FloatAll = 0;
// ResolvePinNode raises these two to the highest pin and node number it has accepted, and the
// constructor sets them back to 0.
int MaxPinUsed = 0;
int MaxNodeUsed = 0;
// Node entries, as name and number, that were placed at a number no higher than PinCount.
std::vector<std::pair<std::string, int>> NodesAtPins;
// CommandCount says how many entries are in use. AddCommandText appends at that index and keeps
// the two in step.
std::vector<std::string> CommandTable;
int CommandCount = 0;
std::string DesignDate, DesignTitle, DesignTool, DesignModule;
std::string JedecFileName, ReportFileName, HexFileName;
// ReadPLA_p accepts no other type than "f", so a .type line with another value makes it skip its
// rows.
std::string PlaType = "f";
// One character per output column, '0' or '1'. Empty means that every column has phase '1'.
std::string PhaseText;
STR_LIST* InputFiles = nullptr;
// A flat list in which pin names and node names alternate: pin, its node, next pin, its node.
STR_LIST* IregPinNodePairs = nullptr;
STR_LIST* Abel4LowNames = nullptr;
STR_LIST* Abel4DRegNames = nullptr;
std::string ProgramBanner;

// Brings the settings back to their start values before another design. The header reader fills
// the name, date and file texts only while they are empty, so a value left standing here would win
// over the one in the next file.
void ResetDesignSettings() {
    DeviceName.clear();
    DesignPackage.clear();
    // With these values ResolvePinNode lets pin numbers up to 9999 pass and refuses each node
    // number above 0, until the device step puts in real limits.
    PinCount = 9999;
    MaxPinNode = 0;
    for (std::string* s : {&DesignDate, &DesignTitle, &DesignTool, &DesignModule, &JedecFileName, &ReportFileName,
                           &HexFileName, &PhaseText})
        s->clear();
    PlaType = "f";
    InputDialect = DIALECT_NONE;
    FloatAll = 0;
    SwapAparOnAL = 0;
    TogglesAsWritten = 0;
}

namespace {

// Indexed directly by logic type, so the order must follow the numbers of the LT_ constants. The
// first and last entries mark types without a suffix text. Types 1 and 5 have an empty suffix and
// print as the bare name.
const char* const suffix_table[34] = {"*ERROR*", "",     ".Q",    ".QI",   ".CMB",  "",      ".D",     ".T",  ".J",
                                      ".K",      ".R",   ".S",    ".Tbar", ".AP",   ".AR",   ".SP",    ".SR", ".API",
                                      ".ARI",    ".SPI", ".SRI",  ".CI",   ".C",    ".LE",   ".LH",    ".OE", ".ES",
                                      ".X1",     ".X2",  ".D.X1", ".D.X2", ".T.X1", ".T.X2", "*ERROR*"};

// One accepted modifier and the logic type it stands for. A row with abel4Only set counts only
// while InputDialect is DIALECT_ABEL4.
struct ModifierType {
    const char* modifier;
    int type;
    bool abel4Only;
};

// QD and QT give the same type as Q, so after the lookup only the modifier text tells them apart.
// ReadPLA_ILB tests that text to choose the register type.
const ModifierType input_modifiers[] = {{"PIN", LT_PIN, false}, {"Q", LT_Q, false},       {"CMB", LT_CMB, false},
                                        {"QI", LT_QI, false},   {"FB", LT_ABEL_FB, true}, {"QD", LT_Q, false},
                                        {"QT", LT_Q, false}};

// Entries such as "D.X1" hold a dot of their own. They match because a column word is split at its
// first dot: "a.D.X1" gives the name "a" and the modifier "D.X1".
const ModifierType output_modifiers[] = {{"D", LT_D, false},
                                         {"DI", LT_DI, false},
                                         {"REG", LT_ABEL_REG, true},
                                         {"T", LT_T, false},
                                         {"J", LT_J, false},
                                         {"K", LT_K, false},
                                         {"R", LT_R, false},
                                         {"S", LT_S, false},
                                         {"Tbar", LT_TBAR, false},
                                         {"CI", LT_CI, false},
                                         {"C", LT_C, false},
                                         {"AP", LT_AP, false},
                                         {"AR", LT_AR, false},
                                         {"SP", LT_SP, false},
                                         {"SR", LT_SR, false},
                                         {"API", LT_API, false},
                                         {"ARI", LT_ARI, false},
                                         {"SPI", LT_SPI, false},
                                         {"SRI", LT_SRI, false},
                                         {"LE", LT_LE, false},
                                         {"LH", LT_LH, false},
                                         {"OE", LT_OE, false},
                                         {"ES", LT_ES, false},
                                         {"X1", LT_X1, false},
                                         {"X2", LT_X2, false},
                                         {"D.X1", LT_DX1, false},
                                         {"D.X2", LT_DX2, false},
                                         {"REG.X1", LT_ABEL_REG_X1, true},
                                         {"REG.X2", LT_ABEL_REG_X2, true},
                                         {"T.X1", LT_TX1, false},
                                         {"T.X2", LT_TX2, false}};

// The numbers under which devplace's tables hold the reader's texts.
int ZeroInputsError() { return IsDevplace() ? 21 : 33; }
int NotDrivenError() { return IsDevplace() ? 94 : 21; }
int UnrecognizedWord() { return IsDevplace() ? 4 : 2; }

// A word that ends in '-' is active low, one that ends in '+' active high;
// the mark is removed.
int TakePolarity(std::string& word) {
    // Only one mark is taken off, so "a--" becomes the active low name "a-".
    if (!word.empty() && word.back() == '-') {
        word.pop_back();
        return POLARITY_LOW;
    }
    if (!word.empty() && word.back() == '+') word.pop_back();
    return POLARITY_HIGH;
}

// The logic type of a modifier; -1 when the table has none for it.
int ModifierToType(const ModifierType* table, size_t n, const std::string& modifier) {
    for (size_t k = 0; k < n; ++k) {
        if (!SameText(modifier, table[k].modifier)) continue;
        // A modifier of the other dialect is answered like an unknown one, and the caller reports
        // it in the same way.
        if (table[k].abel4Only && InputDialect != DIALECT_ABEL4) return -1;
        return table[k].type;
    }
    return -1;
}

// Of these four, '0' and '1' are literals. '-' and '?' do not count as a use of the input.
bool IsCubeInputChar(char c) { return c == '0' || c == '1' || c == '-' || c == '?'; }

// More columns than any device has inputs and outputs: a damaged count,
// refused before the column maps are made for it.
const int kMaxColumns = 65535;

// Clamps before the cast to int, so that a huge number cannot wrap into a plausible one. 70000
// becomes 65536, which TooManyColumns still refuses; -5 becomes -1; a word without digits gives 0.
int ParseCount(const std::string& word) {
    long value = std::strtol(word.c_str(), nullptr, 10);
    if (value > kMaxColumns + 1L) value = kMaxColumns + 1L;
    if (value < -1L) value = -1L;
    return static_cast<int>(value);
}

// The file ended inside a column list or before the rows that .p counted.
void UnexpectedEnd() { MESSAGE::Message(MSG_ERROR, 1, CurrentInputFile.c_str()); }

bool TooManyColumns(int count, const char* list) {
    if (count <= kMaxColumns) return false;
    MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, list, kMaxColumns);
    return true;
}

}  // namespace

// Covers the whole of suffix_table, 0 to 33. A type outside it gives the error text instead of a
// read past the table.
const char* LogicTypeSuffix(int type) { return type >= 0 && type <= 33 ? suffix_table[type] : "*ERROR*"; }

int CommandLimit() { return IsDevplace() ? 1000 : 2000; }

// Splits a command text into exactly four words by way of ReadFile's line text, which it replaces.
// The result is false when a word is missing; after the first failure the remaining entries of
// words are left as they were. The merge request that CheckFIXED_PinNode builds has this form:
// keyword, pin label and two names.
bool ReadCommandWords(const std::string& text, std::string (&words)[4]) {
    ReadFile::SetLineText(text.c_str());
    bool ok = true;
    for (std::string& w : words) ok = ok && ReadFile::SkipWhiteSpace() == 0 && ReadFile::GetWord(w);
    return ok;
}

// Returns 1 when the text was added, and 0 when it is already in the table or the table is full.
int AddCommandText(const std::string& text, bool fromCommandLine) {
    for (int k = 0; k < CommandCount && k < static_cast<int>(CommandTable.size()); ++k)
        if (!CommandTable[static_cast<size_t>(k)].empty() &&
            SameText(CommandTable[static_cast<size_t>(k)], text.c_str()))
            return 0;
    // The limit holds for texts of the user, which include COMMAND header lines. Requests the
    // program makes itself pass false and are added beyond the limit, so a needed merge is not
    // lost to a full table.
    if (fromCommandLine && CommandCount >= CommandLimit()) {
        MESSAGE::MessageInt(MSG_ERROR, 5, CommandLimit());
        return 0;
    }
    if (static_cast<int>(CommandTable.size()) <= CommandCount)
        CommandTable.resize(static_cast<size_t>(CommandCount) + 1);
    CommandTable[static_cast<size_t>(CommandCount++)] = text;
    return 1;
}

// ------------------------------------------------------------------ services

std::string GetIregNodeName(const char* pin) {
    // Looks the pin up in the pair list and returns the node that follows it. Without a pair the
    // name is made up: "cnt" gives "cnt_QI", and a null pin gives "_QI".
    if (IregPinNodePairs && pin) {
        // The read position lives in the list itself, so each search must start by setting it
        // back.
        IregPinNodePairs->ResetStringListPtr();
        for (;;) {
            const char* p = IregPinNodePairs->GetNext();
            if (!p) break;
            const char* node = IregPinNodePairs->GetNext();
            // A last pin without a node is no pair and ends the search.
            if (!node) break;
            if (SameSignalName(p, pin)) return node;
        }
    }
    return std::string(pin ? pin : "") + "_QI";
}

// Any value other than 1 becomes 1, so inverting twice gives back the start value only for 0 and
// 1.
int InvertPolarity(int p) { return p == 1 ? 0 : 1; }

// ILBUse has one character for each slot of ILBList, so both must grow by the same amount. New
// slots start as '-', not used.
void IncreaseSizeofILB(int n) {
    if (n <= 0) return;
    if (ILBList) ILBList->IncreaseSize(n);
    ILBUse.append(static_cast<size_t>(n), '-');
}

// A placed signal wins over a floating one, and a floating pin over a floating node. Names that
// stand only in VirtualList are not found, so the result can be null for a name that VerifySignal
// accepts.
Signal* GetPinNodeSignalPtr(const char* name) {
    if (!name) return nullptr;
    if (PinNodeList) {
        int n = PinNodeList->FindSignal(name, 0);
        if (n) return PinNodeList->GetSignal(n);
    }
    Signal* s = FloatPinList ? FloatPinList->FindSignal(name) : nullptr;
    if (!s && FloatNodeList) s = FloatNodeList->FindSignal(name);
    return s;
}

int GetPinNodePolarity(const char* name) {
    Signal* s = GetPinNodeSignalPtr(name);
    // An unknown name counts as active high, which leaves the polarity in LiteralText unchanged.
    return s ? s->GetPolarity() : 1;
}

// Compares pointers, not names: it asks whether this very Signal is held, because the linked lists
// own what they hold.
bool FloatListHolds(const Signal* signal) {
    for (LinkedSignalList* list : {FloatPinList, FloatNodeList})
        for (SignalNode* n = list ? list->GetNextNode(nullptr) : nullptr; n; n = list->GetNextNode(n))
            if (n->signal == signal) return true;
    return false;
}

// Empties the slot and deletes its Signal unless a floating list still owns it. True means that
// the Signal was deleted, so the caller must drop its pointers to it; false does not mean that the
// slot is still taken.
bool ReleasePinNodeSlot(int n) {
    Signal* s = PinNodeList ? PinNodeList->GetSignal(n) : nullptr;
    if (!s) return false;
    // Cleared before the delete, so that the list never points to a freed Signal.
    PinNodeList->ClearSignal(n);
    if (FloatListHolds(s)) return false;
    delete s;
    return true;
}

// Gives the pin number for a placed pin, -1 for a floating pin or an unknown name, and 0 for a
// node, a virtual name or null. With PinCount 44, a signal at 7 gives 7 and one at 50 gives 0.
int isPIN(const char* name) {
    if (!name) return 0;
    if (PinNodeList) {
        int n = PinNodeList->FindSignal(name, 0);
        if (n) return n > PinCount ? 0 : n;
    }
    if (FloatPinList && FloatPinList->FindSignal(name)) return -1;
    if (FloatNodeList && FloatNodeList->FindSignal(name)) return 0;
    if (VirtualList && VirtualList->FindSignal(name)) return 0;
    return -1;
}

int isPIN(Signal* signal) {
    if (!signal) return 2;
    // State 0 means not asked yet, 1 a pin, 2 no pin. The -1 of a floating pin is nonzero and so
    // counts as a pin. The answer is kept in the Signal, so a later change of its place does not
    // alter it here.
    if (signal->GetPinState() == 0) signal->SetPinState(isPIN(signal->GetName()) ? 1 : 2);
    return signal->GetPinState();
}

int IsInputUsed(int slot) {
    // Without any use record each slot counts as used, also one out of range, so no input is
    // dropped for lack of data.
    if (ILBUse.empty()) return 1;
    if (slot < 0 || slot >= static_cast<int>(ILBUse.size())) return 0;
    char c = ILBUse[static_cast<size_t>(slot)];
    return c == '-' || c == '?' ? 0 : 1;
}

// ------------------------------------------------------------------ PLA_IN

PLA_IN::PLA_IN() {
    MESSAGE::Trace("PLA_IN::PLA_IN");
    // These tables are globals, so only one PLA_IN may live at a time: a second one would
    // overwrite the pointers, and its destructor would free the tables under the first.
    DesignGroups = new ::GroupList;
    FloatPinList = new LinkedSignalList;
    FloatNodeList = new LinkedSignalList;
    ::VirtualList = new LinkedSignalList;
    QDQTList = new LinkedSignalList;
    // The input and output lists stay null until .ilb and .ob give their sizes, so the code that
    // uses these pointers tests them first.
    PinNodeList = nullptr;
    ILBList = nullptr;
    OBList = nullptr;
    OBEquations = nullptr;
    ILBUse.clear();
    PinFeedbacks.clear();
    ILBCount = OBCount = OutputSlotCount = 0;
    MaxPinUsed = MaxNodeUsed = 0;
    NodesAtPins.clear();
    // The device step fills these again for DeviceName (which -dev may have set).
    PinCount = 9999;
    MaxPinNode = 0;
    CommandTable.clear();
    CommandCount = 0;
}

PLA_IN::~PLA_IN() {
    // The linked lists own their Signals; the indexed lists do not, and a
    // Signal may stand in a linked list and in PinNodeList at once.
    std::set<Signal*> owned;
    // The owners are collected first, while all lists still exist. What an indexed list holds
    // beyond them belongs to no list and is deleted here.
    for (LinkedSignalList* l : {FloatPinList, FloatNodeList, ::VirtualList, QDQTList}) {
        if (!l) continue;
        for (SignalNode* n = l->GetNextNode(nullptr); n; n = l->GetNextNode(n)) owned.insert(n->signal);
    }
    std::set<Signal*> loose;
    for (IndexedSignalList* l : {PinNodeList, ILBList, OBList}) {
        if (!l) continue;
        for (int i = 0; i < l->GetSize(); ++i) {
            Signal* s = l->GetSignal(i);
            if (s && !owned.count(s)) loose.insert(s);
        }
    }
    // The set holds each pointer once, so a Signal that stands in two indexed lists is not deleted
    // twice.
    for (Signal* s : loose) delete s;
    delete DesignGroups;
    DesignGroups = nullptr;
    delete PinNodeList;
    PinNodeList = nullptr;
    delete FloatPinList;
    FloatPinList = nullptr;
    delete FloatNodeList;
    FloatNodeList = nullptr;
    delete ::VirtualList;
    ::VirtualList = nullptr;
    delete QDQTList;
    QDQTList = nullptr;
    delete ILBList;
    ILBList = nullptr;
    delete OBList;
    OBList = nullptr;
    delete OBEquations;
    OBEquations = nullptr;
    // Still set only when reading ended before BuildPinNodeList used them up.
    delete pinWords_;
    delete nodeWords_;
    // The constructor does not make this list or the two after it, but they end with the reader
    // all the same.
    delete IregPinNodePairs;
    IregPinNodePairs = nullptr;
    delete Abel4LowNames;
    Abel4LowNames = nullptr;
    delete Abel4DRegNames;
    Abel4DRegNames = nullptr;
    CommandTable.clear();
    CommandCount = 0;
    ILBUse.clear();
    PinFeedbacks.clear();
    ILBCount = OBCount = OutputSlotCount = 0;
}

// Prepares one file. The signal lists and the distinct slot counters are left alone, so a further
// file opened on the same object adds to the inputs and outputs already read.
void PLA_IN::OpenPLA(int echo) {
    MESSAGE::Trace("PLA_IN::OpenPLA");
    if (echo) {
        MESSAGE::Message(MSG_REPORT, 3);
        MESSAGE::ShowMemoryAvailable();
        MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
        MESSAGE::Message(MSG_REPORT, 8, MESSAGE::GetTime());
    }
    messageCount_ = MESSAGE::GetMessageCount();
    pending_.clear();
    inputsRead_ = outputsRead_ = false;
    ReadFile::Open(CurrentInputFile.c_str(), echo);
    delete pinWords_;
    delete nodeWords_;
    // They collect the raw pin and node words of the header; names and numbers are worked out
    // later, when the whole header is known.
    pinWords_ = new STR_LIST;
    nodeWords_ = new STR_LIST;
}

// The source of words for the whole reader. A word that ReadPLA_p put back into pending_ comes
// first, then the file goes on.
bool PLA_IN::NextWord(std::string& word) {
    if (!pending_.empty()) {
        word.swap(pending_);
        // The swap left the caller's old word in pending_. Without this it would come back as the
        // next word.
        pending_.clear();
        return true;
    }
    return ReadFile::GetWord(word) != 0;
}

// The next entry of a header list: a word that is exactly "#" does not count.
bool PLA_IN::NextListWord(std::string& word) {
    while (NextWord(word))
        if (word != "#") return true;
    return false;
}

// Passes over the rest of a section the reader cannot use, up to its ".e".
void PLA_IN::SkipSection() {
    // All words up to ".e" are dropped, so a bad .ilb also takes with it the .ob and .p that
    // follow it in the same section. At the end of the file it stops without a message.
    std::string word;
    while (NextWord(word)) {
        if (word == ".e") {
            ReadFile::SkipTo(0, 0);
            return;
        }
    }
}

// The result is 0 on each path, so trouble shows only in the messages.
int PLA_IN::ReadPLA() {
    MESSAGE::Trace("PLA_IN::ReadPLA");
    // An earlier read leaves the number of distinct outputs here. Cleared, it cannot pass for the
    // column count of a file whose .ob comes without an .o.
    OBCount = 0;
    std::string word;
    if (!ReadFile::IsOpen()) return 0;
    // A section whose outputs were listed but whose cube rows never came (a
    // file cut after ".ob" or ".phase") would read as outputs of constant 0.
    bool rowsDue = false;
    while (NextWord(word)) {
        if (word[0] == '#') {
            if (SameText(word, "#VNT") || SameText(word, "#$") || SameText(word, "#MINC"))
                ReadGLOBAL_DATA();
            else
                ReadFile::SkipTo(0, 0);
            continue;
        }
        if (word[0] == '.') {
            // The first dot word ends the header. Pins are resolved only now because device and
            // package may stand after the pin list, and they must be in the lists before .ilb and
            // .ob check their names. The word lists are deleted by this, so it runs again only
            // after a further header.
            if (pinWords_ || nodeWords_) BuildPinNodeList();
            std::string value;
            if (word == ".type") {
                if (NextWord(value)) PlaType = value;
                ReadFile::SkipTo(0, 0);
            } else if (word == ".i") {
                ILBCount = NextWord(value) ? ParseCount(value) : 0;
                ReadFile::SkipTo(0, 0);
                // A new count makes the old column list invalid, and .p refuses rows until .ilb
                // has been read again.
                inputsRead_ = false;
                // Zero inputs end the read at once, without the final checks. A negative count
                // gets past this test and is refused in ReadPLA_ILB.
                if (ILBCount == 0) {
                    MESSAGE::Message(MSG_ERROR, ZeroInputsError());
                    ReadFile::Close();
                    return 0;
                }
            } else if (word == ".o") {
                OBCount = NextWord(value) ? ParseCount(value) : 0;
                outputsRead_ = false;
            } else if (word == ".ilb") {
                ReadPLA_ILB();
            } else if (word == ".ob") {
                ReadPLA_OB();
                rowsDue = OBCount > 0;
            } else if (word == ".phase") {
                // Stays in force for later sections until another .phase replaces it.
                if (NextWord(value)) PhaseText = value;
            } else if (word == ".p") {
                ReadPLA_p();
                rowsDue = false;
            } else if (word == ".e") {
                ReadFile::SkipTo(0, 0);
            } else {
                MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, UnrecognizedWord(), word.c_str(), "ReadPLA");
            }
            continue;
        }
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, UnrecognizedWord(), word.c_str(), "ReadPLA");
    }
    // Needed for a file that ends with its header, where no dot word has resolved the pins.
    if (pinWords_ || nodeWords_) BuildPinNodeList();
    if (rowsDue) UnexpectedEnd();
    ReadFile::Close();
    // Must wait for the last section, since it changes the counts from columns to distinct slots.
    ConsistencyChecks();
    return 0;
}

// True when the header declared the name in any role, virtual names included.
bool PLA_IN::VerifySignal(const char* name) const {
    if (PinNodeList && PinNodeList->FindSignal(name, 0)) return true;
    if (FloatPinList && FloatPinList->FindSignal(name)) return true;
    if (FloatNodeList && FloatNodeList->FindSignal(name)) return true;
    return ::VirtualList && ::VirtualList->FindSignal(name);
}

// Gives each column a slot in ILBList and notes whether its values must be swapped. If one section
// lists "a" and a later one "a-", both columns use slot 1, and the later one is marked '0' so that
// ReadPLA_p exchanges its 0s and 1s.
void PLA_IN::ReadPLA_ILB() {
    MESSAGE::Trace("PLA_IN::ReadPLA_ILB");
    if (ILBCount <= 0) {
        // No column count to read by: the section cannot be used.
        MESSAGE::Message(MSG_ERROR, 7, "ILB", "");
        SkipSection();
        return;
    }
    if (TooManyColumns(ILBCount, "ILB")) {
        SkipSection();
        return;
    }
    // Columns and slots count from 1, hence the extra element. Slot 0 means no slot.
    inputInvert_.assign(static_cast<size_t>(ILBCount) + 1, '1');
    inputMap_.assign(static_cast<size_t>(ILBCount) + 1, 0);
    // Made by the first section only. Later sections add to the same list, so an input keeps its
    // slot over the whole read.
    if (!ILBList) {
        ILBList = new IndexedSignalList(ILBCount + 1);
        ILBUse.assign(static_cast<size_t>(ILBCount) + 1, '-');
    }
    if (!QDQTList) QDQTList = new LinkedSignalList;
    std::string word;
    std::vector<char> listed;  // per input slot: a column of this list took it
    for (int column = 1; column <= ILBCount; ++column) {
        if (!NextListWord(word)) {
            UnexpectedEnd();
            break;
        }
        // The mark stands at the end of the whole word, after any modifier, as in "a.Q-", so it
        // must go before the split at the dot.
        int polarity = TakePolarity(word);
        size_t dot = word.find('.');
        std::string name = word.substr(0, dot);
        std::string modifier = dot == std::string::npos ? std::string() : word.substr(dot + 1);
        int type = LT_PIN;
        if (!modifier.empty()) {
            type = ModifierToType(input_modifiers, sizeof input_modifiers / sizeof input_modifiers[0], modifier);
            if (type < 0) {
                MESSAGE::Message(MSG_ERROR, 10, modifier.c_str(), name.c_str());
                // The column is kept in spite of the error, so that the characters of each row
                // still line up with the columns after it.
                type = 0;
            } else if ((SameText(modifier, "QD") || SameText(modifier, "QT")) && !QDQTList->FindSignal(name.c_str())) {
                // One buried register per name, however often the column is read.
                QDQTList->AddSignal(name.c_str(), POLARITY_HIGH, SameText(modifier, "QD") ? LT_D : LT_T);
            }
        }
        // Looked up by name and type together, so "a.Q" and "a.QD", both LT_Q, meet in one slot.
        int slot = ILBList->FindSignal(name.c_str(), type);
        // Two columns of one list for one input (names compared as the
        // lists compare them, "a" and "A" alike) make a row's value of that
        // input ambiguous: both literals would go into one term, and a fit
        // could take a term for a copy of another and drop it. Refused,
        // except in eqtune's later passes: its first pass gives each R-S
        // register it converts a fresh .Q entry, also where that feedback is
        // an input already, and writes both columns, which a later pass
        // reads as one.
        bool refused = IsDevplace() || passNumber == 1;
        // Only repeats within this list count, since an input found in an earlier section is
        // normal. Type 0 is left out because its modifier has already been reported.
        if (refused && slot && type != 0 && static_cast<size_t>(slot) < listed.size() &&
            listed[static_cast<size_t>(slot)])
            MESSAGE::Message(MSG_ERROR, 20, name.c_str(), modifier.empty() ? "PIN" : modifier.c_str());
        if (slot) {
            // The slot keeps the polarity of the column that made it, and a column that differs is
            // adapted to it.
            if (ILBList->GetSignalPolarity(slot) != polarity) inputInvert_[static_cast<size_t>(column)] = '0';
        } else {
            // The counter runs on over all sections, so the list may have to grow. ILBCount is
            // above 0 here, so the growth loop makes progress and ends.
            slot = ++distinctInputs_;
            while (slot >= ILBList->GetSize()) IncreaseSizeofILB(ILBCount);
            if (ILBList->GetSignal(slot))
                MESSAGE::Message(MSG_ERROR, 9, ILBList->GetSignalName(slot), name.c_str());
            else
                ILBList->AddSignal(slot, name.c_str(), polarity, type);
        }
        inputMap_[static_cast<size_t>(column)] = slot;
        if (static_cast<size_t>(slot) >= listed.size()) listed.resize(static_cast<size_t>(slot) + 1, 0);
        listed[static_cast<size_t>(slot)] = 1;
        if (!VerifySignal(name.c_str())) {
            MESSAGE::Message(MSG_ERROR, 13, name.c_str(), "ILB");
            // The console hears of an undriven signal even under -silent.
            int echo = MESSAGE::GetConsoleEcho();
            MESSAGE::SetConsoleEcho(1);
            MESSAGE::Message(MSG_ERROR, NotDrivenError(), name.c_str());
            MESSAGE::SetConsoleEcho(echo);
        }
    }
    inputsRead_ = true;
}

// Works like ReadPLA_ILB for the outputs, with an equation slot beside each signal slot. A
// repeated output shares the slot of the first, and no error is given for it.
void PLA_IN::ReadPLA_OB() {
    MESSAGE::Trace("PLA_IN::ReadPLA_OB");
    if (OBCount <= 0) {
        MESSAGE::Message(MSG_ERROR, 7, "OB", "");
        SkipSection();
        return;
    }
    if (TooManyColumns(OBCount, "OB")) {
        SkipSection();
        return;
    }
    // '*' stands for a column not read yet. Only '0' has an effect later, where it turns the phase
    // of the column.
    outputInvert_.assign(static_cast<size_t>(OBCount) + 1, '*');
    outputMap_.assign(static_cast<size_t>(OBCount) + 1, 0);
    if (!OBList) {
        OBList = new IndexedSignalList(OBCount + 1);
        OBEquations = new IndexedEquationList(OBCount + 1);
    }
    std::string word;
    for (int column = 1; column <= OBCount; ++column) {
        if (!NextListWord(word)) {
            UnexpectedEnd();
            break;
        }
        int polarity = TakePolarity(word);
        size_t dot = word.find('.');
        std::string name = word.substr(0, dot);
        std::string modifier = dot == std::string::npos ? std::string() : word.substr(dot + 1);
        int type = LT_COMB;
        if (!modifier.empty()) {
            type = ModifierToType(output_modifiers, sizeof output_modifiers / sizeof output_modifiers[0], modifier);
            if (type < 0) {
                MESSAGE::Message(MSG_ERROR, 11, modifier.c_str(), name.c_str());
                type = 0;
            }
        }
        int slot = OBList->FindSignal(name.c_str(), type);
        if (slot) {
            outputInvert_[static_cast<size_t>(column)] = OBList->GetSignalPolarity(slot) != polarity ? '0' : '1';
        } else {
            slot = ++distinctOutputs_;
            // Both tables must grow together, because slot n of OBEquations holds the equation of
            // slot n of OBList.
            while (slot >= OBList->GetSize()) {
                OBList->IncreaseSize(OBCount);
                OBEquations->AddEquations(OBCount);
            }
            if (OBList->GetSignal(slot))
                MESSAGE::Message(MSG_ERROR, 9, OBList->GetSignalName(slot), name.c_str());
            else
                OBList->AddSignal(slot, name.c_str(), polarity, type);
            outputInvert_[static_cast<size_t>(column)] = '1';
        }
        outputMap_[static_cast<size_t>(column)] = slot;
        if (!VerifySignal(name.c_str())) MESSAGE::Message(MSG_ERROR, 13, name.c_str(), "OB");
    }
    outputsRead_ = true;
}

// Settles the phase of each output column, then reads the counted rows as pairs of an input and an
// output word, adapts them to the polarity of the slots, stores them as terms and records which
// inputs they use.
void PLA_IN::ReadPLA_p() {
    MESSAGE::Trace("PLA_IN::ReadPLA_p");
    std::string word;
    if (!NextWord(word)) {
        UnexpectedEnd();
        return;
    }
    // A count that is zero, negative or no number reads no rows.
    int rows = std::atoi(word.c_str());
    if (!inputsRead_ || !outputsRead_) {
        // Rows without both column lists cannot be placed.
        MESSAGE::Message(MSG_ERROR, 4);
        SkipSection();
        return;
    }
    if (!SameText(PlaType, "f")) {
        MESSAGE::Message(MSG_ERROR, 12, PlaType.c_str());
        SkipSection();
        return;
    }
    // One less than the size, because element 0 of each map is not a column.
    const int inputs = static_cast<int>(inputMap_.size()) - 1;
    const int outputs = static_cast<int>(outputMap_.size()) - 1;
    // The phase of this section's rows. Both changes below act on this copy
    // only: PhaseText keeps what the file gave, so that a later section (or
    // file) reads its columns the same whether or not an earlier section
    // happened to meet an output without terms.
    std::string cover =
        PhaseText.empty() ? std::string(static_cast<size_t>(OBCount > 0 ? OBCount : 0), '1') : PhaseText;
    // A phase text must cover each output column. A longer one is accepted and cut to length
    // below.
    if (static_cast<int>(cover.size()) < OBCount || static_cast<int>(cover.size()) < outputs) {
        MESSAGE::Message(MSG_ERROR, 14);
        SkipSection();
        return;
    }
    cover.resize(static_cast<size_t>(outputs));
    // An output whose first terms come with phase '0' is stored active low.
    for (int column = 1; column <= outputs; ++column) {
        Equation* e = OBEquations->GetEquation(outputMap_[static_cast<size_t>(column)]);
        char& p = cover[static_cast<size_t>(column) - 1];
        // The polarity may change only while the equation is empty, since terms already stored
        // would take on the opposite meaning. Once there are terms, the '0' stays in the phase.
        // For an empty active high output with phase '0', the slot becomes active low and the
        // phase '1'.
        if (e && e->GetPTcount() == 0 && p == '0') {
            int slot = outputMap_[static_cast<size_t>(column)];
            OBList->UpdateSignal(slot, InvertPolarity(OBList->GetSignalPolarity(slot)), LOGIC_TYPE_ANY);
            p = '1';
        }
    }
    for (int column = 1; column <= outputs; ++column)
        if (outputInvert_[static_cast<size_t>(column)] == '0') {
            // The column names the output in the opposite polarity to its slot, so a phase of '1'
            // for "y-" on an active high "y" becomes '0'.
            char& p = cover[static_cast<size_t>(column) - 1];
            p = p == '1' ? '0' : '1';
        }

    std::string in, out;
    for (int row = 0; row < rows; ++row) {
        if (!NextWord(in)) {
            UnexpectedEnd();
            break;
        }
        if (in[0] == '.') {
            // Fewer rows than counted: the word belongs to what follows.
            MESSAGE::Message(MSG_ERROR, 17, in.c_str());
            // ReadPLA gets this word next through NextWord, so a ".e" or ".i" that comes too early
            // still does its work.
            pending_ = in;
            break;
        }
        if (!NextWord(out)) {
            UnexpectedEnd();
            break;
        }
        // Checked before the resize below, which would hide a wrong length.
        bool badIn = static_cast<int>(in.size()) != ILBCount;
        for (char c : in) badIn = badIn || !IsCubeInputChar(c);
        bool badOut = static_cast<int>(out.size()) != OBCount;
        for (char c : out) badOut = badOut || (c != '0' && c != '1');
        if (badIn) MESSAGE::Message(MSG_ERROR, 17, in.c_str());
        if (badOut) MESSAGE::Message(MSG_ERROR, 17, out.c_str());
        // The row still counts: missing columns are '-' ('0' for outputs),
        // surplus ones and unknown characters are ignored.
        in.resize(static_cast<size_t>(inputs), '-');
        for (char& c : in)
            if (!IsCubeInputChar(c)) c = '-';
        out.resize(static_cast<size_t>(outputs), '0');
        for (char& c : out)
            if (c != '1') c = '0';
        for (int column = 1; column <= inputs; ++column) {
            char& c = in[static_cast<size_t>(column) - 1];
            // Turns the literal to the polarity of its slot: '1' under "a-" becomes '0' when the
            // slot holds "a" active high. '-' and '?' are the same in both polarities.
            if (inputInvert_[static_cast<size_t>(column)] == '0' && (c == '0' || c == '1')) c = c == '0' ? '1' : '0';
        }
        // The maps are passed with their unused element 0 while the strings start at the first
        // column, so column k is map[k] but character k - 1.
        OBEquations->FPLA_AddPT(cover.c_str(), inputMap_.data(), in.c_str(), outputMap_.data(), out.c_str());
        for (int column = 1; column <= inputs; ++column) {
            char c = in[static_cast<size_t>(column) - 1];
            int slot = inputMap_[static_cast<size_t>(column)];
            if ((c != '0' && c != '1') || slot <= 0 || slot >= static_cast<int>(ILBUse.size())) continue;
            char& use = ILBUse[static_cast<size_t>(slot)];
            // The first literal is noted as it is, and the opposite one later makes it 'B', used
            // both ways. A '1' in one row and a '0' in the next give 'B', which then stays. This
            // runs after the swap above, so the record follows the polarity of the slot.
            if (use == '-' || use == '?')
                use = c;
            else if (use != c)
                use = 'B';
        }
    }
}

void PLA_IN::ConsistencyChecks() {
    MESSAGE::Trace("PLA_IN::ConsistencyChecks");
    // Up to here the counts were the columns of the last section; from here on they are the slots
    // filled over all sections. Sections of 3 and 2 inputs that share one give 4.
    ILBCount = distinctInputs_;
    OBCount = distinctOutputs_;
    OutputSlotCount = OBCount;
    for (int i = 1; OBEquations && i <= OBCount; ++i) {
        Equation* e = OBEquations->GetEquation(i);
        if (!e) continue;
        // An output without terms gets one term of length 0, the constant 0 that DisplayPT shows
        // as GND, so that no equation is left empty before the fold.
        if (e->GetPTcount() == 0) e->AddPT(NewIntList(0), 1, 1);
        // The fold hands back an equation, which must be stored in the slot again.
        OBEquations->SetEquation(i, ALGEBRA::FoldOffCover(e));
    }
    if (!::VirtualList) return;
    // A virtual name must not be a pin or node as well, so one that also stands in those lists is
    // reported.
    for (SignalNode* n = ::VirtualList->GetNextNode(nullptr); n; n = ::VirtualList->GetNextNode(n)) {
        const char* name = ::VirtualList->GetNodeName(n);
        bool placed = (PinNodeList && PinNodeList->FindSignal(name, 0)) ||
                      (FloatPinList && FloatPinList->FindSignal(name)) ||
                      (FloatNodeList && FloatNodeList->FindSignal(name));
        if (placed) MESSAGE::Message(MSG_ERROR, 15, name);
    }
}

// Three things can each turn the sign: the polarity of the input slot, an active low pin or node,
// and a negative literal. Literal -3 for an active high input "a" on an active high pin gives "/a"
// and its suffix; on an active low pin the two turns cancel and the slash is gone.
std::string PLA_IN::LiteralText(int literal) {
    int input = std::abs(literal);
    const char* name = ILBList ? ILBList->GetSignalName(input) : nullptr;
    std::string shown = name ? name : "";
    int polarity = ILBList ? ILBList->GetSignalPolarity(input) : 1;
    if (GetPinNodePolarity(shown.c_str()) == 0) polarity = InvertPolarity(polarity);
    if (literal < 0) polarity = InvertPolarity(polarity);
    return std::string(polarity == 0 ? "/" : "") + shown + LogicTypeSuffix(ILBList ? ILBList->GetSignalType(input) : 0);
}

// A term is an array whose element 0 is the number of literals, followed by that many signed input
// numbers. A negative length is the constant 1 and a length of 0 the constant 0.
void PLA_IN::DisplayPT(const int* term) {
    MESSAGE::Trace("PLA_IN::DisplayPT");
    if (!term) {
        MESSAGE::Message(MSG_REPORT, 0, "NULL\n");
        return;
    }
    if (term[0] < 0) {
        MESSAGE::Message(MSG_REPORT, 0, "VCC\n");
        return;
    }
    if (term[0] == 0) {
        MESSAGE::Message(MSG_REPORT, 0, "GND\n");
        return;
    }
    const int kWidth = 75;
    std::string line;
    for (int k = 1; k <= term[0]; ++k) {
        std::string item = LiteralText(term[k]) + " ";
        // Added before the width test, so a broken line ends with the star and the next begins
        // with a literal.
        if (k > 1) line += "* ";
        // The first literal is never moved to a new line, so even an overlong name cannot cause an
        // empty one.
        if (k > 1 && static_cast<int>(line.size() + item.size()) > kWidth) {
            MESSAGE::Message(MSG_REPORT, 0, line.c_str(), "\n");
            line = "        ";
        }
        line += item;
    }
    MESSAGE::Message(MSG_REPORT, 0, line.c_str(), "\n");
}
