// Library design units loaded on demand: the input is the design file of a
// unit listed in library "work" for the entity "cell" (by name and by the
// signature 3), read by the loader through its groups and merged into a
// design, whose architectures are then looked up and printed.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "foundation/devlib/keyed_index.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "fuzz/fuzz_target.h"
#include "logic/logic_classes.h"
#include "pcsrc/pldnda/block.h"

namespace {

// The index of the work library: the unit by name and by signature.
bool Write_index(const std::string& directory) {
    std::string dir = directory;
    int handle = Open_library_index(nullptr, dir, 1, 1, 0);
    if (!handle) return false;
    std::string keys[] = {Library_unit_prefix(Key_entity, "cell") + "unit.vif",
                          Library_signature_prefix("cell", {3}) + "cell@", "0064unit.vif"};
    bool ok = true;
    for (const std::string& key : keys) ok = Index_insert(handle, key.data(), int(key.size())) && ok;
    return Index_close(handle) && ok;
}

}  // namespace

ZYRA_FUZZ_TARGET(library_unit) {
    Register_design_classes();
    Register_pld_classes();
    Register_logic_classes();
    Fuzz_forget_design();
    Fuzz_work_dir dir(true);
    dir.write("wlib/unit.vif", data, size);
    dir.write("zyra.rc", "work " + dir.path() + "/wlib\n");
    unsetenv("VANTREL_DIR");
    Library_forget_device_library();
    if (!Write_index(dir.path() + "/wlib")) return;
    const int error_limit = Error_limit;
    Error_count = Warning_count = Error_limit = 0;
    // What the loader merged into the design goes with it, after a fatal
    // message too (a unit is merged whole or not at all), so that inputs do
    // not pile up memory; what a damaged file left half read stays, as the
    // ending process would leave it.
    Design_unit* top = nullptr;
    int status = Fuzz_run([&] {
        top = new Design_unit(new Symbol_table, Safe_strdup("top"));
        top->load_library_arch("work", "cell", nullptr, 0, nullptr);
        int32_t three = 3;
        Arch_signature signature(1, &three);
        top->load_library_arch("work", "cell", nullptr, 0, &signature);
        top->find_arch("cell", "rtl");
        std::ostringstream out;
        top->print(out);
        top->print_archs(out);
        for (int i = 0; Arch* arch = top->get_component_arch(i); ++i) {
            arch->print_entity_vhdl(out);
            arch->print_vhdl(out);
        }
    });
    delete top;
    Fuzz_forget_design();
    Error_limit = error_limit;
    Library_forget_device_library();
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "library unit run ended with status 0");
}
