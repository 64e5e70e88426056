// A pin list reads "name:value name:value ...", where a name is a port
// optionally followed by "(index)" and ".field" selections.  A value that
// starts with a letter names a pin without a number (node number 0).
#include "design/pin_numbers.h"

#include <cctype>
#include <set>
#include <string>

#include "design/composite_variables.h"
#include "design/entity_ports.h"
#include "design/member_lists.h"
#include "design/symbol_table.h"
#include "design/tree_node.h"
#include "design/variable_symbol.h"

// Arguments must match these formats: each %s gets a C string, and E1108 alone takes an int, so
// its number is cast at the call.
#define PINS_E1100_TEXT "Malformed pin_numbers text at '%s'."
#define PINS_E1101_TEXT "'%s' is no port of '%s'."
#define PINS_E1102_TEXT "The node number of '%s' cannot be set."
#define PINS_E1103_TEXT "')' is missing in '%s'."
#define PINS_E1104_TEXT "'%s' is indexed but is no array."
#define PINS_E1105_TEXT "The index %s is out of range in '%s'."
#define PINS_E1106_TEXT "'%s' has a field selected but is no record."
#define PINS_E1107_TEXT "The pin_numbers attribute '%s' cannot be set on '%s'."
#define PINS_E1108_TEXT "The pin number %d is used twice."
#define PINS_E1110_TEXT "The pin number of '%s' contains ':'."

Text_msg Pins_E1100("E1100", PINS_E1100_TEXT);
Text_msg Pins_E1101("E1101", PINS_E1101_TEXT);
Text_msg Pins_E1102("E1102", PINS_E1102_TEXT);
Text_msg Pins_E1103("E1103", PINS_E1103_TEXT);
Text_msg Pins_E1104("E1104", PINS_E1104_TEXT);
Text_msg Pins_E1105("E1105", PINS_E1105_TEXT);
Text_msg Pins_E1106("E1106", PINS_E1106_TEXT);
Text_msg Pins_E1107("E1107", PINS_E1107_TEXT);
Text_msg Pins_E1108("E1108", PINS_E1108_TEXT);
Text_msg Pins_E1110("E1110", PINS_E1110_TEXT);

namespace {

// Node numbers are 16-bit; larger pin numbers cannot be stored.
constexpr long Largest_node = 32767;

// The terminating zero counts as a separator too, so a loop that skips separators must test for
// the end first. The cast keeps bytes above 127 from turning negative and passing as separators.
bool Is_separator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A unit gives its port list; any other object counts only if it is itself a Field_list. With a
// null result Select reports E1101 for the name.
Field_list* Ports_of(Vsymbol* object) {
    if (Port_syms* unit = Cast_to<Port_syms>(object)) return unit->port_list();
    return Cast_to<Field_list>(object);
}

// The element that "(index)" selects, or null after reporting why not.
Variable_symbol* Index_into(Symbol_table* table, Variable_symbol* object, const std::string& index,
                            const std::string& name, const Tree_node* node) {
    Array_variable* array = Cast_to<Array_variable>(object);
    // An object of the table's integer type is indexed through the bit vector the table supplies
    // for it, so single bits of an integer port can be given pins.
    if (!array && table && table->integer_type && object->base_type() == table->integer_type)
        array = table->integer_bit_vector(object);
    if (!array) {
        Tree_node::error(node, Pins_E1104, PINS_E1104_TEXT, name.c_str());
        return nullptr;
    }
    int left = 0, right = 0;
    array->range(left, right, 1);
    char* end = nullptr;
    long i = std::strtol(index.c_str(), &end, 10);
    bool numeric = !index.empty() && end && *end == '\0';
    long low = left < right ? left : right, high = left < right ? right : left;
    Variable_symbol* element = nullptr;
    // The offset counts from the left bound in either direction: in 7 downto 0, index 5 gives 7 -
    // 5 = 2, and in 0 to 7 it gives 5.
    if (numeric && i >= low && i <= high) element = array->element(static_cast<int>(i >= left ? i - left : left - i));
    if (!element) Tree_node::error(node, Pins_E1105, PINS_E1105_TEXT, index.c_str(), name.c_str());
    return element;
}

// The object that a lower-cased pair name selects, or null after an error.
// `malformed` is set when characters follow the selections.
Variable_symbol* Select(Symbol_table* table, Field_list* ports, Vsymbol* object, const std::string& name,
                        const Tree_node* node, bool& malformed) {
    size_t at = name.find_first_of("(.");
    std::string port_name = name.substr(0, at);
    Variable_symbol* selected =
        ports ? Cast_to<Variable_symbol>(ports->find_member(port_name.c_str(), nullptr)) : nullptr;
    if (!selected) {
        Tree_node::error(node, Pins_E1101, PINS_E1101_TEXT, port_name.c_str(),
                         object && object->name() ? object->name() : "");
        return nullptr;
    }
    // Each turn applies one selection to the result of the previous one. For d(3).x the port is d,
    // the index text is 3 and at moves to the dot; then the field is x and at becomes npos, which
    // ends the loop.
    while (at != std::string::npos && at < name.size()) {
        if (name[at] == '(') {
            size_t close = name.find(')', at);
            if (close == std::string::npos) {
                Tree_node::error(node, Pins_E1103, PINS_E1103_TEXT, name.c_str());
                return nullptr;
            }
            selected = Index_into(table, selected, name.substr(at + 1, close - at - 1), name, node);
            at = close + 1;
        } else if (name[at] == '.') {
            size_t next = name.find_first_of("(.", at + 1);
            std::string field = name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            Record_variable* record = Cast_to<Record_variable>(selected);
            if (!record) {
                Tree_node::error(node, Pins_E1106, PINS_E1106_TEXT, name.c_str());
                return nullptr;
            }
            selected = record->field(field.c_str(), node, nullptr);
            at = next;
        } else {
            // Reached when something other than a selection follows a closing parenthesis, as in
            // d(3)x. Nothing is reported here, since the caller does that and stops the scan.
            malformed = true;
            return nullptr;
        }
        if (!selected) return nullptr;
    }
    return selected;
}

}  // namespace

void Apply_pin_numbers(Symbol_table* table, Vsymbol* object, const char* text, const Tree_node* node) {
    if (!text) return;
    Field_list* ports = Ports_of(object);
    std::set<long> used;
    const char* p = text;
    for (;;) {
        while (*p && Is_separator(*p)) ++p;
        if (!*p) return;
        const char* pair = p;
        while (*p && *p != ':' && !Is_separator(*p)) ++p;
        const char* value = *p == ':' ? p + 1 : nullptr;
        // The value must follow the colon at once, so a pair with a space after its colon is
        // malformed. The message quotes at most 29 characters from the start of the pair.
        if (!value || !std::isalnum(static_cast<unsigned char>(*value))) {
            Tree_node::error(node, Pins_E1100, PINS_E1100_TEXT, std::string(pair).substr(0, 29).c_str());
            return;
        }
        std::string name(pair, p);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        p = value;
        while (*p && !Is_separator(*p)) ++p;
        std::string value_text(value, p);
        if (value_text.find(':') != std::string::npos) {
            Tree_node::error(node, Pins_E1110, PINS_E1110_TEXT, name.c_str());
            continue;
        }
        long number = 0;
        if (std::isdigit(static_cast<unsigned char>(value_text[0]))) {
            // Only leading digits count, so 12a gives 12, while A12 stays 0. Growth stops once the
            // number passes Largest_node, which keeps long digit strings from overflowing while
            // they still fail the range test below.
            for (size_t i = 0; i < value_text.size() && std::isdigit(static_cast<unsigned char>(value_text[i])); ++i)
                number = number > Largest_node ? number : number * 10 + (value_text[i] - '0');
        }
        // Zero and Free_part_node may repeat. A number is entered before its port is looked up, so
        // it stays taken even if the pair then fails.
        if (number > 0 && number != Free_part_node && !used.insert(number).second) {
            Tree_node::error(node, Pins_E1108, PINS_E1108_TEXT, static_cast<int>(number));
            continue;
        }
        bool malformed = false;
        Variable_symbol* selected = Select(table, ports, object, name, node, malformed);
        if (malformed) {
            Tree_node::error(node, Pins_E1100, PINS_E1100_TEXT, std::string(pair).substr(0, 29).c_str());
            return;
        }
        if (!selected) continue;
        // Only a port at -1 or Free_part_node takes a number; one that has any other number keeps
        // it, and the pair is dropped without a message.
        if (selected->node_number != -1 && selected->node_number != Free_part_node) continue;
        if (number > Largest_node || !selected->set_node_number(static_cast<int>(number), 1)) {
            Tree_node::error(node, Pins_E1102, PINS_E1102_TEXT, name.c_str());
            continue;
        }
        // The full text is kept beside the node number, in its original case, since a value such
        // as A12 has only 0 as its number.
        if (!selected->set_pin_numbers(value_text.c_str()))
            Tree_node::error(node, Pins_E1107, PINS_E1107_TEXT, value_text.c_str(), name.c_str());
    }
}

void Mark_part_ports(Symbol_table* table, Vsymbol* object, const Tree_node* node) {
    if (Parent_type* parent = Cast_to<Parent_type>(object)) parent->reset_members(0, nullptr);
    Entity_iterator ports(table, object, node, 0);
    Variable_symbol *element = nullptr, *port = nullptr;
    // Only elements still at -1 change, so numbers given earlier by a pin list stay.
    // Apply_pin_numbers can also run afterwards, as it overwrites Free_part_node.
    while (ports.next(element, port))
        if (element->node_number == -1) element->set_node_number(Free_part_node, 0);
}
