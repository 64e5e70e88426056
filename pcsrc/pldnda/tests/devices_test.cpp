// The fixed-table device classes: pin tables, device pins, kept nodes, PLA
// type flags, their stored form and their error holder.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/frame/text_msg.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Holds each fixed-table device class to its expected numbers: the class table gives identity, pin
// limits and the rule for kept nodes, and a second table spot-checks single pin rows. Devices are
// built by kind through the netlist fixture, or directly where a test needs members of one class.
// Further tests cover nodes kept for global signals, a trip through a stored file, and the handing
// over of the error log. The matcher state is shared between devices, so the test that reads it
// resets it before and after.
uint32_t T(int type) { return 1u << type; }

// The number of table rows and the last device pin are separate limits. The 77q65 has 26 rows but
// its device pins end at 24, while the 704 has 44 rows and accepts pins up to 46.
struct Class_row {
    const char* kind;
    int id;
    int type_d;
    int rows;
    int last_device_pin;
    // The pin number itself is not kept; keeping starts one above it.
    int keep_above;  // 0: none
};
const Class_row Classes[] = {
    {"77q65", 50, 0, 26, 24, 24}, {"871", 51, 0, 24, 24, 0},  {"885", 52, 1, 40, 28, 28}, {"888", 53, 0, 28, 28, 28},
    {"899", 54, 0, 28, 28, 0},    {"880", 55, 1, 40, 28, 28}, {"703", 56, 0, 28, 28, 28}, {"704", 57, 0, 44, 46, 44},
};

TEST(Devices, PinsAndKeptNodesOfEveryClass) {
    for (const Class_row& c : Classes) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<Pld> dev(netlist::Make_device(c.kind, "K811"));
        EXPECT_EQ(dev->device_id, c.id);
        EXPECT_EQ(dev->type_f, 1);
        EXPECT_EQ(dev->type_d, c.type_d);
        EXPECT_EQ(dev->type_r, 0);
        EXPECT_FALSE(dev->is_device_pin(0));
        EXPECT_TRUE(dev->is_device_pin(1));
        EXPECT_TRUE(dev->is_device_pin(c.last_device_pin));
        EXPECT_FALSE(dev->is_device_pin(c.last_device_pin + 1));
        int rows = 0;
        // Sets rows to the length of the table, which must be asserted before the loop indexes by
        // it.
        const Pin_record* table = Fixed_pin_table(c.id, rows);
        ASSERT_EQ(rows, c.rows);
        for (int p = 1; p <= rows; ++p) {
            EXPECT_EQ(dev->pin_entry(p), table[p - 1].direction) << p;
            EXPECT_GE(table[p - 1].direction, 1) << p;
            EXPECT_LE(table[p - 1].direction, 4) << p;
            EXPECT_EQ(table[p - 1].spare, 0) << p;
        }
        // The first pin past the table gives 0, a value no row uses, since directions run from 1
        // to 4.
        EXPECT_EQ(dev->pin_entry(rows + 1), 0);
        // Kept for its pin: above the last one (for the 703 and 704 also the
        // pins of their global signals, below).
        for (int pin : {c.keep_above, c.keep_above + 1, 60}) {
            // For the 704 this tries pins 44, 45 and 60, of which the last two are kept. A class
            // with 0 tries 0, 1 and 60 and keeps none.
            Inout_node n(1, "n", dev.get(), 0, pin, PT_BUF, 0, 0, nullptr);
            EXPECT_EQ(dev->keep_node(&n), c.keep_above > 0 && pin > c.keep_above) << pin;
        }
    }
}

// A few rows that differ from their neighbours.
TEST(Devices, PinTablesHoldTheirDevicesRows) {
    // The types column is a mask with one bit per primitive type. Of the literal masks below,
    // 0x7FE sets bits 1 to 10, and 0x7BE is the same without bit 6.
    const uint32_t A = Default_pin_mask, A_d = Default_pin_mask | (1u << Q_d);
    struct Row {
        const char* kind;
        int id;
        int pin;
        int direction;
        uint32_t attributes;
        uint32_t types;
    } rows[] = {
        {"77q65", 50, 13, 1, A, T(PT_BUF)},
        {"77q65", 50, 14, 3, A, T(PT_DFF) | T(PT_BUF) | T(PT_BUFOE) | T(PT_TFF) | T(PT_MC_77Q65)},
        {"77q65", 50, 25, 3, 0, 0},
        {"871", 51, 22, 1, A, 0x7FEu | T(PT_MC_871)},
        {"871", 51, 23, 4, A, T(PT_BUF)},
        {"871", 51, 24, 1, A, 0},
        {"885", 52, 8, 4, 0, 0},
        {"885", 52, 5, 1, A_d, T(PT_BUF) | T(PT_IR_885)},
        {"885", 52, 29, 2, A, T(PT_BUF)},
        {"885", 52, 31, 3, A_d, T(PT_DFF) | T(PT_XDFF) | T(PT_BUFOE) | T(PT_BR_885)},
        {"880", 55, 21, 4, A, 0},
        {"880", 55, 31, 3, A, T(PT_DFF) | T(PT_XDFF) | T(PT_BUFOE) | T(PT_BR_880)},
        {"888", 53, 8, 4, A, 0},
        {"888", 53, 28, 1, A, T(PT_BUF)},
        {"899", 54, 17, 3, A, 0x7FEu | T(PT_MC_895) | T(PT_IDFF) | T(PT_XBUF) | T(PT_OEBUF)},
        {"703", 56, 26, 1, A, 0x7BEu | T(PT_OEBUF)},
        {"703", 56, 20, 4, A, 0},
        {"704", 57, 8, 1, A, 0},
        {"704", 57, 22, 2, A, 0},
        {"704", 57, 44, 1, A, T(PT_BUF) | T(PT_OEBUF)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " pin " + std::to_string(r.pin));
        std::unique_ptr<Pld> dev(netlist::Make_device(r.kind, "K811"));
        int count = 0;
        // Pins count from 1 and rows from 0, so pin 13 is row 12.
        const Pin_record& rec = Fixed_pin_table(r.id, count)[r.pin - 1];
        EXPECT_EQ(rec.direction, r.direction);
        EXPECT_EQ(rec.attribute_mask, r.attributes);
        EXPECT_EQ(rec.primitive_mask, r.types);
    }
}

TEST(Devices, Pld703And704KeepTheirGlobalPins) {
    // The marker checked below is set by constructing a Pld_703, so it has to start from a reset
    // state.
    Matcher.reset();
    Pld_703 d703(1, "K813", nullptr, nullptr);
    EXPECT_EQ(Matcher.marker_703, 1);
    Pld_704 d704(1, "K815", nullptr, nullptr);
    struct Case {
        Pld* dev;
        int pin;
        int flags;
        bool kept;
    } cases[] = {
        {&d703, 1, 0, true}, {&d703, 27, 0, true}, {&d703, 1, NF_FLOAT, false}, {&d703, 2, 0, false},
        {&d704, 2, 0, true}, {&d704, 4, 0, true},  {&d704, 5, 0, false},        {&d704, 45, NF_FLOAT, true},
    };
    for (const Case& c : cases) {
        Inout_node n(7, "n", c.dev, 0, c.pin, PT_BUF, 0, c.flags, nullptr);
        EXPECT_EQ(c.dev->keep_node(&n), c.kept) << c.dev->device_id << " pin " << c.pin;
    }
    // A source of the device's global signals is kept wherever it is.
    Inout_node source(7, "s", &d703, 0, 0, PT_BUF, 0, 0, nullptr);
    EXPECT_FALSE(d703.keep_node(&source));
    // The match is by node reference, not by pin. It is set only after the loop because the nodes
    // there also have reference 7 and would then all be kept by the 703.
    d703.oe_node = 7;
    EXPECT_TRUE(d703.keep_node(&source));
    Matcher.reset();
}

TEST(Devices, StoredLikeAPldAndReadBackWithTheirTable) {
    Temp_dir dir("pldnda");
    std::string path = dir.file("t.vif");
    {
        // The inner scope ends the writer before the reader opens the same path.
        Pld_704 dev(3, "K815", nullptr, nullptr);
        Poly_write w(path.c_str(), nullptr, 0);
        w.write_object(&dev);
    }
    Poly_read r(path.c_str());
    r.check(nullptr);
    Object* back = r.read_group();
    Pld_704* dev = Cast_to<Pld_704>(back);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->device_id, Device_704);
    EXPECT_EQ(dev->type_d, 0);
    EXPECT_EQ(dev->reset_node, -999);
    // Matches the direction listed for pin 22 of the 704 in the row test, so the device read back
    // has its pin table again.
    EXPECT_EQ(dev->pin_entry(22), 2);
    EXPECT_TRUE(dev->is_device_pin(46));
    delete back;
}

TEST(Devices, ErrorLogIsTheDevicesOwn) {
    static Text_msg E3999("E3999", "device note %d");
    Pld_888 dev(1, "K813", nullptr, nullptr);
    EXPECT_EQ(dev.take_error_log(), nullptr);
    dev.errors.set_error(nullptr, E3999, "device note %d", 5);
    // Taking the log passes ownership to the caller, so the next call returns null and the test
    // deletes the log itself.
    Error_log* log = dev.take_error_log();
    ASSERT_NE(log, nullptr);
    EXPECT_STREQ(log->text(), "device note 5");
    EXPECT_EQ(dev.take_error_log(), nullptr);
    delete log;
}

}  // namespace
