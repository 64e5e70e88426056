// The set-based form of a sum of products that eqtune complements and
// multiplies in: cubes over a small local numbering of the inputs that one or
// two equations use, each cube a pair of bit sets.
#pragma once

#include <cstdint>

#include <vector>

#include "foundation/sets/bitset.h"
#include "plamodel/algebra.h"

// One product: the variables that appear true (pos) and complemented (neg).
// Both empty: the constant-1 cube; a variable in both: constant 0.
class Gen_cubic_term {
public:
    // A missing set stands for the empty set.
    Gen_cubic_term(const Set* pos, const Set* neg);
    Gen_cubic_term(const Gen_cubic_term& other) = default;
    Gen_cubic_term& operator=(const Gen_cubic_term& other) = default;

    int is_contradictory() const { return pos.intersects(neg); }
    int is_one() const { return pos.is_empty() && neg.is_empty(); }
    int equals(const Gen_cubic_term& other) const { return pos.equals(&other.pos) && neg.equals(&other.neg); }
    int literal_count() const { return pos.count() + neg.count(); }
    // a * b, or null when the product is contradictory.
    static Gen_cubic_term* product(const Gen_cubic_term& a, const Gen_cubic_term& b);

    Set pos;
    Set neg;
};

// The cube array of a sum.
using Ptrcubegdynarr = std::vector<Gen_cubic_term*>;

// A sum of cubes; it owns its cubes. No cube, or only contradictory ones:
// 0; a constant-1 cube: 1.
class Gen_sum_of_cubes {
public:
    explicit Gen_sum_of_cubes(int variables);
    ~Gen_sum_of_cubes();
    Gen_sum_of_cubes(const Gen_sum_of_cubes&) = delete;
    Gen_sum_of_cubes& operator=(const Gen_sum_of_cubes&) = delete;

    int is_zero() const;
    int is_one() const;
    int cube_count() const { return static_cast<int>(cubes.size()); }
    // Takes the cube and adds it with the merging rule: a covered cube is
    // absorbed, a covering one replaces what it covers, x*R + x'*R becomes R,
    // and a literal whose complement alone tells two cubes apart is dropped.
    void add_cube(Gen_cubic_term* cube);
    // Copies of the other sum's cubes; into an empty sum they are appended as
    // they stand. Stops once the sum holds more than `limit` cubes (adding
    // never makes a sum smaller, so it would end past it anyway).
    void add_all(const Gen_sum_of_cubes& other, size_t limit = SIZE_MAX);

    // The complement of f, added into `into` when given (which is returned),
    // else into a new sum.
    static Gen_sum_of_cubes* complement(const Gen_sum_of_cubes& f, Gen_sum_of_cubes* into = nullptr);
    // a * b, added into `into` when given, else into a new sum.
    static Gen_sum_of_cubes* product(const Gen_sum_of_cubes& a, const Gen_sum_of_cubes& b,
                                     Gen_sum_of_cubes* into = nullptr);

    Ptrcubegdynarr cubes;
    int variables;
};

// The translations between equations and the cube form, and the complement
// that eqtune installs for ALGEBRA::Compl2.
class CUBE_ALGEBRA : public ALGEBRA {
public:
    // A cube per product term over the numbering `list` (local variable v is
    // the input at position v + 1). An equation without terms is an internal
    // error and gives an empty sum.
    static Gen_sum_of_cubes* equ2soc(const Equation* equation, const int* list);
    // 0 gives GND, 1 VCC; otherwise an ON term per cube: the true members as
    // input numbers, then the complemented ones negated.
    static Equation* soc2equ(const Gen_sum_of_cubes* sum, const int* list);
    // The complement through the cube form; a is not consumed.
    static Equation* Compl2Cube(const Equation* a);
    // The product through the cube form (writes a progress mark); neither
    // operand is consumed.
    static Equation* AND2equFAST(const Equation* a, const Equation* b);
    // Trace listing of a cube's members.
    static void DbgShowCube(const Gen_cubic_term& cube);
};

// eqtune's main calls this so that ALGEBRA::Compl2 complements through the
// cube form.
void InstallCubeComplement();
