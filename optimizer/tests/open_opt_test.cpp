// The device section of pld.opt for the passes: counts, the record table,
// the first option mark, and error 30 for a device without a section.
#include <gtest/gtest.h>

#include <string>

#include "optimizer/open_opt.h"
#include "plamodel/tests/pla_fixture.h"

namespace {

class OpenOptTest : public PlaTest {};

TEST_F(OpenOptTest, CountsAndRecordTableOfTheDevice) {
    DeviceName = "k815";  // case ignored
    std::string word;
    ASSERT_EQ(OpenOPT(1, 1, word), 1);
    CloseOPT();
    EXPECT_EQ(PinCount, 44);
    EXPECT_EQ(MaxPinNode, 76);
    EXPECT_EQ(PinNodeSRP.size(), 77u);
    EXPECT_EQ(word, "!");
    EXPECT_EQ(Errors(), 0);
    std::string report = Report();
    EXPECT_NE(report.find("OPTIMIZATION OPTIONS"), std::string::npos);
    EXPECT_NE(report.find("Messages:\n"), std::string::npos);
}

TEST_F(OpenOptTest, SectionWithoutOptionsAndAnExistingTable) {
    DeviceName = "K810";
    PinNodeSRP.assign(5, nullptr);
    std::string word = "x";
    ASSERT_EQ(OpenOPT(0, 0, word), 1);
    CloseOPT();
    EXPECT_EQ(word, "");               // no option lines
    EXPECT_EQ(PinNodeSRP.size(), 5u);  // a later pass keeps the table it has
    EXPECT_EQ(MaxPinNode, 28);
    EXPECT_EQ(Report().find("OPTIMIZATION OPTIONS"), std::string::npos);
}

TEST_F(OpenOptTest, DeviceWithoutSectionIsError30) {
    DeviceName = "K999";
    std::string word;
    EXPECT_EQ(OpenOPT(1, 0, word), 0);
    CloseOPT();
    EXPECT_EQ(Errors(), 1);
    EXPECT_NE(Report().find("  Error: Input device K999 not supported.\n"), std::string::npos);
}

}  // namespace
