// The elaboration visitor of vhsyn: the base of the synthesizers (To_RTL,
// and the FPGA synthesizer derived from it).  The synthesis statement
// classes hand themselves to its visit operations through accept.
//
// It walks the source architecture depth first, flattening blocks and
// instances into signals of the RTL architecture whose names carry the
// instance path (pcsrc/vhsyn/flattening.h), keeps the clock condition of the
// process being walked and turns the asynchronous branches of clocked
// clauses into per-bit set and reset conditions.  Every decision about
// equations, registers and primitives belongs to the operations that the
// synthesizers override.
//
// The virtual operations keep the order that the synthesizers override
// them in: translate, write, the expression and state hooks, then the
// visits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/entity_ports.h"
#include "foundation/frame/text_msg.h"
#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Aong;
class Arch;
class Assert_statement;
class Block_statement;
class Design_unit;
class Expr_node;
class Hier_statement;
class Object_array;
class Port_map;
class Port_syms;
class Process_clause;
class Process_statement;
class Set;
class Simple_assignment_statement;
class State_node;
class Statement;
class Symbol_map;
class Symbol_table;
class Synth_atts;
class Tree_node;
class Tree_node_list;
class Variable_symbol;
class Vsymbol;
class Wait_statement;
class hash;

// One open level of the hierarchy: the top level, a block or a flattened
// component instance.
struct Component_info {
    Vsymbol* scope = nullptr;             // the architecture's symbol, or the block's label symbol
    Vsymbol* generic_scope = nullptr;     // the generic architecture's symbol of a specialised one
    Hier_statement* statement = nullptr;  // the Port_map or Block_statement; null at the top
    int32_t serial = 0;                   // number of the instance path
};

class To_pld : public Dobject {
    ZYRA_PERSISTENT_NO_FIELDS(To_pld)
public:
    To_pld() = default;
    // The design, the architecture to elaborate and the name that messages
    // give the visitor ("<unknown>" when null).  The symbol table is the
    // design's.
    To_pld(Design_unit* unit, Arch* source, const char* name);
    To_pld(const To_pld&) = delete;
    To_pld& operator=(const To_pld&) = delete;
    ~To_pld() override;  // 7

    virtual void translate();                                                                     // 8
    virtual void write(int listing);                                                              // 9
    virtual Variable_symbol* map_enum_literal(Variable_symbol* object, Variable_symbol* literal,  //
                                              State_node* state, Aong* graph);                    // 10
    virtual Expr_node* literal_test(Variable_symbol* object, Variable_symbol* literal,            //
                                    const Tree_node* position);                                   // 11
    virtual Expr_node* expr_signal(Expr_node* left, Expr_node* right);                            // 12
    virtual int reuse_equivalent_component(Port_map* instance, Arch* bound);                      // 13
    virtual Variable_symbol* state_variable(Variable_symbol* object);                             // 14
    virtual Expr_node* state_var_info(Variable_symbol* literal);                                  // 15
    virtual int signal_index_with_name(Variable_symbol* object, const char* name);                // 16
    virtual void visit_block(Block_statement* block);                                             // 17
    virtual void visit_process_clause(Process_clause* clause);                                    // 18
    virtual void visit_process(Process_statement* process);                                       // 19
    virtual void build_signal_equation(Object_array* conditions, int index, int polarity);        // 20
    virtual void visit_aong(Aong* graph);                                                         // 21
    virtual void visit_port_map(Port_map* instance);                                              // 22
    virtual void visit_rtl_primitive(Port_map* instance, int code);                               // 23
    virtual Expr_node* visit_simple_assignment(Simple_assignment_statement* statement,            //
                                               Variable_symbol* target);                          // 24
    virtual void visit_wait(Wait_statement* wait);                                                // 25
    virtual void visit_assert(Assert_statement* assertion);                                       // 26
    // The code (one reference) that the enumerated object gives the
    // literal in its own encoding, or null where it has none.
    virtual Expr_node* literal_code(Variable_symbol* object, Variable_symbol* literal);
    // Told that the bits are the code of the integer or state object (an
    // asynchronous branch assigns them), for their start values.
    virtual void note_coded_bits(Variable_symbol* object, Variable_symbol* bits);

    // The attributes of the innermost open level (never empty while the
    // visitor lives: the constructor pushes the top level).
    Synth_atts* current_atts() const;

    // Hands an assignment made for a generated signal to
    // visit_simple_assignment as combinational logic: the clock condition is
    // set aside for the call; an integer target goes as its bit vector, a
    // state object as state_variable gives it.
    Expr_node* submit_assignment(Simple_assignment_statement* assignment, Variable_symbol* target);

    // ---- hierarchy (pcsrc/vhsyn/flattening.cpp) ----
    // Clears the instance stack and opens the top level of the architecture.
    void reset_instances(Arch* source);
    // Opens a level; 0 (nothing pushed) when the instance key has grown too
    // long.
    int push_instance(Hier_statement* statement, Vsymbol* scope, Vsymbol* generic_scope);
    void pop_instance();
    int instance_depth() const { return static_cast<int>(instances.size()); }
    // The innermost level is 0.
    const Component_info* instance_at(int level) const;
    // The labels of the levels from the one that declares the object (every
    // level for none) outwards, outermost first, each followed by ':'; the
    // number of labels.
    int instance_prefix(Variable_symbol* object, std::string& out) const;
    // The flattened signal of an object (made on first use), or a signal
    // of the given name under the current instance path.  Type null: the
    // object's (one-bit types become bit); kind 0: a port with a node number
    // stays a port, anything else is a signal.
    Variable_symbol* new_local_signal(Variable_symbol* object, const char* name, Vsymbol* type, int kind);

    // ---- RTL entity, instances and pins (pcsrc/vhsyn/instances.cpp) ----
    // Builds the entity "<name>_RTL" and its architecture "R_T_L" and gives
    // every scalar port element of the entity its flattened port, mapping
    // the element to it; a three-state INOUT port gets a "<port>_FB" signal
    // in the feedback array.
    void make_rtl_entity(Vsymbol* entity);
    // The primitive code of an instance's component: its "atomic_rtl"
    // position; a component without one that package rtlpkg declares is
    // replaced by rtlpkg's (the instance marked bound to it); 40 for an
    // ordinary component.
    int atomic_rtl_code(Symbol_table* table, Vsymbol*& component, Port_map* instance);
    // Every complete port association: the actual objects get the node
    // numbers that signal_index_with_name gives them under "formal_actual".
    void connect_ports(Port_map* instance);
    // The object's node number; else for a port "pin<digits>" of the entity
    // (the top entity when null) that number; else -1.
    int16_t port_pin_number(Variable_symbol* object, Vsymbol* entity);
    // The pin that the object's "pin_numbers" text names in the package
    // pinout; the default when the object has no such text, or when there is
    // no pinout and the default is positive; E435 otherwise.
    int pinout_pin_number(Variable_symbol* object, int default_number);
    // The object that the instance's port association (from 0) connects,
    // '1' and '0' as the objects "one" and "zero", at the end of its mapping
    // chain; null (E440 for a missing association) when there is none.  The
    // actual and the formal are given back when asked for.
    Variable_symbol* port_actual_signal(Port_map* instance, int number, Expr_node** actual, Variable_symbol** formal);
    // Nonzero when an assignment to the object makes no equation: "open",
    // or an OUT object that is no signal, no port with a pin number and not
    // flagged as starting without a value.
    int is_ignored_target(Variable_symbol* object);
    // The bit vector that stands for an integer or enumerated object as an
    // assignment's target (the object itself where no state vector is
    // made), else null.
    Variable_symbol* coded_vector(Variable_symbol* object);

    // Newest last; owned.
    std::vector<Component_info*> instances;
    hash* package_pinout = nullptr;  // pin name to number, or null
    int32_t elaborated = 0;
    Design_unit* design_unit = nullptr;
    Symbol_table* symbols = nullptr;  // the design unit's
    // Labels in front of each flattened signal's name, by signal index;
    // Depth_generated for feedback and temporary signals.
    std::vector<int32_t> depth;
    static constexpr int32_t Depth_generated = 2147483647;
    Arch* source_arch = nullptr;
    Arch* current_arch = nullptr;
    Aong* current_graph = nullptr;
    Arch* rtl_arch = nullptr;         // "R_T_L", receives the flattened signals
    Port_syms* rtl_entity = nullptr;  // receives the flattened ports
    std::string instance_label;       // of the innermost instance; "" at the top
    int32_t instance_number = 0;
    Vsymbol* block_config = nullptr;
    char* name = nullptr;              // owned copy
    char* order_code = nullptr;        // owned, or null
    char* pin_avoid = nullptr;         // owned, or null
    Symbol_map* signal_map = nullptr;  // owned
    uint8_t generated_nesting = 0;
    std::vector<Synth_atts*> atts;  // owned, top last
    Expr_node* clock = nullptr;     // one reference, or null
    int32_t statement_count = 0;
    Object_array* initial_values = nullptr;  // by signal index, one reference each
    // By signal index: the object each flattened signal copies (plain; null
    // for a signal made without one).
    std::vector<Variable_symbol*> source_objects;
    Object_array* reset_conditions = nullptr;
    Object_array* set_conditions = nullptr;
    Object_array* feedback = nullptr;  // plain pointers
    Set* async_signals = nullptr;
    int16_t eqkey = 0;

    // While the synchronous statements of a clocked clause are walked: each
    // asynchronous branch's guard and the objects it forces.  A taken
    // branch that does not force a register leaves it unchanged (IF rst ...
    // ELSIF clock edge), so its next value must hold under that condition.
    struct Async_hold {
        Expr_node* condition = nullptr;  // one reference
        std::vector<Variable_symbol*> forced;
    };
    std::vector<Async_hold> async_holds;
    Async_hold* collecting = nullptr;  // the branch being scanned, or null

    // While the branches of a clause without a clock edge are walked: the
    // guard of the current branch (not owned).  Its assignments select their
    // values where it holds, over what the process gave the bit before.
    Expr_node* select_guard = nullptr;
    // By signal index, the number of the process that last gave the bit an
    // equation; the current process's number (raised by each process).
    std::vector<int32_t> equation_process;
    int32_t process_number = 0;
    // Whether the current process gave the bit of the index an equation.
    bool assigned_in_process(int index) const {
        return index >= 0 && static_cast<size_t>(index) < equation_process.size() &&
               equation_process[static_cast<size_t>(index)] == process_number;
    }
    void mark_assigned_in_process(int index) {
        if (index < 0) return;
        if (equation_process.size() <= static_cast<size_t>(index))
            equation_process.resize(static_cast<size_t>(index) + 1, -1);
        equation_process[static_cast<size_t>(index)] = process_number;
    }

    // Primitive codes that are no primitive: an ordinary component, and a
    // component that must not be instantiated.
    static constexpr int Not_rtl = 40;
    static constexpr int Not_allowed = 41;

    // Raises eqkey for the duration of a visit.
    struct Visit_depth {
        explicit Visit_depth(To_pld* v) : v(v) { ++v->eqkey; }
        ~Visit_depth() { --v->eqkey; }
        Visit_depth(const Visit_depth&) = delete;
        Visit_depth& operator=(const Visit_depth&) = delete;
        To_pld* v;
    };

protected:
    // The boolean form of an asynchronous branch's condition, vectors
    // folded by OR (one reference).
    virtual Expr_node* boolean_condition(Expr_node* condition);
    // The OR of the guards of the current clause's branches that do not
    // force `signal` (one reference), or null.
    Expr_node* hold_condition(Variable_symbol* signal);

private:
    // The branch's statements under its guard (see branch_guards).
    void async_branch(Expr_node* guard, Tree_node_list* statements);
    // Per branch of the clause, the condition under which it acts (one
    // reference each; null for a branch without a condition).
    std::vector<Expr_node*> branch_guards(Process_clause* clause);
    void collect_holds(Process_clause* clause, const std::vector<Expr_node*>& guards);
    // The branches of a clause without a clock edge, each assignment under
    // its branch's guard.
    void select_branches(Process_clause* clause);
    void release_holds();
    // One target of an asynchronous branch forced to a value: a bit, an
    // integer's bits, a state's code, or a composite's elements each so.
    void async_value(Variable_symbol* target, Expr_node* value, Expr_node* guard);
    void async_bit(Variable_symbol* target, Expr_node* value, Expr_node* condition);
    void async_literal(Variable_symbol* target, Variable_symbol* literal, Expr_node* value, Expr_node* condition);
    void async_integer(Variable_symbol* target, Expr_node* value, Expr_node* condition);
    void accept_all(Tree_node_list* list, int count);
    // An ordinary component instance: bound, then flattened (or reused).
    void visit_component(Port_map* instance);
};

// Releases what the hierarchy tables hold: the instance paths and the
// flattened names live for the whole run (tests start afresh with it).
void Reset_flattening_state();
// Package rtlpkg is loaded at most once in a run; a test starts afresh.
void Reset_primitive_package_load();

// Walks the entity's scalar port elements for make_rtl_entity; an
// enumerated port stands for its state vector, whose elements are marked as
// having no pin (node number 3201).
class Pld_entity_iterator : public Entity_iterator {
public:
    Pld_entity_iterator(To_pld* visitor, Vsymbol* entity);
    Variable_symbol* map_port(Variable_symbol* port) override;

    To_pld* visitor;
};

// Walks the ports of the RTL entity, handing out each port's flattened
// signal.
class RTL_entity_iterator : public Entity_iterator {
public:
    RTL_entity_iterator(To_pld* visitor, Vsymbol* entity);
    // The next port's flattened signal, null after the last.
    Variable_symbol* next_signal();

    To_pld* visitor;
};

extern Text_msg To_pld_E411;  // generate condition not static: condition text
extern Text_msg To_pld_E412;  // port without a connection: port, instance
extern Text_msg To_pld_E413;  // object without a node number: name
extern Text_msg To_pld_E414;  // generic without an actual: generic, instance
extern Text_msg To_pld_E428;  // unbound instance: entity, architecture, component
extern Text_msg To_pld_E429;  // unbound instance: entity, component
extern Text_msg To_pld_E432;  // state graph in the base visitor: visitor name
extern Text_msg To_pld_E433;  // asynchronous value neither '0' nor '1': target name
extern Text_msg To_pld_E435;  // pin name not in the package pinout: text, object
extern Text_msg To_pld_E436;  // assignment with a nonzero AFTER delay
extern Text_msg To_pld_E438;  // primitive in the base visitor: primitive, visitor name
extern Text_msg To_pld_E439;  // primitive not available here: primitive
extern Text_msg To_pld_E440;  // port association without an actual: formal
extern Text_msg To_pld_E453;  // statement in an asynchronous branch that is no assignment
extern Text_msg To_pld_E457;  // instance path too long: label, component
extern Text_msg To_pld_E467;  // component that must not be instantiated: component
extern Text_msg To_pld_E470;  // clocked clause after another statement
extern Text_msg To_pld_E489;  // an integer value beyond its target's range: target, low, high
#define TO_PLD_E411_TEXT "The generate condition '%s' is not static."
#define TO_PLD_E412_TEXT "The port '%s' of instance '%s' is not connected."
#define TO_PLD_E413_TEXT "The object '%s' has no node number."
#define TO_PLD_E414_TEXT "The generic '%s' of instance '%s' has no value."
#define TO_PLD_E428_TEXT "No architecture '%s(%s)' is bound to component '%s'."
#define TO_PLD_E429_TEXT "No architecture of entity '%s' is bound to component '%s'."
#define TO_PLD_E432_TEXT "State machines are not supported by '%s'."
#define TO_PLD_E433_TEXT "The asynchronous value of '%s' is neither '0' nor '1'."
#define TO_PLD_E436_TEXT "An assignment with an AFTER delay makes no logic."
#define TO_PLD_E435_TEXT "The pin '%s' of '%s' is not a pin of the package."
#define TO_PLD_E438_TEXT "The primitive '%s' is not supported by '%s'."
#define TO_PLD_E439_TEXT "The primitive '%s' cannot be used here."
#define TO_PLD_E440_TEXT "The port '%s' has no actual."
#define TO_PLD_E489_TEXT "The value assigned to '%s' does not fit its range %d to %d."
#define TO_PLD_E453_TEXT "Only signal assignments may stand under an asynchronous condition."
#define TO_PLD_E457_TEXT "The instance path of '%s' (component '%s') is too long."
#define TO_PLD_E467_TEXT "The component '%s' must not be instantiated."
#define TO_PLD_E470_TEXT "The clock edge must be the first statement of its process."
