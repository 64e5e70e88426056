// Base of every expression: the type once known and the operations through
// which the system prints, copies, compares, hashes, type-checks, evaluates
// and rewrites expressions.  The base gives the behaviour that a class keeps
// unless it overrides an operation.
//
// Operations that may rewrite a node (clone, evaluate, substitute, expand)
// return either the node itself, without a new reference, or a new node
// carrying one reference for the caller.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/tree_node.h"

class Handle_function;
class Object_array;
class Symbol_table;
class Var_handler;
class Variable_symbol;
class Vsymbol;

class Expr_node : public Tree_node {
    ZYRA_PERSISTENT(Expr_node)
public:
    Expr_node() = default;
    explicit Expr_node(const Tree_node* position) : Tree_node(position) {}

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Expr_node* node);
    static void read_ptr(Poly_read* r, Expr_node*& node);

    std::ostream& print(std::ostream& os) const override;             // print_vhdl, not bare
    std::ostream& dump(std::ostream& os, int indent) const override;  // one line unless indent < 0
    Variable_symbol* named_variable() const override;                 // the variable the node simply names

    // Every expression class defines these operations by kind, each kind in a
    // file of its own: print_vhdl in design/expr_print.cpp; clone, equals,
    // hash_value, compare_static, is_bit_or_boolean, collect_variables and
    // expand in expr_compare.cpp; evaluate and substitute in expr_evaluate.cpp
    // (the vector forms in expr_vectors.cpp); is_static in expr_static.cpp;
    // typecheck and is_compatible in typecheck.cpp; the rest in the class's own
    // file.
    //
    // The expression as VHDL text; a non-zero bare writes character and
    // string literals without their quotes.
    virtual std::ostream& print_vhdl(std::ostream& os, int bare) const;  // slot 10
    virtual int is_unary() const;                                        // 11
    virtual int is_binary() const;                                       // 12
    // 1 and the value when the node holds a static integer; else 0 and 0.
    virtual int int_value(int* value) const;  // 13
    // 0 or 1 for a static bit, else -1.
    virtual int bit_value() const;  // 14
    // A deep copy with one reference, at the same position and of the same type.
    virtual Expr_node* clone() const;  // 15
    // 1 for a plain logic formula over bits and booleans.
    virtual int is_bit_or_boolean() const;  // 16
    // The relational operator decided between two static values: 1 true,
    // 0 false, -1 unknown.
    virtual int compare_static(const Expr_node* other, int op) const;  // 17
    virtual int equals(const Expr_node* other) const;                  // 18
    // Equal for nodes that equals() finds equal; wraps modulo 2^32.
    virtual uint32_t hash_value() const;  // 19
    // access: -1 read, 1 write (assignment target), 0 neither.
    virtual Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected);  // 20
    virtual int is_compatible(Symbol_table* table, Vsymbol* type);                   // 21
    virtual int is_static() const;                                                   // 22
    // The variable that the node designates as a target or object; null,
    // with an error at the node when `report` is positive, when it names none.
    virtual Variable_symbol* target_variable(int report, Handle_function* handler);  // 23
    virtual int symbol_kind() const;                                                 // 24
    // The guarded-signal kind token of the named variable, 0 for none.
    virtual int signal_kind() const;  // 25
    // The value part; the AFTER delay as a static integer goes to *delay (0
    // when there is none or it is not static).
    virtual Expr_node* split_after(int* delay);  // 26
    // Appends every variable read, in tree order.
    virtual void collect_variables(Object_array* list) const;         // 27
    virtual Expr_node* evaluate(Handle_function* handler, int mode);  // 28
    virtual Expr_node* substitute(Var_handler* mapper);               // 29
    virtual Expr_node* expand();                                      // 30

    // The VHDL text in at most n bytes (NUL included), without one trailing
    // newline; the buffer always ends with a NUL.  Returns the buffer.
    char* to_text(char* buffer, int n) const;
    // print() to the console, flushed: a debugging aid.
    static void print_debug(const Object* obj);
    // int_value(), or error E44 at the node and 0.
    int static_int(int* value) const;

    Vsymbol* type = nullptr;  // not owned
};

// The deepest expression that the system takes (E484 past it): the walks
// over an expression (evaluation, boolean translation, copies, printing)
// recurse once per level.  A chain of operators written out (a OR b OR c
// ...) nests one level per operand.
const int Max_expression_depth = 10000;

// The depth of an expression: 1 for a leaf, one more than its deepest
// operand (an operator's operands, an aggregate's elements, a call's
// arguments, the prefix and index of a name), counted without recursion
// and each shared node once; past `limit` the count stops at a value above
// it.  The other walks over expressions recurse once per level.
int Expression_depth(const Expr_node* e, int limit);
