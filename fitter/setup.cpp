/*
 * Turns the k82x.fit section of the design's device into the LAB tables and the device-wide lists,
 * and runs the set-up steps up to the rule check. CheckDesignRules drives the sequence:
 * ExtractDeviceInfo opens the file, finds the section and creates one data and one limits object
 * per LAB, then a FitReader fills them statement by statement and checks them at the end. After
 * that the signal lists are adjusted, built into records and checked, each step depending on the
 * ones before. The results are globals shared with later stages, so a new run in the same process
 * needs ResetFitterTables, preceded by ReturnSignalsToFloatList if signals have already been
 * moved.
 */
#include "fitter/setup.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "fitter/partition.h"
#include "fitter/prep.h"
#include "fitter/pt_allocate.h"
#include "fitter/route.h"
#include "fitter/rules_file.h"
#include "plamodel/algebra.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

CountedList PimInputs;
std::vector<int> PimOutputs;
CountedList IregNodes;
std::vector<PtWindow> PtArray;
std::vector<int> NodeNoRange;
int PtAllocReport = 0, BanksDebug = 0, RouteDebug = 0, TimingDebug = 0, FailPartitionDebug = 0;
int HasBuriedMacrocells = 0;

std::vector<CountedList> InputsUsedbyOutputs;
std::vector<CountedList> OutputPTIDs;
std::vector<CountedList> OutputsUsingInputs;
int LastPTID = -1;
STR_LIST* MergedNamePairs = new STR_LIST;

// Names are taken two at a time and only the first of each pair is compared, so asking for a
// merged name gives null. A name left without its partner ends the search.
const char* MergedPartner(const char* name) {
    if (!MergedNamePairs || !name) return nullptr;
    // The search rewinds and advances the list's own cursor, so a caller that is itself walking
    // MergedNamePairs loses its place.
    MergedNamePairs->ResetStringListPtr();
    for (const char* a = MergedNamePairs->GetNext(); a; a = MergedNamePairs->GetNext()) {
        const char* b = MergedNamePairs->GetNext();
        if (!b) break;
        if (SameSignalName(a, name)) return b;
    }
    return nullptr;
}
int FitDebugLevel = 0;
CountedList UsedPinNodes;

const char* const FitterFileName = "k82x.fit";

namespace {

// LABs are lettered A to Z in every report.
const int MaxLabs = 26;
// Serves both as the number of slots in a product-term window and as the number of macrocell
// positions in a LAB; PT_ARRAY and MCELLPOS rely on the two being equal.
const int WindowSlots = 16;
// Slot numbers in a window's use list run from 0 to 79.
const int MatrixSlots = 80;
// The inputs of one interconnect multiplexer; far beyond any device.
const int MaxMuxInputs = 256;

const char* const Procedure = "SETUP::ReadDeviceInfo";

// The reader of one device section: the words of the file, the checks of
// the values, and where the LAB-wide statements go.
class FitReader {
public:
    explicit FitReader(SETUP* setup) : setup_(setup), scratch_(0) {}
    void Run();

private:
    // The end is remembered in atEnd_ because some callers ignore the result; Run tests the flag
    // before it looks at word_ again.
    bool Next() {
        if (!ReadFile::GetWord(word_)) {
            atEnd_ = true;
            return false;
        }
        return true;
    }
    // The next word as a number of the statement; a damaged one is refused
    // (ReadFile::Number) and fails every range check after it unreported.
    int Int() {
        Next();
        int v = 0;
        numberSound_ = ReadFile::Number(word_, keyword_.c_str(), v) != 0;
        return v;
    }
    // The parser hands over a new[] array, which is released here once the CountedList has been
    // built from it.
    static CountedList Take(int* list) {
        CountedList out(list);
        delete[] list;
        return out;
    }
    // The list is read straight from the file and not through word_, which still holds the word
    // before the list afterwards.
    CountedList List(int strict) { return Take(CopyIntList(strict, keyword_.c_str())); }
    std::vector<int> Ranges() {
        Next();
        // One element more than is copied, all zero at first, so the last one stays as the
        // terminator. With MaxPinNode 44 there are 45 elements; 0 to 43 are copied and element 44
        // remains 0.
        std::vector<int> out(static_cast<size_t>(MaxPinNode > 0 ? MaxPinNode : 1) + 1, 0);
        int* parsed = GetSignalList(word_.c_str(), MaxPinNode > 0 ? MaxPinNode : 1, keyword_.c_str());
        for (int i = 0; i < (MaxPinNode > 0 ? MaxPinNode : 1); ++i) out[static_cast<size_t>(i)] = parsed[i];
        delete[] parsed;
        return out;
    }
    // Internal error 1 "Exceeded Array Bounds" naming the file and the keyword.
    static bool Refuse(const std::string& keyword, int max) {
        std::string what = std::string(FitterFileName) + " " + keyword;
        // A bad number already reported is what put a value out of range.
        if (ReadFile::BadNumbers() == 0) MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, what.c_str(), max);
        // False in every case, so that a check can report and fail in one return statement.
        return false;
    }
    // Accepts or rejects a list as a whole, stopping at the first bad entry; an empty list passes.
    // Signed values are judged by magnitude: with MaxPinNode 44, -44 passes and -45 does not.
    bool Positions(const std::string& keyword, const CountedList& list, bool signedValues, bool zeroAllowed) {
        for (int i = 1; i <= list.Count(); ++i) {
            int v = list[i];
            if (signedValues && v < 0) v = -v;
            if (v == 0 && zeroAllowed) continue;
            if (v < 1 || v > MaxPinNode) return Refuse(keyword, MaxPinNode);
        }
        return true;
    }
    bool InRange(const std::string& keyword, int v, int low, int high) {
        // Must come before the range test: a damaged number may leave the initial 0 in v, which
        // many statements would accept. Its message has already been given, so none is added here.
        if (!numberSound_) return false;
        return v >= low && v <= high ? true : Refuse(keyword, high);
    }
    BLK_LIMITS* Lab(const std::string& keyword);
    void Statement(const std::string& keyword);
    void LabStatement(const std::string& keyword, BLK_LIMITS* l);
    void MuxInterconnect(BLK_LIMITS* l);
    void MuxNC(BLK_LIMITS* l);
    void PtArrayStatement();
    void CheckLabs();

    SETUP* setup_;
    std::string word_;
    std::string keyword_;  // of the statement being read, for messages
    // Describes the number read last. Statement sets it to true first, so values that come from
    // List, which does not touch the flag, are not failed because of an earlier statement.
    bool numberSound_ = true;
    bool atEnd_ = false;
    // The LAB that LAB-wide statements apply to, from one LAB statement to the next; 0 means none.
    int lab_ = 0;
    // LAB-wide values read outside any LAB go here, so that reading stays in step.
    BLK_LIMITS scratch_;
};

// Each statement is a mark, "!" or "#", a keyword and its values. Statement has to consume exactly
// those values, since the loop stops at the first word that is not a mark where one is due.
void FitReader::Run() {
    Next();
    while (!atEnd_ && (word_[0] == '"' || word_[0] == '$')) {
        ReadFile::SkipTo(0, 0);
        Next();
    }
    while (!atEnd_ && (word_ == "!" || word_ == "#")) {
        if (!Next()) break;
        // A copy is needed because reading the values overwrites word_, while the keyword is still
        // compared and reported.
        std::string keyword = word_;
        Statement(keyword);
        if (!Next()) break;
        // The ";" is optional here because MUX_INTERCONNECT and MUX_NC read their closing word
        // themselves; for them word_ is already the word after it.
        if (word_ == ";" && !Next()) break;
        while (word_[0] == '"') {
            ReadFile::SkipTo(0, 0);
            if (!Next()) break;
        }
    }
    // Reached from every break as well, so a section that stops early is still checked for
    // completeness.
    CheckLabs();
}

BLK_LIMITS* FitReader::Lab(const std::string& keyword) {
    if (lab_ >= 1 && lab_ <= LabCount) return LabLimits[static_cast<size_t>(lab_)];
    MESSAGE::Message(MSG_INTERNAL_ERROR, 0, keyword.c_str(), Procedure, "");
    // The caller still gets an object to fill, so the statement's values are consumed and the next
    // mark is found where it is expected.
    return &scratch_;
}

void FitReader::Statement(const std::string& k) {
    keyword_ = k;
    numberSound_ = true;
    if (k == "LOGICPT") {
        CountedList v = List(1);
        // One entry per pin or node is required; with any other count the previous LogicPTList
        // stays in place.
        if (v.Count() != MaxPinNode) {
            Refuse(k, MaxPinNode);
            return;
        }
        LogicPTList = v;
    } else if (k == "ROUTE_MATRIX" || k == "PT_ALLOCATE") {
    } else if (k == "IREG_NODES") {
        CountedList v = List(1);
        if (Positions(k, v, false, false)) IregNodes = v;
    } else if (k == "PIM_INPUTS") {
        CountedList v = List(1);
        if (Positions(k, v, true, false)) PimInputs = v;
    } else if (k == "PIM_OUTPUTS") {
        PimOutputs = Ranges();
    } else if (!strcasecmp(k.c_str(), "NODE_NO_RANGE")) {
        NodeNoRange = Ranges();
    } else if (k == "PT_ARRAY") {
        PtArrayStatement();
    } else if (k == "LAB") {
        lab_ = Int();
        // Falling back to 0 sends the statements that follow to scratch_ and not into the LAB
        // selected before.
        if (!InRange(k, lab_, 1, LabCount)) lab_ = 0;
    } else if (k == "ShowMapPTALLOC") {
        PtAllocReport = 1;
    } else if (k == "ShowDbgPTALLOC") {
        PtAllocReport = -1;
    } else if (k == "ShowDbgBANKS") {
        BanksDebug = -1;
    } else if (k == "ShowDbgROUTE") {
        RouteDebug = -1;
    } else if (k == "ShowDbgTIMING") {
        TimingDebug = -1;
    } else if (k == "ShowDbgFAILPARTITION") {
        FailPartitionDebug = -1;
    } else if (k == "IO_MC#" || k == "BURIED_MC#" || k == "BANK_AP#" || k == "BANK_AR#" || k == "BANK_OE#" ||
               k == "CLOCKS#" || k == "PIM#" || k == "INP_TO_LAB#" || k == "PIM_IN_SRC#" || k == "MUX_INTERCONNECT" ||
               k == "MUX_NC" || k == "PINXREF" || k == "PT" || k == "PINOUT" || k == "CELL" || k == "FB2_IO" ||
               k == "NODE_IO" || k == "MCELLPOS") {
        LabStatement(k, Lab(k));
    } else {
        // Nothing is read for it: its first value word ends the section.
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, k.c_str(), Procedure, "");
    }
}

// Values are read completely before they are checked, which keeps the reader in step after a
// refusal. A refused number or list leaves the LAB's field as it was; the multiplexer tables are
// instead emptied first.
void FitReader::LabStatement(const std::string& k, BLK_LIMITS* l) {
    if (k == "IO_MC#") {
        int v = Int();
        if (InRange(k, v, 0, WindowSlots)) l->ioMacrocells = v;
    } else if (k == "BURIED_MC#") {
        int v = Int();
        if (InRange(k, v, 0, WindowSlots)) l->buriedMacrocells = v;
        // One LAB with a nonzero number is enough; a later LAB with 0 does not clear the flag.
        if (v) HasBuriedMacrocells = 1;
    } else if (k == "BANK_AP#" || k == "BANK_AR#") {
        int bank = Int();
        int node = Int();
        // Banks count from 0 and nodes from 1. Neither field is stored unless both values pass, so
        // a bank is not left paired with an old node.
        if (!InRange(k, bank, 0, BankCount - 1) || !InRange(k, node, 1, MaxPinNode)) return;
        (k == "BANK_AP#" ? l->apBank : l->arBank) = bank;
        (k == "BANK_AP#" ? l->apNode : l->arNode) = node;
    } else if (k == "BANK_OE#") {
        CountedList v = List(1);
        if (v.Count() != 4) {
            Refuse(k, 4);
            return;
        }
        for (int i = 1; i <= 4; ++i)
            if (!InRange(k, v[i], 0, BankCount - 1)) return;
        l->oeBanks = v;
    } else if (k == "CLOCKS#") {
        CountedList v = List(1);
        if (Positions(k, v, false, false)) l->clockPins = v;
    } else if (k == "PIM#") {
        CountedList v = List(1);
        if (!Positions(k, v, false, false)) return;
        l->pimList = v;
        // Kept equal to the length of pimList; both change together or not at all.
        l->pimCount = v.Count();
    } else if (k == "INP_TO_LAB#") {
        int v = Int();
        if (InRange(k, v, 0, MaxPinNode)) l->inputLimit = v;
    } else if (k == "PIM_IN_SRC#") {
        int v = Int();
        if (InRange(k, v, 0, MaxMuxInputs)) l->pimSources = v;
    } else if (k == "MUX_INTERCONNECT") {
        MuxInterconnect(l);
    } else if (k == "MUX_NC") {
        MuxNC(l);
    } else if (k == "PINXREF") {
        CountedList v = List(1);
        if (!Positions(k, v, false, false)) return;
        l->pinList = v;
        l->pinCount = v.Count();
    } else if (k == "PT") {
        CountedList v = List(1);
        // Entries may be negative but not 0, unlike PINOUT below, where 0 is accepted too.
        if (Positions(k, v, true, false)) l->ptList = v;
    } else if (k == "PINOUT") {
        CountedList v = List(1);
        if (Positions(k, v, true, true)) l->pinout = v;
    } else if (k == "CELL") {
        // The LAB owns its word list, so a repeated CELL statement has to release the earlier one.
        // The number of words is compared with pinCount only in CheckLabs, which lets CELL stand
        // before PINXREF.
        delete l->cellTypes;
        l->cellTypes = CopyWordList();
    } else if (k == "FB2_IO") {
        CountedList v = List(1);
        if (Positions(k, v, false, false)) l->fb2IO = v;
    } else if (k == "NODE_IO") {
        CountedList v = List(1);
        if (Positions(k, v, false, false)) l->nodeIO = v;
    } else if (k == "MCELLPOS") {
        CountedList v = List(1);
        if (v.Count() != WindowSlots) {
            Refuse(k, WindowSlots);
            return;
        }
        if (!Positions(k, v, false, false)) return;
        l->macrocellPositions = v;
        // The halves are built by appending, so a repeated MCELLPOS would otherwise grow them
        // beyond 8 entries. Entries 1 to 8 go to the low half and 9 to 16 to the high half.
        l->lowMacrocells.Clear();
        l->highMacrocells.Clear();
        for (int i = 1; i <= 8; ++i) l->lowMacrocells.Append(v[i]);
        for (int i = 9; i <= 16; ++i) l->highMacrocells.Append(v[i]);
    }
}

// "->" and a raw list per PIM input, in PIM_INPUTS order; the first other
// word ends the statement.
void FitReader::MuxInterconnect(BLK_LIMITS* l) {
    // PIM_INPUTS must come earlier in the section, since its length sizes the table. Without it
    // the length is 0 and the first "->" is already refused.
    int inputs = PimInputs.Count();
    l->muxInterconnect.assign(static_cast<size_t>(inputs) + 1, CountedList());
    int slot = 0;
    bool refused = false;
    while (Next() && word_ == "->") {
        CountedList v = List(0);
        // Surplus lists are still read, to stay in step, but dropped with a single message. With 2
        // inputs and 4 arrows, lists 3 and 4 are discarded and reported once.
        if (++slot > inputs) {
            if (!refused) Refuse("MUX_INTERCONNECT", inputs);
            refused = true;
            continue;
        }
        if (Positions("MUX_INTERCONNECT", v, false, false)) l->muxInterconnect[static_cast<size_t>(slot)] = v;
    }
}

// n, then entries "slot word list" up to ";": slot k holds the PIM outputs
// whose multiplexer has no connection at input k.
void FitReader::MuxNC(BLK_LIMITS* l) {
    int n = Int();
    // n is the highest slot number, not a count: n = 3 makes four lists, slots 0 to 3. The upper
    // limit of 255 therefore gives at most 256 lists.
    bool valid = InRange("MUX_NC", n, 0, MaxMuxInputs - 1);
    l->muxNC.clear();
    if (valid) l->muxNC.assign(static_cast<size_t>(n) + 1, CountedList());
    while (Next() && word_ != ";") {
        int slot = 0;
        // The loop condition has already read the slot word, so Int(), which would fetch another,
        // cannot be used. The flag is set by hand for InRange to see.
        numberSound_ = ReadFile::Number(word_, "MUX_NC", slot) != 0;
        Next();  // the word between slot and list is not examined
        CountedList v = List(0);
        // After a bad n the entries are still consumed up to the ";" but none is stored.
        if (!valid) continue;
        if (!InRange("MUX_NC", slot, 0, n) || !Positions("MUX_NC", v, false, false)) continue;
        l->muxNC[static_cast<size_t>(slot)] = v;
    }
}

void FitReader::PtArrayStatement() {
    int k = Int();
    if (!numberSound_) return;  // refused; the lists are not read, as below
    if (k < 0 || k >= WindowSlots) {
        // The lists are not read: the section ends at the first of them.
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, word_.c_str(), Procedure, "");
        return;
    }
    // All 16 windows are created empty at the first statement, so they can arrive in any order and
    // CheckLabs can recognize one that was not given by its empty use list.
    if (PtArray.empty()) PtArray.assign(WindowSlots, PtWindow());
    PtWindow w;
    // All three lists are read before any is checked, and the window is stored only when
    // everything passes; a refused statement leaves window k unchanged.
    w.use = List(1);
    w.shareUp = List(1);
    w.shareDown = List(1);
    for (const CountedList* list : {&w.use, &w.shareUp, &w.shareDown}) {
        if (list->Count() != WindowSlots) {
            Refuse("PT_ARRAY", WindowSlots);
            return;
        }
    }
    for (int i = 1; i <= WindowSlots; ++i) {
        if (!InRange("PT_ARRAY", w.use[i], 0, MatrixSlots - 1) ||
            !InRange("PT_ARRAY", w.shareUp[i], 0, WindowSlots - 1) ||
            !InRange("PT_ARRAY", w.shareDown[i], 0, WindowSlots - 1))
            return;
    }
    PtArray[static_cast<size_t>(k)] = w;
}

// What the later stages take for granted of every LAB.
void FitReader::CheckLabs() {
    for (int n = 1; n <= LabCount; ++n) {
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
        if (l->macrocellPositions.Count() != WindowSlots) Refuse("MCELLPOS", WindowSlots);
        if (l->oeBanks.Count() != 4) Refuse("BANK_OE#", 4);
        // A LAB without a CELL statement is accepted; only a list that is present must have one
        // word per pin.
        if (l->cellTypes) {
            int words = 0;
            l->cellTypes->ResetStringListPtr();
            while (l->cellTypes->GetNext()) ++words;
            if (words != l->pinCount) Refuse("CELL", l->pinCount);
        }
        // The two lists are matched by position in DeviceNodePinPairs, so they must be equally
        // long.
        if (l->nodeIO.Count() != l->fb2IO.Count()) Refuse("NODE_IO", l->fb2IO.Count());
    }
    for (const PtWindow& w : PtArray) {
        // A device without any PT_ARRAY statement passes, as PtArray is then empty. After one such
        // statement all 16 windows are required; the first gap is reported and ends the check.
        if (w.use.Count() != WindowSlots) {
            Refuse("PT_ARRAY", WindowSlots);
            break;
        }
    }
}

// Element 0 of both tables is null, which delete ignores. Pointers to LAB objects kept elsewhere
// are invalid afterwards.
void DeleteLabTables() {
    for (BLK_DATA* d : LabData) delete d;
    for (BLK_LIMITS* l : LabLimits) delete l;
    LabData.clear();
    LabLimits.clear();
    LabCount = 0;
}

}  // namespace

// Constructing a SETUP also empties the global UsedPinNodes, so a second object made during a run
// would wipe the list.
SETUP::SETUP() : BLK_DATA(0) { UsedPinNodes.Clear(); }

SETUP::~SETUP() = default;

void SETUP::ExtractDeviceInfo() {
    MESSAGE::Trace("SETUP::ExtractDeviceInfo");
    word = ReadFile::FindDataPath(FitterFileName) + FitterFileName;
    // A separate copy, because word is reused for the words read from the file while the path is
    // still needed.
    std::string path = word;
    if (ReadFile::Open(path.c_str(), 0) == 0) return;
    ReadFile::CheckRevision(path.c_str());
    if (!ReadFile::FindSection(DeviceName.c_str())) {
        // The device passed pld.opt but has no logic blocks here.
        MESSAGE::Message(MSG_ERROR, 30, DeviceName.c_str());
        ReadFile::Close();
        return;
    }
    int labs = 0;
    // Only a word that is present but not a number stops here. If no word can be read, labs stays
    // 0 and the range check below refuses it.
    if (ReadFile::GetWord(word) && !ReadFile::Number(word, "$DEVICE", labs)) {
        ReadFile::Close();
        return;
    }
    // The old tables go before the count is checked, so a refused count leaves no LABs at all and
    // not those of an earlier device.
    DeleteLabTables();
    if (labs < 1 || labs > MaxLabs) {
        std::string what = std::string(FitterFileName) + " " + DeviceName;
        MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, what.c_str(), MaxLabs);
        ReadFile::Close();
        return;
    }
    LabCount = labs;
    // LABs are numbered from 1, so there is one element more than LABs and element 0 stays null.
    LabData.assign(static_cast<size_t>(labs) + 1, nullptr);
    LabLimits.assign(static_cast<size_t>(labs) + 1, nullptr);
    for (int n = 1; n <= labs; ++n) {
        LabData[static_cast<size_t>(n)] = new BLK_DATA(n);
        LabLimits[static_cast<size_t>(n)] = new BLK_LIMITS(n);
    }
    ReadDeviceInfo(this);
    ReadFile::Close();
}

void ReadDeviceInfo(SETUP* setup) {
    MESSAGE::Trace("ReadDeviceInfo");
    // The LAB objects must exist before any statement is read, as LabStatement writes into them;
    // setup itself may be null here.
    if (LabData.empty()) {
        MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 0, setup ? setup->word.c_str() : "", Procedure, "");
        return;
    }
    FitReader(setup).Run();
}

void SETUP::SetPartitionHeader() {
    MESSAGE::Trace("SETUP::SetPartitionHeader");
    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 33, MESSAGE::GetTime());
    MESSAGE::Message(MSG_REPORT, 7);
    if (!FloatList) MESSAGE::Message(MSG_INFORMATION, 2);
}

std::vector<std::pair<int, int>> DeviceNodePinPairs() {
    std::vector<std::pair<int, int>> pairs;
    // The second bound keeps the index inside the table; with no LABs read the result is empty.
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabLimits.size()); ++n) {
        const BLK_LIMITS* l = LabLimits[static_cast<size_t>(n)];
        // Stops at the shorter list, so an entry without a partner gives no pair: 3 nodes and 2
        // pins give 2 pairs.
        for (int k = 1; k <= l->nodeIO.Count() && k <= l->fb2IO.Count(); ++k)
            pairs.emplace_back(l->nodeIO[k], l->fb2IO[k]);
    }
    return pairs;
}

void SETUP::FixCombNodeFB() {
    MESSAGE::Trace("SETUP::FixCombNodeFB");
    // Works on the input list before it is built into signal records, so those records already
    // carry the new type. If either list is null, nothing is done.
    for (int i = 1; ILBList && OBList && i <= ILBCount; ++i) {
        const char* name = ILBList->GetSignalName(i);
        if (!name || ILBList->GetSignalType(i) != LT_PIN) continue;
        bool combinatorial = OBList->FindSignal(name, LT_COMB) || OBList->FindSignal(name, LT_X1);
        // A name that is a pin keeps its plain input type even when it has a combinatorial output.
        if (combinatorial && isPIN(name) == 0) ILBList->UpdateSignal(i, POLARITY_ANY, LT_CMB);
    }
}

// The preset, reset and output-enable banks of the 82x blocks have no
// polarity fuse: a bank term acts while it is 1. A function written with
// polarity 0 (`q.AP- = s`, `y.OE- = e`) therefore goes into its bank as its
// complement, made here once so that the bank sharing, the rules check and
// the fuse writer all see the term that acts. Copying the equation without
// its polarity put the preset (the output enable) at the wrong level. A
// complement of more than one term is then refused by the bank rule. The
// equation as written stays with the output list, which owns it.
void ActiveHighBankFunctions() {
    auto turn = [](SignalRec* chain) {
        for (SignalRec* r = chain; r; r = r->next) {
            if (!r->FRptr) continue;
            for (int slot : {SLOT_AP, SLOT_AR, SLOT_OE}) {
                LogicRec* l = r->FRptr->LRptr[slot];
                // Left alone are absent functions, those already active high, those without an
                // equation and those with a second XOR operand.
                if (!l || l->LHSpol != 0 || !l->eptr || l->x2ptr) continue;
                // For example, q.AP with polarity 0 and equation s becomes polarity 1 with
                // equation NOT s.
                l->eptr = ALGEBRA::Compl2(l->eptr);
                // Also makes a repeated visit harmless, because the test above then skips the
                // function and it is not complemented twice.
                l->LHSpol = 1;
            }
        }
    };
    // Signals are reached from two places: those fixed on a pin or node, numbered from 1, and the
    // heads of the floating ones.
    for (size_t n = 1; n < PinNodeSRP.size(); ++n) turn(PinNodeSRP[n]);
    for (SignalRec* head : FloatHeads()) turn(head);
}

void CheckDesignRules(SETUP& setup, DRC& drc) {
    // Asked again before each step, so the first step that counts an error makes all later ones
    // fall through to the close.
    auto clean = [] { return MESSAGE::ErrorCount(-1) == 0; };
    if (clean()) setup.ExtractDeviceInfo();
    if (clean()) setup.FixCombNodeFB();
    if (clean()) drc.OpenDRC();
    if (clean()) SignalRec::BuildSTRUCT(ILBList, ILBCount);
    if (clean()) SignalRec::BuildSTRUCT(OBList, OBCount);
    // Needs the records of both lists, and must precede StartDRC so that the rules see the
    // complemented bank terms.
    if (clean()) ActiveHighBankFunctions();
    if (clean()) drc.ProcessPinReserve();
    if (clean()) {
        // The pairs come from the LAB limits, so they can be formed only after ExtractDeviceInfo
        // has succeeded.
        std::vector<std::pair<int, int>> pairs = DeviceNodePinPairs();
        SignalRec::Validate_Merge_PinNode(&pairs, MergedNamePairs);
    }
    if (clean()) drc.StartDRC();
    drc.CloseDRC();
}

// Signals held only by a LAB or by ConstantOutputs must be handed back with
// ReturnSignalsToFloatList before this call; afterwards those holders are gone and the chains can
// no longer be found through them.
void ResetFitterTables() {
    DeleteLabTables();
    // The slots of BankEquations remain, so each is set to null after its equation is released; a
    // second reset then deletes nothing twice.
    for (Equation*& e : BankEquations) {
        delete e;
        e = nullptr;
    }
    UseAllOEBanks = -1;
    PimInputs.Clear();
    PimOutputs.clear();
    IregNodes.Clear();
    PtArray.clear();
    NodeNoRange.clear();
    PtAllocReport = BanksDebug = RouteDebug = TimingDebug = FailPartitionDebug = 0;
    HasBuriedMacrocells = 0;
    InputsUsedbyOutputs.clear();
    OutputPTIDs.clear();
    OutputsUsingInputs.clear();
    LastPTID = -1;
    delete MergedNamePairs;
    // Replaced at once by an empty list, since CheckDesignRules passes the pointer on without
    // testing it.
    MergedNamePairs = new STR_LIST;
    UsedPinNodes.Clear();
    // The table owns its literal arrays, so they are released one by one before the table is
    // cleared.
    for (int* t : UniquePTs) delete[] t;
    UniquePTs.clear();
    DeleteFloatList(ConstantOutputs);
    ConstantOutputs = nullptr;
    GroupAssignedCount = 0;
    APARCombinations = 0;
    delete CheckAllocator;
    CheckAllocator = nullptr;
    ResetPartitionLists();
    SwitchFeedbackToPin = 0;
    FitDebugLevel = 0;
}

void ReturnSignalsToFloatList() {
    // True when the chain can already be reached from a pin, a node or the float list, or is null.
    // FloatList is searched afresh each time, so a chain held by both a LAB and a side list is
    // added once.
    auto floating = [](SignalRec* chain) {
        if (!chain) return true;
        for (SignalRec* fixed : PinNodeSRP)
            if (fixed == chain) return true;
        for (FloatRec* f = FloatList; f; f = f->next)
            if (f->head == chain) return true;
        return false;
    };
    // Only the chain is added to the float list; the LAB's own records are neither unlinked nor
    // released here.
    for (int n = 1; n <= LabCount && n < static_cast<int>(LabData.size()); ++n)
        for (FloatRec* f = LabData[static_cast<size_t>(n)]->AssignedSignals; f; f = f->next)
            if (!floating(f->head)) SignalRec::AddFloatRec(f->head);
    for (FloatRec* list : {ConstantOutputs, InputRegisterSignals, CombinatorialOutputs, DisjointOutputs, NodeSignals,
                           SpecialClockOutputs})
        for (FloatRec* f = list; f; f = f->next)
            if (!floating(f->head)) SignalRec::AddFloatRec(f->head);
}
