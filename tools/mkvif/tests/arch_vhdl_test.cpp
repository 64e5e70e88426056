// The VHDL model printers of an architecture and its entity on a design
// built from a recipe and read back through the real reader: ghdl analyses
// what they print once the context clause is in front, and an architecture
// written into the design unit reads back printing the same text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "design/arch.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tests/staged_installation.h"
#include "design/tree_node_list.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/source_names.h"
#include "tests/support/test_support.h"
#include "tools/mkvif/recipe.h"

namespace {

const char* const Recipe = R"(-- std_logic signals, processes, a clocked clause and guarded assignments
design tri
entity tri
generic width : integer := 4
port clk, rst, oe, d : in std_logic
port q : out std_logic
port y : inout std_logic
attribute part_name of tri : entity is "C22V10"
end tri
architecture rtl of tri
signal r0, r1 : std_logic
signal t : std_logic
begin
process regs (clk, rst)
clause
branch rst = '1'
r0 <= '0'
r1 <= '0'
clock clk
r0 <= d
r1 <= r0
end clause
end process
process drive (oe, r1)
y <= r1 enable oe = '1'
end process
q <= t and d
t <= r0 or d
end rtl
)";

struct Arch_vhdl : testing::Test {
    Temp_dir dir{"archvhdl"};
    // Building and each reading bring a source-name table of their own.
    std::set<Source_names*> names;
    void SetUp() override {
        Register_design_classes();
        Use_staged_installation();
    }
    void TearDown() override {
        for (Source_names* n : names) delete n;
        The_design_sources().names = nullptr;
        Set_primary_symbol_table(nullptr);
        Leave_staged_installation();
        Error_count = 0;
    }
    // The unit of group 3 with the bodies of group 2.
    Design_unit* read_back(const std::string& path) {
        Design_unit* unit = nullptr;
        Tree_node_list *first = nullptr, *bodies = nullptr;
        Set_primary_symbol_table(nullptr);
        {
            Poly_read r(path.c_str());
            r.check("R4.05");
            first = Cast_to<Tree_node_list>(r.read_group());
            bodies = Cast_to<Tree_node_list>(r.read_group());
            unit = Cast_to<Design_unit>(r.read_group());
        }
        Settle_read_nodes();
        names.insert(The_design_sources().names);
        Release_node(first);
        if (unit) {
            Release_node(unit->bodies);
            unit->bodies = bodies;
        } else {
            Release_node(bodies);
        }
        return unit;
    }
    static std::string printed(const Arch* a) {
        std::ostringstream os;
        a->print_entity_vhdl(os);
        a->print_vhdl(os);
        return os.str();
    }
};

TEST_F(Arch_vhdl, EntityAndArchitecturePrintAsVhdlThatGhdlAnalyses) {
    Design_unit* built = Build_recipe_text(Recipe, "tri.recipe");
    names.insert(The_design_sources().names);
    std::string path = dir.file("tri.vif");
    Write_design_file(built, path);
    delete built;
    Design_unit* unit = read_back(path);
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->bodies->length(), 1);
    Arch_subprog_body* body = Cast_to<Arch_subprog_body>(unit->bodies->nth(0));
    ASSERT_NE(body, nullptr);

    // The architecture of the body, as the unit's device architecture.
    Arch* a = new Arch(unit, body->symbol);
    unit->device_archs->append(a);
    Tree_node_iterator it(body->body);
    while (Tree_node* node = it.next()) {
        node->acquire();
        a->statements->append(node);
    }
    std::string vhdl = printed(a);
    for (const char* expected :
         {"ENTITY tri IS\n\tGENERIC(\n\t\twidth : integer := 4\n\t);\n\tPORT(\n\t\tclk : IN std_logic;\n",
          "\t\tq : OUT std_logic;\n\t\ty : INOUT std_logic\n\t);\n",
          "\tATTRIBUTE part_name of tri:ENTITY IS \"C22V10\";\nEND tri;\nARCHITECTURE rtl OF tri IS\n",
          "SIGNAL r0 : std_logic;\nSIGNAL r1 : std_logic;\nSIGNAL t : std_logic;\nBEGIN\n\nregs:PROCESS (clk, rst)\n",
          "BEGIN\n\n", "\nEND rtl;\n"})
        EXPECT_NE(vhdl.find(expected), std::string::npos) << expected << "\nin:\n" << vhdl;

    // Written with the unit, the architecture reads back printing the same.
    std::string again = dir.file("tri-arch.vif");
    Write_design_file(unit, again);
    Design_unit* back = read_back(again);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->device_archs->length(), 1);
    Arch* b = Cast_to<Arch>(static_cast<Object*>(back->device_archs->nth(0)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(printed(b), vhdl);
    delete back;

    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) {
        delete unit;
        GTEST_SKIP() << "ghdl is not installed";
    }
    // The device attribute needs its declaration: a package of the context.
    Write_file(dir.file("atts.vhd"), "package atts is\n  attribute part_name : string;\nend atts;\n");
    std::string context = "library ieee;\nuse ieee.std_logic_1164.all;\nuse work.atts.all;\n";
    Write_file(dir.file("tri.vhd"), context + vhdl);
    int status = std::system(("cd " + dir.path() + " && ghdl -a --std=93c atts.vhd tri.vhd >ghdl.log 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read_file(dir.file("ghdl.log")) << context << vhdl;
    delete unit;
}

}  // namespace
