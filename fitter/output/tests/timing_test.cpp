// The delay table a package name selects and the times the timing report
// writes. The values are those of the family's data sheet.
#include <gtest/gtest.h>

#include <string>

#include "fitter/output/timing.h"

namespace {

TEST(TimingTable, PackageSelectsDeviceAndSpeed) {
    DelayTable t = SelectDelays("KV2K826-143JC");
    ASSERT_FALSE(t.noTable);
    EXPECT_EQ(10, t.unitsPerNs);
    EXPECT_EQ(85, t.value[D_RST]);
    EXPECT_EQ(30, t.value[D_ICOMB]);
    EXPECT_EQ(15, t.value[D_SOP]);
    EXPECT_EQ(30, t.value[D_OCOMB]);
    EXPECT_EQ(-5, t.value[D_ORH]);
    EXPECT_EQ(10, t.value[D_OD]);
    EXPECT_EQ(85, t.value[D_ZX]);
    // A path of one pass and a combinatorial macrocell: 15 + 30 tenths.
    EXPECT_EQ("4.5 ns", FormatTime(t.value[D_SOP] + t.value[D_OCOMB], t));

    DelayTable whole = SelectDelays("KV2K820-83GC");
    ASSERT_FALSE(whole.noTable);
    EXPECT_EQ(1, whole.unitsPerNs);
    EXPECT_EQ(8, whole.value[D_SOP]);
    EXPECT_EQ(8, whole.value[D_XZ]);
    EXPECT_EQ("9.0 ns", FormatTime(9, whole));

    DelayTable last = SelectDelays("KV2K829-100");
    ASSERT_FALSE(last.noTable);
    EXPECT_EQ(7, last.value[D_SOP]);
}

TEST(TimingTable, NoRowLeavesEveryDelayAtOne) {
    // No hyphen, an unlisted speed of a known device, another device, the
    // device in other letters, no speed digits, a name too short, a blank
    // or a sign before the digits, a number beyond any speed.
    for (const char* package :
         {"", "KV2K826", "KV2K826JC", "KV2K827-110JC", "KV2K829-125", "KV2K825-83", "kv2k826-143JC", "KV2K826-JC",
          "KV2-143", "KV2K826- 143", "KV2K826-+143", "KV2K826-99999999999999999999143"}) {
        DelayTable t = SelectDelays(package);
        EXPECT_TRUE(t.noTable) << package;
        EXPECT_EQ(1, t.unitsPerNs) << package;
        for (int v : t.value) EXPECT_EQ(1, v) << package;
        EXPECT_EQ("0.0 ns", FormatTime(45, t)) << package;
    }
    // Only the number right after the first hyphen is the speed.
    EXPECT_TRUE(SelectDelays("KV2K826-1-143").noTable);
    EXPECT_FALSE(SelectDelays("KV2K826-143-1").noTable);
}

TEST(TimingTable, NegativeTimesCarryOneSign) {
    DelayTable tenths = SelectDelays("KV2K827-100");
    ASSERT_EQ(10, tenths.unitsPerNs);
    EXPECT_EQ("-1.5 ns", FormatTime(-15, tenths));
    EXPECT_EQ("-0.5 ns", FormatTime(-5, tenths));
    EXPECT_EQ("-5.5 ns", FormatTime(tenths.value[D_ORH], tenths));
    EXPECT_EQ("0.0 ns", FormatTime(0, tenths));
    EXPECT_EQ("0.5 ns", FormatTime(5, tenths));
    EXPECT_EQ("12.0 ns", FormatTime(120, tenths));
    DelayTable whole = SelectDelays("KV2K827-66");
    ASSERT_EQ(1, whole.unitsPerNs);
    EXPECT_EQ("-10.0 ns", FormatTime(whole.value[D_ORH], whole));
    EXPECT_EQ("3.0 ns", FormatTime(3, whole));
}

}  // namespace
