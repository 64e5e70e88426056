/*
 * Turns expression trees into graphs in which equal operations are one node. Sharing works
 * bottom-up: operands are replaced by their shared nodes first, so operations count as equal when
 * the operator code and the operand addresses agree, and a hash table keyed on these values finds
 * the earlier one. An operation enters the table inside a wrapper node; when a separate copy of it
 * turns up, the wrapper tries to declare a signal, and from then on prints as that signal's name.
 * The counter behind the signal names is common to all tables of a run.
 */
#include "design/cse.h"

#include <cstdio>
#include <ostream>

#include "design/literal_expr.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_registration.h"

Metaclass Cse_node::class_record;

namespace {

struct Cse_state {
    int temporaries = 0;  // "CSE<n>" names made in the run
};
Cse_state cse_state;

// First key part of shared integer literals. It stands where operations have their operator code
// and variables have 0, so it must differ from those to keep the entries apart.
const int Integer_literal_key = 340;

}  // namespace

void Reset_cse_counter() { cse_state = Cse_state(); }

Cse_node::Cse_node(Expr_node* expression) : Expr_node(expression), expression(expression) {
    if (expression) type = expression->type;
}

Cse_node::~Cse_node() {
    // A pointer still pending from a read is no object yet, so it must not be released.
    if (!Poly_read::is_pending(expression)) Release_node(expression);
}

void Cse_node::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, expression);
    Variable_symbol::write_ptr(w, temporary);
}

// Reads in the order in which write_poly writes. The word is not stored and starts again at 0.
void Cse_node::read_poly(Poly_read* r) {
    Read_held_node(r, this, expression);
    Variable_symbol::read_ptr(r, temporary);
    word = 0;
}

int Cse_node::memory_size() const {
    return expression && !Poly_read::is_pending(expression) ? expression->memory_size() : 0;
}

std::ostream& Cse_node::print_vhdl(std::ostream& os, int bare) const {
    if (temporary && !Poly_read::is_pending(temporary)) return os << (temporary->name() ? temporary->name() : "");
    if (expression && !Poly_read::is_pending(expression)) return expression->print_vhdl(os, bare);
    return os;
}

Expr_node* Cse_node::clone() const { return expression ? expression->clone() : Expr_node::clone(); }

int Cse_node::is_bit_or_boolean() const { return expression ? expression->is_bit_or_boolean() : 0; }

Vsymbol* Cse_node::typecheck(Symbol_table* table, int access, Vsymbol* expected) {
    if (temporary) return temporary->type;
    return expression ? expression->typecheck(table, access, expected) : nullptr;
}

Expr_node* Cse_node::evaluate(Handle_function* handler, int mode) {
    if (!mode || !expression) return this;
    // Other users may hold the same expression, so evaluation works on a clone. If the result is a
    // different node the clone is released; otherwise the clone itself is the result.
    Expr_node* copy = expression->clone();
    Expr_node* value = copy->evaluate(handler, mode);
    if (value != copy) copy->release();
    return value;
}

void Cse_node::set_expression(Expr_node* node) {
    Expr_node* old = expression;
    expression = node;
    Release_node(old);
}

void Cse_node::make_temporary(Symbol_table* table) {
    if (temporary || !expression || !table) return;
    Vsymbol* t = expression->typecheck(nullptr, -1, nullptr);
    if (!t) return;
    Vsymbol* base = t->base_type();
    // The plain integer type is turned away here; only its subtypes go on to the range test.
    if (!base || t == table->integer_type) return;
    if (base != table->bit_type && base != table->boolean_type && base != table->integer_type) return;
    if (base == table->integer_type) {
        // A zero-based range only: another integer subtype has no bit form here.
        int left = 0, right = 0;
        if (t->range(left, right, 1) != 1 || left != 0 || right < left) return;
        int direction = t->direction(1) < 0 ? Direction_downto : Direction_to;
        Vsymbol* range = table->intern(new Range_type(0, direction, right, table->integer_type));
        t = table->integer_type->constrain(table, range);
        if (!t) return;
    }
    char name[32];
    // The number is taken after all the tests, so a refused expression uses none up: the names run
    // CSE0, CSE1 and so on.
    std::snprintf(name, sizeof name, "CSE%d", cse_state.temporaries++);
    temporary = table->declare_variable(Safe_strdup(name), Kind_signal, t, nullptr, 0, 1, 0);
}

Expr_hash::Expr_hash(Symbol_table* table) : table(table), buckets(Bucket_count, nullptr) {}

Expr_hash::~Expr_hash() {
    for (Item* item : buckets)
        while (item) {
            Item* next = item->next;
            item->node->release();
            delete item;
            item = next;
        }
}

Expr_node* Expr_hash::find_or_add(uintptr_t op, uintptr_t a, uintptr_t b, Expr_node* expr, int wrap) {
    // Cutting addresses to 32 bits only affects the choice of bucket. The loop compares the full
    // key, so colliding entries stay distinct.
    uint32_t sum = static_cast<uint32_t>(op) + static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
    Item** link = &buckets[sum % Bucket_count];
    for (; *link; link = &(*link)->next) {
        Item* item = *link;
        if (item->op != op || item->a != a || item->b != b) continue;
        Expr_node* node = item->node;
        node->acquire();
        // A hit with the wrapper's own expression is the same operation coming back through the
        // unwrapping in share, not a second copy, so it earns no signal.
        if (Cse_node* shared = Cast_to<Cse_node>(node))
            if (shared->expression != expr) shared->make_temporary(table);
        // The duplicate is dropped and the caller goes on with the node found.
        expr->release();
        return node;
    }
    // The new node holds the caller's reference; the table and the caller one more each.
    Expr_node* node = wrap ? new Cse_node(expr) : expr;
    node->acquire();
    *link = new Item{nullptr, node, op, a, b};
    return node;
}

Expr_node* Cse::share(Expr_node* expr) {
    if (!expr) return nullptr;
    if (Var_expr* v = Cast_to<Var_expr>(expr))
        return hash.find_or_add(0, reinterpret_cast<uintptr_t>(v->symbol), reinterpret_cast<uintptr_t>(v->type), expr,
                                0);
    // Must come before the unary test: a Binary_expr is also a Unary_expr, and would lose its
    // right operand from the key there. In (a and b) or (a and b), the second "and" finds the
    // first one's wrapper, which becomes CSE0 if its type allows.
    if (Binary_expr* b = Cast_to<Binary_expr>(expr)) {
        b->operand = share(b->operand);
        b->right = share(b->right);
        return hash.find_or_add(static_cast<uint32_t>(b->op), reinterpret_cast<uintptr_t>(b->operand),
                                reinterpret_cast<uintptr_t>(b->right), expr, 1);
    }
    if (Unary_expr* u = Cast_to<Unary_expr>(expr)) {
        u->operand = share(u->operand);
        return hash.find_or_add(static_cast<uint32_t>(u->op), reinterpret_cast<uintptr_t>(u->operand), 0, expr, 1);
    }
    if (Literal_expr* l = Cast_to<Literal_expr>(expr)) {
        // An unshared literal keeps its own address, so below level 2 two copies of x + 1 get
        // different keys and stay separate operations.
        if (Opt_cse_level < 2 || l->text) return expr;
        return hash.find_or_add(Integer_literal_key, static_cast<uint32_t>(l->value), 0, expr, 0);
    }
    if (Cse_node* c = Cast_to<Cse_node>(expr)) {
        if (c->temporary || !c->expression) return expr;
        Expr_node* inner = c->expression;
        // The inner expression is acquired before the wrapper is released, since that release may
        // be the last one and would take the expression with it.
        inner->acquire();
        expr->release();
        return share(inner);
    }
    return expr;
}

void Register_cse_classes() {
    Enroll_class<Cse_node>("Cse_node");
    Enroll_parent<Cse_node, Expr_node>();
}
