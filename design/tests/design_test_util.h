// Shared helpers of the design-model tests: a small world of standard
// symbols, expression builders, and one-group design files.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "design/aggregate_expr.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/name_exprs.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "tests/support/test_support.h"

// A symbol with a copied name.
inline Vsymbol* New_symbol(const char* name, int kind, Vsymbol* type = nullptr, int code = 0) {
    Vsymbol* s = new Vsymbol(Safe_strdup(name), kind, type);
    s->code = static_cast<int16_t>(code);
    return s;
}

inline Variable_symbol* New_object(const char* name, int kind, Vsymbol* type, Expr_node* initial = nullptr) {
    return new Variable_symbol(Safe_strdup(name), kind, type, initial, 0, 0);
}

// The standard types and a few objects; the symbols are deleted with the world.
struct Design_world {
    Vsymbol* bit = New_symbol("bit", Kind_type, nullptr, Code_bit);
    Vsymbol* boolean = New_symbol("boolean", Kind_type, nullptr, Code_boolean);
    Vsymbol* integer = New_symbol("integer", Kind_type, nullptr, Code_integer);
    Vsymbol* bit_vector = New_symbol("bit_vector", Kind_type);
    Vsymbol* ns = New_symbol("ns", Kind_constant);
    Variable_symbol* a = New_object("a", Kind_signal, bit);
    Variable_symbol* b = New_object("b", Kind_signal, bit);
    Variable_symbol* c = New_object("c", Kind_signal, boolean);
    Variable_symbol* n = New_object("n", Kind_signal, integer);
    Vsymbol* f = New_symbol("f", Kind_function);

    ~Design_world() {
        for (Vsymbol* s : {bit, boolean, integer, bit_vector, ns, static_cast<Vsymbol*>(a), static_cast<Vsymbol*>(b),
                           static_cast<Vsymbol*>(c), static_cast<Vsymbol*>(n), f})
            delete s;
    }
};

inline Expr_node* Ref(Variable_symbol* v) { return new Var_expr(v, nullptr); }
inline Expr_node* Chr(int c) { return new Char_literal_expr(c, nullptr); }
inline Expr_node* Int(int v) { return new Literal_expr(v, static_cast<Vsymbol*>(nullptr)); }
inline Expr_node* Text(const char* t) { return new Literal_expr(Safe_strdup(t), nullptr); }
inline Expr_node* Un(int op, Expr_node* x) { return new Unary_expr(op, x); }
inline Expr_node* Bin(int op, Expr_node* l, Expr_node* r) { return new Binary_expr(op, l, r); }
inline Expr_node* Assoc(Expr_node* formal, Expr_node* actual) { return Bin(Op_association, formal, actual); }

// A call of f with the given associations.
template <class... A>
Function_call* Call(Vsymbol* f, A... associations) {
    Tree_node_list* args = new Tree_node_list;
    (args->append(associations), ...);
    return new Function_call(f, args, 0);
}

template <class... E>
Aggregate_expr* Agg(E... elements) {
    Aggregate_expr* g = new Aggregate_expr(nullptr, nullptr);
    (g->elements->append(static_cast<Expr_node*>(elements)), ...);
    return g;
}

inline std::string Vhdl(const Expr_node* e, int bare = 0) {
    std::ostringstream os;
    e->print_vhdl(os, bare);
    return os.str();
}

// A file of the test process's own temporary directory, which goes when the
// process ends.
inline std::string Temp_name(const std::string& name) {
    static Temp_dir dir("design");
    return dir.file(name);
}

// Writes one group whose root is `root`, plain (level 0) or compressed.
inline void Write_root(const Object* root, const std::string& path, int level = 0) {
    Poly_write w(path.c_str(), nullptr, level);
    w.write_object(root);
}

// Reads the first group and settles the use counts of the nodes read.
inline Object* Read_root(const std::string& path) {
    Object* root;
    {
        Poly_read r(path.c_str());
        r.check(nullptr);
        root = r.read_group();
    }
    Settle_read_nodes();
    return root;
}
