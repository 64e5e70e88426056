// The synthesis attributes that one level of the design hierarchy passes
// down to the levels below it.  Which names travel is read from devices.dat:
// "dont_touch" and the names of its "hierarchy_atts" section, one table for
// the run, at most 32 names (one bit of a mask each).
#pragma once

#include <cstdint>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Expr_node;
class Symbol_table;
class Vsymbol;

class Synth_atts : public Object {
    ZYRA_PERSISTENT(Synth_atts)
public:
    Synth_atts() = default;
    Synth_atts(const Synth_atts&) = delete;
    Synth_atts& operator=(const Synth_atts&) = delete;
    ~Synth_atts() override;

    // The values follow the mask; their number is the name table's count.
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Synth_atts* atts);
    static void read_ptr(Poly_read* r, Synth_atts*& atts);

    // Builds the name table once (devices.dat is required).
    static void load_names();
    static int name_count();
    static const char* name_at(int index);
    // The index of a name (exact text), -1 when absent.
    static int name_index(const char* name);
    // The attribute declaration of name `index` in a table, kept for the run.
    static Vsymbol* attribute_symbol(Symbol_table* table, int index);

    // Takes the static values of the listed attributes that a symbol carries.
    void collect_from(Vsymbol* symbol);
    // Takes every value the other holds (overwriting this one's).
    void merge(const Synth_atts* other);
    // Sets each held attribute on a symbol that does not carry it yet.
    void apply_to(Symbol_table* table, Vsymbol* symbol);
    // The held value of a name as a value of the attribute's type, or null.
    Expr_node* value_of(Symbol_table* table, const char* name);

    uint32_t present = 0;       // bit i: a value of name i is held
    int16_t* values = nullptr;  // one per name, made on first need; owned

private:
    void make_values();
};

// Forgets the name table (for tests: the next use reads devices.dat again).
void Reset_synth_att_names();
