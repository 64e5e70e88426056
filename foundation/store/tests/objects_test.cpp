// Object model, strings, persistent containers, sorted lists, wildcards,
// deferred errors and source names.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/digraph.h"
#include "foundation/store/error_list.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/sorted_list.h"
#include "foundation/store/source_names.h"
#include "foundation/store/store_registration.h"
#include "foundation/store/tests/store_test_util.h"
#include "foundation/store/vstring.h"
#include "foundation/store/wildcard.h"

namespace {

// A sortable key; two levels below Object_list for the casts.
class Key : public Sortable {
    ZYRA_PERSISTENT(Key)
public:
    int key = 0, id = 0;
    // Keys sort by value, so 2 against 5 gives -1. A negative key on either side, or another
    // object that is not a Key, makes the pair incomparable; the sorted list test relies on this
    // to get elements dropped.
    int compare(const Sortable* other) const override {
        const Key* k = Cast_to<Key>(other);
        if (!k || key < 0 || k->key < 0) return not_comparable;
        return key < k->key ? -1 : key > k->key ? 1 : 0;
    }
    void write_poly(Poly_write* w) const {
        w->write_long(key);
        w->write_long(id);
    }
    // The fields come back in the order write_poly wrote them, key before id; both methods must
    // change together.
    void read_poly(Poly_read* r) {
        r->read_long(key);
        r->read_long(id);
    }
};
Metaclass Key::class_record;

// A list class with a field of its own, so that a file holds both an inherited part and a derived
// part.
class Deep_list : public Sorted_list {
    ZYRA_PERSISTENT(Deep_list)
public:
    int32_t extra = 0;
    // Writes the derived field alone. The inherited list part still reaches the file ahead of it,
    // as the byte check in the sorted list test shows.
    void write_poly(Poly_write* w) const { w->write_long(extra); }
    void read_poly(Poly_read* r) { r->read_long(extra); }
};
Metaclass Deep_list::class_record;

// The constructor of this global enrols the classes before the tests run. Globals in one source
// file are built in order of definition, so both class records above already exist by then.
struct Register_test_classes {
    Register_test_classes() {
        Enroll_class<Key>("Key");
        Enroll_parent<Key, Sortable>();
        Enroll_class<Deep_list>("Deep_list");
        Enroll_parent<Deep_list, Sorted_list>();
    }
} register_test_classes;

// Writes one group with `obj` as its root and returns the file's bytes.
Bytes Write_one(Object* obj, int level, const std::string& path) {
    {
        // The inner block ends the writer's life before the file is read, so whatever its
        // destructor still has to write is in the returned bytes.
        Poly_write w(path.c_str(), nullptr, level);
        w.write_object(obj);
    }
    return Read_bytes(path);
}

// The caller owns the result, which outlives the local reader. The file is checked before its
// group is read.
Object* Read_one(const std::string& path) {
    Poly_read r(path.c_str());
    r.check(nullptr);
    return r.read_group();
}

// The bytes of a file's only group after the root's class and object numbers.
Bytes Root_fields(const Bytes& file, const char* class_name) {
    // Skips the 0x01 and 0x05 marks, the name with its closing zero, and one byte each for the
    // class and object numbers. For "Int_array" that is 1+1+9+1+1+1 = 14. This holds only for
    // uncompressed files.
    size_t at = 1 + 1 + std::strlen(class_name) + 1 + 1 + 1;
    // The trailer is five big-endian words, and the one before the last is the offset of the
    // header. The header follows the group directly, so that offset also marks the end of the
    // group.
    uint32_t h = uint32_t(file[file.size() - 8]) << 24 | uint32_t(file[file.size() - 7]) << 16 |
                 uint32_t(file[file.size() - 6]) << 8 | file[file.size() - 5];
    return Bytes(file.begin() + at, file.begin() + h - 1);  // without the group's 0x1A
}

TEST(StoreObjects, CastsFollowRegisteredBases) {
    Deep_list deep;
    EXPECT_EQ(Cast_to<Deep_list>(&deep), &deep);
    EXPECT_EQ(Cast_to<Sorted_list>(&deep), static_cast<Sorted_list*>(&deep));
    EXPECT_EQ(Cast_to<Object_list>(&deep), static_cast<Object_list*>(&deep));
    EXPECT_EQ(Cast_to<Key>(&deep), nullptr);
    EXPECT_EQ(Cast_to<Object_list>(static_cast<Object*>(nullptr)), nullptr);
    Object plain;
    EXPECT_NE(Metaclass_cast(&Object::class_record, &plain), nullptr);
    // Object's own record matches the plain Object but not the derived list, so a null from this
    // cast does not mean that the argument is no Object.
    EXPECT_EQ(Metaclass_cast(&Object::class_record, &deep), nullptr);
    // Deep_list counts as having fields of its own, while Dobject_list adds none to those of its
    // base.
    EXPECT_EQ(Deep_list::class_record.own_fields, 1);
    EXPECT_EQ(Dobject_list::class_record.own_fields, 0);
    EXPECT_EQ(Metaclass_find("Key"), &Key::class_record);
    std::ostringstream os;
    os << static_cast<Object*>(nullptr) << " " << &plain;
    EXPECT_EQ(os.str(), "NULL <class Object>");
}

TEST(StoreObjects, StringsKeepNullApartFromEmpty) {
    String none;
    // Appending null to a string without text still allocates one byte for the terminator, so the
    // result is "" and no longer null.
    none.append(nullptr);
    ASSERT_NE(none.text, nullptr);
    EXPECT_STREQ(none.text, "");
    String a("abc"), b(static_cast<const char*>(nullptr));
    EXPECT_EQ(b.equals(""), 0);
    EXPECT_EQ(b.equals(static_cast<const char*>(nullptr)), 1);
    // Self-assignment has to leave the buffer alone; freeing it first would destroy the source of
    // the copy.
    a.assign(a);
    EXPECT_STREQ(a.text, "abc");
    a.append(String("de"));
    EXPECT_STREQ(a.text, "abcde");
    EXPECT_EQ(a.length(), 5);
    EXPECT_EQ(a.find_char('d'), a.text + 3);
    // Two bytes are copied and a terminator is added, so the source needs no zero at that place.
    String bytes("xyz", 2);
    EXPECT_STREQ(bytes.text, "xy");
    std::string path = Temp_path("strings.vif");
    for (const char* t : {static_cast<const char*>(nullptr), "", "plain"}) {
        String s(t);
        Bytes file = Write_one(&s, 0, path);
        String* back = Cast_to<String>(Read_one(path));
        ASSERT_NE(back, nullptr);
        // Comparing with t itself tells null from "": equals gives 0 if exactly one side is null,
        // so a null that came back as an empty string would fail here.
        EXPECT_EQ(back->equals(t), 1);
        delete back;
    }
    // A string far beyond any buffer reads back whole.
    String big(std::string(100000, 'z').c_str());
    Write_one(&big, 6, path);
    String* back = Cast_to<String>(Read_one(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->length(), 100000);
    delete back;
    // After release the string holds null and its destructor has nothing left to free, so the test
    // must free the text itself.
    char* taken = a.release();
    EXPECT_EQ(a.text, nullptr);
    Safe_free(taken);
    std::remove(path.c_str());
}

TEST(StoreObjects, ContainerBytesAndRoundTrips) {
    std::string path = Temp_path("containers.vif");
    String_array sa;
    Object_array oa;
    Int_array ia;
    Object_list ol;
    // An empty array is just its count, 0x00, whereas an empty list has no count and consists of
    // its end mark, 0x04.
    EXPECT_EQ(Root_fields(Write_one(&sa, 0, path), "String_array"), Bytes{0x00});
    EXPECT_EQ(Root_fields(Write_one(&oa, 0, path), "Object_array"), Bytes{0x00});
    EXPECT_EQ(Root_fields(Write_one(&ia, 0, path), "Int_array"), Bytes{0x00});
    EXPECT_EQ(Root_fields(Write_one(&ol, 0, path), "Object_list"), Bytes{0x04});
    ia[1] = -1;
    // Setting index 1 grew the array to two elements: count 0x02, then 0x00 for the untouched
    // element 0, then 0x80 followed by the four bytes of -1.
    EXPECT_EQ(Root_fields(Write_one(&ia, 0, path), "Int_array"), (Bytes{0x02, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));
    sa.set(0, "one");
    // Index 1 is skipped and stays null. In the expected bytes it is the single 0x04 between the
    // two strings, each of which has a 0x05 mark and a closing zero.
    sa.set(2, "three");
    EXPECT_EQ(Root_fields(Write_one(&sa, 0, path), "String_array"),
              (Bytes{0x03, 0x05, 'o', 'n', 'e', 0x00, 0x04, 0x05, 't', 'h', 'r', 'e', 'e', 0x00}));

    // An array with a null, an element shared with a list, both in one group.
    for (int level : {0, 9}) {
        String* shared = new String("shared");
        Object_list* list = new Object_list;
        list->append(shared);
        Object_array arr;
        arr[0] = list;
        arr[2] = shared;
        // This array lives on the stack and is used again in the next round, so it matters that
        // Object_array does not delete its elements.
        arr[3] = &ia;
        Write_one(&arr, level, path);
        Object_array* back = Cast_to<Object_array>(Read_one(path));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->count(), 4u);
        Object_list* blist = Cast_to<Object_list>((*back)[0]);
        ASSERT_NE(blist, nullptr);
        EXPECT_EQ((*back)[1], nullptr);
        // Pointer equality shows that the string reached by two paths was read as one object and
        // not as two copies. That is also why it is deleted only once below.
        EXPECT_EQ(blist->first(), (*back)[2]);
        EXPECT_STREQ(Cast_to<String>((*back)[2])->text, "shared");
        Int_array* bia = Cast_to<Int_array>((*back)[3]);
        ASSERT_NE(bia, nullptr);
        EXPECT_EQ((*bia)[1], -1);
        delete (*back)[2];
        delete blist;
        delete bia;
        delete back;
        delete shared;
        delete list;
    }
    std::remove(path.c_str());
}

// Counts destructions of list elements.
int destroyed = 0;
// Adds no stored fields to Key; its destructor makes deletions countable, and the translation test
// uses it as the substitute class.
class Counted : public Key {
    ZYRA_PERSISTENT_NO_FIELDS(Counted)
public:
    ~Counted() override { ++destroyed; }
};
Metaclass Counted::class_record;
// Defined after register_test_classes, so Key is already enrolled when it is named as the parent
// here.
struct Register_counted {
    Register_counted() {
        Enroll_class<Counted>("Counted");
        Enroll_parent<Counted, Key>();
    }
} register_counted;

TEST(StoreObjects, DobjectListWritesItsBaseAndOwnsElements) {
    std::string path = Temp_path("dlist.vif");
    Object_list plain;
    Dobject_list* owning = new Dobject_list;
    for (int i = 0; i < 3; ++i) {
        Counted* c = new Counted;
        c->key = i;
        owning->append(c);
        // Both lists hold the same three objects, so their fields must be written alike.
        // Root_fields cuts off the class names, which do differ.
        plain.append(c);
    }
    Bytes a = Root_fields(Write_one(owning, 0, path), "Dobject_list");
    Bytes b = Root_fields(Write_one(&plain, 0, path), "Object_list");
    EXPECT_EQ(a, b);
    destroyed = 0;
    delete owning;
    EXPECT_EQ(destroyed, 3);
    // The elements died with the owning list, so this list now holds dangling pointers and is
    // emptied before its own destructor runs.
    plain.clear(0);
}

TEST(StoreObjects, TranslationTableSubstitutesClasses) {
    std::string path = Temp_path("translate.vif");
    Object_array arr;
    Key a, b;
    a.key = 5;
    b.key = 6;
    arr[0] = &a;
    arr[1] = &b;
    Write_one(&arr, 0, path);
    Poly_translate* table = nullptr;
    // The table starts out null and is made by this call; the test deletes it at the end. One
    // entry serves both directions, Key to Counted when reading and Counted to Key when writing.
    Add_poly_translation(table, &Key::class_record, &Counted::class_record);
    {
        Poly_read r(path.c_str());
        r.check(nullptr);
        // The table has to be in place before the group is read, because it decides which class
        // each stored Key becomes.
        r.set_translation(table);
        Object_array* back = Cast_to<Object_array>(r.read_group());
        ASSERT_NE(back, nullptr);
        for (int i = 0; i < 2; ++i) {
            Counted* c = Cast_to<Counted>((*back)[i]);
            // The file says Key, and a plain Key would fail this cast, so a result other than null
            // proves the substitution.
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->key, 5 + i);
        }
        destroyed = 0;
        delete (*back)[0];
        delete (*back)[1];
        EXPECT_EQ(destroyed, 2);
        delete back;
    }
    // The writer turns the replacement back into the class the file names.
    Counted c;
    c.key = 9;
    {
        Poly_write w(path.c_str(), nullptr, 0);
        w.set_translation(table);
        w.write_object(&c);
    }
    Bytes file = Read_bytes(path);
    // The file starts with the class mark 0x01 and the string "Key", although the object written
    // was a Counted.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{0x01, 0x05, 'K', 'e', 'y', 0x00}));
    // This reader has no table, so the class named in the file is the one created.
    Key* k = Cast_to<Key>(Read_one(path));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->metaclass(), &Key::class_record);
    EXPECT_EQ(k->key, 9);
    delete k;
    delete table;
    std::remove(path.c_str());
}

TEST(StoreObjects, SortedListAgreesWithStableSort) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        Sorted_list list;
        std::vector<Key*> keys, model;
        int n = static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            Key* k = new Key;
            // Values run from 0 to 5, so thirty draws give many ties. About one key in ten is
            // lowered by 10, becomes negative and compares with nothing.
            k->key = static_cast<int>(rng() % 6) - (rng() % 10 == 0 ? 10 : 0);
            k->id = i;
            keys.push_back(k);
            // Model: goes before the first element it compares below; an
            // incomparable answer there drops it.
            size_t at = 0;
            // Equal keys are passed over, which keeps insertion order: a new 3 against 1, 3, 3
            // lands at position 3, and a new 2 at position 1. A negative key gets in only while
            // the model is empty, and from then on every later key meets it first and is dropped.
            bool dropped = false;
            for (; at < model.size(); ++at) {
                int c = k->compare(model[at]);
                if (c == Sortable::not_comparable) dropped = true;
                if (c != 0 && c != 1) break;
            }
            if (!dropped) model.insert(model.begin() + at, k);
            // The result is 0 even for a key that the list drops, so it tells the caller nothing
            // about whether the key went in.
            ASSERT_EQ(list.insert(k), 0);
        }
        std::vector<Key*> got;
        slist_iterator it(list);
        while (void* e = it.next()) got.push_back(Cast_to<Key>(static_cast<Object*>(e)));
        ASSERT_EQ(got, model);
        // The keys belong to the test, not to the list. The list is destroyed after them at the
        // end of the round, so its destructor must not touch its elements.
        for (Key* k : keys) delete k;
    }
    // Base parts first: the list's fields (an empty list is 0x04), then the
    // derived class's own field (77 takes two bytes).
    std::string path = Temp_path("sorted.vif");
    Deep_list empty;
    empty.extra = 77;
    EXPECT_EQ(Root_fields(Write_one(&empty, 0, path), "Deep_list"), (Bytes{0x04, 0x20, 0x4D}));
    // Read back through the file, a Sorted_list is stored as an Object_list.
    Deep_list deep;
    deep.extra = 77;
    Key k1, k2;
    k1.key = 2;
    k2.key = 1;
    deep.insert(&k1);
    deep.insert(&k2);
    Write_one(&deep, 0, path);
    Deep_list* back = Cast_to<Deep_list>(Read_one(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->extra, 77);
    ASSERT_EQ(back->length(), 2);
    // The key 1 was inserted second but comes first, so the order survived the file.
    EXPECT_EQ(Cast_to<Key>(static_cast<Object*>(back->first()))->key, 1);
    // The list read back does not own its keys. Moving them into an owning list gets them deleted
    // at the end of the test, and this must happen before the list itself is deleted.
    Dobject_list cleanup;
    slist_iterator it(*back);
    while (void* e = it.next()) cleanup.append(static_cast<Object*>(e));
    delete back;
    std::remove(path.c_str());
}

// Independent glob model: '*' any run, '?' one character, "[x-y]" a range,
// letters without case.
int Fold(int c) { return std::tolower(static_cast<unsigned char>(c)); }
// Matches by recursion, one pattern item at a time, and succeeds only when pattern and name end
// together.
bool Glob(const char* p, const char* s) {
    if (!*p) return !*s;
    // The star either matches nothing more or swallows one character and stays in force. The test
    // of *s stops the second branch at the end of the name.
    if (*p == '*') return Glob(p + 1, s) || (*s && Glob(p, s + 1));
    if (!*s) return false;
    if (*p == '?') return Glob(p + 1, s + 1);
    // The conditions run from left to right and stop at the terminator, so a short pattern is not
    // read past its end. An unfinished class such as "[a-" falls through and its '[' is matched
    // literally.
    if (p[0] == '[' && p[1] && p[2] == '-' && p[3] && p[4] == ']') {
        int c = static_cast<unsigned char>(*s), lo = static_cast<unsigned char>(p[1]),
            hi = static_cast<unsigned char>(p[3]);
        // Either test may succeed. 'B' lies in [a-c] only after folding, while 'Z' lies in [A-_]
        // only unfolded, since folding turns the lower bound into 'a', which is above '_'.
        bool in = (c >= lo && c <= hi) || (Fold(c) >= Fold(lo) && Fold(c) <= Fold(hi));
        return in && Glob(p + 5, s + 1);
    }
    return Fold(*p) == Fold(*s) && Glob(p + 1, s + 1);
}

TEST(StoreObjects, WildcardsAgreeWithGlobModel) {
    Pattern_matcher fixed;
    // Patterns are numbered from 1 in the order they are added, and match reports these numbers.
    EXPECT_EQ(fixed.add_pattern("cnt*"), 1);
    EXPECT_EQ(fixed.add_pattern("cnt_a"), 2);
    fixed.add_pattern("*");
    fixed.add_pattern("[a-c]x");
    fixed.add_pattern("");
    fixed.add_pattern("[a-");
    fixed.add_pattern("[a-b]y");  // a class after a literal '[' edge of the same node
    Set result;
    struct Case {
        const char* name;
        std::vector<int> want;
    };
    for (const Case& c : std::vector<Case>{{"CNT_A", {1, 2, 3}},
                                           {"", {3, 5}},
                                           {"Bx", {3, 4}},
                                           {"bx", {3, 4}},
                                           {"dx", {3}},
                                           {"[A-", {3, 6}},
                                           {"By", {3, 7}}}) {
        // The same set serves every case and is compared exactly, so match has to discard the
        // members left from the call before.
        fixed.match(c.name, &result);
        EXPECT_EQ(Members(result), c.want) << c.name;
    }
    // c, n and t are shared by the first two patterns: the start node has one
    // edge each for 'c', '*', "[a-c]", the empty pattern, '[' and "[a-b]".
    EXPECT_EQ(fixed.automaton->out_degree(fixed.start), 6);

    std::mt19937 rng(3);
    const char pattern_chars[] = "abAB_[]-*?";
    const char name_chars[] = "abAB_[]-c";
    std::string path = Temp_path("patterns.vif");
    for (int round = 0; round < 40; ++round) {
        Pattern_matcher m;
        std::vector<std::string> patterns;
        for (int i = 0; i < 8; ++i) {
            std::string p;
            int len = static_cast<int>(rng() % 6);
            // The modulus is the number of characters without the closing zero, 10 here and 9 for
            // the names, and must follow any change to the strings.
            for (int j = 0; j < len; ++j) p += pattern_chars[rng() % 10];
            // Random characters seldom form a whole class, so about a quarter of the patterns get
            // one in front.
            if (rng() % 4 == 0) p = "[a-b]" + p;
            patterns.push_back(p);
            m.add_pattern(p.c_str());
        }
        Write_one(&m, round % 2 ? 6 : 0, path);
        Pattern_matcher* back = Cast_to<Pattern_matcher>(Read_one(path));
        ASSERT_NE(back, nullptr);
        for (int trial = 0; trial < 60; ++trial) {
            std::string name;
            int len = static_cast<int>(rng() % 7);
            for (int j = 0; j < len; ++j) name += name_chars[rng() % 9];
            std::vector<int> want;
            // Equal patterns can occur, for instance two empty ones, and each must then be
            // reported under its own number.
            for (size_t i = 0; i < patterns.size(); ++i)
                if (Glob(patterns[i].c_str(), name.c_str())) want.push_back(static_cast<int>(i) + 1);
            m.match(name.c_str(), &result);
            std::string all;
            for (auto& p : patterns) all += "'" + p + "' ";
            ASSERT_EQ(Members(result), want) << name << " against " << all;
            // The matcher read from the file must give the same answers as the one that was built,
            // in plain and compressed rounds alike.
            back->match(name.c_str(), &result);
            ASSERT_EQ(Members(result), want) << name;
        }
        delete back;
    }
    std::remove(path.c_str());
}

TEST(StoreObjects, DeferredErrorsReportNewestFirst) {
    static Text_msg msg("E9901", "problem %d");
    Error_mgr mgr;
    testing::internal::CaptureStdout();
    mgr.report_errors(3, 4);  // nothing pending: nothing reported
    mgr.set_error(nullptr, msg, "problem %d", 1);
    // Taking the log leaves the manager with nothing pending. Passing it to the next set_error
    // hangs the older errors behind the new one, which gives the chain 3, 2, 1.
    Error_log* chain = mgr.take_error_log();
    mgr.set_error(chain, msg, "problem %d", 2);
    chain = mgr.take_error_log();
    mgr.set_error(chain, msg, "problem %d", 3);
    // Error_count is shared by the whole process, so the old value is saved here and put back at
    // the end.
    int before = Error_count;
    mgr.report_errors(0, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Error_count - before, 3);
    EXPECT_LT(out.find("problem 3"), out.find("problem 2"));
    EXPECT_LT(out.find("problem 2"), out.find("problem 1"));
    EXPECT_NE(out.find("(E9901)"), std::string::npos);
    EXPECT_EQ(mgr.take_error_log(), nullptr);
    Error_count = before;
}

TEST(StoreObjectsDeath, AbortReportsThePendingErrorsThenE65) {
    static Text_msg msg("E9902", "late %s");
    Error_mgr mgr;
    mgr.set_error(nullptr, msg, "late %s", "problem");
    // The pattern lets any text, line ends included, stand between the two messages, but the
    // pending error must come first.
    EXPECT_FATAL(mgr.abort(), "late problem(.|\n)*E65");
}

TEST(StoreObjects, SourceNamesRelativeToTheAnchor) {
    std::string path = Temp_path("names.vif");
    Source_names names("ZYRA_TEST_ANCHOR");
    // The result is the index that was current before the call: -1 for the first name, then 0. The
    // new names themselves stand at 0 and 1.
    EXPECT_EQ(names.add("/proj/src/top.vhd"), -1);
    EXPECT_EQ(names.add("/proj/lib/pkg.vhd"), 0);
    EXPECT_EQ(names.file_name(7), nullptr);
    // Asking for index 7 stretched the table to eight entries, so a lookup beyond the end is not
    // without effect.
    EXPECT_EQ(names.count(), 8);
    EXPECT_EQ(names.find("/PROJ/SRC/TOP.VHD"), 0);
    // Index -1 stands for the current entry, here the name added last.
    EXPECT_STREQ(names.file_name(-1), "/proj/lib/pkg.vhd");
    setenv("ZYRA_TEST_ANCHOR", "/proj", 1);
    Write_one(&names, 0, path);
    // Writing changes the table in memory as well: names below the anchor directory now carry the
    // relative mark instead of it.
    EXPECT_STREQ(names.file_name(0), "$$REL$$src/top.vhd");
    unsetenv("ZYRA_TEST_ANCHOR");
    // With the variable unset there is no directory to put in, so the mark stays in the name.
    Source_names* kept = Cast_to<Source_names>(Read_one(path));
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->file_name(0), "$$REL$$src/top.vhd");
    EXPECT_EQ(kept->current, 1);
    delete kept;
    setenv("ZYRA_TEST_ANCHOR", "/moved", 1);
    Source_names* moved = Cast_to<Source_names>(Read_one(path));
    ASSERT_NE(moved, nullptr);
    // On reading, the mark is replaced by the anchor of that moment, so /proj/lib/pkg.vhd has
    // followed the move to /moved.
    EXPECT_STREQ(moved->file_name(1), "/moved/lib/pkg.vhd");
    unsetenv("ZYRA_TEST_ANCHOR");
    // A file in the working directory is named without its directory.
    char* cwd = getcwd(nullptr, 0);
    Source_names here("ZYRA_TEST_ANCHOR");
    here.add((std::string(cwd) + "/local.vhd").c_str());
    std::free(cwd);
    EXPECT_STREQ(here.file_name(0), "local.vhd");
    EXPECT_EQ(here.find("LOCAL.vhd"), 0);
    delete moved;
    std::remove(path.c_str());
}

TEST(StoreObjects, EveryStoreClassRoundTripsPlainAndCompressed) {
    std::string path = Temp_path("all.vif");
    for (int level : {0, 6}) {
        Object_array all;
        String* s = new String("text");
        Set* set = new Set;
        set->add(0);
        set->add(100);
        set->fill_byte = 0xFF;
        Digraph* g = new Digraph(2, 2);
        int from = g->new_node(), to = g->new_node();
        g->add_edge(from, to);
        Pattern_matcher* pm = new Pattern_matcher;
        pm->add_pattern("a*");
        Source_names* sn = new Source_names("ZYRA_UNSET_ANCHOR");
        sn->add("x.vhd");
        Sorted_list* sl = new Sorted_list;
        Key* k = new Key;
        k->key = 4;
        sl->insert(k);
        Dobject_list* dl = new Dobject_list;
        Error_mgr* em = new Error_mgr;
        Error_log* el = new Error_log;
        Sortable* so = new Sortable;
        String_array* sa = new String_array;
        sa->set(1, "second");
        Int_array* ia = new Int_array;
        (*ia)[0] = 0x12345678;
        Object_list* ol = new Object_list;
        String* in_list = new String("listed");
        ol->append(in_list);
        Object_array* oa = new Object_array;
        // The checks below pick objects by their position in this list, such as 5 for the sorted
        // list and 10 to 13 for the containers at the end. Add new objects at the end.
        std::vector<Object*> objs = {s, set, g, pm, sn, sl, dl, em, el, so, sa, ia, ol, oa};
        for (size_t i = 0; i < objs.size(); ++i) all[i] = objs[i];
        Write_one(&all, level, path);
        Object_array* back = Cast_to<Object_array>(Read_one(path));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->count(), objs.size());
        for (size_t i = 0; i < objs.size(); ++i) EXPECT_EQ((*back)[i]->metaclass(), objs[i]->metaclass()) << i;
        EXPECT_STREQ(Cast_to<String>((*back)[0])->text, "text");
        Set* bset = Cast_to<Set>((*back)[1]);
        EXPECT_TRUE(bset->equals(set));
        EXPECT_EQ(bset->next_member(0), 100);
        Digraph* bg = Cast_to<Digraph>((*back)[2]);
        // Nodes are numbered from 1, so this is the node the edge starts from.
        EXPECT_EQ(bg->out_degree(1), 1);
        Set r;
        Cast_to<Pattern_matcher>((*back)[3])->match("ABC", &r);
        EXPECT_EQ(Members(r), std::vector<int>{1});
        EXPECT_STREQ(Cast_to<Source_names>((*back)[4])->file_name(0), "x.vhd");
        Sorted_list* bsl = Cast_to<Sorted_list>((*back)[5]);
        EXPECT_EQ(Cast_to<Key>(static_cast<Object*>(bsl->first()))->key, 4);
        // The lists do not delete their elements, so an element that is not itself in the outer
        // array must be deleted while its list can still reach it.
        delete static_cast<Object*>(bsl->first());
        String_array* bsa = Cast_to<String_array>((*back)[10]);
        ASSERT_EQ(bsa->count(), 2u);
        EXPECT_EQ((*bsa)[0], nullptr);
        EXPECT_STREQ((*bsa)[1], "second");
        EXPECT_EQ((*Cast_to<Int_array>((*back)[11]))[0], 0x12345678);
        Object_list* bol = Cast_to<Object_list>((*back)[12]);
        ASSERT_EQ(bol->length(), 1);
        EXPECT_STREQ(Cast_to<String>(static_cast<Object*>(bol->first()))->text, "listed");
        delete static_cast<Object*>(bol->first());
        EXPECT_EQ(Cast_to<Object_array>((*back)[13])->count(), 0u);
        for (size_t i = 0; i < objs.size(); ++i) delete (*back)[i];
        delete back;
        // The key and the listed string are not in objs, so the loop below would miss them.
        delete k;
        delete in_list;
        for (Object* o : objs) delete o;
    }
    std::remove(path.c_str());
}

TEST(StoreObjects, HandWrittenContainersRead) {
    // An empty String_array and an empty Object_list in an Object_array.
    Fixture f;
    // After the name come class number 0, object number 1 and the count 3. The three elements
    // follow in place, each with the next class and object number.
    f.raw({0x01}).str("Object_array").raw({0x00, 0x01, 0x03});
    f.raw({0x01}).str("String_array").raw({0x01, 0x02, 0x00});
    f.raw({0x01}).str("Object_list").raw({0x02, 0x03, 0x04});
    // Two elements: 0x80 with four bytes is -1, and 0x21 0x00 is the two-byte form of 0x100.
    f.raw({0x01}).str("Int_array").raw({0x03, 0x04, 0x02, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x00});
    // The header is an object too: it takes class 4 and object number 5. The totals are therefore
    // five classes, and six as one more than the highest object number.
    f.raw({0x1A}).finish(0x04, 6, 5);
    std::string path = Temp_path("hand_containers.vif");
    Write_file(path, f.b);
    Object_array* a = Cast_to<Object_array>(Read_one(path));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->count(), 3u);
    String_array* sa = Cast_to<String_array>((*a)[0]);
    Object_list* ol = Cast_to<Object_list>((*a)[1]);
    Int_array* ia = Cast_to<Int_array>((*a)[2]);
    ASSERT_TRUE(sa && ol && ia);
    EXPECT_EQ(sa->count(), 0u);
    EXPECT_TRUE(ol->is_empty());
    ASSERT_EQ(ia->count(), 2u);
    EXPECT_EQ((*ia)[0], -1);
    EXPECT_EQ((*ia)[1], 0x100);
    delete sa;
    delete ol;
    delete ia;
    delete a;
    std::remove(path.c_str());
}

// Damaged copies of a file holding every class: vifdump (the real reader)
// either reads them or stops with a fatal message, never anything else.
TEST(StoreObjects, MutatedFilesEndCleanly) {
    if (Build_dir().empty()) GTEST_SKIP() << "ZYRA_BUILD_DIR not set";
    std::string tool = Build_dir() + "/tools/bin/vifdump";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "vifdump not built";
    std::string path = Temp_path("rich.vif"), damaged = Temp_path("mutant.vif");
    Object_array all;
    String s("text");
    Set set(40);
    set.add(33);
    Digraph g(2, 2);
    int a = g.new_node(), b = g.new_node();
    g.add_edge(a, b);
    g.add_edge(b, a);
    Pattern_matcher pm;
    pm.add_pattern("a*[b-c]?");
    Source_names sn("ZYRA_UNSET_ANCHOR");
    sn.add("x.vhd");
    Sorted_list sl;
    // The string is also the first and last element of the array, so the file contains repeated
    // references that the damage can hit. It is appended because a String is not Sortable and has
    // no place in the order.
    sl.append(&s);
    String_array sa;
    sa.set(1, "b");
    Int_array ia;
    ia[2] = -7;
    Object* objs[] = {&s, &set, &g, &pm, &sn, &sl, &sa, &ia, &s};
    for (int i = 0; i < 9; ++i) all[i] = objs[i];
    Bytes file = Write_one(&all, 0, path);
    std::mt19937 rng(17);
    int read_whole = 0, stopped = 0;
    for (int round = 0; round < 80; ++round) {
        Bytes m = file;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
            // The last 20 bytes, the five words of the trailer, are left alone, so the damage
            // falls on the groups and the header.
            size_t at = rng() % (m.size() - 20);
            // A third of the changes use values from 0 to 6, which include marks such as 0x01,
            // 0x04 and 0x05 and so tend to alter the structure; the others use any byte.
            m[at] = static_cast<uint8_t>(rng() % 3 == 0 ? (rng() % 7) : rng());
        }
        Write_file(damaged, m);
        int status = std::system((tool + " -p " + damaged + " >/dev/null 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
        int code = WEXITSTATUS(status);
        // If the tool dies from a signal, the shell either dies with it or returns 128 plus the
        // signal number, 139 for a segmentation fault on Linux, so one of the two checks fails.
        ASSERT_TRUE(code == 0 || code == 255) << "round " << round << " status " << code;
        (code == 0 ? read_whole : stopped)++;
    }
    // If no damaged copy were refused, the rounds would say nothing about how the reader stops.
    EXPECT_GT(stopped, 0);
    sl.clear(0);
    std::remove(path.c_str());
    std::remove(damaged.c_str());
}

}  // namespace
