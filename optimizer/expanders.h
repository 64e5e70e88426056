// New floating nodes that the later pass makes to keep a macrocell's sum
// small: expanders (one product term each, "E_%d"), factor nodes ("F_%d"),
// sum-split nodes ("S_%d"; the first pass makes some too, see
// PREOPT::HoldComplementInNodes) and a control function folded into a node
// named after its signal. The operations of POSTOPT that make them are in
// expanders.cpp; the helpers that make a node are in pass_tools.h, where the
// first pass reaches them too.
#pragma once

// The counters of the expander ("E_%d") and factor ("F_%d") names; they
// only rise.
extern int ExpanderCounter;
extern int FactorCounter;
