// Design-file reader.
#include "foundation/store/poly_read.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <unordered_map>

#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/store_memory.h"
#include "foundation/store/store_messages.h"

// Turns a design file back into linked objects. The constructor checks the trailer and header at
// the end of the file, then goes back to the first group; after check() or is_unusable(),
// read_group() is called once per group. Objects pass through read_object_body, which creates
// them, reads their fields (and so, recursively, the objects nested there) and enters them in the
// table under their number. A pointer to an object that has not been read holds the address of
// this placeholder and waits in that table until the object arrives or the reader is destroyed.
// Each group ends with a search for containers that hold themselves.
Object Poly_read::placeholder;
Metaclass Poly_head::class_record;

// ---- Header object ----

Poly_head::Poly_head(const char* program_name, const char* version_text, const char* comment_text)
    : program(Store_strdup(program_name)),
      program_version(Store_strdup(version_text)),
      comment(Store_strdup(comment_text)) {}

// The three texts belong to this object, whether Store_strdup made them in the constructor or
// read_string did on reading.
Poly_head::~Poly_head() {
    Store_free(program);
    Store_free(program_version);
    Store_free(comment);
}

void Poly_head::write_poly(Poly_write* w) const {
    w->write_long(version);
    w->write_string(program);
    w->write_string(program_version);
    w->write_string(comment);
}

// The order must match write_poly. With a version other than 0 the texts are not read and stay
// null, and open_check_trailer turns the flag into status 2.
void Poly_head::read_poly(Poly_read* r) {
    r->read_long(version);
    if (version != 0) {
        version_unreadable = true;
        return;
    }
    r->read_string(program);
    r->read_string(program_version);
    r->read_string(comment);
}

std::ostream& Poly_head::print(std::ostream& os) const {
    os << "Polymorphic File Header Version " << version << "\n";
    os << "Program:  " << (program ? program : "none") << "  Version:  " << (program_version ? program_version : "none")
       << "\n";
    if (comment) os << comment << "\n";
    return os;
}

// ---- Class substitution ----

void Poly_translate::build() {
    // The maps are made once, so pairs added after the first set_translation or write_object with
    // this table have no effect.
    if (built) return;
    built = true;
    size_t n = static_cast<size_t>(Metaclass_registered_count()) + 1;
    read_map.assign(n, nullptr);
    write_map.assign(n, nullptr);
    // For a pair of A (number 3) and B (number 5), read_map[3] becomes B and write_map[5] becomes
    // A: the file's A is created as B, and a B is written out as A. When two pairs share a file
    // class, the later one wins in read_map.
    for (auto& p : pairs) {
        if (!p.first || !p.second) continue;
        if (p.first->class_number >= 0 && static_cast<size_t>(p.first->class_number) < n)
            read_map[p.first->class_number] = p.second;
        if (p.second->class_number >= 0 && static_cast<size_t>(p.second->class_number) < n)
            write_map[p.second->class_number] = p.first;
    }
}

// The first call makes the table in the caller's pointer. It stays the caller's to delete, since
// the reader just keeps a pointer to it.
void Add_poly_translation(Poly_translate*& table, Metaclass* file_class, Metaclass* replacement) {
    if (!table) table = new Poly_translate;
    table->pairs.emplace_back(file_class, replacement);
}

// ---- Reader ----

Poly_read::Poly_read(const char* name)
    : Poly_io(name, std::ios::in | std::ios::binary, 0), file_name(name ? name : "") {
    // A wrong trailer is recorded in status and a failed read in the stream state, without a fatal
    // message; a damaged header object can still reach Store_fatal through read_object_body.
    Log_memory("Before reading in '%s'", file_name.c_str());
    open_check_trailer();
}

Poly_read::~Poly_read() {
    // Pointers still waiting for objects that never came read as null from now on.
    for (auto& numbered : objects)
        for (Wait_entry& w : numbered.second.waits)
            if (*w.variable == &placeholder) *w.variable = nullptr;
    // object_number refuses the header's number in the groups, so no pointer read there leads to
    // what is freed here.
    delete header;
}

int Poly_read::read_raw() {
    int c = get();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

// High byte first: 00 00 01 2C gives 300. At the end of the file it returns 0 with failbit set, so
// a caller may read several numbers and test fail() once.
uint32_t Poly_read::read_uint32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int c = read_raw();
        if (c < 0) {
            setstate(std::ios::failbit);
            return 0;
        }
        v = (v << 8) | static_cast<uint32_t>(c);
    }
    return v;
}

void Poly_read::open_check_trailer() {
    if (fail()) return;
    gz_streambuf& sb = zbuf();
    bool compressed = sb.compression != 0;
    // The writer ends compression before it writes the header and trailer, so both are read from
    // the raw file, and resume() comes after them.
    sb.suspend();
    long size = sb.file_size();
    if (size < 20) {
        status = 1;
        return;
    }
    // The last two of the trailer's five 4-byte numbers are the header and trailer positions. In a
    // file of 1000 bytes they are read at 992, and the trailer position must be 980 with the
    // header before it.
    seekg(size - 8);
    uint32_t h = read_uint32();
    uint32_t t = read_uint32();
    if (fail()) return;
    header_position = h;
    trailer_position = t;
    if (static_cast<long>(t) != size - 20 || h >= t) {
        status = 1;
        return;
    }
    seekg(static_cast<std::streamoff>(t));
    uint32_t magic = read_uint32();
    uint32_t object_count = read_uint32();
    uint32_t class_count = read_uint32();
    if (fail()) return;
    // Every object takes a few bytes of the file (compressed: deflate packs
    // at most about a thousand to one); the counts of a damaged trailer
    // must not size the tables.
    count_limit = compressed ? size * 1100L + 64 : size + 64;
    if (magic != Poly_magic || object_count > static_cast<uint32_t>(count_limit) || class_count > 65536u) {
        status = 1;
        return;
    }
    // Entries are made as numbers appear: a damaged count sizes nothing.
    object_limit = object_count;
    class_map.assign(class_count, nullptr);
    seekg(static_cast<std::streamoff>(h));
    int tag = read_raw();
    Object* head = nullptr;
    // header_number is still 0 here, so object_number accepts the header's own number; the scan
    // below then records it, which bars it from the groups.
    if (tag == Tag_new_class || tag == Tag_known_class) head = read_object_body(tag, nullptr);
    header = Cast_to<Poly_head>(head);
    // The header belongs to the reader: no object of the groups may name it.
    for (auto& numbered : objects)
        if (numbered.second.object && numbered.second.object == head) header_number = numbered.first;
    if (!header || header->version != 0 || header->version_unreadable) {
        status = 2;
        return;
    }
    status = 0;
    // In a compressed file the position in the unpacked data cannot be compared with the header's
    // place in the file, so its groups run to the end of the data instead.
    groups_end = compressed ? -1 : static_cast<long>(h);
    if (compressed) {
        clear();
        sb.resume();
    } else {
        clear();
        seekg(0);
    }
}

// Call this before the first read_group, which clears the stream state tested here. That state is
// tested apart from status because a failed read leaves status at 0.
void Poly_read::check(const char* expected_version) {
    if (fail() || bad()) Store_fatal(Store_E7);
    if (status == 1) Store_fatal(Store_E49);
    if (status == 2) Store_fatal(Store_E50);
    if (expected_version && version_differs(expected_version)) {
        const char* have = header && header->program_version ? header->program_version : "none";
        Store_fatal(Store_E38, have, expected_version);
    }
}

int Poly_read::is_unusable(const char* expected_version) {
    if (fail() || bad() || status != 0) return 1;
    return expected_version && version_differs(expected_version) ? 1 : 0;
}

// The texts must match exactly, and a missing header or version counts as different.
int Poly_read::version_differs(const char* version) const {
    if (!header || !header->program_version || !version) return 1;
    return std::strcmp(header->program_version, version) != 0;
}

void Poly_read::set_translation(Poly_translate* table) {
    translation = table;
    if (table) table->build();
}

// The limit comes from the size of the whole file, not from what is left of it: a plain file of
// 1000 bytes allows counts up to 1064.
void Poly_read::check_count(long count) {
    if (count < 0 || count > count_limit) Store_fatal(Store_E26);
}

// The top two bits of the first byte tell the length: 0 means the byte is the value, 1 means six
// bits and one more byte, anything else means two full bytes follow. 41 2C gives 0x012C, which is
// 300. With no first byte the value is 0.
Poly_read& Poly_read::read_short(uint16_t& value) {
    int b = read_raw();
    if (b < 0) {
        value = 0;
        return *this;
    }
    switch (b >> 6) {
        case 0:
            value = static_cast<uint16_t>(b);
            break;
        case 1:
            value = static_cast<uint16_t>(((b & 0x3F) << 8) | (read_raw() & 0xFF));
            break;
        default: {
            int hi = read_raw() & 0xFF;
            value = static_cast<uint16_t>((hi << 8) | (read_raw() & 0xFF));
        }
    }
    return *this;
}

Poly_read& Poly_read::read_short(int16_t& value) {
    uint16_t v;
    read_short(v);
    value = static_cast<int16_t>(v);
    return *this;
}

// The top three bits of the first byte give the number of bytes that follow its low five bits, up
// to three; from 4 on, four full bytes follow and the low bits are ignored. 23 E8 has n = 1 and
// gives 0x03E8, which is 1000.
Poly_read& Poly_read::read_long(int32_t& value) {
    int b = read_raw();
    if (b < 0) {
        value = 0;
        return *this;
    }
    int n = b >> 5;
    uint32_t v;
    if (n == 0) {
        v = static_cast<uint32_t>(b);
    } else if (n <= 3) {
        v = static_cast<uint32_t>(b & 0x1F);
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint32_t>(read_raw() & 0xFF);
    } else {
        v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint32_t>(read_raw() & 0xFF);
    }
    value = static_cast<int32_t>(v);
    return *this;
}

int Poly_read::read_byte() { return read_raw() & 0xFF; }

// A count of 0 gives a null pointer, not an empty block. The count is checked before the
// allocation, so a damaged one cannot ask for a huge block.
void Poly_read::read_bytes(uint8_t*& p, int n) {
    check_count(n);
    p = n > 0 ? static_cast<uint8_t*>(Store_malloc(n)) : nullptr;
    if (n > 0 && !read(reinterpret_cast<char*>(p), n)) Store_fatal(Store_E26);
}

void Poly_read::read_shorts(uint16_t*& p, int n) {
    check_count(n);
    p = n > 0 ? static_cast<uint16_t*>(Store_malloc(sizeof(uint16_t) * n)) : nullptr;
    for (int i = 0; i < n; ++i) read_short(p[i]);
}

void Poly_read::read_shorts(int16_t*& p, int n) {
    check_count(n);
    p = n > 0 ? static_cast<int16_t*>(Store_malloc(sizeof(int16_t) * n)) : nullptr;
    for (int i = 0; i < n; ++i) read_short(p[i]);
}

void Poly_read::read_longs(int32_t*& p, int n) {
    check_count(n);
    p = n > 0 ? static_cast<int32_t*>(Store_malloc(sizeof(int32_t) * n)) : nullptr;
    for (int i = 0; i < n; ++i) read_long(p[i]);
}

void Poly_read::read_whole_string(std::string& out) {
    out.clear();
    for (;;) {
        int c = read_raw();
        if (c < 0) Store_fatal(Store_E27);
        if (c == 0) return;
        out.push_back(static_cast<char>(c));
    }
}

void Poly_read::read_string(char*& text) {
    int tag = read_raw();
    if (tag == Tag_null) {
        text = nullptr;
        return;
    }
    if (tag != Tag_string) Store_fatal(Store_E27);
    std::string s;
    read_whole_string(s);
    text = Store_strdup(s.c_str());
    Track_object_text(&text);
}

// Returns 0 for a null text and leaves the buffer as it was. A long text is cut but still read to
// its end, so that the next read starts at the next item: size 4 turns "abcdef" into "abc".
int Poly_read::read_string_into(char* buffer, int size) {
    int tag = read_raw();
    if (tag == Tag_null) return 0;
    if (tag != Tag_string) Store_fatal(Store_E27);
    std::string s;
    read_whole_string(s);
    if (size > 0) {
        size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
        std::memcpy(buffer, s.data(), n);
        buffer[n] = 0;
    }
    return 1;
}

int Poly_read::is_pending(const void* pointer) { return pointer == &placeholder; }

// Serves definitions and references alike. Numbers run from 1 to object_limit - 1; the test comes
// before the table is touched, so a bad number makes no entry.
int32_t Poly_read::object_number() {
    int32_t n;
    read_long(n);
    if (n <= 0 || static_cast<uint32_t>(n) >= object_limit) Store_fatal(Store_E26);
    if (n == header_number) Store_fatal(Store_E28);
    return n;
}

// The variable's value for an object that exists: its start (or the part of
// the expected class) plus the offset, which must lie inside the object.
void* Poly_read::resolve(Pointer_read& entry, int32_t offset, const Metaclass* expected) {
    if (offset < 0 || offset >= entry.object->metaclass()->size) Store_fatal(Store_E26);
    char* base = static_cast<char*>(entry.start);
    // With an expected class the offset is 0, since read_reference refuses any other, so the
    // result is that class's part itself.
    if (expected) {
        base = static_cast<char*>(Metaclass_cast(expected, entry.object));
        if (!base) Store_fatal(Store_E26);
    }
    return base + offset;
}

// The variable is a typed pointer seen as void*, so no conversion follows the store: the address
// must already be that of the right part. This is why flag and expected choose between the Object
// part, the start and a class's part, which can differ under multiple inheritance.
void Poly_read::read_reference(void** variable, int flag, const Metaclass* expected) {
    int tag = read_raw();
    // The end of the group where its root should be means an empty group; eofbit keeps the loop in
    // read_group from running.
    if (tag < 0 || tag == Tag_end_group) {
        *variable = nullptr;
        setstate(std::ios::eofbit);
        return;
    }
    switch (tag) {
        case Tag_new_class:
        case Tag_known_class: {
            Object* obj = read_object_body(tag, nullptr);
            if (flag) {
                // A temporary entry, so that resolve() applies the same class check as for a
                // reference.
                Pointer_read probe;
                probe.start = static_cast<char*>(static_cast<void*>(obj)) - obj->metaclass()->object_part_offset();
                probe.object = obj;
                *variable = resolve(probe, 0, expected);
            } else {
                *variable = obj;
            }
            return;
        }
        case Tag_null:
            *variable = nullptr;
            return;
        case Tag_reference:
        case Tag_interior: {
            int32_t number = object_number();
            int32_t offset = 0;
            if (tag == Tag_interior) read_long(offset);
            // The offset has been read all the same, so the stream stands at the next item.
            if (!flag) offset = 0;
            // An object pointer names an object, never a place inside one.
            if (offset != 0 && expected) Store_fatal(Store_E26);
            // This makes an entry for a number not seen before, which gives the waiting variable a
            // place before its object exists.
            Pointer_read& entry = objects[number];
            if (entry.object) {
                *variable = flag ? resolve(entry, offset, expected) : static_cast<void*>(entry.object);
            } else {
                // The variable's address is kept, so it must not move or go away until the object
                // arrives, unless drop_waits_on removes it.
                entry.waits.push_back(Wait_entry{variable, offset, flag ? expected : nullptr});
                *variable = &placeholder;
                if (!flag) entry.waits.back().offset = -1;  // wants the Object part
            }
            return;
        }
        default:
            Store_fatal(Store_E26);
    }
}

void Read_owned_object(Poly_read* reader, Object*& variable) {
    reader->read_reference(reinterpret_cast<void**>(&variable), 0, nullptr);
}

void Read_local_object(Poly_read* reader, Object*& variable) {
    Read_owned_object(reader, variable);
    if (Poly_read::is_pending(variable)) reader->drop_waits_on(reinterpret_cast<void**>(&variable));
}

// Reads the class, the object number and the fields, in the order write_object writes them. A null
// storage means a new object; otherwise the fields go into the member given.
Object* Poly_read::read_object_body(int tag, Object* storage) {
    Metaclass* record = nullptr;
    uint16_t class_number = 0;
    if (tag == Tag_new_class) {
        int string_tag = read_raw();
        if (string_tag != Tag_string) Store_fatal(Store_E27);
        std::string name;
        read_whole_string(name);
        record = Metaclass_find(name.c_str());
        // read_map is indexed by this program's class number, so the class named in the file must
        // be registered here for its replacement to be found.
        if (record && translation && record->class_number >= 0 &&
            static_cast<size_t>(record->class_number) < translation->read_map.size() &&
            translation->read_map[record->class_number])
            record = translation->read_map[record->class_number];
        if (!record) Store_fatal(Store_E23, name.c_str());
        read_short(class_number);
        if (class_number >= class_map.size()) Store_fatal(Store_E24);
        // The file's class numbers are those of the writing program. If its 7 is number 12 here,
        // entry 7 holds the record of 12; a later known-class tag then finds it, substitution
        // included.
        class_map[class_number] = record;
    } else {
        read_short(class_number);
        if (class_number >= class_map.size() || !class_map[class_number]) Store_fatal(Store_E24);
        record = class_map[class_number];
    }
    int32_t number = object_number();
    if (objects[number].object) Store_fatal(Store_E28);
    Object* obj = storage;
    if (obj) {
        // A member held by value: the file must name the member's own class.
        if (obj->metaclass() != record) Store_fatal(Store_E25);
        Track_member_object(obj);
    } else {
        obj = Metaclass_clone_prototype(record);
        Track_object(obj);
    }
    // The object is not in the table while its fields are read. If A holds B and B points back to
    // A, B's pointer waits and is filled below, once A is complete.
    Read_fields(obj->metaclass(), this, obj);
    Pointer_read& entry = objects[number];
    // Asked again because an object nested in the fields may have taken the same number meanwhile.
    if (entry.object) Store_fatal(Store_E28);
    entry.object = obj;
    if (Cast_to<Object_array>(obj) || Cast_to<Object_list>(obj)) containers_to_check.push_back(obj);
    // obj points at the Object part; if that lies 16 bytes into the object, start is obj minus 16
    // bytes. The writer counts interior offsets from the same place.
    entry.start = static_cast<char*>(static_cast<void*>(obj)) - obj->metaclass()->object_part_offset();
    // Taking the list out leaves the entry without waits, so the destructor does not visit
    // variables already filled.
    std::vector<Wait_entry> waits;
    waits.swap(entry.waits);
    for (const Wait_entry& w : waits) {
        // A waiting variable must still hold the placeholder; one changed in the meantime is an
        // error and is not overwritten.
        if (*w.variable != &placeholder) Store_fatal(Store_E29);
        *w.variable = w.offset < 0 ? static_cast<void*>(obj) : resolve(entry, w.offset, w.expected);
    }
    return obj;
}

// The storage must be a constructed object, as its metaclass() is called. A null or a reference is
// refused, because a member held by value has to be filled in place.
void Poly_read::read_embedded(Object* storage) {
    int tag = read_raw();
    if (tag != Tag_new_class && tag != Tag_known_class) Store_fatal(Store_E25);
    read_object_body(tag, storage);
}

// Waits are filed by object number, not by variable, so every entry is searched. The index stays
// put after an erase, as the next wait has moved into its place.
void Poly_read::drop_waits_on(void** variable) {
    for (auto& numbered : objects) {
        auto& w = numbered.second.waits;
        for (size_t i = 0; i < w.size();)
            if (w[i].variable == variable)
                w.erase(w.begin() + i);
            else
                ++i;
    }
}

// Null also for a number that has so far only been referenced.
Object* Poly_read::object_at(int number) const {
    auto it = objects.find(number);
    return it == objects.end() ? nullptr : it->second.object;
}

void Poly_read::defined_numbers(std::vector<int32_t>& out) const {
    out.clear();
    for (const auto& numbered : objects)
        if (numbered.second.object) out.push_back(numbered.first);
    std::sort(out.begin(), out.end());
}

int Poly_read::more_groups() {
    // read_group leaves eofbit set after a group, which fail() does not report; clear() removes it
    // so that the position or the next byte can be asked for.
    if (status != 0 || fail()) return 0;
    clear();
    if (groups_end >= 0) return static_cast<long>(tellg()) < groups_end;
    return peek() != std::char_traits<char>::eof();
}

namespace {

// The arrays and lists among a container's elements; false when an element
// still waits for its object.
bool Container_elements(Object* container, std::vector<Object*>& out) {
    out.clear();
    bool complete = true;
    auto note = [&](Object* element) {
        // Asked first, because the placeholder is a real Object and would otherwise pass as an
        // ordinary element.
        if (Poly_read::is_pending(element))
            complete = false;
        else if (element && (Cast_to<Object_array>(element) || Cast_to<Object_list>(element)))
            out.push_back(element);
    };
    if (Object_array* array = Cast_to<Object_array>(container)) {
        for (unsigned i = 0; i < array->count(); ++i) note((*array)[i]);
    } else if (Object_list* list = Cast_to<Object_list>(container)) {
        gslist_iterator<Object> it(*list);
        while (Object* element = it.next()) note(element);
    }
    return complete;
}

}  // namespace

// Arrays and lists print and size their elements: one that holds itself,
// directly or through others, would make every walk over it endless. A loop
// that a group closes passes through a container read in that group or
// through one whose waiting element the group supplied.
void Poly_read::check_container_loops() {
    // A depth-first walk: Open containers lie on the current path, Done ones are finished. If A
    // holds B and B holds A, the walk meets A while it is Open and stops with an error. A list
    // held by two arrays is Done at the second meeting, which is allowed.
    enum State { Open, Done };
    std::unordered_map<const Object*, State> state;
    std::vector<Object*> still_waiting;
    struct Frame {
        Object* container;
        std::vector<Object*> elements;
        size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](Object* container) {
        state[container] = Open;
        stack.push_back(Frame{container, {}, 0});
        if (!Container_elements(container, stack.back().elements)) still_waiting.push_back(container);
    };
    for (Object* start : containers_to_check) {
        if (!state.count(start)) enter(start);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.elements.size()) {
                state[top.container] = Done;
                stack.pop_back();
                continue;
            }
            // next moves on before enter(), whose push_back may move the frames and leave top
            // dangling; each round fetches top again.
            Object* element = top.elements[top.next++];
            auto seen = state.find(element);
            if (seen == state.end())
                enter(element);
            else if (seen->second == Open)
                Store_fatal(Store_E26);
        }
    }
    std::sort(still_waiting.begin(), still_waiting.end());
    still_waiting.erase(std::unique(still_waiting.begin(), still_waiting.end()), still_waiting.end());
    // Complete containers are dropped; those with a waiting element are walked again after the
    // next group, which may supply it and close a loop.
    containers_to_check.swap(still_waiting);
}

Object* Poly_read::read_group() {
    clear();
    if (status != 0) return nullptr;
    // The groups of a plain file end where the header begins.
    if (groups_end >= 0 && static_cast<long>(tellg()) >= groups_end) {
        setstate(std::ios::eofbit);
        return nullptr;
    }
    group_root = nullptr;
    read_reference(&group_root, 0, nullptr);
    bool root_waits = is_pending(group_root);
    while (!eof() && !fail()) {
        int tag = read_raw();
        if (tag < 0 || tag == Tag_end_group) break;
        if (tag == Tag_new_class || tag == Tag_known_class) {
            read_object_body(tag, nullptr);
        } else if (tag == Tag_reference || tag == Tag_interior) {
            // A loose reference at top level changes nothing.
            object_number();
            // The offset is read just to get past it.
            if (tag == Tag_interior) {
                int32_t offset;
                read_long(offset);
            }
        } else if (tag != Tag_null) {
            Store_fatal(Store_E26);
        }
    }
    setstate(std::ios::eofbit);
    check_container_loops();
    Log_memory("After reading in '%s'", file_name.c_str());
    // Taken after the loop, because a root given as a forward reference is filled when a later
    // entry brings its object.
    Object* root = static_cast<Object*>(group_root);
    if (root_waits || is_pending(root)) {
        // The root variable lives only for this call.
        drop_waits_on(&group_root);
        if (is_pending(root)) root = nullptr;
    }
    return root;
}
