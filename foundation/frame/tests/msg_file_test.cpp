// data/vhdl.msg holds a fitting text for every message code of the frame.
#include <gtest/gtest.h>

#include "foundation/frame/report.h"
#include "tests/support/msg_file_check.h"

TEST(MessageFile, EveryRegisteredCodeHasAFittingText) {
    std::vector<std::string> problems = Msg_file_problems(Msg_file_path());
    for (const std::string& p : problems) ADD_FAILURE() << p;
    EXPECT_GT(Msg_file_texts(Msg_file_path()).size(), 10u);
}

TEST(MessageFile, ReadsWithoutWarnings) {
    Warning_count = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(Read_text_msgs(Msg_file_path().c_str()), 1);
    Check_text_msgs();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Warning_count, 0);
}
