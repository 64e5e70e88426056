// pld.opt, the device options file: a device's section as the PLA reader's
// device step, eqtune's first pass and the package pin table read it.
#include <sstream>
#include <string>

#include "foundation/frame/entry.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/pla_side.h"
#include "optimizer/open_opt.h"
#include "plamodel/design_tables.h"
#include "plamodel/device_options.h"
#include "plamodel/message.h"
#include "plamodel/plcxref.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/signal_list.h"

namespace {

// The word after the first word that starts with `head` (or equals it).
std::string WordAfter(const std::string& text, const std::string& head, bool prefix) {
    std::istringstream words(text);
    std::string w;
    while (words >> w)
        if (prefix ? w.compare(0, head.size(), head) == 0 : w == head) return words >> w ? w : std::string();
    return std::string();
}

}  // namespace

ZYRA_FUZZ_TARGET(pld_opt) {
    Fuzz_work_dir dir;
    const std::string text(reinterpret_cast<const char*>(data), size);
    dir.write("data/pld.opt", text);
    // The device and package come from the input, so that every section and
    // pin table can be reached.
    const std::string device = WordAfter(text, "$", true);
    const std::string package = WordAfter(text, "PINXREF", false);
    for (PlaProgram program : {PlaProgram::eqtune, PlaProgram::devplace}) {
        Fuzz_start_pla_program(program, dir.path() + "/data", dir.path() + "/run.rpt");
        DeviceName = device.empty() ? "K826" : device;
        DesignPackage = package;
        int status = Fuzz_run([&] {
            int limit = 9999;
            ExtractDeviceInfo(limit);
            std::string word;
            if (OpenOPT(1, 1, word)) {
                for (int n = 0; n < 10000 && ReadFile::GetWord(word) && word[0] != '$'; ++n) {}
            }
            CloseOPT();
            PLCXREF* xref = new PLCXREF;
            xref->ReadPinXref(PinCount);
            for (int pin = 0; pin <= xref->GetMaxPin() && pin < 300; ++pin) xref->GetPlcIdx(xref->GetPlcStr(pin));
            xref->isVCC("VCC");
            xref->isGND("GND");
            xref->isNC("NC");
            delete xref;
            delete PinNodeList;
            PinNodeList = nullptr;
        });
        Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "pld.opt run ended with status 0");
    }
    MESSAGE::ResetState();
    ReadFile::ResetState();
}
