/*
 * Looks up one device's section in the options file and turns its head into the globals that size
 * the pin and node list. ExtractDeviceInfo drives this: it suspends the input being read, opens
 * the options file, lets FindDeviceSection place the reader and read the counts, then scans the
 * options from FirstOptionWord on for two switches. These steps share one ReadFile position, so
 * each starts where the one before stopped. The keyword table serves FindDeviceOption and takes no
 * part in that scan.
 */
#include "plamodel/device_options.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "plamodel/design_tables.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"

const char* const DeviceOptionsFileName = "pld.opt";
int SwapAparOnAL = 0;
int TogglesAsWritten = 0;

namespace {

// The last field picks the comparison in FindDeviceOption: "swap_apar_on_al" finds its entry,
// while "package" finds none because PACKAGE must match exactly.
const DeviceOptionKeyword option_table[] = {
    {"OUTPUT", OPTION_CLASS_WORD, false},
    {"XOR", OPTION_CLASS_WORD, false},
    {"AR", OPTION_CLASS_WORD, false},
    {"AP", OPTION_CLASS_WORD, false},
    {"CLK", OPTION_CLASS_WORD, false},
    {"OE", OPTION_CLASS_WORD, false},
    {"DT-OPT_ALL", OPTION_NO_VALUE, false},
    {"T_REGISTER", OPTION_NO_VALUE, false},
    {"+QFB&PolarityAfterReg", OPTION_NO_VALUE, false},
    {"-QFB&PolarityAfterReg", OPTION_NO_VALUE, false},
    {"QBAR_REG_FB", OPTION_NO_VALUE, false},
    {"ACTIVE_HIGH_OUTPUTS", OPTION_NO_VALUE, false},
    {"MIN_XOR_PT_COUNT", OPTION_INTEGER, false},
    {"MAX_XOR_PT_COUNT", OPTION_INTEGER, false},
    {"USE_EXPANDERS", OPTION_INTEGER, false},
    {"USE_INPUT_REGISTERS", OPTION_NO_VALUE, false},
    {"IREG_SUPPORT_PRESET+RESET", OPTION_NO_VALUE, false},
    {"KEEP_LATCHES", OPTION_NO_VALUE, false},
    {"LATCH_TRANSPARENT_WHEN", OPTION_ZERO_OR_ONE, false},
    {"BUILD_XOR", OPTION_NO_VALUE, false},
    {"FACTOR_EQN", OPTION_NO_VALUE, false},
    {"SWOP_PST_RST", OPTION_NO_VALUE, true},
    {"SINGLE_LAB_CLOCK", OPTION_NO_VALUE, true},
    {"SWAP_APAR_ON_AL", OPTION_NO_VALUE, true},
    {"ZERO_APAR_ON_IREG", OPTION_NO_VALUE, true},
    {"PST_RST=SPAR", OPTION_NO_VALUE, true},
    {"Block_PST_RST", OPTION_THREE_INTEGERS, true},
    {"SIMPLE_SUM_SPLIT", OPTION_INTEGER, false},
    {"DEFAULT_PACKAGE", OPTION_WORD, false},
    {"PACKAGE", OPTION_TWO_WORDS, false},
    {"USE_FEEDBACK_REGISTERS", OPTION_NO_VALUE, false},
    {"REG_WITHOUT_QFB", OPTION_INTEGER_LIST, false},
    {"OREG_IREG", OPTION_INTEGER_LIST, false},
    {"SOFT_NoCombinatorial", OPTION_NO_VALUE, false},
    {"NO_PinNodeWire", OPTION_NO_VALUE, false},
    {"PROM_Device", OPTION_NO_VALUE, false},
    {"INTERNAL_CMB_FB", OPTION_NO_VALUE, false},
    {"ASYNCH_CLOCKS", OPTION_NO_VALUE, false},
    {"PINXREF", OPTION_PIN_TABLE, false},
};

// The position is the class number OptionClassWord returns, so the order must stay; its loop bound
// of 5 has to follow the length.
const char* const class_words[] = {"OPT_NO_CHANGE", "OPT_ACTIVE_LOW", "OPT_ACTIVE_HIGH", "OPT_BEST", "NO_OPT"};

}  // namespace

const DeviceOptionKeyword* FindDeviceOption(const char* keyword) {
    if (!keyword) return nullptr;
    for (const DeviceOptionKeyword& k : option_table) {
        if (k.caseBlind ? strcasecmp(k.keyword, keyword) == 0 : std::string(k.keyword) == keyword) return &k;
    }
    return nullptr;
}

int OptionClassWord(const char* word) {
    if (!word) return -1;
    for (int i = 0; i < 5; ++i)
        if (strcasecmp(class_words[i], word) == 0) return i;
    return -1;
}

int FindDeviceSection(const char* device, int* pins, int* nodes) {
    if (!ReadFile::FindSection(device)) return 0;
    // A damaged head (a negative count, or one beyond what the tables of the
    // readers hold) makes the section unusable rather than the lists sized by it.
    const long long kMaxHeadCount = 65535;
    bool usable = true;
    std::string word;
    // Pins come before nodes, as in the file. A null pointer is passed over without consuming a
    // word, so nodes given without pins would receive the pin count.
    for (int* count : {pins, nodes}) {
        if (!count) continue;
        int number = 0;
        // At the end of the file GetWord fails, Number is not called, and the count becomes 0 with
        // the section still usable.
        if (ReadFile::GetWord(word) && !ReadFile::Number(word, device, number)) {
            usable = false;
            *count = 0;
            continue;
        }
        long long value = number;
        // 65535 passes; -1 and 65536 are rejected.
        if (value < 0 || value > kMaxHeadCount) {
            // Reports only the first bad count; after a failure on pins, a bad node count is
            // zeroed without a second message.
            if (usable)
                MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, (std::string("pld.opt ") + device).c_str(),
                                       static_cast<int>(kMaxHeadCount));
            usable = false;
            value = 0;
        }
        *count = static_cast<int>(value);
    }
    // A rejected head gives the same 0 as a missing section, so ExtractDeviceInfo answers both
    // with error 16.
    return usable ? 1 : 0;
}

int FirstOptionWord(std::string& word) {
    // Word by word rather than to the next '!' anywhere: a section without
    // options must not take the options of the section after it.
    while (ReadFile::GetWord(word)) {
        if (word[0] == '!') return 1;
        if (word[0] == '$') return 0;
    }
    return 0;
}

void ExtractDeviceInfo(int& pinLimit) {
    MESSAGE::Trace("ExtractDeviceInfo");
    // Once a section has set PinCount, later calls do nothing; the fallbacks leave 9999, so the
    // next call tries again.
    if (PinCount != 9999) return;
    if (DeviceName.empty()) {
        if (MaxPinNode == 0) MESSAGE::Message(MSG_ERROR, 19);
        PinCount = MaxPinNode = pinLimit = 9999;
        // One slot more than the highest number, so that 9999 itself is a valid index.
        if (!PinNodeList) PinNodeList = new IndexedSignalList(10000);
        return;
    }
    // The reader must be suspended before Open and resumed after Close, or the input file's
    // position would be lost.
    ReaderBookmark bookmark = ReadFile::SuspendFile();
    std::string path = ReadFile::FindDataPath(DeviceOptionsFileName) + DeviceOptionsFileName;
    int pins = 0, nodes = 0;
    bool found = false;
    if (ReadFile::Open(path.c_str(), 0) != 0) {
        ReadFile::CheckRevision(path.c_str());
        found = FindDeviceSection(DeviceName.c_str(), &pins, &nodes) != 0;
    }
    if (found) {
        PinCount = pins;
        pinLimit = PinCount;
        // Nodes are numbered on from the pins: 44 pins and 64 nodes give 108, and a list of 109
        // slots.
        MaxPinNode = pins + nodes;
        std::string word;
        if (FirstOptionWord(word)) {
            while (word == "!") {
                std::string keyword;
                if (!ReadFile::GetWord(keyword)) break;
                // This switch needs eqtune and ignores case; the toggle keywords below count in
                // either program but must match exactly.
                if (IsEqtune() && strcasecmp(keyword.c_str(), "SWAP_APAR_ON_AL") == 0) SwapAparOnAL = 1;
                if (keyword == "+QFB&PolarityAfterReg" || keyword == "-QFB&PolarityAfterReg") TogglesAsWritten = 1;
                ReadFile::SkipTo(0, 0);
                if (!ReadFile::GetWord(word)) break;
            }
        }
    } else {
        MESSAGE::Message(MSG_ERROR, 16, DeviceName.c_str());
    }
    ReadFile::Close();
    ReadFile::ResumeFile(bookmark, CurrentInputFile.c_str());
    if (!found) PinCount = MaxPinNode = pinLimit = 9999;
    // A list made earlier (a header line before the device was known) keeps
    // the signals placed in it and grows when the device needs more slots.
    if (!PinNodeList)
        PinNodeList = new IndexedSignalList(MaxPinNode + 1);
    else if (PinNodeList->GetSize() < MaxPinNode + 1)
        PinNodeList->IncreaseSize(MaxPinNode + 1 - PinNodeList->GetSize());
}
