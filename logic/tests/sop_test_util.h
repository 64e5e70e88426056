// Shared helpers of the two-level logic tests: bit signals in a variable
// table, sums written as "a b' + c", their text, and truth tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design/symbol_map.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/options.h"
#include "logic/sum_of_cubes.h"

struct Sop_world : testing::Test {
    Symbol_table t;
    Vsymbol* bit = nullptr;
    Symbol_map map;
    std::vector<Variable_symbol*> vars;  // deleted with the world
    int saved_opt_level = 0;

    void SetUp() override {
        saved_opt_level = Opt_level;
        Opt_level = 2;
        Error_count = 0;
        Warning_count = 0;
        bit = New_symbol("bit", Kind_type, nullptr, Code_bit);
        t.bit_type = bit;
        for (char c = 'a'; c <= 'h'; ++c) var(std::string(1, c));
    }
    void TearDown() override {
        Opt_level = saved_opt_level;
        for (Variable_symbol* v : vars) delete v;
        delete bit;
    }
    // A new bit signal, numbered in the table in order of creation.
    Variable_symbol* var(const std::string& name) {
        Variable_symbol* v = New_object(name.c_str(), Kind_signal, bit);
        vars.push_back(v);
        map.get_index(v);
        return v;
    }
    Variable_symbol* v(char c) { return map.find_by_name(std::string(1, c).c_str()); }
    // "a b' c": the literals of single-letter variables; "1" the 1 cube.
    Cubic_term* cube(const std::string& text) {
        Cubic_term* c = new Cubic_term;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] < 'a' || text[i] > 'z') continue;
            bool neg = i + 1 < text.size() && text[i + 1] == '\'';
            (neg ? c->negative : c->positive).add(map.get_index(v(text[i])));
        }
        return c;
    }
    // Fewer than `most` random cubes over the variables 0 to vars - 1,
    // appended without merging; one cube in `zero_one_in` (0: none) is made
    // contradictory.
    Sum_of_cubes* random_sum(std::mt19937& rng, int most, int vars, int zero_one_in = 0) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        for (int k = rng() % most; k > 0; --k) {
            Cubic_term* c = new Cubic_term;
            for (int i = 0; i < vars; ++i) {
                int r = rng() % 3;
                if (r == 1) c->positive.add(i);
                if (r == 2) c->negative.add(i);
            }
            if (zero_one_in && rng() % zero_one_in == 0) {
                int m = c->positive.next_member(-1);
                c->negative.add(m < 0 ? 0 : m);
                c->positive.add(m < 0 ? 0 : m);
            }
            s->append_cube(c);
        }
        return s;
    }
    // "a b + c'": cubes appended without merging; "0" the empty sum.
    Sum_of_cubes* sum(const std::string& text) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        std::stringstream in(text);
        std::string part;
        while (std::getline(in, part, '+'))
            if (part.find('0') == std::string::npos) s->append_cube(cube(part));
        return s;
    }
};

// "a b'" in the order of the variables' indices; "1", "0" for constants.
inline std::string Cube_text(const Cubic_term* c, const Symbol_map& map) {
    if (c->is_zero()) return "0";
    if (c->is_one()) return "1";
    std::string text;
    for (int i = 0; i < static_cast<int>(map.count()); ++i) {
        if (!c->positive.contains(i) && !c->negative.contains(i)) continue;
        if (!text.empty()) text += ' ';
        text += map.variable_at(i)->name();
        if (c->negative.contains(i)) text += '\'';
    }
    return text;
}

inline std::string Sum_text(const Sum_of_cubes* s) {
    if (s->cube_count() == 0) return "0";
    std::string text;
    for (int i = 0; i < s->cube_count(); ++i) {
        if (i) text += " + ";
        text += s->cube(i) ? Cube_text(s->cube(i), *s->table) : "null";
    }
    return text;
}

// The value of a sum when variable i has bit i of the assignment.
inline int Sum_value(const Sum_of_cubes* s, uint64_t assignment) {
    for (int i = 0; i < s->cube_count(); ++i) {
        const Cubic_term* c = s->cube(i);
        if (!c || c->is_zero()) continue;
        bool on = true;
        for (int m = c->positive.next_member(-1); on && m >= 0; m = c->positive.next_member(m))
            on = (assignment >> m) & 1;
        for (int m = c->negative.next_member(-1); on && m >= 0; m = c->negative.next_member(m))
            on = !((assignment >> m) & 1);
        if (on) return 1;
    }
    return 0;
}
