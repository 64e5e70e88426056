// The sequential statements that contain others (IF with its ELSIF
// clauses, CASE with its alternatives, LOOP and FOR-GENERATE with their
// iteration schemes, EXIT and NEXT), the body nodes of architectures and
// subprograms, the loop stack of an architecture, and the lookup of a state
// type's "enum_encoding" constant with the state bit-vector companion.
#pragma once

#include <cstdint>
#include <vector>

#include "design/statements.h"

class Array_variable;
class Literal_expr;
class Object_list;
class Variable_symbol;

// The statements of an architecture or of a subprogram.
// The typecheck overrides of these statements are defined with the other
// statement checks, in design/statement_checks.cpp.
class Arch_subprog_body : public Tree_node {
    ZYRA_PERSISTENT(Arch_subprog_body)
public:
    Arch_subprog_body() = default;
    // Takes over the list's reference.
    Arch_subprog_body(Vsymbol* symbol, Tree_node_list* body);
    ~Arch_subprog_body() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;

    Vsymbol* symbol = nullptr;
    Vsymbol* second_symbol = nullptr;  // kept with the body, not used
    Tree_node_list* body = nullptr;
};

class Exit_next_statement : public Statement {
    ZYRA_PERSISTENT(Exit_next_statement)
public:
    Exit_next_statement() = default;
    ~Exit_next_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    char* loop_label = nullptr;  // owned; null when unlabelled
    Expr_node* condition = nullptr;
    int32_t kind = 0;
    uint32_t scratch = 0;  // not persistent
};

class Parameter_specification;

class Loop_statement : public Statement {
    ZYRA_PERSISTENT(Loop_statement)
public:
    Loop_statement() = default;
    // Takes over the scheme's and the body's references.
    Loop_statement(Vsymbol* label_symbol, Tree_node* scheme, Tree_node_list* body);
    ~Loop_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    const char* label_name() const;

    Vsymbol* label_symbol = nullptr;
    Tree_node* scheme = nullptr;  // WHILE condition or FOR loop parameter
    Tree_node_list* body = nullptr;

protected:
    std::ostream& dump_as(std::ostream& os, int indent, const char* what, bool always_label) const;
};

// A FOR-GENERATE statement.
class Generate_statement : public Loop_statement {
    ZYRA_PERSISTENT_NO_FIELDS(Generate_statement)
public:
    Generate_statement() = default;
    Generate_statement(Vsymbol* label, Tree_node* scheme, Tree_node_list* list) : Loop_statement(label, scheme, list) {}
    std::ostream& dump(std::ostream& os, int indent) const override;
};

class Parameter_specification : public Statement {
    ZYRA_PERSISTENT(Parameter_specification)
public:
    Parameter_specification() = default;
    Parameter_specification(Variable_symbol* parameter, Vsymbol* range);
    ~Parameter_specification() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;

    Variable_symbol* parameter = nullptr;
    Vsymbol* range = nullptr;
    Literal_expr* current = nullptr;
    uint32_t iteration[2] = {0, 0};  // not persistent
};

class Case_statement : public Statement {
    ZYRA_PERSISTENT(Case_statement)
public:
    Case_statement() = default;
    // Takes over the references; a line of 0 takes the statement's own.
    Case_statement(Expr_node* selector, Tree_node_list* alternatives, int line);
    ~Case_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    void lines(int& stored, int& own) const;

    Expr_node* selector = nullptr;
    Tree_node_list* alternatives = nullptr;  // of Case_statement_alternative
    int32_t source_line = 0;
};

class Case_statement_alternative : public Statement {
    ZYRA_PERSISTENT(Case_statement_alternative)
public:
    Case_statement_alternative() = default;
    Case_statement_alternative(Tree_node_list* choices, Tree_node_list* statements);
    ~Case_statement_alternative() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;

    Tree_node_list* choices = nullptr;  // "others" is the text literal of that word
    Tree_node_list* statements = nullptr;
};

class If_statement : public Statement {
    ZYRA_PERSISTENT(If_statement)
public:
    If_statement() = default;
    If_statement(Expr_node* condition, Tree_node_list* then_part, Tree_node_list* elsif_clauses,
                 Tree_node_list* else_part);
    ~If_statement() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    Expr_node* condition = nullptr;
    Tree_node_list* then_part = nullptr;
    Tree_node_list* elsif_clauses = nullptr;  // of Elseif_clause
    Tree_node_list* else_part = nullptr;      // null without ELSE
};

class Elseif_clause : public Statement {
    ZYRA_PERSISTENT(Elseif_clause)
public:
    Elseif_clause() = default;
    Elseif_clause(Expr_node* condition, Tree_node_list* statements);
    ~Elseif_clause() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    std::ostream& dump(std::ostream& os, int indent) const override;
    int typecheck(Symbol_table* table, Vsymbol* subprogram) override;

    Expr_node* condition = nullptr;
    Tree_node_list* statements = nullptr;
};

// The loops an architecture is inside while it elaborates.
class Loop_execute {
public:
    Loop_execute() = default;
    Loop_execute(const Loop_execute&) = delete;
    Loop_execute& operator=(const Loop_execute&) = delete;
    ~Loop_execute();

    void reset();
    int is_active() const;
    void push(Loop_statement* loop);
    Loop_statement* pop();
    // The first pushed loop of that label, or null.
    Loop_statement* find_by_label(const char* label) const;

    Object_list* loops = nullptr;  // not owning the statements
    uint32_t state = 0;
};

// The first body of the list for the subprogram's name whose symbol has the
// same profile; null when none.
Arch_subprog_body* Find_subprogram_body(Vsymbol* subprogram, const Tree_node_list* bodies);

// Reads and drops n object groups (their objects stay, so that later groups
// can refer to them), then reads the next group and returns its root (null
// when the file has no such group or the group is empty).  The source names
// read with a group are appended to the table that was current before, which
// stays current, and the file numbers of the nodes read index that table: so
// every unit read refers to one growing table.  The reader's nodes still
// need Settle_read_nodes once the reader is gone.  The roots of the dropped
// groups go to *dropped when given (for a caller that releases them).
Object* Read_unit_group(Poly_read* reader, int n, std::vector<Object*>* dropped = nullptr);

// The "enum_encoding" text of the object's type, else of the object (a new
// Safe_malloc text the caller frees), and the attribute's value node; null
// when neither has one.
char* get_enum_encoding(Variable_symbol* object, Expr_node** value_node);
// The constant an encoding text names (null for a text that does not start
// with a letter, a list of literal codes); width is one less than the code
// bits (INT_MAX for a code of more bits than that), -1 without a constant.  A name that is no constant array indexed by
// the state type is fatal (E471, E472, E473).
Array_variable* find_encoding_constant(Variable_symbol* object, const char* text, const Tree_node* position,
                                       int& width);
// The encoding constant of an object and its code width in bits (0 without,
// INT_MAX for more bits than an int counts).
Array_variable* encoding_constant(Variable_symbol* object, int& width);
// The "%sSBV" bit-vector companion of a state variable, made on first use.
Array_variable* make_sbv_variable(Symbol_table* table, Variable_symbol* object, int width);

extern Text_msg Compound_E471;  // encoding constant not declared: text
extern Text_msg Compound_E472;  // encoding name is no constant array: text
extern Text_msg Compound_E473;  // encoding constant not indexed by the state type: text, type name
extern Text_msg Compound_E607;  // choice type: choice type name, selector type name
extern Text_msg Compound_E621;  // choice is not static
extern Text_msg Compound_E622;  // selector type is not discrete

#define COMPOUND_E471_TEXT "The encoding constant '%s' is not declared."
#define COMPOUND_E472_TEXT "'%s' is no constant array and cannot give a state encoding."
#define COMPOUND_E473_TEXT "The encoding constant '%s' is not indexed by the state type '%s'."
#define COMPOUND_E607_TEXT "A choice of type '%s' does not fit the CASE selector of type '%s'."
#define COMPOUND_E621_TEXT "A CASE choice must be static."
#define COMPOUND_E622_TEXT "The CASE selector must be of a discrete type or an array of enumeration values."
