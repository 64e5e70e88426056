// Tree nodes: reference counts, positions, node lists, messages at a node
// with the call trace, and the persistent form of both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "design/node_messages.h"
#include "design/source_position.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/report.h"
#include "foundation/store/error_list.h"
#include "foundation/store/source_names.h"

namespace {

// Counts its own destruction.
int destroyed = 0;
// A freed node can no longer be inspected, so the destructor's counter is how a test sees that a
// release really destroyed it. The counter is shared by the tests, so those that read it set it to
// 0 first.
class Probe : public Tree_node {
public:
    ~Probe() override { ++destroyed; }
};

// A new node starts with a count of 1, the reference of whoever created it. release() returns the
// node while references remain and null once it has destroyed it, so here the count goes 1, 2, 1
// and then the node is gone.
TEST(TreeNode, ReleaseDestroysWithTheLastReference) {
    destroyed = 0;
    Probe* p = new Probe;
    EXPECT_EQ(p->use_count, 1);
    p->acquire();
    EXPECT_EQ(p->release(), p);
    EXPECT_EQ(p->use_count, 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p->release(), nullptr);
    EXPECT_EQ(destroyed, 1);
}

// Replace_node_ref puts its first argument into the slot and releases what the slot held. The new
// node's reference passes to the slot without a further acquire: "other" starts at 1, and
// replacing it by null is enough to destroy it.
TEST(TreeNode, ReplaceNodeRefReleasesOnlyAnotherNode) {
    destroyed = 0;
    Tree_node* slot = new Probe;
    Tree_node* same = slot;
    // The slot already holds this very node with a count of 1. Releasing it here would free the
    // node that the slot goes on pointing to, so an equal node has to leave the count alone.
    EXPECT_EQ(Replace_node_ref(same, slot), same);
    EXPECT_EQ(slot->use_count, 1);
    EXPECT_EQ(destroyed, 0);
    Tree_node* other = new Probe;
    Replace_node_ref(other, slot);
    EXPECT_EQ(slot, other);
    EXPECT_EQ(destroyed, 1);
    Replace_node_ref(static_cast<Tree_node*>(nullptr), slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyed, 2);
}

// A count at the top of its range never moves again, so no holder can free
// the node while others still use it.
TEST(TreeNode, FullUseCountIsSticky) {
    destroyed = 0;
    Probe* p = new Probe;
    // Starting one below the limit, the first acquire reaches it and the second must not step past
    // it, where the count would wrap round.
    p->use_count = Tree_node::Sticky_count - 1;
    p->acquire();
    p->acquire();
    EXPECT_EQ(p->use_count, Tree_node::Sticky_count);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p->release(), p);
    EXPECT_EQ(p->use_count, Tree_node::Sticky_count);
    EXPECT_EQ(destroyed, 0);
    // At the limit no release can free the probe, so the test sets the count back by hand to let
    // the last release destroy it.
    p->use_count = 1;
    p->release();
}

TEST(TreeNode, PositionsComeFromTheCurrentPositionOrAnotherNode) {
    Reset_design_sources();
    Source_names names("ZYRA_UNSET_ANCHOR");
    names.add("a.vhd");
    names.add("b.vhd");
    Tree_node plain;
    EXPECT_EQ(plain.line, 0);
    EXPECT_EQ(plain.column, 0);
    EXPECT_EQ(plain.file_number, 0);
    The_design_sources().names = &names;  // current file: b.vhd
    Tree_node here;
    // File numbers count from 0 in the order the names were added, so the last added name, b.vhd,
    // is number 1.
    EXPECT_EQ(here.file_number, 1);
    here.line = 12;
    here.column = 3;
    Tree_node copy(&here);
    EXPECT_EQ(copy.line, 12);
    EXPECT_EQ(copy.column, 3);
    EXPECT_EQ(copy.file_number, 1);
    copy.use_count = 4;
    // Without another node to copy from, the position comes from the current one, whose line is
    // still 0. set_position touches the position alone: the count of 4 must survive, as it belongs
    // to the node's holders.
    copy.set_position(nullptr);
    EXPECT_EQ(copy.line, 0);
    EXPECT_EQ(copy.use_count, 4);
    // The shared sources still point to the local names table, so they are reset before that table
    // goes out of scope.
    Reset_design_sources();
}

TEST(TreeNodeList, SharesNodesAndReleasesThem) {
    destroyed = 0;
    Probe* p = new Probe;
    Tree_node_list* list = new Tree_node_list;
    // append takes over the reference that new gave, without adding one. The count then runs 1, 2
    // with the test's own acquire, and 3 when the copied list acquires the nodes it shares.
    list->append(p);
    p->acquire();  // the test's own reference
    Tree_node_list* copy = new Tree_node_list(list);
    EXPECT_EQ(p->use_count, 3);
    EXPECT_EQ(copy->nth(0), p);
    list->release();
    EXPECT_EQ(p->use_count, 2);
    copy->release();
    EXPECT_EQ(p->use_count, 1);
    EXPECT_EQ(destroyed, 0);
    p->release();
    EXPECT_EQ(destroyed, 1);
}

// The second argument of dump is the indentation in tabs; a negative one puts the nodes on a
// single line, separated by commas. An empty list writes nothing at all, not even a newline.
TEST(TreeNodeList, DumpsOneNodePerLineOrAllOnOneLine) {
    Design_world w;
    Tree_node_list list;
    std::ostringstream empty;
    list.dump(empty, 0);
    EXPECT_EQ(empty.str(), "");
    list.append(Ref(w.a));
    list.append(Chr('1'));
    std::ostringstream lines, one_line;
    list.dump(lines, 1);
    list.dump(one_line, -1);
    EXPECT_EQ(lines.str(), "\ta\n\t'1'\n");
    EXPECT_EQ(one_line.str(), "a, '1'");
    // The size of a list includes the nodes it refers to, not just its own record.
    EXPECT_EQ(list.memory_size(),
              Tree_node_list::class_record.size + list.nth(0)->memory_size() + list.nth(1)->memory_size() + 16);
}

TEST(ExprNode, ToTextCutsAndDropsOneNewline) {
    Design_world w;
    Expr_node* e = Bin(Op_and, Ref(w.a), Ref(w.b));
    char buffer[100];
    EXPECT_STREQ(e->to_text(buffer, sizeof buffer), "(a AND b)");
    // The full text has nine characters. A buffer of six keeps the first five, since the last byte
    // is needed for the terminating null.
    char small[6];
    EXPECT_STREQ(e->to_text(small, sizeof small), "(a AN");
    e->release();
}

// ---- messages at a node ----

struct Message_fixture : testing::Test {
    // The file numbers used by the tests follow the order of the add calls in SetUp: top.vhd is 0,
    // pkg.vhd 1 and sub.vhd 2, which is also the current file.
    Source_names names{"ZYRA_UNSET_ANCHOR"};
    void SetUp() override {
        Reset_design_sources();
        Reset_call_trace();
        names.add("top.vhd");
        names.add("pkg.vhd");
        names.add("sub.vhd");
        The_design_sources().names = &names;
        // Messages at a node print another file's name for a moment. This value lets the tests
        // check that the previous source name is back afterwards.
        Set_source_name("design");
        Error_count = 0;
        Error_limit = 0;
    }
    // The names member is destroyed after TearDown, so the shared sources must let go of it here.
    // The counters and the source name are global too and would otherwise carry over into later
    // tests.
    void TearDown() override {
        Reset_call_trace();
        Reset_design_sources();
        Set_source_name(nullptr);
        Error_count = 0;
        Error_limit = 10;
    }
};

Text_msg Test_E9001("E9001", "Something is wrong with '%s'.");

// The node's file number 2 selects sub.vhd. The same message object prints as E9001 through
// error() and W9001 through warning(), and only the error raises Error_count. The warning has no
// node and the current position is still 0, so no line and column appear.
TEST_F(Message_fixture, ErrorNamesTheNodesFileAndPosition) {
    Tree_node node;
    node.file_number = 2;
    node.line = 40;
    node.column = 7;
    testing::internal::CaptureStdout();
    Tree_node::error(&node, Test_E9001, "Something is wrong with '%s'.", "x");
    Tree_node::warning(nullptr, Test_E9001, "Something is wrong with '%s'.", "y");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "sub.vhd (line 40, col 7):  (E9001) Something is wrong with 'x'.\n"
              "top.vhd:  Warning: (W9001) Something is wrong with 'y'.\n");
    EXPECT_STREQ(Source_name(), "design");
    EXPECT_EQ(Error_count, 1);
}

// The current file is sub.vhd, yet a message without a node names file 0, top.vhd. Only the line
// and column come from the shared sources.
TEST_F(Message_fixture, NullNodeUsesFileZeroAndTheCurrentPosition) {
    The_design_sources().line = 5;
    The_design_sources().column = 2;
    testing::internal::CaptureStdout();
    Tree_node::error(nullptr, Test_E9001, "Something is wrong with '%s'.", "z");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "top.vhd (line 5, col 2):  (E9001) Something is wrong with 'z'.\n");
}

TEST_F(Message_fixture, CallTraceListsInnermostFirst) {
    Design_world w;
    Vsymbol* g_fn = New_symbol("g", Kind_function);
    Function_call* f_call = Call(w.f);
    // New nodes take the current file, number 2, so both calls get their own file and position to
    // make the trace lines distinguishable.
    f_call->file_number = 0;
    f_call->line = 10;
    f_call->column = 3;
    Function_call* g_call = Call(g_fn);
    g_call->file_number = 1;
    g_call->line = 20;
    g_call->column = 9;
    // The trace holds a reference of its own to each pushed call, next to the one the test keeps.
    Call_trace_push(f_call);
    Call_trace_push(g_call);
    EXPECT_EQ(Innermost_function_call(), g_call);
    Tree_node node;
    EXPECT_EQ(node.file_number, 2);  // the table's current file
    node.file_number = 0;
    node.line = 1;
    testing::internal::CaptureStdout();
    Tree_node::error(&node, Test_E9001, "Something is wrong with '%s'.", "q");
    // Popping removes g, the innermost call, so the second message lists f alone. The positions in
    // the trace are those of the calls, not of the functions' declarations.
    Call_trace_pop();
    Tree_node::error(&node, Test_E9001, "Something is wrong with '%s'.", "r");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "top.vhd (line 1, col 0):  (E9001) Something is wrong with 'q'.\n"
              "\tFunction 'g' called from pkg.vhd (line 20, col 9)\n"
              "\tFunction 'f' called from top.vhd (line 10, col 3)\n"
              "top.vhd (line 1, col 0):  (E9001) Something is wrong with 'r'.\n"
              "\tFunction 'f' called from top.vhd (line 10, col 3)\n");
    EXPECT_EQ(g_call->release(), nullptr);  // the trace gave its reference back
    // f_call is still on the trace. Resetting it first gives that reference back, so the test's
    // release is the last one and returns null.
    Reset_call_trace();
    EXPECT_EQ(f_call->release(), nullptr);
    delete g_fn;
}

TEST_F(Message_fixture, PendingErrorLogAtANode) {
    Error_mgr holder;
    holder.set_error(nullptr, Test_E9001, "Something is wrong with '%s'.", "log");
    Tree_node node;
    node.file_number = 1;
    node.line = 8;
    testing::internal::CaptureStdout();
    Tree_node::report_error_log(&node, &holder);
    Tree_node::report_error_log(&node, &holder);  // taken: nothing more
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "pkg.vhd (line 8, col 0):  (E9001) Something is wrong with 'log'.\n");
    EXPECT_STREQ(Source_name(), "design");
}

TEST(TreeNodeDeath, FatalAtANodeEndsTheRun) {
    // The statement runs in a child process, so the changed source name does not reach other
    // tests. The pattern is matched against standard error, hence the dup2 that sends standard
    // output there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Tree_node node;
            node.line = 3;
            Set_source_name("x.vhd");
            Tree_node::fatal(&node, Test_E9001, "Something is wrong with '%s'.", "w");
        },
        testing::ExitedWithCode(255), "x.vhd \\(line 3, col 0\\):  Abort:  \\(E9001\\) Something is wrong with 'w'.");
}

// ---- persistent form ----

TEST(TreeNodePersistence, PositionsAndCountsRoundTripWithTheFileOffset) {
    Reset_design_sources();
    std::string path = Temp_name("nodes.vif");
    Tree_node_list* list = new Tree_node_list;
    Tree_node* n = new Tree_node;
    n->line = 300;
    n->column = 200;
    n->file_number = 3;
    // Each append hands one reference to the list, so two appends of the same node need two
    // references.
    n->acquire();
    list->append(n);
    list->append(n);  // the list holds it twice: count 2 (the test's reference went to the list)
    Write_root(list, path);
    // Reading adds the offset to the stored file numbers: 3 becomes 8. The reset after the read
    // keeps the offset from shifting what later tests load.
    The_design_sources().file_offset = 5;
    Tree_node_list* back = Cast_to<Tree_node_list>(Read_root(path));
    Reset_design_sources();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->length(), 2);
    Tree_node* m = back->nth(0);
    // The node is written once and referred to the second time, so both places give the same
    // object, and its count is 2 as before.
    EXPECT_EQ(back->nth(1), m);
    EXPECT_EQ(m->line, 300);
    EXPECT_EQ(m->column, 200);
    EXPECT_EQ(m->file_number, 8);
    EXPECT_EQ(m->use_count, 2);
    EXPECT_EQ(back->use_count, 1);
    back->release();
    list->release();
}

// The line, column, file number and use count, in that order after the class
// and object numbers; then the embedded list with its terminator.
TEST(TreeNodePersistence, WriterBytes) {
    std::string path = Temp_name("bytes.vif");
    Tree_node_list* list = new Tree_node_list;
    // Values from 0x40 on do not fit the one-byte form of a short, so 0x41 is written as 0x40
    // 0x41. The column 0x99 is larger still but takes a single byte, as the byte checks below
    // show.
    list->line = 0x41;  // two bytes as a short
    list->column = 0x99;
    list->file_number = 2;
    Write_root(list, path);
    list->release();
    std::vector<uint8_t> b = Read_bytes(path);
    size_t got = b.size();
    std::string name = "Tree_node_list";
    // The checks below index the bytes without testing the end, so a file that is too short must
    // stop the test here.
    ASSERT_GT(got, name.size() + 20);
    size_t i = 0;
    EXPECT_EQ(b[i++], 0x01);
    EXPECT_EQ(b[i++], 0x05);
    // The string is built up to the null byte that ends the stored name; the step after it skips
    // the 14 letters and that null.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[i])), name);
    i += name.size() + 1;
    int cn = Tree_node_list::class_record.class_number;
    // Class numbers are given at run time. Below 0x40 the number takes one byte, which the fixed
    // offsets that follow rely on.
    ASSERT_LT(cn, 0x40);
    EXPECT_EQ(b[i++], cn);
    EXPECT_EQ(b[i++], 0x01);  // object 1
    EXPECT_EQ(b[i++], 0x40);  // line 0x41
    EXPECT_EQ(b[i++], 0x41);
    EXPECT_EQ(b[i++], 0x99);  // column
    EXPECT_EQ(b[i++], 0x02);  // file number
    EXPECT_EQ(b[i++], 0x01);  // use count
    EXPECT_EQ(b[i++], 0x01);  // the embedded Object_list: new class
    EXPECT_EQ(b[i++], 0x05);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[i])), "Object_list");
    // The 11 letters of the name and its null byte.
    i += 12;
    // Its class number (one byte below 0x40, else two) and object number.
    i += (Object_list::class_record.class_number < 0x40 ? 1 : 2) + 1;
    EXPECT_EQ(b[i++], 0x04);  // no elements: the terminator
    EXPECT_EQ(b[i++], 0x1A);  // end of group
}

}  // namespace
