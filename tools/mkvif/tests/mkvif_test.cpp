// The design builder: recipes become design files that the real reader
// reads back with the prelude, the entity's ports and the declared objects.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/aong.h"
#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tests/design_test_util.h"
#include "design/tests/staged_installation.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/typecheck.h"
#include "design/use_clauses.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/source_names.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/test_support.h"
#include "tools/mkvif/recipe.h"

namespace {

struct Mkvif : testing::Test {
    Temp_dir dir{"mkvif"};
    void SetUp() override {
        Register_design_classes();
        Use_staged_installation();
    }
    void TearDown() override {
        for (Design_unit* u : units) delete u;
        std::set<Source_names*> distinct(names.begin(), names.end());
        for (Source_names* n : distinct) delete n;
        The_design_sources().names = nullptr;
        Set_primary_symbol_table(nullptr);
        Leave_staged_installation();
        Error_count = 0;
    }
    // The units built or read, and the source-name tables each brought
    // along, go at the end of the test.
    std::vector<Design_unit*> units;
    std::vector<Source_names*> names;
    Design_unit* keep(Design_unit* unit) {
        units.push_back(unit);
        names.push_back(The_design_sources().names);
        return unit;
    }
    std::string example(const char* name) { return Source_dir() + "/tools/mkvif/examples/" + name; }
    std::string tool(const char* name) { return Build_dir() + "/tools/bin/" + name; }
    // Reads the three groups of a design file; the unit of group 3.
    Design_unit* read_back(const std::string& path) {
        Design_unit* unit = nullptr;
        Tree_node_list *first = nullptr, *bodies = nullptr;
        Set_primary_symbol_table(nullptr);  // the table read becomes the primary one
        {
            Poly_read r(path.c_str());
            r.check("R4.05");
            EXPECT_EQ(r.is_unusable("R4.05"), 0);
            first = Cast_to<Tree_node_list>(r.read_group());
            EXPECT_NE(first, nullptr);
            bodies = Cast_to<Tree_node_list>(r.read_group());
            EXPECT_NE(bodies, nullptr);
            unit = Cast_to<Design_unit>(r.read_group());
            EXPECT_FALSE(r.more_groups());
        }
        Settle_read_nodes();  // before any node is released
        Release_node(first);
        if (!unit) {
            Release_node(bodies);
            return nullptr;
        }
        unit->bodies = bodies;
        return keep(unit);
    }
    // The message a recipe is refused with ("" when it is built).
    std::string refusal(const std::string& recipe) {
        try {
            keep(Build_recipe_text(recipe, "bad.recipe"));
        } catch (const Recipe_error& e) {
            return e.what();
        }
        return "";
    }
    // Runs mkvif on a recipe file that it must refuse (status 1): what it says.
    std::string refused_by_tool(const std::string& recipe, const std::string& out) {
        EXPECT_EQ(run(tool("mkvif") + " " + recipe + " " + out + " 2>" + dir.file("err.txt")), 1) << recipe;
        return Read_file(dir.file("err.txt"));
    }
    int run(const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Mkvif, ThePreludeReadsBack) {
    Design_unit* built = keep(Build_recipe_text("design empty\n", "empty.recipe"));
    std::string path = dir.file("empty.vif");
    Write_design_file(built, path);
    Design_unit* unit = read_back(path);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->symbols, nullptr);
    EXPECT_STREQ(unit->name, "empty");
    Symbol_table* t = unit->symbols;
    EXPECT_TRUE(Primary_symbol_table() == t);
    const Vsymbol* cached[] = {
        t->bit_type,       t->bit_vector_type, t->x01z_type,           t->std_ulogic_type,     t->character_type,
        t->string_type,    t->natural_type,    t->open_symbol,         t->integer_type,        t->boolean_type,
        t->aggregate_type, t->atomic_rtl_type, t->fileio_builtin_type, t->severity_level_type, t->zero_constant,
        t->one_constant};
    const char* names[] = {
        "bit",     "bit_vector", "x01z",           "std_ulogic", "character",      "string",         "natural", "open",
        "integer", "boolean",    "aggregate type", "atomic_rtl", "fileio_builtin", "severity_level", "zero",    "one"};
    for (int i = 0; i < 16; ++i) {
        ASSERT_NE(cached[i], nullptr) << names[i];
        EXPECT_STREQ(cached[i]->name(), names[i]);
    }
    Vsymbol* std_logic = t->lookup("std_logic");
    ASSERT_NE(std_logic, nullptr);
    EXPECT_EQ(std_logic->code, Code_std_logic);
    ASSERT_NE(std_logic->resolution, nullptr);
    EXPECT_STREQ(std_logic->resolution->name(), "resolved");
    EXPECT_EQ(t->lookup("null")->code, Code_null_type);
    EXPECT_EQ(t->lookup("event")->code, Code_event);
    EXPECT_EQ(t->lookup("leftof")->code, Code_leftof);
    EXPECT_EQ(t->lookup("port_state_att")->code, Code_port_state_att);
    Enumeration_type* character = Cast_to<Enumeration_type>(t->character_type);
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->member(127)->name(), "del");
    EXPECT_STREQ(character->member('A')->name(), "'A'");
    for (const char* a : {"pin_numbers", "node_num", "synthesis_off", "part_name", "order_code", "enum_encoding",
                          "no_op", "goal", "dont_touch"})
        EXPECT_NE(t->lookup_of_kind(a, Kind_attribute), nullptr) << a;
    for (int i = 0; i < Synth_atts::name_count(); ++i)
        EXPECT_NE(t->lookup_of_kind(Synth_atts::name_at(i), Kind_attribute), nullptr) << Synth_atts::name_at(i);
}

TEST_F(Mkvif, TheExampleDesignReadsBackWithItsPortsAndObjects) {
    std::string path = dir.file("counter.vif");
    Write_design_file(keep(Build_recipe(example("counter.recipe"))), path);
    Design_unit* unit = read_back(path);
    ASSERT_NE(unit, nullptr);
    Symbol_table* t = unit->symbols;
    Port_syms* entity = Cast_to<Port_syms>(t->lookup_of_kind("counter", Kind_entity));
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->generic_list(), nullptr);
    EXPECT_STREQ(entity->generic_list()->member(0)->name(), "width");
    Entity_iterator ports(t, entity, nullptr, 0);
    std::string pins;
    Variable_symbol *element, *port;
    while (ports.next(element, port)) pins += std::string(element->name()) + " ";
    EXPECT_EQ(pins, "clk reset q(3) q(2) q(1) q(0) n_IBV(0) n_IBV(1) n_IBV(2) n_IBV(3) p.lo p.hi s ");
    EXPECT_EQ(entity->port_list()->member(1)->mode_token(), Mode_in);
    EXPECT_EQ(entity->port_list()->member(4)->mode_token(), Mode_out);
    EXPECT_EQ(entity->port_list()->member(5)->flags & Var_state_candidate, Var_state_candidate);
    EXPECT_EQ(entity->generic_list()->member(0)->value ? 1 : 0, 1);  // generics were initialised
    Variable_symbol* limit = Cast_to<Variable_symbol>(t->lookup("limit"));
    ASSERT_NE(limit, nullptr);
    int v = 0;
    limit->initialize(nullptr);  // the value is folded from the initial value
    EXPECT_EQ(limit->static_int_value(v), 1);
    EXPECT_EQ(v, 11);  // 2 ** 3 + 16#F# mod 4
    Port_syms* arch = Cast_to<Port_syms>(t->lookup_of_kind("rtl", Kind_architecture));
    ASSERT_NE(arch, nullptr);
    EXPECT_EQ(arch->type, entity);
    std::string members;
    Member_iterator it(arch, 1);
    while (Vsymbol* m = it.next())
        if (Cast_to<Variable_symbol>(m)) members += std::string(m->name()) + " ";
    EXPECT_EQ(members, "count w en start mask ");
    // A constant takes its value at initialisation, element by element.
    Array_variable* mask = nullptr;
    Member_iterator again(arch, 1);
    while (Vsymbol* m = again.next())
        if (std::string(m->name()) == "mask") mask = Cast_to<Array_variable>(m);
    ASSERT_NE(mask, nullptr);
    mask->initialize(nullptr);
    std::string bits;
    for (int i = 0; i < 4; ++i) {
        Variable_symbol* e = mask->element(i);
        ASSERT_NE(e, nullptr);
        bits += e->value ? std::to_string(e->value->bit_value()) : "-";
    }
    EXPECT_EQ(bits, "1010");  // X"A"
}

TEST_F(Mkvif, TheToolWritesWhatVifdumpLists) {
    std::string out = dir.file("counter.vif");
    ASSERT_EQ(run(tool("mkvif") + " " + example("counter.recipe") + " " + out), 0);
    ASSERT_EQ(run(tool("vifdump") + " -p " + out + " >" + dir.file("dump.txt") + " 2>&1"), 0);
    std::string dump = Read_file(dir.file("dump.txt"));
    EXPECT_NE(dump.find("Version:  R4.05"), std::string::npos);
    EXPECT_NE(dump.find("Group 3: root #"), std::string::npos);
    EXPECT_NE(dump.find("Design_unit"), std::string::npos);
    EXPECT_NE(dump.find("'counter' port list"), std::string::npos);
}

TEST_F(Mkvif, ExpressionsFromText) {
    Design_unit* unit = keep(Build_recipe_text(
        "signal a, b : bit\nsignal v : bit_vector(0 to 3)\nsignal w : bit_vector(3 downto 0)\n", "e.recipe"));
    Symbol_table* t = unit->symbols;
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"a and not b or a", "((a AND NOT(b)) OR a)"},
        {"-2 ** 3 + 4 mod 3", "((-((2 ** 3))) + (4 MOD 3))"},  // the sign takes the whole term
        {"v(2) xor a", "(v(2) XOR a)"},
        {"(a, b, others => '0')", " (a, b, others => '0') "},
        {"a = '1'", "(a = '1')"},
        // A static slice (the aggregate of its elements, below) prints back
        // as the slice.
        {"w(2 downto 1) xor v(1 to 2)", "(w(2 downto 1) XOR v(1 to 2))"},
        {"w(0 + 3 downto 3)", "w(3 downto 3)"},
        // A predefined attribute's parameter is its argument.
        {"bit'val(1)", "bit'val (1)"},
        {"w'left(1) + v'length", "(w'left (1) + v'length)"},
    };
    for (const Case& c : cases) {
        Expr_node* e = Parse_recipe_expression(t, c.text, "here");
        std::ostringstream os;
        e->print_vhdl(os, 0);
        EXPECT_EQ(os.str(), c.printed) << c.text;
        e->release();
    }
    // The slice is the aggregate of its element references, leftmost first.
    Expr_node* slice = Parse_recipe_expression(t, "v(1 to 2)", "here");
    const Aggregate_expr* elements = Cast_to<Aggregate_expr>(slice);
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->element_count(), 2);
    for (int i = 0; i < 2; ++i) {
        std::ostringstream os;
        elements->element(i)->print_vhdl(os, 0);
        EXPECT_EQ(os.str(), "v(" + std::to_string(i + 1) + ")");
    }
    slice->release();
    std::string message;
    try {
        Parse_recipe_expression(t, "a and", "here");
    } catch (const Recipe_error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("here: an expression expected"), std::string::npos) << message;
    // A record's fields are names only after the record's: "y" is still the
    // signal declared before the record, and a choice that names nothing
    // visible is the field of that name.
    Design_unit* records = keep(Build_recipe_text(
        "signal a, y : bit\ntype duo is record x : bit; y : bit; end record\nsignal r : duo\n", "r.recipe"));
    Record_type* duo = Cast_to<Record_type>(records->symbols->lookup("duo"));
    ASSERT_NE(duo, nullptr);
    Expr_node* named = Parse_recipe_expression(records->symbols, "y", "here");
    EXPECT_EQ(duo->is_member(named->named_variable()), nullptr);
    named->release();
    Expr_node* aggregate = Parse_recipe_expression(records->symbols, "(x => a, y => '0')", "here");
    const Binary_expr* first = As_association(Cast_to<Aggregate_expr>(aggregate)->element(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->left()->named_variable(), duo->member(0));
    aggregate->release();
    const char* const refused[][2] = {
        {"w(1 downto 2)", "here: a null slice"},
        {"w(1 to 2)", "here: a slice against the direction of its array"},
        {"v(2 to 4)", "here: a slice outside its array"},
        // Bounds 2^31 apart: outside the array, not null.
        {"w(1 downto -2147483647)", "here: a slice outside its array"},
        {"v(-2147483647 to 1)", "here: a slice outside its array"},
        {"w(-2147483647 downto 1)", "here: a null slice"},
        {"w(a downto 0)", "here: a static integer expected"},
    };
    for (const auto& c : refused) {
        message.clear();
        try {
            Parse_recipe_expression(t, c[0], "here")->release();
        } catch (const Recipe_error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c[1]), std::string::npos) << c[0] << " gave: " << message;
    }
}

TEST_F(Mkvif, BadRecipesAreRefusedWithTheirLine) {
    struct Case {
        const char* recipe;
        const char* message;
    } cases[] = {
        {"signal s : nothing\n", "bad.recipe:1: no such type 'nothing'"},
        {"design d\nsignal s : bit := \n", "bad.recipe:2: an expression expected"},
        {"entity e\nport a : in bit\n", "'end' missing for 'e'"},
        {"port a : in bit\n", "bad.recipe:1: a port outside an entity"},
        {"entity e\nport a : in bit\nsignal s : bit\nport b : in bit\nend\n", "bad.recipe:4: the ports of an entity"},
        {"signal s : bit\nsignal s : bit := '1' &\n", "bad.recipe:2: an expression expected"},
        {"type t is range 0 to x\n", "bad.recipe:1: no such name 'x'"},
        {"constant c : string := \"abc\n", "bad.recipe:1: unterminated string"},
        {"signal s : bit # 2\n", "unexpected character '#'"},
        {"wire s : bit\n", "unknown declaration 'wire'"},
        {"end\n", "'end' without an entity"},
        {"attribute nothing of s is 1\n", "no attribute 'nothing'"},
        // A value of another type than the attribute's (ghdl refuses the
        // printed VHDL): a bit for a boolean, a number for a string.
        {"signal s : bit\nattribute synthesis_off of s : signal is '1'\n",
         "bad.recipe:2: the value of 'synthesis_off' must be of its type 'boolean'"},
        {"signal s : bit\nattribute enum_encoding of s : signal is 3\n", "must be of its type 'string'"},
        // An integer literal that an integer cannot hold, named, not wrapped.
        {"signal s : integer range 0 to 4294967295\n",
         "bad.recipe:1: the integer literal '4294967295' is beyond 2147483647, the largest integer"},
        {"constant c : integer := 16#8000_0000#\n", "the integer literal '16#8000_0000#' is beyond"},
        {"constant c : integer := 3E9\n", "the integer literal '3E9' is beyond"},
    };
    for (const Case& c : cases) {
        std::string message = refusal(c.recipe);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.recipe << " gave: " << message;
    }
    // The largest integer itself, and literals of other forms below it.
    for (const char* recipe : {"signal s : integer range 0 to 2147483647\n", "constant c : integer := 16#7FFF_FFFF#\n",
                               "constant c : integer := 2E9\n", "constant c : integer := 2#1#E30\n"})
        EXPECT_EQ(refusal(recipe), "") << recipe;
    // The tool: status 1, the message, and no output file.
    Write_file(dir.file("bad.recipe"), "signal s : nothing\n");
    std::string out = dir.file("bad.vif");
    EXPECT_NE(refused_by_tool(dir.file("bad.recipe"), out).find("bad.recipe:1: no such type"), std::string::npos);
    EXPECT_EQ(access(out.c_str(), F_OK), -1);
    // An "others" past its limit of elements, after which the design model
    // cannot go on: the object named, its line refused as for any error.
    for (const char* object :
         {"constant k : bit_vector(32767 downto 0) := (others => '1')",
          "constant k : bit_vector(0 to 32767) := (0 => '0', others => '1')",
          "type m is array (0 to 32767) of bit_vector(0 to 1)\nconstant k : m := (others => \"01\")"}) {
        Write_file(dir.file("wide.recipe"), std::string("signal s : bit\n") + object + "\n");
        EXPECT_EQ(run(tool("mkvif") + " " + dir.file("wide.recipe") + " " + out + " >" + dir.file("err.txt") + " 2>&1"),
                  1)
            << object;
        std::string said = Read_file(dir.file("err.txt"));
        EXPECT_NE(said.find("(E159) 'others' cannot stand for the 32768 elements of 'k'"), std::string::npos) << said;
        EXPECT_NE(said.find("refused by the design model"), std::string::npos) << said;
        EXPECT_EQ(access(out.c_str(), F_OK), -1);
    }
    EXPECT_EQ(run(tool("mkvif") + " " + dir.file("missing.recipe") + " " + out + " 2>/dev/null"), 1);
}

// Damaged copies of a built design: read, printed, its ports walked, its
// objects initialised and everything deleted, or a fatal message.
TEST_F(Mkvif, DamagedDesignFilesStopCleanly) {
    std::string path = dir.file("counter.vif");
    Write_design_file(keep(Build_recipe(example("counter.recipe"))), path);
    Set_primary_symbol_table(nullptr);
    std::vector<int> unclean =
        Unclean_damaged_rounds(path, dir.file("damaged.vif"), 120, 18, [](const std::string& file) {
            Design_unit* unit = nullptr;
            std::vector<Object*> objects;
            {
                Poly_read r(file.c_str());
                r.check(nullptr);
                std::vector<int32_t> numbers;
                Object* root = nullptr;
                while (r.more_groups()) root = r.read_group();
                r.defined_numbers(numbers);
                for (int32_t n : numbers)
                    if (Object* o = r.object_at(n))
                        if (o != r.header) objects.push_back(o);
                unit = Cast_to<Design_unit>(root);
            }
            Settle_read_nodes();
            std::ostringstream out;
            for (Object* o : objects) o->print(out);
            if (!unit || !unit->symbols) return;
            Symbol_table* t = unit->symbols;
            if (Port_syms* entity = Cast_to<Port_syms>(t->lookup_of_kind("counter", Kind_entity))) {
                Entity_iterator ports(t, entity, nullptr, 0);
                Variable_symbol *element, *port;
                while (ports.next(element, port)) {}
            }
            for (Sym_entry* e = t->head; e; e = e->next)
                if (Variable_symbol* v = Cast_to<Variable_symbol>(e)) v->initialize(nullptr);
            delete unit;
        });
    EXPECT_TRUE(unclean.empty()) << unclean.size() << " unclean rounds, the first " << unclean[0];
}

// A NUL in a string would cut the text the design file holds, leaving a
// literal never closed: mkvif refuses it, and a design file holding such a
// literal (as mkvif wrote it before) is refused by vhsyn as damaged, with
// nothing written.
TEST_F(Mkvif, AStringCutShortIsRefused) {
    const std::string head =
        "design cut\nentity cut\nport a : in bit\nport y : out bit\n"
        "attribute part_name of cut : entity is \"K828\"\n";
    const std::string nul(1, '\0');
    for (const std::string& line :
         {"attribute order_code of cut : entity is \"KV2K828-1" + nul + "25JC\"\n",
          "constant c : string := \"ab" + nul + "c\"\n", "constant c : bit_vector(0 to 7) := X\"F" + nul + "F\"\n"}) {
        std::string message = refusal(head + line);
        EXPECT_NE(message.find("bad.recipe:6: a NUL character in a string"), std::string::npos) << message;
    }
    // The texts the older mkvif wrote: each cut at the NUL.
    struct Cut {
        const char* line;  // after the head
        const char* object;
        const char* attribute;
        const char* text;
    } cuts[] = {
        {"attribute order_code of cut : entity is \"KV2K828-125JC\"\n", "cut", "order_code", "\"KV2K828-1"},
        {"attribute pin_numbers of y : signal is \"17\"\n", "y", "pin_numbers", "\"1"},
    };
    for (const Cut& c : cuts) {
        Design_unit* unit = keep(Build_recipe_text(
            head + c.line + "end cut\narchitecture rtl of cut\nbegin\ny <= a\nend rtl\n", "cut.recipe"));
        // A port stands in the entity's closed region.
        Vsymbol* object = Cast_to<Vsymbol>(unit->symbols->lookup(c.object));
        if (!object) object = Cast_to<Vsymbol>(unit->symbols->find_of_kind(c.object, Kind_port));
        ASSERT_NE(object, nullptr) << c.line;
        Expr_node* literal = object->attribute_value(c.attribute);
        Literal_expr* cut = Cast_to<Literal_expr>(literal);
        ASSERT_NE(cut, nullptr) << c.line;
        Safe_free(cut->text);
        cut->text = Safe_strdup(c.text);
        Write_design_file(unit, dir.file("cut.vif"));
        std::string run = "cd " + dir.path() + " && VANTREL_DIR=" + Stage_dir() + " " + Stage_dir() +
                          "/bin/vhsyn cut -%C -q2 >/dev/null 2>&1";
        EXPECT_EQ(this->run(run), 255) << c.line;
        EXPECT_NE(Read_file(dir.file("cut.rpt")).find("(E26) Design file: invalid entry."), std::string::npos)
            << c.line;
        EXPECT_EQ(access(dir.file("cut.pla").c_str(), F_OK), -1);
        EXPECT_EQ(access(dir.file("cut.vh2").c_str(), F_OK), -1);
    }
}

// ---- statement parts ----

// The printed statements of the example's architecture, read back through
// the real reader, inside a hand-written entity and declarations; ghdl
// analyses the whole after the context clause.
TEST_F(Mkvif, StatementPartsPrintAsVhdlThatGhdlAnalyses) {
    std::string path = dir.file("shifter.vif");
    Write_design_file(keep(Build_recipe(example("shifter.recipe"))), path);
    Design_unit* unit = read_back(path);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->bodies->length(), 1);
    Arch_subprog_body* body = Cast_to<Arch_subprog_body>(unit->bodies->nth(0));
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body->symbol->name(), "rtl");
    std::ostringstream statements;
    Tree_node_iterator it(body->body);
    while (Tree_node* node = it.next()) {
        Statement* s = Cast_to<Statement>(node);
        ASSERT_NE(s, nullptr);
        s->print_vhdl(statements);
    }
    std::string printed = statements.str();
    for (const char* expected : {"regs:PROCESS (clk, rst)\nBEGIN\nIF (rst = '1') THEN\nr <= \"0000\";\n\n"
                                 "ELSIF clk'event AND clk = '1' THEN \nr(0) <= d;\n\n",
                                 "drive:PROCESS (oe, r)\nBEGIN\nIF (oe = '1') THEN\n\ty <= r(3);\nELSE\n\ty <= "
                                 "'Z';\nEND IF;\n\nEND PROCESS drive;\n",
                                 "PROCESS\nBEGIN\nWAIT UNTIL (clk = '1');\nt <= d;\n\nASSERT (t = d) REPORT \"late\" "
                                 "SEVERITY note;\nEND PROCESS;\n",
                                 "q <= (t AND d);\n"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\nin:\n" << printed;
    std::ostringstream dump;
    body->dump(dump, 0);
    EXPECT_EQ(
        dump.str().rfind("<Architecture rtl of shifter>\n\t<regs:  Process_statement>\n\t\t<Process_clause>\n", 0), 0u)
        << dump.str();

    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    std::string vhdl =
        "library ieee;\nuse ieee.std_logic_1164.all;\n"
        "entity shifter is\n  port (clk, rst, oe, d : in std_logic; q, y : out std_logic);\n"
        "end shifter;\narchitecture rtl of shifter is\n"
        "  signal r : std_logic_vector(3 downto 0);\n  signal t : std_logic;\nbegin\n" +
        printed + "end rtl;\n";
    Write_file(dir.file("shifter.vhd"), vhdl);
    EXPECT_EQ(run("cd " + dir.path() + " && ghdl -a --std=93c shifter.vhd >ghdl.log 2>&1"), 0)
        << Read_file(dir.file("ghdl.log")) << vhdl;
}

// A character literal names the literal of the enumeration type it meets,
// as the analyser resolves it: beside an object in a comparison (either
// side, an array's element too), as an assigned value and as a declared
// initial value; a literal that meets no enumeration object stays bare.
TEST_F(Mkvif, CharacterLiteralsTakeTheLiteralOfTheTypeTheyMeet) {
    std::string path = dir.file("lit.vif");
    Write_design_file(
        keep(Build_recipe_text("design lit\n"
                               "type pair is array (1 downto 0) of std_logic\nconstant k : std_logic := 'X'\n"
                               "entity lit\nport u : in std_logic\nport v : in pair\nport b : in bit\n"
                               "port a, c, d, e : out boolean\nport y : out std_logic\nend lit\n"
                               "architecture rtl of lit\nbegin\n"
                               "a <= u = '-'\nc <= 'H' /= u\nd <= v(0) = 'W'\ne <= b = '1'\n"
                               "y <= 'L'\nend rtl\n",
                               "lit.recipe")),
        path);
    Design_unit* unit = read_back(path);
    ASSERT_NE(unit, nullptr);
    Arch_subprog_body* body = Cast_to<Arch_subprog_body>(unit->bodies->nth(0));
    ASSERT_NE(body, nullptr);
    // Each assignment's literal and the type code of what it names (-1: bare).
    std::vector<std::pair<char, int>> found;
    auto note = [&](Expr_node* e) {
        if (Char_literal_expr* c = Cast_to<Char_literal_expr>(e))
            found.push_back({static_cast<char>(c->character), c->symbol ? Code_of(c->symbol->type) : -1});
    };
    Tree_node_iterator it(body->body);
    while (Tree_node* node = it.next()) {
        Process_statement* p = Cast_to<Process_statement>(node);
        Simple_assignment_statement* a = p ? Cast_to<Simple_assignment_statement>(p->body.nth(0)) : nullptr;
        ASSERT_NE(a, nullptr);
        note(a->value);
        if (Binary_expr* b = Cast_to<Binary_expr>(a->value)) {
            note(b->left());
            note(b->right);
        }
    }
    std::vector<std::pair<char, int>> expected{{'-', Code_std_ulogic},
                                               {'H', Code_std_ulogic},
                                               {'W', Code_std_ulogic},
                                               {'1', Code_bit},
                                               {'L', Code_std_ulogic}};
    EXPECT_EQ(found, expected);
    Variable_symbol* k = Cast_to<Variable_symbol>(unit->symbols->lookup("k"));
    ASSERT_NE(k, nullptr);
    Char_literal_expr* x = Cast_to<Char_literal_expr>(k->initial_value);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->symbol, nullptr);
    EXPECT_EQ(Code_of(x->symbol->type), Code_std_ulogic);
    Expr_node* bare = Parse_recipe_expression(unit->symbols, "'-'", "here");
    EXPECT_EQ(Cast_to<Char_literal_expr>(bare)->symbol, nullptr);
    bare->release();
}

TEST_F(Mkvif, BadStatementPartsAreRefusedWithTheirLine) {
    const std::string head = "entity e\nport a, b : in bit\nend e\narchitecture r of e\n";
    struct Case {
        const char* statements;
        const char* message;
    } cases[] = {
        {"begin\nwait until a = '1'\nend\n", "bad.recipe:6: only a signal assignment stands outside a process"},
        {"begin\nprocess\nprocess\n", "bad.recipe:7: a process inside a process"},
        {"begin\nprocess\nclause\nclock a\nclock b\n", "bad.recipe:9: a second clock"},
        {"begin\nprocess\nclause\nclock a\nbranch b = '1'\n", "bad.recipe:9: a branch after the clock"},
        {"begin\nprocess p (a, nothing)\n", "bad.recipe:6: no such object 'nothing'"},
        {"begin\nprocess\na <= b\n", "'end' missing for 'r'"},
        {"begin\nprocess\nend\n", "bad.recipe:7: 'process' expected"},
        {"begin\nprocess\nwait until a = '1' on b, c\n", "no such object 'c'"},
        {"begin\nprocess\na <= b enable\n", "an expression expected"},
        {"signal v : bit_vector(1 downto 0)\nbegin\nv(1 downto 0) <= (a, b)\n", "bad.recipe:7: a slice as a target"},
        // vhsyn has no boolean form of 'event: the clock is its level.
        {"begin\nprocess\nclause\nclock a'event and a = '1'\n",
         "bad.recipe:8: a clock is written as its active level, without 'event, as in \"clock clk = '1'\""},
        {"begin\nprocess\nclause\nclock a = '0' and not a'event\n", "without 'event"},
    };
    for (const Case& c : cases) {
        std::string message = refusal(head + c.statements);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.statements << " gave: " << message;
    }
    std::string message = refusal("entity e\nend e\nbegin\n");
    EXPECT_NE(message.find("bad.recipe:3: 'begin' outside an architecture"), std::string::npos) << message;
}

// ---- state encodings ----

const char* const Encoding_recipe =
    "type std_logic_vector is array (natural range <>) of std_logic\n"
    "type state_t is (idle, run, stop)\n"
    "type codes_t is array (state_t range <>) of bit_vector(2 downto 0)\n"
    "constant state_codes : codes_t := (\"001\", \"010\", \"100\")\n"
    "attribute enum_encoding of state_t : type is \"State_Codes\"\n"
    "type listed_t is (a1, a2)\n"
    "attribute enum_encoding of listed_t : type is \"0 1\"\n"
    "constant not_array : integer := 3\n"
    "type by_state_t is array (state_t) of bit_vector(0 to 1)\n"
    "constant by_state : by_state_t := (\"01\", \"10\", \"11\")\n"
    "type plain_t is (p1, p2)\n"
    "attribute enum_encoding of plain_t : type is \"not_array\"\n"
    "type lost_t is (l1)\n"
    "attribute enum_encoding of lost_t : type is \"nowhere\"\n"
    "type wrong_t is (w1)\n"
    "attribute enum_encoding of wrong_t : type is \"state_codes\"\n"
    "signal s, s2 : state_t\n"
    "signal listed : listed_t\n"
    "signal plain : plain_t\n"
    "signal lost : lost_t\n"
    "signal wrong : wrong_t\n"
    "signal v : std_logic_vector(0 to 1)\n";

TEST_F(Mkvif, EncodingConstantsAndStateBitVectors) {
    Design_unit* unit = keep(Build_recipe_text(Encoding_recipe, "fsm.recipe"));
    Symbol_table* t = unit->symbols;
    auto object = [&](const char* name) { return Cast_to<Variable_symbol>(t->lookup(name)); };
    Variable_symbol* s = object("s");
    Expr_node* value = nullptr;
    char* text = get_enum_encoding(s, &value);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "State_Codes");
    EXPECT_NE(value, nullptr);
    Safe_free(text);
    int width = -2;
    Array_variable* constant = encoding_constant(s, width);
    ASSERT_NE(constant, nullptr);
    EXPECT_STREQ(constant->name(), "state_codes");
    EXPECT_EQ(width, 3);
    // An array indexed by the enumeration: a constant's elements, one per
    // literal, carry its values.
    Array_variable* by_state = Cast_to<Array_variable>(object("by_state"));
    ASSERT_NE(by_state, nullptr);
    Array_type* by_state_type = by_state->type->as_array_type();
    ASSERT_NE(by_state_type, nullptr);
    EXPECT_EQ(by_state_type->index, t->lookup("state_t"));
    std::string values;
    for (int i = 0; i < 4; ++i) {
        Variable_symbol* element = by_state->element(i);
        if (!element) break;
        std::ostringstream text;
        if (element->value) element->value->print_vhdl(text, 1);
        values += text.str() + " ";
    }
    EXPECT_EQ(values, "01 10 11 ");
    // Literal codes name no constant.
    EXPECT_EQ(find_encoding_constant(object("listed"), "0 1", nullptr, width), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(encoding_constant(object("listed"), width), nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(get_enum_encoding(object("v"), &value), nullptr);

    // The companion: declared just before the object, found again, mapped
    // like the object.
    Variable_symbol* s2 = object("s2");
    s->set_mapped_to(s2, 0);
    Array_variable* bits = make_sbv_variable(t, s, 3);
    ASSERT_NE(bits, nullptr);
    EXPECT_STREQ(bits->name(), "sSBV");
    int left = 0, right = 0;
    ASSERT_EQ(bits->range(left, right, 1), 1);
    EXPECT_EQ(right - left, 2);
    EXPECT_EQ(make_sbv_variable(t, s, 3), bits);
    ASSERT_NE(bits->mapped_to, nullptr);
    EXPECT_STREQ(bits->mapped_to->name(), "s2SBV");
    s->mapped_to = nullptr;
    bits->mapped_to = nullptr;

    // A non-static index of the encoding constant is the state's bit vector;
    // of any other constant the sum of products.
    Expr_node* e = Parse_recipe_expression(t, "state_codes(s)", "here");
    Expr_node* r = e->evaluate(nullptr, 0);
    std::ostringstream os;
    r->print_vhdl(os, 0);
    EXPECT_NE(os.str().find("sSBV"), std::string::npos) << os.str();
    EXPECT_EQ(os.str().find("state_codes"), std::string::npos) << os.str();
    if (r != e) r->release();
    e->release();

    // CASE on a std_logic_vector selector.
    Case_statement* c = new Case_statement(Parse_recipe_expression(t, "v", "here"), nullptr, 0);
    Tree_node_list* choices = new Tree_node_list;
    choices->append(Parse_recipe_expression(t, "\"01\"", "here"));
    c->alternatives = new Tree_node_list;
    c->alternatives->append(new Case_statement_alternative(choices, nullptr));
    EXPECT_EQ(c->typecheck(t, nullptr), 1);
    EXPECT_EQ(Error_count, 0);
    c->release();
}

TEST_F(Mkvif, BadEncodingConstantsAreFatal) {
    Design_unit* unit = keep(Build_recipe_text(Encoding_recipe, "fsm.recipe"));
    Symbol_table* t = unit->symbols;
    int width = 0;
    EXPECT_FATAL(encoding_constant(Cast_to<Variable_symbol>(t->lookup("lost")), width), "\\(E471\\).*nowhere");
    EXPECT_FATAL(encoding_constant(Cast_to<Variable_symbol>(t->lookup("plain")), width), "\\(E472\\).*not_array");
    EXPECT_FATAL(encoding_constant(Cast_to<Variable_symbol>(t->lookup("wrong")), width),
                 "\\(E473\\).*state_codes.*wrong_t");
}

// ---- hierarchies: instances, state machines, several units, libraries ----

// The statements of a unit's body for an architecture, printed as VHDL.
std::string Printed_body(const Design_unit* unit, const char* architecture) {
    std::ostringstream os;
    Tree_node_iterator bodies(unit->bodies);
    while (Tree_node* node = bodies.next()) {
        Arch_subprog_body* body = Cast_to<Arch_subprog_body>(node);
        if (!body || std::string(body->symbol->name()) != architecture) continue;
        Tree_node_iterator it(body->body);
        while (Tree_node* s = it.next())
            if (Statement* statement = Cast_to<Statement>(s)) statement->print_vhdl(os);
    }
    return os.str();
}

// The first state machine in the processes of a body.
Aong* Machine_of(const Arch_subprog_body* body) {
    Tree_node_iterator it(body->body);
    while (Tree_node* node = it.next()) {
        Process_statement* p = Cast_to<Process_statement>(node);
        if (!p) continue;
        Tree_node_iterator in(&p->body);
        while (Tree_node* s = in.next()) {
            if (Aong* a = Cast_to<Aong>(s)) return a;
            if (Process_clause* c = Cast_to<Process_clause>(s)) {
                Tree_node_iterator under(&c->sync_body);
                while (Tree_node* u = under.next())
                    if (Aong* a = Cast_to<Aong>(u)) return a;
            }
        }
    }
    return nullptr;
}

// The example's two units: the tool writes both, libbuild lists the second
// in a "work" library by what its file declares, the real reader reads the
// first with its instance and state machine, and the library loader finds
// the second and merges it.
TEST_F(Mkvif, AHierarchicalDesignReadsBackAndLoadsItsUnitFromALibrary) {
    std::string top_path = dir.file("top.vif"), cell_path = dir.file("cell.vif");
    ASSERT_EQ(run(tool("mkvif") + " " + example("hierarchy.recipe") + " " + top_path), 0);
    ASSERT_EQ(access(cell_path.c_str(), F_OK), 0);
    std::string lib = dir.file("wlib");
    ASSERT_EQ(run(tool("libbuild") + " " + lib + " -u " + cell_path), 0);

    Design_unit* top = read_back(top_path);
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->name, "top");
    ASSERT_EQ(top->bodies->length(), 1);
    Arch_subprog_body* body = Cast_to<Arch_subprog_body>(top->bodies->nth(0));
    ASSERT_NE(body, nullptr);
    Port_map* u1 = Cast_to<Port_map>(body->body->nth(0));
    ASSERT_NE(u1, nullptr);
    EXPECT_STREQ(u1->label, "u1");
    EXPECT_STREQ(u1->component->name(), "cell");
    EXPECT_EQ(u1->port_count(), 2);
    Expr_node* actual = nullptr;
    ASSERT_NE(u1->find_port("b", &actual), nullptr);
    EXPECT_STREQ(actual->named_variable()->name(), "t");
    ASSERT_NE(u1->signature, nullptr);  // the generic map selects a specialised architecture
    EXPECT_EQ(u1->signature->count, 1);
    EXPECT_EQ(u1->signature->values[0], 3);

    Aong* machine = Machine_of(body);
    ASSERT_NE(machine, nullptr);
    Symbol_table* t = top->symbols;
    ASSERT_NE(machine->first_node(), nullptr);
    ASSERT_NE(machine->first_node()->as_state(), nullptr);
    Variable_symbol* st = machine->first_node()->as_state()->state_variable;
    ASSERT_NE(st, nullptr);
    EXPECT_STREQ(st->name(), "st");
    Enumeration_type* states = Cast_to<Enumeration_type>(st->type->base_type());
    ASSERT_NE(states, nullptr);
    State_node* run_state = machine->find_state(st, states->member(1), nullptr);
    ASSERT_NE(run_state, nullptr);
    std::string reached;
    int cursor;
    Transition_node* r;
    for (State_node* d = machine->first_successor(run_state, cursor, r); d; d = machine->next_successor(cursor, r))
        reached += std::string(d->state_value->name()) + " ";
    EXPECT_EQ(reached, "run stop ");
    EXPECT_EQ(machine->in_degree(run_state), 2);
    ASSERT_NE(run_state->outputs, nullptr);
    EXPECT_EQ(run_state->outputs->length(), 1);

    // The library: "work" leads to the directory through zyra.rc.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Write_file("zyra.rc", "work " + lib + "\n");
    Tree_node_list* lib_bodies = nullptr;
    Design_unit* cell = nullptr;
    testing::internal::CaptureStdout();
    cell = Design_unit::read_library_unit("work", "cell", 0, nullptr, &lib_bodies);
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(said, "Using '" + lib + "/cell.vif'.\n");
    EXPECT_STREQ(cell->name, "cell");
    ASSERT_NE(cell->symbols, nullptr);
    EXPECT_NE(cell->symbols->lookup_of_kind("cell", Kind_entity), nullptr);
    ASSERT_NE(lib_bodies, nullptr);
    EXPECT_EQ(lib_bodies->length(), 1);
    top->merge_library_unit(cell, lib_bodies);
    Use_sym_table* use = nullptr;
    for (Sym_entry* e = t->head; e; e = e->next)
        if (Use_sym_table* u = Cast_to<Use_sym_table>(e)) use = u;
    ASSERT_NE(use, nullptr);
    EXPECT_STREQ(use->name(), "cell");
    Symbol_table* used = Cast_to<Symbol_table>(use->table);
    ASSERT_NE(used, nullptr);
    EXPECT_NE(used->lookup_of_kind("cell", Kind_entity), nullptr);
    EXPECT_EQ(Error_count, 0);
}

// The printed statements of both units, inside hand-written entities and
// declarations, analyse with ghdl: the instance and the state machine's
// CASE among them.
TEST_F(Mkvif, InstancesAndStateMachinesPrintAsVhdlThatGhdlAnalyses) {
    std::vector<Recipe_unit> parts = Split_recipe_units(Read_recipe(example("hierarchy.recipe")));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].first_line, 42);
    std::string printed[2];
    for (int i = 0; i < 2; ++i) {
        std::string path = dir.file("unit" + std::to_string(i) + ".vif");
        Write_design_file(keep(Build_recipe_text(parts[i].text, "hierarchy.recipe", parts[i].first_line)), path);
        Design_unit* unit = read_back(path);
        ASSERT_NE(unit, nullptr);
        printed[i] = Printed_body(unit, "rtl");
    }
    for (const char* expected :
         {"u1:cell\n\tGENERIC MAP(width=>3)\n\tPORT MAP(a=>go, b=>t)\n;\n",
          "CASE st IS\nWHEN idle =>\n\tq <= '0';\n\n\tIF (go = '1') THEN\n\t\tst <= run;\n\tEND IF;\n",
          "WHEN stop =>\n\tq <= '0';\n\n\tIF (t = '1') THEN\n\t\tst <= idle;\n\t\ty <= t;\n\n"
          "\tEND IF;\nEND CASE;\n"})
        EXPECT_NE(printed[0].find(expected), std::string::npos) << expected << "\nin:\n" << printed[0];

    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    std::string context = "library ieee;\nuse ieee.std_logic_1164.all;\n";
    std::string vhdl =
        context +
        "entity cell is\n  generic (width : integer := 2);\n  port (a : in std_logic; b : out std_logic);\n"
        "end cell;\narchitecture rtl of cell is\nbegin\n" +
        printed[1] + "end rtl;\n" + context +
        "entity top is\n  port (clk, rst, go : in std_logic; q, y : out std_logic);\nend top;\n"
        "architecture rtl of top is\n  type state_t is (idle, run, stop);\n  signal st : state_t;\n"
        "  signal t : std_logic;\n  component cell\n    generic (width : integer := 2);\n"
        "    port (a : in std_logic; b : out std_logic);\n  end component;\nbegin\n" +
        printed[0] + "end rtl;\n";
    Write_file(dir.file("hierarchy.vhd"), vhdl);
    EXPECT_EQ(run("cd " + dir.path() + " && ghdl -a --std=93c hierarchy.vhd >ghdl.log 2>&1"), 0)
        << Read_file(dir.file("ghdl.log")) << vhdl;
}

TEST_F(Mkvif, BadInstancesAndMachinesAreRefusedWithTheirLine) {
    const std::string head =
        "type s_t is (a0, a1)\nentity e\nport i : in bit\nport o : out bit\nend e\n"
        "architecture r of e\nsignal s : s_t\nsignal n : integer\ncomponent c\nport x : in bit\nend c\nbegin\n";
    struct Case {
        std::string recipe;
        const char* message;
    } cases[] = {
        {head + "u : nothing port map (x => i)\n", "bad.recipe:13: no component or entity 'nothing'"},
        {head + "u : c port map (y => i)\n", "bad.recipe:13: no formal 'y'"},
        {head + "u : c port map (x => i\n", "')' expected"},
        {head + "u : c port map (x => i) extra\n", "unexpected 'extra'"},
        {head + "u : c port map (x => i, x => i)\n", "bad.recipe:13: refused by the design model"},
        {head + "process\nmachine n\n", "bad.recipe:14: 'n' is of no enumeration type"},
        {head + "machine s\n", "bad.recipe:13:"},
        {head + "process\nmachine s next n\n", "'n' is not of the type of 's'"},
        {head + "process\nmachine s\ngoto a1\n", "bad.recipe:15: a transition before the first state"},
        {head + "process\nmachine s\no <= i\n", "bad.recipe:15: a statement before the first state"},
        {head + "process\nmachine s\nstate a2\n", "bad.recipe:15: 'a2' is no literal of 's_t'"},
        {head + "process\nmachine s\nstate a0\ngoto a1 when\n", "an expression expected"},
        {head + "process\nmachine s\nstate a0\nend process\n", "bad.recipe:16: 'machine' expected"},
        {head + "process\nmachine s\nstate a0\no <= i enable i\n",
         "bad.recipe:16: a three-state assignment in a state machine"},
        {head + "process\nmachine s\nstate a0\ngoto a1\ns <= a1\n",
         "bad.recipe:17: an assignment to the machine's state in a state machine"},
        {head + "process\nmachine s\nstate a0\n", "'end' missing for 'r'"},
        {"entity e\ncomponent c\n", "bad.recipe:2: a component inside 'e'"},
        {"entity e\nentity f\n", "bad.recipe:2: an entity inside 'e'"},
        {"design a\nsignal s : bit\ndesign b\n", "bad.recipe:3: a second 'design' line"},
        {"signal s : bit\nsignal s : bit\n", "bad.recipe:2: refused by the design model"},
    };
    for (const Case& c : cases) {
        std::string message = refusal(c.recipe);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.recipe << " gave: " << message;
    }
    // The tool: a later unit that fails leaves none of the units' files; two
    // units of one name are refused.
    Write_file(dir.file("two.recipe"), "design one\nsignal s : bit\ndesign two\nsignal t : nothing\n");
    std::string out = dir.file("one.vif");
    EXPECT_NE(refused_by_tool(dir.file("two.recipe"), out).find("two.recipe:4: no such type 'nothing'"),
              std::string::npos);
    EXPECT_EQ(access(out.c_str(), F_OK), -1);
    EXPECT_EQ(access(dir.file("two.vif").c_str(), F_OK), -1);
    Write_file(dir.file("same.recipe"), "design one\ndesign two\ndesign two\n");
    EXPECT_NE(refused_by_tool(dir.file("same.recipe"), out).find("same.recipe:3: a second unit"), std::string::npos);
    EXPECT_EQ(access(out.c_str(), F_OK), -1);
}

// libbuild -u lists what the file declares, and refuses a file that is no
// design file of this version.
TEST_F(Mkvif, LibbuildReadsTheKindsAndNamesOfAFile) {
    Write_file(dir.file("pair.recipe"),
               "design pair\nentity left\nend left\nentity right\nend right\narchitecture a of left\nend a\n");
    std::string pair = dir.file("pair.vif");
    ASSERT_EQ(run(tool("mkvif") + " " + dir.file("pair.recipe") + " " + pair), 0);
    std::string lib = dir.file("lib");
    ASSERT_EQ(run(tool("libbuild") + " " + lib + " -u " + pair), 0);
    for (const char* entity : {"left", "right"}) {
        std::string found;
        EXPECT_EQ(Library_dir_find_unit(lib.c_str(), entity, found, nullptr), 1) << entity;
        EXPECT_EQ(found, lib + "/pair.vif");
    }
    std::string found;
    EXPECT_EQ(Library_dir_find_unit(lib.c_str(), "a", found, nullptr), 0);  // architectures are not looked up
    Write_file(dir.file("junk.vif"), "not a design file\n");
    EXPECT_EQ(run(tool("libbuild") + " " + lib + " -u " + dir.file("junk.vif") + " 2>" + dir.file("err.txt")), 1);
    EXPECT_NE(Read_file(dir.file("err.txt")).find("is no design file of program version R4.05"), std::string::npos);
    std::string cut = dir.file("cut.vif");
    std::vector<uint8_t> bytes = Read_bytes(pair);
    bytes.resize(bytes.size() / 2);
    Write_file(cut, bytes);
    EXPECT_NE(run(tool("libbuild") + " " + lib + " -u " + cut + " 2>/dev/null"), 0);
}

}  // namespace

// Every architecture of a recipe becomes an architecture object of its unit,
// filed by its entity's device: the instance of the first unit binds to the
// architecture of the second, loaded from a library made by libbuild.
TEST_F(Mkvif, InstancesBindToTheArchitectureOfALibraryUnit) {
    Write_file(dir.file("pair.recipe"),
               "design top\nentity top\nport go : in std_logic\nport q : out std_logic\nend top\n"
               "attribute part_name of top : entity is \"K888\"\n"
               "architecture rtl of top\nsignal t : std_logic\ncomponent cell\nport a : in std_logic\n"
               "port b : out std_logic\nend cell\nbegin\nu1 : cell port map (a => go, b => t)\nq <= t\nend rtl\n"
               "design cell\nentity cell\nport a : in std_logic\nport b : out std_logic\nend cell\n"
               "architecture rtl of cell\nbegin\nb <= not a\nend rtl\narchitecture other of cell\nend other\n");
    std::string top_path = dir.file("top.vif"), lib = dir.file("wlib");
    ASSERT_EQ(run(tool("mkvif") + " " + dir.file("pair.recipe") + " " + top_path), 0);
    ASSERT_EQ(run(tool("libbuild") + " " + lib + " -u " + dir.file("cell.vif")), 0);

    Design_unit* top = read_back(top_path);
    ASSERT_NE(top, nullptr);
    Arch* rtl = top->get_device_arch(0);  // "K888" names a device
    ASSERT_NE(rtl, nullptr);
    EXPECT_EQ(top->get_device_arch(1), nullptr);
    EXPECT_EQ(top->get_component_arch(0), nullptr);
    EXPECT_STREQ(rtl->name(), "rtl");
    EXPECT_STREQ(rtl->get_entity()->name(), "top");
    EXPECT_EQ(rtl->unit, top);
    // The statements are the body's.
    Arch_subprog_body* body = Cast_to<Arch_subprog_body>(top->bodies->nth(0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(rtl->statements, body->body);
    ASSERT_EQ(rtl->statements->length(), 2);
    Port_map* u1 = Cast_to<Port_map>(rtl->statements->nth(0));
    ASSERT_NE(u1, nullptr);
    EXPECT_EQ(u1->signature, nullptr);

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    Write_file("zyra.rc", "work " + lib + "\n");
    const char* entity = nullptr;
    const char* architecture = nullptr;
    testing::internal::CaptureStdout();
    Arch* bound = top->bind_component(rtl->symbol, nullptr, u1, 0, &entity, &architecture);
    std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(cwd), 0);
    names.push_back(The_design_sources().names);
    EXPECT_EQ(said, "Using '" + lib + "/cell.vif'.\n");
    ASSERT_NE(bound, nullptr);
    EXPECT_STREQ(entity, "cell");
    EXPECT_STREQ(bound->get_entity()->name(), "cell");
    EXPECT_STREQ(bound->name(), "rtl");  // the first architecture of the entity
    ASSERT_NE(bound->statements, nullptr);
    EXPECT_EQ(bound->statements->length(), 1);
    // Both of the library unit's architectures are components here now, and
    // the instance finds its architecture again without loading.
    EXPECT_EQ(top->get_component_arch(0), bound);
    ASSERT_NE(top->get_component_arch(1), nullptr);
    EXPECT_STREQ(top->get_component_arch(1)->name(), "other");
    EXPECT_EQ(top->find_instance_arch(rtl->symbol, nullptr, u1, &entity, &architecture), bound);
    EXPECT_EQ(Error_count, 0);
}
