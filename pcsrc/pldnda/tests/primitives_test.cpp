// Qualifiers and the primitive cell type table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pcsrc/pldnda/primitives.h"
#include "tests/support/expect_fatal.h"

namespace {

// Builds the expected mask from blank-separated names: a name's position in the table is its bit
// number. "q c d" gives bits 3, 12 and 17, so 8 + 4096 + 131072 = 135176. Bit 0 has no name and is
// never set, an empty string gives 0, and a word outside the table adds nothing.
int Mask_of(const std::string& names) {
    static const char* const table[] = {nullptr, "qi", "pin", "q", "cmo", "cmi", "d.x1", "d.x2", "x1",
                                        "x2",    "ci", "lh",  "c", "ap",  "ar",  "sp",   "sr",   "d",
                                        "j",     "k",  "s",   "t", "r",   "oe",  "di",   "api",  "ari"};
    std::stringstream ss(names);
    std::string w;
    int mask = 0;
    while (ss >> w)
        for (int q = 1; q <= 26; ++q)
            if (w == table[q]) mask |= 1 << q;
    return mask;
}

// The table as names: required qualifiers, then those allowed besides.
struct Type_row {
    const char* name;
    const char* required;
    const char* also_allowed;
    int flags;
};
// Row i describes type number i + 1, because type 0 has no row. The order therefore has to follow
// the numbering of Primitive_types.
const Type_row Type_rows[] = {
    {"DLTCH", "q c d", "qi pin lh ap ar sp sr oe", 1},
    {"DFF", "q c d", "pin ap ar sp sr", 1},
    {"XDFF", "q d.x1 d.x2 c", "pin ap ar sp sr oe", 1},
    {"JKFF", "q c j k", "qi pin ap ar sp sr oe", 1},
    {"BUF", "cmo cmi", "", 0},
    {"BUFOE", "pin cmo cmi oe", "", 0},
    {"SRL", "q s r", "", 1},
    {"SRFF", "q c s r", "pin ap sp sr", 1},
    {"DSRFF", "q c d", "pin ap ar oe", 1},
    {"TFF", "q c t", "pin ap ar sp sr oe", 1},
    {"MC_77Q65", "qi pin q c d", "cmo ar sp sr oe", 0},
    {"MC_871", "cmo cmi c d t", "qi pin q ar oe", 0},
    {"BR_885", "q c d", "sp sr", 0},
    {"IOMC_885", "qi q d.x1 d.x2 c oe", "pin cmo sp sr", 0},
    {"IR_885", "qi ci di", "api ari", 0},
    {"MC_895", "pin q cmo cmi c", "qi d.x1 d.x2 x1 x2 lh ap ar oe", 0},
    {"MC_888", "q cmo cmi c", "pin ar oe", 0},
    {"BR_880", "q cmo cmi c d", "sp sr", 0},
    {"MC_880", "q cmo cmi c", "qi pin d.x1 d.x2 x1 x2 sp sr oe", 0},
    {"IR_880", "qi cmo cmi ci di", "", 0},
    {"IDFF", "qi ci di", "", 1},
    {"XBUF", "cmo x1 x2", "", 1},
    {"OEBUF", "cmo cmi oe", "", 1},
    {"DSRLCH", "q lh ap ar d", "", 1},
    {"TSRFF", "q lh c ar t", "", 1},
};

TEST(Primitives, TableMasksAgreeWithTheirQualifierNames) {
    Init_primitive_types();
    EXPECT_STREQ(Primitive_types[0].name, "NONE");
    // Type 0 demands all bits and allows none, so no mask can fit it; it stands for "no type".
    EXPECT_EQ(Primitive_types[0].required, static_cast<int32_t>(0xFFFFFFFF));
    EXPECT_EQ(Primitive_types[0].allowed, 0);
    for (int t = 1; t < Primitive_type_count; ++t) {
        const Type_row& row = Type_rows[t - 1];
        SCOPED_TRACE(row.name);
        const Primitive_type& e = Primitive_types[t];
        EXPECT_STREQ(e.name, row.name);
        EXPECT_EQ(e.number, t);
        EXPECT_EQ(e.flags, row.flags);
        EXPECT_EQ(e.required, Mask_of(row.required));
        // The required qualifiers count as allowed too, which is why the rows list only the extra
        // ones.
        EXPECT_EQ(e.allowed, Mask_of(row.required) | Mask_of(row.also_allowed));
    }
}

// A mask fits when it holds all required bits and none outside the allowed ones. "q c d" fits both
// DLTCH and DFF and gets DLTCH, the earlier row. "q c d j" gets PT_NONE: DLTCH and DFF do not
// allow j, and JKFF also needs k.
TEST(Primitives, TypeOfAMaskIsTheFirstFittingEntry) {
    Init_primitive_types();
    struct Case {
        const char* mask;
        int type;
    } cases[] = {
        {"q c d", PT_DLTCH},    {"q c d oe", PT_DLTCH}, {"q c j k", PT_JKFF},       {"qi ci di", PT_IR_885},
        {"", PT_NONE},          {"cmo cmi", PT_BUF},    {"q c d pin ap", PT_DLTCH}, {"q c t pin", PT_TFF},
        {"cmo x1 x2", PT_XBUF}, {"q c d j", PT_NONE},   {"q lh c ar t", PT_TSRFF},
    };
    for (const Case& c : cases) EXPECT_EQ(Primitive_type_of(Mask_of(c.mask)), c.type) << c.mask;
    EXPECT_EQ(Primitive_type_of(-1), PT_NONE);
}

TEST(Primitives, MainOutputAttributeOfEveryType) {
    Init_primitive_types();
    // The digits read as qualifier numbers in the order used by Mask_of: 1 qi, 2 pin, 3 q, 4 cmo.
    // BUF, type 5, has '4', and IR_885, type 15, has '1'.
    const char* expected = "-3333423333223212232114433";  // by type number; '-' is type 0
    for (int t = 1; t < Primitive_type_count; ++t)
        EXPECT_EQ(Primitive_att_ref(t), expected[t] - '0') << Primitive_type_name(t);
    // The valid numbers are 1 to 25; the values just outside and a negative one must end in the
    // fatal error.
    EXPECT_FATAL(Primitive_att_ref(0), "E3028");
    EXPECT_FATAL(Primitive_att_ref(26), "E3028");
    EXPECT_FATAL(Primitive_att_ref(-1), "E3028");
}

TEST(Primitives, QualifierNames) {
    EXPECT_STREQ(Qualifier_name(Q_qi), "qi");
    EXPECT_STREQ(Qualifier_name(Q_d_x2), "d.x2");
    EXPECT_STREQ(Qualifier_name(Q_ari), "ari");
    // The two combinational qualifiers have an empty plain name; their table name comes from a
    // separate function.
    EXPECT_STREQ(Qualifier_name(Q_cmo), "");
    EXPECT_STREQ(Qualifier_name(Q_cmi), "");
    EXPECT_STREQ(Qualifier_table_name(Q_cmo), "cmo");
    EXPECT_FATAL(Qualifier_name(0), "E3028");
    EXPECT_FATAL(Qualifier_name(27), "E3028");
    int control = 0;
    for (const char* n : {"ci", "lh", "c", "ap", "ar", "sp", "sr", "oe", "api", "ari"}) control |= Mask_of(n);
    EXPECT_EQ(control, Control_qualifier_mask);
}

TEST(Primitives, DebugDumps) {
    Init_primitive_types();
    std::ostringstream a, b;
    Dump_qualifier_set(a, 1 | Mask_of("qi cmo cmi d"));
    EXPECT_EQ(a.str(), "dumping qualifier set\nNULL?? qi cmbo cmb d \n");
    Dump_device_set(b, 1 | 4 | (1 << 16) | (1 << 20));
    EXPECT_EQ(b.str(), "dumping device set\nNULL DFF MC_895 \n");
}

}  // namespace
