// A design table with the bit type, rtlpkg's atomic_rtl positions, the
// attributes the network reads and the signals a to p, and a network over
// it; sums written as "a b' + c".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/member_lists.h"
#include "design/symbol_map.h"
#include "design/tests/design_test_util.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "logic/sum_of_cubes.h"

// Gives each test a new symbol table, a signal map over it and a network over that map, so that
// logic can be built from short texts and evaluated without reading a design. SetUp clears the
// counters and options and calls fresh, which a test may call again to start over. The signals
// declared there are found by letter through v, sum turns text into cubes over their map indexes,
// and Cover_value evaluates such a sum. Since the network is built on the map and the map on the
// table, they are made in that order and destroyed in reverse.
struct Qdf_fixture : testing::Test {
    std::unique_ptr<Symbol_table> table;
    std::unique_ptr<Symbol_map> map_holder;
    Symbol_map* map_ = nullptr;
    Vsymbol* bit = nullptr;
    QDF* q = nullptr;
    std::vector<Variable_symbol*> vars;
    Vsymbol* fixed_ff = nullptr;

    Symbol_table& tab() { return *table; }
    Symbol_map& mapref() { return *map_; }

    void SetUp() override {
        Error_count = 0;
        Warning_count = 0;
        Reset_options();
        fresh();
    }
    // A new design table with the signals a to p and a new network.
    void fresh() {
        delete q;
        q = nullptr;
        Set_primary_symbol_table(nullptr);
        map_holder.reset();
        table.reset(new Symbol_table);
        map_holder.reset(new Symbol_map(table.get()));
        map_ = map_holder.get();
        Reset_qdf_state();
        Symbol_table& t = *table;
        Enumeration_type* b = Declare_enumeration(t, "bit", {"'0'", "'1'"});
        b->code = Code_bit;
        t.bit_type = bit = b;
        // rtlpkg's positions: the pads and the register have their literal.
        t.open_scope(nullptr, nullptr);
        // A literal's position is its place in this list, so p0 to p39 stand for positions 0 to
        // 39. The scope serves to collect them into the list ends that the enumeration type takes.
        for (int i = 0; i < 40; ++i)
            t.add_symbol(New_object(("p" + std::to_string(i)).c_str(), Kind_enum_literal, nullptr), 1);
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        Enumeration_type* type = new Enumeration_type(Safe_strdup("atomic_rtl"), open, close);
        t.add_symbol(type, 1);
        t.add_symbol(New_symbol("atomic_rtl", Kind_attribute, type), 1);
        t.add_symbol(New_symbol("pin_numbers", Kind_attribute, nullptr), 1);
        fixed_ff = t.add_symbol(New_symbol("fixed_ff", Kind_attribute, nullptr), 1);
        Set_primary_symbol_table(&t);
        Reset_pin_number_attribute();
        vars.clear();
        for (char c = 'a'; c <= 'p'; ++c) vars.push_back(signal(std::string(1, c)));
        q = new QDF(map_, {"c1", "c2"}, {"h1"}, 4, 0);
    }
    void TearDown() override {
        delete q;
        q = nullptr;
        Set_primary_symbol_table(nullptr);
        Reset_pin_number_attribute();
        map_holder.reset();
        table.reset();
        Reset_qdf_state();
        Reset_options();
        Error_count = 0;
        Warning_count = 0;
    }
    Variable_symbol* signal(const std::string& name, int kind = Kind_signal) {
        Variable_symbol* v = table->declare_variable(Safe_strdup(name.c_str()), kind, bit, nullptr, 0, 1, 0);
        map_->get_index(v);
        return v;
    }
    // vars holds a at 0 up to p at 15, so v('c') is vars[2]. A character outside that range makes
    // at() throw.
    Variable_symbol* v(char c) { return vars.at(size_t(c - 'a')); }
    // "a b' + c"; "0" the empty sum.
    Sum_of_cubes* sum(const std::string& text) {
        Sum_of_cubes* s = new Sum_of_cubes(map_, nullptr);
        std::istringstream terms(text);
        std::string term;
        Cubic_term* c = new Cubic_term;
        // Ends a term: a cube with literals is handed to the sum, an empty one is deleted, so "0"
        // gives a sum without cubes. Either way c is a new cube afterwards, which is why one is
        // left to delete at the end.
        auto flush = [&] {
            if (!c->positive.is_empty() || !c->negative.is_empty())
                s->append_cube(c);
            else
                delete c;
            c = new Cubic_term;
        };
        for (size_t i = 0; i < text.size(); ++i) {
            char ch = text[i];
            if (ch == '+') flush();
            if (ch < 'a' || ch > 'p') continue;
            bool neg = i + 1 < text.size() && text[i + 1] == '\'';
            (neg ? c->negative : c->positive).add(map_->get_index(v(ch)));
        }
        // The constant 1 is a cube without literals, which flush would drop, so it is appended
        // directly.
        if (text == "1") {
            s->append_cube(c);
            c = new Cubic_term;
        }
        flush();
        delete c;
        return s;
    }
    // Evaluates the sum with var giving the value of each map index. For "a b' + c" with a = 1, b
    // = 1, c = 0 the first cube fails on b' and the second on c, so the result is 0. An empty sum
    // gives 0 and a cube without literals gives 1.
    static int Cover_value(const Sum_of_cubes* s, const std::function<int(int)>& var) {
        for (int i = 0; i < s->cube_count(); ++i) {
            const Cubic_term* c = s->cube(i);
            bool on = true;
            for (int k = c->positive.next_member(-1); k >= 0; k = c->positive.next_member(k)) on &= var(k) == 1;
            for (int k = c->negative.next_member(-1); k >= 0; k = c->negative.next_member(k)) on &= var(k) == 0;
            if (on) return 1;
        }
        return 0;
    }
};
