// mkvif: builds a design file from a recipe, for the tests of the programs
// that read design files.
//
//     mkvif RECIPE OUTPUT.vif
//
// The recipe language is described in README.md.  A recipe that cannot be
// built is reported with its file and line, status 1, and no output file.
#include <cstdio>
#include <iostream>
#include <string>

#include "design/design_classes.h"
#include "design/design_unit.h"
#include "foundation/frame/entry.h"
#include "tools/mkvif/recipe.h"

static int Mkvif_main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkvif RECIPE OUTPUT.vif\n";
        return 2;
    }
    Register_design_classes();
    Design_unit* unit = nullptr;
    try {
        unit = Build_recipe(argv[1]);
    } catch (const Recipe_error& e) {
        std::cerr << "mkvif: " << e.what() << "\n";
        return 1;
    }
    // Written beside the output and renamed once complete, so that a failed
    // run leaves no partial design file behind.
    std::string output = argv[2];
    std::string partial = output + ".part";
    Write_design_file(unit, partial);
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::remove(partial.c_str());
        std::cerr << "mkvif: cannot write '" << output << "'\n";
        return 1;
    }
    return 0;
}

// The design belongs to the program until it ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Mkvif_main); }
