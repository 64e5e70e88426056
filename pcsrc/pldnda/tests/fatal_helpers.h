// Fatal messages in death tests: the run's console text goes to the
// standard output, so the child sends it to the error stream, where the
// death test reads it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#define EXPECT_FATAL(statement, pattern)                                      \
    EXPECT_EXIT(                                                              \
        {                                                                     \
            dup2(STDERR_FILENO, STDOUT_FILENO);                               \
            statement;                                                        \
        },                                                                    \
        testing::ExitedWithCode(255), pattern)
