// Mux factoring of equations recorded by the RTL synthesizer from mkvif
// designs: after factoring, the target's new value with the generated
// signals' equations and the tgfrag_m cells (evaluated as the cell's
// verification equations describe it) must compute the original equation
// on every input; the shapes of the rewritten equation and the instances;
// pre-factoring; reuse of encoded selects; the choice; the debug switch and
// the verification file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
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
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/cmux_equation.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "rtl_design.h"
#include "tests/support/test_support.h"

namespace {

using rtl_design::Read_unit;

const char* const Inputs[] = {"s", "t", "u", "x", "y", "a", "b", "c", "d"};

// A design with the inputs above and one output per equation.
std::string Recipe(const std::vector<std::string>& equations) {
    std::string text = "design top\nentity k77q65\nport s, t, u, x, y, a, b, c, d : in bit\nport ";
    for (size_t i = 0; i < equations.size(); ++i) text += (i ? ", o" : "o") + std::to_string(i);
    text += " : out bit\nend k77q65\narchitecture rtl of k77q65\nbegin\n";
    for (size_t i = 0; i < equations.size(); ++i) text += "o" + std::to_string(i) + " <= " + equations[i] + "\n";
    return text + "end rtl\n";
}

struct Captured_stdout {
    std::ostringstream text;
    std::streambuf* saved;
    Captured_stdout() : saved(std::cout.rdbuf(text.rdbuf())) {}
    ~Captured_stdout() { std::cout.rdbuf(saved); }
};

struct Mux_factoring : testing::Test {
    Temp_dir dir{"mux_factor"};
    Design_unit* unit = nullptr;
    To_RTL* v = nullptr;

    void SetUp() override {
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
        unsetenv(Mux_debug_variable());
        Register_vhsyn_statements();
        Register_synthesizer_classes();
        Reset_flattening_state();
        Reset_primitive_package_load();
        Reset_primitive_components();
        Reset_bool_expr_state();
        Reset_rtl_counters();
        Reset_mux_state();
        Error_count = 0;
        Warning_count = 0;
        Opt_level = 2;
        Opt_xor_mode = 0;
    }
    void TearDown() override {
        // Cells with "open" outputs are built without a message.
        EXPECT_EQ(Error_count, 0);
        delete v;
        Reset_mux_state();
        Reset_flattening_state();
        Error_count = 0;
    }
    // The synthesizer of the design, with its equations recorded.
    void record(const std::vector<std::string>& equations) {
        unit = Read_unit(dir, Recipe(equations));
        Arch* top = nullptr;
        for (int i = 0; unit && unit->get_device_arch(i); ++i) top = unit->get_device_arch(i);
        ASSERT_NE(top, nullptr);
        v = new To_RTL(unit, top, 2, 0);
        testing::internal::CaptureStdout();
        v->new_rtl_process();
        v->To_pld::translate();
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(Error_count, 0) << out;
    }
    int index(const std::string& name) {
        for (int i = 0; i < v->signal_count(); ++i)
            if (Variable_symbol* s = v->signal_at(i))
                if (s->name() && name == s->name()) return i;
        return -1;
    }
    // Mux factoring of output i; the original equation is kept in *before.
    int factor(int i, Sum_of_cubes** before = nullptr, int* retry = nullptr) {
        int k = index("o" + std::to_string(i));
        EXPECT_GE(k, 0);
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(v->equation(k));
        EXPECT_NE(sum, nullptr);
        if (before) {
            sum->acquire();
            *before = sum;
        }
        Cmux_equation e;
        int made = e.factor(sum, v->assignment(k), v, 0);
        if (retry) *retry = e.retry;
        return made;
    }
    Expr_node* value(int i) { return v->assignment(index("o" + std::to_string(i)))->value; }
    // Factoring of output i with the trace captured.
    std::string traced(int i, Sum_of_cubes** before, int* made, int* retry = nullptr) {
        Captured_stdout out;
        *made = factor(i, before, retry);
        return out.text.str();
    }
    std::string text(Expr_node* e) {
        std::ostringstream os;
        e->print_vhdl(os, 0);
        return os.str();
    }
};

// The printed value in lower case, without parentheses and line breaks.
std::string Plain(const std::string& printed) {
    std::string out;
    for (char ch : printed) {
        if (ch == '(' || ch == ')') continue;
        if (ch == '\n' || ch == '\t') ch = ' ';
        if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// Values of signals for one assignment of the inputs.
struct Evaluator {
    To_RTL& v;
    std::map<std::string, int> inputs;
    int depth = 0;

    int signal(Variable_symbol* s) {
        std::string name = s && s->name() ? s->name() : "?";
        auto found = inputs.find(name);
        if (found != inputs.end()) return found->second;
        if (name == "zero") return 0;
        if (name == "one") return 1;
        if (++depth > 200) {
            ADD_FAILURE() << "a loop through " << name;
            return 0;
        }
        int index = v.index_of(s);
        int result = 0;
        if (v.assignment(index)) {
            result = value(v.assignment(index)->value);
        } else if (Port_map* cell = v.instance_driver(index)) {
            result = mux_cell(cell, s);
        } else if (v.equation(index)) {
            result = value(v.equation(index));
        } else {
            ADD_FAILURE() << "no value for " << name;
        }
        --depth;
        return result;
    }
    Variable_symbol* port(Port_map* cell, int k) {
        Variable_symbol* formal = nullptr;
        Expr_node* actual = nullptr;
        cell->get_port_assoc(k, &formal, &actual);
        return actual ? actual->named_variable() : nullptr;
    }
    // The tgfrag_m cell: nz = the 2:1 of inputs d and e by nsi; oz = by os
    // the 2:1 of b and c or nz; an input is its first signal and not its
    // second.
    int mux_cell(Port_map* cell, Variable_symbol* output) {
        auto input = [&](int i) { return signal(port(cell, 2 + 2 * i)) && !signal(port(cell, 3 + 2 * i)); };
        int low = signal(port(cell, 1));
        int nz = low ? input(3) : input(2);
        if (port(cell, 11) == output) return nz;
        int high = signal(port(cell, 0));
        return high ? nz : (low ? input(1) : input(0));
    }
    int value(Expr_node* e) {
        if (Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(e)) {
            for (int i = 0; i < sum->cube_count(); ++i) {
                const Cubic_term* t = sum->cube(i);
                if (!t) continue;
                bool on = true;
                for (int m = t->positive.next_member(-1); m >= 0 && on; m = t->positive.next_member(m))
                    on = signal(sum->table->variable_at(m));
                for (int m = t->negative.next_member(-1); m >= 0 && on; m = t->negative.next_member(m))
                    on = !signal(sum->table->variable_at(m));
                if (on) return 1;
            }
            return 0;
        }
        if (Binary_expr* b = Cast_to<Binary_expr>(e))
            if (b->op == Op_xor) return value(b->left()) ^ value(b->right);
        int bit = e->bit_value();
        if (bit == 0 || bit == 1) return bit;
        if (Variable_symbol* s = e->named_variable()) return signal(s);
        ADD_FAILURE() << "cannot evaluate an expression";
        return 0;
    }
};

// The new value of the output against the original sum on every input.
testing::AssertionResult Same_function(To_RTL& v, Expr_node* now, Sum_of_cubes* before) {
    for (int row = 0; row < (1 << 9); ++row) {
        Evaluator e{v, {}};
        for (int k = 0; k < 9; ++k) e.inputs[Inputs[k]] = (row >> k) & 1;
        int want = e.value(before);
        int got = e.value(now);
        if (want != got) return testing::AssertionFailure() << "row " << row << ": " << got << " for " << want;
    }
    return testing::AssertionSuccess();
}

int Sum_cubes(Expr_node* e) {
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(e);
    return sum ? sum->cube_count() : -1;
}

// The tgfrag_m instances of the RTL architecture.
std::vector<Port_map*> Mux_cells(To_RTL& v) {
    std::vector<Port_map*> cells;
    for (int i = 0; i < v.signal_count(); ++i) {
        Port_map* p = v.primitive_instance(i);
        if (p && p->component && p->component->name() && std::string(p->component->name()) == "tgfrag_m")
            cells.push_back(p);
    }
    return cells;
}

}  // namespace

TEST_F(Mux_factoring, BuiltMuxesComputeTheirEquations) {
    struct Case {
        const char* equation;
        const char* result;  // the target's new value
        int cells;
    };
    const Case cases[] = {
        {"(s and a) or (not s and b)", "o0_mux0", 1},
        {"(s and x and a) or (not s and x and not b)", "x and o1_mux0", 1},
        {"(s and a) or (not s and b) or (c and d)", "o2_rem or o2_mux0", 1},
        {"(s and t and a) or (s and not t and b) or (not s and t and c) or (not s and not t and d)", "o3_mux0", 1},
        {"(s and t and u and a) or (s and t and not u and b) or (s and not t and c) or (not s and t and x and d) or "
         "(not s and t and not x and y) or (not s and not t and u and not a)",
         nullptr, -1},
    };
    std::vector<std::string> equations;
    for (const Case& c : cases) equations.push_back(c.equation);
    record(equations);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Sum_of_cubes* before = nullptr;
        size_t cells_before = Mux_cells(*v).size();
        int made = factor(static_cast<int>(i), &before);
        size_t cells_after = Mux_cells(*v).size();
        EXPECT_EQ(cells_after - cells_before, static_cast<size_t>(made)) << cases[i].equation;
        if (cases[i].cells >= 0) {
            EXPECT_EQ(made, cases[i].cells) << cases[i].equation;
        }
        if (cases[i].result) {
            std::string got = text(value(static_cast<int>(i)));
            EXPECT_EQ(Plain(got), cases[i].result) << cases[i].equation;
        }
        EXPECT_TRUE(Same_function(*v, value(static_cast<int>(i)), before)) << cases[i].equation;
        before->release();
    }
    // Instance shapes: a lone 2:1 cell drives nz with oz open and os zero; a
    // 4:1 cell without partner drives oz with nz open; the label names the
    // driven output.
    Evaluator e{*v, {}};
    for (Port_map* cell : Mux_cells(*v)) {
        Variable_symbol* oz = e.port(cell, 10);
        Variable_symbol* nz = e.port(cell, 11);
        bool oz_open = oz == v->symbols->open_symbol;
        bool nz_open = nz == v->symbols->open_symbol;
        EXPECT_FALSE(oz_open && nz_open);
        const char* label = cell->label;
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label, oz_open ? nz->name() : oz->name());
        if (oz_open) {
            EXPECT_STREQ(e.port(cell, 0)->name(), "zero");
        }
    }
}

TEST_F(Mux_factoring, PreFactoring) {
    record({"(s and t and x) or (not s and y) or (not t and y)",
            "(x and y and a) or (not x and not y and a) or (x and not y and b) or (not x and y and b) or c",
            "(x and y and a) or (not x and not y and a) or (x and not y and b) or (not x and y and b)",
            "(u and c) or (not u and not c)",
            "(s and t and a) or (not s and x and y) or (not t and x and y) or (s and c and d and u) or "
            "(t and d and c and not u)"});
    Mux_module.trace_flags = Mux_trace_analysis;
    Mux_module.first_use = false;
    Sum_of_cubes* before = nullptr;
    int made = 0, retry = 0;

    // s t is an AND factor: F x + F' y, the first "MUXtmp%d" of the run.
    std::string out = traced(0, &before, &made);
    EXPECT_NE(out.find("Factor MUXtmp0 = ((s and t))\n"), std::string::npos) << out;
    int f = index("MUXtmp0");
    ASSERT_GE(f, 0);
    EXPECT_EQ(Plain(text(v->equation(f))), "s and t");
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(Same_function(*v, value(0), before));
    before->release();

    // x XOR y is a factor; both pair kinds occur.
    out = traced(1, &before, &made);
    EXPECT_NE(out.find(" = (x xor y)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nPost Factor equation = \n"), std::string::npos);
    EXPECT_TRUE(Same_function(*v, value(1), before));
    before->release();

    // Without c the four cubes are disjoint: pass 0 ends after its first
    // AND pass, asking for the retry, with no factor.
    out = traced(2, &before, &made, &retry);
    EXPECT_NE(out.find("Factoring Sum of cubes\nVariable Mapping\n"), std::string::npos) << out;
    EXPECT_EQ(retry, 1);
    EXPECT_TRUE(Same_function(*v, value(2), before));
    before->release();

    // Down to one cube: substituted without analysis.
    out = traced(3, &before, &made);
    EXPECT_NE(out.find("Mux Rejected, better equation substituted\n"), std::string::npos) << out;
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Sum_cubes(value(3)), 1);
    EXPECT_TRUE(Same_function(*v, value(3), before));
    before->release();

    // The analysis fails ("Inputs in remainder"); the factor declined in
    // pass 0 is taken in pass 1 and the shorter equation replaces the old.
    out = traced(4, &before, &made);
    EXPECT_NE(out.find("Inputs in remainder\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Mux Rejected, Better equation substituted\n"), std::string::npos) << out;
    EXPECT_LT(Sum_cubes(value(4)), before->cube_count());
    EXPECT_TRUE(Same_function(*v, value(4), before));
    before->release();
}

// A wide difference and its equality: every bit pair is an XOR factor, the
// pairs sharing cubes with nothing else (only the pairs that share a cube
// are tried), and a later pair is found after the factor columns the earlier
// ones added.  A refused XOR leaves the list as it was, byte for byte.
TEST_F(Mux_factoring, XorFactorsOfWideComparesAndRefusalKeepsTheList) {
    const char* differ = "(s xor a) or (t xor b) or (u xor c) or (x xor d)";
    record({differ, std::string("not (") + differ + ")"});
    Mux_module.trace_flags = Mux_trace_analysis;
    Mux_module.first_use = false;
    for (int i = 0; i < 2; ++i) {
        Sum_of_cubes* before = nullptr;
        int made = 0;
        std::string out = traced(i, &before, &made);
        size_t factors = 0;
        for (size_t at = out.find(" xor "); at != std::string::npos; at = out.find(" xor ", at + 1)) ++factors;
        if (i == 0) {
            EXPECT_EQ(factors, 4u) << out;
        }
        EXPECT_TRUE(Same_function(*v, value(i), before)) << out;
        before->release();
    }

    // p xor o in two cubes, p and o also in cubes of their own: pass 0
    // refuses the factor and asks for the retry.
    Cmux_sop list;
    list.column_count = 3;
    const uint8_t rows[4][3] = {{Cube_positive, Cube_negative, Cube_absent},
                                {Cube_negative, Cube_positive, Cube_absent},
                                {Cube_positive, Cube_absent, Cube_positive},
                                {Cube_absent, Cube_negative, Cube_negative}};
    for (const auto& row : rows) {
        uint8_t* c = list.new_cube();
        std::memset(c, 0, list.cube_size);
        std::memcpy(c, row, 3);
        list.cubes = static_cast<uint8_t**>(Safe_realloc(list.cubes, sizeof(uint8_t*) * (list.cube_count + 1)));
        list.cubes[list.cube_count++] = c;
    }
    Cmux_equation e;
    EXPECT_EQ(e.xor_factor(list, 0, 1, 0), 0);
    EXPECT_EQ(e.retry, 1);
    ASSERT_EQ(list.column_count, 3);
    ASSERT_EQ(list.cube_count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(list.cube(i), rows[i], 3), 0) << "cube " << i;
}

TEST_F(Mux_factoring, EncodedSelectsAreReused) {
    record({"(s and t and u and a) or (not s and b) or (not t and b) or (s and c) or (t and d)",
            "(s and t and a and b and c) or (not s and x and y) or (not t and x and y) or (s and d) or (t and u)"});
    Mux_module.trace_flags = Mux_trace_analysis;
    Mux_module.first_use = false;
    for (int i = 0; i < 2; ++i) {
        Sum_of_cubes* before = nullptr;
        int made = 0;
        std::string out = traced(i, &before, &made);
        EXPECT_NE(out.find("Encoded mux selected\n"), std::string::npos) << out;
        EXPECT_EQ(out.find(" Previously generated ") != std::string::npos, i == 1) << out;
        EXPECT_EQ(made, 1);
        EXPECT_TRUE(Same_function(*v, value(i), before));
        before->release();
    }
    EXPECT_GE(index("o0_emx0"), 0);
    EXPECT_LT(index("o1_emx0"), 0);
}

namespace {

// The equations of a mux verification file, evaluated: "name = expr;" with
// the operators ! * + ^ and parentheses, the constants 0 and 1; names the
// file does not define are signals of the synthesizer.
struct Verification_file {
    std::map<std::string, std::string> equations;
    std::vector<std::string> verified;

    explicit Verification_file(const std::string& text) {
        std::istringstream in(text);
        std::string line, pending, name;
        while (std::getline(in, line)) {
            if (line.rfind("#verify ", 0) == 0) {
                verified.push_back(line.substr(8));
                continue;
            }
            pending += line + "\n";
            size_t semicolon = pending.find(';');
            if (semicolon == std::string::npos) continue;
            size_t equal = pending.find(" =");
            equations[pending.substr(0, equal)] = pending.substr(equal + 2, semicolon - equal - 2);
            pending.clear();
        }
    }

    struct Parser {
        Verification_file& file;
        Evaluator& e;
        const std::string& s;
        size_t i = 0;
        void blanks() {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        }
        int expr() {
            int v = term();
            for (blanks(); i < s.size() && (s[i] == '+' || s[i] == '^'); blanks()) {
                char op = s[i++];
                int w = term();
                v = op == '+' ? (v | w) : (v ^ w);
            }
            return v;
        }
        int term() {
            int v = factor();
            for (blanks(); i < s.size() && s[i] == '*'; blanks()) {
                ++i;
                v &= factor();
            }
            return v;
        }
        int factor() {
            blanks();
            if (s[i] == '!') {
                ++i;
                return !factor();
            }
            if (s[i] == '(') {
                ++i;
                blanks();
                int v = s[i] == ')' ? 1 : expr();  // "()" cannot occur; "(1)" is the empty list
                blanks();
                ++i;  // ')'
                return v;
            }
            size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
            return file.value(s.substr(start, i - start), e);
        }
    };

    int value(const std::string& name, Evaluator& e) {
        if (name == "0") return 0;
        if (name == "1") return 1;
        auto found = equations.find(name);
        if (found != equations.end()) {
            Parser p{*this, e, found->second};
            return p.expr();
        }
        for (int i = 0; i < e.v.signal_count(); ++i)
            if (Variable_symbol* s = e.v.signal_at(i))
                if (s->name() && name == s->name()) return e.signal(s);
        ADD_FAILURE() << "unknown name " << name;
        return 0;
    }
};

// Runs in a directory of its own, as the verification file goes to the
// current directory.
struct In_directory {
    std::string saved;
    explicit In_directory(const std::string& path) {
        char buffer[4096];
        saved = getcwd(buffer, sizeof buffer) ? buffer : ".";
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~In_directory() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};

}  // namespace

TEST_F(Mux_factoring, DebugSwitchAndVerificationFile) {
    const std::vector<std::string> equations = {
        "(s and a) or (not s and b)",
        "(s and x and a) or (not s and x and not b)",
        "(s and a) or (not s and b) or (c and d)",
        "(s and t and a) or (s and not t and b) or (not s and t and c) or (not s and not t and d)",
        "(s and t and x) or (not s and y) or (not t and y)",
        "(s and t and u and a) or (not s and b) or (not t and b) or (s and c) or (t and d)",
        "(s and t and a) or (not s and a and b) or (not t and x) or (c and d and u)",
        "a and not b"};
    record(equations);
    Temp_dir work("mux_factor_cwd");
    In_directory here(work.path());
    std::string base = Path_change_extension(Path_file_name(unit->name ? unit->name : "mux"), "mux");

    // 1: switched off, nothing changes.
    setenv(Mux_debug_variable(), "1", 1);
    Expr_node* old_value = value(0);
    Sum_of_cubes* before = nullptr;
    int made = 0;
    EXPECT_EQ(traced(0, &before, &made), "");
    before->release();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(value(0), old_value);
    EXPECT_EQ(Mux_module.trace_flags, Mux_trace_off);

    // Set and empty: the analysis trace.
    Reset_mux_state();
    setenv(Mux_debug_variable(), "", 1);
    traced(0, &before, &made);
    before->release();
    EXPECT_EQ(Mux_module.trace_flags, Mux_trace_analysis);

    // A file in the way: the flags lose 0x4.
    Reset_mux_state();
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    setenv(Mux_debug_variable(), "6", 1);
    traced(0, &before, &made);
    before->release();
    EXPECT_EQ(Mux_module.trace_flags, Mux_trace_analysis);
    ASSERT_EQ(rmdir(base.c_str()), 0);

    // 6: the trace and the verification file.
    Reset_mux_state();
    setenv(Mux_debug_variable(), " +6", 1);
    int muxes = 0;
    for (size_t i = 0; i < equations.size(); ++i) {
        std::string out = traced(static_cast<int>(i), &before, &made);
        // A single term is left alone without a trace.
        if (i + 1 == equations.size()) {
            EXPECT_EQ(out, "");
        }
        before->release();
        muxes += made > 0;
        EXPECT_EQ(Mux_module.trace_flags, Mux_trace_analysis | Mux_trace_verify);
    }
    unsetenv(Mux_debug_variable());
    // The file takes its place with the run's other outputs.
    Close_rtl_debug_files();
    ASSERT_TRUE(Output_replacements_commit());
    std::string text = Read_file(work.file(base));
    ASSERT_FALSE(text.empty()) << base;
    Verification_file file(text);
    EXPECT_GE(muxes, 5);
    EXPECT_EQ(file.verified.size(), static_cast<size_t>(muxes));
    for (const std::string& t : file.verified) {
        // Each block ends with its VER, XOR and #verify lines.
        std::string end = "XOR_" + t + " = ORI_" + t + " ^ VER_" + t + ";\n#verify " + t + "\n";
        EXPECT_NE(text.find(end), std::string::npos) << t;
        EXPECT_EQ(file.equations.count("VER_" + t), 1u) << t;
        for (int row = 0; row < (1 << 9); ++row) {
            Evaluator e{*v, {}};
            for (int k = 0; k < 9; ++k) e.inputs[Inputs[k]] = (row >> k) & 1;
            ASSERT_EQ(file.value("XOR_" + t, e), 0) << t << " row " << row;
        }
    }
}

TEST_F(Mux_factoring, AndFactorsOfFactorsAreFlattenedAndNeverContradict) {
    record({"(s and t and x) or (not s and y) or (not t and y)"});
    Sum_of_cubes* before = nullptr;
    factor(0, &before);
    before->release();
    int f0 = index("MUXtmp0");
    ASSERT_GE(f0, 0);
    Cmux_equation e;
    e.variable_table = v->signal_map;
    Mux_module.current_synthesizer = v;
    // The same literals in the other order: the registry's signal.
    EXPECT_EQ(e.define_and_factor(0, &Mux_module.and_factors, index("t") + 1, index("s") + 1, 2, 2), nullptr);
    EXPECT_EQ(e.column_map[0], f0);
    // MUXtmp0 AND NOT s would be s t s': no factor, no signal.
    EXPECT_EQ(e.define_and_factor(1, &Mux_module.and_factors, f0 + 1, -(index("s") + 1), 2, 1), nullptr);
    EXPECT_EQ(e.column_map[1], -1);
    EXPECT_EQ(Mux_module.and_factor_counter, 1);
    // MUXtmp0 AND u is one product of design signals.
    Sum_of_cubes* d = e.define_and_factor(2, &Mux_module.and_factors, f0 + 1, index("u") + 1, 2, 2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Plain(text(d)), "s and t and u");
    EXPECT_EQ(e.column_map[2], index("MUXtmp1"));
    EXPECT_EQ(Plain(text(v->equation(index("MUXtmp1")))), "s and t and u");
}

TEST_F(Mux_factoring, RandomMuxShapedEquations) {
    // Select trees over s, t, u choosing among data products of x, y, a,
    // b, c, d, with the odd extra term.
    std::mt19937 rng(40);
    const char* data_names[] = {"x", "y", "a", "b", "c", "d"};
    std::vector<std::string> equations;
    while (equations.size() < 48) {
        std::vector<std::string> data;
        int inputs = 2 + rng() % 4;
        for (int i = 0; i < inputs; ++i) {
            std::string d;
            for (int k = 1 + rng() % 2; k > 0; --k)
                d += std::string(" and ") + (rng() % 3 ? "" : "not ") + data_names[rng() % 6];
            data.push_back(d);
        }
        std::vector<std::string> terms;
        std::function<void(std::string, int)> split = [&](std::string path, int depth) {
            if (depth < 3 && (depth == 0 || rng() % 4 != 0)) {
                const char* sel = depth == 0 ? "s" : depth == 1 ? "t" : "u";
                split(path + " and not " + sel, depth + 1);
                split(path + " and " + sel, depth + 1);
                return;
            }
            terms.push_back("(" + path.substr(5) + data[rng() % inputs] + ")");
        };
        split("", 0);
        if (rng() % 3 == 0) terms.push_back(std::string("(") + data_names[rng() % 6] + " and u and x)");
        std::string e;
        for (const std::string& t : terms) e += (e.empty() ? "" : " or ") + t;
        equations.push_back(e);
    }
    record(equations);
    int built = 0;
    for (size_t i = 0; i < equations.size(); ++i) {
        Sum_of_cubes* before = nullptr;
        int made = 0;
        traced(static_cast<int>(i), &before, &made);
        built += made > 0;
        EXPECT_TRUE(Same_function(*v, value(static_cast<int>(i)), before)) << equations[i];
        before->release();
    }
    EXPECT_GE(built, 15);
    // Cells with a partner drive both outputs: their own 2:1 on nz, the
    // partner's on oz; every instance is labelled by the output it drives.
    Evaluator e{*v, {}};
    int partnered = 0;
    for (Port_map* cell : Mux_cells(*v)) {
        Variable_symbol* oz = e.port(cell, 10);
        Variable_symbol* nz = e.port(cell, 11);
        bool oz_open = oz == v->symbols->open_symbol;
        bool nz_open = nz == v->symbols->open_symbol;
        partnered += !oz_open && !nz_open;
        EXPECT_STREQ(cell->label, oz_open ? nz->name() : oz->name());
    }
    EXPECT_GT(partnered, 0);
}

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn, and
// the signals and equations that factoring adds hang from them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
