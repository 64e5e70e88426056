// Test helpers: build equations from literal lists, evaluate them by truth
// table, and make random sums of products.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

#include "plamodel/equation.h"
#include "plamodel/int_list.h"

namespace eqtest {

// A literal list from values; {} is the empty term; use Vcc() for constant 1.
inline int* Term(std::initializer_list<int> literals) {
    int* t = NewIntList(static_cast<int>(literals.size()));
    for (int l : literals) t[++t[0]] = l;
    return t;
}

inline Equation* Sum(std::initializer_list<std::initializer_list<int>> terms) {
    Equation* e = new Equation;
    for (auto t : terms) e->AddPT(Term(t), 1, 1);
    return e;
}

// The value of one term under an assignment (bit i-1 of `inputs` = input i).
inline bool TermValue(const int* t, uint32_t inputs) {
    if (!t || t[0] == 0) return false;
    if (t[0] < 0) return true;
    for (int k = 1; k <= t[0]; ++k) {
        int v = std::abs(t[k]);
        bool bit = (inputs >> (v - 1)) & 1u;
        if ((t[k] > 0) != bit) return false;
    }
    return true;
}

// The sum of the ON terms (an equation without terms is 0).
inline bool Value(const Equation* e, uint32_t inputs) {
    for (ORterm* t = e->first; t; t = t->next)
        if (TermValue(t->literals, inputs)) return true;
    return false;
}

// The truth table over inputs 1..n.
inline std::vector<bool> Table(const Equation* e, int n) {
    std::vector<bool> table;
    for (uint32_t m = 0; m < (1u << n); ++m) table.push_back(Value(e, m));
    return table;
}

// A random sum of 1..maxTerms terms of 1..maxLiterals distinct inputs of 1..n.
inline Equation* RandomSum(std::mt19937& rng, int n, int maxTerms, int maxLiterals) {
    Equation* e = new Equation;
    int terms = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxTerms));
    for (int i = 0; i < terms; ++i) {
        int count = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxLiterals));
        int* t = NewIntList(count);
        std::vector<bool> used(n + 1, false);
        for (int k = 0; k < count; ++k) {
            int v = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
            if (used[v]) continue;
            used[v] = true;
            t[++t[0]] = rng() % 2 ? v : -v;
        }
        e->AddPT(t, 1, 1);
    }
    return e;
}

}  // namespace eqtest
