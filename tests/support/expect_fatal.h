// A fatal message of the run: status 255 and the text (the console text goes
// to the standard output, which the death test sends to its error stream).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#define EXPECT_FATAL(statement, regex) \
    EXPECT_EXIT(                       \
        {                              \
            dup2(2, 1);                \
            statement;                 \
        },                             \
        testing::ExitedWithCode(255), regex)
