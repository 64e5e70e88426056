// Function calls and component substitutions, and the callback through
// which elaboration replaces them.
#pragma once

#include "design/expr_node.h"

class Tree_node_list;

// The operations of both classes are defined by kind, as expr_node.h says:
// printing in design/expr_print.cpp, copies, comparison and hashes in
// expr_compare.cpp, evaluation in expr_evaluate.cpp, is_static in
// expr_static.cpp.
class Function_call : public Expr_node {
    ZYRA_PERSISTENT(Function_call)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Function_call() = default;
    // Takes over the argument list's reference; placed at the list.  Every
    // argument is an association, formal => actual (formal null when
    // positional).  `op` is the operator token of a predefined operator
    // marked "no_op", else 0.
    Function_call(Vsymbol* function, Tree_node_list* arguments, int op);
    ~Function_call() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // For a call with exactly one argument that is an association: the
    // actual's target variable (and the actual in *actual when asked).
    Variable_symbol* single_actual_variable(Expr_node** actual = nullptr);

    int memory_size() const override;
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    Expr_node* clone() const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    void collect_variables(Object_array* list) const override;
    int is_static() const override;
    // The handler's replacement, evaluated in turn (error E101 without a
    // handler).
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    Vsymbol* function = nullptr;          // not owned
    Tree_node_list* arguments = nullptr;  // one reference
    int32_t op = 0;

protected:
    // Same operator token and function, and argument lists that are equal
    // element by element and end together.
    int same_call(const Function_call* other) const;
};

// A call that stands for a substituted component; its result is the
// signal that carries the component's result once known.
class Component_subst : public Function_call {
    ZYRA_PERSISTENT(Component_subst)
public:
    // Type checking (design/typecheck.cpp).
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Component_subst() = default;
    Component_subst(Vsymbol* function, Tree_node_list* arguments, int op) : Function_call(function, arguments, op) {}

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Expr_node* clone() const override;
    int equals(const Expr_node* other) const override;
    uint32_t hash_value() const override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    Expr_node* evaluate(Handle_function* handler, int mode) override;

    Variable_symbol* result = nullptr;  // not owned
    // Kept and persisted with the node; no expression operation reads it.
    Variable_symbol* second = nullptr;
};

// Replaces calls and component substitutions during evaluation.  A node
// returned that differs from the one given carries one reference for the
// caller; the base returns the node given.
class Handle_function {
public:
    virtual ~Handle_function();
    virtual Expr_node* call(Function_call* node, int mode, int flag);         // slot 0
    virtual Expr_node* component(Component_subst* node, int mode, int flag);  // slot 1
};
