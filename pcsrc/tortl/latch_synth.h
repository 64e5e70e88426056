// Latch synthesis: a combinational equation that reads its own signal and
// keeps it while an enable is off becomes an instance of the primitive latch
// "dsrlch" with generated enable, reset, preset and data signals.
//
// One Latch_Synth works on one equation, in the byte-cube form of mux
// synthesis (pcsrc/muxsyn/cmux_sop.h).  Pairs of literals that always occur
// together are first folded into new variables ("LATtmp<n>" for an AND, the
// synthesizer's XOR signal for an XOR), so that the latch terms reduce to the
// shape  Q = not R and (E and D or not E and Q) or S  with single-literal
// enable and reset.  The module keeps a debug level, a trace file and a name
// counter for the whole run (Latch_module).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "pcsrc/muxsyn/cmux_sop.h"

class Simple_assignment_statement;
class Sum_of_cubes;
class Symbol_map;
class To_RTL;
class Variable_symbol;

// Bits of the debug level.
const int Latch_debug_off = 0x1;    // latch synthesis switched off
const int Latch_debug_trace = 0x2;  // trace on the standard output
const int Latch_debug_file = 0x4;   // verification trace in the ".lat" file

// The environment variable that sets the debug level: set and empty gives
// Latch_debug_trace, a number gives that level.
extern const char* const Latch_debug_variable;

class Latch_Synth {
public:
    Latch_Synth() = default;
    ~Latch_Synth();
    Latch_Synth(const Latch_Synth&) = delete;
    Latch_Synth& operator=(const Latch_Synth&) = delete;

    // 1 when the equation S of the assignment was replaced by a latch.
    int run(Sum_of_cubes* sum, Simple_assignment_statement* assignment, To_RTL* synthesizer);

    // Pair factoring of the list; f is the feedback column.
    void factor(Cmux_sop& list, int feedback);
    int and_pairs(Cmux_sop& list);
    int xor_pairs(Cmux_sop& list);
    // The AND of the literal va at column a and vb at column b as a new
    // column; 1 when it was made.
    int and_factor(Cmux_sop& list, int a, int va, int b, int vb);
    // The XOR of the variables of columns a and b as a new column.
    int xor_factor(Cmux_sop& list, int a, int b);
    // "LATtmp<n>" = literal a AND literal b, as column `column`.
    Variable_symbol* make_and_signal(int column, int a, int va, int b, int vb);

    // Fills enable, reset, preset and input from the factored list.
    void decompose(Cmux_sop& list, int feedback);
    // The cubes of the list that the selection marks (all without one)
    // divided by the one-cube divisor; a new list, or null when the division
    // leaves a remainder.
    Cmux_sop* divide(const Cmux_sop& divisor, const Cmux_sop& list, const std::vector<char>* selection);

    // The signal that carries one part of the latch.
    Variable_symbol* part_signal(Cmux_sop* list, const char* format, const char* base);
    // A new signal of type bit in the design, made known to the synthesizer.
    Variable_symbol* declare_signal(const char* name);
    // Replaces the target's equation by the latch instance.
    void build(To_RTL* synthesizer, Variable_symbol* target);
    // With the file trace: prefix, name, " =\n" and the list.
    void trace_list(const char* name, Cmux_sop* list, const char* prefix);

    int16_t preset_factored = 0;
    Cmux_sop* reset = nullptr;
    Cmux_sop* preset = nullptr;
    Cmux_sop* enable = nullptr;
    Cmux_sop* input = nullptr;
    int* column_map = nullptr;  // Safe_malloc, one entry per column; owned
    Symbol_map* variables = nullptr;

private:
    // The variable of a column, or null.
    Variable_symbol* column_variable(int column) const;
    void grow_column_map(int column, int index);
    void mark_column(const Cmux_sop& list, int column);
};

// What latch synthesis keeps for the whole run (tests reset it).
struct Latch_state {
    int debug_level = 0;
    int debug_read = 0;  // the environment was read
    std::ofstream trace_file;
    std::string trace_name;  // the file it replaces at the end of the run
    To_RTL* synthesizer = nullptr;
    Variable_symbol* zero = nullptr;
    int temporary_counter = 0;   // of "LATtmp<n>"
    std::vector<uint8_t> marks;  // per column: binate
};

extern Latch_state Latch_module;

// Closes the trace file and sets everything back to its start value.
void Reset_latch_state();
