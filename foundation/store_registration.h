// Helpers for registering persistent classes at start-up.
#ifndef ZYRA_FOUNDATION_STORE_REGISTRATION_H
#define ZYRA_FOUNDATION_STORE_REGISTRATION_H

#include "foundation/object.h"

// Builds X's prototype with its factory and registers it under `name`.
template <class X>
void Enroll_class(const char* name) {
    X* prototype = static_cast<X*>(X::create_object());
    X::class_record.enroll(name, &X::create_object, prototype, static_cast<Object*>(prototype), sizeof(X));
}

// Records B as a persistent direct base of X (in declaration order).
template <class X, class B>
void Enroll_parent() {
    alignas(X) static char probe_storage[sizeof(X)];
    X* probe = reinterpret_cast<X*>(probe_storage);
    long offset = reinterpret_cast<char*>(static_cast<B*>(probe)) - reinterpret_cast<char*>(probe);
    X::class_record.add_parent(&B::class_record, offset);
}

#endif
