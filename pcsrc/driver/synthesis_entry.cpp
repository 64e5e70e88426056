#include "pcsrc/driver/synthesis_entry.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/device_kind.h"
#include "design/vhdl_files.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "fpga/to_qdf.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/to_rtl.h"

Text_msg Entry_E434("E434", ENTRY_E434_TEXT);
Text_msg Entry_E445("E445", ENTRY_E445_TEXT);
Text_msg Entry_E480("E480", ENTRY_E480_TEXT);

namespace {

// The "part_name" text of the last entity of the design's other
// architectures that carries one (the device the design meant), or "".
std::string Unknown_part_name(Design_unit* unit, std::string& entity_name) {
    std::string part;
    for (int i = 0; Arch* a = unit->get_component_arch(i); ++i) {
        Vsymbol* entity = a->get_entity();
        char* text = nullptr;
        if (!entity || !entity->attribute_value("part_name", &text)) continue;
        part = text ? text : "";
        Safe_free(text);
        entity_name = entity->name() ? entity->name() : "";
    }
    return part;
}

bool Is_fpga_code(int code) { return code >= 24 && code <= 49; }

To_pld* Make_rtl(Design_unit* unit, Arch* arch, int device_code, int option) {
    if (Is_fpga_code(device_code)) return New_To_QDF(unit, arch, device_code, option);
    return New_To_RTL(unit, arch, device_code, option);
}

Synthesizer_maker Rtl_maker = Make_rtl;

}  // namespace

void Set_synthesizer_maker(Synthesizer_maker maker) { Rtl_maker = maker ? maker : Make_rtl; }

void Synthesize_design(Design_unit* unit, int flags) {
    int listing = flags < 0 ? 0 : (flags & 1);
    int option = flags < 0 ? flags : 0;

    Arch* arch = nullptr;
    for (int i = 0; Arch* a = unit->get_device_arch(i); ++i) arch = a;
    if (!arch) {
        // An entity that names its part by a name that is no device (an
        // order code, most often) meant one: a run that then writes nothing
        // has failed, and says so.
        std::string entity_name;
        std::string part = Unknown_part_name(unit, entity_name);
        if (part.empty()) {
            Warning_at(0, 0, Entry_E445, ENTRY_E445_TEXT);
            return;
        }
        Error_at(0, 0, Entry_E480, ENTRY_E480_TEXT, part.c_str(), entity_name.c_str(),
                 Rtl_output_name(unit->name, "pla").c_str(), Rtl_output_name(unit->name, "qdf").c_str());
        return;
    }
    Vsymbol* entity = arch->get_entity();
    const char* entity_name = entity && entity->name() ? entity->name() : "";
    int code = entity ? get_device_code(entity) : 0;
    if (code == 0) Fatal(Entry_E434, ENTRY_E434_TEXT, entity_name);
    // The design's FILE objects write where the PLA file goes.
    Set_vhdl_file_directory(Rtl_output_directory().c_str());
    // Owned here, so that a run ended by a fatal message inside a process
    // that goes on (the fuzz targets) does not keep it.
    std::unique_ptr<To_pld> owned;
    bool written = false;
    try {
        owned.reset(Rtl_maker(unit, arch, code, option));
        To_pld* synthesizer = owned.get();
        synthesizer->translate();
        // The outputs were written aside; they take the places of the older
        // files together, and only when the run writes them (a run whose
        // report could not be written whole counts an error and does not).
        written = Error_count == 0 || std::getenv("VANTREL_DEBUG");
        if (written) {
            synthesizer->write(listing);
            Close_rtl_debug_files();
        }
    } catch (const Error_run_end&) {
        // A limit the design passes, said and counted where it was met:
        // nothing is written.
        written = false;
    }
    if (Report_file_check() && written)
        Output_replacements_commit_or_fail();
    else
        Output_replacements_abandon();
}
