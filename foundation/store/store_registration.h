// Helpers for registering persistent classes at start-up.
#pragma once

#include "foundation/store/store_registry.h"

// Builds X's prototype with its factory and registers it under `name`.
// The factory gives an object in its empty state (the class's create_object
// unless the class names another).
template <class X>
void Enroll_class(const char* name, Object* (*factory)() = &X::create_object) {
    X* prototype = static_cast<X*>(factory());
    Metaclass_enroll(&X::class_record, name, factory, prototype, static_cast<Object*>(prototype), sizeof(X));
}

// Records B as a persistent direct base of X (call after Enroll_class<X>,
// once per persistent direct base, in declaration order).
template <class X, class B>
void Enroll_parent() {
    X* prototype = static_cast<X*>(X::class_record.prototype);
    long offset = reinterpret_cast<char*>(static_cast<B*>(prototype)) - reinterpret_cast<char*>(prototype);
    Metaclass_add_parent(&X::class_record, &B::class_record, offset);
}
