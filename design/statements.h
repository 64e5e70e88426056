// Statements: the nodes of an architecture's statement list and of the
// bodies inside it.  They print back as VHDL, say which variables they read
// and write, and hand themselves to the synthesis visitor through accept.
//
// The visitor contract: the synthesis program supplies, for each statement
// class it elaborates, a subclass that adds nothing but accept, and makes
// the design-file reader create those subclasses in place of the classes
// the file names.  The classes here never call the visitor themselves; the
// base accept reports that the class has no visitor operation (E83).
//
// Expressions and statement lists held by a statement hold one reference
// each, released by its destructor; symbols are never owned.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/symbol_names.h"
#include "design/tree_node.h"
#include "design/tree_node_list.h"

class Aggregate_expr;
class Arch;
class Binary_hash;
class Expr_node;
class Handle_function;
class Object_array;
class Symbol_table;
class Text_msg;
class To_pld;
class Vsymbol;

class Statement : public Tree_node {
    ZYRA_PERSISTENT_NO_FIELDS(Statement)
public:
    Statement() = default;
    explicit Statement(const Tree_node* position) : Tree_node(position) {}

    std::ostream& print(std::ostream& os) const override;  // "<class>\n"

    // Deferred work of an architecture: E82 naming the class.
    virtual void run_deferred(Arch* arch);  // slot 10
    // Hands the statement to the synthesis visitor: E83 naming the class.
    virtual void accept(To_pld* visitor);                      // 11
    virtual std::ostream& print_vhdl(std::ostream& os) const;  // 14
    // Append the variables the statement reads / writes.
    virtual void collect_read_variables(Object_array* list) const;     // 15
    virtual void collect_written_variables(Object_array* list) const;  // 16
    // 1 when the statement passes the VHDL checks (design/statement_checks.cpp).
    virtual int typecheck(Symbol_table* table, Vsymbol* subprogram);  // 17
    // Wire removal: nothing to do by default.
    virtual int collect_wires(Binary_hash* wires, int conditional);  // 18
    virtual int remove_wires(Binary_hash* wires);                    // 19

    const char* class_name() const;
};

// A statement with a label and a run-wide instance number.
class Hier_statement : public Statement {
    ZYRA_PERSISTENT(Hier_statement)
public:
    Hier_statement() = default;
    // Takes over the label text (a Safe_malloc text or null); the next
    // instance number.
    explicit Hier_statement(char* label);
    // The other's instance number; a copy of the label given, else of the
    // other's label.
    Hier_statement(const Hier_statement& other, const char* label);
    ~Hier_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int32_t instance_number = 0;
    char* label = nullptr;
};

// BLOCK, or IF-GENERATE when it has a condition.
class Block_statement : public Hier_statement {
    ZYRA_PERSISTENT(Block_statement)
public:
    Block_statement() = default;
    // Labelled with a copy of the symbol's name; takes over the body's and
    // the condition's references.
    Block_statement(Vsymbol* label_symbol, Tree_node_list* body, Expr_node* condition);
    ~Block_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;
    // Wire removal (design/wire_removal.cpp).
    int collect_wires(Binary_hash* wires, int conditional) override;
    int remove_wires(Binary_hash* wires) override;

    void add_statement(Statement* statement);

    Expr_node* condition = nullptr;
    Tree_node_list* body = nullptr;
    Vsymbol* label_symbol = nullptr;
};

class Wait_statement;
class Process_clause;

class Process_statement : public Statement {
    ZYRA_PERSISTENT(Process_statement)
public:
    Process_statement() = default;
    // Takes over the label text and the body's statements (the list is
    // released); a sensitivity list becomes the ON list of an implicit WAIT.
    Process_statement(char* label, Tree_node_list* body, Aggregate_expr* sensitivity);
    // The same with the sensitivity list given as symbols (the array is
    // deleted).
    Process_statement(char* label, Tree_node_list* body, Object_array* sensitivity_symbols);
    ~Process_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    void collect_read_variables(Object_array* list) const override;
    void collect_written_variables(Object_array* list) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;
    // Wire removal (design/wire_removal.cpp).
    int collect_wires(Binary_hash* wires, int conditional) override;
    int remove_wires(Binary_hash* wires) override;

    // The implicit WAIT's ON list, or null.
    Aggregate_expr* sensitivity_list() const;
    // Replaces the implicit WAIT (a null list removes it); takes over the
    // list's reference.
    void set_sensitivity_list(Aggregate_expr* list);
    // The open clause, made and appended to the body when there is none.
    Process_clause* open_clause();
    // To the open clause when there is one, else to the end of the body.
    void append(Statement* statement);
    // Unlinks the statement from the body (its reference goes to the
    // caller); 1 when it was there.
    int remove_statement(Statement* statement);

    Process_clause* current_clause = nullptr;  // not owned, not persistent
    Wait_statement* implicit_wait = nullptr;
    Tree_node_list body;  // held in place
    char* label = nullptr;
    int32_t scratch_count = 0;  // not persistent
};

// The IF/ELSIF chain of a process: asynchronous branches first, then an
// optional clock edge with the statements under it.
class Process_clause : public Statement {
    ZYRA_PERSISTENT(Process_clause)
public:
    Process_clause() = default;
    ~Process_clause() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    void collect_read_variables(Object_array* list) const override;
    void collect_written_variables(Object_array* list) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;
    // Wire removal (design/wire_removal.cpp).
    int collect_wires(Binary_hash* wires, int conditional) override;
    int remove_wires(Binary_hash* wires) override;

    // A condition opens a new branch (its reference taken over); null
    // closes the open one, so that later statements go under the clock.
    void add_branch(Expr_node* condition);
    // To the open branch, else to the synchronous body.
    void append(Statement* statement);
    // Branch i (from 0); 0 past the last one.
    int get_branch(int i, Expr_node*& condition, Tree_node_list*& statements) const;
    int branch_count() const;
    // Stores the clock (reference taken over) and returns 1 unless one is set
    // already: then 0 and the caller keeps its reference.
    int set_clock(Expr_node* clock_expr);

    uint32_t open_branch = 0;          // not persistent
    Object_array* branches = nullptr;  // owned: condition at 2i, its list at 2i+1
    Expr_node* clock = nullptr;
    Tree_node_list sync_body;  // held in place
};

// A component instance as the analyser writes it; read and dumped only.
class Component : public Statement {
    ZYRA_PERSISTENT(Component)
public:
    Component() = default;
    ~Component() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;

    Vsymbol* label_symbol = nullptr;
    Vsymbol* unit_symbol = nullptr;
    Tree_node_list* generics = nullptr;
    Tree_node_list* ports = nullptr;
};

class Simple_assignment_statement : public Statement {
    ZYRA_PERSISTENT(Simple_assignment_statement)
public:
    Simple_assignment_statement() = default;
    // Takes over the references given.
    Simple_assignment_statement(Expr_node* target, Expr_node* value, Expr_node* enable = nullptr,
                                Expr_node* dont_care = nullptr);
    ~Simple_assignment_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    void collect_read_variables(Object_array* list) const override;
    void collect_written_variables(Object_array* list) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;
    // Wire removal (design/wire_removal.cpp).
    int collect_wires(Binary_hash* wires, int conditional) override;
    int remove_wires(Binary_hash* wires) override;

    // Each releases the old field and takes over the reference given.
    void set_target(Expr_node* node);
    void set_value(Expr_node* node);
    void set_enable(Expr_node* node);
    void set_dont_care(Expr_node* node);

    Expr_node* target = nullptr;
    Expr_node* value = nullptr;
    Aggregate_expr* value_list = nullptr;  // the waveform, used when value is null
    Expr_node* enable = nullptr;           // three-state enable
    Expr_node* dont_care = nullptr;
    Dobject* scratch = nullptr;  // owned, not persistent
};

class Null_statement : public Statement {
    ZYRA_PERSISTENT_NO_FIELDS(Null_statement)
public:
    Null_statement() = default;
    std::ostream& dump(std::ostream& os, int indent) const override;
    void run_deferred(Arch* arch) override;
};

class Wait_statement : public Statement {
    ZYRA_PERSISTENT(Wait_statement)
public:
    Wait_statement() = default;
    // Takes over the references given.
    Wait_statement(Expr_node* until, Expr_node* for_time, Aggregate_expr* on_list);
    // The ON list of a reference to each symbol, in order (none for an
    // empty or null array, which is deleted); at the position node's
    // position when one is given.
    Wait_statement(Expr_node* until, Expr_node* for_time, Object_array* symbols, const Tree_node* position);
    ~Wait_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;
    // Statements after a WAIT count as conditional for wire removal.
    int collect_wires(Binary_hash* wires, int conditional) override;

    // -1 without FOR; else stores FOR's static value plus now and returns it.
    int set_wake_time(int now);
    // Whether a process waiting here goes on at time now.
    int resumes(int now);

    Expr_node* until = nullptr;
    Expr_node* for_time = nullptr;
    Aggregate_expr* on_list = nullptr;
    int32_t wake_time = 0;
};

class Assert_statement : public Statement {
    ZYRA_PERSISTENT(Assert_statement)
public:
    Assert_statement() = default;
    // Takes over the references given.
    Assert_statement(Expr_node* condition, Expr_node* report, Expr_node* severity);
    ~Assert_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    // Evaluates the assertion; a false condition reports the message as an
    // error, a fatal message ("failure") or a warning (other severities).
    void check(Handle_function* handler);

    Expr_node* condition = nullptr;
    Expr_node* report = nullptr;
    Expr_node* severity = nullptr;
};

class Procedure_call : public Statement {
    ZYRA_PERSISTENT(Procedure_call)
public:
    Procedure_call() = default;
    // Takes over the list's reference.
    Procedure_call(Vsymbol* procedure, Tree_node_list* associations);
    ~Procedure_call() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    void collect_read_variables(Object_array* list) const override;

    Vsymbol* procedure = nullptr;
    Tree_node_list* associations = nullptr;  // each formal => actual, or an actual
};

class Return_statement : public Statement {
    ZYRA_PERSISTENT(Return_statement)
public:
    Return_statement() = default;
    explicit Return_statement(Expr_node* value);
    ~Return_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& dump(std::ostream& os, int indent) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    Expr_node* value = nullptr;
};

// Shared by the statement modules: a list's dump (nothing for none).
void Dump_list(std::ostream& os, const Tree_node_list* list, int indent);

// A statement where concurrent statements stand: an assignment with an
// enable as a conditional assignment (a concurrent IF is no VHDL), any
// other statement as its print_vhdl.
std::ostream& Print_concurrent_vhdl(std::ostream& os, const Statement* statement);

// Starts the run-wide numbering of labelled statements afresh (tests).
void Reset_statement_state();

// Registers the statement classes (called by Register_design_classes);
// defined in design/statement_classes.cpp.
void Register_statement_classes();

// Checks every statement of the list, all of them even after a failure; 1
// when all pass (an absent list passes).
int Typecheck_list(Symbol_table* table, const Tree_node_list* list, Vsymbol* subprogram);

extern Text_msg Statement_E75;  // ON-list element names no signal
extern Text_msg Statement_E82;  // class has no deferred operation: class name
extern Text_msg Statement_E83;  // class has no visitor operation: class name

#define STATEMENT_E75_TEXT "The WAIT ON element '%s' is no signal."
#define STATEMENT_E82_TEXT "Internal error: statements of class %s have no deferred operation."
#define STATEMENT_E83_TEXT "Statements of class %s cannot be synthesized."
