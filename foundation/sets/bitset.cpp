// Bit set core: storage, resizing and set algebra.
#include "foundation/sets/bitset.h"

#include <cstdint>
#include <cstring>
#include <ostream>

#include "foundation/frame/bit_count.h"

namespace {

// Eight stored bytes as one word, for the walks over long sets.
inline uint64_t Load8(const uint8_t* p) {
    // memcpy makes the load valid at every address. The byte order within the word does not
    // matter, since the callers combine, count or test bits and Store8 writes them back in the
    // same order.
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void Store8(uint8_t* p, uint64_t w) { std::memcpy(p, &w, sizeof w); }

constexpr Set_tables Make_tables() {
    Set_tables t{};
    for (int v = 0; v < 256; ++v) {
        int n = 0, low = -1;
        // Walks down from bit 7, so the last hit is the lowest bit. For 12 (binary 1100) the count
        // is 2 and the lowest bit 2; for 0 the lowest stays -1.
        for (int k = 7; k >= 0; --k)
            if ((v >> k) & 1) {
                ++n;
                low = k;
            }
        t.bit_count[v] = static_cast<uint8_t>(n);
        t.lowest_bit[v] = static_cast<int8_t>(low);
    }
    for (int k = 0; k < 8; ++k) t.mask_from[k] = static_cast<uint8_t>(0xFF << k);
    return t;
}

[[noreturn]] void Write_missing(const Set*, Poly_write*) {
    Object_fatal("Set: no design-file support in this program.");
}
[[noreturn]] void Read_missing(Set*, Poly_read*) { Object_fatal("Set: no design-file support in this program."); }

}  // namespace

// Built at compile time, so static constructors elsewhere can already use sets. The extern
// declaration in the header gives the constant external linkage.
constexpr Set_tables Set_table = Make_tables();

Set_io_hooks Set_io = {Write_missing, Read_missing};

Metaclass Set::class_record;

// Works on part, not on this, which is the prototype. The cast from void* adjusts nothing, so part
// must be the address of the Set itself.
void Set::write_slot(Poly_write* w, void* part) const { Set_io.write(static_cast<const Set*>(part), w); }

void Set::read_slot(Poly_read* r, void* part) const { Set_io.read(static_cast<Set*>(part), r); }

uint8_t* Set::new_bytes(int n) { return n > 0 ? new uint8_t[n] : nullptr; }

void Set::free_bytes(uint8_t* p) { delete[] p; }

Set::~Set() { free_bytes(data); }

// Bytes for the members 0 to h: 7 needs one byte, 8 needs two, and -1 gives (-1 >> 3) + 1 = 0.
static int Length_for(int h) { return (h >> 3) + 1; }

static void Check_highest(int h) {
    if (h > Set::max_member) Object_fatal("Internal error: bit set member above 32767.");
}

// Changes highest but neither data nor length; the caller must bring those to the returned byte
// count. The check comes before the cast, which would otherwise wrap a number above 32767.
int Set::set_highest(int h) {
    Check_highest(h);
    if (h < -1) h = -1;
    highest = static_cast<int16_t>(h);
    return Length_for(h);
}

uint8_t* Set::copy_to_new_block(int n) const {
    uint8_t* block = new_bytes(n);
    int keep = n < length ? n : length;
    if (keep > 0) std::memcpy(block, data, keep);
    if (n > keep) std::memset(block + keep, fill_byte, n - keep);
    return block;
}

// A change within the same last byte, such as highest 8 to 12, moves no storage. Otherwise the
// stored bytes are copied before the old block is freed, and pointers into the old data become
// invalid.
void Set::resize(int h) {
    int n = set_highest(h);
    if (n == length) return;
    uint8_t* block = copy_to_new_block(n);
    free_bytes(data);
    data = block;
    length = static_cast<uint16_t>(n);
}

// Runs before ~Set, so clearing data here turns the delete there into a no-op.
Fixed_set::~Fixed_set() {
    // The owner's buffer is not ours; only a heap block is freed (by ~Set).
    if (capacity != 0) data = nullptr;
}

void Fixed_set::resize(int h) {
    int n = set_highest(h);
    if (n == length) return;
    // Capacity 0 marks a heap block, so from then on a larger byte count takes a new block here.
    // On the first move the old bytes are the owner's and are left alone.
    if (n > capacity) {
        uint8_t* block = copy_to_new_block(n);
        if (capacity == 0) free_bytes(data);
        data = block;
        capacity = 0;
    } else if (n > length) {
        // Growth inside the buffer: bytes left from before an earlier shrink are overwritten with
        // the fill byte.
        std::memset(data + length, fill_byte, n - length);
    }
    length = static_cast<uint16_t>(n);
}

void Set::assign(const Set& other) {
    if (this == &other) return;
    // Set before the resize, so that new bytes take the fill of the source. The resize is virtual:
    // a Fixed_set keeps using its own buffer while that is large enough.
    fill_byte = other.fill_byte;
    resize(other.highest);
    int n = other.length < length ? other.length : length;
    if (n > 0) std::memcpy(data, other.data, n);
}

void Set::fill(int flag) {
    fill_byte = flag ? 0xFF : 0x00;
    if (length) std::memset(data, fill_byte, length);
}

Set* Set::union_with(const Set& o) {
    // Grows first, so that the stored members of o have bytes to land in. With 11 common bytes,
    // the first loop then takes eight and the second the last three.
    if (highest < o.highest) resize(o.highest);
    int common = o.length < length ? o.length : length;
    int i = 0;
    for (; i + 8 <= common; i += 8) Store8(data + i, Load8(data + i) | Load8(o.data + i));
    for (; i < common; ++i) data[i] |= o.data[i];
    if (o.fill_byte == 0xFF)
        for (int i = common; i < length; ++i) data[i] = 0xFF;
    return this;
}

Set* Set::intersect_with(const Set& o) {
    if (highest < o.highest) resize(o.highest);
    int common = o.length < length ? o.length : length;
    int i = 0;
    for (; i + 8 <= common; i += 8) Store8(data + i, Load8(data + i) & Load8(o.data + i));
    for (; i < common; ++i) data[i] &= o.data[i];
    if (o.fill_byte == 0)
        for (int i = common; i < length; ++i) data[i] = 0;
    return this;
}

int Set::subtract(const Set& o) {
    // With a zero fill the bytes past the end hold no members, so there is nothing to remove. With
    // a full fill they must become real bytes before single members can be cleared.
    if (length < o.length && fill_byte == 0xFF) resize(o.highest);
    int common = o.length < length ? o.length : length;
    int i = 0;
    for (; i + 8 <= common; i += 8) Store8(data + i, Load8(data + i) & ~Load8(o.data + i));
    for (; i < common; ++i) data[i] &= static_cast<uint8_t>(~o.data[i]);
    // Here o is represented by its fill byte: 0xFF clears the rest, 0x00 leaves it as it is.
    for (i = common; i < length; ++i) data[i] &= static_cast<uint8_t>(~o.fill_byte);
    return length;
}

// Counts bits in the stored bytes; members that exist through a full fill byte are not included.
int Set::count() const {
    int n = 0, i = 0;
    for (; i + 8 <= length; i += 8) n += Bit_count64(Load8(data + i));
    for (; i < length; ++i) n += Set_table.bit_count[data[i]];
    return n;
}

int Set::is_empty() const {
    int i = 0;
    for (; i + 8 <= length; i += 8)
        if (Load8(data + i)) return 0;
    for (; i < length; ++i)
        if (data[i]) return 0;
    return 1;
}

int Set::count_common(const Set& o) const {
    int common = o.length < length ? o.length : length;
    int n = 0, i = 0;
    for (; i + 8 <= common; i += 8) n += Bit_count64(Load8(data + i) & Load8(o.data + i));
    for (; i < common; ++i) n += Set_table.bit_count[data[i] & o.data[i]];
    return n;
}

int Set::intersects(const Set& o) const {
    int common = o.length < length ? o.length : length;
    int i = 0;
    for (; i + 8 <= common; i += 8)
        if (Load8(data + i) & Load8(o.data + i)) return 1;
    for (; i < common; ++i)
        if (data[i] & o.data[i]) return 1;
    // For equal lengths o is taken as the longer, and the loop below has nothing to visit.
    const Set& longer = length > o.length ? *this : o;
    const Set& shorter = length > o.length ? o : *this;
    // Beyond the shorter set's bytes only a full fill meets anything.
    if (!shorter.fill_byte) return 0;
    for (i = common; i < longer.length; ++i)
        if (longer.data[i]) return 1;
    return 0;
}

// The highest numbers are not compared: {3} with room to 7 equals {3} with room to 100, because
// the extra bytes match the common fill.
int Set::equals(const Set* o) const {
    if (!o || o->fill_byte != fill_byte) return 0;
    int common = o->length < length ? o->length : length;
    if (common > 0 && std::memcmp(data, o->data, common) != 0) return 0;
    const Set& longer = length > o->length ? *this : *o;
    for (int i = common; i < longer.length; ++i)
        if (longer.data[i] != fill_byte) return 0;
    return 1;
}

int Set::is_subset_of(const Set& o) const {
    // A full fill means members without end, which a set with zero fill cannot hold.
    if (fill_byte == 0xFF && o.fill_byte == 0) return 0;
    int common = o.length < length ? o.length : length;
    for (int i = 0; i < common; ++i)
        if (data[i] & ~o.data[i]) return 0;
    if (o.fill_byte == 0)
        for (int i = common; i < length; ++i)
            if (data[i]) return 0;
    if (fill_byte == 0xFF && o.fill_byte == 0xFF)
        for (int i = common; i < o.length; ++i)
            if (o.data[i] != 0xFF) return 0;
    return 1;
}

// Start with -1 and pass each answer back in to walk the members upwards; -1 ends the walk.
// Members beyond the stored range are not reported.
int Set::next_member(int n) const {
    int m = n + 1;
    if (m < 0) m = 0;
    if (m > highest || (m >> 3) >= length) return -1;
    int i = m >> 3;
    // Masks off the members before m in its byte: for m = 10 the mask is 0xFC, which drops 8 and 9
    // from byte 1.
    int b = data[i] & Set_table.mask_from[m & 7];
    int answer = -1;
    if (b) {
        answer = 8 * i + Set_table.lowest_bit[b];
    } else {
        // Empty stretches are passed eight bytes at a time.
        for (++i; i < length; ++i) {
            while (i + 8 <= length && !Load8(data + i)) i += 8;
            // The eight-byte skip can land exactly on length, where reading data[i] would leave
            // the block.
            if (i >= length) break;
            if (data[i]) {
                answer = 8 * i + Set_table.lowest_bit[data[i]];
                break;
            }
        }
    }
    // A full fill also sets the spare bits of the last byte: with highest 10, bits for 11 to 15
    // must not be returned.
    return answer > highest ? -1 : answer;
}

int Set::print_members(std::ostream& os) const {
    int printed = 0;
    // Goes to the end of the last byte, past highest: with highest 10 and a full fill, 11 to 15
    // are printed too, in line with contains().
    for (int i = 0; i < length * 8; ++i) {
        bool member = (i > highest && fill_byte) || ((data[i >> 3] >> (i & 7)) & 1);
        if (member) {
            os << ' ' << i;
            ++printed;
        }
    }
    return printed;
}
