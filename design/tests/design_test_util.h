// Shared helpers of the design-model tests: a small world of standard
// symbols, expression builders, and one-group design files.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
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

// An enumeration type of the named literals, declared in the table without
// checking for clashes.
inline Enumeration_type* Declare_enumeration(Symbol_table& table, const char* name,
                                             std::initializer_list<const char*> literals) {
    table.open_scope(nullptr, nullptr);
    for (const char* l : literals) table.add_symbol(New_object(l, Kind_enum_literal, nullptr), 1);
    Mark_sym_list *open, *close;
    table.close_scope_as_list(open, close);
    Enumeration_type* e = new Enumeration_type(Safe_strdup(name), open, close);
    table.add_symbol(e, 1);
    return e;
}

// A table holding "integer" and "bit", with ranges and bit arrays made on
// demand; the message counts start and end at 0.
// A record type of the named fields, added to the table.
inline Vsymbol* Declare_record(Symbol_table& t, const char* name,
                               std::initializer_list<std::pair<const char*, Vsymbol*>> fields) {
    t.open_scope(nullptr, nullptr);
    for (auto [field, type] : fields) t.add_symbol(New_object(field, Kind_signal, type));
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    return t.add_symbol(new Record_type(Safe_strdup(name), open, close), 1);
}

// An entity whose IN ports are declared in order.
inline Port_syms* Declare_entity(Symbol_table& t, const char* name,
                                 std::initializer_list<std::pair<const char*, Vsymbol*>> ports) {
    t.open_scope(nullptr, nullptr);
    for (auto [port, type] : ports) t.declare_variable(Safe_strdup(port), Kind_port, type, nullptr, Mode_in, 0, 0);
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    Field_list* list = new Field_list(nullptr, open, close, Kind_port_list, nullptr);
    t.append(list);
    Port_syms* entity = new Port_syms(Safe_strdup(name), nullptr, nullptr, Kind_entity);
    t.add_symbol(entity);
    entity->port_list_member = list;
    return entity;
}

struct Table_fixture : testing::Test {
    Symbol_table t;
    Vsymbol* integer = nullptr;
    Enumeration_type* bit = nullptr;

    void SetUp() override {
        Error_count = 0;
        Warning_count = 0;
        integer = t.add_symbol(New_symbol("integer", Kind_type, nullptr, Code_integer));
        t.integer_type = integer;
        bit = Declare_enumeration(t, "bit", {"'0'", "'1'"});
        bit->code = Code_bit;
        t.bit_type = bit;
    }
    void TearDown() override {
        Error_count = 0;
        Warning_count = 0;
    }
    Vsymbol* range(int left, int right) {
        return t.intern(new Range_type(left, left > right ? Direction_downto : Direction_to, right, integer));
    }
    // An integer subtype of the range.
    Vsymbol* subtype(int left, int right) { return integer->constrain(&t, range(left, right)); }
    // An array of bits indexed by an integer subtype of the range.
    Array_type* bits(int left, int right) {
        return Cast_to<Array_type>(t.intern(new Array_type(nullptr, subtype(left, right), bit, &t, 0, nullptr)));
    }
};

// The names of a table's entries in order; with `outer_only`, regions are
// passed over.
inline std::vector<std::string> Names(const General_symbol_table& table, int outer_only = 0) {
    std::vector<std::string> names;
    Table_iterator it(&table, outer_only);
    while (Sym_entry* e = it.next()) names.push_back(e->name() ? e->name() : "");
    return names;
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

// Aggregates print with a space on each side: the text without them.
inline std::string Trimmed(std::string text) {
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline std::string Vhdl(const Expr_node* e, int bare = 0) {
    std::ostringstream os;
    e->print_vhdl(os, bare);
    return os.str();
}

// The value of a symbol's attribute as text, "null" for none; the argument
// is released.
inline std::string Attribute_text(Vsymbol* s, Vsymbol* a, Expr_node* argument = nullptr) {
    Expr_node* v = s->evaluate_attribute(a, argument, nullptr);
    std::string text = v ? Vhdl(v) : "null";
    Release_node(v);
    Release_node(argument);
    return text;
}

// What f writes to the standard output (the console side of messages).
template <class F>
std::string Messages_of(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Damaged copies of a good file (one to three bytes changed each round),
// each handed to `use` in a child process with its output silenced: the
// rounds whose child ended otherwise than with status 0 or 255 (a fatal
// message), or hung for 20 seconds.
template <class F>
std::vector<int> Unclean_damaged_rounds(const std::string& good_path, const std::string& damaged_path, int rounds,
                                        unsigned seed, F use) {
    std::vector<uint8_t> good = Read_bytes(good_path);
    std::mt19937 rng(seed);
    std::vector<int> unclean;
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> b = good;
        int changes = 1 + round % 3;
        for (int i = 0; i < changes; ++i) b[rng() % (b.size() - 20)] = static_cast<uint8_t>(rng());
        Write_file(damaged_path, b);
        pid_t child = fork();
        if (child < 0) return {-1};
        if (child == 0) {
#if defined(__SANITIZE_ADDRESS__)
            __lsan_disable();  // a fatal message ends the child holding what it read
#endif
            Cpu_limit limit(20);  // a busy machine only slows the reading
            int out = open("/dev/null", O_WRONLY);
            dup2(out, 1);
            dup2(out, 2);
            use(damaged_path);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        bool clean = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 255);
        if (!clean) unclean.push_back(round);
    }
    return unclean;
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

// Writes a table and an object that refers to it as one plain group (an
// array of the two).
inline void Write_with_table(Symbol_table& table, Object* object, const std::string& path) {
    Object_array root;
    root.append(&table);
    root.append(object);
    Write_root(&root, path);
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

// A design file of three groups under a header of program version R4.05,
// each group the same empty list: no design unit where one belongs.
inline void Write_file_without_unit(const std::string& path) {
    Poly_head header("analyser", "R4.05", "no unit");
    Tree_node_list* list = new Tree_node_list;
    {
        Poly_write w(path.c_str(), &header);
        for (int group = 0; group < 3; ++group) {
            if (group) w.end_group();
            w.write_object(list);
        }
    }
    list->release();
}
