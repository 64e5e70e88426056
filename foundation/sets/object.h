// Root of every persistent class, class records and the class registry.
//
// Every class whose objects can be stored in a design file derives from
// Object and has a static class record (Metaclass).  Records are registered
// by unique name; new objects are made by the record's factory, which gives
// an object in its empty state (never a byte copy of a live C++ object).
// Persistent fields are written and read base part first (Write_fields,
// Read_fields), each class writing only its own fields.
//
// The Object class itself and the plain data of class records live in the
// sets library (bit sets derive from Object and must link without the
// object store); the registry, casts and field walks live in the store.
#ifndef ZYRA_FOUNDATION_OBJECT_H
#define ZYRA_FOUNDATION_OBJECT_H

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

    virtual Metaclass* metaclass() const;                       // slot 0
    virtual int is_exact_class() const;                         // slot 1
    // Slots 2 and 3 are called on a class's prototype with the part of the
    // object being written or read; they handle that class's own fields.
    virtual void write_slot(Poly_write* writer, void* part) const;  // slot 2
    virtual void read_slot(Poly_read* reader, void* part) const;    // slot 3
    virtual std::ostream& print(std::ostream& os) const;        // slot 4
    virtual Error_log* take_error_log();                        // slot 5
    virtual int memory_size() const;                            // slot 6

    static Metaclass class_record;
};

// An Object meant to be deleted through a base pointer.
class Dobject : public Object {
public:
    ~Dobject() override;
};

struct Parent_meta {
    Metaclass* record;   // the persistent base's class record
    int16_t offset;      // from the start of the derived part to the base part
};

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

    // Registration (object store).  The factory's object becomes the
    // prototype; `start` is its most derived address.
    void enroll(const char* class_name, Object* (*make)(), void* start, Object* proto, int object_size);
    void add_parent(Metaclass* base, long offset);

    static Metaclass* find(const char* class_name);
    static int registered_count();
    static Metaclass* by_number(int number);

    // A new object of this class in its empty state (its Object part).
    Object* clone_prototype() const;
    // Tested down-cast: the address of this class's part of obj, or null.
    void* cast(const Object* obj) const;
    void* find_parent(Metaclass* current, long offset, const Object* obj) const;
    // Distance from an object's Object part back to its start.
    long object_part_offset() const {
        return static_cast<char*>(static_cast<void*>(prototype_object)) - static_cast<char*>(prototype);
    }
};

// Typed form of the tested down-cast.
template <class T>
T* Cast_to(const Object* obj) {
    return static_cast<T*>(T::class_record.cast(obj));
}

// A fatal message of the object model (no message code): "Abort:  " and the
// text, then the run ends with status -1.
[[noreturn]] void Object_fatal(const char* text);

void Write_fields(Metaclass* record, Poly_write* writer, const Object* obj);
void Read_fields(Metaclass* record, Poly_read* reader, Object* obj);

std::ostream& operator<<(std::ostream& os, const Object* obj);
std::ostream& operator<<(std::ostream& os, const Object& obj);

void Init_persistence(int, int);

// Declares the class-record members of a persistent class X that writes its
// own fields with X::write_poly(Poly_write*) const and X::read_poly(Poly_read*).
#define ZYRA_PERSISTENT(X)                                                        \
public:                                                                           \
    static Metaclass class_record;                                                \
    Metaclass* metaclass() const override { return &class_record; }               \
    int is_exact_class() const override { return metaclass() == &class_record; }  \
    void write_slot(Poly_write* w, void* part) const override {                   \
        static_cast<const X*>(part)->write_poly(w);                               \
    }                                                                             \
    void read_slot(Poly_read* r, void* part) const override {                     \
        static_cast<X*>(part)->read_poly(r);                                      \
    }                                                                             \
    static Object* create_object() { return new X(); }

// The same for a class that adds no persistent field of its own: only its
// bases are written and read.
#define ZYRA_PERSISTENT_NO_FIELDS(X)                                  \
public:                                                               \
    static Metaclass class_record;                                    \
    Metaclass* metaclass() const override { return &class_record; }   \
    static Object* create_object() { return new X(); }

#endif
