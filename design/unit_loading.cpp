// Design units loaded from the design libraries on demand, and merged into
// the design being elaborated.
#include <string>
#include <vector>

#include "design/arch_signature.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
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

// Reads the next group and returns its root.  The source names that come
// with the group are appended to the table that was current before, which
// stays current, so that every unit read refers to one growing table.
Object* Read_group_into_sources(Poly_read& reader) {
    Design_sources& sources = The_design_sources();
    Source_names* before = sources.names;
    int offset = sources.file_offset;
    Object* root = reader.more_groups() ? reader.read_group() : nullptr;
    Source_names* read = sources.names;
    if (before && read != before) {
        before->append_all(*read);
        delete read;
        sources.names = before;
    }
    sources.file_offset = offset;
    return root;
}

}  // namespace

void Set_library_translation(Poly_translate* table) { library_translation = table; }

Design_unit* Design_unit::read_library_unit(const char* library, const char* entity, int library_flag,
                                            const Arch_signature* signature, Tree_node_list** bodies) {
    *bodies = nullptr;
    std::vector<long> values;
    if (signature)
        for (int i = 0; i < signature->count; ++i) values.push_back(signature->values[i]);
    std::string found;
    if (!Find_library_unit(library, entity, library_flag, found, 1, signature ? &values : nullptr)) return nullptr;
    std::string path = Path_change_extension(found.c_str(), "vif");
    Poly_read* reader = new Poly_read(path.c_str());
    if (reader->is_unusable(DESIGN_PROGRAM_VERSION)) {
        if (reader->version_differs(DESIGN_PROGRAM_VERSION))
            Error_at(0, 0, Unit_E360, UNIT_E360_TEXT, path.c_str());
        else
            Error_at(0, 0, Unit_E361, UNIT_E361_TEXT, path.c_str());
        delete reader;
        return nullptr;
    }
    reader->set_translation(library_translation);
    Clear_progress();
    {
        Report line;
        line << "Using '" << path << "'.";
        line.finish();
    }
    // The first group belongs to other programs (read so that later groups
    // can refer to its objects); the second holds the subprogram bodies,
    // the third the unit.
    Object* first = Read_group_into_sources(*reader);
    Object* list = Read_group_into_sources(*reader);
    Object* unit = Read_group_into_sources(*reader);
    // Pointers that wait for objects never written become null with the
    // reader; only then are the nodes settled.
    delete reader;
    Settle_read_nodes();
    // Nodes of the first group that later groups hold stay with them.
    if (first != list && first != unit) Release_node(Cast_to<Tree_node>(first));
    *bodies = Cast_to<Tree_node_list>(list);
    Design_unit* result = Cast_to<Design_unit>(unit);
    if (!result) Error_at(0, 0, Unit_E361, UNIT_E361_TEXT, path.c_str());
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
        while (Object* arch = static_cast<Object*>(from->remove_first())) to->append(arch);
    }
    delete library_unit;
    // The library's subprogram bodies join this unit's with the bodies'
    // own class; until then none is taken over.
    Release_node(library_bodies);
}
