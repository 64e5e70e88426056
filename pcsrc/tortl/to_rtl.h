// The RTL synthesizer of the simple PLDs and CPLDs: the elaboration visitor
// with the RTL operations added (slots 27 and 28), and the builders of the
// primitive instances that synthesis creates.  Its translation and writing
// are still to come: today it elaborates nothing and writes nothing.
#pragma once

#include "pcsrc/vhsyn/to_pld.h"

class Expr_node;
class Port_map_vhsyn;
class Variable_symbol;

class To_RTL : public To_pld {
    ZYRA_PERSISTENT_NO_FIELDS(To_RTL)
public:
    To_RTL() = default;
    // The visitor named "R_T_L" over the design, for the device code; a
    // negative option argument carries the option bits of the flag word.
    To_RTL(Design_unit* unit, Arch* source, int device_code, int option);

    // A "bufoe" instance: references to x, oe, y and yfb.
    virtual Port_map_vhsyn* make_tristate_buffer(const char* label, Variable_symbol* x, Variable_symbol* oe,
                                                 Variable_symbol* y, Variable_symbol* yfb);  // 27
    virtual void resolve_multiple_drivers(int index);                                        // 28

    // A "dff" instance of d, clock and q, or with a set or a reset a "dsrff"
    // whose missing one is tied to the constant "zero".  The expressions'
    // references are taken over.
    Port_map_vhsyn* make_flipflop_instance(const char* label, Expr_node* d, Expr_node* set, Expr_node* reset,
                                           Expr_node* clock, Expr_node* q);
    // A "dsrlch" instance: references to d, s, r, e and q.
    Port_map_vhsyn* make_latch_instance(const char* label, Variable_symbol* d, Variable_symbol* s, Variable_symbol* r,
                                        Variable_symbol* e, Variable_symbol* q);
    // A "tgfrag_m" instance: references to the twelve signals in port order.
    Port_map_vhsyn* make_mux_cell_instance(const char* label, Variable_symbol* const signals[12]);

    int device_code = 0;
    int option = 0;
};

// Registers the class records "To_pld" and "To_RTL" (once); the
// synthesizers are never written to a design file.
void Register_synthesizer_classes();

// A new RTL synthesizer (the synthesis entry's constructor call).
To_RTL* New_To_RTL(Design_unit* unit, Arch* source, int device_code, int option);
