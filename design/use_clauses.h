// Use clauses as entries of a symbol table: when a lookup's backward walk
// reaches one, the entry searches what the clause makes visible.  A name
// declared after the clause hides the used one; one declared before it is
// found after the used names, except with Use_also, which searches what
// precedes it first.
#pragma once

#include "design/sym_entry.h"

class General_symbol_table;
class Vsymbol;

// The whole symbol table of another unit.
class Use_sym_table : public Sym_named_entry {
    ZYRA_PERSISTENT(Use_sym_table)
public:
    Use_sym_table() = default;
    // Takes over the name and the table.
    Use_sym_table(char* name, General_symbol_table* table) : Sym_named_entry(name), table(table) {}
    ~Use_sym_table() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;

    General_symbol_table* table = nullptr;  // owned
};

// USE lib.unit.ALL: every member of a region.
class Use_all : public Sym_named_entry {
    ZYRA_PERSISTENT(Use_all)
public:
    Use_all() = default;
    // Named "<item>.all" after the used item (itself "lib.unit").
    Use_all(const Sym_entry* item, Sym_entry* region);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;

    Sym_entry* region = nullptr;  // the region's closing entry
};

// A Use_all under which every declaration before the clause wins.
class Use_also : public Use_all {
    ZYRA_PERSISTENT_NO_FIELDS(Use_also)
public:
    Use_also() = default;
    Use_also(const Sym_entry* item, Sym_entry* region) : Use_all(item, region) {}

    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;
};

// USE lib.unit.item: one named symbol.
class Use_item : public Sym_named_entry {
    ZYRA_PERSISTENT(Use_item)
public:
    Use_item() = default;
    // Named "<library or unit>.<item>".
    Use_item(const Sym_entry* library, Vsymbol* item);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    Sym_entry* match(const char* name, int local_only, Sym_entry*& continue_at, Sym_compare* filter, int hash) override;

    Vsymbol* item = nullptr;
};
