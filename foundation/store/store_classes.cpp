// Registration of the object store's own persistent classes.  Called before
// the first class lookup, so that the classes are registered even when their
// modules sit in a static library that nothing else pulls in.
#include "foundation/sets/bitset.h"
#include "foundation/sets/object.h"
#include "foundation/store/digraph.h"
#include "foundation/store/error_list.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/sorted_list.h"
#include "foundation/store/source_names.h"
#include "foundation/store/store_registration.h"
#include "foundation/store/vstring.h"
#include "foundation/store/wildcard.h"

void Register_set_io();

void Register_store_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    Register_set_io();
    Enroll_class<Poly_head>("Poly_head");
    Enroll_class<Set>("Set");
    Enroll_class<String>("String");
    Enroll_class<String_array>("String_array");
    Enroll_class<Object_array>("Object_array");
    Enroll_class<Object_list>("Object_list");
    Enroll_class<Dobject_list>("Dobject_list");
    Enroll_parent<Dobject_list, Object_list>();
    Enroll_class<Int_array>("Int_array");
    Enroll_class<Sortable>("Sortable");
    Enroll_class<Sorted_list>("Sorted_list");
    Enroll_parent<Sorted_list, Object_list>();
    Enroll_class<Digraph>("Digraph");
    Enroll_class<Pattern_matcher>("Pattern_matcher", &Pattern_matcher::create_empty);
    Enroll_class<Error_log>("Error_log");
    Enroll_class<Error_mgr>("Error_mgr");
    Enroll_class<Source_names>("Source_names");
}

namespace {
// Also at start-up, so that class numbers follow the order of registration.
struct Store_registration {
    Store_registration() { Register_store_classes(); }
} registration;
}  // namespace
