// Cubes, sums of cubes, their complement and don't-care sets: the cases of
// the insertion and product rules, and truth tables of random sums.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <algorithm>
#include <cstring>
#include <random>

#include "logic/tests/sop_test_util.h"

using Cubes = Sop_world;
using Sums = Sop_world;
using Complement = Sop_world;
using Dont_cares = Sop_world;

namespace {
struct Counting_handler : Cubes_var_handler {
    Sop_world* world;
    int calls = 0;
    explicit Counting_handler(Sop_world* w) : world(w) {}
    Variable_symbol* sum_variable(Sum_of_cubes*) override {
        ++calls;
        return world->var("n" + std::to_string(calls));
    }
};
}  // namespace

TEST_F(Cubes, ConstantsProductsAndComplements) {
    EXPECT_TRUE(Cubic_term(4, 0).is_zero());
    EXPECT_TRUE(Cubic_term(0, -1).is_one());
    Cubic_term* ab = cube("a b");
    Cubic_term* na = cube("a'");
    EXPECT_EQ(ab->product(*na), nullptr);
    Cubic_term* c3 = cube("c");
    Cubic_term* p = ab->product(*c3);
    EXPECT_EQ(Cube_text(p, map), "a b c");
    Cubic_term one(0, 1);
    Cubic_term* q = one.product(*ab);
    EXPECT_TRUE(q->equals(ab));
    Cubic_term* abc = cube("a' b c");
    Sum_of_cubes* c = abc->complement(&map);
    EXPECT_EQ(Sum_text(c), "b' + c' + a");
    Sum_of_cubes* c1 = one.complement(&map);
    EXPECT_EQ(Sum_text(c1), "0");
    Sum_of_cubes* c0 = Cubic_term(4, 0).complement(&map);
    EXPECT_EQ(Sum_text(c0), "1");
    for (Cubic_term* o : {ab, na, c3, abc, p, q}) delete o;
    for (Sum_of_cubes* s : {c, c1, c0}) s->release();
}

TEST_F(Cubes, MergeTable) {
    struct Case {
        const char *e, *c;
        int absorbed;
        const char *e_after, *c_after;
    } cases[] = {
        {"a b", "a b'", 1, "a", nullptr},   {"a b", "a", 1, "a", nullptr},   {"a", "a b", 1, "a", nullptr},
        {"a b' c", "a b", 0, "a c", "a b"}, {"a b", "c d", 0, "a b", "c d"}, {"a b", "a' b c", 0, "a b", "b c"},
    };
    for (const Case& k : cases) {
        Cubic_term* e = cube(k.e);
        Cubic_term* c = cube(k.c);
        EXPECT_EQ(e->merge(c), k.absorbed) << k.e << " / " << k.c;
        EXPECT_EQ(Cube_text(e, map), k.e_after) << k.e << " / " << k.c;
        if (!k.absorbed) {
            EXPECT_EQ(Cube_text(c, map), k.c_after) << k.e << " / " << k.c;
            delete c;
        }
        delete e;
    }
}

TEST_F(Cubes, PrintingAndExpressions) {
    auto text = [&](const Cubic_term& c, bool vhdl) {
        std::ostringstream os;
        vhdl ? c.print_vhdl(os, &map) : c.print(os, &map);
        return os.str();
    };
    Cubic_term one(0, 1), zero(4, 0);
    EXPECT_EQ(text(one, false), " (1) ");
    EXPECT_EQ(text(zero, false), " (0) ");
    Cubic_term* c = cube("a' b c'");
    EXPECT_EQ(text(*c, false), "(!a*!c * b)");
    EXPECT_EQ(text(*c, true), "(not a and not c and b)");
    Cubic_term* n = cube("a'");
    EXPECT_EQ(text(*n, true), "not a");
    Cubic_term* nab = cube("a' b");
    Expr_node* e = nab->to_expr(&map, nullptr);
    EXPECT_EQ(Vhdl(e), "(b AND NOT(a))");
    e->release();
    delete c;
    delete n;
    delete nab;
}

TEST_F(Sums, InsertionFollowsTheOptimizationLevel) {
    for (int level : {2, 0}) {
        Opt_level = level;
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        s->add_cube(cube("a b"));
        s->add_cube(cube("a b'"));
        EXPECT_EQ(Sum_text(s), level ? "a" : "a b + a b'");
        s->add_cube(cube("a"));
        s->add_cube(cube("a c"));
        EXPECT_EQ(Sum_text(s), level ? "a" : "a b + a b' + a + a c");
        s->add_cube(cube("1"));
        s->add_cube(cube("c"));
        EXPECT_EQ(Sum_text(s), level ? "1" : "1 + c");
        s->release();
    }
}

namespace {
// add_cube as a scan of every cube, last to first: the order and the rule
// that the search of a large sum by variables must give exactly.
void Plain_add(std::vector<Cubic_term*>& sum, Cubic_term* c) {
    if (c->is_zero()) {
        delete c;
        return;
    }
    if (c->is_one()) {
        for (Cubic_term* e : sum) delete e;
        sum.assign(1, c);
        return;
    }
    for (size_t i = sum.size(); i-- > 0;)
        if (sum[i]->merge(c)) return;
    sum.push_back(c);
}

std::string Differs(const Sum_of_cubes* s, const std::vector<Cubic_term*>& plain) {
    if (s->cube_count() != static_cast<int>(plain.size()))
        return std::to_string(s->cube_count()) + " cubes, the plain scan " + std::to_string(plain.size());
    for (int i = 0; i < s->cube_count(); ++i)
        if (!s->cube(i)->equals(plain[static_cast<size_t>(i)])) return "cube " + std::to_string(i) + " differs";
    return "";
}
}  // namespace

// Sums of hundreds of cubes over 16 variables, most of them one edit away
// from an earlier cube (so every case of the merging rule occurs), with a
// few 0 and 1 cubes and cubes whose sets are filled (as a damaged design
// file gives): add_sum, rebuild and add_expr keep the cubes and the order
// of the plain scan. Every third round the new cubes hold all of the first
// ten variables, as the products of an equality do; every fourth, from its
// second on, they range over 90 variables, more than the masks of a sum's
// literals hold, so that the search by variables takes over.
TEST_F(Sums, LargeSumsMergeAsThePlainScan) {
    for (int i = 0; i < 82; ++i) var("x" + std::to_string(i));
    std::mt19937 rng(71);
    std::vector<Cubic_term*> made;  // plain cubes, the pool of the edits
    bool dense = false;
    int variables = 16;
    auto next_cube = [&](bool odd_ones) {
        int r = static_cast<int>(rng() % 2000);
        if (odd_ones && r < 1) return new Cubic_term(0, 1);
        if (odd_ones && r < 30) return new Cubic_term(4, 0);
        Cubic_term* c;
        if (dense && r < 1000) {
            c = new Cubic_term;
            for (int v = 0; v < 10; ++v) (rng() % 2 ? c->negative : c->positive).add(v);
        } else if (made.empty() || r < 700) {
            c = new Cubic_term;
            for (int k = 2 + static_cast<int>(rng() % 4); k > 0; --k) {
                int v = static_cast<int>(rng() % static_cast<unsigned>(variables));
                if (!c->positive.contains(v) && !c->negative.contains(v))
                    (rng() % 2 ? c->negative : c->positive).add(v);
            }
        } else {
            c = new Cubic_term(*made[rng() % made.size()]);
            int v = static_cast<int>(rng() % static_cast<unsigned>(variables)), edit = static_cast<int>(rng() % 3);
            bool pos = c->positive.contains(v), neg = c->negative.contains(v);
            if (edit == 0 && (pos || neg)) {  // the other polarity
                (pos ? c->positive : c->negative).remove(v);
                (pos ? c->negative : c->positive).add(v);
            } else if (edit == 1) {  // one literal fewer
                c->positive.remove(v);
                c->negative.remove(v);
            } else if (!pos && !neg) {  // one more
                (rng() % 2 ? c->negative : c->positive).add(v);
            }
        }
        if (odd_ones && r >= 1985) c->negative.fill(1);
        if (c->negative.fill_byte == 0) made.push_back(new Cubic_term(*c));
        return c;
    };
    auto literal = [&](int v, bool neg) { return neg ? Un(Op_not, Ref(map.variable_at(v))) : Ref(map.variable_at(v)); };
    for (int round = 0; round < 12; ++round) {
        const int n = 100 + static_cast<int>(rng() % 300);
        dense = round % 3 == 2;
        variables = round % 4 == 1 ? 90 : 16;
        // rebuild: every cube through add_cube into an empty array.
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        std::vector<Cubic_term*> plain;
        for (int i = 0; i < n; ++i) {
            Cubic_term* c = next_cube(true);
            s->append_cube(new Cubic_term(*c));
            Plain_add(plain, c);
        }
        s->rebuild();
        EXPECT_EQ(Differs(s, plain), "") << "rebuild, round " << round;
        // add_sum into that sum.
        Sum_of_cubes* more = new Sum_of_cubes(&map, nullptr);
        for (int i = 0; i < n; ++i) {
            Cubic_term* c = next_cube(true);
            more->append_cube(new Cubic_term(*c));
            Plain_add(plain, c);
        }
        s->add_sum(more);
        EXPECT_EQ(Differs(s, plain), "") << "add_sum, round " << round;
        // add_expr of an OR of AND chains: the products join the sum one by one.
        Expr_node* e = nullptr;
        for (int i = 0; i < n; ++i) {
            Cubic_term* c = next_cube(false);
            Expr_node* term = nullptr;
            for (const Set* set : {&c->positive, &c->negative})
                for (int v = set->next_member(-1); v >= 0; v = set->next_member(v)) {
                    Expr_node* l = literal(v, set == &c->negative);
                    term = term ? Bin(Op_and, term, l) : l;
                }
            e = e ? Bin(Op_or, e, term) : term;
            Plain_add(plain, c);
        }
        s->add_expr(e, nullptr, 0);
        EXPECT_EQ(Differs(s, plain), "") << "add_expr, round " << round;
        e->release();
        for (Cubic_term* c : plain) delete c;
        s->release();
        more->release();
    }
    for (Cubic_term* c : made) delete c;
}

// The next-state sums of a sequentially coded ring of 256 states, one per
// code bit: for each state whose code has the bit, the cube of the code
// before it with "go" and its own code without, in state order. Nearly
// every new cube is shortened by failed merges on its way down, and many
// cubes of the sum are too; the sums keep the cubes and the order of the
// plain scan.
TEST_F(Sums, NextStateSumsOfAnEncodedRingMergeAsThePlainScan) {
    std::vector<Variable_symbol*> code;
    for (int k = 0; k < 8; ++k) code.push_back(var("st" + std::to_string(k)));
    int go = map.get_index(v('a'));
    auto minterm = [&](int value, bool with_go) {
        Cubic_term* c = new Cubic_term;
        for (int k = 0; k < 8; ++k)
            ((value >> k & 1) ? c->positive : c->negative).add(map.get_index(code[static_cast<size_t>(k)]));
        (with_go ? c->positive : c->negative).add(go);
        return c;
    };
    for (int bit = 0; bit < 8; ++bit) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        std::vector<Cubic_term*> plain;
        {
            Sum_of_cubes::Insertion_run run(s);
            for (int state = 0; state < 256; ++state) {
                if (!(state >> bit & 1)) continue;
                for (Cubic_term* c : {minterm((state + 255) % 256, true), minterm(state, false)}) {
                    s->add_cube(new Cubic_term(*c));
                    Plain_add(plain, c);
                }
            }
        }
        EXPECT_EQ(Differs(s, plain), "") << "bit " << bit;
        for (Cubic_term* c : plain) delete c;
        s->release();
    }
}

TEST_F(Sums, ProductsOfSums) {
    struct Case {
        const char *x, *y, *product;
    } cases[] = {
        {"a + c", "a' + d", "a d + a' c"},
        {"c + a", "c + b", "c + a b"},
        {"a b + c", "d", "a b d + c d"},
        {"a", "a'", "0"},
    };
    for (const Case& k : cases) {
        Sum_of_cubes *x = sum(k.x), *y = sum(k.y), *p = new Sum_of_cubes(&map, nullptr);
        p->set_product(x, y);
        EXPECT_EQ(Sum_text(p), k.product) << k.x << " * " << k.y;
        for (Sum_of_cubes* s : {x, y, p}) s->release();
    }
}

TEST_F(Sums, FromExpressions) {
    struct Case {
        Expr_node* e;
        const char* sum;
    } cases[] = {
        {Chr('1'), "1"},
        {Chr('0'), "0"},
        {Un(Op_not, Chr('0')), "1"},
        {Un(Op_not, Bin(Op_and, Ref(v('a')), Ref(v('b')))), "a' + b'"},
        {Un(Op_not, Bin(Op_or, Ref(v('a')), Ref(v('b')))), "a' b'"},
        {Bin(Op_and, Bin(Op_or, Ref(v('a')), Ref(v('c'))), Bin(Op_or, Un(Op_not, Ref(v('a'))), Ref(v('d')))),
         "a d + a' c"},
        {Agg(Un(Op_not, Un(Op_not, Ref(v('e'))))), "e"},
    };
    for (const Case& k : cases) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        s->add_expr(k.e, nullptr, 0);
        EXPECT_EQ(Sum_text(s), k.sum) << Vhdl(k.e);
        // Back to a tree and in again: the same function.
        Expr_node* tree = s->expand();
        Sum_of_cubes* again = new Sum_of_cubes(&map, nullptr);
        again->add_expr(tree, nullptr, 0);
        for (uint64_t m = 0; m < 64; ++m) EXPECT_EQ(Sum_value(again, m), Sum_value(s, m)) << Vhdl(tree);
        if (tree != s) tree->release();
        k.e->release();
        s->release();
        again->release();
    }
}

TEST_F(Sums, QueriesAndPrinting) {
    Sum_of_cubes *one = sum("1"), *zero = sum("0"), *s = sum("a b + c"), *r = sum("c + a b");
    Sum_of_cubes *a = sum("a"), *na = sum("a'"), *contradiction = new Sum_of_cubes(&map, nullptr);
    contradiction->append_cube(new Cubic_term(4, 0));
    EXPECT_EQ(Vhdl(one), " ('1') ");
    EXPECT_EQ(Vhdl(zero), " ('0') ");
    EXPECT_EQ(Vhdl(s), "((a and b)\n\tOR c)");
    std::ostringstream os;
    zero->print_sop(os);
    s->print_sop(os);
    EXPECT_EQ(os.str(), " (0) (a*b)\n+ (c)");
    EXPECT_FALSE(s->equals(r));
    Expr_node* copy = s->clone();
    EXPECT_TRUE(s->equals(copy));
    copy->release();
    EXPECT_EQ(a->target_variable(0, nullptr), v('a'));
    EXPECT_EQ(na->target_variable(0, nullptr), nullptr);
    EXPECT_EQ(s->target_variable(0, nullptr), nullptr);
    EXPECT_TRUE(contradiction->is_zero());
    EXPECT_EQ(contradiction->bit_value(), 0);
    EXPECT_EQ(s->bit_value(), -1);
    EXPECT_EQ(one->typecheck(&t, 0, nullptr), bit);
    for (Sum_of_cubes* x : {one, zero, s, r, a, na, contradiction}) x->release();
}

TEST_F(Sums, NoSumOfProductsIsFatal) {
    Expr_node* e = Bin(Op_xor, Ref(v('a')), Ref(v('b')));
    Sum_of_cubes s(&map, nullptr);
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the message goes to the standard output
            s.add_expr(e, nullptr, 0);
        },
        testing::ExitedWithCode(255), "E701.*a XOR b");
    e->release();
}

TEST_F(Sums, DesignFileRoundTrip) {
    Sum_of_cubes* s = sum("a b' + c + d' e");
    std::string path = Temp_name("sum.vif");
    Write_root(s, path);
    Object* read = Read_root(path);
    Sum_of_cubes* back = Cast_to<Sum_of_cubes>(read);
    ASSERT_NE(back, nullptr);
    std::ostringstream a, b;
    s->print_sop(a);
    back->print_sop(b, back->table);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(Vhdl(back), Vhdl(s));
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(back->table);  // the variables read belong to the program, as in vhsyn
#endif
    s->release();
    back->release();
}

TEST_F(Sums, SharedCubesAreRefused) {
    Sum_of_cubes *s1 = sum("a b"), *s2 = sum("c");
    Cubic_term* shared = s1->cube(0);
    s2->append_cube(shared);
    Object_array both;
    both.append(s1);
    both.append(s2);
    std::string path = Temp_name("shared_cube.vif");
    Write_root(&both, path);
    (*s2->cubes)[1] = nullptr;
    s1->release();
    s2->release();
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Read_root(path);
            std::exit(0);
        },
        testing::ExitedWithCode(255), "E26");
}

// Damaged copies are read, printed, used and released, or refused with a
// fatal message: never a crash.
TEST_F(Sums, DamagedDesignFilesAreRefusedOrRead) {
    Sum_of_cubes* s = sum("a b' + c + d' e + a' b c' d e'");
    std::string good = Temp_name("good_sum.vif"), damaged = Temp_name("damaged_sum.vif");
    Write_root(s, good);
    s->release();
    std::vector<int> unclean = Unclean_damaged_rounds(good, damaged, 150, 701, [](const std::string& path) {
        Object* root = Read_root(path);
        if (Sum_of_cubes* back = Cast_to<Sum_of_cubes>(root)) {
            std::ostringstream os;
            back->print_vhdl(os, 0);
            back->print_sop(os);
            Sum_of_cubes* c = Sum_of_cubes::complement(back, nullptr, nullptr);
            c->release();
            back->release();
        }
    });
    EXPECT_TRUE(unclean.empty()) << "first unclean round " << unclean[0];
}

TEST_F(Complement, Cases) {
    struct Case {
        const char *f, *complement;
    } cases[] = {
        {"0", "1"}, {"1", "0"}, {"a b'", "a' + b"}, {"a + b", "a' b'"}, {"a b + a' c", "a b' + a' c'"},
    };
    for (const Case& k : cases) {
        Sum_of_cubes* f = sum(k.f);
        Sum_of_cubes* c = Sum_of_cubes::complement(f, nullptr, nullptr);
        EXPECT_EQ(Sum_text(c), k.complement) << k.f;
        EXPECT_EQ(Sum_text(f), std::string(k.f)) << "F unchanged";
        f->release();
        c->release();
    }
    // Two binate variables of equal count: the lower index splits first.
    Sum_of_cubes* f = sum("a b + a' b' + c");
    EXPECT_EQ(Sum_of_cubes::most_binate_variable(f), 0);
    f->release();
}

// 25 cubes times 20 is 500 pairs: both factors are minimized (no change
// here) and the larger becomes a new variable; without a handler the full
// product is built.
TEST_F(Sums, TheAndRuleBoundsProducts) {
    auto big_or = [&](const char* prefix, int n) {
        Expr_node* e = nullptr;
        for (int i = 0; i < n; ++i) {
            Expr_node* r = Ref(var(prefix + std::to_string(i)));
            e = e ? Bin(Op_or, e, r) : r;
        }
        return e;
    };
    Expr_node* e = Bin(Op_and, big_or("x", 25), big_or("y", 20));
    Counting_handler h(this);
    Sum_of_cubes* with = new Sum_of_cubes(&map, nullptr);
    with->add_expr(e, &h, 0);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(with->cube_count(), 20);
    for (int i = 0; i < 20; ++i) {  // the minimizer chose the order of the y
        std::string c = Cube_text(with->cube(i), map);
        EXPECT_TRUE(c.size() > 3 && c[0] == 'y' && c.substr(c.size() - 3) == " n1") << c;
    }
    Sum_of_cubes* without = new Sum_of_cubes(&map, nullptr);
    without->add_expr(e, nullptr, 0);
    EXPECT_EQ(without->cube_count(), 500);
    // 24 times 20 stays below the limit.
    Expr_node* smaller = Bin(Op_and, big_or("z", 24), big_or("w", 20));
    Sum_of_cubes* below = new Sum_of_cubes(&map, nullptr);
    below->add_expr(smaller, &h, 0);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(below->cube_count(), 480);
    for (Tree_node* n : std::initializer_list<Tree_node*>{e, smaller, with, without, below}) n->release();
}

// The written-out XOR reads both operands twice: a chain of n of them is a
// graph whose plain walk meets its first node 2^n times. Each node that
// builds sums of its own is flattened once: where no limit passes, the
// sum is the plain walk's; where one passes, one variable is made for the
// node however often it is met.
TEST_F(Sums, SharedNodesOfAnExpressionAreFlattenedOnce) {
    struct Recording_handler : Cubes_var_handler {
        Sop_world* world;
        std::vector<Sum_of_cubes*> sums;  // the sum of variable n<k + 1>
        explicit Recording_handler(Sop_world* w) : world(w) {}
        ~Recording_handler() override {
            for (Sum_of_cubes* s : sums) s->release();
        }
        Variable_symbol* sum_variable(Sum_of_cubes* sum) override {
            sums.push_back(static_cast<Sum_of_cubes*>(sum->clone()));
            return world->var("n" + std::to_string(sums.size()));
        }
    };
    auto xor_chain = [&](const std::vector<Variable_symbol*>& in) {
        Expr_node* x = Ref(in[0]);
        for (size_t k = 1; k < in.size(); ++k) {
            x->acquire();
            Expr_node* low = Bin(Op_or, Un(Op_not, x), Un(Op_not, Ref(in[k])));
            x = Bin(Op_and, low, Bin(Op_or, x, Ref(in[k])));
        }
        return x;
    };
    auto parity = [](uint64_t m, int first, int n) {
        return __builtin_popcountll((m >> first) & ((1ull << n) - 1)) & 1;
    };

    Expr_node* six = xor_chain({v('a'), v('b'), v('c'), v('d'), v('e'), v('f')});
    Recording_handler h(this);
    Sum_of_cubes* flattened = new Sum_of_cubes(&map, nullptr);
    flattened->add_expr(six, &h, 0);
    Sum_of_cubes* walked = new Sum_of_cubes(&map, nullptr);
    walked->add_expr(six, nullptr, 0);
    EXPECT_TRUE(h.sums.empty());
    EXPECT_EQ(flattened->cube_count(), 32);
    EXPECT_EQ(Sum_text(flattened), Sum_text(walked));
    for (uint64_t m = 0; m < 64; ++m) ASSERT_EQ(Sum_value(flattened, m), parity(m, 0, 6)) << m;

    // Twelve: the AND rule's limit passes from the seventh on.
    std::vector<Variable_symbol*> in;
    for (int i = 0; i < 12; ++i) in.push_back(var("i" + std::to_string(i)));
    int first = map.get_index(in[0]);
    Expr_node* twelve = xor_chain(in);
    Sum_of_cubes* wide = new Sum_of_cubes(&map, nullptr);
    wide->add_expr(twelve, &h, 0);
    EXPECT_GT(h.sums.size(), 0u);
    EXPECT_LE(h.sums.size(), 12u);
    for (uint64_t m = 0; m < 4096; ++m) {
        uint64_t values = m << first;
        for (size_t k = 0; k < h.sums.size(); ++k)
            if (Sum_value(h.sums[k], values))
                values |= 1ull << map.get_index(map.find_by_name(("n" + std::to_string(k + 1)).c_str()));
        ASSERT_EQ(Sum_value(wide, values), parity(values, first, 12)) << m;
    }
    // One table shared by several flattenings: the chain of six flattened
    // twice gives the walk's sum twice; the chain of twelve makes variables
    // of its own in each flattening, as each did alone.
    size_t made_alone = h.sums.size();
    Sum_of_cubes* again = new Sum_of_cubes(&map, nullptr);
    Sum_of_cubes* twice = new Sum_of_cubes(&map, nullptr);
    Sum_of_cubes* wide_again = new Sum_of_cubes(&map, nullptr);
    {
        Shared_flattening shared;
        again->add_expr(six, &h, 0);
        twice->add_expr(six, &h, 0);
        wide_again->add_expr(twelve, &h, 0);
        EXPECT_EQ(h.sums.size(), 2 * made_alone);
    }
    EXPECT_EQ(Sum_text(again), Sum_text(walked));
    EXPECT_EQ(Sum_text(twice), Sum_text(walked));
    EXPECT_EQ(wide_again->cube_count(), wide->cube_count());
    // So does a node that passed no limit itself but holds one that did.
    Expr_node* ors[2] = {nullptr, nullptr};
    for (int k = 0; k < 50; ++k) {
        Expr_node* o = Ref(var("o" + std::to_string(k)));
        ors[k / 25] = ors[k / 25] ? Bin(Op_or, ors[k / 25], o) : o;
    }
    Expr_node* outer = Bin(Op_and, Bin(Op_and, ors[0], ors[1]), Ref(v('a')));
    size_t before = h.sums.size();
    {
        Shared_flattening shared;
        for (Sum_of_cubes* into : {again, twice}) into->add_expr(outer, &h, 0);
    }
    EXPECT_EQ(h.sums.size(), before + 2);
    outer->release();
    for (Tree_node* n :
         std::initializer_list<Tree_node*>{six, flattened, walked, twelve, wide, again, twice, wide_again})
        n->release();
}

TEST_F(Complement, LargeSumsBecomeAVariableWithAHandler) {
    for (int i = 0; i < 201; ++i) var("w" + std::to_string(i));
    // Cube k holds every w but wk: the complement stays small.
    auto wide = [&](int cubes) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        for (int k = 0; k < cubes; ++k) {
            Cubic_term* c = new Cubic_term;
            for (int i = 0; i < 201; ++i)
                if (i != k) c->positive.add(map.get_index(map.find_by_name(("w" + std::to_string(i)).c_str())));
            s->append_cube(c);
        }
        return s;
    };
    Counting_handler h(this);
    Sum_of_cubes* five = wide(5);
    EXPECT_TRUE(Sum_of_cubes::is_too_big_to_complement(five));
    Sum_of_cubes* c = Sum_of_cubes::complement(five, nullptr, &h);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(Sum_text(five), "n1");
    EXPECT_EQ(Sum_text(c), "n1'");
    Sum_of_cubes* four = wide(4);
    Sum_of_cubes* c4 = Sum_of_cubes::complement(four, nullptr, &h);
    EXPECT_EQ(h.calls, 1);
    EXPECT_GT(c4->cube_count(), 1);
    Sum_of_cubes* five_again = wide(5);
    Sum_of_cubes* c5 = Sum_of_cubes::complement(five_again, nullptr, nullptr);  // no handler, no size test
    EXPECT_EQ(h.calls, 1);
    EXPECT_GT(c5->cube_count(), 1);
    for (Sum_of_cubes* s : {five, c, four, c4, five_again, c5}) s->release();
}

// With a handler, a complement of more cubes than the minimizer takes is not
// built: known from the sum's groups (an OR of 12 XORs of pairs: 4096) or
// once a part passes the limit (the same tied into one group by a cube over
// seven of its variables and one more), the sum becomes a variable. Eleven
// XORs (2048 cubes) give the plain complement, also into a target that
// holds cubes already.
TEST_F(Complement, AComplementPastTheMinimizersLimitBecomesAVariable) {
    std::vector<int> xs, ys;
    for (int i = 0; i < 12; ++i) {
        xs.push_back(map.get_index(var("x" + std::to_string(i))));
        ys.push_back(map.get_index(var("y" + std::to_string(i))));
    }
    auto xors = [&](int n) {
        Sum_of_cubes* s = new Sum_of_cubes(&map, nullptr);
        for (int i = 0; i < n; ++i) {
            int x = xs[static_cast<size_t>(i)], y = ys[static_cast<size_t>(i)];
            for (int k = 0; k < 2; ++k) {
                Cubic_term* c = new Cubic_term;
                (k ? c->positive : c->negative).add(x);
                (k ? c->negative : c->positive).add(y);
                s->append_cube(c);
            }
        }
        return s;
    };
    Counting_handler h(this);
    Sum_of_cubes* known = xors(12);
    ASSERT_FALSE(Sum_of_cubes::is_too_big_to_complement(known));
    Sum_of_cubes* c = Sum_of_cubes::complement(known, nullptr, &h);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(Sum_text(known), "n1");
    EXPECT_EQ(Sum_text(c), "n1'");

    Sum_of_cubes* tied = xors(12);
    Cubic_term* tie = cube("a");
    for (int i = 0; i < 7; ++i) tie->positive.add(xs[static_cast<size_t>(i)]);
    tied->append_cube(tie);
    ASSERT_EQ(Sum_of_cubes::complement_lower_bound(tied, 5000), 0);
    Sum_of_cubes* t = Sum_of_cubes::complement(tied, nullptr, &h);
    EXPECT_EQ(h.calls, 2);
    EXPECT_EQ(Sum_text(t), "n2'");

    Sum_of_cubes* eleven = xors(11);
    Sum_of_cubes* plain = Sum_of_cubes::complement(eleven, nullptr, nullptr);
    Sum_of_cubes* within = Sum_of_cubes::complement(eleven, nullptr, &h);
    EXPECT_EQ(plain->cube_count(), 2048);
    EXPECT_EQ(Sum_text(within), Sum_text(plain));
    Sum_of_cubes* into = sum("b");
    Sum_of_cubes* plain_into = sum("b");
    Sum_of_cubes::complement(eleven, into, &h);
    Sum_of_cubes::complement(eleven, plain_into, nullptr);
    EXPECT_EQ(Sum_text(into), Sum_text(plain_into));
    EXPECT_EQ(h.calls, 2);
    for (Sum_of_cubes* s : {known, c, tied, t, eleven, plain, within, into, plain_into}) s->release();
}

// Random sums over 6 variables: complement, product and the insertion
// rules keep the function, checked on every assignment.
TEST_F(Complement, RandomSumsAgainstTruthTables) {
    std::mt19937 rng(31);
    for (int round = 0; round < 400; ++round) {
        Opt_level = round % 3;
        Sum_of_cubes *f = random_sum(rng, 7, 6, 20), *g = random_sum(rng, 7, 6, 20),
                     *merged = random_sum(rng, 7, 6, 20);
        Sum_of_cubes* built = new Sum_of_cubes(&map, nullptr);
        for (int i = 0; i < merged->cube_count(); ++i) built->add_cube(new Cubic_term(*merged->cube(i)));
        Sum_of_cubes* nf = Sum_of_cubes::complement(f, nullptr, nullptr);
        Sum_of_cubes* fg = new Sum_of_cubes(&map, nullptr);
        fg->set_product(f, g);
        Sum_of_cubes* f_or_g = new Sum_of_cubes(&map, nullptr);
        f_or_g->add_sum(f);
        f_or_g->add_sum(g);
        for (uint64_t m = 0; m < 64; ++m) {
            ASSERT_EQ(Sum_value(nf, m), !Sum_value(f, m)) << Sum_text(f) << " -> " << Sum_text(nf);
            ASSERT_EQ(Sum_value(fg, m), Sum_value(f, m) && Sum_value(g, m)) << Sum_text(f) << " * " << Sum_text(g);
            ASSERT_EQ(Sum_value(f_or_g, m), Sum_value(f, m) || Sum_value(g, m));
            ASSERT_EQ(Sum_value(built, m), Sum_value(merged, m)) << Sum_text(merged) << " -> " << Sum_text(built);
        }
        // Under a bound that no part reaches, the same complement; under one
        // that the whole passes, none. What is known of its size before it
        // is built is never more than it has.
        EXPECT_LE(Sum_of_cubes::complement_lower_bound(f, 1000), nf->cube_count()) << Sum_text(f);
        int reached = 0;
        Sum_of_cubes* bounded = Sum_of_cubes::bounded_complement(f, 1000, &reached);
        ASSERT_NE(bounded, nullptr);
        EXPECT_EQ(Sum_text(bounded), Sum_text(nf));
        EXPECT_EQ(reached, nf->cube_count());
        if (nf->cube_count() > 0) {
            EXPECT_EQ(Sum_of_cubes::bounded_complement(f, nf->cube_count() - 1, &reached), nullptr) << Sum_text(f);
            EXPECT_GE(reached, nf->cube_count());
        }
        for (Sum_of_cubes* s : {f, g, merged, built, nf, fg, f_or_g, bounded}) s->release();
    }
}

// An OR of XORs over pairs of their own has a complement of 2^n cubes,
// known without building it; tied together by one more cube, its groups
// are one too large to count, and the complement stops as soon as a part
// of it passes the bound. Either bound ends with the call.
TEST_F(Complement, ABoundStopsTheComplementOnceItIsKnownOrPassed) {
    Sum_of_cubes* f = sum("a b' + a' b + c d' + c' d + e f' + e' f + g h' + g' h");
    Sum_of_cubes* whole = Sum_of_cubes::complement(f, nullptr, nullptr);
    EXPECT_EQ(whole->cube_count(), 16);
    EXPECT_EQ(Sum_of_cubes::complement_lower_bound(f, 1000), 16);
    // Products over variables of their own: one cube of the complement per
    // literal of each (a' + b' + c', d' + e').
    Sum_of_cubes* products = sum("a b c + d e");
    EXPECT_EQ(Sum_of_cubes::complement_lower_bound(products, 1000), 6);
    products->release();
    int reached = 0;
    EXPECT_EQ(Sum_of_cubes::bounded_complement(f, 15, &reached), nullptr);
    EXPECT_EQ(reached, 16);
    Sum_of_cubes* within = Sum_of_cubes::bounded_complement(f, 16, &reached);
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(Sum_text(within), Sum_text(whole));
    EXPECT_EQ(reached, 16);

    // Forty pairs: 2^40 cubes, known at once (the count stops past the bound).
    Sum_of_cubes* wide = new Sum_of_cubes(&map, nullptr);
    for (int i = 0; i < 40; ++i) {
        int x = map.get_index(var("x" + std::to_string(i))), y = map.get_index(var("y" + std::to_string(i)));
        for (int k = 0; k < 2; ++k) {
            Cubic_term* c = new Cubic_term;
            (k ? c->positive : c->negative).add(x);
            (k ? c->negative : c->positive).add(y);
            wide->append_cube(c);
        }
    }
    EXPECT_EQ(Sum_of_cubes::bounded_complement(wide, 30000, &reached), nullptr);
    EXPECT_EQ(reached, 32768);

    // One group of nine variables: nothing known; the build stops once a
    // part passes 10 cubes.
    Sum_of_cubes* tied = sum("a b' + a' b + c d' + c' d + e f' + e' f + g h' + g' h");
    Cubic_term* tie = cube("a c e g");
    tie->positive.add(map.get_index(var("t")));
    tied->append_cube(tie);
    EXPECT_EQ(Sum_of_cubes::complement_lower_bound(tied, 1000), 0);
    Sum_of_cubes* tied_whole = Sum_of_cubes::complement(tied, nullptr, nullptr);
    EXPECT_GT(tied_whole->cube_count(), 10);
    EXPECT_EQ(Sum_of_cubes::bounded_complement(tied, 10, &reached), nullptr);
    EXPECT_GT(reached, 10);
    Sum_of_cubes* again = Sum_of_cubes::complement(f, nullptr, nullptr);
    EXPECT_EQ(Sum_text(again), Sum_text(whole));
    for (Sum_of_cubes* s : {f, whole, within, wide, tied, tied_whole, again}) s->release();
}

TEST_F(Dont_cares, SupportAndLists) {
    Sum_of_cubes* over_c_f = sum("c f'");
    Dont_care* d = new Dont_care(over_c_f);
    EXPECT_TRUE(d->uses_variable(2));
    EXPECT_TRUE(d->uses_variable(5));
    EXPECT_FALSE(d->uses_variable(3));
    Set empty, has_f;
    has_f.add(5);
    EXPECT_FALSE(d->meets(&empty));
    EXPECT_TRUE(d->meets(&has_f));
    d->set_expr(sum("h"));
    EXPECT_FALSE(d->uses_variable(2));
    EXPECT_TRUE(d->uses_variable(7));
    Set s;
    d->add_support_to(&s);
    EXPECT_EQ(s.count(), 1);
    Dont_care_list list;
    list.append(d);
    list.clear(0);
    EXPECT_TRUE(list.is_empty());
    EXPECT_TRUE(d->uses_variable(7));  // still alive
    list.append(d);
    list.append(new Dont_care(sum("a")));
    list.clear(1);
    EXPECT_TRUE(list.is_empty());
}

// A don't-care is held as the members of its cubes' sets and made again
// when asked for: the same cubes with the same bytes (a set sized past its
// highest member included), as often as asked, and through a replacement
// by the very sum it gave (one more reference). A cube that holds every
// number past its bytes is kept as it is.
TEST_F(Dont_cares, MadeAgainFromTheirMembersByteForByte) {
    Sum_of_cubes* original = sum("a b' + c' h + f");
    Cubic_term* wide = new Cubic_term(40, 1);
    wide->negative.add(3);
    original->append_cube(wide);
    Sum_of_cubes* copy = static_cast<Sum_of_cubes*>(original->clone());
    Dont_care* d = new Dont_care(original);
    EXPECT_EQ(d->cube_count(), 4);
    auto same_bytes = [](const Set& x, const Set& y) {
        return x.highest == y.highest && x.length == y.length && x.fill_byte == y.fill_byte &&
               (x.length == 0 || std::memcmp(x.data, y.data, x.length) == 0);
    };
    for (int round = 0; round < 2; ++round) {
        const Sum_of_cubes* made = static_cast<const Sum_of_cubes*>(d->expression());
        ASSERT_EQ(made->cube_count(), copy->cube_count());
        for (int i = 0; i < made->cube_count(); ++i) {
            EXPECT_TRUE(same_bytes(made->cube(i)->positive, copy->cube(i)->positive)) << round << " " << i;
            EXPECT_TRUE(same_bytes(made->cube(i)->negative, copy->cube(i)->negative)) << round << " " << i;
        }
        d->unpacked_done();
    }
    Sum_of_cubes* again = static_cast<Sum_of_cubes*>(d->expression());
    again->acquire();
    d->set_expr(again);
    EXPECT_EQ(Sum_text(static_cast<Sum_of_cubes*>(d->expression())), Sum_text(copy));
    EXPECT_TRUE(d->uses_variable(7));
    EXPECT_FALSE(d->uses_variable(4));

    Sum_of_cubes* everything = sum("a");
    everything->cube(0)->negative.fill(1);
    everything->cube(0)->negative.remove(0);
    d->set_expr(everything);
    EXPECT_EQ(d->expression(), everything);
    delete d;
    copy->release();
}

// The don't-cares that a minimization takes: in the list's order, each one
// whose support meets the variables as they stand once those before it are
// taken. The plain walk of the list is the oracle, on random lists that
// grow and change between look-ups.
TEST_F(Dont_cares, TakenInOrderAsTheirVariablesAreReached) {
    auto walk = [](const Dont_care_list& list, Set v) {
        std::string taken;
        gslist_iterator<Dont_care> it(list);
        for (int i = 0; Dont_care* d = it.next(); ++i)
            if (d->meets(&v)) {
                d->add_support_to(&v);
                taken += std::to_string(i) + " ";
            }
        return taken;
    };
    auto indexed = [](const Dont_care_list& list, Set v) {
        Dont_care_ptrgslist taken;
        list.take_meeting(v, taken);
        std::vector<Dont_care*> order;
        gslist_iterator<Dont_care> all(list);
        while (Dont_care* d = all.next()) order.push_back(d);
        std::string text;
        gslist_iterator<Dont_care> it(taken);
        while (Dont_care* d = it.next())
            text += std::to_string(std::find(order.begin(), order.end(), d) - order.begin()) + " ";
        taken.slist::clear(0);
        return text;
    };
    // A small case: "b c" comes before the entry that reaches b, so it is
    // left; "b e", appended after the index is made, is taken.
    Dont_care_list small;
    for (const char* text : {"b c", "a b'", "c d", "e", "d f"}) small.append(new Dont_care(sum(text)));
    Set a;
    a.add(0);
    EXPECT_EQ(indexed(small, a), "1 ");
    small.append(new Dont_care(sum("b e")));
    EXPECT_EQ(indexed(small, a), "1 5 ");
    small.nth(2)->set_expr(sum("a"));
    EXPECT_EQ(indexed(small, a), "1 2 5 ");
    small.clear(1);

    std::mt19937 rng(122);
    const std::string letters = "abcdefghijkl";
    for (int round = 0; round < 40; ++round) {
        Dont_care_list list;
        auto random_cube = [&] {
            std::string text;
            for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) text += letters[rng() % letters.size()];
            return text;
        };
        long entries = 0;
        for (int step = 0; step < 30; ++step) {
            if (step % 3 == 2) {
                list.nth(static_cast<long>(rng() % static_cast<unsigned>(entries)))->set_expr(sum(random_cube()));
            } else {
                list.append(new Dont_care(sum(random_cube())));
                ++entries;
            }
            Set v;
            v.add(static_cast<int>(rng() % letters.size()));
            ASSERT_EQ(indexed(list, v), walk(list, v)) << "round " << round << " step " << step;
        }
        list.clear(1);
    }
}
