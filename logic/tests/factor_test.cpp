#include <climits>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "logic/factor.h"
#include "logic/mux.h"
#include "logic/single_divisors.h"
#include "logic/tests/sop_test_util.h"

namespace {

struct Factoring : Sop_world {
    Object_array equations;
    int saved_progress = 0;
    void SetUp() override {
        Sop_world::SetUp();
        map.table = &t;
        Reset_factor_state();
        saved_progress = Progress_on;
        Progress_on = 0;
    }
    void TearDown() override {
        for (long i = 0; i < equations.count(); ++i)
            if (equations[i]) static_cast<Sum_of_cubes*>(equations[i])->release();
        Progress_on = saved_progress;
        Sop_world::TearDown();
    }
    Sum_of_cubes* eq(long i) const { return static_cast<Sum_of_cubes*>(const_cast<Object_array&>(equations)[i]); }
    void add(Sum_of_cubes* s) { equations[equations.count()] = s; }
    std::string heap_text(const Factor_single_cubes& f) {
        std::ostringstream os;
        f.print_heap(os);
        return os.str();
    }
};

// Literal 2v / 2v + 1 in a cube.
bool Has(const Cubic_term* c, int literal) { return (literal % 2 ? c->negative : c->positive).contains(literal / 2); }

}  // namespace

TEST_F(Factoring, SharedPairInThreeCubesIsFound) {
    add(sum("a b c"));
    add(sum("a b d"));
    add(sum("a b e"));
    Factor_cubes owner(&map, &equations, 1, nullptr, false);
    Factor_single_cubes f(&owner);
    EXPECT_EQ(f.find_best(1), 1);
    ASSERT_NE(f.best, nullptr);
    EXPECT_EQ(f.best->first + f.best->second, 1);  // a (0) and b (1)
    EXPECT_EQ(f.best->first_polarity + f.best->second_polarity, 0);
    // The iterator walks the three cubes, one in each equation.
    Single_divisor_iterator it(f, 0, 2);
    int e = -1, p = -1;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(it.next(&e, &p));
        EXPECT_EQ(e, k);
        EXPECT_EQ(p, 0);
    }
    EXPECT_FALSE(it.next(&e, &p));
    // Once one cube leaves the columns the pair is worth nothing.
    f.remove_cube(eq(1)->cube(0), 1, 0);
    EXPECT_EQ(f.find_best(1), -1);
}

TEST_F(Factoring, NoPairInThreeCubesAndContradictoryCubesGiveNone) {
    add(sum("a b + a c + b c"));
    add(sum("a b c' + d"));
    Factor_cubes owner(&map, &equations, 1, nullptr, false);
    Factor_single_cubes f(&owner);
    EXPECT_EQ(f.find_best(1), -1);

    Object_array other;
    Sum_of_cubes* s = sum("a b c + a b d");
    Cubic_term* zero = cube("a b");
    zero->negative.add(0);  // a a' b: contradictory, not counted
    s->append_cube(zero);
    other[0] = nullptr;  // a variable not to be factored
    other[1] = s;
    Factor_cubes owner2(&map, &other, 1, nullptr, false);
    Factor_single_cubes g(&owner2);
    EXPECT_EQ(g.find_best(1), -1);
    EXPECT_EQ(g.column_if_any(0)->count, 2);
    s->release();
}

TEST_F(Factoring, NegativeLiteralsAndHeapText) {
    add(sum("a' b c + a' b d + a' b e + a' b f + c d"));
    add(sum("c d e + c d f"));
    Factor_cubes owner(&map, &equations, 1, nullptr, false);
    Factor_single_cubes f(&owner);
    EXPECT_EQ(f.find_best(1), 2);  // a' b in four cubes
    EXPECT_EQ(f.best->first_polarity + f.best->second_polarity, 1);
    std::string text = heap_text(f);
    EXPECT_EQ(text.rfind("\nSingle divisors in heap:\n", 0), 0u) << text;
    EXPECT_NE(text.find("\tc AND d\tValue = 1\n"), std::string::npos) << text;
    // Below the required value nothing is taken.
    EXPECT_EQ(f.find_best(2), -1);
}

// Against a count over every literal pair: the search returns the best value
// whenever it reaches the required one, also after cubes leave the columns
// (stale heap values are recounted), and the iterator lists exactly the
// cubes holding both literals.
TEST_F(Factoring, RandomSetsMatchPairCounts) {
    std::mt19937 rng(32);
    for (int round = 0; round < 150; ++round) {
        for (long i = 0; i < equations.count(); ++i)
            if (equations[i]) static_cast<Sum_of_cubes*>(equations[i])->release();
        equations.resize(0);
        int n = 1 + rng() % 4;
        for (int i = 0; i < n; ++i) add(rng() % 5 == 0 ? nullptr : random_sum(rng, 9, 6, 7));
        Factor_cubes owner(&map, &equations, 1, nullptr, false);
        Factor_single_cubes f(&owner);
        std::set<std::pair<int, int>> removed;
        for (int step = 0; step < 4; ++step) {
            std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> holders;
            for (int e = 0; e < n; ++e) {
                if (!eq(e)) continue;
                for (int p = 0; p < eq(e)->cube_count(); ++p) {
                    const Cubic_term* c = eq(e)->cube(p);
                    if (c->is_zero() || removed.count({e, p})) continue;
                    for (int l1 = 0; l1 < 16; ++l1)
                        for (int l2 = l1 + 1; l2 < 16; ++l2)
                            if (Has(c, l1) && Has(c, l2)) holders[{l1, l2}].push_back({e, p});
                }
            }
            int most = -1;
            for (auto& h : holders) most = std::max(most, static_cast<int>(h.second.size()) - 2);
            for (auto& h : holders) {
                Single_divisor_iterator it(f, h.first.first, h.first.second);
                std::vector<std::pair<int, int>> seen;
                int e, p;
                while (it.next(&e, &p)) seen.push_back({e, p});
                ASSERT_EQ(seen, h.second);
            }
            int required = 1 + rng() % 3;
            int r = f.find_best(required);
            if (most >= required) {
                ASSERT_EQ(r, most) << "round " << round << " step " << step;
                int l1 = 2 * f.best->first + f.best->first_polarity;
                int l2 = 2 * f.best->second + f.best->second_polarity;
                auto& cubes = holders[{std::min(l1, l2), std::max(l1, l2)}];
                ASSERT_EQ(static_cast<int>(cubes.size()) - 2, most);
                // Take the divisor's cubes out, as an extraction would.
                for (auto& c : cubes) {
                    f.remove_cube(eq(c.first)->cube(c.second), c.first, c.second);
                    removed.insert(c);
                }
            } else {
                ASSERT_LT(r, required) << "round " << round << " step " << step;
                break;
            }
        }
    }
}

namespace {

// The results of one factoring run: every new variable with its equation
// and every equation of the array, as text, and the equivalence of each
// rewritten equation with its former self (new variables flattened).
struct Factor_run {
    std::vector<std::string> made;       // "WFAC1 = a b"
    std::vector<std::string> equations;  // by index; "-" for null
    int extractions = 0;
    bool equivalent = true;
    std::string progress;
};

Factor_run Factor(Symbol_map& map, Object_array& equations, int minimum, int inputs) {
    Factor_run run;
    std::vector<Sum_of_cubes*> before;
    for (long i = 0; i < equations.count(); ++i) {
        auto* e = static_cast<Sum_of_cubes*>(equations[i]);
        before.push_back(e ? static_cast<Sum_of_cubes*>(e->clone()) : nullptr);
    }
    int saved_progress = Progress_on;
    Progress_on = 1;
    testing::internal::CaptureStdout();
    std::vector<Sum_of_cubes*> made;
    int first = -1;
    {
        Factor_cubes f(&map, &equations, minimum, nullptr);
        run.extractions = f.extractions;
        first = f.first_new;
        Variable_symbol* v = nullptr;
        Sum_of_cubes* eq = nullptr;
        for (int i = f.first_new; i >= 0 && f.factor_equation(i, &v, &eq); ++i) {
            made.push_back(eq);
            run.made.push_back(std::string(v->name()) + " = " + Sum_text(eq));
        }
        EXPECT_EQ(static_cast<int>(made.size()), f.extractions);
        EXPECT_FALSE(f.factor_equation(first - 1, &v, &eq));
    }
    run.progress = testing::internal::GetCapturedStdout();
    Progress_on = saved_progress;
    for (long i = 0; i < equations.count(); ++i) {
        auto* e = static_cast<Sum_of_cubes*>(equations[i]);
        run.equations.push_back(e ? Sum_text(e) : "-");
    }
    // The new variables' values, each from its own equation.
    std::function<int(const Sum_of_cubes*, uint64_t)> sum_value;
    auto value = [&](int var, uint64_t a) -> int {
        if (first < 0 || var < first) return (a >> var) & 1;
        return sum_value(made[var - first], a);
    };
    sum_value = [&](const Sum_of_cubes* s, uint64_t a) -> int {
        for (int i = 0; i < s->cube_count(); ++i) {
            const Cubic_term* c = s->cube(i);
            if (!c || c->is_zero()) continue;
            bool on = true;
            for (int m = c->positive.next_member(-1); on && m >= 0; m = c->positive.next_member(m)) on = value(m, a);
            for (int m = c->negative.next_member(-1); on && m >= 0; m = c->negative.next_member(m)) on = !value(m, a);
            if (on) return 1;
        }
        return 0;
    };
    for (uint64_t a = 0; a < (uint64_t(1) << inputs); ++a)
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] && sum_value(static_cast<Sum_of_cubes*>(equations[i]), a) != Sum_value(before[i], a))
                run.equivalent = false;
    for (Sum_of_cubes* s : before)
        if (s) s->release();
    for (Sum_of_cubes* s : made) s->release();
    return run;
}

}  // namespace

TEST_F(Factoring, SingleCubeDivisorBecomesWfac1) {
    add(sum("a b c"));
    add(sum("a b d"));
    add(sum("a b e"));
    Factor_run r = Factor(map, equations, 1, 8);
    EXPECT_EQ(r.made, std::vector<std::string>({"WFAC1 = a b"}));
    EXPECT_EQ(r.equations, std::vector<std::string>({"c WFAC1", "d WFAC1", "e WFAC1"}));
    EXPECT_TRUE(r.equivalent);
    for (const char* line :
         {"Building factorization columns.", "Finding 2-cube divisors.", "Finding single-cube divisors.",
          "Factoring out '(a*b)'.", "Factorization complete.  Cleaning up."})
        EXPECT_NE(r.progress.find(line), std::string::npos) << line << " in " << r.progress;
    // The counter runs on through the run.
    for (long i = 0; i < equations.count(); ++i) static_cast<Sum_of_cubes*>(equations[i])->release();
    equations.resize(0);
    for (const char* e : {"a b c", "a b d", "a b e"}) add(sum(e));
    Factor_run again = Factor(map, equations, 1, 8);
    EXPECT_EQ(again.made, std::vector<std::string>({"WFAC2 = a b"}));
    for (long i = 0; i < equations.count(); ++i) static_cast<Sum_of_cubes*>(equations[i])->release();
    equations.resize(0);
}

TEST_F(Factoring, NothingWorthTheMinimumGivesNoVariable) {
    add(sum("a b + a c + b c"));
    add(sum("a d + e f"));
    add(nullptr);
    add(sum("a b c + a b d"));  // c + d is worth 1 only
    Factor_run r = Factor(map, equations, 2, 8);
    EXPECT_EQ(r.extractions, 0);
    EXPECT_TRUE(r.made.empty());
    EXPECT_EQ(r.equations[0], "a b + a c + b c");
    EXPECT_EQ(r.equations[2], "-");
    EXPECT_EQ(map.count(), 8u);
}

// Each case: equations, minimum, new variables, rewritten equations.
TEST_F(Factoring, TwoCubeDivisors) {
    struct Case {
        std::vector<std::string> in;
        int minimum;
        std::vector<std::string> made, out;
    } cases[] = {
        {{"a b c + a b d"}, 1, {"WFAC1 = c + d"}, {"a b WFAC1"}},
        // c + d is reached last among the two of value 2; a + b is then worth 0.
        {{"a c + a d + b c + b d"}, 1, {"WFAC1 = c + d"}, {"a WFAC1 + b WFAC1"}},
        // One divisor in its two forms; the second form takes the variable negated.
        {{"a b + a' b'", "a b' + a' b"}, 1, {"WFAC1 = a' b' + a b"}, {"WFAC1", "WFAC1'"}},
        // c' d' = NOT (c + d).
        {{"a c + a d", "b c' d'"}, 1, {"WFAC1 = c + d"}, {"a WFAC1", "b WFAC1'"}},
        // a b (five cubes) and c + d (base of four) are worth 3 each: two-cube first.
        {{"a b c", "a b d", "a b e", "a b f", "a b g", "e f g h c + e f g h d"},
         1,
         {"WFAC1 = c + d", "WFAC2 = a b"},
         {"c WFAC2", "d WFAC2", "e WFAC2", "f WFAC2", "g WFAC2", "e f g h WFAC1"}},
        // One equation: c + d ties with a b (value 1 each).
        {{"a b c + a b d + a b e"}, 1, {"WFAC1 = d + e"}, {}},
        // Two extractions over a table with more variables than equations.
        {{"a b c + a b d", "g h e + g h f"}, 1, {"WFAC1 = e + f", "WFAC2 = c + d"}, {"a b WFAC2", "g h WFAC1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in[0]);
        Reset_factor_state();
        for (const std::string& e : c.in) add(sum(e));
        Factor_run r = Factor(map, equations, c.minimum, 8);
        ASSERT_GE(r.made.size(), c.made.size());
        EXPECT_EQ(std::vector<std::string>(r.made.begin(), r.made.begin() + c.made.size()), c.made);
        if (!c.out.empty()) {
            EXPECT_EQ(r.equations, c.out);
        }
        EXPECT_TRUE(r.equivalent);
        for (long i = 0; i < equations.count(); ++i) static_cast<Sum_of_cubes*>(equations[i])->release();
        equations.resize(0);
        while (map.count() > 8) map.resize(8);
    }
}

// Random sets (null equations, contradictory cubes, fewer equations than
// variables) stay equal to their former selves with the new variables
// flattened, at every minimum value.
TEST_F(Factoring, RandomSetsStayEquivalent) {
    std::mt19937 rng(3201);
    int extracted = 0;
    for (int round = 0; round < 120; ++round) {
        int n = 1 + rng() % 5;
        for (int i = 0; i < n; ++i) add(rng() % 6 == 0 ? nullptr : random_sum(rng, 10, 8, 9));
        Factor_run r = Factor(map, equations, 1 + round % 3, 8);
        ASSERT_TRUE(r.equivalent) << "round " << round;
        extracted += r.extractions;
        for (long i = 0; i < equations.count(); ++i)
            if (equations[i]) static_cast<Sum_of_cubes*>(equations[i])->release();
        equations.resize(0);
        while (map.count() > 8) map.resize(8);
    }
    EXPECT_GT(extracted, 100);
}

TEST_F(Factoring, DivisorPrint) {
    add(sum("a b c + a b d + e"));
    Factor_cubes owner(&map, &equations, 1, nullptr, false);
    testing::internal::CaptureStdout();
    owner.single = new Factor_single_cubes(&owner);
    owner.doubles = new Factor_double_cubes(&owner, owner.single, owner.single->cube_count);
    std::ostringstream os;
    owner.doubles->print(os);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(os.str(),
              "Divisors found:\n\t(c)\n+ (d)\n\t\tValue = 1\n\t(a*b*c)\n+ (e)\n\t\tValue = -1\n"
              "\t(a*b*d)\n+ (e)\n\t\tValue = -1\nBest divisor is (c)\n+ (d)\nBest value is 1\n");
    EXPECT_EQ(Divisor_hash_table::buckets_for(0), 2003);
    EXPECT_EQ(Divisor_hash_table::buckets_for(3), 9);
    EXPECT_EQ(Divisor_hash_table::buckets_for(254), 64516);
    EXPECT_EQ(Divisor_hash_table::buckets_for(255), 65001);
    EXPECT_EQ(owner.doubles->table.bucket_count(), 9);
    delete owner.doubles;
    owner.doubles = nullptr;
}

// Past the bound on cube pairs the largest equations pair only cubes a few
// positions apart: 1 + 3 pairs fit under 6, the 6 of the middle equation do
// not, and its share of the 2 left gives it the next cube only. Its divisor
// e + f (of a e, a f and of b e, b f) is still found, a + b (of a e, b e)
// is not; c + d of the others is. The factoring keeps every function.
TEST_F(Factoring, PairsPastTheBoundStayNearInTheLargestEquations) {
    add(sum("a b c + a b d"));
    add(sum("a e + a f + b e + b f"));
    add(sum("c g + d g + h"));
    long saved = Factor_double_cubes::pair_bound;
    for (long bound : {6L, saved}) {
        Factor_double_cubes::pair_bound = bound;
        Factor_cubes owner(&map, &equations, 1, nullptr, false);
        owner.single = new Factor_single_cubes(&owner);
        owner.doubles = new Factor_double_cubes(&owner, owner.single, owner.single->cube_count);
        std::ostringstream os;
        owner.doubles->print(os);
        bool all = bound == saved;
        EXPECT_EQ(owner.doubles->pair_window(0), INT_MAX);
        EXPECT_EQ(owner.doubles->pair_window(1), all ? INT_MAX : 1);
        EXPECT_EQ(owner.doubles->pair_window(2), INT_MAX);
        EXPECT_EQ(owner.doubles->pair_window(3), INT_MAX);  // a new variable's equation
        EXPECT_NE(os.str().find("(c)\n+ (d)"), std::string::npos);
        EXPECT_NE(os.str().find("(e)\n+ (f)"), std::string::npos);
        EXPECT_EQ(os.str().find("(a)\n+ (b)") != std::string::npos, all) << os.str();
        delete owner.doubles;
        owner.doubles = nullptr;
        delete owner.single;
        owner.single = nullptr;
    }
    Factor_double_cubes::pair_bound = 6;
    Factor_run r = Factor(map, equations, 1, 8);
    Factor_double_cubes::pair_bound = saved;
    EXPECT_TRUE(r.equivalent);
    EXPECT_GT(r.extractions, 0);
}

using Mux_detection = Sop_world;

TEST_F(Mux_detection, SelectorsInputsAndRemainder) {
    struct Case {
        const char* f;
        const char* text;  // the print, or null for no mux
    } cases[] = {
        {"a b + a' c",
         "Detected mux with 1 selector.\n\tSelectors:  a\nInputs:\n\t0: (c)\n\t1: (b)\nRemainder:\n (0) \n\n"},
        {"a b + a' c + d",
         "Detected mux with 1 selector.\n\tSelectors:  a\nInputs:\n\t0: (c)\n\t1: (b)\nRemainder:\n(d)\n\n"},
        {"a b c + a b' d + a' b e + a' b' f",
         "Detected mux with 2 selectors.\n\tSelectors:  a b\nInputs:\n\t0: (f)\n\t1: (d)\n\t2: (e)\n\t3: (c)\n"
         "Remainder:\n (0) \n\n"},
        {"a b + a c", nullptr},
        {"a b + c d'", nullptr},
        // Level 1 for a, but only three codes: one selector at level 0.
        {"a b c + a b' d + a' b e + a' f",
         "Detected mux with 1 selector.\n\tSelectors:  a\nInputs:\n\t0: (b*e)\n+ (f)\n\t1: (b*c)\n+ (!b * d)\n"
         "Remainder:\n (0) \n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        Sum_of_cubes* f = sum(c.f);
        Mux_equation* m = Sum_of_cubes::detect_mux(f);
        if (!c.text) {
            EXPECT_EQ(m, nullptr);
        } else {
            ASSERT_NE(m, nullptr);
            std::ostringstream os;
            m->print(os);
            EXPECT_EQ(os.str(), c.text);
            // The regrouping is the same function.
            for (uint64_t a = 0; a < 256; ++a) {
                int value = Sum_value(m->remainder, a);
                for (int code = 0; code < (1 << m->selector_count); ++code) {
                    bool minterm = true;
                    for (int j = 0; j < m->selector_count; ++j) {
                        int v = map.get_index(static_cast<Variable_symbol*>(m->selectors[j]));
                        minterm = minterm && ((a >> v) & 1) == static_cast<uint64_t>((code >> j) & 1);
                    }
                    value |= minterm && Sum_value(m->input(code), a);
                }
                ASSERT_EQ(value, Sum_value(f, a)) << a;
            }
        }
        delete m;
        f->release();
    }
}

// A stale heap entry recounted below the required value is no result: it
// goes back into the heap and is found again at a lower requirement.
TEST_F(Factoring, RecountedBelowRequiredIsNoResult) {
    for (const char* e : {"a b e", "a b f", "a b g", "a b h", "a b", "c d e", "c d f", "c d g", "c d h", "c d"})
        add(sum(e));
    Factor_cubes owner(&map, &equations, 1, nullptr, false);
    testing::internal::CaptureStdout();
    Factor_single_cubes f(&owner);
    ASSERT_EQ(f.find_best(1), 3);
    int taken = f.best->first;  // a (0) or c (2): the other pair stays in the heap at 3
    int left = taken == 0 ? 5 : 0;
    for (int i = left; i < left + 2; ++i) f.remove_cube(eq(i)->cube(0), i, 0);
    EXPECT_EQ(f.find_best(2), -1);
    EXPECT_EQ(f.find_best(1), 1);
    testing::internal::GetCapturedStdout();
}

// The handler decides which variable stands for each new one.
TEST_F(Factoring, NewVariablesPassThroughTheHandler) {
    struct Recorder : Var_handler {
        std::vector<std::string> seen;
        Variable_symbol* map_variable(Variable_symbol* v) override {
            seen.push_back(v->name());
            return v;
        }
    } handler;
    for (const char* e : {"a b c", "a b d", "a b e"}) add(sum(e));
    testing::internal::CaptureStdout();
    {
        Factor_cubes f(&map, &equations, 1, &handler);
        EXPECT_EQ(f.first_new, 8);
        Variable_symbol* v = nullptr;
        Sum_of_cubes* s = nullptr;
        ASSERT_TRUE(f.factor_equation(8, &v, &s));
        EXPECT_EQ(map.variable_at(8), v);
        EXPECT_EQ(t.lookup("WFAC1"), v);
        s->release();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(handler.seen, std::vector<std::string>({"WFAC1"}));
}
