#include "design/design_unit.h"

#include <ostream>

#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "foundation/frame/allocator.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Design_unit::class_record;

Design_unit::Design_unit(Symbol_table* symbols, char* name)
    : symbols(symbols),
      device_archs(new Dobject_list),
      component_archs(new Dobject_list),
      generic_archs(new Dobject_list),
      name(name),
      bodies(new Tree_node_list) {}

Design_unit::~Design_unit() {
    delete device_archs;
    delete component_archs;
    delete generic_archs;
    Release_node(bodies);
    Safe_free(name);
    delete symbols;
}

void Design_unit::write_poly(Poly_write* w) const {
    Write_owned_object(w, symbols);
    Write_owned_object(w, device_archs);
    Write_owned_object(w, component_archs);
    Write_owned_object(w, generic_archs);
    w->write_string(name);
}

void Design_unit::read_poly(Poly_read* r) {
    Read_owned_pointer(r, this, symbols);
    Read_owned_pointer(r, this, device_archs);
    Read_owned_pointer(r, this, component_archs);
    Read_owned_pointer(r, this, generic_archs);
    Safe_free(name);
    r->read_string(name);
    bodies = nullptr;
}

std::ostream& Design_unit::print(std::ostream& os) const {
    os << static_cast<const Object*>(device_archs) << static_cast<const Object*>(component_archs)
       << static_cast<const Object*>(generic_archs);
    if (bodies) os << static_cast<const Object*>(bodies);
    return os;
}
