// Column spaces and product terms of the device-level netlist.
//
// A column is one output (qi, pin, q or cmo) of one node.  A Domain lists
// its columns with the number of uses of each: every cube literal held by a
// node and every initialiser link counts one, so that node removal and the
// PLA writer can tell which outputs are still read.  A Cube is one product
// term over a Domain: a column in its true set is a positive literal, in its
// false set a negative one, in both the term is constant 0, in neither the
// column is absent.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

#include "foundation/sets/bitset.h"
#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Block;

// Bit of Domain::special for a column of a node on the reserved pin 3202.
const uint8_t Special_column = 2;

class Domain : public Object {
    ZYRA_PERSISTENT(Domain)
public:
    Domain() = default;
    // Arrays given as null start with group_size zeros; given arrays are
    // copied.  At least one column.
    Domain(Block* owner, int domain_ref, int group_size, const int* node_ref, const int* att_ref, const int* ref_cnt,
           const char* special);

    // The first column of the pair, or -1.
    int find_column(int node_ref, int att_ref) const;
    // The columns of a node, in order.  Held in an index that set_column
    // keeps; whoever writes node_ref directly calls columns_changed().
    const std::vector<int>& columns_of(int32_t node) const;
    void columns_changed() {
        ref_index.clear();
        ref_index_built = false;
    }
    // Every column of the pair takes the new pair; flag 1 toggles its
    // inverted bit, 0 keeps it.
    void rename_column(int node_ref, int att_ref, int new_node_ref, int new_att_ref, int flag);
    // The same for one column by index.
    void set_column(int column, int new_node_ref, int new_att_ref, int flag);

    bool is_special(int column) const { return (special[column] & Special_column) != 0; }
    bool is_inverted(int column) const { return inverted_columns.contains(column) != 0; }
    // One use more or less of a column; an index outside the Domain or a
    // count below 0 is fatal E3027.
    void raise_count(int column);
    // Returns the count left.
    int lower_count(int column);
    void clear_counts();

    std::ostream& print(std::ostream& os) const override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int32_t group_size = 0;
    std::vector<int32_t> node_ref;
    std::vector<int32_t> att_ref;
    std::vector<int32_t> ref_cnt;
    std::vector<uint8_t> special;
    Set inverted_columns;
    Block* owner = nullptr;
    int32_t domain_ref = 0;

private:
    void check_column(int column) const;

    // Node reference -> its columns, built on first use: the lookups of a
    // node's columns stay short however many nodes the block holds.
    mutable std::unordered_map<int32_t, std::vector<int>> ref_index;
    mutable bool ref_index_built = false;
};

class Gate : public Object {
    ZYRA_PERSISTENT(Gate)
public:
    Gate() = default;
    explicit Gate(Domain* domain) : pDom(domain) {}

    std::ostream& print(std::ostream& os) const override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int32_t inverted = 0;  // printed and stored, read by nothing
    Domain* pDom = nullptr;
};

class Cube : public Gate {
    ZYRA_PERSISTENT(Cube)
public:
    Cube() = default;
    // Takes the two sets over.
    Cube(Domain* domain, Set* true_set, Set* false_set);
    // Two empty sets with room for n columns.
    Cube(Domain* domain, int n);
    Cube(const Cube&) = delete;
    Cube& operator=(const Cube&) = delete;
    ~Cube() override;

    // Makes the column a literal (negative or positive); the column's count
    // rises when it was no literal before.  A negative index does nothing.
    void add_literal(int column, bool negative);
    // Takes the column out of both sets; the count falls when it was a literal.
    void remove_literal(int column);
    // The constant-1 term: no column of the Domain in either set.
    bool has_no_literals() const;
    // The first column above `after` and below `limit` that lies in either
    // set, or -1: walks a term's columns without visiting the whole Domain.
    int next_column(int after, int limit) const;

    bool in_true(int column) const { return true_set && true_set->contains(column); }
    bool in_false(int column) const { return false_set && false_set->contains(column); }
    // In exactly one set.
    bool is_literal(int column) const { return in_true(column) != in_false(column); }
    bool is_contradictory(int column) const { return in_true(column) && in_false(column); }
    // Some column of the Domain lies in both sets (the term is constant 0).
    bool is_constant_zero() const;
    void clear_column(int column);

    std::ostream& print(std::ostream& os) const override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Set* true_set = nullptr;
    Set* false_set = nullptr;

private:
    int column_limit() const;
};
