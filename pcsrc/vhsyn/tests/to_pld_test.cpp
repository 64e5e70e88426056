// The elaboration visitor: the walk over blocks, processes and clocked
// clauses with their asynchronous branches, and hierarchy flattening (names
// of flattened signals, instance paths, equivalent components), on designs
// built with mkvif and read back as vhsyn reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/assoc_list.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/config_specs.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/source_position.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/source_names.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/to_pld.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

// The instances differ on purpose: u2 reads the same d as u1, u3 reads e, and u4 uses a component
// with a third port. The top's own u1_s collides with the name that the cell's signal s gets
// inside u1. Process regs has overlapping asynchronous branches, late puts a statement before its
// clause, and waiting takes its clock from a wait. Changing a name or the order of statements here
// shifts the expected lists of several tests.
const char* const Recipe = R"(design top
entity cell
port a : in bit
port p : out bit
end cell
architecture ca of cell
signal s : bit
begin
p <= a
end ca
entity top
port clk, rst, c, d, e, x : in bit
port q, r : out bit
end top
architecture rtl of top
signal s, t, y, u1_s : bit
signal m : bit_vector(1 downto 0)
signal n : integer range 0 to 3
type phase is (idle, run)
signal ph : phase
component cell
port a : in bit
port p : out bit
end cell
component cell2
port a : in bit
port p : out bit
port z : out bit
end cell2
begin
u1 : cell port map (a => d, p => q)
u2 : cell port map (a => d, p => s)
u3 : cell port map (a => e, p => t)
u4 : cell2 port map (a => d, p => y, z => r)
process regs (clk, rst, c, d)
clause
branch c = '1'
q <= '1'
branch d = '1'
q <= '1'
r <= '0'
branch rst = '1'
r <= x
null
clock clk = '1'
q <= x
end clause
end process
process late (clk)
y <= x
clause
clock clk = '1'
t <= x
end clause
end process
process waiting
wait until clk = '1'
s <= d
end process
end rtl
)";

// Holds plain pointers and frees nothing: each test that calls Make_design deletes top and cell
// itself at its end, while the unit stays for the rest of the run. Either architecture is null
// when the read failed or no architecture has its name.
struct Design {
    Design_unit* unit = nullptr;
    Arch* top = nullptr;
    Arch* cell = nullptr;
};

// Wraps a body that was read in an Arch that shares its statement list. The list gets a reference
// of its own for the Arch, and the list that the Arch was constructed with is released before the
// pointer to it is overwritten. Without the acquire, body and Arch would both count on one
// reference.
Arch* Arch_of(Design_unit* unit, Arch_subprog_body* body) {
    Arch* arch = new Arch(unit, body->symbol);
    body->body->acquire();
    arch->statements->release();
    arch->statements = body->body;
    return arch;
}

// A recipe through mkvif, read back through vhsyn's translation table; an
// architecture object for each architecture with statements.
void Read_recipe(const Temp_dir& dir, const char* text, Design_unit*& unit, std::vector<Arch*>& archs) {
    // The results go out through reference parameters because a fatal gtest assertion needs a
    // function that returns void.
    std::string recipe = dir.write("design.recipe", text);
    std::string vif = dir.file("design.vif");
    // VANTREL_DIR is set for the child process alone. The single quotes keep a path with spaces in
    // one piece for the shell.
    std::string command =
        "VANTREL_DIR='" + Stage_dir() + "' '" + Build_dir() + "/tools/bin/mkvif' '" + recipe + "' '" + vif + "'";
    // A failure here leaves this function but not the caller, which goes on with a null unit and
    // no architectures. That is why the tests check the architecture they need before they use it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Tree_node_list* bodies = nullptr;
    {
        // The groups come in a fixed order: the first is read and dropped, the second is the list
        // of bodies, the third the design unit. The inner block ends the reader's life before the
        // nodes are settled.
        Poly_read r(vif.c_str());
        r.check(nullptr);
        // The table has to be in place before the first group is read, since it decides which
        // classes the statements are created as. Set later, the nodes already read would be the
        // analyser's classes.
        r.set_translation(Vhsyn_translation());
        r.read_group();
        bodies = Cast_to<Tree_node_list>(r.read_group());
        unit = Cast_to<Design_unit>(r.read_group());
    }
    Settle_read_nodes();
    // A null list, an entry that is no architecture body and a body without a symbol are passed
    // over, so archs holds no null entry.
    for (long i = 0; bodies && i < bodies->length(); ++i)
        if (Arch_subprog_body* body = Cast_to<Arch_subprog_body>(bodies->nth(i)))
            if (body->symbol) archs.push_back(Arch_of(unit, body));
}

// Picks the architectures by name, so their order in the file does not matter: "rtl" is the top
// and "ca" the body of cell. The names have to agree with the recipe.
Design Make_design(const Temp_dir& dir) {
    Design d;
    std::vector<Arch*> archs;
    Read_recipe(dir, Recipe, d.unit, archs);
    for (Arch* arch : archs) {
        std::string name = arch->name();
        if (name == "rtl") d.top = arch;
        if (name == "ca") d.cell = arch;
    }
    return d;
}

// Finds a signal declared in the architecture's own region; ports belong to the entity and are
// looked up with Port. The result is null when the architecture symbol has no region or the name
// is not that of a variable symbol.
Variable_symbol* Member(Arch* arch, const char* name) {
    Parent_type* region = Cast_to<Parent_type>(arch->symbol);
    return region ? Cast_to<Variable_symbol>(region->find_member(name, nullptr)) : nullptr;
}

// Compares the label exactly, including case, and skips instances without one. Null means that the
// iterator met no such instance.
Port_map* Instance(Arch* arch, const char* label) {
    Arch_iterator it(arch);
    while (Statement* s = it.next())
        if (Port_map* map = Cast_to<Port_map>(s))
            if (map->label && std::string(map->label) == label) return map;
    return nullptr;
}

// Takes the entity's symbol, not the architecture's, because the port list hangs on the entity. A
// symbol without a port list gives null.
Variable_symbol* Port(Vsymbol* entity, const char* name) {
    Port_syms* syms = Cast_to<Port_syms>(entity);
    Field_list* ports = syms ? syms->port_list() : nullptr;
    return ports ? ports->member(ports->member_index(name)) : nullptr;
}

// A null expression becomes the word "null", so that the expected lists can show a clock or
// condition that is absent. The text is copied into the returned string before the local buffer
// goes out of scope.
std::string Text(const Expr_node* e) {
    if (!e) return "null";
    char buffer[200];
    return e->to_text(buffer, sizeof buffer);
}

// Records what the walk hands to the operations that the synthesizers
// override; the flattened signals go to an RTL architecture of its own.
class Recorder : public To_pld {
public:
    Recorder(Design_unit* unit, Arch* source) : To_pld(unit, source, "recorder") {
        // The flattened signals need an architecture to be declared in. It is made for the
        // source's entity, or for none when there is no source.
        rtl_arch = Arch::create_for_entity(unit, "r_t_l", source ? source->get_entity() : nullptr);
    }
    ~Recorder() override { delete rtl_arch; }
    Expr_node* visit_simple_assignment(Simple_assignment_statement* s, Variable_symbol* target) override {
        // The base operation runs first and its value is handed back unchanged, so recording does
        // not alter what the walk sees. Asking for the name is not free of effect, though: the
        // first request for an object creates its flattened signal in rtl_arch.
        Expr_node* value = To_pld::visit_simple_assignment(s, target);
        // The flattened name: at the top level the object's own.
        Variable_symbol* flat = new_local_signal(target, nullptr, nullptr, 0);
        seen.push_back(std::string("assign ") + flat->name() + " clock " + Text(clock));
        return value;
    }
    // The base operation sets the clock from the wait's condition, so the text is recorded after
    // it; before it, the old clock would show. The clock of a clocked clause arrives here too,
    // which is why regs yields a "wait" entry.
    void visit_wait(Wait_statement* w) override {
        To_pld::visit_wait(w);
        seen.push_back("wait " + Text(clock));
    }
    // The base operation is not called, so an instance is noted but not flattened and nothing of
    // the cell's body appears in seen. Hierarchy_visitor below leaves the operation to the base
    // instead.
    void visit_port_map(Port_map* map) override { seen.push_back(std::string("instance ") + map->label); }
    // The index is the signal's place in signal_map, and a nonzero polarity stands for set, zero
    // for reset.
    void build_signal_equation(Object_array* conditions, int index, int polarity) override {
        // The array of conditions can be shorter than the signal map. An index past its end means
        // that no branch gave a condition, which is recorded as "null", the same as an empty
        // entry.
        Expr_node* condition =
            index < static_cast<long>(conditions->count()) ? static_cast<Expr_node*>((*conditions)[index]) : nullptr;
        seen.push_back(std::string(polarity ? "set " : "reset ") + signal_map->variable_at(index)->name() + " " +
                       Text(condition));
    }
    std::vector<std::string> seen;
};

// Errors, warnings, options and the flattening state are global and outlive a visitor. They are
// put back before each test so that exact counts and serial numbers do not depend on which tests
// ran earlier in the process.
struct Visitor_test : testing::Test {
    void SetUp() override {
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
        Register_vhsyn_statements();
        // The expected serials 2, 3 and 4 and the name suffixes 1 and 2 in the flattening test
        // hold only from a fresh state.
        Reset_flattening_state();
        Error_count = 0;
        Warning_count = 0;
        Opt_sim = 0;
    }
    void TearDown() override {
        Error_count = 0;
        Warning_count = 0;
        Reset_flattening_state();
    }
};

// A character that cannot stand in an identifier becomes an underscore, a run of underscores
// shrinks to one, and trailing ones go. For "u2:q(3)" the colon and both brackets turn into
// underscores, and the last is dropped: "u2_q_3". A leading underscore, square brackets and a name
// enclosed in backslashes stay as they are.
TEST(Legalize, NamesBecomeIdentifiers) {
    const char* const cases[][2] = {
        {"u1:data_in", "u1_data_in"},
        {"a__b", "a_b"},
        {"u2:q(3)", "u2_q_3"},
        {"x__", "x"},
        {"\\odd name__\\", "\\odd name__\\"},
        {"", ""},
        {"m[2]", "m[2]"},
        {"u1:u2:s", "u1_u2_s"},
        {"a.b-c", "a_b_c"},
        {"_x", "_x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Legalize_name(c[0]), c[1]) << c[0];
}

// Compares the whole trace of a walk, so both the order and the clock at each step count. For each
// signal assigned in the asynchronous branches the reset equation comes before the set equation,
// and both are requested even when one has no condition.
TEST_F(Visitor_test, TranslateWalksProcessesClausesAndAsynchronousBranches) {
    Temp_dir dir("to_pld");
    Design d = Make_design(dir);
    ASSERT_NE(d.top, nullptr);
    Recorder v(d.unit, d.top);
    EXPECT_EQ(v.current_atts() != nullptr, true);
    // Messages go to standard output. They are captured so that the codes can be searched for and
    // the text shown when a check fails.
    testing::internal::CaptureStdout();
    v.translate();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(v.seen, (std::vector<std::string>{
                          "instance u1", "instance u2", "instance u3", "instance u4",
                          // The clocked clause: its clock holds for the synchronous statements only.
                          "wait (clk = '1')", "assign q clock (clk = '1')",
                          // q is set under c or (the second branch) d where c is not, r reset
                          // there; r <= x is no constant.
                          "reset q null", "set q (c OR (d AND NOT(c)))", "reset r (d AND NOT(c))", "set r null",
                          // A clause after another statement: E470, no clock.
                          "assign y clock null", "assign t clock null",
                          // A wait's condition holds for the rest of its process.
                          "wait (clk = '1')", "assign s clock (clk = '1')"}))
        << out;
    EXPECT_NE(out.find("(E433)"), std::string::npos) << out;
    EXPECT_NE(out.find("'r'"), std::string::npos) << out;
    EXPECT_NE(out.find("(E453)"), std::string::npos) << out;
    EXPECT_NE(out.find("(E470)"), std::string::npos) << out;
    // The three codes checked above account for the full count, so a further error of any kind
    // fails here.
    EXPECT_EQ(Error_count, 3);
    // After translate the visitor is back in its resting state: no equation key, no current
    // architecture and no clock. A clock left over from the last process would otherwise reach
    // whatever is visited next.
    EXPECT_EQ(v.eqkey, 0);
    EXPECT_EQ(v.current_arch, nullptr);
    EXPECT_EQ(v.clock, nullptr);
    delete d.top;
    delete d.cell;
}

// Passing a null object with a name asks for a generated signal, passing an object alone asks for
// its own flattened name.
std::string Flat(To_pld& v, Variable_symbol* object, const char* name = nullptr) {
    Variable_symbol* signal = v.new_local_signal(object, name, nullptr, 0);
    return signal && signal->name() ? signal->name() : "null";
}

// Steps through an instance path by hand, top, u1, u2 inside u1, and asks for flattened signals at
// each level. The order of the requests matters: "u1_s" has to be taken by the cell's signal
// before the top's own u1_s is asked for, or the clash at the end would fall the other way.
TEST_F(Visitor_test, FlattenedNamesCarryTheInstancePath) {
    Temp_dir dir("to_pld");
    Design d = Make_design(dir);
    ASSERT_NE(d.top, nullptr);
    ASSERT_NE(d.cell, nullptr);
    Recorder v(d.unit, d.top);
    Variable_symbol* top_s = Member(d.top, "s");
    Variable_symbol* top_u1_s = Member(d.top, "u1_s");
    Variable_symbol* cell_s = Member(d.cell, "s");
    Variable_symbol* cell_p = Port(d.cell->get_entity(), "p");
    Port_map* u1 = Instance(d.top, "u1");
    Port_map* u2 = Instance(d.top, "u2");
    ASSERT_TRUE(top_s && top_u1_s && cell_s && cell_p && u1 && u2);

    // The top level is the first instance path.
    ASSERT_EQ(v.instance_depth(), 1);
    // Index 0 is the innermost level. With nothing pushed that is the top; after each push below
    // it is the instance just entered.
    EXPECT_EQ(v.instance_at(0)->serial, 2);
    Variable_symbol* flat_s = v.new_local_signal(top_s, nullptr, nullptr, 0);
    EXPECT_STREQ(flat_s->name(), "s");
    EXPECT_EQ(flat_s->type, d.unit->symbols->bit_type);
    EXPECT_EQ(Member(v.rtl_arch, "s"), flat_s);
    // The depth array is indexed by the flattened signal's map_index and holds the instance level
    // the object belongs to: 0 for the top, 1 for a signal of u1.
    EXPECT_EQ(v.depth.at(static_cast<size_t>(flat_s->map_index)), 0);
    EXPECT_EQ(Flat(v, Member(d.top, "m")), "m");
    // A bit vector keeps its own type when it is flattened as a whole.
    EXPECT_EQ(v.new_local_signal(Member(d.top, "m"), nullptr, nullptr, 0)->type, Member(d.top, "m")->type);

    // In u1: the cell's signal and port; a generated signal gets the path too.
    ASSERT_EQ(v.push_instance(u1, d.cell->symbol, nullptr), 1);
    EXPECT_EQ(v.instance_at(0)->serial, 3);
    Variable_symbol* u1_s = v.new_local_signal(cell_s, nullptr, nullptr, 0);
    EXPECT_STREQ(u1_s->name(), "u1_s");
    EXPECT_EQ(v.depth.at(static_cast<size_t>(u1_s->map_index)), 1);
    // A second request on the same path returns the same symbol. Without that, every mention of s
    // in the cell would make another signal.
    EXPECT_EQ(v.new_local_signal(cell_s, nullptr, nullptr, 0), u1_s);
    EXPECT_EQ(Flat(v, cell_p), "u1_p");
    Variable_symbol* tmp = v.new_local_signal(nullptr, "tmp", nullptr, 0);
    EXPECT_STREQ(tmp->name(), "u1_tmp");
    EXPECT_EQ(v.new_local_signal(nullptr, "tmp", nullptr, 0), tmp);
    std::string prefix;
    // The prefix follows from where the object is declared, not from the current level. The top's
    // s belongs to no instance, so even inside u1 it has zero levels and an empty prefix.
    EXPECT_EQ(v.instance_prefix(top_s, prefix), 0);
    EXPECT_EQ(prefix, "");

    // u2 inside u1; the top's s is still the top's.
    ASSERT_EQ(v.push_instance(u2, d.cell->symbol, nullptr), 1);
    EXPECT_EQ(v.instance_at(0)->serial, 4);
    // The return value is the number of levels in the prefix, here two, and the prefix joins the
    // labels with colons. Legalizing "u1:u2:s" then gives the "u1_u2_s" checked below.
    EXPECT_EQ(v.instance_prefix(cell_s, prefix), 2);
    EXPECT_EQ(prefix, "u1:u2:");
    EXPECT_EQ(Flat(v, cell_s), "u1_u2_s");
    EXPECT_EQ(v.new_local_signal(top_s, nullptr, nullptr, 0), flat_s);
    // One pop for each push: the first leaves u2, the second u1, and the top is current again.
    v.pop_instance();
    v.pop_instance();

    // The same path again has the same serial.
    ASSERT_EQ(v.push_instance(u1, d.cell->symbol, nullptr), 1);
    // The serial belongs to the path and not to the push, so entering u1 anew gives 3 again and
    // not 5. Signals found for that path earlier therefore stay valid.
    EXPECT_EQ(v.instance_at(0)->serial, 3);
    v.pop_instance();

    // Clashes: the top's own u1_s, then a generated name that differs only
    // in case from both.
    EXPECT_EQ(Flat(v, top_u1_s), "u1_szyr1");
    // The comparison ignores case, so "U1_S" clashes with "u1_s", but the new name keeps the
    // spelling it was asked for with. The counter in the suffix has moved on from 1 to 2.
    EXPECT_EQ(Flat(v, nullptr, "U1_S"), "U1_Szyr2");
    // The object already has its flattened signal, so it gets that name back and uses up no
    // further suffix.
    EXPECT_EQ(Flat(v, top_u1_s), "u1_szyr1");
    delete d.top;
    delete d.cell;
}

// Pushes one instance into itself until the path key is full. Counted along the limit: "_0" and 17
// levels hold 2 + 17 * 11 = 189 characters, which still admits one more level; with 18 levels the
// key holds 200 and the next push is refused.
TEST_F(Visitor_test, InstanceKeysStopGrowingAtTheLimit) {
    Temp_dir dir("to_pld");
    Design d = Make_design(dir);
    ASSERT_NE(d.top, nullptr);
    Recorder v(d.unit, d.top);
    Port_map* u1 = Instance(d.top, "u1");
    ASSERT_NE(u1, nullptr);
    u1->instance_number = 1000000000;  // "_1000000000": 11 characters a level
    // The bound of 40 ends the loop even if no push is ever refused, so a broken limit shows as a
    // wrong count and not as an endless loop.
    int pushed = 0;
    while (pushed < 40 && v.push_instance(u1, d.cell->symbol, nullptr)) ++pushed;
    // The key is refused once it holds 192 characters before a level is
    // appended: "_0" and 18 levels hold 200.
    EXPECT_EQ(pushed, 18);
    // The top level and the 18 accepted instances. The refused push has left no level behind, so
    // it must not be matched by a pop.
    EXPECT_EQ(v.instance_depth(), 19);
    delete d.top;
    delete d.cell;
}

// The table remembers the instances it has been shown, so the order of the calls matters: u1 is
// entered first and finds nothing, then u2 finds u1. What comes back is a list of assignments that
// feed the second instance's outputs from those of the first.
TEST_F(Visitor_test, EquivalentComponentsShareTheirOutputs) {
    Temp_dir dir("to_pld");
    Design d = Make_design(dir);
    ASSERT_NE(d.top, nullptr);
    Port_map* u[4];
    for (int i = 0; i < 4; ++i) {
        u[i] = Instance(d.top, ("u" + std::to_string(i + 1)).c_str());
        ASSERT_NE(u[i], nullptr);
    }
    Hash_table table(973);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Find_equivalent_component(&table, u[0], d.cell, nullptr, 0), nullptr);
    Tree_node_list* list = Find_equivalent_component(&table, u[1], d.cell, nullptr, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Note:  Substituting equivalent component 'u1cell' for 'u2cell'.\n");
    ASSERT_NE(list, nullptr);
    // The cell has one output, hence one assignment. Its target is the actual of u2's p, which is
    // s, and its value the actual of u1's p, which is q.
    ASSERT_EQ(list->length(), 1);
    Simple_assignment_vhsyn* assignment = Cast_to<Simple_assignment_vhsyn>(list->nth(0));
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(Text(assignment->target), "s");
    EXPECT_EQ(Text(assignment->value), "q");
    // The caller gets the list with a reference of its own and has to release it.
    list->release();

    // Another input, or another number of ports, is no equivalent; quietly
    // nothing is printed.
    testing::internal::CaptureStdout();
    // For u3 the actual of a is e where u1 has d. For u4 the input agrees, but its component has
    // three ports against two.
    EXPECT_EQ(Find_equivalent_component(&table, u[2], d.cell, nullptr, 0), nullptr);
    EXPECT_EQ(Find_equivalent_component(&table, u[3], d.cell, nullptr, 0), nullptr);
    // The last argument set to 1 suppresses the note and nothing else: the equivalent is still
    // found and a list returned. The two calls that found nothing have not displaced u1 from the
    // table.
    list = Find_equivalent_component(&table, u[1], d.cell, nullptr, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(list, nullptr);
    list->release();
    delete d.top;
    delete d.cell;
}

// A block's label symbol with a region of its own holding one signal.
Parent_type* Block_label(Symbol_table* table, const char* label, const char* signal) {
    // Opening and closing a scope at once yields the start and end of an empty region. The label
    // symbol is built on that pair, and the signal is then added as a member, which places it
    // inside the region.
    Start_scope* start = nullptr;
    End_scope* end = nullptr;
    table->open_scope(0, nullptr, nullptr);
    table->close_scope(start, end);
    Parent_type* owner = new Parent_type(Safe_strdup(label), start, end, Kind_label, nullptr);
    table->add_symbol(owner, 1);
    owner->add_member(table, new Variable_symbol(Safe_strdup(signal), Kind_signal, table->bit_type, nullptr, 0, 0));
    return owner;
}

// Four blocks go through one visitor: without a condition, with the constants '0' and '1', and
// with a condition that depends on a port. The first and third are walked, the second is skipped
// silently, and the last is reported and skipped.
TEST_F(Visitor_test, BlocksAndGenerateConditions) {
    Temp_dir dir("to_pld");
    Design d = Make_design(dir);
    ASSERT_NE(d.top, nullptr);
    Symbol_table* table = d.unit->symbols;
    Recorder v(d.unit, d.top);
    Variable_symbol* x = Port(d.top->get_entity(), "x");
    Variable_symbol* dd = Port(d.top->get_entity(), "d");
    Field_list* bits = Cast_to<Field_list>(table->bit_type);
    ASSERT_TRUE(x && dd && bits);

    // One block to visit: its label, its generate condition (null for a plain block), the records
    // expected from its body and the number of errors.
    struct Case {
        const char* label;
        Expr_node* condition;
        std::vector<std::string> seen;
        int errors;
    } cases[] = {
        {"b1", nullptr, {"assign b1_w clock null", "assign x clock null"}, 0},
        {"g0", new Char_literal_expr('0', bits->member(0), nullptr), {}, 0},
        {"g1",
         new Char_literal_expr('1', bits->member(1), nullptr),
         {"assign g1_w clock null", "assign x clock null"},
         0},
        {"gd", new Var_expr(dd, nullptr), {}, 1},
    };
    for (Case& c : cases) {
        Parent_type* label = Block_label(table, c.label, "w");
        Variable_symbol* w = Cast_to<Variable_symbol>(label->find_member("w", nullptr));
        Tree_node_list* body = new Tree_node_list;
        // The two assignments use w and x in both roles. As a target, w belongs to the block and
        // takes the label as prefix, for example "b1_w", while x belongs to the entity and stays
        // "x".
        body->append(new Simple_assignment_vhsyn(new Var_expr(w, nullptr), new Var_expr(x, nullptr)));
        body->append(new Simple_assignment_vhsyn(new Var_expr(x, nullptr), new Var_expr(w, nullptr)));
        Block_vhsyn* block = new Block_vhsyn(label, body, c.condition);
        // The visitor is shared by all the cases, so its records and the error count start anew
        // for each one.
        v.seen.clear();
        Error_count = 0;
        testing::internal::CaptureStdout();
        block->accept(&v);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(v.seen, c.seen) << c.label << out;
        EXPECT_EQ(Error_count, c.errors) << c.label << out;
        if (c.errors) {
            EXPECT_NE(out.find("(E411) The generate condition 'd' is not static."), std::string::npos) << out;
        }
        // A block adds its level while it is walked and has to remove it again. The check covers
        // the skipped and the reported block as well, where an early return could leave the level
        // or the key behind.
        EXPECT_EQ(v.instance_depth(), 1);
        EXPECT_EQ(v.eqkey, 0);
        block->release();
    }
    delete d.top;
    delete d.cell;
}

TEST_F(Visitor_test, EnumerationLiteralsAndSubmittedAssignments) {
    Temp_dir dir("to_pld");
    Design d = Make_design(dir);
    ASSERT_NE(d.top, nullptr);
    Recorder v(d.unit, d.top);
    // Nothing is translated here, so the current architecture is set by hand. The signals made for
    // enumeration literals are declared in it, as the lookup in d.top below shows.
    v.current_arch = d.top;
    Variable_symbol* ph = Member(d.top, "ph");
    Variable_symbol* dd = Port(d.top->get_entity(), "d");
    ASSERT_TRUE(ph && dd);
    Field_list* phases = Cast_to<Field_list>(ph->type);
    Field_list* bits = Cast_to<Field_list>(d.unit->symbols->bit_type);
    ASSERT_TRUE(phases && bits);

    // A bit object tested against '1' is the object itself.
    EXPECT_EQ(v.map_enum_literal(dd, bits->member(1), nullptr, nullptr), dd);
    // The type is (idle, run), so member 1 is run. The name is built from the instance label, the
    // instance number, the object and the literal: an empty label and number 0 give "_0_ph_run",
    // while label "u1" and number 7 below give "u1_7_ph_run".
    Variable_symbol* run = v.map_enum_literal(ph, phases->member(1), nullptr, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_STREQ(run->name(), "_0_ph_run");
    EXPECT_EQ(Member(d.top, "_0_ph_run"), run);
    // The signal for a pair of object and literal is made once and found again, so tests of the
    // same state share it.
    EXPECT_EQ(v.map_enum_literal(ph, phases->member(1), nullptr, nullptr), run);
    // The test is returned as a new expression node that the caller releases; the variable it
    // names is the shared literal signal.
    Expr_node* test = v.literal_test(ph, phases->member(1), nullptr);
    EXPECT_EQ(test->named_variable(), run);
    test->release();
    v.instance_label = "u1";
    v.instance_number = 7;
    // Under another instance label and number the same object and literal give a separate signal,
    // so two instances of one architecture do not share their state tests.
    Variable_symbol* inner = v.map_enum_literal(ph, phases->member(1), nullptr, nullptr);
    EXPECT_STREQ(inner->name(), "u1_7_ph_run");

    // A submitted assignment is combinational: the clock is set aside for
    // it, and an integer target goes as its bit vector.
    v.clock = new Var_expr(dd, nullptr);
    Variable_symbol* n = Member(d.top, "n");
    Simple_assignment_vhsyn* a = new Simple_assignment_vhsyn(new Var_expr(n, nullptr), new Var_expr(n, nullptr));
    v.seen.clear();
    // The result is the statement's own value node, not a copy. Afterwards the clock that was set
    // aside is back in place, which the check on "d" confirms.
    Expr_node* value = v.submit_assignment(a, n);
    EXPECT_EQ(value, a->value);
    EXPECT_EQ(v.seen, (std::vector<std::string>{"assign n_IBV clock null"}));
    EXPECT_EQ(Text(v.clock), "d");
    a->release();

    // AFTER 0 is the value proper; a nonzero AFTER warns (436) and gives none.
    Variable_symbol* x = Port(d.top->get_entity(), "x");
    for (int delay : {0, 5}) {
        Expr_node* value = new Var_expr(x, nullptr);
        Simple_assignment_vhsyn* late = new Simple_assignment_vhsyn(
            new Var_expr(dd, nullptr),
            new Binary_expr(Op_after, value, new Literal_expr(delay, static_cast<Vsymbol*>(nullptr))));
        Warning_count = 0;
        testing::internal::CaptureStdout();
        // The qualified call goes past the Recorder's override straight to the base operation,
        // because what is tested here is the base's choice of the value and not the record of it.
        Expr_node* result = v.To_pld::visit_simple_assignment(late, dd);
        std::string out = testing::internal::GetCapturedStdout();
        // With a delay of 0 the node in front of AFTER comes back itself, so the pointers are
        // equal. With 5 there is no value, and the warning does not count as an error.
        EXPECT_EQ(result, delay ? nullptr : value) << delay;
        EXPECT_EQ(out.find("(W436)") != std::string::npos, delay != 0) << out;
        EXPECT_EQ(Warning_count, delay ? 1 : 0);
        late->release();
    }
    delete d.top;
    delete d.cell;
}

// ---- the RTL entity, instances and pins ----

const char* const Pins_recipe = R"(design top
entity cell
port a : in bit
port p : out bit
end cell
architecture ca of cell
signal s : bit
begin
p <= a
end ca
entity top
port pin12, pina, pin0, pin4000, x : in bit
port io, io2 : inout bit
port b : buffer bit
port o, onode : out bit
port v : out bit_vector(1 downto 0)
end top
architecture rtl of top
signal pin3, t : bit
component cell
port a : in bit
port p : out bit
end cell
begin
u1 : cell port map (a => one, p => t)
u2 : cell port map (a => x, p => pin3)
end rtl
)";

// A recipe through mkvif, read back; the architectures by name.
struct Read_design {
    // Owns the architectures but not the unit. Copying one would delete the architectures twice,
    // so it is passed by reference. The tests declare it before their visitor, so the visitor is
    // destroyed first, while the source architecture still exists.
    Design_unit* unit = nullptr;
    std::vector<Arch*> archs;
    Arch* arch(const char* name) const {
        for (Arch* a : archs)
            if (std::string(a->name()) == name) return a;
        return nullptr;
    }
    ~Read_design() {
        for (Arch* a : archs) delete a;
    }
};

// A failed read leaves d without architectures, so the arch calls that follow return null and the
// tests stop at their own assertion.
void Read_recipe(const Temp_dir& dir, const char* text, Read_design& d) { Read_recipe(dir, text, d.unit, d.archs); }

// The base visitor with the RTL entity of the source's entity.
class Pins_visitor : public To_pld {
public:
    Pins_visitor(Design_unit* unit, Arch* source) : To_pld(unit, source, "pins") {}
    // The architecture that make_rtl_entity stores in rtl_arch belongs to this class, so it is
    // deleted here.
    ~Pins_visitor() override { delete rtl_arch; }
};

// The flags and the node number are set before make_rtl_entity, because the copies are made from
// the state the ports have at that moment. Marks set afterwards would not be seen in them.
TEST_F(Visitor_test, RtlEntityGivesEveryPortElementItsFlattenedSignal) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Pins_recipe, d);
    Arch* top = d.arch("rtl");
    ASSERT_NE(top, nullptr);
    Vsymbol* entity = top->get_entity();
    Variable_symbol* io = Port(entity, "io");
    Variable_symbol* io2 = Port(entity, "io2");
    Variable_symbol* x = Port(entity, "x");
    Variable_symbol* pin12 = Port(entity, "pin12");
    ASSERT_TRUE(io && io2 && x && pin12);
    // io is driven with 'Z' under some condition, io2 is not; x has a node.
    io->flags |= Var_frame_mark;
    x->set_node_number(7, 1);
    x->set_pin_numbers("7");

    Pins_visitor v(d.unit, top);
    v.make_rtl_entity(entity);
    ASSERT_NE(v.rtl_entity, nullptr);
    ASSERT_NE(v.rtl_arch, nullptr);
    EXPECT_STREQ(v.rtl_entity->name(), "top_RTL");
    EXPECT_STREQ(v.rtl_arch->name(), "R_T_L");
    EXPECT_EQ(v.rtl_arch->get_entity(), v.rtl_entity);
    // The new entity is entered in the design's symbol table under its own name, the source
    // entity's with "_RTL" behind it.
    EXPECT_EQ(d.unit->symbols->lookup("top_RTL"), v.rtl_entity);

    // Every scalar element is mapped to its copy; a port with a node number
    // is a port of the RTL entity with its mode. A port that names no pin
    // floats (3201) and stays a port; a "pin<n>" name gives a signal on pin n.
    struct Case {
        // The source port, the expected name of its copy, whether the copy is a signal or a port,
        // and its node number.
        const char* port;
        const char* copy;
        int kind;
        int node;
    } cases[] = {
        {"pin12", "pin12", Kind_signal, 12}, {"pina", "pina", Kind_port, 3201}, {"x", "x", Kind_port, 7},
        {"io", "io", Kind_port, 3201},       {"b", "b", Kind_port, 3201},
    };
    for (const Case& c : cases) {
        Variable_symbol* port = Port(entity, c.port);
        ASSERT_NE(port, nullptr) << c.port;
        // Follows the mapping from the source port to its end, which after make_rtl_entity is the
        // copy in the RTL design.
        Variable_symbol* copy = port->final_mapped_to();
        ASSERT_NE(copy, nullptr) << c.port;
        EXPECT_STREQ(copy->name(), c.copy);
        EXPECT_EQ(copy->kind, c.kind) << c.port;
        EXPECT_EQ(copy->node_number, c.node) << c.port;
        // A copy is already a flattened signal, so asking for its local signal gives the copy
        // itself and not a second one.
        EXPECT_EQ(v.new_local_signal(copy, nullptr, nullptr, 0), copy) << c.port;
    }
    Variable_symbol* x_copy = x->final_mapped_to();
    EXPECT_EQ(x_copy->mode_token(), Mode_in);
    EXPECT_STREQ(x_copy->pin_numbers(), "7");
    // pin12 is declared first in the source, but its name gives it a pin and so makes it a signal.
    // The port list of the RTL entity therefore begins with pina.
    EXPECT_EQ(v.rtl_entity->port_list()->member(0), Port(entity, "pina")->final_mapped_to());
    EXPECT_EQ(Port(entity, "b")->final_mapped_to()->mode_token(), Mode_buffer);
    EXPECT_NE(pin12->final_mapped_to()->flags & Var_explicit_node, 0);
    // The composite port by element, each a port of the RTL entity.
    Variable_symbol* v1 = Port(v.rtl_entity, "v_1");
    // The elements v(1) and v(0) get the legalized names "v_1" and "v_0", and each takes the mode
    // of the whole port.
    Variable_symbol* v0 = Port(v.rtl_entity, "v_0");
    ASSERT_TRUE(v1 && v0);
    EXPECT_EQ(v1->mode_token(), Mode_out);

    // The three-state INOUT port has its feedback signal, the other none.
    Variable_symbol* io_copy = io->final_mapped_to();
    Variable_symbol* io2_copy = io2->final_mapped_to();
    ASSERT_TRUE(io_copy && io2_copy);
    int io_index = v.signal_map->get_index(io_copy);
    int io2_index = v.signal_map->get_index(io2_copy);
    // The feedback array runs parallel to the signal map: the entry at the index of the copy, not
    // of the source port, is its feedback signal.
    Variable_symbol* fb = static_cast<Variable_symbol*>((*v.feedback)[io_index]);
    ASSERT_NE(fb, nullptr);
    EXPECT_STREQ(fb->name(), "io_FB");
    EXPECT_EQ(fb->kind, Kind_signal);
    EXPECT_EQ(fb->type, d.unit->symbols->bit_type);
    // A generated signal has no instance level, so its depth holds a special value in place of a
    // number of levels.
    EXPECT_EQ(v.depth.at(static_cast<size_t>(v.signal_map->get_index(fb))), To_pld::Depth_generated);
    // The array need not reach as far as the signal map, so the index is checked first. Past the
    // end counts as having no feedback signal.
    EXPECT_EQ(io2_index < static_cast<int>(v.feedback->count()) ? (*v.feedback)[io2_index] : nullptr, nullptr);
    EXPECT_EQ(Member(v.rtl_arch, "io2_FB"), nullptr);
    EXPECT_EQ(Error_count, 0);
}

// Encodes every state object in two bits, as the RTL synthesizer's state
// encoding does.
class Encoding_visitor : public Pins_visitor {
public:
    using Pins_visitor::Pins_visitor;
    // Objects that are no state candidates pass through unchanged. A candidate is replaced by a
    // vector of two bits, enough for the three literals of phase in the test below.
    Variable_symbol* state_variable(Variable_symbol* object) override {
        if (!(object->flags & Var_state_candidate)) return object;
        return make_sbv_variable(symbols, object, 2);
    }
};

// Checks that a port which is not of type bit reaches the RTL entity as single bits. The
// enumerated st gets the two bits of the encoding above, and n with its range 0 to 3 needs two
// bits as well, so three source ports make five elements.
TEST_F(Visitor_test, EnumeratedAndIntegerPortsStandForTheirBitVectors) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, R"(design top
type phase is (idle, run, stop)
entity top
port st : out phase
port n : in integer range 0 to 3
port x : in bit
end top
architecture rtl of top
signal s : bit
begin
s <= x
end rtl
)",
                d);
    Arch* top = d.arch("rtl");
    ASSERT_NE(top, nullptr);
    Vsymbol* entity = top->get_entity();
    Encoding_visitor v(d.unit, top);
    v.make_rtl_entity(entity);
    std::vector<std::string> names;
    Pld_entity_iterator it(&v, entity);
    Variable_symbol* element;
    Variable_symbol* port;
    // The iterator yields each scalar element together with the port it belongs to, in the order
    // of the declarations. The order of the expected names relies on this.
    while (it.next(element, port)) {
        Variable_symbol* copy = element->final_mapped_to();
        ASSERT_NE(copy, nullptr) << element->name();
        names.push_back(std::string(copy->name()) + " " + std::to_string(copy->node_number));
        // The element's name must begin with the name of its port, which shows that the two
        // results of the iterator belong together.
        EXPECT_EQ(std::string(port->name()),
                  std::string(element->name()).substr(0, port->name() ? std::strlen(port->name()) : 0));
    }
    // The state bits have a node but no pin (3201) and so stay ports of the
    // RTL entity; so do the integer's bits and x, which name no pin.
    EXPECT_EQ(names,
              (std::vector<std::string>{"stSBV_0 3201", "stSBV_1 3201", "n_IBV_0 3201", "n_IBV_1 3201", "x 3201"}));
    EXPECT_EQ(v.rtl_entity->port_list()->member(0)->node_number, 3201);
    EXPECT_EQ(Error_count, 0);
}

// Two lookups are tested: the number that follows from a port's node or name, and the one that
// follows from its "pin_numbers" text and the package. The first answers -1 when there is none,
// the second falls back on the default passed to it.
TEST_F(Visitor_test, PinNumbersOfPorts) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Pins_recipe, d);
    Arch* top = d.arch("rtl");
    Arch* cell = d.arch("ca");
    ASSERT_TRUE(top && cell);
    Vsymbol* entity = top->get_entity();
    Pins_visitor v(d.unit, top);

    // "pin" and a number in 1 to 3199 at the end of a port of the entity.
    struct Case {
        // The entity is the one the port has to belong to; null sets no such condition. So pin12
        // gives 12 for null and for its own entity, but -1 for the cell's. pin3 fits by name, yet
        // it is a signal and gives -1.
        Variable_symbol* object;
        Vsymbol* entity;
        int number;
    } cases[] = {
        {Port(entity, "pin12"), nullptr, 12},
        {Port(entity, "pin12"), entity, 12},
        {Port(entity, "pina"), nullptr, -1},
        {Port(entity, "pin0"), nullptr, -1},
        {Port(entity, "pin4000"), nullptr, -1},
        {Member(top, "pin3"), nullptr, -1},
        {Port(entity, "pin12"), cell->get_entity(), -1},
        {Port(entity, "x"), nullptr, -1},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr);
        EXPECT_EQ(v.port_pin_number(c.object, c.entity), c.number) << c.object->name();
    }
    // An own node number comes first.
    Port(entity, "pina")->set_node_number(21, 1);
    EXPECT_EQ(v.port_pin_number(Port(entity, "pina"), nullptr), 21);

    // The "pin_numbers" text through the package pinout.
    Variable_symbol* o = Port(entity, "o");
    EXPECT_EQ(v.pinout_pin_number(o, 5), 5);  // no text
    o->set_pin_numbers("P_A");
    EXPECT_EQ(v.pinout_pin_number(o, 5), 5);  // no pinout, a positive default
    testing::internal::CaptureStdout();
    // Without a positive default there is nothing to fall back on, so the same text that passed
    // silently above is now reported.
    EXPECT_EQ(v.pinout_pin_number(o, 0), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E435) The pin 'P_A' of 'o' is not a pin of the package."), std::string::npos) << out;
    EXPECT_EQ(Error_count, 1);
    v.package_pinout = new hash(7, 1);
    // The key is in lower case while the port says "P_A", so the lookup must not depend on case.
    // The pin number is stored directly in the pointer value; nothing is allocated for it.
    v.package_pinout->insert("p_a", reinterpret_cast<void*>(intptr_t{44}));
    EXPECT_EQ(v.pinout_pin_number(o, 0), 44);
    o->set_pin_numbers("p_b");
    testing::internal::CaptureStdout();
    // Once a package is known, a pin it does not have is an error even with a positive default.
    // The default is still returned, so the caller can carry on.
    EXPECT_EQ(v.pinout_pin_number(o, 3), 3);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E435)"), std::string::npos) << out;
    EXPECT_EQ(Error_count, 2);
}

// The steps build on each other: actuals are replaced in the instances that were read, and x is
// mapped to t for one check and then released from it. A new check has to take the state left by
// those before it into account.
TEST_F(Visitor_test, PortActualsAndIgnoredTargets) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Pins_recipe, d);
    Arch* top = d.arch("rtl");
    ASSERT_NE(top, nullptr);
    Vsymbol* entity = top->get_entity();
    Symbol_table* table = d.unit->symbols;
    Pins_visitor v(d.unit, top);
    Port_map* u1 = Instance(top, "u1");
    Port_map* u2 = Instance(top, "u2");
    ASSERT_TRUE(u1 && u2);
    Variable_symbol* t = Member(top, "t");
    Variable_symbol* x = Port(entity, "x");

    // '1' is the object "one" (a design names it; a primitive made by the
    // synthesis may hold the literal); an object is followed to the end of
    // its mapping.
    Field_list* bits = Cast_to<Field_list>(table->bit_type);
    u1->port_map->set_actual(0, new Char_literal_expr('1', bits->member(1), nullptr));
    Expr_node* actual = nullptr;
    Variable_symbol* formal = nullptr;
    // The signal is the return value, while the actual expression and the formal port come back
    // through the two pointers. Later calls pass null for both when they need the signal alone.
    EXPECT_EQ(v.port_actual_signal(u1, 0, &actual, &formal), table->one_constant);
    EXPECT_STREQ(formal->name(), "a");
    EXPECT_EQ(Text(actual), "'1'");
    EXPECT_EQ(v.port_actual_signal(u1, 1, nullptr, nullptr), t);
    u1->port_map->set_actual(0, new Char_literal_expr('0', bits->member(0), nullptr));
    EXPECT_EQ(v.port_actual_signal(u1, 0, nullptr, nullptr), table->zero_constant);
    x->set_mapped_to(t, 0);
    EXPECT_EQ(v.port_actual_signal(u2, 0, nullptr, nullptr), t);
    // The mapping is undone, so that the checks on x further down see the port itself and not t.
    x->set_mapped_to(nullptr, 0);
    u2->port_map->set_actual(1, new Var_expr(table->open_symbol, nullptr));
    EXPECT_EQ(v.port_actual_signal(u2, 1, nullptr, nullptr), table->open_symbol);
    EXPECT_EQ(Error_count, 0);
    testing::internal::CaptureStdout();
    // The component has two ports, so index 2 is one past the last. The call reports this, returns
    // null and also clears actual, which still held the pointer from the first call.
    EXPECT_EQ(v.port_actual_signal(u2, 2, &actual, &formal), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E440)"), std::string::npos) << out;
    EXPECT_EQ(actual, nullptr);
    EXPECT_EQ(Error_count, 1);

    // An OUT object makes an equation when it is a signal, a port with a
    // pin or an object flagged to start without a value.
    Variable_symbol* o = Port(entity, "o");
    Variable_symbol* onode = Port(entity, "onode");
    onode->set_node_number(9, 1);
    EXPECT_EQ(v.is_ignored_target(table->open_symbol), 1);
    // o and onode are declared alike; the node number set above is what makes an assignment to
    // onode count. Setting the flag on o further down has the same effect without a node.
    EXPECT_EQ(v.is_ignored_target(o), 1);
    EXPECT_EQ(v.is_ignored_target(onode), 0);
    EXPECT_EQ(v.is_ignored_target(x), 0);
    EXPECT_EQ(v.is_ignored_target(t), 0);
    EXPECT_EQ(v.is_ignored_target(Port(entity, "io")), 0);
    o->flags |= Var_no_initial_value;
    EXPECT_EQ(v.is_ignored_target(o), 0);
    // The mode is OUT but the kind is signal, so the target is kept: the kind is looked at and not
    // the mode alone.
    Variable_symbol* signal_out =
        new Variable_symbol(Safe_strdup("so"), Kind_signal, table->bit_type, nullptr, Mode_out, 0);
    EXPECT_EQ(v.is_ignored_target(signal_out), 0);
    delete signal_out;
}

// Each instance stands for one outcome. u1 and u2 are equal and u3 differs in its input; these are
// flattened. f1 and f2 are instances of a flip-flop that is kept as a primitive, although it has
// an architecture. b1 uses a component marked as not allowed, and the component of g1 has no
// entity of its name.
const char* const Hierarchy_recipe = R"(design top
entity cell
port a : in bit
port p : out bit
end cell
architecture ca of cell
signal s : bit
begin
s <= a
p <= s
end ca
entity dff
port d, clk : in bit
port q : out bit
end dff
architecture behaviour of dff
begin
q <= d
end behaviour
entity top
port d, e, clk : in bit
port q1, q2, q3, q4, q5 : out bit
end top
architecture rtl of top
signal t : bit
component cell
port a : in bit
port p : out bit
end cell
component dff
port d, clk : in bit
port q : out bit
end dff
component banned
port a : in bit
port p : out bit
end banned
component ghost
port a : in bit
port p : out bit
end ghost
attribute atomic_rtl of banned : component is not_allowed
begin
u1 : cell port map (a => d, p => q1)
u2 : cell port map (a => d, p => q2)
u3 : cell port map (a => e, p => q3)
f1 : dff port map (d => d, clk => clk, q => q4)
f2 : dff port map (d => e, clk => clk, q => q5)
b1 : banned port map (a => d, p => t)
g1 : ghost port map (a => d, p => t)
end rtl
)";

// Records the flattened assignments, the primitives and the node-number
// requests of the port connection; slot 13 reuses an equivalent instance
// the way the RTL synthesizer does.
class Hierarchy_visitor : public To_pld {
public:
    // The RTL entity is made before the walk, so that assignments to the top's ports end at their
    // copies. The source must not be null here, unlike in Recorder.
    Hierarchy_visitor(Design_unit* unit, Arch* source) : To_pld(unit, source, "hier"), equivalents(97) {
        make_rtl_entity(source->get_entity());
    }
    ~Hierarchy_visitor() override { delete rtl_arch; }
    Expr_node* visit_simple_assignment(Simple_assignment_statement* s, Variable_symbol* target) override {
        Expr_node* value = To_pld::visit_simple_assignment(s, target);
        // Inside an instance the port p is mapped to the actual it is connected to, so following
        // the mapping records "assign q1" for u1. An object without a mapping, such as the cell's
        // s, stays the target and gets the instance prefix: "u1_s".
        if (Variable_symbol* end = target->final_mapped_to()) target = end;
        seen.push_back(std::string("assign ") + new_local_signal(target, nullptr, nullptr, 0)->name());
        return value;
    }
    void visit_rtl_primitive(Port_map* map, int code) override {
        seen.push_back(std::string("primitive ") + map->label + " " + std::to_string(code) + " " +
                       map->component->name());
    }
    // The name asked for joins formal and actual, such as "a_d". Answering -1 offers no signal for
    // it, so the connection is made through the actual, and the record shows which names were
    // asked for and when.
    int signal_index_with_name(Variable_symbol*, const char* n) override {
        seen.push_back(std::string("node ") + n);
        return -1;
    }
    // Returning 0 lets the flattening of the instance go on, returning 1 says that the assignments
    // have replaced it. They are visited like ordinary statements, so a reused instance appears in
    // seen as its output assignments alone.
    int reuse_equivalent_component(Port_map* instance, Arch* bound) override {
        Tree_node_list* list = Find_equivalent_component(&equivalents, instance, bound, nullptr, 0);
        if (!list) return 0;
        Tree_node_iterator it(list);
        while (Tree_node* node = it.next())
            if (Statement* statement = Cast_to<Statement>(node)) statement->accept(this);
        list->release();
        return 1;
    }
    std::vector<std::string> seen;
    Hash_table equivalents;
};

struct Hierarchy_test : Visitor_test {
    void SetUp() override {
        Visitor_test::SetUp();
        // The library package is loaded once in a process. Without the reset, only the first test
        // that needs it would see it being read.
        Reset_primitive_package_load();
        Opt_fl_value = 0;
    }
    void TearDown() override {
        Opt_sim = 0;
        Opt_fl_value = 0;
        Visitor_test::TearDown();
    }
    // The walk of the design's top architecture; its output in *out.
    std::vector<std::string> walk(const Read_design& d, std::string* out,
                                  const std::function<void(Arch*)>& prepare = nullptr) {
        // Without a top architecture the result is a list that matches no expectation, so the
        // calling test fails on its comparison and does not crash.
        Arch* top = d.arch("rtl");
        if (!top) return {"no architecture"};
        // Changes to the instances go in before the visitor is built and the walk begins. A fatal
        // assertion inside the callback ends the callback alone; the walk still takes place.
        if (prepare) prepare(top);
        Hierarchy_visitor v(d.unit, top);
        testing::internal::CaptureStdout();
        v.translate();
        *out = testing::internal::GetCapturedStdout();
        // Whatever happened in the walk, including refused and unbound instances, the visitor must
        // be back at the top level with no key, architecture or instance label left.
        EXPECT_EQ(v.eqkey, 0);
        EXPECT_EQ(v.instance_depth(), 1);
        EXPECT_EQ(v.current_arch, nullptr);
        EXPECT_TRUE(v.instance_label.empty());
        return v.seen;
    }
};

// The search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(Hierarchy_test, InstancesAreFlattenedOrKeptAsPrimitives) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Hierarchy_recipe, d);
    std::string out;
    std::vector<std::string> seen = walk(d, &out);
    // dff has no "atomic_rtl" of its own: rtlpkg, read once, declares it.
    // Every instance's actuals are offered their "formal_actual" names first.
    EXPECT_EQ(seen, (std::vector<std::string>{"node a_d", "node p_q1",    "assign u1_s", "assign q1",
                                              "node a_d", "node p_q2",    "assign u2_s", "assign q2",
                                              "node a_e", "node p_q3",    "assign u3_s", "assign q3",
                                              "node d_d", "node clk_clk", "node q_q4",   "primitive f1 1 dff",
                                              "node d_e", "node clk_clk", "node q_q5",   "primitive f2 1 dff"}))
        << out;
    // Both f1 and f2 need the package, yet the message appears once: the second instance uses what
    // the first has loaded.
    EXPECT_EQ(Count(out, "Using '" + Stage_dir() + "/lib/common/work/rtlpkg.vif'."), 1u) << out;
    EXPECT_NE(out.find("(E467) The component 'banned' must not be instantiated."), std::string::npos) << out;
    EXPECT_NE(out.find("(E429) No architecture of entity 'ghost' is bound to component 'ghost'."), std::string::npos)
        << out;
    // One error for the banned component and one for the unbound one. Neither leaves an entry in
    // the list above, so they are given up before their ports are connected.
    EXPECT_EQ(Error_count, 2);
    Port_map* f1 = Instance(d.arch("rtl"), "f1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->rtlpkg_bound, 1);
    // The value found in the package is now an attribute of the component itself, and it is the
    // code that the visitor received for "primitive f1 1 dff".
    EXPECT_EQ(f1->component->attribute_int("atomic_rtl"), 1);
}

// A design read without source names: the messages after rtlpkg is merged
// still name the design, not the library's recipe.
TEST_F(Hierarchy_test, MessagesAfterTheLibraryMergeNameTheDesign) {
    // As in a run: the design is the first unit read, its nodes of file 0.
    delete The_design_sources().names;
    Reset_design_sources();
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Hierarchy_recipe, d);
    // Dropping the table of names and setting the pointer to null puts the design in the state of
    // one read without source names. Messages then have to use the name set by Set_source_name.
    delete The_design_sources().names;
    The_design_sources().names = nullptr;
    Set_source_name("top");
    std::string out;
    walk(d, &out);
    // The source name and the table are global, and the walk may have created a new table, so both
    // are cleared before the assertions, which could leave the test early.
    Set_source_name(nullptr);
    delete The_design_sources().names;
    The_design_sources().names = nullptr;
    ASSERT_NE(out.find("rtlpkg.vif'."), std::string::npos) << out;
    for (const char* code : {"(E467)", "(E429)"}) {
        size_t at = out.find(code);
        ASSERT_NE(at, std::string::npos) << out;
        // Goes back from the code to the start of its line, where the source name stands. When
        // there is no line break before it, the message is on the first line and starts at 0.
        size_t line = out.rfind('\n', at);
        line = line == std::string::npos ? 0 : line + 1;
        // The text "top (line " is 10 characters long; the line number behind it is left out of
        // the comparison.
        EXPECT_EQ(out.compare(line, 10, "top (line "), 0) << out;
    }
}

TEST_F(Hierarchy_test, BindingThatNamesAnArchitectureReportsBothNames) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Hierarchy_recipe, d);
    Config_spec_sym* spec = nullptr;
    Port_map* g1 = nullptr;
    std::string out;
    // The callback stores the instance and the specification in the test's own variables, because
    // both are needed again after the walk.
    walk(d, &out, [&](Arch* top) {
        g1 = Instance(top, "g1");
        ASSERT_NE(g1, nullptr);
        // The binding is written as entity and architecture with a colon between them, and the
        // message turns "ghost:fast" into "ghost(fast)".
        spec = new Config_spec_sym(Safe_strdup("g1"), g1->component, Safe_strdup("ghost:fast"), nullptr, nullptr);
        g1->config_spec = spec;
    });
    EXPECT_NE(out.find("(E428) No architecture 'ghost(fast)' is bound to component 'ghost'."), std::string::npos)
        << out;
    EXPECT_EQ(out.find("(E429)"), std::string::npos) << out;
    // The instance still points to the specification, so the link is cut before the specification
    // is deleted. Otherwise the instance would be left with a dangling pointer.
    if (g1) g1->config_spec = nullptr;
    delete spec;
}

TEST_F(Hierarchy_test, SimulationFlattensEveryInstance) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Hierarchy_recipe, d);
    Opt_sim = 1;
    std::string out;
    std::vector<std::string> seen = walk(d, &out);
    // The requests for node names are filtered out; what matters is which assignments are reached.
    // The last two come from the body of dff, which is entered here and not kept as a primitive.
    std::vector<std::string> assignments;
    for (const std::string& line : seen)
        if (line.compare(0, 7, "assign ") == 0) assignments.push_back(line);
    EXPECT_EQ(assignments, (std::vector<std::string>{"assign u1_s", "assign q1", "assign u2_s", "assign q2",
                                                     "assign u3_s", "assign q3", "assign q4", "assign q5"}))
        << out;
    EXPECT_EQ(out.find("rtlpkg"), std::string::npos) << out;
    // No primitive code at all: the components without an entity are unbound.
    EXPECT_EQ(Count(out, "(E429)"), 2u) << out;
    // b1 is now reported as unbound and not as forbidden, which together with g1 makes the two
    // E429 counted above.
    EXPECT_EQ(out.find("(E467)"), std::string::npos) << out;
}

TEST_F(Hierarchy_test, EquivalentInstancesAreReusedUnlessUntouchable) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Hierarchy_recipe, d);
    // Nonzero turns on the reuse of equivalent instances; with 0, as in the tests above, u2 is
    // flattened although it equals u1.
    Opt_fl_value = 1;
    std::string out;
    std::vector<std::string> seen = walk(d, &out);
    // u2 reads what u1 reads: its output is u1's.
    ASSERT_GE(seen.size(), 9u) << out;
    // For u2 there is a single entry, "assign q2": no names are asked for its ports and its signal
    // s does not exist. The flattening of u3 follows directly.
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 9),
              (std::vector<std::string>{"node a_d", "node p_q1", "assign u1_s", "assign q1", "assign q2", "node a_e",
                                        "node p_q3", "assign u3_s", "assign q3"}))
        << out;
    EXPECT_NE(out.find("Note:  Substituting equivalent component 'u1cell' for 'u2cell'."), std::string::npos) << out;

    // With "dont_touch" u2 is flattened all the same (a new run).
    Reset_flattening_state();
    Reset_primitive_package_load();
    // The design is read a second time because the first walk has already mapped its ports and
    // entered an RTL entity in its symbol table.
    Read_design again;
    Read_recipe(dir, Hierarchy_recipe, again);
    seen = walk(again, &out, [&](Arch* top) {
        Symbol_table* table = again.unit->symbols;
        // A temporary symbol carries the attribute: it is set there with the second literal of
        // boolean, true, and collected from it into the attributes of u2. The symbol is needed for
        // this transfer alone.
        Vsymbol* holder = new Vsymbol(Safe_strdup("holder"), Kind_label, nullptr);
        Vsymbol* dont_touch = table->lookup_of_kind("dont_touch", Kind_attribute);
        Field_list* booleans = Cast_to<Field_list>(table->boolean_type);
        ASSERT_TRUE(dont_touch && booleans);
        holder->set_attribute(dont_touch, new Var_expr(booleans->member(1), nullptr), 0);
        Instance(top, "u2")->atts.collect_from(holder);
        delete holder;
    });
    ASSERT_GE(seen.size(), 8u) << out;
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 8),
              (std::vector<std::string>{"node a_d", "node p_q1", "assign u1_s", "assign q1", "node a_d", "node p_q2",
                                        "assign u2_s", "assign q2"}))
        << out;
    EXPECT_EQ(out.find("Substituting"), std::string::npos) << out;
}

// A port that is a vector is connected by its elements, and each pair is offered under a name of
// its own, such as "a(1)_m(1)". The indexes on both sides have to agree.
TEST_F(Hierarchy_test, VectorPortsAreConnectedElementByElement) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, R"(design top
entity pair
port a : in bit_vector(1 downto 0)
port p : out bit
end pair
architecture pa of pair
begin
p <= a(0) and a(1)
end pa
entity top
port m : in bit_vector(1 downto 0)
port q : out bit
end top
architecture rtl of top
component pair
port a : in bit_vector(1 downto 0)
port p : out bit
end pair
begin
v1 : pair port map (a => m, p => q)
end rtl
)",
                d);
    std::string out;
    std::vector<std::string> seen = walk(d, &out);
    // Sorting removes the order in which the elements are connected from the comparison, as it is
    // not what is tested here.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"assign q", "node a(0)_m(0)", "node a(1)_m(1)", "node p_q"})) << out;
    EXPECT_EQ(Error_count, 0) << out;
}

TEST_F(Hierarchy_test, BaseVisitorRefusesPrimitives) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Hierarchy_recipe, d);
    Arch* top = d.arch("rtl");
    ASSERT_NE(top, nullptr);
    Port_map* f1 = Instance(top, "f1");
    Pins_visitor v(d.unit, top);
    // The instance is visited directly and not through translate, so the architecture it stands in
    // has to be set first.
    v.current_arch = top;
    testing::internal::CaptureStdout();
    f1->accept(&v);
    std::string out = testing::internal::GetCapturedStdout();
    // The code is turned into the name of the primitive through a literal of the package's type,
    // and 'pins' is the name that the visitor was constructed with.
    EXPECT_NE(out.find("(E438) The primitive 'dff_rtl' is not supported by 'pins'."), std::string::npos) << out;
    // A code past the type's literals is named by its number.
    testing::internal::CaptureStdout();
    v.visit_rtl_primitive(f1, 77);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E438) The primitive '77'"), std::string::npos) << out;
    EXPECT_EQ(Error_count, 2);
    EXPECT_EQ(v.eqkey, 0);
}

// The ranges decide the number of bits: n from 0 to 7 takes three, m from -4 to 3 is held in four.
// The value -4 is 1100 in four bits of two's complement, which reads 0, 0, 1, 1 from bit 0
// upwards.
const char* const Async_recipe = R"(design top
entity top
port clk, c, d : in bit
port a, b : out bit
end top
architecture rtl of top
type phase is (idle, run, stop)
signal ph : phase
signal n : integer range 0 to 7
signal m : integer range -4 to 3
begin
process regs (clk, c, d)
clause
branch c = '1'
ph <= run
n <= 5
branch d = '1'
ph <= stop
m <= -4
clock clk = '1'
ph <= idle
end clause
end process
end rtl
)";

// A state test per literal: run is a AND NOT b (one product term), stop is
// a OR b (two).
class Async_recorder : public Recorder {
public:
    Async_recorder(Design_unit* unit, Arch* source) : Recorder(unit, source) {}
    // Replaces the test of a state by an expression over the ports a and b, so that the outcome
    // does not depend on a state encoding. For idle there is none and the result is null; each
    // call returns new nodes.
    Expr_node* literal_test(Variable_symbol*, Variable_symbol* literal, const Tree_node* at) override {
        Port_syms* entity = Cast_to<Port_syms>(source_arch->get_entity());
        Field_list* ports = entity->port_list();
        Variable_symbol* a = ports->member(ports->member_index("a"));
        Variable_symbol* b = ports->member(ports->member_index("b"));
        Vsymbol* bit = symbols->bit_type;
        std::string name = literal->name();
        if (name == "run")
            return new Binary_expr(Op_and, new Var_expr(a, at), new Unary_expr(Op_not, new Var_expr(b, at)), bit);
        if (name == "stop") return new Binary_expr(Op_or, new Var_expr(a, at), new Var_expr(b, at), bit);
        return nullptr;
    }
};

TEST_F(Visitor_test, AsynchronousEnumerationAndIntegerValues) {
    Temp_dir dir("to_pld");
    Read_design d;
    Read_recipe(dir, Async_recipe, d);
    Arch* top = d.arch("rtl");
    ASSERT_NE(top, nullptr);
    Async_recorder v(d.unit, top);
    testing::internal::CaptureStdout();
    v.translate();
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> equations;
    // Keeps the equations and drops the waits and assignments. For ph <= run under c, the product
    // a AND NOT b is true only with a at 1 and b at 0, so a is set and b is reset under c. For
    // stop, a OR b can be met in more than one way, so no single value follows for either port.
    for (const std::string& line : v.seen)
        if (line.compare(0, 4, "set ") == 0 || line.compare(0, 6, "reset ") == 0) equations.push_back(line);
    // run: a is set and b reset under c; stop (two terms) records nothing.
    // n <= 5 under c: its bits 1, 0, 1; m <= -4 under d where c is not
    // (the second branch): 0, 0, 1, 1.
    EXPECT_EQ(equations, (std::vector<std::string>{
                             "reset a null", "set a c", "reset b c", "set b null", "reset n_IBV_0 null",
                             "set n_IBV_0 c", "reset n_IBV_1 c", "set n_IBV_1 null", "reset n_IBV_2 null",
                             "set n_IBV_2 c", "reset m_IBV_0 (d AND NOT(c))", "set m_IBV_0 null",
                             "reset m_IBV_1 (d AND NOT(c))", "set m_IBV_1 null", "reset m_IBV_2 null",
                             "set m_IBV_2 (d AND NOT(c))", "reset m_IBV_3 null", "set m_IBV_3 (d AND NOT(c))"}))
        << out;
    // The state value with two product terms is passed over without an error, unlike the value r
    // <= x of the first design.
    EXPECT_EQ(Error_count, 0) << out;
    EXPECT_EQ(v.eqkey, 0);
}

TEST(VisitorMessageFile, EveryRegisteredCodeHasAFittingText) {
    for (const char* code : {"E411", "E412", "E413", "E414", "E428", "E429", "E432", "E433", "E435", "E436", "E438",
                             "E439", "E440", "E453", "E457", "E467", "E470"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
    // Each problem found in the message file becomes a failure of its own, so one run shows the
    // complete list.
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}

}  // namespace

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
