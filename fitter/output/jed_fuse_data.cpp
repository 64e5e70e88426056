// The interpreter of the fuse description k82x.phy: rows, their addresses,
// the keywords and the handlers that decide the fuse values.
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "fitter/output/jed.h"
#include "fitter/rules_file.h"
#include "plamodel/message.h"
#include "plamodel/read_file.h"

// Each call overwrites the one member word and returns a reference to it, so a caller that needs a
// word after the next read must copy it first. Once the end is met, every later call gives ""
// without touching the file, and the error is not repeated.
const std::string& JED::NextWord() {
    if (phyEnded) {
        word.clear();
        return word;
    }
    if (!ReadFile::GetWord(word)) {
        // The description ended inside a section: reported once, and every
        // loop that reads it stops.
        phyEnded = true;
        word.clear();
        MESSAGE::Message(MSG_ERROR, 1, phyPath.c_str());
    }
    return word;
}

// The comparison is case-sensitive, unlike the keyword lookup. After the end of the description a
// mismatch stays silent, as NextWord has reported the end already.
void JED::Expect(const char* exact, const char* handler) {
    NextWord();
    if (!phyEnded && word != exact) MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), handler);
}

// Only the first character after an optional sign decides whether the word counts as a number:
// "PT" and a lone "-" give 0 without a message, while "12x" goes on to ReadFile::Number to be
// judged.
int JED::Number(const std::string& w) {
    size_t digit = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (digit >= w.size() || w[digit] < '0' || w[digit] > '9') return 0;
    int v = 0;
    ReadFile::Number(w, numberKeyword.c_str(), v);
    return v;
}

namespace {

bool IsComment(const std::string& w) { return !w.empty() && (w[0] == '"' || w[0] == '$'); }

using Handler = std::function<const std::string*(JED&)>;

struct Keyword {
    const char* name;
    // Gives the fuse value for ProcessFuseData to write, or null when the handler leaves nothing
    // to write. The value is passed by address, so it must outlive the handler's return.
    Handler handler;
};

const std::string* Fuse(const std::string& value) { return &value; }

const Keyword Keywords[] = {
    {"PT", [](JED& j) { return j.ProductTerm(0), nullptr; }},
    {"VCCPT", [](JED& j) { return j.ProductTerm(1), nullptr; }},
    {"OE", [](JED& j) { return Fuse(j.OEmux()); }},
    {"OE2", [](JED& j) { return Fuse(j.OE2mux()); }},
    {"FB", [](JED& j) { return Fuse(j.FBmux()); }},
    {"FB2", [](JED& j) { return Fuse(j.FB2mux()); }},
    {"CLK", [](JED& j) { return Fuse(j.CPmux("CLK")); }},
    {"CLK2", [](JED& j) { return Fuse(j.CP2mux("CLK")); }},
    {"CI", [](JED& j) { return Fuse(j.CPmux("CI")); }},
    {"CI2", [](JED& j) { return Fuse(j.CP2mux("CI")); }},
    {"CLKPOL", [](JED& j) { return Fuse(j.CLKPOLmux()); }},
    {"CIPOL", [](JED& j) { return Fuse(j.CIPOLmux()); }},
    {"IP", [](JED& j) { return Fuse(j.IPmux()); }},
    {"POL", [](JED& j) { return Fuse(j.POLmux()); }},
    {"FPOL", [](JED& j) { return Fuse(j.FPOLmux()); }},
    {"IPOL", [](JED& j) { return Fuse(j.IPOLmux()); }},
    {"REG", [](JED& j) { return Fuse(j.REGmux()); }},
    {"REG2", [](JED& j) { return Fuse(j.REG2mux()); }},
    {"IREG", [](JED& j) { return Fuse(j.IREGmux()); }},
    {"IREG2", [](JED& j) { return Fuse(j.IREG2mux()); }},
    {"USE", [](JED& j) { return Fuse(j.USEmux()); }},
    {"SELECT", [](JED& j) { return Fuse(j.FUNCTIONmux()); }},
    {"SWITCH", [](JED& j) { return j.SWITCHmux(), nullptr; }},
    {"PTCONNECT", [](JED& j) { return j.OutputPTConnect(), nullptr; }},
    {"PROM", [](JED& j) { return j.PROMout(PromInPins.data()), nullptr; }},
    {"FUSES", [](JED& j) { return j.FuseOutput(), nullptr; }},
    {"COMMENT", [](JED& j) { return j.UserComment(), nullptr; }},
    {"EVALUATED_FUSES",
     [](JED& j) -> const std::string* {
         // ProcessFuseData empties lineBuf before the call, so an empty one here means there is no
         // value to write.
         j.EvaluateFuses();
         return j.lineBuf.empty() ? nullptr : &j.lineBuf;
     }},
    {"K82N_PTM_PRODUCT_TERMS", [](JED& j) { return j.K82n_Set_PTM_Pterms(), nullptr; }},
    {"K82N_PTM_STEERING", [](JED& j) { return j.K82n_Set_PTM_Steering(), nullptr; }},
    {"K82N_LAB_INTERCONNECT_MATRIX", [](JED& j) { return j.K82n_InterconnectMatrix(j.Number(j.NextWord())), nullptr; }},
    {"LABCLKPOL", [](JED& j) { return Fuse(j.K82n_LabClkPol()); }},
};

}  // namespace

// On each turn word already holds the first unread word. A handler reads its own operands and
// stops on its last one, and the loop then fetches the word after it.
void JED::ProcessFuseData() {
    MESSAGE::Trace("JED::ProcessFuseData");
    NextWord();
    // Here a leading "$" is a comment too; after a keyword has been handled, the word "$" ends the
    // section.
    while (!phyEnded && IsComment(word)) {
        ReadFile::GetRestOfLine();
        NextWord();
    }
    while (!phyEnded) {
        // These settings are recognised only in this order ahead of a row. One that comes later
        // than its place, such as K_FIELD after MUX_SETTINGS, would be taken for a row address.
        if (word == "SET_UNUSED_PT=VCC") {
            fillPTvcc = 1;
            NextWord();
        }
        if (word == "K_FIELD") {
            hexOutput = 1;
            NextWord();
        } else if (word == "L_FIELD") {
            OutputKData();
            hexOutput = 0;
            NextWord();
        }
        if (word == "MUX_SETTINGS") {
            numberKeyword = word;
            int n = Number(NextWord());
            // A new list replaces the old one whole. K82n_InterconnectMatrix indexes it from 0 and
            // takes the width of its unused pattern from the first entry.
            muxSettings.clear();
            for (int k = 0; k < n && !phyEnded; ++k) muxSettings.push_back(NextWord());
            NextWord();
        }
        if (word == "K89N_LAB" || word == "K82N_LAB") numberKeyword = word;
        if (word == "K89N_LAB") {
            K89n_SetLab();
            NextWord();
        } else if (word == "K82N_LAB") {
            K82n_SetLab();
            NextWord();
        }
        if (phyEnded) break;
        // A ":" here continues the open row with another keyword: in "0 : OE : FB" both values go
        // to the row at 0, and rowFuses is not reset between them.
        if (word != ":") {
            // A row is closed only when the next one starts, so the loop ends with the last row
            // still open.
            if (rowOpen) {
                OutputKData();
                OutputComment();
            }
            rowOpen = 1;
            // A row takes its address as written; a word that is no number
            // goes on where the last row ended.
            rowStart += rowFuses;
            // Any 18-digit address fits a long long. A longer one becomes half the maximum, which
            // leaves room for adding rowFuses later without overflow. With rowStart 100 and
            // rowFuses 40, a word that is no number gives 140.
            if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos)
                rowStart = word.size() > 18 ? LLONG_MAX / 2 : std::stoll(word);
            rowFuses = 0;
            // The address goes out as spelled, so "0120" is written as L0120 while rowStart holds
            // 120.
            lineBuf = (hexOutput ? "K" : "L") + word;
            WriteJedecString(lineBuf, TEXT, 0, LINE_END);
            NextWord();
        }
        if (phyEnded) break;
        if (word != ":") MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "ProcessFuseData");
        NextWord();
        if (phyEnded) break;
        const Keyword* found = nullptr;
        for (const Keyword& k : Keywords)
            if (!strcasecmp(k.name, word.c_str())) found = &k;
        if (!found) {
            MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "ProcessFuseData");
        } else {
            lineBuf.clear();
            numberKeyword = found->name;
            const std::string* value = found->handler(*this);
            // If the description ended while the handler was reading its operands, its value rests
            // on missing words and is not written.
            if (value && !phyEnded) WriteJedecString(*value, FUSE_DATA, 0, NO_LINE_END);
        }
        NextWord();
        if (!phyEnded && !word.empty() && word[0] == '"') {
            ReadFile::GetRestOfLine();
            NextWord();
        }
        if (word == "$") break;
    }
}
