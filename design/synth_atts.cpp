/*
 * Keeps one run-wide table of attribute names and, in each Synth_atts, a mask and an array of
 * 16-bit values indexed by that table. Index i means the same name in the table, in bit i of the
 * mask and in the value array, so the three must stay in step. Names() builds the table on first
 * use. Values come in from a symbol, another Synth_atts or a design file, and go out as
 * expressions: the number is turned back into a literal only when it is set on a symbol or asked
 * for by name.
 */
#include "design/synth_atts.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/vsymbol.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Synth_atts::class_record;

#define SYNTH_ATTS_E1812_TEXT "More than 32 hierarchy attribute names in '%s'."
static Text_msg Synth_atts_E1812("E1812", SYNTH_ATTS_E1812_TEXT);

namespace {

const int Max_names = 32;  // the bits of a mask

// `names` and `symbols` are parallel, both `count` long once built. A null symbol means not
// resolved yet or not found, and is looked up again on the next need.
struct Name_table {
    int count = -1;  // not built yet
    std::vector<std::string> names;
    std::vector<Vsymbol*> symbols;  // looked up on first need
    // Filled in by attribute_symbol only, so a bit says nothing until that name's symbol has been
    // resolved.
    uint32_t enumeration_mask = 0;  // bit i: name i's attribute type is an enumeration
};
Name_table table_of_names;

Name_table& Names() {
    // A built table holds at least "dont_touch", so a negative count can only mean that nothing
    // was loaded.
    if (table_of_names.count < 0) Synth_atts::load_names();
    return table_of_names;
}

}  // namespace

void Reset_synth_att_names() { table_of_names = Name_table(); }

void Synth_atts::load_names() {
    Device_file& file = Shared_device_file();
    Name_table t;
    // Goes in before the section is read, which fixes it at index 0 whatever the section lists.
    t.names.push_back("dont_touch");
    file.seek_section("hierarchy_atts");
    std::string line;
    while (file.next_section_line(line)) {
        size_t start = 0;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
        size_t end = start;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        if (end == start) continue;
        // Only the first word of a line counts; the rest of the line is ignored.
        std::string word = line.substr(start, end - start);
        // "dont_touch" itself, or a leading part of it, is always name 0.
        if (std::string("dont_touch").compare(0, word.size(), word) == 0) continue;
        // A longer word such as "dont_touch_x" gets here: the comparison stops at the ten
        // characters of "dont_touch", so the two differ.
        t.names.push_back(word);
    }
    // The built-in name counts too: 31 further names fit, a 32nd is fatal. This keeps every `1u <<
    // index` within 32 bits.
    if (t.names.size() > static_cast<size_t>(Max_names))
        Fatal(Synth_atts_E1812, SYNTH_ATTS_E1812_TEXT, file.path().c_str());
    t.count = static_cast<int>(t.names.size());
    t.symbols.assign(t.names.size(), nullptr);
    // Stored only when complete, so `count` stays negative for as long as loading is under way.
    table_of_names = t;
}

int Synth_atts::name_count() { return Names().count; }

const char* Synth_atts::name_at(int index) {
    Name_table& t = Names();
    return index >= 0 && index < t.count ? t.names[static_cast<size_t>(index)].c_str() : nullptr;
}

int Synth_atts::name_index(const char* name) {
    Name_table& t = Names();
    // A null name skips the loop and gives -1.
    for (int i = 0; name && i < t.count; ++i)
        if (t.names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

Vsymbol* Synth_atts::attribute_symbol(Symbol_table* table, int index) {
    Name_table& t = Names();
    if (index < 0 || index >= t.count) return nullptr;
    Vsymbol* symbol = table ? table->lookup(t.names[static_cast<size_t>(index)].c_str()) : nullptr;
    t.symbols[static_cast<size_t>(index)] = symbol;
    if (symbol && Cast_to<Enumeration_type>(symbol->type)) t.enumeration_mask |= 1u << index;
    return symbol;
}

Synth_atts::~Synth_atts() { Safe_free(values); }

void Synth_atts::make_values() {
    if (values) return;
    size_t n = static_cast<size_t>(Names().count);
    values = static_cast<int16_t*>(Safe_malloc(n * sizeof(int16_t)));
    // Names without a held value must still read as 0, since write_poly writes the whole array.
    std::memset(values, 0, n * sizeof(int16_t));
}

void Synth_atts::write_poly(Poly_write* w) const {
    // Order in the file: mask, flag, then one short per name if the flag is 1. The number of names
    // is not written, so read_poly relies on its own table.
    w->write_long(static_cast<int32_t>(present));
    w->write_long(values ? 1 : 0);
    if (!values) return;
    for (int i = 0; i < Names().count; ++i) w->write_short(values[i]);
}

void Synth_atts::read_poly(Poly_read* r) {
    int count = Names().count;
    int32_t mask = 0, flag = 0;
    r->read_long(mask);
    r->read_long(flag);
    // With 3 names only bits 0 to 2 may be set: a mask of 8 shifted right by 3 leaves 1 and is
    // refused. With 32 names every bit is legal, and the shift by 32, undefined in C++, is not
    // reached.
    present = static_cast<uint32_t>(mask);
    // A mask naming an attribute beyond the table, or a flag other than 0
    // and 1, is no Synth_atts of this installation.
    if ((count < Max_names && (present >> count) != 0) || (flag != 0 && flag != 1)) Refuse_design_file();
    Safe_free(values);
    values = nullptr;
    if (!flag) return;
    make_values();
    for (int i = 0; i < count; ++i) r->read_short(values[i]);
}

void Synth_atts::write_ptr(Poly_write* w, const Synth_atts* atts) { Write_object_pointer(w, atts); }
void Synth_atts::read_ptr(Poly_read* r, Synth_atts*& atts) { Read_object_pointer(r, atts); }

void Synth_atts::collect_from(Vsymbol* symbol) {
    Names();
    Attributes_iterator it(symbol);
    Vsymbol* attribute;
    Expr_node* value;
    while (it.next(attribute, value)) {
        int index = attribute ? name_index(attribute->name()) : -1;
        int v = 0;
        if (index < 0 || !value || !attribute->type || !attribute->type->static_value(value, v, 0)) continue;
        // Made only once a value is found; null `values` is how merge, apply_to and value_of
        // recognise that nothing is held.
        make_values();
        present |= 1u << index;
        values[index] = static_cast<int16_t>(v);
    }
}

void Synth_atts::merge(const Synth_atts* other) {
    if (!other || !other->values) return;
    make_values();
    present |= other->present;
    // Only names the other holds are copied, a held 0 included: {a=1, b=5} merged with {b=0} gives
    // {a=1, b=0}.
    for (int i = 0; i < Names().count; ++i)
        if (other->present & (1u << i)) values[i] = other->values[i];
}

void Synth_atts::apply_to(Symbol_table* table, Vsymbol* symbol) {
    if (!values || !symbol) return;
    Name_table& t = Names();
    for (int i = 0; i < t.count; ++i) {
        if (!(present & (1u << i))) continue;
        Vsymbol* attribute = t.symbols[static_cast<size_t>(i)];
        // Must come before the enumeration test below, because resolving the symbol is what sets
        // that bit.
        if (!attribute) attribute = attribute_symbol(table, i);
        // A value the symbol already carries wins over the one passed down.
        if (!attribute || symbol->attribute_value(t.names[static_cast<size_t>(i)].c_str())) continue;
        Expr_node* value;
        if (t.enumeration_mask & (1u << i)) {
            Enumeration_type* e = Cast_to<Enumeration_type>(attribute->type);
            // For an enumeration the held number is the literal's position; one without a literal
            // is skipped.
            Variable_symbol* literal = e ? e->member(values[i]) : nullptr;
            if (!literal) continue;
            value = new Var_expr(literal, nullptr);
        } else {
            value = new Literal_expr(values[i], static_cast<const Tree_node*>(nullptr));
        }
        symbol->set_attribute(attribute, value, 0);
    }
}

Expr_node* Synth_atts::value_of(Symbol_table* table, const char* name) {
    int index = name_index(name);
    // The index is tested first, so the shift never gets -1.
    if (index < 0 || !values || !(present & (1u << index))) return nullptr;
    Vsymbol* attribute = Names().symbols[static_cast<size_t>(index)];
    if (!attribute) attribute = attribute_symbol(table, index);
    if (!attribute || !attribute->type) return nullptr;
    return attribute->type->make_value(values[index], nullptr, 1);
}
