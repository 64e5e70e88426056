// vifdump --vhdl: the design units of design files made by mkvif, printed
// through the design model's printers; ghdl analyses the entities and
// architectures printed once the context clause is prepended.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "design/design_classes.h"
#include "design/tests/design_test_util.h"
#include "tests/support/test_support.h"

namespace {

const char* const Gates_recipe =
    "-- std_logic signals, a process with an asynchronous reset and a clocked\n"
    "-- clause, a guarded (three-state) driver and a concurrent assignment.\n"
    "design gates\n"
    "entity gates\nport clk, rst, oe, d : in std_logic\nport q, y : out std_logic\nend gates\n"
    "architecture rtl of gates\nsignal r, t : std_logic\nbegin\n"
    "process regs (clk, rst)\nclause\nbranch rst = '1'\nr <= '0'\nt <= '1'\nclock clk\nr <= d\nt <= r\n"
    "end clause\nend process\n"
    "process drive (oe, r)\ny <= r enable oe = '1'\nend process\n"
    "q <= r and not t\n"
    "end rtl\n";

struct Vifdump : testing::Test {
    Temp_dir dir{"vifdump"};
    void SetUp() override {
        Register_design_classes();
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
    }
    void TearDown() override { unsetenv("VANTREL_DIR"); }

    std::string tool(const char* name) { return Build_dir() + "/tools/bin/" + name; }
    int run(const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The VHDL that vifdump prints of the recipe's first unit.
    std::string printed(const std::string& recipe_path, const std::string& name) {
        std::string vif = dir.file(name + ".vif"), out = dir.file(name + ".txt");
        EXPECT_EQ(run(tool("mkvif") + " " + recipe_path + " " + vif), 0);
        EXPECT_EQ(run(tool("vifdump") + " --vhdl " + vif + " >" + out + " 2>" + dir.file("err.txt")), 0)
            << Read_file(dir.file("err.txt"));
        return Read_file(out);
    }
};

TEST_F(Vifdump, EntitiesAndArchitecturesPrintAsVhdlThatGhdlAnalyses) {
    Write_file(dir.file("gates.recipe"), Gates_recipe);
    std::string gates = printed(dir.file("gates.recipe"), "gates");
    for (const char* expected :
         {"ENTITY gates IS\n\tPORT(\n\t\tclk : IN std_logic;\n", "\t\ty : OUT std_logic\n\t);\nEND gates;\n",
          "ARCHITECTURE rtl OF gates IS\nSIGNAL r : std_logic;\nSIGNAL t : std_logic;\nBEGIN\n\n",
          "regs:PROCESS (clk, rst)\n", "\nEND rtl;\n"})
        EXPECT_NE(gates.find(expected), std::string::npos) << expected << "\nin:\n" << gates;
    EXPECT_LT(gates.find("ENTITY gates"), gates.find("ARCHITECTURE rtl"));
    // The second unit of the example: an entity with a generic.
    printed(Source_dir() + "/tools/mkvif/examples/hierarchy.recipe", "top");
    EXPECT_EQ(run(tool("vifdump") + " --vhdl " + dir.file("cell.vif") + " >" + dir.file("cell.txt")), 0);
    std::string cell = Read_file(dir.file("cell.txt"));
    EXPECT_NE(cell.find("ENTITY cell IS\n\tGENERIC(\n\t\twidth : integer := 2\n\t);\n"), std::string::npos) << cell;

    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    const std::string context = "library ieee;\nuse ieee.std_logic_1164.all;\n";
    for (const std::string& unit : {gates, cell}) {
        Write_file(dir.file("unit.vhd"), context + unit);
        EXPECT_EQ(run("cd " + dir.path() + " && ghdl -a --std=93c unit.vhd >ghdl.log 2>&1"), 0)
            << Read_file(dir.file("ghdl.log")) << context + unit;
    }
}

// A file without a design unit in its third group gives a message and
// status 1; a damaged file the reader's fatal message.
TEST_F(Vifdump, FilesWithoutADesignUnitAreRefused) {
    Write_file(dir.file("gates.recipe"), Gates_recipe);
    std::string vif = dir.file("gates.vif");
    ASSERT_EQ(run(tool("mkvif") + " " + dir.file("gates.recipe") + " " + vif), 0);
    std::vector<uint8_t> bytes = Read_bytes(vif);
    bytes.resize(bytes.size() / 2);
    Write_file(dir.file("cut.vif"), bytes);
    EXPECT_EQ(run(tool("vifdump") + " --vhdl " + dir.file("cut.vif") + " >" + dir.file("out.txt") + " 2>&1"), 255);
    EXPECT_NE(Read_file(dir.file("out.txt")).find("Abort"), std::string::npos) << Read_file(dir.file("out.txt"));
    // Three groups of lists under the right header: no unit to print.
    std::string lists = dir.file("lists.vif");
    Write_file_without_unit(lists);
    EXPECT_EQ(run(tool("vifdump") + " --vhdl " + lists + " >" + dir.file("out.txt") + " 2>&1"), 1);
    EXPECT_EQ(Read_file(dir.file("out.txt")), "vifdump: '" + lists + "' holds no design unit\n");
}

}  // namespace
