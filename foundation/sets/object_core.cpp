// The parts of the object model that plain (non-persistent) users of Object
// subclasses need: the default virtual operations and the fatal path.  The
// registry and the design-file walks are the store's (store_registry.cpp).
#include "foundation/sets/object.h"

#include <ostream>

#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"

Metaclass Object::class_record;

// Fatal messages of the object model carry their own text and no code.
static Text_msg Object_fatal_msg(nullptr);

void Object_fatal(const char* text) { Fatal(Object_fatal_msg, "%s", text); }

Object::~Object() = default;
Dobject::~Dobject() = default;

Metaclass* Object::metaclass() const { return &Object::class_record; }

int Object::is_exact_class() const { return metaclass() == &Object::class_record; }

void Object::write_slot(Poly_write*, void*) const { Object_fatal("Object needs a write_poly()."); }

void Object::read_slot(Poly_read*, void*) const { Object_fatal("Object needs a read_poly()."); }

std::ostream& Object::print(std::ostream& os) const { return os << "<class Object>"; }

Error_log* Object::take_error_log() { return nullptr; }

int Object::memory_size() const { return metaclass()->size; }

std::ostream& operator<<(std::ostream& os, const Object* obj) {
    if (!obj) return os << "NULL";
    return obj->print(os);
}

std::ostream& operator<<(std::ostream& os, const Object& obj) { return obj.print(os); }
