// One architecture of an entity, or one subprogram body, as the synthesis
// works on it: its concurrent statements, the symbol that owns its
// declarations, and the working state of the elaboration (the block and the
// process that receive new statements and equations, the stack of condition
// frames, the shared subexpressions and operator modules).  An architecture
// also prints itself and its entity as VHDL: the post-synthesis model.
//
// Only the statement list, the symbols, the symbol map, the generic
// architecture and values, the signature and the subprogram body are
// persistent; the working state starts empty after reading.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/compound_statements.h"
#include "foundation/frame/text_msg.h"
#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Arch_signature;
class Block_statement;
class Component_subst;
class Cond_control;
class Cse;
class Design_unit;
class Dobject_list;
class Expr_node;
class Mod_gen_hash_table;
class Process_statement;
class Statement;
class Sym_entry;
class Symbol_map;
class Symbol_table;
class To_pld;
class Tree_node_list;
class Vsymbol;

class Arch : public Dobject {
    ZYRA_PERSISTENT(Arch)
public:
    Arch() = default;
    // An architecture (or subprogram) symbol of the unit's table.  For a
    // subprogram the single statement is an empty process, current at once.
    Arch(Design_unit* unit, Vsymbol* symbol);
    // A new, empty architecture of the entity, its symbol added to the
    // unit's table under a copy of the name.
    static Arch* create_for_entity(Design_unit* unit, const char* name, Vsymbol* entity);
    Arch(const Arch&) = delete;
    Arch& operator=(const Arch&) = delete;
    ~Arch() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Arch* arch);
    static void read_ptr(Poly_read* r, Arch*& arch);

    // "Architecture <name> of <entity>" (or "Subprogram <name>") and the
    // statements.
    std::ostream& print(std::ostream& os) const override;
    // The architecture as VHDL: declarations, BEGIN, statements, END.
    std::ostream& print_vhdl(std::ostream& os) const;
    // Its entity as VHDL: the ports (and generics) as one PORT clause and
    // the device attributes the entity carries.
    std::ostream& print_entity_vhdl(std::ostream& os) const;

    // The architecture's (or subprogram's) name, "" for none.
    const char* name() const;
    // The entity symbol: the architecture symbol's parent.
    Vsymbol* get_entity() const;

    // A new declaration as the last member of the current block's region,
    // else of the architecture's.
    void declare_symbol(Vsymbol* new_symbol);
    // Moves the table's insertion point to the end of that region; returns
    // the previous insertion point, which the caller restores.
    Sym_entry* enter_declarations();
    // To the current block's body, else to the statement list (the reference
    // is taken over).
    void add_statement(Statement* statement);
    // Unlinks a statement of the statement list (its reference goes to the
    // caller); nonzero when it was there.
    int remove_statement(Statement* statement);

    // Closes the current process (its frames, then the deferred work) and
    // opens the given one, if any, with a root frame guarded by '1'.
    void begin_process(Process_statement* process);
    // Work to run when the current process closes (the statement is owned).
    void add_deferred(Statement* statement);
    // An equation of the current process; fatal E85 without one.
    void add_to_process(Statement* statement);

    // Condition frames (design/cond_control.h).
    void push_condition_frame(int state_argument, int complete);
    // Takes over the condition's reference.
    void add_branch_condition(Expr_node* condition, int value);
    void end_branch();
    void reset_frames();
    Cond_control* pop_condition_frame();

    // The shared form of an expression (the caller's reference is taken
    // over, one is given back); unchanged at -cse level 0.  Null drops the
    // table of shared subexpressions.
    Expr_node* share_subexpressions(Expr_node* expression);
    // Files an operator call with the shared operator modules (made on first
    // use); equal calls share one output signal, declared at the end of the
    // current block's region, else the architecture's.
    void share_operator_module(Component_subst* operation, int level);
    // The dense index of variables, made on first request.
    Symbol_map* symbol_map();
    // A specialised architecture gives its generic values to the generic
    // architecture's symbol.
    void apply_generics();
    // Every statement, in order, to the synthesis visitor.
    void visit_statements(To_pld* visitor);

    Tree_node_list* statements = nullptr;  // owned
    Vsymbol* symbol = nullptr;             // architecture or subprogram symbol
    Symbol_table* symbols = nullptr;       // the unit's table
    Design_unit* unit = nullptr;           // not persistent
    int32_t ieee_visible = 0;
    // Working state, not persistent.
    Block_statement* current_block = nullptr;
    Process_statement* current_process = nullptr;
    Dobject_list* deferred = nullptr;              // owned, of statements
    Cse* shared_subexpressions = nullptr;          // owned
    Mod_gen_hash_table* shared_modules = nullptr;  // owned
    Loop_execute loops;
    Cond_control* frame = nullptr;  // innermost condition frame, owned with those it encloses
    // Persistent again.
    Arch_subprog_body* subprogram_body = nullptr;  // one reference
    Symbol_map* variable_map = nullptr;            // owned
    Arch* generic_arch = nullptr;                  // the architecture this one specialises
    Tree_node_list* generic_values = nullptr;      // owned: (symbol reference, value) pairs
    Arch_signature* signature = nullptr;           // owned
};

// The mode of a port as a VHDL port clause writes it: "IN ", "OUT ",
// "INOUT ", "BUFFER ", "LINKAGE ", nothing for a port without a mode.
const char* Mode_word(int mode);

// The statements of an architecture in order.
class Arch_iterator {
public:
    explicit Arch_iterator(const Arch* arch);
    // The next statement, null at the end.
    Statement* next();

private:
    Tree_node_iterator it_;
};

// Registers Arch with the design classes and its message code.
void Register_arch_classes();

extern Text_msg Arch_E85;  // an equation outside any process
#define ARCH_E85_TEXT "Internal error: an equation was added outside a process."
