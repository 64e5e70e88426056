// Reader of design files: the trailer and header, object groups, forward
// references and the class-substitution table.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/store/poly_write.h"
#include "foundation/store/store_registry.h"
#include "foundation/store/zstream.h"

// The header object at the end of every design file.
class Poly_head : public Object {
    ZYRA_PERSISTENT(Poly_head)
public:
    Poly_head() = default;
    Poly_head(const char* program_name, const char* version_text, const char* comment_text);
    Poly_head(const Poly_head&) = delete;
    Poly_head& operator=(const Poly_head&) = delete;
    ~Poly_head() override;
    std::ostream& print(std::ostream& os) const override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int32_t version = 0;
    char* program = nullptr;
    char* program_version = nullptr;
    char* comment = nullptr;
    bool version_unreadable = false;
};

// Class substitution: objects the file calls A are created as B.
class Poly_translate {
public:
    std::vector<std::pair<Metaclass*, Metaclass*>> pairs;
    std::vector<Metaclass*> read_map;  // by class number of the reading program
    std::vector<Metaclass*> write_map;
    bool built = false;
    void build();
};
void Add_poly_translation(Poly_translate*& table, Metaclass* file_class, Metaclass* replacement);

class Poly_read : public Poly_io {
public:
    explicit Poly_read(const char* file_name);
    // Pointers still waiting for objects that never came are set to null, so
    // destroy the reader before deleting any object it read.
    ~Poly_read() override;

    void check(const char* expected_version);
    int is_unusable(const char* expected_version);
    int version_differs(const char* version) const;
    void set_translation(Poly_translate* table);
    // One group; its root object, or null for an empty group.
    Object* read_group();
    // 1 while another group follows (for tools that read every group).
    int more_groups();

    // One entry into a pointer variable.  With `expected`, the object must be
    // of that class or derive from it, and the variable gets that class's part
    // (an interior reference is refused).  Without it and with flag 1 an
    // interior reference gives the place inside the object; with flag 0 the
    // variable gets the object's Object part.
    void read_reference(void** variable, int flag, const Metaclass* expected);
    void read_embedded(Object* storage);

    Poly_read& read_short(int16_t& value);
    Poly_read& read_short(uint16_t& value);
    Poly_read& read_long(int32_t& value);
    int read_byte();
    void read_bytes(uint8_t*& p, int n);
    void read_shorts(uint16_t*& p, int n);
    void read_shorts(int16_t*& p, int n);
    void read_longs(int32_t*& p, int n);
    // A new heap text (freed with Safe_free), or null for 0x04.
    void read_string(char*& text);
    int read_string_into(char* buffer, int size);
    // Refuses a count that the rest of the file cannot hold (format error).
    void check_count(long count);

    static int is_pending(const void* pointer);
    // Forgets that the variable waits for an object (it stays pending).
    void drop_waits_on(void** variable);

    // What the trailer says, and the objects read so far by number (for tools).
    long object_count() const { return static_cast<long>(object_limit); }
    int class_count() const { return static_cast<int>(class_map.size()); }
    Object* object_at(int number) const;
    // The numbers of the objects read so far, ascending.
    void defined_numbers(std::vector<int32_t>& out) const;
    long header_position = -1;
    long trailer_position = -1;
    static Object placeholder;

    Poly_head* header = nullptr;
    int status = 0;  // 0 usable, 1 trailer wrong, 2 header missing or unreadable
    std::string file_name;

private:
    struct Wait_entry {
        void** variable;
        int32_t offset;
        const Metaclass* expected;
    };
    struct Pointer_read {
        void* start = nullptr;
        Object* object = nullptr;
        std::vector<Wait_entry> waits;
    };
    void open_check_trailer();
    int read_raw();
    uint32_t read_uint32();
    void read_whole_string(std::string& out);
    Object* read_object_body(int tag, Object* storage);
    void* resolve(Pointer_read& entry, int32_t offset, const Metaclass* expected);
    int32_t object_number();
    void check_container_loops();

    std::unordered_map<int32_t, Pointer_read> objects;  // by object number
    uint32_t object_limit = 0;                          // numbers lie below it
    std::vector<Metaclass*> class_map;
    Poly_translate* translation = nullptr;
    long count_limit = 0;
    long groups_end = -1;
    int32_t header_number = 0;
    void* group_root = nullptr;
    // Arrays and lists read in this group, and those of earlier groups that
    // still wait for elements: where a loop of containers could close.
    std::vector<Object*> containers_to_check;
};

template <class T>
void Read_object_pointer(Poly_read* reader, T*& variable) {
    // A plain Object or Dobject variable takes any class, as its Object part;
    // any other names an object of its class, never a place inside one.
    if constexpr (std::is_same<T, Object>::value || std::is_same<T, Dobject>::value)
        reader->read_reference(reinterpret_cast<void**>(&variable), 0, nullptr);
    else
        reader->read_reference(reinterpret_cast<void**>(&variable), 1, &T::class_record);
}
// Elements of object arrays and lists: any class, the variable gets the Object part.
void Read_owned_object(Poly_read* reader, Object*& variable);
// The same into a variable of the caller's frame: an object that has not come
// yet leaves the variable pending but waits for nothing, so that nothing is
// written there once the frame is gone (a fatal message that unwinds, or a
// later group that brings the object).
void Read_local_object(Poly_read* reader, Object*& variable);
