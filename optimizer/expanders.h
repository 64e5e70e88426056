// New floating nodes that the later pass makes to keep a macrocell's sum
// small: expanders (one product term each, "E_%d"), factor nodes ("F_%d"),
// sum-split nodes ("S_%d"; the first pass makes some too, see
// PREOPT::HoldComplementInNodes) and a control function folded into a node
// named after its signal. The operations of POSTOPT that make them are in
// expanders.cpp; this header holds the helpers they share with the sum
// splitting and the soft cells.
#pragma once

#include <string>
#include <vector>

class Equation;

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

// The counters of the expander ("E_%d") and factor ("F_%d") names; they
// only rise.
extern int ExpanderCounter;
extern int FactorCounter;
