// Design-file writer.
#include "foundation/store/poly_write.h"

#include <cstring>

#include "foundation/store/poly_read.h"

// Writes linked objects as groups of tagged entries. lookup() numbers an object the first time it
// is met; write_object writes its body once and makes the number negative as a mark, so that later
// calls give references. end_group adds the objects that were referenced but not yet written. The
// reader takes a group's first entry as its root, so the root goes first. The destructor appends
// header and trailer, so the file is complete only when the writer is gone. Objects are known by
// address, which no other object may reuse during the writer's life.
Poly_write::Poly_write(const char* file_name, const Poly_head* header_template, int level)
    : Poly_io(file_name, std::ios::out | std::ios::binary | std::ios::trunc, level) {
    class_flags.assign(Metaclass_registered_count(), 0);
    if (header_template)
        header = new Poly_head(header_template->program, header_template->program_version, header_template->comment);
    else
        header = new Poly_head("<none>", nullptr, nullptr);
}

Poly_write& Poly_write::write_byte(int byte) {
    put(static_cast<char>(byte & 0xFF));
    return *this;
}

Poly_write& Poly_write::write_bytes(const void* p, int n) {
    if (n > 0) write(static_cast<const char*>(p), n);
    return *this;
}

// 300 (0x012C) becomes 41 2C. Negative values fail the value >= 0 tests and take the three-byte
// form: -1 becomes 80 FF FF.
Poly_write& Poly_write::write_short(int value) {
    uint16_t v = static_cast<uint16_t>(value);
    if (v < 0x40 && value >= 0) {
        write_byte(v);
    } else if (v < 0x4000 && value >= 0) {
        write_byte(0x40 | (v >> 8));
        write_byte(v & 0xFF);
    } else {
        write_byte(0x80);
        write_byte(v >> 8);
        write_byte(v & 0xFF);
    }
    return *this;
}

// The forms hold 5, 13, 21, 29 or 32 bits: 1000 becomes 23 E8. A negative value is large once
// unsigned and takes five bytes.
Poly_write& Poly_write::write_long(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    if (v < 0x20) {
        write_byte(v);
    } else if (v < 0x2000) {
        write_byte(0x20 | (v >> 8));
        write_byte(v & 0xFF);
    } else if (v < 0x200000) {
        write_byte(0x40 | (v >> 16));
        write_byte((v >> 8) & 0xFF);
        write_byte(v & 0xFF);
    } else if (v < 0x20000000) {
        write_byte(0x60 | (v >> 24));
        write_byte((v >> 16) & 0xFF);
        write_byte((v >> 8) & 0xFF);
        write_byte(v & 0xFF);
    } else {
        write_byte(0x80);
        for (int shift = 24; shift >= 0; shift -= 8) write_byte((v >> shift) & 0xFF);
    }
    return *this;
}

Poly_write& Poly_write::write_shorts(const uint16_t* values, int n) {
    for (int i = 0; i < n; ++i) write_short(values[i]);
    return *this;
}

Poly_write& Poly_write::write_shorts(const int16_t* values, int n) {
    for (int i = 0; i < n; ++i) write_short(static_cast<uint16_t>(values[i]));
    return *this;
}

Poly_write& Poly_write::write_longs(const int32_t* values, int n) {
    for (int i = 0; i < n; ++i) write_long(values[i]);
    return *this;
}

// Null is a tag alone, while an empty text is a tag and a zero byte, so the two stay distinct when
// read back.
Poly_write& Poly_write::write_string(const char* text) {
    if (!text) return write_byte(Tag_null);
    write_byte(Tag_string);
    write_bytes(text, static_cast<int>(std::strlen(text)));
    return write_byte(0);
}

static const void* Start_address(const Object* obj) {
    return reinterpret_cast<const char*>(obj) - obj->metaclass()->object_part_offset();
}

// A further lookup may add to the table, so write_object is done with the returned entry before it
// writes any fields.
Poly_write::Pointer_info& Poly_write::lookup(const Object* obj) {
    const void* key = Start_address(obj);
    auto it = address_index.find(key);
    if (it != address_index.end()) return address_table[it->second];
    address_index.emplace(key, address_table.size());
    address_table.push_back(Pointer_info{obj, next_object_number++});
    return address_table.back();
}

// An object not written yet is numbered here and left for end_group. The sign only marks it as
// written and never reaches the file. A pointer 24 bytes past the start is written with offset 24.
Poly_write& Poly_write::write_reference(const Object* obj, const void* pointer) {
    if (!obj) return write_byte(Tag_null);
    int32_t number = lookup(obj).number;
    const char* start = static_cast<const char*>(Start_address(obj));
    if (!pointer || pointer == start) {
        write_byte(Tag_reference);
        write_long(number < 0 ? -number : number);
    } else {
        write_byte(Tag_interior);
        write_long(number < 0 ? -number : number);
        write_long(static_cast<int32_t>(static_cast<const char*>(pointer) - start));
    }
    return *this;
}

Poly_write& Poly_write::write_object(const Object* obj) {
    if (!obj) return write_byte(Tag_null);
    Pointer_info& info = lookup(obj);
    if (info.number < 0) return write_reference(obj, nullptr);
    int32_t number = info.number;
    // Marked before the fields are written: if A owns B and B owns A, the inner A becomes a
    // reference instead of an endless recursion.
    info.number = -number;
    Metaclass* record = obj->metaclass();
    if (translation) {
        translation->build();
        if (record->class_number >= 0 && record->class_number < static_cast<int>(translation->write_map.size()) &&
            translation->write_map[record->class_number])
            record = translation->write_map[record->class_number];
    }
    int cn = record->class_number;
    // Classes registered after the constructor ran can have numbers beyond the table.
    if (cn >= static_cast<int>(class_flags.size())) class_flags.resize(cn + 1, 0);
    if (class_flags[cn]) {
        write_byte(Tag_known_class);
    } else {
        class_flags[cn] = 1;
        write_byte(Tag_new_class);
        write_string(record->name);
    }
    write_short(cn);
    write_long(number);
    Write_fields(record, this, obj);
    return *this;
}

void Poly_write::end_group() {
    // Objects written here may reference further objects: the table grows
    // while it is walked, and the walk goes on to its end.
    for (size_t i = first_unwritten; i < address_table.size(); ++i) {
        if (address_table[i].number > 0) write_object(address_table[i].object);
    }
    first_unwritten = address_table.size();
    write_byte(Tag_end_group);
    flush();
}

Poly_write::~Poly_write() {
    // After an explicit end_group this adds one more, empty group, which reads back as a null
    // root.
    end_group();
    // Compression must end before tellp(), so that h is the header's place in the file.
    zbuf().finish();
    long h = static_cast<long>(tellp());
    write_object(header);
    flush();
    long t = static_cast<long>(tellp());
    // Taken after the header got its number, so every number used lies below this count. The five
    // numbers make the 20 bytes the reader expects at the end.
    uint32_t trailer[5] = {Poly_magic, static_cast<uint32_t>(next_object_number),
                           static_cast<uint32_t>(Metaclass_registered_count()), static_cast<uint32_t>(h),
                           static_cast<uint32_t>(t)};
    for (uint32_t v : trailer)
        for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<char>((v >> shift) & 0xFF));
    flush();
    delete header;
}

void Write_object_pointer(Poly_write* writer, const Object* obj, const void* pointer) {
    writer->write_reference(obj, pointer);
}

void Write_owned_object(Poly_write* writer, const Object* obj) {
    if (!obj)
        writer->write_byte(Tag_null);
    else
        writer->write_object(obj);
}
