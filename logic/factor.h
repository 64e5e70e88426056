// Algebraic factoring of a set of equations over one variable table: the
// divisor that saves the most literals becomes a new variable "WFAC<n>" with
// an equation of its own and replaces every occurrence, until no divisor is
// worth the minimum value.  Single-cube divisors (two literals inside many
// cubes) and two-cube divisors (a sum of two cubes dividing two cubes of one
// equation) compete; the results follow every tie-break exactly.
#pragma once

#include <iosfwd>
#include <vector>

#include "foundation/frame/hash.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"

class Cubic_term;
class Factor_cubes;
class Factor_single_cubes;
class Sum_of_cubes;
class Symbol_map;
class Var_handler;
class Variable_symbol;

// Links of an intrusive circular list; an entry alone points to itself.
struct Dlist_entry {
    Dlist_entry* prev = this;
    Dlist_entry* next = this;
    Dlist_entry() = default;
    Dlist_entry(const Dlist_entry&) = delete;
    Dlist_entry& operator=(const Dlist_entry&) = delete;
    virtual ~Dlist_entry() { unlink(); }
    int is_linked() const { return next != this; }
    void unlink() {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    // Before `at`: at the end of the list whose sentinel is `at`.
    void link_before(Dlist_entry* at) {
        prev = at->prev;
        next = at;
        at->prev->next = this;
        at->prev = this;
    }
};

class Divisor;

// One place where a divisor occurs.
struct Divisor_src : Dlist_entry {
    Divisor* divisor = nullptr;
    int equation = 0;
    int first = 0;       // cube positions in the equation
    int second = -1;     // -1: one cube holding both complemented literals
    int base = 0;        // literals of the common cube
    int complement = 0;  // the occurrence is of the complement form
};

class Divisor : public Hash_item, public Dlist_entry {
public:
    // Takes over the sum (two cubes, put in normalised order here).
    explicit Divisor(Sum_of_cubes* expression);
    ~Divisor() override;
    unsigned hash() const override;
    int equals(const Hash_item* other) const override;

    Sum_of_cubes* expression = nullptr;  // one reference
    int literals = 0;
    int value = 0;
    Dlist_entry occurrences;             // sentinel of the Divisor_src list
    Sum_of_cubes* complement = nullptr;  // one reference, or null
};

// Hash of a cube: its variable indices, positive ones first, weighted.
unsigned Divisor_cube_hash(const Cubic_term* cube);
// Swaps the two cubes of the sum into normalised order.
void Normalise_divisor_cubes(Sum_of_cubes* sum);

// Bucket count grows with the square of the cube count.
class Divisor_hash_table : public Hash_table {
public:
    explicit Divisor_hash_table(int cubes);
    static int buckets_for(int cubes);
};

// Equations whose cubes were rewritten, with the rewritten positions.
class Eqn_mods {
public:
    explicit Eqn_mods(int variables = 0);
    ~Eqn_mods();
    Eqn_mods(const Eqn_mods&) = delete;
    Eqn_mods& operator=(const Eqn_mods&) = delete;
    void add(int equation, int position);
    // Null when nothing of the equation was modified.
    const Set* positions(int equation) const;

    Set equations;
    std::vector<Set*> cubes;  // by equation index, grown on need
};

class Factor_double_cubes {
public:
    Factor_double_cubes(Factor_cubes* owner, Factor_single_cubes* single, int cube_count);
    ~Factor_double_cubes();
    Factor_double_cubes(const Factor_double_cubes&) = delete;
    Factor_double_cubes& operator=(const Factor_double_cubes&) = delete;

    int best_value() const;
    int next_best();
    void extract(Divisor* d);
    void add_pairs(int equation);
    void drop_occurrences_at(int equation, int position, const Divisor* except);
    void drop_occurrence(Divisor_src* s);
    void add_pairs_for_modified(const Eqn_mods& mods, int new_variable);
    void print(std::ostream& os) const;
    // How far apart (in positions) two cubes of the equation may lie to be
    // paired: INT_MAX where every pair is (an equation the factoring made
    // always takes every pair).
    int pair_window(int equation) const;

    // The most cube pairs of the given equations that become divisors
    // (500,000; tests lower it).
    static long pair_bound;

    Factor_cubes* owner;
    Factor_single_cubes* single;
    Dlist_entry divisors;  // sentinel: every divisor still competing, in creation order
    Divisor_hash_table table;
    // By equation index, then cube position: the occurrences using that cube.
    std::vector<std::vector<std::vector<Divisor_src*>>> sum_divisors;
    Divisor* best = nullptr;
    std::vector<int> windows;  // by equation index of the given equations

private:
    void choose_pair_windows();
    void add_pair(int equation, int p1, int p2);
    void add_occurrence(Cubic_term* q1, Cubic_term* q2, int equation, int p1, int p2, int base);
    void enter(Divisor* d, Divisor_src* s);
    std::vector<Divisor_src*>& cube_list(int equation, int position);
    void forget_in_cube(Divisor_src* s, int position);
};

class Factor_cubes {
public:
    // Factors the equations (entry i the equation of variable i, or null) in
    // place.  With `run` false only the fields are set (tests build the
    // states themselves).
    Factor_cubes(Symbol_map* table, Object_array* equations, int minimum, Var_handler* handler, bool run = true);
    ~Factor_cubes();
    Factor_cubes(const Factor_cubes&) = delete;
    Factor_cubes& operator=(const Factor_cubes&) = delete;

    // For an index of a new variable: its variable and equation (which the
    // caller takes over) and 1; 0 for any other index.
    int factor_equation(int index, Variable_symbol** variable, Sum_of_cubes** equation) const;
    int new_variable(Sum_of_cubes* equation);
    Sum_of_cubes* equation(int index) const;
    int equation_limit() const;

    Symbol_map* table;
    Object_array* equations;
    Var_handler* handler;
    int minimum;
    Factor_single_cubes* single = nullptr;
    Factor_double_cubes* doubles = nullptr;
    Object_array new_equations;
    Set modified;
    int first_new = -1;
    Object_array new_variables;
    int extractions = 0;
};

// Forgets the run-wide counter of the new variables' names (tests).
void Reset_factor_state();

// The progress line "Factoring out '...'." for a cube, or two cubes joined
// by " OR ", the text cut to 60 characters.
void Show_factoring_progress(const Cubic_term* first, const Cubic_term* second, const Symbol_map* table);
