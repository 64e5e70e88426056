// Device selection of the FPGA family (device codes 24 to 49): from the
// device code the family token, die and default package and part; from the
// design's order code the package and the speed grade, package and
// temperature letters; from devices.dat the package's dedicated clock and
// high-drive pins; and the number of express wires available.
#pragma once

#include <string>
#include <vector>

#include "foundation/frame/text_msg.h"

class Device_file;

// At most this many pins of a pin line are kept.
constexpr int Fpga_max_special_pins = 6;

// The device fields of the FPGA synthesizer.
struct Fpga_device {
    std::string die = "p3x12a";    // written after "file" in the netlist
    std::string package = "pl68";  // written after "package"
    std::string family = "k837";   // the devices.dat section of the special pins
    std::string part;              // the order code in effect, upper case
    bool has_part = false;         // false until a part was chosen
    int second_library = 0;        // 1 for codes 44 to 49: zyra2.qdf
    int package_letter = 0;        // the letters after the part's "-", 0 until parsed
    int speed_grade = 0;
    int temperature = 0;
    std::vector<std::string> clock_pins;       // at most 6
    std::vector<std::string> high_drive_pins;  // at most 6
};

// Fills family, die, package, part, second_library and the three letters for
// the device code; `order_code` is the design's "order_code" attribute value
// or null. A package letter the device does not list gives warning E1324 and
// the default part.
void Select_fpga_device(Fpga_device& device, int device_code, const char* order_code);

// Reads "<letters and digits>-<speed><package><temperature>": 1 and the three
// characters when they were read, else 0 and nothing stored.
int Parse_order_code(const char* text, int* package_letter, int* speed_grade, int* temperature);

// Warning E1324 (the order code, the default part); answers the default part.
std::string Default_part_warning(const char* order_code, const char* default_part);

// Express wires available: the -ye value when given (not -1), else 4 for the
// codes 24 to 31 and 36 to 39 and 8 for the others.
int Express_wires_available(int device_code, int ye_option);

// Fills clock_pins and high_drive_pins from the family's section of
// devices.dat (found as every devices.dat is); none found is fatal E1329
// respectively E1330, a devices.dat without the family's section is fatal.
void Read_special_pins(Fpga_device& device);
void Read_special_pins(Fpga_device& device, Device_file& file);
// The words of the package letter's line inside "<header>" ... "end" of the
// family's section: 1 and the list, or 0 when the block or line is missing
// or the line holds no word.
int Read_pin_section(const Fpga_device& device, Device_file& file, const char* header, std::vector<std::string>& out);

extern Text_msg Fpga_E1324;  // order code's package letter unknown: order code, default part
extern Text_msg Fpga_E1329;  // no clock_pins line for the package
extern Text_msg Fpga_E1330;  // no high_drive_pins line for the package
#define FPGA_E1324_TEXT "The package of order code '%s' is not known for this device; '%s' is used."
#define FPGA_E1329_TEXT "devices.dat lists no clock pins for this device's package."
#define FPGA_E1330_TEXT "devices.dat lists no high-drive pins for this device's package."
