// Common subexpressions: structurally equal operations of an architecture
// made one shared node.  Each distinct operation is wrapped once in a
// Cse_node; when the same operation is requested again, the node gets a
// signal "CSE<n>" that stands for it, and prints as that signal's name.
//
// The temporaries are declared in the architecture's symbol table at its
// insertion point, which the architecture places in its region (or the
// current block) before sharing.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "design/expr_node.h"

class Symbol_table;
class Variable_symbol;

class Cse_node : public Expr_node {
    ZYRA_PERSISTENT(Cse_node)
public:
    Cse_node() = default;
    // Wraps an expression (the caller's reference is taken over).
    explicit Cse_node(Expr_node* expression);
    ~Cse_node() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int memory_size() const override;
    // The temporary's name once there is one, else the expression.
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    // A clone of the expression: the wrapper is not copied.
    Expr_node* clone() const override;
    int is_bit_or_boolean() const override;
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    // Mode 0 gives the node itself; otherwise the expression's clone evaluated.
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    // Replaces the expression (its reference taken over), releasing the old one.
    void set_expression(Expr_node* node);
    // Declares the "CSE<n>" signal for a bit, boolean or zero-based integer
    // subtype expression; nothing for any other type.
    void make_temporary(Symbol_table* table);

    Expr_node* expression = nullptr;       // one reference
    Variable_symbol* temporary = nullptr;  // not owned: declared in the table
    uint16_t word = 0;
};

// The shared nodes of one architecture, by operation and operand identity.
class Expr_hash {
public:
    explicit Expr_hash(Symbol_table* table);
    ~Expr_hash();
    Expr_hash(const Expr_hash&) = delete;
    Expr_hash& operator=(const Expr_hash&) = delete;

    // The node of the key (one reference for the caller): found, or added
    // as the expression itself or, with `wrap`, a new Cse_node around it.
    // The caller's reference to the expression is taken over.
    Expr_node* find_or_add(uintptr_t op, uintptr_t a, uintptr_t b, Expr_node* expr, int wrap);

    static const int Bucket_count = 307;

private:
    struct Item {
        Item* next;
        Expr_node* node;  // one reference
        uintptr_t op, a, b;
    };
    Symbol_table* table;
    std::vector<Item*> buckets;
};

class Cse {
public:
    // An empty table whose temporaries go into the architecture's symbol table.
    explicit Cse(Symbol_table* table) : hash(table) {}
    // The shared form of an expression: the caller's reference is taken
    // over and one reference to the result is given back.
    Expr_node* share(Expr_node* expr);

private:
    Expr_hash hash;
};

// The run's counter of "CSE<n>" names starts again at 0.
void Reset_cse_counter();
// Enrols Cse_node (called by the design model's registration).
void Register_cse_classes();
