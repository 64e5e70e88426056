// Writer of design files: numbers objects, writes each reachable object once,
// names a class on its first use, ends groups, and at closing writes the
// header object and the trailer.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/store/store_registry.h"
#include "foundation/store/zstream.h"

class Poly_head;
class Poly_translate;

// Format constants shared by reader and writer.
enum Poly_tag : uint8_t {
    Tag_new_class = 0x01,
    Tag_known_class = 0x02,
    Tag_reference = 0x03,
    Tag_null = 0x04,
    Tag_string = 0x05,
    Tag_interior = 0x06,
    Tag_end_group = 0x1A,
};
const uint32_t Poly_magic = 0x45D6FE89u;

class Poly_write : public Poly_io {
public:
    // level 0 writes plain groups; otherwise one gzip member (level mod 10, 0 meaning 1).
    Poly_write(const char* file_name, const Poly_head* header_template, int level = 0);
    ~Poly_write() override;
    virtual void end_group();

    Poly_write& write_byte(int byte);
    Poly_write& write_bytes(const void* p, int n);
    Poly_write& write_short(int value);
    Poly_write& write_long(int32_t value);
    Poly_write& write_shorts(const uint16_t* values, int n);
    Poly_write& write_shorts(const int16_t* values, int n);
    Poly_write& write_longs(const int32_t* values, int n);
    Poly_write& write_string(const char* text);
    // A pointer into the object `obj` (its start for a plain reference).
    Poly_write& write_reference(const Object* obj, const void* pointer);
    Poly_write& write_object(const Object* obj);
    void set_translation(Poly_translate* table) { translation = table; }

    int32_t next_number() const { return next_object_number; }

private:
    struct Pointer_info {
        const Object* object;
        int32_t number;  // negative once the entry is written
    };
    Pointer_info& lookup(const Object* obj);

    std::unordered_map<const void*, size_t> address_index;
    std::vector<Pointer_info> address_table;  // in order of first sight
    size_t first_unwritten = 0;
    int32_t next_object_number = 1;
    std::vector<uint8_t> class_flags;
    Poly_head* header = nullptr;
    Poly_translate* translation = nullptr;
};

void Write_object_pointer(Poly_write* writer, const Object* obj, const void* pointer);
inline void Write_object_pointer(Poly_write* writer, const Object* obj) { Write_object_pointer(writer, obj, nullptr); }
void Write_owned_object(Poly_write* writer, const Object* obj);
