// Product-term rows of the AND array and the preparation of the design for
// the fuse map (expander columns, feedback polarity, default output enables).
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitter/blk_data.h"
#include "fitter/output/jed.h"
#include "fitter/rules_file.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/int_list.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

bool Is(const std::string& w, const char* text) { return !strcasecmp(w.c_str(), text); }

// A number outside the table gives a null chain, just as an empty entry does, so callers have one
// test to make.
SignalRec* ChainAt(int n) {
    if (n < 0 || n >= static_cast<int>(PinNodeSRP.size())) return nullptr;
    return PinNodeSRP[static_cast<size_t>(n)];
}

// The placeholder outputs of the default output enables: their Signals
// belong to no list, so they are kept here.
std::vector<Signal*> PlaceholderSignals;

}  // namespace

// ---------------------------------------------------------------- one row
const std::string& JED::GetPT(const int* term, int pin, int report) {
    // The row starts as constant 0 and is handed back that way when there are no columns or no
    // term. It is the member PtRow, so the next call overwrites it and a caller has to write it
    // out first.
    SetGND();
    if (IntListCount(PtColumns) == 0 || !term) return PtRow;
    // term[0] is the literal count. A count of 0 leaves the row at constant 0, and -1 turns it
    // into constant 1, because the loop below then runs no times.
    if (term[0] != 0) SetVCC();
    for (int k = 1; k <= term[0]; ++k) {
        int l = term[k];
        int input = std::abs(l);
        if (input == 0) {
            SignalRec* r = ChainAt(pin);
            MESSAGE::Message(MSG_INTERNAL_ERROR, 3, "GetPT", r && r->signal ? r->signal->GetName() : "");
            return PtRow;
        }
        const char* name = ILBList->GetSignalName(input);
        int polarity = ILBList->GetSignalPolarity(input);
        // Literal sign, list polarity and node polarity are combined by inversion, so two of them
        // cancel. A literal of -5 with list polarity 1 becomes 0, and a node of polarity 0 brings
        // it back to 1.
        if (l < 0) polarity = polarity ? 0 : 1;
        if (name && GetPinNodePolarity(name) == 0) polarity = polarity ? 0 : 1;
        int kind = RecordKindOfType(ILBList->GetSignalType(input));
        // own stays the signal's own position, while p may move on to another node that carries
        // the same signal.
        int own = GetPinPos(ILBList, input);
        int p = own;
        bool carried = false, set = false;
        int last = std::min(MaxPinNode + ExpanderMuxCount, static_cast<int>(InputFeedback.size()) - 1);
        // Looks for an input whose feedback record holds signal p, supplies the kind of feedback
        // the literal asks for, and has a column in this array. The search ends at the first input
        // that meets all three.
        for (int c = 1; c <= last && !set; ++c) {
            FeedbackRec* f = InputFeedback[static_cast<size_t>(c)];
            if (!f || f->GetSignal() != p) continue;
            carried = true;
            int match = kind == REC_INPUT || kind == REC_INPUT_REGISTER ? f->GetPin()
                        : kind == REC_REGISTER_FEEDBACK                 ? f->GetQ()
                        : kind == REC_INTERNAL_FEEDBACK                 ? f->GetInternal()
                                                                        : 0;
            if (!match) continue;
            // The sign picks the true or the complement column of input c. Positions in PtColumns
            // count from 1, so a code found at position 3 puts the '0' in PtRow[2].
            int code = polarity == 0 ? -c : c;
            int at = FindInt(PtColumns, code);
            if (at) {
                PtRow[static_cast<size_t>(at - 1)] = '0';
                set = true;
            } else {
                // Input c carries the signal but has no column here, so the remaining inputs are
                // searched for another node of that name. Without one, p returns to the signal's
                // own position, and the loop goes on from c + 1 either way.
                int next = name ? PinNodeList->FindSignalInTerm(name, PtColumns, polarity, c + 1) : 0;
                p = next ? next : own;
            }
        }
        // Reported when no feedback input carries the signal at all. ProductTerm turns the report
        // off for output enables by passing 0.
        if (!carried && own != 0 && report) MESSAGE::Message(MSG_ERROR, 65, name ? name : "", SignalLabel.c_str());
    }
    return PtRow;
}

// ---------------------------------------------------------------- PT groups
void JED::ProductTerm(int constantOnly) {
    // Reads a group such as `* 8 -> PIN ] 12` or `* 1 -> CLK [ 3 | OE ] 12`: row count, function,
    // an optional index, an optional second function, and the pin. For a BANK group the last
    // number is the bank.
    Expect("*", "ProductTerm");
    int count = Number(NextWord());
    Expect("->", "ProductTerm");
    std::string qualifier = NextWord();
    NextWord();
    int index = 0;
    std::string other;
    if (word == "[") {
        index = Number(NextWord());
        NextWord();
    }
    if (word == "|") {
        other = NextWord();
        NextWord();
    }
    if (word != "]" && !phyEnded) MESSAGE::Message(MSG_INTERNAL_ERROR, 6, word.c_str(), "ProductTerm");
    int pin = Number(NextWord());
    if (phyEnded) return;

    SignalRec* chain = ChainAt(pin);
    // The first group of a row names the pin and later groups are appended, as in " Node Q0[14] =>
    // LOGIC : 8 ,OE : 1 ". SignalLabel is set here because GetPT names it in its error.
    if (rowNote.empty()) {
        std::string head = " Not Used #";
        if (chain && chain->signal) {
            head = std::string(" Node ") + chain->signal->GetName();
            SignalLabel = chain->signal->GetName();
        }
        rowNote = head + "[" + std::to_string(pin) + "] => ";
    } else {
        rowNote += ",";
    }
    rowNote += Is(qualifier, "PIN") || Is(qualifier, "NODE") ? std::string("LOGIC") : qualifier;
    rowNote += " : " + std::to_string(count) + " ";

    Equation* e = FindEquation(qualifier, pin);
    // The second function takes over in two cases: the first has no equation at this pin, or the
    // first literal of its first term sits at the position given by index.
    if (!other.empty()) {
        if (!e) {
            qualifier = other;
            e = FindEquation(qualifier, pin);
        } else {
            const ORterm* t = e->GetFirstPT();
            int l = t && t->literals && t->literals[0] > 0 ? t->literals[1] : 0;
            if (l && GetPinPos(ILBList, std::abs(l)) == index) {
                qualifier = other;
                e = FindEquation(qualifier, pin);
            }
        }
    }
    // An expander select without an equation still counts as constant 1 when the mux entry for
    // index, in either polarity table, is a node rather than a pin. With ExpMuxBase 100, index 103
    // reads entry 3.
    if (!e && !ExpMuxPositive.empty() && Is(qualifier, "ES")) {
        int k = index - ExpMuxBase;
        if (k >= 0 && k < static_cast<int>(ExpMuxPositive.size()) &&
            (ExpMuxPositive[static_cast<size_t>(k)] > PinCount ||
             (k < static_cast<int>(ExpMuxNegative.size()) && ExpMuxNegative[static_cast<size_t>(k)] > PinCount)))
            e = VccEquation;
    }
    // A literal count of -1 marks the constant 1. Any other equation is dropped here, and its rows
    // are then written as filler.
    if (constantOnly && e) {
        const ORterm* t = e->GetFirstPT();
        if (!(t && t->literals && t->literals[0] == -1)) e = nullptr;
    }

    // The product is formed in long long so that a large row count cannot overflow int before
    // FusesFit judges it.
    if (count > 0 && !FusesFit(static_cast<long long>(count) * rowWidth)) return;
    bool isOE = Is(qualifier, "OE");
    int n = 0;
    bool termRows = false;
    if (e) {
        n = e->GetPTcount();
        if (n > count) MESSAGE::ForceMessage(MSG_INTERNAL_ERROR, 6, "PT found > count", "ProductTerm");
        // The shared constant is recognised by its address and takes exactly one row; the rest of
        // the group is filler.
        if (e == VccEquation) {
            SetVCC();
            WriteJedecString(PtRow, FUSE_DATA, 0, LINE_END);
            SetPTConnect(1);
            n = 1;
            termRows = true;
        } else {
            for (const ORterm* t = e->GetFirstPT(); t; t = t->next) {
                WriteJedecString(GetPT(t->literals, pin, isOE ? 0 : 1), FUSE_DATA, 0, LINE_END);
                SetPTConnect(1);
                termRows = true;
            }
        }
        // The rows of a bank are ORed like any sum: a second row of all '1'
        // marks a constant bank of 1 but would turn a bank of constant 0 into
        // 1, so that one keeps its rows of constant 0.
        if (Is(qualifier, "BANK") && IsVCCEquation(e)) {
            // For a bank, pin is the bank number. Once a block is found that uses it for output
            // enables, the marking row is written and the return keeps the filler loop from adding
            // rows after it.
            for (int lab = LabCount; lab >= 1; --lab) {
                if (lab >= static_cast<int>(LabLimits.size()) || !LabLimits[static_cast<size_t>(lab)]) continue;
                if (!LabLimits[static_cast<size_t>(lab)]->oeBanks.Contains(pin)) continue;
                SetVCC();
                WriteJedecString(PtRow, FUSE_DATA, 0, LINE_END);
                SetPTConnect(0);
                return;
            }
        }
    }
    // Pads the group to its full count: with 3 term rows out of 8, five follow. Filler of constant
    // 1 is limited to groups without term rows, since such a row would force their sum to 1.
    // Output enables get constant 0 even then, because a 1 would turn the output on.
    for (int i = n; i < count; ++i) {
        if (fillPTvcc && !termRows && (!chain || Is(qualifier, "BANK"))) {
            if (isOE)
                SetGND();
            else
                SetVCC();
            SetPTConnect(1);
        } else {
            SetGND();
            SetPTConnect(0);
        }
        WriteJedecString(PtRow, FUSE_DATA, 0, LINE_END);
    }
}

void JED::CreatePTConnect(int capacity) {
    // A capacity of 0 or less switches the table off, and SetPTConnect and OutputPTConnect then do
    // nothing. Call this before the first product term of a new table, as it also clears the old
    // flags.
    ptConnectCapacity = capacity > 0 ? capacity : 0;
    ptConnectTable.clear();
}

void JED::SetPTConnect(int flag) {
    // Our form: the table grows past its first capacity instead of
    // running over.
    if (ptConnectCapacity > 0) ptConnectTable += flag ? '1' : '0';
}

void JED::OutputPTConnect() {
    if (ptConnectCapacity > 0) WriteJedecString(ptConnectTable, FUSE_DATA, 0, LINE_END);
}

// ---------------------------------------------------------------- preparation
void JED::UpdatePT() {
    // Replaces expander columns in PtColumns by the pin or node the mux selected. GetPT looks its
    // literals up in this list, so the list must be final before rows are built.
    if (ExpMuxPositive.empty() || !PtColumns) return;
    for (int i = 1; i <= rowWidth && i <= PtColumns[0]; ++i) {
        int column = PtColumns[i];
        int v = std::abs(column);
        if (v <= ExpMuxBase) continue;
        // A column with a feedback record of its own is left as it stands.
        if (v < static_cast<int>(InputFeedback.size()) && InputFeedback[static_cast<size_t>(v)]) continue;
        size_t k = static_cast<size_t>(v - ExpMuxBase);
        // The sign of the column picks the table. With ExpMuxBase 200, column -203 reads
        // ExpMuxNegative[3].
        const std::vector<int>& table = column > 0 ? ExpMuxPositive : ExpMuxNegative;
        if (k >= table.size()) continue;
        int p = table[k];
        // A node is stored without a sign, which has already served to pick the table; a pin
        // further down gets the sign back.
        if (p > PinCount) {
            PtColumns[i] = p;
            continue;
        }
        const char* name = PinNodeList ? PinNodeList->GetSignalName(p) : nullptr;
        if (!name || !ILBList->FindSignal(name, LT_PIN)) continue;
        for (int j = 1; j <= ILBCount; ++j) {
            int type = ILBList->GetSignalType(j);
            // A used register or combinational feedback of the same name conflicts with handing
            // over the pin's column. It is reported, and the column is still moved.
            if ((type == LT_Q || type == LT_CMB) && SameSignalName(ILBList->GetSignalName(j), name) && IsInputUsed(j))
                MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "JED::UpdatePT", name);
        }
        if (column < 0) p = -p;
        // Older entries of the same column are cleared so that a lookup finds the new place.
        // Clearing has to come before the store, or it would wipe the new entry too.
        for (int j = 1; j <= PtColumns[0]; ++j)
            if (PtColumns[j] == p) PtColumns[j] = 0;
        PtColumns[i] = p;
    }
}

void JED::InvertRegFB(int mode) {
    // Mode 3 leaves all columns alone and mode 2 takes outputs of either polarity. Modes 0 and 1
    // take the outputs whose polarity differs from the mode.
    if (mode == 3 || !PtColumns) return;
    for (int n = 1; n <= MaxPinNode; ++n) {
        SignalRec* record = GetOutputSRP(ChainAt(n));
        if (!record || !record->FRptr || !record->signal) continue;
        curSRP = record;
        FunctionRec* f = record->FRptr;
        LogicRec* m = f->GetLogicLRP();
        int t = f->GetLogicType();
        int p = record->signal->GetPolarity();
        if (m && t != 0 && m->LHSpol == 0) p = p ? 0 : 1;
        if (mode != 2 && p == mode) continue;
        // Columns are exchanged only where the design has an input entry for this output's
        // feedback.
        if (!ILBList->FindSignal(record->signal->GetName(), t == LT_COMB ? LT_CMB : LT_Q)) continue;
        int width = std::min(rowWidth, PtColumns[0]);
        for (int i = 1; i <= width; ++i) {
            // The two columns of a feedback are expected side by side. With 14 and -14 exchanged,
            // a literal that looks up 14 puts its '0' where -14 stood, which inverts the feedback
            // for all rows.
            if (std::abs(PtColumns[i]) != n) continue;
            // The last column has no partner: nothing to exchange.
            if (i < width) std::swap(PtColumns[i], PtColumns[i + 1]);
            break;
        }
    }
}

void JED::SetupOutputEnables() {
    bool open = false, level = false;
    int polarity = 1;
    // Scanned from last to first, so the earliest command in the table is applied last and wins
    // when both _L and _H are given.
    for (int k = std::min(CommandCount, static_cast<int>(CommandTable.size())) - 1; k >= 0; --k) {
        const char* text = CommandTable[static_cast<size_t>(k)].c_str();
        if (!strcasecmp(text, "DefaultOE_open")) {
            open = true;
        } else if (!strcasecmp(text, "DefaultOE_open_L")) {
            level = true;
            polarity = 0;
        } else if (!strcasecmp(text, "DefaultOE_open_H")) {
            level = true;
            polarity = 1;
        }
    }
    if (!open && !level) return;
    for (int p = 1; p <= PinCount && p < static_cast<int>(PinNodeSRP.size()); ++p) {
        // Only cell types beginning with 'B' or 'O' get a default enable.
        const char* cell = PinTypeList ? PinTypeList->GetString(p) : nullptr;
        if (!cell || (cell[0] != 'B' && cell[0] != 'O')) continue;
        SignalRec*& chain = PinNodeSRP[static_cast<size_t>(p)];
        // The level commands fill pins that have no record. chain is a reference into PinNodeSRP,
        // so storing the record below makes the pin look used to everything that reads the table
        // afterwards.
        if (level && !chain) {
            Signal* s = new Signal(" ", POLARITY_ANY, 0);
            PlaceholderSignals.push_back(s);
            SignalRec* record = new SignalRec(s, REC_OUTPUT_EQUATION);
            record->FRptr = new FunctionRec;
            LogicRec* comb = new LogicRec;
            comb->eptr = newGND();
            // The sum is the constant 0: the pin shows the level asked for
            // (1 for _H) only through an inverted output, so the output's
            // polarity is the opposite of the level.
            comb->LHSpol = polarity ? 0 : 1;
            LogicRec* oe = new LogicRec;
            oe->eptr = newVCC();
            record->FRptr->LRptr[SLOT_COMB] = comb;
            record->FRptr->LRptr[SLOT_OE] = oe;
            chain = record;
        } else if (open) {
            SignalRec* record = GetOutputSRP(chain);
            // A signal for which isPIN gives 1 is passed over, as LookForEquation already answers
            // constant 1 for its missing enable. The others would get constant 0 there, so they
            // receive an explicit constant 1, unless the design gave them an enable.
            if (!record || !record->FRptr || !record->signal || isPIN(record->signal) == 1) continue;
            if (record->FRptr->LRptr[SLOT_OE]) continue;
            LogicRec* oe = new LogicRec;
            oe->eptr = newVCC();
            record->FRptr->LRptr[SLOT_OE] = oe;
        }
    }
}
