// The working form of a sum of products for mux and latch synthesis: a list
// of cubes, each a row of bytes with one byte per variable column (0 the
// variable is absent, 1 negative literal, 2 positive literal).  Columns are
// plain indices; a column map (an int array, one entry per column) gives the
// index of each column's variable in the variable table of the equation, a
// negative entry a column that stands for no variable.  Cube order matters:
// scans go from cube 0 upwards and the first match wins.
//
// Also here: the density ordering of cubes and the factor records with which
// mux factoring remembers the signals it generated.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/sets/object.h"
#include "foundation/store/sorted_list.h"

class Object_array;
class Sum_of_cubes;
class Symbol_map;

const uint8_t Cube_absent = 0;
const uint8_t Cube_negative = 1;
const uint8_t Cube_positive = 2;
// The literal of the other polarity (absent counts as negative).
inline uint8_t Opposite_literal(int v) { return v == Cube_positive ? Cube_negative : Cube_positive; }

class Cmux_sop : public Dobject {
public:
    Cmux_sop() = default;
    // Deep copy.
    Cmux_sop(const Cmux_sop& other);
    // Code table: n cubes over the other list's columns (all 0) plus k new
    // columns in which cube i spells i in binary, least significant bit
    // first (2 for a set bit, 1 for a clear one).
    Cmux_sop(const Cmux_sop& other, int k, int n);
    ~Cmux_sop() override;
    Cmux_sop& operator=(const Cmux_sop&) = delete;

    // Frees every cube and the array; columns and cube size stay.
    void clear();
    void assign(const Cmux_sop& other);
    void set_cube_size();
    // A new cube buffer of the (recomputed) cube size, not initialised.
    uint8_t* new_cube();
    // One more column, 0 in every cube.
    void add_column();
    // A copy of cube i of the other list; an empty list without cube array
    // first takes the other list's column count.
    void append_cube(const Cmux_sop& other, int i);
    void append_all(const Cmux_sop& other);
    // An index out of range does nothing.
    void remove_cube(int i);
    // Per cube of the other list, removes the first equal cube of this list.
    void remove_matching(const Cmux_sop& other);
    void drop_empty_cubes();
    void clear_column(int column);
    void flip_literal(int i, int column);
    void flip_column(int column);

    int column_used(int column) const;
    int column_binate(int column) const;
    int used_column_count() const;
    // 0 when i is not a cube.
    int literal_count(int i) const;
    int cubes_disjoint(int i, int j) const;
    // Cube i of the other list against cube j of this one.
    int cube_disjoint_with(const Cmux_sop& other, int i, int j) const;
    int all_disjoint() const;
    // 1 when cube j of this list implies cube i of the other list.
    int cube_contains(const Cmux_sop& other, int i, int j) const;
    // Cube j of this list against cube i of the other, over this list's columns.
    int cube_equals(const Cmux_sop& other, int i, int j) const;
    int cubes_equal(int i, int j) const;
    int cubes_equal_except(int i, int j, int a, int b) const;
    // Same counts and every cube of this list found in the other (0 for null).
    int equals(const Cmux_sop* other) const;

    // Rebuilds the list from the sum over `columns` columns; returns the map.
    int* from_sum(const Sum_of_cubes* sum, int* map, int columns);
    // Rebuilds the list over the variables of the sum in order of first
    // occurrence; a new map (Safe_malloc, the caller frees it with
    // Safe_free), or null when no variable occurs (the list is then empty).
    int* from_sum_support(const Sum_of_cubes* sum);
    // Drops the empty cubes of this list, then a new sum over the table (one
    // reference, the caller's).
    Sum_of_cubes* to_sum(const int* map, Symbol_map* table);
    void print(std::ostream& os, const int* map, const Symbol_map* table) const;

    // Orders the cubes by decreasing density key, stable.
    void sort_by_density();
    // 1: at most one literal; 2: one positive and one negative; 0: larger.
    // -1 judges the whole list (0 for two or more cubes, 1 for none).
    int small_cube_class(int i) const;
    // Estimated logic cells of cube i, and of the whole sum.
    int cube_cost(int i) const;
    int cost() const;

    uint8_t* cube(int i) const { return cubes[i]; }

    uint8_t** cubes = nullptr;  // cube_count buffers, or null
    int column_count = 0;
    int cube_size = 4;  // column count rounded up to a multiple of 4, at least 4
    int cube_count = 0;

private:
    // Bytes that every cube of the list has room for, at least; 0 when only
    // cube_size is known.
    int cube_capacity = 0;
    void append_buffer(uint8_t* cube);
    void copy_from(const Cmux_sop& other);
};

// One cube under the density ordering.
class Density_cubes : public Sortable {
public:
    Density_cubes(uint8_t* cube, int key) : cube(cube), key(key) {}
    // -1 when the other's key is below this one's: larger keys first.
    int compare(const Sortable* other) const override;

    uint8_t* cube;
    int key;
};

// A signal that mux factoring generated and may reuse.  The record holds a
// reference to its definition.
class Cmux_factor : public Object {
public:
    Cmux_factor(int signal, int key1, int key2, Sum_of_cubes* definition);
    ~Cmux_factor() override;
    Cmux_factor(const Cmux_factor&) = delete;
    Cmux_factor& operator=(const Cmux_factor&) = delete;

    int signal;
    int key1;
    int key2;
    Sum_of_cubes* definition;  // or null
};

// Lookups in a factor registry (an Object_array of Cmux_factor; null is an
// empty registry).
// The signal of the first record with keys (a, b) or (b, a), else -1.
int Find_factor_by_pair(const Object_array* registry, int a, int b);
// s and that record's definition for the first record of signal s, else -1
// and null.
int Find_factor_by_signal(const Object_array* registry, int s, Sum_of_cubes** definition);
// The signal of a record whose definition has the same terms as the sum, in
// order or else in any order; -1 when none or the sum is null.
int Find_factor_by_sum(const Object_array* registry, const Sum_of_cubes* sum);
// Deletes every record and the registry.
void Free_factor_registry(Object_array* registry);
