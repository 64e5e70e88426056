// Binding an association list to the generic or port list of the entity (or
// component) that an instance stands for.
#include <vector>

#include "design/aggregate_expr.h"
#include "design/assoc_list.h"
#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/symbol_names.h"
#include "design/tokens.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"

Text_msg Assoc_E419("E419", ASSOC_E419_TEXT);
Text_msg Assoc_E426("E426", ASSOC_E426_TEXT);
Text_msg Assoc_E441("E441", ASSOC_E441_TEXT);
Text_msg Assoc_E456("E456", ASSOC_E456_TEXT);

// Takes over the reference to value. An actual that names an object, such as a signal, is mapped
// to the formal instead of being stored as its value. An enumeration literal such as '1' also has
// a named variable, but it is a value and must not be mapped.
void Formal_agg_setter::set(Variable_symbol* target, Expr_node* value) {
    Variable_symbol* named = value ? value->named_variable() : nullptr;
    if (named && named->kind != Kind_enum_literal) {
        target->set_mapped_to(named, 0);
        value->release();
        return;
    }
    // A port that is not an input and is already marked assigned keeps what it has; the new value
    // is dropped.
    if (Port_mode(target) != Mode_in && (target->flags & Var_assigned)) {
        Release_node(value);
        return;
    }
    target->set_value(value, nullptr, 0);
}

void Assoc_list::bind_formals(Parent_type* region, Port_map* instance) {
    if (!region) return;
    // Bindings are written into the region's own members, so these are reset before each binding.
    region->reset_members(0, nullptr);
    int n = count();
    std::vector<bool> bound(static_cast<size_t>(n > 0 ? n : 0), false);
    Vsymbol* component = instance ? instance->component : nullptr;
    // The primitives of the RTL package take bit formals over std_ulogic ports.
    bool primitive = instance && (instance->rtlpkg_bound || (component && component->attribute_value("atomic_rtl")));
    Member_iterator members(region, 1);
    while (Vsymbol* m = members.next()) {
        Variable_symbol* member = Cast_to<Variable_symbol>(m);
        if (!member || !member->name()) continue;
        // Association goes by name: the member's position among the formals also selects the pair
        // in this list and its flag in bound.
        int index = formals ? formals->member_index(member->name()) : -1;
        if (index < 0 || index >= n) continue;
        Variable_symbol* formal;
        Expr_node* actual;
        if (!get(index, &formal, &actual)) continue;
        bound[static_cast<size_t>(index)] = true;
        // Types and modes are compared only for an instance. A mismatch is reported, but the
        // member is bound all the same.
        if (instance) {
            Vsymbol* ft = formal->type;
            Vsymbol* mt = member->type;
            bool excused = primitive && ft && mt && ft->code == Code_bit && mt->code == Code_std_ulogic;
            if (ft && mt && !excused && !Types_compatible(instance->symbols, ft, mt, nullptr, nullptr))
                Tree_node::error(instance, Assoc_E426, ASSOC_E426_TEXT, Symbol_name(component), Symbol_name(formal),
                                 Symbol_name(ft), Symbol_name(mt));
            if (Port_mode(formal) != Port_mode(member))
                Tree_node::error(instance, Assoc_E419, ASSOC_E419_TEXT, Symbol_name(formal), Symbol_name(member));
        }
        if (member->kind == Kind_generic) {
            // A generic stores the evaluated result of a clone, so the list keeps its own
            // expression unchanged.
            Expr_node* copy = actual->clone();
            Expr_node* value = copy->evaluate(nullptr, 0);
            if (value != copy) copy->release();
            member->set_value(value, nullptr, 0);
            continue;
        }
        Formal_agg_setter setter;
        // The list keeps its reference to the actual, so set_value needs one of its own.
        actual->acquire();
        member->set_value(actual, &setter, 0);
        if (Cast_to<Aggregate_expr>(actual)) {
            actual->acquire();
            Replace_node_ref(actual, member->value);
        }
    }
    if (!instance) return;
    // Formals that no member took up are reported here, and members without a formal below. With
    // ports a, b, c and formals a, b, x, the flag of x stays false and gives E441, while c gives
    // E456.
    for (int i = 0; i < n; ++i)
        if (!bound[static_cast<size_t>(i)])
            Tree_node::error(instance, Assoc_E441, ASSOC_E441_TEXT, Symbol_name(formals->member(i)),
                             Symbol_name(region));
    // The reverse check needs a region that is purely a port list or a generic list; other regions
    // end here.
    if (region->kind != Kind_port_list && region->kind != Kind_generic_list) return;
    Member_iterator all(region, 1);
    while (Vsymbol* m = all.next()) {
        const char* name = m->name();
        if (Cast_to<Variable_symbol>(m) &&
            (!formals || !name || formals->member_index(name) < 0 || formals->member_index(name) >= n))
            Tree_node::error(instance, Assoc_E456, ASSOC_E456_TEXT, Symbol_name(m), Symbol_name(component));
    }
}
