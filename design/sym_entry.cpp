#include "design/sym_entry.h"

#include <cstring>
#include <ostream>

#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Sym_entry::class_record;
Metaclass Sym_named_entry::class_record;

std::ostream& Sym_entry::print(std::ostream& os) const {
    const char* n = name();
    return os << (n ? n : "<unnamed>");
}

const char* Sym_entry::name() const { return "<Sym_entry>"; }

Sym_named_entry::Sym_named_entry(char* name) : hash(static_cast<int16_t>(Name_hash(name))), name_text(name) {}

Sym_named_entry::~Sym_named_entry() { Safe_free(name_text); }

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
