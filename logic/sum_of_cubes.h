// The two-level (sum-of-products) form of a boolean equation: an OR of cubes
// over one variable table.  It is an expression itself, so an equation can
// hold it wherever an expression may stand.  An empty sum is 0; a sum holding
// a 1 cube is 1.  The sum owns its cubes; the table is shared by every sum of
// a synthesis run and never destroyed by one.
#pragma once

#include <iosfwd>

#include "design/evaluation.h"
#include "design/expr_node.h"
#include "foundation/frame/hash.h"
#include "logic/cubic_term.h"
#include "logic/dont_care.h"

class Int_array;
class Merge_index;
class Mux_equation;
class Object_array;
class Symbol_map;
class Sum_of_cubes;

// The callback of the builders of sums.
class Cubes_var_handler : public Var_handler {
public:
    // A variable that stands for a copy of the sum, or null to keep the cubes.
    virtual Variable_symbol* sum_variable(Sum_of_cubes* sum);  // slot 1
};

class Sum_of_cubes : public Expr_node {
    ZYRA_PERSISTENT(Sum_of_cubes)
public:
    Sum_of_cubes() = default;
    Sum_of_cubes(Symbol_map* table, const Tree_node* position);
    ~Sum_of_cubes() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Sum_of_cubes* sum);
    static void read_ptr(Poly_read* r, Sum_of_cubes*& sum);

    std::ostream& print_vhdl(std::ostream& os, int bare) const override;
    int bit_value() const override;
    Expr_node* clone() const override;
    int is_bit_or_boolean() const override;
    int equals(const Expr_node* other) const override;
    Vsymbol* typecheck(Symbol_table* table, int access, Vsymbol* expected) override;
    Variable_symbol* target_variable(int report, Handle_function* handler) override;
    Expr_node* expand() override;

    int cube_count() const;
    Cubic_term* cube(int i) const;
    // Appends without any check (cofactors, complements, minimizer results).
    void append_cube(Cubic_term* cube);

    void add_cube(Cubic_term* cube);
    void add_sum(const Sum_of_cubes* other);
    void add_expr(Expr_node* expression, Cubes_var_handler* handler, int negate);
    void set_product(const Sum_of_cubes* x, const Sum_of_cubes* y);
    void replace_by_variable(Cubes_var_handler* handler);
    // Destroys every cube; the array keeps its length (null entries).
    void clear();
    // Destroys every cube and empties the array.
    void remove_all();
    int is_zero() const;
    int is_one() const;
    Set* support() const;
    Set* add_support(Set* set) const;
    void rebuild();
    Sum_of_cubes* cubes_meeting(const Sum_of_cubes* other) const;
    std::ostream& print_sop(std::ostream& os, const Symbol_map* table) const;
    std::ostream& print_sop(std::ostream& os) const { return print_sop(os, table); }
    void show_cube(const Cubic_term* cube) const;

    // Complements: logic/complement.cpp.
    //
    // The complement of F ORed into the target (a new sum when null).  With a
    // handler, a large F may first become the literal of a new variable.
    static Sum_of_cubes* complement(Sum_of_cubes* f, Sum_of_cubes* target, Cubes_var_handler* handler);
    static Sum_of_cubes* trivial_complement(const Sum_of_cubes* f, Sum_of_cubes* target);
    static int most_binate_variable(const Sum_of_cubes* f);
    static Sum_of_cubes* binate_complement(const Sum_of_cubes* f, Sum_of_cubes* target, int v);
    static Sum_of_cubes* unate_complement(const Sum_of_cubes* f, Sum_of_cubes* target);
    static int unate_split_variable(const Sum_of_cubes* f, int* polarity);
    static int is_too_big_to_complement(const Sum_of_cubes* f);
    // The most cubes the minimizer takes in a cover (a larger one ends its
    // call): the largest complement that a builder with a handler ORs in and
    // that the circuit simplification substitutes.
    static const int complement_cube_limit = 4095;
    static Sum_of_cubes* complement_within_limit(Sum_of_cubes* f, Sum_of_cubes* target, Cubes_var_handler* handler);
    // The complement of f as a new sum, or null as soon as it is known to
    // need more than `limit` cubes: before it is built, from f's groups of
    // cubes over disjoint variables, or once a part of it passes the limit
    // (the whole would be larger still); *reached then holds that count,
    // else the result's size.
    static Sum_of_cubes* bounded_complement(const Sum_of_cubes* f, int limit, int* reached);
    // A count of cubes that every sum of products of f's complement holds at
    // least (0: none known), found without building one; past `enough` the
    // count stops growing.
    static long complement_lower_bound(const Sum_of_cubes* f, long enough);

    // The minimizer interface: logic/minimize.cpp, with Write_espresso_row,
    // Write_pla_row and Minimizer_entry.
    //
    // Minimizes the sum in place with the in-process minimizer, the don't-care
    // sum and the list's don't-cares that share variables with it (both may
    // be null); 1 on success, 0 when the minimizer failed (sum unchanged).
    int minimize(const Sum_of_cubes* dc_sum, const Dont_care_list* dc_list, int disjoint);
    // minimize() in default mode; on failure W1715 naming the signal and the
    // cubes are re-inserted (rebuild).
    static int minimize_equation(Sum_of_cubes* sum, const char* signal, const Sum_of_cubes* dc_sum,
                                 const Dont_care_list* dc_list);
    void write_espresso_input(std::ostream& os, const Set& support, int n, const Sum_of_cubes* dc_sum,
                              const Dont_care_ptrgslist* taken) const;
    void write_espresso_rows(std::ostream& os, const Set& support, int dont_care) const;
    void read_espresso_output(std::istream& is, const Set& support, int n);
    void write_pla_rows(std::ostream& os, const Symbol_map* table, const char* first, const char* second) const;

    // The multiplexer regrouping of f's cubes, or null; the caller owns it
    // (logic/mux.cpp).
    static Mux_equation* detect_mux(const Sum_of_cubes* f);
    // From here on, with Sum_of_cubes_hashitem, Equation_hash and
    // Find_equation_alias: division, substitution and equation hashing, in
    // logic/division.cpp.
    //
    // f = A XOR B with A one cube of f: 1 and two new sums, else 0.
    static int xor_split(const Sum_of_cubes* f, Sum_of_cubes** a, Sum_of_cubes** b);
    // R AND NOT A as a new sum positioned at A.
    static Sum_of_cubes* and_not(const Sum_of_cubes* a, const Sum_of_cubes* r);

    // Cubes holding each variable positively and negatively (indexed by
    // variable); the support is added to the set when one is given.
    void count_literals(Int_array* pos, Int_array* neg, Set* support) const;
    int estimate_inverse_size() const;
    // Two new sums whose OR is this one; the estimate of P, 0 for a constant.
    int split(Sum_of_cubes** p, Sum_of_cubes** q) const;
    Sum_of_cubes* divide_by_cube(const Cubic_term& t, Sum_of_cubes** r) const;
    Sum_of_cubes* factor_best_cube(Cubic_term* t, Sum_of_cubes** r, int threshold, int* value) const;
    int divisor_value(const Cubic_term& t) const;
    // This sum with variable v replaced by s; *cache holds the complement of
    // s once it was needed (the caller releases it).
    Sum_of_cubes* substitute(int v, const Sum_of_cubes* s, Sum_of_cubes** cache) const;
    Sum_of_cubes* cofactor_one(int v) const;
    Sum_of_cubes* cofactor_zero(int v) const;
    // ORs t times s into this sum; takes over t.
    void add_cube_product(Cubic_term* t, const Sum_of_cubes* s);

    Object_array* cubes = nullptr;  // owned; Cubic_term pointers in insertion order
    Symbol_map* table = nullptr;    // not owned

    // Open while cubes are added to one sum (add_expr, add_sum, set_product,
    // rebuild, a complement's Shannon step, a division, a substitution): the
    // cubes that a new cube may merge with are then found by its variables,
    // with the results and order of the plain scan. Within a run the sum
    // changes only through add_cube, append_cube, clear and remove_all.
    class Insertion_run {
    public:
        explicit Insertion_run(Sum_of_cubes* sum);
        ~Insertion_run();
        Insertion_run(const Insertion_run&) = delete;
        Insertion_run& operator=(const Insertion_run&) = delete;

    private:
        Merge_index* index = nullptr;  // owned where this run opened the sum's index
    };
};

// While one is open, the flattenings of add_expr with a handler share what
// they made for the nodes they met: the sums of a vector's bits that read
// the same terms (a state machine's next state) flatten each term once.
// The nodes read must not change while it is open.
class Shared_flattening {
public:
    Shared_flattening();
    ~Shared_flattening();
    Shared_flattening(const Shared_flattening&) = delete;
    Shared_flattening& operator=(const Shared_flattening&) = delete;

private:
    bool owner;
};

// Fatal E701 at the expression: it has no sum-of-products form.
[[noreturn]] void Report_no_sum_of_products(const Expr_node* expression);

// The equation of a signal in the table that finds equal equations.
class Sum_of_cubes_hashitem : public Hash_item {
public:
    Sum_of_cubes_hashitem(Expr_node* equation, Variable_symbol* variable);
    ~Sum_of_cubes_hashitem() override;
    unsigned hash() const override;
    int equals(const Hash_item* other) const override;

    Expr_node* equation;        // one reference held
    Variable_symbol* variable;  // not owned
};

int Equation_hash(const Hash_item* item, const Expr_node* expression);
// The first signal entered with an equation equal to this one, else the
// given signal (whose equation is then entered).
Variable_symbol* Find_equation_alias(Hash_table* table, Variable_symbol* variable, Expr_node* equation);

void Write_espresso_row(const Cubic_term* cube, std::ostream& os, const Set& support, int dont_care);
void Write_pla_row(const Cubic_term* cube, std::ostream& os, const Symbol_map* table, const char* first,
                   const char* second);

// The minimizer's entry as the interface calls it (argc, argv, input,
// output; status 0 on success).  Tests replace it to watch or fail a call.
typedef int (*Minimizer_entry_function)(int, char**, std::istream&, std::ostream&);
extern Minimizer_entry_function Minimizer_entry;
