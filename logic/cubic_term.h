// One product term (a cube) of the two-level logic: the indices of the
// variables that appear uncomplemented and of those that appear complemented.
// Indices mean something only with the variable table of the sum or the
// operation that holds the cube.  A cube whose two sets share an index is 0;
// one with no literal is 1.
#pragma once

#include <iosfwd>

#include "foundation/sets/bitset.h"
#include "foundation/store/store_registry.h"

class Expr_node;
class Sum_of_cubes;
class Symbol_map;
class Tree_node;
class Variable_symbol;

class Cubic_term : public Dobject {
    ZYRA_PERSISTENT(Cubic_term)
public:
    // Sized for n variables; one = 0 gives the canonical 0 cube (index 0 in
    // both sets), any other value the 1 cube.
    Cubic_term(int n = 0, int one = 1);
    Cubic_term(const Set* positive, const Set* negative);
    // One literal; a negative index adds nothing.
    Cubic_term(Symbol_map* table, Variable_symbol* variable, int negative);
    Cubic_term(const Cubic_term& other);
    // The cube re-indexed from one table into another.
    Cubic_term(const Cubic_term& cube, const Symbol_map* from, Symbol_map* to);
    ~Cubic_term() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Cubic_term* cube);
    static void read_ptr(Poly_read* r, Cubic_term*& cube);

    int is_zero() const { return positive.intersects(negative); }
    int is_one() const { return positive.is_empty() && negative.is_empty(); }
    int equals(const Cubic_term* other) const;
    int literal_count() const { return positive.count() + negative.count(); }
    void clear();
    void assign(const Cubic_term& other);
    void common_literals(const Cubic_term& other, Cubic_term* target) const;

    // New cubes and sums that the caller owns.
    Cubic_term* product(const Cubic_term& other) const;  // null when 0
    Cubic_term* difference(const Cubic_term& other) const;
    Sum_of_cubes* complement(Symbol_map* table) const;
    Expr_node* to_expr(const Symbol_map* table, const Tree_node* position) const;

    // Simplifies the existing cube E (this) against a new cube C; 1 when C
    // was absorbed and destroyed, 0 when both remain (either maybe reduced).
    int merge(Cubic_term* c);

    std::ostream& print(std::ostream& os, const Symbol_map* table) const;
    std::ostream& print_vhdl(std::ostream& os, const Symbol_map* table) const;
    std::ostream& print_indices(std::ostream& os) const;

    Set positive;
    Set negative;
};

void Print_literals(const Set& set, std::ostream& os, const Symbol_map* table, const char* separator,
                    const char* prefix);

// The empty set that stands in for a null set argument.
const Set& Empty_cube_set();
