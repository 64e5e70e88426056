// The parts of the object model that plain (non-persistent) users of Object
// subclasses need: the default virtual operations and the fatal path.  The
// registry and the design-file walks are the store's (store_registry.cpp).
#include "foundation/sets/object.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <unordered_set>

#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"

// The constexpr constructor makes this record ready before the dynamic initialisation of other
// statics.
Metaclass Object::class_record;

// Fatal messages of the object model carry their own text and no code.
static Text_msg Object_fatal_msg(nullptr);

// The text goes through "%s", so a percent sign in it is printed and not taken as a conversion.
void Object_fatal(const char* text) { Fatal(Object_fatal_msg, "%s", text); }

namespace {
// The three lists are created and dropped together; null means tracking is off. Objects are held
// by the address of their Object part.
std::unordered_set<const Object*>* tracked_objects = nullptr;
std::unordered_set<const Object*>* tracked_members = nullptr;
// The slot together with the text it held when noted, so that a later change can be detected.
std::vector<std::pair<char**, char*>>* tracked_texts = nullptr;

// Returns a snapshot, so a caller may delete objects while walking it although ~Object erases them
// from the set. The order is unspecified.
std::vector<Object*> Listed(const std::unordered_set<const Object*>* set) {
    std::vector<Object*> objects;
    if (set)
        for (const Object* object : *set) objects.push_back(const_cast<Object*>(object));
    return objects;
}
}  // namespace

// Erasing an address that was never noted does nothing, so untracked objects need no test of their
// own.
Object::~Object() {
    if (tracked_objects) tracked_objects->erase(this);
    if (tracked_members) tracked_members->erase(this);
}

// Storage still tracked from an earlier round is freed first, so nothing may point at it by then.
void Start_object_tracking() {
    Release_tracked_objects();
    tracked_objects = new std::unordered_set<const Object*>;
    tracked_members = new std::unordered_set<const Object*>;
    tracked_texts = new std::vector<std::pair<char**, char*>>;
}

void Track_object(Object* object) {
    if (tracked_objects) tracked_objects->insert(object);
}

void Track_member_object(Object* object) {
    if (tracked_members) tracked_members->insert(object);
}

void Track_object_text(char** slot) {
    if (tracked_texts && *slot) tracked_texts->emplace_back(slot, *slot);
}

std::vector<Object*> Tracked_objects() { return Listed(tracked_objects); }

std::vector<Object*> Tracked_member_objects() { return Listed(tracked_members); }

// Call this before Release_tracked_objects, which drops both lists and frees the memory that holds
// the slots.
void Release_tracked_texts() {
    if (!tracked_texts || !tracked_objects) return;
    // Where each tracked object still alive lies, by its start.
    std::vector<std::pair<const char*, const char*>> spans;
    for (const Object* object : *tracked_objects) {
        const Metaclass* kind = object->metaclass();
        // A span must cover the whole object, which may begin before its Object part.
        const char* start = reinterpret_cast<const char*>(object) - kind->object_part_offset();
        spans.emplace_back(start, start + kind->size);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [slot, text] : *tracked_texts) {
        const char* place = reinterpret_cast<const char*>(slot);
        // Finds the first span that starts after the slot; the one before it is the candidate.
        // With spans 100-140 and 200-260 and 8-byte pointers, a slot at 130 ends at 138 and
        // passes, while one at 150 is skipped.
        auto after = std::upper_bound(spans.begin(), spans.end(), std::make_pair(place, place),
                                      [](const auto& a, const auto& b) { return a.first < b.first; });
        if (after == spans.begin() || place + sizeof(char*) > std::prev(after)->second) continue;
        // Read after the span test, since a slot outside the living objects may lie in freed
        // memory.
        if (*slot != text) continue;  // given up or replaced by its object
        // Nulling the slot afterwards also covers a slot noted twice: the second entry no longer
        // matches its text.
        Safe_free(text);
        *slot = nullptr;
    }
    tracked_texts->clear();
}

void Release_tracked_objects() {
    delete tracked_texts;
    tracked_texts = nullptr;
    // Member objects are just forgotten: their storage goes with their holder.
    delete tracked_members;
    tracked_members = nullptr;
    std::unordered_set<const Object*>* objects = tracked_objects;
    tracked_objects = nullptr;
    if (!objects) return;
    // Calls operator delete directly, which skips the destructor. It needs the start of the
    // allocation, worked out from the class record while the object is still readable.
    for (const Object* object : *objects)
        ::operator delete(const_cast<char*>(reinterpret_cast<const char*>(object)) -
                          object->metaclass()->object_part_offset());
    delete objects;
}
Dobject::~Dobject() = default;

Metaclass* Object::metaclass() const { return &Object::class_record; }

// metaclass() is virtual, so a subclass that overrides it gets 0 here even without overriding this
// method.
int Object::is_exact_class() const { return metaclass() == &Object::class_record; }

// Reached when a class without its own override is written; it ends the run.
void Object::write_slot(Poly_write*, void*) const { Object_fatal("Object needs a write_poly()."); }

void Object::read_slot(Poly_read*, void*) const { Object_fatal("Object needs a read_poly()."); }

std::ostream& Object::print(std::ostream& os) const { return os << "<class Object>"; }

Error_log* Object::take_error_log() { return nullptr; }

// Uses the record of the actual class; the size is 0 until that record has been filled.
int Object::memory_size() const { return metaclass()->size; }

std::ostream& operator<<(std::ostream& os, const Object* obj) {
    if (!obj) return os << "NULL";
    return obj->print(os);
}

std::ostream& operator<<(std::ostream& os, const Object& obj) { return obj.print(os); }
