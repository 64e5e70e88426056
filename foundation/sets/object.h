// Root of every persistent class and its class record.
//
// Every class whose objects can be stored in a design file derives from
// Object and has a static class record (Metaclass).  The root and the plain
// data of class records live here, in the sets library: bit sets derive from
// Object and must link without the object store.  The registry that fills
// the records, the tested down-casts and the field walks belong to the store
// (foundation/store/store_registry.h).  What this header declares is defined
// in foundation/sets/object_core.cpp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class Metaclass;
class Poly_write;
class Poly_read;
class Error_log;

class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    // Virtual so that every persistent object can be deleted through any
    // base pointer without undefined behaviour.
    virtual ~Object();

    virtual Metaclass* metaclass() const;  // slot 0
    virtual int is_exact_class() const;    // slot 1
    // Slots 2 and 3 are called on a class's prototype with the part of the
    // object being written or read; they handle that class's own fields.
    virtual void write_slot(Poly_write* writer, void* part) const;  // slot 2
    virtual void read_slot(Poly_read* reader, void* part) const;    // slot 3
    virtual std::ostream& print(std::ostream& os) const;            // slot 4
    virtual Error_log* take_error_log();                            // slot 5
    virtual int memory_size() const;                                // slot 6

    static Metaclass class_record;
};

// The objects that the design-file reader makes, kept while a fuzz target
// asks for them. A run that a fatal message ends leaves its half-read design
// behind, as the ending process would; a process that reads input after
// input (a fuzz target) gives that memory back with Release_tracked_objects
// instead. Their destructors cannot run there: the design's use counts and
// links are not settled, so a destructor could release a node twice.
// Tracking is off unless Start_object_tracking was called; an object
// deleted in the meantime leaves the list.
void Start_object_tracking();
// Notes an object that the reader made (no-op while tracking is off).
void Track_object(Object* object);
// Notes an object that the reader read into a member of another (held by
// value): its storage is its holder's, only what it owns can be given back.
void Track_member_object(Object* object);
// Notes a text that the reader put into the slot (no-op while tracking is
// off or the slot is null).
void Track_object_text(char** slot);
// The tracked objects still alive (none while tracking is off).
std::vector<Object*> Tracked_objects();
std::vector<Object*> Tracked_member_objects();
// Frees every noted text that still lies in its slot inside a tracked object
// still alive, and nulls the slot: what the destructors that will not run
// would have freed. A text its object gave up or replaced stays.
void Release_tracked_texts();
// Frees the storage of every tracked object still alive, without running its
// destructor, and stops tracking. Nothing may point at them any more.
void Release_tracked_objects();

// An Object meant to be deleted through a base pointer.
class Dobject : public Object {
public:
    ~Dobject() override;
};

struct Parent_meta {
    Metaclass* record;  // the persistent base's class record
    int16_t offset;     // from the start of the derived part to the base part
};

// The class record of a persistent class: one static instance per class,
// filled once at start-up by the store's registry and never destroyed.
class Metaclass {
public:
    constexpr Metaclass() {}

    const char* name = nullptr;
    Object* (*factory)() = nullptr;      // a new object in its empty state
    void* prototype = nullptr;           // start of the prototype object
    Object* prototype_object = nullptr;  // its Object part
    int16_t size = 0;
    uint8_t own_fields = 0;
    int16_t class_number = -1;
    std::vector<Parent_meta>* parents = nullptr;

    // Distance from an object's Object part back to its start.
    long object_part_offset() const {
        return static_cast<char*>(static_cast<void*>(prototype_object)) - static_cast<char*>(prototype);
    }
};

// A fatal message of the object model (no message code): "Abort:  " and the
// text, then the run ends with status -1.
[[noreturn]] void Object_fatal(const char* text);

std::ostream& operator<<(std::ostream& os, const Object* obj);
std::ostream& operator<<(std::ostream& os, const Object& obj);
