// data/vhdl.msg holds a fitting text for every message code of the design model.
#include <gtest/gtest.h>

#include "design/design_classes.h"
#include "foundation/frame/tests/msg_file_check.h"

TEST(DesignMessageFile, EveryRegisteredCodeHasAFittingText) {
    Register_design_classes();
    for (const char* code : {"E9",   "E35",  "E43",  "E44",  "E93",  "E102", "E152", "E13", "W45", "E66", "E77",  "E80",
                             "E103", "E127", "E128", "E130", "E147", "E148", "E167", "E12", "E33", "E52", "E1812"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}
