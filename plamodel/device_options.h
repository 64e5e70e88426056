// pld.opt, the device options file: per device its pin and node counts, the
// optimizer options and the package pin tables (PINXREF).
//
// Layout: the first line holds the revision mark "(V3.22)". A device section
// begins with a word that starts with '$', then the device name (case
// ignored), the pin count and the node count; pins are numbered 1 to the pin
// count, nodes follow. Option lines come next, each the word "!", a keyword,
// its values and the word ";". A '$' word followed by "!EOF!" ends the
// sections. Lines whose first word begins with '"' are comments for the
// option readers of the optimizer passes.
#pragma once

#include <string>

extern const char* const DeviceOptionsFileName;  // "pld.opt"

// The values an option keyword takes before its ";".
enum DeviceOptionForm {
    OPTION_NO_VALUE,     // none
    OPTION_CLASS_WORD,   // OPT_NO_CHANGE, OPT_ACTIVE_LOW, OPT_ACTIVE_HIGH, OPT_BEST or NO_OPT
    OPTION_INTEGER,      // one integer
    OPTION_ZERO_OR_ONE,  // 0 or 1
    OPTION_THREE_INTEGERS,
    OPTION_WORD,  // one word
    OPTION_TWO_WORDS,
    OPTION_INTEGER_LIST,  // a count n, n integers
    OPTION_PIN_TABLE      // package, pin count, report type, entries number:label
};

struct DeviceOptionKeyword {
    const char* keyword;
    DeviceOptionForm form;
    bool caseBlind;  // compared without regard to case (six keywords)
};

// The keyword's entry of the option table, or null for an unknown keyword.
const DeviceOptionKeyword* FindDeviceOption(const char* keyword);
// The minimization class of a class word (case ignored): 0 OPT_NO_CHANGE,
// 1 OPT_ACTIVE_LOW, 2 OPT_ACTIVE_HIGH, 3 OPT_BEST, 4 NO_OPT; -1 for another.
int OptionClassWord(const char* word);

// With pld.opt open in the reader: skips from section head to section head
// to the one of the device. 1 when found (the pin and node counts read into
// pins and nodes when they are given); 0 at "!EOF!" or the end of the file.
int FindDeviceSection(const char* device, int* pins, int* nodes);

// With the reader just behind a section head: reads up to the section's
// first option mark. 1 with that word in word; 0 when the next section (a
// word that starts with '$') or the end of the file comes first: the section
// has no options.
int FirstOptionWord(std::string& word);

// The PLA reader's device step, run at each DEVICE, PINS, NODE_PINS, NODES
// or VIRTUAL header keyword while PinCount holds its start value 9999: takes
// PinCount and MaxPinNode from the section of DeviceName, sets pinLimit (the
// reader's pin limit) to PinCount and makes PinNodeList. Without a device
// name error 19; a device without section error 16, and 9999 pins and nodes.
// In eqtune SWAP_APAR_ON_AL among the section's options sets SwapAparOnAL,
// and +QFB&PolarityAfterReg or -QFB&PolarityAfterReg sets TogglesAsWritten.
// The open PLA file is left where it was.
void ExtractDeviceInfo(int& pinLimit);

// The option SWAP_APAR_ON_AL: preset and reset are exchanged on active-low
// outputs (set by the device step and by the pass readers).
extern int SwapAparOnAL;
// The device's T registers toggle where the equation as written is 1,
// whatever the function's polarity (the polarity acts after the register,
// "QFB&PolarityAfterReg"); elsewhere a T function of polarity 0 toggles
// where its equation is 0. The reader turns an active-low name's T function
// by it (devplace's devices are all of the first kind, whatever the
// section says).
extern int TogglesAsWritten;
