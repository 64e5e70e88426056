// Class registry, tested down-casts and the base-first field walks.
#include "foundation/store/store_registry.h"

#include <string>
#include <unordered_map>

#include "foundation/store/store_messages.h"

void Register_store_classes();

namespace {

// A record's class_number is its index in by_number, so both containers must grow together, as
// they do in Metaclass_enroll.
struct Registry {
    std::unordered_map<std::string, Metaclass*> by_name;
    std::vector<Metaclass*> by_number;
};

// Static objects in other modules register classes in no fixed order, so the registry is reached
// through a function-local pointer and made by the first Metaclass_enroll.
Registry*& The_registry() {
    static Registry* registry = nullptr;
    return registry;
}

}  // namespace

void Metaclass_enroll(Metaclass* record, const char* class_name, Object* (*make)(), void* start, Object* proto,
                      int object_size) {
    Registry*& reg = The_registry();
    if (!reg) reg = new Registry;
    // A second record of the same name is refused before anything is changed.
    if (reg->by_name.count(class_name)) Store_fatal(Store_E16, class_name);
    record->name = class_name;
    record->factory = make;
    record->prototype = start;
    record->prototype_object = proto;
    record->size = static_cast<int16_t>(object_size);
    record->class_number = static_cast<int16_t>(reg->by_number.size());
    reg->by_name.emplace(class_name, record);
    reg->by_number.push_back(record);
    // A class with ZYRA_PERSISTENT compares against its own record and gets 1. One with
    // ZYRA_PERSISTENT_NO_FIELDS that derives from such a class inherits a test against the base's
    // record and gets 0, so Walk skips its slot.
    record->own_fields = static_cast<uint8_t>(proto->is_exact_class());
}

// The order of the calls becomes the order in which Walk writes the bases, so changing it changes
// the file format.
void Metaclass_add_parent(Metaclass* record, Metaclass* base, long offset) {
    if (!record->parents) record->parents = new std::vector<Parent_meta>;
    record->parents->push_back(Parent_meta{base, static_cast<int16_t>(offset)});
}

Metaclass* Metaclass_find(const char* class_name) {
    // Lets a look-up made before start-up registration still find the store's classes; repeated
    // calls return at once.
    Register_store_classes();
    Registry* reg = The_registry();
    if (!reg || !class_name) return nullptr;
    auto it = reg->by_name.find(class_name);
    return it == reg->by_name.end() ? nullptr : it->second;
}

int Metaclass_registered_count() {
    Register_store_classes();
    Registry* reg = The_registry();
    return reg ? static_cast<int>(reg->by_number.size()) : 0;
}

Metaclass* Metaclass_by_number(int number) {
    Registry* reg = The_registry();
    if (!reg || number < 0 || number >= static_cast<int>(reg->by_number.size())) return nullptr;
    return reg->by_number[number];
}

Object* Metaclass_clone_prototype(const Metaclass* record) {
    if (!record->factory) Store_fatal(Store_E17);
    Object* obj = record->factory();
    if (!obj) Store_fatal(Store_E17);
    return obj;
}

static char* Start_of(const Object* obj, const Metaclass* record) {
    // obj is the Object part, which need not begin the full object, hence the step back. The
    // record must be that of obj's own class.
    return const_cast<char*>(reinterpret_cast<const char*>(obj)) - record->object_part_offset();
}

// The recursive step of the cast: searches current's parents, depth first in
// list order, for target, accumulating the base-part offsets.
static void* Find_parent(const Metaclass* target, Metaclass* current, long offset, const Object* obj) {
    // current must have parents; both callers test that first.
    for (const Parent_meta& p : *current->parents) {
        if (p.record == target) return Start_of(obj, obj->metaclass()) + offset + p.offset;
        if (p.record->parents) {
            if (void* found = Find_parent(target, p.record, offset + p.offset, obj)) return found;
        }
    }
    return nullptr;
}

void* Metaclass_cast(const Metaclass* record, const Object* obj) {
    if (!obj) return nullptr;
    Metaclass* c = obj->metaclass();
    if (c == record) return Start_of(obj, c);
    if (!c->parents) return nullptr;
    return Find_parent(record, c, 0, obj);
}

// Walk the persistent parts of an object: each base first (depth first, in
// parent-list order), then the class's own fields.
static void Walk(Metaclass* record, char* part, Poly_write* writer, Poly_read* reader) {
    if (record->parents)
        for (const Parent_meta& p : *record->parents) {
            char* base_part = part + p.offset;
            Walk(p.record, base_part, writer, reader);
        }
    // The prototype makes the virtual call because it has exactly this class; obj's own slot would
    // pick the most derived class's fields. part says whose data is meant.
    if (record->own_fields) {
        if (writer)
            record->prototype_object->write_slot(writer, part);
        else
            record->prototype_object->read_slot(reader, part);
    }
}

void Write_fields(Metaclass* record, Poly_write* writer, const Object* obj) {
    Walk(record, Start_of(obj, record), writer, nullptr);
}

void Read_fields(Metaclass* record, Poly_read* reader, Object* obj) {
    Walk(record, Start_of(obj, record), nullptr, reader);
}

void Init_persistence(int, int) {}
