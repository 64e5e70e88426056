// Unused logic removal, alias detection and RTL simplification on the
// synthesizer's tables, filled here the way equation recording leaves them.
// The oracle is exhaustive: the truth table of every port and of every
// remaining instance input over the inputs (input ports and instance
// outputs) is the same before and after each step.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/tests/design_test_util.h"
#include "design/tests/staged_installation.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/digraph.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_opt_tables.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/simplify_rtl.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

namespace {

// ---- truth tables ----

const int Max_inputs = 8;
// Bit m of the table is the value of a function at minterm m, and the input at position k has the
// value of bit k of m. Eight inputs give 2^8 = 256 minterms, hence four 64-bit words; raising
// Max_inputs means enlarging this array and the loops over 256 and 4 with it.
typedef std::array<uint64_t, 4> Table;  // 256 minterms

// The projection onto one input: bit m is set where bit `position` of m is 1. For position 0 the
// odd minterms are set, for position 1 minterms 2, 3, 6, 7 and so on. A position of 8 or more
// would give the constant 0, since no m below 256 has that bit.
Table Input_table(int position) {
    Table t{};
    for (int m = 0; m < 256; ++m)
        if ((m >> position) & 1) t[m / 64] |= uint64_t(1) << (m % 64);
    return t;
}
// The neutral element of And, from which a product is built up; a product without literals
// therefore stays the constant 1.
Table Ones() { return {~0ull, ~0ull, ~0ull, ~0ull}; }
Table And(Table a, const Table& b) {
    for (int i = 0; i < 4; ++i) a[i] &= b[i];
    return a;
}
Table Or(Table a, const Table& b) {
    for (int i = 0; i < 4; ++i) a[i] |= b[i];
    return a;
}
// Builds the XOR equations and also serves as the comparison of two snapshots: a set bit marks a
// minterm at which the two functions differ.
Table Xor(Table a, const Table& b) {
    for (int i = 0; i < 4; ++i) a[i] ^= b[i];
    return a;
}
Table Not(Table a) {
    for (auto& w : a) w = ~w;
    return a;
}

// The functions of a synthesizer's observable points.  Inputs keep their
// positions from one snapshot to the next (the same Inputs object).
struct Inputs {
    // Maps an input's name to its bit in the minterm number. Positions are given out in order of
    // first use and are not reassigned, so tables from two snapshots can be compared bit by bit.
    std::map<std::string, int> position;
    // Set between the two snapshots. A step that deletes the equation of a signal still being read
    // turns that signal into a free input, and with this flag set the second evaluator reports it
    // as an error instead of quietly giving it a position.
    int frozen = 0;  // no new input may appear
};

// Computes the functions of one state of the synthesizer by recursion from the observed points
// down to the inputs. Results are memoized and the driver map is built once, so an evaluator is
// valid only until the tables change: take a new one after each step, sharing the Inputs object.
// Problems gather in `error`, which the caller must check, because evaluation goes on with
// substitute values.
class Evaluator {
public:
    Evaluator(To_RTL* rtl, Inputs& inputs) : rtl(rtl), inputs(inputs) {
        // Instance outputs are collected first because of() treats them as free inputs. They are
        // named by label and formal, not by the signal, so a register output keeps its input
        // position when the signal it drives is renamed or replaced.
        for (int i = 0; i < rtl->signal_count(); ++i)
            if (Port_map* p = rtl->primitive_instance(i))
                each_port(p, [&](const std::string& key, int mode, int x) {
                    // Anything but a pure input counts as a driver here, while observe() takes
                    // anything but a pure output as read; an inout formal is thus on both sides.
                    if (mode != Mode_in && x >= 0) driven_by[x] = key;
                });
    }

    // Calls f with the key "label.formal", the formal's mode and the index of the actual's signal.
    // Ports that are unassociated or whose actual is not a signal are skipped, so they are neither
    // inputs nor observed points.
    template <class F>
    void each_port(Port_map* p, F f) {
        for (int k = 0; k < p->port_count(); ++k) {
            Variable_symbol* formal;
            Expr_node* actual;
            if (!p->get_port_assoc(k, &formal, &actual)) continue;
            Variable_symbol* x = Actual_signal(actual);
            if (!x) continue;
            f(std::string(p->label) + "." + formal->name(), formal->mode_token(), Signal_index(rtl->signal_map, x));
        }
    }

    Table input(const std::string& name) {
        auto found = inputs.position.find(name);
        if (found != inputs.position.end()) return Input_table(found->second);
        if (inputs.frozen) error += "new input " + name + "; ";
        int p = static_cast<int>(inputs.position.size());
        // The ninth input has no bit in the table. Falling back to position 0 keeps the evaluation
        // going, but the result is meaningless; the error text is what makes the test fail.
        if (p >= Max_inputs) {
            error += "too many inputs; ";
            p = 0;
        }
        inputs.position[name] = p;
        return Input_table(p);
    }

    // ORs the products of the sum. An empty sum is 0 and a cube without literals is 1, which are
    // the forms sop() builds for the constants. Deleted cubes leave null entries, which are
    // skipped.
    Table sum(const Sum_of_cubes* s) {
        Table r{};
        for (int i = 0; i < s->cube_count(); ++i) {
            const Cubic_term* c = s->cube(i);
            if (!c) continue;
            Table t = Ones();
            for (int m = c->positive.next_member(-1); m >= 0; m = c->positive.next_member(m)) t = And(t, of(m));
            for (int m = c->negative.next_member(-1); m >= 0; m = c->negative.next_member(m)) t = And(t, Not(of(m)));
            r = Or(r, t);
        }
        return r;
    }

    // The function of the signal with this index. The order of the cases matters: an input port or
    // an instance output is a free variable even if an equation exists, and a signal with no
    // usable equation becomes a free variable under its own name. The recursion goes through sum()
    // and ends at these variables.
    Table of(int index) {
        auto found = memo.find(index);
        if (found != memo.end()) return found->second;
        Variable_symbol* v = rtl->signal_at(index);
        std::string name = v && v->name() ? v->name() : "#" + std::to_string(index);
        // `active` holds the signals on the current recursion path, so meeting one again means a
        // combinational loop. Registers do not trigger this, because their outputs are inputs here
        // and their data pin is never followed.
        if (active.count(index)) {
            error += "cycle at " + name + "; ";
            return {};
        }
        active.insert(index);
        Table t{};
        Sum_of_cubes *left, *right;
        if (v && v->kind == Kind_port && v->mode_token() == Mode_in)
            t = input(name);
        else if (driven_by.count(index))
            t = input(driven_by[index]);
        else if (Sum_of_cubes* s = As_sum(rtl->equation(index)))
            t = sum(s);
        else if (Two_sums(rtl->equation(index), &left, &right))
            t = Xor(sum(left), sum(right));
        else
            t = input(name);
        active.erase(index);
        return memo[index] = t;
    }

    // Every port that is not an input, every instance input.
    std::map<std::string, Table> observe() {
        // Keys carry a "port " or "input " prefix, and expect_same_functions() relies on it: a
        // port must survive a step, while an instance input may vanish together with its instance.
        std::map<std::string, Table> out;
        for (int i = 0; i < rtl->signal_count(); ++i) {
            Variable_symbol* v = rtl->signal_at(i);
            if (v && v->kind == Kind_port && v->mode_token() != Mode_in) out[std::string("port ") + v->name()] = of(i);
            if (Port_map* p = rtl->primitive_instance(i))
                each_port(p, [&](const std::string& key, int mode, int x) {
                    if (mode != Mode_out && x >= 0) out["input " + key] = of(x);
                });
        }
        return out;
    }

    // Where no don't-care cover holds.
    Table care() {
        // ORs the covers attached to single signals and those of the design-wide list, then
        // complements. The result is one mask for all observed points: a minterm that is a
        // don't-care for one signal is left out of the comparison of every port.
        Table dc{};
        for (int i = 0; i < rtl->signal_count(); ++i)
            if (Sum_of_cubes* d = rtl->dont_care_set(i)) dc = Or(dc, sum(d));
        gslist_iterator<Dont_care> it(*rtl->dont_care_list);
        while (Dont_care* d = it.next()) dc = Or(dc, sum(static_cast<Sum_of_cubes*>(d->expression())));
        return Not(dc);
    }

    To_RTL* rtl;
    Inputs& inputs;
    // Signal index to the key of the instance output that drives it.
    std::map<int, std::string> driven_by;
    std::map<int, Table> memo;
    std::set<int> active;
    std::string error;
};

// ---- the fixture ----

struct Rtl_optimize : testing::Test {
    // The symbol table, design unit and synthesizer belong to the fixture and are replaced as a
    // set by make(); pointers to symbols taken before a make() are dangling after it.
    Symbol_table* table = nullptr;
    Vsymbol* integer = nullptr;
    Enumeration_type* bit = nullptr;
    Design_unit* unit = nullptr;
    To_RTL* rtl = nullptr;
    Temp_dir* dir = nullptr;
    Vsymbol *soft = nullptr, *no_factor = nullptr, *opt_level = nullptr, *polarity = nullptr;
    // The option values found at SetUp, in the order of the array there; TearDown lists the same
    // options in the same order to put them back.
    int saved[6] = {};

    void SetUp() override {
        Use_staged_installation();
        Register_vhsyn_statements();
        // detect_aliases() does nothing while this variable is set, so a value from the caller's
        // environment would defeat the alias tests.
        unsetenv("NOALIAS");
        int* options[] = {&Opt_level, &Opt_v_value, &Opt_fl_value, &Opt_yv, &Opt_xor_mode, &Opt_xor_n};
        for (int i = 0; i < 6; ++i) saved[i] = *options[i];
        dir = new Temp_dir("rtl_optimize");
    }
    void TearDown() override {
        // Must come before the temporary directory is deleted, since it closes the report file
        // that lies in it.
        forget();
        unsetenv("NOALIAS");
        Leave_staged_installation();
        int* options[] = {&Opt_level, &Opt_v_value, &Opt_fl_value, &Opt_yv, &Opt_xor_mode, &Opt_xor_n};
        for (int i = 0; i < 6; ++i) *options[i] = saved[i];
        delete dir;
    }
    // Ends the design of the test (or of one round of it).
    void forget() {
        // Closing a file that is not open sets the stream's fail bit; clear() removes it, so that
        // the next open and the writes after it work. This matters on the first make(), when no
        // report is open yet.
        Report_file.close();
        Report_file.clear();
        if (rtl) {
            // The architecture is reached only through the synthesizer, so its pointer is fetched
            // before the synthesizer is deleted. The order is synthesizer, architecture, unit,
            // table: each of them refers to things that are deleted later.
            Arch* arch = rtl->rtl_arch;
            delete rtl;
            delete arch;
        }
        rtl = nullptr;
        if (unit) unit->symbols = nullptr;  // the table is deleted below
        delete unit;
        unit = nullptr;
        delete table;
        table = nullptr;
        Reset_primitive_components();
        Error_count = 0;
        Warning_count = 0;
    }

    // The attributes a design library declares for synthesis; without soft
    // when `with_soft` is 0.
    void declare_attributes(int with_soft = 1) {
        if (with_soft) soft = table->add_symbol(New_symbol("soft", Kind_attribute, bit), 1);
        table->add_symbol(New_symbol("synthesis_off", Kind_attribute, bit), 1);
        no_factor = table->add_symbol(New_symbol("no_factor", Kind_attribute, bit), 1);
        opt_level = table->add_symbol(New_symbol("opt_level", Kind_attribute, integer), 1);
        // The literals' positions are used by the tests: member(0) is pl_pos, member(1) pl_keep
        // and member(2) pl_use.
        Enumeration_type* pol = Declare_enumeration(*table, "polarity_type", {"pl_pos", "pl_keep", "pl_use"});
        polarity = table->add_symbol(New_symbol("polarity", Kind_attribute, pol), 1);
    }
    // What rtlpkg declares: the positions of the primitives.
    void declare_rtlpkg() {
        Enumeration_type* type = nullptr;
        // The literals are entered in a scope of their own, which is then closed into a pair of
        // list marks; the enumeration type is built over that list. The type itself and the
        // attribute of the same name are added to the outer scope afterwards.
        table->open_scope(nullptr, nullptr);
        for (int i = 0; i < Atomic_position_count; ++i)
            table->add_symbol(New_object(Primitive_name_at(i), Kind_enum_literal, nullptr), 1);
        Mark_sym_list *open, *close;
        table->close_scope_as_list(open, close);
        type = new Enumeration_type(Safe_strdup("atomic_rtl"), open, close);
        table->add_symbol(type, 1);
        table->add_symbol(New_symbol("atomic_rtl", Kind_attribute, type), 1);
    }
    // A new synthesizer over a new table, with the default options and an
    // empty report.
    To_RTL* make(int with_soft = 1) {
        // Everything of the previous design goes first, so a test may call make() once per round.
        // Because the options are reset below, a test must set its own option values after make(),
        // not before.
        forget();
        Opt_level = 2;
        Opt_v_value = 10;
        Opt_fl_value = 0;
        Opt_yv = 0;
        Opt_xor_mode = 0;
        Report_file.open(dir->file("t.rpt"));
        table = new Symbol_table;
        integer = table->add_symbol(New_symbol("integer", Kind_type, nullptr, Code_integer));
        table->integer_type = integer;
        bit = Declare_enumeration(*table, "bit", {"'0'", "'1'"});
        bit->code = Code_bit;
        table->bit_type = bit;
        // The attributes and the primitive positions are declared before the unit and the
        // synthesizer are built over the table, so they are there from the synthesizer's
        // construction on.
        declare_attributes(with_soft);
        declare_rtlpkg();
        unit = new Design_unit(table, nullptr);
        rtl = New_To_RTL(unit, nullptr, 6, 0);
        rtl->rtl_arch = Arch::create_for_entity(unit, "r_t_l", nullptr);
        rtl->new_rtl_process();
        return rtl;
    }

    // A signal of the RTL; depth: its instance labels.
    Variable_symbol* signal(const std::string& name, int depth = 0) {
        // index_of() enters the variable into the signal map and yields its index, so the order of
        // declaration fixes the order of indices. Tests depend on it: ties between aliases and the
        // order of literals in Text() follow the index.
        Variable_symbol* v = table->declare_variable(Safe_strdup(name.c_str()), Kind_signal, bit, nullptr, 0, 1, 0);
        int i = rtl->index_of(v);
        // The depth table is indexed by signal and grows on demand; entries filled in on the way
        // get depth 0.
        if (rtl->depth.size() <= size_t(i)) rtl->depth.resize(size_t(i) + 1, 0);
        rtl->depth[size_t(i)] = depth;
        return v;
    }
    Variable_symbol* input(const std::string& name) { return port(name, Mode_in); }
    // A port; with a pin, it is bound to it (a fixed node number).
    Variable_symbol* port(const std::string& name, int mode, int pin = -1) {
        Variable_symbol* v = signal(name);
        v->kind = Kind_port;
        v->set_mode(mode);
        // Giving the port a node number is what the tests call a bound or pinned port. With the
        // default of -1 it stays unbound.
        if (pin >= 0) v->set_node_number(pin, 1);
        return v;
    }
    Variable_symbol* named(const std::string& name) {
        Variable_symbol* v = rtl->signal_map->find_by_name(name.c_str());
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    int index(const std::string& name) { return Signal_index(rtl->signal_map, named(name)); }

    // "a b' + c": products of signals by name, "0" and "1" the constants.
    Sum_of_cubes* sop(const std::string& text) {
        // Splits the text at '+' into products and each product at blanks into literals; a
        // trailing quote negates. "a b' + c" gives two cubes, {a}{b} as positive and negative sets
        // and {c}{}. The signals must have been declared already, and a new sum is returned on
        // each call, which the caller hands on.
        Sum_of_cubes* s = new Sum_of_cubes(rtl->signal_map, nullptr);
        std::istringstream terms(text);
        std::string term;
        while (std::getline(terms, term, '+')) {
            std::istringstream words(term);
            std::string w;
            Cubic_term* c = new Cubic_term;
            // `any` tells a blank product from the product "1": both have no literals, but "1"
            // must yield an empty cube, the constant 1, while a blank one is dropped. A "0"
            // anywhere drops the whole product, so the text "0" gives a sum without cubes.
            int zero = 0, any = 0;
            while (words >> w) {
                any = 1;
                if (w == "0") zero = 1;
                if (w == "0" || w == "1") continue;
                int neg = w.back() == '\'';
                if (neg) w.pop_back();
                (neg ? c->negative : c->positive).add(index(w));
            }
            if (zero || !any)
                delete c;
            else
                s->append_cube(c);
        }
        return s;
    }
    // The signal's equation, as recording makes it.
    void assign(const std::string& name, Expr_node* value) {
        rtl->add_equation(value, named(name), index(name), nullptr);
    }
    void eq(const std::string& name, const std::string& text) { assign(name, sop(text)); }
    void xor_equation(const std::string& name, const std::string& left, const std::string& right) {
        assign(name, new Binary_expr(Op_xor, sop(left), sop(right)));
    }
    void dont_care(const std::string& name, const std::string& text) { rtl->set_dont_care_set(index(name), sop(text)); }
    // A register of d on the clock, recorded under q as synthesis does.
    Port_map_vhsyn* dff(const std::string& label, const std::string& d, const std::string& clk, const std::string& q) {
        // The instance is recorded under the index of q, so primitive_instance(index(q)) finds the
        // register and has_logic(q) is true through it.
        Port_map_vhsyn* p =
            rtl->make_flipflop_instance(label.c_str(), new Var_expr(named(d), nullptr), nullptr, nullptr,
                                        new Var_expr(named(clk), nullptr), new Var_expr(named(q), nullptr));
        record_instance(p, index(q));
        return p;
    }
    // An instance under its own index; its outputs drive their signals.
    void record_instance(Port_map_vhsyn* p, int owner) {
        // The instance is held in two places, the architecture's statement list and the table of
        // primitive instances, hence the acquire() between the two.
        rtl->rtl_arch->add_statement(p);
        p->acquire();
        rtl->set_primitive_instance(owner, p);
        // Each output's signal gets both the instance and the index the instance is recorded
        // under. For a flip-flop the two indices are equal; for a cell with several outputs the
        // owner is an index of its own, made with index_of(nullptr), and the outputs point to it.
        for (int k = 0; k < p->port_count(); ++k) {
            Variable_symbol* formal;
            Expr_node* actual;
            if (!p->get_port_assoc(k, &formal, &actual) || formal->mode_token() == Mode_in) continue;
            int x = Signal_index(rtl->signal_map, Actual_signal(actual));
            if (x < 0) continue;
            rtl->set_instance_driver(x, p);
            rtl->set_driving_instance_index(x, owner);
        }
    }
    void set_attribute(const std::string& name, Vsymbol* attribute, Expr_node* value) {
        named(name)->set_attribute(attribute, value, 0);
    }

    std::string report() {
        // The file is read back through its name, so buffered text has to be flushed first. The
        // report accumulates over a test; it is emptied only by reopening the file.
        Report_file.flush();
        return Read_file(dir->file("t.rpt"));
    }
    // A sum as sop() reads it, the literals of a term in index order.
    static std::string Text(const Sum_of_cubes* s) {
        std::string text;
        for (int i = 0; i < s->cube_count(); ++i) {
            const Cubic_term* c = s->cube(i);
            if (!c) continue;
            std::string term;
            // The union puts both polarities into one index order, so the text does not depend on
            // how the cube was built: x declared before s gives "x s" even if it was written "s
            // x". A sum without cubes prints as "0" and an empty cube as "1".
            Set all;
            all.union_with(c->positive);
            all.union_with(c->negative);
            for (int m = all.next_member(-1); m >= 0; m = all.next_member(m)) {
                if (c->positive.contains(m))
                    term += std::string(term.empty() ? "" : " ") + s->table->variable_at(m)->name();
                if (c->negative.contains(m))
                    term += std::string(term.empty() ? "" : " ") + s->table->variable_at(m)->name() + "'";
            }
            text += (text.empty() ? "" : " + ") + (term.empty() ? std::string("1") : term);
        }
        return text.empty() ? "0" : text;
    }
    std::string cover_text(const std::string& name) {
        Expr_node* e = rtl->equation(index(name));
        Sum_of_cubes *left, *right;
        if (Sum_of_cubes* s = As_sum(e)) return Text(s);
        if (Two_sums(e, &left, &right)) return Text(left) + " xor " + Text(right);
        return e ? "other" : "none";
    }
    // Looks at the tables filed under the signal's own index. The output of a cell recorded under
    // another index has none of these, so such signals are checked with instance_driver() instead.
    int has_logic(const std::string& name) {
        int i = index(name);
        return rtl->assignment(i) || rtl->equation(i) || rtl->primitive_instance(i) || rtl->drivers_of(i);
    }
    int statements_in_process() { return static_cast<int>(rtl->rtl_process->body.length()); }
    // The count includes the RTL process itself, so a design without instances has one statement
    // here.
    int statements_in_arch() { return static_cast<int>(rtl->rtl_arch->statements->length()); }

    // The step keeps every observable function (where no don't-care holds).
    template <class Step>
    void expect_same_functions(Step step, const std::string& what) {
        // Takes the truth tables, runs the step and compares. The don't-care mask is taken before
        // the step, because the step may rewrite or drop covers. A port that disappears is a
        // failure, an instance input that disappears is not, and points that exist only afterwards
        // are not compared.
        Inputs inputs;
        Evaluator before(rtl, inputs);
        std::map<std::string, Table> old = before.observe();
        Table care = before.care();
        // A design that cannot be evaluated, for instance one with a loop, ends the check here
        // without running the step.
        ASSERT_EQ(before.error, "") << what;
        step();
        inputs.frozen = 1;
        Evaluator after(rtl, inputs);
        std::map<std::string, Table> now = after.observe();
        EXPECT_EQ(after.error, "") << what << "\n" << report();
        for (const auto& [key, table] : old) {
            auto found = now.find(key);
            if (found == now.end()) {
                EXPECT_EQ(key.rfind("input ", 0), 0u) << what << ": " << key << " is gone";
                continue;
            }
            // The XOR marks the minterms where old and new differ, and the AND keeps those that
            // matter. If the functions differ only at minterm 5 and a don't-care cover includes
            // it, the result is all zero and the step passes.
            EXPECT_EQ(And(Xor(table, found->second), care), Table{}) << what << ": " << key << "\n" << report();
        }
    }
};

// ---- unused logic ----

TEST_F(Rtl_optimize, UnusedLogicGoesUserNamesListedSynthesizedNamesOnlyVerbose) {
    make();
    input("a");
    input("b");
    port("y", Mode_out, 3);
    signal("t");
    signal("tmp1");
    signal("CUBEtmp0");
    signal("CUBEtmp1");
    signal("x_DIV1");
    eq("t", "a b");
    eq("y", "t + a'");
    eq("tmp1", "a + b");     // unread user signal
    eq("CUBEtmp0", "a b'");  // unread synthesized signals, one reading another
    eq("CUBEtmp1", "CUBEtmp0 b");
    // x_DIV1 reads CUBEtmp1 and tmp1 but nothing reads x_DIV1. The whole chain must go, so use has
    // to be traced back from the ports; asking only whether a signal has some reader would keep
    // three of the four.
    eq("x_DIV1", "CUBEtmp1 + tmp1");
    for (int verbose : {1, 0}) {
        SCOPED_TRACE(verbose);
        Opt_yv = verbose;
        if (!verbose) {
            // Again, quiet: the synthesized names are deleted but not listed.
            eq("tmp1", "a + b");
            eq("CUBEtmp0", "a b'");
            eq("CUBEtmp1", "CUBEtmp0 b");
            eq("x_DIV1", "CUBEtmp1");
            // Reopening empties the file, so the exact comparison below sees the text of this
            // round only.
            Report_file.close();
            Report_file.open(dir->file("t.rpt"));
        }
        expect_same_functions([&] { rtl->remove_unused_logic(); }, "unused logic");
        std::string dashes(58, '-');
        // Both rounds have the same totals, one user name and three synthesized ones; only the
        // list of synthesized names depends on Opt_yv.
        std::string expected = "\n" + dashes + "\nDetecting unused logic.\n" + dashes + "\n    User names\n\ttmp1\n\n" +
                               (verbose ? "    Synthesized names\n\tCUBEtmp0\n\tCUBEtmp1\n\tx_DIV1\n" : "") +
                               "\nDeleted 1 User equation or component.\nDeleted 3 Synthesized equations/components.\n";
        EXPECT_EQ(report(), expected);
        for (const char* gone : {"tmp1", "CUBEtmp0", "CUBEtmp1", "x_DIV1"}) EXPECT_FALSE(has_logic(gone)) << gone;
        EXPECT_TRUE(has_logic("t"));
        EXPECT_TRUE(has_logic("y"));
        // What remains are the assignments of t and y.
        EXPECT_EQ(statements_in_process(), 2);
    }
}

TEST_F(Rtl_optimize, WithoutPortsEverythingGoesAndADontCareUseKeepsNothing) {
    make();
    signal("a");
    signal("b");
    signal("c");
    signal("q");
    signal("ck");
    eq("a", "b + c");
    eq("b", "c'");
    dff("ff", "a", "ck", "q");
    // There is no port from which use could start, so the register and the equation feeding it go
    // too: a, b and q make the three deletions reported.
    rtl->remove_unused_logic();
    for (const char* gone : {"a", "b", "q"}) EXPECT_FALSE(has_logic(gone)) << gone;
    EXPECT_EQ(statements_in_process(), 0);
    EXPECT_EQ(statements_in_arch(), 1);  // the process alone
    EXPECT_NE(report().find("Deleted 3 User equations/components.\nDeleted 0 Synthesized equations/components.\n"),
              std::string::npos)
        << report();
}

TEST_F(Rtl_optimize, ReachabilityThroughInstancesAndDontCares) {
    make();
    input("a");
    input("b");
    input("ck");
    port("y", Mode_out, 2);
    port("z", Mode_inout);
    signal("s");
    signal("onlydc");
    signal("q");
    signal("d");
    signal("m");
    signal("oz");
    signal("nz");
    signal("unread");
    eq("onlydc", "a b");
    eq("s", "a + b");
    // Evaluating s never needs onlydc, and no equation or instance reads it, so it is expected to
    // be deleted although the cover still names it.
    dont_care("s", "onlydc");  // a use through a don't-care cover alone
    eq("d", "s b'");
    dff("ff", "d", "ck", "q");
    // A mux cell with two outputs: only oz is read, the cell stays whole.
    Variable_symbol* ins[12] = {named("a"), named("b"), named("q"), named("a"), named("b"),  named("q"),
                                named("a"), named("b"), named("q"), named("a"), named("oz"), named("nz")};
    // The last two entries of the array are the outputs, oz and nz. The chain that keeps the rest
    // alive is y, oz, the cell, q, the flip-flop, d and s; the cell is kept as a unit, so nz keeps
    // its driver even though its only reader, m, is deleted.
    Port_map_vhsyn* cell = rtl->make_mux_cell_instance("mx", ins);
    record_instance(cell, rtl->index_of(nullptr));
    eq("y", "oz q");
    eq("z", "a");
    eq("m", "nz");  // unread reader of the second output
    eq("unread", "m");
    rtl->remove_unused_logic();
    EXPECT_FALSE(has_logic("onlydc"));
    EXPECT_FALSE(has_logic("m"));
    EXPECT_FALSE(has_logic("unread"));
    for (const char* kept : {"s", "d", "q", "y", "z"}) EXPECT_TRUE(has_logic(kept)) << kept;
    EXPECT_EQ(rtl->instance_driver(index("oz")), cell);
    EXPECT_EQ(rtl->instance_driver(index("nz")), cell);
    EXPECT_NE(report().find("Deleted 3 User equations/components.\n"), std::string::npos) << report();
}

TEST_F(Rtl_optimize, TheInstancesOfADriverRecordStay) {
    make();
    input("a");
    input("ck");
    port("y", Mode_out, 1);
    auto* record = new Multi_drivers;
    for (const char* label : {"f1", "f2"}) {
        Port_map_vhsyn* p =
            rtl->make_flipflop_instance(label, new Var_expr(named("a"), nullptr), nullptr, nullptr,
                                        new Var_expr(named("ck"), nullptr), new Var_expr(named("y"), nullptr));
        record_instance(p, rtl->index_of(nullptr));
        record->add_instance(p);
    }
    // record_instance() entered the second flip-flop as the single driver of y. Clearing that
    // leaves the driver record as the only link from y to the two instances, which is the path
    // under test.
    rtl->set_instance_driver(index("y"), nullptr);
    // The table of driver records is indexed by signal and must reach the index of y before it is
    // written.
    rtl->drivers.resize(size_t(rtl->signal_count()), nullptr);
    rtl->drivers[size_t(index("y"))] = record;
    rtl->remove_unused_logic();
    EXPECT_EQ(statements_in_arch(), 3);  // the process and both instances
    EXPECT_EQ(report().find("Deleted"), std::string::npos) << report();
}

// ---- aliases ----

TEST_F(Rtl_optimize, NoaliasLeavesEverything) {
    make();
    input("x");
    port("y", Mode_out, 1);
    signal("a");
    signal("b");
    // a and b have the same equation and are both plain wires to x, so without NOALIAS they would
    // be merged. TearDown unsets the variable again for the tests that follow.
    eq("a", "x");
    eq("b", "x");
    eq("y", "a b");
    setenv("NOALIAS", "", 1);
    rtl->detect_aliases();
    EXPECT_EQ(report(), "");
    EXPECT_EQ(cover_text("b"), "x");
    EXPECT_EQ(cover_text("y"), "a b");
}

TEST_F(Rtl_optimize, EqualEquationsMergeAndConstantPortsStayApart) {
    make();
    input("x");
    input("w");
    port("y", Mode_out, 1);
    port("p", Mode_out, 4);
    signal("a");
    signal("b");
    signal("t");
    signal("nf");
    eq("a", "x w'");
    eq("b", "x w'");
    eq("nf", "x w'");
    // member(1) is the literal '1'. The attribute keeps nf out of the merge although its equation
    // equals those of a and b.
    set_attribute("nf", no_factor, new Var_expr(bit->member(1), nullptr));
    // p and t are both the constant 1. They are equal as functions but must not be aliased to each
    // other, as the missing "Aliasing t" line checks.
    eq("p", "1");
    eq("t", "1");
    eq("y", "b t + nf");
    Opt_yv = 1;
    expect_same_functions([&] { rtl->detect_aliases(); }, "aliases");
    std::string r = report();
    std::string dashes(54, '-');
    EXPECT_EQ(r.rfind("\n" + dashes + "\nAlias Detection\n" + dashes + "\n", 0), 0u) << r;
    EXPECT_NE(r.find("Aliasing b to a\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("Aliasing t"), std::string::npos) << r;
    EXPECT_EQ(r.find("Aliasing nf"), std::string::npos) << r;
    // b = a is a wire then: b goes, its readers read a.
    EXPECT_NE(
        r.find("Removing Lhs of wire b[" + std::to_string(index("b")) + "] = a[" + std::to_string(index("a")) + "]\n"),
        std::string::npos)
        << r;
    EXPECT_FALSE(has_logic("b"));
    EXPECT_EQ(cover_text("y"), "a t + nf");
    EXPECT_EQ(cover_text("p"), "1");
    EXPECT_EQ(cover_text("t"), "1");
    // Merging b into a turns b's equation into the wire b = a, which is then removed as a wire. It
    // is counted there, which is why the count of equations is 0.
    EXPECT_NE(r.find("\n" + dashes + "\nAliased 0 equations, 1 wires.\n" + dashes + "\n"), std::string::npos) << r;
}

TEST_F(Rtl_optimize, WiresGoByDepthThenIndexAndProtectedSidesStay) {
    make();
    input("x");
    port("p", Mode_out, 5);
    port("o", Mode_out, 6);
    signal("s", 0);
    signal("t", 1);
    signal("q");
    signal("u1", 2);
    signal("u2", 2);
    signal("fixed");
    signal("off");
    eq("s", "x'");
    eq("t", "s");  // t is deeper: t goes
    eq("q", "t x");
    eq("u2", "q");  // equal depths: the lower index (u1) survives
    eq("u1", "u2 + x");
    eq("o", "u1");  // output port = internal: the internal goes, o takes its equation
    named("fixed")->set_node_number(9, 1);
    eq("fixed", "x");
    eq("p", "fixed");  // two protected sides: nothing happens
    named("off")->set_synthesis_off(1);
    eq("off", "o");
    expect_same_functions([&] { rtl->detect_aliases(); }, "wires");
    EXPECT_FALSE(has_logic("t"));
    // q was written as "t x"; with t replaced by s the literals print in index order, x first.
    EXPECT_EQ(cover_text("q"), "x s");
    EXPECT_FALSE(has_logic("u2"));
    EXPECT_FALSE(has_logic("u1"));
    // o = u1 takes over u1's equation, u2 + x, in which u2 has been replaced by q.
    EXPECT_EQ(cover_text("o"), "q + x");
    EXPECT_EQ(cover_text("p"), "fixed");
    EXPECT_EQ(cover_text("fixed"), "x");
    EXPECT_EQ(cover_text("off"), "o");
    // The three wires are t into s, u2 into q and u1 into o. In p = fixed and off = o both sides
    // are protected, by a port, a node number or synthesis_off, so neither counts.
    EXPECT_NE(report().find("Aliased 0 equations, 3 wires.\n"), std::string::npos) << report();
}

TEST_F(Rtl_optimize, ADontCareCoverFollowsTheSurvivingWire) {
    make();
    input("x");
    input("w");
    port("y", Mode_out, 1);
    signal("s", 0);
    signal("t", 1);
    signal("r");
    eq("s", "x w");
    eq("t", "s");
    dont_care("t", "x' w'");
    eq("r", "x' w");
    dont_care("r", "t w");  // speaks of t, which goes
    eq("y", "t + r");
    expect_same_functions([&] { rtl->detect_aliases(); }, "dc wires");
    EXPECT_FALSE(has_logic("t"));
    // The cover was attached to t; when t goes it has to move to s, the signal that now stands for
    // both. In the same way the mention of t in r's cover must become s, or the cover would refer
    // to a signal without an equation.
    ASSERT_NE(rtl->dont_care_set(index("s")), nullptr);
    EXPECT_EQ(Text(rtl->dont_care_set(index("r"))), "w s");
}

TEST_F(Rtl_optimize, EqualComponentsMergeUnlessAnOutputMayNot) {
    make();
    input("d");
    input("ck");
    port("y", Mode_out, 1);
    port("z", Mode_out, 2);
    for (const char* q : {"q1", "q2", "q3", "q4"}) signal(q);
    dff("f1", "d", "ck", "q1");
    dff("f2", "d", "ck", "q2");  // the same inputs as f1
    dff("f3", "d", "ck", "q3");
    eq("y", "q1 q2'");
    eq("z", "q3 + q2");
    // q3 has another driver: f3's output cannot be merged, f3 stays.
    auto* record = new Multi_drivers;
    rtl->drivers.resize(size_t(rtl->signal_count()), nullptr);
    // The record holds no instances; its presence alone is enough to mark q3 as a signal with
    // other drivers.
    rtl->drivers[size_t(index("q3"))] = record;
    Opt_yv = 1;
    // Not run through expect_same_functions(): the evaluator treats q1 and q2 as independent
    // inputs, so it would report y = q1 q2' changing to 0. The merge is right because registers
    // with the same data and clock hold the same value, which a combinational table cannot
    // express.
    rtl->detect_aliases();
    std::string r = report();
    EXPECT_NE(r.find("Aliasing q2 to q1\n"), std::string::npos) << r;
    EXPECT_EQ(r.find("Aliasing q3"), std::string::npos) << r;
    EXPECT_NE(r.find("Aliased 1 equations, "), std::string::npos) << r;
    EXPECT_EQ(rtl->primitive_instance(index("q2")), nullptr);
    EXPECT_EQ(rtl->instance_driver(index("q2")), nullptr);
    EXPECT_NE(rtl->primitive_instance(index("q3")), nullptr);
    EXPECT_EQ(cover_text("y"), "0");  // q1 q1' after the merge
    EXPECT_EQ(cover_text("z"), "q3 + q1");
}

// Two ports loaded alike keep their registers (each its pin); a signal
// loaded as a port is merged into it.
TEST_F(Rtl_optimize, EqualComponentsOfTwoPortsBothStay) {
    // f1, f2 and f3 have the same data and clock. r1 and r2 are ports and keep their own
    // registers, while the internal q gives way to r1, so y = q r2 becomes r1 r2.
    make();
    input("d");
    input("ck");
    port("r1", Mode_out);
    port("r2", Mode_buffer);
    signal("q");
    port("y", Mode_out);
    dff("f1", "d", "ck", "r1");
    dff("f2", "d", "ck", "r2");
    dff("f3", "d", "ck", "q");
    eq("y", "q r2");
    Opt_yv = 1;
    rtl->detect_aliases();
    std::string r = report();
    EXPECT_EQ(r.find("Aliasing r2"), std::string::npos) << r;
    EXPECT_NE(r.find("Aliasing q to r1\n"), std::string::npos) << r;
    EXPECT_NE(rtl->primitive_instance(index("r1")), nullptr);
    EXPECT_NE(rtl->primitive_instance(index("r2")), nullptr);
    EXPECT_EQ(rtl->primitive_instance(index("q")), nullptr);
    EXPECT_EQ(cover_text("y"), "r1 r2");
}

TEST_F(Rtl_optimize, TheRepresentativeWalkEndsOnAnyRepeat) {
    // a -> b -> c -> b: the walk from a stops at c (b was met before).
    int32_t map[4] = {1, 2, 1, -1};
    EXPECT_EQ(Alias_representative(map, 4, 0), 2);
    // A chain back to its start: the last signal before the start.
    int32_t ring[3] = {1, 2, 0};
    EXPECT_EQ(Alias_representative(ring, 3, 0), 2);
    // Signal 3 has no alias and represents itself.
    EXPECT_EQ(Alias_representative(map, 4, 3), 3);
}

// ---- simplification ----

TEST_F(Rtl_optimize, OptionsShapeTheSimplificationReport) {
    make();
    input("a");
    input("b");
    port("y", Mode_out, 1);
    signal("v");
    eq("v", "a b");
    eq("y", "v + a'");
    std::string dashes(58, '-');
    // At level 0 simplification neither runs nor writes. With level 2 and Opt_v_value 0 it writes
    // its heading and says that substitution is skipped; v is still there. The report then holds
    // that text already, so the last round searches for its part instead of comparing the whole.
    Opt_level = 0;
    rtl->simplify_circuit();
    EXPECT_EQ(report(), "");
    Opt_level = 2;
    Opt_v_value = 0;
    rtl->simplify_circuit();
    EXPECT_EQ(report(), "\n" + dashes + "\nCircuit simplification\n" + dashes + "\nSkipping virtual substitution\n" +
                            dashes + "\n");
    EXPECT_TRUE(has_logic("v"));
    // 11 is reported as an infinite expansion cost, so v is expanded whatever its cost.
    Opt_v_value = 11;
    expect_same_functions([&] { rtl->simplify_circuit(); }, "v11");
    EXPECT_NE(report().find("\n" + dashes +
                            "\nCircuit simplification results:\n\n\tExpanded 1 signals.\n\tTurned 0 "
                            "signals into soft nodes.\n\tMaximum expansion cost was set at infinity.\n" +
                            dashes + "\n"),
              std::string::npos)
        << report();
    EXPECT_FALSE(has_logic("v"));
    // Substitution gives a b + a', and the result is reduced further: where a' is 0, a is 1, so
    // the literal a is redundant in the first product.
    EXPECT_EQ(cover_text("y"), "b + a'");
}

TEST_F(Rtl_optimize, CostGrowsWithTheReadersAboveTen) {
    make();
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}) input(s);
    for (const char* s : {"v", "w", "u1", "u2", "u3", "r"}) signal(s);
    eq("v", "a + b");  // two terms
    eq("w", "a + c");
    // Three readers adding 8, 6 and 6: 20, times three readers.
    eq("u1", "v c + v d + v e + v f");
    // v has two terms, and each product that reads it adds two: four products in u1 give 8, three
    // in u2 and three in u3 give 6 each. The sum of 20 is multiplied by the three readers, 60.
    eq("u2", "v c + v g + v h");
    eq("u3", "v i + v j + v k");
    // One reader adding 20.
    eq("r", "w b + w d + w e + w f + w g + w h + w i + w j + w k + w b'");
    // Built directly over the synthesizer's tables in order to ask for costs only; no
    // simplification is run, so the equations stay as they were set.
    Simplify_RTL s(rtl, rtl->rtl_arch, rtl->rtl_process, rtl->signal_map, rtl->soft_attribute,
                   rtl->synthesis_off_attribute, rtl->equations, rtl->primitive_instances, rtl->assignments, 1);
    EXPECT_EQ(s.expansion_cost(s.node_of(index("v"))), 60);
    EXPECT_EQ(s.expansion_cost(s.node_of(index("w"))), 20);
}

TEST_F(Rtl_optimize, ACostlySignalBecomesSoftWithANote) {
    for (int with_soft : {1, 0}) {
        SCOPED_TRACE(with_soft);
        make(with_soft);
        for (const char* s : {"a", "b", "c", "d", "e"}) input(s);
        port("y", Mode_out, 1);
        signal("v");
        eq("v", "a b + c d + a e + b e");
        // Has to follow make(), which sets the option back to 10 in each round.
        Opt_v_value = 1;  // limit 30, size limit 58; the cost is 12 and the complement's estimate small
        Opt_yv = 1;
        // A wide reader raises the cost past 30.
        eq("y", "v a' + v c' + v d' + v e' + v b' + v a c + v d e + v b c");
        expect_same_functions([&] { rtl->simplify_circuit(); }, "soft");
        std::string r = report();
        EXPECT_NE(r.find("Note:  Virtual signal v with ( cost: 32 or cost_inv: "), std::string::npos) << r;
        EXPECT_NE(r.find(")  > 30 or with size: 4 > 58 has been made a (soft) node.\n"), std::string::npos) << r;
        EXPECT_NE(r.find("\tTurned 1 signals into soft nodes.\n\tMaximum expansion cost was set at 1.\n"),
                  std::string::npos)
            << r;
        EXPECT_TRUE(has_logic("v"));
        // The note and the count appear in both rounds, but the attribute can be set only if the
        // design library declares soft.
        EXPECT_EQ(named("v")->attribute_value("soft") != nullptr, with_soft == 1);
    }
}

TEST_F(Rtl_optimize, ASoftNodeKeepsItsPolarityOnlyWhereTheDeclarationSaysHow) {
    make();
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h"}) input(s);
    port("y", Mode_out, 1);
    port("z", Mode_out, 2);
    signal("v");
    signal("w");
    // Eight variables each only positive: the complement's estimate is 2^8 = 256 > 30.
    eq("v", "a b + c d + e f + g h + a c + e g + b d + f h");
    eq("w", "a b + c d + e f + g h + a c + e g + b d + f h");
    eq("y", "v");
    eq("z", "w c");
    Opt_v_value = 1;
    // Marks the polarity declaration itself with an attribute pl_keep of value 1. This is what
    // allows a soft node to be given the polarity pl_keep; the next test leaves it out and expects
    // none.
    polarity->set_attribute(table->add_symbol(New_symbol("pl_keep", Kind_attribute, integer), 1),
                            new Literal_expr(1, static_cast<const Tree_node*>(nullptr)), 0);
    set_attribute("w", polarity, new Var_expr(Cast_to<Enumeration_type>(polarity->type)->member(2), nullptr));
    rtl->simplify_circuit();
    std::string r = report();
    // attribute_value() hands the text over to the caller, so each one is freed before the pointer
    // is used again.
    char* text = nullptr;
    ASSERT_NE(named("v")->attribute_value("polarity", &text), nullptr) << r;
    EXPECT_STREQ(text, "pl_keep");
    Safe_free(text);
    ASSERT_NE(named("w")->attribute_value("polarity", &text), nullptr);
    EXPECT_STREQ(text, "pl_use");  // its own stays
    Safe_free(text);
}

TEST_F(Rtl_optimize, APolarityDeclarationWithoutPlKeepSetsNone) {
    make();
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h"}) input(s);
    port("y", Mode_out, 1);
    signal("v");
    eq("v", "a b + c d + e f + g h + a c + e g + b d + f h");
    // v is the same eight-variable cover as in the test before, so it becomes soft again; the
    // difference is that the polarity declaration carries no pl_keep.
    eq("y", "v c");
    Opt_v_value = 1;
    rtl->simplify_circuit();
    EXPECT_NE(named("v")->attribute_value("soft"), nullptr);
    EXPECT_EQ(named("v")->attribute_value("polarity"), nullptr);
}

TEST_F(Rtl_optimize, ACycleOfVirtualsBreaksAtTheSmallerNode) {
    make();
    input("a");
    input("b");
    port("y", Mode_out, 1);
    signal("p");
    signal("q");
    // p and q read each other, so they cannot both be substituted. p, declared first and so lower
    // in index, is kept as a node; q is then expanded into it.
    eq("p", "q a + b");
    eq("q", "p b' + a");
    eq("y", "p + q");
    Opt_yv = 2;
    // Called directly, since the evaluator would report this loop as an error before the step is
    // even run.
    rtl->simplify_circuit();
    std::string r = report();
    EXPECT_NE(r.find("Note: Virtual signal p Creating a cycle.\n"), std::string::npos) << r;
    EXPECT_TRUE(has_logic("p"));
    EXPECT_FALSE(has_logic("q"));
    EXPECT_NE(r.find("Note:  Virtual equation for 'q' has been expanded (cost = "), std::string::npos) << r;
    EXPECT_NE(r.find("\tExpanded 1 signals.\n"), std::string::npos) << r;
}

TEST_F(Rtl_optimize, ASingleLiteralVirtualRewiresInstancePorts) {
    make();
    input("a");
    input("b");
    input("ck");
    port("y", Mode_out, 1);
    signal("v");
    signal("onlyport");
    signal("q");
    signal("q2");
    eq("v", "a");
    eq("onlyport", "b");
    // v is read by the equation of y and by the data port of f1. Once v is gone the port's actual
    // has to be changed to a as well, or the register would read a signal that nothing drives.
    dff("f1", "v", "ck", "q");
    dff("f2", "onlyport", "ck", "q2");
    eq("y", "v q + q2");
    expect_same_functions([&] { rtl->simplify_circuit(); }, "rewire");
    EXPECT_FALSE(has_logic("v"));
    EXPECT_TRUE(has_logic("onlyport"));  // read by a port alone: not expanded
    Expr_node* actual = nullptr;
    // Asks the register recorded under q for its data port, whose actual should now be the input
    // a.
    rtl->primitive_instance(index("q"))->find_port("d", &actual);
    EXPECT_EQ(Actual_signal(actual), named("a"));
    EXPECT_EQ(cover_text("y"), "a q + q2");
}

TEST_F(Rtl_optimize, DontCaresOfReadersAndOfTheListFollowTheSubstitution) {
    make();
    input("a");
    input("b");
    input("c");
    port("y", Mode_out, 1);
    signal("v");
    signal("u");
    eq("v", "a b'");
    eq("u", "v + c");
    // With v = a b' the cover must become a b' c'. The entry in the design-wide list mentions v
    // too and has to be rewritten in the same way, which the support check at the end tests.
    dont_care("u", "v c'");
    set_attribute("u", opt_level, new Literal_expr(2, static_cast<const Tree_node*>(nullptr)));
    rtl->dont_care_list->append(new Dont_care(sop("v a c")));
    eq("y", "u b");
    expect_same_functions([&] { rtl->simplify_circuit(); }, "dc");
    EXPECT_FALSE(has_logic("v"));
    EXPECT_EQ(Text(rtl->dont_care_set(index("u"))), "a b' c'");
    // The support is the set of signals the cover mentions. Only the absence of v is checked, not
    // the exact form the cover takes.
    Set support;
    static_cast<Sum_of_cubes*>(rtl->dont_care_list->first()->expression())->add_support(&support);
    EXPECT_FALSE(support.contains(index("v")));
}

TEST_F(Rtl_optimize, UnusedNodePassesDeleteWhatNothingReads) {
    make();
    input("a");
    input("b");
    port("y", Mode_out, 1);
    // This signal is read by f1_DIV1 alone. In pass 1 it still has that reader, so it can go only
    // in pass 2, and a third pass that deletes nothing ends the loop.
    signal("f2_DIV2");
    signal("f1_DIV1");
    signal("g");
    eq("f2_DIV2", "a b");
    eq("f1_DIV1", "f2_DIV2 + b'");  // read by nobody
    eq("g", "a'");
    dont_care("y", "g");  // a don't-care use is no read
    eq("y", "a + b");
    Opt_yv = 2;
    rtl->run_simplify_passes("Eliminating unused factors");
    std::string r = report();
    // The report is compared as a whole, so it fixes the order of deletions, the text of the
    // equations and the empty last pass.
    EXPECT_EQ(r,
              "\nEliminating unused factors - pass 1:\n\n"
              "Note:  Deleted unused equation:\nf1_DIV1 <= (f2_DIV2\n\tOR not b);\n\n"
              "Note:  Deleted unused equation:\ng <= (not a);\n\n"
              "\nEliminating unused factors - pass 2:\n\n"
              "Note:  Deleted unused equation:\nf2_DIV2 <= ((a and b));\n\n"
              "\nEliminating unused factors - pass 3:\n\n");
    for (const char* gone : {"f1_DIV1", "f2_DIV2", "g"}) EXPECT_FALSE(has_logic(gone)) << gone;
    EXPECT_TRUE(has_logic("y"));  // a bound port stays, read or not
}

// ---- generated designs ----

// A random design of four inputs, up to two registers, internal signals
// (wires, copies, constants, sums, an XOR now and then) and three outputs.
void Generate(Rtl_optimize& f, std::mt19937& rng, int with_dont_cares) {
    // Only names in this list can be read. Each internal signal is added after its own equation is
    // made, so it reads only earlier ones and no combinational loop can arise. Register outputs
    // are in the list from the start, which allows feedback through a register.
    std::vector<std::string> readable = {"a", "b", "c", "d"};
    for (const auto& n : readable) f.input(n);
    // At most two: four data inputs, two clocks and two register outputs make eight inputs,
    // exactly Max_inputs.
    int registers = rng() % 3;
    for (int r = 0; r < registers; ++r) {
        std::string k = std::to_string(r);
        // Each register has its own clock, so no two have the same inputs and none are merged. A
        // merge would look like a changed function to the evaluator, which takes register outputs
        // as independent.
        f.input("ck" + k);
        f.signal("q" + k);
        readable.push_back("q" + k);
    }
    // One to terms_most products of one to three literals, about a third of them negated. Literals
    // may repeat or contradict each other within a product, such as a a', which the steps have to
    // cope with as well.
    auto random_sum = [&](int terms_most) {
        std::string text;
        int terms = 1 + rng() % terms_most;
        for (int t = 0; t < terms; ++t) {
            if (t) text += " + ";
            int literals = 1 + rng() % 3;
            for (int l = 0; l < literals; ++l)
                text += readable[rng() % readable.size()] + (rng() % 3 == 0 ? "' " : " ");
        }
        return text;
    };
    // The texts of earlier equations, from which a new signal can copy one so that alias detection
    // finds equal equations. XOR signals are left out, since their text is only the left side.
    std::vector<std::string> covers;
    int internals = 3 + rng() % 6;
    for (int i = 0; i < internals; ++i) {
        // Half of the names look like user signals and half like synthesized ones, and the depth
        // varies from 0 to 2; the number i keeps the names distinct.
        std::string name = (rng() % 2 ? "t" : "CUBEtmp") + std::to_string(i);
        f.signal(name, rng() % 3);
        // Out of ten: 0 and 1 make a wire, 2 and 3 copy an earlier cover, 4 a constant, 5 an XOR
        // and the others a sum. A copy becomes a sum while there is nothing to copy.
        int kind = rng() % 10;
        std::string text;
        if (kind < 2)
            text = readable[rng() % readable.size()];
        else if (kind < 4 && !covers.empty())
            text = covers[rng() % covers.size()];
        else if (kind == 4)
            text = rng() % 2 ? "1" : "0";
        else
            text = random_sum(3);
        if (kind == 5) {
            f.xor_equation(name, text, random_sum(2));
        } else {
            f.eq(name, text);
            covers.push_back(text);
        }
        if (with_dont_cares && rng() % 4 == 0) f.dont_care(name, "a b c'");
        readable.push_back(name);
    }
    // Done after the internal signals, so that the data of a register may read any of them,
    // including ones that depend on its own output.
    for (int r = 0; r < registers; ++r) {
        std::string k = std::to_string(r);
        f.signal("q" + k + "D");
        f.eq("q" + k + "D", random_sum(2));
        f.dff("ff" + k, "q" + k + "D", "ck" + k, "q" + k);
    }
    for (int o = 0; o < 3; ++o) {
        std::string name = "y" + std::to_string(o);
        f.port(name, rng() % 4 ? Mode_out : Mode_inout, 10 + o);
        int kind = rng() % 4;
        // A quarter of the outputs are plain wires. Skipping the first four names makes them wires
        // to a register or an internal signal, not to an input; there are at least three
        // internals, so the divisor is not zero.
        f.eq(name, kind == 0 ? readable[4 + rng() % (readable.size() - 4)] : random_sum(3));
    }
}

TEST_F(Rtl_optimize, EveryStepKeepsThePortAndRegisterFunctionsOfGeneratedDesigns) {
    for (int seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        // The seed determines the whole design and the options below, and the trace prints it, so
        // a failure can be repeated by running that seed alone.
        std::mt19937 rng(seed);
        make();
        int with_dont_cares = seed % 3 == 0;
        Generate(*this, rng, with_dont_cares);
        // Chosen from the seed rather than from rng, so the options vary without shifting the
        // sequence of random numbers: seed 4 gives 1, seed 1 gives 3, seed 2 gives 10 and seed 3
        // gives 11.
        Opt_v_value = std::vector<int>{1, 3, 10, 11}[seed % 4];
        Opt_level = seed % 5 == 0 ? 1 : 2;
        Opt_xor_mode = seed % 7 == 0 ? 2 : 0;
        Opt_yv = seed % 2;
        // The steps run one after the other on the same design, so each starts from what the
        // previous one left. Each call takes new snapshots and a new don't-care mask, so a failure
        // names the step that caused it.
        expect_same_functions([&] { rtl->remove_unused_logic(); }, "unused logic");
        expect_same_functions([&] { rtl->detect_aliases(); }, "aliases");
        expect_same_functions([&] { rtl->simplify_circuit(); }, "simplification");
        expect_same_functions([&] { rtl->run_simplify_passes("Eliminating unused factors"); }, "passes");
        // After a failure the tables may be inconsistent and further seeds would only bury the
        // first report.
        if (HasFailure()) break;
    }
}

}  // namespace
