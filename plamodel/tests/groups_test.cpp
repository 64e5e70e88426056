// GROUP requests: kind names, membership, half blocks, copies, clean-up and
// logic-block conflicts.
#include <gtest/gtest.h>

#include <string>

#include "data_file_fixture.h"
#include "plamodel/design_tables.h"
#include "plamodel/groups.h"
#include "plamodel/signal_list.h"

namespace {

// Exercises GroupList directly, without parsing any input. Each test builds a local list, adds
// members or whole groups, and checks the lookups; failures show through MESSAGE::ErrorCount and
// the text from Report(). Removal of unknown names also depends on the global signal lists, which
// the test fills itself and leaves for TearDown to delete before the base fixture's own clean-up.
class GroupsTest : public DataFileTest {
protected:
    void TearDown() override {
        // The signals are deleted slot by slot while the list can still be asked for them. A null
        // slot does no harm, since deleting null does nothing.
        if (PinNodeList)
            for (int i = 0; i < PinNodeList->GetSize(); ++i) delete PinNodeList->GetSignal(i);
        delete PinNodeList;
        delete FloatPinList;
        delete FloatNodeList;
        // The pointers are global, so they are cleared to keep the next test from deleting or
        // reading the same lists again.
        PinNodeList = nullptr;
        FloatPinList = FloatNodeList = nullptr;
        DataFileTest::TearDown();
    }
};

TEST_F(GroupsTest, KindNames) {
    struct Case {
        const char* word;
        int kind;
    };
    // The block letters run on in three ranges: A to Z are 22 to 47, A1 to Z1 are 48 to 73, and A2
    // to Z2 are 74 to 99. USELAB_C is therefore 22 + 2 = 24. Kind 0 is both DefaultGROUP and the
    // answer for an unknown word, including one with a trailing blank.
    const Case cases[] = {
        {"uselab_c", 24},  {"USELAB", 0},    {"DefaultGROUP", 0}, {"ACTIVELOW", 1},  {"reserve_pins", 21},
        {"USELAB_A", 22},  {"USELAB_Z", 47}, {"UseLab_A1", 48},   {"USELAB_Z1", 73}, {"USELAB_A2", 74},
        {"uselab_z2", 99}, {"DT-OPT", 9},    {"APAR=DC", 16},     {"USELAB_C ", 0},  {"", 0},
        {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.kind, GroupList::GetGroupKind(c.word)) << (c.word ? c.word : "null");
    // Names come back with a trailing blank, so a returned name can't be passed straight to
    // GetGroupKind: "USELAB_C " gives 0 there.
    EXPECT_STREQ("USELAB_C ", GroupList::GetGroupName(24));
    EXPECT_STREQ("DefaultGROUP ", GroupList::GetGroupName(0));
    EXPECT_STREQ("USELAB_Z2 ", GroupList::GetGroupName(99));
    EXPECT_STREQ("", GroupList::GetGroupName(100));
}

TEST_F(GroupsTest, MembershipAllGroupsAndHalfBlocks) {
    GroupList groups;
    groups.AddSignalToGroup("a", 3);
    groups.AddSignalToGroup("A", 3);  // already a member, case ignored
    groups.AddGroup(nullptr, 23);     // GROUP USELAB_B ALL
    EXPECT_EQ(2, groups.GetCount());
    EXPECT_EQ(1, groups.SignalInGroup("a", 3));
    EXPECT_EQ(0, groups.SignalInGroup("b", 3));
    EXPECT_EQ(0, groups.SignalInGroup("a", 4));
    // An ALL group answers -1 instead of 1, which lets a caller tell a blanket match from a listed
    // member.
    EXPECT_EQ(-1, groups.SignalInGroup("anything", 23));
    groups.AddSignalToGroup("x", 23);  // nothing for an ALL group
    EXPECT_EQ(nullptr, groups.FindGroup(23)->members);
    LinkedSignalList* members = groups.FindGroup(3)->members;
    EXPECT_EQ(1, members->GetCount());

    // The result is 0 for no half block, the kind number for exactly one, and 100 for more than
    // one. Here s is listed in 50 and also covered by ALL group 80, while t has only 80.
    EXPECT_EQ(0, groups.GetUseLabHalf("s"));
    groups.AddSignalToGroup("s", 50);
    EXPECT_EQ(50, groups.GetUseLabHalf("s"));
    groups.AddGroup(nullptr, 80);  // an ALL half block holds every signal
    EXPECT_EQ(100, groups.GetUseLabHalf("s"));
    EXPECT_EQ(80, groups.GetUseLabHalf("t"));

    // Positions count from 1 in the order the groups were created: 3, 23, 50, 80. Position 5 is
    // past the end, so it returns null and counts an internal error.
    EXPECT_EQ(groups.FindGroup(3), groups.GetGroupAdr(1));
    EXPECT_EQ(groups.FindGroup(80), groups.GetGroupAdr(4));
    EXPECT_EQ(groups.GetGroupAdr(2), groups.GetNextGroup(groups.GetGroupAdr(1)));
    EXPECT_EQ(groups.GetGroupAdr(1), groups.GetNextGroup(nullptr));
    EXPECT_EQ(0, MESSAGE::ErrorCount(-1));
    EXPECT_EQ(nullptr, groups.GetGroupAdr(5));
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
    EXPECT_NE(Report().find("  Internal Error: Procedure = GetGroupAdr  \n"), std::string::npos);
}

TEST_F(GroupsTest, CopyGroupMembership) {
    GroupList groups;
    groups.AddSignalToGroup("a", 3);   // NOMIN
    groups.AddSignalToGroup("a", 22);  // USELAB_A
    groups.AddSignalToGroup("a", 10);
    groups.AddSignalToGroup("b", 10);
    groups.CopyGroupMembership("a", "b", 0);
    EXPECT_EQ(1, groups.SignalInGroup("b", 3));
    EXPECT_EQ(0, groups.SignalInGroup("b", 22));  // never without withBlocks
    // Signal b was in group 10 before the copy and isn't entered twice.
    EXPECT_EQ(2, groups.FindGroup(10)->members->GetCount());
    groups.CopyGroupMembership("a", "b", 1);
    EXPECT_EQ(1, groups.SignalInGroup("b", 22));
    groups.AddSignalToGroup("c", 24);
    groups.CopyGroupMembership("a", "c", 1);  // c already has a block of its own
    EXPECT_EQ(0, groups.SignalInGroup("c", 22));
    EXPECT_EQ(1, groups.SignalInGroup("c", 3));
}

TEST_F(GroupsTest, RemoveUnknownSignalsKeepsReservedPins) {
    PinNodeList = new IndexedSignalList(10);
    PinNodeList->AddSignal(3, "pin3", 1, 1);
    FloatPinList = new LinkedSignalList;
    FloatPinList->AddSignal("fpin", 1, 1);
    FloatNodeList = new LinkedSignalList;
    FloatNodeList->AddSignal("fnode", 1, 5);
    GroupList groups;
    // "gone" is in none of the three global lists and is added twice but stored once. Both groups
    // thus start with four members, and only group 7 drops to three.
    for (const char* name : {"pin3", "gone", "FPIN", "fnode", "gone"}) {
        groups.AddSignalToGroup(name, 7);
        groups.AddSignalToGroup(name, GROUP_RESERVE_PINS);
    }
    groups.AddGroup(nullptr, 8);
    groups.RemoveUnknownSignals();
    EXPECT_EQ(3, groups.FindGroup(7)->members->GetCount());
    EXPECT_EQ(0, groups.SignalInGroup("gone", 7));
    EXPECT_EQ(1, groups.SignalInGroup("fpin", 7));
    EXPECT_EQ(4, groups.FindGroup(GROUP_RESERVE_PINS)->members->GetCount());
    EXPECT_EQ(-1, groups.SignalInGroup("gone", 8));
}

TEST_F(GroupsTest, UseLabConflictsInBothPrograms) {
    GroupList groups;
    groups.AddSignalToGroup("s1", 24);  // USELAB_C
    groups.AddSignalToGroup("s1", 22);  // USELAB_A
    groups.AddSignalToGroup("s2", 22);
    groups.AddSignalToGroup("s2", 48);  // a half block is no conflict
    groups.AddGroup(nullptr, 30);       // nor is an ALL group
    groups.CheckUseLabConflicts();
    EXPECT_EQ(1, MESSAGE::ErrorCount(-1));
    SetPlaProgram(PlaProgram::devplace);
    groups.CheckUseLabConflicts();
    EXPECT_EQ(2, MESSAGE::ErrorCount(-1));
    // A is named first although the group for C was created first. The double blank is the name's
    // own trailing blank followed by the one in the message.
    std::string line = "  Error: Signal s1 is used both in GROUP USELAB_A  and USELAB_C \n.";
    std::string report = Report();
    size_t first = report.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(report.find(line, first + 1), std::string::npos);
}

}  // namespace
