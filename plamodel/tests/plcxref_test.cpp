// The package pin table read from a small pld.opt of our own.
#include <gtest/gtest.h>

#include <string>

#include "data_file_fixture.h"
#include "plamodel/design_tables.h"
#include "plamodel/plcxref.h"

namespace {

// Each table has a name, a pin count, a report type and pin:label entries up to ";". Pin 0 lists a
// ground label, -1 a supply label and -2 an unconnected one. grid48 mixes in entries that must be
// passed over. D2 repeats its name to show that the search stays within a section, and D3 must
// stay last because its table is ended by the end of the file.
const char* const kOptions =
    "options (V3.22)\n"
    "$DEVICE D1 24 8\n"
    "   ! T_REGISTER ;\n"
    "   ! PINXREF OTHER 24 DIP 12:Q9 ;\n"
    "   ! PINXREF grid48 30 PLCC\n"
    "      1:A1 2:A2 12:B5 13:B5 5: 0:C3 -1:A6 -1:E1 -2:G4 -3:X1 nonsense 31:Z9 ;\n"
    "   ! OREG_IREG 2 20 21 ;\n"
    "   ! PINXREF auto 0 DEFAULT -1:VDD 7:P7 ;\n"
    "$DEVICE D2 20 0\n"
    "   ! PINXREF GRID48 20 DEFAULT 1:XX ;\n"
    "$DEVICE D3 20 0\n"
    "   ! PINXREF cut 20 DEFAULT 1:A 2:B\n";

class PlcxrefTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        Write("pld.opt", kOptions);
        // Makes the reader take pld.opt from the test's own directory instead of searching for
        // one.
        ReadFile::SetDataPath(dir_.c_str());
        PinCount = 24;
    }
    // These globals outlive the test, so they are put back for the next one.
    void TearDown() override {
        DeviceName.clear();
        DesignPackage.clear();
        CurrentInputFile.clear();
        PinCount = 9999;
        DataFileTest::TearDown();
    }
    // ReadPinXref is passed only the pin count; the device and package come from the globals,
    // which must be set first.
    void Load(PLCXREF& x, const char* device, const char* package) {
        DeviceName = device;
        DesignPackage = package;
        x.ReadPinXref(PinCount);
    }
};

TEST_F(PlcxrefTest, WithoutPackageLabelsAreNumbers) {
    PLCXREF x;
    Load(x, "D1", "");
    EXPECT_EQ(0, x.XrefTableFound());
    EXPECT_STREQ("12", x.GetPlcStr(12));
    EXPECT_EQ(12, x.GetPlcIdx("12"));
    EXPECT_EQ(24, x.GetMaxPin());
    EXPECT_STREQ("DEFAULT", x.GetReportType());
    // C3 is a ground label of grid48, but no table was loaded.
    EXPECT_EQ(0, x.isGND("C3"));
}

TEST_F(PlcxrefTest, TableOfThePackage) {
    PLCXREF x;
    Load(x, "d1", "GRID48");  // device and package names: case ignored
    ASSERT_EQ(1, x.XrefTableFound());
    // The table's own count, not the 24 passed in.
    EXPECT_EQ(30, x.GetMaxPin());
    EXPECT_STREQ("PLCC", x.GetReportType());
    EXPECT_STREQ("A1", x.GetPlcStr(1));
    EXPECT_STREQ("B5", x.GetPlcStr(12));
    EXPECT_STREQ("3", x.GetPlcStr(3));    // no label
    EXPECT_STREQ("5", x.GetPlcStr(5));    // "5:" is passed over
    EXPECT_STREQ("25", x.GetPlcStr(25));  // above PinCount: the number
    EXPECT_EQ(13, x.GetPlcIdx("B5"));     // the highest pin with the label
    EXPECT_EQ(1, x.GetPlcIdx("A1"));
    EXPECT_EQ(0, x.GetPlcIdx("a1"));  // labels: case counts
    EXPECT_EQ(0, x.GetPlcIdx("Q9"));  // another package's label
    EXPECT_EQ(1, x.isGND("C3"));
    EXPECT_EQ(1, x.isVCC("A6"));
    EXPECT_EQ(1, x.isVCC("E1"));
    EXPECT_EQ(0, x.isVCC("e1"));
    EXPECT_EQ(1, x.isNC("G4"));
    // Pin -3 belongs to none of the three lists and is dropped silently, as are "5:" and
    // "nonsense": the single error counted below is for pin 31.
    EXPECT_EQ(0, x.isNC("X1"));
    // Pin 31 lies beyond the table of 30 pins: refused, not written.
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
    EXPECT_EQ(0, x.GetPlcIdx("Z9"));
    EXPECT_NE(Report().find("  Internal Error: Exceeded Array Bounds: PINXREF pin 31:Z9, max = 30\n"),
              std::string::npos);
}

TEST_F(PlcxrefTest, PinCountZeroTakesTheDevicePins) {
    PLCXREF x;
    Load(x, "D1", "auto");
    ASSERT_EQ(1, x.XrefTableFound());
    EXPECT_EQ(24, x.GetMaxPin());
    EXPECT_STREQ("P7", x.GetPlcStr(7));
    EXPECT_EQ(1, x.isVCC("VDD"));
}

TEST_F(PlcxrefTest, NoTableCases) {
    // One object serves all the loads, so this also checks that each load replaces what the one
    // before it left.
    PLCXREF x;
    Load(x, "D1", "unknown");
    EXPECT_EQ(0, x.XrefTableFound());
    Load(x, "D9", "grid48");  // no section
    EXPECT_EQ(0, x.XrefTableFound());
    Load(x, "D3", "cut");  // cut off by the end of the file
    EXPECT_EQ(0, x.XrefTableFound());
    // "1:A" had been read before the file ended, but an unfinished table is dropped whole and pin
    // 1 shows its number again.
    EXPECT_STREQ("1", x.GetPlcStr(1));
    EXPECT_STREQ("DEFAULT", x.GetReportType());
    Load(x, "D2", "grid48");  // the section's own table, not D1's
    EXPECT_EQ(1, x.XrefTableFound());
    EXPECT_STREQ("XX", x.GetPlcStr(1));
    // A missing package, section or table end is not reported as an error.
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
}

TEST_F(PlcxrefTest, PowerListsRefuseNamesBeyondTheirCapacity) {
    std::string entries;
    // Makes G0 to G104. The list holds 100, so G0 to G99 are kept and the last five each give an
    // error.
    for (int i = 0; i < 105; ++i) entries += " 0:G" + std::to_string(i);
    Write("pld.opt", "(V3.22)\n$DEVICE BIG 4 0\n ! PINXREF P 4 DEFAULT" + entries + " 1:L1 ;\n$ !EOF!\n");
    PLCXREF x;
    Load(x, "BIG", "P");
    ASSERT_EQ(1, x.XrefTableFound());
    EXPECT_EQ(1, x.isGND("G99"));
    EXPECT_EQ(0, x.isGND("G100"));
    // The entry after the refused names is still read.
    EXPECT_STREQ("L1", x.GetPlcStr(1));
    EXPECT_EQ(5, MESSAGE::ErrorCount(-1));
    EXPECT_NE(Report().find("Exceeded Array Bounds: PINXREF GND 0:G100, max = 100\n"), std::string::npos);
}

// A table whose pin count is beyond any package is refused, not allocated.
TEST_F(PlcxrefTest, HugePinCountIsRefused) {
    Write("pld.opt", "(V3.22)\n$DEVICE BIG 4 0\n ! PINXREF P 2000000000 DEFAULT 1:L1 ;\n$ !EOF!\n");
    PLCXREF x;
    Load(x, "BIG", "P");
    EXPECT_EQ(0, x.XrefTableFound());
    // With the table refused, labels fall back to pin numbers.
    EXPECT_STREQ("1", x.GetPlcStr(1));
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
    EXPECT_NE(Report().find("  Internal Error: Exceeded Array Bounds: PINXREF P 2000000000, max = 65535\n"),
              std::string::npos);
}

// The PLA file being read is left at the word where it was, with its echo.
TEST_F(PlcxrefTest, ThePlaFileIsResumedWhereItWas) {
    // The table reader interrupts this file to read pld.opt, so CurrentInputFile must name it for
    // the return. It is opened with echo on to show that the setting is restored too.
    CurrentInputFile = Write("design.pla", "#$ PACKAGE grid48\n#$ DEVICE D1\n.i 2\n");
    ASSERT_EQ(1, ReadFile::Open(CurrentInputFile.c_str(), 1));
    std::string w;
    ReadFile::GetWord(w);
    ReadFile::GetWord(w);
    ReadFile::GetWord(w);
    EXPECT_EQ("grid48", w);
    PLCXREF x;
    Load(x, "D1", "grid48");
    EXPECT_EQ(1, x.XrefTableFound());
    EXPECT_EQ(1, ReadFile::GetEcho());
    ReadFile::GetWord(w);
    EXPECT_EQ("#$", w);
    ReadFile::GetWord(w);
    EXPECT_EQ("DEVICE", w);
    std::string report = Report();
    EXPECT_EQ(std::string::npos, report.find("T_REGISTER"));  // pld.opt is not echoed
    EXPECT_NE(std::string::npos, report.find("#$ DEVICE D1"));
}

}  // namespace
