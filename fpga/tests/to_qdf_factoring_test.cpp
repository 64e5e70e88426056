// The FPGA factoring on a synthesizer's tables: which equations the mux
// factoring takes at which levels, the pre-factoring and the signals it
// leaves alone, the OR-divisor inversion, best-cube division and the
// folding limits of the factoring level. Every rewrite must keep the
// function of each output (truth tables over the tables' equations) and
// leave the assignments and the equations table holding the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tests/staged_installation.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "fpga/to_qdf.h"
#include "logic/cubic_term.h"
#include "logic/factor.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/tests/rtl_design.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

namespace {

// A K837 design: the input ports, the outputs and their assignments, and
// any further declarations (attributes) before "begin".
std::string Recipe(const std::string& inputs, const std::string& outputs, const std::string& declarations,
                   const std::vector<std::string>& statements) {
    std::string text = "design top\nentity top\nport " + inputs + " : in bit\nport " + outputs +
                       " : out bit\nattribute part_name of top : entity is \"K837\"\nend top\n"
                       "architecture rtl of top\n" +
                       declarations + "begin\n";
    for (const std::string& s : statements) text += s + "\n";
    return text + "end rtl\n";
}

struct Factoring : testing::Test {
    Temp_dir dir{"to_qdf_factoring"};
    Design_unit* unit = nullptr;
    To_QDF* s = nullptr;
    std::vector<std::string> inputs;
    std::map<std::string, Variable_symbol*> sig;  // hand-made signals
    std::string progress;

    void SetUp() override {
        Use_staged_installation();
        rtl_design::Fresh_run_state();
        Register_qdf_classes();
        Reset_qdf_state();
        Reset_mux_state();
        Reset_factor_state();
        Opt_level = 2;
        Opt_fl_value = 0;
        Progress_on = 1;
    }
    void TearDown() override {
        delete s;
        Reset_flattening_state();
        Reset_qdf_state();
        Reset_mux_state();
        Leave_staged_installation();
        Error_count = 0;
        Warning_count = 0;
        Reset_options();
        Progress_on = 1;
    }

    // The synthesizer of the recipe after the RTL synthesis, as translate
    // has it before the factoring.
    void synthesize(const std::string& recipe, const std::vector<std::string>& in) {
        inputs = in;
        unit = rtl_design::Read_unit(dir, recipe);
        ASSERT_NE(unit, nullptr);
        Arch* arch = nullptr;
        for (int i = 0; Arch* a = unit->get_device_arch(i); ++i) arch = a;
        ASSERT_NE(arch, nullptr);
        s = New_To_QDF(unit, arch, 26, 0);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(s->record_design());
        s->synthesize();
        s->split_xor_operands();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(Error_count, 0) << out;
    }
    // An empty synthesizer whose equations the test gives: inputs a to h,
    // internal signals x, y, z, w and the output ports p, q.
    void by_hand() {
        synthesize(Recipe("d0", "d1", "", {"d1 <= d0"}), {});
        inputs = {"a", "b", "c", "d", "e", "f", "g", "h"};
        for (const std::string& n : inputs) sig[n] = s->new_local_signal(nullptr, n.c_str(), nullptr, Kind_signal);
        for (const char* n : {"x", "y", "z", "w"}) sig[n] = s->new_local_signal(nullptr, n, nullptr, Kind_signal);
        for (const char* n : {"p", "q"}) sig[n] = s->new_local_signal(nullptr, n, nullptr, Kind_port);
        for (auto& entry : sig) s->index_of(entry.second);
    }
    int index(const std::string& name) { return rtl_design::Index(*s, name); }
    // "a b' + c" over the signals of the map, by name.
    Sum_of_cubes* sum(const std::string& text) {
        Sum_of_cubes* r = new Sum_of_cubes(s->signal_map, nullptr);
        std::istringstream terms(text);
        std::string term;
        while (std::getline(terms, term, '+')) {
            Cubic_term* cube = new Cubic_term;
            std::istringstream words(term);
            std::string w;
            while (words >> w) {
                const bool negative = w.back() == '\'';
                if (negative) w.pop_back();
                (negative ? cube->negative : cube->positive).add(index(w));
            }
            r->append_cube(cube);
        }
        return r;
    }
    void equation(const std::string& target, const std::string& value) {
        s->add_equation(sum(value), sig.at(target), index(target), nullptr);
    }
    Expr_node* value(const std::string& name) {
        Simple_assignment_vhsyn* a = s->assignment(index(name));
        return a ? a->value : nullptr;
    }
    // Runs one operation with the progress lines captured.
    template <class F>
    void run(F operation) {
        testing::internal::CaptureStdout();
        operation();
        progress = testing::internal::GetCapturedStdout();
    }
    bool shown(const std::string& line) const { return progress.find(line) != std::string::npos; }

    // ---- the function of the tables ----
    int eval_signal(Variable_symbol* v, const std::map<std::string, int>& in, int depth) {
        const std::string name = v && v->name() ? v->name() : "";
        auto found = in.find(name);
        if (found != in.end()) return found->second;
        if (depth > 100) {
            ADD_FAILURE() << "a loop through " << name;
            return 0;
        }
        Simple_assignment_vhsyn* a = s->assignment(s->index_of(v));
        if (!a) {
            ADD_FAILURE() << "no equation for " << name;
            return 0;
        }
        return eval(a->value, in, depth + 1);
    }
    int eval(Expr_node* e, const std::map<std::string, int>& in, int depth) {
        if (Sum_of_cubes* sop = Cast_to<Sum_of_cubes>(e)) {
            for (int k = 0; k < sop->cube_count(); ++k) {
                const Cubic_term* c = sop->cube(k);
                bool on = true;
                for (int x = c->positive.next_member(-1); on && x >= 0; x = c->positive.next_member(x))
                    on = eval_signal(s->signal_at(x), in, depth) == 1;
                for (int x = c->negative.next_member(-1); on && x >= 0; x = c->negative.next_member(x))
                    on = eval_signal(s->signal_at(x), in, depth) == 0;
                if (on) return 1;
            }
            return 0;
        }
        if (Binary_expr* b = Cast_to<Binary_expr>(e)) return eval(b->left(), in, depth) ^ eval(b->right, in, depth);
        ADD_FAILURE() << "an equation that is no sum of cubes";
        return 0;
    }
    // The outputs' values over every input combination.
    std::vector<int> table(const std::vector<std::string>& outputs) {
        std::vector<int> rows;
        for (unsigned m = 0; m < (1u << inputs.size()); ++m) {
            std::map<std::string, int> in;
            for (size_t k = 0; k < inputs.size(); ++k) in[inputs[k]] = (m >> k) & 1;
            for (const std::string& o : outputs) rows.push_back(eval_signal(s->signal_at(index(o)), in, 0));
        }
        return rows;
    }
    // Every assignment's value is the equations table's entry.
    void tables_agree() {
        for (int i = 0; i < s->signal_count(); ++i) {
            if (Simple_assignment_vhsyn* a = s->assignment(i)) {
                EXPECT_EQ(a->value, s->equation(i)) << s->signal_at(i)->name();
            }
        }
    }
    int mux_cells() {
        int n = 0;
        for (int i = 0; i < s->signal_count(); ++i)
            if (Port_map* p = s->primitive_instance(i))
                if (p->component && std::string(p->component->name()) == "tgfrag_m") ++n;
        return n;
    }
};

// "a b' + c": each cube's literals by name, the cubes in their order.
std::string Text(Expr_node* e) {
    Sum_of_cubes* sop = Cast_to<Sum_of_cubes>(e);
    if (!sop) return "";
    std::string text;
    for (int k = 0; k < sop->cube_count(); ++k) {
        const Cubic_term* c = sop->cube(k);
        std::vector<std::string> literals;
        for (int x = c->positive.next_member(-1); x >= 0; x = c->positive.next_member(x))
            literals.push_back(sop->table->variable_at(x)->name());
        for (int x = c->negative.next_member(-1); x >= 0; x = c->negative.next_member(x))
            literals.push_back(std::string(sop->table->variable_at(x)->name()) + "'");
        std::sort(literals.begin(), literals.end());
        text += k ? " + " : "";
        for (size_t i = 0; i < literals.size(); ++i) text += (i ? " " : "") + literals[i];
    }
    return text;
}

}  // namespace

// y has "opt_level" 2, z none: at -o1 nothing is factored (not even y, and
// nothing is written) unless -fl is given; -o0 -fl factors y without the
// removal of unused factors; -o2 factors both.
TEST_F(Factoring, MuxFactoringFollowsTheLevels) {
    struct Case {
        int level, fl;
        bool y, z, removal;
    };
    const Case cases[] = {
        {1, 0, false, false, false},
        {1, 1, true, false, true},
        {0, 1, true, false, false},
        {2, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "-o" << c.level << " -fl" << c.fl);
        delete s;
        s = nullptr;
        Reset_flattening_state();
        Reset_mux_state();
        rtl_design::Fresh_run_state();
        synthesize(Recipe("s, t, a, b, c, d", "y, z", "attribute opt_level of y : signal is 2\n",
                          {"y <= (s and a) or (not s and b)", "z <= (t and c) or (not t and d)"}),
                   {"s", "t", "a", "b", "c", "d"});
        Opt_level = c.level;
        Opt_fl_value = c.fl;
        const std::vector<int> before = table({"y", "z"});
        Expr_node* y = value("y");
        Expr_node* z = value("z");
        int cells = -1;
        run([&] { cells = s->factor_muxes(); });
        EXPECT_EQ(cells, int(c.y) + int(c.z));
        EXPECT_EQ(mux_cells(), cells);
        EXPECT_EQ(value("y") != y, c.y);
        EXPECT_EQ(value("z") != z, c.z);
        if (!c.y && !c.z) {
            EXPECT_EQ(progress, "");
        }
        EXPECT_EQ(shown("Mux Factoring: "), c.y || c.z) << progress;
        EXPECT_EQ(shown("at eqn y"), c.y) << progress;
        EXPECT_EQ(shown("Removing unused factors"), c.removal) << progress;
        tables_agree();
        if (mux_cells() == 0) {
            EXPECT_EQ(table({"y", "z"}), before);
        }
    }
}

// With -fl the common OR divisor a + b of y and z becomes "WFAC1", which
// the inversion turns into a' b' read inverted; z with no_factor = 0
// (present, whatever its value) keeps its equation.
TEST_F(Factoring, PrefactoringSkipsNoFactorAndInvertsItsOrDivisors) {
    for (bool no_factor : {false, true}) {
        SCOPED_TRACE(no_factor ? "no_factor on z" : "no attribute");
        delete s;
        s = nullptr;
        Reset_flattening_state();
        Reset_factor_state();
        rtl_design::Fresh_run_state();
        synthesize(Recipe("a, b, c, d, e", "y, z", no_factor ? "attribute no_factor of z : signal is 0\n" : "",
                          {"y <= (a or b) and c and d", "z <= (a or b) and e and not c"}),
                   {"a", "b", "c", "d", "e"});
        Opt_fl_value = 1;
        const std::vector<int> before = table({"y", "z"});
        const std::string z_text = Text(value("z"));
        run([&] { s->prefactor_equations(); });
        ASSERT_EQ(s->factor_divisors.size(), 1u);
        const int w = s->factor_divisors[0];
        EXPECT_STREQ(s->signal_at(w)->name(), "WFAC1");
        EXPECT_EQ(index("WFAC1"), w);  // one entry in the signal map
        EXPECT_EQ(Text(value("WFAC1")), "a + b");
        EXPECT_TRUE(shown("Factoring out ")) << progress;
        const bool z_reads = Cast_to<Sum_of_cubes>(value("z"))->cube(0)->positive.contains(w);
        EXPECT_EQ(z_reads, !no_factor);
        if (no_factor) {
            EXPECT_EQ(Text(value("z")), z_text);
        }
        EXPECT_TRUE(Cast_to<Sum_of_cubes>(value("y"))->cube(0)->positive.contains(w)) << Text(value("y"));
        EXPECT_EQ(table({"y", "z"}), before);
        tables_agree();

        s->invert_or_factors();
        EXPECT_EQ(Text(value("WFAC1")), "a' b'");
        EXPECT_TRUE(Cast_to<Sum_of_cubes>(value("y"))->cube(0)->negative.contains(w));
        EXPECT_EQ(table({"y", "z"}), before);
        tables_agree();
    }
}

// A design's own signal named like a divisor is no divisor of this run:
// WFACTOR = a + b keeps its equation and its reader reads it as before,
// while the run's own WFAC1 = e + f is inverted.
TEST_F(Factoring, InversionTakesOnlyThisRunsDivisors) {
    by_hand();
    Opt_fl_value = 1;
    sig["WFACTOR"] = s->new_local_signal(nullptr, "WFACTOR", nullptr, Kind_signal);
    s->index_of(sig["WFACTOR"]);
    equation("WFACTOR", "a + b");
    equation("p", "WFACTOR c + d");
    equation("q", "e g + f g + e h + f h");
    const std::vector<int> before = table({"p", "q"});
    run([&] {
        s->prefactor_equations();
        s->invert_or_factors();
    });
    ASSERT_FALSE(s->factor_divisors.empty());
    EXPECT_EQ(Text(value("WFAC1")), "e' f'");
    EXPECT_EQ(Text(value("WFACTOR")), "a + b");
    EXPECT_EQ(Text(value("p")), "WFACTOR c + d");
    EXPECT_EQ(table({"p", "q"}), before);
    tables_agree();
}

// The literal limits of folding follow the factoring level: y = x d with
// x = a b c folds only from -fl3 on (2 + 3 positive literals), with x = a b
// at -fl as well; x then has no reader and goes.
TEST_F(Factoring, FoldingLimitsFollowTheFactoringLevel) {
    struct Case {
        const char* x;
        int fl;
        const char* y;
    };
    const Case cases[] = {
        {"a b c", 1, "d x"},
        {"a b c", 3, "a b c d"},
        {"a b", 1, "a b d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " -fl" << c.fl);
        delete s;
        s = nullptr;
        sig.clear();
        Reset_flattening_state();
        rtl_design::Fresh_run_state();
        by_hand();
        Opt_fl_value = c.fl;
        equation("x", c.x);
        equation("y", "x d");
        equation("p", "y e + f");
        const std::vector<int> before = table({"p"});
        run([&] { s->collapse_small_factors(); });
        EXPECT_EQ(Text(value("y")), c.y);
        const bool folded = std::string(c.y) != "d x";
        EXPECT_EQ(shown("Removing unused factors"), folded) << progress;
        EXPECT_EQ(value("x") == nullptr, folded);
        EXPECT_EQ(table({"p"}), before);
        tables_agree();
    }
}

// f = a (b c + b d + c e + d e + c' d') is divided by its best cube a into
// "f_DIV1", which is divided again in the same pass; a single cube stays.
TEST_F(Factoring, BestCubeDivisionDividesItsOwnDivisors) {
    by_hand();
    equation("p", "a b c + a b d + a c e + a d e + a c' d'");
    equation("q", "a b c");
    const std::vector<int> before = table({"p", "q"});
    Expr_node* q = value("q");
    run([&] { s->factor_best_cubes(1); });
    EXPECT_TRUE(shown("Factor Best Cubes")) << progress;
    EXPECT_EQ(Text(value("p")), "a p_DIV1");
    ASSERT_NE(value("p_DIV1"), nullptr);
    ASSERT_NE(value("p_DIV1_DIV2"), nullptr) << Text(value("p_DIV1"));
    EXPECT_EQ(value("q"), q);
    EXPECT_EQ(Text(value("q")), "a b c");
    EXPECT_EQ(table({"p", "q"}), before);
    tables_agree();
}

// The whole step at -o1 -fl3 (no signal's level lets the mux factoring
// in): pre-factoring, inversion, best cubes and folding in their order,
// every output keeping its function.
TEST_F(Factoring, TheWholeStepKeepsEveryFunction) {
    by_hand();
    Opt_level = 1;
    Opt_fl_value = 3;
    equation("x", "a b");
    equation("y", "c + d'");
    equation("p", "x e + x' y f + c g' h");
    equation("q", "a e g + b e g + a f h + b f h + y' g");
    const std::vector<int> before = table({"p", "q"});
    int cells = -1;
    run([&] { cells = s->factor_for_cells(); });
    EXPECT_EQ(cells, 0);
    const size_t mux = progress.find("Mux Factoring"), wfac = progress.find("Factoring out "),
                 best = progress.find("Factor Best Cubes");
    EXPECT_EQ(mux, std::string::npos) << progress;
    EXPECT_NE(wfac, std::string::npos) << progress;
    EXPECT_LT(wfac, best) << progress;
    EXPECT_EQ(table({"p", "q"}), before);
    tables_agree();
}

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
