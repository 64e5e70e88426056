// Design units loaded from the design libraries on demand, and merged into
// the design being elaborated.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/compound_statements.h"
#include "design/design_unit.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/port_map.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/source_names.h"

Text_msg Unit_E360("E360", UNIT_E360_TEXT);
Text_msg Unit_E361("E361", UNIT_E361_TEXT);

namespace {

Poly_translate* library_translation = nullptr;

// Holds the roots of a library unit's groups while the nodes read are
// settled: the loader owns the unit and holds one use of the bodies list and
// of the first group's root, so that a damaged file which gives any of them
// to another holder is refused, or leaves the other holder its use.
Object library_loader;

// Two nodes whose source files have the same name (nodes of every unit read
// index one table of names).  A node whose file has no name matches none.
bool Same_source_file(const Tree_node* a, const Tree_node* b) {
    const char* name_a = Source_file_name(a->file_number);
    const char* name_b = Source_file_name(b->file_number);
    return name_a && name_b && std::strcmp(name_a, name_b) == 0;
}

}  // namespace

void Set_library_translation(Poly_translate* table) { library_translation = table; }

// ---- architectures by name and signature ----

namespace {

bool Same_name(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// An architecture of the entity, and of that name when one is given.
bool Arch_of(const Arch* arch, const char* entity, const char* architecture) {
    if (!arch) return false;
    Vsymbol* entity_symbol = arch->get_entity();
    if (!entity_symbol || !Same_name(entity_symbol->name(), entity)) return false;
    return !architecture || (arch->symbol && Same_name(arch->symbol->name(), architecture));
}

Arch* First_arch_of(const Dobject_list* list, const char* entity, const char* architecture) {
    if (!list) return nullptr;
    slist_iterator it(*list);
    while (void* e = it.next()) {
        Arch* arch = Cast_to<Arch>(static_cast<Object*>(e));
        if (Arch_of(arch, entity, architecture)) return arch;
    }
    return nullptr;
}

// Accepts entities only, so that the use clause through which the first
// one is visible leaves its library's name.
class Entity_filter : public Sym_compare {
public:
    int accept(Sym_named_entry* candidate) override {
        Vsymbol* symbol = Cast_to<Vsymbol>(candidate);
        return symbol && symbol->kind == Kind_entity;
    }
};

}  // namespace

Arch* Design_unit::find_arch(const char* entity, const char* architecture) const {
    if (Arch* arch = First_arch_of(component_archs, entity, architecture)) return arch;
    return First_arch_of(device_archs, entity, architecture);
}

Arch* Design_unit::find_generic_arch(const char* entity, const char* architecture,
                                     const Arch_signature* signature) const {
    if (!generic_archs || !signature) return nullptr;
    slist_iterator it(*generic_archs);
    while (void* e = it.next()) {
        Arch* arch = Cast_to<Arch>(static_cast<Object*>(e));
        if (arch && Arch_of(arch->generic_arch, entity, architecture) && arch->signature &&
            arch->signature->equals(signature))
            return arch;
    }
    return nullptr;
}

Arch* Design_unit::find_instance_arch(Vsymbol* scope, Vsymbol* second_scope, Port_map* instance, const char** entity,
                                      const char** architecture) {
    instance->binding_names(scope, second_scope, entity, architecture);
    if (instance->signature) return find_generic_arch(*entity, *architecture, instance->signature);
    return find_arch(*entity, *architecture);
}

Arch* Design_unit::bind_component(Vsymbol* scope, Vsymbol* second_scope, Port_map* instance, int library_flag,
                                  const char** entity, const char** architecture) {
    Arch* arch = find_instance_arch(scope, second_scope, instance, entity, architecture);
    if (!arch) arch = load_arch_from_libraries(scope, *entity, *architecture, library_flag, instance->signature);
    // A specialised architecture is an architecture of the entity itself.
    if (arch && instance->signature) instance->set_component(arch->get_entity());
    return arch;
}

Arch* Design_unit::load_arch_from_libraries(Vsymbol* scope, const char* entity, const char* architecture,
                                            int library_flag, const Arch_signature* signature) {
    if (Arch* arch = load_library_arch("work", entity, architecture, library_flag, signature)) return arch;
    if (!symbols) return nullptr;
    // The library of the use clause through which an entity of that name is
    // visible from the scope's declarations.
    Sym_entry* start = scope;
    if (Parent_type* region = Cast_to<Parent_type>(scope))
        if (region->close_mark && region->close_mark->prev) start = region->close_mark->prev;
    Entity_filter filter;
    Sym_entry* found = symbols->lookup_from(entity, start, &filter);
    if (!found || !filter.prefix) return nullptr;
    std::string library = filter.prefix;
    return load_library_arch(library.c_str(), entity, architecture, library_flag, signature);
}

Arch* Design_unit::load_library_arch(const char* library, const char* entity, const char* architecture,
                                     int library_flag, const Arch_signature* signature) {
    // An instance of a component without a name names no unit.
    if (!entity) return nullptr;
    Tree_node_list* library_bodies = nullptr;
    Design_unit* library_unit = read_library_unit(library, entity, library_flag, signature, &library_bodies);
    if (!library_unit) return nullptr;
    Arch* arch = signature ? library_unit->find_generic_arch(entity, architecture, signature)
                           : library_unit->find_arch(entity, architecture);
    merge_library_unit(library_unit, library_bodies);
    return arch;
}

Design_unit* Design_unit::read_library_unit(const char* library, const char* entity, int library_flag,
                                            const Arch_signature* signature, Tree_node_list** bodies) {
    *bodies = nullptr;
    std::vector<long> values;
    if (signature)
        for (int i = 0; i < signature->count; ++i) values.push_back(signature->values[i]);
    std::string found;
    if (!Find_library_unit(library, entity, library_flag, found, 1, signature ? &values : nullptr)) return nullptr;
    std::string path = Path_change_extension(found.c_str(), "vif");
    // Owned here, so that a process that goes on after a fatal message in
    // the middle of the reading (a test, a fuzz target) does not keep it.
    std::unique_ptr<Poly_read> reader(new Poly_read(path.c_str()));
    if (reader->is_unusable(DESIGN_PROGRAM_VERSION)) {
        bool newer = reader->version_differs(DESIGN_PROGRAM_VERSION);
        reader.reset();
        if (newer)
            Error_at(0, 0, Unit_E360, UNIT_E360_TEXT, path.c_str());
        else
            Error_at(0, 0, Unit_E361, UNIT_E361_TEXT, path.c_str());
        return nullptr;
    }
    reader->set_translation(library_translation);
    // Without a table of source names, the design's nodes carry file number
    // 0, which names no file: the library's names go after it, so that
    // messages at those nodes (and at nodes made later) keep naming the design.
    Design_sources& sources = The_design_sources();
    if (!sources.names) {
        sources.names = new Source_names(nullptr);
        sources.names->file_name(0);
    }
    Clear_progress();
    {
        Report line;
        line << "Using '" << path << "'.";
        line.finish();
    }
    // The first group belongs to other programs (read so that later groups
    // can refer to its objects); the second holds the subprogram bodies,
    // the third the unit.
    std::vector<Object*> first;
    Object* list = Read_unit_group(reader.get(), 1, &first);
    Object* unit = Read_unit_group(reader.get(), 0);
    Note_owned_object(&library_loader, unit);
    auto object_at = [](void* const* slot) -> Object* { return static_cast<Object*>(*slot); };
    Note_held_slot(&library_loader, reinterpret_cast<void* const*>(&list), object_at);
    for (Object*& root : first) Note_held_slot(&library_loader, reinterpret_cast<void* const*>(&root), object_at);
    // Pointers that wait for objects never written become null with the
    // reader; only then are the nodes settled.
    reader.reset();
    bool too_deep = Settle_read_nodes() > 0;
    // The loader's use of the first group's root goes; a node that later
    // groups hold stays with them.
    for (Object* root : first)
        if (!Poly_read::is_pending(root)) Release_node(Cast_to<Tree_node>(root));
    Design_unit* result = Cast_to<Design_unit>(unit);
    Tree_node_list* library_bodies = Cast_to<Tree_node_list>(list);
    if (too_deep || !result || (list && !library_bodies)) {
        // What was read stays as it is: a damaged file's objects can hold
        // each other in ways that deleting them would not survive, and
        // deleting an expression nested past the limit recurses as deep.
        // They are kept on a list for the rest of the run rather than dropped.
        static std::vector<Object*>* left = new std::vector<Object*>;
        if (list) left->push_back(list);
        if (unit) left->push_back(unit);
        // A unit refused for its nesting has its E484 said.
        if (!too_deep) Error_at(0, 0, Unit_E361, UNIT_E361_TEXT, path.c_str());
        return nullptr;
    }
    *bodies = library_bodies;
    return result;
}

void Design_unit::merge_library_unit(Design_unit* library_unit, Tree_node_list* library_bodies) {
    if (!library_unit) {
        Release_node(library_bodies);
        return;
    }
    if (Symbol_table* table = library_unit->symbols) {
        table->primary = 0;
        if (symbols) {
            symbols->open_scope(0, nullptr, nullptr);
            symbols->add_table_use(library_unit->name, table);
            symbols->close_scope_simple();
            library_unit->symbols = nullptr;
        }
    }
    // A library's device-level architectures are components here.
    for (Dobject_list* from :
         {library_unit->device_archs, library_unit->component_archs, library_unit->generic_archs}) {
        if (!from) continue;
        Dobject_list*& to = from == library_unit->generic_archs ? generic_archs : component_archs;
        if (!to) to = new Dobject_list;
        while (Object* element = static_cast<Object*>(from->remove_first())) {
            if (Arch* arch = Cast_to<Arch>(element)) arch->unit = this;
            to->append(element);
        }
    }
    delete library_unit;
    if (bodies)
        take_library_bodies(library_bodies);
    else
        Release_node(library_bodies);
}

void Design_unit::take_library_bodies(Tree_node_list* library_bodies) {
    if (!library_bodies) return;
    // A body of a subprogram that this unit holds from a source file of the
    // same name is the same body: the library's goes.
    std::vector<Tree_node*> retained;
    while (Object* first = library_bodies->nodes.first()) {
        Arch_subprog_body* body = Cast_to<Arch_subprog_body>(first);
        if (!body) break;
        library_bodies->nodes.remove_first();
        Arch_subprog_body* held = find_body(body->symbol);
        if (held && Same_source_file(held, body))
            body->release();
        else
            retained.push_back(body);
    }
    for (Tree_node* body : retained) bodies->append(body);
    Release_node(library_bodies);
}

Arch_subprog_body* Design_unit::find_body(Vsymbol* subprogram) const {
    if (!subprogram) return nullptr;
    Tree_node_iterator it(bodies);
    while (Tree_node* node = it.next())
        if (Arch_subprog_body* body = Cast_to<Arch_subprog_body>(node))
            if (body->symbol == subprogram) return body;
    return Find_subprogram_body(subprogram, bodies);
}
