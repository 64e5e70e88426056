// Design-file form of Set.
#include <cstring>

#include "foundation/sets/bitset.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_messages.h"

// Length and highest member come first, so that read_poly can test one against the other before it
// takes the bytes.
void Set::write_poly(Poly_write* w) const {
    w->write_short(length);
    w->write_short(highest);
    w->write_byte(fill_byte);
    if (length) w->write_bytes(data, length);
}

// Takes the fields in write_poly's order. A highest member of 9 demands (9 >> 3) + 1 = 2 bytes;
// the empty set's -1 gives 0, since -1 >> 3 is -1.
void Set::read_poly(Poly_read* r) {
    uint16_t n;
    int16_t h;
    r->read_short(n);
    r->read_short(h);
    int f = r->read_byte();
    // The stored length must be the one that the highest number gives.
    if (h < -1 || n != (h >> 3) + 1) Store_fatal(Store_E26);
    fill_byte = static_cast<uint8_t>(f);
    resize(h);
    // An empty set has no bytes in the stream, so the read is skipped.
    if (n && !r->read(reinterpret_cast<char*>(data), n)) Store_fatal(Store_E26);
}

void Set::write_ptr(Poly_write* w, const Set* s) { Write_object_pointer(w, s); }

void Set::read_ptr(Poly_read* r, Set*& s) { Read_object_pointer(r, s); }

void Register_set_io() {
    Set_io.write = [](const Set* s, Poly_write* w) { s->write_poly(w); };
    Set_io.read = [](Set* s, Poly_read* r) { s->read_poly(r); };
}
