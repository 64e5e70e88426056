// What unused logic removal, alias detection and RTL simplification share
// about the synthesizer's per-signal tables: the forms a cover takes, the
// index of a signal, and the table edits that keep equation, assignment
// and instance entries consistent with each other.
#pragma once

#include <cstdint>

#include "design/port_map.h"

class Expr_node;
class Sum_of_cubes;
class Set;
class Symbol_map;
class To_RTL;
class Variable_symbol;
class Vsymbol;

// The cover as a sum, or null.
Sum_of_cubes* As_sum(Expr_node* cover);
// 1 when the cover is a binary expression of two sums (the XOR of an
// equation), with the two sums.
int Two_sums(Expr_node* cover, Sum_of_cubes** left, Sum_of_cubes** right);
// The variable of a sum that is one term of one positive literal, or null.
Variable_symbol* Single_positive_literal(const Sum_of_cubes* sum);
// The index of the signal in the map, -1 when it has none (never adds it).
int Signal_index(const Symbol_map* map, const Variable_symbol* signal);
// The variable that a port actual names, or null (also for "open").
Variable_symbol* Actual_signal(Expr_node* actual);
// The signals that stand for the ports of the design: the ports of the RTL
// entity, and the flattened copies of the source entity's port elements (a
// port without a pin or node number is flattened into a SIGNAL, and its
// logic must stay all the same).  `inputs` receives those of mode IN.
void Find_design_ports(To_RTL* rtl, Set* ports, Set* inputs);

// Every port association of the instance whose actual names a signal other
// than "open": f(association number, formal, signal, its index or -1).
template <class F>
void For_each_port_signal(const Symbol_map* map, Port_map* instance, F f) {
    for (int k = 0; k < instance->port_count(); ++k) {
        Variable_symbol* formal;
        Expr_node* actual;
        if (!instance->get_port_assoc(k, &formal, &actual)) continue;
        if (Variable_symbol* x = Actual_signal(actual)) f(k, formal, x, Signal_index(map, x));
    }
}

// The value becomes both the value of the signal's assignment and its
// equation (the caller's reference is taken over).
void Set_cover(To_RTL* rtl, int index, Expr_node* value);
// The value replaces a side of a binary cover (the reference taken over).
void Set_cover_sides(Expr_node* cover, Sum_of_cubes* left, Sum_of_cubes* right);
// The don't-care cover of `from` moves to `to` when `to` has none.
void Move_dont_care(To_RTL* rtl, int from, int to);
// The signal's logic goes (remove_signal_logic), and no instance-driver
// entry keeps pointing at the instance that went with it.
void Remove_logic(To_RTL* rtl, int index);
// The instance recorded under the index leaves the RTL architecture and
// the tables.
void Remove_instance(To_RTL* rtl, int index);
// The instance carries a nonzero "dont_touch".
int Has_dont_touch(const Port_map* instance);
// The signal that stands for `index` in an alias map of `count` entries: the
// map followed from entry to entry until an entry is -1, or until it would
// lead back to a signal met before (the last signal before that one is the
// representative).  Defined with the alias detection (pcsrc/tortl/aliases.cpp).
int Alias_representative(const int32_t* map, int count, int index);
// The value '1' of an attribute (its type's position 1).
Expr_node* Attribute_one(Vsymbol* attribute);
