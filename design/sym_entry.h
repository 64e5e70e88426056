// Entries of a symbol table's list: the plain entry, the named entry that
// every symbol derives from, and the marks that bracket declarative regions.
//
// A table is one doubly linked list in declaration order.  Lookups walk it
// backwards; each entry says through `match` whether it provides a name and
// where the walk goes on, so that a closed region is passed over whole and a
// use clause can search what it makes visible.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Sym_named_entry;

// A match filter of lookups.  Use clauses through which a match was found
// leave the library name of the clause in `prefix`.
class Sym_compare {
public:
    Sym_compare() = default;
    Sym_compare(const Sym_compare&) = delete;
    Sym_compare& operator=(const Sym_compare&) = delete;
    virtual ~Sym_compare();

    // Nonzero to accept the candidate.
    virtual int accept(Sym_named_entry* candidate);  // slot 0
    // Replaces `prefix` by the text of `name` up to its first '.'.
    void set_prefix(const char* name);

    char* prefix = nullptr;  // owned
};

class Sym_entry : public Dobject {
    ZYRA_PERSISTENT_NO_FIELDS(Sym_entry)
public:
    Sym_entry() = default;
    Sym_entry(const Sym_entry&) = delete;
    Sym_entry& operator=(const Sym_entry&) = delete;

    // The name, or "<unnamed>" when name() gives none.
    std::ostream& print(std::ostream& os) const override;
    virtual const char* name() const;  // slot 8
    // The entry that provides `name`, or null; `continue_at` is where the
    // backward walk goes on.  A hash of 5311 or more is not yet computed.
    virtual Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter,
                             int hash);  // slot 9

    Sym_entry* next = nullptr;  // towards later declarations
    Sym_entry* prev = nullptr;
};

class Sym_named_entry : public Sym_entry {
    ZYRA_PERSISTENT(Sym_named_entry)
public:
    Sym_named_entry() = default;
    // Takes over the name (a Safe_malloc text or null).
    explicit Sym_named_entry(char* name);
    ~Sym_named_entry() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int memory_size() const override;
    const char* name() const override { return name_text; }
    // Replaces the name (taken over) and its hash.
    void set_name(char* name);
    // Itself when the hash and the text are equal and the filter accepts it.
    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;

    int16_t hash = 0;  // Name_hash of the name
    char* name_text = nullptr;
};

// A plain mark that brackets a run of entries (member lists).
class Mark_sym_list : public Sym_entry {
    ZYRA_PERSISTENT_NO_FIELDS(Mark_sym_list)
public:
    Mark_sym_list() = default;
    const char* name() const override;
};

class End_scope;

// Opens a declarative region.  `continued` is the end of an earlier region
// whose declarations are visible inside this one (an entity's inside its
// architecture); `second` the end of a region searched after this one.
class Start_scope : public Mark_sym_list {
    ZYRA_PERSISTENT(Start_scope)
public:
    Start_scope() = default;
    Start_scope(End_scope* continued, Sym_entry* second) : continued(continued), second(second) {}
    ~Start_scope() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    const char* name() const override;
    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;

    End_scope* end = nullptr;  // null while the region is open
    End_scope* continued = nullptr;
    Sym_entry* second = nullptr;
};

// Closes a region; the walk jumps from here to before its start.
class End_scope : public Mark_sym_list {
    ZYRA_PERSISTENT(End_scope)
public:
    End_scope() = default;
    explicit End_scope(Start_scope* start) : start(start) {}
    ~End_scope() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    const char* name() const override;
    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;

    Start_scope* start = nullptr;
};

// Any hash of this value or more is computed from the name by the walk.
const int Hash_not_computed = 32766;

// The backward walk from `start` up to (not including) `stop`: the first
// entry that provides the name, or null.
Sym_entry* Search_symbols(Sym_entry* start, const char* name, int local_only, Sym_compare* filter, int hash,
                          Sym_entry* stop);

// The innermost Start_scope that encloses an entry (closed regions before it
// are passed over whole); null for the first entry of a list.
Start_scope* Enclosing_scope_start(Sym_entry* entry);
