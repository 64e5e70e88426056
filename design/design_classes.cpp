/*
 * Tells the object store about the persistent classes of the design model, each with a name and,
 * where it has one to declare, its parent class. A single function does this in groups: expression
 * nodes, symbol table entries, use clauses, types, variables, then configuration, state graph and
 * unit classes. Some families are enrolled by functions of their own, called from here at fixed
 * places. A new persistent class of the model needs its enrolment here or in one of those
 * functions.
 */
#include "design/design_classes.h"

#include "design/aggregate_expr.h"
#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/array_types.h"
#include "design/assoc_list.h"
#include "design/call_exprs.h"
#include "design/composite_variables.h"
#include "design/config_patterns.h"
#include "design/config_specs.h"
#include "design/cse.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/range_types.h"
#include "design/state_graph.h"
#include "design/statements.h"
#include "design/sym_entry.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/use_clauses.h"
#include "design/variable_symbol.h"
#include "design/vhdl_files.h"
#include "design/vsymbol.h"
#include "foundation/store/store_registration.h"

void Register_design_classes() {
    // The flag is set before the first enrolment, so a repeated call, even one made during the
    // registration, returns at once and no class is enrolled twice.
    static bool done = false;
    if (done) return;
    done = true;

    // Tree_node is the root of the syntax side: lists and expressions lead back to it. The quoted
    // text is the name handed to the store, so renaming a C++ class should leave the text alone if
    // existing design files are to stay readable.
    Enroll_class<Tree_node>("Tree_node");
    Enroll_class<Tree_node_list>("Tree_node_list");
    Enroll_parent<Tree_node_list, Tree_node>();

    Enroll_class<Expr_node>("Expr_node");
    Enroll_parent<Expr_node, Tree_node>();
    // Range, variable and character literal expressions hang below Sym_expr, while integer
    // literals (Literal_expr) hang directly below Expr_node.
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
    // Binary_expr is declared a kind of Unary_expr, so code that tells the two apart with Cast_to
    // has to ask for Binary_expr first.
    Enroll_class<Binary_expr>("Binary_expr");
    Enroll_parent<Binary_expr, Unary_expr>();
    Enroll_class<Function_call>("Function_call");
    Enroll_parent<Function_call, Expr_node>();
    Enroll_class<Component_subst>("Component_subst");
    Enroll_parent<Component_subst, Function_call>();
    Enroll_class<Qualified_expression>("Qualified_expression");
    Enroll_parent<Qualified_expression, Expr_node>();
    // The chain here is three steps long: Allocate_expr, Qualified_expression, Expr_node.
    Enroll_class<Allocate_expr>("Allocate_expr");
    Enroll_parent<Allocate_expr, Qualified_expression>();
    Enroll_class<Type_conversion>("Type_conversion");
    // Enrols Cse_node below Expr_node, so it relies on nothing but the expression base named
    // above.
    Register_cse_classes();
    Enroll_parent<Type_conversion, Expr_node>();

    // Root of the symbol side. Scope marks descend from Sym_entry directly, but use clauses and
    // Vsymbol go through Sym_named_entry.
    Enroll_class<Sym_entry>("Sym_entry");
    Enroll_class<Sym_named_entry>("Sym_named_entry");
    Enroll_parent<Sym_named_entry, Sym_entry>();
    Enroll_class<Mark_sym_list>("Mark_sym_list");
    Enroll_parent<Mark_sym_list, Sym_entry>();
    Enroll_class<Start_scope>("Start_scope");
    Enroll_parent<Start_scope, Mark_sym_list>();
    Enroll_class<End_scope>("End_scope");
    Enroll_parent<End_scope, Mark_sym_list>();
    // The symbol tables form a hierarchy of their own and are not symbol entries.
    Enroll_class<General_symbol_table>("General_symbol_table");
    Enroll_class<Symbol_table>("Symbol_table");
    Enroll_parent<Symbol_table, General_symbol_table>();

    Enroll_class<Use_sym_table>("Use_sym_table");
    Enroll_parent<Use_sym_table, Sym_named_entry>();
    Enroll_class<Use_all>("Use_all");
    Enroll_parent<Use_all, Sym_named_entry>();
    Enroll_class<Use_also>("Use_also");
    Enroll_parent<Use_also, Use_all>();
    Enroll_class<Use_item>("Use_item");
    Enroll_parent<Use_item, Sym_named_entry>();

    Enroll_class<Attribute>("Attribute");
    // Types, variables and the configuration symbols below all descend from Vsymbol.
    Enroll_class<Vsymbol>("Vsymbol");
    Enroll_parent<Vsymbol, Sym_named_entry>();
    Enroll_class<Range_type>("Range_type");
    Enroll_parent<Range_type, Vsymbol>();
    Enroll_class<Constrained_type>("Constrained_type");
    Enroll_parent<Constrained_type, Vsymbol>();
    Enroll_class<Index_list_type>("Index_list_type");
    Enroll_parent<Index_list_type, Vsymbol>();
    Enroll_class<Access_type>("Access_type");
    Enroll_parent<Access_type, Vsymbol>();
    Enroll_class<Slice_type>("Slice_type");
    Enroll_parent<Slice_type, Array_type>();
    Enroll_class<Array_type>("Array_type");
    Enroll_parent<Array_type, Vsymbol>();
    Enroll_class<Parent_type>("Parent_type");
    Enroll_parent<Parent_type, Vsymbol>();
    // Enumerations and records are both field lists, so a cast to Field_list accepts either.
    Enroll_class<Field_list>("Field_list");
    Enroll_parent<Field_list, Parent_type>();
    Enroll_class<Enumeration_type>("Enumeration_type");
    Enroll_parent<Enumeration_type, Field_list>();
    // Port_syms is a sibling of Field_list, not a kind of it. Code that takes an entity or a plain
    // field list, such as Entity_iterator::gather, therefore has to test for both.
    Enroll_class<Port_syms>("Port_syms");
    Enroll_parent<Port_syms, Parent_type>();
    Enroll_class<Record_type>("Record_type");
    Enroll_parent<Record_type, Field_list>();

    Enroll_class<Sim_value>("Sim_value");
    Enroll_class<Variable_symbol>("Variable_symbol");
    Enroll_parent<Variable_symbol, Vsymbol>();
    // Array and record variables share this parent. Slice_variable does not: it sits directly
    // below Variable_symbol and is not reached by a cast to Composite_variable.
    Enroll_class<Composite_variable>("Composite_variable");
    Enroll_parent<Composite_variable, Variable_symbol>();
    Enroll_class<Array_variable>("Array_variable");
    Enroll_parent<Array_variable, Composite_variable>();
    Enroll_class<Record_variable>("Record_variable");
    Enroll_parent<Record_variable, Composite_variable>();
    Enroll_class<Slice_variable>("Slice_variable");
    Enroll_parent<Slice_variable, Variable_symbol>();
    Register_vhdl_file_classes();

    Enroll_class<Synth_atts>("Synth_atts");

    // Symbol_map, like Config_patterns, Aong_graph and Port_map further down, names a parent that
    // this function does not enrol itself.
    Enroll_class<Symbol_map>("Symbol_map");
    Enroll_parent<Symbol_map, Object_array>();
    Enroll_class<Config_spec_sym>("Config_spec_sym");
    Enroll_parent<Config_spec_sym, Vsymbol>();
    Enroll_class<Block_spec_sym>("Block_spec_sym");
    Enroll_parent<Block_spec_sym, Vsymbol>();
    // Enrolled without a parent, although the C++ class derives from Object; the same holds for
    // the other classes here that have no Enroll_parent line.
    Enroll_class<Design_unit>("Design_unit");
    Enroll_class<Assoc_list>("Assoc_list");
    Enroll_class<Arch_signature>("Arch_signature");
    Enroll_class<Config_patterns>("Config_patterns");
    Enroll_parent<Config_patterns, Pattern_matcher>();
    // Common base of the states and transitions of a state graph; the graph itself is a Digraph.
    Enroll_class<Aong_node>("Aong_node");
    Enroll_class<State_node>("State_node");
    Enroll_parent<State_node, Aong_node>();
    Enroll_class<Transition_node>("Transition_node");
    Enroll_parent<Transition_node, Aong_node>();
    Enroll_class<Aong_graph>("Aong_graph");
    Enroll_parent<Aong_graph, Digraph>();
    Enroll_class<Port_map>("Port_map");
    Enroll_parent<Port_map, Hier_statement>();

    // Statements and architectures are enrolled last, by functions of their own.
    Register_statement_classes();
    Register_arch_classes();
}
