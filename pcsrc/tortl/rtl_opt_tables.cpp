/*
 * Reads covers and edits the synthesizer's tables, which are keyed by signal index. The readers
 * test the form of a cover and answer null, 0 or -1 when it does not fit, so a caller can probe
 * with them. The editors touch several places per call, because a cover sits in both the
 * assignment and the equation, and an instance is also named by driver entries. Those entries are
 * cleared first, while the instance can still list its ports. Covers are reference counted, so a
 * second holder needs its own reference.
 */
#include "pcsrc/tortl/rtl_opt_tables.h"

#include "design/arch.h"
#include "design/entity_ports.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "foundation/sets/bitset.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

Sum_of_cubes* As_sum(Expr_node* cover) { return cover ? Cast_to<Sum_of_cubes>(cover) : nullptr; }

// Tests the shape only, not the operator. The outputs are written only on success, and either
// pointer may be null.
int Two_sums(Expr_node* cover, Sum_of_cubes** left, Sum_of_cubes** right) {
    if (!cover || !cover->is_binary()) return 0;
    Binary_expr* b = static_cast<Binary_expr*>(cover);
    Sum_of_cubes* l = As_sum(b->left());
    Sum_of_cubes* r = As_sum(b->right);
    if (!l || !r) return 0;
    if (left) *left = l;
    if (right) *right = r;
    return 1;
}

// The sum "a" gives a; an inverted a, "a and b", "a or b" and an empty sum give null.
Variable_symbol* Single_positive_literal(const Sum_of_cubes* sum) {
    if (!sum || sum->cube_count() != 1) return nullptr;
    const Cubic_term* c = sum->cube(0);
    if (!c || !c->negative.is_empty() || c->positive.count() != 1) return nullptr;
    return sum->table ? sum->table->variable_at(c->positive.next_member(-1)) : nullptr;
}

int Signal_index(const Symbol_map* map, const Variable_symbol* signal) {
    if (!map || !signal) return -1;
    int i = signal->map_index;
    // The stored index counts only if this map holds the same signal there; it may stem from
    // another map.
    return i >= 0 && map->variable_at(i) == signal ? i : -1;
}

Variable_symbol* Actual_signal(Expr_node* actual) {
    Variable_symbol* x = actual ? actual->named_variable() : nullptr;
    return x && x->code != Code_open ? x : nullptr;
}

void Find_design_ports(To_RTL* rtl, Set* ports, Set* inputs) {
    for (int i = 0; i < rtl->signal_count(); ++i) {
        Variable_symbol* v = rtl->signal_at(i);
        if (!v || v->kind != Kind_port) continue;
        ports->add(i);
        if (v->mode_token() == Mode_in) inputs->add(i);
    }
    Vsymbol* entity = rtl->source_arch ? rtl->source_arch->get_entity() : nullptr;
    if (!entity) return;
    Entity_iterator it(rtl->symbols, entity, nullptr, 0);  // element by element, as the RTL entity was made
    Variable_symbol *element, *port;
    while (it.next(element, port)) {
        int i = element ? Signal_index(rtl->signal_map, element->final_mapped_to()) : -1;
        if (i < 0) continue;
        ports->add(i);
        // The mode is read from the source element, since its flattened copy may be a plain
        // signal.
        if (element->mode_token() == Mode_in) inputs->add(i);
    }
}

void Set_cover(To_RTL* rtl, int index, Expr_node* value) {
    if (Simple_assignment_vhsyn* s = rtl->assignment(index)) {
        // The assignment takes this extra reference; the caller's own goes to the equation.
        value->acquire();
        s->set_value(value);
    }
    rtl->set_equation(index, value);
}

void Set_cover_sides(Expr_node* cover, Sum_of_cubes* left, Sum_of_cubes* right) {
    // The cast is unchecked: the cover must already be known as binary, as after Two_sums.
    Binary_expr* b = static_cast<Binary_expr*>(cover);
    b->set_operand(left);
    b->set_right(right);
}

void Move_dont_care(To_RTL* rtl, int from, int to) {
    Sum_of_cubes* d = rtl->dont_care_set(from);
    if (!d || rtl->dont_care_set(to)) return;
    // Keeps the cover alive for `to` when the entry of `from` is cleared.
    d->acquire();
    rtl->set_dont_care_set(to, d);
    rtl->set_dont_care_set(from, nullptr);
}

namespace {

// Every instance-driver entry that names the instance is cleared: the
// instance is about to go.
void Forget_instance_driver(To_RTL* rtl, Port_map* instance) {
    For_each_port_signal(rtl->signal_map, instance, [&](int, Variable_symbol*, Variable_symbol*, int x) {
        if (x >= 0 && rtl->instance_driver(x) == instance) rtl->set_instance_driver(x, nullptr);
    });
}

}  // namespace

void Remove_logic(To_RTL* rtl, int index) {
    if (Port_map* p = rtl->primitive_instance(index)) Forget_instance_driver(rtl, p);
    rtl->remove_signal_logic(index);
}

void Remove_instance(To_RTL* rtl, int index) {
    Port_map* p = rtl->primitive_instance(index);
    if (!p) return;
    Forget_instance_driver(rtl, p);
    // Released only if the architecture really gave the statement up.
    if (rtl->rtl_arch && rtl->rtl_arch->remove_statement(p)) p->release();
    rtl->set_primitive_instance(index, nullptr);
}

int Has_dont_touch(const Port_map* instance) {
    // "dont_touch" is always the first of the hierarchy attributes.
    return (instance->atts.present & 1u) && instance->atts.values && instance->atts.values[0] != 0;
}

Expr_node* Attribute_one(Vsymbol* attribute) {
    Expr_node* value = attribute && attribute->type ? attribute->type->make_value(1, nullptr, 1) : nullptr;
    // Used when there is no attribute, no type, or no value from the type.
    return value ? value : new Char_literal_expr('1', nullptr);
}
