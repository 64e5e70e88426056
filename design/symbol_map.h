// A dense numbering of the variables that take part in a set of equations:
// position i of the map is the variable numbered i, so that product terms
// can hold variables as bit positions.  A variable remembers its last number
// in its own map_index.
#pragma once

#include "foundation/store/pcontainers.h"

class Symbol_table;
class Variable_symbol;

class Symbol_map : public Object_array {
    ZYRA_PERSISTENT_NO_FIELDS(Symbol_map)
public:
    Symbol_map() = default;
    explicit Symbol_map(Symbol_table* table) : table(table) {}

    static void write_ptr(Poly_write* w, const Symbol_map* map);
    static void read_ptr(Poly_read* r, Symbol_map*& map);

    // The variable's number, appended when it has none in this map; a null
    // variable appends an empty slot.
    int get_index(Variable_symbol* variable);
    // The first variable of that exact name, or null.
    Variable_symbol* find_by_name(const char* name) const;
    Variable_symbol* variable_at(int index) const;

    Symbol_table* table = nullptr;  // the design's table; not written, so null after reading
};
