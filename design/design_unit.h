// The root of a design as vhsyn holds it: the symbol table of the analysed
// VHDL, the architectures found so far (device-level, component and
// generic-specialised lists), the subprogram bodies and the name under
// which the unit was analysed.
//
// A design file of vhsyn holds three groups: the first is read and not
// used, the second is the list of subprogram bodies (a Tree_node_list), the
// third the Design_unit.
#pragma once

#include <iosfwd>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Dobject_list;
class Symbol_table;
class Tree_node_list;

class Design_unit : public Object {
    ZYRA_PERSISTENT(Design_unit)
public:
    Design_unit() = default;
    // Takes over the table and the name (a Safe_malloc text or null).
    Design_unit(Symbol_table* symbols, char* name);
    Design_unit(const Design_unit&) = delete;
    Design_unit& operator=(const Design_unit&) = delete;
    // Deletes everything the unit holds.
    ~Design_unit() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;

    Symbol_table* symbols = nullptr;
    Dobject_list* device_archs = nullptr;
    Dobject_list* component_archs = nullptr;
    Dobject_list* generic_archs = nullptr;
    char* name = nullptr;
    Tree_node_list* bodies = nullptr;  // not persistent: the second group of the file
};
