/*
 * Translates between a device's pin numbers and the labels used by the chosen package, as given by
 * the matching PINXREF option of the device options file. ReadPinXref rebuilds the table and hands
 * its entries one by one to ReadEntry, which stores a pin label or adds a name to the GND, VCC or
 * NC list. A table is kept only when its closing ";" is reached. While count_ is 0, the lookups
 * fall back to plain pin numbers and the supply tests answer 0.
 */
#include "plamodel/plcxref.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/message.h"
#include "plamodel/read_file.h"

PLCXREF* PinXref = nullptr;

namespace {

// The most pins a PINXREF table may give.
const int kMaxXrefPins = 65535;

bool ParseInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    // strtol sets errno only on failure, so an old value must be cleared first. The end check
    // below then refuses trailing text: "-1" passes, "12x" does not.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool InList(const std::vector<std::string>& list, const char* name) {
    if (!name) return false;
    for (const std::string& s : list)
        if (s == name) return true;
    return false;
}

}  // namespace

// capacity_ bounds each of the three supply name lists, not the pin labels.
PLCXREF::PLCXREF() : count_(0), capacity_(100), reportType_("DEFAULT") {}

void PLCXREF::Clear() {
    count_ = 0;
    reportType_ = "DEFAULT";
    labels_.clear();
    vccNames_.clear();
    gndNames_.clear();
    ncNames_.clear();
}

// Splits at the last colon: "12:A3" sets labels_[12] to "A3", and "0:G1" adds "G1" to gndNames_.
// labels_ must already hold count_ + 1 slots. A repeated pin number overwrites the earlier label.
void PLCXREF::ReadEntry(const std::string& entry) {
    size_t colon = entry.rfind(':');
    if (colon == std::string::npos || colon + 1 == entry.size()) return;  // no label: passed over
    long number;
    if (!ParseInt(entry.substr(0, colon), number)) return;
    std::string label = entry.substr(colon + 1);
    if (number >= 1) {
        // A pin beyond the table would be written past it: refused.
        if (number > count_) {
            MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, ("PINXREF pin " + entry).c_str(), count_);
            return;
        }
        labels_[static_cast<size_t>(number)] = label;
        return;
    }
    std::vector<std::string>* list = number == 0    ? &gndNames_
                                     : number == -1 ? &vccNames_
                                     : number == -2 ? &ncNames_
                                                    : nullptr;
    if (!list) return;
    if (static_cast<int>(list->size()) >= capacity_) {
        const char* which = number == 0 ? "PINXREF GND " : number == -1 ? "PINXREF VCC " : "PINXREF NC ";
        MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, (which + entry).c_str(), capacity_);
        return;
    }
    list->push_back(label);
}

// Without a device or package name it returns before Clear, so an earlier table stays in force.
void PLCXREF::ReadPinXref(int pinCount) {
    MESSAGE::Trace("PLCXREF::ReadPinXref");
    if (DeviceName.empty() || DesignPackage.empty()) return;
    Clear();
    // The caller may be in the middle of its own input file; its position is kept here and
    // restored by ResumeFile on every path below.
    ReaderBookmark bookmark = ReadFile::SuspendFile();
    std::string path = ReadFile::FindDataPath(DeviceOptionsFileName) + DeviceOptionsFileName;
    bool complete = false;
    if (ReadFile::Open(path.c_str(), 0) != 0 && FindDeviceSection(DeviceName.c_str(), nullptr, nullptr)) {
        // Option by option up to the matching PINXREF line; the other options
        // are passed over word by word.
        std::string word, keyword;
        bool match = false;
        bool eof = !FirstOptionWord(word);
        while (!eof) {
            if (!ReadFile::GetWord(keyword)) {
                eof = true;
                break;
            }
            if (keyword != "PINXREF") {
                do {
                    if (!ReadFile::GetWord(word)) eof = true;
                } while (!eof && word[0] != '!' && word[0] != '$');
            } else {
                std::string package, pins, type;
                eof = !ReadFile::GetWord(package);
                if (!eof && strcasecmp(package.c_str(), DesignPackage.c_str()) == 0) {
                    match = true;
                    eof = !ReadFile::GetWord(pins) || !ReadFile::GetWord(type);
                    if (!eof) {
                        long n;
                        // A pin count that is zero, negative or not a number becomes 0, which is
                        // later replaced by pinCount.
                        count_ = ParseInt(pins, n) && n > 0 && n <= INT_MAX ? static_cast<int>(n) : 0;
                        reportType_ = type;
                        // A damaged pin count would size the table by it: the table is refused.
                        if (count_ > kMaxXrefPins) {
                            MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, ("PINXREF " + package + " " + pins).c_str(),
                                                   kMaxXrefPins);
                            // Dropping the match skips the entry loop, so complete stays false and
                            // Clear resets the refused count_.
                            match = false;
                            break;
                        }
                    }
                } else if (!eof) {
                    eof = !ReadFile::GetWord(pins) || !ReadFile::GetWord(type);
                }
                // After a match this is the first entry. For another package it is dropped, and
                // the next word is taken as a keyword, so the skip loop passes over the remaining
                // entries.
                if (!eof) eof = !ReadFile::GetWord(word);
            }
            if (eof || word[0] == '$' || (match && word != "!")) break;
        }
        if (match && !eof) {
            if (count_ == 0) count_ = pinCount > 0 ? pinCount : 0;
            // One extra slot lets pin numbers index directly: 44 pins need 45 strings, with slot 0
            // left empty.
            labels_.assign(static_cast<size_t>(count_) + 1, std::string());
            // The entries, up to ";"; the current word is the first of them.
            for (;;) {
                if (word == ";") {
                    complete = true;
                    break;
                }
                ReadEntry(word);
                if (!ReadFile::GetWord(word)) break;
            }
        }
    }
    ReadFile::Close();
    if (!complete) Clear();
    ReadFile::ResumeFile(bookmark, CurrentInputFile.c_str());
}

int PLCXREF::GetMaxPin() const { return count_ > 0 ? count_ : PinCount; }

// The pointer refers to labels_ or to the shared numberText_, so a later call or a new table can
// invalidate it; copy the text to keep it.
const char* PLCXREF::GetPlcStr(int n) {
    if (count_ > 0 && n >= 0 && n <= PinCount && n <= count_ && !labels_[static_cast<size_t>(n)].empty())
        return labels_[static_cast<size_t>(n)].c_str();
    numberText_ = std::to_string(n);
    return numberText_.c_str();
}

int PLCXREF::GetPlcIdx(const char* label) const {
    if (!label) return 0;
    if (count_ <= 0) return std::atoi(label);
    // Searching downwards makes the highest pin win when several share a label.
    for (int n = count_; n >= 1; --n)
        if (labels_[static_cast<size_t>(n)] == label) return n;
    return 0;
}

int PLCXREF::isVCC(const char* name) const { return count_ > 0 && InList(vccNames_, name) ? 1 : 0; }
int PLCXREF::isGND(const char* name) const { return count_ > 0 && InList(gndNames_, name) ? 1 : 0; }
int PLCXREF::isNC(const char* name) const { return count_ > 0 && InList(ncNames_, name) ? 1 : 0; }
