#include "pcsrc/vhsyn/to_pld.h"

#include "design/design_unit.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"

Metaclass To_pld::class_record;

To_pld::To_pld(Design_unit* unit, Arch* source, const char* visitor_name)
    : design_unit(unit),
      symbols(unit ? unit->symbols : nullptr),
      source_arch(source),
      name(Safe_strdup(visitor_name ? visitor_name : "<unknown>")) {}

To_pld::~To_pld() { Safe_free(name); }

void To_pld::translate() {}
void To_pld::write(int) {}
Variable_symbol* To_pld::map_enum_literal(Variable_symbol*, Variable_symbol*, State_node*, Aong*) { return nullptr; }
Expr_node* To_pld::literal_test(Variable_symbol*, Variable_symbol*, const Tree_node*) { return nullptr; }
Expr_node* To_pld::expr_signal(Expr_node*, Expr_node*) { return nullptr; }
int To_pld::reuse_equivalent_component(Port_map*, Arch*) { return 0; }
Variable_symbol* To_pld::state_variable(Variable_symbol* object) { return object; }
Expr_node* To_pld::state_var_info(Variable_symbol*) { return nullptr; }
int To_pld::signal_index_with_name(Variable_symbol*, const char*) { return -1; }
void To_pld::visit_block(Block_statement*) {}
void To_pld::visit_process_clause(Process_clause*) {}
void To_pld::visit_process(Process_statement*) {}
void To_pld::build_signal_equation(Object_array*, int, int) {}
void To_pld::visit_aong(Aong*) {}
void To_pld::visit_port_map(Port_map*) {}
void To_pld::visit_rtl_primitive(Port_map*, int) {}
Expr_node* To_pld::visit_simple_assignment(Simple_assignment_statement*, Variable_symbol*) { return nullptr; }
void To_pld::visit_wait(Wait_statement*) {}
void To_pld::visit_assert(Assert_statement*) {}

// Plain forms until the hierarchy is flattened: the assignment goes to the
// visit as it is, and an object is its own flattened signal.
Expr_node* To_pld::submit_assignment(Simple_assignment_statement* assignment, Variable_symbol* target) {
    return visit_simple_assignment(assignment, target);
}
Variable_symbol* To_pld::new_local_signal(Variable_symbol* object, const char*, Vsymbol*, int) { return object; }
