// The gate network and the logic mapping: networks built from equations are
// checked against the covers by exhaustive truth tables, before and after
// the simplification (the second evaluation reads only what a netlist
// writer sees: the live nets and their connections); then the cells, names
// and pins of the edge cases, gate entry with substitution and fixed_ff,
// pads of ports and the simplification steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design/member_lists.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/symbol_map.h"
#include "design/tests/design_test_util.h"
#include "design/tests/staged_installation.h"
#include "design/tree_node_list.h"
#include "design/use_clauses.h"
#include "design/variable_symbol.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "fpga/qdf_factoring.h"
#include "fpga/tests/qdf_fixture.h"
#include "logic/sum_of_cubes.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

using Values = std::map<Variable_symbol*, int>;

// One cell's output from its input pins (by pin name): AND cells AND their
// pins, xor cells XOR b with the AND of the a pins; a pin whose name ends
// in "i" inverts. The bidirectional pad drives its port with !i1 | i2.
int Cell_output(const QDF_gate& g, const std::function<int(int)>& pin) {
    const std::string master = g.component->name();
    if (master == "tgbicell") return !pin(1) || pin(2);
    int a = 1, b = 0;
    for (int i = 0; i < g.pin_count() || i < 8; ++i) {
        Variable_symbol* f = g.formal(i);
        if (!f || g.is_output(i)) continue;
        std::string n = f->name();
        int v = pin(i) ^ (n.back() == 'i' ? 1 : 0);
        if (n[0] == 'b')
            b = v;
        else if (n[0] == 'a')
            a &= v;
    }
    return master.compare(0, 3, "xor") == 0 ? a ^ b : a;
}

struct Network : Qdf_fixture {
    // Output pins by the representative signal they drive, and the live net
    // of every connected pin: taken once per pass.
    std::map<Variable_symbol*, QDF_gate*> drivers;
    std::map<std::pair<QDF_gate*, int>, QDF_net*> pin_nets;
    void index_network() {
        drivers.clear();
        pin_nets.clear();
        for (QDF_gate* g : q->gates)
            for (int i = 0; i < g->pin_count(); ++i)
                if (g->alive && g->pin_at(i) && g->is_output(i)) drivers[q->representative(g->pin_at(i))] = g;
        for (QDF_net* n : q->nets)
            if (n && n->alive && !n->alias)
                for (const QDF_connection& c : n->connections) pin_nets[{c.gate, c.gate->pin_index(c.pin.c_str())}] = n;
    }

    // The value of a signal from the gates' pins and the alias chains.
    int value_by_pins(Variable_symbol* s, const Values& in, std::map<Variable_symbol*, int>& memo) {
        Variable_symbol* r = q->representative(s);
        if (r == q->vcc) return 1;
        if (r == q->gnd) return 0;
        auto m = memo.find(r);
        if (m != memo.end()) return m->second;
        auto given = in.find(r);
        int value = given != in.end() ? given->second : -1;
        auto d = drivers.find(r);
        if (d != drivers.end()) {
            QDF_gate* g = d->second;
            if (std::string(g->component->name()) == "tgbicell") {
                value = in.at(g->pin_at(4));  // the port's input value
            } else {
                value = Cell_output(*g, [&](int k) { return value_by_pins(g->pin_at(k), in, memo); });
            }
        }
        EXPECT_NE(value, -1) << "undriven " << r->name();
        return memo[r] = value;
    }

    // The value of a signal from the live nets and their connections only.
    // A net that feeds nothing is removed; only the target may be such.
    int value_by_nets(Variable_symbol* s, const Values& in, std::map<QDF_net*, int>& memo, bool top = false) {
        QDF_net* n = q->existing_net(s);
        if (n) n = n->representative();
        if (!n) return in.at(s);
        EXPECT_TRUE(n->alive || top) << n->signal->name();
        if (n->signal == q->vcc) return 1;
        if (n->signal == q->gnd) return 0;
        auto m = memo.find(n);
        if (m != memo.end()) return m->second;
        auto given = in.find(n->signal);
        int value = given != in.end() ? given->second : -1;
        for (const QDF_connection& c : n->connections) {
            QDF_gate* g = c.gate;
            int i = g->pin_index(c.pin.c_str());
            if (!g->alive || !g->is_output(i)) continue;
            if (std::string(g->component->name()) == "tgbicell") {
                value = in.at(g->pin_at(4));
                continue;
            }
            // Input and clock pads: ini inverts the port, iz and ic follow it.
            if (g->kind == 30 || g->kind == 32) {
                value = in.at(g->pin_at(0)) ^ (c.pin == "ini" ? 1 : 0);
                continue;
            }
            value = Cell_output(*g, [&](int k) {
                auto at = pin_nets.find({g, k});
                if (at != pin_nets.end()) return value_by_nets(at->second->signal, in, memo);
                ADD_FAILURE() << "pin " << k << " of " << g->name << " on no net";
                return 0;
            });
        }
        EXPECT_NE(value, -1) << "undriven " << n->signal->name();
        return memo[n] = value;
    }
    // The value a port is driven with by its pad.
    int port_output(Variable_symbol* port, const Values& in) {
        QDF_gate* pad = q->pad_gate_of(port);
        std::map<Variable_symbol*, int> memo;
        index_network();
        return Cell_output(*pad, [&](int k) { return value_by_pins(pad->pin_at(k), in, memo); });
    }

    // Every assignment of the first n variables: the target (a signal, or
    // the output of a port) against the cover, by pins and then by nets
    // after the simplification.
    void expect_cover(Variable_symbol* target, const Sum_of_cubes* cover, int n, Values extra = {}) {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                q->merge_aliased_nets();
                q->remove_unneeded_nets();
            }
            index_network();
            for (unsigned bits = 0; bits < (1u << n); ++bits) {
                Values in = extra;
                for (int i = 0; i < n; ++i) in[vars[size_t(i)]] = (bits >> i) & 1;
                const int want = Cover_value(cover, [&](int k) { return (bits >> k) & 1; });
                int got;
                if (target->kind == Kind_port) {
                    got = port_output(target, in);
                } else if (pass == 0) {
                    std::map<Variable_symbol*, int> memo;
                    got = value_by_pins(target, in, memo);
                } else {
                    std::map<QDF_net*, int> memo;
                    got = value_by_nets(target, in, memo, true);
                }
                ASSERT_EQ(got, want) << target->name() << " pass " << pass << " inputs " << bits;
            }
        }
    }
    std::vector<std::string> gate_lines() const {
        std::vector<std::string> out;
        for (QDF_gate* g : q->gates) {
            std::string line = g->name + ":" + g->component->name();
            for (int i = 0; i < g->pin_count(); ++i)
                line += " " + std::string(g->pin_at(i) ? g->pin_at(i)->name() : "-");
            out.push_back(line);
        }
        return out;
    }
};

}  // namespace

TEST_F(Network, RandomCoversMapToGatesOfTheSameFunction) {
    std::mt19937 rng(41);
    for (int round = 0; round < 60; ++round) {
        fresh();
        const int n = 3 + round % 6;
        Sum_of_cubes* s = new Sum_of_cubes(map_, nullptr);
        for (int k = int(rng() % 6); k >= 0; --k) {
            Cubic_term* c = new Cubic_term;
            for (int i = 0; i < n; ++i) {
                int r = int(rng() % 3);
                if (r == 1) c->positive.add(i);
                if (r == 2) c->negative.add(i);
            }
            s->append_cube(c);
        }
        // A port target every third round: the output pad takes the polarity.
        Variable_symbol* y = round % 3 == 2 ? signal("y", Kind_port) : signal("y");
        q->build_signal(y, s, 0);
        expect_cover(y, s, n);
        if (HasFatalFailure()) return;
        s->release();
    }
}

TEST_F(Network, WideProductTermsGoThroughRoundsOfSevenAndSeven) {
    for (const char* text : {"a b c d e f g h i j' k'", "a b c d e f g h' i' j' k' l' m' n' o'", "a b c d e f g h'",
                             "a' b' c' d' e' f' g' h'"}) {
        fresh();
        Sum_of_cubes* s = sum(text);
        Variable_symbol* y = signal("y");
        q->build_signal(y, s, 0);
        int n = 0;
        for (int k = s->cube(0)->positive.next_member(-1); k >= 0; k = s->cube(0)->positive.next_member(k))
            n = std::max(n, k + 1);
        for (int k = s->cube(0)->negative.next_member(-1); k >= 0; k = s->cube(0)->negative.next_member(k))
            n = std::max(n, k + 1);
        expect_cover(y, s, n);
        if (HasFatalFailure()) return;
        s->release();
    }
    // 9 positive and 2 negative: {7 + 2} and {2} in the first round, then
    // one gate of both into the output.
    TearDown();
    SetUp();
    Sum_of_cubes* s = sum("a b c d e f g h i j' k'");
    Variable_symbol* y = signal("y");
    q->build_signal(y, s, 0);
    std::vector<std::string> lines = gate_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 9), "Y:and4i2 ");
    EXPECT_EQ(q->synthesized_count, int(lines.size()));
    s->release();
}

// Past 32,767 signals in the table the network's own signals no longer fit
// a term's bit sets: a sum's OR of its products and a wide product's later
// rounds still map, to the same function.
TEST_F(Network, SumsAndWideProductsMapPastTheSignalsABitSetHolds) {
    for (const char* text : {"a b + c d' + e' f' + g", "a b c d e f g h i'"}) {
        fresh();
        for (int i = 0; i <= 32767; ++i) signal("filler" + std::to_string(i));
        Sum_of_cubes* s = sum(text);
        Variable_symbol* y = signal("y");
        q->build_signal(y, s, 0);
        // The last gate reads signals the network made past that bound.
        const QDF_gate* last = q->gates.back();
        int highest_input = -1;
        for (int i = 0; i + 1 < last->pin_count(); ++i)
            highest_input = std::max(highest_input, map_->get_index(last->pin_at(i)));
        ASSERT_GT(highest_input, 32767) << text;
        expect_cover(y, s, 9);
        s->release();
        if (HasFatalFailure()) return;
    }
}

TEST_F(Network, EdgeCasesOfTheMapping) {
    struct Case {
        const char* cover;
        std::vector<std::string> gates;
    };
    const Case cases[] = {
        {"a", {}},
        {"a'", {"Y:and4i2 vcc a vcc gnd y"}},
        {"a b'", {"Y:and4i2 a gnd vcc b y"}},
        // Two single literals: the AND of the complements, then an inverter.
        {"a + b", {"Y_QT0:and4i2 vcc a vcc b y_QT0", "Y:and4i2 vcc y_QT0 vcc gnd y"}},
        // 5 literals: {a b} and {c d e}, the latter in two levels.
        {"a b c d e",
         {"Y_QT0:and4i2 a gnd b gnd y_QT0", "Y_QT2:and4i2 d gnd e gnd y_QT2", "Y_QT1:and4i2 c gnd y_QT2 gnd y_QT1",
          "Y:and4i2 y_QT0 gnd y_QT1 gnd y"}},
        {"0", {}},
        {"1", {}},
    };
    for (const Case& c : cases) {
        fresh();
        Sum_of_cubes* s = sum(c.cover);
        Variable_symbol* y = signal("y");
        q->build_signal(y, s, 0);
        EXPECT_EQ(gate_lines(), c.gates) << c.cover;
        expect_cover(y, s, 5);
        s->release();
    }
    // y = a: the net of y is an alias of a's.
    TearDown();
    SetUp();
    Sum_of_cubes* s = sum("a");
    Variable_symbol* y = signal("y");
    q->build_signal(y, s, 0);
    EXPECT_EQ(q->representative(y), v('a'));
    EXPECT_EQ(q->existing_net(y)->equation, nullptr);
    s->release();
}

// A generated signal never takes a name the table has: one of the design's
// (declared before the network began), one the network made before, one
// declared by another hand between two of the network's (the network's run
// of names then begins anew), or one hidden inside a closed region, which
// is free.
TEST_F(Network, NewSignalsTakeNoNameTheTableHas) {
    Variable_symbol* first = q->new_signal("a");
    EXPECT_STREQ(first->name(), "azyr1");
    EXPECT_STREQ(q->new_signal("x")->name(), "x");
    EXPECT_STREQ(q->new_signal("x")->name(), "xzyr1");
    EXPECT_STREQ(q->new_signal("azyr1")->name(), "azyr1zyr1");
    signal("w");
    EXPECT_STREQ(q->new_signal("w")->name(), "wzyr1");
    EXPECT_STREQ(q->new_signal("x")->name(), "xzyr2");
    EXPECT_STREQ(q->new_signal("gnd")->name(), "gndzyr1");
    tab().open_scope(nullptr, nullptr);
    signal("inner");
    tab().close_scope_simple();
    EXPECT_STREQ(q->new_signal("inner")->name(), "inner");
    EXPECT_STREQ(q->new_signal("inner")->name(), "innerzyr1");
}

// The names before a run are known from an index of the entries there; a
// name that a use clause brings in is still taken, and one only in a closed
// region still free, whatever was indexed before.
TEST_F(Network, NamesBroughtInByUseClausesAreTakenBeforeARun) {
    tab().open_scope(nullptr, nullptr);
    signal("hidden");
    tab().close_scope_simple();
    Sym_named_entry library(Safe_strdup("lib.p"));
    Vsymbol* item = New_symbol("outside", Kind_constant);
    tab().append(new Use_item(&library, item));
    signal("later");
    EXPECT_STREQ(q->new_signal("hidden")->name(), "hidden");
    EXPECT_STREQ(q->new_signal("outside")->name(), "outsidezyr1");
    EXPECT_STREQ(q->new_signal("a")->name(), "azyr1");
    EXPECT_STREQ(q->new_signal("later")->name(), "laterzyr1");
    // A use clause's own name is no symbol's.
    EXPECT_STREQ(q->new_signal("lib.p.outside")->name(), "lib.p.outside");
    // Another hand declares again: the index grows by the entries since.
    signal("again");
    EXPECT_STREQ(q->new_signal("outside")->name(), "outsidezyr2");
    EXPECT_STREQ(q->new_signal("again")->name(), "againzyr1");
    EXPECT_STREQ(q->new_signal("hidden")->name(), "hiddenzyr1");
}

TEST_F(Network, ExclusiveOrTakesTheCellOfItsPolarities) {
    struct Case {
        const char* left;
        const char* right;
        const char* gate;
    };
    const Case cases[] = {
        {"a", "b", "Y:xor2 a a b y"},
        {"a'", "b'", "Y:xor2i2 a a b y"},
        {"a", "b'", "Y:xor2i1 b b a y"},
        {"a'", "b", "Y:xor2i1 a a b y"},
    };
    for (const Case& c : cases) {
        fresh();
        Sum_of_cubes *l = sum(c.left), *r = sum(c.right);
        l->acquire();
        r->acquire();
        Binary_expr* x = new Binary_expr(Op_xor, l, r);
        Variable_symbol* y = signal("y");
        q->build_signal(y, x, 0);
        ASSERT_EQ(gate_lines().size(), 1u) << c.left << " xor " << c.right;
        EXPECT_EQ(gate_lines()[0], c.gate);
        // The function: the XOR of the two covers.
        Sum_of_cubes* both = sum(std::string(c.left) + " " + c.right + "'" + " + " + c.left + "' " + c.right);
        (void)both;
        for (unsigned bits = 0; bits < 4; ++bits) {
            Values in{{v('a'), int(bits & 1)}, {v('b'), int(bits >> 1)}};
            std::map<Variable_symbol*, int> memo;
            index_network();
            int want = Cover_value(l, [&](int k) { return (bits >> k) & 1; }) ^
                       Cover_value(r, [&](int k) { return (bits >> k) & 1; });
            EXPECT_EQ(value_by_pins(y, in, memo), want);
        }
        both->release();
        x->release();
        l->release();
        r->release();
    }
}

TEST_F(Network, WiredDriversAndUnmappableEquations) {
    Variable_symbol* y = signal("y");
    Sum_of_cubes* s = sum("a b c d' e' f'");
    q->build_signal(y, s, 1);
    q->build_signal(y, s, 2);
    EXPECT_EQ(gate_lines(), (std::vector<std::string>{"Y_QT1:and6i3 a d b e c f y", "Y_QT2:and6i3 a d b e c f y"}));
    EXPECT_EQ(q->existing_net(y)->connection_count(), 2);
    Sum_of_cubes* wide = sum("a b c d");
    EXPECT_FATAL(q->build_signal(y, wide, 1), "\\(E1322\\).*'y'");
    Sum_of_cubes* two = sum("a + b");
    EXPECT_FATAL(q->build_signal(y, two, 1), "\\(E1321\\).*'y'");
    Expr_node* other = Bin(Op_and, sum("a"), sum("b"));
    EXPECT_FATAL(q->build_signal(y, other, 0), "\\(E1328\\)");
    EXPECT_FATAL(q->build_signal(y, other, 1), "\\(E1320\\).*'y'");
    for (Expr_node* e : std::initializer_list<Expr_node*>{s, wide, two, other}) e->release();
}

TEST_F(Network, PortsGetPadsAndAnInputPadTurnsIntoAnOutput) {
    Variable_symbol* p = signal("p", Kind_port);
    Variable_symbol* y = signal("y");
    // p read before its logic: an input-only pad and "p_IN".
    Sum_of_cubes* uses = new Sum_of_cubes(map_, nullptr);
    Cubic_term* c = new Cubic_term;
    c->positive.add(map_->get_index(p));
    c->positive.add(map_->get_index(v('c')));
    uses->append_cube(c);
    q->build_signal(y, uses, 0);
    EXPECT_EQ(gate_lines()[0], "P_IOPAD:tgbicell gnd gnd vcc p_IN p");
    // Then p = a + b: complemented, so the pad takes i1 = the AND output.
    Sum_of_cubes* out = sum("a + b");
    q->build_signal(p, out, 0);
    QDF_gate* pad = q->pad_gate_of(p);
    EXPECT_EQ(pad->pin_at(0), q->vcc);
    EXPECT_EQ(pad->pin_at(2), q->gnd);
    EXPECT_EQ(pad->pin_at(3), nullptr);
    // y = p c with p now the logic's output: y = (a + b) c.
    Sum_of_cubes* want = sum("a c + b c");
    expect_cover(y, want, 3);
    Sum_of_cubes* port_want = sum("a + b");
    expect_cover(p, port_want, 3);
    for (Sum_of_cubes* e : {uses, out, want, port_want}) e->release();
}

TEST_F(Network, PadLocationsFromPinNumbers) {
    Variable_symbol* p = signal("p", Kind_port);
    p->set_pin_numbers("3,4");
    QDF_gate* first = q->make_inpad(p, nullptr, nullptr, nullptr, nullptr);
    first->set_location_from_port(p);
    QDF_gate* second = q->make_inpad(p, nullptr, nullptr, nullptr, "P_HD2");
    second->set_location_from_port(p);
    EXPECT_EQ(first->location, "IO3");
    EXPECT_EQ(second->location, "IO4");
    Variable_symbol* free_port = signal("f", Kind_port);
    free_port->node_number = 3201;
    QDF_gate* g = q->make_inpad(free_port, nullptr, nullptr, nullptr, nullptr);
    g->set_location_from_port(free_port);
    EXPECT_EQ(g->location, "");
    free_port->node_number = 12;
    g->set_location_from_port(free_port);
    EXPECT_EQ(g->location, "IO12");
    g->set_location("c1");
    EXPECT_EQ(g->location, "c1");

    // Input pads from a port's pin list: dedicated pins are kept for the
    // pad generation; others need a single pin.
    Variable_symbol* k = signal("k", Kind_port);
    k->set_pin_numbers("c1,h1");
    Variable_symbol* x = q->input_source(k);
    EXPECT_STREQ(x->name(), "k_IN");
    ASSERT_EQ(q->hd_pins.size(), 1u);
    EXPECT_EQ(q->hd_pins[0]->pins, (std::vector<std::string>{"c1", "h1"}));
    Variable_symbol* m = signal("m", Kind_port);
    m->set_pin_numbers("17");
    q->input_source(m);
    EXPECT_EQ(q->pad_gate_of(m)->location, "IO17");
    for (auto [text, code] : {std::pair{",1", "E1325"}, {"c1,9", "E1327"}, {"c1,c2", "E1323"}}) {
        Variable_symbol* bad = signal(std::string("bad") + code, Kind_port);
        bad->set_pin_numbers(text);
        EXPECT_FATAL(q->input_source(bad), std::string("\\(") + code + "\\)");
    }
}

TEST_F(Network, EquivalentGatesAndFixedPlacement) {
    // With -fl an equal gate entered with substitution gives way.
    Opt_fl_value = 1;
    std::ostringstream none;
    QDF_gate* g1 = new QDF_gate(table.get(), Qdf_cell_component(table.get(), Cell_and4i2), "g1");
    QDF_gate* g2 = new QDF_gate(table.get(), Qdf_cell_component(table.get(), Cell_and4i2), "g2");
    for (QDF_gate* g : {g1, g2})
        for (Variable_symbol* s : {v('a'), q->gnd, v('b'), q->gnd}) g->add_pin(s);
    g1->add_pin(v('e'));
    g2->add_pin(v('f'));
    EXPECT_EQ(q->add_gate(g1, 0), 1);
    EXPECT_EQ(q->add_gate(g2, 0), 0);
    EXPECT_EQ(q->substitution_count, 1);
    EXPECT_EQ(q->representative(v('f')), v('e'));
    // The same gate with no-substitution stays.
    QDF_gate* g3 = new QDF_gate(*g1, "g3");
    for (Variable_symbol* s : {v('a'), q->gnd, v('b'), q->gnd, v('g')}) g3->add_pin(s);
    EXPECT_EQ(q->add_gate(g3, 1), 1);
    Opt_fl_value = 0;
    EXPECT_EQ(g1->kind, -1);

    // fixed_ff on a register output places it; on an and output it is W1320.
    v('o')->set_attribute(fixed_ff, Text("R7C3"), 0);
    QDF_gate* ff = q->make_dsrff(v('a'), v('b'), q->gnd, q->gnd, v('o'));
    EXPECT_EQ(ff->kind, Position_dsrff);
    EXPECT_EQ(ff->location, "R7C3");
    Warning_count = 0;
    q->make_and(v('a'), 0, v('b'), 0, v('o'), 0);
    EXPECT_EQ(Warning_count, 1);
    Opt_fn = 1;
    q->make_and(v('a'), 0, v('c'), 0, v('o'), 0);
    QDF_gate* ff2 = q->make_dsrff(v('a'), v('c'), q->gnd, q->gnd, v('o'));
    EXPECT_EQ(Warning_count, 1);
    EXPECT_EQ(ff2->location, "");
    Warning_count = 0;
}

TEST_F(Network, AliasCyclesAndUnneededNets) {
    Variable_symbol *a = v('a'), *b = v('b');
    QDF_gate* g = q->make_and(v('c'), 0, a, 0, v('d'), 0);  // a feeds g
    q->alias(a, b);
    q->alias(b, a);
    const int nets = q->net_count;
    q->merge_aliased_nets();
    EXPECT_EQ(q->net_count, nets - 1);
    EXPECT_EQ(q->existing_net(b)->alias, nullptr);
    EXPECT_EQ(q->existing_net(b)->connection_count(), 1);
    EXPECT_EQ(q->existing_net(b)->connections[0].gate, g);

    // d drives nothing: removed, with the message under -yv only; a pack
    // gate's q output keeps its net.
    QDF_gate* kept = q->make_and(v('c'), 0, v('e'), 0, v('f'), 1);
    kept->pack = 1;
    q->add_gate(kept, 1);
    Temp_dir dir;
    Report_file.open(dir.file("t.rpt"));
    Opt_yv = 1;
    q->remove_unneeded_nets();
    Report_file.close();
    EXPECT_EQ(Read_file(dir.file("t.rpt")), "Removing un-needed node d\n");
    EXPECT_EQ(q->existing_net(v('d'))->alive, 0);
    EXPECT_EQ(q->existing_net(v('f'))->alive, 1);
    EXPECT_EQ(q->existing_net(v('c'))->alive, 1);
}

TEST(Network_messages, MessageFileHasTheTexts) {
    std::vector<std::string> problems = Msg_file_problems(Msg_file_path());
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(Qdf_E1328.registered());
}

namespace {

// Component instances: the design's instances enter as gates of their
// components, with the instance's synthesis attributes.
struct Instances : Network {
    void SetUp() override {
        // The synthesis attribute names come from devices.dat.
        Use_staged_installation();
        Network::SetUp();
    }
    void TearDown() override {
        for (Port_map* m : made) m->release();
        made.clear();
        Network::TearDown();
        Leave_staged_installation();
    }
    std::vector<Port_map*> made;
    // An instance of the cell's component with positional actuals.
    Port_map* instance(const char* label, Qdf_cell cell, std::vector<Variable_symbol*> actuals) {
        Tree_node_list* list = new Tree_node_list;
        for (Variable_symbol* a : actuals) list->append(Ref(a));
        Port_map* m = new Port_map(table.get(), Safe_strdup(label), Qdf_cell_component(table.get(), cell), list,
                                   nullptr, nullptr, 1, nullptr, nullptr);
        list->release();
        made.push_back(m);
        return m;
    }
    // The instance carries dont_touch = true.
    void dont_touch(Port_map* m) {
        Enumeration_type* boolean = Declare_enumeration(*table, "boolean", {"false", "true"});
        Vsymbol* attribute = table->add_symbol(New_symbol("dont_touch", Kind_attribute, boolean), 1);
        Variable_symbol* holder = signal("holder");
        holder->set_attribute(attribute, Ref(boolean->member(1)), 0);
        m->atts.collect_from(holder);
    }
};

}  // namespace

TEST_F(Instances, GatesOfInstancesWithSubstitutionPackAndPads) {
    Temp_dir dir;
    Report_file.open(dir.file("t.rpt"));
    Opt_fl_value = 1;
    // A register gate takes its output's name.
    q->instantiate(instance("ff1", Cell_dsrff, {v('a'), q->gnd, v('b'), v('c'), v('o')}), 0);
    // Two equal and gates: the second gives way; a dont_touch one stays.
    q->instantiate(instance("u1", Cell_and4i2, {v('a'), q->gnd, v('b'), q->gnd, v('e')}), 0);
    q->instantiate(instance("u2", Cell_and4i2, {v('a'), q->gnd, v('b'), q->gnd, v('f')}), 0);
    Port_map* kept = instance("u3", Cell_and4i2, {v('a'), q->gnd, v('b'), q->gnd, v('g')});
    dont_touch(kept);
    q->instantiate(kept, 0);
    // An input pad cell on a port, and one whose pad terminal is no port.
    Variable_symbol* p = signal("p", Kind_port);
    p->node_number = 5;
    q->instantiate(instance("i1", Cell_tgincell, {p, v('j'), v('k')}), 0);
    q->instantiate(instance("i2", Cell_tgincell, {v('m'), v('l'), v('n')}), 0);
    Report_file.close();
    Opt_fl_value = 0;

    // Every cell's output is "q": the and gates take their outputs' names too;
    // a pad terminal that is no port leaves the label.
    EXPECT_EQ(gate_lines(),
              (std::vector<std::string>{"O:dsrff a gnd b c o", "E:and4i2 a gnd b gnd e", "G:and4i2 a gnd b gnd g",
                                        "P_INPAD:tgincell p j k", "I2:tgincell m l n"}));
    EXPECT_EQ(q->gates[2]->pack, 1);
    EXPECT_EQ(q->representative(v('f')), v('e'));
    EXPECT_EQ(Read_file(dir.file("t.rpt")).substr(0, 42), "Substituting equivalent gate 'E' for 'F'.\n");
    EXPECT_EQ(q->pad_gate_of(p), q->gates[3]);
    EXPECT_EQ(q->pad_gate_of(v('k')), q->gates[3]);
    EXPECT_EQ(q->gates[3]->location, "IO5");
    EXPECT_EQ(q->inpad_count, 2);
    EXPECT_EQ(q->primitive_count, 3);
    EXPECT_EQ(Error_count, 1);  // E1334 for m
    // A port read through the instantiated pad: its iz signal.
    EXPECT_EQ(q->input_source(p), v('k'));
}

TEST_F(Instances, AnOutputToAPortGoesThroughAnOutputPad) {
    Variable_symbol* p = signal("p", Kind_port);
    q->instantiate(instance("ff1", Cell_dsrff, {v('a'), q->gnd, q->gnd, v('c'), p}), 0);
    std::vector<std::string> lines = gate_lines();
    EXPECT_EQ(lines, (std::vector<std::string>{"P_IOPAD:tgbicell vcc vcc p_OUT - p", "P:dsrff a gnd gnd c p_OUT"}));
}

TEST_F(Network, SmallEquationsByTheGoal) {
    struct Case {
        const char* cover;
        int speed, area;
    };
    const Case cases[] = {
        {"a b c d e f g", 1, 0},          // one term: up to 7 literals a side, 3 for area
        {"a b c", 1, 1},                  //
        {"a b c d e f g h", 0, 0},        //
        {"a b + c", 1, 1},                // three variables, two terms
        {"a b + c + a' c'", 1, 0},        // three variables, three terms
        {"a + b + c + d + e + f", 1, 0},  // single literals: 6 true ones (3 for area)
        {"a + b + c + d + e + f + g", 0, 0},
        {"a' + b' + c + d", 1, 1},
        {"a + b + c + d", 1, 0},
        {"a' + b' + c' + d' + e'", 1, 0},
        {"a b + c d", 0, 0},
    };
    for (const Case& c : cases) {
        Sum_of_cubes* s = sum(c.cover);
        QDF_net net(v('a'));
        EXPECT_EQ(net.is_small(), 0);
        net.equation = s;
        Opt_yg = 0;
        EXPECT_EQ(net.is_small(), c.speed) << c.cover;
        Opt_yg = 1;
        EXPECT_EQ(net.is_small(), c.area) << c.cover;
        Opt_yg = 0;
        s->release();
    }
}

namespace {

// Pad generation on small networks: the inputs are the ports and a, b; the
// function oracle compares, for every assignment, the value each live
// logic gate's input pin sees through the nets before and after the stage.
struct Pads : Network {
    using Pin_values = std::map<std::pair<QDF_gate*, int>, std::vector<int>>;
    std::vector<Variable_symbol*> inputs;
    int made = 0;

    Variable_symbol* port(const char* name, const char* pins = nullptr) {
        Variable_symbol* p = signal(name, Kind_port);
        if (pins) p->set_pin_numbers(pins);
        inputs.push_back(p);
        return q->input_source(p);
    }
    Variable_symbol* out() { return signal("o" + std::to_string(made++)); }
    void clocks(Variable_symbol* x, int n) {
        for (int i = 0; i < n; ++i) q->make_dsrff(v('a'), x, q->gnd, q->gnd, out());
    }
    void others(Variable_symbol* x, int n) {
        for (int i = 0; i < n; ++i) q->make_and(x, 0, v('b'), 0, out(), 0);
    }
    // An integer attribute of the port.
    void set_int(Variable_symbol* s, const char* attribute, int value) {
        Vsymbol* integer = table->integer_type;
        if (!integer)
            table->integer_type = integer =
                table->add_symbol(New_symbol("integer", Kind_type, nullptr, Code_integer), 1);
        Vsymbol* a = table->find_of_kind(attribute, Kind_attribute);
        if (!a) a = table->add_symbol(New_symbol(attribute, Kind_attribute, integer), 1);
        s->set_attribute(a, Int(value), 0);
    }
    Pin_values pin_values() {
        index_network();
        std::vector<Variable_symbol*> all = inputs;
        all.push_back(v('a'));
        all.push_back(v('b'));
        Pin_values result;
        for (QDF_gate* g : q->gates) {
            if (!g->alive || Is_pad_position(g->kind)) continue;
            for (int i = 0; i < g->pin_count(); ++i) {
                auto at = pin_nets.find({g, i});
                if (!g->is_input(i) || at == pin_nets.end()) continue;
                std::vector<int>& values = result[{g, i}];
                for (unsigned bits = 0; bits < (1u << all.size()); ++bits) {
                    Values in;
                    for (size_t k = 0; k < all.size(); ++k) in[all[k]] = (bits >> k) & 1;
                    std::map<QDF_net*, int> memo;
                    values.push_back(value_by_nets(at->second->signal, in, memo));
                }
            }
        }
        return result;
    }
    // The stage with its report; the function of every pin still read is kept.
    // (An inverter whose loads were exchanged reads the other polarity.)
    std::string run(QDF_gate* turned = nullptr) {
        q->merge_aliased_nets();
        q->remove_unneeded_nets();
        Pin_values before = pin_values();
        Temp_dir dir;
        Report_file.open(dir.file("t.rpt"));
        q->generate_pads_and_buffers();
        Report_file.close();
        Pin_values after = pin_values();
        // Gates the stage makes (buffers, copies) read what the old ones did.
        for (auto& [pin, values] : before) {
            if (pin.first == turned || !pin.first->alive) continue;
            auto at = after.find(pin);
            EXPECT_TRUE(at != after.end()) << pin.first->name << " pin " << pin.second << " lost its net";
            if (at != after.end()) {
                EXPECT_EQ(at->second, values) << pin.first->name << " pin " << pin.second;
            }
        }
        return Read_file(dir.file("t.rpt"));
    }
    QDF_gate* gate(const std::string& name) {
        for (QDF_gate* g : q->gates)
            if (g->name == name) return g;
        return nullptr;
    }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(Pads, StatisticsCountLoadsByPinAndKeepOnlyCandidates) {
    Variable_symbol* x = port("p");
    clocks(x, 3);
    q->make_dsrff(v('a'), v('b'), x, q->gnd, out());  // a reset
    q->make_dsrff(x, v('b'), q->gnd, q->gnd, out());  // a data pin
    q->make_and(x, 0, x, 0, out(), 0);                // two pins of one gate
    // w has two drivers; big feeds 14 pins, mid 13 (max_load 13).
    Variable_symbol *w = signal("w"), *big = signal("big"), *mid = signal("mid");
    q->make_and(v('a'), 0, v('b'), 0, w, 0);
    q->make_and(v('a'), 0, v('b'), 1, w, 0);
    others(w, 14);
    q->make_and(v('a'), 1, v('b'), 0, big, 0);
    others(big, 14);
    q->make_and(v('a'), 1, v('b'), 1, mid, 0);
    others(mid, 13);

    Opt_yp = 0;
    Opt_yb = 0;
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(q->net_stats.empty());

    Opt_yb = 1;
    std::string report;
    std::string messages = Messages_of([&] { report = run(); });
    EXPECT_EQ(report.substr(0, 268),
              "\nMax resources.\n\n    Express Wires = 4\n    Clock PADS    = 2\n    Input PADS    = 1\n"
              "\nCritical resources used by design before PAD generation.\n\n    Express Wires = 0\n"
              "    Clock PADS    = 0\n    Input PADS    = 0\n\n" +
                  std::string(58, '-') + "\n")
        << report;
    EXPECT_TRUE(Has(report, "Begin PAD Generation.\n" + std::string(58, '-') + "\n")) << report;
    EXPECT_TRUE(Has(report,
                    "\nInput/Clock PAD resources unused\n\n"
                    "    Express Wires = 4\n    Clock PADS    = 2\n    Input PADS    = 1\n\n" +
                        std::string(58, '-') + "\nBegin Buffer Generation.\n"))
        << report;
    // a and b feed logic and nothing drives them.
    EXPECT_TRUE(Has(messages, "(W1357)")) << messages;

    QDF_netstat* s = q->stat_of(x);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clock_loads, 3);
    EXPECT_EQ(s->set_reset_loads, 1);
    EXPECT_EQ(s->other_loads, 3);
    EXPECT_EQ(s->data_load, 1);
    EXPECT_EQ(s->source, q->existing_net(inputs[0]));
    ASSERT_NE(s->driver, nullptr);
    EXPECT_EQ(s->driver->kind, Position_bidirectional_pad);
    ASSERT_EQ(s->loads.size(), 6u);
    EXPECT_EQ(s->loads.back().count, 2);
    EXPECT_EQ(s->loads[4].data, 1);
    EXPECT_EQ(q->stat_of(w), nullptr);
    ASSERT_NE(q->stat_of(big), nullptr);
    EXPECT_EQ(q->stat_of(big)->total(), 14);
    EXPECT_EQ(q->stat_of(mid), nullptr);
    EXPECT_EQ(gate("P_IOPAD")->alive, 1);  // -yp: no pads
}

TEST_F(Pads, PortOnAClockPinGetsAClockPad) {
    for (int extra : {0, 5}) {
        fresh();
        inputs.clear();
        Variable_symbol* x = port("p", "c1");
        clocks(x, 20);
        others(x, extra);
        std::string report = run();
        const std::string head =
            "Created CLKPAD for signal 'p'\n"
            "    Above signal drives 20 Clocks,  0 Set/Resets. Total = 20\n";
        if (extra == 0) {
            EXPECT_TRUE(Has(report, head + "\n")) << report;
            EXPECT_EQ(q->express_wires_used, 0);
        } else {
            EXPECT_TRUE(Has(report, head + "    And   5 other inputs (active high).\n"
                                           "    Above signal consumed 1 express wire\n"))
                << report;
            EXPECT_EQ(q->express_wires_used, 1);
            EXPECT_NE(table->lookup("p_IZ"), nullptr);
        }
        QDF_gate* pad = gate("P_CKPAD");
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->location, "c1");
        EXPECT_EQ(q->ckpad_count, 1);
        EXPECT_EQ(gate("P_IOPAD")->alive, 0);
    }
}

TEST_F(Pads, AutomaticHighDrivePadFromMaxLoadOn) {
    for (int loads : {12, 13}) {
        fresh();
        inputs.clear();
        others(port("p"), loads);
        std::string report = run();
        if (loads == 12) {
            EXPECT_FALSE(Has(report, "Created")) << report;
            continue;
        }
        EXPECT_TRUE(Has(report,
                        "Created HD1PAD  for signal 'p'\n"
                        "    Above signal drives  0 Clocks,  0 Set/Resets, 13 other inputs. Total = 13\n"))
            << report;
        ASSERT_NE(gate("P_INPAD"), nullptr);
        EXPECT_EQ(q->inpad_count, 1);
        EXPECT_EQ(q->express_wires_used, 1);
        EXPECT_EQ(gate("P_IOPAD")->alive, 0);
    }
}

TEST_F(Pads, ClockPadTakesOverTheInvertedLoads) {
    // 20 clocks on p and 15 gates reading its complement through the
    // recorded inverter: the pad's ini output feeds those, the inverter goes.
    Variable_symbol* x = port("p");
    clocks(x, 20);
    Variable_symbol* t = signal("t");
    q->make_inverter(t, x, 1);
    others(t, 15);
    const int gates = q->gate_count;
    std::string report = run();
    EXPECT_TRUE(Has(report,
                    "Created CLKPAD for signal 'p'\n"
                    "    Above signal drives 20 Clocks,  0 Set/Resets. Total = 20\n"
                    "    And  15 other inputs (active low).\n"
                    "    Above signal consumed 1 express wire\n"))
        << report;
    EXPECT_EQ(q->stat_of(x)->linked->done, 1);
    EXPECT_EQ(gate("T")->alive, 0);
    // the clock pad in, the inverter and the bidirectional pad out.
    EXPECT_EQ(q->gate_count, gates - 1);
}

TEST_F(Pads, ForcedPadsByAttribute) {
    Variable_symbol* x = port("p");
    clocks(x, 2);
    others(x, 3);
    set_int(inputs[0], "pad_gen", 2);
    std::string report = run();
    EXPECT_TRUE(Has(report,
                    "Created CLKPAD for signal 'p'\n"
                    "    Above signal drives  2 Clocks,  0 Set/Resets. Total =  2\n"
                    "    And   3 other inputs (active high).\n"))
        << report;

    // Several high-drive pads asked for on a die of the second library: one.
    fresh();
    inputs.clear();
    delete q;
    q = new QDF(map_, {"c1", "c2"}, {"h1"}, 4, 1);
    others(port("r"), 4);
    set_int(inputs[0], "pad_gen", 5);
    std::string messages = Messages_of([&] { report = run(); });
    EXPECT_TRUE(Has(messages, "(W1367)")) << messages;
    EXPECT_TRUE(Has(report, "Created HD1PAD  for signal 'r'\n")) << report;
    EXPECT_EQ(q->inpad_count, 1);
}

TEST_F(Pads, HighDrivePadOnTheInvertedSideExchangesLoads) {
    // p feeds one gate and the recorded inverter; the inverter feeds 14:
    // the pad's ini output takes the 14, the inverter turns it back for the one.
    Variable_symbol* x = port("p");
    others(x, 1);
    Variable_symbol* t = signal("t");
    q->make_inverter(t, x, 1);
    others(t, 14);
    std::string report = run(gate("T"));
    // The 14 and the inverter's input.
    EXPECT_TRUE(Has(report,
                    "Created HD1PADi for signal 'p'\n"
                    "    Above signal drives  0 Clocks,  0 Set/Resets, 15 other inputs. Total = 15\n"))
        << report;
    QDF_gate* pad = gate("P_INPAD");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->pin("ini"), q->stat_of(x)->net->signal);
    EXPECT_EQ(pad->pin("iz"), nullptr);
    EXPECT_EQ(gate("T")->alive, 1);
}

TEST_F(Pads, PortOnSeveralDedicatedPins) {
    // c1 takes the clock pad, h1 an input pad on the same iz signal.
    Variable_symbol* x = port("p", "c1,h1");
    clocks(x, 20);
    others(x, 3);
    std::string report = run();
    EXPECT_TRUE(Has(report, "Created CLKPAD for signal 'p'\n")) << report;
    QDF_gate *ck = gate("P_CKPAD"), *hd = gate("P_HD1");
    ASSERT_NE(ck, nullptr);
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(ck->location, "c1");
    EXPECT_EQ(hd->location, "h1");
    EXPECT_EQ(hd->pin("iz"), ck->pin("iz"));
    EXPECT_EQ(q->express_wires_used, 1);

    // A port on several pins whose input feeds nothing has no statistic.
    fresh();
    inputs.clear();
    port("r", "c2,h1");
    EXPECT_FATAL(q->generate_pads_and_buffers(), "\\(E1355\\).*'r'.*'c2,h1'");
}

TEST_F(Pads, ForcedPadsThatCannotBeMadeAndSeveralHighDrivePads) {
    struct Case {
        const char* what;
        int pad_gen, ports, clock_loads, express_wires, enabled;
        const char *message, *report;
        int inpads, ckpads;
    };
    const Case cases[] = {
        {"clock pad on a pad that is not input-only", 2, 1, 3, 4, 1, "(W1340)", nullptr, 0, 0},
        {"high-drive pad on a pad that is not input-only", 3, 1, 0, 4, 1, "(W1343)", nullptr, 0, 0},
        {"three clock pads asked for, two clock pins", 2, 3, 3, 4, 0, "1342)", "Created CLKPAD", 0, 2},
        {"four high-drive pads asked for, three pads", 3, 4, 0, 4, 0, "(W1344)", "Created HD1PAD ", 1, 2},
        {"no express wire", 3, 1, 0, 0, 0, "(W1345)", nullptr, 0, 0},
        {"two high-drive pads", 4, 1, 0, 4, 0, "1347)", "Created HD2PAD  for signal 'p0'\n", 2, 0},
        {"four: a clock pad and three input pads", 6, 1, 0, 4, 0, "1347)", "Created HD4PAD  for signal 'p0'\n", 3, 1},
        // Pads on the clock pad's outputs take no further wire.
        {"four, one wire", 6, 1, 0, 1, 0, "(W1346)", "Created HD1PAD  for signal 'p0'\n", 0, 1},
    };
    for (const Case& c : cases) {
        fresh();
        inputs.clear();
        delete q;
        q = new QDF(map_, {"c1", "c2"}, {"h1"}, c.express_wires, 0);
        for (int i = 0; i < c.ports; ++i) {
            Variable_symbol* x = port(("p" + std::to_string(i)).c_str());
            clocks(x, c.clock_loads);
            others(x, 4);
            set_int(inputs.back(), "pad_gen", c.pad_gen);
            if (c.enabled) q->reconnect_pin(q->pad_gate_of(inputs.back()), Ie_pin_index, v('e'));
        }
        std::string report;
        std::string messages = Messages_of([&] { report = run(); });
        // Notes go to the report only.
        EXPECT_TRUE(Has(messages + report, c.message)) << c.what << "\n" << messages;
        if (c.report) {
            EXPECT_TRUE(Has(report, c.report)) << c.what << "\n" << report;
        } else {
            EXPECT_FALSE(Has(report, "Created")) << c.what << "\n" << report;
        }
        EXPECT_EQ(q->inpad_count, c.inpads) << c.what;
        EXPECT_EQ(q->ckpad_count, c.ckpads) << c.what;
        EXPECT_LE(q->express_wires_used, q->express_wires) << c.what;
    }
    // Four pins, none a usable clock pin.
    fresh();
    inputs.clear();
    others(port("r", "h1,h1,h1,h1"), 3);
    EXPECT_FATAL(q->generate_pads_and_buffers(), "\\(E1356\\).*'r'");
}

TEST_F(Pads, ClockPadWithBothPolaritiesTakesTwoExpressWires) {
    // 20 clocks and 14 other loads on p, 14 on its complement: above
    // max_load on both sides, so the pad drives both through express wires.
    // The inverter it replaces is no load of either side.
    Variable_symbol* x = port("p");
    clocks(x, 20);
    others(x, 14);
    Variable_symbol* t = signal("t");
    q->make_inverter(t, x, 1);
    others(t, 14);
    std::string report = run();
    EXPECT_TRUE(Has(report,
                    "Created CLKPAD for signal 'p'\n"
                    "    Above signal drives 20 Clocks,  0 Set/Resets. Total = 20\n"
                    "    And  14 other inputs (active high), 14 other inputs (active low).\n"
                    "    Above signal consumed 2 express wires\n"))
        << report;
    EXPECT_EQ(q->express_wires_used, 2);
    EXPECT_EQ(gate("T")->alive, 0);
    EXPECT_EQ(q->stat_of(x)->linked->done, 1);
}

namespace {

// Buffer generation, with the oracle of the pads (every pin of a logic
// gate still alive sits on a live net and sees the same values for all
// inputs: no load is lost or changes its function) and the load of every
// driven net against the limit.
struct Buffers : Pads {
    // The stage without the oracle, for logic that reads itself.
    std::string stage() {
        q->merge_aliased_nets();
        q->remove_unneeded_nets();
        Temp_dir dir;
        Report_file.open(dir.file("t.rpt"));
        q->generate_pads_and_buffers();
        Report_file.close();
        return Read_file(dir.file("t.rpt"));
    }
    // The largest load of a driven net (undriven inputs aside).
    int worst_load() {
        int worst = 0;
        for (QDF_net* n : q->nets) {
            if (!n || !n->alive || n->alias || n->signal == q->vcc || n->signal == q->gnd) continue;
            QDF_netstat s(n);
            s.update(q, 1);
            if (s.driver) worst = std::max(worst, s.total());
        }
        return worst;
    }
    int load_of(Variable_symbol* s) {
        QDF_netstat stat(q->existing_net(s)->representative());
        stat.update(q, 1);
        return stat.total();
    }
    // A driver that is neither small logic nor an inverter: x = a b'.
    Variable_symbol* plain(const char* name) {
        Variable_symbol* x = signal(name);
        q->make_and(v('a'), 0, v('b'), 1, x, 0);
        return x;
    }
    int count_gates(const std::string& prefix) {
        int n = 0;
        for (QDF_gate* g : q->gates)
            if (g->alive && g->name.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
};

}  // namespace

TEST_F(Buffers, MeasuresAndPickingOfLoadGroups) {
    QDF_netstat s(nullptr);
    std::vector<std::unique_ptr<QDF_gate>> owned;
    QDF_gate* g[6];
    for (int i = 0; i < 6; ++i) {
        owned.emplace_back(q->make_and(v('a'), 0, v('b'), 0, v('c'), 1));
        g[i] = owned.back().get();
    }
    port("p");
    g[4] = q->pad_gate_of(inputs[0]);  // a bidirectional pad's pins are data loads
    // (gate, count, data)
    s.loads = {{g[0], 3, 0}, {g[1], 5, 0}, {g[2], 5, 1}, {g[3], 9, 0}, {g[4], 1, 0}, {g[5], 0, 0}};
    struct Pick {
        int limit;
        int gate;
    };
    // The largest not above the limit, first on a tie; else the largest.
    for (Pick p : {Pick{5, 1}, Pick{4, 0}, Pick{0, 3}, Pick{100, 3}, Pick{-3, 3}}) {
        QDF_gatecount* e = s.pick_load_group(p.limit);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->gate, g[p.gate]) << p.limit;
    }
    EXPECT_EQ(s.self_loads(), 0);
    s.driver = g[3];
    EXPECT_EQ(s.self_loads(), 9);
    EXPECT_EQ(s.data_loads(), 6);
    s.driver = g[4];  // none for a pad driver
    EXPECT_EQ(s.data_loads(), 0);
    EXPECT_EQ(s.take_data_loads(), 0);
    s.driver = g[3];
    EXPECT_EQ(s.take_data_loads(), 6);
    EXPECT_EQ(s.data_loads(), 0);
    EXPECT_EQ(s.loads[2].count, 0);
    EXPECT_EQ(s.loads[4].count, 0);
    EXPECT_EQ(s.pick_load_group(5)->gate, g[1]);
    for (QDF_gatecount& e : s.loads) e.count = 0;
    EXPECT_EQ(s.pick_load_group(5), nullptr);

    const char* labels[] = {"*None*   ", "Normal   ", "Normal   ", "Split    ", "Duplicate", "Register ", "*None*   "};
    for (int k = 0; k <= 6; ++k) EXPECT_STREQ(Buffer_kind_name(k), labels[k]);
    EXPECT_STREQ(Buffer_kind_name(-1), "*None*   ");
}

TEST_F(Buffers, ThirtyLoadsGetABufferTreeByItsKind) {
    struct Case {
        int buffer_gen;
        const char* line;
        int buffers, driver_load;
    };
    const Case cases[] = {
        {1, "[max_load = 13, fanout = 30] Created 3 buffers [Normal   ] for 'x'\n", 3, 3},
        {2, "[max_load = 13, fanout = 30] Created 3 buffers [Normal   ] for 'x'\n", 3, 3},
        // Split: buffers of 13 until at most 13 stay; 4 and the 2 buffers.
        {3, "[max_load = 13, fanout = 30] Created 2 buffers [Split    ] for 'x'\n", 2, 6},
        {0, nullptr, 0, 30},
    };
    for (const Case& c : cases) {
        fresh();
        inputs.clear();
        Variable_symbol* x = plain("x");
        others(x, 30);
        set_int(x, "buffer_gen", c.buffer_gen);
        std::string report = run();
        if (c.line) {
            EXPECT_TRUE(Has(report, "Begin Buffer Generation.\n" + std::string(58, '-') + "\n" + c.line)) << report;
        } else {
            EXPECT_FALSE(Has(report, "Created")) << report;
        }
        EXPECT_EQ(count_gates("X_B"), c.buffers) << c.buffer_gen;
        EXPECT_EQ(load_of(x), c.driver_load) << c.buffer_gen;
        if (c.buffers) {
            EXPECT_LE(worst_load(), 13) << c.buffer_gen;
        }
        if (c.buffer_gen == 1) {
            for (const char* b : {"x_B0", "x_B1", "x_B2"})
                EXPECT_EQ(load_of(Cast_to<Variable_symbol>(table->lookup(b))), 10);
        }
    }
    // -yb: the loads stay.
    fresh();
    inputs.clear();
    others(plain("x"), 30);
    Opt_yb = 0;
    EXPECT_FALSE(Has(run(), "Created"));
    EXPECT_EQ(count_gates("X_B"), 0);
}

TEST_F(Buffers, RegisterDataLoadsStayOnALogicDriver) {
    // 20 logic loads and 3 register data pins: up to max_load / 2 data
    // loads stay on a logic driver, the rest go in 2 groups of 10; a port's
    // pad keeps none (pad generation off), 23 in groups of 12.
    for (int from_port : {0, 1}) {
        fresh();
        inputs.clear();
        Opt_yp = from_port ? 0 : 1;
        Variable_symbol* x = from_port ? port("p") : plain("x");
        others(x, 20);
        for (int i = 0; i < 3; ++i) q->make_dsrff(x, v('b'), q->gnd, q->gnd, out());
        std::string report = run();
        EXPECT_TRUE(Has(report, "fanout = 23] Created 2 buffers [Normal   ]")) << report;
        EXPECT_EQ(load_of(x), from_port ? 2 : 5);
        EXPECT_LE(worst_load(), 12);
    }
}

TEST_F(Buffers, TwoHundredLoadsGetASecondLevel) {
    Variable_symbol* x = plain("x");
    others(x, 200);
    std::string report = run();
    EXPECT_TRUE(Has(report,
                    "[max_load = 13, fanout = 200] Created 16 buffers [Normal   ] for 'x'\n"
                    "[max_load = 13, fanout = 16] Created 2 buffers [Normal   ] for 'x'\n"))
        << report;
    EXPECT_EQ(count_gates("X_B"), 18);
    ASSERT_NE(gate("X_B17"), nullptr);
    EXPECT_EQ(load_of(x), 2);
    EXPECT_LE(worst_load(), 13);
}

TEST_F(Buffers, MaxLoadOneIsNotBuffered) {
    Variable_symbol* x = plain("x");
    others(x, 5);
    set_int(x, "buffer_gen", 2);
    set_int(x, "max_load", 1);
    std::string report;
    std::string messages = Messages_of([&] { report = run(); });
    EXPECT_TRUE(Has(messages, "(W1359)")) << messages;
    EXPECT_FALSE(Has(report, "Created")) << report;
    EXPECT_EQ(load_of(x), 5);
}

TEST_F(Buffers, RecordedInverterIsCopiedWithoutSubstitution) {
    // With -fl, equal copies of the inverter must not replace each other.
    Opt_fl_value = 1;
    Variable_symbol* x = plain("x");
    Variable_symbol* t = signal("t");
    q->make_inverter(t, x, 1);
    others(t, 30);
    std::string report = run();
    EXPECT_TRUE(Has(report, "[max_load = 13, fanout = 30] Created 2 buffers [Duplicate] for 't'\n")) << report;
    ASSERT_NE(gate("T_B0"), nullptr);
    ASSERT_NE(gate("T_B1"), nullptr);
    EXPECT_EQ(gate("T_B1")->pin("a1i"), x);
    EXPECT_EQ(count_gates("T_B"), 2);
    EXPECT_LE(worst_load(), 13);
    EXPECT_EQ(load_of(t), 10);
    // x now feeds the inverter and its two copies.
    EXPECT_EQ(load_of(x), 3);
}

TEST_F(Buffers, SmallEquationIsBuiltAgain) {
    // c = a b' + a' b: small, so duplicated with buffer_gen 1, from the
    // equation; 20 loads at max_load 8 leave 6 on the net.
    Sum_of_cubes* s = sum("a b' + a' b");
    q->build_signal(v('c'), s, 0);
    others(v('c'), 20);
    set_int(v('c'), "max_load", 8);
    std::string report = run();
    EXPECT_TRUE(Has(report, "[max_load =  8, fanout = 20] Created 2 buffers [Duplicate] for 'c'\n")) << report;
    EXPECT_NE(table->lookup("c_B0"), nullptr);
    EXPECT_NE(table->lookup("c_B1"), nullptr);
    EXPECT_EQ(load_of(v('c')), 6);
    EXPECT_LE(worst_load(), 8);
    s->release();
}

TEST_F(Buffers, RegisterIsCopiedAfterItsDataSignal) {
    Variable_symbol* x = signal("x");
    q->make_dsrff(v('a'), v('b'), q->gnd, q->gnd, x);
    others(x, 20);
    set_int(x, "buffer_gen", 5);
    set_int(x, "max_load", 8);
    std::string report = run();
    EXPECT_TRUE(Has(report, "[max_load =  8, fanout = 20] Created 2 buffers [Register ] for 'x'\n")) << report;
    for (const char* name : {"A_B0", "A_B1"}) {
        QDF_gate* copy = gate(name);
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_EQ(copy->data_signal(), v('a'));
        EXPECT_EQ(copy->clock_signal(), v('b'));
        EXPECT_EQ(copy->reset_signal(), q->gnd);
        EXPECT_EQ(load_of(copy->pin("q")), 7);
    }
    EXPECT_EQ(load_of(x), 6);

    // Max_load 1: W1359 and nothing else; a register reading its own
    // output is left alone.
    for (int own : {0, 1}) {
        fresh();
        inputs.clear();
        x = signal("x");
        q->make_dsrff(own ? x : v('a'), v('b'), q->gnd, q->gnd, x);
        others(x, 20);
        set_int(x, "buffer_gen", 5);
        set_int(x, "max_load", own ? 8 : 1);
        std::string messages = Messages_of([&] { report = stage(); });
        EXPECT_EQ(Has(messages, "(W1359)"), own == 0) << messages;
        EXPECT_FALSE(Has(report, "Created")) << report;
        EXPECT_EQ(load_of(x), 20 + own);
    }
}

TEST_F(Buffers, CopyLoopsEndOnLogicReadingItself) {
    Cpu_limit limit(60);  // a loop that does not end stops the binary
    // Max_load 1 and a driver reading its own output: a copy would start
    // full, so none is made. Once from the gate (buffer_gen 4), once from a
    // small equation (buffer_gen 1).
    for (int from_equation : {0, 1}) {
        fresh();
        inputs.clear();
        Opt_ym = 1;
        Variable_symbol* x = v('c');
        Sum_of_cubes* s = nullptr;
        if (from_equation) {
            s = sum("c a + b");
            q->build_signal(x, s, 0);
        } else {
            q->make_and(x, 0, v('a'), 0, x, 0);
            set_int(x, "buffer_gen", 4);
        }
        others(x, 5);
        std::string report;
        Messages_of([&] { report = stage(); });
        EXPECT_FALSE(Has(report, "Created")) << report;
        EXPECT_EQ(q->stat_of(x)->done, 1);
        if (s) s->release();
    }
    // Max_load 3 with four inputs reading the net: the limit becomes 5.
    fresh();
    inputs.clear();
    Variable_symbol* x = v('c');
    QDF_gate* g = q->make_and(x, 0, x, 0, x, 1);
    g->pins[1] = g->pins[3] = x;  // a1i and a2i read it too
    q->add_gate(g, 1);
    others(x, 12);
    set_int(x, "buffer_gen", 4);
    set_int(x, "max_load", 3);
    std::string report;
    std::string messages = Messages_of([&] { report = stage(); });
    EXPECT_TRUE(Has(messages, "(W1358)")) << messages;
    // Each copy reads itself four times and takes one load, until 5 are left.
    EXPECT_TRUE(Has(report, "[max_load =  5, fanout = 16] Created 11 buffers [Duplicate] for 'c'\n")) << report;
}

namespace {

// Factor folding and OR-divisor inversion on equations by signal index: a
// to e are the inputs, f to p may be factors. The oracle: the function of
// every equation over the inputs, with the factors it reads expanded.
struct Factoring : Network {
    std::vector<Sum_of_cubes*> eq = std::vector<Sum_of_cubes*>(16, nullptr);
    void TearDown() override {
        for (Sum_of_cubes* s : eq)
            if (s) s->release();
        Network::TearDown();
    }
    void set(char c, const std::string& cover) {
        Sum_of_cubes*& at = eq[size_t(c - 'a')];
        if (at) at->release();
        at = sum(cover);
    }
    // "a b' + c": literals in index order, cubes in list order.
    std::string text_of(const Sum_of_cubes* s) {
        std::string out;
        for (int k = 0; k < s->cube_count(); ++k) {
            const Cubic_term* c = s->cube(k);
            if (k) out += " + ";
            std::string cube;
            for (int i = 0; i <= 40; ++i)
                if (c->positive.contains(i) || c->negative.contains(i))
                    cube += (cube.empty() ? "" : " ") + std::string(map_->variable_at(i)->name()) +
                            (c->negative.contains(i) ? "'" : "");
            out += cube;
        }
        return out;
    }
    std::string text(char c) { return text_of(eq[size_t(c - 'a')]); }
    int expanded(int index, unsigned inputs, int depth = 0) {
        if (index < 5 || !eq[size_t(index)] || depth > 20) return (inputs >> index) & 1;
        return Cover_value(eq[size_t(index)], [&](int k) { return expanded(k, inputs, depth + 1); });
    }
    std::vector<int> table_of(int index) {
        std::vector<int> out;
        for (unsigned bits = 0; bits < 32; ++bits) out.push_back(expanded(index, bits));
        return out;
    }
};

}  // namespace

TEST_F(Factoring, FoldingKeepsEveryFunction) {
    std::mt19937 rng(120);
    int folds = 0;
    for (int round = 0; round < 200; ++round) {
        for (int level : {1, 3}) {
            // Each of f to p reads only signals before it.
            std::uniform_int_distribution<int> form(0, 3), width(2, 3), coin(0, 1);
            for (int k = 5; k < 16; ++k) {
                std::uniform_int_distribution<int> var(0, k - 1);
                std::string cover;
                const int f = form(rng), cubes = f == 0 ? 1 : width(rng);
                for (int c = 0; c < cubes; ++c) {
                    if (c) cover += " + ";
                    const int literals = f == 0 || f == 3 ? width(rng) : 1;
                    for (int l = 0; l < literals; ++l) {
                        cover += char('a' + var(rng));
                        if (coin(rng)) cover += "'";
                        cover += " ";
                    }
                }
                set(char('a' + k), cover);
            }
            std::vector<std::vector<int>> before;
            for (int k = 5; k < 16; ++k) before.push_back(table_of(k));
            folds += Collapse_small_factors(map_, eq, level);
            for (int k = 5; k < 16; ++k) ASSERT_EQ(table_of(k), before[size_t(k - 5)]) << round << " " << char('a' + k);
        }
    }
    EXPECT_GT(folds, 400);
}

TEST_F(Factoring, FoldingLimitsAndPositions) {
    // y = x d with x = a b c: 2 + 3 positive literals exceed 4 up to level 2.
    set('f', "a b c");
    set('g', "f d");
    EXPECT_EQ(Collapse_small_factors(map_, eq, 2), 0);
    EXPECT_EQ(text('g'), "d f");
    EXPECT_EQ(Collapse_small_factors(map_, eq, 3), 1);
    EXPECT_EQ(text('g'), "a b c d");
    set('f', "a b");
    set('g', "f d");
    EXPECT_EQ(Collapse_small_factors(map_, eq, 1), 1);
    EXPECT_EQ(text('g'), "a b d");

    // A literal sum whose first literal folds into two cubes keeps the
    // position and looks at the new literal again: h = f + d with f = g + c
    // gives g + d + c (g, a product, does not fold into a sum).
    set('f', "g + c");
    set('g', "a b'");
    set('h', "f + d");
    EXPECT_EQ(Collapse_small_factors(map_, eq, 1), 1);
    EXPECT_EQ(text('h'), "g + d + c");
    // At level 3, f = g + d, g = h + c, h = a + b: f folds g, then h in g's
    // place (then the walk stops: 6 positive literals); then g folds h.
    set('f', "g + d");
    set('g', "h + c");
    set('h', "a + b");
    EXPECT_EQ(Collapse_small_factors(map_, eq, 3), 3);
    EXPECT_EQ(text('f'), "a + d + c + b");
    EXPECT_EQ(text('g'), "a + c + b");

    // A negated product becomes one cube per complemented literal.
    set('f', "a b'");
    set('h', "f' + d");
    eq[size_t('g' - 'a')]->release();
    eq[size_t('g' - 'a')] = nullptr;
    EXPECT_EQ(Collapse_small_factors(map_, eq, 1), 1);
    EXPECT_EQ(text('h'), "a' + d + b");

    // A factor marked synthesis-off stays.
    set('f', "a b");
    set('g', "f d");
    v('f')->flags |= Var_synthesis_off;
    EXPECT_EQ(Collapse_small_factors(map_, eq, 1), 0);
    v('f')->flags &= uint16_t(~Var_synthesis_off);
}

TEST_F(Factoring, FactorsThatReadEachOtherEnd) {
    Cpu_limit limit(60);  // a loop that does not end stops the binary
    // f = g a, g = f b: at level 3 each refolds the other within the limits.
    set('f', "g a");
    set('g', "f b");
    set('h', "f c");
    set('i', "j' c");
    set('j', "k + d");
    set('k', "j + e");
    Collapse_small_factors(map_, eq, 3);
    SUCCEED();
}

TEST_F(Factoring, OrDivisorsBecomeAndDivisors) {
    // Only the divisors named by the caller (this run's) are inverted; a
    // design's own signal named WFAC... keeps its equation.
    Variable_symbol* w = signal("WFAC1");
    Variable_symbol* own = signal("WFACTOR");
    const int wi = map_->get_index(w), oi = map_->get_index(own);
    eq.resize(size_t(std::max(wi, oi) + 1), nullptr);
    eq[size_t(wi)] = sum("a + b'");
    eq[size_t(oi)] = sum("a + c");
    Sum_of_cubes* user = sum("c d");
    user->cube(0)->positive.add(wi);
    user->cube(0)->negative.add(oi);
    set('f', "d");
    eq[size_t('f' - 'a')]->cube(0)->negative.add(wi);
    eq[size_t('g' - 'a')] = user;
    Sum_of_cubes* old = eq[size_t(wi)];
    std::vector<int> replaced = Invert_or_factors(map_, eq, {wi});
    ASSERT_EQ(replaced, std::vector<int>{wi});
    EXPECT_NE(eq[size_t(wi)], old);
    old->release();
    EXPECT_EQ(text_of(eq[size_t(wi)]), "a' b");
    EXPECT_TRUE(user->cube(0)->negative.contains(wi));
    EXPECT_FALSE(user->cube(0)->positive.contains(wi));
    EXPECT_TRUE(user->cube(0)->negative.contains(oi));
    EXPECT_TRUE(eq[size_t('f' - 'a')]->cube(0)->positive.contains(wi));
    EXPECT_EQ(eq[size_t(oi)]->cube_count(), 2);
    // No longer the OR of two literals, or not named so: nothing.
    EXPECT_TRUE(Invert_or_factors(map_, eq, {wi, 'f' - 'a'}).empty());
}

TEST_F(Factoring, BestCubeDivisionAndItsDivisors) {
    // f = a (b c + b d + c e + d e + c' d'): the cube a (worth 5) beats any
    // of two literals (4); the divisor is divided in turn in the same pass.
    set('f', "a b c + a b d + a c e + a d e + a c' d'");
    set('g', "a b c");
    const std::vector<int> f_before = table_of(5);
    std::vector<std::string> made;
    int stored = 0;
    Factor_best_cubes(
        eq, 1,
        [&](Sum_of_cubes*, int target) {
            made.push_back(map_->variable_at(target)->name());
            return map_->get_index(signal("D" + std::to_string(made.size())));
        },
        [&](int, Sum_of_cubes* old, Sum_of_cubes*) {
            old->release();
            ++stored;
        });
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(made[0], "f");
    EXPECT_EQ(made[1], "D1");
    EXPECT_EQ(stored, int(made.size()));
    EXPECT_EQ(text('f'), "a D1");
    EXPECT_EQ(table_of(5), f_before);
    // A single cube is not divided.
    EXPECT_EQ(text('g'), "a b c");
}
