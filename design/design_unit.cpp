/*
 * Keeps the architectures of a design in three lists next to the symbol table they refer to, and
 * saves and restores them. New architectures are filed by asking whether their entity names a
 * target device. After a read, a check runs over the lists to refuse foreign elements and to point
 * each architecture back at its unit. Lists may be null in a unit that was default-made or read,
 * so the methods test for that.
 */
#include "design/design_unit.h"

#include <ostream>

#include "design/arch.h"
#include "design/device_kind.h"
#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Design_unit::class_record;

namespace {

// The lists of a unit read from a file hold architectures only, each of them
// held by this unit.
void Check_arch_lists(const Object* object) {
    // The settle check hands over a const object, but the back pointers set below need a mutable
    // unit.
    Design_unit* unit = const_cast<Design_unit*>(static_cast<const Design_unit*>(object));
    for (Dobject_list* list : {unit->device_archs, unit->component_archs, unit->generic_archs}) {
        if (!list || Poly_read::is_pending(list)) continue;
        slist_iterator it(*list);
        while (void* e = it.next()) {
            Object* element = static_cast<Object*>(e);
            // Elements not yet read in cannot be cast or examined, so they are passed over.
            if (Poly_read::is_pending(element)) continue;
            Arch* arch = Cast_to<Arch>(element);
            // The next statement uses the pointer unchecked, so this relies on Refuse_design_file
            // not returning.
            if (!arch) Refuse_design_file();
            arch->unit = unit;
        }
    }
}

Arch* Nth_arch(const Dobject_list* list, int i) {
    if (!list || i < 0) return nullptr;
    return Cast_to<Arch>(static_cast<Object*>(list->nth(i)));
}

}  // namespace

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
    // The table goes last, because the architectures and bodies refer to its symbols.
    delete symbols;
}

// The order must match read_poly. The bodies are left out, as they travel in a group of their own
// in the design file.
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
    Note_settle_check(this, Check_arch_lists);
}

Arch* Design_unit::add_arch(Vsymbol* symbol, Arch* arch, int* device_level) {
    if (!arch) arch = new Arch(this, symbol);
    Vsymbol* entity = arch->get_entity();
    // The lookup also has a side effect: a recognised entity becomes the current device name. An
    // entity called K888 gives code 6, hence 1 here, and is filed at device level.
    int device = entity && get_device_code(entity) != 0;
    Dobject_list*& list = device ? device_archs : component_archs;
    // The list is a reference to the member, so a list made here stays with the unit.
    if (!list) list = new Dobject_list;
    list->append(arch);
    if (device_level) *device_level = device;
    return arch;
}

Arch* Design_unit::get_device_arch(int i) const { return Nth_arch(device_archs, i); }
Arch* Design_unit::get_component_arch(int i) const { return Nth_arch(component_archs, i); }
Arch* Design_unit::get_generic_arch(int i) const { return Nth_arch(generic_archs, i); }

void Design_unit::print_archs(std::ostream& os) const {
    for (const Dobject_list* list : {device_archs, component_archs, generic_archs}) {
        if (!list) continue;
        slist_iterator it(*list);
        while (void* e = it.next()) {
            static_cast<const Object*>(e)->print(os);
            os << std::string(51, '-') << "\n";
        }
    }
}

std::ostream& Design_unit::print(std::ostream& os) const {
    os << static_cast<const Object*>(device_archs) << static_cast<const Object*>(component_archs)
       << static_cast<const Object*>(generic_archs);
    if (bodies) os << static_cast<const Object*>(bodies);
    return os;
}
