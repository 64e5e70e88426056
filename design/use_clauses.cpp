/*
 * Makes names from other units visible to a symbol lookup, each clause being an entry that the
 * lookup's backward walk meets and asks through match. When match finds nothing, the walk can go
 * on from continue_at: the entry before the clause or, where the clause has searched that part
 * itself, null. Use_sym_table owns the table it searches; the other kinds only point at a region
 * or symbol held elsewhere.
 */
#include "design/use_clauses.h"

#include <cstring>
#include <ostream>
#include <string>

#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Use_sym_table::class_record;
Metaclass Use_all::class_record;
Metaclass Use_also::class_record;
Metaclass Use_item::class_record;

namespace {

// Returns a newly allocated text for the entry's name. A missing part becomes empty: "lib.unit"
// and "all" give "lib.unit.all", a null first gives ".all".
char* Joined_name(const Sym_entry* first, const char* second) {
    const char* a = first ? first->name() : nullptr;
    std::string text = std::string(a ? a : "") + "." + (second ? second : "");
    return Safe_strdup(text.c_str());
}

std::ostream& Print_use(std::ostream& os, const Sym_entry* entry) {
    const char* n = entry->name();
    return os << "USE " << (n ? n : "");
}

// The used region, from its last member back to its start mark.
Sym_entry* Search_region(Sym_entry* region, const char* name, Sym_compare* filter, int hash) {
    return region ? Search_symbols(region->prev, name, 1, filter, hash, nullptr) : nullptr;
}

}  // namespace

// ---- Use_sym_table ----

Use_sym_table::~Use_sym_table() { delete table; }

void Use_sym_table::write_poly(Poly_write* w) const { Write_object_pointer(w, table); }

void Use_sym_table::read_poly(Poly_read* r) { Read_owned_pointer(r, this, table); }

std::ostream& Use_sym_table::print(std::ostream& os) const { return Print_use(os, this); }

Sym_entry* Use_sym_table::match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter,
                                int hash) {
    continue_at = prev;
    if (!table) return nullptr;
    // A local lookup is answered too, by the table's own local search, whereas Use_all and
    // Use_item refuse it.
    return local_only ? table->lookup_local(name, nullptr, filter, hash)
                      : table->lookup_from(name, nullptr, filter, hash);
}

// ---- Use_all and Use_also ----

Use_all::Use_all(const Sym_entry* item, Sym_entry* region)
    : Sym_named_entry(Joined_name(item, "all")), region(region) {}

void Use_all::write_poly(Poly_write* w) const { Write_object_pointer(w, region); }

void Use_all::read_poly(Poly_read* r) { Read_object_pointer(r, region); }

std::ostream& Use_all::print(std::ostream& os) const { return Print_use(os, this); }

Sym_entry* Use_all::match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) {
    continue_at = prev;
    if (local_only) return nullptr;
    Sym_entry* found = Search_region(region, name, filter, hash);
    // Only a hit passes the clause's name to the filter, so the caller can tell which clause made
    // the symbol visible.
    if (found && filter) filter->set_prefix(name_text);
    return found;
}

Sym_entry* Use_also::match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) {
    // This entry conducts the rest of the walk: everything before it first.
    continue_at = nullptr;
    // For a name declared both before the clause and in the region, Use_all finds the region's and
    // this one the earlier. The null set above keeps the caller from walking the earlier entries a
    // second time.
    if (Sym_entry* found = Search_symbols(prev, name, local_only, filter, hash, nullptr)) return found;
    if (local_only) return nullptr;
    return Search_region(region, name, filter, hash);
}

// ---- Use_item ----

Use_item::Use_item(const Sym_entry* library, Vsymbol* item)
    : Sym_named_entry(Joined_name(library, item ? item->name() : nullptr)), item(item) {}

void Use_item::write_poly(Poly_write* w) const { Write_object_pointer(w, item); }

void Use_item::read_poly(Poly_read* r) { Read_object_pointer(r, item); }

std::ostream& Use_item::print(std::ostream& os) const { return Print_use(os, this); }

Sym_entry* Use_item::match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int) {
    continue_at = prev;
    if (local_only || !item) return nullptr;
    const char* n = item->name();
    if (!n || !name || std::strcmp(n, name) != 0) return nullptr;
    if (!filter) return item;
    // A refused item leaves the filter's prefix untouched, and the walk can go on before the
    // clause.
    if (!filter->accept(item)) return nullptr;
    filter->set_prefix(name_text);
    return item;
}
