// Class registry, tested down-casts and the base-first field walks.
#include "foundation/sets/object.h"

#include <string>
#include <unordered_map>

#include "foundation/store/store_messages.h"

void Register_store_classes();

namespace {

struct Registry {
    std::unordered_map<std::string, Metaclass*> by_name;
    std::vector<Metaclass*> by_number;
};

Registry*& The_registry() {
    static Registry* registry = nullptr;
    return registry;
}

}  // namespace

void Metaclass::enroll(const char* class_name, Object* (*make)(), void* start, Object* proto, int object_size) {
    Registry*& reg = The_registry();
    if (!reg) reg = new Registry;
    if (reg->by_name.count(class_name)) Store_fatal(Store_E16, class_name);
    name = class_name;
    factory = make;
    prototype = start;
    prototype_object = proto;
    size = static_cast<int16_t>(object_size);
    class_number = static_cast<int16_t>(reg->by_number.size());
    reg->by_name.emplace(class_name, this);
    reg->by_number.push_back(this);
    own_fields = static_cast<uint8_t>(proto->is_exact_class());
}

void Metaclass::add_parent(Metaclass* base, long offset) {
    if (!parents) parents = new std::vector<Parent_meta>;
    parents->push_back(Parent_meta{base, static_cast<int16_t>(offset)});
}

Metaclass* Metaclass::find(const char* class_name) {
    Register_store_classes();
    Registry* reg = The_registry();
    if (!reg || !class_name) return nullptr;
    auto it = reg->by_name.find(class_name);
    return it == reg->by_name.end() ? nullptr : it->second;
}

int Metaclass::registered_count() {
    Register_store_classes();
    Registry* reg = The_registry();
    return reg ? static_cast<int>(reg->by_number.size()) : 0;
}

Metaclass* Metaclass::by_number(int number) {
    Registry* reg = The_registry();
    if (!reg || number < 0 || number >= static_cast<int>(reg->by_number.size())) return nullptr;
    return reg->by_number[number];
}

Object* Metaclass::clone_prototype() const {
    if (!factory) Store_fatal(Store_E17);
    Object* obj = factory();
    if (!obj) Store_fatal(Store_E17);
    return obj;
}

static char* Start_of(const Object* obj, const Metaclass* record) {
    return const_cast<char*>(reinterpret_cast<const char*>(obj)) - record->object_part_offset();
}

void* Metaclass::cast(const Object* obj) const {
    if (!obj) return nullptr;
    Metaclass* c = obj->metaclass();
    if (c == this) return Start_of(obj, c);
    if (!c->parents) return nullptr;
    return find_parent(c, 0, obj);
}

void* Metaclass::find_parent(Metaclass* current, long offset, const Object* obj) const {
    for (const Parent_meta& p : *current->parents) {
        if (p.record == this) return Start_of(obj, obj->metaclass()) + offset + p.offset;
        if (p.record->parents) {
            if (void* found = find_parent(p.record, offset + p.offset, obj)) return found;
        }
    }
    return nullptr;
}

// Walk the persistent parts of an object: each base first (depth first, in
// parent-list order), then the class's own fields.
static void Walk(Metaclass* record, char* part, Poly_write* writer, Poly_read* reader) {
    if (record->parents)
        for (const Parent_meta& p : *record->parents) {
            char* base_part = part + p.offset;
            Walk(p.record, base_part, writer, reader);
        }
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
