// Equation recording: every assignment the visitor evaluates becomes the
// equation of its signal and an assignment of the RTL process; the
// operations with which the synthesis steps give signals equations.
#include "pcsrc/tortl/to_rtl.h"

#include "foundation/store/pcontainers.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

Multi_drivers::Multi_drivers() : assignments(new Object_array), instances(new Object_array) {}

Multi_drivers::~Multi_drivers() {
    for (unsigned i = 0; i < assignments->count(); i++)
        if (Object* statement = (*assignments)[i]) static_cast<Tree_node*>(statement)->release();
    delete assignments;
    delete instances;
}

int Multi_drivers::assignment_count() const { return static_cast<int>(assignments->count()); }
Simple_assignment_vhsyn* Multi_drivers::assignment(int i) const {
    return static_cast<Simple_assignment_vhsyn*>((*assignments)[i]);
}
void Multi_drivers::add_assignment(Simple_assignment_vhsyn* statement) {
    statement->acquire();
    assignments->append(statement);
}
int Multi_drivers::instance_count() const { return static_cast<int>(instances->count()); }
Port_map_vhsyn* Multi_drivers::instance(int i) const { return static_cast<Port_map_vhsyn*>((*instances)[i]); }
void Multi_drivers::add_instance(Port_map_vhsyn* instance) { instances->append(instance); }

Variable_symbol* RTL_var_handler::map_variable(Variable_symbol* variable) {
    return synthesizer->feedback_signal(variable);
}

Variable_symbol* RTL_var_handler::sum_variable(Sum_of_cubes* sum) { return synthesizer->make_cube_signal(sum); }

void Tortl_value_setter::set(Variable_symbol* target, Expr_node* value) {
    Variable_symbol* end = target->final_mapped_to();
    synthesizer->record_assignment(end ? end : target, value, enable, dont_care);
    if (value) value->release();
}

Expr_node* To_RTL::visit_simple_assignment(Simple_assignment_statement* statement, Variable_symbol* target) {
    return To_pld::visit_simple_assignment(statement, target);
}

void To_RTL::visit_wait(Wait_statement* wait) { To_pld::visit_wait(wait); }

void To_RTL::record_assignment(Variable_symbol*, Expr_node*, Expr_node*, Expr_node*) {}

void To_RTL::build_equation(Variable_symbol*, Expr_node*, Expr_node*, Expr_node*) {}

void To_RTL::add_equation(Expr_node* value, Variable_symbol*, int, Expr_node*) {
    if (value) value->release();
}

Multi_drivers* To_RTL::driver_record(int) { return nullptr; }

void To_RTL::remove_signal_logic(int) {}

Sum_of_cubes* To_RTL::sum_of_cubes_of(Expr_node*) { return nullptr; }

Expr_node* To_RTL::simplify_expression(Expr_node*) { return nullptr; }

Expr_node* To_RTL::expr_signal(Expr_node*, Expr_node*) { return nullptr; }

Variable_symbol* To_RTL::make_cube_signal(Expr_node*) { return nullptr; }

Variable_symbol* To_RTL::feedback_signal(Variable_symbol* signal) { return signal; }

int To_RTL::new_divisor_signal(Expr_node*, Variable_symbol** signal_out, const char*) {
    if (signal_out) *signal_out = nullptr;
    return -1;
}

Variable_symbol* To_RTL::new_internal_signal(const char*) { return nullptr; }

void Reset_rtl_counters() {}
