// The end of a run in the -abel4 style and the three placement listings, on
// a pin and node table set up by hand; and the plain names that a PLA file
// may give for the outputs.
#include <gtest/gtest.h>

#include <string>

#include "fitter/output/driver.h"
#include "fitter/output/end_run.h"
#include "plamodel/output_file.h"
#include "plamodel/tests/pla_fixture.h"

namespace {

class EndRunTest : public PlaTest {
protected:
    void SetUp() override {
        PlaTest::SetUp();
        SetPlaProgram(PlaProgram::devplace);
        DeviceName = "K826";
        PinCount = 44;
        MaxPinNode = 114;
        PinNodeList = new IndexedSignalList(MaxPinNode + 1);
        TryMode = 0;
        PlacementReadBack = 0;
        PlacementFileName = dir_ + "/design.plc";
    }
    void TearDown() override {
        for (int n = 0; n <= MaxPinNode; ++n) delete PinNodeList->GetSignal(n);
        delete PinNodeList;
        PinNodeList = nullptr;
        PlaTest::TearDown();
    }
    void Place(int n, const char* name) { PinNodeList->AddSignal(n, name, 1, 0); }
    // The report lines written by a call.
    template <typename F>
    std::string ReportOf(F f) {
        size_t before = Report().size();
        f();
        return Report().substr(before);
    }
    // The placement file that a listing wrote, once the run puts it in place.
    static std::string Listing(bool (*listing)(int)) {
        EXPECT_TRUE(listing(0));
        EXPECT_EQ(1, CommitOutputReplacements());
        return Read_file(PlacementFileName);
    }
};

TEST_F(EndRunTest, FitStateAndPinListOfTheAbel4Style) {
    Place(2, "a");
    Place(7, "y");
    Place(45, "n");
    Place(60, ">a.pin");
    Place(8, " ");
    const std::string separator(76, '-');
    EXPECT_EQ(separator + "\n$DEVICE K826 fit \n$PINS 3 a:2 y:7 n:45 \n", ReportOf([] { WriteEndRunPlacement(0); }));
    EXPECT_EQ(separator + "\n$DEVICE K826 nofit \n$PINS 3 a:2 y:7 n:45 \n", ReportOf([] { WriteEndRunPlacement(1); }));
    EXPECT_EQ(separator + "\n$DEVICE K826 untried \n", ReportOf([] { WriteEndRunPlacement(2); }));
    TryMode = 1;
    EXPECT_EQ(separator + "\n", ReportOf([] { WriteEndRunPlacement(2); }));
    EXPECT_EQ(separator + "\n$PINS 3 a:2 y:7 n:45 \n", ReportOf([] { WriteEndRunPlacement(1); }));
}

TEST_F(EndRunTest, LongPinListsContinueIndented) {
    for (int n = 1; n <= 12; ++n) Place(n + 6, ("signal_" + std::to_string(n)).c_str());
    std::string text = ReportOf([] { WriteEndRunPlacement(0); });
    std::string list = text.substr(text.find("$PINS"));
    EXPECT_EQ(
        "$PINS 12 signal_1:7 signal_2:8 signal_3:9 signal_4:10 signal_5:11 signal_6:12 \n"
        "          signal_7:13 signal_8:14 signal_9:15 signal_10:16 signal_11:17 \n"
        "          signal_12:18 \n",
        list);
    for (size_t start = 0, end; (end = list.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 78u);

    EXPECT_EQ(
        "#$ PINS  12 signal_1:7 signal_2:8 signal_3:9 signal_4:10 signal_5:11 \n"
        "         signal_6:12 signal_7:13 signal_8:14 signal_9:15 signal_10:16 \n"
        "         signal_11:17 signal_12:18 \n#$ NODES 0 \n",
        Listing(WriteOrcadListing));
}

TEST_F(EndRunTest, TheThreeListings) {
    Place(2, "a");
    Place(7, "y");
    Place(8, " ");
    Place(45, "n");
    Place(46, " ");
    Place(60, ">a.pin");
    EXPECT_EQ("PIN      2    a\nPIN      7    y\nNODE    45    n\n", Listing(WriteCuplListing));
    EXPECT_EQ("#$ PINS  2 a:2 y:7 \n#$ NODES 2 n:45  :46 \n", Listing(WriteOrcadListing));
    // With -pin the -orcad listing leaves the nodes out; the -pin listing
    // keeps the nodes, without reservations, for the read-back, and writes
    // no node line when there is none.
    PlacementReadBack = 1;
    EXPECT_EQ("#$ PINS  2 a:2 y:7 \n", Listing(WriteOrcadListing));
    EXPECT_EQ("#$ PINS  2 a:2 y:7 \n#$ NODES 1 n:45 \n", Listing(WritePinListing));
    delete PinNodeList->GetSignal(45);  // the list does not own what it clears
    PinNodeList->ClearSignal(45);
    EXPECT_EQ("#$ PINS  2 a:2 y:7 \n", Listing(WritePinListing));
    // The feedbacks a fit took from their pins where its placement does not
    // give them again go last, for the read-back to switch first.
    PinFeedbacks = {{"y", LT_Q}, {"w", LT_CMB}};
    EXPECT_EQ("#$ PINS  2 a:2 y:7 \n#$ PINFB 2 y.Q w.CMB \n", Listing(WritePinListing));
    PinFeedbacks.clear();

    // The options choose; -cupl comes before -orcad.
    InputDialect = DIALECT_CUPL;
    EXPECT_EQ(0u, Listing(WritePlacementListing).find("PIN "));
    InputDialect = DIALECT_ORCAD;
    EXPECT_EQ(0u, Listing(WritePlacementListing).find("#$ PINS"));
    InputDialect = DIALECT_NONE;
    PlacementReadBack = 0;
    EXPECT_FALSE(WritePlacementListing(0));
}

// A node that the fit put on an I/O macrocell goes on the node line under
// the pin's number, for the read-back to place it there as a node again.
TEST_F(EndRunTest, ANodeOnAnIOMacrocellIsListedAsANode) {
    Place(2, "a");
    Place(20, "m");
    Place(45, "n");
    PinNodeList->GetSignal(20)->SetPinState(2);
    PlacementReadBack = 1;
    EXPECT_EQ("#$ PINS  1 a:2 \n#$ NODES 2 m:20 n:45 \n", Listing(WritePinListing));
    delete PinNodeList->GetSignal(45);
    PinNodeList->ClearSignal(45);
    EXPECT_EQ("#$ PINS  1 a:2 \n#$ NODES 1 m:20 \n", Listing(WritePinListing));
}

// After errors the placement file keeps what it held: it may be the one the
// run read back.
TEST_F(EndRunTest, ErrorsLeaveThePlacementFileAlone) {
    Place(7, "y");
    Write("design.plc", "#$ PINS  1 y:7 \n");
    int messages = MESSAGE::GetInformationCount();
    for (auto listing : {WriteCuplListing, WriteOrcadListing, WritePinListing}) {
        EXPECT_FALSE(listing(3));
        EXPECT_EQ("#$ PINS  1 y:7 \n", Read_file(PlacementFileName));
    }
    EXPECT_EQ(messages, MESSAGE::GetInformationCount());
    std::remove(PlacementFileName.c_str());
    WriteCuplListing(1);
    EXPECT_FALSE(ReadFile::FileExists(PlacementFileName.c_str()));
}

TEST(PlainNameBesideInput, OnlyTheLastPathElementBesideTheFirstInput) {
    EXPECT_EQ("work/x.jed", PlainNameBesideInput("x.jed", "work/design.pla"));
    EXPECT_EQ("work/x.jed", PlainNameBesideInput("../../etc/x.jed", "work/design.pla"));
    EXPECT_EQ("/d/x.jed", PlainNameBesideInput("/tmp/x.jed", "/d/a.pla"));
    EXPECT_EQ("x.jed", PlainNameBesideInput("C:\\designs\\x.jed", "a.pla"));
    EXPECT_EQ("", PlainNameBesideInput("..", "a.pla"));
    EXPECT_EQ("", PlainNameBesideInput("out/", "a.pla"));
}

}  // namespace
