// Multiplexers inside one sum of cubes: k selector variables such that the
// cubes holding all of them, in every one of the 2^k polarity combinations,
// regroup as the selector minterm ANDed with an input sum; the other cubes
// form the remainder.
#pragma once

#include <iosfwd>

#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/sorted_list.h"

class Sum_of_cubes;
class Variable_symbol;

// A variable that occurs in both polarities; the higher its level, the
// better a selector it makes.
class Binate_info : public Sortable {
public:
    Binate_info(Variable_symbol* variable, int index, int positives, int negatives);
    // -1 (first) when this level is greater than the other's.
    int compare(const Sortable* other) const override;
    // Position of the highest set bit (bits 0 to 30), 0 for 0.
    static int highest_bit(int x);

    Variable_symbol* variable;
    int index;
    int level;
    Set cubes;           // positions holding the variable in either polarity
    Set positive_cubes;  // positions holding it positive
};

class Mux_equation {
public:
    explicit Mux_equation(int selectors);
    ~Mux_equation();
    Mux_equation(const Mux_equation&) = delete;
    Mux_equation& operator=(const Mux_equation&) = delete;
    Sum_of_cubes* input(int code) const;
    void print(std::ostream& os) const;

    int selector_count;
    Object_array selectors;  // Variable_symbol, selector 0 the least significant bit of a code
    Object_array inputs;     // Sum_of_cubes by selector code
    Sum_of_cubes* remainder = nullptr;
};
