// The report's placement tables on fitter data of our own: the product-term
// map's percentage, the macrocell utilization's sum line, and the pin table
// that stands in for a PLCC drawing whose rules file lacks a side.
#include <gtest/gtest.h>

#include <string>

#include "fitter/blk_data.h"
#include "fitter/placement_report.h"
#include "fitter/prep.h"
#include "fitter/pt_allocate.h"
#include "fitter/tests/fitter_fixture.h"
#include "fitter/tests/pla_builder.h"
#include "plamodel/str_list.h"

namespace {

// Each test reads a small PLA design through the fixture, notes how long the report already is,
// runs one or more report routines and checks only the text written after that mark. Expected
// tables are compared down to their padding, so a change of column width fails here. Some tests
// replace shared state before the call: the pin type list, one side of the PLCC drawing or the
// trace level. The allocator test also needs a prepared fit before there is a block to dump.
class ReportTest : public FitterTest {};

TEST_F(ReportTest, ProductTermMapPercentages) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 2 a y").Out("y", {"a"});
    ReadDesign(pla.Text());
    // Used slots and the line: whole percent, then hundredths (0, 25, 50, 75).
    const std::pair<int, const char*> cases[] = {
        {0, "=   0 /  80   = 0.0  %"},    {1, "=   1 /  80   = 1.25 %"}, {2, "=   2 /  80   = 2.50 %"},
        {3, "=   3 /  80   = 3.75 %"},    {4, "=   4 /  80   = 5.0  %"}, {79, "=  79 /  80   = 98.75 %"},
        {80, "=  80 /  80   = 100.0  %"},
    };
    for (auto [used, line] : cases) {
        PT_ALLOCATE map;
        map.lab = 1;
        // Slots below the case's count hold a term number and the rest hold -1, which marks a free
        // slot. With used = 3, slots 0 to 2 are taken and 3 / 80 gives 3.75 %.
        for (int s = 0; s < PT_ALLOCATE::Slots; ++s) map.ptidVal[s] = s < used ? s : -1;
        for (int m = 0; m < PT_ALLOCATE::Macrocells; ++m) map.dp[m] = -1;
        size_t mark = Report().size();
        map.ShowMap();
        std::string text = Report().substr(mark);
        EXPECT_NE(std::string::npos, text.find(std::string("Max Product Terms used / available   ") + line + "\n\n"))
            << used << "\n"
            << text;
        // No output sits on a macrocell: every row "UNUSED", the windows '+'.
        EXPECT_EQ(std::string::npos, text.find('X')) << used;
        // The 64 dots and 16 plus signs together make the 80 slot columns, so the window of
        // macrocell 15 is the last 16 slots, 64 to 79.
        EXPECT_NE(std::string::npos, text.find("|15 |UNUSED\n" + std::string(64, '.') + std::string(16, '+') + "\n"));
    }
}

TEST_F(ReportTest, UtilizationSumAndPercentage) {
    // 16 signals on positions typed 'B' among 64: 25 %.
    PlaBuilder pla("K827");
    std::string pins = "#$ PINS 17";
    // One position for each of the 16 inputs. The output y is declared without a position, so it
    // adds nothing to the used count.
    const int at[] = {2, 3, 4, 5, 6, 36, 37, 38, 39, 40, 7, 8, 10, 11, 12, 13};
    std::string term;
    for (int k = 0; k < 16; ++k) {
        pins += " i" + std::to_string(k) + ":" + std::to_string(at[k]);
        term += (k ? " i" : "i") + std::to_string(k);
    }
    pla.Line(pins + " y").Out("y", {term});
    ReadDesign(pla.Text());
    // PinTypeList is shared, and below it points at a list on this test's stack. The device's own
    // list is kept here and put back straight after the call, before the local list goes out of
    // scope.
    STR_LIST* device = PinTypeList;
    STR_LIST words;
    CountedList positions;
    for (int k = 1; k <= 64; ++k) {
        words.AddString("B");
        positions.Append(k);
    }
    PinTypeList = &words;
    size_t mark = Report().size();
    MacrocellUtilization(&positions, 0);
    PinTypeList = device;
    std::string text = Report().substr(mark);
    std::string indent(17, ' ');
    EXPECT_EQ("  Information: Macrocell Utilization.\n\n" + indent + "    Description        Used     Max\n" + indent +
                  std::string(38, '_') + "\n" + indent + "| I/O Macrocells     |   16  |   64  |\n" + indent +
                  std::string(38, '_') + "\n" + indent + std::string(24, ' ') + " 16  /   64   = 25  %\n\n\n",
              text);
}

TEST_F(ReportTest, PlccWithoutASideShowsThePinTable) {
    PlaBuilder pla("K826");
    pla.Line("#$ PACKAGE KV2K826-143JC").Line("#$ PINS 2 a:2 y:21").Out("y", {"a"});
    ReadDesign(pla.Text());
    // The drawing needs the left side from the rules file; without this check the first half of
    // the test could not tell a drawing from the table.
    ASSERT_FALSE(PlccLeft.Empty());
    size_t mark = Report().size();
    ShowDevicePlacement("Logic Block A");
    std::string drawing = Report().substr(mark);
    EXPECT_NE(std::string::npos, drawing.find(std::string(20, ' ') + "Device:  K826\n")) << drawing;
    EXPECT_NE(std::string::npos, drawing.find("C  d  d  d  a  d  d  d  d  d  d \n")) << drawing;
    PlccLeft.Clear();
    mark = Report().size();
    ShowDevicePlacement("Logic Block A");
    std::string table = Report().substr(mark);
    // Position 0 means the table opens the new text, so no part of a drawing was written before
    // it.
    EXPECT_EQ(0u, table.find("\nDevice:  K826\nPackage: KV2K826-143JC\n\n" + std::string(15, ' ') +
                             "   1  :  Not Used\n" + std::string(15, ' ') + "   2  :  a\n"))
        << table;
    EXPECT_NE(std::string::npos, table.find(std::string(15, ' ') + "  21  :  y\n")) << table;
}

}  // namespace

namespace {

TEST_F(ReportTest, LabDumpAndAllocatorDumps) {
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 4 clk:1 a:2 q:7 y:8").Out("q.d", {"a"}).Out("q.c", {"clk"}).Out("y", {"/a q"});
    ReadDesign(pla.Text());
    PREP prep;
    // The block data read below comes from a successful preparation, so a nonzero result stops the
    // test before LabData is used.
    ASSERT_EQ(0, PrepareFit(setup_, prep, nullptr)) << Report();
    BLK_DATA* lab = LabData[1];
    size_t mark = Report().size();
    lab->ShowDesignInformationBLK();
    std::string dump = Report().substr(mark);
    // q has no reset: the block's reset bank holds 0 (the dump of the empty
    // term), a bank without an equation NULL.
    for (const char* part :
         {"\nDesign Status for LAB  1 \n------------\n", "SignalCount =  2 \n", "PinCt       =  2 \n",
          "CLK pin 1 :polarity=AH :clk\n", "CLK pin 23 :polarity=NoPOL :<clock not used>\n", "Seed...[ 2 ] ILB\n",
          "\nOutputSignals...[ 2 ] OB\n", "RESET:\n\nON ::OR: 0", "OE3: NULL\n", "AssignedSignals:\n"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part << "\n" << dump;
    // The allocator's dumps are written only at a nonzero trace level.
    PT_ALLOCATE allocator;
    // The allocator takes its input for block 1 here. The block has two outputs, q and y, which is
    // the datainct = 2 expected in the dump.
    allocator.ProcessPTM(1);
    mark = Report().size();
    allocator.DbgShowDATAIN();
    allocator.DbgShowPTDATA();
    allocator.DbgShowMcellPTIDs();
    // An unchanged length proves that the three dumps wrote nothing at level 0, and it keeps the
    // mark valid for the traced calls that follow.
    EXPECT_EQ(mark, Report().size());
    MESSAGE::SetTraceLevel(1);
    allocator.DbgShowDATAIN();
    allocator.DbgShowPTDATA();
    allocator.DbgShowMcellPTIDs();
    // The level is set on the class, not on this allocator, so it is put back to 0 to keep later
    // tests free of trace text.
    MESSAGE::SetTraceLevel(0);
    dump = Report().substr(mark);
    for (const char* part :
         {"<<PT ALLOCATE input data structure>> : datainct = 2", " : mcell = ", " : user locked", "<<PT_DATA>>",
          "use      ->:", "\nshare_dwn->:", "<<PTID lists allocated to Mcells>>", ">>>mcell#"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part << "\n" << dump;
}

}  // namespace

namespace {

TEST_F(ReportTest, ProductTermTable) {
    // Position 7 holds y (two terms), 8 the input b, 9 nothing; 29 of 100
    // terms would be 29 %.
    PlaBuilder pla("K826");
    pla.Line("#$ PINS 3 a:2 b:8 y:7").Out("y", {"a", "/a b"});
    ReadDesign(pla.Text());
    CountedList capacities;
    // Positions 1 to 6 get capacity 0 and therefore no row; 7, 8 and 9 get 16 each. The sum line
    // counts all three, even the one used as an input: 2 / 48 is 4.17, printed as 4 %.
    for (int k = 1; k <= 9; ++k) capacities.Append(k < 7 ? 0 : 16);
    capacities.Append(0);
    size_t mark = Report().size();
    ProductTermUtilization(capacities);
    std::string text = Report().substr(mark);
    std::string indent(17, ' ');
    EXPECT_EQ("  Information: Output Logic Product Term Utilization.\n\n" + indent +
                  " Node#  Output Signal Name  Used   Max\n" + indent + std::string(40, '_') + "\n" + indent +
                  "|  7  |  y               |   2  |  16  |\n" + indent + "|  8  |  Used As Input   |   0  |  16  |\n" +
                  indent + "|  9  |  Unused          |   0  |  16  |\n" + indent + std::string(40, '_') + "\n" +
                  indent + std::string(27, ' ') + "  2  /  48   = 4   %\n",
              text);
}

}  // namespace
