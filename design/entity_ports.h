// What the mapping of a design onto a device needs of its ports and of the
// target part: the ports of an entity as the flat sequence of scalar port
// signals that become pins (composite ports element by element, integer
// ports as their bit vectors, ports of a state type as their encodings
// through a hook of the synthesis visitor), and the pin list of the package
// that an order code names, read from devices.dat.
#pragma once

#include <cstdint>
#include <string>

#include "design/variable_symbol.h"
#include "foundation/frame/text_msg.h"
#include "foundation/store/pcontainers.h"

class Device_file;
class Symbol_table;
class Tree_node;
class Vsymbol;
class hash;

extern Text_msg Ports_E1820;  // unknown order code: order code, device name
#define PORTS_E1820_TEXT "Unknown order code '%s' for '%s'."

class Entity_iterator {
public:
    // `entity` is an entity or component (its port list is walked) or a
    // port list itself.
    Entity_iterator(Symbol_table* table, Vsymbol* entity, const Tree_node* source, int no_substitution);
    virtual ~Entity_iterator();
    Entity_iterator(const Entity_iterator&) = delete;
    Entity_iterator& operator=(const Entity_iterator&) = delete;

    // The object that stands for a port element of a state type, or null
    // (the base has none).
    virtual Variable_symbol* map_port(Variable_symbol* port);  // slot 0

    // 1 with the next scalar port element and the declared port it belongs
    // to; 0 after the last.
    int next(Variable_symbol*& element, Variable_symbol*& port);

    Vsymbol* entity = nullptr;
    Symbol_table* table = nullptr;
    const Tree_node* source = nullptr;
    int32_t no_substitution = 0;
    Object_array variables;  // the scalar port elements, in order
    Object_array ports;      // the declared port of each
    int32_t position = -1;   // -1 until the ports are gathered

private:
    void gather();
};

// Receives the scalar elements of one declared port.
class Port_setter : public Value_setter {
public:
    Port_setter(Variable_symbol* port, Entity_iterator* iterator) : port(port), iterator(iterator) {}
    void set(Variable_symbol* element, Expr_node* value) override;

    Variable_symbol* port;
    Entity_iterator* iterator;
};

// Adds the scalar elements of one object to the iterator's sequence.
void Expand_port(Entity_iterator* iterator, Variable_symbol* object, Variable_symbol* port);

// 1 when the current device section lists the order code (a listed line
// that begins with it, case ignored); else error E1820.
int Check_order_code(Device_file& file, const char* device, const char* order_code);
// The line of a subsection of the device's section whose key is the
// package letter of the order code ("J:"): 1 with `text` pointing into
// `line` after the key; the subsection stays open for the lines after it.
int Find_package_line(Device_file& file, const char* device, const char* order_code, const char* subsection,
                      std::string& line, const char*& text, int optional);
// The pins of the package that the order code names: a new table from pin
// name to pin number (a value of the table, cast from intptr_t; the table
// keeps its values); null without one.
int read_package_pinout(Device_file& file, const char* device, const char* order_code, hash*& pins);
// The pin number that a table from read_package_pinout holds for a name (0
// when absent).
int Package_pin(const hash* pins, const char* name);
