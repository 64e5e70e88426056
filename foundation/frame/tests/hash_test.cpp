// The string hash, the binary hash, the item hash table and the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/text_utils.h"

TEST(Ghsearch, HashValues) {
    // 'a' weighs 6730, 'b' 2102 plus its position times its code; the sum is
    // ANDed with 370 (binary 101110010).
    EXPECT_EQ(Ghsearch_hash("a", 371), 66u);
    EXPECT_EQ(Ghsearch_hash("ab", 371), 98u);
    EXPECT_EQ(Ghsearch_hash("", 371), 0u);
    EXPECT_EQ(Ghsearch_hash("ab", 1024), (6730u + 2102u + 98u) & 1023u);
    // '#' weighs 4217 and '3' 2813: the sums differ only in bits outside 370,
    // so the two keys share bucket 112.
    EXPECT_EQ(Ghsearch_hash("#", 371), 112u);
    EXPECT_EQ(Ghsearch_hash("3", 371), 112u);
    for (const char* k : {"E22", "W1400", "x_y_z", "\x7f\x80\xff"}) EXPECT_LT(Ghsearch_hash(k, 371), 371u);
}

TEST(Ghsearch, MatchesAMapAndKeepsChainOrder) {
    std::mt19937 rng(3);
    hash h(37, 0);  // owns its values
    std::map<std::string, int> model;
    for (int step = 0; step < 3000; step++) {
        std::string key = "k" + std::to_string(rng() % 60);
        int op = rng() % 4;
        if (op == 0) {
            int* v = static_cast<int*>(Safe_malloc(sizeof(int)));
            *v = step;
            void* old = h.insert(key.c_str(), v);
            auto it = model.find(key);
            if (it == model.end()) {
                ASSERT_EQ(old, nullptr);
                model[key] = step;
            } else {
                ASSERT_NE(old, nullptr);
                ASSERT_EQ(*static_cast<int*>(old), it->second);  // the first value stays
                Safe_free(v);
            }
        } else if (op == 1) {
            ASSERT_EQ(h.remove(key.c_str()), model.erase(key) ? 0 : -1);
        } else if (op == 2 && model.count(key)) {
            int* v = static_cast<int*>(Safe_malloc(sizeof(int)));
            *v = -step;
            ASSERT_EQ(h.replace(key.c_str(), v), 0);
            model[key] = -step;
        } else {
            void* v = h.find(key.c_str());
            auto it = model.find(key);
            ASSERT_EQ(v != nullptr, it != model.end());
            if (v) {
                ASSERT_EQ(*static_cast<int*>(v), it->second);
            }
        }
    }
    // Iteration: every key once, buckets ascending.
    hash_iterator it(h);
    const char* key;
    void* value;
    int last_bucket = -1;
    size_t n = 0;
    while (it.next(&key, &value)) {
        int b = h.bucket_of(key);
        ASSERT_GE(b, last_bucket);
        last_bucket = b;
        ASSERT_EQ(*static_cast<int*>(value), model.at(key));
        n++;
    }
    EXPECT_EQ(n, model.size());
}

TEST(Ghsearch, ChainsKeepInsertionOrder) {
    hash h(1, 1);  // one bucket: a single chain
    int v[3];
    h.insert("c", &v[0]);
    h.insert("a", &v[1]);
    h.insert("b", &v[2]);
    EXPECT_EQ(h.remove("zz"), -1);
    hash_iterator it(h);
    const char* key;
    std::string order;
    while (it.next(&key, nullptr)) order += key;
    EXPECT_EQ(order, "cab");
}

TEST(Ghsearch, PrintStats) {
    // With 4 buckets the hash is ANDed with 3: "#" and "3" share bucket 1
    // (4217 and 2813 are both 1 modulo 4), "a" lands in bucket 2 (6730).
    hash h(4, 1);
    h.insert("#", nullptr);
    h.insert("a", nullptr);
    h.insert("3", nullptr);
    testing::internal::CaptureStdout();
    h.print_stats();
    std::string want = "   1 - # 3 \n   2 - a \n   0    2\n   1    1\n   2    1\n";
    for (int n = 3; n <= 20; n++) want += (n < 10 ? "   " : "  ") + std::to_string(n) + "    0\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
}

TEST(Ghsearch, ErrorsGoToTheHandler) {
    static std::vector<std::string> seen;
    Ghsearch_error_function previous = Set_ghsearch_error_function(
        [](int code, const char* message) { seen.push_back(std::to_string(code) + " " + message); });
    hash h(7, 1);
    h.insert(nullptr, nullptr);
    h.replace("absent", nullptr);
    h.remove(nullptr);
    Set_ghsearch_error_function(previous);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "0 ghsearch - insert called with null pointer");
    EXPECT_EQ(seen[1], "0 ghsearch - key does not exist");
    EXPECT_EQ(seen[2], "0 ghsearch - remove called with null pointer");
    EXPECT_EXIT(
        {
            hash h2(7, 1);
            h2.replace("absent", nullptr);
        },
        ::testing::ExitedWithCode(1), "\\(0\\) ghsearch - key does not exist");
}

TEST(BinaryHash, KeysAndRemoval) {
    Binary_hash h(7, 1);
    int v[4];
    EXPECT_EQ(h.insert(uintptr_t(3), &v[0]), nullptr);
    EXPECT_EQ(h.insert(uintptr_t(10), &v[1]), nullptr);  // same bucket as 3
    EXPECT_EQ(h.insert(uintptr_t(3), &v[2]), &v[0]);
    EXPECT_EQ(h.insert(&v[3], &v[3]), nullptr);
    EXPECT_EQ(h.find(uintptr_t(10)), &v[1]);
    EXPECT_EQ(h.find(&v[3]), &v[3]);
    EXPECT_EQ(h.remove(uintptr_t(17)), -1);  // absent from a bucket holding others
    EXPECT_EQ(h.remove(uintptr_t(3)), 0);
    EXPECT_EQ(h.find(uintptr_t(10)), &v[1]);
    EXPECT_EQ(h.find(uintptr_t(3)), nullptr);
    Binary_hash_iterator it(h);
    uintptr_t key;
    int n = 0;
    while (it.next(&key, nullptr)) n++;
    EXPECT_EQ(n, 2);
}

namespace {
struct Item : Hash_item {
    int key, tag;
    static int deleted;
    Item(int k, int t) : key(k), tag(t) {}
    ~Item() override { deleted++; }
    unsigned hash() const override { return key % 5; }
    int equals(const Hash_item* o) const override { return static_cast<const Item*>(o)->key == key; }
};
int Item::deleted = 0;
}  // namespace

TEST(HashTable, ChainsAndOwnership) {
    Item::deleted = 0;
    {
        Hash_table t(5);
        Item *a = new Item(1, 0), *b = new Item(6, 0), *c = new Item(11, 0);  // one chain
        EXPECT_EQ(t.insert(a), a);
        EXPECT_EQ(t.insert(b), b);
        EXPECT_EQ(t.insert(c), c);
        EXPECT_EQ(t.insert(new Item(6, 1)), b);  // the duplicate is deleted
        EXPECT_EQ(Item::deleted, 1);
        Item probe(1, 9), absent(16, 9);
        EXPECT_EQ(t.remove(&absent), 0);
        EXPECT_EQ(t.remove(&probe), 1);  // the first of the chain
        Item p6(6, 9), p11(11, 9);
        EXPECT_EQ(t.find(&p6), b);
        EXPECT_EQ(t.find(&p11), c);
        Hash_table_iterator it(t);
        Hash_item* item;
        std::vector<int> keys;
        while (it.next(&item)) keys.push_back(static_cast<Item*>(item)->key);
        EXPECT_EQ(keys, (std::vector<int>{6, 11}));
    }
    // 1 duplicate, 1 removed, 2 at destruction, plus the four probes.
    EXPECT_EQ(Item::deleted, 8);
}

namespace {
struct Entry : Heap_entry {
    int value, order;
    Entry(int v, int o) : value(v), order(o) {}
    int compare(const Heap_entry* o) const override {
        int other = static_cast<const Entry*>(o)->value;
        return value > other ? 1 : value < other ? -1 : 0;
    }
};
}  // namespace

TEST(Heap, PopsInDescendingOrder) {
    std::mt19937 rng(5);
    std::vector<Entry> entries;
    for (int i = 0; i < 500; i++) entries.emplace_back(static_cast<int>(rng() % 50), i);
    Heap h;
    std::priority_queue<int> model;
    size_t next = 0;
    for (int step = 0; step < 1000; step++) {
        if (next < entries.size() && (rng() % 3 != 0 || model.empty())) {
            h.push(&entries[next]);
            model.push(entries[next].value);
            next++;
        } else {
            Entry* e = static_cast<Entry*>(h.pop());
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->value, model.top());
            model.pop();
        }
        ASSERT_EQ(h.size(), static_cast<int>(model.size()));
    }
    while (!model.empty()) {
        ASSERT_EQ(static_cast<Entry*>(h.pop())->value, model.top());
        model.pop();
    }
    EXPECT_EQ(h.pop(), nullptr);
}

TEST(Heap, EqualEntriesAndSingleEntry) {
    std::vector<Entry> same;
    for (int i = 0; i < 20; i++) same.emplace_back(4, i);
    Heap h;
    for (Entry& e : same) h.push(&e);
    std::vector<bool> seen(20, false);
    for (int i = 0; i < 20; i++) {
        Entry* e = static_cast<Entry*>(h.pop());
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(seen[e->order]);
        seen[e->order] = true;
    }
    EXPECT_EQ(h.pop(), nullptr);
    Entry one(1, 0);
    h.push(&one);
    EXPECT_EQ(h.pop(), &one);
    EXPECT_EQ(h.pop(), nullptr);
}

TEST(NameHash, Values) {
    EXPECT_EQ(Name_hash(nullptr), 0u);
    EXPECT_EQ(Name_hash(""), 0u);
    EXPECT_EQ(Name_hash("a"), 97u);
    EXPECT_EQ(Name_hash("ab"), 292u);  // 2 * 97 + 98
    // 32-bit wrap-around before the remainder: a long name.
    std::string name(40, 'z');
    uint32_t h = 0;
    for (unsigned char c : name) h = 2 * h + c;
    EXPECT_EQ(Name_hash(name.c_str()), h % 5311);
    EXPECT_EQ(Name_hash("\xe9"), 0xe9u);  // bytes count unsigned
}
