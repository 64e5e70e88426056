// Latch synthesis checked by exhaustive truth tables: for every equation
// that becomes a latch, the equation before (over the inputs and the
// signal's own value) and the "dsrlch" after (reset first, then preset,
// then the enable choosing between data and the held value), with every
// generated signal's equation substituted, agree on every input.  The
// verification lines of the trace file are proved 0 the same way.  Then
// the equations that must stay as they were, and the names made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tests/staged_installation.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/latch_synth.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/tests/lat_file.h"
#include "pcsrc/tortl/tests/recipe_design.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

namespace {

const char* const Recipe = R"(design lt
entity lt
port e, d, rst, st, a, b, c, x : in bit
port q : out bit
end lt
architecture rtl of lt
begin
end rtl
)";

const char* const Inputs[] = {"e", "d", "rst", "st", "a", "b", "c", "x"};

struct Latch_fixture : testing::Test {
    Temp_dir dir{"latch_synth"};
    Design_unit* unit = nullptr;
    To_RTL* synth = nullptr;
    std::map<std::string, Variable_symbol*> signals;
    std::string old_cwd;

    void SetUp() override {
        Use_staged_installation();
        Register_vhsyn_statements();
        Register_synthesizer_classes();
        Reset_latch_state();
        Reset_mux_state();
        Reset_rtl_counters();
        unsetenv(Latch_debug_variable);
        Error_count = 0;
        Make_recipe_vif(dir, "lt", Recipe);
        char buffer[4096];
        old_cwd = getcwd(buffer, sizeof buffer) ? buffer : ".";
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        delete synth;
        delete unit;
        Reset_latch_state();
        unsetenv(Latch_debug_variable);
        Leave_staged_installation();
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd;
        Error_count = 0;
    }

    // A synthesizer over a fresh copy of the design, so that every run
    // names its signals alike.
    void new_synthesizer() {
        delete synth;
        synth = nullptr;
        delete unit;
        Reset_primitive_components();
        unit = Read_vhsyn_design(dir.file("lt.vif"));
        ASSERT_NE(unit, nullptr);
        Reset_flattening_state();
        synth = new To_RTL(unit, First_arch(unit), 17, 0);
        synth->new_rtl_process();
        signals.clear();
        for (const char* n : Inputs) signals[n] = port_signal(n);
        signals["q"] = port_signal("q");
    }
    Variable_symbol* port_signal(const char* name) {
        Variable_symbol* object = Cast_to<Variable_symbol>(unit->symbols->find_of_kind(name, Kind_port));
        return synth->new_local_signal(object, nullptr, nullptr, 0);
    }
    // A port's RTL signal, or a generated signal.
    Variable_symbol* signal(const std::string& name) {
        auto found = signals.find(name);
        return found != signals.end() ? found->second : synth->signal_map->find_by_name(name.c_str());
    }
    int index(const std::string& name) { return synth->index_of(signal(name)); }

    // "e d + !e q" over the RTL signals.
    Sum_of_cubes* sum(const std::string& text) {
        Sum_of_cubes* s = new Sum_of_cubes(synth->signal_map, nullptr);
        std::istringstream terms(text);
        std::string term;
        while (std::getline(terms, term, '+')) {
            Cubic_term* cube = new Cubic_term(static_cast<int>(synth->signal_map->count()), 1);
            std::istringstream literals(term);
            std::string l;
            while (literals >> l) {
                bool negative = l[0] == '!';
                int i = index(negative ? l.substr(1) : l);
                (negative ? cube->negative : cube->positive).add(i);
            }
            s->append_cube(cube);
        }
        return s;
    }

    // Records q's equation and runs latch synthesis on it.
    int run(const std::string& text, Sum_of_cubes** original = nullptr) {
        new_synthesizer();
        Sum_of_cubes* s = sum(text);
        if (original) {
            s->acquire();
            *original = s;
        }
        int qi = index("q");
        synth->add_equation(s, signal("q"), qi, nullptr);
        Simple_assignment_statement* assignment = synth->assignment(qi);
        EXPECT_NE(assignment, nullptr);
        Latch_Synth latch;
        return latch.run(s, assignment, synth);
    }

    Port_map* latch_instance(const std::string& label) {
        for (unsigned i = 0; i < synth->primitive_instances->count(); ++i) {
            Port_map* p = static_cast<Port_map*>((*synth->primitive_instances)[i]);
            if (p && p->label && label == p->label) return p;
        }
        return nullptr;
    }
    Variable_symbol* port(Port_map* p, const char* name) {
        Expr_node* actual = nullptr;
        if (!p->find_port(name, &actual) || !actual) return nullptr;
        return actual->named_variable();
    }

    // The value of a signal: an input, the constant zero, or its equation.
    int value(Variable_symbol* s, const std::map<std::string, int>& in, int depth = 0) {
        if (!s) return 0;
        auto found = in.find(s->name());
        if (found != in.end()) return found->second;
        if (s == unit->symbols->zero_constant || std::string(s->name()) == "zero") return 0;
        Expr_node* eq = synth->equation(synth->index_of(s));
        if (!eq || depth > 40) {
            ADD_FAILURE() << "no equation for " << s->name();
            return 0;
        }
        return eval(eq, in, depth + 1);
    }
    int eval(const Expr_node* e, const std::map<std::string, int>& in, int depth) {
        if (const Sum_of_cubes* s = Cast_to<Sum_of_cubes>(e)) {
            for (int t = 0; t < s->cube_count(); ++t) {
                const Cubic_term* c = s->cube(t);
                bool all = true;
                for (int m = c->positive.next_member(-1); all && m >= 0; m = c->positive.next_member(m))
                    all = value(s->table->variable_at(m), in, depth) == 1;
                for (int m = c->negative.next_member(-1); all && m >= 0; m = c->negative.next_member(m))
                    all = value(s->table->variable_at(m), in, depth) == 0;
                if (all) return 1;
            }
            return 0;
        }
        if (const Binary_expr* b = Cast_to<Binary_expr>(e)) {
            int l = eval(b->left(), in, depth), r = eval(b->right, in, depth);
            if (b->op == Op_xor) return l ^ r;
            if (b->op == Op_and) return l & r;
            if (b->op == Op_or) return l | r;
        }
        if (const Unary_expr* u = Cast_to<Unary_expr>(e))
            if (u->op == Op_not) return !eval(u->operand, in, depth);
        int bit = e->bit_value();
        if (bit == 0 || bit == 1) return bit;
        if (Variable_symbol* v = const_cast<Expr_node*>(e)->named_variable()) return value(v, in, depth);
        std::ostringstream os;
        e->print_vhdl(os, 0);
        ADD_FAILURE() << "cannot evaluate " << os.str();
        return 0;
    }

    // The latch against the original equation on every input; the text of
    // the first difference, or "".
    std::string compare_with_latch(Sum_of_cubes* original) {
        Port_map* p = latch_instance("qB");
        if (!p) return "no instance qB";
        if (synth->equation(index("q"))) return "q keeps an equation";
        Variable_symbol *d = port(p, "d"), *s = port(p, "s"), *r = port(p, "r"), *e = port(p, "e");
        if (port(p, "q") != signal("q"))
            return std::string("the latch drives ") + (port(p, "q") ? port(p, "q")->name() : "nothing") + ", not " +
                   signal("q")->name();
        const int n = static_cast<int>(std::size(Inputs)) + 1;
        for (int m = 0; m < (1 << n); ++m) {
            std::map<std::string, int> in;
            for (int k = 0; k < n - 1; ++k) in[Inputs[k]] = (m >> k) & 1;
            in["q"] = (m >> (n - 1)) & 1;
            int before = eval(original, in, 0);
            int after = value(r, in) ? 0 : value(s, in) ? 1 : value(e, in) ? value(d, in) : in["q"];
            if (before != after) {
                std::ostringstream os;
                for (auto& kv : in) os << kv.first << "=" << kv.second << " ";
                return "differs at " + os.str();
            }
        }
        return "";
    }

    int has_signal(const std::string& name) { return synth->signal_map->find_by_name(name.c_str()) != nullptr; }
};

// Equations that become latches, with what the parts must be.
struct Latch_case {
    const char* equation;
    const char* enable;  // the signal on port e
    const char* reset;   // on port r
    const char* preset;  // on port s
    const char* input;   // on port d
};

TEST_F(Latch_fixture, LatchesKeepTheEquationsFunctionAndNameTheirParts) {
    // clang-format off
    const Latch_case cases[] = {
        {"e d + !e q", "e", "zero", "zero", "d"},
        {"!e d + e q", "qE", "zero", "zero", "d"},
        {"!rst e d + !rst !e q", "e", "rst", "zero", "d"},
        {"!rst e d + !rst !e q + !rst st", "e", "rst", "st", "d"},
        {"e d + !e q + d q", "e", "zero", "zero", "qD"},
        {"e a b + !e q", "e", "zero", "zero", "LATtmp0"},  // a AND b is a pair factor
        {"e d + e a + !e q", "e", "zero", "zero", "qD"},
        {"e d + !e q + st", "e", "zero", "st", "d"},
    };
    // clang-format on
    for (const Latch_case& c : cases) {
        SCOPED_TRACE(c.equation);
        Sum_of_cubes* original = nullptr;
        ASSERT_EQ(run(c.equation, &original), 1);
        Port_map* p = latch_instance("qB");
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(port(p, "e")->name(), c.enable);
        EXPECT_STREQ(port(p, "r")->name(), c.reset);
        EXPECT_STREQ(port(p, "s")->name(), c.preset);
        EXPECT_STREQ(port(p, "d")->name(), c.input);
        EXPECT_EQ(compare_with_latch(original), "");
        original->release();
    }
}

TEST_F(Latch_fixture, ActiveLowEnableMakesItsOwnSignal) {
    ASSERT_EQ(run("!e d + e q"), 1);
    EXPECT_FALSE(has_signal("qD"));
    Expr_node* eq = synth->equation(index("qE"));
    ASSERT_NE(eq, nullptr);
    for (int v : {0, 1}) EXPECT_EQ(eval(eq, {{"e", v}}, 0), !v);
    ASSERT_EQ(run("e d + !e q"), 1);
    EXPECT_FALSE(has_signal("qE"));
    EXPECT_FALSE(has_signal("qD"));
}

TEST_F(Latch_fixture, EquationsThatAreNoLatchStayAsTheyWere) {
    const char* const cases[] = {
        "e d",                         // one term
        "e d + a",                     // does not read q
        "e d + !e !q",                 // reads q only negatively
        "!rst e d + !rst !e q + st",   // a preset that the reset does not cover
        "!rst e d + !rst !e q + e x",  // a selected term without the reset literal
        "e !q + !e q",                 // nothing to latch: the input would be empty
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(run(c), 0);
        EXPECT_EQ(latch_instance("qB"), nullptr);
        EXPECT_NE(synth->equation(index("q")), nullptr);
    }
    // The constant one.
    new_synthesizer();
    Sum_of_cubes* one = new Sum_of_cubes(synth->signal_map, nullptr);
    one->append_cube(new Cubic_term(static_cast<int>(synth->signal_map->count()), 1));
    one->append_cube(new Cubic_term(static_cast<int>(synth->signal_map->count()), 1));
    int qi = index("q");
    synth->add_equation(one, signal("q"), qi, nullptr);
    Latch_Synth latch;
    EXPECT_EQ(latch.run(one, synth->assignment(qi), synth), 0);
}

TEST_F(Latch_fixture, DebugLevelOneChangesNothing) {
    setenv(Latch_debug_variable, "1", 1);
    EXPECT_EQ(run("e d + !e q"), 0);
    EXPECT_EQ(latch_instance("qB"), nullptr);
    EXPECT_FALSE(has_signal("LATtmp0"));
}

TEST_F(Latch_fixture, PairFactorsMakeTheEnable) {
    // Enable a AND b: three cubes become T d and not T q.
    Sum_of_cubes* original = nullptr;
    ASSERT_EQ(run("a b d + !a q + !b q", &original), 1);
    EXPECT_STREQ(port(latch_instance("qB"), "e")->name(), "LATtmp0");
    EXPECT_EQ(compare_with_latch(original), "");
    original->release();
    // The counter goes on over the run.
    ASSERT_EQ(run("a b d + !a q + !b q", &original), 1);
    EXPECT_STREQ(port(latch_instance("qB"), "e")->name(), "LATtmp1");
    original->release();

    // Enable a XNOR b: the XOR signal, and the enable is its complement.
    testing::internal::CaptureStdout();
    setenv(Latch_debug_variable, "", 1);
    Reset_latch_state();
    ASSERT_EQ(run("a b d + !a !b d + a !b q + !a b q", &original), 1);
    std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("Factor XORtmp0 = (a xor b)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Input equation for q\n"), std::string::npos);
    EXPECT_STREQ(port(latch_instance("qB"), "e")->name(), "qE");
    EXPECT_EQ(compare_with_latch(original), "");
    original->release();
}

// Random latch-shaped equations, some with enables that need a pair factor
// and with stray terms; every latch made must keep the function.
TEST_F(Latch_fixture, RandomEquationsKeepTheirFunctionAndTheTraceProvesIt) {
    setenv(Latch_debug_variable, "4", 1);
    std::mt19937 random(20261215);
    const char* const data[] = {"d", "a", "c", "x"};
    int made = 0;
    std::vector<std::string> names;
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> hold, load;  // literals of the hold and load terms' enable
        switch (random() % 4) {
            case 0:
                hold = {"!e"}, load = {"e"};
                break;
            case 1:
                hold = {"e"}, load = {"!e"};
                break;
            case 2:  // e AND b
                hold = {"!e", "!b"}, load = {"e b"};
                break;
            default:  // e XOR b
                hold = {"e b", "!e !b"}, load = {"e !b", "!e b"};
        }
        std::string reset = random() % 3 == 0 ? "!rst " : "";
        std::vector<std::string> terms;
        for (const std::string& h : hold) terms.push_back(reset + h + " q");
        int inputs = 1 + random() % 2;
        for (const std::string& l : load)
            for (int i = 0; i < inputs; ++i) terms.push_back(reset + l + " " + data[(round + i) % 4]);
        if (random() % 3 == 0) terms.push_back(reset + "st");
        if (random() % 4 == 0) terms.push_back(random() % 2 ? "x c" : "d q");
        std::shuffle(terms.begin(), terms.end(), random);
        std::string text;
        for (const std::string& t : terms) text += (text.empty() ? "" : " + ") + t;
        SCOPED_TRACE(text);
        Sum_of_cubes* original = nullptr;
        if (run(text, &original)) {
            ++made;
            EXPECT_EQ(compare_with_latch(original), "");
        }
        original->release();
    }
    EXPECT_GT(made, 100);
    // The trace takes its place with the run's other outputs.
    Close_rtl_debug_files();
    ASSERT_TRUE(Output_replacements_commit());
    lat_file::File f = lat_file::Read(dir.file("lt.lat"));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(static_cast<int>(f.xors.size()), made);
    for (size_t i = 0; i < f.xors.size(); ++i) EXPECT_EQ(f.xor_zero[i], 1) << "latch " << i << " of " << f.xors[i];
}

}  // namespace

// No leak check: the designs read and the records of state variables stay for
// the rest of the run, as they do in vhsyn; a fatal message ends a death-test
// child holding them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
