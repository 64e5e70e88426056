// Condition frames of a process being elaborated.  Every IF, CASE or state
// branch opens a frame on the architecture's frame stack; the frame keeps
// the condition of each branch and, for every variable or signal assigned
// inside it, the value the object had at the end of each branch.  Closing the
// frame merges those values into one guarded value (conditions ANDed with
// their values and ORed, the value at entry as fallback), with three-state
// branches split off into the assignment's enable and '-' branches into its
// don't-care condition.
//
// A frame can collect an exit guard (when control left its statements);
// closing it opens a continuation frame guarded by the negated exit guard,
// so that what follows applies only where the exit was not taken.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/sets/object.h"

class Arch;
class Expr_node;
class Object_array;
class Simple_assignment_statement;
class Tree_node;
class Variable_symbol;
class Vsymbol;

// One object assigned inside a frame.
class Cond_control_target {
public:
    // Takes the object's value at entry (for a signal, its value projected
    // at delay 1).
    Cond_control_target(Variable_symbol* variable, Simple_assignment_statement* statement);
    Cond_control_target(const Cond_control_target&) = delete;
    Cond_control_target& operator=(const Cond_control_target&) = delete;
    ~Cond_control_target();

    // Keeps the object's value at the end of branch i when it differs from
    // the entry value, and sets the object back to the entry value.
    void record_branch(int i);
    // Merges the branch values under the frame's conditions into the object
    // (and the statement's value, enable and don't-care condition).
    void merge(Arch* arch, const Object_array* conditions, int complete, int root);
    // The merged value with the fallback under the rest term (references
    // taken over, one given back).
    Expr_node* merge_default(Expr_node* value, Expr_node* rest);
    // The object's present value (a new reference, or null).
    Expr_node* current_value() const;

    Variable_symbol* variable = nullptr;
    Simple_assignment_statement* statement = nullptr;  // not owned
    Expr_node* entry_value = nullptr;                  // one reference
    Object_array* branch_values = nullptr;             // owned, one reference per entry
    int32_t assigned_in_all = 0;
    int32_t recorded_count = 0;
};

// A frame: plain (kind 0), of a state (1) or a continuation (2).
class Cond_control {
public:
    enum Kind { Plain = 0, State = 1, Continuation = 2 };

    explicit Cond_control(Cond_control* enclosing);
    Cond_control(const Cond_control&) = delete;
    Cond_control& operator=(const Cond_control&) = delete;
    // Deletes this frame only (not the enclosing ones).
    virtual ~Cond_control();

    // A state choice as the next branch; nothing for a plain frame.
    virtual void add_choice(Object* choice, const Tree_node* position, int branch_value);  // slot 0

    // Takes over the condition's reference; the branch that ends is
    // recorded first.
    void add_branch(Expr_node* condition, int branch_value);
    void record_branch_values();
    // The target of the object in this frame, made in the enclosing frames
    // first when absent.  The statement it inherits (or had already), 0 for
    // a new target at the outermost frame.
    Simple_assignment_statement* target(Variable_symbol* variable, Simple_assignment_statement* statement);
    // exit guard := exit guard OR (last condition AND expression); the
    // expression's reference is taken over.
    void add_guard(Expr_node* expression);
    void merge_targets(Arch* arch);
    Cond_control* close_continuations(Arch* arch);
    // Closes this frame (and the continuation frames it ends); returns the
    // new innermost frame.
    Cond_control* close_frame(Arch* arch, int record_only);
    void reset();

    Cond_control_target* find_target(const Variable_symbol* variable) const;
    int condition_count() const;
    Expr_node* condition(int i) const;
    Expr_node* last_condition() const;

    // AND of the last condition of every frame from `frame` outwards (a new
    // reference), null when none; the second form leaves out the innermost
    // state frame's condition.
    static Expr_node* path_condition(const Cond_control* frame);
    static Expr_node* path_condition_outside_state(const Cond_control* frame);
    // The last choice of the innermost state frame from `frame` outwards.
    static Object* current_state_choice(const Cond_control* frame);

    int32_t kind = Plain;
    Cond_control* enclosing = nullptr;
    Object_array* conditions = nullptr;  // owned, one reference per entry
    int32_t last_recorded = -1;
    Expr_node* exit_guard = nullptr;  // one reference
    std::vector<Cond_control_target*> targets;
    int32_t branch_value = 0;
    int32_t complete = 0;
    int32_t root = 0;
};

// The choice of a state branch: the state object (the first symbol, else
// the second) equals the state value.
class State_choice : public Dobject {
public:
    State_choice(Variable_symbol* state, Variable_symbol* second_state, Variable_symbol* value)
        : state(state), second_state(second_state), value(value) {}

    Variable_symbol* state = nullptr;
    Variable_symbol* second_state = nullptr;
    Variable_symbol* value = nullptr;  // the state's literal
};

class State_control : public Cond_control {
public:
    State_control(Cond_control* enclosing, int state_argument);
    ~State_control() override;

    // Adds "state = value" as the next branch and keeps the choice (which
    // stays the caller's).
    void add_choice(Object* choice, const Tree_node* position, int branch_value) override;

    int32_t state_argument = 0;
    Object_array* choices = nullptr;  // owned array, the choices not
};
