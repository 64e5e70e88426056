#include "design/design_classes.h"

#include "design/aggregate_expr.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/sym_entry.h"
#include "design/sym_exprs.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/store/store_registration.h"

void Register_design_classes() {
    static bool done = false;
    if (done) return;
    done = true;

    Enroll_class<Tree_node>("Tree_node");
    Enroll_class<Tree_node_list>("Tree_node_list");
    Enroll_parent<Tree_node_list, Tree_node>();

    Enroll_class<Expr_node>("Expr_node");
    Enroll_parent<Expr_node, Tree_node>();
    Enroll_class<Sym_expr>("Sym_expr");
    Enroll_parent<Sym_expr, Expr_node>();
    Enroll_class<Range_expr>("Range_expr");
    Enroll_parent<Range_expr, Sym_expr>();
    Enroll_class<Var_expr>("Var_expr");
    Enroll_parent<Var_expr, Sym_expr>();
    Enroll_class<Array_elem_expr>("Array_elem_expr");
    Enroll_parent<Array_elem_expr, Expr_node>();
    Enroll_class<Record_field_expr>("Record_field_expr");
    Enroll_parent<Record_field_expr, Expr_node>();
    Enroll_class<Aggregate_expr>("Aggregate_expr");
    Enroll_parent<Aggregate_expr, Expr_node>();
    Enroll_class<Attribute_name_expr>("Attribute_name_expr");
    Enroll_parent<Attribute_name_expr, Expr_node>();
    Enroll_class<Char_literal_expr>("Char_literal_expr");
    Enroll_parent<Char_literal_expr, Sym_expr>();
    Enroll_class<Literal_expr>("Literal_expr");
    Enroll_parent<Literal_expr, Expr_node>();
    Enroll_class<Unary_expr>("Unary_expr");
    Enroll_parent<Unary_expr, Expr_node>();
    Enroll_class<Binary_expr>("Binary_expr");
    Enroll_parent<Binary_expr, Unary_expr>();
    Enroll_class<Function_call>("Function_call");
    Enroll_parent<Function_call, Expr_node>();
    Enroll_class<Component_subst>("Component_subst");
    Enroll_parent<Component_subst, Function_call>();
    Enroll_class<Qualified_expression>("Qualified_expression");
    Enroll_parent<Qualified_expression, Expr_node>();
    Enroll_class<Allocate_expr>("Allocate_expr");
    Enroll_parent<Allocate_expr, Qualified_expression>();
    Enroll_class<Type_conversion>("Type_conversion");
    Enroll_parent<Type_conversion, Expr_node>();

    Enroll_class<Sym_entry>("Sym_entry");
    Enroll_class<Sym_named_entry>("Sym_named_entry");
    Enroll_parent<Sym_named_entry, Sym_entry>();

    Enroll_class<Attribute>("Attribute");
    Enroll_class<Vsymbol>("Vsymbol");
    Enroll_parent<Vsymbol, Sym_named_entry>();

    Enroll_class<Sim_value>("Sim_value");
    Enroll_class<Variable_symbol>("Variable_symbol");
    Enroll_parent<Variable_symbol, Vsymbol>();
}
