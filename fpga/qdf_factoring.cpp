// Folding of small factors and inversion of OR divisors on the equations
// of a synthesis run, indexed by signal.
#include "fpga/qdf_factoring.h"

#include <cstring>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/sets/bitset.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"

namespace {

// Rewrites sum-of-cubes equations kept in a vector where a literal's index is also the index of
// that signal's equation. Folding sorts the equations once into the forms below, then walks them
// by rising index and substitutes factors into cubes, so later equations see factors that were
// already enlarged. Invert_or_factors swaps a divisor's polarity in its readers before it replaces
// the divisor's own equation. Factor_best_cubes divides equations while the vector may grow. A
// Product_form is one cube of two or more literals, a Literal_sum_form several cubes of one
// literal each.
enum Factor_form { Not_candidate, Product_form, Literal_sum_form };

bool Is_variable_sum(const Sum_of_cubes* s) { return s && !s->is_zero() && !s->is_one(); }

bool Holds(const Cubic_term* c, int x) { return c->positive.contains(x) || c->negative.contains(x); }

// Every cube has one literal; counts the positive and the negative ones.
bool Single_literal_cubes(const Sum_of_cubes* s, int& positive, int& negative) {
    // On a false answer the counts cover only the cubes seen so far, so they are of use only after
    // true.
    positive = negative = 0;
    for (int k = 0; k < s->cube_count(); ++k) {
        const Cubic_term* c = s->cube(k);
        if (c->literal_count() != 1) return false;
        ++(c->positive.is_empty() ? negative : positive);
    }
    return true;
}

// The single literal of a cube: its index, negative set when complemented.
int Literal_of(const Cubic_term* c, bool& negative) {
    negative = c->positive.is_empty();
    return negative ? c->negative.next_member(-1) : c->positive.next_member(-1);
}

Cubic_term* Literal_cube(int x, bool negative) {
    Cubic_term* c = new Cubic_term;
    (negative ? c->negative : c->positive).add(x);
    return c;
}

class Folding {
public:
    Folding(Symbol_map* signals, std::vector<Sum_of_cubes*>& equations, int level)
        : signals_(signals), eq_(equations), n_(int(equations.size())), big_(level >= 3), form_(size_t(n_)) {
        for (int j = 0; j < n_; ++j) form_[size_t(j)] = classify(j);
    }

    int run() {
        for (int j = 0; j < n_; ++j) {
            if (form_[size_t(j)] == Product_form && eq_[size_t(j)]->cube_count() == 1) fold_product(j);
            if (form_[size_t(j)] == Literal_sum_form && !fold_literal_sum(j)) break;
        }
        return folds_;
    }

private:
    Factor_form classify(int j) const {
        const Sum_of_cubes* s = eq_[size_t(j)];
        if (!Is_variable_sum(s) || !signals_->variable_at(j)) return Not_candidate;
        if (s->cube_count() == 1) {
            const Cubic_term* c = s->cube(0);
            // An equation that reads its own signal is left out, since folding it would bring the
            // replaced literal back. A cube with a single literal is no candidate either.
            return !Holds(c, j) && c->literal_count() >= 2 ? Product_form : Not_candidate;
        }
        int p, n;
        if (!Single_literal_cubes(s, p, n)) return Not_candidate;
        for (int k = 0; k < s->cube_count(); ++k)
            if (Holds(s->cube(k), j)) return Not_candidate;
        return Literal_sum_form;
    }

    bool may_fold(int x, const Sum_of_cubes* working) const {
        if (x < 0 || x >= n_) return false;
        Variable_symbol* v = signals_->variable_at(x);
        // The last test keeps an equation from being folded into itself, which factors that read
        // each other could lead to; the loops would then read the very cubes they are changing.
        return v && !(v->flags & Var_synthesis_off) && form_[size_t(x)] != Not_candidate && eq_[size_t(x)] != working;
    }

    void fold_product(int j) {
        Sum_of_cubes* s = eq_[size_t(j)];
        Cubic_term* t = s->cube(0);
        // A literal comes back only through factors that read each other;
        // it is folded once, so such a cycle cannot keep the scan going.
        Set done;
        for (int x = t->positive.next_member(-1); x >= 0;) {
            bool folded = false;
            if (!done.contains(x) && may_fold(x, s) && eq_[size_t(x)]->cube_count() == 1) {
                const Cubic_term* u = eq_[size_t(x)]->cube(0);
                const int pos = t->positive.count() + u->positive.count();
                const int neg = t->negative.count() + u->negative.count();
                // The counts still include x itself. At level 2, x*a with x = b*c counts 2 + 2 = 4
                // and folds to a*b*c, while x = b*c*d counts 5 and stays.
                if (big_ ? pos <= 8 && neg <= 7 : pos <= 4 && neg <= 3) {
                    t->positive.remove(x);
                    t->positive.union_with(u->positive);
                    t->negative.union_with(u->negative);
                    done.add(x);
                    folded = true;
                    ++folds_;
                }
            }
            // The union may have added literals with a lower index than x, so after a fold the
            // scan starts again from the first.
            x = t->positive.next_member(folded ? -1 : x);
        }
        done = Set();
        for (int x = t->negative.next_member(-1); x >= 0;) {
            bool folded = false;
            int p, n;
            if (!done.contains(x) && may_fold(x, s) && Single_literal_cubes(eq_[size_t(x)], p, n)) {
                const int pos = t->positive.count(), neg = t->negative.count();
                // De Morgan swaps the sides: the n complemented literals of x become positive in t
                // and the p positive ones complemented. With t = a*!x and x = b + !c the result is
                // a*c*!b.
                if (big_ ? pos + n <= 7 && neg + p <= 8 : pos + n <= 3 && neg + p <= 4) {
                    const Sum_of_cubes* x_eq = eq_[size_t(x)];
                    t->negative.remove(x);
                    for (int k = 0; k < x_eq->cube_count(); ++k) {
                        bool negative;
                        const int y = Literal_of(x_eq->cube(k), negative);
                        (negative ? t->positive : t->negative).add(y);
                    }
                    done.add(x);
                    folded = true;
                    ++folds_;
                }
            }
            x = t->negative.next_member(folded ? -1 : x);
        }
    }

    // False when a cube no longer has one literal: the folding ends.
    bool fold_literal_sum(int j) {
        Sum_of_cubes* s = eq_[size_t(j)];
        int p, n;
        if (!Single_literal_cubes(s, p, n)) return false;
        for (int k = 0; k < s->cube_count();) {
            // Ends the whole scan once the sum is large, at level 2 with three positive or three
            // complemented literals.
            if (big_ ? n > 6 || p > 5 : n > 2 || p > 2) break;
            Cubic_term* c = s->cube(k);
            bool folded = false;
            bool negative = false;
            const int x = c->literal_count() == 1 ? Literal_of(c, negative) : -1;
            if (x >= 0 && may_fold(x, s)) {
                const Sum_of_cubes* x_eq = eq_[size_t(x)];
                int xp, xn;
                if (!negative && Single_literal_cubes(x_eq, xp, xn)) {
                    // At level 2, a + x with x = b + !c starts from p = 2, n = 0 and passes with 3
                    // and 1. The cube of x becomes b, a copy of !c is appended, and the new p of
                    // 3, which still counts x, ends the scan in the next round.
                    if (big_ ? p + xp <= 8 && n + xn <= 6 : p + xp <= 4 && n + xn <= 3) {
                        p += xp;
                        n += xn;
                        bool first_negative;
                        const int y = Literal_of(x_eq->cube(0), first_negative);
                        c->positive.remove(x);
                        (first_negative ? c->negative : c->positive).add(y);
                        for (int m = 1; m < x_eq->cube_count(); ++m) s->append_cube(new Cubic_term(*x_eq->cube(m)));
                        folded = true;
                    }
                } else if (negative && x_eq->cube_count() == 1) {
                    // A complemented product turns into a sum: !(a*!b) becomes !a + b, so its
                    // positive literals are added to n and its complemented ones to p.
                    const Cubic_term* u = x_eq->cube(0);
                    const int up = u->positive.count(), un = u->negative.count();
                    if (big_ ? n + up <= 8 && p + un <= 6 : n + up <= 4 && p + un <= 3) {
                        n += up;
                        p += un;
                        // NOT of the product: one cube per complemented literal,
                        // the first in C's place.
                        std::vector<Cubic_term*> cubes;
                        for (int y = u->positive.next_member(-1); y >= 0; y = u->positive.next_member(y))
                            cubes.push_back(Literal_cube(y, true));
                        for (int y = u->negative.next_member(-1); y >= 0; y = u->negative.next_member(y))
                            cubes.push_back(Literal_cube(y, false));
                        // A candidate with one cube has at least two literals, so cubes[0] exists.
                        // Its content goes into c and the spare cube is deleted; the others pass
                        // to the sum.
                        c->assign(*cubes[0]);
                        delete cubes[0];
                        for (size_t m = 1; m < cubes.size(); ++m) s->append_cube(cubes[m]);
                        folded = true;
                    }
                }
            }
            // After a fold k stays, so that the literal now in this cube is tried for folding too.
            if (folded)
                ++folds_;
            else
                ++k;
        }
        return true;
    }

    Symbol_map* signals_;
    std::vector<Sum_of_cubes*>& eq_;
    // form_ is sized from n_, so n_ has to be declared before it: members are initialized in
    // declaration order.
    const int n_;
    const bool big_;
    std::vector<Factor_form> form_;
    int folds_ = 0;
};

}  // namespace

int Collapse_small_factors(Symbol_map* signals, std::vector<Sum_of_cubes*>& equations, int level) {
    return Folding(signals, equations, level).run();
}

std::vector<int> Invert_or_factors(Symbol_map* signals, std::vector<Sum_of_cubes*>& equations,
                                   const std::vector<int>& divisors) {
    std::vector<int> replaced;
    const int n = int(equations.size());
    // Marks drive the loop instead of the list, so an index given twice is inverted once and the
    // answer comes out in rising order.
    std::vector<char> is_divisor(size_t(n), 0);
    for (int i : divisors)
        if (i >= 0 && i < n) is_divisor[size_t(i)] = 1;
    for (int i = 0; i < n; ++i) {
        if (!is_divisor[size_t(i)]) continue;
        Variable_symbol* v = signals->variable_at(i);
        Sum_of_cubes* s = equations[size_t(i)];
        if (!v || std::strncmp(v->name(), "WFAC", 4) != 0 || !Is_variable_sum(s) || s->cube_count() != 2 ||
            s->cube(0)->literal_count() != 1 || s->cube(1)->literal_count() != 1)
            continue;
        for (int j = 0; j < n; ++j) {
            Sum_of_cubes* other = equations[size_t(j)];
            if (j == i || !Is_variable_sum(other)) continue;
            for (int k = 0; k < other->cube_count(); ++k) {
                Cubic_term* c = other->cube(k);
                if (c->positive.contains(i)) {
                    c->positive.remove(i);
                    c->negative.add(i);
                } else if (c->negative.contains(i)) {
                    // The else matters: a second plain test would find the literal just moved and
                    // move it back.
                    c->negative.remove(i);
                    c->positive.add(i);
                }
            }
        }
        // The readers already take the signal inverted, so the complement keeps their value. Later
        // divisors of the loop flip their literals in this new sum as well.
        equations[size_t(i)] = Sum_of_cubes::complement(s, nullptr, nullptr);
        replaced.push_back(i);
    }
    return replaced;
}

void Factor_best_cubes(std::vector<Sum_of_cubes*>& equations, int minimum, const Qdf_divisor_maker& make_divisor,
                       const Qdf_equation_store& store) {
    // The length is read again: the divisors made here are divided too.
    for (size_t i = 0; i < equations.size(); ++i) {
        Sum_of_cubes* value = equations[i];
        while (value && value->cube_count() > 1 && Is_variable_sum(value)) {
            Cubic_term* cube = new Cubic_term;
            Sum_of_cubes* remainder = nullptr;
            int worth = 0;
            Sum_of_cubes* quotient = value->factor_best_cube(cube, &remainder, minimum, &worth);
            quotient->rebuild();
            if (worth <= 1 || quotient->cube_count() <= 1 || !Is_variable_sum(quotient)) {
                quotient->release();
                if (remainder) remainder->release();
                delete cube;
                break;
            }
            const int d = make_divisor(quotient, int(i));
            // The new index may lie past the end; any gap is filled with null entries, which the
            // loop passes over.
            if (d >= int(equations.size())) equations.resize(size_t(d) + 1, nullptr);
            equations[size_t(d)] = quotient;
            cube->positive.add(d);
            Sum_of_cubes* next = new Sum_of_cubes(value->table, remainder ? remainder : value);
            for (int k = 0; remainder && k < remainder->cube_count(); ++k)
                next->append_cube(new Cubic_term(*remainder->cube(k)));
            // For a*b*c + a*b*d + e with a*b as the best cube, the quotient c + d becomes signal D
            // and next is e + a*b*D. The remainder's cubes were copied because it is released just
            // below.
            next->add_cube(cube);
            if (remainder) remainder->release();
            equations[i] = next;
            store(int(i), value, next);
            value = next;
        }
    }
}
