#include "design/sym_entry.h"

#include <cstring>
#include <ostream>

#include "design/vsymbol_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Sym_entry::class_record;
Metaclass Sym_named_entry::class_record;
Metaclass Mark_sym_list::class_record;
Metaclass Start_scope::class_record;
Metaclass End_scope::class_record;

// ---- filters ----

Sym_compare::~Sym_compare() { Safe_free(prefix); }

int Sym_compare::accept(Sym_named_entry*) { return 1; }

void Sym_compare::set_prefix(const char* name) {
    Safe_free(prefix);
    prefix = nullptr;
    if (!name) return;
    const char* dot = std::strchr(name, '.');
    size_t n = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    prefix = static_cast<char*>(Safe_malloc(n + 1));
    std::memcpy(prefix, name, n);
    prefix[n] = '\0';
}

// ---- entries ----

std::ostream& Sym_entry::print(std::ostream& os) const {
    const char* n = name();
    return os << (n ? n : "<unnamed>");
}

const char* Sym_entry::name() const { return "<Sym_entry>"; }

Sym_entry* Sym_entry::match(const char*, int, Sym_entry*& continue_at, Sym_compare*, int) {
    continue_at = prev;
    return nullptr;
}

Sym_named_entry::Sym_named_entry(char* name) : hash(static_cast<int16_t>(Name_hash(name))), name_text(name) {}

Sym_named_entry::~Sym_named_entry() { Safe_free(name_text); }

void Sym_named_entry::set_name(char* name) {
    Safe_free(name_text);
    name_text = name;
    hash = static_cast<int16_t>(Name_hash(name));
}

void Sym_named_entry::write_poly(Poly_write* w) const {
    w->write_string(name_text);
    w->write_short(hash);
}

void Sym_named_entry::read_poly(Poly_read* r) {
    Safe_free(name_text);
    r->read_string(name_text);
    r->read_short(hash);
}

int Sym_named_entry::memory_size() const {
    return metaclass()->size + (name_text ? static_cast<int>(std::strlen(name_text)) + 1 : 0);
}

Sym_entry* Sym_named_entry::match(const char* name, int, Sym_entry*& continue_at, Sym_compare* filter, int h) {
    continue_at = prev;
    if (static_cast<int16_t>(h) != hash || !name_text || !name || std::strcmp(name_text, name) != 0) return nullptr;
    if (filter && !filter->accept(this)) return nullptr;
    return this;
}

// ---- scope marks ----

const char* Mark_sym_list::name() const { return "<Mark_sym_list>"; }

Start_scope::~Start_scope() {
    // The list is deleted from its head, so the start goes before its end.
    if (end && end->start == this) end->start = nullptr;
}

void Start_scope::write_poly(Poly_write* w) const {
    Write_object_pointer(w, end);
    Write_object_pointer(w, continued);
    Write_object_pointer(w, second);
}

void Start_scope::read_poly(Poly_read* r) {
    Read_object_pointer(r, end);
    Read_object_pointer(r, continued);
    Read_object_pointer(r, second);
}

const char* Start_scope::name() const { return "<Start scope>"; }

Sym_entry* Start_scope::match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter,
                              int hash) {
    // The walk leaves the region outwards only when it is not local.
    continue_at = local_only ? nullptr : prev;
    if (continued) {
        Sym_entry* stop = continued->start;
        if (Start_scope* s = continued->start)
            if (End_scope* other = Cast_to<End_scope>(s->second)) stop = other->start;
        if (Sym_entry* found = Search_symbols(continued->prev, name, local_only, filter, hash, stop)) return found;
    }
    if (second && !local_only) return Search_symbols(second->prev, name, 0, filter, hash, nullptr);
    return nullptr;
}

End_scope::~End_scope() {
    if (start && start->end == this) start->end = nullptr;
}

void End_scope::write_poly(Poly_write* w) const { Write_object_pointer(w, start); }

void End_scope::read_poly(Poly_read* r) { Read_object_pointer(r, start); }

const char* End_scope::name() const { return "<End scope>"; }

Sym_entry* End_scope::match(const char*, int, Sym_entry*& continue_at, Sym_compare*, int) {
    // The whole closed region is passed over.
    continue_at = start ? start->prev : prev;
    return nullptr;
}

// ---- the walk ----

namespace {

// Nested walks (continued regions, use clauses, other tables) deeper than
// this mean a damaged table whose regions lead back into each other.
const int Max_walk_depth = 1000;
int walk_depth = 0;

struct Walk_level {
    Walk_level() {
        if (++walk_depth > Max_walk_depth) {
            // Only this level is undone: where the fatal message unwinds the
            // walk (a process that goes on, as the fuzz targets do), every
            // other level undoes its own. Set to 0 here, the count fell by the
            // whole depth each time, and the bound went with it.
            --walk_depth;
            Fatal(Vsymbol_E13, VSYMBOL_E13_TEXT);
        }
    }
    ~Walk_level() { --walk_depth; }
};

}  // namespace

Sym_entry* Search_symbols(Sym_entry* start, const char* name, int local_only, Sym_compare* filter, int hash,
                          Sym_entry* stop) {
    if (!name) return nullptr;
    if (hash >= 5311 || hash < 0) hash = static_cast<int>(Name_hash(name));
    Walk_level level;
    Sym_entry* entry = start;
    while (entry && entry != stop) {
        Sym_entry* continue_at = nullptr;
        if (Sym_entry* found = entry->match(name, local_only, continue_at, filter, hash)) return found;
        entry = continue_at;
    }
    return nullptr;
}

Start_scope* Enclosing_scope_start(Sym_entry* entry) {
    if (!entry || !entry->prev) return nullptr;
    for (Sym_entry* e = entry; e;) {
        if (End_scope* end = Cast_to<End_scope>(e)) {
            e = end->start ? end->start->prev : end->prev;
            continue;
        }
        if (Start_scope* s = Cast_to<Start_scope>(e)) return s;
        e = e->prev;
    }
    return nullptr;
}
