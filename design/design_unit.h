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

#include "foundation/frame/text_msg.h"
#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Arch;
class Arch_signature;
class Arch_subprog_body;
class Dobject_list;
class Poly_translate;
class Port_map;
class Symbol_table;
class Tree_node_list;
class Vsymbol;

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
    // Every architecture of the three lists, each followed by a rule.
    void print_archs(std::ostream& os) const;

    // Files an architecture (one made for the symbol when none is given)
    // with the device-level architectures when its entity names a target
    // device, else with the components; *device_level (when given) tells
    // which.  The unit holds the architecture from then on.
    Arch* add_arch(Vsymbol* symbol, Arch* arch, int* device_level);
    // The i-th architecture (from 0) of a list, or null.
    Arch* get_device_arch(int i) const;
    Arch* get_component_arch(int i) const;
    Arch* get_generic_arch(int i) const;
    // Finding, binding and loading architectures (from here to find_body,
    // take_library_bodies and Set_library_translation) are defined in
    // design/unit_loading.cpp.
    //
    // The first architecture of the entity (of that name, when one is
    // given) among the components, then the device-level ones.
    Arch* find_arch(const char* entity, const char* architecture) const;
    // The first specialised architecture whose base architecture is of the
    // entity (and name, when given) and whose signature equals this one.
    Arch* find_generic_arch(const char* entity, const char* architecture, const Arch_signature* signature) const;
    // The architecture already held for an instance of the architecture
    // `scope` (second scope: another region whose component bindings count);
    // the names that bind the instance go to *entity and *architecture.
    Arch* find_instance_arch(Vsymbol* scope, Vsymbol* second_scope, Port_map* instance, const char** entity,
                             const char** architecture);
    // The same, loading the entity from the design libraries when this unit
    // lacks it; an instance with a signature then instantiates the entity
    // of the architecture found.  Null when nothing binds the instance.
    Arch* bind_component(Vsymbol* scope, Vsymbol* second_scope, Port_map* instance, int library_flag,
                         const char** entity, const char** architecture);
    // The entity from library "work", else from the library through which
    // an entity of that name is visible from the scope's declarations.
    Arch* load_arch_from_libraries(Vsymbol* scope, const char* entity, const char* architecture, int library_flag,
                                   const Arch_signature* signature);
    // Reads the unit of a library that holds the entity (or the unit
    // specialised for the signature), merges it into this one and returns
    // its architecture of that entity (and name), or null.  The merge
    // happens even when the file holds no such architecture.
    Arch* load_library_arch(const char* library, const char* entity, const char* architecture, int library_flag,
                            const Arch_signature* signature);

    // The design unit of a library that holds the entity (or the unit
    // specialised for the signature), read from its design file, with the
    // file's subprogram bodies in *bodies; "Using '<file>'." goes to the
    // report and the console.  Null when no library lists it, and after E360
    // (no readable header of this program's version) or E361 (a readable
    // header, an unreadable file).
    static Design_unit* read_library_unit(const char* library, const char* entity, int library_flag,
                                          const Arch_signature* signature, Tree_node_list** bodies);
    // Takes a library unit into this one: its table becomes visible under
    // the library unit's name, its architectures join the component (or
    // generic) architectures here, its subprogram bodies this unit's bodies.
    // The library unit and its bodies list go.
    void merge_library_unit(Design_unit* library_unit, Tree_node_list* library_bodies);
    // The body of the very subprogram symbol, else the first body of a
    // subprogram of the same name and profile; null when none.
    Arch_subprog_body* find_body(Vsymbol* subprogram) const;

    Symbol_table* symbols = nullptr;
    Dobject_list* device_archs = nullptr;
    Dobject_list* component_archs = nullptr;
    Dobject_list* generic_archs = nullptr;
    char* name = nullptr;
    Tree_node_list* bodies = nullptr;  // not persistent: the second group of the file

private:
    // The library's subprogram bodies join this unit's, except those that
    // this unit holds from a source file of the same name; the list goes.
    void take_library_bodies(Tree_node_list* library_bodies);
};

// The version of this program that library design files must carry.
#define DESIGN_PROGRAM_VERSION "R4.05"

// The class substitutions that library units are read with (the synthesis
// start-up builds them); none by default.
void Set_library_translation(Poly_translate* table);

extern Text_msg Unit_E360;  // library file of another version or none: file
extern Text_msg Unit_E361;  // library file of this version, unreadable: file
#define UNIT_E360_TEXT "'%s' is no design file of program version R4.05."
#define UNIT_E361_TEXT "The design file '%s' cannot be read."
