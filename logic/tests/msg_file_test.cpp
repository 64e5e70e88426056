// data/vhdl.msg holds a fitting text for every message code of the logic.
#include <gtest/gtest.h>

#include "logic/logic_messages.h"
#include "tests/support/msg_file_check.h"

TEST(LogicMessageFile, EveryCodeHasAFittingText) {
    ASSERT_NE(Logic_E701.code(), nullptr);
    for (const char* code : {"E701", "W1715"}) EXPECT_NE(Find_text_msg(code), nullptr) << code;
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}
