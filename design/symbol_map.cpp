#include "design/symbol_map.h"

#include <cstring>
#include <string>

#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Symbol_map::class_record;

Text_msg Map_E160("E160", MAP_E160_TEXT);

namespace {

// The synthesizer's signal numbers are members of the bit sets of product
// terms and of its signal tables: past their last member the run could only
// abort.  The numbers count the design's signals and those that synthesis
// adds (the slots of the registers and buffers it makes).
void Check_number(const Symbol_map* map, int n, const Variable_symbol* variable) {
    if (map->last_number < 0 || n <= map->last_number) return;
    std::string who = variable && variable->name() && *variable->name() ? "'" + std::string(variable->name()) + "'"
                                                                        : std::string("a signal of its own");
    Error_at(0, 0, Map_E160, MAP_E160_TEXT, map->last_number + 1, who.c_str(), n + 1);
    End_error_run();
}

}  // namespace

void Symbol_map::write_ptr(Poly_write* w, const Symbol_map* map) { Write_object_pointer(w, map); }
void Symbol_map::read_ptr(Poly_read* r, Symbol_map*& map) { Read_object_pointer(r, map); }

Variable_symbol* Symbol_map::variable_at(int index) const {
    if (index < 0 || index >= static_cast<int>(count())) return nullptr;
    Object* e = static_cast<Object**>(data())[index];
    return Poly_read::is_pending(e) ? nullptr : Cast_to<Variable_symbol>(e);
}

int Symbol_map::get_index(Variable_symbol* variable) {
    int n = static_cast<int>(count());
    if (!variable) {
        Check_number(this, n, nullptr);
        append(nullptr);
        return n;
    }
    int i = variable->map_index;
    if (i >= 0 && i < n && variable_at(i) == variable) return i;
    Check_number(this, n, variable);
    append(variable);
    variable->map_index = n;
    return n;
}

Variable_symbol* Symbol_map::find_by_name(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < static_cast<int>(count()); ++i) {
        Variable_symbol* v = variable_at(i);
        const char* n = v ? v->name() : nullptr;
        if (n && std::strcmp(n, name) == 0) return v;
    }
    return nullptr;
}
