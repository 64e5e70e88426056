// Run-wide option lists of vhsyn: filled by the synthesis driver from the
// command line, read by the PLA writer.  Elements are Strings owned by the
// lists for the whole run, in command-line order.
#pragma once

#include <cstdint>

#include "foundation/store/pcontainers.h"

// Words written as "#$ GROUP <word> ALL".
extern Object_list Group_all_list;
// Words written as "#$ COMMAND <word>".
extern Object_list Command_list;
// The version of the run, in the PLA header and the report.
extern const char* const Version_text;

// Appends a String made from the text.
void Add_run_word(Object_list& list, const char* text);
// Empties both lists and deletes their Strings, and clears the flag word
// (a new run, or a test).
void Clear_run_lists();

// The flag word of the synthesis options (-g, -u and the percent options),
// built by the driver's second option pass and decoded by the synthesis
// entry; 0 at the start of a run.
extern int32_t Synthesis_flags;
