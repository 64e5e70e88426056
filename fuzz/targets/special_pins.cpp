// The FPGA families' special pins: the input is a family's section of
// devices.dat ("begin clock_pins" ... "end", "begin high_drive_pins" ...
// "end"), read for every package letter as vhsyn reads it.
#include <initializer_list>
#include <string>

#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/entry.h"
#include "fpga/fpga_device.h"
#include "fuzz/fuzz_target.h"

ZYRA_FUZZ_TARGET(special_pins) {
    Fuzz_work_dir dir;
    const std::string path =
        dir.write("devices.dat", Fuzz_devices_dat({{"k837", std::string(reinterpret_cast<const char*>(data), size)}}));
    for (const char* order : std::initializer_list<const char*>{"KV2K837-0JC", "KV2K837-0GC", "KV2K837-0AC", nullptr}) {
        Fpga_device device;
        int status = Fuzz_run([&] {
            Select_fpga_device(device, 26, order);
            Device_file file(path, 0);
            Read_special_pins(device, file);
        });
        Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "special pins ended with status 0");
        if (status == Fuzz_returned)
            Fuzz_require(!device.clock_pins.empty() && device.clock_pins.size() <= 6 &&
                             !device.high_drive_pins.empty() && device.high_drive_pins.size() <= 6,
                         "special pins read without a pin or with more than six");
    }
}
