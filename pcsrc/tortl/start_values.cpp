// Where a register starts.  VHDL starts a signal at its initial value, else
// at its type's leftmost value (an enumeration's first literal, an
// integer's left bound, '0', false); the devices' registers hold 0 at
// power-up.  Each bit of a register therefore has a start value that the
// register must show before its clock's first edge: a bit that starts at 1
// is held complemented (rtl_synthesis.cpp).  std_logic starts at 'U', which
// gives no bit to carry.
#include <string>

#include "design/composite_variables.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "foundation/store/pcontainers.h"
#include "pcsrc/tortl/rtl_synthesis.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/to_rtl.h"

namespace {

// The expression evaluated (a new reference), or null.
Expr_node* Evaluated(Expr_node* e) {
    if (!e) return nullptr;
    Expr_node* copy = e->clone();
    Expr_node* value = copy->evaluate(nullptr, 0);
    if (value != copy) copy->release();
    return value;
}

}  // namespace

void To_RTL::note_coded_bits(Variable_symbol* object, Variable_symbol* bits) {
    if (!object || !bits || bits == object) return;
    for (int k = 0;; ++k) {
        Variable_symbol* element = bits->element(k);
        if (!element) break;
        coded_bits[element] = Coded_bit{object, k};
        if (Variable_symbol* end = element->final_mapped_to()) coded_bits[end] = Coded_bit{object, k};
    }
}

int To_RTL::start_bit_of(Variable_symbol* object) {
    if (!object) return -1;
    auto found = coded_bits.find(object);
    if (found != coded_bits.end()) return start_code_bit(found->second.object, found->second.bit);
    if (!Bit_like(Code_of(object->type))) return -1;
    Expr_node* value = object->initial_value ? Evaluated(object->initial_value)
                                             : (object->type ? object->type->left_value() : nullptr);
    int bit = Default_bit(value);
    Release_node(value);
    return bit;
}

int To_RTL::start_code_bit(Variable_symbol* object, int k) {
    Vsymbol* base = object->base_type();
    if (base && base->code == Code_integer) {
        int value = 0;
        if (object->initial_value) {
            Expr_node* e = Evaluated(object->initial_value);
            int known = e && e->int_value(&value);
            Release_node(e);
            if (!known) return -1;
        } else {
            int right = 0;
            if (object->range(value, right, 1) != 1) return -1;
        }
        // Two's complement: the bits beyond 31 repeat the sign.
        return k < 31 ? static_cast<int>((static_cast<unsigned>(value) >> k) & 1u) : value < 0;
    }
    Expr_node* first = object->initial_value ? nullptr : (object->type ? object->type->left_value() : nullptr);
    Variable_symbol* literal = object->enum_literal_of(object->initial_value ? object->initial_value : first);
    Release_node(first);
    if (!literal) return -1;
    for (unsigned i = 0; state_machines && i < state_machines->count(); ++i) {
        State_var_info* info = static_cast<State_var_info*>((*state_machines)[i]);
        if (!info || info->state_variable != object) continue;
        std::string digits = State_var_info::code_digits(info->code_at(literal));
        return k < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(k)] == '1' : -1;
    }
    return -1;
}

int To_RTL::start_bit(int index) const {
    return index >= 0 && static_cast<size_t>(index) < start_bits.size() ? start_bits[static_cast<size_t>(index)] : -1;
}

void To_RTL::set_start_bit(int index, int bit) {
    if (index < 0) return;
    if (start_bits.size() <= static_cast<size_t>(index)) start_bits.resize(static_cast<size_t>(index) + 1, -1);
    start_bits[static_cast<size_t>(index)] = static_cast<int8_t>(bit);
}
