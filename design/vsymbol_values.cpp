// Values of a type by position, and the predefined attributes of symbols.
#include <algorithm>
#include <cstdint>
#include <string>

#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/evaluation.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "design/vsymbol_messages.h"

namespace {

// The type whose values a dimension of S indexes: the index type of that
// dimension for an array type (named by a subtype too), an array object or
// a slice, else S itself.
Vsymbol* Index_type(Vsymbol* s, int dimension) {
    if (Array_type* array = Through_subtypes(s)->as_array_type()) return Index_type_of_dimension(array, dimension);
    if (Array_variable* object = Cast_to<Array_variable>(s))
        return Index_type_of_dimension(object->array_type(), dimension);
    if (Slice_variable* slice = Cast_to<Slice_variable>(s)) {
        Array_variable* sliced =
            slice->prefix ? Cast_to<Array_variable>(slice->prefix->target_variable(0, nullptr)) : nullptr;
        return sliced ? Index_type_of_dimension(sliced->array_type(), dimension) : nullptr;
    }
    return s;
}

// S has a length: an array type, an object whose type is one, or a slice.
bool Has_length(Vsymbol* s) {
    if (Through_subtypes(s)->as_array_type() || Cast_to<Slice_variable>(s) || Cast_to<Array_variable>(s)) return true;
    Variable_symbol* object = Cast_to<Variable_symbol>(s);
    return object && object->type && object->type->as_array_type();
}

// A reference to the symbol itself, for attributes left to synthesis.
Expr_node* Reference_to(Vsymbol* s) {
    Var_expr* ref = new Var_expr(nullptr, nullptr);
    ref->symbol = s;
    return ref;
}

Expr_node* Zero_at(const Tree_node* position) { return new Literal_expr(0, position); }

}  // namespace

Expr_node* Vsymbol::left_value() {
    int left = 0, right = 0;
    if (range(left, right, 1) != 1) return nullptr;
    return make_value(left, nullptr, 1);
}

// Turns a position number into a literal of the type that the dimension indexes. A null position
// makes the range test quiet: an unfit value then gives null, where a real position gets message
// E148 and a literal 0 in its place.
Expr_node* Vsymbol::make_value(int value, const Tree_node* position, int dimension) {
    Vsymbol* index_type = Index_type(this, dimension);
    if (!index_type) {
        // No such dimension (reported by the caller): no value.
        return position ? Zero_at(position) : nullptr;
    }
    // The bounds below come from the index type, which may be a subtype, while literals come from
    // its base. A subtype covering positions 1 to 2 thus refuses 0, and 2 is looked up as member 2
    // of the whole enumeration.
    Vsymbol* base = index_type->base_type();
    int left = 0, right = 0;
    bool known = index_type->range(left, right, 1) == 1;
    // Min and max let one test serve both directions: for 7 downto 0, 3 passes and 8 fails.
    if (known && value >= std::min(left, right) && value <= std::max(left, right)) {
        if (base && base->code == Code_integer) return new Literal_expr(value, position);
        if (Enumeration_type* e = Cast_to<Enumeration_type>(base))
            if (Variable_symbol* literal = e->member(value)) return new Var_expr(literal, position);
        const char* n = index_type->name();
        Tree_node::error(position, Vsymbol_E147, VSYMBOL_E147_TEXT, n ? n : "");
        return Zero_at(position);
    }
    if (!position) return nullptr;
    Tree_node::error(position, Vsymbol_E148, VSYMBOL_E148_TEXT, value);
    return Zero_at(position);
}

// Works in two steps: the base type finds the value, then this type checks the expression with its
// own static_value. The second call writes to a copy, so value keeps the base type's result.
// Callers must test the answer before they use value.
int Vsymbol::static_value_in_range(Expr_node* expr, int& value) {
    value = 0;
    Vsymbol* base = base_type();
    if (!base || !base->static_value(expr, value, 0)) return 0;
    int position = value;
    return static_value(expr, position, 1);
}

// The shifted number goes back through make_value, so a step past the end is caught there: in a
// range 0 to 3, 'succ of 3 asks for 4 and gets message E148. With no_position set that case
// quietly gives null.
Expr_node* Vsymbol::offset_value(Expr_node* expr, int delta, int no_position) {
    int value;
    if (!static_value_in_range(expr, value)) return nullptr;
    return make_value(value + delta, no_position ? nullptr : expr, 1);
}

// Picks a value of the attribute's type by position: 2 for an open, the bit itself for an object
// holding a constant bit, 3 for an object that is no port or already has a node number. What
// remains is undecided here and stays an attribute expression.
Expr_node* Vsymbol::port_state_value(Vsymbol* attribute) {
    Vsymbol* state_type = attribute ? Cast_to<Parent_type>(attribute->type) : nullptr;
    if (!state_type) return nullptr;
    if (code == Code_open) return state_type->make_value(2, nullptr, 1);
    if (Variable_symbol* v = Cast_to<Variable_symbol>(this)) {
        int bit = v->value ? v->value->bit_value() : -1;
        if (bit != -1) return state_type->make_value(bit, nullptr, 1);
        if (v->node_number != -1 || v->kind != Kind_port) return state_type->make_value(3, nullptr, 1);
    }
    return new Attribute_name_expr(Reference_to(this), attribute, nullptr);
}

// Values attached to the symbol win over the predefined meaning. After them come the attributes
// that need no bounds or work on dimension 1, and last those that read the range of the dimension
// the argument names.
Expr_node* Vsymbol::evaluate_attribute(Vsymbol* attribute, Expr_node* argument, const Tree_node* attribute_expr) {
    Attributes_iterator it(this);
    Vsymbol* a;
    Expr_node* v;
    while (it.next(a, v))
        if (a == attribute && v) {
            // The caller receives a reference of its own to a node the symbol goes on using.
            v->acquire();
            return v;
        }
    int code_of = attribute ? attribute->code : 0;
    int value = 0;
    switch (code_of) {
        case Code_port_state_att:
            return port_state_value(attribute);
        case Code_event:
            return new Attribute_name_expr(Reference_to(this), attribute, nullptr);
        case Code_base:
            return new Sym_expr(base_type(), nullptr);
        case Code_pos:
            if (!static_value_in_range(argument, value)) value = 0;
            return new Literal_expr(value, static_cast<Vsymbol*>(nullptr));
        case Code_val:
            if (argument && argument->static_int(&value)) return make_value(value, argument, 1);
            return Zero_at(argument);
        case Code_succ:
        case Code_pred:
            return offset_value(argument, code_of == Code_succ ? 1 : -1, 0);
        case Code_rightof:
        case Code_leftof: {
            int left = 0, right = 0;
            if (range(left, right, 1) != 1) return Zero_at(argument);
            // Right means upward in an ascending range and downward in a descending one: for 7
            // downto 0 the step is -1, so 'rightof 5 gives 4 and 'leftof 5 gives 6.
            int step = left <= right ? 1 : -1;
            return offset_value(argument, code_of == Code_rightof ? step : -step, 0);
        }
        default:
            break;
    }
    int dimension = 1;
    if (argument && !argument->static_int(&dimension)) dimension = 1;
    int left = 0, right = 0;
    int known = range(left, right, dimension);
    // The two failures differ: -1 means that the dimension does not exist and is reported, while 0
    // gives null without a message.
    if (known == -1) {
        const char* n = attribute ? attribute->name() : nullptr;
        Tree_node::error(argument, Vsymbol_E130, VSYMBOL_E130_TEXT, dimension, n ? n : "");
    } else if (known == 0) {
        return nullptr;
    }
    switch (code_of) {
        case Code_left:
            return make_value(left, argument, dimension);
        case Code_right:
            return make_value(right, argument, dimension);
        case Code_high:
            return make_value(std::max(left, right), argument, dimension);
        case Code_low:
            return make_value(std::min(left, right), argument, dimension);
        case Code_length: {
            // A scalar type has a range as well, so known bounds alone do not prove that there is
            // a length.
            if (!Has_length(this)) {
                const char* n = name();
                Tree_node::error(attribute_expr ? attribute_expr : argument, Vsymbol_E167, VSYMBOL_E167_TEXT,
                                 n ? n : "");
                return nullptr;
            }
            // A null range has no elements, however far apart its bounds lie
            // (counted in 32 bits, bounds 2^31 apart would wrap to a length);
            // a length past 32 bits is refused, and 0 stands in.
            long long length = direction(dimension) == 1 ? static_cast<long long>(right) - left + 1
                                                         : static_cast<long long>(left) - right + 1;
            // The range 7 downto 0 gives 8; 0 downto 7 gives -6 and so becomes 0.
            if (length < 0) length = 0;
            // The range 0 to 2147483647 holds 2147483648 elements, one more than the literal can
            // carry.
            if (length > INT32_MAX) {
                std::string text = std::string(name() ? name() : "") + "'length";
                Tree_node::error(attribute_expr ? attribute_expr : argument, Eval_E400, EVAL_E400_TEXT, text.c_str());
                length = 0;
            }
            return new Literal_expr(static_cast<int>(length), static_cast<Vsymbol*>(nullptr));
        }
        default:
            return nullptr;
    }
}
