// Registration of the object store's own persistent classes.  Called before
// the first class lookup, so that the classes are registered even when their
// modules sit in a static library that nothing else pulls in.
#include "foundation/bitset.h"
#include "foundation/digraph.h"
#include "foundation/object.h"
#include "foundation/poly_read.h"
#include "foundation/store_registration.h"

void Register_set_io();

void Register_store_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    Register_set_io();
    Enroll_class<Poly_head>("Poly_head");
    Enroll_class<Set>("Set");
    Enroll_class<Digraph>("Digraph");
}

namespace {
// Also at start-up, so that class numbers follow the order of registration.
struct Store_registration {
    Store_registration() { Register_store_classes(); }
} registration;
}  // namespace
