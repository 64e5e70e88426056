// Bit sets of small non-negative integers.
//
// A Set stores one bit per member up to its highest member number and a fill
// byte (0x00 or 0xFF) that stands for every byte beyond the stored ones.
// Fixed_set starts in a buffer supplied by its owner and moves to the heap
// only when it outgrows it.  The core here links without the object store;
// the store adds the design-file form of Set.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/sets/object.h"

class Set : public Object {
public:
    Set() = default;
    // Room for the members 0 to highest, all clear.
    explicit Set(int highest) { resize(highest); }
    Set(const Set& other) : Object() { assign(other); }
    Set& operator=(const Set& other) {
        if (this != &other) assign(other);
        return *this;
    }
    ~Set() override;

    static Metaclass class_record;
    Metaclass* metaclass() const override { return &class_record; }
    int is_exact_class() const override { return metaclass() == &class_record; }
    void write_slot(Poly_write* w, void* part) const override;
    void read_slot(Poly_read* r, void* part) const override;
    static Object* create_object() { return new Set(); }

    // Own fields of the design-file form: defined with the object store, in
    // foundation/store/set_persist.cpp, so that the sets link without it.
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Set* s);
    static void read_ptr(Poly_read* r, Set*& s);

    // Slot 7: room for the members 0 to h (h = -1: none); new bytes take the
    // fill byte.  A member above 32767 is a fatal internal error.
    virtual void resize(int h);

    void assign(const Set& other);
    void fill(int flag);
    Set* union_with(const Set& other);
    Set* intersect_with(const Set& other);
    int subtract(const Set& other);
    int count() const;
    int is_empty() const;
    int count_common(const Set& other) const;
    int intersects(const Set& other) const;
    int equals(const Set* other) const;
    int is_subset_of(const Set& other) const;
    int next_member(int n) const;
    int print_members(std::ostream& os) const;

    // Single members, straight on the bytes: a member beyond the highest
    // number reads as the fill byte; adding one grows the set first.
    int contains(int m) const {
        if (m < 0) return 0;
        if (m > highest || (m >> 3) >= length) return fill_byte != 0;
        return (data[m >> 3] >> (m & 7)) & 1;
    }
    void add(int m) {
        if (m > highest) resize(m);
        data[m >> 3] = static_cast<uint8_t>(data[m >> 3] | (1u << (m & 7)));
    }
    void remove(int m) {
        if (m >= 0 && m <= highest && (m >> 3) < length)
            data[m >> 3] = static_cast<uint8_t>(data[m >> 3] & ~(1u << (m & 7)));
    }

    uint8_t* data = nullptr;  // bit k of byte i is member 8*i + k
    uint16_t length = 0;      // number of stored bytes
    int16_t highest = -1;     // largest number the set can hold
    uint8_t fill_byte = 0;    // 0x00 or 0xFF: every byte beyond the stored ones

    static const int max_member = 32767;

protected:
    static void free_bytes(uint8_t* p);
    static uint8_t* new_bytes(int n);
    // Takes h (at least -1) as the highest member; the byte length it needs.
    int set_highest(int h);
    // A new block of n bytes: the stored bytes that fit, then fill_byte.
    uint8_t* copy_to_new_block(int n) const;
};

// A Set whose bytes start in a buffer of its owner.  Not registered: it is
// never stored in a design file by itself.
class Fixed_set : public Set {
public:
    Fixed_set(uint8_t* buffer, int buffer_size) : capacity(buffer_size) { data = buffer; }
    Fixed_set(const Fixed_set&) = delete;
    Fixed_set& operator=(const Fixed_set&) = delete;
    ~Fixed_set() override;

    void resize(int h) override;

    int32_t capacity;  // size of the owner's buffer; 0 once the bytes live on the heap
};

// Tables of the set operations (each follows from its rule).
struct Set_tables {
    uint8_t bit_count[256];  // members in each byte value
    int8_t lowest_bit[256];  // index of the lowest set bit, -1 for 0
    uint8_t mask_from[8];    // bits k to 7
};
extern const Set_tables Set_table;

// Installed by the object store: the design-file form of Set.
struct Set_io_hooks {
    void (*write)(const Set*, Poly_write*);
    void (*read)(Set*, Poly_read*);
};
extern Set_io_hooks Set_io;
