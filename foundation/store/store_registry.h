// The class registry, tested down-casts and field walks of the object store.
//
// Records are registered by unique name; new objects are made by the
// record's factory, which gives an object in its empty state (never a byte
// copy of a live C++ object).  Persistent fields are written and read base
// part first (Write_fields, Read_fields), each class writing only its own
// fields.  Classes register through the templates of store_registration.h.
#pragma once

#include "foundation/sets/object.h"

class Poly_write;
class Poly_read;

// Registration.  The factory's object becomes the prototype; `start` is its
// most derived address.
void Metaclass_enroll(Metaclass* record, const char* class_name, Object* (*make)(), void* start, Object* proto,
                      int object_size);
void Metaclass_add_parent(Metaclass* record, Metaclass* base, long offset);

// Look-up: by name (null when none), by class number, and the count.
Metaclass* Metaclass_find(const char* class_name);
int Metaclass_registered_count();
Metaclass* Metaclass_by_number(int number);

// A new object of the record's class in its empty state (its Object part).
Object* Metaclass_clone_prototype(const Metaclass* record);

// Tested down-cast: the address of the record's class part of obj, or null
// when obj is null or neither of that class nor derived from it.
void* Metaclass_cast(const Metaclass* record, const Object* obj);

// Typed form of the tested down-cast.
template <class T>
T* Cast_to(const Object* obj) {
    return static_cast<T*>(Metaclass_cast(&T::class_record, obj));
}

void Write_fields(Metaclass* record, Poly_write* writer, const Object* obj);
void Read_fields(Metaclass* record, Poly_read* reader, Object* obj);

void Init_persistence(int, int);

// Declares the class-record members of a persistent class X that writes its
// own fields with X::write_poly(Poly_write*) const and X::read_poly(Poly_read*).
#define ZYRA_PERSISTENT(X)                                                                                    \
public:                                                                                                       \
    static Metaclass class_record;                                                                            \
    Metaclass* metaclass() const override { return &class_record; }                                           \
    int is_exact_class() const override { return metaclass() == &class_record; }                              \
    void write_slot(Poly_write* w, void* part) const override { static_cast<const X*>(part)->write_poly(w); } \
    void read_slot(Poly_read* r, void* part) const override { static_cast<X*>(part)->read_poly(r); }          \
    static Object* create_object() { return new X(); }

// The same for a class that adds no persistent field of its own: only its
// bases are written and read.
#define ZYRA_PERSISTENT_NO_FIELDS(X)                                \
public:                                                             \
    static Metaclass class_record;                                  \
    Metaclass* metaclass() const override { return &class_record; } \
    static Object* create_object() { return new X(); }
