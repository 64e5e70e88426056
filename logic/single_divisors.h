// Single-cube divisors of algebraic factoring: a cube of two literals that
// occurs inside many cubes of a set of equations.  Literal 2v is variable v
// positive, 2v + 1 negative.  Cubes of all equations get global numbers in
// the order the equations are registered.  Columns are paired lazily,
// largest counts first, and heap values are only recounted when popped, so
// a divisor's stored value is an upper bound until then.
#pragma once

#include <iosfwd>
#include <vector>

#include "foundation/frame/hash.h"
#include "foundation/sets/bitset.h"

class Cubic_term;
class Factor_cubes;
class Sum_of_cubes;
class Symbol_map;

// The cubes that contain one literal.  Indices are full integers so that
// large tables never wrap them.
struct Incidence_col {
    int variable = 0;
    int polarity = 0;  // 0 positive, 1 negative
    Set cubes;         // global cube numbers
    int count = 0;
};

class Single_divisor : public Heap_entry {
public:
    Single_divisor(int v1, int p1, int v2, int p2, int value)
        : first(v1), second(v2), first_polarity(p1), second_polarity(p2), value(value) {}
    int compare(const Heap_entry* other) const override;

    int first;
    int second;
    int first_polarity;
    int second_polarity;
    int value;  // common cubes minus 2
};

class Factor_single_cubes {
public:
    // Registers every equation of the owner's array.
    explicit Factor_single_cubes(Factor_cubes* owner);
    ~Factor_single_cubes();
    Factor_single_cubes(const Factor_single_cubes&) = delete;
    Factor_single_cubes& operator=(const Factor_single_cubes&) = delete;

    // The value of the best divisor worth at least `required`, or -1; the
    // divisor is kept as `best`.
    int find_best(int required);
    // Makes the divisor a new variable and substitutes it in every cube
    // holding both literals.
    void extract(const Single_divisor* d);
    void add_equation(Sum_of_cubes* equation, int index);
    void remove_cube(const Cubic_term* cube, int equation, int position);
    void readd_cube(const Cubic_term* cube, int equation, int position);
    void print_heap(std::ostream& os) const;

    Sum_of_cubes* equation(int index) const;
    // The column of a literal, made when missing.
    Incidence_col* column(int literal);
    Incidence_col* column_if_any(int literal) const;
    int common_count(const Incidence_col* a, const Incidence_col* b) const;

    Factor_cubes* owner;
    Symbol_map* table;
    Single_divisor* best = nullptr;
    std::vector<int> cube_to_equation;
    std::vector<int> equation_to_first_cube;
    std::vector<Incidence_col*> columns;
    size_t columns_scanned = 0;
    int cube_count = 0;
    std::vector<Incidence_col*> candidates;
    std::vector<Incidence_col*> paired;
    Heap heap;

private:
    void update_candidates();
    void pair_into_heap(Incidence_col* a, Incidence_col* b);
    // The heap's best valid divisor worth at least `bound`, or null.
    Single_divisor* take_best(int bound);
    Single_divisor* recounted(Single_divisor* d);
};

// The global cube numbers holding two literals, in increasing order, each as
// (equation index, position in the equation).
class Single_divisor_iterator {
public:
    Single_divisor_iterator(const Factor_single_cubes& state, int literal1, int literal2);
    // 0 when exhausted.
    int next(int* equation, int* position);

private:
    const Factor_single_cubes& state;
    Set common;
    int at = -1;
};
