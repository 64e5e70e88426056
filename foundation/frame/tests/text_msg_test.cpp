// The message registry and the reader of the message file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "tests/support/test_support.h"

static Text_msg M1("E9001", "first %s");
static Text_msg M2("E9002");
static Text_msg M3("W9003", "count %d of %s");
static Text_msg M4("E9004", "never in the file");
static Text_msg M5("E9005");
static Text_msg M6("E9006", "resolved early %d");
static Text_msg M7("N9007", "long");
static Text_msg M8("E9008", "crlf");
static Text_msg Dup("E9001", "second record of a code");
static Text_msg Nodigit("Exyz");

namespace {

class TextMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        Forget_text_msgs();
        Warning_count = Error_count = 0;
        Warning_limit = Error_limit = 0;
        Set_program_name(nullptr);
        Set_source_name(nullptr);
    }
    void write(const std::string& text) { Write_file("case.msg", text); }
};

}  // namespace

TEST_F(TextMsgTest, CodesGiveNumbers) {
    EXPECT_EQ(M1.number(), 9001);
    EXPECT_EQ(M3.number(), 9003);
    EXPECT_EQ(Nodigit.number(), -1);
    EXPECT_EQ(Find_text_msg("E9001"), &M1);
    EXPECT_TRUE(M1.registered());
    EXPECT_FALSE(Dup.registered());
    EXPECT_EQ(Find_text_msg("E0"), nullptr);
}

TEST_F(TextMsgTest, ReadsTextsAndWarnsAboutBadLines) {
    // M6 is resolved before the file is read: it uses its default text until
    // then, and the file's text afterwards.
    EXPECT_STREQ(M6.resolve("resolved early %d").text(), "resolved early %d");
    std::string long_text(300, 'y');
    write(
        "// comment line E9002 : not this\n"
        "E9001 : file %s\n"
        "E9002 :plain\n"
        "W9003 :%d files in %s\n"
        "E9005: attached colon\n"
        "E9002 :again\n"
        "E9999 :nobody registers this\n"
        "E9006 :early %d now\n"
        "N9007 :" +
        long_text +
        "\n"
        "E9008 :with cr\r\n"
        "\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Read_text_msgs("case.msg"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Warning: Read_text_msgs:  Missing ':' in message E9005:.\n"
              "Warning: Read_text_msgs:  2 versions of msg. E9002.\n");
    EXPECT_EQ(Warning_count, 2);

    EXPECT_TRUE(M1.pending());
    EXPECT_STREQ(M1.resolve("first %s").text(), " file %s");  // blanks after the colon belong to the text
    EXPECT_STREQ(M2.resolve(nullptr).text(), "plain");        // the first occurrence counts
    EXPECT_STREQ(M3.resolve("count %d of %s").text(), "%d files in %s");
    EXPECT_STREQ(M6.text(), "early %d now");
    EXPECT_EQ(M7.resolve("long").text(), long_text);  // any length is read whole
    EXPECT_STREQ(M8.resolve("crlf").text(), "with cr");
    EXPECT_FALSE(M5.found());
    EXPECT_STREQ(Dup.resolve("second record of a code").text(), "second record of a code");
    EXPECT_STREQ(M5.resolve(nullptr).text(), nullptr);

    testing::internal::CaptureStdout();
    Check_text_msgs();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: Check_text_msgs:  Message 'E9004' not read.\n"), std::string::npos);
    EXPECT_NE(out.find("Warning: Check_text_msgs:  Message 'E9005' not read.\n"), std::string::npos);
    EXPECT_EQ(out.find("'E9001'"), std::string::npos);
    EXPECT_EQ(out.find("'N9007'"), std::string::npos);
}

TEST_F(TextMsgTest, FileTextWithOtherConversionsIsNotUsed) {
    static Text_msg a("E9101", "name %s line %d");
    static Text_msg b("E9102", "no arguments");
    static Text_msg c("E9103");
    static Text_msg d("E9104", "value %ld");
    write(
        "E9101 :%d then %s\n"
        "E9102 :now %s crashes\n"
        "E9103 :%s without a text of record\n"
        "E9104 :value %5ld, fine\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(Read_text_msgs("case.msg"), 1);
    EXPECT_STREQ(a.resolve("name %s line %d").text(), "name %s line %d");
    EXPECT_STREQ(b.resolve("no arguments").text(), "no arguments");
    EXPECT_STREQ(c.resolve(nullptr).text(), nullptr);
    EXPECT_STREQ(d.resolve("value %ld").text(), "value %5ld, fine");
    // Reported with the default text: nothing is read from a wrong argument.
    Error_at(0, 0, b, "no arguments");
    // A code with no text prints its prefix and code only.
    Error_at(0, 0, c, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(E9102) no arguments\n(E9103) \n");
}

TEST_F(TextMsgTest, MissingFile) { EXPECT_EQ(Read_text_msgs("no_such_file.msg"), 0); }

// In a run's first reading of the file, the warnings' own prefix (E62) is a
// text of the file not yet loaded: reporting a damaged line loads it from
// the file, which must not move the reading of the rest. A process of its
// own ("threadsafe" runs the test again from the start), as a program's
// run is.
TEST(TextMsgFirstRun, EachDamagedLineWarnsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Write_file("first.msg",
               "E62 :Warning: \n"
               "E9001 :one %s\n"
               "E9001 :again %s\n"
               "a line without its colon\n"
               "E9002 :after them\n");
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            Read_text_msgs("first.msg");
            std::string said = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "%d warnings: %sE9001 %s, E9002 %s\n", Warning_count, said.c_str(),
                         M1.resolve("first %s").text(), M2.resolve(nullptr).text());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^2 warnings: Warning: Read_text_msgs:  2 versions of msg. E9001.\n"
        "Warning: Read_text_msgs:  Missing ':' in message a.\n"
        "E9001 one %s, E9002 after them\n$");
}

TEST(MsgConversions, Table) {
    struct Case {
        const char *text, *reference;
        int match;
    } cases[] = {
        {"a %s b %d", "%s:%d", 1}, {"%5.2f %%", "%g", 1}, {"%-10s|%x", "%s %u", 1}, {"%*d", "%d %d", 1},
        {"%d", "%ld", 0},          {"%s", "%d", 0},       {"%s %s", "%s", 0},       {"", "", 1},
        {"100%% sure", "", 1},     {"%n", "%n", 0},       {"%1$s", "%s", 0},        {"trailing %", "", 0},
        {"%lld", "%lld", 1},       {"%hd", "%d", 1},      {"%c", "%d", 1},          {"%p", "%p", 1},
        {"%p", "%s", 0},           {"%ls", "%s", 0},      {"%lc", "%d", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Msg_conversions_match(c.text, c.reference), c.match) << c.text << " / " << c.reference;
}

TEST(StripCarriageReturn, RemovesOne) {
    char a[] = "abc\r";
    EXPECT_EQ(Strip_carriage_return(a), 4);
    EXPECT_STREQ(a, "abc");
    char b[] = "abc";
    EXPECT_EQ(Strip_carriage_return(b), 3);
    EXPECT_STREQ(b, "abc");
}
