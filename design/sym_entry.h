// Entries of a symbol table's list: the plain entry and the named entry that
// every symbol derives from.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Sym_entry : public Dobject {
    ZYRA_PERSISTENT_NO_FIELDS(Sym_entry)
public:
    Sym_entry() = default;
    Sym_entry(const Sym_entry&) = delete;
    Sym_entry& operator=(const Sym_entry&) = delete;

    // The name, or "<unnamed>" when name() gives none.
    std::ostream& print(std::ostream& os) const override;
    virtual const char* name() const;  // slot 8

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

    int16_t hash = 0;  // Name_hash of the name
    char* name_text = nullptr;
};
