// The in-process minimizer interface: the text that goes out, the cover that
// comes back, don't-cares, the disjoint mode and a failing minimizer.
#include <random>

#include "logic/espresso/espresso.h"
#include "logic/tests/sop_test_util.h"

namespace {
std::string Last_input;
std::string Last_command;
int Forced_status = 0;

int Watching_entry(int argc, char** argv, std::istream& in, std::ostream& out) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Last_input = text;
    Last_command = argc > 1 ? argv[1] : "";
    if (Forced_status) return Forced_status;
    std::istringstream again(text);
    return Espresso_main(argc, argv, again, out);
}

struct Minimize : Sop_world {
    void SetUp() override {
        Sop_world::SetUp();
        Minimizer_entry = Watching_entry;
        Forced_status = 0;
    }
    void TearDown() override {
        Minimizer_entry = Espresso_main;
        Sop_world::TearDown();
    }
};
}  // namespace

TEST_F(Minimize, WritesTheSupportAndReadsTheCover) {
    // a and b at indices 3 and 7.
    Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
    Cubic_term* ab = new Cubic_term;
    ab->positive.add(3);
    ab->positive.add(7);
    Cubic_term* anb = new Cubic_term;
    anb->positive.add(3);
    anb->negative.add(7);
    s->append_cube(ab);
    s->append_cube(anb);
    ASSERT_EQ(s->minimize(nullptr, nullptr, 0), 1);
    EXPECT_EQ(Last_input, ".mv 3 2 1\n11 1\n10 1\n.end\n");
    EXPECT_EQ(Last_command, "-Dso");
    EXPECT_EQ(Sum_text(s), "d");
    s->release();
}

TEST_F(Minimize, ConstantsStayOutOfTheMinimizer) {
    Last_input.clear();
    Sum_of_cubes *zero = sum("0"), *one = sum("a + 1 + b");
    EXPECT_EQ(zero->minimize(nullptr, nullptr, 0), 1);
    EXPECT_EQ(one->minimize(nullptr, nullptr, 0), 1);
    EXPECT_EQ(Sum_text(zero), "0");
    EXPECT_EQ(Sum_text(one), "1");
    EXPECT_EQ(Last_input, "");
    zero->release();
    one->release();
}

TEST_F(Minimize, DisjointModeAndDontCareLists) {
    Sum_of_cubes* s = sum("a b + a' c");
    ASSERT_EQ(s->minimize(nullptr, nullptr, 1), 1);
    EXPECT_EQ(Last_command, "-Ddisjoint");
    Dont_care_list list;
    list.append(new Dont_care(sum("g h")));   // disjoint from everything taken: left out
    list.append(new Dont_care(sum("c d")));   // meets c: taken, brings d
    list.append(new Dont_care(sum("d' e")));  // meets d (taken before): taken
    Sum_of_cubes* dc = sum("a b' c'");
    ASSERT_EQ(s->minimize(dc, &list, 0), 1);
    EXPECT_EQ(Last_command, "-Dso");
    EXPECT_EQ(Last_input, ".mv 6 5 1\n11--- 1\n0-1-- 1\n100-- -\n--11- -\n---01 -\n.end\n") << Last_input;
    list.clear(1);
    dc->release();
    s->release();
}

TEST_F(Minimize, AFailureKeepsTheCubesAndWarns) {
    Forced_status = 2;
    Sum_of_cubes* s = sum("a b + a b + a b'");
    EXPECT_EQ(s->minimize(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Sum_text(s), "a b + a b + a b'");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Sum_of_cubes::minimize_equation(s, "sig_q", nullptr, nullptr), 0);
    std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("W1715"), std::string::npos) << out;
    EXPECT_NE(out.find("sig_q"), std::string::npos) << out;
    EXPECT_EQ(Sum_text(s), "a");  // rebuilt with the insertion rules
    s->release();
}

// Whether the minimizer, handed f's text as a run would write it, finishes.
static bool Minimizer_takes(Sum_of_cubes* f) {
    Set support;
    f->add_support(&support);
    std::ostringstream text;
    f->write_espresso_input(text, support, support.count(), nullptr, nullptr);
    std::istringstream again(text.str());
    std::ostringstream result;
    char name[] = "Espresso", so[] = "-Dso", onset[] = "-eonset";
    char* arguments[] = {name, so, onset, nullptr};
    return Espresso_main(3, arguments, again, result) == 0;
}

// The minimizer's call on a unate cover whose complement has more cubes than
// its containment step takes ends without a result: such a cover (an OR of
// 12 products over variables of their own, 4096 cubes in its complement) is
// refused unwritten, as the minimizer refuses its text. With 11 products, a
// don't-care, or a literal of both polarities the minimizer is called.
TEST_F(Minimize, AUnateCoverPastTheComplementLimitIsRefusedUnwritten) {
    std::vector<int> in;
    for (int i = 0; i < 26; ++i) in.push_back(map.get_index(var("v" + std::to_string(i))));
    auto products = [&](int n) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        for (int i = 0; i < n; ++i) {
            Cubic_term* c = new Cubic_term;
            c->positive.add(in[static_cast<size_t>(2 * i)]);
            c->positive.add(in[static_cast<size_t>(2 * i + 1)]);
            s->append_cube(c);
        }
        return s;
    };
    Sum_of_cubes* wide = products(12);
    Last_input.clear();
    EXPECT_EQ(wide->minimize(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Last_input, "");
    EXPECT_EQ(wide->cube_count(), 12);
    EXPECT_FALSE(Minimizer_takes(wide));

    Sum_of_cubes* eleven = products(11);
    EXPECT_EQ(eleven->minimize(nullptr, nullptr, 0), 1);
    EXPECT_NE(Last_input, "");
    Last_input.clear();
    Sum_of_cubes* dc = sum("a b");
    Sum_of_cubes* with_dc = products(12);
    with_dc->minimize(dc, nullptr, 0);
    EXPECT_NE(Last_input, "");
    Last_input.clear();
    Sum_of_cubes* binate = products(12);
    Cubic_term* both = new Cubic_term;
    both->negative.add(in[0]);
    both->positive.add(in[24]);
    both->positive.add(in[25]);
    binate->append_cube(both);
    binate->minimize(nullptr, nullptr, 0);
    EXPECT_NE(Last_input, "");
    for (Sum_of_cubes* s : {wide, eleven, dc, with_dc, binate}) s->release();
}

// An OR of n XORs over pairs of their own needs 2^n cubes in its
// complement. From 23 pairs on that is more than any complement the
// minimizer finishes, so the call is refused unwritten; the minimizer
// itself, given the text, fails on every such width too (and at 22, where
// it is still called), and takes the narrow ones.
TEST_F(Minimize, AnOrOfXorsPastEveryFinishedComplementIsRefusedUnwritten) {
    std::vector<int> in;
    for (int i = 0; i < 48; ++i) in.push_back(map.get_index(var("x" + std::to_string(i))));
    auto xors = [&](int n) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        for (int i = 0; i < n; ++i)
            for (int first_positive = 0; first_positive < 2; ++first_positive) {
                Cubic_term* c = new Cubic_term;
                (first_positive ? c->positive : c->negative).add(in[static_cast<size_t>(2 * i)]);
                (first_positive ? c->negative : c->positive).add(in[static_cast<size_t>(2 * i + 1)]);
                s->append_cube(c);
            }
        return s;
    };
    const struct {
        int pairs;
        bool written, minimized;
    } cases[] = {{4, true, true}, {22, true, false}, {23, false, false}, {24, false, false}};
    for (const auto& c : cases) {
        Sum_of_cubes* f = xors(c.pairs);
        Last_input.clear();
        EXPECT_EQ(f->minimize(nullptr, nullptr, 0), c.minimized ? 1 : 0) << c.pairs;
        EXPECT_EQ(!Last_input.empty(), c.written) << c.pairs;
        Sum_of_cubes* again = xors(c.pairs);
        EXPECT_EQ(Minimizer_takes(again), c.minimized) << c.pairs;
        if (!c.minimized) {
            EXPECT_EQ(f->cube_count(), 2 * c.pairs) << c.pairs;
        }
        f->release();
        again->release();
    }
}

// Random sums with random don't-cares over 6 variables: the result lies
// between the on-set without the don't-cares (which take precedence where
// the two meet) and the on-set with them.
TEST_F(Minimize, ResultsLieBetweenOnAndOnPlusDontCare) {
    std::mt19937 rng(1715);
    for (int round = 0; round < 150; ++round) {
        Sum_of_cubes *on = random_sum(rng, 9, 6), *dc = random_sum(rng, 4, 6);
        Expr_node* copy = on->clone();
        Sum_of_cubes* m = static_cast<Sum_of_cubes*>(copy);
        ASSERT_EQ(m->minimize(round % 2 ? dc : nullptr, nullptr, round % 5 == 0), 1);
        for (uint64_t x = 0; x < 64; ++x) {
            int f = Sum_value(on, x), d = round % 2 ? Sum_value(dc, x) : 0;
            ASSERT_TRUE(Sum_value(m, x) >= (f && !d) && Sum_value(m, x) <= (f || d))
                << "round " << round << ": " << Sum_text(on) << " dc " << Sum_text(dc) << " -> " << Sum_text(m);
        }
        if (round % 5) {  // a disjoint cover may hold more cubes
            EXPECT_LE(m->cube_count(), std::max(on->cube_count(), 1)) << "round " << round;
        }
        on->release();
        dc->release();
        m->release();
    }
}
