// mkvif: builds design files from a recipe, for the tests of the programs
// that read design files.
//
//     mkvif RECIPE OUTPUT.vif
//
// The recipe language is described in README.md.  The first unit of the
// recipe goes to OUTPUT.vif, every further unit (a later `design NAME` line)
// to NAME.vif beside it.  A recipe that cannot be built is reported with its
// file and line, status 1, and no output file.
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/design_unit.h"
#include "foundation/frame/entry.h"
#include "tools/mkvif/recipe.h"

namespace {

void Remove_all(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) std::remove(p.c_str());
}

int Mkvif_main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mkvif RECIPE OUTPUT.vif\n";
        return 2;
    }
    Register_design_classes();
    std::string output = argv[2];
    size_t slash = output.find_last_of('/');
    std::string directory = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    // Every file is written beside its place and renamed once all are
    // complete, so that a failed run leaves no design file behind.
    std::vector<std::string> outputs, partials;
    try {
        std::vector<Recipe_unit> units = Split_recipe_units(Read_recipe(argv[1]));
        std::set<std::string> names;
        for (size_t i = 0; i < units.size(); ++i) {
            Design_unit* unit = Build_recipe_text(units[i].text, argv[1], units[i].first_line);
            std::string path = output;
            if (i > 0) {
                std::string where = std::string(argv[1]) + ":" + std::to_string(units[i].first_line);
                if (!unit->name) throw Recipe_error(where + ": the unit has no name");
                path = directory + unit->name + ".vif";
                if (path == output || !names.insert(unit->name).second)
                    throw Recipe_error(where + ": a second unit to be written to '" + path + "'");
            } else if (unit->name) {
                names.insert(unit->name);
            }
            outputs.push_back(path);
            partials.push_back(path + ".part");
            Write_design_file(unit, partials.back());
            // The unit belongs to the program until it ends.
        }
    } catch (const Recipe_error& e) {
        Remove_all(partials);
        std::cerr << "mkvif: " << e.what() << "\n";
        return 1;
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (std::rename(partials[i].c_str(), outputs[i].c_str()) != 0) {
            Remove_all(partials);
            Remove_all(std::vector<std::string>(outputs.begin(), outputs.begin() + static_cast<long>(i)));
            std::cerr << "mkvif: cannot write '" << outputs[i] << "'\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

// The designs belong to the program until it ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Mkvif_main); }
