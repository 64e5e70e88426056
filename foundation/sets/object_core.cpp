// The parts of the object model that plain (non-persistent) users of Object
// subclasses need: the default virtual operations and the fatal path.  The
// registry and the design-file walks are the store's (store_registry.cpp).
#include "foundation/sets/object.h"

#include <new>
#include <ostream>
#include <unordered_set>

#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"

Metaclass Object::class_record;

// Fatal messages of the object model carry their own text and no code.
static Text_msg Object_fatal_msg(nullptr);

void Object_fatal(const char* text) { Fatal(Object_fatal_msg, "%s", text); }

namespace {
std::unordered_set<const Object*>* tracked_objects = nullptr;
std::unordered_set<const Object*>* tracked_members = nullptr;

std::vector<Object*> Listed(const std::unordered_set<const Object*>* set) {
    std::vector<Object*> objects;
    if (set)
        for (const Object* object : *set) objects.push_back(const_cast<Object*>(object));
    return objects;
}
}  // namespace

Object::~Object() {
    if (tracked_objects) tracked_objects->erase(this);
    if (tracked_members) tracked_members->erase(this);
}

void Start_object_tracking() {
    Release_tracked_objects();
    tracked_objects = new std::unordered_set<const Object*>;
    tracked_members = new std::unordered_set<const Object*>;
}

void Track_object(Object* object) {
    if (tracked_objects) tracked_objects->insert(object);
}

void Track_member_object(Object* object) {
    if (tracked_members) tracked_members->insert(object);
}

std::vector<Object*> Tracked_objects() { return Listed(tracked_objects); }

std::vector<Object*> Tracked_member_objects() { return Listed(tracked_members); }

void Release_tracked_objects() {
    delete tracked_members;
    tracked_members = nullptr;
    std::unordered_set<const Object*>* objects = tracked_objects;
    tracked_objects = nullptr;
    if (!objects) return;
    for (const Object* object : *objects)
        ::operator delete(const_cast<char*>(reinterpret_cast<const char*>(object)) -
                          object->metaclass()->object_part_offset());
    delete objects;
}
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
