// Signal lists by number and by name, and the string list.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "plamodel/lookup.h"
#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"
#include "plamodel/tests/program_setup.h"
#include "tests/support/test_support.h"

namespace {

// Message state is global, so each test starts it quietly and resets it afterwards. The exact
// error counts expected below depend on that.
class SignalListTest : public ::testing::Test {
protected:
    void SetUp() override { StartQuietMessages(PlaProgram::eqtune); }
    void TearDown() override { MESSAGE::ResetState(); }
};

TEST_F(SignalListTest, IndexedFindsByNameTypeAndRange) {
    IndexedSignalList list(8);
    // The list does not own these Signals, so the returned pointers are kept and deleted at the
    // end of the test.
    Signal* owned[] = {list.AddSignal(2, "Q", 1, 5), list.AddSignal(3, "q", 0, 6), list.AddSignal(5, "other", 1, 6)};
    EXPECT_EQ(list.FindSignal("Q", 0), 2);  // any type, case-blind
    EXPECT_EQ(list.FindSignal("q", 6), 3);  // skips the type-5 entry of the same name
    EXPECT_EQ(list.FindSignal("q", 7), 0);
    EXPECT_EQ(list.FindSignal(nullptr, 0), 0);
    EXPECT_EQ(list.FindType(6), 3);
    // Type 0 is a wildcard in FindSignal but not here, and empty slots do not count as a match.
    EXPECT_EQ(list.FindType(0), 0);
    // Slot 2 has the name but its type 5 lies below the range 6 to 32, so slot 3 answers.
    EXPECT_EQ(list.FindSignalInTypeRange("Q", 6, 32), 3);
    // GetEnd is one past the highest used slot, here 5 + 1, and not the number of Signals.
    EXPECT_EQ(list.GetEnd(), 6);
    // An int list with the count first: three literals, 4, -3 and 2. A slot number appears
    // positive for polarity 1 and negative for polarity 0.
    const int term[] = {3, 4, -3, 2};
    EXPECT_EQ(list.FindSignalInTerm("q", term, 1, 0), 2);  // +2 is in the term
    EXPECT_EQ(list.FindSignalInTerm("q", term, 0, 0), 3);  // -3 is in the term
    // Starting at 3 leaves out slot 2, and slot 3 is in the term only as -3, so nothing fits
    // polarity 1.
    EXPECT_EQ(list.FindSignalInTerm("q", term, 1, 3), 0);
    // An empty slot answers with defaults instead of failing: no name, polarity 1, type 0.
    EXPECT_EQ(list.GetSignalName(4), nullptr);
    EXPECT_EQ(list.GetSignalPolarity(4), 1);
    EXPECT_EQ(list.GetSignalType(4), 0);

    // POLARITY_ANY means leave the polarity alone, so only the type changes.
    list.UpdateSignal(3, POLARITY_ANY, 7);
    EXPECT_EQ(list.GetSignalPolarity(3), 0);
    EXPECT_EQ(list.GetSignalType(3), 7);
    list.RenameAll("Q", "R");
    EXPECT_STREQ(list.GetSignalName(2), "R");
    EXPECT_STREQ(list.GetSignalName(3), "R");
    // Type 0 likewise keeps the old type, so slot 5 is still of type 6 under its new name.
    list.RenameSignal(5, "new", 0, 0);
    EXPECT_STREQ(list.GetSignalName(5), "new");
    EXPECT_EQ(list.GetSignalType(5), 6);

    // A match in slot 0 answers 0: slot 0 holds no signal.
    IndexedSignalList zero(2);
    Signal s0("z", 1, 1);
    zero.SetSignal(0, &s0);
    EXPECT_EQ(zero.FindSignal("z", 0), 0);
    // The slot is cleared before s0 goes out of scope, since the list holds just its address.
    zero.ClearSignal(0);
    EXPECT_EQ(zero.GetEnd(), 0);
    for (Signal* s : owned) delete s;
}

TEST_F(SignalListTest, IndexedAddErrorsKeepTheOldSignal) {
    ASSERT_EQ(MESSAGE::OpenReportFile("/dev/null", 1), 1);
    IndexedSignalList list(3);
    Signal* first = list.AddSignal(1, "a", 1, 1);
    // A used slot is refused: the result is null and the old Signal stays. This and the next two
    // refused calls make up the three internal errors counted below.
    EXPECT_EQ(list.AddSignal(1, "b", 1, 1), nullptr);
    EXPECT_EQ(list.GetSignal(1), first);
    EXPECT_EQ(MESSAGE::ErrorCount(-1), 1);
    // A list of size 3 has slots 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(list.AddSignal(3, "c", 1, 1), nullptr);  // beyond the list
    Signal other("d", 1, 1);
    EXPECT_EQ(list.AddSignal(1, &other), 0);
    EXPECT_EQ(MESSAGE::GetInternalErrorCount(), 3);
    list.IncreaseSize(2);
    EXPECT_EQ(list.GetSize(), 5);
    // After growing from 3 to 5 the last slot is 4, which now takes the same Signal that slot 1
    // refused.
    EXPECT_EQ(list.AddSignal(4, &other), 1);
    EXPECT_EQ(list.GetEnd(), 5);
    delete first;
}

TEST_F(SignalListTest, LinkedListOrderRemovalAndOwnership) {
    LinkedSignalList list;
    list.AddSignal("a", 1, 5);
    list.AddSignal("B", 0, 6);
    list.AddSignal("b", 1, 0);
    std::string walk;
    // Passing null starts the walk at the head, and each node leads to the next until null.
    for (SignalNode* n = list.GetNextNode(nullptr); n; n = list.GetNextNode(n)) walk += list.GetNodeName(n);
    EXPECT_EQ(walk, "bBa");  // reverse order of adding
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.FindSignal("A")->GetType(), 5);

    // A type-0 entry matches every type; polarity 3 matches every polarity.
    SignalNode* node = list.RemoveLinkedSignal("B", 3, 9);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->signal->GetPolarity(), 1);
    EXPECT_EQ(node->signal->GetType(), 0);
    // A removed node belongs to the caller together with its Signal, and each has to be deleted.
    delete node->signal;
    delete node;
    EXPECT_EQ(list.RemoveLinkedSignal("b", 1, 9), nullptr);  // the remaining B is active low
    // Here the requested type is 0, which accepts the type 6 of the remaining entry, and polarity
    // 3 accepts its active-low 0.
    node = list.RemoveLinkedSignal("b", 3, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->signal->GetType(), 6);
    // Appending hands the node back to the list, so it must not be deleted here.
    list.AppendNode(node);  // back at the tail
    EXPECT_STREQ(list.GetNodeName(list.GetNextNode(list.GetNextNode(nullptr))), "B");
    EXPECT_EQ(list.GetCount(), 2);

    Signal shared("s", 1, 2);
    // A Signal on the stack, linked without being handed over. Its name can still be read after
    // the node is gone, so the deletion did not touch it.
    list.LinkSignal(&shared);
    EXPECT_EQ(list.DeleteLinkedSignal("S", 3, 0), 1);  // frees the node only
    EXPECT_STREQ(shared.GetName(), "s");
    EXPECT_EQ(list.DeleteLinkedSignal("S", 3, 0), 0);
    // Polarity 0 is a real value and is stored, while type 0 means keep, so the type remains 5.
    list.UpdateSignal(list.FindSignal("a"), 0, 0);
    EXPECT_EQ(list.FindSignal("a")->GetPolarity(), 0);
    EXPECT_EQ(list.FindSignal("a")->GetType(), 5);
    EXPECT_EQ(list.GetSignalName(nullptr), nullptr);
}

TEST_F(SignalListTest, DebugDumpsOnlyWhileTracing) {
    Temp_dir temp("pla_sig");
    std::string path = temp.file("report.rpt");
    ASSERT_EQ(MESSAGE::OpenReportFile(path.c_str(), 1), 1);
    IndexedSignalList list(3);
    Signal s("clk", 0, 1);
    list.SetSignal(2, &s);
    // Tracing is still off, so this call writes nothing. Of the two later calls only the one for
    // slot 2 writes, since slot 1 is empty.
    list.DbgShowSignal(2);
    MESSAGE::SetTraceLevel(1);
    list.DbgShowSignal(2);
    list.DbgShowSignal(1);
    // The file has to be closed before it is read, so that buffered text has reached it.
    MESSAGE::CloseReportFile();
    EXPECT_EQ(Read_file(path), "  Signal #: 2\n  Name: clk\n  Polarity: 0\n  Type: 1\n\n");
}

// A long list finds names through an index of their hashes. Two lists given
// the same random changes (Signals set, cleared, deleted before their slot is
// cleared, renamed through the list and behind its back; names differing in
// case) answer every search alike, one always walking, one always indexed.
TEST_F(SignalListTest, IndexedSearchesAgreeWithTheWalk) {
    // A fixed seed gives the same sequence of changes on each run, so a failing step can be
    // repeated.
    std::mt19937 rng(99);
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const names[] = {"a", "A", "b1", "B1", "clk", "CLK", "q_0", "Q_0", "x"};
    auto name = [&]() { return names[draw(9)]; };
    // The length from which a list uses its index: INT_MAX is out of reach, so side 0 walks, and 0
    // makes side 1 use the index at any length.
    const int from[] = {INT_MAX, 0};
    IndexedSignalList indexed[2] = {IndexedSignalList(12), IndexedSignalList(12)};
    LinkedSignalList linked[2];
    auto walkOrder = [](LinkedSignalList& l) {
        std::string order;
        for (SignalNode* n = l.GetNextNode(nullptr); n; n = l.GetNextNode(n))
            order += std::string(n->signal->GetName()) + "/" + std::to_string(n->signal->GetType()) + " ";
        return order;
    };
    for (int step = 0; step < 3000; ++step) {
        // Everything random is drawn once per step, before the loop over the two sides. A draw
        // inside that loop would give them different changes. Polarity is 3 in about half the
        // steps and otherwise 0 or 1.
        int op = draw(12), slot = draw(indexed[0].GetSize()), type = draw(4), polarity = draw(2) ? 3 : draw(2);
        const char* n1 = name();
        const char* n2 = name();
        int term[] = {3, slot, -draw(12), draw(12)};
        int start = draw(12);
        bool append = draw(2);
        int answers[2][5];
        std::vector<int> all[2];
        std::string order[2];
        for (int v = 0; v < 2; ++v) {
            // The threshold is one global setting, so it must be switched before either side does
            // anything in this step.
            Lookup().nameIndexFrom = from[v];
            IndexedSignalList& list = indexed[v];
            LinkedSignalList& named = linked[v];
            if (op == 0) {
                delete list.GetSignal(slot);  // the slot keeps a deleted Signal until it is cleared
                list.ClearSignal(slot);
            } else if (op == 1) {
                // Only an empty slot is filled, because replacing a Signal here would leave the
                // old one without an owner.
                if (!list.GetSignal(slot)) list.SetSignal(slot, new Signal(n1, 1, type));
            } else if (op == 2) {
                list.RenameSignal(slot, n1, 3, 0);
            } else if (op == 3 && list.GetSignal(slot)) {
                // The list is not told about this, so an index built earlier holds the hash of the
                // old name and the search must still answer by the new one.
                list.GetSignal(slot)->SetName(n1);  // behind the list's back
            } else if (op == 4) {
                list.RenameAll(n1, n2);
            } else if (op == 5 && step % 50 == 0) {
                // At most 60 of the 3000 steps can get here, which keeps the lists short enough
                // for names to collide often.
                list.IncreaseSize(1);
            } else if (op == 6) {
                named.AddSignal(n1, polarity, type);
            } else if (op == 7) {
                SignalNode* node = named.RemoveLinkedSignal(n1, polarity, type);
                // The removed node either returns at the tail, which changes the order of equal
                // names, or is freed with its Signal.
                if (node && append) {
                    named.AppendNode(node);
                } else if (node) {
                    delete node->signal;
                    delete node;
                }
            } else if (op == 8 && named.FindSignal(n1)) {
                named.FindSignal(n1)->SetName(n2);
            }
            // The searches run after each step, including those whose op changes nothing, so an
            // index is also queried again while it is unchanged.
            answers[v][0] = list.FindSignal(n2, type);
            answers[v][1] = list.FindSignalInTypeRange(n2, 1, type);
            answers[v][2] = list.FindSignalInTerm(n2, term, polarity, start);
            answers[v][3] = named.FindSignal(n2) ? named.FindSignal(n2)->GetType() : -1;
            answers[v][4] = named.GetCount();
            all[v] = list.FindAllSignals(n2, 1, 10);
            order[v] = walkOrder(named);
        }
        for (int k = 0; k < 5; ++k) ASSERT_EQ(answers[1][k], answers[0][k]) << "step " << step << " answer " << k;
        ASSERT_EQ(all[1], all[0]) << "step " << step;
        // The full walk order is compared too, since equal answers could hide nodes that were
        // linked differently.
        ASSERT_EQ(order[1], order[0]) << "step " << step;
    }
    for (IndexedSignalList& list : indexed)
        for (int i = 0; i < list.GetSize(); ++i) delete list.GetSignal(i);
    // The threshold outlives this test, so it is put back for those that follow.
    ResetLookupSizes();
}

TEST(StrListTest, CursorFindAndRemove) {
    STR_LIST list;
    EXPECT_EQ(list.GetNext(), nullptr);
    list.AddString("one");
    list.AddString("Two");
    list.AddString("three");
    // Puts the cursor back to the start, so that the walk below begins with the first string.
    list.ResetStringListPtr();
    std::string all;
    while (const char* t = list.GetNext()) all += t;
    EXPECT_EQ(all, "oneTwothree");
    EXPECT_EQ(list.GetNext(), nullptr);  // stays at the end
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_STREQ(list.GetString(0), "");
    // Strings are numbered from 1, and asking for number 2 also moves the cursor there, so a
    // lookup by number disturbs a walk in progress.
    EXPECT_STREQ(list.GetString(2), "Two");
    EXPECT_STREQ(list.GetNext(), "Two");  // the cursor was left on it
    EXPECT_EQ(list.GetString(4), nullptr);
    EXPECT_NE(list.FindString("two"), nullptr);
    EXPECT_EQ(list.FindString("four"), nullptr);

    // The node is unlinked, not freed, so the caller deletes it. The match ignores case.
    StrNode* tail = list.RemoveString("THREE");
    ASSERT_NE(tail, nullptr);
    delete tail;
    // Adding right after the last node was removed shows that the list now ends at Two. A stale
    // tail pointer would link the new string to freed memory.
    list.AddString("four");  // the tail was kept right
    // Removing the first node must move the head on to Two, which the walk after the reset
    // confirms.
    StrNode* head = list.RemoveString("one");
    delete head;
    list.ResetStringListPtr();
    all.clear();
    while (const char* t = list.GetNext()) all += t;
    EXPECT_EQ(all, "Twofour");
    EXPECT_EQ(list.RemoveString("one"), nullptr);
}

}  // namespace
