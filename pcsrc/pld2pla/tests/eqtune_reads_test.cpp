// What the writer produces, eqtune reads: every written file with a section
// is read without an error (and computes the fixture's sums); the file of a
// netlist with no node left gives only "PLA data array not found.".
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/vstring.h"
#include "pcsrc/pld2pla/tests/eqtune_run.h"
#include "pcsrc/pld2pla/tests/pla_oracle.h"
#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "pcsrc/synrun/run_lists.h"
#include "tests/support/test_support.h"

namespace {

// Turns a table of small netlists into PLA text in memory, then checks each text twice: against
// the netlist through the truth-table oracle, and by running the real eqtune program on it. The
// cases share one temporary directory and the global options, run lists, source name and mapping,
// so the loop sets or clears these around each write.
struct Case {
    const char* name;
    const char* netlist;
};

const Case Cases[] = {
    {"register", R"(
        node clk BUF 1
        node r DFF 14
        r.c = clk
        r.d = 1
    )"},
    {"mixed", R"(
        node clk BUF 1
        node a BUF 2
        node e BUF 3
        node o BUFOE 5
        node r DFF 14
        node s DFF 15 pol
        node i DFF 4
        node t TFF 16 flags=TFORCE
        o = a & !r
        o.oe = e
        r.c = clk
        s.c = clk
        i.c = clk
        t.c = clk
        t.t = a & e | !s
        t.ar = 0
        r.d = o.cmo & o.pin | i & s
        s.d = !r
        s.ar = e
        s.ap = 0 | a & !e
    )"},
    {"buried", R"(
        node clk BUF 1
        node a BUF 2
        node b BUF 3
        node m DFF
        node l DLTCH 12
        node j JKFF 13
        m.c = clk
        m.d = a & b | !a & !b
        l.c = a
        l.d = m
        l.lh = b
        j.c = clk
        j.j = m & a
        j.k = !m
        j.oe = b
    )"},
    {"flag groups", R"(
        node clk BUF 1 flags=DIVIDEOR
        node a BUF 2 flags=EXPANDER,ADJ_FB,FLOAT lab=A
        node r DFF 14 flags=ACTIVELOW,DT-OPT,MIN_SS
        r.c = clk
        r.d = a
    )"},
    {"nothing left", R"(
        node t DFF
        node x BUF 2
    )"},
};

TEST(EqtuneReads, EveryWrittenFile) {
    ASSERT_FALSE(Stage_dir().empty());
    Temp_dir dir("pld2pla");
    Reset_options();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        // The extra setup hangs on the case's name, so renaming that table entry would quietly
        // drop it.
        bool extras = std::string(c.name) == "flag groups";
        // The words of -fb, -fd and -fh, and a module name with a blank.
        if (extras) {
            Add_run_word(Group_all_list, "LAB_B ");
            Add_run_word(Group_all_list, "DFORCE");
            Add_run_word(Command_list, "Jedec_Hex_Output");
        }
        Set_source_name(extras ? "my design.vhd" : "t.vhd");
        Pld_mapping.reset();
        auto net = netlist::Build(c.netlist);
        std::ostringstream out;
        net->pld->write_pla(out, "in.pla", false);
        // Has to follow the write, which the words were added for; left in place they would carry
        // over into "nothing left", the next case.
        Clear_run_lists();
        std::string text = out.str();
        oracle::Check_truth_tables(*net, text);

        // Reusing the directory is sound because Run removes the old report and output before it
        // starts eqtune.
        eqtune::Result r = eqtune::Run(dir, text);
        // Taken from the written text, not the table, so a case that unexpectedly loses its
        // sections fails on the name check below.
        bool empty = oracle::Sections(text).empty();
        if (!empty) {
            EXPECT_EQ(r.status, 0) << r.report;
            EXPECT_NE(r.report.find("Error Count = 0 "), std::string::npos) << r.report;
            // The colon keeps this search from matching the "Error Count" line itself.
            EXPECT_EQ(r.report.find("Error:"), std::string::npos) << r.report;
            EXPECT_NE(r.output.find("#VNT DEVICE K810"), std::string::npos);
        } else {
            EXPECT_EQ(std::string(c.name), "nothing left");
            // Run gives -1 when eqtune does not exit normally, so a crash cannot pass for this
            // refusal.
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.report.find("  Error: PLA data array not found.\n"), std::string::npos) << r.report;
            // The closing blank stops a count such as 10 from matching.
            EXPECT_NE(r.report.find("Error Count = 1 "), std::string::npos) << r.report;
        }
    }
}

}  // namespace
