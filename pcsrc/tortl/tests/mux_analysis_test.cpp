// Mux analysis and the two cell forms: small equations with known results
// (selectors, inputs, whether they are fully given, the rules that accept or reject), and
// random mux-shaped equations whose accepted muxes - remainder, common cube
// and cells evaluated as 4:1 multiplexers - must compute the equation on
// every input; the costs and the choice between the forms.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/frame/allocator.h"
#include "logic/tests/sop_test_util.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/muxsyn/tests/cube_rows.h"
#include "pcsrc/muxsyn/tests/mux_cell_eval.h"
#include "pcsrc/tortl/cmux_equation.h"

namespace {

// Standard output captured while alive.
struct Captured_stdout {
    std::ostringstream text;
    std::streambuf* saved;
    Captured_stdout() : saved(std::cout.rdbuf(text.rdbuf())) {}
    ~Captured_stdout() { std::cout.rdbuf(saved); }
};

struct Mux_analysis : Sop_world {
    void SetUp() override {
        Sop_world::SetUp();
        Reset_mux_state();
        for (const char* n : {"s", "t", "u", "w", "x", "y", "z"}) var(n);
        for (int i = 0; i < 10; ++i) var("d" + std::to_string(i));
    }
    void TearDown() override {
        Reset_mux_state();
        Sop_world::TearDown();
    }
    // The equation's working list in the equation's hands: e's column map
    // and variable table are set.
    Cmux_sop* working(Cmux_equation& e, Sum_of_cubes* s) {
        Cmux_sop* l = new Cmux_sop;
        e.column_map = l->from_sum_support(s);
        e.column_map_size = l->column_count;
        e.variable_table = &map;
        s->release();
        return l;
    }
    // Named by single letters or by "d3" style names: "s a + s' b".
    Sum_of_cubes* eq(const std::string& text) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        std::istringstream terms(text);
        std::string term;
        Cubic_term* c = new Cubic_term;
        std::string word;
        while (terms >> word) {
            if (word == "+") {
                s->append_cube(c);
                c = new Cubic_term;
                continue;
            }
            bool negative = word.back() == '\'';
            if (negative) word.pop_back();
            Variable_symbol* variable = map.find_by_name(word.c_str());
            (negative ? c->negative : c->positive).add(map.get_index(variable));
        }
        s->append_cube(c);
        return s;
    }
    // The analysis in pass 0 with its trace (the flags stay as they were).
    int traced(Cmux_equation& e, const Cmux_sop& l, std::string* text) {
        int saved = Mux_module.trace_flags;
        Mux_module.trace_flags |= Mux_trace_analysis;
        Captured_stdout out;
        int answer = e.analyse(l, 0);
        *text = out.text.str();
        Mux_module.trace_flags = saved;
        return answer;
    }
    // s, t, u, w, x, y, z, d0, d1, ... by position.
    Variable_symbol* v_at(int i) { return map.variable_at(8 + i); }
    std::string names(const Cmux_equation& e) {
        std::string text;
        for (int i = 0; i < e.selector_count; ++i)
            text += std::string(i ? " " : "") + e.column_variable(e.selectors[i])->name();
        return text;
    }
};

// Does any cube of the list hold under the column values?
bool List_on(const Cmux_sop& l, const std::vector<int>& value) {
    for (int i = 0; i < l.cube_count; ++i)
        if (Cube_on(l.cube(i), l.column_count, [&](int j) { return value[j] != 0; })) return true;
    return false;
}

// The mux of the equation's cells under the column values: remainder OR
// (common cube AND the chosen input).  `levels` gives each level's value.
bool Mux_on(const Cmux_equation& e, Mux_cell** cells, unsigned levels, const std::vector<int>& value) {
    if (e.remainder && List_on(*e.remainder, value)) return true;
    if (e.common_cube && !List_on(*e.common_cube, value)) return false;
    int input = Cell_value(cells[0], levels);
    if (input < 0) return false;
    const Cmux_sop& in = *e.inputs[input];
    return in.cube_count == 0 || List_on(in, value);
}

unsigned Unencoded_levels(const Cmux_equation& e, const std::vector<int>& value) {
    unsigned a = 0;
    for (int l = 0; l < e.selector_count; ++l) a |= (value[e.selectors[l]] ? 1u : 0u) << l;
    return a;
}

unsigned Encoded_levels(const Cmux_equation& e, const std::vector<int>& value) {
    unsigned a = 0;
    for (size_t l = 0; l < e.encoded_selects.size(); ++l) a |= (List_on(*e.encoded_selects[l], value) ? 1u : 0u) << l;
    return a;
}

// Every built form of the equation against the original list, exhaustively.
testing::AssertionResult Forms_compute(const Cmux_equation& e, const Cmux_sop& original) {
    std::vector<int> value(original.column_count);
    for (unsigned m = 0; m < (1u << original.column_count); ++m) {
        for (int j = 0; j < original.column_count; ++j) value[j] = (m >> j) & 1;
        bool expected = List_on(original, value);
        if (e.unencoded_cells && Mux_on(e, e.unencoded_cells, Unencoded_levels(e, value), value) != expected)
            return testing::AssertionFailure() << "unencoded form, minterm " << m;
        if (e.encoded_cells && Mux_on(e, e.encoded_cells, Encoded_levels(e, value), value) != expected)
            return testing::AssertionFailure() << "encoded form, minterm " << m;
    }
    return testing::AssertionSuccess();
}

}  // namespace

TEST_F(Mux_analysis, SmallEquations) {
    {
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s x + s' y"));
        EXPECT_EQ(e.analyse(*l, 0), 1);
        EXPECT_EQ(names(e), "s");
        ASSERT_EQ(e.inputs.size(), 2u);
        EXPECT_EQ(Rows(*e.inputs[0]), "-1-");
        EXPECT_EQ(Rows(*e.inputs[1]), "--1");
        EXPECT_EQ(Rows(*e.select_conditions[0]), "1--");
        EXPECT_EQ(Rows(*e.select_conditions[1]), "0--");
        EXPECT_EQ(e.fully_specified, 1);
        EXPECT_EQ(e.remainder, nullptr);
        EXPECT_EQ(e.common_cube, nullptr);
        delete l;
    }
    {
        // The second input is the constant 1, which blocks a common cube.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s x + s'"));
        EXPECT_EQ(e.analyse(*l, 0), 1);
        ASSERT_EQ(e.inputs.size(), 2u);
        EXPECT_EQ(Rows(*e.inputs[0]), "-1");
        EXPECT_EQ(e.inputs[1]->cube_count, 0);
        EXPECT_EQ(e.common_cube, nullptr);
        delete l;
    }
    {
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s x y + s' z"));
        std::string out;
        EXPECT_EQ(traced(e, *l, &out), 0);
        EXPECT_NE(out.find("Mux has large inputs\n"), std::string::npos);
        delete l;
    }
    {
        // No two disjoint cubes: no answer and no trace.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("x + y + s z"));
        std::string out;
        EXPECT_EQ(traced(e, *l, &out), 0);
        EXPECT_EQ(out, "");
        delete l;
    }
    {
        // Common literals of every input leave the inputs.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s x y + s' x z'"));
        EXPECT_EQ(e.analyse(*l, 0), 1);
        ASSERT_NE(e.common_cube, nullptr);
        EXPECT_EQ(Rows(*e.common_cube), "-1--");
        EXPECT_EQ(Rows(*e.inputs[0]), "--1-");
        EXPECT_EQ(Rows(*e.inputs[1]), "---0");
        delete l;
    }
}

TEST_F(Mux_analysis, RemainderCubeJoinsAGroupWhenItsLiteralSeparatesIt) {
    // t x is outside the exclusive set {s x, s' t' y}; t keeps it apart from
    // s' t' y, so it joins the group of x and t becomes a selector.
    Cmux_equation e;
    Cmux_sop* l = working(e, eq("s x + s' t' y + t x"));
    EXPECT_EQ(e.analyse(*l, 0), 1);
    EXPECT_EQ(names(e), "s t");
    EXPECT_EQ(e.remainder, nullptr);
    EXPECT_EQ(e.fully_specified, 1);
    ASSERT_EQ(e.select_conditions.size(), 2u);
    // Columns s x y t.
    EXPECT_EQ(Rows(*e.select_conditions[0]), "1--- ---1");
    delete l;

    // With s' y instead, t x meets that cube and stays in the remainder.
    Cmux_equation f;
    l = working(f, eq("s x + s' y + t x"));
    f.analyse(*l, 0);
    EXPECT_EQ(names(f), "s");
    ASSERT_NE(f.remainder, nullptr);
    EXPECT_EQ(f.remainder->cube_count, 1);
    delete l;
}

TEST_F(Mux_analysis, RemainderCubesFoldIntoInputsOnlyWhenTheFunctionStays) {
    {
        // z under every condition: z joins every input.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s t x + s t' y + s' w + s t z + s t' z + s' z"));
        ASSERT_EQ(e.analyse(*l, 0), 1);
        EXPECT_EQ(e.remainder, nullptr);
        EXPECT_EQ(Rows(*e.inputs[0]), "--1--- -----1");  // columns s t x y w z
        EXPECT_EQ(Rows(*e.inputs[2]), "----1- -----1");
        e.build_unencoded();
        EXPECT_TRUE(Forms_compute(e, *l));
        delete l;
    }
    {
        // The input x has the conditions s t and s'.  s t w is found in a
        // sweep that fails (no s' w); the next sweep folds s t z and s' z
        // into x, and s t w stays outside.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s t x + s' x + s t' y + s t w + s t z + s' z"));
        ASSERT_EQ(e.analyse(*l, 0), 1);
        EXPECT_EQ(names(e), "s t");
        ASSERT_NE(e.remainder, nullptr);
        EXPECT_EQ(Rows(*e.remainder), "11--1-");  // columns s t x y w z
        EXPECT_EQ(Rows(*e.inputs[0]), "--1--- -----1");
        e.build_unencoded();
        EXPECT_TRUE(Forms_compute(e, *l));
        delete l;
    }
}

TEST_F(Mux_analysis, RemainderRules) {
    // Eight or nine select cubes over s, t, u, w (each with its own data
    // input) and one remainder cube d0 d1 that reads input columns.
    const char* eight =
        "s' t' d0 + s' t d1 + s t' u' d2 + s t' u d3 + s t u' w' d4 + s t u' w d5 + s t u w' d6 + s t u w d7";
    const char* nine =
        "s' t' u' d0 + s' t' u d8 + s' t d1 + s t' u' d2 + s t' u d3 + s t u' w' d4 + s t u' w d5 + s t u w' d6 + s t "
        "u w d7";
    std::string out;
    {
        // 10 cubes: 10 div 10 = 1 remainder cube is accepted.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq(std::string(nine) + " + d0 d1"));
        EXPECT_EQ(traced(e, *l, &out), 1);
        ASSERT_NE(e.remainder, nullptr);
        EXPECT_EQ(e.remainder->cube_count, 1);
        delete l;
    }
    {
        // 9 cubes: 8 mux cubes are not below 2^(4-1), and the remainder
        // reads d0, an input's column.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq(std::string(eight) + " + d0 d1"));
        EXPECT_EQ(traced(e, *l, &out), 0);
        EXPECT_EQ(e.selector_count, 4);
        EXPECT_NE(out.find("Inputs in remainder\n"), std::string::npos);
        delete l;
    }
    {
        // The same with a remainder on columns of its own is accepted.
        Cmux_equation e;
        Cmux_sop* l = working(e, eq(std::string(eight) + " + z d9"));
        EXPECT_EQ(traced(e, *l, &out), 1);
        delete l;
    }
}

TEST_F(Mux_analysis, PartialMuxesNeedAFlag) {
    for (int flags : {0, Mux_force_unencoded}) {
        Mux_module.trace_flags = flags | Mux_trace_analysis;
        Cmux_equation e;
        Cmux_sop* l = working(e, eq("s t x + s t' y + s' t z"));
        Captured_stdout out;
        EXPECT_EQ(e.analyse(*l, 0), flags ? 1 : 0);
        EXPECT_NE(out.text.str().find("Mux is partially specified\n"), std::string::npos);
        if (flags) {
            // The uncovered case s' t' is a mux cube of input -1.
            ASSERT_EQ(e.mux_cubes->cube_count, 4);
            EXPECT_EQ(e.cube_inputs[3], -1);
            e.order_selectors();
            e.build_unencoded();
            ASSERT_NE(e.unencoded_cells, nullptr);
            EXPECT_EQ(Cell_value(e.unencoded_cells[0], 0), -1);
        }
        delete l;
    }
}

TEST_F(Mux_analysis, DisjointRetry) {
    // The remainder cube s w reads the selector s; made disjoint, the four
    // cubes become one mux in pass 1.
    Mux_module.trace_flags = Mux_trace_analysis;
    Cmux_equation e;
    Cmux_sop* l = working(e, eq("s t x + s t' y + s' z + s w"));
    int answer;
    std::string text;
    {
        Captured_stdout out;
        answer = e.analyse(*l, 0);
        text = out.text.str();
    }
    Mux_module.trace_flags = 0;
    EXPECT_NE(text.find("Post disjoint operation"), std::string::npos);
    EXPECT_NE(text.find("Critical selectors  pass = 1\n"), std::string::npos);
    ASSERT_EQ(answer, 1);
    EXPECT_EQ(names(e), "s t x y");
    e.order_selectors();
    e.build_unencoded();
    e.build_encoded();
    EXPECT_NE(e.unencoded_cells, nullptr);
    EXPECT_TRUE(Forms_compute(e, *l));
    delete l;
}

TEST_F(Mux_analysis, RandomMuxesComputeTheirEquation) {
    std::mt19937 rng(165);
    const int select_vars = 4, data_vars = 6;
    int accepted = 0, encoded = 0, partial = 0, partners = 0;
    for (int round = 0; round < 600; ++round) {
        Mux_module.trace_flags = round % 3 == 2 ? Mux_force_unencoded : 0;
        // A random partition of the select space by a decision tree over up
        // to 4 selectors; every leaf a data cube (or, rarely, nothing).
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        int inputs = 1 + rng() % 4;
        std::vector<Cubic_term*> data;
        for (int i = 0; i < inputs; ++i) {
            Cubic_term* d = new Cubic_term;
            for (int k = rng() % 3; k > 0; --k) {
                int v = select_vars + rng() % data_vars;
                (rng() % 2 ? d->positive : d->negative).add(map.get_index(v_at(v)));
            }
            data.push_back(d);
        }
        std::function<void(Cubic_term*, int)> split = [&](Cubic_term* path, int depth) {
            if (depth < select_vars && (depth == 0 || rng() % 3 != 0)) {
                int v = depth;
                for (int b = 0; b < 2; ++b) {
                    Cubic_term* c = new Cubic_term(*path);
                    (b ? c->positive : c->negative).add(map.get_index(v_at(v)));
                    split(c, depth + 1);
                }
                delete path;
                return;
            }
            if (rng() % 8 == 0) {
                delete path;
                return;
            }
            Cubic_term* t = path->product(*data[rng() % inputs]);
            delete path;
            if (t) s->append_cube(t);
        };
        split(new Cubic_term, 0);
        for (int k = rng() % 3; k > 0; --k) {
            Cubic_term* c = new Cubic_term;
            for (int n = 1 + rng() % 2; n > 0; --n) {
                int v = rng() % (select_vars + data_vars);
                (rng() % 2 ? c->positive : c->negative).add(map.get_index(v_at(v)));
            }
            if (c->is_zero())
                delete c;
            else
                s->append_cube(c);
        }
        for (Cubic_term* d : data) delete d;
        if (s->cube_count() < 2) {
            s->release();
            continue;
        }
        s->acquire();
        Cmux_equation e;
        Cmux_sop* l = working(e, s);
        l->sort_by_density();
        Cmux_sop original(*l);
        if (e.analyse(*l, 0)) {
            ++accepted;
            partial += !e.fully_specified;
            e.order_selectors();
            e.build_unencoded();
            e.build_encoded();
            encoded += e.encoded_cells != nullptr;
            for (Mux_cell** cells : {e.unencoded_cells, e.encoded_cells})
                for (int c = 0; cells && cells[c]; ++c) partners += cells[c]->absorbed;
            ASSERT_TRUE(Forms_compute(e, original)) << "round " << round;
        }
        s->release();
        delete l;
    }
    EXPECT_GT(accepted, 150);
    EXPECT_GT(encoded, 30);
    EXPECT_GT(partial, 10);
    EXPECT_GT(partners, 5);  // cells with an absorbed partner
}

namespace {

// A cell list of one cell: a 2:1 cell (cost 1) or, with a high select, a
// 4:1 cell (cost 2).
Mux_cell** One_cell(bool four) {
    Mux_cell** cells = static_cast<Mux_cell**>(Safe_malloc(2 * sizeof(Mux_cell*)));
    cells[0] = new Mux_cell;
    cells[0]->low_select = 0;
    cells[0]->high_select = four ? 1 : -1;
    cells[1] = nullptr;
    return cells;
}

}  // namespace

TEST_F(Mux_analysis, InputCosts) {
    struct Case {
        std::vector<const char*> rows;  // one input
        int cost;
    };
    // Columns a b c.
    const Case cases[] = {
        {{}, 0},               // the constant 1
        {{"10-"}, 0},          // a b': one positive, one negative literal
        {{"11-"}, 1},          // a b: its list cost
        {{"10-", "0-1"}, -1},  // a b' + a' c: nothing shared, the list cost
        {{"11-", "1-1"}, -2},  // a b + a c: also b + c plus one cell
    };
    for (const Case& c : cases) {
        Cmux_equation e;
        Cmux_sop* input = new Cmux_sop;
        input->column_count = 3;
        for (const char* row : c.rows) {
            Cmux_sop* one = List({row});
            input->append_cube(*one, 0);
            delete one;
        }
        e.inputs.push_back(input);
        int expected = c.cost;
        if (expected == -1) expected = input->cost();
        if (expected == -2) {
            Cmux_sop* rest = List({"-1-", "--1"});
            expected = std::min(input->cost(), rest->small_cube_class(-1) ? 1 : rest->cost() + 1);
            delete rest;
        }
        EXPECT_EQ(e.input_cost(), expected) << Rows(*input);
    }
}

TEST_F(Mux_analysis, ChoiceBetweenTheForms) {
    Cmux_sop* raw = List({"11-", "0-1", "1-1"});  // raw cost 2
    ASSERT_EQ(raw->cost(), 2);
    struct Case {
        int unencoded;  // 0 none, 1 a 2:1 cell, 2 a 4:1 cell
        int encoded;
        int flags;
        int form;
    };
    const Case cases[] = {
        {1, 1, 0, 1},                    // a tie goes to the unencoded form
        {2, 1, 0, 2},                    // the cheaper encoded form
        {1, 2, 0, 1},                    //
        {0, 2, 0, 2},                    // only one form
        {2, 0, 0, 1},                    //
        {0, 0, 0, 0},                    // none
        {2, 2, Mux_force_encoded, 2},    // forced
        {1, 2, Mux_force_encoded, 2},    //
        {2, 1, Mux_force_unencoded, 1},  //
        {1, 0, Mux_force_encoded, 1},    // no encoded form to force
    };
    for (const Case& c : cases) {
        Mux_module.trace_flags = c.flags;
        Cmux_equation e;
        if (c.unencoded) e.unencoded_cells = One_cell(c.unencoded == 2);
        if (c.encoded) e.encoded_cells = One_cell(c.encoded == 2);
        EXPECT_EQ(e.choose_form(*raw), c.form) << c.unencoded << " " << c.encoded << " " << c.flags;
    }
    // Both forms above the raw cost: rejected.  A remainder adds its cost,
    // and 1 more under a 4:1 root.
    Mux_module.trace_flags = Mux_trace_analysis;
    Cmux_equation e;
    e.unencoded_cells = One_cell(true);
    e.encoded_cells = One_cell(false);
    e.remainder = List({"11-"});
    e.encoded_selects.push_back(List({"1--"}));  // one cheap cube: free
    EXPECT_EQ(e.unencoded_cost(), 2 + 1 + 1);
    EXPECT_EQ(e.encoded_cost(), 1 + 1);
    Cmux_sop* cheap = List({"1--"});
    {
        Captured_stdout out;
        EXPECT_EQ(e.choose_form(*cheap), 0);
        EXPECT_EQ(out.text.str(), "RawCost = 0 UnEncoded Cost = 4 Encoded Cost = 2\n");
    }
    delete cheap;
    delete raw;
}
