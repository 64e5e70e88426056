#include "design/symbol_map.h"

#include <cstring>

#include "design/variable_symbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Symbol_map::class_record;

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
        append(nullptr);
        return n;
    }
    int i = variable->map_index;
    if (i >= 0 && i < n && variable_at(i) == variable) return i;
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
