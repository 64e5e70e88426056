// Byte-cube lists: conversions checked against the sums they came from by
// exhaustive truth tables, the set relations of cubes against truth tables,
// the printed form, the cost estimates, the density ordering and the factor
// lookups.
#include <cstring>
#include <random>
#include <sstream>

#include "foundation/frame/allocator.h"
#include "foundation/store/pcontainers.h"
#include "logic/tests/sop_test_util.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/muxsyn/tests/cube_rows.h"

namespace {

struct Cube_lists : Sop_world {
    void SetUp() override {
        Sop_world::SetUp();
        Reset_mux_state();
    }
    void TearDown() override {
        Reset_mux_state();
        Sop_world::TearDown();
    }
};

}  // namespace

TEST_F(Cube_lists, ConversionsKeepTheFunctionOfRandomSums) {
    std::mt19937 rng(160);
    for (int round = 0; round < 300; ++round) {
        Sum_of_cubes* s = random_sum(rng, 9, 8);
        Cmux_sop l;
        int* m = l.from_sum_support(s);
        if (!m) {
            // No variable: no term, or only literal-free terms.
            for (int i = 0; i < s->cube_count(); ++i) EXPECT_TRUE(s->cube(i)->is_one());
            EXPECT_EQ(l.cube_count, 0);
            s->release();
            continue;
        }
        ASSERT_EQ(l.cube_count, s->cube_count());
        // Columns in order of first occurrence: positive literals first.
        Set seen;
        int column = 0;
        for (int i = 0; i < s->cube_count(); ++i) {
            const Cubic_term* t = s->cube(i);
            for (const Set* part : {&t->positive, &t->negative})
                for (int v = part->next_member(-1); v >= 0; v = part->next_member(v))
                    if (!seen.contains(v)) {
                        seen.add(v);
                        ASSERT_EQ(m[column++], v) << Sum_text(s);
                    }
        }
        ASSERT_EQ(l.column_count, column);
        Sum_of_cubes* back = l.to_sum(m, &map);
        // A literal-free cube is an erased cube of the working form: it goes.
        Sum_of_cubes expected(&map, nullptr);
        for (int i = 0; i < s->cube_count(); ++i)
            if (!s->cube(i)->is_one()) expected.append_cube(new Cubic_term(*s->cube(i)));
        EXPECT_EQ(back->cube_count(), expected.cube_count());
        for (uint64_t a = 0; a < 256; ++a) ASSERT_EQ(Sum_value(back, a), Sum_value(&expected, a)) << Sum_text(s);
        back->release();
        s->release();
        Safe_free(m);
    }
}

TEST_F(Cube_lists, ConversionEdgeCases) {
    // A given map: columns c, a and one that stands for no variable.
    Sum_of_cubes* s = sum("a c' + b + a a'");
    int m[3] = {2, 0, -1};
    Cmux_sop l;
    EXPECT_EQ(l.from_sum(s, m, 3), m);
    EXPECT_EQ(Rows(l), "01- --- -1-");  // b has no column; a a' gives 2
    l.cube(0)[2] = Cube_positive;       // the unmapped column is skipped
    Sum_of_cubes* back = l.to_sum(m, &map);
    EXPECT_EQ(Sum_text(back), "a c' + a");
    EXPECT_EQ(Rows(l), "011 -1-");  // the empty cube went
    back->release();
    s->release();

    // The only cube all 0: the constant 0, and the list loses it.
    Cmux_sop* z = List({"---"});
    back = z->to_sum(m, &map);
    EXPECT_EQ(back->cube_count(), 0);
    EXPECT_EQ(z->cube_count, 0);
    EXPECT_EQ(z->cubes, nullptr);
    back->release();
    delete z;

    // No variable in the sum: no map and no cube.
    Sum_of_cubes* one = sum("1");
    Cmux_sop* k = List({"10"});
    EXPECT_EQ(k->from_sum_support(one), nullptr);
    EXPECT_EQ(k->cube_count, 0);
    one->release();
    delete k;
}

TEST_F(Cube_lists, StorageCopiesAndColumns) {
    Cmux_sop* l = List({"101", "0-1"});
    EXPECT_EQ(l->cube_size, 4);
    uint8_t* before = l->cube(0);
    l->add_column();  // 4 columns still fit in 4 bytes: no reallocation
    EXPECT_EQ(l->cube(0), before);
    EXPECT_EQ(Rows(*l), "101- 0-1-");
    l->cube(0)[3] = Cube_negative;
    l->add_column();  // 5 columns: 8 bytes, the old bytes kept
    EXPECT_EQ(l->cube_size, 8);
    EXPECT_EQ(Rows(*l), "1010- 0-1--");

    Cmux_sop copy(*l);
    EXPECT_NE(copy.cube(0), l->cube(0));
    EXPECT_EQ(Rows(copy), Rows(*l));
    EXPECT_EQ(copy.cube_size, 8);
    Cmux_sop other;
    other.append_all(*l);  // an empty list takes the other's columns
    other.append_all(other);
    EXPECT_EQ(Rows(other), "1010- 0-1-- 1010- 0-1--");
    Cmux_sop* small = List({"11"});
    other.assign(*small);
    EXPECT_EQ(Rows(other), "11");
    EXPECT_EQ(other.cube_size, 4);
    delete small;
    delete l;

    // A list that gains many columns, one at a time, with cubes appended,
    // copied and removed between: every cube keeps its literals and reads
    // the new columns as absent (a cube short of room shows under the
    // sanitizer build).
    Cmux_sop* wide = List({"10", "01"});
    std::string row[3] = {"10", "01", ""};
    for (int added = 0; added < 70; ++added) {
        wide->add_column();
        const int f = wide->column_count - 1;
        wide->cube(added % 2)[f] = added % 3 ? Cube_positive : Cube_negative;
        for (int i = 0; i < wide->cube_count; ++i) row[i] += i == added % 2 ? (added % 3 ? '1' : '0') : '-';
        if (added == 20) {
            wide->append_cube(*wide, 0);
            row[2] = row[0];
        }
        if (added == 50) {
            wide->remove_cube(1);
            row[1] = row[2];
            row[2].clear();
        }
    }
    ASSERT_EQ(wide->cube_count, 2);
    EXPECT_EQ(Rows(*wide), row[0] + " " + row[1]);
    Cmux_sop wide_copy(*wide);
    wide_copy.add_column();
    EXPECT_EQ(Rows(wide_copy), row[0] + "- " + row[1] + "-");
    delete wide;

    // Code table k = 2, n = 3 over a list of 1 column.
    Cmux_sop* base = List({"1"});
    Cmux_sop codes(*base, 2, 3);
    EXPECT_EQ(codes.column_count, 3);
    EXPECT_EQ(Rows(codes), "-00 -10 -01");
    delete base;

    // Removal, flips, clearing.
    Cmux_sop* r = List({"10", "--", "01", "1-", "--"});
    r->remove_cube(7);
    r->remove_cube(-1);
    EXPECT_EQ(r->cube_count, 5);
    r->drop_empty_cubes();
    EXPECT_EQ(Rows(*r), "10 01 1-");
    r->flip_column(0);
    r->flip_literal(2, 1);
    EXPECT_EQ(Rows(*r), "00 11 0-");
    r->clear_column(1);
    EXPECT_EQ(Rows(*r), "0- 1- 0-");
    EXPECT_EQ(r->column_used(1), 0);
    EXPECT_EQ(r->used_column_count(), 1);
    r->clear();
    EXPECT_EQ(r->cubes, nullptr);
    EXPECT_EQ(r->column_count, 2);
    delete r;
}

TEST_F(Cube_lists, RelationsAgreeWithTruthTables) {
    std::mt19937 rng(162);
    const int columns = 5;
    for (int round = 0; round < 400; ++round) {
        Cmux_sop l;
        for (int i = 0; i < 2; ++i) {
            uint8_t c[columns];
            for (int j = 0; j < columns; ++j) c[j] = static_cast<uint8_t>(rng() % 3);
            Append_bytes(l, c, columns);
        }
        bool meet = false, implies = true;
        for (unsigned a = 0; a < 32; ++a) {
            auto bit = [a](int j) { return (a >> j) & 1; };
            bool on0 = Cube_on(l.cube(0), columns, bit), on1 = Cube_on(l.cube(1), columns, bit);
            meet |= on0 && on1;
            if (on1 && !on0) implies = false;
        }
        EXPECT_EQ(l.cubes_disjoint(0, 1), !meet) << Rows(l);
        EXPECT_EQ(l.cube_disjoint_with(l, 0, 1), !meet) << Rows(l);
        EXPECT_EQ(l.all_disjoint(), !meet) << Rows(l);
        EXPECT_EQ(l.cube_contains(l, 0, 1), implies) << Rows(l);  // cube 1 implies cube 0
        EXPECT_EQ(l.cubes_equal(0, 1), implies && l.cube_contains(l, 1, 0));
    }
}

TEST_F(Cube_lists, ComparisonsOfLists) {
    Cmux_sop* a = List({"10-", "0-1", "111"});
    Cmux_sop* b = List({"111", "10-", "0-1"});
    Cmux_sop* c = List({"111", "10-"});
    EXPECT_EQ(a->equals(b), 1);
    EXPECT_EQ(a->equals(c), 0);
    EXPECT_EQ(a->equals(nullptr), 0);
    EXPECT_EQ(a->column_binate(0), 1);
    EXPECT_EQ(a->column_binate(2), 0);
    EXPECT_EQ(a->cubes_equal_except(0, 2, 1, 2), 1);
    EXPECT_EQ(a->cubes_equal_except(0, 2, 1, 0), 0);
    EXPECT_EQ(a->literal_count(1), 2);
    EXPECT_EQ(a->literal_count(3), 0);
    EXPECT_EQ(a->cube_equals(*b, 1, 0), 1);

    // One removal per cube of the other list.
    Cmux_sop* twice = List({"10-", "10-"});
    Cmux_sop* d = List({"10-", "111", "10-", "10-"});
    d->remove_matching(*twice);
    EXPECT_EQ(Rows(*d), "111 10-");
    d->remove_matching(*twice);
    EXPECT_EQ(Rows(*d), "111");
    for (Cmux_sop* l : {a, b, c, twice, d}) delete l;
}

TEST_F(Cube_lists, PrintedForm) {
    Cmux_sop empty;
    std::ostringstream e;
    empty.print(e, nullptr, &map);
    EXPECT_EQ(e.str(), "  (\n      (1)\n  );\n");

    Sum_of_cubes* s = sum("a b' + c + b' d");
    Cmux_sop l;
    int* m = l.from_sum_support(s);
    Cmux_sop* blank = List({"----"});
    l.append_cube(*blank, 0);
    std::ostringstream o;
    l.print(o, m, &map);
    EXPECT_EQ(o.str(),
              "  (\n"
              "      ( a * !b )\n"
              "    + ( c )\n"
              "    + ( !b * d )\n"
              "    + ( 0)\n"
              "  );\n");
    delete blank;
    s->release();
    Safe_free(m);
}

TEST_F(Cube_lists, CostTables) {
    // Cube cost by positive and negative literal counts.
    struct {
        int p, n, cost;
    } cubes[] = {{0, 0, 0}, {3, 2, 1}, {3, 3, 1}, {4, 4, 2}, {7, 0, 3}, {5, 7, 3}, {8, 0, 4}, {15, 1, 7}, {14, 14, 6}};
    for (auto& c : cubes) {
        Cmux_sop l;
        uint8_t b[32];
        for (int j = 0; j < c.p + c.n; ++j) b[j] = j < c.p ? Cube_positive : Cube_negative;
        Append_bytes(l, b, c.p + c.n);
        EXPECT_EQ(l.cube_cost(0), c.cost) << c.p << " " << c.n;
    }
    Cmux_sop none;
    EXPECT_EQ(none.cube_cost(0), 0);
    EXPECT_EQ(none.cost(), 0);

    // Whole lists: cost and the class of the list.
    struct {
        std::initializer_list<const char*> rows;
        int cost, list_class;
    } lists[] = {
        {{"10"}, 0, 2},
        {{"10", "01"}, 1, 0},
        {{"11111111"}, 3, 0},
        {{"1-", "-0"}, 1, 0},
        {{"111"}, 1, 0},
        {{"1-------", "-1------", "--1-----", "---1----", "----1---", "-----1--", "------1-", "-------1"}, 4, 0},
        {{"1-"}, 0, 1},
        {{"--"}, 0, 1},
        {{"111", "10-"}, 2, 0},  // the pair joins the odd partial block
        {{"111", "111", "10-", "01-"}, 2, 0},
    };
    for (auto& c : lists) {
        Cmux_sop* l = List(c.rows);
        EXPECT_EQ(l->cost(), c.cost) << Rows(*l);
        EXPECT_EQ(l->small_cube_class(-1), c.list_class) << Rows(*l);
        delete l;
    }
    EXPECT_EQ(none.small_cube_class(-1), 1);
    Cmux_sop* classes = List({"1100", "1-0-", "0---", "----", "00--"});
    int expected[] = {0, 2, 1, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(classes->small_cube_class(i), expected[i]) << i;
    delete classes;
}

TEST_F(Cube_lists, DensityOrderIsStableByDecreasingKey) {
    // Weights: column 0 min(2, 2) = 2, column 1 min(1, 3) = 1, column 2 0.
    Cmux_sop* l = List({"--1", "1-1", "-01", "01-", "10-", "00-"});
    uint8_t* first = l->cube(0);
    l->sort_by_density();
    // Keys: 0, 2, 1, 3, 3, 3.
    EXPECT_EQ(Rows(*l), "01- 10- 00- 1-1 -01 --1");
    EXPECT_EQ(l->cube(5), first);  // the buffers move, not their bytes
    EXPECT_GE(Mux_module.density_weights.size(), 3u);
    Cmux_sop none;
    none.sort_by_density();
    delete l;
}

TEST_F(Cube_lists, FactorLookups) {
    Object_array* registry = new Object_array;
    Sum_of_cubes* ab = sum("a + b");
    Sum_of_cubes* ba = sum("b + a");
    Sum_of_cubes* cd = sum("c d");
    registry->append(new Cmux_factor(7, 3, -4, nullptr));
    registry->append(new Cmux_factor(8, 3, -4, ba));
    registry->append(new Cmux_factor(9, 0, 0, ab));
    registry->append(new Cmux_factor(10, 0, 0, cd));
    ba->release();
    cd->release();

    EXPECT_EQ(Find_factor_by_pair(registry, 3, -4), 7);
    EXPECT_EQ(Find_factor_by_pair(registry, -4, 3), 7);
    EXPECT_EQ(Find_factor_by_pair(registry, 3, 4), -1);
    EXPECT_EQ(Find_factor_by_pair(nullptr, 0, 0), -1);

    Sum_of_cubes* d = ab;
    EXPECT_EQ(Find_factor_by_signal(registry, 8, &d), 8);
    EXPECT_EQ(Sum_text(d), "b + a");
    EXPECT_EQ(Find_factor_by_signal(registry, 11, &d), -1);
    EXPECT_EQ(d, nullptr);

    // Equal in order wins over an earlier record equal in another order.
    EXPECT_EQ(Find_factor_by_sum(registry, ab), 9);
    Sum_of_cubes* dup = sum("b + b");
    Sum_of_cubes* any = sum("d c");
    Sum_of_cubes* three = sum("a + b + c");
    EXPECT_EQ(Find_factor_by_sum(registry, dup), -1);  // each term matches once
    EXPECT_EQ(Find_factor_by_sum(registry, any), 10);  // equal cubes, literal order free
    EXPECT_EQ(Find_factor_by_sum(registry, three), -1);
    EXPECT_EQ(Find_factor_by_sum(registry, nullptr), -1);
    Object_array* other = new Object_array;
    other->append(new Cmux_factor(4, 0, 0, ab));
    EXPECT_EQ(Find_factor_by_sum(other, ba = sum("b + a")), 4);  // any order
    ba->release();
    for (Sum_of_cubes* s : {ab, dup, any, three}) s->release();
    Free_factor_registry(registry);
    Free_factor_registry(other);
}
