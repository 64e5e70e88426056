// The logic attributes of a rule's function list: what a macrocell function
// of a position may be (pins, product terms, XOR, banks, feedback and input
// paths, preset and reset tie-offs, output enables, the clock/enable
// switch, expander multiplexers, the users of the position's input). Each
// reads its own operands; the resources it takes go into the global tables
// of the rules checker, so that a later signal needing the same collides.
#include <cstdlib>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/rules_file.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/plcxref.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"

namespace {

const int PinListSize = 10;  // PIN [ ... ] and the lists of SWITCH

// An equation without terms and a missing equation both give null, which Literals then reads as
// constant 0.
const int* FirstTerm(const Equation* e) { return e && e->first ? e->first->literals : nullptr; }
int Terms(const Equation* e) { return e ? e->GetPTcount() : 0; }
// The literal count of a term: 0 constant 0, -1 constant 1.
int Literals(const int* term) { return term ? term[0] : 0; }

// GetSignalList hands back an array that this function must free. A zero ends the list early, so 0
// can never be an element; signs are kept, which lets a pin list tell pin 5 from pin -5.
std::vector<int> NumberList(const std::string& text, int size, const char* keyword) {
    int* raw = GetSignalList(text.c_str(), size, keyword);
    std::vector<int> out;
    for (int i = 0; i < size && raw[i] != 0; ++i) out.push_back(raw[i]);
    delete[] raw;
    return out;
}

// A number word of a rule: false once a damaged number has been refused
// (ReadFile::Number). A missing word is 0, for the caller to find out of
// place as any other value it does not take.
bool RuleNumber(const std::string& word, const char* keyword, int& value) {
    // The reset makes a missing word succeed with 0, so callers need their own range test after a
    // true result.
    value = 0;
    return word.empty() || ReadFile::Number(word, keyword, value);
}

bool Listed(const std::vector<int>& list, int value) {
    for (int v : list)
        if (v == value) return true;
    return false;
}

// Gives an empty string instead of null, so callers can build a std::string or pass the result to
// a message without testing it.
const char* InputName(int input) {
    const char* name = ILBList ? ILBList->GetSignalName(input) : nullptr;
    return name ? name : "";
}

std::string PinLabel(int n) {
    const char* label = PinXref ? PinXref->GetPlcStr(n) : nullptr;
    return label ? label : std::to_string(n);
}

// The signed pin of a literal: its input's pin, negated for an active-low
// pin, an active-low input entry and a complemented literal. 0 for an
// input that floats.
int SignedPin(int literal, bool pinNodeListPolarity) {
    // Each active-low condition flips the sign once, so two of them cancel. Literal -7 whose input
    // sits on pin 12 gives -12 when pin and entry are active-high, and 12 when the input entry is
    // active-low as well.
    int input = std::abs(literal);
    int pin = GetPinPos(ILBList, input);
    if (pin == 0) return 0;
    // The pin's polarity comes either from the pin list by pin number or from a lookup by the
    // input's name. DRC_EN_PIN asks for the first because it may have placed the input a moment
    // before.
    int pinPolarity = pinNodeListPolarity ? PinNodeList->GetSignalPolarity(pin) : GetPinNodePolarity(InputName(input));
    if (pinPolarity == 0) pin = -pin;
    if (ILBList->GetSignalPolarity(input) == 0) pin = -pin;
    if (literal < 0) pin = -pin;
    return pin;
}

// The polarity options PRG, AL and AH; -1 for another word.
int PolarityOption(const std::string& w) { return w == "PRG" ? 2 : w == "AL" ? 0 : w == "AH" ? 1 : -1; }

// Compares pointers, not contents: the question is whether the output list still refers to this
// very object. It is asked before an equation is deleted, because a listed equation must outlive
// its LogicRec.
bool HeldByOutputList(const Equation* e) {
    for (int i = 0; OBEquations && i < OBEquations->count; ++i)
        if (OBEquations->GetEquation(i) == e) return true;
    return false;
}

// Tells whether an input is also needed outside one slot. Callers then refuse to tie a floating
// input to a special pin on behalf of that slot alone.
bool UsedByAnotherSlot(int input, int exceptSlot) {
    for (int s = 0; s < SLOT_COUNT; ++s)
        if (s != exceptSlot && SearchDesign(0, s, input, 0)) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------ record helpers

int AppendInputEntry(const char* name, int polarity, int type, char useMark) {
    // The new entry goes one past the last used index, and the list is grown until that index
    // exists. The index returned is the number by which literals refer to the input.
    int i = ++ILBCount;
    while (i >= ILBList->GetSize()) IncreaseSizeofILB(ILBCount);
    // Use marks are kept only if the table has been set up. It can lag behind the list, so entries
    // skipped on the way are filled with '-'.
    if (!ILBUse.empty()) {
        if (static_cast<int>(ILBUse.size()) <= i) ILBUse.resize(static_cast<size_t>(i) + 1, '-');
        ILBUse[static_cast<size_t>(i)] = useMark;
    }
    ILBList->AddSignal(i, name, polarity, type);
    return i;
}

// Removes the logic of one slot with both of its equations, except those the output list still
// points to. The slot is cleared, so a second call does nothing.
void DropLogicRec(FunctionRec* functions, int slot) {
    LogicRec* lr = functions ? functions->LRptr[slot] : nullptr;
    if (!lr) return;
    for (Equation* e : {lr->eptr, lr->x2ptr})
        if (e && !HeldByOutputList(e)) delete e;
    delete lr;
    functions->LRptr[slot] = nullptr;
}

// The replacement must be a different object from the one held, since the old one is deleted at
// the end. Entries of the output list are redirected before that delete; otherwise they would
// point to freed memory.
void ReplaceEquation(Equation*& held, Equation* replacement) {
    Equation* old = held;
    held = replacement;
    if (!old) return;
    for (int i = 0; OBEquations && i < OBEquations->count; ++i)
        if (OBEquations->GetEquation(i) == old) OBEquations->SetEquation(i, replacement);
    delete old;
}

// Returns 0 for an input outside the table or when the record refuses the signal; callers take 0
// as a sign to try another input. The record is created on first use and remains even after a
// refusal.
int DRC::SetFeedbackOn(int input, int kind, int signalNumber) {
    if (input < 0 || input >= static_cast<int>(InputFeedback.size())) return 0;
    FeedbackRec*& f = InputFeedback[static_cast<size_t>(input)];
    if (!f) f = new FeedbackRec;
    return f->SetFeedback(kind, signalNumber);
}

// The first claimant of a position's terms becomes the owner, and the owner may claim again
// without a collision. The owner can be another position, because USE in DRC_IP claims the terms
// of the position it names. Positions outside the table pass without a claim.
bool DRC::TakeProductTerms() {
    if (position <= 0 || position >= static_cast<int>(PtOwner.size())) return true;
    int& owner = PtOwner[static_cast<size_t>(position)];
    if (owner == 0) owner = position;
    if (owner == position) return true;
    MESSAGE::Message(MSG_ERROR, 42, SignalLabel.c_str(), "output");
    return false;
}

// Expects w[0] to be the caller's own operand, followed by pairs of a colon and an option. The
// parameter other names the one option that differs between callers, FIX for pins and GND for
// banks. A repeated polarity option replaces the earlier one.
DRC::Options DRC::ReadOptions(const std::vector<std::string>& w, const char* other, const char* routine,
                              const char* optionRoutine) {
    Options options;
    for (size_t k = 1; k < w.size(); ++k) {
        if (w[k] != ":" || k + 1 >= w.size()) {
            // Only the stray word is skipped, so a colon right after it still starts a valid pair.
            OutOfPlace(w[k], routine);
            continue;
        }
        const std::string& option = w[++k];
        if (PolarityOption(option) >= 0)
            options.polarity = PolarityOption(option);
        else if (option == "VCC")
            options.vcc = true;
        else if (option == other)
            options.other = true;
        else
            OutOfPlace(option, optionRoutine);
    }
    return options;
}

// Items stand at every second word, with a separator between them that is not checked. SHARE and
// USE have a number of their own, so they advance by three: in SHARE 5 : Q the next item is read
// at index 3.
DRC::PathItems DRC::ReadPathItems(const std::vector<std::string>& w, bool feedback, const char* routine) {
    PathItems p;
    // The table is indexed by input number from 1, so the highest valid input is one less than its
    // size.
    int inputs = static_cast<int>(InputFeedback.size()) - 1;
    for (size_t k = 0; k < w.size(); k += 2) {
        const std::string& item = w[k];
        if (item == "SHARE" || item == "USE") {
            int n = 0;
            // A damaged number has already been reported, so it is neither range-checked nor
            // stored; the field keeps its default.
            bool sound = RuleNumber(k + 1 < w.size() ? w[k + 1] : std::string(), item.c_str(), n);
            if (sound && (n < 1 || n > inputs))
                OutOfPlace(k + 1 < w.size() ? w[k + 1] : item, routine);
            else if (sound)
                (item == "SHARE" ? p.share : p.use) = n;
            ++k;
        } else if (item == "Q") {
            // The mask collects the kinds named, while kind keeps just the last of Q and PIN.
            // DRC_FB works with the mask and DRC_IP with the kind.
            p.mask |= FB_Q;
            p.kind = FB_Q;
        } else if (item == "PIN") {
            p.mask |= FB_PIN;
            p.kind = FB_PIN;
        } else if (feedback && item == "CMB") {
            p.mask |= FB_INTERNAL;
        } else if (!feedback || item != "NoFB") {
            OutOfPlace(item, routine);
        }
    }
    return p;
}

// ------------------------------------------------------------ PIN

void DRC::DRC_PIN() {
    MESSAGE::Trace("DRC_PIN");
    std::vector<std::string> w = BracketWords("DRC_PIN");
    pinList = NumberList(w.empty() ? std::string() : w[0], PinListSize, "PIN");
    Options options = ReadOptions(w, "FIX", "DRC_PIN", "DRC_PT");
    // Without a polarity word a pin function counts as programmable (2), unlike PT, XOR and BANK,
    // where the default is active-high (1).
    polarity = options.polarity < 0 ? 2 : options.polarity;
    bool vcc = options.vcc, fix = options.other;
    // The operands are read into the members even when there is no logic to check, so the rule
    // text is consumed either way.
    if (!logic) return;
    CheckPolarity(polarity);
    Equation* e = logic->eptr;
    if (Terms(e) > 1) {
        MESSAGE::Message(MSG_ERROR, 37, SignalLabel.c_str());
        return;
    }
    const int* term = FirstTerm(e);
    if (!term) return;
    // A constant 1 needs no pin when the rule offers VCC, so it is accepted before the tests on
    // literals and pins.
    if (Literals(term) == -1 && vcc) {
        logic->CheckRHS = 1;
        return;
    }
    // Constants the rule does not provide for end here without a message, and CheckRHS stays
    // unset.
    if (Literals(term) <= 0) return;
    if (Literals(term) > 1) {
        MESSAGE::Message(MSG_ERROR, 37, SignalLabel.c_str());
        return;
    }
    if (logic->x2ptr) {
        MESSAGE::Message(MSG_ERROR, 36, SignalLabel.c_str());
        return;
    }
    int input = std::abs(term[1]);
    std::string name = InputName(input);
    // With FIX the first listed pin is noted as a place for the signal, provided the pin is free.
    // A record whose signal is named by a single blank counts as free. The proposal is made before
    // the input's own pin is looked up, since it matters for an input that still floats.
    if (fix && !pinList.empty()) {
        int first = std::abs(pinList[0]);
        SignalRec* there =
            first < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(first)] : nullptr;
        bool free = !there || (there->signal && std::string(there->signal->GetName()) == " ");
        if (first > 0 && first <= MaxPinNode && free) {
            fixName = name;
            fixPin = first;
            // A name that is already an output of types 1 to 16 gets no proposal.
            if (OBList && OBList->FindSignalInTypeRange(name.c_str(), 1, 16)) fixName.clear();
        }
    }
    int type = ILBList->GetSignalType(input);
    if (type == LT_Q || type == LT_CMB) {
        MESSAGE::Message(MSG_ERROR, 71, (name + LogicTypeSuffix(type)).c_str(), SignalLabel.c_str(), " ");
        return;
    }
    int pin = SignedPin(term[1], false);
    // A floating input is no error: fixName and fixPin keep the proposal, and CheckRHS stays unset
    // because no pin has been matched.
    if (pin == 0) return;
    // The comparison includes the sign. With all polarities active-high, a complemented literal on
    // pin 1 gives -1 and fits only if the list contains -1.
    if (!Listed(pinList, pin)) {
        std::string pinSignal = name + "[" + PinLabel(std::abs(pin)) + "]";
        MESSAGE::Message(MSG_ERROR, 34, pinSignal.c_str(), SignalLabel.c_str());
        fixName.clear();
        return;
    }
    logic->CheckRHS = 1;
}

// ------------------------------------------------------------ PT and XOR

void DRC::DRC_PT() {
    MESSAGE::Trace("DRC_PT");
    std::vector<std::string> w = BracketWords("DRC_PT");
    std::string first = w.empty() ? std::string() : w[0];
    // VCC stands in place of the term count. Count stays 1 so that it passes the range test below;
    // the real limit for this case is set to 0 later.
    bool vcc = first == "VCC";
    int count = 1;
    if (!vcc && !RuleNumber(first, "PT", count)) return;
    polarity = 1;
    for (size_t k = 1; k < w.size(); ++k) {
        if (w[k] == ":" && k + 1 < w.size() && PolarityOption(w[k + 1]) >= 0)
            polarity = PolarityOption(w[++k]);
        else
            OutOfPlace(w[k] == ":" && k + 1 < w.size() ? w[++k] : w[k], "DRC_PT");
    }
    if (count <= 0) {
        OutOfPlace(first, "DRC_PT");
        return;
    }
    ptLimit = count;
    if (!logic) return;
    if (logic->x2ptr) {
        // An exclusive-or with constant 1 is merely an inversion, so it is folded into the output
        // polarity and the second equation is dropped. This has to happen before CheckPolarity,
        // which would otherwise see the old polarity. Any other second equation needs a real XOR
        // gate and is refused.
        if (!IsVCCEquation(logic->x2ptr)) {
            MESSAGE::Message(MSG_ERROR, 36, SignalLabel.c_str());
            return;
        }
        logic->LHSpol = InvertPolarity(logic->LHSpol);
        if (!HeldByOutputList(logic->x2ptr)) delete logic->x2ptr;
        logic->x2ptr = nullptr;
    }
    const int* term = FirstTerm(logic->eptr);
    // Constants skip the polarity check; only a term with at least one literal is tested.
    if (Literals(term) >= 1) CheckPolarity(polarity);
    if (vcc) {
        if (Literals(term) == -1) {
            logic->CheckRHS = 1;
            return;
        }
        // The rule offers only the constant, so any equation with a product term now exceeds the
        // limit.
        ptLimit = 0;
    }
    int terms = Terms(logic->eptr);
    if (terms > ptLimit) {
        MESSAGE::Message(MSG_ERROR, 38, SignalLabel.c_str());
        MESSAGE::MessageInt(MSG_REPORT, 15, terms, ptLimit);
        return;
    }
    // The terms are claimed only after the equation has been found to fit, so a refused equation
    // does not block the position for another signal.
    if (!TakeProductTerms()) return;
    logic->CheckRHS = 1;
}

void DRC::DRC_XOR() {
    MESSAGE::Trace("DRC_XOR");
    std::vector<std::string> w = BracketWords("DRC_XOR");
    // a : b [: polarity]
    int a = 0, b = 0;
    // The words are expected as a, colon, b, then optionally a colon and a polarity, which puts b
    // at index 2 and the polarity at index 4.
    if (!RuleNumber(w.size() > 0 ? w[0] : std::string(), "XOR", a) ||
        !RuleNumber(w.size() > 2 ? w[2] : std::string(), "XOR", b))
        return;
    polarity = 1;
    if (a <= 0 || b <= 0) {
        OutOfPlace(a <= 0 ? (w.empty() ? std::string() : w[0]) : (w.size() > 2 ? w[2] : std::string()), "DRC_XOR");
        return;
    }
    if (w.size() > 1 && w[1] != ":") OutOfPlace(w[1], "DRC_XOR");
    if (w.size() > 4 && w[3] == ":" && PolarityOption(w[4]) >= 0)
        polarity = PolarityOption(w[4]);
    else if (w.size() > 3)
        OutOfPlace(w.size() > 4 ? w[4] : w[3], "DRC_XOR");
    ptLimit = a;
    ptLimit2 = b;
    if (!logic) return;
    // A single equation can still use an XOR macrocell. If its polarity is programmable or does
    // not match, the output is inverted and constant 1 becomes the second input, which leaves the
    // function unchanged. For example, an active-high signal with nonzero LHSpol under AL has
    // effective 1 against 0 and is turned round.
    if (!logic->x2ptr) {
        int signalPolarity = record && record->signal ? record->signal->GetPolarity() : 1;
        int effective = logic->LHSpol == 0 ? InvertPolarity(signalPolarity) : signalPolarity;
        if (polarity == 2 || effective != polarity) {
            logic->LHSpol = InvertPolarity(logic->LHSpol);
            logic->x2ptr = kopyequ(VccEquation);
        }
        // The gate has now absorbed the polarity, so the check below runs as for a programmable
        // output.
        polarity = 2;
    }
    CheckPolarity(polarity);
    int c1 = Terms(logic->eptr), c2 = Terms(logic->x2ptr);
    // The gate's inputs can be swapped, so the equations are tried in both orders. With limits 3
    // and 1, counts 1 and 3 fit when swapped, while 2 and 2 fit neither way because one side
    // always has a single term.
    if ((c1 > a || c2 > b) && (c1 > b || c2 > a)) {
        MESSAGE::Message(MSG_ERROR, 39, SignalLabel.c_str());
        MESSAGE::MessageInt(MSG_REPORT, 16, c1, c2, a, b);
        return;
    }
    if (!TakeProductTerms()) return;
    logic->CheckRHS = 1;
}

// ------------------------------------------------------------ BANK

void DRC::DRC_BANK() {
    MESSAGE::Trace("DRC_BANK");
    std::vector<std::string> w = BracketWords("DRC_BANK");
    std::vector<int> banks = NumberList(w.empty() ? std::string() : w[0], BankCount, "BANK");
    // Banks run from 1 to BankCount - 1. One number outside that range discards the complete list,
    // so BankEquations is never indexed with it.
    for (int b : banks) {
        if (b < 1 || b >= BankCount) {
            OutOfPlace(w[0], "DRC_BANK");
            banks.clear();
            break;
        }
    }
    Options options = ReadOptions(w, "GND", "DRC_BANK", "DRC_BANK");
    polarity = options.polarity < 0 ? 1 : options.polarity;
    bool vcc = options.vcc, gnd = options.other;
    if (!logic) return;
    CheckPolarity(polarity);
    if (logic->x2ptr) {
        MESSAGE::Message(MSG_ERROR, 36, SignalLabel.c_str());
        return;
    }
    Equation* e = logic->eptr;
    const int* term = FirstTerm(e);
    // A constant that the rule can tie off takes no bank, so it returns before the shared bank
    // equation is looked at.
    if (gnd && (!e || Literals(term) == 0)) return;
    if (vcc && Literals(term) == -1) return;
    if (Terms(e) > 1) {
        MESSAGE::Message(MSG_ERROR, 38, SignalLabel.c_str());
        MESSAGE::MessageInt(MSG_REPORT, 15, Terms(e), 1);
        return;
    }
    // Signals can share a bank only if their equations are equal. Banks are tried in listed order,
    // and an empty one is taken at once, even if a later bank already holds the same equation.
    // With list 2, 3 and a different equation in bank 2, an empty bank 3 gets the copy.
    bool accepted = banks.empty() || !e;
    for (size_t k = 0; k < banks.size() && !accepted; ++k) {
        bank = banks[k];
        Equation*& held = BankEquations[bank];
        if (!held) {
            // The bank keeps its own copy, because the signal's equation can be replaced or
            // deleted later by DropLogicRec or ReplaceEquation.
            held = kopyequ(e);
            accepted = true;
        } else if (CheckEqualEquations(held, e)) {
            accepted = true;
        }
    }
    if (!accepted) {
        MESSAGE::Message(MSG_ERROR, 40, SignalLabel.c_str());
        return;
    }
    logic->CheckRHS = 1;
}

// ------------------------------------------------------------ FB and IP

void DRC::DRC_FB() {
    MESSAGE::Trace("DRC_FB");
    PathItems p = ReadPathItems(BracketWords("DRC_FB"), true, "DRC_FB");
    fbMask = p.mask;
    if (!logic) return;
    int fb = logic->fb;
    // Masks 3 and 5 accept whatever feedback the signal asks for, and a signal without feedback
    // fits every mask. Otherwise the request must equal the mask exactly.
    if (fbMask == 3 || fbMask == 5 || fb == 0 || fb == fbMask) {
        logic->CheckFB = 1;
    } else {
        const char* kind = (fb & FB_PIN) ? "PIN" : (fb & FB_Q) ? "Register Q" : "Internal";
        MESSAGE::Message(MSG_ERROR, 41, kind, SignalLabel.c_str());
        return;
    }
    if (position == 0) return;
    // If the rule offers pin feedback, the input records in the signal's chain are marked as
    // served.
    if (fbMask & FB_PIN)
        for (SignalRec* r = chain; r; r = r->next)
            if (r->type == REC_INPUT) r->status = 1;
    // A combined request is booked as one kind: 3 as register feedback, 5 as internal feedback.
    // With no feedback there is no input to occupy.
    int kind = fb == 3 ? FB_Q : fb == 5 ? FB_INTERNAL : fb;
    if (kind == 0) return;
    // USE replaces the position's own input as the first choice. If that is taken, the SHARE input
    // is tried, and as a last resort the chain is shifted to vacate an input before SHARE is tried
    // once more, now as pin feedback.
    int input = p.use ? p.use : position;
    int ok = SetFeedbackOn(input, kind, position);
    if (!ok && p.share) ok = SetFeedbackOn(p.share, kind, position);
    if (!ok && p.share) {
        Shift_Chain(position);
        ok = SetFeedbackOn(p.share, FB_PIN, position);
    }
    if (!ok) MESSAGE::Message(MSG_ERROR, 35, SignalLabel.c_str());
}

void DRC::DRC_IP() {
    MESSAGE::Trace("DRC_IP");
    PathItems p = ReadPathItems(BracketWords("DRC_IP"), false, "DRC_IP");
    if (position == 0 || !record || !ILBList) return;
    const char* name = record->signal ? record->signal->GetName() : "";
    // The input path is needed only if some equation reads the signal as a pin or as a registered
    // input; otherwise it stays available to others.
    if (!ILBList->FindSignal(name, LT_PIN) && !ILBList->FindSignal(name, LT_QI)) return;
    // USE costs the product terms of the named position. They are entered in the same table as
    // TakeProductTerms uses, so an output placed there later collides.
    if (p.use && position > 0 && p.use < static_cast<int>(PtOwner.size())) {
        int& owner = PtOwner[static_cast<size_t>(p.use)];
        if (owner == 0) owner = position;
        if (owner != position) {
            MESSAGE::Message(MSG_ERROR, 35, SignalLabel.c_str());
            return;
        }
    }
    int ok = SetFeedbackOn(position, p.kind, position);
    if (!ok && p.share) ok = SetFeedbackOn(p.share, FB_PIN, position);
    if (!ok && p.share) {
        Shift_Chain(position);
        ok = SetFeedbackOn(p.share, FB_PIN, position);
    }
    if (!ok) MESSAGE::Message(MSG_ERROR, 35, SignalLabel.c_str());
}

// Makes room on the input after this pin by moving pin feedback one step along the chain until a
// vacant input takes up the last one. With chain 3, 4, 5, 6 and only 6 vacant, 5 moves to 6, 4
// moves to 5, and 4 gets a blank record; 3 stays as it is.
void DRC::Shift_Chain(int pin) {
    MESSAGE::Trace("DRC::Shift_Chain");
    int inputs = static_cast<int>(InputFeedback.size());
    if (pin < 1 || pin >= inputs) return;
    FeedbackRec* own = InputFeedback[static_cast<size_t>(pin)];
    // Shifting makes sense only while the pin's own input carries the pin's own signal; otherwise
    // nothing is moved.
    if (!own || own->GetSignal() != pin) return;
    std::vector<int> path{pin}, back{0};
    int current = pin;
    for (;;) {
        int next = current <= ChainFb.Count() ? ChainFb[current] : 0;
        if (next == 0) {
            // The chain ended without a free input: a fault of the rules
            // file, written whether or not a placement trial has the report
            // switched off.
            int previous = MESSAGE::ToggleReportOutput(1);
            MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "DRC::ShiftChain", "", "");
            MESSAGE::Message(MSG_REPORT, 0, "\nChain: ", "", "");
            for (int p : path) MESSAGE::MessageStrInt(MSG_REPORT, 2, " ", p, "");
            MESSAGE::Message(MSG_REPORT, 0, "\nBack: ", "", "");
            for (int b : back) MESSAGE::MessageStrInt(MSG_REPORT, 2, " ", b, "");
            MESSAGE::Message(MSG_REPORT, 0, "\n", "", "");
            MESSAGE::ToggleReportOutput(previous);
            return;
        }
        // Stops at a chain that leads back to the pin or leaves the table. The length test catches
        // a loop that does not pass through the pin and would otherwise never end.
        if (next == pin || next < 0 || next >= inputs || static_cast<int>(path.size()) > inputs) return;
        back.push_back(current);
        path.push_back(next);
        FeedbackRec* f = InputFeedback[static_cast<size_t>(next)];
        // An input without a record is the vacant place that ends the walk; it is the last element
        // of the path.
        if (!f) break;
        // Only pin feedback can be carried on to the next input. Any other kind blocks the chain,
        // and since nothing has been moved yet, the table is unchanged.
        if (f->GetFeedbackType() != FB_PIN) return;
        current = next;
    }
    // Runs from the vacant end backwards, so each pointer is copied before its place is
    // overwritten. The path has at least two elements here; with exactly two the loop does
    // nothing.
    for (size_t i = path.size() - 1; i >= 2; --i)
        InputFeedback[static_cast<size_t>(path[i])] = InputFeedback[static_cast<size_t>(path[i - 1])];
    // The old record now belongs to the next input, or there was none, so a fresh one is put in
    // without deleting anything.
    InputFeedback[static_cast<size_t>(path[1])] = new FeedbackRec;
}

// ------------------------------------------------------------ preset, reset and clock

void DRC::DRC_DEFAULT() {
    MESSAGE::Trace("DRC_DEFAULT");
    std::vector<std::string> w = BracketWords("DRC_DEFAULT");
    std::string option = w.empty() ? std::string() : w[0];
    if (!SameText(option, "PRESET=RESET=1")) {
        OutOfPlace(option, "DRC_DEFAULT");
        return;
    }
    // The call fills only those of the two slots that are empty, and -1 leaves the clock as it is.
    if (logic && function && (!function->LRptr[SLOT_AP] || !function->LRptr[SLOT_AR])) DRC_Set_Register(5, 1, 1, -1);
}

// Each of preset, reset and clock is 1 to tie an empty slot to constant 1, 0 to remove the slot's
// logic, and -1 to leave it alone. Kind 5 works on the macrocell function's slots, any other kind
// on the input register slots of the record.
void DRC::DRC_Set_Register(int kind, int preset, int reset, int clock) {
    MESSAGE::Trace("DRC_Set_Register");
    FunctionRec* f = nullptr;
    int slots[3];
    if (kind == 5) {
        if (!logic || !function) return;
        f = function;
        if (preset >= 0 && reset >= 0 && clock >= 0 && f->LRptr[SLOT_AP] && f->LRptr[SLOT_AR] && f->LRptr[SLOT_C] &&
            MESSAGE::ErrorCount(-1) != 0)
            return;
        slots[0] = SLOT_AP;
        slots[1] = SLOT_AR;
        slots[2] = SLOT_C;
    } else {
        if (!record) return;
        if (!record->FRptr) record->FRptr = new FunctionRec;
        f = record->FRptr;
        LogicRec* api = f->LRptr[SLOT_API];
        LogicRec* ari = f->LRptr[SLOT_ARI];
        // A tie to 1 contradicts an equation that says anything else, so it is reported here. The
        // loop at the end would silently keep the existing logic.
        if (preset == 1 && api && !CheckEqualEquations(api->eptr, VccEquation))
            MESSAGE::Message(MSG_ERROR, 55, SignalLabel.c_str());
        if (reset == 1 && ari && !CheckEqualEquations(ari->eptr, VccEquation))
            MESSAGE::Message(MSG_ERROR, 56, SignalLabel.c_str());
        // The slots are changed only while the error count is zero, so a conflict leaves the
        // record's existing logic untouched.
        if (MESSAGE::ErrorCount(-1) != 0) return;
        slots[0] = SLOT_API;
        slots[1] = SLOT_ARI;
        slots[2] = SLOT_CI;
    }
    const int values[3] = {preset, reset, clock};
    for (int k = 0; k < 3; ++k) {
        // Existing logic is never overwritten by a tie. The constant is copied for each slot,
        // since DropLogicRec may delete it later.
        if (values[k] == 1 && !f->LRptr[slots[k]]) {
            LogicRec* tie = new LogicRec;
            tie->eptr = kopyequ(VccEquation);
            tie->Examined = 1;
            f->LRptr[slots[k]] = tie;
        } else if (values[k] == 0) {
            DropLogicRec(f, slots[k]);
        }
    }
}

// ------------------------------------------------------------ EN

void DRC::DRC_EN_PIN() {
    MESSAGE::Trace("DRC_EN_PIN");
    std::vector<std::string> w = BracketWords("DRC_EN_PIN");
    std::string first = w.empty() ? std::string() : w[0];
    bool vcc = first == "VCC";
    int e = 0;
    if (!vcc && !RuleNumber(first, "EN", e)) return;
    // The sign of e gives the active level of the enable pin, and its size must be a real pin.
    // Zero, which also stands for a missing word, is refused.
    if (!vcc && (e == 0 || std::abs(e) > PinCount)) {
        OutOfPlace(first, "DRC_EN_PIN");
        return;
    }
    int mode = 0;  // 1 PT, 2 PT_MUX
    for (size_t k = 1; k < w.size(); ++k) {
        if (w[k] == "&" && k + 1 < w.size() && (SameText(w[k + 1], "PT") || SameText(w[k + 1], "PT_MUX"))) {
            mode = SameText(w[++k], "PT") ? 1 : 2;
        } else {
            OutOfPlace(w[k], "DRC_EN_PIN");
        }
    }
    if (!logic || !function || !function->LRptr[SLOT_OE]) return;
    // From here the checker's current logic, slot and label are those of the output enable, so
    // CheckPolarity and the messages refer to it. They are not set back on return.
    logic = function->LRptr[SLOT_OE];
    slot = SLOT_OE;
    SignalLabel = std::string(record && record->signal ? record->signal->GetName() : "") + LogicTypeSuffix(LT_OE);
    Equation* oe = logic->eptr;
    const int* term = FirstTerm(oe);
    if (vcc) {
        if (Literals(term) != -1) MESSAGE::Message(MSG_ERROR, 37, SignalLabel.c_str());
        return;
    }
    // With a product term behind the pin the polarity is programmable; a bare pin has the polarity
    // given by its sign.
    polarity = mode ? 2 : e > 0 ? 1 : 0;
    CheckPolarity(polarity);
    if (logic->x2ptr) {
        MESSAGE::Message(MSG_ERROR, 36, SignalLabel.c_str());
        return;
    }
    // Under & PT the enable literal is taken out of the one product term; an
    // equation of more terms would lose the others.
    if (Terms(oe) > 1 && mode != 2) {
        MESSAGE::Message(MSG_ERROR, 37, SignalLabel.c_str());
        return;
    }
    int enablePin = std::abs(e);
    int found = 0, candidate = 0;
    if (!mode) {
        if (Literals(term) > 1) {
            MESSAGE::Message(MSG_ERROR, 37, SignalLabel.c_str());
            return;
        }
        if (Literals(term) <= 0) return;
        found = term[1];
    } else {
        SignalRec* atPin =
            enablePin < static_cast<int>(PinNodeSRP.size()) ? PinNodeSRP[static_cast<size_t>(enablePin)] : nullptr;
        const char* nameAtPin = PinNodeList ? PinNodeList->GetSignalName(enablePin) : nullptr;
        // A literal already on the enable pin wins over any candidate. Failing that, the first
        // floating input that could be put there is remembered, so the loop goes on after finding
        // a candidate.
        for (int k = 1; k <= Literals(term) && !found; ++k) {
            int literal = term[k];
            int input = std::abs(literal);
            int pin = GetPinPos(ILBList, input);
            if (pin == enablePin) {
                found = literal;
            } else if (!candidate && pin == 0) {
                const char* name = InputName(input);
                // Works out the sign the literal would have on the enable pin, relative to the
                // sign of e; only a positive result suits. A complemented literal of active-high
                // polarity gives -1, and with e = -2 this turns into 1.
                int value = literal > 0 ? 1 : -1;
                if (GetPinNodePolarity(name) == 0) value = -value;
                if (ILBList->GetSignalPolarity(input) == 0) value = -value;
                if (e < 0) value = -value;
                bool pinFree = (!atPin && !nameAtPin) || SameSignalName(nameAtPin, name);
                // The input must not be wanted elsewhere, because fixing it to the enable pin
                // would bind the other users too.
                if (value > 0 && pinFree && !SearchDesign(1, SLOT_OE, input, 0) && !UsedByAnotherSlot(input, SLOT_OE))
                    candidate = literal;
            }
        }
        // No literal can come from the enable pin. The equation is left whole, without a message
        // and without setting CheckRHS.
        if (!found && !candidate) return;
        if (!found && PlaceFloatingInput(InputName(std::abs(candidate)), enablePin)) found = candidate;
        if (!found) {
            MESSAGE::Message(MSG_ERROR, 34, InputName(std::abs(candidate)), SignalLabel.c_str());
            return;
        }
    }
    // The sign is computed afresh after a possible placement, since only now does a floating input
    // have a pin.
    int pin = SignedPin(found, true);
    if (pin == e) {
        logic->CheckRHS = 1;
    } else {
        // Only the bare pin form reports a mismatch. The forms with a product term leave the
        // equation intact and return.
        if (!mode) MESSAGE::Message(MSG_ERROR, 34, InputName(std::abs(found)), SignalLabel.c_str());
        return;
    }
    if (Literals(term) == 1) return;
    // Under PT_MUX the equation keeps its literal. Instead the enable pin's input is reserved for
    // its own signal, unless another record is there already.
    if (mode == 2) {
        if (enablePin < static_cast<int>(InputFeedback.size()) && !InputFeedback[static_cast<size_t>(enablePin)])
            SetFeedbackOn(enablePin, FB_PIN, enablePin);
        return;
    }
    // Builds the term without the literal that the enable pin supplies. The first element is the
    // count, so removing B from A & B & C gives the list 2, A, C.
    int* rest = NewIntList(Literals(term));
    for (int k = 1; k <= Literals(term); ++k)
        if (term[k] != found) rest[++rest[0]] = term[k];
    Equation* reduced = new Equation;
    reduced->AddPT(rest, oe->GetPTcover(1), 1);
    reduced->SetPolarity(oe->GetPolarity());
    // ReplaceEquation is needed instead of a plain assignment, because the output list may point
    // to the old equation as well.
    ReplaceEquation(logic->eptr, reduced);
}

// ------------------------------------------------------------ EXPMUX

void DRC::DRC_EXPMUX(int forSlot) {
    MESSAGE::Trace("DRC_EXPMUX");
    std::vector<std::string> w = BracketWords("DRC_EXPMUX");
    std::string first = w.empty() ? std::string() : w[0];
    int n = 0;
    if (!RuleNumber(first, "EXPMUX", n)) return;
    // Multiplexers are numbered from ExpMuxBase + 1 and m is the index from 1. The sign of n
    // chooses the half: -(ExpMuxBase + 3) means entry 3 of the negative table.
    int m = std::abs(n) - ExpMuxBase;
    if (n == 0 || m < 1 || m > ExpanderMuxCount || ExpMuxPositive.empty()) {
        OutOfPlace(first, "DRC_EXPMUX");
        return;
    }
    for (size_t k = 1; k < w.size(); ++k) OutOfPlace(w[k], "DRC_EXPMUX");
    if (!record) return;
    // SLOT_COUNT asks for the multiplexer without regard to a slot and so needs no logic. Of the
    // real slots only COMB, D and T can use it; the others return without a message.
    if (forSlot != SLOT_COUNT && !logic) return;
    if (forSlot != SLOT_COUNT && forSlot != SLOT_COMB && forSlot != SLOT_D && forSlot != SLOT_T) return;
    int here = std::abs(position);
    if (here < static_cast<int>(ExpMuxOfPin.size())) ExpMuxOfPin[static_cast<size_t>(here)] = m;
    bool isPin = position <= PinCount;
    // Both halves of one multiplexer must serve the same sort of position, either pins or nodes
    // above PinCount, so the two existing users are compared with this one.
    for (int user : {ExpMuxPositive[static_cast<size_t>(m)], ExpMuxNegative[static_cast<size_t>(m)]}) {
        if (user != 0 && (user <= PinCount) != isPin) {
            MESSAGE::Message(MSG_ERROR, 69, SignalLabel.c_str());
            return;
        }
    }
    const char* name = record->signal ? record->signal->GetName() : "";
    // A pin needs the multiplexer only if some equation reads it as a pin input; otherwise the
    // half stays available.
    if (isPin && !(ILBList && ILBList->FindSignal(name, LT_PIN))) return;
    std::vector<int>& table = n > 0 ? ExpMuxPositive : ExpMuxNegative;
    int& user = table[static_cast<size_t>(m)];
    if (user == 0) user = position;
    if (user != position) {
        MESSAGE::Message(MSG_ERROR, 35, SignalLabel.c_str());
        return;
    }
    // Once a node owns the half, columns holding the signed multiplexer number are rewritten to
    // the node itself. Element 0 of the table is the number of columns.
    if (PinNodeList && PinNodeList->FindSignal(name, 0) && PtColumns && user > PinCount)
        for (int k = 1; k <= PtColumns[0]; ++k)
            if (PtColumns[k] == n) PtColumns[k] = user;
}

// ------------------------------------------------------------ USEDBY

void DRC::DRC_USEDBY() {
    MESSAGE::Trace("DRC_USEDBY");
    std::vector<std::string> w = BracketWords("DRC_USEDBY");
    std::vector<std::string> allowed;
    // Allowed suffixes stand at even places with colons between them; a wrong separator is
    // reported, but the suffix after it is still read.
    for (size_t k = 0; k < w.size(); k += 2) {
        allowed.push_back(w[k]);
        if (k + 1 < w.size() && w[k + 1] != ":") OutOfPlace(w[k + 1], "DRC_USEDBY");
    }
    if (position == 0 || !record || !ILBList) return;
    const char* name = record->signal ? record->signal->GetName() : "";
    int input = ILBList->FindSignal(name, LT_PIN);
    if (!input) return;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        // Adding LT_COMB turns a slot number into a logic type, so the slots and the types must be
        // declared in the same order.
        const char* suffix = LogicTypeSuffix(s + LT_COMB);
        bool listed = false;
        for (const std::string& a : allowed) listed = listed || SameText(a, suffix);
        if (listed) continue;
        // Each slot that is not listed gives at most one error, naming the user the search returns
        // for that slot.
        SignalRec* user = SearchDesign(0, s, input, 0);
        if (user) MESSAGE::Message(MSG_ERROR, 71, name, user->signal ? user->signal->GetName() : "", suffix);
    }
}

// ------------------------------------------------------------ SWITCH

void DRC::DRC_SWITCH() {
    MESSAGE::Trace("DRC_SWITCH");
    // One term is the default, so a group without PT still accepts an equation of a single product
    // term.
    struct Group {
        int slot = SLOT_COUNT;
        std::vector<int> pins;
        bool vcc = false;
        int terms = 1;
    };
    Group groups[2];  // CLK, OE
    // Every loop tests this so that damaged text cannot carry the reading past the end of the
    // function or statement.
    auto ends = [&]() { return word.empty() || word == ";" || word == "&&"; };
    NextWord();
    if (word != "{") OutOfPlace(word, "DRC_SWITCH");
    bool done = ends();
    while (!done) {
        NextWord();
        if (word == "}" || ends()) break;
        int which = SameText(word, "CLK") ? 0 : SameText(word, "OE") ? 1 : -1;
        if (which < 0) OutOfPlace(word, "DRC_SWITCH");
        // The operands of an unknown group are read into a throwaway, which keeps the reading in
        // step with the groups that follow.
        Group scratch;
        Group& g = which < 0 ? scratch : groups[which];
        g.slot = which == 0 ? SLOT_C : SLOT_OE;
        NextWord();
        if (word != "[") OutOfPlace(word, "DRC_SWITCH");
        while (!ends()) {
            NextWord();
            if (word == "]" || ends()) break;
            if (SameText(word, "VCC")) {
                g.vcc = true;
            } else if (SameText(word, "PIN") || SameText(word, "PT")) {
                bool pins = SameText(word, "PIN");
                NextWord();
                if (word != "[") OutOfPlace(word, "DRC_SWITCH");
                NextWord();
                std::vector<int> list = NumberList(word, PinListSize, "SWITCH");
                NextWord();
                if (word != "]") OutOfPlace(word, "DRC_SWITCH");
                if (pins)
                    g.pins = list;
                else if (!list.empty())
                    g.terms = list[0];
            } else {
                OutOfPlace(word, "DRC_SWITCH");
            }
            NextWord();  // the separator, or the group's end
            if (word == "]") break;
        }
        if (ends()) break;
        NextWord();  // the separator, or the end of the switch
        if (word == "}") break;
        done = ends();
    }
    if (!function) return;
    LogicRec* clock = function->LRptr[SLOT_C];
    LogicRec* enable = function->LRptr[SLOT_OE];
    if (!clock && !enable) return;
    if (clock) clock->Examined = 1;
    if (enable) enable->Examined = 1;
    std::string name = record && record->signal ? record->signal->GetName() : "";
    std::string clockLabel = name + LogicTypeSuffix(LT_C), enableLabel = name + LogicTypeSuffix(LT_OE);
    // Both equations are checked before returning, so an XOR in each is reported in one pass.
    bool xorFound = false;
    if (clock && clock->x2ptr) {
        MESSAGE::Message(MSG_ERROR, 36, clockLabel.c_str());
        xorFound = true;
    }
    if (enable && enable->x2ptr) {
        MESSAGE::Message(MSG_ERROR, 36, enableLabel.c_str());
        xorFound = true;
    }
    if (xorFound) return;
    int clockTerms = Terms(clock ? clock->eptr : nullptr), enableTerms = Terms(enable ? enable->eptr : nullptr);
    // The clock and the enable share the switch, so at most one of them may have several terms.
    // The same holds further down for a term of several literals.
    if (clockTerms > 1 && enableTerms > 1) {
        MESSAGE::Message(MSG_ERROR, 68, clockLabel.c_str(), enableLabel.c_str());
        return;
    }
    if (clock && clockTerms > groups[0].terms) {
        MESSAGE::Message(MSG_ERROR, 38, clockLabel.c_str());
        MESSAGE::MessageInt(MSG_REPORT, 15, clockTerms, groups[0].terms);
        return;
    }
    if (enable && enableTerms > groups[1].terms) {
        MESSAGE::Message(MSG_ERROR, 38, enableLabel.c_str());
        MESSAGE::MessageInt(MSG_REPORT, 15, enableTerms, groups[1].terms);
        return;
    }
    const int* clockTerm = clock ? FirstTerm(clock->eptr) : nullptr;
    const int* enableTerm = enable ? FirstTerm(enable->eptr) : nullptr;
    if (Literals(clockTerm) > 1 && Literals(enableTerm) > 1) {
        MESSAGE::Message(MSG_ERROR, 68, clockLabel.c_str(), enableLabel.c_str());
        return;
    }
    // A missing enable or a constant 1 leaves the switch available to the clock.
    bool enableConstant = !enable || Literals(enableTerm) == -1;
    bool servesClock = false;
    if (clock) {
        // A clock of one literal can come directly from a clock pin and leave the switch to the
        // enable. Constants, longer terms and sums of terms always need the switch.
        if (clockTerms == 1 && Literals(clockTerm) == 1) {
            int input = std::abs(clockTerm[1]);
            int pin = GetPinPos(ILBList, input);
            // Either sign in the list matches, so the clock's active edge does not matter for the
            // choice of pin.
            auto inClockGroup = [&](int p) { return Listed(groups[0].pins, p) || Listed(groups[0].pins, -p); };
            if (pin > 0) {
                if (inClockGroup(pin)) {
                    servesClock = false;
                } else if (OutputClockPins.Contains(pin)) {
                    MESSAGE::Message(MSG_ERROR, 34, InputName(input), clockLabel.c_str());
                    return;
                } else {
                    servesClock = true;
                }
            } else if (UsedByAnotherSlot(input, SLOT_C)) {
                servesClock = true;
            } else {
                // For an input used by the clock alone, the first listed pin without a record is
                // tried. If placing fails, the switch is the fallback, which works only while the
                // enable is constant.
                int freePin = 0;
                for (int p : groups[0].pins) {
                    int candidate = std::abs(p);
                    if (candidate > 0 && candidate < static_cast<int>(PinNodeSRP.size()) &&
                        !PinNodeSRP[static_cast<size_t>(candidate)]) {
                        freePin = candidate;
                        break;
                    }
                }
                if (freePin && PlaceFloatingInput(InputName(input), freePin)) {
                    servesClock = false;
                } else if (!enableConstant) {
                    MESSAGE::Message(MSG_ERROR, 34, InputName(input), clockLabel.c_str());
                    return;
                } else {
                    servesClock = true;
                }
            }
        } else {
            servesClock = true;
        }
    }
    if (servesClock && !enableConstant) {
        MESSAGE::Message(MSG_ERROR, 68, clockLabel.c_str(), enableLabel.c_str());
        return;
    }
    // The switch now carries the clock, so the enable, known to be constant 1 here, is removed
    // from the function. This comes last because the local enable pointer is invalid afterwards.
    if (servesClock && enable) DropLogicRec(function, SLOT_OE);
}

void DRC::DRC_EXPANDER() { MESSAGE::Trace("DRC_EXPANDER"); }
