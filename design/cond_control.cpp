/*
 * Turns assignments made under conditions into one gated expression per object. A frame holds the
 * conditions of its branches and, for each object assigned inside, a target with the values the
 * branches left; frames are linked outwards through enclosing. add_branch records the branch that
 * ends, target enters an object in the frame and those around it, and closing a frame merges the
 * values, passes exit guards outwards and deletes the frame.
 */
#include "design/cond_control.h"

#include "design/arch.h"
#include "design/expr_node.h"
#include "design/operator_exprs.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/store/pcontainers.h"

namespace {

Expr_node* Held(Expr_node* node) {
    if (node) node->acquire();
    return node;
}

Expr_node* Entry_node(const Object_array* array, long i) {
    if (!array || i < 0 || static_cast<unsigned long>(i) >= array->count()) return nullptr;
    return Cast_to<Expr_node>(const_cast<Object_array*>(array)->at(i));
}

void Release_entries(Object_array* array) {
    if (!array) return;
    for (unsigned i = 0; i < array->count(); ++i)
        if (Tree_node* node = Cast_to<Tree_node>(array->at(i))) node->release();
}

// The operations below take over the references of their operands.
Expr_node* And(Expr_node* left, Expr_node* right) {
    // Null stands for "no term yet" and is neutral here and in Or as well, so it means neither
    // true nor false. Callers can start from null and add terms in a loop.
    if (!left) return right;
    if (!right) return left;
    return new Binary_expr(Op_and, left, right);
}

Expr_node* Or(Expr_node* left, Expr_node* right) {
    if (!left) return right;
    if (!right) return left;
    return new Binary_expr(Op_or, left, right);
}

Expr_node* Not(Expr_node* operand) { return new Unary_expr(Op_not, operand); }

// The expression simplified (the reference taken over, one given back).
Expr_node* Simplify(Expr_node* expr) {
    if (!expr) return nullptr;
    Expr_node* result = expr->evaluate(nullptr, 0);
    if (result != expr) expr->release();
    return result;
}

// A three-state branch value: 'Z' or 'z', or the predefined null.
bool Is_high_impedance(const Expr_node* value) {
    const Char_literal_expr* c = Cast_to<Char_literal_expr>(value);
    if (c && (c->character == 'Z' || c->character == 'z')) return true;
    const Sym_expr* s = Cast_to<Sym_expr>(value);
    return s && !c && s->symbol && s->symbol->code == Code_null_type;
}

// The setters of objects and statements take over the reference given,
// except when the node is the one they hold already: then it is released.
Expr_node* Unless_held(Expr_node* node, const Expr_node* held) {
    if (node && node == held) {
        node->release();
        return nullptr;
    }
    return node;
}

bool Is_dont_care(const Expr_node* value) {
    const Char_literal_expr* c = Cast_to<Char_literal_expr>(value);
    return c && c->character == '-';
}

}  // namespace

// ---- Cond_control_target ----

Cond_control_target::Cond_control_target(Variable_symbol* v, Simple_assignment_statement* s)
    : variable(v), statement(s), branch_values(new Object_array) {
    entry_value = current_value();
}

Cond_control_target::~Cond_control_target() {
    Release_node(entry_value);
    Release_entries(branch_values);
    delete branch_values;
}

Expr_node* Cond_control_target::current_value() const {
    if (!variable) return nullptr;
    return Held(variable->kind == Kind_variable ? variable->value : variable->value_at(1));
}

// An object still holding its entry node, compared by pointer, was not assigned and leaves no
// entry. Otherwise the slot takes the new value and the object gets its entry value back: with
// entry e and branch 0 assigning a, slot 0 holds a and branch 1 sees e again.
void Cond_control_target::record_branch(int i) {
    Expr_node* now = current_value();
    if (now == entry_value) {
        Release_node(now);
        return;
    }
    Object*& slot = branch_values->at(i);
    if (Tree_node* old = Cast_to<Tree_node>(slot)) old->release();
    slot = now;
    ++recorded_count;
    if (variable->kind == Kind_variable)
        variable->set_value(Held(entry_value), nullptr, 0);
    else
        variable->schedule(entry_value, 1);
}

// Adds what holds when no branch assigned. For IF c with value a and entry value e, value is (c
// and a), rest is (not c), and the result is (c and a) or (not c and e). Without an entry value
// the object refers to itself. Both arguments are taken over.
Expr_node* Cond_control_target::merge_default(Expr_node* value, Expr_node* rest) {
    if (!rest) return value;
    Vsymbol* type = value ? value->typecheck(nullptr, -1, nullptr) : nullptr;
    if (!type && variable) type = variable->base_type();
    Expr_node* fallback = entry_value ? Held(entry_value) : new Var_expr(variable, rest);
    int bit = value ? value->bit_value() : -1;
    if (!value || bit == 0) {
        Release_node(value);
        return new Binary_expr(Op_and, rest, fallback, type);
    }
    if (bit == 1) {
        rest->release();
        return new Binary_expr(Op_or, value, fallback, type);
    }
    return new Binary_expr(Op_or, value, And(rest, fallback), type);
}

void Cond_control_target::merge(Arch* arch, const Object_array* conditions, int complete, int root) {
    long n = conditions ? conditions->count() : 0;
    if (complete && recorded_count == n) assigned_in_all = 1;
    Expr_node* value = nullptr;
    Expr_node* rest = nullptr;
    Expr_node* enable = nullptr;
    Expr_node* dont_care = nullptr;
    // Each term is a condition ANDed with its value, and the terms are joined by OR, which gives
    // the right value only if no two conditions hold together.
    for (long i = 0; i < n; ++i) {
        Expr_node* c = Entry_node(conditions, i);
        Expr_node* v = Held(Entry_node(branch_values, i));
        if (!v) {
            // Leaving the condition out of rest keeps the old value in this branch: with c0
            // assigning and c1 not, rest is just (not c0), which also covers c1.
            if (!assigned_in_all) continue;
            v = entry_value ? Held(entry_value) : new Var_expr(variable, c);
        }
        // A 'Z' branch gives no value but switches the driver off, so enable becomes the AND of
        // (not c) over such branches.
        if (Is_high_impedance(v)) {
            enable = And(enable, Not(Held(c)));
            v->release();
        } else if (Is_dont_care(v) && statement) {
            dont_care = Or(dont_care, Held(c));
            v->release();
        } else {
            value = Or(value, And(Held(c), v));
        }
        if (!assigned_in_all) rest = And(rest, Not(Held(c)));
    }
    Expr_node* result = merge_default(value, rest);
    if (result) {
        if (enable) result = Or(result, Not(Held(enable)));
        uint16_t marked = variable->flags & Var_evaluation_mark;
        variable->flags |= Var_evaluation_mark;
        result = Simplify(result);
        if (!marked) variable->flags &= static_cast<uint16_t>(~Var_evaluation_mark);
        if (arch) result = arch->share_subexpressions(result);
        if (variable->kind != Kind_variable)
            variable->schedule(result, 1);
        else if (!root && variable->value != result)
            variable->set_value(Held(result), nullptr, 0);
        if (statement && statement->value != result) statement->set_value(Held(result));
        Release_node(result);
    }
    if (dont_care) {
        dont_care = Simplify(dont_care);
        if (statement && (dont_care = Unless_held(dont_care, statement->dont_care)))
            statement->set_dont_care(dont_care);
        else
            Release_node(dont_care);
    }
    if (enable) {
        if (statement)
            if (Expr_node* both = Unless_held(Simplify(And(Held(statement->enable), Held(enable))), statement->enable))
                statement->set_enable(both);
        enable->release();
        variable->flags |= Var_frame_mark;
    }
}

// ---- Cond_control ----

Cond_control::Cond_control(Cond_control* outer) : enclosing(outer), conditions(new Object_array) {}

// enclosing is not owned, which lets the closing methods delete a frame and go on with the outer
// one they read before.
Cond_control::~Cond_control() {
    Release_node(exit_guard);
    Release_entries(conditions);
    delete conditions;
    for (Cond_control_target* t : targets) delete t;
}

void Cond_control::add_choice(Object*, const Tree_node*, int) {}

int Cond_control::condition_count() const { return conditions ? static_cast<int>(conditions->count()) : 0; }

Expr_node* Cond_control::condition(int i) const { return Entry_node(conditions, i); }

Expr_node* Cond_control::last_condition() const { return condition(condition_count() - 1); }

// Recording comes before the append because values are filed under the last index: when the third
// condition arrives, they belong to branch 1. The condition's reference is taken over.
void Cond_control::add_branch(Expr_node* new_condition, int value) {
    if (condition_count() > 0) record_branch_values();
    conditions->append(new_condition);
    branch_value = value;
}

void Cond_control::record_branch_values() {
    int last = condition_count() - 1;
    if (last < 0 || last_recorded == last) return;
    for (Cond_control_target* t : targets) t->record_branch(last);
    last_recorded = last;
}

Cond_control_target* Cond_control::find_target(const Variable_symbol* variable) const {
    for (Cond_control_target* t : targets)
        if (t->variable == variable) return t;
    return nullptr;
}

// Enters the object in the enclosing frames first, so that each has an entry value and can take up
// what the inner frame merges. For a new entry in the outermost frame the result is null;
// otherwise it is the statement the entry holds.
Simple_assignment_statement* Cond_control::target(Variable_symbol* variable, Simple_assignment_statement* statement) {
    Cond_control_target* t = find_target(variable);
    Simple_assignment_statement* result = nullptr;
    if (t) {
        result = t->statement;
    } else {
        Simple_assignment_statement* inherited = statement;
        if (enclosing) {
            enclosing->target(variable, statement);
            inherited = enclosing->find_target(variable)->statement;
            result = inherited;
        }
        t = new Cond_control_target(variable, inherited);
        targets.push_back(t);
    }
    if (branch_value) t->assigned_in_all = 1;
    return result;
}

// The guard counts within the current branch: in branch c, a guard g adds (c and g) to what
// exit_guard holds. expression is taken over.
void Cond_control::add_guard(Expr_node* expression) {
    Expr_node* term = And(Held(last_condition()), expression);
    exit_guard = Or(exit_guard, term);
}

void Cond_control::merge_targets(Arch* arch) {
    record_branch_values();
    for (Cond_control_target* t : targets) t->merge(arch, conditions, complete, root);
}

// May delete this, so the caller must go on with the returned frame, the nearest that is no
// continuation, or null.
Cond_control* Cond_control::close_continuations(Arch* arch) {
    Cond_control* f = this;
    while (f && f->kind == Continuation) {
        f->merge_targets(arch);
        Cond_control* outer = f->enclosing;
        if (outer && f->exit_guard) {
            outer->add_guard(f->exit_guard);
            f->exit_guard = nullptr;
        }
        delete f;
        f = outer;
    }
    return f;
}

// Closes the continuations and the frame they belong to, deleting each, this included. If a guard
// is left and a frame lies outside, a new continuation opens there: with guard c, what follows
// counts only where c is false. record_only records values without merging them.
Cond_control* Cond_control::close_frame(Arch* arch, int record_only) {
    Cond_control* f = this;
    Cond_control* outer = nullptr;
    Expr_node* guard = nullptr;
    for (;;) {
        if (record_only)
            f->record_branch_values();
        else
            f->merge_targets(arch);
        outer = f->enclosing;
        Release_node(guard);
        guard = f->exit_guard;
        f->exit_guard = nullptr;
        if (outer && guard) outer->add_guard(Held(guard));
        bool continuation = f->kind == Continuation;
        delete f;
        if (!continuation || !outer) break;
        f = outer;
    }
    if (!guard || !outer) {
        Release_node(guard);
        return outer;
    }
    Cond_control* next = new Cond_control(outer);
    next->kind = Continuation;
    next->add_branch(Not(guard), 0);
    return next;
}

// Recording first puts the objects back to their entry values before the targets that know them
// go; the conditions stay.
void Cond_control::reset() {
    record_branch_values();
    for (Cond_control_target* t : targets) delete t;
    targets.clear();
}

namespace {

// ANDs the current condition of each frame, from the inside out, into an expression the caller
// must release; null means unconditional. With outside_state the nearest State frame is left out,
// while State frames further out still count.
Expr_node* Path_condition(const Cond_control* frame, bool outside_state) {
    Expr_node* path = nullptr;
    bool state_skipped = !outside_state;
    for (const Cond_control* f = frame; f; f = f->enclosing) {
        if (!state_skipped && f->kind == Cond_control::State) {
            state_skipped = true;
            continue;
        }
        if (Expr_node* c = f->last_condition()) path = And(path, Held(c));
    }
    return path;
}

}  // namespace

Expr_node* Cond_control::path_condition(const Cond_control* frame) { return Path_condition(frame, false); }

Expr_node* Cond_control::path_condition_outside_state(const Cond_control* frame) { return Path_condition(frame, true); }

Object* Cond_control::current_state_choice(const Cond_control* frame) {
    for (const Cond_control* f = frame; f; f = f->enclosing) {
        if (f->kind != State) continue;
        const State_control* s = static_cast<const State_control*>(f);
        long n = s->choices ? s->choices->count() : 0;
        return n ? s->choices->at(n - 1) : nullptr;
    }
    return nullptr;
}

// ---- State_control ----

State_control::State_control(Cond_control* outer, int argument)
    : Cond_control(outer), state_argument(argument), choices(new Object_array) {
    kind = State;
}

State_control::~State_control() { delete choices; }

// An object of another class is ignored and adds no branch. Each accepted choice adds one
// condition, state equal to value, and one entry in choices, so the last choice matches the last
// condition.
void State_control::add_choice(Object* choice, const Tree_node* position, int value) {
    State_choice* c = dynamic_cast<State_choice*>(choice);
    if (!c) return;
    Variable_symbol* state = c->state ? c->state : c->second_state;
    Expr_node* test = new Binary_expr(Op_equal, new Var_expr(state, position), new Var_expr(c->value, position));
    add_branch(test, value);
    choices->append(c);
}
