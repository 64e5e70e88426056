// Names of the files that the RTL synthesizer writes.
#include "pcsrc/tortl/rtl_outputs.h"

#include "foundation/frame/filenames.h"

std::string Rtl_output_name(const char* source, const char* extension) {
    // A source name written on another system may separate its directories
    // with backslashes.
    std::string name = Path_to_slashes(std::string(source ? source : ""));
    return Path_change_extension(Path_file_name(name.c_str()), extension);
}

std::string Rtl_output_directory() {
    std::string path = Path_in_cwd("x");
    path.resize(path.size() - 2);  // empty: the current directory all the same
    return path;
}
