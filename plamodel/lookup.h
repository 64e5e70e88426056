// Where the PLA model looks things up through a hash index instead of walking
// a list: the tests for an equal product term (Equation::AddPT, which in
// devplace also finds the new term's place; and the rows of a section
// eqtune's PLA writer forms), devplace's table of distinct
// product terms, and the searches of the signal lists by name. An index
// answers exactly what the walk answers, first match included; below the
// sizes here the walk is cheaper than keeping an index. The test tools
// (tools/reference) set the sizes out of reach, so that the walks alone run,
// or to 0, so that every list is indexed.
#pragma once

#include <cstdint>

struct LookupSizes {
    int termIndexFrom = 16;  // terms an equation holds, rows a section holds, distinct terms
    int nameIndexFrom = 16;  // slots or entries of a signal list
};

LookupSizes& Lookup();
void ResetLookupSizes();

// The hash of a name as the lists compare names: ASCII letters folded to
// lower case (strcasecmp in the C locale, which the programs never leave).
uint64_t FoldedNameHash(const char* name);
