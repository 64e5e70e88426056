// The QDIF netlist file of the FPGA back end: a header naming the target and
// the options of the tools that process the netlist, the family's cell
// library copied from the installation, then the design part of the network.
// Defined with the network's own writers, in fpga/qdf_writer.cpp.
#pragma once

#include <iosfwd>
#include <string>

#include "foundation/frame/text_msg.h"

struct Fpga_device;
class QDF;

// The cell library: with VANTREL_DIR set "<VANTREL_DIR>/lib/lc835/zyra.qdf"
// (zyra2.qdf for the second library); otherwise the bare name as found in
// the current directory or along PATH, the bare name when not found.
std::string Qdif_library_path(int second_library);

// The local date and time in the fixed 24-character form, without newline.
std::string Qdif_date_text();

// The lines from the first "#" to the "end" of the tools section: the date,
// the die and package, the goal of -yg, the unused-IO setting of -fu, the
// temperature mode and the speed grade.
void Write_qdif_header(std::ostream& out, const Fpga_device& device);

// Writes the netlist file. The library is opened before the file is made,
// so a missing library (fatal E1332) leaves no file; a file that cannot be
// made is fatal E1336; a failed write or a library that cannot be read to
// its end removes the file and ends the run.
void Write_qdif_file(const char* file_name, const Fpga_device& device, const QDF& network);

extern Text_msg Qdif_E1332;  // the cell library cannot be opened: its path
extern Text_msg Qdif_E1336;  // the netlist file cannot be opened: its name
#define QDIF_E1332_TEXT "The cell library '%s' cannot be opened."
#define QDIF_E1336_TEXT "The netlist file '%s' cannot be opened."
