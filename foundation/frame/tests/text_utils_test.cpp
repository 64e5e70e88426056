// Text and integer helpers.
#include <gtest/gtest.h>

#include <string>

#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"

// Checks the formatting, scanning and bit helpers by direct calls on small values. Results of
// Format_text share one buffer, while those of Format_copy and Copy_text_n belong to the caller
// and are released with Safe_free.
TEST(TextUtils, Formatting) {
    char* a = Format_text("%s-%d", "x", 5);
    EXPECT_STREQ(a, "x-5");
    // The static buffer is reused; an argument may come from it.
    char* b = Format_text("[%s]", a);
    EXPECT_STREQ(b, "[x-5]");
    std::string big(1500, 'q');
    EXPECT_EQ(std::string(Format_text("%s!", big.c_str())), big + "!");
    char* c = Format_copy("%03d", 7);
    EXPECT_STREQ(c, "007");
    Safe_free(c);
    EXPECT_EQ(Safe_strdup(nullptr), nullptr);
    char* d = Copy_text_n("abcdef", 3);
    EXPECT_STREQ(d, "abc");
    Safe_free(d);
    d = Copy_text_n("ab", 5);
    EXPECT_STREQ(d, "ab");
    Safe_free(d);
}

TEST(TextUtils, CaseAndWords) {
    char buf[32];
    EXPECT_STREQ(Copy_to_lower("AbC_9", buf), "abc_9");
    EXPECT_STREQ(Copy_to_upper("AbC_9", buf), "ABC_9");
    const char* t = "  \tword rest";
    EXPECT_STREQ(Skip_blanks(t), "word rest");
    EXPECT_STREQ(Skip_word(Skip_blanks(t)), " rest");
    EXPECT_STREQ(Skip_word("end"), "");
    long v = -1;
    // Parsing stops at the first character outside the number; "pin" has no number, so the pointer
    // stays put and the value becomes 0.
    EXPECT_STREQ(Parse_number("42:pin", &v), ":pin");
    EXPECT_EQ(v, 42);
    EXPECT_STREQ(Parse_number(" -7x", &v), "x");
    EXPECT_EQ(v, -7);
    EXPECT_STREQ(Parse_number("pin", &v), "pin");
    EXPECT_EQ(v, 0);
}

TEST(TextUtils, Bits) {
    // Highest_bit answers from bits 0 to 30: 0x80000000 gives 0, just as zero does. Exact_log2
    // gives -1 for values that are no power of two, such as 3.
    struct Case {
        long x;
        int highest, log2;
    } cases[] = {
        {0, 0, -1},
        {1, 0, 0},
        {2, 1, 1},
        {3, 1, -1},
        {64, 6, 6},
        {0x40000000L, 30, 30},
        {0x7FFFFFFFL, 30, -1},
        {-1, 30, -1},
        {-8, 30, -1},
        {0x80000000L, 0, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Highest_bit(c.x), c.highest) << c.x;
        EXPECT_EQ(Exact_log2(c.x), c.log2) << c.x;
    }
}
