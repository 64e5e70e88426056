// vifdump --vhdl: the design units of design files made by mkvif, printed
// through the design model's printers; ghdl analyses what it prints as it
// stands, synthesizes it and simulates it against testbenches.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/tests/design_test_util.h"
#include "tests/support/test_support.h"

namespace {

// Turns text recipes into design files with mkvif, runs vifdump on those files and checks the exit
// statuses and the text it prints. The tools run as separate processes through the shell, so
// recipes, design files, printed text and logs all pass as files in one temporary directory per
// test. The printed() helper is the shared path from a recipe to its VHDL; one test feeds it a
// small fixed recipe and an example, another a table of constructs. The last test hands vifdump
// input it has to refuse. Where ghdl is installed, the printed text also goes to it unchanged,
// after the text checks.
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

// googletest builds a new fixture object for each test, so dir and the files named through it
// belong to one test alone. File names need to be distinct only within a test, and there a later
// write under the same name replaces the earlier file.
struct Vifdump : testing::Test {
    Temp_dir dir{"vifdump"};
    void SetUp() override {
        // Registers the classes in the test's own process, which matters only for design files
        // handled here, not by a tool. The vifdump process has its own registry and makes the same
        // call in its Dump_main, so this line has no effect on it.
        Register_design_classes();
        // Has to come before the first run(), because a child started by std::system inherits the
        // environment as it is at that moment. The last argument 1 replaces a value already set,
        // so a setting in the caller's shell does not reach the tools. setenv copies the string,
        // so the temporary behind c_str() may end with the statement.
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
    }
    // Runs even when a fatal assertion has ended the test body early, so the variable does not
    // carry over into other tests in the same process.
    void TearDown() override { unsetenv("VANTREL_DIR"); }

    // The result goes into shell commands without quotes, as do the file names from dir. The build
    // directory and the temporary directory must therefore hold no spaces or other characters that
    // the shell treats specially.
    std::string tool(const char* name) { return Build_dir() + "/tools/bin/" + name; }
    // Gives the exit status of the shell command as 0 to 255, or -1 when the shell did not exit
    // normally. A tool killed by a signal shows up either as -1 or as the shell's 128 plus the
    // signal number, for example 134 for SIGABRT, so it cannot pass for the 0, 1 or 255 that the
    // tests expect.
    int run(const std::string& command) {
        int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code itself: on Linux an exit with 1
        // arrives as 256, and WEXITSTATUS takes the 1 out of it. That macro is meaningful only
        // when WIFEXITED holds, hence the test before it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The VHDL that vifdump prints of the recipe's first unit.
    std::string printed(const std::string& recipe_path, const std::string& name) {
        // The name decides where both results land, name.vif and name.txt, and callers rely on
        // that to find or reuse them. Two calls in one test need different names if the files of
        // the first are still wanted.
        std::string vif = dir.file(name + ".vif"), out = dir.file(name + ".txt");
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns a string. A failing tool is recorded as a test failure, but the function goes on
        // and returns whatever the output file holds, so the caller's text checks may then fail as
        // well.
        EXPECT_EQ(run(tool("mkvif") + " " + recipe_path + " " + vif), 0);
        // Standard error goes to its own file so that no message can mix with the text that is
        // compared and later analysed as VHDL. The file err.txt is overwritten by the next call,
        // so it is read right here, and only if the status is wrong.
        EXPECT_EQ(run(tool("vifdump") + " --vhdl " + vif + " >" + out + " 2>" + dir.file("err.txt")), 0)
            << Read_file(dir.file("err.txt"));
        return Read_file(out);
    }
};

TEST_F(Vifdump, EntitiesAndArchitecturesPrintAsVhdlThatGhdlAnalyses) {
    Write_file(dir.file("gates.recipe"), Gates_recipe);
    std::string gates = printed(dir.file("gates.recipe"), "gates");
    // The fragments are matched to the exact tab and line break, but each is searched for on its
    // own, so their order is not checked here. The signals r and t must end right after their
    // type: With_initial_values leaves a std_logic signal without a given value as it is, whereas
    // a bit signal would get := '0' written in.
    for (const char* expected :
         {"ENTITY gates IS\n\tPORT(\n\t\tclk : IN std_logic;\n", "\t\ty : OUT std_logic\n\t);\nEND gates;\n",
          "ARCHITECTURE rtl OF gates IS\nSIGNAL r : std_logic;\nSIGNAL t : std_logic;\nBEGIN\n\n",
          "regs:PROCESS (clk, rst)\n", "\nEND rtl;\n"})
        EXPECT_NE(gates.find(expected), std::string::npos) << expected << "\nin:\n" << gates;
    // VHDL needs an entity analysed before its architecture, and both are in one file. find gives
    // npos, the largest size_t, for absent text: an absent entity would fail this comparison,
    // while an absent architecture would pass it and is caught by the loop above.
    EXPECT_LT(gates.find("ENTITY gates"), gates.find("ARCHITECTURE rtl"));
    // The second unit of the example: an entity with a generic.
    printed(Source_dir() + "/tools/mkvif/examples/hierarchy.recipe", "top");
    // No recipe is written for cell here: the mkvif run inside the printed() call above has to
    // leave cell.vif beside the top.vif it was asked for. That call is made for its files, and its
    // returned text is not used. vifdump is run directly because printed() would start from a
    // recipe again.
    EXPECT_EQ(run(tool("vifdump") + " --vhdl " + dir.file("cell.vif") + " >" + dir.file("cell.txt")), 0);
    std::string cell = Read_file(dir.file("cell.txt"));
    EXPECT_NE(cell.find("ENTITY cell IS\n\tGENERIC(\n\t\twidth : integer := 2\n\t);\n"), std::string::npos) << cell;

    // Placed after the text checks so that they count on a machine without ghdl too. GTEST_SKIP
    // returns from the test, and a failure recorded earlier still makes the test fail rather than
    // count as skipped.
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    // Both texts are analysed under the same file name, the second replacing the first, so a
    // failure prints the unit along with ghdl's log to show which one it was.
    for (const std::string& unit : {gates, cell}) {
        Write_file(dir.file("unit.vhd"), unit);
        // Without a --workdir option ghdl writes its library file into the current directory, so
        // the command changes into the temporary directory first. The shell keeps the change to
        // itself, and the test process stays where it was.
        EXPECT_EQ(run("cd " + dir.path() + " && ghdl -a --std=93c unit.vhd >ghdl.log 2>&1"), 0)
            << Read_file(dir.file("ghdl.log")) << unit;
    }
}

// One construct of the printed VHDL: a recipe, texts its VHDL must hold, the
// entity ghdl synthesizes (or none) and a testbench that simulates it (or
// none; it reports "done" at its end).
struct Vhdl_case {
    // Used only for SCOPED_TRACE, so it may be free text with spaces; no file is named after it.
    const char* name;
    const char* recipe;
    // Each text must occur somewhere in the output, in any order. Some pin what vifdump adds to
    // the printers' text: in the initial values row, sn has the range -4 to 3 and no value of its
    // own, so Leftmost_value supplies := -4, while su is std_logic and must stay without one.
    std::vector<const char*> expected;
    // Also the stem of the row's files and of its ghdl library directory. Every row has to set it,
    // since a std::string is built straight from the pointer, and no two rows may share a value or
    // they would write over each other's files.
    const char* top;
    // Must declare an entity called tb, the name that is elaborated and run. Expected values
    // follow from the recipe: in the slices row a is 10101010 and b is 0100, so a(5 downto 4) is
    // 10 and b(2 to 3) is 00, which makes w 1000, and v, being (a(0), a(1)), is 01.
    const char* bench;
};

// A new row needs an entity name of its own in top. Its testbench should check with severity
// failure, which makes ghdl end with a non-zero status, then report "done" and stop on a bare
// wait: with no further events pending, the simulation ends by itself.
const Vhdl_case Vhdl_cases[] = {
    {"clock edges",
     "design clocked\n"
     "entity clocked\nport clk, rst, d : in bit\nport q, p, r : out bit\nend clocked\n"
     "architecture rtl of clocked\nsignal qs, ps : bit\nbegin\n"
     "process rise (clk, rst)\nclause\nbranch rst = '1'\nqs <= '0'\nclock clk = '1'\nqs <= d\nend clause\n"
     "end process\n"
     "process fall (clk)\nclause\nclock clk = '0'\nps <= d\nend clause\nend process\n"
     "process plain (clk)\nclause\nclock clk\nr <= d\nend clause\nend process\n"
     "q <= qs\np <= ps\nend rtl\n",
     {"ELSIF clk'event AND (clk = '1') THEN \n", "IF clk'event AND (clk = '0') THEN \n",
      "IF clk'event AND clk = '1' THEN \n"},
     "clocked",
     "entity tb is end tb;\narchitecture sim of tb is\n  signal clk, rst, d, q, p, r : bit;\nbegin\n"
     "  dut : entity work.clocked port map (clk => clk, rst => rst, d => d, q => q, p => p, r => r);\n"
     "  process begin\n"
     "    d <= '1'; wait for 1 ns; clk <= '1'; wait for 1 ns;\n"
     "    assert q = '1' and r = '1' and p = '0' report \"rising edge\" severity failure;\n"
     "    d <= '0'; wait for 1 ns; clk <= '0'; wait for 1 ns;\n"
     "    assert q = '1' and r = '1' and p = '0' report \"falling edge\" severity failure;\n"
     "    d <= '1'; wait for 1 ns; clk <= '1'; wait for 1 ns; clk <= '0'; wait for 1 ns;\n"
     "    assert p = '1' report \"falling edge takes d\" severity failure;\n"
     "    rst <= '1'; wait for 1 ns;\n"
     "    assert q = '0' report \"reset\" severity failure;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    {"three-state drivers",
     "design tri\n"
     "entity tri\nport oe, d : in std_logic\nport y, z : out std_logic\nend tri\n"
     "architecture rtl of tri\nbegin\n"
     "y <= d enable oe\n"
     "process drive (oe, d)\nz <= d enable oe = '1'\nend process\n"
     "end rtl\n",
     {"\ny <= d WHEN oe ELSE 'Z';\n", "IF (oe = '1') THEN\n\tz <= d;\nELSE\n\tz <= 'Z';\nEND IF;\n"},
     "tri",
     "library ieee;\nuse ieee.std_logic_1164.all;\n"
     "entity tb is end tb;\narchitecture sim of tb is\n  signal oe, d, y, z : std_logic;\nbegin\n"
     "  dut : entity work.tri port map (oe => oe, d => d, y => y, z => z);\n"
     "  process begin\n"
     "    oe <= '0'; d <= '1'; wait for 1 ns;\n"
     "    assert y = 'Z' and z = 'Z' report \"disabled\" severity failure;\n"
     "    oe <= '1'; wait for 1 ns;\n"
     "    assert y = '1' and z = '1' report \"enabled\" severity failure;\n"
     "    d <= '0'; wait for 1 ns;\n"
     "    assert y = '0' and z = '0' report \"enabled, 0\" severity failure;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // The attribute declared after the signal it is given to: the
    // declaration must still come first.
    {"attributes",
     "design atts\n"
     "entity atts\nport a, b : in bit\nport y : out bit\n"
     "attribute part_name of atts : entity is \"K826\"\nend atts\n"
     "architecture rtl of atts\nsignal t : bit\nattribute weight : integer\n"
     "attribute weight of t : signal is 3\nattribute dont_touch of t : signal is true\n"
     "begin\nt <= a and b\ny <= not t\nend rtl\n",
     {"PACKAGE vantrel IS\nATTRIBUTE part_name : string;\nATTRIBUTE dont_touch : boolean;\nEND vantrel;\n",
      "USE work.vantrel.all;\nENTITY atts IS\n", "\tATTRIBUTE part_name of atts:ENTITY IS \"K826\";\n",
      "ARCHITECTURE rtl OF atts IS\nATTRIBUTE weight : integer;\nSIGNAL t : bit := '0';\n"
      "ATTRIBUTE weight of t:SIGNAL IS 3;\nATTRIBUTE dont_touch of t:SIGNAL IS true;\nBEGIN\n"},
     "atts",
     nullptr},
    // Constrained array subtypes of ports and signals, declared types, a
    // constant, a type declared outside any unit, an integer port (whose
    // bit vector companion is no port of the design).
    {"types and constrained subtypes",
     "design types\ntype mode_t is (idle, busy)\n"
     "entity types\nport clk : in bit\nport d : in bit_vector(3 downto 0)\n"
     "port q : out bit_vector(3 downto 0)\nport n : out integer range 0 to 15\n"
     "attribute part_name of types : entity is \"K826\"\nend types\n"
     "architecture rtl of types\n"
     "type nib is array (3 downto 0) of bit\ntype word is array (natural range <>) of bit\n"
     "type pair is record lo : bit; hi : bit; end record\nsubtype small is integer range 0 to 7\n"
     "type count is range 0 to 9\n"
     "constant zero4 : bit_vector(3 downto 0) := \"0000\"\n"
     "signal v : bit_vector(3 downto 0)\nsignal w : word(7 downto 0)\nsignal x : nib\nsignal s : small\n"
     "signal m : integer range 0 to 15\nsignal pr : pair\nsignal md : mode_t\nsignal k : count\n"
     "begin\n"
     "process regs (clk)\nclause\nclock clk = '1'\nv <= d\nend clause\nend process\n"
     "q <= v\nn <= 5\nend rtl\n",
     {"PACKAGE vantrel IS\nATTRIBUTE part_name : string;\nTYPE mode_t IS (idle, busy);\nEND vantrel;\n",
      "\t\td : IN bit_vector(3 downto 0);\n",
      "\t\tq : OUT bit_vector(3 downto 0);\n\t\tn : OUT integer RANGE 0 to 15\n",
      "TYPE nib IS ARRAY (3 downto 0) OF bit;\nTYPE word IS ARRAY (natural RANGE <>) OF bit;\n"
      "TYPE pair IS RECORD\n\tlo : bit;\n\thi : bit;\nEND RECORD;\nSUBTYPE small IS integer RANGE 0 to 7;\n"
      "TYPE count IS RANGE 0 to 9;\n",
      "CONSTANT zero4 : bit_vector(3 downto 0) := \"0000\";\nSIGNAL v : bit_vector(3 downto 0) :=  (others => '0') ;\n"
      "SIGNAL w : word(7 downto 0) :=  (others => '0') ;\nSIGNAL x : nib :=  (others => '0') ;\n"
      "SIGNAL s : small := 0;\nSIGNAL m : integer RANGE 0 to 15 := 0;\n"
      "SIGNAL pr : pair :=  (lo => '0', hi => '0') ;\nSIGNAL md : mode_t := idle;\nSIGNAL k : count := 0;\nBEGIN\n"},
     "types",
     nullptr},
    // A buffer port the design reads; a clocked state machine and a
    // combinational one (its next state in a second signal), each with a
    // transition without a condition. The combinational one stays in its
    // state when no transition is taken: a next state that the input takes
    // back before the clock edge is not kept.
    {"buffer port and state machines",
     "design fsm\n"
     "entity fsm\nport clk, go : in bit\nport q : buffer bit\nport a_run, b_run : out boolean\nend fsm\n"
     "architecture rtl of fsm\ntype phase is (idle, run, stop)\nsignal a, b, nb : phase\nbegin\n"
     "process clocked (clk)\nclause\nclock clk = '1'\nq <= go xor q\n"
     "machine a\nstate idle\ngoto run when go = '1'\nstate run\ngoto stop\nstate stop\ngoto idle when go = '0'\n"
     "end machine\nend clause\nend process\n"
     "process comb (b, go)\n"
     "machine b next nb\nstate idle\ngoto run when go = '1'\nstate run\ngoto stop\nstate stop\ngoto idle when go = "
     "'0'\n"
     "end machine\nend process\n"
     "process regs (clk)\nclause\nclock clk = '1'\nb <= nb\nend clause\nend process\n"
     "a_run <= a = run\nb_run <= b = run\nend rtl\n",
     {"\t\tq : BUFFER bit;\n", "WHEN run =>\n\ta <= stop;\nWHEN stop =>\n",
      "WHEN idle =>\n\tnb <= idle;\n\tIF (go = '1') THEN\n\t\tnb <= run;\n\tEND IF;\n"},
     "fsm",
     "entity tb is end tb;\narchitecture sim of tb is\n  signal clk, go, q : bit;\n  signal a_run, b_run : boolean;\n"
     "begin\n"
     "  dut : entity work.fsm port map (clk => clk, go => go, q => q, a_run => a_run, b_run => b_run);\n"
     "  process\n"
     "    procedure tick is begin clk <= '1'; wait for 1 ns; clk <= '0'; wait for 1 ns; end procedure;\n"
     "  begin\n"
     "    go <= '1'; wait for 1 ns; go <= '0'; wait for 1 ns; tick;\n"
     "    assert not a_run and not b_run report \"a next state taken back\" severity failure;\n"
     "    go <= '1'; wait for 1 ns; tick;\n"
     "    assert a_run and b_run report \"idle to run\" severity failure;\n"
     "    tick;\n"
     "    assert not a_run and not b_run report \"run to stop without a condition\" severity failure;\n"
     "    go <= '0'; wait for 1 ns; tick; go <= '1'; wait for 1 ns; tick;\n"
     "    assert a_run and b_run and q = '1' report \"stop to idle to run\" severity failure;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // A component declared in the architecture, one declared outside any
    // unit, an instance of an entity, positional and named maps, ports tied
    // to the predefined signals "zero" and "one"; bound to the entities of
    // the same names.
    {"components and instances",
     "design comps\n"
     "component inv\nport a : in bit\nport y : out bit\nend inv\n"
     "entity inv\nport a : in bit\nport y : out bit\nend inv\n"
     "architecture rtl of inv\nbegin\ny <= not a\nend rtl\n"
     "entity half\nport a, b : in bit\nport s, c : out bit\nend half\n"
     "architecture rtl of half\nbegin\ns <= a xor b\nc <= a and b\nend rtl\n"
     "entity pass\nport a : in bit\nport y : out bit\nend pass\n"
     "architecture rtl of pass\nbegin\ny <= a\nend rtl\n"
     "entity comps\nport a, b, ci : in bit\nport s, co, nc, sp, k : out bit\nend comps\n"
     "architecture rtl of comps\nsignal s1, c1, c2, c3 : bit\n"
     "component half\nport a, b : in bit\nport s, c : out bit\nend half\n"
     "begin\n"
     "u1 : half port map (a => a, b => b, s => s1, c => c1)\n"
     "u2 : half port map (s1, ci, s, c2)\n"
     "u3 : inv port map (a => c1, y => nc)\n"
     "u4 : pass port map (a => s1, y => sp)\n"
     "u5 : half port map (a => zero, b => one, s => k, c => c3)\n"
     "co <= c1 or c2\nend rtl\n",
     {"PACKAGE vantrel IS\nCOMPONENT inv\n\tPORT(\n\t\ta : IN bit;\n\t\ty : OUT bit\n\t);\nEND COMPONENT;\n"
      "COMPONENT pass\n\tPORT(\n\t\ta : IN bit;\n\t\ty : OUT bit\n\t);\nEND COMPONENT;\nEND vantrel;\n",
      "SIGNAL c3 : bit := '0';\nCOMPONENT half\n\tPORT(\n\t\ta : IN bit;\n\t\tb : IN bit;\n\t\ts : OUT bit;\n"
      "\t\tc : OUT bit\n\t);\nEND COMPONENT;\nBEGIN\n",
      "u2:half\n\tPORT MAP(a=>s1, b=>ci, s=>s, c=>c2)\n;\n", "u5:half\n\tPORT MAP(a=>'0', b=>'1', s=>k, c=>c3)\n;\n"},
     "comps",
     "library ieee;\nuse ieee.numeric_bit.all;\n"
     "entity tb is end tb;\narchitecture sim of tb is\n  signal a, b, ci, s, co, nc, sp, k : bit;\nbegin\n"
     "  dut : entity work.comps port map (a => a, b => b, ci => ci, s => s, co => co, nc => nc, sp => sp, k => k);\n"
     "  process\n    variable v : bit_vector(2 downto 0);\n  begin\n"
     "    for i in 0 to 7 loop\n"
     "      v := bit_vector(to_unsigned(i, 3)); a <= v(0); b <= v(1); ci <= v(2); wait for 1 ns;\n"
     "      assert s = (a xor b xor ci) report \"sum\" severity failure;\n"
     "      assert co = ((a and b) or (ci and (a xor b))) report \"carry\" severity failure;\n"
     "      assert nc = not (a and b) report \"inverter\" severity failure;\n"
     "      assert sp = (a xor b) report \"entity instance\" severity failure;\n"
     "      assert k = '1' report \"tied ports\" severity failure;\n"
     "    end loop;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // Slices, which the design file carries as aggregates of their
    // elements: as the operands of "=" and "&" they print as slices (an
    // aggregate there has no type); an aggregate that reverses its array
    // stays one.
    {"slices",
     "design slices\n"
     "entity slices\nport a : in bit_vector(7 downto 0)\nport b : in bit_vector(0 to 3)\nport y, z : out boolean\n"
     "port w : out bit_vector(3 downto 0)\nport v : out bit_vector(1 downto 0)\nend slices\n"
     "architecture rtl of slices\nbegin\n"
     "y <= a(7 downto 4) = a(3 downto 0)\nz <= b(1 to 2) = \"10\"\nw <= a(5 downto 4) & b(2 to 3)\n"
     "v <= (a(0), a(1))\nend rtl\n",
     {"y <= (a(7 downto 4) = a(3 downto 0));", "z <= (b(1 to 2) = \"10\");", "w <= (a(5 downto 4) & b(2 to 3));",
      "v <=  (a(0), a(1)) ;"},
     "slices",
     "entity tb is end tb;\narchitecture sim of tb is\n  signal a : bit_vector(7 downto 0);\n"
     "  signal b : bit_vector(0 to 3);\n  signal y, z : boolean;\n  signal w : bit_vector(3 downto 0);\n"
     "  signal v : bit_vector(1 downto 0);\nbegin\n"
     "  dut : entity work.slices port map (a => a, b => b, y => y, z => z, w => w, v => v);\n"
     "  process begin\n"
     "    a <= \"10101010\"; b <= \"0100\"; wait for 1 ns;\n"
     "    assert y and z and w = \"1000\" and v = \"01\" report \"equal slices\" severity failure;\n"
     "    a <= \"11000001\"; b <= \"0011\"; wait for 1 ns;\n"
     "    assert not y and not z and w = \"0011\" and v = \"10\" report \"unequal slices\" severity failure;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // Types declared outside the units that the architecture reaches only
    // through a record's field, an array's element or a subtype.
    {"types reached through others",
     "design reach\ntype st is (s0, s1)\ntype col is (red, green)\ntype lv is (lo, hi)\n"
     "type lvs is array (0 to 1) of lv\n"
     "entity reach\nport a : in bit\nport y, z, w : out bit\nend reach\n"
     "architecture rtl of reach\ntype rec is record e : st; b : bit; end record\n"
     "type tab is array (0 to 1) of col\nsubtype pairs is lvs\n"
     "constant c : rec := (e => s1, b => '1')\nconstant t : tab := (green, red)\nconstant p : pairs := (hi, lo)\n"
     "begin\ny <= a and c.b\nz <= a and not c.b\nw <= not a\nend rtl\n",
     {"PACKAGE vantrel IS\nTYPE st IS (s0, s1);\nTYPE col IS (red, green);\nTYPE lv IS (lo, hi);\n"
      "TYPE lvs IS ARRAY (0 to 1) OF lv;\nEND vantrel;\n"},
     "reach",
     "entity tb is end tb;\narchitecture sim of tb is\n  signal a, y, z, w : bit;\nbegin\n"
     "  dut : entity work.reach port map (a => a, y => y, z => z, w => w);\n"
     "  process begin\n"
     "    for k in 0 to 1 loop\n"
     "      a <= bit'val(k); wait for 1 ns;\n"
     "      assert y = a and z = '0' and w = not a report \"record field of a type outside\" severity failure;\n"
     "    end loop;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // Records of bits given aggregates of bits (compared, assigned, a
    // constant's value, nested, inside an array): by position, not as
    // strings.
    {"records of bits",
     "design recs\n"
     "entity recs\nport a, b : in bit\nport e, f, g, h : out boolean\nport o : out bit_vector(1 downto 0)\nend recs\n"
     "architecture rtl of recs\ntype rec is record p : bit; q : bit; end record\n"
     "type nest is record r : rec; s : bit; end record\ntype arr is array (0 to 1) of rec\n"
     "signal r, t : rec\nsignal n : nest\nsignal m : arr\n"
     "constant c : rec := ('0', '1')\nconstant cn : nest := (('1', '1'), '0')\n"
     "begin\nr <= (a, b)\nt <= ('1', '0')\nn <= (r, a)\nm <= (('0', '1'), r)\ne <= r = ('1', '0')\nf <= r /= c\n"
     "g <= n = (('1', '0'), '1')\nh <= m(1) = ('0', '0')\no <= (t.p, cn.r.q)\nend rtl\n",
     {"CONSTANT c : rec :=  ('0', '1') ;\nCONSTANT cn : nest :=  ( ('1', '1') , '0') ;\n", "\nt <=  ('1', '0') ;\n",
      "\ne <= (r =  ('1', '0') );\n", "\nh <= (m(1) =  ('0', '0') );\n"},
     "recs",
     "entity tb is end tb;\narchitecture sim of tb is\n  signal a, b : bit;\n  signal e, f, g, h : boolean;\n"
     "  signal o : bit_vector(1 downto 0);\nbegin\n"
     "  dut : entity work.recs port map (a => a, b => b, e => e, f => f, g => g, h => h, o => o);\n"
     "  process begin\n"
     "    for k in 0 to 3 loop\n"
     "      a <= bit'val(k / 2); b <= bit'val(k mod 2); wait for 1 ns;\n"
     "      assert e = (a = '1' and b = '0') report \"r = ('1', '0')\" severity failure;\n"
     "      assert f = not (a = '0' and b = '1') report \"r /= c\" severity failure;\n"
     "      assert g = (a = '1' and b = '0') report \"nested record\" severity failure;\n"
     "      assert h = (a = '0' and b = '0') report \"array of records\" severity failure;\n"
     "      assert o = \"11\" report \"assigned and constant records\" severity failure;\n"
     "    end loop;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // Variables of the architecture, which the design never assigns: the
    // constants of their initial values, or of their types' leftmost values
    // (vectors, bits, integers of offset and negative ranges, an
    // enumeration, records, an array of arrays).
    {"architecture variables",
     "design vars\ntype st is (s0, s1, s2)\n"
     "entity vars\nport a : in bit\nport v1, v2 : out bit_vector(2 downto 0)\nport b1, b2, r1, r2 : out bit\n"
     "port i1, i2 : out integer range 2 to 6\nport e1 : out st\nport m1 : out integer range 0 to 3\n"
     "port k1 : out integer range -3 to 2\nend vars\n"
     "architecture rtl of vars\ntype rec is record p : bit; q : integer range 1 to 3; end record\n"
     "type row is array (0 to 1) of integer range 0 to 3\ntype mat is array (0 to 1) of row\n"
     "variable va : bit_vector(2 downto 0) := \"101\"\nvariable vb : bit_vector(2 downto 0)\n"
     "variable ba : bit := '1'\nvariable bb : bit\nvariable ia : integer range 2 to 6 := 5\n"
     "variable ib : integer range 2 to 6\nvariable ea : st\nvariable ra : rec := (p => '1', q => 2)\n"
     "variable rb : rec\nvariable mb : mat\nvariable ka : integer range -3 to 2\n"
     "begin\nv1 <= va\nv2 <= vb\nb1 <= ba and a\nb2 <= bb or a\ni1 <= ia\ni2 <= ib\ne1 <= ea\nr1 <= ra.p\n"
     "r2 <= rb.p\nm1 <= mb(1)(0)\nk1 <= ka\nend rtl\n",
     {"CONSTANT va : bit_vector(2 downto 0) := \"101\";\nCONSTANT vb : bit_vector(2 downto 0) :=  (others => '0') ;\n",
      "CONSTANT rb : rec :=  (p => '0', q => 1) ;\nCONSTANT mb : mat :=  (others =>  (others => 0) ) ;\n"},
     "vars",
     "use work.vantrel.all;\nentity tb is end tb;\narchitecture sim of tb is\n  signal a, b1, b2, r1, r2 : bit;\n"
     "  signal v1, v2 : bit_vector(2 downto 0);\n  signal i1, i2 : integer range 2 to 6;\n  signal e1 : st;\n"
     "  signal m1 : integer range 0 to 3;\n  signal k1 : integer range -3 to 2;\nbegin\n"
     "  dut : entity work.vars port map (a => a, v1 => v1, v2 => v2, b1 => b1, b2 => b2, i1 => i1, i2 => i2,\n"
     "    e1 => e1, r1 => r1, r2 => r2, m1 => m1, k1 => k1);\n"
     "  process begin\n"
     "    a <= '1'; wait for 1 ns;\n"
     "    assert v1 = \"101\" and b1 = '1' and i1 = 5 and r1 = '1' report \"initial values\" severity failure;\n"
     "    assert v2 = \"000\" and b2 = '1' and i2 = 2 and e1 = s0 and r2 = '0' and m1 = 0 and k1 = -3\n"
     "      report \"leftmost values\" severity failure;\n"
     "    a <= '0'; wait for 1 ns;\n"
     "    assert b1 = '0' and b2 = '0' report \"read beside a signal\" severity failure;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
    // Initial values of signals and ports, which the design's printers
    // leave out: given ones, and for a signal without one its type's
    // leftmost value (std_logic's 'U' left implicit). Simulated, each
    // object starts there.
    {"initial values",
     "design inits\ntype st is (s0, s1, s2)\n"
     "entity inits\nport a : in bit\nport q : out bit := '1'\nport y, z : out bit\nport e : out st\n"
     "port n, k : out integer range -4 to 3\nport v : out bit_vector(1 downto 0)\nport u : out std_logic\n"
     "end inits\n"
     "architecture rtl of inits\nsignal sb : bit := '1'\nsignal sz : bit\nsignal se : st := s2\n"
     "signal sn : integer range -4 to 3\nsignal sk : integer range -4 to 3 := 2\n"
     "signal sv : bit_vector(1 downto 0) := \"10\"\nsignal su : std_logic\n"
     "begin\ny <= sb and a\nz <= sz or a\ne <= se\nn <= sn\nk <= sk\nv <= sv\nu <= su\nend rtl\n",
     {"\t\tq : OUT bit := '1';\n", "SIGNAL sb : bit := '1';\nSIGNAL sz : bit := '0';\nSIGNAL se : st := s2;\n",
      "SIGNAL sn : integer RANGE -4 to 3 := -4;\nSIGNAL sk : integer RANGE -4 to 3 := 2;\n",
      "SIGNAL su : std_logic;\n"},
     "inits",
     "library ieee;\nuse ieee.std_logic_1164.all;\nuse work.vantrel.all;\n"
     "entity tb is end tb;\narchitecture sim of tb is\n  signal a, q, y, z : bit;\n  signal e : st;\n"
     "  signal n, k : integer range -4 to 3;\n  signal v : bit_vector(1 downto 0);\n  signal u : std_logic;\nbegin\n"
     "  dut : entity work.inits port map (a => a, q => q, y => y, z => z, e => e, n => n, k => k, v => v, u => u);\n"
     "  process begin\n"
     "    a <= '1'; wait for 1 ns;\n"
     "    assert q = '1' and y = '1' and z = '1' and e = s2 and n = -4 and k = 2 and v = \"10\" and u = 'U'\n"
     "      report \"start values\" severity failure;\n"
     "    report \"done\"; wait;\n  end process;\nend sim;\n"},
};

// Every construct prints as VHDL that ghdl takes as it stands: analysed,
// synthesized, and where a testbench is given simulated as the recipe says.
TEST_F(Vifdump, EveryConstructPrintsVhdlThatGhdlTakesAsItStands) {
    // Looked up once for the whole table. Without ghdl the loop still runs, so the text checks of
    // every row are made.
    bool ghdl = std::system("command -v ghdl >/dev/null 2>&1") == 0;
    for (const Vhdl_case& c : Vhdl_cases) {
        // Adds the row's name to failures reported until the end of this pass, including those
        // raised inside printed(), whose own messages do not say which row was running.
        SCOPED_TRACE(c.name);
        std::string stem = c.top;
        Write_file(dir.file(stem + ".recipe"), c.recipe);
        std::string vhdl = printed(dir.file(stem + ".recipe"), stem);
        for (const char* expected : c.expected)
            EXPECT_NE(vhdl.find(expected), std::string::npos) << expected << "\nin:\n" << vhdl;
        // The reverse of the fragment check: this text may not occur in any row's output,
        // including that of the rows with integer ports. Empty output would pass here, but it
        // fails the fragments above.
        EXPECT_EQ(vhdl.find("_IBV"), std::string::npos) << vhdl;
        // Goes on to the next row instead of skipping, because GTEST_SKIP would leave the test and
        // drop the text checks of the remaining rows.
        if (!ghdl) continue;
        // Each row gets a library of its own. Several rows print a package called vantrel with
        // different contents, and the testbenches all declare an entity tb; in a shared library
        // one row's units would replace those another row depends on.
        std::string work = dir.file(stem + "-work");
        Write_file(dir.file(stem + ".vhd"), vhdl);
        // ghdl expects the directory given as --workdir to exist, so it is made first; with -p the
        // repeat in the later steps does no harm. The cd lets the source files be named relative
        // to the temporary directory.
        std::string ghdl_in = "cd " + dir.path() + " && mkdir -p " + work + " && ghdl ";
        // The same options go to every step, because ghdl keeps a separate library file per
        // language standard and looks for it in the work directory. A step with another --std or
        // --workdir would not find the units analysed before. The spaces at both ends let the
        // string stand between a command and its argument.
        std::string options = " --std=08 --workdir=" + work + " ";
        std::string log = " >" + dir.file(stem + ".log") + " 2>&1";
        // Fatal for the whole test, not just for this row: synthesis and simulation work on the
        // analysed units, so their failures would say nothing new. The printed VHDL is added to
        // the message because ghdl's log refers to it by line.
        ASSERT_EQ(run(ghdl_in + "-a" + options + stem + ".vhd" + log), 0) << Read_file(dir.file(stem + ".log")) << vhdl;
        // Not fatal, so a row that fails synthesis is still simulated and the two results are
        // reported separately. The log is written afresh and holds only this step's output.
        EXPECT_EQ(run(ghdl_in + "--synth" + options + c.top + log), 0) << Read_file(dir.file(stem + ".log"));
        if (!c.bench) continue;
        Write_file(dir.file(stem + "_tb.vhd"), c.bench);
        // Analyses the testbench into the library that already holds the printed design, then
        // elaborates and runs tb. The && chain stops at the first step that fails and passes on
        // its status. The redirection belongs to the last command only, so the log then holds just
        // the simulation's output, which the next check searches.
        EXPECT_EQ(run(ghdl_in + "-a" + options + stem + "_tb.vhd && ghdl -e" + options + "tb && ghdl -r" + options +
                      "tb" + log),
                  0)
            << Read_file(dir.file(stem + ".log"));
        // A zero status alone does not show that the checks were reached: a simulation also ends
        // quietly when its process waits for something that never happens. The report at the end
        // of the testbench shows that it ran through all its assertions.
        EXPECT_NE(Read_file(dir.file(stem + ".log")).find("done"), std::string::npos)
            << Read_file(dir.file(stem + ".log"));
    }
    // Comes after the loop so that the text checks are complete, and marks the test as skipped
    // rather than passed, which shows that analysis, synthesis and simulation did not take place.
    if (!ghdl) GTEST_SKIP() << "ghdl is not installed";
}

// A file without a design unit in its third group gives a message and
// status 1; a damaged file the reader's fatal message.
TEST_F(Vifdump, FilesWithoutADesignUnitAreRefused) {
    Write_file(dir.file("gates.recipe"), Gates_recipe);
    std::string vif = dir.file("gates.vif");
    // Fatal, since the damaged file below is cut from this one and its result would mean nothing
    // if mkvif had failed.
    ASSERT_EQ(run(tool("mkvif") + " " + dir.file("gates.recipe") + " " + vif), 0);
    std::vector<uint8_t> bytes = Read_bytes(vif);
    // Keeps the first half, so 1001 bytes would become 500. The start stays exactly as mkvif wrote
    // it, and the damage is that the data ends too early, not that the file begins with something
    // foreign.
    bytes.resize(bytes.size() / 2);
    Write_file(dir.file("cut.vif"), bytes);
    // The exact status tells an orderly stop by the reader from a crash, which run() would give as
    // -1 or as 128 plus a signal number. Both streams go into one file, so the check below does
    // not depend on which of them carries the message; 2>&1 must follow the redirection of
    // standard output for that.
    EXPECT_EQ(run(tool("vifdump") + " --vhdl " + dir.file("cut.vif") + " >" + dir.file("out.txt") + " 2>&1"), 255);
    EXPECT_NE(Read_file(dir.file("out.txt")).find("Abort"), std::string::npos) << Read_file(dir.file("out.txt"));
    // Three groups of lists under the right header: no unit to print.
    std::string lists = dir.file("lists.vif");
    // Written by this process and not by mkvif, so it relies on the class registration in SetUp.
    // The file is well formed and gets past the reader, which takes it to the later check in
    // Print_vhdl, where the root of the third group does not cast to a Design_unit.
    Write_file_without_unit(lists);
    EXPECT_EQ(run(tool("vifdump") + " --vhdl " + lists + " >" + dir.file("out.txt") + " 2>&1"), 1);
    // Compared as a whole, not searched, because the file holds both output streams: this also
    // shows that no VHDL, not even the context clause, was printed before the refusal. The message
    // repeats the path just as it was given on the command line.
    EXPECT_EQ(Read_file(dir.file("out.txt")), "vifdump: '" + lists + "' holds no design unit\n");
}

}  // namespace
