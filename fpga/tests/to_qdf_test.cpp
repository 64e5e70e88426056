// The FPGA synthesizer on a design made by mkvif: the device fields, the
// exclusive-or operands, the checks of signals with several drivers, the
// tri-state pad, the network built from recorded equations (its statistics,
// and its netlist proven equal to the equations by qdif2blif and
// berkeley-abc), and the structural VHDL writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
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
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "fpga/qdf.h"
#include "fpga/to_qdf.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/tests/rtl_design.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

// Drives a To_QDF made from this small design through single steps of its back end. The design
// supplies the part and the RTL ports; the logic under test comes from equations and driver
// records that each test adds over hand-made signals. Exclusive-or operands are split and multiple
// drivers resolved before build_network, and write follows once a network exists. The results are
// read from the synthesizer's tables, the captured messages, the report and the written netlists.
const char* const Recipe = R"(design top
entity top
port x1, x2 : in bit
port y : out bit
attribute part_name of top : entity is "K837"
end top
architecture rtl of top
begin
y <= x1
end rtl
)";

// Holds one synthesizer for each test and the hand-made signals by name in sig. Tests reach into
// the tables of s directly, so a step can be checked without running the ones before it.
struct Synthesizer : testing::Test {
    Temp_dir dir{"to_qdf"};
    Design_unit* unit = nullptr;
    To_QDF* s = nullptr;
    std::map<std::string, Variable_symbol*> sig;

    void SetUp() override {
        Use_staged_installation();
        Register_vhsyn_statements();
        Register_qdf_classes();
        Reset_flattening_state();
        Reset_qdf_state();
        Error_count = 0;
        Warning_count = 0;
        unit = rtl_design::Read_unit(dir, Recipe);
        ASSERT_NE(unit, nullptr);
        Arch* arch = nullptr;
        // The loop ends at the first null architecture and leaves arch at the last one found, or
        // null if there was none.
        for (int i = 0; Arch* a = unit->get_device_arch(i); ++i) arch = a;
        ASSERT_NE(arch, nullptr);
        s = New_To_QDF(unit, arch, 26, 0);
        s->new_rtl_process();
        // Signals of the RTL: a to d and t, u, w; the ports p and q.
        for (const char* n : {"a", "b", "c", "d", "t", "u", "w"})
            sig[n] = s->new_local_signal(nullptr, n, nullptr, Kind_signal);
        for (const char* n : {"p", "q"}) sig[n] = s->new_local_signal(nullptr, n, nullptr, Kind_port);
        // The map is walked by name, so index_of sees the signals in the order a, b, c, d, p, q,
        // t, u, w and not in the order they were made.
        for (auto& entry : sig) s->index_of(entry.second);
    }
    // Besides the synthesizer's own state, the global counters and options are put back, because
    // several tests provoke errors on purpose and would otherwise pass their counts on.
    void TearDown() override {
        delete s;
        Reset_flattening_state();
        Reset_qdf_state();
        Leave_staged_installation();
        Error_count = 0;
        Warning_count = 0;
        Reset_options();
    }
    // A name that is not in sig makes at() throw, so a misspelt signal fails the test and does not
    // create a new one.
    int index(const char* name) { return s->index_of(sig.at(name)); }
    // "a b' + c" over the signals.
    Sum_of_cubes* sum(const std::string& text) {
        Sum_of_cubes* r = new Sum_of_cubes(s->signal_map, nullptr);
        std::istringstream terms(text);
        Cubic_term* cube = new Cubic_term;
        bool any = false;
        // The loop runs one step past the text so that its end closes the last term just as a plus
        // sign does. The end is tested before text[i] is used as a letter.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '+') {
                // A term without letters leaves no cube, so an empty text gives the empty sum.
                // Digits are skipped too, so "1" does not mean the constant here.
                if (any)
                    r->append_cube(cube);
                else
                    delete cube;
                cube = new Cubic_term;
                any = false;
                continue;
            }
            char ch = text[i];
            if (ch < 'a' || ch > 'z') continue;
            const bool negative = i + 1 < text.size() && text[i + 1] == '\'';
            (negative ? cube->negative : cube->positive).add(index(std::string(1, ch).c_str()));
            any = true;
        }
        // Closing the last term made one more cube, which nothing has taken.
        delete cube;
        return r;
    }
    void equation(const char* target, Expr_node* value) {
        s->add_equation(value, sig.at(target), index(target), nullptr);
    }
    // An instance of the component with the signals by position.
    Port_map_vhsyn* instance(Vsymbol* component, const char* label, std::vector<Variable_symbol*> actuals) {
        Tree_node_list* list = new Tree_node_list;
        for (Variable_symbol* v : actuals) list->append(new Var_expr(v, nullptr));
        Port_map_vhsyn* m =
            new Port_map_vhsyn(s->symbols, Safe_strdup(label), component, list, nullptr, nullptr, 1, nullptr, nullptr);
        list->release();
        return m;
    }
    // Finds or makes the driver record of a signal, growing the table with null entries up to its
    // index. Tests can thus put several drivers on one signal directly, without going through
    // add_equation.
    Multi_drivers* record(const char* name) {
        const size_t i = size_t(index(name));
        if (s->drivers.size() <= i) s->drivers.resize(i + 1, nullptr);
        if (!s->drivers[i]) s->drivers[i] = new Multi_drivers;
        return s->drivers[i];
    }
};

// Returns the variable connected at position i, or null when the port has no actual; the formal is
// not needed.
Variable_symbol* Actual(Port_map* m, int i) {
    Variable_symbol* formal = nullptr;
    Expr_node* actual = nullptr;
    m->get_port_assoc(i, &formal, &actual);
    return actual ? actual->target_variable(0, nullptr) : nullptr;
}

}  // namespace

TEST_F(Synthesizer, DeviceFieldsFromTheCode) {
    EXPECT_EQ(s->device.die, "p3x12a");
    EXPECT_EQ(s->device.package, "pl68");
    EXPECT_EQ(s->device.speed_grade, '0');
    EXPECT_EQ(s->device.clock_pins, (std::vector<std::string>{"2", "35"}));
    EXPECT_EQ(s->network, nullptr);
    // Without a network (translation stopped early) write makes no netlist.
    const std::string here = Path_in_cwd(".");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    s->write(0);
    ASSERT_EQ(chdir(here.c_str()), 0);
    EXPECT_TRUE(Read_file(dir.file(Path_change_extension(Path_file_name(unit->name), "qdf"))).empty());
}

// Only an operand that is no single variable moves into "<target>L" or
// "<target>R"; every exclusive-or then has two variables.
TEST_F(Synthesizer, ExclusiveOrOperandsBecomeSignals) {
    // The node is kept to show later, by comparing pointers, that the split moves this very sum
    // into the new signal's equation and does not build another.
    Sum_of_cubes* right = sum("b c'");
    equation("t", new Binary_expr(Op_xor, sum("a"), right));
    // Neither side is a single variable, so both move. In t above, the left side is just a and
    // stays where it is.
    equation("u", new Binary_expr(Op_xor, sum("a + b"), sum("c d")));
    s->split_xor_operands();
    Binary_expr* t = Cast_to<Binary_expr>(s->assignment(index("t"))->value);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->left()->target_variable(0, nullptr), sig["a"]);
    Variable_symbol* tr = t->right->target_variable(0, nullptr);
    ASSERT_NE(tr, nullptr);
    EXPECT_STREQ(tr->name(), "tR");
    EXPECT_EQ(s->assignment(s->index_of(tr))->value, right);
    Binary_expr* u = Cast_to<Binary_expr>(s->assignment(index("u"))->value);
    ASSERT_TRUE(u && u->left()->target_variable(0, nullptr) && u->right->target_variable(0, nullptr));
    EXPECT_STREQ(u->left()->target_variable(0, nullptr)->name(), "uL");
    EXPECT_STREQ(u->right->target_variable(0, nullptr)->name(), "uR");
}

TEST_F(Synthesizer, TristateBufferIsTheBidirectionalPad) {
    // The arguments are not in port order: the cell's ports are expected to carry b, the constant
    // one, a, c and p.
    Port_map_vhsyn* m = s->make_tristate_buffer("buf1", sig["a"], sig["b"], sig["p"], sig["c"]);
    EXPECT_STREQ(m->component->name(), "tgbicell");
    EXPECT_EQ(m->component->attribute_int("atomic_rtl"), Position_bidirectional_pad);
    EXPECT_STREQ(m->label, "buf1");
    // The second port is tied to the constant one, which comes from the table's own field if that
    // is set and otherwise from a lookup by name.
    const std::vector<Variable_symbol*> want = {
        sig["b"],
        s->symbols->one_constant ? s->symbols->one_constant : Cast_to<Variable_symbol>(s->symbols->lookup("one")),
        sig["a"], sig["c"], sig["p"]};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Actual(m, i), want[size_t(i)]) << i;
    m->release();
}

namespace {

// The entry with the null name ends the list. With two inputs, a second instance can differ from
// the first in one connection: Frag reads a and b, Frag_other a and c.
const Primitive_port Fragment_ports[] = {{"a", Mode_in}, {"b", Mode_in}, {"qz", Mode_out}, {nullptr, 0}};

}  // namespace

// Each case gives the signal w (or the port p) its drivers; the check must
// report the code, or none, and leave the flag word.
TEST_F(Synthesizer, SignalsWithSeveralDrivers) {
    // Each value selects an instance in the switch below, and every one of them has w among its
    // connections.
    enum Driver { In, Ck, Bi, And, Frag, Frag_other };
    // A null code means that no error may be reported. The flags are checked in either case, since
    // a refused signal can still keep a flag.
    struct Case {
        const char* name;
        std::vector<const char*> equations;
        std::vector<Driver> instances;
        int second_library;
        const char* code;
        int flags;
    };
    // The equation rows mark the limits: two drivers, equal, each a single term of up to three
    // positive and three negative literals. Thus "a b c d' t' u'" twice is accepted, "a b c d"
    // twice is not, and "a + b" twice fails for having two terms. Up to four pads may share the
    // net, but four need a clock pad among them; without one the error is reported and the pad
    // group flag stays, while the other errors leave 0.
    const Case cases[] = {
        {"equal terms", {"a b'", "a b'"}, {}, 0, nullptr, Drivers_wired_equation},
        {"3 + 3 literals", {"a b c d' t' u'", "a b c d' t' u'"}, {}, 0, nullptr, Drivers_wired_equation},
        {"unequal terms", {"a b'", "a c"}, {}, 0, "(E1362)", 0},
        {"two terms", {"a + b", "a + b"}, {}, 0, "(E1362)", 0},
        {"4 positive literals", {"a b c d", "a b c d"}, {}, 0, "(E1362)", 0},
        {"three equations", {"a", "a", "a"}, {}, 0, "(E1361)", 0},
        {"two input pads", {}, {In, In}, 0, nullptr, Drivers_pad_group},
        {"four pads, no clock pad", {}, {In, In, In, In}, 0, "(E1364)", Drivers_pad_group},
        {"four pads with a clock pad", {}, {In, In, In, Ck}, 0, nullptr, Drivers_pad_group},
        {"five pads", {}, {In, In, In, In, Ck}, 0, "(E1360)", 0},
        {"two clock pads", {}, {Ck, Ck}, 0, "(E1339)", 0},
        {"bidirectional pad", {}, {In, Bi}, 0, "(E1337)", 0},
        {"pad and gate", {}, {In, And}, 0, "(E1338)", 0},
        {"gate and pad", {}, {And, In}, 0, "(E1338)", 0},
        {"second library", {}, {In, In}, 1, "(E1369)", 0},
        {"fragments", {}, {Frag, Frag}, 0, nullptr, Drivers_wired_fragments},
        {"fragments connected apart", {}, {Frag, Frag_other}, 0, "(E1363)", 0},
        {"fragment and gate", {}, {Frag, And}, 0, "(E1365)", 0},
        {"three fragments", {}, {Frag, Frag, Frag}, 0, "(E1361)", 0},
        {"equation and instance", {"a"}, {And}, 0, "(E447)", 0},
    };
    // Declared once before the loop, so that the fragments of a case share one component and
    // differ only in their connections.
    Vsymbol* fragment = Declare_primitive_component("tgfrag_a", s->symbols, Position_fragment_a, Fragment_ports);
    for (const Case& c : cases) {
        // Each case starts without drivers, whatever the signal had before.
        s->clear_drivers(index("w"));
        s->device.second_library = c.second_library;
        Multi_drivers* r = record("w");
        for (const char* e : c.equations) {
            Simple_assignment_vhsyn* a = new Simple_assignment_vhsyn(new Var_expr(sig["w"], nullptr), sum(e));
            r->add_assignment(a);
            a->release();
        }
        // Keeps the instances until the check is over and the record cleared; the test then gives
        // up its own references.
        std::vector<Port_map*> made;
        for (Driver d : c.instances) {
            Port_map* m = nullptr;
            switch (d) {
                case In:
                    m = instance(Qdf_cell_component(s->symbols, Cell_tgincell), "pi", {sig["p"], sig["u"], sig["w"]});
                    break;
                case Ck:
                    m = instance(Qdf_cell_component(s->symbols, Cell_tgckcell), "pc",
                                 {sig["p"], sig["u"], sig["t"], sig["w"]});
                    break;
                case Bi:
                    m = instance(Qdf_cell_component(s->symbols, Cell_tgbicell), "pb",
                                 {sig["a"], sig["b"], sig["c"], sig["w"], sig["p"]});
                    break;
                case And:
                    m = instance(Qdf_cell_component(s->symbols, Cell_and4i2), "g",
                                 {sig["a"], sig["b"], sig["c"], sig["d"], sig["w"]});
                    break;
                case Frag:
                    m = instance(fragment, "f", {sig["a"], sig["b"], sig["w"]});
                    break;
                case Frag_other:
                    m = instance(fragment, "f", {sig["a"], sig["c"], sig["w"]});
                    break;
            }
            r->add_instance(m);
            made.push_back(m);
        }
        // Starting from zero lets the test demand exactly one error for a bad case, so a second
        // message following from the first would fail it as well.
        Error_count = 0;
        testing::internal::CaptureStdout();
        s->resolve_multiple_drivers(index("w"));
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.code) {
            EXPECT_NE(out.find(c.code), std::string::npos) << c.name << ": " << out;
            EXPECT_EQ(Error_count, 1) << c.name;
        } else {
            EXPECT_EQ(Error_count, 0) << c.name << ": " << out;
        }
        EXPECT_EQ(s->drivers_of(index("w"))->flags, c.flags) << c.name;
        // The record lets go of the instances before the test releases them, so it is not left
        // pointing at port maps that may be gone.
        s->clear_drivers(index("w"));
        for (Port_map* m : made) m->release();
    }
    Error_count = 0;
}

// Two equal one-term drivers: two AND6I3 on the one net, and one express
// wire counted.
TEST_F(Synthesizer, WiredEquationsBecomeTwoGatesOnOneNet) {
    // Two separate assignments with equal sums, as two statements driving one signal would give.
    // The term has two positive literals and one negative, within the limit of three each.
    Multi_drivers* r = record("w");
    for (int k = 0; k < 2; ++k) {
        Simple_assignment_vhsyn* a = new Simple_assignment_vhsyn(new Var_expr(sig["w"], nullptr), sum("a b' c"));
        r->add_assignment(a);
        a->release();
    }
    // Gives w a reader, so the doubled net is used by other logic in the network.
    equation("p", sum("w d"));
    // Must come before build_network: the flag it sets marks the two equations as a wired pair.
    s->resolve_multiple_drivers(index("w"));
    ASSERT_EQ(s->drivers_of(index("w"))->flags, Drivers_wired_equation);
    s->build_network(0);
    int wired = 0;
    // The network also holds gates for p, so a gate counts only if it is an and6i3 whose output
    // pin q is w itself. Two gates driving different nets would not pass.
    for (QDF_gate* g : s->network->gates)
        if (std::string(g->component->name()) == "and6i3" && g->pin("q") == sig["w"]) ++wired;
    EXPECT_EQ(wired, 2);
    EXPECT_EQ(s->network->express_wires_used, 1);
}

// Equations of two ports through the whole back end: the statistics in the
// report, the netlist in the current directory proven equal to the
// equations, and the structural VHDL netlist.
TEST_F(Synthesizer, NetworkFromEquationsProvenByAbc) {
    equation("p", sum("a b' + c d"));
    equation("t", sum("a' b + c"));
    // Both operands are single variables, so the split below has nothing to move and q stays t xor
    // d.
    equation("q", new Binary_expr(Op_xor, sum("t"), sum("d")));
    s->split_xor_operands();
    // build_network prints its statistics to the report file, so the file is open around the call
    // and closed before it is read.
    Report_file.open(dir.file("top.rpt"));
    s->build_network(3);
    Report_file.close();
    // prim is the divisor of the percentage below, so it must not be zero.
    const int syn = s->network->synthesized_count, prim = s->network->primitive_count;
    ASSERT_GT(prim, 0);
    char want[400];
    // The 3 given to build_network is the number of muxes, which count as synthesized although
    // synthesized_count leaves them out. With a count of 4 among 9 primitives the report would
    // show 7 synthesized, 2 instantiated, 9 in total and 77%, the division dropping the fraction.
    std::snprintf(want, sizeof want,
                  "\nPrimitives synthesized:  %5d\nPrimitives instantiated: %5d\n------------------------------\n"
                  "Total primitives:        %5d\nPercentage synthesized:  %5d%%\n\nMuxes detected:              3\n",
                  syn + 3, prim - syn - 3, prim, (syn + 3) * 100 / prim);
    const std::string report = Read_file(dir.file("top.rpt"));
    EXPECT_NE(report.find(want), std::string::npos) << report;

    const std::string here = Path_in_cwd(".");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    s->write(0);
    // The output becomes final with this commit, so it comes before the netlist is read, and still
    // inside the directory where write ran.
    EXPECT_TRUE(Output_replacements_commit());
    ASSERT_EQ(chdir(here.c_str()), 0);
    const std::string netlist = dir.file(std::string(Path_file_name(Path_change_extension(unit->name, "qdf").c_str())));
    ASSERT_FALSE(Read_file(netlist).empty()) << netlist;
    // The equations give a to d no driver, so they are named to the converter as inputs. The names
    // are in upper case here and in the reference model, so that the two sides correspond.
    ASSERT_EQ(std::system(("'" + Build_dir() + "/tools/bin/qdif2blif' -i A,B,C,D '" + netlist + "' '" +
                           dir.file("n.blif") + "'")
                              .c_str()),
              0);
    // The reference is written by hand from the equations above. For P the rows 10-- and --11 are
    // a b' and c d; for T the rows 01- and --1 are a' b and c; Q is 1 where T and D differ.
    dir.write("r.blif",
              ".model r\n.inputs A B C D\n.outputs P Q\n.names A B C D P\n10-- 1\n--11 1\n"
              ".names A B C T\n01- 1\n--1 1\n.names T D Q\n10 1\n01 1\n.end\n");
    // The cd takes place in the child shell and leaves the test's own directory alone. The exit
    // status shows that the command ran; the verdict itself is looked for in the captured text.
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && berkeley-abc -c 'cec n.blif r.blif' > abc.out 2>&1").c_str()),
              0);
    EXPECT_NE(Read_file(dir.file("abc.out")).find("Networks are equivalent"), std::string::npos)
        << Read_file(dir.file("abc.out"));

    // The structural VHDL netlist beside the design file.
    s->write_blf();
    const std::string blf = Read_file(Path_change_extension(unit->name, "blf"));
    // rfind with start 0 can match only at the very beginning, so this checks that the file opens
    // with the header.
    EXPECT_EQ(blf.rfind("--\n--\t-- VHDL created directly by Zyra vers. 4 IR x66a\n--\t", 0), 0u) << blf;
    EXPECT_NE(blf.find("--\tfile p3x12a\n--\tpackage pl68\n"), std::string::npos) << blf;
    EXPECT_NE(blf.find("USE work.vantrel.all;\nUSE work.rtlpkg.all;\n"), std::string::npos);
    // The RTL entity heads the netlist, ports and all.
    const size_t entity = blf.find("ENTITY top_RTL IS\n\tPORT(");
    EXPECT_NE(entity, std::string::npos) << blf;
    EXPECT_LT(entity, blf.find("END top_RTL;\n")) << blf;
    // These are the ports of the design that was read, not the hand-made p and q.
    for (const char* port : {"\n\t\tx1 : ", "\n\t\tx2 : ", "\n\t\ty : "})
        EXPECT_NE(blf.find(port), std::string::npos) << port << blf;
    // A text that is not found has the largest position, npos. If the END line were missing, this
    // comparison would fail; a missing ARCHITECTURE line would pass here and is caught by the next
    // check.
    EXPECT_LT(blf.find("END top_RTL;\n"), blf.find("ARCHITECTURE arch OF netlist IS\n")) << blf;
    EXPECT_NE(blf.find("ARCHITECTURE arch OF netlist IS\n"), std::string::npos);
    EXPECT_NE(blf.find("\nEND arch;\n"), std::string::npos);
    // The file was written beside the design file, so the test removes it itself.
    std::remove(Path_change_extension(unit->name, "blf").c_str());
}

// Needs no design, so it runs without the fixture. Each problem found in the message file becomes
// a failure of its own, and an empty list passes.
TEST(Synthesizer_messages, MessageFileHasTheTexts) {
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
    EXPECT_TRUE(Qdf_E1369.registered());
}

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn, and
// the RTL architecture and device that synthesis builds hang from them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
