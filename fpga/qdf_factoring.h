// The equation rewrites of the FPGA factoring that need only the equations:
// folding small factors into the equations that use them, and turning OR
// divisors into AND divisors. The synthesizer keeps the equations by
// signal index (null where a signal has no sum-of-cubes equation) and
// stores back what these replace.
#pragma once

#include <functional>
#include <vector>

class Sum_of_cubes;
class Symbol_map;

// Folds small product and single-literal-sum equations into the equations
// that read them, within the literal limits of the factoring level (4/3 up
// to level 2, 8/7 from level 3). Equations change in place; the answer is
// the number of folds made.
int Collapse_small_factors(Symbol_map* signals, std::vector<Sum_of_cubes*>& equations, int level);

// The divisors among the given indices that are the OR of two literals
// become the AND of the two complements, and every other equation reads
// them inverted. Each such divisor's entry is replaced by a new sum (the
// old one is left to the caller, which releases it); the answer lists
// those indices.
std::vector<int> Invert_or_factors(Symbol_map* signals, std::vector<Sum_of_cubes*>& equations,
                                   const std::vector<int>& divisors);

// Division by best cubes: while an equation has several cubes and its best
// common cube (Sum_of_cubes::factor_best_cube, at least the minimum value)
// is worth more than 1 and divides two cubes or more, the quotient becomes
// the equation of a divisor signal and the equation the remainder plus the
// cube with that signal. make_divisor takes over the quotient, makes the
// signal for the equation at the index given and answers its index; the
// quotient is entered there and divided in its turn. store receives each
// replaced equation with its replacement (both then the caller's).
using Qdf_divisor_maker = std::function<int(Sum_of_cubes* quotient, int target)>;
using Qdf_equation_store = std::function<void(int index, Sum_of_cubes* old_value, Sum_of_cubes* value)>;
void Factor_best_cubes(std::vector<Sum_of_cubes*>& equations, int minimum, const Qdf_divisor_maker& make_divisor,
                       const Qdf_equation_store& store);
