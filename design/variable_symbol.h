// Data objects of the design: constants, variables, signals, port signals,
// generics and enumeration literals, with the place where an object's value
// lives during elaboration.
#pragma once

#include <cstdint>

#include "design/vsymbol.h"

// Flag bits of a Variable_symbol.
enum Variable_flag : uint16_t {
    Var_synthesis_off = 0x0001,
    Var_state_candidate = 0x0002,
    Var_one_hot_zero = 0x0004,
    Var_explicit_node = 0x0008,
    Var_changed = 0x0010,
    Var_assigned = 0x0020,
    Var_permanent_mapping = 0x0080,
    Var_no_initial_value = 0x0100,
};

class Variable_symbol : public Vsymbol {
    ZYRA_PERSISTENT(Variable_symbol)
public:
    Variable_symbol() = default;
    // Takes over the name and the reference to the initial value; the mode
    // and guarded-signal kind are tokens (0 for none).
    Variable_symbol(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode, int signal_kind);
    ~Variable_symbol() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Variable_symbol* symbol);
    static void read_ptr(Poly_read* r, Variable_symbol*& symbol);

    int static_int_value(int& value) override;
    int bit_value() override;
    // The element that an index expression selects; a scalar object has none
    // (error E103 at the index).
    virtual Variable_symbol* element_at(Expr_node* index);

    // The end of the mapping chain, or null when the object is not mapped.
    Variable_symbol* final_mapped_to();
    int mode_token() const;
    int signal_kind_token() const;

    Expr_node* initial_value = nullptr;    // one reference
    Variable_symbol* mapped_to = nullptr;  // not owned
    int16_t node_number = -1;
    int32_t map_index = -1;
    Dobject_list* transactions = nullptr;  // of Sim_value, owned
    uint16_t flags = 0;
    uint8_t mode_index = 0;
    uint8_t signal_kind_index = 0;
    Expr_node* value = nullptr;  // one reference
};

// One pending transaction of a signal.
class Sim_value : public Dobject {
    ZYRA_PERSISTENT(Sim_value)
public:
    Sim_value() = default;
    Sim_value(const Sim_value&) = delete;
    Sim_value& operator=(const Sim_value&) = delete;
    ~Sim_value() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Expr_node* value = nullptr;  // one reference
    int32_t time = 0;
};
