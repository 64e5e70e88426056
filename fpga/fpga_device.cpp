/*
 * Turns a device code and an optional order code into the names and letters that describe an FPGA,
 * then finds that package's special pins in the device file. Select_fpga_device combines a table
 * row with the package letter parsed from the order code. It has to run before Read_special_pins,
 * which relies on the family and package letter it stored. A package letter the row does not list
 * leads to a warning and the default part, while a missing pin list is fatal.
 */
#include "fpga/fpga_device.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/report.h"

Text_msg Fpga_E1324("E1324", FPGA_E1324_TEXT);
Text_msg Fpga_E1329("E1329", FPGA_E1329_TEXT);
Text_msg Fpga_E1330("E1330", FPGA_E1330_TEXT);

namespace {

// Package by package letter; "pf100?" marks the letter whose package is
// pf100 when the order code contains "100-" and pf144 otherwise.
struct Letter_package {
    char letter;
    const char* package;
};

struct Fpga_device_row {
    int code;
    const char* family;
    const char* die;
    const char* package;
    const char* part;
    Letter_package letters[5];  // ends at letter 0
};

// Recognised by its address, not its text, so table rows must name this constant instead of
// repeating the literal.
const char* const Pf100_or_pf144 = "pf100?";

// A row gives the defaults for one code plus the packages its order codes may choose. Within a row
// each letter appears once. Codes 24 and 28 list no letters, and Select_fpga_device gives them the
// default part without a warning.
const Fpga_device_row Device_rows[] = {
    {24, "k836", "p3x12a", "pl44", "KV2K836-0JC", {}},
    {25, "k836p", "p3x12b", "pl44", "KV2K836P-2JC", {{'J', "pl44"}, {'Y', "pl44"}}},
    {26, "k837", "p3x12a", "pl68", "KV2K837-0JC", {{'J', "pl68"}, {'G', "cg68"}, {'A', "pf100"}}},
    {27, "k837p", "p3x12b", "pl68", "KV2K837P-2JC", {{'G', "cg68"}, {'A', "pf100"}, {'J', "pl68"}, {'Y', "pl68"}}},
    {28, "k838", "p67x16", "pl68", "KV2K838-0JC", {}},
    {29, "k838a", "p67x16b", "pl68", "KV2K838A-2JC", {{'J', "pl68"}, {'Y', "pl68"}}},
    {30, "k839", "p67x16", "pl84", "KV2K839-0JC", {{'J', "pl84"}, {'G', "cg84"}, {'A', "pf100"}}},
    {31, "k839a", "p67x16b", "pl84", "KV2K839A-2JC", {{'J', "pl84"}, {'G', "cg84"}, {'A', "pf100"}, {'Y', "pl84"}}},
    {32, "k830p", "p61x24b", "pl84", "KV2K830P-2JC", {{'A', "pf100"}, {'J', "pl84"}, {'Y', "pl84"}}},
    {33, "k831p", "p61x24b", "pf144", "KV2K831P-2AC", {{'G', "cg144"}, {'U', "cf160"}, {'A', "pf144"}}},
    {34, "k832p", "p79x32b", "pf144", "KV2K832P-2AC", {{'G', "cg144"}, {'U', "cf160"}, {'A', "pf144"}}},
    {35, "k833p", "p79x32b", "pq208", "KV2K833P-2NC", {{'G', "cg245"}, {'A', "pq208"}, {'N', "pq208"}, {'U', "pq208"}}},
    {36, "k8836a", "p3x12bl", "pl44", "KV2K8836A-1JC", {{'J', "pl44"}, {'Y', "pl44"}}},
    {37, "k8837a", "p3x12bl", "pl68", "KV2K8837A-1JC", {{'G', "cg68"}, {'A', "pf100"}, {'J', "pl68"}, {'Y', "pl68"}}},
    {38, "k8838a", "p67x16bl", "pl68", "KV2K8838A-1JC", {{'J', "pl68"}, {'Y', "pl68"}}},
    {39, "k8839a", "p67x16bl", "pl84", "KV2K8839A-1JC", {{'J', "pl84"}, {'G', "cg84"}, {'A', "pf100"}, {'Y', "pl84"}}},
    {40, "k8830a", "p61x24bl", "pl84", "KV2K8830A-1JC", {{'A', "pf100"}, {'J', "pl84"}, {'Y', "pl84"}}},
    {41, "k8831a", "p61x24bl", "pf144", "KV2K8831A-1AC", {{'G', "cg144"}, {'U', "cf160"}, {'A', "pf144"}}},
    {42, "k8832p", "p79x32bl", "pf144", "KV2K8832P-1AC", {{'G', "cg144"}, {'U', "cf160"}, {'A', "pf144"}}},
    {43,
     "k8833p",
     "p79x32bl",
     "pq208",
     "KV2K8833P-1NC",
     {{'G', "cg245"}, {'A', "pq208"}, {'N', "pq208"}, {'U', "pq208"}}},
    {44,
     "k83550",
     "tg7550",
     "pq208",
     "KV83550P208-1NC",
     {{'J', "pl84"}, {'A', Pf100_or_pf144}, {'N', "pq208"}, {'B', "pb256"}}},
    {45,
     "k83552",
     "tg7552",
     "pq208",
     "KV83552P208-1NC",
     {{'J', "pl84"}, {'A', "pf144"}, {'N', "pq208"}, {'B', "pb256"}}},
    {46, "k83554", "tg7554", "pq208", "KV83554P208-1NC", {{'A', "pf144"}, {'N', "pq208"}, {'B', "pb256"}}},
    {47,
     "k883550",
     "tg7550l",
     "pq208",
     "KV883550P208-1NC",
     {{'J', "pl84"}, {'A', Pf100_or_pf144}, {'N', "pq208"}, {'B', "pb256"}}},
    {48,
     "k883552",
     "tg7552l",
     "pq208",
     "KV883552P208-1NC",
     {{'J', "pl84"}, {'A', "pf144"}, {'N', "pq208"}, {'B', "pb256"}}},
    {49, "k883554", "tg7554l", "pq208", "KV883554P208-1NC", {{'A', "pf144"}, {'N', "pq208"}, {'B', "pb256"}}},
};

const Fpga_device_row* Row_of(int code) {
    for (const Fpga_device_row& row : Device_rows)
        if (row.code == code) return &row;
    return nullptr;
}

// The cast matters because toupper is undefined for negative char values.
std::string Upper(const char* text) {
    std::string s(text);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text after the prefix is ignored; a line shorter than the prefix does not match.
bool Begins_nocase(const std::string& line, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

// The skipped word is not counted by sscanf, so 3 means all three characters were read.
// "KV2K837-0JC" gives '0', 'J' and 'C', stored as character codes: the speed grade is 48, not 0.
int Parse_order_code(const char* text, int* package_letter, int* speed_grade, int* temperature) {
    char speed = 0, letter = 0, temp = 0;
    if (!text || std::sscanf(text, "%*[a-zA-Z0-9]-%c%c%c", &speed, &letter, &temp) != 3) return 0;
    *speed_grade = static_cast<signed char>(speed);
    *package_letter = static_cast<signed char>(letter);
    *temperature = static_cast<signed char>(temp);
    return 1;
}

std::string Default_part_warning(const char* order_code, const char* default_part) {
    Warning(Fpga_E1324, FPGA_E1324_TEXT, order_code, default_part);
    return default_part;
}

// Parses twice on purpose: first the order code, whose package letter drives the table lookup, and
// at the end the part actually chosen, which may be the default one. With an unknown device code
// the family, die and package stay as they were, and the order code, if given, remains the part.
void Select_fpga_device(Fpga_device& device, int device_code, const char* order_code) {
    if (order_code) {
        device.part = Upper(order_code);
        device.has_part = true;
        // When the code cannot be parsed, the letters keep their earlier values; in a fresh device
        // that is 0, which matches no table entry.
        Parse_order_code(device.part.c_str(), &device.package_letter, &device.speed_grade, &device.temperature);
    }
    if (const Fpga_device_row* row = Row_of(device_code)) {
        device.family = row->family;
        device.die = row->die;
        device.package = row->package;
        if (device_code >= 44) device.second_library = 1;
        // Without an order code, or for the two codes with no letter list, the row's part replaces
        // whatever was there.
        if (device_code == 24 || device_code == 28 || !order_code) {
            device.part = row->part;
        } else {
            const Letter_package* found = nullptr;
            for (const Letter_package& l : row->letters)
                if (l.letter && l.letter == device.package_letter) found = &l;
            if (!found) {
                // The package keeps the row's default set above, so it agrees with the default
                // part.
                device.part = Default_part_warning(device.part.c_str(), row->part);
            } else if (found->package == Pf100_or_pf144) {
                // This letter stands for two packages, told apart by the digits before the dash:
                // "KV83550A100-1AC" contains "100-" and gives pf100, while "KV83550A144-1AC" gives
                // pf144.
                device.package = device.part.find("100-") != std::string::npos ? "pf100" : "pf144";
            } else {
                device.package = found->package;
            }
        }
        device.has_part = true;
    }
    // Brings the letters in line with the final part. After a fall back to "KV2K837-0JC" the
    // package letter is 'J', whatever the order code said, and Read_pin_section looks for that
    // letter.
    if (device.has_part)
        Parse_order_code(device.part.c_str(), &device.package_letter, &device.speed_grade, &device.temperature);
}

int Express_wires_available(int device_code, int ye_option) {
    // Any value but -1 is returned unchecked, 0 included.
    if (ye_option != -1) return ye_option;
    if ((device_code >= 24 && device_code <= 31) || (device_code >= 36 && device_code <= 39)) return 4;
    return 8;
}

// Goes to the family's section, skips to the header line, then looks for the line that starts with
// the package letter and a colon. Letter and header compare without case. `out` changes on success
// alone, so a result of 0 leaves the caller's list as it was.
int Read_pin_section(const Fpga_device& device, Device_file& file, const char* header, std::vector<std::string>& out) {
    file.seek_section(device.family.c_str(), 0);
    std::string line;
    bool in_block = false;
    while (!in_block && file.next_section_line(line, 0)) in_block = Begins_nocase(line, header);
    if (!in_block) return 0;
    const int letter = std::tolower(static_cast<unsigned char>(device.package_letter));
    for (;;) {
        // A line beginning with "end" closes the block, so the search does not run on into the
        // next block's lines.
        if (!file.next_section_line(line, 0) || Begins_nocase(line, "end")) return 0;
        if (line.size() >= 2 && std::tolower(static_cast<unsigned char>(line[0])) == letter && line[1] == ':') break;
    }
    // Pin words are kept whole, whatever their length.
    std::vector<std::string> words;
    // Starts behind the letter and colon: "a:12 13" gives the words "12" and "13", with or without
    // a space after the colon.
    size_t at = 2;
    for (;;) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        if (at >= line.size()) break;
        size_t end = at;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        // Words beyond the sixth are passed over without a message.
        if (int(words.size()) < Fpga_max_special_pins) words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (words.empty()) return 0;
    out = words;
    return 1;
}

// Each call seeks the family's section anew instead of continuing behind the previous block. Clock
// pins come first, so when both lists are missing, E1329 is the error raised.
void Read_special_pins(Fpga_device& device, Device_file& file) {
    if (!Read_pin_section(device, file, "begin clock_pins", device.clock_pins)) Fatal(Fpga_E1329, FPGA_E1329_TEXT);
    if (!Read_pin_section(device, file, "begin high_drive_pins", device.high_drive_pins))
        Fatal(Fpga_E1330, FPGA_E1330_TEXT);
}

void Read_special_pins(Fpga_device& device) {
    Device_file file;
    Read_special_pins(device, file);
}
