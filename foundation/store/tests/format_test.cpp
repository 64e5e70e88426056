// Design-file format: hand-written byte fixtures read through the reader, the
// writer's exact bytes, round trips, compression and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_memory.h"
#include "foundation/store/store_registration.h"
#include "foundation/store/tests/store_test_util.h"

namespace {

// A test class that uses every primitive of the format.
class Probe : public Object {
    ZYRA_PERSISTENT(Probe)
public:
    std::vector<int32_t> longs;
    std::vector<uint16_t> shorts;
    char* text = nullptr;
    char* text2 = nullptr;
    Probe* next = nullptr;
    void* inner = nullptr;        // interior pointer
    std::vector<Object*> extras;  // all read into one variable, kept in order
    Object* last_extra = nullptr;
    Set members;

    ~Probe() override {
        Store_free(text);
        Store_free(text2);
    }
    // The order here is the stream format that the byte fixtures spell out: longs, shorts, two
    // strings, next, inner, extras, members. read_poly must take the fields in the same order.
    void write_poly(Poly_write* w) const {
        w->write_long(static_cast<int32_t>(longs.size()));
        for (int32_t v : longs) w->write_long(v);
        w->write_long(static_cast<int32_t>(shorts.size()));
        for (uint16_t v : shorts) w->write_short(v);
        w->write_string(text);
        w->write_string(text2);
        Write_object_pointer(w, next);
        // An interior pointer is written with the object it lies in, so inner_owner must be set
        // whenever inner is; the pair becomes an object number and an offset.
        if (inner)
            Write_object_pointer(w, static_cast<const Object*>(inner_owner), inner);
        else
            w->write_byte(Tag_null);
        // The count of extras is written as zero whatever the vector holds, so a filled vector can
        // come only from a hand-written file.
        w->write_long(0);
        w->write_object(&members);
    }
    void read_poly(Poly_read* r) {
        int32_t n;
        r->read_long(n);
        longs.resize(n);
        for (auto& v : longs) r->read_long(v);
        r->read_long(n);
        shorts.resize(n);
        for (auto& v : shorts) r->read_short(v);
        r->read_string(text);
        r->read_string(text2);
        Read_object_pointer(r, next);
        r->read_reference(&inner, 1, nullptr);
        r->read_long(n);
        for (int i = 0; i < n; ++i) {
            // Each extra goes through the same variable. A forward reference leaves last_extra
            // waiting for its object, and the next round overwrites it; the E29 case below depends
            // on this.
            Read_owned_object(r, last_extra);
            extras.push_back(last_extra);
        }
        r->read_embedded(&members);
    }
    // Serves write_poly alone and is not stored, so it is null in a Probe that was read.
    const Probe* inner_owner = nullptr;
};
Metaclass Probe::class_record;

// Enrolling from a static object puts Probe in the registry before the tests run. Its class number
// depends on what was enrolled earlier, so the writer tests take it from class_record.
struct Register_probe {
    Register_probe() { Enroll_class<Probe>("Probe"); }
} register_probe;

// Reads a file spelled out byte by byte, so the reader is checked against the format itself and
// not against what the writer happens to produce. The groups cover forward, backward, interior and
// cross-group references.
TEST(StoreFormat, HandWrittenFileReads) {
    Fixture f;
    // Group 1: Probe #1 (new class 0), then Probe #2 (known class), then the end.
    f.raw({0x01}).str("Probe").raw({0x00, 0x01});
    // The top three bits of the lead byte choose the length: 000 one byte, 001 two, 010 three, 011
    // four, and a set top bit five. So 0x20 0x20 is (0x20 & 0x1F) << 8 | 0x20 = 0x20, and 0x40
    // 0x20 0x00 is 0x2000.
    f.raw({0x0C,                                            // 12 longs
           0x00, 0x1F, 0x20, 0x20, 0x3F, 0xFF,              // 0, 0x1F, 0x20, 0x1FFF
           0x40, 0x20, 0x00, 0x5F, 0xFF, 0xFF,              // 0x2000, 0x1FFFFF
           0x60, 0x20, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF,  // 0x200000, 0x1FFFFFFF
           0x80, 0x20, 0x00, 0x00, 0x00,                    // 0x20000000
           0x80, 0xFF, 0xFF, 0xFF, 0xFF,                    // -1
           0xFF, 0x00, 0x00, 0x00, 0x07,                    // low bits of a 5-byte lead are ignored
           0x21, 0x00});                                    // 0x100
    // Shorts use the top two bits instead: 00 one byte, 01 two, a set top bit three. 0x7F 0xFF
    // gives 0x3FFF from 14 bits, while 0x80 0x40 0x00 drops the lead byte and gives 0x4000; 0xC0
    // serves as a lead like 0x80.
    f.raw({0x06,                                            // 6 shorts
           0x3F, 0x40, 0x40, 0x7F, 0xFF, 0x80, 0x40, 0x00, 0x80, 0xFF, 0xFF, 0xC0, 0x12, 0x34});
    f.str("hi").raw({0x04});
    f.raw({0x03, 0x02});                                                       // next: forward reference to #2
    f.raw({0x06, 0x02, 0x04});                                                 // inner: #2 plus 4, forward
    f.raw({0x00});                                                             // no extras
    // Class 1 is introduced with object 3: length 2, highest 9, fill 0, then the bits. 0x08 in
    // byte 0 is member 3; 0x02 in byte 1 is member 8 + 1 = 9.
    f.raw({0x01}).str("Set").raw({0x01, 0x03, 0x02, 0x09, 0x00, 0x08, 0x02});  // {3, 9}
    f.raw({0x02, 0x00, 0x02});                                                 // Probe #2
    f.raw({0x00, 0x00}).str("").raw({0x04});
    f.raw({0x03, 0x01, 0x06, 0x01, 0x08, 0x02, 0x03, 0x01, 0x04});  // extras: #1, null
    // 0x80 0xFF 0xFF is the three-byte short 0xFFFF, which Set::read_poly takes as a highest
    // member of -1 and which so demands length 0.
    f.raw({0x02, 0x01, 0x04, 0x00, 0x80, 0xFF, 0xFF, 0xFF});        // empty set with fill 0xFF
    f.raw({0x1A});
    // Group 2: a single object that refers back into group 1.
    f.raw({0x02, 0x00, 0x05, 0x00, 0x00, 0x04, 0x04, 0x03, 0x02, 0x04, 0x00});
    f.raw({0x02, 0x01, 0x06, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x1A});
    // Group 3: empty.
    f.raw({0x1A});
    // Objects 1 to 6 stand in the groups and 7 is the header, so the object count handed on is 8,
    // one above the highest number.
    f.finish(0x02, 8, 3, "zyra", "R4.05", 7);
    std::string path = Temp_path("hand.vif");
    Write_file(path, f.b);

    Poly_read r(path.c_str());
    r.check("R4.05");
    EXPECT_EQ(r.version_differs("R4.06"), 1);
    ASSERT_NE(r.header, nullptr);
    EXPECT_STREQ(r.header->program, "zyra");
    EXPECT_EQ(r.header->comment, nullptr);
    Probe* p1 = Cast_to<Probe>(r.read_group());
    ASSERT_NE(p1, nullptr);
    std::vector<int32_t> want_longs = {0,        0x1F,       0x20,       0x1FFF, 0x2000, 0x1FFFFF,
                                       0x200000, 0x1FFFFFFF, 0x20000000, -1,     7,      0x100};
    EXPECT_EQ(p1->longs, want_longs);
    std::vector<uint16_t> want_shorts = {0x3F, 0x3F, 0x3FFF, 0x4000, 0xFFFF, 0x1234};
    // Replaces the second 0x3F by 0x40, the smallest value that takes two bytes.
    want_shorts[1] = 0x40;
    EXPECT_EQ(p1->shorts, want_shorts);
    EXPECT_STREQ(p1->text, "hi");
    EXPECT_EQ(p1->text2, nullptr);
    Probe* p2 = p1->next;
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p1->inner, reinterpret_cast<char*>(p2) + 4);
    EXPECT_TRUE(p1->extras.empty());
    ASSERT_EQ(p2->extras.size(), 2u);
    EXPECT_EQ(p2->extras[0], p1);
    EXPECT_EQ(p2->extras[1], nullptr);
    EXPECT_EQ(p1->members.next_member(-1), 3);
    EXPECT_EQ(p1->members.next_member(3), 9);
    EXPECT_EQ(p2->next, p1);
    EXPECT_EQ(p2->inner, reinterpret_cast<char*>(p1) + 8);
    EXPECT_STREQ(p2->text, "");
    EXPECT_EQ(p2->members.length, 0);
    EXPECT_EQ(p2->members.fill_byte, 0xFF);
    Probe* p5 = Cast_to<Probe>(r.read_group());
    ASSERT_NE(p5, nullptr);
    // Object numbers run through the whole file, so a later group can point into an earlier one.
    EXPECT_EQ(p5->next, p2);
    EXPECT_EQ(r.read_group(), nullptr);
    EXPECT_EQ(r.read_group(), nullptr);
    std::remove(path.c_str());
    delete p1;
    delete p2;
    delete p5;
}

TEST(StoreFormat, EmptyFileBytesAndHeader) {
    std::string path = Temp_path("empty.vif");
    { Poly_write w(path.c_str(), nullptr, 0); }
    Fixture f;
    // The header is the only object and takes number 1, hence the count of 2. The class count
    // covers the classes registered, not just the one used.
    f.raw({0x1A}).finish(Poly_head::class_record.class_number, 2, Metaclass_registered_count());
    EXPECT_EQ(Read_bytes(path), f.b);
    Poly_read r(path.c_str());
    r.check(nullptr);
    EXPECT_STREQ(r.header->program, "<none>");
    EXPECT_EQ(r.header->program_version, nullptr);
    EXPECT_EQ(r.read_group(), nullptr);
    EXPECT_EQ(r.is_unusable("R4.05"), 1);
    std::remove(path.c_str());
    // A writer that cannot create its file reports it through its state only.
    Poly_write failed("no/such/dir/x.vif", nullptr, 6);
    EXPECT_TRUE(failed.fail());
    EXPECT_EQ(failed.compressed(), 0);
}

TEST(StoreFormat, WriterBytesOfOneObjectGroup) {
    std::string path = Temp_path("one.vif");
    Probe p;
    p.longs = {0x1F, 0x20, -1};
    p.shorts = {0x3FFF, 0x4000};
    p.text = Store_strdup("abc");
    p.members.add(9);
    Poly_head head("analyser", "R4.05", "note");
    {
        Poly_write w(path.c_str(), &head, 0);
        w.write_object(&p);
        w.write_object(&p);  // already written: a reference
        w.end_group();
    }
    int probe = Probe::class_record.class_number, set = Set::class_record.class_number;
    Fixture f;
    f.raw({0x01}).str("Probe").raw({probe, 0x01});
    // Three longs, 0x1F, 0x20 and -1, take 1, 2 and 5 bytes; two shorts, 0x3FFF and 0x4000, take 2
    // and 3.
    f.raw({0x03, 0x1F, 0x20, 0x20, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x7F, 0xFF, 0x80, 0x40, 0x00});
    f.str("abc").raw({0x04, 0x04, 0x04, 0x00});
    f.raw({0x01}).str("Set").raw({set, 0x02, 0x02, 0x09, 0x00, 0x00, 0x02});
    // The repeated write_object gives only a reference to object 1. The first 0x1A comes from
    // end_group; the second is the empty group that closing the writer adds.
    f.raw({0x03, 0x01, 0x1A, 0x1A});
    uint32_t h = static_cast<uint32_t>(f.size());
    // The header is written like any other object, numbered 3 after the probe and its set. The
    // 0x00 is its format version; the strings are program, version and comment.
    f.raw({0x01})
        .str("Poly_head")
        .raw({Poly_head::class_record.class_number, 0x03, 0x00})
        .str("analyser")
        .str("R4.05")
        .str("note");
    uint32_t t = static_cast<uint32_t>(f.size());
    // The trailer is five big-endian words, 20 bytes: magic, one more than the last object number
    // (3 + 1), class count, position of the header, position of the trailer itself.
    f.be32(0x45D6FE89u).be32(4).be32(Metaclass_registered_count()).be32(h).be32(t);
    EXPECT_EQ(Read_bytes(path), f.b);
    std::remove(path.c_str());
}

// Every length boundary of both integer encodings, a class's second object
// (0x02 without its name) and an object reached only through a reference,
// which the end of the group writes before 0x1A.
TEST(StoreFormat, WriterBytesAtEveryLengthBoundary) {
    std::string path = Temp_path("bounds.vif");
    Probe a, b;
    // Pairs on either side of each step: 0x1F takes one byte and 0x20 two, 0x1FFF two and 0x2000
    // three, 0x1FFFFF three and 0x200000 four, 0x1FFFFFFF four and 0x20000000 five.
    a.longs = {0x1F, 0x20, 0x1FFF, 0x2000, 0x1FFFFF, 0x200000, 0x1FFFFFFF, 0x20000000, -1};
    a.shorts = {0x3F, 0x40, 0x3FFF, 0x4000, 0xFFFF};
    a.next = &b;
    {
        Poly_write w(path.c_str(), nullptr, 0);
        w.write_object(&a);
        w.end_group();
    }
    int probe = Probe::class_record.class_number, set = Set::class_record.class_number;
    Fixture f;
    f.raw({0x01}).str("Probe").raw({probe, 0x01});
    f.raw({0x09, 0x1F, 0x20, 0x20, 0x3F, 0xFF, 0x40, 0x20, 0x00, 0x5F, 0xFF, 0xFF, 0x60, 0x20, 0x00,
           0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x20, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF});
    f.raw({0x05, 0x3F, 0x40, 0x40, 0x7F, 0xFF, 0x80, 0x40, 0x00, 0x80, 0xFF, 0xFF});
    // b gets number 2 when the reference is written, before its own bytes exist; a's set, met
    // next, is therefore 3.
    f.raw({0x04, 0x04, 0x03, 0x02, 0x04, 0x00});
    f.raw({0x01}).str("Set").raw({set, 0x03, 0x00, 0x80, 0xFF, 0xFF, 0x00});
    // end_group writes b, which was only referred to so far. Its class is known by now, so 0x02
    // and the class number stand in place of the name, and its set becomes object 4.
    f.raw({0x02, probe, 0x02, 0x00, 0x00, 0x04, 0x04, 0x04, 0x04, 0x00});
    f.raw({0x02, set, 0x04, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x1A, 0x1A});
    Bytes file = Read_bytes(path);
    ASSERT_GT(file.size(), f.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + f.size()), f.b);
    std::remove(path.c_str());
}

// Writes a ring of probes over two groups and reads it back.
void Round_trip(int level) {
    std::string path = Temp_path("ring" + std::to_string(level) + ".vif");
    // 7 and 300 have no common factor, so steps of 7 pass through each of the 300 probes before
    // they return to the start; one write_object therefore reaches the whole ring.
    const int n = 300;
    std::vector<Probe*> ring(n);
    for (auto& p : ring) p = new Probe;
    for (int i = 0; i < n; ++i) {
        ring[i]->next = ring[(i + 7) % n];
        ring[i]->longs = {i, -i, i * 100003};
        ring[i]->text = Store_strdup(std::string(i * 13 % 3000, 'a' + i % 26).c_str());
        ring[i]->members.add(i);
        if (i % 3 == 0) {
            ring[i]->inner = reinterpret_cast<char*>(ring[(i + 1) % n]) + 16;
            ring[i]->inner_owner = ring[(i + 1) % n];
        }
    }
    {
        Poly_write w(path.c_str(), nullptr, level);
        w.write_object(ring[0]);
        w.end_group();
        w.write_object(ring[1]);  // already written: the second group holds a reference
    }
    Poly_read r(path.c_str());
    r.check(nullptr);
    Probe* first = Cast_to<Probe>(r.read_group());
    ASSERT_NE(first, nullptr);
    Object* second = r.read_group();
    EXPECT_EQ(r.read_group(), nullptr);
    std::vector<Probe*> got(n);
    Probe* p = first;
    for (int k = 0; k < n; ++k) {
        // The k-th step along next lands on index 7k mod 300, for example 301 mod 300 = 1 at k =
        // 43, so got ends up in the order of ring.
        int i = (k * 7) % n;
        ASSERT_NE(p, nullptr);
        got[i] = p;
        ASSERT_EQ(p->longs, (std::vector<int32_t>{i, -i, i * 100003}));
        ASSERT_EQ(std::string(p->text), std::string(i * 13 % 3000, 'a' + i % 26));
        ASSERT_EQ(p->members.next_member(-1), i);
        p = p->next;
    }
    EXPECT_EQ(p, first);
    EXPECT_EQ(second, got[1]);
    for (int i = 0; i < n; i += 3) EXPECT_EQ(got[i]->inner, reinterpret_cast<char*>(got[(i + 1) % n]) + 16);
    for (auto* q : ring) delete q;
    for (auto* q : got) delete q;
    std::remove(path.c_str());
}

TEST(StoreFormat, SelfReferenceGetsItsOwnAddress) {
    std::string path = Temp_path("self.vif");
    Probe p;
    p.next = &p;
    p.inner = reinterpret_cast<char*>(&p) + 8;
    p.inner_owner = &p;
    {
        Poly_write w(path.c_str(), nullptr, 0);
        // No end_group is called: the destructor ends the open group at closing.
        w.write_object(&p);
    }
    Poly_read r(path.c_str());
    r.check(nullptr);
    Probe* back = Cast_to<Probe>(r.read_group());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->next, back);
    EXPECT_EQ(back->inner, reinterpret_cast<char*>(back) + 8);
    delete back;
    std::remove(path.c_str());
}

// Containers may share a container (no loop): the file reads as written.
TEST(StoreFormat, SharedContainersRead) {
    std::string path = Temp_path("shared.vif");
    Object_list inner;
    Object_array middle, root;
    // middle and inner can each be reached in two ways, which is allowed as long as no container
    // reaches itself; the loops among the damaged files below are fatal.
    middle[0] = &inner;
    root[0] = &middle;
    root[1] = &inner;
    root[2] = &middle;
    {
        Poly_write w(path.c_str(), nullptr, 0);
        w.write_object(&root);
    }
    Poly_read r(path.c_str());
    r.check(nullptr);
    Object_array* back = Cast_to<Object_array>(r.read_group());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->count(), 3u);
    Object_array* middle_back = Cast_to<Object_array>((*back)[0]);
    ASSERT_NE(middle_back, nullptr);
    EXPECT_EQ((*back)[2], middle_back);
    EXPECT_EQ((*back)[1], (*middle_back)[0]);
    EXPECT_NE(Cast_to<Object_list>((*back)[1]), nullptr);
    // The containers do not delete their elements, so each shared one is deleted once, while back
    // can still name it.
    delete (*back)[1];
    delete middle_back;
    delete back;
    std::remove(path.c_str());
}

TEST(StoreFormat, RoundTripPlainAndCompressed) {
    Round_trip(0);
    Round_trip(6);
    Round_trip(10);  // level 1
}

TEST(StoreFormat, GzipToolReadsOurGroupsAndWeReadItsMembers) {
    std::string plain = Temp_path("p.vif"), packed = Temp_path("z.vif");
    Probe a, b;
    a.next = &b;
    b.text = Store_strdup("compressed text");
    for (const auto& name : {plain, packed}) {
        Poly_write w(name.c_str(), nullptr, name == packed ? 9 : 0);
        w.write_object(&a);
    }
    Bytes pb = Read_bytes(plain), zb = Read_bytes(packed);
    ASSERT_GE(zb.size(), 2u);
    EXPECT_EQ(zb[0], 0x1F);
    EXPECT_EQ(zb[1], 0x8B);
    // Groups of the plain file: everything before the header.
    auto be32_at = [](const Bytes& v, size_t at) {
        return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
    };
    // The last eight bytes of a file are the header position and the trailer position. The header
    // itself is plain in both files and follows the gzip member in the packed one.
    uint32_t ph = be32_at(pb, pb.size() - 8), zh = be32_at(zb, zb.size() - 8);
    Bytes groups(pb.begin(), pb.begin() + ph);
    std::string member = Temp_path("member.gz"), out = Temp_path("out.bin");
    Write_file(member, Bytes(zb.begin(), zb.begin() + zh));
    ASSERT_EQ(std::system(("gzip -dc < " + member + " > " + out).c_str()), 0);
    EXPECT_EQ(Read_bytes(out), groups);

    // A member made by the gzip command, with the plain header and trailer after it.
    Write_file(out, groups);
    ASSERT_EQ(std::system(("gzip -nc < " + out + " > " + member).c_str()), 0);
    for (int old_magic = 0; old_magic < 2; ++old_magic) {
        Bytes file = Read_bytes(member);
        // The second round changes the magic to 0x1F 0x9E, which the reader has to accept as
        // compressed too.
        if (old_magic) file[1] = 0x9E;
        uint32_t h = static_cast<uint32_t>(file.size());
        // Takes the header from the plain file without its 20-byte trailer, whose positions no
        // longer fit: the header now starts where the member ends.
        file.insert(file.end(), pb.begin() + ph, pb.end() - 20);
        Fixture tail;
        tail.be32(0x45D6FE89u)
            .be32(be32_at(pb, pb.size() - 16))
            .be32(be32_at(pb, pb.size() - 12))
            .be32(h)
            .be32(static_cast<uint32_t>(file.size()));
        file.insert(file.end(), tail.b.begin(), tail.b.end());
        Write_file(out, file);
        Poly_read r(out.c_str());
        r.check(nullptr);
        EXPECT_EQ(r.compressed(), 1);
        Probe* ra = Cast_to<Probe>(r.read_group());
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(ra->next, nullptr);
        EXPECT_STREQ(ra->next->text, "compressed text");
        delete ra->next;
        delete ra;
    }
    for (const auto& name : {plain, packed, member, out}) std::remove(name.c_str());
}

TEST(StoreFormat, CompressionLevelAndMagicDetection) {
    std::string path = Temp_path("level.vif");
    // The gzip header's extra-flags byte tells the fastest (4) from the best (2) level.
    for (auto lv : {std::make_pair(10, 4), std::make_pair(9, 2), std::make_pair(1, 4)}) {
        { Poly_write w(path.c_str(), nullptr, lv.first); }
        Bytes b = Read_bytes(path);
        ASSERT_GT(b.size(), 9u);
        // Byte 8 follows the two magic bytes, the method, the flags and four bytes of time. Level
        // 10 must give 4 like level 1.
        EXPECT_EQ(b[8], lv.second) << lv.first;
    }
    // One byte alone, a wrong second byte and a swapped pair are no gzip magic. get must still
    // return the first byte, so testing for the magic may not use it up.
    for (const Bytes& start : {Bytes{0x1F}, Bytes{0x1F, 0x8C, 0x00}, Bytes{0x8B, 0x1F}}) {
        Write_file(path, start);
        Poly_io io(path.c_str(), std::ios::in | std::ios::binary, 0);
        EXPECT_EQ(io.compressed(), 0);
        EXPECT_EQ(io.get(), start[0]);
    }
    std::remove(path.c_str());
}

TEST(StoreFormat, OneCompressedStreamAtATime) {
    std::string a = Temp_path("c1.vif"), b = Temp_path("c2.vif");
    {
        Poly_write w1(a.c_str(), nullptr, 5);
        Poly_write w2(b.c_str(), nullptr, 5);  // falls back to plain
        EXPECT_EQ(w1.compressed(), 1);
        EXPECT_EQ(w2.compressed(), 0);
    }
    EXPECT_EQ(Read_bytes(a)[0], 0x1F);
    EXPECT_EQ(Read_bytes(b)[0], 0x1A);
    // Readers have no plain way out, since the bytes are compressed already, so the second one is
    // fatal.
    EXPECT_FATAL(
        {
            Poly_read r1(a.c_str());
            Poly_read r2(a.c_str());
        },
        "E1401");
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// Damaged files: each gives its fatal message and status 255.
struct Damage {
    const char* name;
    Bytes groups;  // before the header
    const char* expect;
};

TEST(StoreFormatDeath, DamagedFilesAreFatal) {
    auto probe_new = [](int number) {
        Fixture f;
        f.raw({0x01}).str("Probe").raw({0x00, number});
        return f;
    };
    // The fields of an empty probe; its set is object `set_number`.
    auto empty_probe_tail = [](Fixture f, int set_number, bool new_set) {
        // No longs, no shorts, then four nulls for text, text2, next and inner, and no extras; the
        // set follows with length 0, highest -1 and fill 0.
        f.raw({0x00, 0x00, 0x04, 0x04, 0x04, 0x04, 0x00});
        if (new_set)
            f.raw({0x01}).str("Set").raw({0x01});
        else
            f.raw({0x02, 0x01});
        f.raw({set_number, 0x00, 0x80, 0xFF, 0xFF, 0x00});
        return f.b;
    };
    std::vector<Damage> cases;
    {
        Fixture f;
        f.raw({0x01}).str("Nope").raw({0x00, 0x01, 0x1A});
        cases.push_back({"unknown class", f.b, "E23"});
    }
    cases.push_back({"class number never introduced", Bytes{0x02, 0x00, 0x01, 0x1A}, "E24"});
    cases.push_back({"class number beyond the count", Fixture().raw({0x01}).str("Probe").raw({0x09, 0x01}).b, "E24"});
    {
        Fixture f = probe_new(1);
        f.raw({0x00, 0x00, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04, 0x1A});
        cases.push_back({"member object expected", f.b, "E25"});
    }
    {
        Fixture f = probe_new(1);
        f.raw({0x00, 0x00, 0x04, 0x04, 0x04, 0x04, 0x00, 0x01}).str("Probe").raw({0x01, 0x02});
        cases.push_back({"member of another class", f.b, "E25"});
    }
    cases.push_back({"bad tag", Bytes{0x07, 0x1A}, "E26"});
    // 0x80 0x7F 0xFF 0xFF 0xFF is a count of 2147483647, far more elements than the file has
    // bytes; the next case encodes -2.
    cases.push_back({"array count beyond the file",
                     Fixture().raw({0x01}).str("Int_array").raw({0x00, 0x01, 0x80, 0x7F, 0xFF, 0xFF, 0xFF, 0x1A}).b,
                     "E26"});
    cases.push_back({"negative array count",
                     Fixture().raw({0x01}).str("Int_array").raw({0x00, 0x01, 0x80, 0xFF, 0xFF, 0xFF, 0xFE, 0x1A}).b,
                     "E26"});
    // The damaged files declare an object count of 6, so 9 is too high; 0 is too low, as numbering
    // starts at 1.
    cases.push_back({"object number beyond the count", empty_probe_tail(probe_new(9), 2, true), "E26"});
    cases.push_back({"object number zero", empty_probe_tail(probe_new(0), 2, true), "E26"});
    {
        Fixture f = probe_new(1);
        // 0x60 0x01 0x00 0x00 is the four-byte long 0x10000, an offset of 65536 into object 1.
        f.raw({0x00, 0x00, 0x04, 0x04, 0x04, 0x06, 0x01, 0x60, 0x01, 0x00, 0x00});  // offset past the object
        f.raw({0x00, 0x01}).str("Set").raw({0x01, 0x02, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x1A});
        cases.push_back({"interior offset past the object", f.b, "E26"});
    }
    {
        // An object pointer names an object, never a place inside one.
        Fixture f = probe_new(1);
        // Tag 0x06 stands where next is read. Object 1 plus 8 would do for inner, but an object
        // pointer takes no offset.
        f.raw({0x00, 0x00, 0x04, 0x04, 0x06, 0x01, 0x08, 0x04, 0x00});
        f.raw({0x01}).str("Set").raw({0x01, 0x02, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x1A});
        cases.push_back({"object pointer inside an object", f.b, "E26"});
    }
    {
        Fixture f = probe_new(1);
        // Highest 9 calls for (9 >> 3) + 1 = 2 bytes, but the length says 3.
        f.raw({0x00, 0x00, 0x04, 0x04, 0x04, 0x04, 0x00, 0x01}).str("Set").raw({0x01, 0x02, 0x03, 0x09, 0x00, 0, 0, 0});
        cases.push_back({"set length disagrees", f.b, "E26"});
    }
    {
        Fixture f = probe_new(1);
        f.raw({0x00, 0x00, 0x09});
        cases.push_back({"string expected", f.b, "E27"});
    }
    {
        Fixture f = probe_new(1);
        f.raw({0x00, 0x00, 0x05, 'a', 'b'});
        cases.push_back({"string runs off the end", f.b, "E27"});
    }
    {
        Fixture f = probe_new(1);
        f.bytes(empty_probe_tail(Fixture(), 2, true)).raw({0x02, 0x00, 0x01});
        f.bytes(empty_probe_tail(Fixture(), 3, false)).raw({0x1A});
        cases.push_back({"object defined twice", f.b, "E28"});
    }
    {
        Fixture f = probe_new(1);
        // The count of extras is 2: the first leaves last_extra waiting for object 2, and the null
        // that follows is read into the same variable. Object 2 itself comes only later in the
        // group.
        f.raw({0x00, 0x00, 0x04, 0x04, 0x04, 0x04, 0x02, 0x03, 0x02, 0x04});  // wait for #2, then overwrite
        f.raw({0x01}).str("Set").raw({0x01, 0x03, 0x00, 0x80, 0xFF, 0xFF, 0x00});
        f.raw({0x02, 0x00, 0x02}).bytes(empty_probe_tail(Fixture(), 4, false)).raw({0x1A});
        cases.push_back({"waiting variable overwritten", f.b, "E29"});
    }
    // Arrays and lists that hold themselves: printing or sizing them would
    // never end.
    {
        Fixture f;
        f.raw({0x01}).str("Object_array").raw({0x00, 0x01, 0x01, 0x03, 0x01, 0x1A});
        cases.push_back({"array holding itself", f.b, "E26"});
    }
    {
        Fixture f;
        f.raw({0x01}).str("Object_list").raw({0x00, 0x01});
        f.raw({0x02, 0x00, 0x02, 0x03, 0x01, 0x04});  // #2 holds #1
        f.raw({0x04, 0x1A});
        cases.push_back({"two lists holding each other", f.b, "E26"});
    }
    {
        Fixture f;
        // When group 1 ends, object 1 still waits for object 2, so no loop can be seen yet; it
        // appears once object 2 is read in group 2.
        f.raw({0x01}).str("Object_array").raw({0x00, 0x01, 0x01, 0x03, 0x02, 0x1A});  // #2 comes later
        f.raw({0x01}).str("Object_list").raw({0x01, 0x02, 0x03, 0x01, 0x04, 0x1A});
        cases.push_back({"loop closed by a later group", f.b, "E26"});
    }
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string path = Temp_path("damaged.vif");
        Fixture f;
        f.bytes(d.groups).finish(0x03, 6, 4);
        Write_file(path, f.b);
        // exit(0) is reached only if the damage goes unnoticed, and then the status differs from
        // the expected 255.
        EXPECT_FATAL(
            {
                Poly_read r(path.c_str());
                r.check(nullptr);
                while (r.read_group()) {}
                std::exit(0);
            },
            d.expect);
        std::remove(path.c_str());
    }
}

TEST(StoreFormatDeath, BrokenTrailersAndHeaders) {
    std::string path = Temp_path("broken.vif");
    EXPECT_FATAL(
        {
            Poly_read r("no/such/file.vif");
            r.check(nullptr);
        },
        "E7");
    Fixture good;
    good.raw({0x1A}).finish(0x00, 2, 1, "x", "R4.05");
    struct Case {
        const char* name;
        Bytes file;
        const char* expect;
    };
    std::vector<Case> cases;
    Bytes bad_magic = good.b;
    bad_magic[bad_magic.size() - 20] ^= 1;
    cases.push_back({"magic", bad_magic, "E49"});
    cases.push_back({"short file", Bytes{0x1A, 0x00}, "E49"});
    Bytes bad_t = good.b;
    bad_t.back() ^= 4;
    cases.push_back({"trailer position", bad_t, "E49"});
    Bytes huge = good.b;
    // Sets the top byte of the object count, giving 0x7F000002 in place of 2.
    huge[huge.size() - 16] = 0x7F;  // object count far beyond the file
    cases.push_back({"object count", huge, "E49"});
    Fixture v1;
    v1.raw({0x1A});
    uint32_t h = 1;
    // After class number 0 and object number 1 comes format version 1, where a current header has
    // 0.
    v1.raw({0x01}).str("Poly_head").raw({0x00, 0x01, 0x01}).str("x").str("R4.05").raw({0x04});
    uint32_t t = static_cast<uint32_t>(v1.size());
    v1.be32(0x45D6FE89u).be32(2).be32(1).be32(h).be32(t);
    cases.push_back({"header version 1", v1.b, "E50"});
    Fixture nohead;
    nohead.raw({0x1A, 0x04});
    nohead.be32(0x45D6FE89u).be32(2).be32(1).be32(1).be32(2);
    cases.push_back({"header missing", nohead.b, "E50"});
    Fixture ver;
    ver.raw({0x1A}).finish(0x00, 2, 1, "x", "R4.04");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write_file(path, c.file);
        EXPECT_FATAL(
            {
                Poly_read r(path.c_str());
                r.check(nullptr);
            },
            c.expect);
    }
    // Trailer and header are sound here; only the program version differs. The message names the
    // file's version first and the required one second.
    Write_file(path, ver.b);
    EXPECT_FATAL(
        {
            Poly_read r(path.c_str());
            r.check("R4.05");
        },
        "E38.*R4.04.*R4.05");
    // A damaged compressed member.
    {
        Probe p;
        p.text = Store_strdup(std::string(5000, 'q').c_str());
        Poly_write w(path.c_str(), nullptr, 6);
        w.write_object(&p);
    }
    Bytes z = Read_bytes(path);
    Bytes damaged = z;
    // Byte 30 lies beyond the ten-byte gzip header, so the file is still taken as compressed and
    // the decoder meets the damage.
    damaged[30] ^= 0x55;
    // A member cut short (its CRC and length dropped) is a decoding fault
    // too, never a quiet end of the groups.
    auto be32_at = [](const Bytes& v, size_t at) {
        return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
    };
    uint32_t zh = be32_at(z, z.size() - 8), zt = be32_at(z, z.size() - 4);
    Fixture cut;
    // Leaves out the last 8 bytes of the member and joins the plain header straight after it. Both
    // positions in the trailer move down by 8, so the trailer stays valid and only the member is
    // cut.
    cut.bytes(Bytes(z.begin(), z.begin() + zh - 8)).bytes(Bytes(z.begin() + zh, z.begin() + zt));
    cut.be32(0x45D6FE89u).be32(be32_at(z, zt + 4)).be32(be32_at(z, zt + 8)).be32(zh - 8).be32(zt - 8);
    for (const Bytes& bad : {damaged, cut.b}) {
        Write_file(path, bad);
        EXPECT_FATAL(
            {
                Poly_read r(path.c_str());
                r.check(nullptr);
                while (r.read_group()) {}
            },
            "E1400");
    }
    std::remove(path.c_str());
}

TEST(StoreFormat, PendingReferencesReadAsNullAfterTheReader) {
    // #1 refers to #5, which the file never defines.
    Fixture f;
    // The pair 0x03 0x05 is next. The object count given below is 7, so 5 is a permitted number
    // that simply gets no object.
    f.raw({0x01}).str("Probe").raw({0x00, 0x01, 0x00, 0x00, 0x04, 0x04, 0x03, 0x05, 0x04, 0x00});
    f.raw({0x01}).str("Set").raw({0x01, 0x02, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x1A});
    f.finish(0x02, 7, 3, "x", nullptr, 6);
    std::string path = Temp_path("pending.vif");
    Write_file(path, f.b);
    Probe* p = nullptr;
    {
        Poly_read r(path.c_str());
        r.check(nullptr);
        p = Cast_to<Probe>(r.read_group());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Poly_read::is_pending(p->next));
        EXPECT_EQ(r.read_group(), nullptr);
    }
    // Destroying the reader sets the variable that still waits to null. This writes into the
    // probe, so p has to outlive the reader.
    EXPECT_EQ(p->next, nullptr);
    delete p;
    std::remove(path.c_str());
}

}  // namespace
