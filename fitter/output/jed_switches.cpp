// The switch keywords of the fuse description: each reads its pin or node
// and its bracketed choices, looks at the fitted design there and answers
// the fuse value of the choice that describes it. What the 82x fuses do, and
// so what a PLA file means to them, is the model of tools/k82x/README.md.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/output/jed.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

bool Is(const std::string& w, const char* text) { return !strcasecmp(w.c_str(), text); }

SignalRec* ChainAt(int n) {
    if (n < 0 || n >= static_cast<int>(PinNodeSRP.size())) return nullptr;
    return PinNodeSRP[static_cast<size_t>(n)];
}

// Null for a number outside the table as well as for an input without feedback; the switches treat
// both as no signal.
FeedbackRec* FeedbackAt(int n) {
    if (n < 0 || n >= static_cast<int>(InputFeedback.size())) return nullptr;
    return InputFeedback[static_cast<size_t>(n)];
}

// Fuse pair for choice 0 to 3 of a four-way switch; choice 2 gives "10".
const char* const TwoFuses[] = {"00", "01", "10", "11"};

// The first literal of the first term; 0 when the term has none.
int FirstLiteral(const Equation* e, int* count = nullptr) {
    // A result of 0 does not tell the constants apart, but count does: -1 is constant 1, and 0 is
    // constant 0 or no equation. A null equation is accepted.
    const ORterm* t = e ? e->GetFirstPT() : nullptr;
    int n = t && t->literals ? t->literals[0] : 0;
    if (count) *count = n;
    return n > 0 ? t->literals[1] : 0;
}

int Invert(int p) { return p ? 0 : 1; }

}  // namespace

const std::string& JED::Value(const char* v) {
    // The answers of all switches share this one buffer, so a returned reference holds its text
    // only until the next answer is made.
    lineBuf = v;
    return lineBuf;
}

int JED::ReadPinOperand() {
    // Starts a new row note and leaves the operand in word.
    NextWord();
    rowNote = " Note: " + word + " ";
    return Number(word);
}

namespace {

// The choice words each switch handler knows; "#" stands for a decimal
// number (with a sign). A word that no rule of its handler names would
// never match and set its fuse by default without a word (a damaged "XCOMB"
// for "COMB" changed the fuse map): it is refused as a wrong word is.
struct ChoiceWords {
    // One row of the table. Unused places in words are null and are skipped by the search.
    const char* handler;
    const char* words[8];
};
// A handler may have several rows: FUNCTIONmux knows 14 words and a row holds 8. The search must
// therefore go through the whole table and not stop at the first row of a handler.
const ChoiceWords Known_choices[] = {
    {"OEmux", {"#", "INP", "PT", "OUT"}},
    {"OE2mux", {"GND", "VCC", "BANK"}},
    {"FBmux", {"PIN", "Q"}},
    {"CPmux", {"#", "PT"}},
    {"CP2mux", {"#"}},
    {"IPmux", {"#"}},
    {"FUNCTIONmux", {"PIN", "NODE", "XOR1", "OE", "CI", "CLK", "AP", "AR"}},
    {"FUNCTIONmux", {"API", "ARI", "ES", "SPI", "SRI", "BANK"}},
    {"USEmux", {"#"}},
    {"SWITCHmux", {"COMB", "D"}},
    {"REGmux", {"REG", "COMB", "COMB_default", "D", "T"}},
    {"REG2mux", {"COMB", "D", "T", "LAT"}},
    {"IREGmux", {"REG", "COMB", "D", "L"}},
    {"IREG2mux", {"COMB", "REG", "LAT", "DBLREG"}},
    {"CLKPOLmux", {"AL", "AH"}},
    {"CIPOLmux", {"AL", "AH"}},
    {"POLmux", {"AL", "AH"}},
    {"FPOLmux", {"AL", "AH"}},
    {"IPOLmux", {"AL", "AH"}},
    {"LABCLKPOL", {"AL", "AH"}},
};

bool DecimalWord(const std::string& w) {
    // At least one digit must follow the sign: "-12" passes, while "-" and an empty word do not.
    size_t k = !w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0;
    return k < w.size() && w.find_first_not_of("0123456789", k) == std::string::npos;
}

bool KnownChoice(const std::string& w, const char* handler) {
    bool listed = false;
    for (const ChoiceWords& k : Known_choices) {
        if (std::strcmp(k.handler, handler) != 0) continue;
        listed = true;
        for (const char* known : k.words)
            if (known && ((known[0] == '#' && DecimalWord(w)) || Is(w, known))) return true;
    }
    // A handler without any row in the table accepts every word, so a new switch is checked only
    // once its words are listed.
    return !listed;
}

}  // namespace

void JED::CheckChoices(const std::vector<std::string>& choices, const char* handler) {
    // Reports an unknown word but does not stop; the handler goes on and answers from the words it
    // has.
    for (const std::string& w : choices)
        if (!KnownChoice(w, handler)) MESSAGE::Message(MSG_INTERNAL_ERROR, 6, w.c_str(), handler);
}

void JED::ReadChoices(int count, std::vector<std::string>& choices, const char* handler) {
    // The list gets its full size before reading, so handlers can index all their choices even
    // when the description ends early.
    choices.assign(static_cast<size_t>(count), std::string());
    Expect("[", handler);
    for (int i = 0; i < count; ++i) {
        if (i > 0) Expect("|", handler);
        choices[static_cast<size_t>(i)] = NextWord();
    }
    Expect("]", handler);
    CheckChoices(choices, handler);
}

const std::string& JED::PolarityRule(const std::vector<std::string>& c, int p) {
    // p is 1 for active high and 0 for active low. With choices [AL|AH] and p = 1 the answer is
    // "1"; when neither choice fits it is "0".
    auto fits = [p](const std::string& w) { return (Is(w, "AL") && p == 0) || (Is(w, "AH") && p == 1); };
    if (fits(c[0])) return Value("0");
    if (fits(c[1])) return Value("1");
    return Value("0");
}

// ---------------------------------------------------------------- lookup
Equation* JED::LookForEquation(const std::string& q, int n) {
    // Besides its result, this leaves the function and logic records it used in curFRP and curLRP,
    // and several switches read them right afterwards. Except for BANK, where n is the bank index,
    // it works on curSRP and not on n, so FindEquation has to set curSRP first.
    curFRP = nullptr;
    curLRP = nullptr;
    if (Is(q, "BANK")) return n >= 0 && n < BankCount ? BankEquations[n] : nullptr;
    // Slots are tried from left to right and -1 ends the list. A clock asked for as CI or CLK is
    // thus also found as a latch enable in SLOT_LH or SLOT_LE.
    static const struct {
        const char* word;
        int slots[3];
    } plain[] = {
        {"CI", {SLOT_CI, SLOT_LH, SLOT_LE}}, {"CLK", {SLOT_C, SLOT_LH, SLOT_LE}}, {"AP", {SLOT_AP, -1, -1}},
        {"AR", {SLOT_AR, -1, -1}},           {"API", {SLOT_API, -1, -1}},         {"ARI", {SLOT_ARI, -1, -1}},
        {"ES", {SLOT_ES, -1, -1}},           {"SPI", {SLOT_API, -1, -1}},         {"SRI", {SLOT_ARI, -1, -1}},
    };
    int kind = -1;  // 0 PIN/NODE, 1 XOR1, 2 OE, 3 + index of plain
    if (Is(q, "PIN") || Is(q, "NODE"))
        kind = 0;
    else if (Is(q, "XOR1"))
        kind = 1;
    else if (Is(q, "OE"))
        kind = 2;
    else
        for (size_t k = 0; k < sizeof plain / sizeof plain[0]; ++k)
            if (Is(q, plain[k].word)) kind = 3 + static_cast<int>(k);
    if (kind < 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, q.c_str(), "LookForEquation");
        return nullptr;
    }
    // A record without functions answers null, which sends FindEquation on to the next record of
    // the chain.
    if (!curSRP || !curSRP->FRptr) return nullptr;
    curFRP = curSRP->FRptr;
    LogicRec* main = curFRP->GetLogicLRP();
    switch (kind) {
        case 0:
            curLRP = main;
            if (!main) return nullptr;
            // Of the two sides of an XOR, the one with several terms belongs on the sum rows. If
            // x2ptr has 5 terms and eptr has 1, PIN answers x2ptr and XOR1 answers eptr; the two
            // cases must stay in step or one side would be written twice.
            return main->x2ptr && main->x2ptr->GetPTcount() > 1 ? main->x2ptr : main->eptr;
        case 1: {
            curLRP = main;
            if (!main) return nullptr;
            Equation* x2 = main->x2ptr;
            if (x2 && !IsGNDEquation(x2)) return x2->GetPTcount() == 1 ? x2 : main->eptr;
            // With no second side in use, a constant 1 on the XOR inverts the sum and so provides
            // the active low output.
            if (ExpanderNodeStart != 0 && main->LHSpol == 0) return Own(newVCC());
            return x2;
        }
        case 2: {
            // curLRP is set only when the design has an enable of its own; for the constants below
            // it stays null.
            LogicRec* oe = curFRP->LRptr[SLOT_OE];
            if (oe) {
                curLRP = oe;
                return oe->eptr;
            }
            if (!main) return nullptr;
            // A pin without an enable function always drives; a node never
            // does, also where the design reads it by its plain name: its
            // readers take its macrocell's feedback, and a pin driven that
            // the design leaves undriven can fight whatever the board puts
            // on it.
            if (curSRP->signal && isPIN(curSRP->signal) == 1) return VccEquation;
            return Own(newGND());
        }
        default:
            // The first slot in use wins, and curLRP tells the caller which record that was.
            for (int slot : plain[kind - 3].slots) {
                if (slot < 0) break;
                if (LogicRec* l = curFRP->LRptr[slot]) {
                    curLRP = l;
                    return l->eptr;
                }
            }
            return nullptr;
    }
}

Equation* JED::FindEquation(const std::string& q, int n) {
    // Bank equations belong to no pin, so the chain is not searched and curSRP keeps its old
    // value.
    if (Is(q, "BANK")) return LookForEquation(q, n);
    // The loop runs on the member itself, so after a hit curSRP is the record that holds the
    // equation, and after a failure it is null. Callers that read curSRP, curFRP or curLRP must do
    // so before the next search.
    for (curSRP = ChainAt(n); curSRP; curSRP = curSRP->next)
        if (Equation* e = LookForEquation(q, n)) return e;
    curFRP = nullptr;
    curLRP = nullptr;
    return nullptr;
}

// ---------------------------------------------------------------- switches
const std::string& JED::OEmux() {
    // Chooses the source of an output enable: a signed pin number when the enable is a single
    // signal, otherwise a product term.
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "OEmux");
    auto words = [&]() -> const std::string& {
        // Used when no pin choice fits: a PT choice is preferred, then OUT, then fuse 0.
        if (Is(c[0], "PT")) return Value("0");
        if (Is(c[1], "PT")) return Value("1");
        if (Is(c[0], "OUT")) return Value("0");
        if (Is(c[1], "OUT")) return Value("1");
        return Value("0");
    };
    Equation* e = FindEquation("OE", pin);
    if (!e) return Value(Is(c[0], "INP") ? "0" : Is(c[1], "INP") ? "1" : "0");
    if (e->GetPTcount() > 1) MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 6, "PT found > 1", "OEmux");
    int count = 0;
    int l = FirstLiteral(e, &count);
    // Constants and terms of several literals cannot be taken straight from one pin.
    if (count != 1 || l == 0) return words();
    // p becomes the pin with a sign for its active level. Three inversions are applied in turn, so
    // pin 11 read by a negative literal from an entry of polarity 0 ends as 11 again, and matches
    // the choice "11" and not "-11".
    int p = GetPinPos(ILBList, std::abs(l));
    if (l < 0) p = -p;
    if (ILBList->GetSignalPolarity(std::abs(l)) == 0) p = -p;
    if (e->GetPolarity() == 0) p = -p;
    int a = Number(c[0]), b = Number(c[1]);
    // A choice whose number is 0 is no pin and must not match a signal whose position is 0.
    if (a != 0 && a == p) return Value("0");
    if (b != 0 && b == p) return Value("1");
    return words();
}

const std::string& JED::OE2mux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c(4);
    int banks[4] = {0, 0, 0, 0};
    // The choices are read here and not by ReadChoices because BANK is followed by its number, as
    // in [GND|VCC|BANK 0|BANK 1].
    Expect("[", "OE2mux");
    for (int i = 0; i < 4; ++i) {
        if (i > 0) Expect("|", "OE2mux");
        c[static_cast<size_t>(i)] = NextWord();
        if (Is(c[static_cast<size_t>(i)], "BANK")) banks[i] = Number(NextWord());
    }
    Expect("]", "OE2mux");
    CheckChoices(c, "OE2mux");
    std::string state = "GND";
    int bank = 0;
    if (Equation* e = FindEquation("OE", pin)) {
        int count = 0;
        FirstLiteral(e, &count);
        // An empty equation and a literal count of 0 are both constant 0. A pin without any enable
        // equation keeps the initial "GND" as well.
        if (!e->GetFirstPT() || count == 0) {
            state = "GND";
        } else if (count == -1) {
            state = "VCC";
        } else {
            // An enable that equals no bank of the choices matches no choice
            // (internal error below): falling back to "GND" would silently turn
            // the output off, as for an output fixed in the other half.
            state = "BANK";
            bank = -1;
            for (int i = 0; i < 4; ++i) {
                if (!Is(c[static_cast<size_t>(i)], "BANK")) continue;
                Equation* held = banks[i] >= 0 && banks[i] < BankCount ? BankEquations[banks[i]] : nullptr;
                // The enable is compared with the bank's equation as a whole, since a bank is
                // chosen by its function and not by a pin.
                if (held && CheckEqualEquations(e, held)) {
                    state = "BANK";
                    bank = banks[i];
                } else {
                    banks[i] = 0;
                }
            }
        }
    }
    // Choices other than BANK keep bank number 0, which is what GND and VCC are compared with. A
    // match at the last place answers "11".
    for (int i = 0; i < 4; ++i)
        if (c[static_cast<size_t>(i)] == state && banks[i] == bank) return Value(TwoFuses[i]);
    MESSAGE::Message(MSG_INTERNAL_ERROR, 6, state.c_str(), "OE2mux");
    return Value("00");
}

const std::string& JED::FBmux() {
    int n = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "FBmux");
    FeedbackRec* f = FeedbackAt(n);
    int kinds = f ? f->GetFeedbackType() : 0;
    // One fuse selects either the pin or the register, so a feedback that claims both kinds cannot
    // be expressed.
    if ((kinds & FB_Q) && (kinds & FB_PIN)) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "_Q_Pin", "FBmux");
        return Value("0");
    }
    const char* kind = (kinds & FB_Q) ? "Q" : (kinds & FB_PIN) ? "PIN" : nullptr;
    if (kind && Is(c[0], kind)) return Value("0");
    if (kind && Is(c[1], kind)) return Value("1");
    return Value("0");
}

const std::string& JED::FB2mux() {
    int n = ReadPinOperand();
    // Each choice pairs a kind with a signal number, as in [PIN & 12 | Q & 12], and there may be
    // one to four of them.
    Expect("[", "FBmux2");
    int kindOf[4] = {0, 0, 0, 0}, number[4] = {0, 0, 0, 0};
    int count = 0;
    while (count < 4 && !phyEnded) {
        NextWord();
        kindOf[count] = Is(word, "PIN") ? FB_PIN : Is(word, "Q") ? FB_Q : 0;
        // An unknown kind is reported and stays 0, which excludes its choice from the match below.
        if (!kindOf[count]) MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "FBmux2");
        Expect("&", "FBmux2");
        number[count] = Number(NextWord());
        ++count;
        // The word after a choice is either the closing bracket or a separator, so the loop learns
        // the number of choices as it reads.
        if (NextWord() == "]") break;
    }
    FeedbackRec* f = FeedbackAt(n);
    int kinds = f ? f->GetFeedbackType() : 0;
    if ((kinds & FB_Q) && (kinds & FB_PIN)) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "_Q_Pin", "FBmux2");
        return Value("00");
    }
    int s = f ? f->GetSignal() : 0;
    // Both parts must agree: the signal the input carries and the kind of feedback it is used as.
    for (int i = 0; i < count; ++i)
        if (number[i] == s && kindOf[i] && (kinds & kindOf[i])) return Value(TwoFuses[i]);
    return Value("00");
}

const std::string& JED::CPmux(const char* qualifier) {
    // Chooses between a clock pin and a product-term clock. qualifier says which clock is meant.
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "CPmux");
    // A clock that is not a single signal from one of the listed pins needs the PT choice.
    auto ptRule = [&]() -> const std::string& {
        if (Is(c[0], "PT")) return Value("0");
        if (Is(c[1], "PT")) return Value("1");
        return Value("0");
    };
    Equation* e = FindEquation(qualifier, pin);
    if (!e) return Value("0");
    if (e->GetPTcount() > 1) MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 6, "PT found > 1", "CPmux");
    int count = 0;
    int l = FirstLiteral(e, &count);
    if (count != 1 || l == 0) return ptRule();
    // Only the position is compared. The active level of the clock plays no part here; CLKPOLmux
    // works it out from the literal's sign.
    int p = GetPinPos(ILBList, std::abs(l));
    int a = Number(c[0]), b = Number(c[1]);
    if (a != 0 && a == p) return Value("0");
    if (b != 0 && b == p) return Value("1");
    return ptRule();
}

const std::string& JED::CP2mux(const char* qualifier) {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(4, c, "CP2mux");
    Equation* e = FindEquation(qualifier, pin);
    // "11" is the answer for no clock, and it is also used below when the clock matches no choice.
    if (!e) return Value("11");
    int count = 0;
    int l = FirstLiteral(e, &count);
    // This switch has no product-term choice, so a clock of several literals or terms, or a
    // constant one, is an error.
    if (e->GetPTcount() != 1 || count != 1 || l == 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "!Single Signal Clock", "CP2mux");
        return Value("11");
    }
    int p = GetPinPos(ILBList, std::abs(l));
    // With choices [1|2|13|14] and the clock on pin 13 the answer is "10".
    for (int i = 0; i < 4; ++i)
        if (Number(c[static_cast<size_t>(i)]) == p) return Value(TwoFuses[i]);
    return Value("11");
}

const std::string& JED::IPmux() {
    int n = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "IPmux");
    FeedbackRec* f = FeedbackAt(n);
    // An input without feedback counts as signal 0, so a choice whose number is 0 describes an
    // unused input.
    int s = f ? f->GetSignal() : 0;
    if (s == Number(c[0])) return Value("0");
    if (s == Number(c[1])) return Value("1");
    return Value("0");
}

const std::string& JED::FUNCTIONmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "FUNCTIONmux");
    // Tells which of two functions the design has at this pin; the first choice wins when both
    // exist. OE also answers for a record with logic but no enable of its own, because
    // LookForEquation then supplies a constant.
    if (FindEquation(c[0], pin)) return Value("0");
    if (FindEquation(c[1], pin)) return Value("1");
    return Value("0");
}

const std::string& JED::USEmux() {
    // The operand serves only the row note; the decision rests on whether the pins named in the
    // choices have a record.
    ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "USEmux");
    if (ChainAt(Number(c[0]))) return Value("0");
    if (ChainAt(Number(c[1]))) return Value("1");
    return Value("0");
}

void JED::SWITCHmux() {
    // Picks one of the two fuse blocks that follow in the description, and processes it in place
    // instead of answering a fuse value.
    int pin = Number(NextWord());
    std::vector<std::string> c;
    ReadChoices(2, c, "SWITCHmux");
    int block = 0;
    Equation* e = FindEquation("PIN", pin);
    // A record without an equation is treated as combinational. A pin without a record takes the
    // first block.
    if (!e && ChainAt(pin)) {
        if (Is(c[0], "COMB"))
            block = 0;
        else if (Is(c[1], "COMB"))
            block = 1;
    } else if (e) {
        // FindEquation has left the function record in curFRP, and its D slot decides between the
        // two choices.
        bool d = curFRP && curFRP->LRptr[SLOT_D];
        auto fits = [d](const std::string& w) { return (Is(w, "COMB") && !d) || (Is(w, "D") && d); };
        if (fits(c[0]))
            block = 0;
        else if (fits(c[1]))
            block = 1;
    }
    if (phyEnded) return;
    bool ok = ReadFile::SkipTo('{', 1) == 0;
    // The second block is reached by skipping on to the next opening brace.
    if (ok && block == 1) ok = ReadFile::SkipTo('{', 1) == 0;
    // Blocks inside blocks: a description deeper than any device needs is
    // refused rather than read into an exhausted stack.
    if (ok && switchDepth >= MaxSwitchDepth) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, "SWITCH", "SWITCHmux");
        phyEnded = true;
        return;
    }
    ++switchDepth;
    // The chosen block may contain further switches, which come back here; the depth counter is
    // raised only around this call.
    if (ok) ProcessFuseData();
    --switchDepth;
    // Moves on to the closing ';' so that whatever was not processed, such as the second block, is
    // not read as fuse data.
    if (ok && !phyEnded) ok = ReadFile::SkipTo(';', 1) == 0;
    if (!ok && !phyEnded) {
        // phyEnded makes the reading loops stop. It is tested first, so an end already noted
        // deeper down is not reported a second time.
        phyEnded = true;
        MESSAGE::Message(MSG_ERROR, 1, phyPath.c_str());
    }
}

const std::string& JED::REGmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "REGmux");
    // v is the answer for a pin nothing is known about: the REG choice if there is one.
    const char* v = Is(c[0], "REG") ? "0" : Is(c[1], "REG") ? "1" : "0";
    for (int i = 0; i < 2; ++i)
        if (Is(c[static_cast<size_t>(i)], "COMB_default")) {
            // COMB_default does two things: it marks its own fuse as the default and otherwise
            // acts as COMB. With [D|COMB_default] an unused pin answers "1".
            c[static_cast<size_t>(i)] = "COMB";
            v = i == 0 ? "0" : "1";
        }
    Equation* e = FindEquation("PIN", pin);
    if (!e) {
        // The pin has a record but no equation, so it has no register to describe.
        if (ChainAt(pin)) {
            if (Is(c[0], "COMB")) return Value("0");
            if (Is(c[1], "COMB")) return Value("1");
        }
        return Value(v);
    }
    FunctionRec* f = curFRP;
    // When the choices are just D and T and the logic here is combinational, neither would fit.
    // The type is then taken from the output paired with this pin in CombRegPairs, if there is
    // one.
    bool dt = (Is(c[0], "D") && Is(c[1], "T")) || (Is(c[0], "T") && Is(c[1], "D"));
    if (f && f->LRptr[SLOT_COMB] && dt && pin < static_cast<int>(CombRegPairs.size()))
        if (SignalRec* out = GetOutputSRP(CombRegPairs[static_cast<size_t>(pin)]))
            if (out->FRptr) f = out->FRptr;
    // k is 0 for combinational, 1 for D and 2 for T. The REG choice fits both register types.
    int k = !f ? 0 : f->LRptr[SLOT_D] ? 1 : f->LRptr[SLOT_T] ? 2 : 0;
    auto fits = [k](const std::string& w) {
        return (Is(w, "COMB") && k == 0) || (Is(w, "REG") && k != 0) || (Is(w, "D") && k == 1) ||
               (Is(w, "T") && k == 2);
    };
    if (fits(c[0])) return Value("0");
    if (fits(c[1])) return Value("1");
    return Value(v);
}

const std::string& JED::REG2mux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(4, c, "REG2mux");
    std::string state = "COMB";
    // A pin without an equation stays at "COMB".
    if (FindEquation("PIN", pin) && curFRP) {
        int t = curFRP->GetLogicType();
        // A latch is held as D logic with a latch enable in SLOT_LH or SLOT_LE, so those slots
        // must be looked at before calling it a D register.
        if (t == LT_D)
            state = curFRP->LRptr[SLOT_LH] || curFRP->LRptr[SLOT_LE] ? "LAT" : "D";
        else if (t == LT_T)
            state = "T";
    }
    for (int i = 0; i < 4; ++i)
        if (Is(c[static_cast<size_t>(i)], state.c_str())) return Value(TwoFuses[i]);
    return Value("11");
}

namespace {

// The pin's signal is used as an input register: a used .QI entry of its name.
bool UsedAsInputRegister(int pin, std::string& name) {
    // name is filled in even when the answer is false, and is empty for a pin without a signal.
    const char* n = PinNodeList ? PinNodeList->GetSignalName(pin) : nullptr;
    name = n ? n : "";
    if (!n) return false;
    int qi = ILBList->FindSignal(n, LT_QI);
    return qi && IsInputUsed(qi);
}

}  // namespace

const std::string& JED::IREGmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "IREGmux");
    const char* v = Is(c[0], "REG") ? "0" : Is(c[1], "REG") ? "1" : "0";
    std::string name;
    bool u = UsedAsInputRegister(pin, name);
    // The register use decides first; a pin without it is combinational whatever clock functions
    // it has.
    if (u) {
        int plain = ILBList->FindSignal(name.c_str(), LT_PIN);
        // The pin is read both through its register and directly, which one input fuse cannot
        // provide. Pins in the three lists are exempt; for the others it is an error and the
        // default is answered.
        if (plain && IsInputUsed(plain)) {
            int at = GetPinPos(ILBList, plain);
            if (!InputClockPins.Contains(at) && !ReservedList.Contains(at) && !DedicatedOEPins.Contains(at)) {
                std::string text = "'" + name + ".PIN'";
                MESSAGE::Message(MSG_ERROR, 35, text.c_str());
                return Value(v);
            }
        }
    } else {
        if (Is(c[0], "COMB")) return Value("0");
        if (Is(c[1], "COMB")) return Value("1");
        return Value(v);
    }
    // CI is also the kind when no clock function is found, so such a register counts as D and not
    // as a latch.
    enum { CI, LH, LE } kind = CI;
    if (FindEquation("CI", pin) && curFRP) {
        if (curFRP->LRptr[SLOT_CI])
            kind = CI;
        else if (curFRP->LRptr[SLOT_LH])
            kind = LH;
        else if (curFRP->LRptr[SLOT_LE])
            kind = LE;
    }
    auto fits = [kind](const std::string& w) { return (Is(w, "D") && kind == CI) || (Is(w, "L") && kind != CI); };
    if (fits(c[0])) return Value("0");
    if (fits(c[1])) return Value("1");
    return Value(v);
}

const std::string& JED::IREG2mux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(4, c, "IREG2mux");
    std::string state = "COMB";
    std::string name;
    // The use as .QI gives "REG" for a register without a clock function; a clock function found
    // below replaces this with the exact kind.
    if (UsedAsInputRegister(pin, name)) state = "REG";
    if (FindEquation("CI", pin) && curFRP) {
        state = curFRP->LRptr[SLOT_LH] || curFRP->LRptr[SLOT_LE] ? "LAT" : "REG";
        // IregPins and DoubleIregPins run in parallel and count from 1. A pin is double registered
        // when the entry at the same place in the second list has a record.
        for (int k = IregPins.Count(); k >= 1; --k) {
            if (IregPins[k] != pin) continue;
            if (k <= DoubleIregPins.Count() && ChainAt(DoubleIregPins[k])) state = "DBLREG";
            break;
        }
    }
    for (int i = 0; i < 4; ++i)
        if (Is(c[static_cast<size_t>(i)], state.c_str())) return Value(TwoFuses[i]);
    return Value("11");
}

const std::string& JED::CLKPOLmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "CLKPOLmux");
    int p = 1;
    Equation* e = FindEquation("CLK", pin);
    // An input register may have no CLK function, so its CI is tried next. Both searches also
    // cover the latch enables.
    if (!e) e = FindEquation("CI", pin);
    if (e && curFRP) {
        // Finds which slot gave the equation, because the LHSpol of that record and the sense of
        // LE both count below.
        int slot = curFRP->LRptr[SLOT_C]    ? SLOT_C
                   : curFRP->LRptr[SLOT_CI] ? SLOT_CI
                   : curFRP->LRptr[SLOT_LH] ? SLOT_LH
                                            : SLOT_LE;
        int count = 0;
        int l = FirstLiteral(e, &count);
        // A constant clock has no literal and keeps p = 1.
        if (l != 0) {
            p = ILBList->GetSignalPolarity(std::abs(l));
            if (l < 0) p = Invert(p);
        }
        LogicRec* f = curFRP->LRptr[slot];
        if (f && f->LHSpol == 0) p = Invert(p);
        // LE is active low by nature, so its sense is turned once more: `x.LE = g` ends at 0,
        // active low, and `x.LE = /g` ends at 1.
        if (slot == SLOT_LE) p = Invert(p);
    }
    return PolarityRule(c, p);
}

const std::string& JED::CIPOLmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "CIPOLmux");
    // The fuse belongs to the input register of this pin, so it takes the
    // sense of that register's own clock (CI, LH or LE, as the block clocks
    // take theirs). Deciding it from the outputs that use this pin's input
    // as a clock describes a clock pin: on a data pin it never sees the
    // register's clock and left CIPOL active high for `x.LE = g` and
    // `x.CI = /clk`.
    SignalRec* chain = ChainAt(pin);
    // Without an input register at this pin there is no clock to describe.
    if (!chain || !chain->signal || !GetIregSRP(chain)) return Value("0");
    // The sign of the result carries the polarity, positive for active high, and 0 means that no
    // clock pin was found.
    int clock = BLK_DATA::GetClockPin(chain, REC_INPUT_REGISTER);
    if (clock == 0) return Value("0");
    return PolarityRule(c, clock > 0 ? 1 : 0);
}

const std::string& JED::POLmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "POLmux");
    if (!FindEquation("PIN", pin) || !curSRP) return Value("0");
    // The polarity of the signal and that of the equation's left side combine: if both are 0 they
    // cancel and the output is active high.
    int p = curSRP->signal ? curSRP->signal->GetPolarity() : 1;
    if (curLRP && curLRP->LHSpol == 0) p = Invert(p);
    return PolarityRule(c, p);
}

const std::string& JED::FPOLmux() {
    // The function name stands before the pin here, so it must be read before ReadPinOperand.
    std::string qualifier = NextWord();
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "FPOLmux");
    Equation* e = FindEquation(qualifier, pin);
    if (!e) return Value("0");
    // This switch changes the design and does not merely read it, so rows written for this
    // function afterwards use constant 1. The address test limits the change to the record's own
    // equation and keeps a second XOR side or a supplied constant out of it.
    if (IsGNDEquation(e) && curLRP && curLRP->eptr == e) {
        // A constant 0 is written as the inverted constant 1.
        curLRP->LHSpol = Invert(curLRP->LHSpol);
        ReplaceEquation(curLRP->eptr, newVCC());
    }
    // Read after the exchange above, so that the fuse takes the inverted LHSpol that goes with
    // constant 1.
    int p = curSRP && curSRP->signal ? curSRP->signal->GetPolarity() : 1;
    if (curLRP && curLRP->LHSpol == 0) p = Invert(p);
    return PolarityRule(c, p);
}

const std::string& JED::IPOLmux() {
    int pin = ReadPinOperand();
    std::vector<std::string> c;
    ReadChoices(2, c, "IPOLmux");
    Signal* s = PinNodeList ? PinNodeList->GetSignal(pin) : nullptr;
    if (!s) return Value("0");
    int p = s->GetPolarity();
    // A signal without an input entry is judged by its own polarity alone.
    int i = ILBList->FindSignal(s->GetName(), 0);
    if (i > 0) {
        if (ILBList->GetSignalPolarity(i) == 0) p = Invert(p);
        // '0' in ILBUse inverts the polarity, 'B' cannot be met by one fuse and is reported, and
        // an entry beyond the table reads as '-', which changes nothing.
        char use = i < static_cast<int>(ILBUse.size()) ? ILBUse[static_cast<size_t>(i)] : '-';
        if (use == 'B') MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "IPOLmux");
        if (use == '0') p = Invert(p);
    }
    return PolarityRule(c, p);
}

// ---------------------------------------------------------------- no switch value
void JED::FuseOutput() {
    pendingNote = "Note: STATIC FUSES ";
    // The words up to "*" are gathered first because a line end belongs between two of them and
    // not after the last, which is known only once all are read.
    std::vector<std::string> fuses;
    while (!phyEnded && NextWord() != "*") fuses.push_back(word);
    for (size_t i = 0; i < fuses.size(); ++i) {
        WriteJedecString(fuses[i], FUSE_DATA, 0, NO_LINE_END);
        if (i + 1 < fuses.size() && !hexOutput) WriteJedecString("", TEXT, 0, LINE_END);
    }
}

void JED::UserComment() {
    // The words up to "*" are not fuses: they go into the note alone and nothing is written.
    pendingNote = " Note:";
    while (!phyEnded && NextWord() != "*") pendingNote += " " + word;
}

void JED::EvaluateFuses() {
    // Handles two forms. "=" computes the fuses and keeps them in evaluatedFuses, and "*" answers
    // with the kept value. The "=" form therefore has to come first in the description; before it,
    // "*" answers an empty text.
    rowNote = " N ";
    lineBuf.clear();
    NextWord();
    if (word == "*") {
        if (evaluatedFuses) lineBuf = evaluatedFuses;
    } else if (word == "=") {
        if (NextWord() == "EVALUATE_880_INPUT_CLOCKS") evaluatedFuses = K880_EvaluateInputClocks();
    } else if (!phyEnded) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "EvaluateFuses");
    }
}

void JED::PROMout(const int* promInPins) { (void)promInPins; }
