// Equation synthesis and the outputs of the RTL synthesizer in process:
// registers found constant, the splitting of large equations into "_DIV"
// chains (checked by exhaustive truth tables), the output file names, the
// entity writer, and the device netlist going with the synthesizer.
// Designs are built with mkvif and read back as vhsyn reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/port_map.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/sets/object.h"
#include "foundation/store/poly_read.h"
#include "logic/cubic_term.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/rtl_synthesis.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "rtl_design.h"
#include "tests/support/test_support.h"

namespace {

using rtl_design::Design;
using rtl_design::Index;

struct Synthesis_test : testing::Test {
    void SetUp() override {
        rtl_design::Fresh_run_state();
        Opt_level = 2;
        Opt_yt = 0;
        Opt_vhdl_model = 0;
    }
    void TearDown() override {
        Error_count = 0;
        Warning_count = 0;
        Opt_vhdl_model = 0;
        Reset_flattening_state();
    }
};

TEST(Output_names, TheSourceNameLosesItsDirectory) {
    const char* const cases[][3] = {
        {"c:\\proj\\top.vhd", "pla", "top.pla"},  // written on another system
        {"/home/u/designs/top.vhd", "vh2", "top.vh2"},
        {"../x/top.vhd", "bl1", "top.bl1"},
        {"top", "pla", "top.pla"},
        {"a.b\\c", "pla", "c.pla"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rtl_output_name(c[0], c[1]), c[2]) << c[0];
}

TEST(Register_constant, ResetWinsOverSetAndSetOverTheData) {
    struct Case {
        int d, r, s, expected;
    } cases[] = {
        {1, 1, 1, 0},
        {-1, 1, 0, 0},
        {-1, 0, 1, 1},
        {0, 0, 0, 0},
        {1, 0, 0, 1},
        // A condition that is not constant (-1) keeps the register.
        {0, 0, -1, -1},
        {1, -1, 0, -1},
        {-1, 0, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Register_constant(c.d, c.r, c.s), c.expected) << c.d << c.r << c.s;
}

const char* const Register_recipe = R"(design top
entity k77q65
port clk, x, s : in bit
port one_q, zero_q, kept, plain : out bit
port one_same, zero_apart, plain_one : out bit := '1'
end k77q65
architecture rtl of k77q65
begin
process regs (clk, s)
clause
branch s = '1'
kept <= '1'
clock clk = '1'
one_q <= '1'
zero_q <= '0'
kept <= '0'
plain <= x
one_same <= '1'
zero_apart <= '0'
plain_one <= x
end clause
end process
end rtl
)";

// A register whose value never changes becomes the constant: its node gets
// the constant's cubes (and no clock). One that loads a constant other than
// its start value (its initial value, else '0') stays a register, and so
// does a constant data under a set that is not constant. A register that
// starts at 1 is held complemented ("%sN"), the signal its inversion.
TEST_F(Synthesis_test, ConstantRegistersBecomeTheirConstant) {
    Temp_dir dir("tortl_synthesis");
    Design d(dir, Register_recipe);
    ASSERT_NE(d.top, nullptr);
    To_RTL v(d.unit, d.top, 2, 0);
    v.translate();
    ASSERT_EQ(Error_count, 0);
    struct Case {
        const char* name;
        int constant;  // -1: a register
        const char* primitive;
        const char* data;  // what the register's d port reads after alias detection
    } cases[] = {{"one_q", -1, "dff", "one_qD"},    {"zero_q", 0, nullptr, nullptr},
                 {"kept", -1, "dsrff", "zero"},     {"plain", -1, "dff", "plainD"},
                 {"one_same", 1, nullptr, nullptr}, {"plain_oneN", -1, "dff", "plain_oneND"}};
    // Held complemented, each signal reads one negative literal of its own
    // register: zero_apart keeps its start while s holds, which one_q (that
    // loads 1 but starts at 0) does not share.
    const char* const held[][2] = {{"plain_one", "plain_oneN"}, {"zero_apart", "zero_apartN"}};
    for (const auto& h : held) {
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(v.equation(Index(v, h[0])));
        ASSERT_NE(sum, nullptr) << h[0];
        ASSERT_EQ(sum->cube_count(), 1) << h[0];
        EXPECT_TRUE(sum->cube(0)->negative.contains(Index(v, h[1])) && sum->cube(0)->literal_count() == 1) << h[0];
    }
    for (const Case& c : cases) {
        int i = Index(v, c.name);
        ASSERT_GE(i, 0) << c.name;
        if (c.constant >= 0) {
            EXPECT_EQ(v.primitive_instance(i), nullptr) << c.name;
            EXPECT_EQ(v.clock_of(i), nullptr) << c.name;
            Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(v.equation(i));
            ASSERT_NE(sum, nullptr) << c.name;
            EXPECT_EQ(sum->bit_value(), c.constant) << c.name;
            ASSERT_NE(v.assignment(i), nullptr) << c.name;
            EXPECT_EQ(v.assignment(i)->value, sum) << c.name;
        } else {
            Port_map* instance = v.primitive_instance(i);
            ASSERT_NE(instance, nullptr) << c.name;
            EXPECT_STREQ(Symbol_name(instance->component), c.primitive) << c.name;
            EXPECT_EQ(v.equation(i), nullptr) << c.name;
            // The data signals are the constant "zero" and a wire of x, so
            // alias detection leaves the d port on those.
            Variable_symbol* d = v.port_actual_signal(instance, 0, nullptr, nullptr);
            ASSERT_NE(d, nullptr) << c.name;
            EXPECT_STREQ(Symbol_name(d), c.data) << c.name;
        }
    }
}

const char* const Empty_recipe = R"(design top
entity k77q65
port a : in bit
port y : out bit
end k77q65
architecture rtl of k77q65
begin
y <= a
end rtl
)";

// The value of a signal whose equation chains through "_DIV" signals; the
// variables of the cover take the bits of the input number in order.
struct Chain_evaluator {
    To_RTL& v;
    const std::vector<int>& variables;
    unsigned long input = 0;
    int signal(int index) {
        for (size_t k = 0; k < variables.size(); ++k)
            if (variables[k] == index) return input >> k & 1;
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(v.equation(index));
        if (!sum) {
            ADD_FAILURE() << "no equation at " << index;
            return 0;
        }
        for (int c = 0; c < sum->cube_count(); ++c) {
            const Cubic_term* t = sum->cube(c);
            bool on = true;
            for (int m = t->positive.next_member(-1); on && m >= 0; m = t->positive.next_member(m)) on = signal(m);
            for (int m = t->negative.next_member(-1); on && m >= 0; m = t->negative.next_member(m)) on = !signal(m);
            if (on) return 1;
        }
        return 0;
    }
};

// A cover of n cubes: u AND a distinct minterm of the variables v1..vk.
// u is in every cube, so splitting the cover divides it; the minterms keep
// every other variable balanced, so the inverse estimate is the cube count.
Sum_of_cubes* Cover(To_RTL& v, int n, std::vector<int>& variables) {
    int k = 0;
    while ((1 << k) < n) ++k;
    variables.clear();
    variables.push_back(v.index_of(v.new_internal_signal("u")));
    for (int j = 0; j < k; ++j)
        variables.push_back(v.index_of(v.new_internal_signal(("v" + std::to_string(j)).c_str())));
    Sum_of_cubes* sum = new Sum_of_cubes(v.signal_map, nullptr);
    for (int m = 0; m < n; ++m) {
        Cubic_term* t = new Cubic_term(0, 1);
        t->positive.add(variables[0]);
        for (int j = 0; j < k; ++j) (m >> j & 1 ? t->positive : t->negative).add(variables[j + 1]);
        sum->append_cube(t);
    }
    return sum;
}

TEST_F(Synthesis_test, LargeEquationsSplitIntoChainsOfTheirOwnValue) {
    struct Case {
        int cubes;
        size_t least_links;  // length of the longest chain, at least
    } cases[] = {
        {499, 1},   // an inverse estimate of 499 is left alone
        {500, 2},   // 500 is split
        {2000, 3},  // over several rounds
    };
    for (const Case& c : cases) {
        Reset_flattening_state();
        Reset_rtl_counters();
        Temp_dir dir("tortl_split");
        Design d(dir, Empty_recipe);
        ASSERT_NE(d.top, nullptr);
        To_RTL v(d.unit, d.top, 2, -4);  // split and list
        ASSERT_NE(v.split_and_list, 0);
        v.new_rtl_process();
        std::vector<int> variables;
        Sum_of_cubes* sum = Cover(v, c.cubes, variables);
        ASSERT_EQ(sum->estimate_inverse_size(), c.cubes);
        Variable_symbol* big = v.new_internal_signal("big");
        int b = v.index_of(big);
        sum->acquire();
        v.add_equation(sum, big, b, nullptr);
        v.split_large_equations(0);

        // The "_DIV" signals (a divisor that is split again gets its own
        // chain): each holds part of the terms, and every signal's equation
        // is its own assignment's value.
        size_t divisors = 0, depth = 0;
        for (int i = 0; i < v.signal_count(); ++i) {
            Variable_symbol* s = v.signal_at(i);
            std::string name = s && s->name() ? s->name() : "";
            if (name.compare(0, 3, "big") != 0) continue;
            size_t links = 0;
            for (size_t at = name.find("_DIV"); at != std::string::npos; at = name.find("_DIV", at + 1)) ++links;
            divisors += links > 0;
            depth = std::max(depth, links);
            ASSERT_NE(v.assignment(i), nullptr) << name;
            EXPECT_EQ(v.equation(i), v.assignment(i)->value) << c.cubes << ": " << name;
        }
        if (c.cubes < 500)
            EXPECT_EQ(divisors, 0u);
        else
            EXPECT_GE(depth + 1, c.least_links) << c.cubes;
        EXPECT_EQ(Index(v, "big_DIV1") >= 0, c.cubes >= 500);

        // The chain computes the cover, for every input.
        Chain_evaluator eval{v, variables};
        for (eval.input = 0; eval.input < (1ul << variables.size()); ++eval.input) {
            unsigned long minterm = eval.input >> 1;
            int expected = (eval.input & 1) && minterm < static_cast<unsigned long>(c.cubes);
            ASSERT_EQ(eval.signal(b), expected) << c.cubes << " cubes, input " << eval.input;
        }
        sum->release();
    }
}

// A latch written as logic: q keeps its value while e is off.
std::string Latch_recipe(const char* device, const char* attribute) {
    return std::string("design top\nentity ") + device + "\nport e, d : in bit\nport q : out bit\n" + attribute +
           "end " + device + "\narchitecture rtl of " + device + "\nbegin\nq <= (e and d) or (not e and q)\nend rtl\n";
}

// Latches are made only for the devices of codes 16 to 20, at level 2 and
// above, without -yl, and not for a signal with "no_latch" 1 or an
// "opt_level" of 1.
TEST_F(Synthesis_test, LatchesOnlyWhereTheDeviceAndTheLevelAllowThem) {
    struct Case {
        const char* device;
        int code;
        int level;
        int yl;
        const char* attribute;
        bool latch;
    } cases[] = {
        {"k826", 16, 2, 0, "", true},
        {"k77q65", 2, 2, 0, "", false},  // the K77Q65 has no latches, even at level 2
        {"k826", 16, 1, 0, "", false},
        {"k826", 16, 2, 1, "", false},
        {"k826", 16, 2, 0, "attribute no_latch : integer\nattribute no_latch of q : signal is 1\n", false},
        {"k826", 16, 2, 0, "attribute opt_level : integer\nattribute opt_level of q : signal is 1\n", false},
    };
    for (const Case& c : cases) {
        Reset_flattening_state();
        Reset_rtl_counters();
        Error_count = 0;
        Opt_level = c.level;
        Opt_yl = c.yl;
        Temp_dir dir("tortl_latch");
        Design d(dir, Latch_recipe(c.device, c.attribute));
        ASSERT_NE(d.top, nullptr) << c.device;
        To_RTL v(d.unit, d.top, c.code, 0);
        testing::internal::CaptureStdout();
        v.translate();
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(Error_count, 0) << out;
        bool latch = false;
        for (int i = 0; i < v.signal_count(); ++i)
            if (Port_map* instance = v.primitive_instance(i))
                latch = latch || std::string(Symbol_name(instance->component)) == "dsrlch";
        EXPECT_EQ(latch, c.latch) << c.device << " level " << c.level << " yl " << c.yl << " " << c.attribute;
    }
    Opt_level = 2;
    Opt_yl = 0;
}

const char* const Ports_recipe = R"(design top
entity k77q65
port a : in bit
port b : buffer bit
port io : inout bit
port v : out bit_vector(1 downto 0)
end k77q65
architecture rtl of k77q65
begin
b <= a
end rtl
)";

// The entity writer: composite ports element by element under legal names,
// a buffer port with its mode word, the entity and component frames.
TEST_F(Synthesis_test, EntityWriterWritesEveryPortElement) {
    Temp_dir dir("tortl_entity");
    Design d(dir, Ports_recipe);
    ASSERT_NE(d.top, nullptr);
    To_RTL v(d.unit, d.top, 2, 0);
    Port_syms* ports = Cast_to<Port_syms>(d.top->get_entity());
    ASSERT_NE(ports, nullptr);
    std::ostringstream entity, component;
    v.write_vhdl_entity(0, v.rtl_arch, ports, entity);
    v.write_vhdl_entity(1, v.rtl_arch, ports, component);
    EXPECT_EQ(entity.str(),
              "ENTITY k77q65_RTL IS\n\tPORT(\n\t\ta : IN bit;\n\t\tb : BUFFER bit;\n\t\tio : INOUT bit;\n"
              "\t\tv_1 : OUT bit;\n\t\tv_0 : OUT bit\n\t);\nEND k77q65_RTL;\n");
    EXPECT_EQ(component.str().substr(0, 23), "COMPONENT k77q65_RTL\n\tP");
    EXPECT_EQ(component.str().substr(component.str().size() - 15), "END COMPONENT;\n");
}

// Written from a source name with a directory: the PLA, the model and the
// equation-size listing all go to the current directory.
TEST_F(Synthesis_test, OutputsGoToTheCurrentDirectory) {
    Temp_dir dir("tortl_outputs");
    Design d(dir, Empty_recipe);
    ASSERT_NE(d.top, nullptr);
    Safe_free(d.unit->name);
    d.unit->name = Safe_strdup("c:\\proj\\top.vhd");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Opt_vhdl_model = 1;
    {
        To_RTL v(d.unit, d.top, 2, -4);
        v.translate();
        EXPECT_EQ(Error_count, 0);
        testing::internal::CaptureStdout();
        v.write(0);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Output_replacements_commit());
    }
    EXPECT_EQ(chdir(old), 0);
    EXPECT_FALSE(Read_file(dir.file("top.pla")).empty());
    std::string model = Read_file(dir.file("top.vh2"));
    EXPECT_EQ(model.substr(0, 38), "--\n--\tConversion of c:\\proj\\top.vhd to");
    EXPECT_NE(model.find("PACKAGE top_RTL_PKG IS \n"), std::string::npos);
    EXPECT_NE(Read_file(dir.file("top.bl1")).find("y\t\t:size:size_inv = \t1:1 \n"), std::string::npos);
}

// Notes the device's Domains, its nodes and every cube on their lists.
size_t Track_netlist(Block* device) {
    size_t nodes = 0;
    gslist_iterator<Object> ds(device->domains);
    while (Object* o = ds.next()) Track_object(o);
    gslist_iterator<Object> ns(device->nodes);
    while (Object* o = ns.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        Track_object(n);
        ++nodes;
        for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
            if (!n->has_qualifier_list(q)) continue;
            gslist_iterator<Object> cs(*n->cube_list(q));
            while (Object* c = cs.next()) Track_object(c);
        }
    }
    return nodes;
}

// The netlist that synthesis made for the device goes with the synthesizer:
// the nodes the PLA writer took out, the cubes the mapping dropped or
// shared and those it added, each deleted once.
TEST_F(Synthesis_test, TheDeviceNetlistGoesWithTheSynthesizer) {
    Temp_dir dir("tortl_netlist");
    Design d(dir, Register_recipe);
    ASSERT_NE(d.top, nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    auto* v = new To_RTL(d.unit, d.top, 2, 0);
    testing::internal::CaptureStdout();
    v->translate();
    ASSERT_EQ(Error_count, 0) << testing::internal::GetCapturedStdout();
    ASSERT_NE(v->device, nullptr);
    Start_object_tracking();
    size_t made = Track_netlist(v->device);
    v->write(0);
    testing::internal::GetCapturedStdout();
    Output_replacements_abandon();
    size_t written = Track_netlist(v->device);
    EXPECT_LT(written, made);  // the writer took nodes out of the netlist
    size_t tracked = Tracked_objects().size();
    delete v;
    EXPECT_EQ(Tracked_objects().size(), 0u) << "of " << tracked;
    Release_tracked_objects();
    EXPECT_EQ(chdir(old), 0);
}

To_RTL* Ending_synthesizer = nullptr;
struct Run_ended {};

// The end of the run, trapped: what the netlist holds when the fatal
// message ends the run is noted, then the run unwinds.
void Track_at_the_end(int) {
    Start_object_tracking();
    if (Ending_synthesizer->device) Track_netlist(Ending_synthesizer->device);
    throw Run_ended();
}

// A fatal message while the nodes are made (a flip-flop type beyond the
// table on the last signal) ends the run; the nodes made go with the
// synthesizer as the run unwinds.
TEST_F(Synthesis_test, TheNetlistGoesWhenAFatalMessageEndsTheRun) {
    Temp_dir dir("tortl_netlist");
    Design d(dir,
             "design top\nentity k77q65\nport a, b : in bit\nport y : out bit\n"
             "attribute ff_type : integer\nattribute ff_type of y : signal is 7\n"
             "end k77q65\narchitecture rtl of k77q65\nbegin\ny <= a and b\nend rtl\n");
    ASSERT_NE(d.top, nullptr);
    Set_exit_trap(Track_at_the_end);
    size_t tracked = 0;
    testing::internal::CaptureStdout();
    {
        std::unique_ptr<To_RTL> v(new To_RTL(d.unit, d.top, 2, 0));
        Ending_synthesizer = v.get();
        EXPECT_THROW(v->translate(), Run_ended);
        tracked = Tracked_objects().size();
    }
    std::string out = testing::internal::GetCapturedStdout();
    Set_exit_trap(nullptr);
    EXPECT_NE(out.find("illegal flip-flop attrib. val"), std::string::npos) << out;
    EXPECT_GT(tracked, 0u);
    EXPECT_EQ(Tracked_objects().size(), 0u) << "of " << tracked;
    Release_tracked_objects();
}

}  // namespace

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn, and
// the RTL architecture and device that synthesis builds hang from them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
