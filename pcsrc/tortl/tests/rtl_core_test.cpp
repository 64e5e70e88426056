// The RTL synthesizer's own part: equation recording (sums of products,
// driver records, XOR signals, don't-cares, generated signals), the
// primitive instances of a design, and the device nodes with their cubes.
// Designs are built with mkvif and read back as vhsyn reads them; recorded
// equations are checked by exhaustive truth tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/device_kind.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "logic/cubic_term.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "rtl_design.h"
#include "tests/support/test_support.h"

namespace {

using rtl_design::Design;
using rtl_design::Index;

// The recording part of translate: the RTL process, then the walk; the
// console output.
std::string Record(To_RTL& v) {
    testing::internal::CaptureStdout();
    v.new_rtl_process();
    v.To_pld::translate();
    return testing::internal::GetCapturedStdout();
}

// A sum holding the one positive literal of the signal at the index.
Sum_of_cubes* Literal_sum(To_RTL& v, int index) {
    Expr_node* reference = new Var_expr(v.signal_at(index), nullptr);
    Sum_of_cubes* sum = v.sum_of_cubes_of(reference);
    reference->release();
    return sum;
}

// The number of terms of the signal's equation (a sum), -1 for none.
int Terms(To_RTL& v, const char* name) {
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(v.equation(Index(v, name)));
    return sum ? sum->cube_count() : -1;
}

// The value of an equation for input values by signal name: a signal that
// is no input takes the value of its own equation.
struct Evaluator {
    To_RTL& v;
    std::map<std::string, int> inputs;

    int signal(int index) {
        Variable_symbol* s = v.signal_at(index);
        std::string name = s && s->name() ? s->name() : "?";
        auto found = inputs.find(name);
        if (found != inputs.end()) return found->second;
        Expr_node* e = v.equation(index);
        if (!e) {
            ADD_FAILURE() << "no value for " << name;
            return 0;
        }
        return value(e);
    }
    int cube(const Cubic_term* t) {
        for (int m = t->positive.next_member(-1); m >= 0; m = t->positive.next_member(m))
            if (!signal(m)) return 0;
        for (int m = t->negative.next_member(-1); m >= 0; m = t->negative.next_member(m))
            if (signal(m)) return 0;
        return 1;
    }
    int value(Expr_node* e) {
        if (Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(e)) {
            for (int i = 0; i < sum->cube_count(); ++i)
                if (sum->cube(i) && cube(sum->cube(i))) return 1;
            return 0;
        }
        if (Binary_expr* b = Cast_to<Binary_expr>(e)) {
            if (b->op == Op_xor) return value(b->left()) ^ value(b->right);
        }
        int bit = e->bit_value();
        if (bit == 0 || bit == 1) return bit;
        if (Variable_symbol* s = e->named_variable()) return signal(v.index_of(s));
        ADD_FAILURE() << "cannot evaluate an expression";
        return 0;
    }
};

// Every combination of the inputs: the equation of the signal agrees with
// the function.
void Expect_truth_table(To_RTL& v, const char* signal, const std::vector<std::string>& inputs,
                        const std::function<int(const std::vector<int>&)>& function) {
    int index = Index(v, signal);
    ASSERT_GE(index, 0) << signal;
    ASSERT_NE(v.equation(index), nullptr) << signal;
    for (int row = 0; row < (1 << inputs.size()); ++row) {
        Evaluator e{v, {}};
        std::vector<int> bits;
        for (size_t k = 0; k < inputs.size(); ++k) {
            bits.push_back((row >> k) & 1);
            e.inputs[inputs[k]] = bits.back();
        }
        EXPECT_EQ(e.value(v.equation(index)), function(bits)) << signal << " row " << row;
    }
}

struct Rtl_test : testing::Test {
    void SetUp() override {
        rtl_design::Fresh_run_state();
        Opt_level = 2;
        Opt_xor_mode = 0;
        Opt_fl_value = 0;
        Opt_yt = 0;
    }
    void TearDown() override {
        Error_count = 0;
        Warning_count = 0;
        Opt_level = 2;
        Opt_xor_mode = 0;
        Reset_flattening_state();
    }
};

const char* const Logic_recipe = R"(design top
entity k77q65
port a, b, c, en, clk : in bit
port y, z, m, r, w, v2, x1 : out bit
end k77q65
architecture rtl of k77q65
signal t : std_logic
signal u : bit
begin
y <= (a and b) or not c
z <= a xor b xor c
m <= a
m <= b
m <= c
process p1 (clk)
clause
clock clk = '1'
r <= r
end clause
end process
u <= u
t <= '-'
w <= a or (a and b) enable en
v2 <= a or (a and b)
x1 <= (a and not b) or (not a and b)
end rtl
)";

TEST_F(Rtl_test, AssignmentsBecomeEquationsOfTheirSignals) {
    Temp_dir dir("rtl_core");
    Design d(dir, Logic_recipe);
    ASSERT_NE(d.top, nullptr);
    To_RTL v(d.unit, d.top, 2, 0);
    ASSERT_NE(v.rtl_arch, nullptr);
    std::string out = Record(v);
    EXPECT_EQ(Error_count, 0) << out;

    Expect_truth_table(v, "y", {"a", "b", "c"}, [](const std::vector<int>& x) { return (x[0] & x[1]) | !x[2]; });
    Expect_truth_table(v, "z", {"a", "b", "c"}, [](const std::vector<int>& x) { return x[0] ^ x[1] ^ x[2]; });
    // Each recorded equation is the value of its signal's assignment in the
    // RTL process, which targets the signal.
    int y = Index(v, "y");
    ASSERT_NE(v.assignment(y), nullptr);
    EXPECT_EQ(v.assignment(y)->value, v.equation(y));
    EXPECT_EQ(v.assignment(y)->target->named_variable(), v.signal_at(y));
    EXPECT_TRUE(v.rtl_process->body.nodes.contains(v.assignment(y)));
    EXPECT_TRUE(v.driven->contains(y));

    // Three drivers: one record with the three assignments, no equation.
    int m = Index(v, "m");
    ASSERT_NE(v.drivers_of(m), nullptr);
    EXPECT_EQ(v.drivers_of(m)->assignment_count(), 3);
    EXPECT_EQ(v.drivers_of(m)->instance_count(), 0);
    EXPECT_EQ(v.equation(m), nullptr);
    EXPECT_EQ(v.assignment(m), nullptr);
    EXPECT_TRUE(v.driven->contains(m));

    // A register that keeps its value reads itself; its port is read back.
    int r = Index(v, "r");
    ASSERT_GE(r, 0);
    EXPECT_NE(v.clock_of(r), nullptr);
    Sum_of_cubes* keep = Cast_to<Sum_of_cubes>(v.equation(r));
    ASSERT_NE(keep, nullptr);
    ASSERT_EQ(keep->cube_count(), 1);
    EXPECT_TRUE(keep->cube(0)->positive.contains(r));
    EXPECT_TRUE(v.read_back->contains(r));
    // Outside a clock a signal assigned itself, and a '-' value, record nothing.
    int u = Index(v, "u");
    EXPECT_TRUE(u < 0 || (v.equation(u) == nullptr && v.assignment(u) == nullptr));
    int t = Index(v, "t");
    EXPECT_TRUE(t < 0 || (v.equation(t) == nullptr && v.assignment(t) == nullptr));

    // The three-state value is minimized (the level is 2) and keeps its
    // enable on the assignment.
    int w = Index(v, "w");
    ASSERT_NE(v.assignment(w), nullptr);
    EXPECT_NE(v.assignment(w)->enable, nullptr);
    EXPECT_EQ(Cast_to<Sum_of_cubes>(v.equation(w))->cube_count(), 1);
    Expect_truth_table(v, "w", {"a", "b"}, [](const std::vector<int>& x) { return x[0]; });
}

TEST_F(Rtl_test, LevelZeroMinimizesOnlyUnderAnEnable) {
    Temp_dir dir("rtl_core");
    Design d(dir, Logic_recipe);
    Opt_level = 0;
    To_RTL v(d.unit, d.top, 2, 0);
    Record(v);
    EXPECT_EQ(Terms(v, "w"), 1);
    EXPECT_EQ(Terms(v, "v2"), 2);
    Expect_truth_table(v, "v2", {"a", "b"}, [](const std::vector<int>& x) { return x[0]; });

    // The always-minimize bit of the option argument minimizes at level 0.
    Reset_flattening_state();
    Design again(dir, Logic_recipe);
    To_RTL minimizing(again.unit, again.top, 2, -8);
    EXPECT_NE(minimizing.always_minimize, 0);
    EXPECT_EQ(minimizing.split_and_list, 0);
    Record(minimizing);
    EXPECT_EQ(Terms(minimizing, "v2"), 1);
}

TEST_F(Rtl_test, XorSplitsIntoAnXorSignalOnlyWithXor) {
    Temp_dir dir("rtl_core");
    Design d(dir, Logic_recipe);
    Opt_xor_mode = 1;
    To_RTL v(d.unit, d.top, 2, 0);
    Record(v);
    // x1's two disjoint terms are A XOR B: x1 reads an XOR signal.
    Sum_of_cubes* reference = Cast_to<Sum_of_cubes>(v.equation(Index(v, "x1")));
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->cube_count(), 1);
    int x = reference->cube(0)->positive.next_member(-1);
    ASSERT_GE(x, 0);
    EXPECT_EQ(std::string(v.signal_at(x)->name()).compare(0, 6, "XORtmp"), 0) << v.signal_at(x)->name();
    Binary_expr* xor_equation = Cast_to<Binary_expr>(v.equation(x));
    ASSERT_NE(xor_equation, nullptr);
    EXPECT_EQ(xor_equation->op, Op_xor);
    EXPECT_EQ(v.depth[static_cast<size_t>(x)], To_pld::Depth_generated);
    EXPECT_EQ(v.signal_at(x)->flags & Var_synthesis_off, 0);
    EXPECT_GE(Index(v, "XORtmp0"), 0);
    Expect_truth_table(v, "x1", {"a", "b"}, [](const std::vector<int>& b) { return b[0] ^ b[1]; });
    Expect_truth_table(v, "z", {"a", "b", "c"}, [](const std::vector<int>& b) { return b[0] ^ b[1] ^ b[2]; });

    // -xor2 leaves the sum whole.
    Reset_flattening_state();
    Reset_rtl_counters();
    Opt_xor_mode = 2;
    Design again(dir, Logic_recipe);
    To_RTL plain(again.unit, again.top, 2, 0);
    Record(plain);
    EXPECT_EQ(Terms(plain, "x1"), 2);
    Expect_truth_table(plain, "x1", {"a", "b"}, [](const std::vector<int>& b) { return b[0] ^ b[1]; });
}

TEST_F(Rtl_test, GeneratedSignalsAndDriverRecords) {
    Temp_dir dir("rtl_core");
    Design d(dir, Logic_recipe);
    To_RTL v(d.unit, d.top, 2, 0);
    Record(v);
    int y = Index(v, "y");
    int a = Index(v, "a");
    ASSERT_GE(a, 0);
    Variable_symbol* ys = v.signal_at(y);
    Expr_node* first = v.equation(y);

    // Inside a generated assignment a signal keeps the equation it has.
    v.generated_nesting = 1;
    v.add_equation(Literal_sum(v, a), ys, y, nullptr);
    v.generated_nesting = 0;
    EXPECT_EQ(v.equation(y), first);
    EXPECT_EQ(v.drivers_of(y), nullptr);

    // Outside, a second equation makes the signal multiply driven.
    v.add_equation(Literal_sum(v, a), ys, y, nullptr);
    ASSERT_NE(v.drivers_of(y), nullptr);
    EXPECT_EQ(v.drivers_of(y)->assignment_count(), 2);
    EXPECT_EQ(v.equation(y), nullptr);

    // Removing the logic of the signal takes its assignments away.
    long before = v.rtl_process->body.length();
    v.remove_signal_logic(y);
    EXPECT_EQ(v.drivers_of(y), nullptr);
    EXPECT_FALSE(v.driven->contains(y));
    EXPECT_EQ(v.rtl_process->body.length(), before);  // the record's statements stay in the process

    // Divisor signals count from 1; the equation is the signal's and its
    // assignment's value.
    Sum_of_cubes* part = Literal_sum(v, a);
    Variable_symbol* divisor = nullptr;
    int index = v.new_divisor_signal(part, &divisor, "y");
    ASSERT_NE(divisor, nullptr);
    EXPECT_STREQ(divisor->name(), "y_DIV1");
    EXPECT_EQ(v.equation(index), part);
    EXPECT_EQ(v.assignment(index)->value, part);
    part->release();
    v.new_divisor_signal(nullptr, &divisor, nullptr);
    EXPECT_STREQ(divisor->name(), "TMP_DIV2");

    // A cube signal holds a copy of the expression.
    Sum_of_cubes* sub = Literal_sum(v, a);
    Variable_symbol* cube_signal = v.make_cube_signal(sub);
    EXPECT_STREQ(cube_signal->name(), "CUBEtmp0");
    EXPECT_NE(v.equation(Index(v, "CUBEtmp0")), sub);
    sub->release();
}

const char* const Message_recipe = R"(design top
entity k77q65
port a, en, clk : in bit
port q, q2 : out bit
end k77q65
architecture rtl of k77q65
begin
process p1 (clk)
clause
clock clk = '1'
q <= a enable en
end clause
end process
process p2
q2 <= a
wait until clk = '1'
end process
process p3
wait until (clk and not clk) = '1'
end process
end rtl
)";

TEST_F(Rtl_test, EnablesUnderAClockAndLateOrConstantClocksAreReported) {
    Temp_dir dir("rtl_core");
    Design d(dir, Message_recipe);
    To_RTL v(d.unit, d.top, 2, 0);
    std::string out = Record(v);
    EXPECT_NE(out.find("(E461) " TORTL_E461_TEXT), std::string::npos) << out;
    EXPECT_NE(out.find("(E452) " TORTL_E452_TEXT), std::string::npos) << out;
    EXPECT_NE(out.find("(W466) " TORTL_W466_TEXT), std::string::npos) << out;
    EXPECT_EQ(Error_count, 2) << out;
}

}  // namespace

namespace {

// The first cube of a node's list for the qualifier, or null.
Cube* First_cube(Nodea* node, int q) {
    Object_list* list = node->cube_list(q);
    return list->length() > 0 ? static_cast<Cube*>(list->nth(0)) : nullptr;
}

long Cube_count(Nodea* node, int q) { return node->cube_list(q)->length(); }

// The cube reads output att of the node at the index, positively.
bool Reads(To_RTL& v, Cube* cube, int index, int att) {
    int column = v.device->get_domain(2)->find_column(index, att);
    return cube && column >= 0 && cube->in_true(column) && !cube->in_false(column);
}

int Instance_index(To_RTL& v, const char* label) {
    for (int i = 0; i < v.signal_count(); ++i)
        if (Port_map* p = v.primitive_instance(i))
            if (p->label && std::string(p->label) == label) return i;
    return -1;
}

const char* const Device_recipe = R"(design top
entity k77q65
port a, b : in bit
port y : out bit
end k77q65
architecture rtl of k77q65
begin
y <= a and b
end rtl
)";

}  // namespace

TEST_F(Rtl_test, TheDeviceFollowsTheDeviceCode) {
    struct Case {
        int code;
        const char* device_class;
        const char* name;
    };
    const Case cases[] = {{2, "Pld_77q65", "K77Q65"}, {3, "Pld_77q65", "K77QP65"}, {4, "Pld_871", "K165"},
                          {5, "Pld_885", "K885"},     {6, "Pld_888", "K888"},      {8, "Pld_899", "K899A"},
                          {9, "Pld_899", "K899S"},    {10, "Pld_880", "K880"},     {21, "Pld_703", "K703"},
                          {22, "Pld_704", "K704"}};
    Temp_dir dir("rtl_core");
    for (const Case& c : cases) {
        Reset_flattening_state();
        Design d(dir, Device_recipe);
        To_RTL v(d.unit, d.top, c.code, 0);
        testing::internal::CaptureStdout();
        Report_file.open(dir.file("top.rpt"));
        v.translate();
        Report_file.close();
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(v.device, nullptr) << c.code;
        EXPECT_STREQ(v.device->metaclass()->name, c.device_class) << c.code;
        EXPECT_STREQ(v.device->device_name, c.name) << c.code;
        EXPECT_EQ(v.device->type_f, 1);
        EXPECT_EQ(v.device->type_r, 0);
        EXPECT_EQ(v.device->type_d, 0);
        // One node per signal, in the device's list.
        EXPECT_EQ(v.device->nodes.length(), v.signal_count()) << c.code;
        // The optimization steps report before the nodes are made.
        std::string report = Read_file(dir.file("top.rpt"));
        std::string created = "----\nCreated " + std::to_string(v.signal_count()) + " PLD nodes.\n";
        ASSERT_GE(report.size(), created.size());
        EXPECT_EQ(report.substr(report.size() - created.size()), created) << report;
        EXPECT_EQ(Warning_count, 0) << out;
    }
}

TEST_F(Rtl_test, TableDrivenDevicesAndTheSharedDeviceWarning) {
    Temp_dir dir("rtl_core");
    struct Case {
        const char* entity;
        int warnings;
    };
    for (const Case& c : {Case{"k826", 1}, Case{"k16v8d", 0}}) {
        Reset_flattening_state();
        Warning_count = 0;
        std::string recipe = Device_recipe;
        for (size_t at = recipe.find("k77q65"); at != std::string::npos; at = recipe.find("k77q65"))
            recipe.replace(at, 6, c.entity);
        Design d(dir, recipe);
        ASSERT_NE(d.top, nullptr) << c.entity;
        int code = get_device_code(d.top->get_entity());
        To_RTL v(d.unit, d.top, code, 0);
        testing::internal::CaptureStdout();
        v.translate();
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(v.device, nullptr) << c.entity;
        EXPECT_STREQ(v.device->metaclass()->name, "Pld_table_driven");
        EXPECT_EQ(Warning_count, c.warnings) << out;
        if (c.warnings) {
            EXPECT_NE(out.find("(W477) " + Format_string(TORTL_W477_TEXT, "k826", "k826")), std::string::npos) << out;
        }
    }
}

TEST_F(Rtl_test, TheGenericDeviceAndAnEmptyDesignEndTheRun) {
    Temp_dir dir("rtl_core");
    Design d(dir, Device_recipe);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the console is what the death test reads
            To_RTL v(d.unit, d.top, 12, 0);
            v.translate();
        },
        testing::ExitedWithCode(255), "dev_generic is going away \\.\\.\\.");
    Reset_flattening_state();
    Design empty(dir, "design top\nentity k77q65\nend k77q65\narchitecture rtl of k77q65\nbegin\nend rtl\n");
    ASSERT_NE(empty.top, nullptr);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            To_RTL v(empty.unit, empty.top, 2, 0);
            v.translate();
        },
        testing::ExitedWithCode(255), "E454");
}

const char* const Primitive_recipe = R"(design top
entity k77q65
port d, s, r, clk, a, b : in bit
port pin12, y, y2, y3 : out bit
end k77q65
architecture rtl of k77q65
component dsrff
port d, s, r, clk : in bit
port q : out bit
end dsrff
attribute atomic_rtl of dsrff : component is dsrff_rtl
component mybuf
port a : in bit
port y : out bit
end mybuf
attribute atomic_rtl of mybuf : component is buf_rtl
begin
f1 : dsrff port map (d => d, s => s, r => r, clk => clk, q => pin12)
b1 : mybuf port map (a => d, y => y)
f2 : dsrff port map (d => one, s => zero, r => r, clk => clk, q => y2)
b2 : mybuf port map (a => a, y => y3)
b3 : mybuf port map (a => b, y => y3)
end rtl
)";

TEST_F(Rtl_test, PrimitiveInstancesBecomeConnectedNodes) {
    Temp_dir dir("rtl_core");
    Design d(dir, Primitive_recipe);
    ASSERT_NE(d.top, nullptr);
    // Elaboration gives the constant signals their values.
    Symbol_table* table = d.unit->symbols;
    Replace_node_ref<Expr_node>(new Char_literal_expr('1', nullptr), table->one_constant->value);
    Replace_node_ref<Expr_node>(new Char_literal_expr('0', nullptr), table->zero_constant->value);
    To_RTL v(d.unit, d.top, 2, 0);
    testing::internal::CaptureStdout();
    v.translate();
    std::string out = testing::internal::GetCapturedStdout();
    // Synthesis reports the two instances on the bit signal y3 (no
    // resolution function, drivers not resolved); the run goes on.
    EXPECT_EQ(Error_count, 2) << out;
    EXPECT_NE(out.find("(E443) The signal 'y3'"), std::string::npos) << out;
    EXPECT_NE(out.find("(E446) The drivers of the signal 'y3'"), std::string::npos) << out;
    ASSERT_NE(v.device, nullptr);

    int f1 = Instance_index(v, "f1");
    int b1 = Instance_index(v, "b1");
    int q = Index(v, "pin12");
    ASSERT_GE(f1, 0);
    ASSERT_GE(b1, 0);
    ASSERT_GE(q, 0);
    // The instance drives its output's signal.
    EXPECT_EQ(v.instance_driver(q), v.primitive_instance(f1));
    EXPECT_EQ(v.driving_instance_index(q), f1);

    Inout_node* reg = v.node_at(f1);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->prim_type, PT_DSRFF);
    EXPECT_EQ(reg->is_virtual, 1);
    EXPECT_STREQ(reg->node_name, "f1");
    const std::pair<int, const char*> inputs[] = {{Q_d, "d"}, {Q_ap, "s"}, {Q_ar, "r"}, {Q_c, "clk"}};
    for (const auto& in : inputs) {
        EXPECT_EQ(Cube_count(reg, in.first), 1) << in.second;
        EXPECT_TRUE(Reads(v, First_cube(reg, in.first), Index(v, in.second), Q_cmo)) << in.second;
    }
    // The port on the q output takes the register's output q; its pin and
    // node name come from the port name and the port connection.
    Inout_node* port = v.node_at(q);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->pin, 12);
    EXPECT_STREQ(port->node_name, "q_pin12");
    // The first name recorded for a pin stays; a floating port (no pin
    // named) answers the float code and records no name, which would name
    // every floating node; a fixed node number is the answer without a name.
    EXPECT_EQ(v.signal_index_with_name(v.signal_at(q), "other"), 12);
    EXPECT_STREQ(v.node_name(12), "q_pin12");
    EXPECT_EQ(v.signal_index_with_name(v.signal_at(Index(v, "a")), "a_name"), Pin_float);
    EXPECT_EQ(v.node_name(Pin_float), nullptr);
    EXPECT_STREQ(v.node_at(Index(v, "y"))->node_name, "y");
    Variable_symbol* fixed = v.signal_at(Index(v, "b"));
    fixed->set_node_number(30, 1);
    EXPECT_EQ(v.signal_index_with_name(fixed, "b_name"), 30);
    EXPECT_EQ(v.node_name(30), nullptr);
    EXPECT_EQ(Cube_count(port, Q_cmi), 1);
    EXPECT_TRUE(Reads(v, First_cube(port, Q_cmi), f1, Q_q));

    // A plain buffer is a real node; its output feeds y.
    Inout_node* buffer = v.node_at(b1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->prim_type, PT_BUF);
    EXPECT_EQ(buffer->is_virtual, 0);
    EXPECT_TRUE(Reads(v, First_cube(buffer, Q_cmi), Index(v, "d"), Q_cmo));
    EXPECT_TRUE(Reads(v, First_cube(v.node_at(Index(v, "y")), Q_cmi), b1, Q_cmo));

    // The constant signals "one" and "zero" get their values as equations.
    int f2 = Instance_index(v, "f2");
    int one = Index(v, "one");
    int zero = Index(v, "zero");
    ASSERT_GE(one, 0);
    ASSERT_GE(zero, 0);
    EXPECT_TRUE(Reads(v, First_cube(v.node_at(f2), Q_d), one, Q_cmo));
    EXPECT_TRUE(Reads(v, First_cube(v.node_at(f2), Q_ap), zero, Q_cmo));
    ASSERT_NE(Cast_to<Sum_of_cubes>(v.equation(one)), nullptr);
    EXPECT_TRUE(Cast_to<Sum_of_cubes>(v.equation(one))->is_one());
    ASSERT_NE(Cast_to<Sum_of_cubes>(v.equation(zero)), nullptr);
    EXPECT_TRUE(Cast_to<Sum_of_cubes>(v.equation(zero))->is_zero());

    // Two instances on one signal: a record of both, no single driver.
    int y3 = Index(v, "y3");
    ASSERT_NE(v.drivers_of(y3), nullptr);
    EXPECT_EQ(v.drivers_of(y3)->instance_count(), 2);
    EXPECT_EQ(v.drivers_of(y3)->instance(0), v.primitive_instance(Instance_index(v, "b2")));
    EXPECT_EQ(v.instance_driver(y3), nullptr);
    EXPECT_EQ(v.driving_instance_index(y3), 0);
}

TEST_F(Rtl_test, EquationsBecomeCubesOnTheirQualifiers) {
    Temp_dir dir("rtl_core");
    Design d(dir, Primitive_recipe);
    To_RTL v(d.unit, d.top, 2, 0);
    Record(v);
    int a = Index(v, "a");
    int b = Index(v, "b");
    // n terms over a and b: with `both_first` the term a b, then a, b,
    // a', b' up to n terms; else a, b, a', b' and a b last.
    auto terms = [&](int n, bool both_first = false) {
        Sum_of_cubes* sum = new Sum_of_cubes(v.signal_map, nullptr);
        auto both = [&] {
            Cubic_term* t = new Cubic_term(v.signal_map, v.signal_at(a), 0);
            t->positive.add(b);
            sum->append_cube(t);
        };
        if (both_first && n > 0) both();
        const int literals[][2] = {{a, 0}, {b, 0}, {a, 1}, {b, 1}};
        for (int i = 0; sum->cube_count() < n && i < 4; ++i)
            sum->append_cube(new Cubic_term(v.signal_map, v.signal_at(literals[i][0]), literals[i][1]));
        if (sum->cube_count() < n) both();
        return sum;
    };
    struct Case {
        const char* name;
        int left, right;  // cubes of the XOR's operands; -1: a plain sum of none
    };
    const Case cases[] = {{"x35", 3, 5}, {"x53", 5, 3}, {"x44", 4, 4}, {"const0", -1, 0}};
    for (const Case& c : cases) {
        Variable_symbol* signal = v.new_internal_signal(c.name);
        Expr_node* value = c.left < 0 ? static_cast<Expr_node*>(terms(0))
                                      : new Binary_expr(Op_xor, terms(c.left), terms(c.right, true));
        v.add_equation(value, signal, v.index_of(signal), nullptr);
    }
    testing::internal::CaptureStdout();
    v.build_device();
    testing::internal::GetCapturedStdout();
    // The smaller operand goes to x1, a tie puts the right one there.
    for (const char* name : {"x35", "x53"}) {
        Inout_node* node = v.node_at(Index(v, name));
        EXPECT_EQ(node->prim_type, PT_XBUF) << name;
        EXPECT_EQ(Cube_count(node, Q_x1), 3) << name;
        EXPECT_EQ(Cube_count(node, Q_x2), 5) << name;
    }
    Inout_node* tie = v.node_at(Index(v, "x44"));
    ASSERT_EQ(Cube_count(tie, Q_x1), 4);
    // The right operand's first term is a b.
    EXPECT_TRUE(Reads(v, First_cube(tie, Q_x1), a, Q_cmo));
    EXPECT_TRUE(Reads(v, First_cube(tie, Q_x1), b, Q_cmo));
    EXPECT_FALSE(Reads(v, First_cube(tie, Q_x2), b, Q_cmo));
    // The constant 0 is one contradictory term.
    Inout_node* zero = v.node_at(Index(v, "const0"));
    ASSERT_EQ(Cube_count(zero, Q_cmi), 1);
    Cube* contradiction = First_cube(zero, Q_cmi);
    EXPECT_TRUE(contradiction->in_true(0) && contradiction->in_false(0));
    EXPECT_EQ(zero->prim_type, PT_BUF);
}

namespace {

const char* const Hierarchy_recipe = R"(design top
entity cell
port a : in bit
port p : out bit
end cell
architecture ca of cell
component dff
port d, clk : in bit
port q : out bit
end dff
attribute atomic_rtl of dff : component is dff_rtl
begin
f1 : dff port map (d => a, clk => a, q => p)
end ca
entity k77q65
port c, d, e, clk, rst : in bit
port q, r, y, w, z : out bit
end k77q65
architecture rtl of k77q65
component cell
port a : in bit
port p : out bit
end cell
component frag
port a : in bit
port y : out bit
end frag
attribute atomic_rtl of frag : component is tg_frag_a_rtl
begin
u1 : cell port map (a => d, p => y)
u2 : cell port map (a => d, p => w)
g1 : frag port map (a => d, y => z)
process regs (clk, rst, c, d, e)
clause
branch (c and e) = '1'
q <= '1'
branch rst = '1'
r <= '0'
clock clk = '1'
q <= d
r <= d
end clause
end process
end rtl
)";

Variable_symbol* Condition_signal(Object_array* table, int index) {
    if (index < 0 || static_cast<unsigned>(index) >= table->count() || !(*table)[index]) return nullptr;
    return static_cast<Expr_node*>((*table)[index])->named_variable();
}

}  // namespace

TEST_F(Rtl_test, InstancesInsideComponentsConditionsAndEquivalentInstances) {
    Temp_dir dir("rtl_core");
    Design d(dir, Hierarchy_recipe);
    ASSERT_NE(d.top, nullptr);
    Opt_fl_value = 1;
    To_RTL v(d.unit, d.top, 2, 0);
    std::string out = Record(v);
    Opt_fl_value = 0;

    // The primitive inside u1 is labelled with its instance path; u2 reads
    // what u1 reads, so it is not flattened: w takes y's value.
    int f1 = Instance_index(v, "u1_f1");
    EXPECT_GE(f1, 0) << out;
    EXPECT_EQ(Instance_index(v, "u2_f1"), -1);
    EXPECT_NE(out.find("Substituting equivalent component"), std::string::npos) << out;
    int w = Index(v, "w");
    Sum_of_cubes* copy = Cast_to<Sum_of_cubes>(v.equation(w));
    ASSERT_NE(copy, nullptr) << out;
    ASSERT_EQ(copy->cube_count(), 1);
    EXPECT_TRUE(copy->cube(0)->positive.contains(Index(v, "y")));
    EXPECT_EQ(v.instance_driver(Index(v, "y")), v.primitive_instance(f1));

    // An FPGA cell in a PLD design is the base visit's error.
    EXPECT_NE(out.find("(E438)"), std::string::npos) << out;
    EXPECT_EQ(Error_count, 1) << out;

    // A plain reset condition is the signal itself; any other condition
    // becomes a signal "<name>S" or "<name>R" of its own.  The second
    // branch acts only where the first is not taken, so r's reset is no
    // plain signal.
    int q = Index(v, "q");
    int r = Index(v, "r");
    Variable_symbol* reset = Condition_signal(v.reset_conditions, r);
    ASSERT_NE(reset, nullptr);
    EXPECT_STREQ(reset->name(), "rR");
    Expect_truth_table(v, "rR", {"rst", "c", "e"}, [](const std::vector<int>& x) { return x[0] & !(x[1] & x[2]); });
    Variable_symbol* set = Condition_signal(v.set_conditions, q);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->name(), "qS");
    EXPECT_EQ(v.depth[static_cast<size_t>(Index(v, "qS"))], To_pld::Depth_generated);
    Expect_truth_table(v, "qS", {"c", "e"}, [](const std::vector<int>& x) { return x[0] & x[1]; });
    // Both registers carry their clock and the data d; r, which the first
    // branch does not force, keeps its value while that branch is taken.
    EXPECT_NE(v.clock_of(q), nullptr);
    Expect_truth_table(v, "r", {"d", "c", "e", "r"},
                       [](const std::vector<int>& x) { return x[1] & x[2] ? x[3] : x[0]; });
}

TEST_F(Rtl_test, DontCaresAttributesAndFeedbackPorts) {
    Temp_dir dir("rtl_core");
    Design d(dir, Logic_recipe);
    // Ports with node numbers are ports of the RTL entity.
    Field_list* ports = Cast_to<Port_syms>(d.top->get_entity())->port_list();
    ports->member(ports->member_index("r"))->set_node_number(14, 1);
    ports->member(ports->member_index("y"))->set_node_number(15, 1);
    To_RTL v(d.unit, d.top, 2, 0);
    Record(v);
    int a = Index(v, "a");
    int b = Index(v, "b");

    // a b with the don't-care a b' is minimized to a; the don't-care set is
    // kept for the signal.
    Variable_symbol* signal = v.new_internal_signal("dc_user");
    Expr_node* value =
        new Binary_expr(Op_and, new Var_expr(v.signal_at(a), nullptr), new Var_expr(v.signal_at(b), nullptr));
    Expr_node* dont_care = new Binary_expr(Op_and, new Var_expr(v.signal_at(a), nullptr),
                                           new Unary_expr(Op_not, new Var_expr(v.signal_at(b), nullptr)));
    v.build_equation(signal, value, nullptr, dont_care);
    int index = Index(v, "dc_user");
    ASSERT_NE(v.dont_care_set(index), nullptr);
    EXPECT_EQ(v.dont_care_set(index)->cube_count(), 1);
    Expect_truth_table(v, "dc_user", {"a", "b"}, [](const std::vector<int>& x) { return x[0]; });
    value->release();
    dont_care->release();

    // The synthesis attributes that the design declares are taken off a
    // generated signal, except for role 2.
    Symbol_table* table = d.unit->symbols;
    Vsymbol* off = table->lookup_of_kind("synthesis_off", Kind_attribute);
    Vsymbol* level = table->lookup_of_kind("opt_level", Kind_attribute);
    ASSERT_TRUE(off && level);
    for (int role : {Role_keep, Role_register_data}) {
        signal->set_attribute(off, new Var_expr(Cast_to<Field_list>(table->boolean_type)->member(1), nullptr), 0);
        signal->set_attribute(level, new Literal_expr(1, static_cast<Vsymbol*>(nullptr)), 0);
        v.clear_synthesis_attributes(signal, role);
        bool kept = role == Role_keep;
        EXPECT_EQ(signal->attribute_value("synthesis_off") != nullptr, kept) << role;
        EXPECT_EQ(signal->attribute_value("opt_level") != nullptr, kept) << role;
    }

    // An OUT port that equations read becomes INOUT.
    Variable_symbol* r = v.signal_at(Index(v, "r"));
    Variable_symbol* y = v.signal_at(Index(v, "y"));
    v.make_feedback_ports_inout();
    EXPECT_EQ(r->mode_token(), Mode_inout);
    EXPECT_EQ(y->mode_token(), Mode_out);
}

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn, and
// the RTL architecture and device that synthesis builds hang from them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
