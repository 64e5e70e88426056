// FPGA device selection: the device table with its order codes, the express
// wires, and the special pins read from devices.dat.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "design/device_kind.h"
#include "design/entity_ports.h"
#include "foundation/frame/hash.h"

#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/report.h"
#include "fpga/fpga_device.h"
#include "fpga/qdf.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

// Checks how a device code and an order code become a package, part and letters, and how special
// pins are then read for that choice. Select runs one selection and flattens its outcome for the
// table of order codes, while the pin tests use either the installed devices.dat or a small one
// that Devices_dat builds in a temporary directory. Warning_count and Error_count are global, so
// tests that check them zero them before the call they measure. Fatal paths are checked by their
// message number.
struct Selected {
    std::string package, part;
    char speed, letter, temperature;
    int warnings;
};

// Zeroing the counter first makes the returned count belong to this one selection. The letters are
// narrowed to char so that three of them can be compared with a string such as "0JC".
Selected Select(int code, const char* order) {
    Warning_count = 0;
    Fpga_device d;
    Select_fpga_device(d, code, order);
    return Selected{d.package, d.part, char(d.speed_grade), char(d.package_letter), char(d.temperature), Warning_count};
}

// devices.dat with its "seek:" index over the sections.
std::string Devices_dat(const std::vector<std::pair<std::string, std::string>>& sections) {
    // Offsets count from the start of the text after the index line, not from the start of the
    // file, and the end is exclusive. Sections of 10 and 5 bytes named k837 and k839 give "seek:
    // k837:0,10 k839:10,15".
    std::string index = "seek:", text;
    for (const auto& [name, lines] : sections) {
        index += " " + name + ":" + std::to_string(text.size()) + "," + std::to_string(text.size() + lines.size());
        text += lines;
    }
    return index + "\n" + text;
}

}  // namespace

TEST(Fpga_device, OrderCodesChoosePackageAndLetters) {
    struct Case {
        int code;
        // Null means that no order code was given; the default part is then expected without a
        // warning.
        const char* order;
        const char* package;
        const char* part;
        const char* letters;  // speed, package letter, temperature
        int warnings;
    };
    // In rows with a warning the expected letters are those of the default part, not of the order:
    // KV2K837-0QC gives 0JC, and KV83554-1JC gives 1NC.
    const Case cases[] = {
        {26, nullptr, "pl68", "KV2K837-0JC", "0JC", 0},
        // Upper-cased; letter G is the ceramic package.
        {26, "kv2k837-0gc", "cg68", "KV2K837-0GC", "0GC", 0},
        {26, "KV2K837-1AI", "pf100", "KV2K837-1AI", "1AI", 0},
        {26, "KV2K837-1AM", "pf100", "KV2K837-1AM", "1AM", 0},
        // A letter the device does not list: the default part, with E1324.
        {26, "KV2K837-0QC", "pl68", "KV2K837-0JC", "0JC", 1},
        // No "-": no letter matches.
        {26, "KV2K837", "pl68", "KV2K837-0JC", "0JC", 1},
        // K836 and K838 always take their default part, without warning.
        {24, "KV2K836-2GM", "pl44", "KV2K836-0JC", "0JC", 0},
        {28, "anything", "pl68", "KV2K838-0JC", "0JC", 0},
        {44, "KV83550P100-1AC", "pf100", "KV83550P100-1AC", "1AC", 0},
        {44, "KV83550P144-1AC", "pf144", "KV83550P144-1AC", "1AC", 0},
        {45, "KV83552P100-1AC", "pf144", "KV83552P100-1AC", "1AC", 0},
        {47, "KV883550P100-2AI", "pf100", "KV883550P100-2AI", "2AI", 0},
        {46, "KV83554-1JC", "pq208", "KV83554P208-1NC", "1NC", 1},
        {35, "KV2K833P-2GM", "cg245", "KV2K833P-2GM", "2GM", 0},
    };
    for (const Case& c : cases) {
        Selected s = Select(c.code, c.order);
        // A null order must not reach std::string, so failure messages show "(none)" for it.
        std::string where = std::to_string(c.code) + " " + (c.order ? c.order : "(none)");
        EXPECT_EQ(s.package, c.package) << where;
        EXPECT_EQ(s.part, c.part) << where;
        EXPECT_EQ(std::string({s.speed, s.letter, s.temperature}), c.letters) << where;
        EXPECT_EQ(s.warnings, c.warnings) << where;
    }
    // Codes 44 and 43 cover both values of second_library, the field by which Qdif_library_path
    // picks zyra2.qdf or zyra.qdf.
    Fpga_device d;
    Select_fpga_device(d, 44, nullptr);
    EXPECT_EQ(d.die, "tg7550");
    EXPECT_EQ(d.family, "k83550");
    EXPECT_EQ(d.second_library, 1);
    Fpga_device e;
    Select_fpga_device(e, 43, nullptr);
    EXPECT_EQ(e.die, "p79x32bl");
    EXPECT_EQ(e.second_library, 0);
    // The table above raised warnings on purpose; clearing them keeps them from later tests in the
    // same process.
    Warning_count = 0;
}

TEST(Fpga_device, ParseOrderCode) {
    struct Case {
        const char* text;
        int result;
        const char* letters;
    };
    // The rows show the accepted form: letters or digits, a "-", then three characters. A space or
    // underscore before the "-" is refused, while "ab-c d" passes with a space after it.
    const Case cases[] = {
        {"KV2K837-0JC", 1, "0JC"}, {"A-123", 1, "123"}, {"KV2K837-0J", 0, ""}, {"-0JC", 0, ""},
        {"KV 2-0JC", 0, ""},       {"", 0, ""},         {"ab-c d", 1, "c d"},  {"K8_37-0JC", 0, ""},
    };
    for (const Case& c : cases) {
        int letter = 0, speed = 0, temperature = 0;
        EXPECT_EQ(Parse_order_code(c.text, &letter, &speed, &temperature), c.result) << c.text;
        // The function hands back package letter, speed, temperature, but the text holds speed
        // first, so "0JC" is put together as speed 0, letter J, temperature C.
        std::string got = c.result ? std::string({char(speed), char(letter), char(temperature)}) : "";
        EXPECT_EQ(got, c.letters) << c.text;
        // All three start at zero, so a sum of zero shows that a refused code left them unset.
        if (!c.result) {
            EXPECT_EQ(letter + speed + temperature, 0) << c.text;
        }
    }
}

// With -1 the device's own number applies, 4 or 8 here; 12 replaces it for both kinds of device.
TEST(Fpga_device, ExpressWires) {
    EXPECT_EQ(Express_wires_available(30, -1), 4);  // K839
    EXPECT_EQ(Express_wires_available(32, -1), 8);  // K830P
    EXPECT_EQ(Express_wires_available(37, -1), 4);
    EXPECT_EQ(Express_wires_available(44, -1), 8);
    EXPECT_EQ(Express_wires_available(30, 12), 12);
    EXPECT_EQ(Express_wires_available(44, 12), 12);
}

// The installed devices.dat against the device table, for every name a
// design may give: its section lists order codes that each select a package
// of the table without a warning (the default part among them) and label
// every pin of that package; the family's section gives clock and
// high-drive pins that are pins of it.
TEST(Fpga_device, InstalledDataDescribeEveryDevice) {
    // Several names may share a code, as K836A and K836P share 25, which is why the order codes
    // are gathered by code and not by name. The codes cover 24 to 49 without a gap, and the loop
    // near the end of the test relies on that.
    const std::pair<const char*, int> names[] = {
        {"K836", 24},   {"K836A", 25},   {"K836P", 25},   {"K837", 26},    {"K837A", 27},  {"K837P", 27},
        {"K838", 28},   {"K838A", 29},   {"K839", 30},    {"K839A", 31},   {"K830A", 32},  {"K830P", 32},
        {"K831A", 33},  {"K831P", 33},   {"K832A", 34},   {"K832P", 34},   {"K833A", 35},  {"K833P", 35},
        {"K8836A", 36}, {"K8837A", 37},  {"K8838A", 38},  {"K8839A", 39},  {"K8830A", 40}, {"K8831A", 41},
        {"K8832A", 42}, {"K8832P", 42},  {"K8833A", 43},  {"K8833P", 43},  {"K83550", 44}, {"K83552", 45},
        {"K83554", 46}, {"K883550", 47}, {"K883552", 48}, {"K883554", 49},
    };
    Device_file file(Stage_dir() + "/bin/devices.dat", 0);
    std::map<int, std::set<std::string>> listed;  // code -> the order codes of its names
    for (const auto& [name, code] : names) {
        ASSERT_EQ(Device_kind_of_name(name), code) << name;
        std::string section = name;
        for (char& c : section) c = char(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(file.seek_section(section.c_str(), 1), 1) << name;
        // The list is read to its end before any order is tried, because the calls in the loop
        // below read through the same Device_file.
        std::vector<std::string> orders;
        ASSERT_EQ(file.enter_section("ordercode", 1), 1) << name;
        for (std::string line; file.next_section_line(line, 0);) orders.push_back(line);
        file.leave_section(0);
        for (const std::string& order : orders) {
            const std::string where = std::string(name) + " " + order;
            std::string upper = order;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            // Selected parts are in upper case, so the listed codes are stored that way for the
            // lookup of default parts below.
            listed[code].insert(upper);
            Warning_count = Error_count = 0;
            Fpga_device d;
            Select_fpga_device(d, code, order.c_str());
            EXPECT_EQ(Warning_count, 0) << where;
            hash* pinout = nullptr;
            ASSERT_EQ(read_package_pinout(file, section.c_str(), order.c_str(), pinout), 1) << where;
            EXPECT_EQ(Error_count, 0) << where;
            // The package's pin count ends its name (pl68, pb256).
            const int count = std::atoi(d.package.c_str() + d.package.find_first_of("0123456789"));
            // The pinout maps pin names to numbers, and the number is stored in the pointer value
            // itself. Collecting the numbers in a set lets the next loop ask whether each pin from
            // 1 to count has a name.
            std::set<int> numbers;
            const char* key;
            void* value;
            for (hash_iterator it(*pinout); it.next(&key, &value);)
                numbers.insert(int(reinterpret_cast<intptr_t>(value)));
            for (int pin = 1; pin <= count; ++pin) EXPECT_TRUE(numbers.count(pin)) << where << " pin " << pin;
            // Needs the family and package letter that Select_fpga_device has set, since they
            // choose the section and the line that are read.
            Read_special_pins(d, file);
            for (const auto* list : {&d.clock_pins, &d.high_drive_pins})
                for (const std::string& pin : *list) {
                    // Special pins are given by name, so each is looked up in the pinout of this
                    // same order; for a pf100 package the result must lie in 1 to 100. The pinout
                    // can be freed only after this.
                    int number = Package_pin(pinout, pin.c_str());
                    EXPECT_TRUE(number >= 1 && number <= count) << where << " " << pin;
                }
            delete pinout;
        }
    }
    // No order code gives the default part. A code that gathered no orders yields an empty set
    // here, so it fails the check instead of being passed over.
    for (int code = 24; code <= 49; ++code) {
        Fpga_device fallback;
        Select_fpga_device(fallback, code, nullptr);
        EXPECT_TRUE(listed[code].count(fallback.part)) << code << " does not list " << fallback.part;
    }
    // The range checks above would accept a wrong pin that exists, so one device is also compared
    // with exact lists.
    Warning_count = Error_count = 0;
    Fpga_device k837;
    Select_fpga_device(k837, 26, "KV2K837-0AC");
    Read_special_pins(k837, file);
    EXPECT_EQ(k837.clock_pins, (std::vector<std::string>{"10", "60"}));
    EXPECT_EQ(k837.high_drive_pins, (std::vector<std::string>{"11", "61", "85"}));
}

TEST(Fpga_device, SpecialPinsFromDataAndDamagedData) {
    Temp_dir dir;
    const std::string path =
        dir.write("devices.dat", Devices_dat({{"k837",
                                               "begin clock_pins\nJ:  p1 P2\tp3 p4 p5 p6 p7 p8\ng:\n"
                                               "end clock_pins\nbegin high_drive_pins\nj: averyveryveryverylong"
                                               "pinnamethatiskeptwholewhateveritslength x\nend high_drive_pins\n"},
                                              {"k839", "begin clock_pins\nj: 1\nend clock_pins\n"}}));
    Device_file file(path, 0);
    Fpga_device d;
    // The data spells the line "J:" in one section and "j:" in the other, and this one letter must
    // find both. The family is left at its default, which the expected pins show to be k837.
    d.package_letter = 'J';
    Read_special_pins(d, file);
    // Six kept of eight, in lower case as devices.dat lines come.
    EXPECT_EQ(d.clock_pins, (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6"}));
    EXPECT_EQ(d.high_drive_pins,
              (std::vector<std::string>{"averyveryveryverylongpinnamethatiskeptwholewhateveritslength", "x"}));

    std::vector<std::string> pins;
    d.package_letter = 'G';  // a line without a word
    EXPECT_EQ(Read_pin_section(d, file, "begin clock_pins", pins), 0);
    d.package_letter = 'A';  // no line: "end" reached
    EXPECT_EQ(Read_pin_section(d, file, "begin clock_pins", pins), 0);
    // Letter A has neither clock nor high-drive pins; E1329 shows that the clock pins are looked
    // for first.
    EXPECT_FATAL(Read_special_pins(d, file), "\\(E1329\\)");
    // k839 has a clock line for J but no high-drive section, so reading gets past the clock pins
    // and stops at E1330.
    d.family = "k839";
    d.package_letter = 'J';
    EXPECT_FATAL(Read_special_pins(d, file), "\\(E1330\\)");
    // The file has no section for this family at all, and the message must name it.
    d.family = "k830p";
    EXPECT_FATAL(Read_special_pins(d, file), "\\(E1803\\).*k830p");
}

TEST(Fpga_device, MessageFileHasTheTexts) {
    std::vector<std::string> problems = Msg_file_problems(Msg_file_path());
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    Warning_count = 0;
    Default_part_warning("KV2K837-0QC", "KV2K837-0JC");
    EXPECT_EQ(Warning_count, 1);
    Warning_count = 0;
}
