// Whether an expression's value is fixed at elaboration: it decides whether
// an index can be evaluated or must be expanded over its range.
#include "design/aggregate_expr.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"

namespace {

// An absent part counts as static, so a binary node without a left operand depends on its right
// one alone.
int Static_or_absent(const Expr_node* e) { return !e || e->is_static(); }

// Constants whose initial values lead back to themselves come only from a
// damaged file: the walk gives up on them.
int constant_depth = 0;

}  // namespace

int Sym_expr::is_static() const { return symbol && (symbol->kind == Kind_type || symbol->kind == Kind_subtype); }

int Range_expr::is_static() const {
    // A symbol that is no Range_type gives 0; a bound left null by bound_exprs counts as static.
    Range_type* r = Cast_to<Range_type>(symbol);
    if (!r) return 0;
    Expr_node *left = nullptr, *right = nullptr;
    r->bound_exprs(left, right);
    return Static_or_absent(left) && Static_or_absent(right);
}

int Var_expr::is_static() const {
    Variable_symbol* v = variable();
    if (!v) return 0;
    // Enumeration literals and generics are static without a look at any value.
    if (v->kind == Kind_enum_literal || v->kind == Kind_generic) return 1;
    // A constant is as static as its initial value, and one without a value is not static. For A
    // := B, B := A the depth climbs to 1001, the next visit returns 0, and that 0 passes back
    // through every level.
    if (v->kind != Kind_constant || !v->initial_value || constant_depth > 1000) return 0;
    ++constant_depth;
    int result = v->initial_value->is_static();
    // Must undo the increment on every path, since the counter outlives the call.
    --constant_depth;
    return result;
}

int Char_literal_expr::is_static() const { return 1; }

int Literal_expr::is_static() const { return 1; }

int Unary_expr::is_static() const { return Static_or_absent(operand); }

int Binary_expr::is_static() const { return Static_or_absent(operand) && Static_or_absent(right); }

// An empty aggregate is static.
int Aggregate_expr::is_static() const {
    for (int i = 0; i < element_count(); ++i)
        if (!Static_or_absent(element(i))) return 0;
    return 1;
}

// A constant table indexed by a signal is not static.
int Array_elem_expr::is_static() const { return Static_or_absent(prefix) && Static_or_absent(index); }

int Record_field_expr::is_static() const { return Static_or_absent(prefix); }

int Attribute_name_expr::is_static() const { return Static_or_absent(prefix) && Static_or_absent(argument); }

int Function_call::is_static() const {
    // With op 0 the call is not static, even if all its arguments are.
    if (op == 0) return 0;
    Tree_node_iterator it(arguments);
    while (Tree_node* node = it.next()) {
        const Expr_node* e = Cast_to<Expr_node>(node);
        // Unlike an absent operand elsewhere, an argument that is no expression makes the call
        // non-static.
        if (!e || !e->is_static()) return 0;
    }
    return 1;
}

int Qualified_expression::is_static() const { return Static_or_absent(operand); }
