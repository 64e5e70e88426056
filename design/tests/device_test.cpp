// The target device a design names, and the hierarchy attributes whose names
// devices.dat lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "design/device_kind.h"
#include "design/synth_atts.h"
#include "design/tests/design_test_util.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/report.h"
#include "tests/support/expect_fatal.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An aggregate of characters: the value of a string once evaluated.
Expr_node* String_value(const char* text) {
    Aggregate_expr* g = new Aggregate_expr(nullptr, nullptr);
    for (const char* p = text; *p; ++p) g->add_element(Chr(*p), nullptr);
    return g;
}

// Every test starts with devices.dat closed and the name table unread; the
// installation is the staged one unless a test writes its own.
struct Devices : testing::Test {
    Temp_dir dir{"devices"};

    void SetUp() override { use_installation(Stage_dir()); }
    // These states belong to the process, not to the fixture, so they are undone for the tests
    // that run next.
    void TearDown() override {
        Close_shared_device_file();
        Reset_synth_att_names();
        Reset_device_kind();
        unsetenv("VANTREL_DIR");
        Error_count = 0;
    }
    // The file is closed and the cached names and kind are dropped once the path has changed;
    // otherwise the next query could still be answered from the previous installation.
    void use_installation(const std::string& path) {
        setenv("VANTREL_DIR", path.c_str(), 1);
        Close_shared_device_file();
        Reset_synth_att_names();
        Reset_device_kind();
    }
    // An installation whose devices.dat holds one section.
    void use_section(const std::string& name, const std::string& body) {
        // The index line gives the section's offset, counted from the end of that line, and its
        // length: the ten bytes of "k826 k82x\n" give "seek: libnames:0,10".
        std::string index = "seek: " + name + ":0," + std::to_string(body.size()) + "\n";
        // The result is not checked because the directory exists already when a test writes a
        // second section.
        mkdir((dir.path() + "/bin").c_str(), 0700);
        ASSERT_TRUE(Write_file(dir.path() + "/bin/devices.dat", index + body));
        use_installation(dir.path());
    }
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (int i = 0; i < Synth_atts::name_count(); ++i) n.push_back(Synth_atts::name_at(i));
        return n;
    }
};

// ---- device kind ----

TEST_F(Devices, BuiltInNamesWholeAndWithoutCase) {
    // Names match whole: K885X, XK885 and K88 all give 0. K16V8D gives 0 here but 23 in the next
    // test, because get_device_code also goes on to devices.dat.
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"K77Q65", 2}, {"k77q65", 2}, {"K165_clk", 4}, {"k165_CLK", 4}, {"K899a", 8},         {"K899S", 9},
        {"K826I", 16}, {"k820i", 20}, {"K704", 22},    {"K836P", 25},   {"generic_chip", 12}, {"K883554", 49},
        {"K885X", 0},  {"XK885", 0},  {"K88", 0},      {"", 0},         {"K16V8D", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Device_kind_of_name(c.name), c.code) << c.name;
    EXPECT_EQ(Device_kind_of_name(nullptr), 0);
}

TEST_F(Devices, DeviceCodeOfAnEntity) {
    Vsymbol* part_name = New_symbol("part_name", Kind_attribute);
    auto entity = [&](const char* name, const char* part) {
        Vsymbol* e = New_symbol(name, Kind_entity);
        if (part) e->set_attribute(part_name, String_value(part), 0);
        return e;
    };
    // The rows show the order of the search: a built-in entity name, then part_name, and the
    // entity's own name in devices.dat only when there is no part_name. So k16v8d alone gives 23,
    // but with the part_name 'nothing' it gives 0.
    struct Case {
        const char* name;
        const char* part;
        int code;
        const char* matched;
    } cases[] = {
        {"k77q65", "K899", 2, "k77q65"},                                     // the name wins; the attribute is not read
        {"top", "K899a", 8, "K899a"},      {"top", "k16v8d", 23, "k16v8d"},  // only devices.dat describes it
        {"top", "K16V8D", 23, "K16V8D"},   {"k16v8d", nullptr, 23, "k16v8d"},
        {"k16v8d", "nothing", 0, nullptr},  // a part_name that is no device
        {"top", nullptr, 0, nullptr},      {"K885X", nullptr, 0, nullptr},
    };
    EXPECT_STREQ(Current_device_name(), "<not initialized>");
    for (const Case& c : cases) {
        // The current name is process-wide and stays set, so without the reset a case that matches
        // nothing would show the name of the case before.
        Reset_device_kind();
        Vsymbol* e = entity(c.name, c.part);
        EXPECT_EQ(get_device_code(e), c.code) << c.name << " " << (c.part ? c.part : "");
        EXPECT_STREQ(Current_device_name(), c.matched ? c.matched : "<not initialized>") << c.name;
        delete e;
    }
    // Names of any length are kept whole.
    std::string long_name(60, 'k');
    Vsymbol* e = entity("top", ("K899" + long_name).c_str());
    EXPECT_EQ(get_device_code(e), 0);
    delete e;
    delete part_name;
}

// ---- hierarchy attribute names ----

TEST_F(Devices, NamesOfOurDevicesDat) {
    EXPECT_EQ(names(), (std::vector<std::string>{"dont_touch", "opt_level", "goal", "state_encoding", "no_factor"}));
    EXPECT_EQ(Synth_atts::name_index("goal"), 2);
    EXPECT_EQ(Synth_atts::name_index("dont_touch"), 0);
    // Lookup is by exact case: the table holds lower case, as the next test shows with Opt_Level,
    // so Goal is not found.
    EXPECT_EQ(Synth_atts::name_index("Goal"), -1);
    EXPECT_EQ(Synth_atts::name_index(nullptr), -1);
}

TEST_F(Devices, NameTableFromASection) {
    // The first word of a line counts, in lower case; blank lines are skipped. dont_touch stands
    // at index 0 whether the section names it or not, so its own line and its leading part 'dont'
    // add nothing, while the longer dont_touchx does.
    use_section("hierarchy_atts", "Opt_Level\n\n   goal   ignored words\ndont\ndont_touch\ndont_touchx\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"dont_touch", "opt_level", "goal", "dont_touchx"}));
    use_section("hierarchy_atts", "");
    EXPECT_EQ(names(), (std::vector<std::string>{"dont_touch"}));
    std::string body;
    // With the fixed dont_touch at index 0, 31 names make exactly the 32 allowed, so the last,
    // a31, has index 31.
    for (int i = 1; i <= 31; ++i) body += "a" + std::to_string(i) + "\n";
    use_section("hierarchy_atts", body);
    EXPECT_EQ(Synth_atts::name_count(), 32);
    EXPECT_EQ(Synth_atts::name_index("a31"), 31);
}

TEST_F(Devices, TooManyNamesOrNoSectionAreFatal) {
    std::string body;
    // One name more than above: 32 and dont_touch make 33.
    for (int i = 1; i <= 32; ++i) body += "a" + std::to_string(i) + "\n";
    use_section("hierarchy_atts", body);
    std::string path = dir.path() + "/bin/devices.dat";
    EXPECT_FATAL(Synth_atts::load_names(), "\\(E1812\\) More than 32 hierarchy attribute names in '" + path + "'");
    // The file exists but holds another section, so the failure is the missing hierarchy_atts, met
    // on the first use of the names.
    use_section("libnames", "k826 k82x\n");
    EXPECT_FATAL(Synth_atts::name_count(), "\\(E1803\\).*hierarchy_atts");
}

// ---- Synth_atts ----

struct Hierarchy : Devices {
    Symbol_table t;
    Vsymbol* integer = nullptr;
    Enumeration_type* boolean = nullptr;
    // In the staged devices.dat dont_touch, opt_level and goal have the indices 0, 1 and 2;
    // pin_numbers is an attribute the file does not list.
    Vsymbol *dont_touch = nullptr, *goal = nullptr, *opt_level = nullptr, *pin_numbers = nullptr;

    void SetUp() override {
        Devices::SetUp();
        Error_count = 0;
        integer = t.add_symbol(New_symbol("integer", Kind_type, nullptr, Code_integer));
        boolean = Declare_enumeration(t, "boolean", {"false", "true"});
        dont_touch = t.add_symbol(New_symbol("dont_touch", Kind_attribute, boolean));
        goal = t.add_symbol(New_symbol("goal", Kind_attribute, integer));
        opt_level = t.add_symbol(New_symbol("opt_level", Kind_attribute, integer));
        pin_numbers = t.add_symbol(New_symbol("pin_numbers", Kind_attribute, integer));
    }
    Expr_node* literal(Enumeration_type* e, int i) { return Ref(e->member(i)); }
    std::string value(Vsymbol* s, const char* name) {
        Expr_node* v = s->attribute_value(name);
        return v ? Vhdl(v) : "none";
    }
};

TEST_F(Hierarchy, CollectMergeAndApply) {
    Variable_symbol* n = New_object("n", Kind_signal, integer);
    Vsymbol* upper = t.add_symbol(New_symbol("upper", Kind_label));
    upper->set_attribute(dont_touch, literal(boolean, 1), 0);
    upper->set_attribute(goal, Int(3), 0);
    upper->set_attribute(pin_numbers, Int(9), 0);  // not a hierarchy attribute
    upper->set_attribute(opt_level, Ref(n), 0);    // not static: skipped
    Synth_atts atts;
    atts.collect_from(upper);
    // Bit i of the mask stands for name i: dont_touch (bit 0) and goal (bit 2) give 0x5. An
    // enumeration value is held as its position, so true is 1.
    EXPECT_EQ(atts.present, 0x5u);
    ASSERT_NE(atts.values, nullptr);
    EXPECT_EQ(atts.values[0], 1);
    EXPECT_EQ(atts.values[2], 3);

    // Merging: values of the other overwrite; one without values changes nothing.
    Synth_atts below;
    Synth_atts empty;
    // The mask claims opt_level but there are no values; merge goes by the values and leaves even
    // the mask alone.
    empty.present = 0x2;
    below.merge(&empty);
    EXPECT_EQ(below.present, 0u);
    EXPECT_EQ(below.values, nullptr);
    Vsymbol* level = t.add_symbol(New_symbol("level", Kind_label));
    level->set_attribute(opt_level, Int(1), 0);
    level->set_attribute(goal, Int(7), 0);
    below.collect_from(level);
    // Before this, below holds opt_level 1 and goal 7, mask 0x6. Merging 0x5 gives 0x7; goal
    // becomes 3 and opt_level, which atts lacks, stays 1.
    below.merge(&atts);
    EXPECT_EQ(below.present, 0x7u);
    EXPECT_EQ(below.values[2], 3);
    EXPECT_EQ(below.values[1], 1);

    // Applying never replaces what the target carries.
    Vsymbol* target = t.add_symbol(New_symbol("target", Kind_label));
    target->set_attribute(dont_touch, literal(boolean, 0), 0);
    below.apply_to(&t, target);
    EXPECT_EQ(value(target, "dont_touch"), "false");
    EXPECT_EQ(value(target, "goal"), "3");
    EXPECT_EQ(value(target, "opt_level"), "1");
    Vsymbol* fresh = t.add_symbol(New_symbol("fresh", Kind_label));
    below.apply_to(&t, fresh);
    // The held 1 is turned back into the literal at that position of the attribute's type, true.
    EXPECT_EQ(value(fresh, "dont_touch"), "true");
    EXPECT_EQ(Synth_atts::attribute_symbol(&t, 0), dont_touch);

    Expr_node* v = below.value_of(&t, "dont_touch");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Vhdl(v), "true");
    // The caller has to release the expression that value_of returns.
    v->release();
    v = below.value_of(&t, "goal");
    EXPECT_EQ(Vhdl(v), "3");
    v->release();
    EXPECT_EQ(below.value_of(&t, "no_factor"), nullptr);  // not held
    EXPECT_EQ(below.value_of(&t, "nothing"), nullptr);
    EXPECT_EQ(empty.value_of(&t, "goal"), nullptr);
    delete n;
}

TEST_F(Hierarchy, PersistentForm) {
    std::string path = Temp_name("atts.vif");
    int cn = Synth_atts::class_record.class_number;
    // Numbers below 0x40 take one byte; larger ones take two, with 0x40 set in the first. The
    // value 300 is 0x12C and so becomes 0x41 0x2C in the expected bytes below.
    Bytes number = cn < 0x40 ? Bytes{uint8_t(cn)} : Bytes{uint8_t(0x40 | (cn >> 8)), uint8_t(cn & 0xFF)};
    auto body = [&](const Synth_atts& a) {
        Write_root(&a, path);
        Bytes file = Read_bytes(path);
        std::string name = "Synth_atts";
        size_t at = 2 + name.size() + 1 + number.size() + 1;  // tags, name, class and object numbers
        // The body runs up to the first 0x1A, so the values tested must not produce that byte.
        size_t end = at;
        while (end < file.size() && file[end] != 0x1A) ++end;
        return Bytes(file.begin() + at, file.begin() + end);
    };
    Synth_atts empty;
    EXPECT_EQ(body(empty), (Bytes{0x00, 0x00}));  // the mask and the flag only
    Synth_atts held;
    Vsymbol* upper = t.add_symbol(New_symbol("upper", Kind_label));
    upper->set_attribute(goal, Int(300), 0);
    held.collect_from(upper);
    // Mask 0x04 for goal, the flag 0x01, then one value for each of the five staged names: 0, 0,
    // 300, 0, 0.
    EXPECT_EQ(body(held), (Bytes{0x04, 0x01, 0x00, 0x00, 0x41, 0x2C, 0x00, 0x00}));
    Synth_atts* back = Cast_to<Synth_atts>(Read_root(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->present, 0x4u);
    EXPECT_EQ(back->values[2], 300);
    delete back;
    // A mask naming an attribute beyond the table of this installation.
    Synth_atts beyond;
    // Five names use the bits 0 to 4, so bit 5 is the first without a name.
    beyond.present = 1u << 5;
    Write_root(&beyond, path);
    EXPECT_FATAL(Read_root(path), "\\(E26\\)");
}

}  // namespace
