/*
 * Writes the fuse map of a fitted design as a JEDEC file and ends the run. WriteJedecAndEnd takes
 * one JED object through OpenJED, OutputFuseData and CloseJED in that order, guided by the count
 * of errors. OpenJED looks up the device's fuse count and opens a replacement output. Header
 * fields, fuses and closing sums go through WriteJedecString, which keeps the fuse sum and the
 * transmission sum; in hex output it holds the fuses back until OutputKData writes them as digits.
 */
#include "fitter/output/jed.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fitter/output/end_run.h"
#include "fitter/partition.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/output_file.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

const char* const PhyFileName = "k82x.phy";
const char STX = 2;
const char ETX = 3;

std::string Padded(const std::string& text, size_t width) {
    std::string s = text;
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A name inside a note: '*' would end the field early, STX and ETX would
// break the frame of the transmission.
std::string NoteSafe(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '*' || c == STX || c == ETX) c = '_';
    return s;
}

bool CommandGiven(const char* text) {
    for (int k = 0; k < CommandCount && k < static_cast<int>(CommandTable.size()); ++k)
        if (!strcasecmp(CommandTable[static_cast<size_t>(k)].c_str(), text)) return true;
    return false;
}

SignalRec* ChainAt(int n) {
    if (n < 0 || n >= static_cast<int>(PinNodeSRP.size())) return nullptr;
    return PinNodeSRP[static_cast<size_t>(n)];
}

std::string Label(int n) {
    if (PinXref) return PinXref->GetPlcStr(n);
    return std::to_string(n);
}

}  // namespace

// One zero digit is there from the start, because UpdateKData sets bits in the current digit
// before it grows the vector.
JED::JED() : SignalRec(nullptr, 0) {
    rowWidth = PtColumns ? IntListCount(PtColumns) : 0;
    kData.assign(1, 0);
}

JED::~JED() {
    for (Equation* e : owned_) delete e;
}

Equation* JED::Own(Equation* e) {
    owned_.push_back(e);
    return e;
}

// ---------------------------------------------------------------- the writer
void JED::WriteJED(const std::string& text) { WriteOutputLine(text.c_str()); }

// Fuse data must pass FusesFit first, and a refused run is dropped before it touches a sum or the
// file. Counting and holding stop at the first newline. A caller that passes etxSent non-zero
// keeps the whole string out of the transmission sum.
void JED::WriteJedecString(const std::string& text, int kind, int etxSent, int lineEnd) {
    std::string line = text;
    bool held = hexOutput && kind == FUSE_DATA;
    size_t end = line.find('\n');
    if (end == std::string::npos) end = line.size();
    if (kind == FUSE_DATA) {
        if (!FusesFit(static_cast<long long>(end))) return;
        rowFuses += static_cast<long long>(end);
    }
    for (size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        // Tested before the ETX check below, so ETX itself is still added and what follows it is
        // not. Held fuses are left out because their hex digits are added when OutputKData sends
        // them as text.
        if (!etxSent && !held) transChecksum += c;
        if (c == static_cast<unsigned char>(ETX)) etxSent = 1;
        if (kind == FUSE_DATA) {
            // A set fuse weighs 1, 2, 4 and so on up to 128 by its place in a group of eight, and
            // the place carries over between calls. Starting at place 0, the fuses 10100000 add 1
            // + 4 = 5.
            if (c == '1') fuseChecksum += 1 << fuseWeightPos;
            fuseWeightPos = (fuseWeightPos + 1) & 7;
            fuseChecksum &= 0xFFFF;
        }
    }
    if (held) {
        UpdateKData(line.substr(0, end));
    } else {
        if (lineEnd == LINE_END) {
            line += '\n';
            // CR LF as stored on disk.
            if (!etxSent) transChecksum += '\r' + '\n';
        }
        WriteJED(line);
    }
    transChecksum &= 0xFFFF;
}

// Says whether n more fuses stay inside the device. With 100 fuses, rowStart 90 and rowFuses 5, a
// run of 5 fits, while a run of 6 is refused and reported as fuse 100 against the limit 99. After
// one refusal the rest is refused without a further message.
bool JED::FusesFit(long long n) {
    if (fusesRefused) return false;
    if (rowStart + rowFuses + n <= fuseCount) return true;
    // A damaged row count or address in the description would write past the
    // device's fuses, without end for a count near the int range.
    fusesRefused = true;
    std::string where = phyPath + " line " + std::to_string(ReadFile::LineNumber()) + ", fuse " +
                        std::to_string(rowStart + rowFuses + n - 1);
    MESSAGE::MessageStrInt(MSG_INTERNAL_ERROR, 1, where.c_str(), static_cast<int>(fuseCount) - 1);
    return false;
}

// Packs four fuses to a hex digit, the first in the highest bit: 1010 sets 8 and 2 and gives A.
// kDigit and kBit keep the place between calls, so a row may arrive in pieces.
void JED::UpdateKData(const std::string& fuses) {
    for (char c : fuses) {
        if (c == '1') kData[static_cast<size_t>(kDigit)] |= static_cast<unsigned char>(1u << (3 - kBit));
        if (++kBit == 4) {
            kBit = 0;
            ++kDigit;
            // Our form: the row grows as needed instead of a fixed room.
            if (static_cast<size_t>(kDigit) >= kData.size()) kData.push_back(0);
            // The vector keeps its size between rows, so a digit reached again still holds bits of
            // an earlier row. New bits are ORed in, hence the clearing; OutputKData does the same
            // for the first digit.
            kData[static_cast<size_t>(kDigit)] = 0;
        }
    }
}

void JED::OutputKData() {
    if (!hexOutput) return;
    // An incomplete last digit counts too, with its missing low bits left 0: the six fuses 110110
    // go out as D8.
    int digits = kDigit + (kBit ? 1 : 0);
    if (digits == 0) return;
    std::string line;
    int lineFuses = 0;
    int saved = hexOutput;
    hexOutput = 0;  // the digits are text now
    for (int d = 0; d < digits; ++d) {
        // The width is counted in fuses, four to a digit, and tested before a digit is added: with
        // a width of 10 a line closes after three digits, at 12. A width of 0 puts the digits on
        // one line.
        if (!line.empty() && rowWidth > 0 && lineFuses >= rowWidth) {
            WriteJedecString(line, TEXT, 0, LINE_END);
            line.clear();
            lineFuses = 0;
        }
        char digit[4];
        std::snprintf(digit, sizeof digit, "%01X", kData[static_cast<size_t>(d)] & 15);
        line += digit;
        lineFuses += 4;
    }
    if (!line.empty()) WriteJedecString(line, TEXT, 0, LINE_END);
    hexOutput = saved;
    kDigit = 0;
    kBit = 0;
    kData[0] = 0;
}

// Ends the row's field with a star, adds the note as a field of its own and then an empty line. A
// pending note replaces the row's note, and both are empty afterwards, so that no note is repeated
// at the next row.
void JED::OutputComment() {
    if (!pendingNote.empty()) {
        rowNote = pendingNote;
        pendingNote.clear();
    }
    WriteJedecString("*", TEXT, 0, NO_LINE_END);
    WriteJedecString(NoteSafe(rowNote), TEXT, 0, NO_LINE_END);
    WriteJedecString("*", TEXT, 0, LINE_END);
    WriteJedecString("", TEXT, 0, LINE_END);
    rowNote.clear();
}

// ---------------------------------------------------------------- the header
namespace {

// Lines of "name:label " entries after a prefix; a line longer than 70
// characters is closed with "*" before the next entry.
class NoteLines {
public:
    NoteLines(JED& jed, const std::string& prefix) : jed_(jed), prefix_(prefix), line_(prefix) {}
    void Add(const std::string& name, const std::string& label) {
        // Tested before the entry is added, so a line may run past 70 by one entry, and an entry
        // is not split.
        if (line_.size() > 70) {
            jed_.WriteJedecString(line_, JED::TEXT, 0, JED::NO_LINE_END);
            jed_.WriteJedecString("*", JED::TEXT, 0, JED::LINE_END);
            line_ = prefix_;
        }
        line_ += NoteSafe(name) + ":" + label + " ";
    }
    // Leaves the last line without its star and line end; OutputJedecHeader writes them after each
    // list.
    void Finish() { jed_.WriteJedecString(line_, JED::TEXT, 0, JED::NO_LINE_END); }

private:
    JED& jed_;
    std::string prefix_;
    std::string line_;
};

// Null for an empty position and for a reservation, whose name begins with a blank; the lists skip
// both.
const char* ListedName(int n) {
    SignalRec* r = ChainAt(n);
    if (!r || !r->signal) return nullptr;
    const char* name = r->signal->GetName();
    return name[0] == ' ' ? nullptr : name;
}

}  // namespace

void JED::OutputSignalList(const std::string& prefix, int start, int stop) {
    NoteLines lines(*this, prefix);
    for (int n = start; n <= stop; ++n)
        if (const char* name = ListedName(n)) lines.Add(name, Label(n));
    lines.Finish();
}

void JED::OutputSignalList(const std::string& prefix, const std::vector<int>& zeroEnded) {
    NoteLines lines(*this, prefix);
    for (int n : zeroEnded) {
        if (n == 0) break;
        if (const char* name = ListedName(n)) lines.Add(name, Label(n));
    }
    lines.Finish();
}

// Takes only signals that are pins themselves. A node placed on a pin's position is left to
// OutputNodeList.
void JED::OutputSignalList(const std::string& prefix) {
    NoteLines lines(*this, prefix);
    for (int n = 1; n <= PinCount; ++n) {
        const char* name = ListedName(n);
        if (name && isPIN(ChainAt(n)->signal) == 1) lines.Add(name, Label(n));
    }
    lines.Finish();
}

// Names the node at a pin's position. Where a pin sits there, the name is its partner in
// MergedNamePairs, and a pin without one is skipped; where a node with an output record sits
// there, it is the node's own name.
void JED::OutputNodeList(const std::string& prefix) {
    NoteLines lines(*this, prefix);
    for (int p = 1; p <= PinCount; ++p) {
        SignalRec* r = ChainAt(p);
        if (!r || !r->signal) continue;
        std::string name;
        if (isPIN(r->signal) == 1) {
            if (!MergedNamePairs) continue;
            // The list holds the pairs flat, first name and then partner, so it is rewound for
            // each pin and read two at a time.
            MergedNamePairs->ResetStringListPtr();
            for (const char* a = MergedNamePairs->GetNext(); a; a = MergedNamePairs->GetNext()) {
                const char* b = MergedNamePairs->GetNext();
                if (!b) break;
                if (!strcasecmp(a, r->signal->GetName())) {
                    name = b;
                    break;
                }
            }
        } else if (GetOutputSRP(r)) {
            name = r->signal->GetName();
        }
        if (name.empty()) continue;
        int node = 0;
        // Only a pin that has an alias node is asked for it (the lookup
        // counts any other pin as an internal error).
        for (int l = 1; l <= LabCount && l < static_cast<int>(LabLimits.size()); ++l)
            if (LabLimits[static_cast<size_t>(l)] && LabLimits[static_cast<size_t>(l)]->fb2IO.Contains(p))
                node = GetAssociatedNode_IO(p);
        if (node) {
            lines.Add(name, Label(node));
        } else if (isPIN(r->signal) != 1) {
            // A node that the fit put on an I/O macrocell without an alias
            // node is named under the pin's number (a node number, as the
            // line's others are): left out, its logic had no name in the file.
            lines.Add(name, std::to_string(p));
        }
    }
    lines.Finish();
}

void JED::OutputJedecHeader() {
    // Runs from the last command back, so the merged pairs are stored in the reverse order of
    // their commands.
    for (int k = std::min(CommandCount, static_cast<int>(CommandTable.size())) - 1; k >= 0; --k) {
        const std::string& text = CommandTable[static_cast<size_t>(k)];
        if (text.find("MERGE_PinNode") == std::string::npos) continue;
        std::vector<std::string> words;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && ReadFile::IsSeparator(static_cast<unsigned char>(text[i]))) ++i;
            size_t start = i;
            while (i < text.size() && !ReadFile::IsSeparator(static_cast<unsigned char>(text[i]))) ++i;
            if (i > start) words.push_back(text.substr(start, i - start));
        }
        if (words.size() < 4) continue;
        if (!MergedNamePairs) MergedNamePairs = new STR_LIST;
        MergedNamePairs->AddString(words[2].c_str());
        MergedNamePairs->AddString(words[3].c_str());
    }
    char text[700];
    std::snprintf(text, sizeof text, "Vantrel %s Jedec Fuse File: %s\n", DeviceName.c_str(), JedecFileName.c_str());
    WriteJED(text);
    std::string date = MESSAGE::GetDate();
    std::snprintf(text, sizeof text, "\nThis file was created on %s at %s \n", date.c_str(), MESSAGE::GetTime());
    WriteJED(text);
    WriteJED("by " + ProgramBanner);
    WriteJED("\n\n");
    // The lines above went out through WriteJED, which adds to no sum. The transmission sum has to
    // start at the STX below.
    transChecksum = 0;

    WriteJedecString(std::string(1, STX) + NoteSafe(DeviceName) + "*", TEXT, 0, LINE_END);
    int pins = PinXref ? PinXref->GetMaxPin() : PinCount;
    WriteJedecString(Padded("QP" + std::to_string(pins) + "*", 20) + " Number of Pins*", TEXT, 0, LINE_END);
    WriteJedecString(Padded("QF" + std::to_string(fuseCount) + "*", 20) + " Number of Fuses*", TEXT, 0, LINE_END);
    WriteJedecString(Padded("F0*", 20) + " Note: Default fuse setting 0*", TEXT, 0, LINE_END);
    WriteJedecString(Padded("G0*", 20) + " Note: Security bit Unprogrammed*", TEXT, 0, LINE_END);
    if (!DeviceName.empty()) WriteJedecString("NOTE DEVICE " + NoteSafe(DeviceName) + "*", TEXT, 0, LINE_END);
    if (!DesignPackage.empty()) WriteJedecString("NOTE PACKAGE " + NoteSafe(DesignPackage) + "*", TEXT, 0, LINE_END);
    OutputSignalList("NOTE PINS  ");
    WriteJedecString("*", TEXT, 0, LINE_END);
    if (MaxPinNode > PinCount) {
        OutputNodeList("NOTE NODES ");
        WriteJedecString("*", TEXT, 0, LINE_END);
        OutputSignalList("NOTE NODES ", NodeNoRange);
        WriteJedecString("*", TEXT, 0, LINE_END);
    }
    if (MergedNamePairs) {
        MergedNamePairs->ResetStringListPtr();
        for (const char* a = MergedNamePairs->GetNext(); a; a = MergedNamePairs->GetNext()) {
            const char* b = MergedNamePairs->GetNext();
            if (!b) break;
            WriteJedecString("NOTE MERGED " + NoteSafe(a) + ":" + NoteSafe(b) + "*", TEXT, 0, LINE_END);
        }
    }
}

// ---------------------------------------------------------------- the steps
int JED::OpenJED() {
    // Returns 1 with the output open, or 0 when the device has no entry or the output cannot be
    // opened. The device description stays open after the entry is found, until CloseJED closes
    // it; FusesFit names its current line.
    MESSAGE::Trace("JED::OpenJED");
    hexOutput = CommandGiven("Jedec_Hex_Output") ? 1 : 0;
    rowWidth = PtColumns ? IntListCount(PtColumns) : 0;
    UpdatePT();
    RulePositions.clear();
    RulePositions.shrink_to_fit();

    MESSAGE::Message(MSG_REPORT, 3);
    MESSAGE::Message(MSG_REPORT, 4, ProgramBanner.c_str());
    MESSAGE::Message(MSG_REPORT, 14, MESSAGE::GetTime());
    MESSAGE::Message(MSG_REPORT, 7);
    SetupOutputEnables();

    phyPath = ReadFile::FindDataPath(PhyFileName) + PhyFileName;
    if (ReadFile::Open(phyPath.c_str(), 0) == 1) ReadFile::CheckRevision(phyPath.c_str());
    bool found = false;
    // Goes from one $ to the next and compares the second word with the device name, until the
    // entry !EOF!. A description that did not open ends in the same error as an unknown device.
    while (ReadFile::IsOpen() && ReadFile::SkipTo('$', 0) == 0) {
        std::string head, name;
        if (!ReadFile::GetWord(head) || !ReadFile::GetWord(name) || name == "!EOF!") break;
        if (!strcasecmp(name.c_str(), DeviceName.c_str())) {
            std::string count;
            int fuses = 0;
            if (ReadFile::GetWord(count) && ReadFile::Number(count, DeviceName.c_str(), fuses, 0)) fuseCount = fuses;
            found = true;
            break;
        }
    }
    if (!found) {
        MESSAGE::Message(MSG_ERROR, 30, DeviceName.c_str());
        return 0;
    }
    std::string name = BeginOutputReplacement(JedecFileName);
    if (!OpenOutputFile(name.c_str(), 1)) return 0;
    // Set only once the output is open, so that CloseJED does not close one that was never opened.
    created_ = true;
    InvertRegFB(FeedbackPolarityMode);
    return 1;
}

void JED::OutputFuseData() {
    MESSAGE::Trace("JED::OutputFuseData");
    OutputJedecHeader();
    rowNote.clear();
    rowOpen = 0;
    // Full rows plus 10: 1000 fuses in rows of 80 give 12 + 10 = 22. Without columns the size is
    // 0, which also avoids a division by zero.
    CreatePTConnect(PtColumns && rowWidth > 0 ? static_cast<int>(fuseCount / rowWidth) + 10 : 0);
    ProcessFuseData();
    // A row still open here has not had its ending star, and in hex output its digits are still
    // held in kData.
    if (rowOpen) {
        OutputKData();
        OutputComment();
    }
    char text[40];
    std::snprintf(text, sizeof text, "C%04X*", fuseChecksum);
    WriteJedecString(Padded(text, 20) + " Note: Fuse Checksum*", TEXT, 0, LINE_END);
    // ETX must go out before the sum is formatted, so that the printed value includes it. The four
    // digits are then sent with etxSent 1 and stay out of the sum.
    WriteJedecString(std::string(1, ETX), TEXT, 0, NO_LINE_END);
    std::snprintf(text, sizeof text, "%04X", transChecksum);
    WriteJedecString(text, TEXT, 1, LINE_END);
}

// The JEDEC output is closed before the listing starts, because the listing opens and writes
// through the same output functions.
void JED::CloseJED() {
    MESSAGE::Trace("JED::CloseJED");
    if (created_) CloseOutputFile();
    bool listed = WritePlacementListing(MESSAGE::ErrorCount(-1));
    // The JEDEC file and the listing take their places together, and only
    // when the run counted no error: otherwise the older files stay whole.
    if (MESSAGE::ErrorCount(-1) == 0 && CommitOutputReplacements()) {
        // The listing is named for what it is, not as a second JEDEC file.
        if (listed) MESSAGE::Message(MSG_INFORMATION, 46, PlacementFileName.c_str());
        MESSAGE::Message(MSG_INFORMATION, 3, JedecFileName.c_str());
    } else {
        AbandonOutputReplacements();
    }
    MESSAGE::Message(MSG_SUMMARY, 0);
    if (MESSAGE::ErrorCount(-1) == 0)
        MESSAGE::Message(MSG_REPORT, 5, "at", MESSAGE::GetTime());
    else
        MESSAGE::Message(MSG_REPORT, 6);
    ReadFile::Close();
    MESSAGE::EndSection();
}

// The error count, not OpenJED's result, decides whether fuses are written. CloseJED follows
// either way, so that after a failure the replacements are abandoned and the description is
// closed. Without a JEDEC name no placement listing is written either, and the run ends as fitted
// unless an error was counted.
void WriteJedecAndEnd() {
    JED jed;
    if (!JedecFileName.empty() && MESSAGE::ErrorCount(-1) == 0) {
        jed.OpenJED();
        if (MESSAGE::ErrorCount(-1) == 0) jed.OutputFuseData();
        jed.CloseJED();
    }
    if (MESSAGE::ErrorCount(-1) != 0) EndRun(STATUS_NOT_FITTED, 0);
    EndRun(STATUS_FITTED, 0);
}
