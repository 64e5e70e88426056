// A dense numbering of the variables that take part in a set of equations:
// position i of the map is the variable numbered i, so that product terms
// can hold variables as bit positions.  A variable remembers its last number
// in its own map_index.
#pragma once

#include "foundation/frame/text_msg.h"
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
    // variable appends an empty slot.  A number past last_number is error
    // E160, and the run ends as an error run.
    int get_index(Variable_symbol* variable);
    // The first variable of that exact name, or null.
    Variable_symbol* find_by_name(const char* name) const;
    Variable_symbol* variable_at(int index) const;

    Symbol_table* table = nullptr;  // the design's table; not written, so null after reading
    // The last number the map may give, for a map whose numbers go into bit
    // sets (Set::max_member); negative: no limit.  Not written.
    int last_number = -1;
};

extern Text_msg Map_E160;  // more numbers than the bit sets hold: the limit, the signal, its number
#define MAP_E160_TEXT \
    "The design passes vhsyn's limit of %d signals, counting those that synthesis adds; %s is signal %d."
