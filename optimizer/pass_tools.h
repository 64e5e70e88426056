// Small operations on the design records that several optimizer passes share.
//
// Equations: a record's equation may also stand in OBEquations (the reader
// and the writer keep the output columns there), so the passes never let an
// algebra operation consume a record's equation. They work on copies and
// hand the old equation to ReleaseEquation.
#pragma once

#include <map>
#include <string>
#include <vector>

class Equation;
class LogicRec;
class FunctionRec;
class SignalRec;

// The most product terms that a pass may give an equation (substituting a
// virtual signal, a T or D form, a complement held in nodes): the limit of a
// cover that the minimizer takes.
const int MaxExpandedTerms = 4095;

// The display name of a function: the name, the slot's suffix (none for COMB
// and for J, K, R, S) and, for a numbered signal, "[" + its package pin label + "]".
std::string SlotLabel(const char* name, int slot, int pinNode);
// The suffix a slot gives to a name in messages (".D", ".AP", ...; "" for COMB).
const char* SlotSuffix(int slot);

// Deletes an equation unless OBEquations still holds it (the writer frees those).
void ReleaseEquation(Equation* equation);
// Releases both equations of a LogicRec and deletes it.
void DropLogicRec(LogicRec* logic);
// Deletes a chain's records with the equations that only they hold.
void DeleteChainAndLogic(SignalRec* chain);
// Replaces the main equation, releasing the old one.
void ReplaceEquation(LogicRec* logic, Equation* equation);

// A new equation of one product term holding one literal.
Equation* LiteralEquation(int literal);
// A new equation: the function's equation with an XOR flattened and its
// constant-0 terms dropped (the copy is the caller's).
Equation* FlatEquation(const LogicRec* logic);
// A XOR B of copies; neither operand is touched.
Equation* XorOfCopies(const Equation* a, const Equation* b);
// 1 when the two hold the same terms in the same order (literals and covers
// alike): what an operation builds from one it builds from the other.
bool SameTermsInOrder(const Equation* a, const Equation* b);

// XOR sums made ahead of time in the first pass: where a step makes the sum
// that an XOR will be written out as, to count it for a bound, the step that
// writes the same XOR out takes it rather than making it again. Found by the
// operands' terms in order; a later sum of the same owner (a function: name
// and slot) replaces the earlier one, which can no longer be asked for.
class XorSums {
public:
    XorSums() = default;
    ~XorSums();
    XorSums(const XorSums&) = delete;
    XorSums& operator=(const XorSums&) = delete;
    // Takes the sum of a XOR b; copies of the operands are kept.
    void Keep(const std::string& owner, const Equation* a, const Equation* b, Equation* sum);
    // The sum kept for these operands, taken out; null when there is none.
    Equation* Take(const Equation* a, const Equation* b);

private:
    struct Kept {
        Equation* a = nullptr;
        Equation* b = nullptr;
        Equation* sum = nullptr;
    };
    static void Drop(Kept& kept);
    std::map<std::string, Kept> kept_;
};
// The literal of an equation of one term of one literal (sign kept); 0 otherwise.
int SingleLiteralOf(const Equation* equation);
// The same for a function without XOR operand; 0 for an XOR.
int SingleLiteralOf(const LogicRec* logic);
// A new equation: the function's value (its flat equation, complemented
// when LHSpol is 0).
Equation* ValueEquation(const LogicRec* logic);
// An XOR operand examined from its last term to its first, stopping at a
// term of several literals: -1 when a constant term comes first, 1 when
// every term is a single literal, 0 otherwise.
int SingleLiteralTerms(const Equation* equation);
// 1 when the equation is one constant term (0 or 1).
bool IsConstantEquation(const Equation* equation);
// 1 when the function is the constant 1 (its polarity counted).
bool IsConstantOne(const LogicRec* logic);

// Appends an input entry (grows ILBList and ILBUse when full; the new column
// counts as unused); returns its number.
int AppendInput(const char* name, int polarity, int type);
// Appends an output entry holding the equation (OBEquations takes it; it is
// deleted when there is none); returns its number.
int AppendOutputEntry(const char* name, int polarity, int type, Equation* equation);
// The literal that reads the register state of the name: its ".Q" entry,
// negated when the entry's polarity is 0 (the entry then reads the
// complement). A missing entry is appended with the given polarity when
// append is set; 0 when it is missing and not appended.
int StateLiteral(const char* name, bool append, int appendPolarity);

// The effective polarity of a function: the polarity of the name's pin or
// node entry, inverted when LHSpol is 0.
int EffectivePolarity(const char* name, const LogicRec* logic);

// The devices whose polarity acts after the register and whose file gives
// every preset and reset as its register's (tools/k82x/README.md, "The
// macrocell"): a register holds 0 at power-up, and its name shows that 0
// complemented where the polarity of its function is 0.
bool RegisterModel();
// A register or latch (a D or T function) on such a device whose preset
// and reset (AP, AR, SP and SR) are each missing, the constant 0 or logic:
// the polarity of its function decides what the device shows from power-up
// until its first clock or its first preset or reset, which logic need not
// give at once. The passes make no choice of their own that turns it (the
// minimizer's choice of the D function's polarity, the polarity of its T
// form, the inversion of a group of registers for its preset/reset pair,
// unless the blocks' shared banks leave no other way): the device would
// start in a state the design does not have. A constant-1 preset or reset
// holds the register for good: its polarity is free.
bool KeepsPowerUpPolarity(const FunctionRec* functions);

// The polarity that a register's preset and reset refer to (the model of
// tools/k82x/README.md): 1 for a name in GROUP SAVE_POL_AH, 0 for one in
// SAVE_POL_AL, -1 for a name in neither (they refer to its own polarity).
int SavedPolarity(const char* name);
// The name's preset and reset refer to a register of the polarity from now
// on: the name leaves the other SAVE_POL group and joins this one's.
void SetSavedPolarity(const char* name, int polarity);

// Every use of input n (all slots) becomes input m's, the literal negated
// when the two entries read with different polarities.
void RenameInput(int n, int m);
// The number of chains (pins and nodes, then floating signals) whose records
// of the kind use input n; only gets the last one found.
int CountUsers(int n, int kind, SignalRec** only);
// The chain of a pin or node by name: its number's entry, else the float
// list. number gets the pin/node number (0 for a floating signal).
SignalRec* ChainOf(const char* name, int* number);

// The Output Equation record of a chain and its FunctionRec (null when none).
FunctionRec* OutputFunctions(SignalRec* chain);
// The name of a chain's signal ("" for none).
const char* ChainName(const SignalRec* chain);

// New floating nodes (expanders, factor and sum-split nodes, soft cells).
// 1 when a pin, node or input of the name exists.
bool NodeNameInUse(const std::string& name);
// prefix + the next value of counter, raised while the name is in use.
std::string NextNodeName(const char* prefix, int& counter);

// A new equation of one product term of the literals (repeats removed);
// the constant 0 when zero is set, the constant 1 for no literals.
Equation* ProductEquation(const std::vector<int>& literals, bool zero);

// A new floating node of the name: it joins FloatNodeList, gets an output
// entry (COMB, outPolarity) holding the equation (taken), an input entry
// (polarity 1, inputType) marked used, and its records. espresso >= 0 is
// its main function's minimization class. Returns the input number.
int NewFloatNode(const std::string& name, int outPolarity, Equation* equation, int inputType, int espresso);
