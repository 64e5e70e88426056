// devices.dat: the "seek:" index, top-level and nested sections, and the
// set-up section of a device, as vhsyn reads them.
#include <string>
#include <vector>

#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"

namespace {

// The section names that the input's index line lists (what a program asks
// for comes from its own tables; the input's names reach every section).
std::vector<std::string> listed_names(const std::string& first_line) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < first_line.size() && names.size() < 8) {
        size_t end = first_line.find_first_of(" \t\r\\", at);
        if (end == std::string::npos) end = first_line.size();
        std::string word = first_line.substr(at, end - at);
        size_t colon = word.find(':');
        if (colon != std::string::npos && colon > 0 && word != "seek:") names.push_back(word.substr(0, colon));
        at = end + 1;
    }
    return names;
}

void read_section(Device_file& file) {
    std::string line;
    for (int n = 0; n < 100000 && file.next_section_line(line, n & 1); ++n) {}
}

void read_device(Device_file& file, const std::string& name) {
    if (!file.seek_section(name.c_str(), 1)) return;
    int count = 0;
    std::vector<Device_pin_record> pins;
    Read_pin_flags(file, count, pins);
    for (const char* nested : {"globals", "ordercode", "pinout", "clock_pins", "high_drive_pins"}) {
        if (!file.enter_section(nested, 1)) continue;
        read_section(file);
        file.at_section_end();
        file.leave_section(0);
    }
}

}  // namespace

ZYRA_FUZZ_TARGET(devices_dat) {
    Fuzz_work_dir dir;
    const std::string path = dir.write("devices.dat", data, size);
    std::string rest;
    const std::vector<std::string> names = listed_names(Fuzz_first_line(data, size, rest));
    // Component definitions of a set-up section stay in the primitives table
    // for the run; every input starts from the built-in table.
    const keyword_table primitives = Device_primitives;
    Device_setup_complete = 0;
    int status = Fuzz_run([&] {
        Device_file file(path, 0);
        std::string device;
        if (file.first_device_section(device, 0)) read_device(file, device);
        for (const std::string& name : names) {
            if (!file.seek_section(name.c_str(), 1)) continue;
            read_section(file);
            if (name[0] == 'k' || name[0] == 'K') read_device(file, name);
        }
        for (const char* shared : {"hierarchy_atts", "libnames"})
            if (file.seek_section(shared, 1)) read_section(file);
    });
    Device_primitives = primitives;
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "devices.dat run ended with status 0");
}
