// Recipes of the design builder (tools/mkvif): every unit of the text built
// on its prelude, as mkvif builds them.  A recipe that cannot be built must
// be refused with its message; one that is built gives units that print.
#include <sstream>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "foundation/store/source_names.h"
#include "fuzz/fuzz_target.h"
#include "tools/mkvif/recipe.h"

ZYRA_FUZZ_TARGET(recipe) {
    Register_design_classes();
    Fuzz_forget_design();
    Fuzz_work_dir dir;
    Fuzz_enter_design_installation(dir);
    Error_count = Warning_count = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    int status = Fuzz_run([&] {
        for (const Recipe_unit& part : Split_recipe_units(text)) {
            Design_unit* unit = nullptr;
            try {
                unit = Build_recipe_text(part.text, "fuzz.recipe", part.first_line);
            } catch (const Recipe_error& e) {
                Fuzz_require(e.what()[0] != 0, "a recipe refused without a message");
                return;
            }
            std::ostringstream out;
            unit->print(out);
            delete unit;
            delete The_design_sources().names;
            The_design_sources().names = nullptr;
            Set_primary_symbol_table(nullptr);
        }
    });
    Fuzz_leave_design_installation();
    Error_count = Warning_count = 0;
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "recipe run ended with status 0");
}
