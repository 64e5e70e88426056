/*
 * Breaks the ports of an entity into single elements, and reads the pin assignment of a device
 * package. The iterator collects all elements on the first call of next: each port is expanded,
 * its elements arrive one by one at a Port_setter, and that either records them or expands a
 * substitute in their place. The pin functions walk nested sections of a device file: the order
 * code is checked, its package letter selects a line, and the number:name pairs from there on fill
 * a hash table.
 */
#include "design/entity_ports.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/member_lists.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tree_node.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/text_msg.h"

Text_msg Ports_E1820("E1820", PORTS_E1820_TEXT);

// ---- Entity_iterator ----

Entity_iterator::Entity_iterator(Symbol_table* table, Vsymbol* entity, const Tree_node* source, int no_substitution)
    : entity(entity), table(table), source(source), no_substitution(no_substitution) {}

Entity_iterator::~Entity_iterator() = default;

// The base class substitutes nothing, so state candidates stay as they are unless a derived class
// overrides this.
Variable_symbol* Entity_iterator::map_port(Variable_symbol*) { return nullptr; }

void Entity_iterator::gather() {
    position = 0;
    Port_syms* unit = Cast_to<Port_syms>(entity);
    if (unit)
        if (Field_list* generics = unit->generic_list()) generics->reset_members(0, nullptr);
    // Something that is not a Port_syms may itself be a field list, whose members are then taken
    // as the ports. With neither, the iteration is simply empty, and position 0 keeps next from
    // gathering again.
    Field_list* list = unit ? unit->port_list() : Cast_to<Field_list>(entity);
    if (!list) return;
    for (int i = 0; Variable_symbol* port = list->member(i); ++i) Expand_port(this, port, port);
}

int Entity_iterator::next(Variable_symbol*& element, Variable_symbol*& port) {
    if (position < 0) gather();
    if (position >= static_cast<int>(variables.count())) return 0;
    // The two arrays grow in step, so one position gives an element and the port it came from.
    element = Cast_to<Variable_symbol>(variables[position]);
    port = Cast_to<Variable_symbol>(ports[position]);
    ++position;
    return 1;
}

namespace {

// Every element is made before the elements are handed out: an array's
// elements are made on demand, and so are those of an array that is a
// record's field (a record's fields themselves exist from its declaration).
void Make_elements(Variable_symbol* object, const Tree_node* source) {
    if (Record_variable* record = Cast_to<Record_variable>(object)) {
        for (int i = 0; i < record->element_count(); ++i)
            if (Variable_symbol* field = record->element(i)) Make_elements(field, source);
        return;
    }
    Array_variable* array = Cast_to<Array_variable>(object);
    Array_type* array_type = array ? array->array_type() : nullptr;
    if (array && !(array_type && array_type->own_length)) {
        // The reference serves only to trigger the expansion, which makes the elements as a
        // by-product; both it and a differing result are released at once.
        Var_expr* reference = new Var_expr(object, source);
        Expr_node* expanded = object->expand_reference(reference, nullptr);
        if (expanded != reference) expanded->release();
        reference->release();
    }
}

}  // namespace

void Expand_port(Entity_iterator* iterator, Variable_symbol* object, Variable_symbol* port) {
    // The setter carries the original port along, so elements of a substitute are still recorded
    // under the port of the entity.
    Port_setter setter(port, iterator);
    Make_elements(object, iterator->source);
    object->set_value(nullptr, &setter, 0);
}

void Port_setter::set(Variable_symbol* element, Expr_node* value) {
    // Only the element matters here; the value handed over is dropped.
    Release_node(value);
    if (!iterator->no_substitution) {
        Variable_symbol* substitute = nullptr;
        Symbol_table* table = iterator->table;
        // An integer element is replaced by its bit vector, so that bits are recorded instead of
        // the integer.
        if (table && table->integer_type && element->base_type() == table->integer_type)
            substitute = table->integer_bit_vector(element);
        else if (element->flags & Var_state_candidate)
            substitute = iterator->map_port(element);
        // Without the second test, an element mapped to itself would be expanded again without
        // end.
        if (substitute && substitute != element) {
            substitute->set_node_number(3201, 1);
            Expand_port(iterator, substitute, port);
            return;
        }
    }
    iterator->variables.append(element);
    iterator->ports.append(port);
}

// ---- package pins ----

namespace {

const char* First_non_blank(const std::string& line) {
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Compares exactly n characters. A text that ends earlier fails, and n = 0 always succeeds.
bool Same_start_nocase(const char* text, const char* prefix, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!text[i] || !prefix[i]) return false;
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// "number:name" at the text: the pin and its name (any length), and the
// text after the word and the blanks that follow it.
bool Read_pin_pair(const char*& text, int& number, std::string& name) {
    // From "12:CLK 13:D0" this takes 12 and "CLK" and leaves the text at "13:D0". On failure the
    // text, number and name are unchanged, so the caller can go on from the same place.
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p || *end != ':') return false;
    const char* start = end + 1;
    const char* stop = start;
    while (*stop && *stop != ' ' && *stop != '\t') ++stop;
    if (stop == start) return false;
    number = static_cast<int>(n);
    name.assign(start, stop);
    while (*stop == ' ' || *stop == '\t') ++stop;
    text = stop;
    return true;
}

}  // namespace

int Check_order_code(Device_file& file, const char* device, const char* order_code) {
    const char* code = order_code ? order_code : "";
    if (file.enter_section("ordercode", 1)) {
        std::string line;
        int found = 0;
        while (!found && file.next_section_line(line)) {
            std::string listed = First_non_blank(line);
            // The order code only has to be the beginning of a listed line; whatever follows it
            // there is ignored.
            if (Same_start_nocase(listed.c_str(), code, std::string(code).size())) found = 1;
        }
        file.leave_section(1);
        if (found) return 1;
    }
    Tree_node::error(nullptr, Ports_E1820, PORTS_E1820_TEXT, code, device ? device : "");
    return 0;
}

int Find_package_line(Device_file& file, const char* device, const char* order_code, const char* subsection,
                      std::string& line, const char*& text, int optional) {
    text = nullptr;
    if (!device || !order_code || !file.seek_section(device, optional)) return 0;
    char letter = 0;
    // The package letter is the character after the digits, or after a single x, that follow the
    // hyphen: K888-10P and K888-XP both give P. A code that ends with the digits has no letter and
    // fails.
    if (std::sscanf(order_code, "%*[a-zA-Z0-9]-%*[0-9]%c", &letter) != 1 &&
        std::sscanf(order_code, "%*[a-zA-Z0-9]-%*1[xX]%c", &letter) != 1)
        return 0;
    const char key[3] = {letter, ':', 0};
    if (!file.enter_section(subsection, optional)) return 0;
    while (file.next_section_line(line)) {
        const char* start = First_non_blank(line);
        if (Same_start_nocase(start, key, 2)) {
            start += 2;
            while (*start == ' ' || *start == '\t') ++start;
            // On success the section stays open, so the caller can read continuation lines and
            // must leave it afterwards. The text points into the line buffer and is valid only
            // until that changes.
            text = start;
            return 1;
        }
    }
    file.leave_section(1);
    return 0;
}

int read_package_pinout(Device_file& file, const char* device, const char* order_code, hash*& pins) {
    pins = nullptr;
    if (!device || !file.seek_section(device, 0) || !Check_order_code(file, device, order_code)) return 0;
    std::string line;
    const char* text = nullptr;
    if (!Find_package_line(file, device, order_code, "pinout", line, text, 0)) return 0;
    pins = new hash(37, 1);
    int read = 0;
    std::string name;
    for (;;) {
        int number = 0;
        // Pairs are taken until the text yields no more; the rest of the line is then dropped and
        // the next line is tried.
        if (Read_pin_pair(text, number, name)) {
            pins->insert(name.c_str(), reinterpret_cast<void*>(static_cast<intptr_t>(number)));
            ++read;
            continue;
        }
        if (!file.next_section_line(line)) break;
        const char* start = First_non_blank(line);
        // A continuation line starts with a pin number. Any other line, such as the one of the
        // next package letter, ends the list.
        if (!std::isdigit(static_cast<unsigned char>(*start))) break;
        // The line buffer now holds the next line; `text` points into it.
        text = start;
    }
    file.leave_section(1);
    // A package line without a single pair counts as failure, and the caller gets null instead of
    // an empty table.
    if (read == 0) {
        delete pins;
        pins = nullptr;
        return 0;
    }
    return 1;
}

int Package_pin(const hash* pins, const char* name) {
    // The numbers are stored in the pointer values themselves, so an unknown name gives null and
    // hence 0, the same as a pin numbered 0.
    return pins && name ? static_cast<int>(reinterpret_cast<intptr_t>(pins->find(name))) : 0;
}
