// The RTL primitive library: the instances that synthesis builds (their
// components, declared once or taken from the design, and their port
// associations), the signatures with their generic rules, and the symbols
// a design must have for them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/assoc_list.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/port_map.h"
#include "design/synth_atts.h"
#include "design/tests/design_test_util.h"
#include "design/tests/staged_installation.h"
#include "foundation/devlib/devices_dat.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/msg_file_check.h"

namespace {

// The comma fold appends from left to right, so Elements(a, b) holds a before b, and an empty call
// gives an empty list. The new list belongs to the caller, which lets it go with Release_node, as
// instance() does.
template <class... E>
Tree_node_list* Elements(E... e) {
    Tree_node_list* list = new Tree_node_list;
    (list->append(e), ...);
    return list;
}

// Supplies a symbol table without the library's symbols; a test adds them itself through
// declare_rtlpkg() and declare_zero(). Leaving one out is how the fatal errors for missing symbols
// are provoked.
struct Primitives : Table_fixture {
    // Null until declare_rtlpkg() runs. It holds the attribute symbol, not the enumeration type
    // that has the same name.
    Vsymbol* atomic_rtl = nullptr;
    // Built on the address of the fixture's own table, so TearDown must clear its symbols pointer
    // before deleting it.
    Design_unit* unit = nullptr;
    To_RTL* rtl = nullptr;

    void SetUp() override {
        Table_fixture::SetUp();
        // Instances collect their hierarchy attributes, named in devices.dat.
        Use_staged_installation();
        Register_vhsyn_statements();
        // Run at both ends of a test, so that a component declared in one test's table cannot be
        // handed out in the next, after that table is gone.
        Reset_primitive_components();
        Reset_statement_state();
    }
    void TearDown() override {
        // The synthesizer was built on the unit, so it goes first. In tests that never call
        // synthesizer() both pointers are null, and deleting null does nothing.
        delete rtl;
        if (unit) unit->symbols = nullptr;  // the fixture's table
        delete unit;
        Reset_primitive_components();
        Leave_staged_installation();
        Table_fixture::TearDown();
    }
    // What rtlpkg declares: the type of the 40 positions and the attribute.
    void declare_rtlpkg() {
        // The literals get a scope of their own, so that closing it returns exactly these symbols,
        // chained between the open and close marks that the enumeration type is built from.
        t.open_scope(nullptr, nullptr);
        // The order matters: a literal's place in the type has to equal the primitive's position
        // in the library. Position 0, DLTCH, becomes the first literal, and the tests later read
        // the attribute back as such a position number.
        for (int i = 0; i < Atomic_position_count; ++i)
            t.add_symbol(New_object(Primitive_name_at(i), Kind_enum_literal, nullptr), 1);
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        Enumeration_type* type = new Enumeration_type(Safe_strdup("atomic_rtl"), open, close);
        t.add_symbol(type, 1);
        // The attribute takes the enumeration just added as its type, so the type has to exist
        // first. Both are named "atomic_rtl" and differ in kind.
        atomic_rtl = t.add_symbol(New_symbol("atomic_rtl", Kind_attribute, type), 1);
    }
    // The design's constant signal "zero".
    void declare_zero() {
        // The table gets the symbol twice: as a declared signal with the initial value '0', and in
        // zero_constant. That is why an association names it "zero" while the printed VHDL shows
        // '0'.
        t.zero_constant = t.declare_variable(Safe_strdup("zero"), Kind_signal, bit, Chr('0'), 0, 1, 0);
    }
    // Call it at most once in a test: a second call would replace both pointers, and TearDown
    // deletes only the last pair.
    To_RTL* synthesizer() {
        unit = new Design_unit(&t, nullptr);
        rtl = New_To_RTL(unit, nullptr, 6, 0);
        return rtl;
    }
    Variable_symbol* signal(const char* name) {
        return t.declare_variable(Safe_strdup(name), Kind_signal, bit, nullptr, 0, 1, 0);
    }
    // The instance's associations as "formal=>actual" words.
    static std::vector<std::string> Associations(const Port_map* map) {
        // The words keep the iterator's order, so comparing the vectors checks the order of the
        // ports as well as which actual each one gets.
        std::vector<std::string> out;
        Port_map_iterator it(map);
        Variable_symbol* formal;
        Expr_node* actual;
        while (it.next(&formal, &actual)) out.push_back(std::string(formal->name()) + "=>" + Vhdl(actual));
        return out;
    }
    static std::string Printed(const Statement* s) {
        std::ostringstream os;
        s->print_vhdl(os);
        return os.str();
    }
};

TEST_F(Primitives, InstancesDeclareTheirComponentOnceAndAssociateEveryPort) {
    declare_rtlpkg();
    declare_zero();
    To_RTL* r = synthesizer();
    Variable_symbol *d = signal("d"), *clk = signal("clk"), *q = signal("q"), *rst = signal("rst");

    // The arguments after the name are data, set, reset, clock and output. With both set and reset
    // null the three-port dff is chosen; giving either one selects the five-port dsrff.
    Port_map_vhsyn* plain = r->make_flipflop_instance("ff1", Ref(d), nullptr, nullptr, Ref(clk), Ref(q));
    EXPECT_EQ(Associations(plain), (std::vector<std::string>{"d=>d", "clk=>clk", "q=>q"}));
    EXPECT_STREQ(plain->component->name(), "dff");
    EXPECT_EQ(plain->component->attribute_int("atomic_rtl"), Atomic_dff);

    // A reset and no set: the set port is tied to the constant zero.
    Port_map_vhsyn* with_reset = r->make_flipflop_instance("ff2", Ref(d), nullptr, Ref(rst), Ref(clk), Ref(q));
    EXPECT_EQ(Associations(with_reset), (std::vector<std::string>{"d=>d", "s=>zero", "r=>rst", "clk=>clk", "q=>q"}));
    EXPECT_EQ(with_reset->component->attribute_int("atomic_rtl"), Atomic_dsrff);
    // Printed as VHDL, the predefined signal is the literal it stands for.
    EXPECT_EQ(Printed(with_reset), "ff2:dsrff\n\tPORT MAP(d=>d, s=>'0', r=>rst, clk=>clk, q=>q)\n;\n\n");

    // Only the argument order counts here, not what the signals are called: clk ends up on yfb
    // because it is the fourth signal passed.
    Port_map_vhsyn* buffer = r->make_tristate_buffer("b1", d, rst, q, clk);
    EXPECT_EQ(Associations(buffer), (std::vector<std::string>{"x=>d", "oe=>rst", "y=>q", "yfb=>clk"}));
    // The same signal is passed for set and reset, so both ports have an actual and neither falls
    // back to the constant zero.
    Port_map_vhsyn* latch = r->make_latch_instance("l1", d, rst, rst, clk, q);
    EXPECT_EQ(Associations(latch), (std::vector<std::string>{"d=>d", "s=>rst", "r=>rst", "e=>clk", "q=>q"}));
    EXPECT_EQ(latch->component->attribute_int("atomic_rtl"), Atomic_dsrlch);
    // One entry for each port of the cell, in port order. rst occurs only in the last slot and clk
    // only in the one before, so finding nz=>rst at the end shows that the array was not shifted
    // or cut short.
    Variable_symbol* twelve[12] = {d, q, d, q, d, q, d, q, d, q, clk, rst};
    Port_map_vhsyn* mux = r->make_mux_cell_instance("m1", twelve);
    std::vector<std::string> mux_ports = Associations(mux);
    ASSERT_EQ(mux_ports.size(), 12u);
    EXPECT_EQ(mux_ports.front(), "os=>d");
    EXPECT_EQ(mux_ports.back(), "nz=>rst");
    EXPECT_EQ(mux->component->attribute_int("atomic_rtl"), Atomic_tgfrag_m);

    // A second flip-flop uses the same component; the table holds one of each.
    Port_map_vhsyn* again = r->make_flipflop_instance("ff3", Ref(d), nullptr, nullptr, Ref(clk), Ref(q));
    EXPECT_EQ(again->component, plain->component);
    for (const char* name : {"dff", "dsrff", "bufoe", "dsrlch", "tgfrag_m"})
        EXPECT_NE(t.find_of_kind(name, Kind_component), nullptr) << name;
    EXPECT_EQ(Error_count, 0);
    // The test holds a reference to each instance it asked for and must release it before TearDown
    // takes the table away.
    for (Port_map* m : std::initializer_list<Port_map*>{plain, with_reset, buffer, latch, mux, again}) m->release();
}

// A component already in the table under the wanted name is returned untouched, even with no ports
// and no attribute. The dsrff request then shows the other path, where a component is created and
// marked with its position.
TEST_F(Primitives, ADesignsOwnDeclarationIsKept) {
    declare_rtlpkg();
    Port_syms* own = new Port_syms(Safe_strdup("dff"), nullptr, nullptr, Kind_component);
    t.add_symbol(own, 1);
    EXPECT_EQ(Declare_primitive_component("dff", &t, Atomic_dff, Dff_ports), own);
    // attribute_int answers -1 when the attribute is absent, which cannot be confused with a
    // position, as those start at 0.
    EXPECT_EQ(own->attribute_int("atomic_rtl"), -1);  // nothing added to it
    EXPECT_EQ(Declare_primitive_component("dsrff", &t, Atomic_dsrff, Dsrff_ports)->attribute_int("atomic_rtl"),
              Atomic_dsrff);
}

// The order of the steps is part of the test: the first check needs a table without the attribute,
// so declare_rtlpkg() may only come after it. Each pattern asks for both the code and the name of
// the missing symbol.
TEST_F(Primitives, MissingStandardSymbolsEndTheRunNamingThem) {
    // No "atomic_rtl" attribute: nothing can name the primitive.
    EXPECT_FATAL(Declare_primitive_component("dff", &t, Atomic_dff, Dff_ports), "\\(E448\\).*'atomic_rtl'");
    // No constant "zero" for an untied reset.
    declare_rtlpkg();
    To_RTL* r = synthesizer();
    Variable_symbol *d = signal("d"), *clk = signal("clk"), *q = signal("q"), *set = signal("set");
    // The mirror image of a reset without a set: here the reset port is the one to be tied off, so
    // the missing constant is needed.
    EXPECT_FATAL(r->make_flipflop_instance("ff", Ref(d), Ref(set), nullptr, Ref(clk), Ref(q)), "\\(E448\\).*'zero'");
    // A plain flip-flop needs no zero.
    Port_map_vhsyn* plain = r->make_flipflop_instance("ff", Ref(d), nullptr, nullptr, Ref(clk), Ref(q));
    EXPECT_STREQ(plain->component->name(), "dff");
    plain->release();
}

// ---- signatures ----

struct Signatures : Primitives {
    // An instance of a component with four integer generics, given the
    // generic values (fewer values: fewer generics associated).
    Port_map* instance(std::vector<int> generics, int generic_count = 4) {
        // The name "mc" has no bearing on the result, because the tests choose a signature by
        // position and pass it in beside the map.
        Port_syms* owner = new Port_syms(Safe_strdup("mc"), nullptr, nullptr, Kind_component);
        t.add_symbol(owner, 1);
        // This scope encloses both lists, and its start and end marks are then given to the
        // component, so the lists must be built before it is closed.
        t.open_scope(nullptr, nullptr);
        owner->generic_list_member = list(Kind_generic_list, Kind_generic, generic_count, integer);
        // One port is enough even for signatures with nine entries: the qualifier list is worked
        // out from the signature and the generic values.
        owner->port_list_member = list(Kind_port_list, Kind_port, 1, bit);
        Start_scope* start;
        End_scope* end;
        t.close_scope(start, end);
        owner->set_marks(start, end);
        owner->name_lists();
        Tree_node_list* values = new Tree_node_list;
        for (int v : generics) values->append(Int(v));
        Variable_symbol* a = signal("a");
        Tree_node_list* ports = Elements(Ref(a));
        Port_map* map = new Port_map(&t, Safe_strdup("u"), owner, ports, values, nullptr, 0, nullptr, nullptr);
        Release_node(ports);
        Release_node(values);
        return map;
    }
    // Members are numbered from 1, so four generics are g1 to g4, while Generic_value counts from
    // 0 and reads g1 at index 0. The finished list is appended to the scope the caller has open.
    Field_list* list(int list_kind, int member_kind, int count, Vsymbol* type) {
        t.open_scope(nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            std::string name = (member_kind == Kind_generic ? "g" : "p") + std::to_string(i + 1);
            Variable_symbol* v = t.declare_variable(Safe_strdup(name.c_str()), member_kind, type, nullptr, 0, 1, 0);
            if (member_kind == Kind_port) v->set_mode(Mode_in);
        }
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        Field_list* l = new Field_list(nullptr, open, close, list_kind, nullptr);
        t.append(l);
        return l;
    }
    static std::vector<int> Qualifiers(int position, const Port_map* map) {
        const Primitive_signature* s = Primitive_signature_at(position);
        // One slot more than the signature's length leaves room for the closing 0. The filler -7
        // makes a slot that was never written stand out from a real 0.
        std::vector<int> out(s->length() + 1, -7);
        int n = Primitive_signature::qualifiers(s, map, out.data());
        EXPECT_EQ(out[n], 0);
        // The returned count sets the length, not the first 0, since a list may hold a 0 inside:
        // IR_885 with generic 1 = 2 gives Q_cmi, 0, Q_cmo.
        out.resize(n);
        return out;
    }
};

// A rule fires when a given generic has a given value, and it replaces one slot. For MC_888,
// generic 4 = 2 turns the fifth slot from P into P2, while generic 4 = 1 turns the sixth from Q_q
// into Q_cmo. A value without a rule, such as 3, leaves the list as it was.
TEST_F(Signatures, GenericsRewriteTheQualifierList) {
    const int P = Port_passed_over, P2 = Port_passed_over_2;
    struct Case {
        const char* what;
        int position;
        std::vector<int> generics;
        std::vector<int> expected;
    } cases[] = {
        {"MC_888 as it stands", 17, {0, 0, 0, 0}, {Q_d, Q_c, Q_oe, Q_ar, P, Q_q, Q_cmo}},
        {"MC_888 generic 4 = 2 keeps q on port 6", 17, {0, 0, 0, 2}, {Q_d, Q_c, Q_oe, Q_ar, P2, Q_q, Q_cmo}},
        {"MC_888 generic 4 = 1 feeds cmo on port 6", 17, {0, 0, 0, 1}, {Q_d, Q_c, Q_oe, Q_ar, P, Q_cmo, Q_cmo}},
        {"MC_888 later generic overwrites earlier", 17, {1, 1, 0, 0}, {Q_cmi, Q_c, Q_oe, Q_ar, P, Q_q, Q_cmo}},
        {"MC_888 generic 1 = 2 has no entry", 17, {2, 0, 0, 0}, {Q_d, Q_c, Q_oe, Q_ar, P, Q_q, Q_cmo}},
        {"MC_888 generic 4 = 3 has no entry", 17, {0, 0, 0, 3}, {Q_d, Q_c, Q_oe, Q_ar, P, Q_q, Q_cmo}},
        {"IR_885 generic 1 = 2 is combinational", 16, {2}, {Q_cmi, 0, Q_cmo}},
        {"IR_885 generic 1 = 1 is a latch", 16, {1}, {Q_di, Q_lh, Q_qi}},
        {"IR_885 generic 0 counts as absent", 16, {0}, {Q_di, Q_ci, Q_qi}},
        {"IR_885 without generics", 16, {}, {Q_di, Q_ci, Q_qi}},
        {"MC_895 generic 1 = 2", 20, {2}, {Q_x1, Q_x2, Q_ap, Q_ar, 0, Q_oe, Q_cmo, Q_cmo, Q_pin}},
        {"MC_K880 generic 1 = 1", 18, {1}, {Q_d_x1, Q_d_x2, Q_c, Q_ci, Q_oe, Q_q, Q_qi, Q_cmo, Q_pin}},
        {"DFF has no rules", 1, {2}, {Q_d, Q_c, Q_q}},
        {"IR_K886", 28, {}, {Q_di, Q_api, Q_ari, Q_ci, Q_qi}},
    };
    for (const Case& c : cases) {
        // The component declares just as many generics as the case has values, so {2} gives a
        // single generic and {} gives none.
        Port_map* map = instance(c.generics, static_cast<int>(c.generics.size()));
        EXPECT_EQ(Qualifiers(c.position, map), c.expected) << c.what;
        map->release();
    }
}

// Generic_value takes an index from 0 and returns -1 past the last generic, which keeps "absent"
// apart from a real 0. The two four-generic maps differ only in the third value: for MC_K165, 1
// there inverts the output and 2 does not.
TEST_F(Signatures, InversionMarkerAndGenericValues) {
    Port_map* inverted = instance({0, 0, 1, 0});
    Port_map* plain = instance({0, 0, 2, 0});
    Port_map* none = instance({}, 0);
    EXPECT_EQ(Generic_value(inverted, 2), 1);
    EXPECT_EQ(Generic_value(inverted, 3), 0);
    EXPECT_EQ(Generic_value(inverted, 4), -1);
    EXPECT_EQ(Generic_value(none, 0), -1);
    EXPECT_EQ(Primitive_signature::output_inverted(Primitive_signature_at(14), inverted), 1);  // MC_K165
    EXPECT_EQ(Primitive_signature::output_inverted(Primitive_signature_at(14), plain), 0);
    EXPECT_EQ(Primitive_signature::output_inverted(Primitive_signature_at(1), inverted), 0);  // no rules
    // The inversion marker is no slot rule: the list stays.
    EXPECT_EQ(Qualifiers(14, inverted), (std::vector<int>{Q_d, Q_c, Q_oe, Q_ar, Q_q, Q_cmo}));
    for (Port_map* m : {inverted, plain, none}) m->release();
}

TEST(Synthesizers, ClassRecordsNameTheFamily) {
    Register_synthesizer_classes();
    Register_synthesizer_classes();  // once only
    EXPECT_STREQ(To_pld::class_record.name, "To_pld");
    EXPECT_STREQ(To_RTL::class_record.name, "To_RTL");
    To_RTL rtl(nullptr, nullptr, 6, -8);
    // Going through Object* makes the cast rely on the registered class records instead of the
    // static type, so it shows that To_RTL is recorded as derived from To_pld.
    EXPECT_NE(Cast_to<To_pld>(static_cast<Object*>(&rtl)), nullptr);
    EXPECT_STREQ(rtl.name, "R_T_L");
}

// Several positions can share a cell type, as DPRFF and DPCFF do with PT_DSRFF, so a position
// cannot be recovered from its cell type.
TEST_F(Signatures, TableNamesAndCellTypes) {
    struct Row {
        int position;
        const char* name;
        int cell_type;
        int length;
    } rows[] = {
        {0, "DLTCH", PT_DLTCH, 3},       {5, "BUFOE", PT_BUFOE, 4},          {9, "DPRFF", PT_DSRFF, 5},
        {10, "DPCFF", PT_DSRFF, 5},      {13, "MC_K77QP65", PT_MC_77Q65, 5}, {14, "MC_K165", PT_MC_871, 6},
        {15, "MC_K885", PT_IOMC_885, 8}, {21, "MC_K895_B", PT_MC_895, 6},    {22, "FB_K895", PT_BUF, 2},
        {26, "DSRLCH", PT_DSRLCH, 5},    {27, "TSRFF", PT_TSRFF, 5},         {28, "IR_K886", PT_IR_885, 5},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(Primitive_name_at(r.position), r.name);
        EXPECT_EQ(Primitive_cell_type_at(r.position), r.cell_type) << r.name;
        // An assertion that stops the test, because the next line dereferences the signature.
        ASSERT_NE(Primitive_signature_at(r.position), nullptr);
        EXPECT_EQ(Primitive_signature_at(r.position)->length(), r.length) << r.name;
    }
    EXPECT_STREQ(Primitive_name_at(29), "TG_pbc");
    EXPECT_STREQ(Primitive_name_at(35), "TG_frag_m");
    EXPECT_STREQ(Primitive_name_at(39), "TG_clkbuf");
    EXPECT_EQ(Primitive_name_at(40), nullptr);
    // Positions 29 to 39 have a name, and so a literal in the enumeration, but no signature. Code
    // that walks all positions must expect null here.
    for (int p = 29; p < 40; ++p) {
        EXPECT_EQ(Primitive_signature_at(p), nullptr);
        EXPECT_EQ(Primitive_cell_type_at(p), PT_NONE);
    }
}

}  // namespace

// data/vhdl.msg holds a fitting text for the codes of the statement classes
// and the primitive library.
TEST(SynthesisMessageFile, EveryRegisteredCodeHasAFittingText) {
    // This test has no fixture to register the statement classes, so it does so itself before
    // their codes are looked up.
    Register_vhsyn_statements();
    for (const char* code : {"E427", "E448"}) EXPECT_NE(Find_text_msg(code), nullptr) << code;
    // Each problem found in the file becomes a failure of its own, so one run reports them all; an
    // empty result passes.
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}
