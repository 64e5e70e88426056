// The outputs of the RTL synthesizer: the console listing of the RTL design,
// the post-synthesis VHDL model (".vh2"), the PLA file that the device
// object's writer fills, and the equation-size listing (".bl1").
//
// Every output goes to the current directory under the file name of the
// design's source name: a name read from a design file picks no directory.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/member_lists.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/synrun/run_lists.h"
#include "pcsrc/tortl/latch_synth.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/flattening.h"

namespace {

const char* Source_name_of(const To_RTL* rtl) {
    return rtl->design_unit && rtl->design_unit->name ? rtl->design_unit->name : "";
}

void Close_debug_file(std::ofstream& file, const std::string& name) {
    if (!file.is_open()) return;
    Output_stream_check(file, name);
    file.close();
}

}  // namespace

void Close_rtl_debug_files() {
    Close_debug_file(Latch_module.trace_file, Latch_module.trace_name);
    Close_debug_file(Mux_module.verification, Mux_module.verification_name);
}

void To_RTL::write(int listing) {
    if (listing) {
        std::cout << "\n--Conversion to RTL:\n\n";
        if (rtl_arch) {
            rtl_arch->print_entity_vhdl(std::cout) << "\n";
            rtl_arch->print_vhdl(std::cout);
        }
        std::cout.flush();
    }
    if (Opt_vhdl_model && rtl_entity && rtl_arch) write_vh2(rtl_entity, rtl_arch);
    if (!device) return;

    std::string name = Rtl_output_name(Source_name_of(this), "pla");
    Show_progress("Writing '%s'", name.c_str());
    // A PLA file cut short would pass for a design: the file is written
    // aside and replaces the older one only at the end of a run that
    // succeeded (foundation/frame/output_files.h).
    std::ofstream out;
    Output_stream_open(out, name);
    device->write_pla(out, name.c_str(), skip_device_mapping != 0);
    Output_stream_check(out, name);
    out.close();
}

void To_RTL::write_vh2(Port_syms* entity, Arch* arch) {
    const char* source = Source_name_of(this);
    std::string name = Rtl_output_name(source, "vh2");
    Show_progress("Writing '%s'", name.c_str());
    std::ofstream out;
    Output_stream_open(out, name);

    std::time_t now = std::time(nullptr);
    char date[32] = "";
    // ctime's 24-character form.
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", std::localtime(&now));
    out << "--\n--\tConversion of " << source << " to vh2:\n--\n";
    out << "--\tVantrel Semiconductor - ZYRA2 Version " << Version_text << "\n";
    out << "--\t" << date << "\n--\n\n";
    out << "USE work.vantrel.all;\n"
        << "USE work.rtlpkg.all;\n";
    write_vhdl_entity(0, arch, entity, out);
    const std::string dashes(56, '-');
    out << dashes << "\n";
    arch->print_vhdl(out);
    out << dashes << "\n";
    out << "PACKAGE " << Path_change_extension(name.c_str(), nullptr) << "_RTL_PKG IS \n";
    write_vhdl_entity(1, arch, entity, out);
    out << "END;\n";
    Output_stream_check(out, name);
    out.close();
}

void To_RTL::write_vhdl_entity(int component, Arch* arch, Port_syms* ports, std::ostream& os) {
    Vsymbol* entity = arch ? arch->get_entity() : nullptr;
    const char* name = entity && entity->name() ? entity->name() : "";
    if (component)
        os << "COMPONENT " << name << "\n";
    else
        os << "ENTITY " << name << " IS\n";
    os << "\tPORT(";
    {
        Entity_iterator it(symbols, ports, nullptr, 0);
        Variable_symbol* element = nullptr;
        Variable_symbol* port = nullptr;
        for (int n = 0; it.next(element, port); ++n) {
            if (n > 0) os << ";";
            std::string legal = Legalize_name(element->name());
            if (legal != element->name()) element->set_name(Safe_strdup(legal.c_str()));
            os << "\n\t\t" << legal << " : " << Mode_word(element->mode_token());
            os << (element->type && element->type->name() ? element->type->name() : "");
        }
    }
    os << "\n\t);\n";
    if (entity) entity->print_attribute_specs(os);
    {
        Entity_iterator it(symbols, ports, nullptr, 0);
        Variable_symbol* element = nullptr;
        Variable_symbol* port = nullptr;
        while (it.next(element, port)) element->print_attribute_specs(os);
    }
    if (component)
        os << "END COMPONENT;\n";
    else
        os << "END " << name << ";\n";
}

void To_RTL::write_equation_sizes(std::ostream& os) {
    long n = equations ? equations->count() : 0;
    for (long i = 0; i < n; ++i) {
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>((*equations)[i]);
        if (!sum) continue;
        Variable_symbol* signal = signal_map->variable_at(static_cast<int>(i));
        char line[64];
        std::snprintf(line, sizeof line, "\t\t:size:size_inv = \t%d:%d \n", sum->cube_count(),
                      sum->estimate_inverse_size());
        os << (signal ? signal->name() : "") << line;
    }
    for (long i = 0; i < n; ++i) {
        Expr_node* equation = Cast_to<Expr_node>((*equations)[i]);
        if (!equation) continue;
        Variable_symbol* signal = signal_map->variable_at(static_cast<int>(i));
        os << (signal ? signal->name() : "") << " = ";
        if (Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation))
            sum->print_sop(os, signal_map);
        else
            equation->print_vhdl(os, 0);
        os << ";\n";
        os.flush();
    }
}
