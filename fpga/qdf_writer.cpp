// The writers of the network: the QDIF netlist file (header, cell library,
// design part) and the structural VHDL netlist.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <ostream>
#include <vector>

#include "design/variable_symbol.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "fpga/fpga_device.h"
#include "fpga/qdf.h"
#include "fpga/qdf_state.h"
#include "fpga/qdif_writer.h"
#include "pcsrc/synrun/run_lists.h"

// Writes the same in-memory network in two text forms, QDIF and structural VHDL. Write_qdif_file
// puts the QDIF file together: header, a byte copy of the cell library, then QDF::write_qdif,
// which goes from gates to nets and from each net to its connections. QDF::write_vhdl walks the
// same two lists and draws its instance labels from the shared Qdf_module counter. Both walks
// leave out gates that are not alive and nets that are dead or aliases.
Text_msg Qdif_E1332("E1332", QDIF_E1332_TEXT);
Text_msg Qdif_E1336("E1336", QDIF_E1336_TEXT);

namespace {

// Null becomes an empty string. The cast to unsigned char is needed because toupper is undefined
// for negative char values.
std::string Upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* Name_of(const Variable_symbol* s) { return s && s->name() ? s->name() : ""; }

}  // namespace

// ---- the design part ----

void QDF_connection::write_qdif(std::ostream& out) const {
    out << "\t\tgate " << gate->name << " term " << Upper(pin.c_str()) << " end\n";
}

void QDF_gate::write_qdif(std::ostream& out) const {
    out << "\tgate " << name << " master " << Upper(component->name());
    if (!location.empty()) out << " cell " << location;
    if (pack) out << " pack";
    out << " end\n";
}

void QDF_net::write_qdif(std::ostream& out) const {
    out << "\tnet " << Upper(Name_of(signal)) << "\n";
    // QDF::write_qdif prints no gate line for a dead gate, so a connection to one would refer to a
    // gate the file does not have.
    for (const QDF_connection& c : connections)
        if (c.gate->alive) c.write_qdif(out);
    out << "\tend\n";
}

void QDF::write_qdif(std::ostream& out) const {
    // The totals are printed from stored fields before the loops run, so they match the lines
    // below only while code that kills a gate or aliases a net keeps them in step.
    out << "logical QDIF\n\tgates " << gate_count << "\n\tnets " << net_count << "\n";
    for (const QDF_gate* g : gates)
        if (g->alive) g->write_qdif(out);
    for (const QDF_net* n : nets)
        if (n && n->alive && !n->alias) n->write_qdif(out);
    out << "end\n";
}

// ---- the structural VHDL netlist ----

void QDF_net::write_vhdl_signal(std::ostream& out) const { out << "\tSIGNAL " << Upper(Name_of(signal)) << ":BIT;\n"; }

void QDF_gate::write_vhdl(std::ostream& out) const {
    // The counter belongs to the run and is not reset here, so labels stay distinct even between
    // gates of equal name: L_0_, L_1_ and so on.
    out << "L_" << Qdf_module.vhdl_instance_counter++ << "_" << name << ":" << component->name() << "\n\tPORT MAP(";
    // Stays empty until a pin has been written, so skipped pins leave no stray comma: with only
    // pins 0 and 2 connected the list reads "A=>X, C=>Y".
    const char* separator = "";
    for (int i = 0; i < pin_count(); ++i) {
        Variable_symbol* f = formal(i);
        if (!pin_at(i) || !f) continue;
        out << separator << f->name() << "=>" << Name_of(pin_at(i));
        separator = ", ";
    }
    out << ");\n";
}

void QDF::write_vhdl(std::ostream& out) const {
    out << "ARCHITECTURE arch OF netlist IS\n";
    for (const QDF_net* n : nets)
        if (n && n->alive && !n->alias) n->write_vhdl_signal(out);
    out << "BEGIN\n\n-- Arch Netlist\n--\tcomponents " << gate_count << "\n--\tsignals " << net_count << "\n";
    for (const QDF_gate* g : gates)
        if (g->alive) g->write_vhdl(out);
    out << "\nEND arch;\n";
}

// ---- the file ----

std::string Qdif_library_path(int second_library) {
    const char* name = second_library ? "zyra2.qdf" : "zyra.qdf";
    // Linux keeps the '/' of the path under VANTREL_DIR.
    if (const char* dir = std::getenv("VANTREL_DIR")) return std::string(dir) + "/lib/lc835/" + name;
    std::string found;
    return Find_file_on_path(name, found) ? found : std::string(name);
}

std::string Qdif_date_text() {
    std::time_t now = std::time(nullptr);
    // %e pads the day to two characters, which keeps the length fixed in the C locale:
    // 3+1+3+1+2+1+8+1+4 = 24.
    char date[64] = "";
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", std::localtime(&now));
    return date;
}

void Write_qdif_header(std::ostream& out, const Fpga_device& device) {
    const std::string date = Qdif_date_text();
    const char unused = Opt_fu_mode == 1 ? '1' : Opt_fu_mode == 2 ? 'Z' : '0';
    const char* mode = device.temperature == 'M' ? "Military" : device.temperature == 'I' ? "Industrial" : "Commercial";
    out << "#\n#\tQDIF created directly by Zyra vers. " << Version_text << "\n#\t" << date << "\n#\n"
        << "QDIF 3\nfile " << device.die << "\npackage " << device.package << "\ntools\n"
        << "  logic optimizer 0\n    option Goal string " << (Opt_yg != 0 ? "Area" : "Speed") << "\n"
        << "  router 0\n    option UnusedIO string " << unused << "\n"
        << "  delay modeler 0\n    option Mode string " << mode << "\n"
        << "    option SpeedGrade string ";
    // A zero grade would put a NUL byte into the text, so the option is then left without a value.
    if (device.speed_grade) out << char(device.speed_grade);
    out << "\nend\n";
}

void Write_qdif_file(const char* file_name, const Fpga_device& device, const QDF& network) {
    const std::string library_path = Qdif_library_path(device.second_library);
    std::ifstream library(library_path, std::ios::in | std::ios::binary);
    if (!library.is_open()) Fatal(Qdif_E1332, QDIF_E1332_TEXT, library_path.c_str());
    // The netlist is written aside and replaces an older one only at the end
    // of a run that succeeded (foundation/frame/output_files.h): a failed
    // write leaves the older file whole.
    const std::string aside = Output_replacement_begin(file_name);
    // A directory with no room for a new file is a full disk, and said so.
    if (aside.empty() && (errno == ENOSPC || errno == EDQUOT)) Report_write_error(file_name);
    // If no replacement name was obtained for some reason other than a full disk, opening the
    // empty name fails and E1336 below reports it.
    std::ofstream out(aside, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) Fatal(Qdif_E1336, QDIF_E1336_TEXT, file_name);
    // Cleared so that a value left from the opening steps cannot pass for the cause of a later
    // write failure.
    errno = 0;
    Write_qdif_header(out, device);
    // The library is copied as it stands, in blocks.
    std::vector<char> block(10000);
    // The last read is usually short and sets eof and fail together, yet its bytes still count:
    // 25000 bytes arrive as 10000, 10000 and 5000. A library of exactly 20000 bytes ends with a
    // read of 0, which writes nothing.
    while (library.good()) {
        library.read(block.data(), std::streamsize(block.size()));
        if (library.gcount() > 0) out.write(block.data(), library.gcount());
    }
    // The loop also stops on a read error; only eof proves that the library was copied whole.
    if (!library.eof()) Fatal(Qdif_E1332, QDIF_E1332_TEXT, library_path.c_str());
    network.write_qdif(out);
    Output_stream_check(out, file_name);
    // Closing flushes what is still buffered, so a full disk may show only here, after the check
    // above has passed.
    out.close();
    if (out.fail()) Report_write_error(file_name);
}
