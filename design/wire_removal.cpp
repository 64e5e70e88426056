// The two wire-removal passes of the statement classes (declared in
// design/statements.h).
#include "design/wire_removal.h"

#include "design/expr_node.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_names.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"

Wire_entry* Find_wire(const Binary_hash* wires, const Variable_symbol* object) {
    return wires && object ? static_cast<Wire_entry*>(wires->find(object)) : nullptr;
}

namespace {

void Enter_wire(Binary_hash* wires, Variable_symbol* key, int is_wire, int side, int constant,
                Variable_symbol* partner) {
    Wire_entry* e = static_cast<Wire_entry*>(Safe_malloc(sizeof(Wire_entry)));
    e->is_wire = static_cast<uint8_t>(is_wire);
    e->side = static_cast<uint8_t>(side);
    e->constant = static_cast<int8_t>(constant);
    e->partner = partner;
    if (wires->insert(key, e)) Safe_free(e);  // callers enter only absent keys
}

// A signal that may be dropped: no port, not excluded from synthesis, no
// node number of its own.
bool Removable(const Variable_symbol* v) {
    return v && v->kind == Kind_signal && !(v->flags & (Var_synthesis_off | Var_explicit_node));
}

// Walks a statement list in order with a running conditional value that
// each statement's result joins.
void Collect_in_order(Tree_node_list* list, Binary_hash* wires, int conditional) {
    // The value builds up along the list: with a wait in the middle, the statements before it get
    // the incoming value and those after it get 1.
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next())
        if (Statement* s = Cast_to<Statement>(node)) conditional |= s->collect_wires(wires, conditional);
}

// Every statement of the list with the same conditional value.
void Collect_each(Tree_node_list* list, Binary_hash* wires, int conditional) {
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next())
        if (Statement* s = Cast_to<Statement>(node)) s->collect_wires(wires, conditional);
}

// One ordered pass that drops (and releases) every statement whose
// remove_wires asks for it; the others keep their order.
void Remove_from_list(Tree_node_list* list, Binary_hash* wires) {
    if (!list) return;
    // The list is turned round once: an element leaves at the front and, if kept, goes back in at
    // the end. The length is fixed beforehand, since appended elements would otherwise be visited
    // again. From a, b, c with b dropped, a, c remains.
    long n = list->nodes.length();
    for (long i = 0; i < n; ++i) {
        Object* element = static_cast<Object*>(list->nodes.remove_first());
        Statement* s = Cast_to<Statement>(element);
        if (s && s->remove_wires(wires) == 1)
            s->release();
        else
            list->nodes.append(element);
    }
}

}  // namespace

// What follows a wait in the same list runs only once the wait is over, so the answer 1 makes
// those assignments conditional.
int Wait_statement::collect_wires(Binary_hash*, int) { return 1; }

int Process_statement::collect_wires(Binary_hash* wires, int conditional) {
    Collect_in_order(&body, wires, conditional);
    return 0;
}

int Process_statement::remove_wires(Binary_hash* wires) {
    Remove_from_list(&body, wires);
    return 0;
}

int Process_clause::collect_wires(Binary_hash* wires, int conditional) {
    // A clock makes the assignments of this body conditional even when the clause itself is not.
    Collect_in_order(&sync_body, wires, conditional | (clock ? 1 : 0));
    // A branch runs under its condition, so its assignments count as conditional with or without a
    // clock.
    for (int i = 0; i < branch_count(); ++i) {
        Expr_node* condition;
        Tree_node_list* list;
        get_branch(i, condition, list);
        Collect_each(list, wires, 1);
    }
    return 0;
}

int Process_clause::remove_wires(Binary_hash* wires) {
    Remove_from_list(&sync_body, wires);
    for (int i = 0; i < branch_count(); ++i) {
        Expr_node* condition;
        Tree_node_list* list;
        get_branch(i, condition, list);
        Remove_from_list(list, wires);
    }
    return 0;
}

int Block_statement::collect_wires(Binary_hash* wires, int conditional) {
    // An absent condition, or one known to be 1, leaves the incoming value as it is; a condition
    // that is not constant makes the body conditional.
    if (condition && condition->bit_value() != 1) conditional = 1;
    Collect_each(body, wires, conditional);
    return 0;
}

int Block_statement::remove_wires(Binary_hash* wires) {
    Tree_node_iterator it(body);
    while (Tree_node* node = it.next())
        if (Statement* s = Cast_to<Statement>(node)) s->remove_wires(wires);
    return 0;
}

int Simple_assignment_statement::collect_wires(Binary_hash* wires, int conditional) {
    Variable_symbol* t = value && target ? target->target_variable(0, nullptr) : nullptr;
    if (!t) return 0;
    // A target already entered is not entered again: a second assignment cancels its wire, while
    // an entry made for it as a source stays as it is.
    if (Wire_entry* e = Find_wire(wires, t)) {
        if (e->side == 0) e->is_wire = 0;  // assigned more than once
        return 0;
    }
    if (conditional) {
        // The ruled-out entry has to exist: without it a later unconditional assignment to the
        // same target would be taken for its only one.
        Enter_wire(wires, t, 0, 0, -1, nullptr);
        return 0;
    }
    int r = value->bit_value();
    Variable_symbol* s = nullptr;
    if (r == -1) {
        s = value->target_variable(0, nullptr);
        // A source that is itself a key may be dropped or ruled out, so no wire is built on it.
        if (!s || Find_wire(wires, s)) return 0;
    }
    if (!Removable(s) && !Removable(t)) return 0;
    // Chooses the side to drop. An assignment sig <= port drops sig, with port as partner; sig <=
    // '1' drops sig with constant 1 and no partner; port <= sig drops sig as the source. Where
    // both sides could go, the source is the key, but a source of mode out is not entered.
    if (!Removable(s))
        Enter_wire(wires, t, 1, 0, s ? -1 : r, s);
    else if (s->mode_token() != Mode_out)
        Enter_wire(wires, s, 1, 1, -1, t);
    return 0;
}

// Must run after collect_wires has seen the whole design region, because a later assignment can
// still clear is_wire.
int Simple_assignment_statement::remove_wires(Binary_hash* wires) {
    Variable_symbol* t = value && target ? target->target_variable(0, nullptr) : nullptr;
    if (!t) return 0;
    int r = value->bit_value();
    Variable_symbol* p = r == -1 ? value->target_variable(0, nullptr) : nullptr;
    Wire_entry* left = Find_wire(wires, t);
    const char* removed = nullptr;
    // Partner and constant must match as well, so that the assignment dropped is one that fits the
    // entry.
    if (left && left->is_wire && left->side == 0 && left->partner == p && left->constant == r) {
        removed = "Removing left side of wire:  ";
    } else if (!left && p) {
        Wire_entry* right = Find_wire(wires, p);
        if (right && right->is_wire && right->side == 1 && right->partner == t)
            removed = "Removing right side of wire:  ";
    }
    if (removed) {
        if (Opt_yv && Report_file.is_open())
            Report_file << removed << Symbol_name(t) << " <= " << static_cast<const Object*>(value) << ".\n";
        return 1;
    }
    // A kept assignment is redirected to the object its target was mapped to between the passes;
    // the new reference takes the old target as its position.
    if (Variable_symbol* end = t->final_mapped_to()) set_target(new Var_expr(end, target));
    Expr_node* evaluated = value->evaluate(nullptr, 0);
    if (evaluated != value) set_value(evaluated);
    if (target->bit_value() != -1) Con_fputs("LHS set to a constant!\n", stderr);
    return 0;
}
