// Keyed index files: byte layout, handles, and agreement with a sorted-set model.
#include "foundation/devlib/keyed_index.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A file of the process's own temporary directory, which goes when the
// process ends.
std::string temp_path(const std::string& name) {
    // One directory for the whole process; tests stay apart through the names they pass.
    static Temp_dir dir("devlib_index");
    return dir.file(name);
}

// Distinct keys in ascending order that share little, so that pages fill fast.
std::string spread_key(const std::string& stem, int i) {
    // Adding 1000 keeps the number at four digits for i up to 8999, so string order equals numeric
    // order. Key 0 of stem "key" is "key1000_adgjmpsvyb", 18 characters.
    std::string k = stem + std::to_string(1000 + i) + "_";
    for (int j = 0; j < 10; ++j) k += char('a' + (i * 7 + j * 3) % 26);
    return k;
}

// Reads what is on disk, so changes still held by an open handle appear only after Index_flush or
// Index_close. A file that cannot be opened gives an empty vector.
std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void patch_file(const std::string& path, long offset, const std::vector<unsigned char>& bytes) {
    // "r+b" overwrites in place; a "w" mode would cut the file to nothing first.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Numbers in the file are stored high byte first: 0 0 0 2 reads as 2.
uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A page decoded straight from the file bytes, following the page layout.
struct Raw_page {
    bool leaf;
    std::vector<std::string> keys;
    // Empty for a leaf; otherwise one more than the keys, since a child stands before each key and
    // before the terminator.
    std::vector<uint32_t> children;
};

// Decodes without the index code, so that an error made alike in writing and reading cannot hide.
// A page starts with its used length in two bytes and a flag byte whose lowest bit marks a leaf;
// entries begin at byte 4.
Raw_page raw_page(const std::vector<unsigned char>& file, uint32_t block) {
    size_t base = size_t(block) * 256;
    Raw_page pg;
    size_t u = size_t(file[base]) << 8 | file[base + 1];
    pg.leaf = file[base + 2] & 1;
    size_t x = base + 4;
    std::string prev;
    for (;;) {
        if (!pg.leaf) {
            pg.children.push_back(be32(file, x));
            x += 4;
        }
        size_t n = file[x];
        // A zero length ends the page. In an inner page its last child has been taken by then.
        if (n == 0) break;
        size_t p = file[x + 1];
        // An entry holds n, p, n new characters and n again; the first p characters come from the
        // previous key. After "ab", the key "abc" is stored as 1, 2, 'c', 1, which takes n + 3 = 4
        // bytes.
        std::string key = prev.substr(0, p) + std::string(reinterpret_cast<const char*>(&file[x + 2]), n);
        EXPECT_EQ(file[x + 2 + n], n);
        pg.keys.push_back(key);
        prev = key;
        x += n + 3;
    }
    // The used length includes the terminator on which x stops. An empty leaf has length 5 and x
    // stays at 4.
    EXPECT_EQ(x, base + u - 1);
    return pg;
}

// Reads the current key from the read offset on; len must be the full length that the preceding
// find or step returned.
std::string read_key(int h, int len) {
    std::string s(size_t(len), '\0');
    EXPECT_EQ(Index_read(h, &s[0], len), len);
    return s;
}

struct Index_file : ::testing::Test {
    // Named after the running test, so the tests of this fixture do not meet in one file.
    std::string path = temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override {
        std::remove(path.c_str());
        // The budget is global. Restoring it here also covers a test that returns early on a
        // failed ASSERT after lowering it.
        Index_set_budget(Index_default_budget);
    }
};

TEST_F(Index_file, NewFileBytesAndFactorOutOfRange) {
    // Factor 9 is out of range and is replaced by 4, as the third header byte shows.
    int h = Index_create(path.c_str(), 0644, nullptr, 9);
    ASSERT_EQ(h, Index_first_handle);
    ASSERT_EQ(Index_close(h), 1);
    auto b = file_bytes(path);
    // The file has factor + 3 blocks of 256 bytes: 7 * 256 = 1792 here, and 4 * 256 = 1024 for
    // factor 1 below.
    ASSERT_EQ(b.size(), size_t((4 + 3) * 256));
    std::vector<unsigned char> header(b.begin(), b.begin() + 15);
    // After the factor come three four-byte numbers: the free count, the free head and the highest
    // page. A new file has no free pages, and its highest page is the root, block 2.
    EXPECT_EQ(header, (std::vector<unsigned char>{0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    // The empty root: used length 5, leaf flag set, and the terminator at byte 4.
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 512, b.begin() + 517),
              (std::vector<unsigned char>{0, 5, 1, 0, 0}));
    for (size_t i = 15; i < 256; ++i) ASSERT_EQ(b[i], 0) << i;

    // Creating over an existing file replaces it; the size check would fail if the old blocks
    // remained.
    ASSERT_NE(h = Index_create(path.c_str(), 0644, nullptr, 1), 0);
    Index_close(h);
    EXPECT_EQ(file_bytes(path).size(), size_t(4 * 256));
}

// Numbers start at 1301 and the lowest free one is given out first: after 1301 is closed, the next
// open gets it back although 1302 is still in use.
TEST_F(Index_file, HandlesAreNumberedAndReused) {
    int a = Index_create(path.c_str(), 0644, nullptr, 4);
    int b = Index_open(path.c_str(), 1);
    EXPECT_EQ(a, 1301);
    EXPECT_EQ(b, 1302);
    EXPECT_EQ(Index_close(a), 1);
    int c = Index_open(path.c_str(), 1);
    EXPECT_EQ(c, 1301);
    EXPECT_EQ(Index_close(c), 1);
    EXPECT_EQ(Index_close(b), 1);
    // A closed number, one never given out, zero and a negative one must all be refused in the
    // same way.
    for (int bad : {1301, 1400, 0, -5}) {
        errno = 0;
        EXPECT_EQ(Index_key_length(bad), 0);
        EXPECT_EQ(errno, Index_err_bad_handle);
    }
    // A duplicated handle survives one close.
    a = Index_open(path.c_str(), 1);
    // Duplicating returns the same number and counts one more user, so two closes are needed.
    // Index_set_split serves as the probe: 1 while the handle is open, 0 after the last close.
    EXPECT_EQ(Index_dup(a), a);
    EXPECT_EQ(Index_close(a), 1);
    EXPECT_EQ(Index_set_split(a, 30), 1);
    EXPECT_EQ(Index_close(a), 1);
    EXPECT_EQ(Index_set_split(a, 30), 0);
}

TEST_F(Index_file, OpenRefusesBadHeaders) {
    int h = Index_create(path.c_str(), 0644, nullptr, 2);
    Index_close(h);
    // The first patch alters the two leading bytes; the other two restore them and set the factor
    // to 0 and 9, just outside the range 1 to 8.
    for (auto patch : {std::vector<unsigned char>{0, 3, 2}, {0, 4, 0}, {0, 4, 9}}) {
        patch_file(path, 0, patch);
        errno = 0;
        EXPECT_EQ(Index_open(path.c_str(), 1), 0);
        EXPECT_EQ(errno, Index_err_format);
    }
    errno = 0;
    EXPECT_EQ(Index_open((path + ".missing").c_str(), 1), 0);
    EXPECT_EQ(errno, ENOENT);
    // Failed opens leave no handle behind.
    patch_file(path, 0, {0, 4, 2});
    // Getting the first number again proves that none of the four refused opens kept a handle.
    h = Index_open(path.c_str(), 1);
    EXPECT_EQ(h, Index_first_handle);
    Index_close(h);
}

// Index_find goes to the first key not below the text. The result is that key's length, positive
// when the key begins with the text, negative when it does not, and 0 when no such key exists.
TEST_F(Index_file, PrefixFindAndRead) {
    int h = Index_create(path.c_str(), 0644, nullptr, 4);
    const std::string k1 = "0002abc@abcunit", k2 = "0002abd@x";
    // Inserted in descending order, so the later steps show that the order comes from the index
    // and not from the insertions.
    ASSERT_EQ(Index_insert(h, k2.data(), int(k2.size())), 1);
    ASSERT_EQ(Index_insert(h, k1.data(), int(k1.size())), 1);
    EXPECT_EQ(Index_find(h, "0002abc@", 8), 15);
    EXPECT_EQ(read_key(h, 15), k1);
    EXPECT_EQ(Index_read(h, nullptr, 10), 0);
    // "0002abb" lies below both keys, so the position is on the 15-character key, which does not
    // begin with it. The position is valid all the same, as the two following checks show.
    EXPECT_EQ(Index_find(h, "0002abb", 7), -15);
    EXPECT_EQ(Index_key_length(h), 15);
    EXPECT_EQ(read_key(h, 15), k1);
    EXPECT_EQ(Index_find(h, "0002abz", 7), 0);
    // Partial reads continue from the read offset.
    EXPECT_EQ(Index_find(h, "0002abd", 7), 9);
    char part[4];
    EXPECT_EQ(Index_read(h, part, 4), 4);
    EXPECT_EQ(std::string(part, 4), "0002");
    EXPECT_EQ(Index_read(h, part, 4), 4);
    EXPECT_EQ(std::string(part, 4), "abd@");
    // Of the 9 characters 4 + 4 have been read, so only one remains.
    EXPECT_EQ(Index_read(h, part, 4), 1);
    // A proper prefix sorts first; a duplicate is refused and positioned on.
    ASSERT_EQ(Index_insert(h, "0002abc", 7), 1);
    EXPECT_EQ(Index_find(h, "0002", 4), 7);
    EXPECT_EQ(Index_next(h), 15);
    EXPECT_EQ(Index_next(h), 9);
    EXPECT_EQ(Index_next(h), 0);
    errno = 0;
    // The refused insert still moves the position to the existing key, whose length 15 can then be
    // asked for.
    EXPECT_EQ(Index_insert(h, k1.data(), int(k1.size())), 0);
    EXPECT_EQ(errno, Index_err_duplicate);
    EXPECT_EQ(Index_key_length(h), 15);
    // 0 and 256 lie just outside the one-byte key lengths 1 to 255.
    for (int bad : {0, 256}) {
        errno = 0;
        EXPECT_EQ(Index_find(h, "x", bad), 0);
        EXPECT_EQ(errno, Index_err_key_length);
        EXPECT_EQ(Index_insert(h, std::string(300, 'x').data(), bad), 0);
        EXPECT_EQ(errno, Index_err_key_length);
    }
    Index_close(h);

    // Not positioned: operations that need a current entry refuse.
    h = Index_open(path.c_str(), 1);
    // A freshly opened handle has no current entry until a find or an insert sets one.
    for (int (*op)(int) : {Index_next, Index_previous, Index_key_length, Index_delete}) {
        errno = 0;
        EXPECT_EQ(op(h), 0);
        EXPECT_EQ(errno, Index_err_no_current);
    }
    Index_close(h);
}

TEST_F(Index_file, LeafSplitAndRemovalOfRightLeaf) {
    int h = Index_create(path.c_str(), 0644, nullptr, 1);
    std::vector<std::string> keys;
    // Neighbouring keys share at most 6 of their 18 characters, so an entry takes at least 15
    // bytes. A 256-byte page holds no more than 16 of them, and 40 keys are ample for a split.
    for (int i = 0; i < 40; ++i) {
        keys.push_back(spread_key("key", i));
    }
    // Insert until the root leaf splits once.
    size_t n = 0;
    for (; n < keys.size(); ++n) {
        ASSERT_EQ(Index_insert(h, keys[n].data(), int(keys[n].size())), 1);
        // Without the flush the page on disk would lag behind and the split would go unseen.
        Index_flush(h);
        // The root keeps block 2 when it splits: it turns into an inner page, and its entries move
        // to two other pages.
        if (!raw_page(file_bytes(path), 2).leaf) break;
    }
    ASSERT_LT(n, keys.size());
    auto file = file_bytes(path);
    Raw_page root = raw_page(file, 2);
    ASSERT_EQ(root.keys.size(), 1u);
    ASSERT_EQ(root.children.size(), 2u);
    Raw_page left = raw_page(file, root.children[0]);
    Raw_page right = raw_page(file, root.children[1]);
    EXPECT_EQ(left.keys.back(), root.keys[0]);  // the separator stays in the left leaf
    EXPECT_GT(left.keys.size(), 1u);
    // The two leaves together hold every inserted key. The root's separator is a copy and is not
    // counted; n is the index of the last key inserted, so there are n + 1.
    std::vector<std::string> all(left.keys);
    all.insert(all.end(), right.keys.begin(), right.keys.end());
    EXPECT_EQ(all, std::vector<std::string>(keys.begin(), keys.begin() + long(n) + 1));

    // Iteration yields every key once, in order.
    std::vector<std::string> seen;
    for (int len = Index_find(h, "k", 1); len > 0; len = Index_next(h)) seen.push_back(read_key(h, len));
    EXPECT_EQ(seen, all);

    // Empty the right leaf: it goes, with the root's separator.
    for (const std::string& k : right.keys) {
        ASSERT_EQ(Index_find(h, k.data(), int(k.size())), int(k.size()));
        ASSERT_EQ(Index_delete(h), 1);
    }
    Index_flush(h);
    file = file_bytes(path);
    root = raw_page(file, 2);
    // The root stays an inner page with one child and no key; it is not merged with the remaining
    // leaf.
    EXPECT_TRUE(root.keys.empty());
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(raw_page(file, root.children[0]).keys, left.keys);
    Index_close(h);
}

TEST_F(Index_file, DamagedPageIsReportedAndKept) {
    int h = Index_create(path.c_str(), 0644, nullptr, 1);
    for (const char* k : {"alpha", "beta", "gamma"}) Index_insert(h, k, 5);
    Index_close(h);
    auto before = file_bytes(path);
    // Trailing length of the first entry disagrees with its leading one.
    std::vector<unsigned char> damaged = {uint8_t(before[512 + 4 + 7] + 1)};
    patch_file(path, 512 + 4 + 7, damaged);
    // Read again after the patch: this is the damaged state that must survive the failed calls and
    // the close.
    before = file_bytes(path);
    // Opened for writing, since only then could closing the handle change the file.
    h = Index_open(path.c_str(), 0);
    errno = 0;
    EXPECT_EQ(Index_find(h, "beta", 4), 0);
    EXPECT_EQ(errno, Index_err_bad_page);
    errno = 0;
    EXPECT_EQ(Index_insert(h, "delta", 5), 0);
    EXPECT_EQ(errno, Index_err_bad_page);
    EXPECT_EQ(Index_close(h), 1);
    EXPECT_EQ(file_bytes(path), before);  // never written back empty

    // Prefix count larger than the previous key.
    h = Index_create(path.c_str(), 0644, nullptr, 1);
    Index_insert(h, "ab", 2);
    Index_insert(h, "abc", 3);
    Index_close(h);
    // "ab" takes 2 + 3 = 5 bytes, so the second entry starts 5 bytes further and its p is the byte
    // after that.
    patch_file(path, 512 + 4 + 5 + 1, {3});  // second entry: p = 3 > length 2
    h = Index_open(path.c_str(), 1);
    errno = 0;
    EXPECT_EQ(Index_find(h, "a", 1), 0);
    EXPECT_EQ(errno, Index_err_bad_page);
    Index_close(h);
}

TEST_F(Index_file, ChildNumbersOutsideTheFileAreRefused) {
    // Blocks 0 and 1 hold the header and the character table, 3 is above the highest page, and 99
    // is beyond the end of the file.
    for (uint32_t child : {0u, 1u, 3u, 99u, 2u}) {
        int h = Index_create(path.c_str(), 0644, nullptr, 1);
        Index_close(h);
        // A root inner page with one child; 2 points at the root itself (a cycle
        // that the depth bound stops).
        patch_file(path, 512,
                   {0, 9, 0, 0, uint8_t(child >> 24), uint8_t(child >> 16), uint8_t(child >> 8), uint8_t(child), 0});
        h = Index_open(path.c_str(), 1);
        errno = 0;
        EXPECT_EQ(Index_find(h, "a", 1), 0) << child;
        EXPECT_EQ(errno, Index_err_bad_page) << child;
        Index_close(h);
    }
}

TEST_F(Index_file, DamagedHeaderNeverHandsOutTheRoot) {
    // Free count, free head and highest page of a damaged header: the free page
    // is the root, or the highest page lies below it.
    const std::vector<unsigned char> headers[] = {{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2},
                                                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                                                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& header : headers) {
        int h = Index_create(path.c_str(), 0644, nullptr, 1);
        std::vector<std::string> keys;
        for (int i = 0; i < 3; ++i) {
            keys.push_back(spread_key("root", i));
            ASSERT_EQ(Index_insert(h, keys.back().data(), int(keys.back().size())), 1);
        }
        Index_close(h);
        // Offset 3 is where the free count begins; the 12 bytes replace the three numbers and
        // leave the factor alone.
        patch_file(path, 3, header);
        h = Index_open(path.c_str(), 0);
        int result = 1;
        // The loop ends at the first refused insert. A page holds at most 16 of these keys, so the
        // first split comes long before 60.
        for (int i = 3; i < 60 && result == 1; ++i) {
            std::string k = spread_key("root", i);
            errno = 0;
            result = Index_insert(h, k.data(), int(k.size()));
        }
        EXPECT_EQ(result, 0);  // the first split needs a page
        EXPECT_EQ(errno, Index_err_bad_page);
        Index_close(h);
        h = Index_open(path.c_str(), 1);
        // The keys put in before the damage must still be found: a root handed out as a new page
        // would have been overwritten.
        for (const std::string& k : keys) EXPECT_EQ(Index_find(h, k.data(), int(k.size())), int(k.size())) << k;
        Index_close(h);
    }
}

TEST_F(Index_file, KeysThatCannotFitArePageFactorBound) {
    // An inner page must hold two keys and three children: 4 + 3 * 4 + 2 * (116 + 3) + 1 = 255
    // bytes. With 117 it would be 257, more than the page. For factor 3 the one-byte length sets
    // the limit.
    EXPECT_EQ(Index_max_key_length(1), 116);
    EXPECT_EQ(Index_max_key_length(3), 255);
    int h = Index_create(path.c_str(), 0644, nullptr, 1);
    std::string big(117, 'x');
    errno = 0;
    EXPECT_EQ(Index_insert(h, big.data(), 117), 0);
    EXPECT_EQ(errno, Index_err_key_length);
    // Many keys of the longest length still split into pages that fit.
    std::mt19937 rng(7);
    std::set<std::string> model;
    for (int i = 0; i < 60; ++i) {
        std::string k(116, 'a');
        for (char& c : k) c = char('a' + rng() % 3);
        if (model.insert(k).second) {
            ASSERT_EQ(Index_insert(h, k.data(), 116), 1);
        }
    }
    Index_close(h);
    h = Index_open(path.c_str(), 1);
    std::vector<std::string> seen;
    // The first result is negative if the smallest key does not begin with "a", so the loop tests
    // for 0 and takes the absolute value.
    for (int len = Index_find(h, "a", 1); len != 0; len = Index_next(h)) seen.push_back(read_key(h, std::abs(len)));
    EXPECT_EQ(seen, std::vector<std::string>(model.begin(), model.end()));
    Index_close(h);
}

TEST_F(Index_file, HighestPageFreedLowersHighest) {
    int h = Index_create(path.c_str(), 0644, nullptr, 1);
    for (int i = 0; i < 40; ++i) {
        std::string k = spread_key("entry", i);
        Index_insert(h, k.data(), int(k.size()));
        Index_flush(h);
        if (!raw_page(file_bytes(path), 2).leaf) break;
    }
    Index_close(h);
    auto file = file_bytes(path);
    // The four bytes from 11 on hold the highest page in use.
    uint32_t highest = be32(file, 11);
    Raw_page root = raw_page(file, 2);
    ASSERT_EQ(root.children.size(), 2u);
    ASSERT_EQ(root.children[1], highest);  // the right half was taken last
    h = Index_open(path.c_str(), 0);
    for (auto& k : raw_page(file, highest).keys) {
        ASSERT_EQ(Index_find(h, k.data(), int(k.size())), int(k.size()));
        ASSERT_EQ(Index_delete(h), 1);
    }
    Index_close(h);
    file = file_bytes(path);
    // Freeing the topmost page lowers this number instead of putting the page on the free list,
    // which therefore stays empty.
    EXPECT_EQ(be32(file, 11), highest - 1);
    EXPECT_EQ(be32(file, 3), 0u);  // nothing listed as free
}

TEST_F(Index_file, LockedDirtyPageLeavesNoRoom) {
    int h = Index_create(path.c_str(), 0644, nullptr, 1);
    for (int i = 0; i < 40; ++i) {
        std::string k = spread_key("row", i);
        Index_insert(h, k.data(), int(k.size()));
    }
    Index_close(h);
    h = Index_open(path.c_str(), 0);
    // 'a' sorts after '_', so this key falls between "row1000_..." and "row1001_...", in the first
    // leaf.
    ASSERT_EQ(Index_insert(h, "row1000a", 8), 1);  // the first leaf is now dirty
    Index_set_budget(256);                         // less than two pages
    errno = 0;
    // The search needs another page, but the changed leaf may not be dropped to make room, so the
    // call fails with an error instead of losing data.
    EXPECT_EQ(Index_find(h, "row1039", 7), 0);
    EXPECT_EQ(errno, Index_err_no_memory);
    Index_set_budget(Index_default_budget);
    // With the budget restored the same handle works again, and the changed leaf is still written
    // on close.
    EXPECT_EQ(Index_find(h, "row1039", 7), int(spread_key("row", 39).size()));
    EXPECT_EQ(Index_close(h), 1);
    h = Index_open(path.c_str(), 1);
    EXPECT_EQ(Index_find(h, "row1000a", 8), 8);
    Index_close(h);
}

TEST_F(Index_file, CharacterTable) {
    int h = Index_create(path.c_str(), 0644, "abc", 4);
    // Conversion works in place, so the texts are writable arrays and not literals.
    char key[] = "cab";
    EXPECT_EQ(Index_to_codes(h, key, 3), 3);
    // A code is the character's position in the table: c is 2, a is 0, b is 1. The explicit length
    // is needed because the expected text contains a zero byte.
    EXPECT_EQ(std::string(key, 3), std::string("\2\0\1", 3));
    EXPECT_EQ(Index_from_codes(h, key, 3), 3);
    EXPECT_EQ(std::string(key), "cab");
    char bad[] = "abz";
    errno = 0;
    // On failure the result is the number of characters converted before the bad one: 2 for "abz",
    // and 1 for the code 7 below.
    EXPECT_EQ(Index_to_codes(h, bad, 3), 2);
    EXPECT_EQ(errno, Index_err_table);
    char codes[] = {0, 7};
    EXPECT_EQ(Index_from_codes(h, codes, 2), 1);
    // Removing the table lifts the restriction, so "z" is now accepted.
    EXPECT_EQ(Index_set_table(h, nullptr), 1);
    EXPECT_EQ(Index_to_codes(h, bad, 3), 3);
    Index_close(h);
    // The table lies in block 1; its first byte 0 shows that the removal reached the file.
    EXPECT_EQ(file_bytes(path)[256], 0);
}

// A random workload checked step by step against std::set.
struct Model_case {
    int factor;
    int split;
};

class Index_model : public ::testing::TestWithParam<Model_case> {};

// Keys are mostly 1 to 12 characters from an alphabet of six, so that duplicates and keys that
// begin other keys turn up often. About one in twenty is drawn anew with any length up to max_len.
std::string random_key(std::mt19937& rng, int max_len) {
    static const char alphabet[] = "abcd@0";
    int len = 1 + int(rng() % 12);
    if (rng() % 20 == 0) len = 1 + int(rng() % unsigned(max_len));
    std::string k;
    for (int i = 0; i < len; ++i) k += alphabet[rng() % 6];
    return k;
}

// Compares the whole content in both directions, since stepping back uses different code from
// stepping forward. It moves the handle's position.
void check_all(int h, const std::set<std::string>& model) {
    std::vector<std::string> fwd;
    // A single zero byte sorts below every key of the alphabet, so the search stops at the first
    // key with a negative length, or gives 0 when the index is empty.
    int len = Index_find(h, "\0", 1);
    if (len < 0) len = -len;
    for (; len > 0; len = Index_next(h)) fwd.push_back(read_key(h, len));
    ASSERT_EQ(fwd, std::vector<std::string>(model.begin(), model.end()));
    // An empty set has no last element to start the way back from.
    if (model.empty()) return;
    std::vector<std::string> back;
    const std::string& last = *model.rbegin();
    ASSERT_EQ(Index_find(h, last.data(), int(last.size())), int(last.size()));
    for (len = int(last.size()); len > 0; len = Index_previous(h)) back.push_back(read_key(h, len));
    ASSERT_EQ(back, std::vector<std::string>(model.rbegin(), model.rend()));
}

TEST_P(Index_model, AgreesWithSortedSet) {
    const Model_case c = GetParam();
    std::string path = temp_path("model_" + std::to_string(c.factor) + "_" + std::to_string(c.split));
    int h = Index_create(path.c_str(), 0644, nullptr, c.factor);
    ASSERT_NE(h, 0);
    ASSERT_EQ(Index_set_split(h, c.split), 1);
    const int max_len = Index_max_key_length(c.factor);
    // The seed depends on the parameters, so each pair has its own workload and repeats it
    // exactly.
    std::mt19937 rng(unsigned(c.factor * 1000 + c.split));
    std::set<std::string> model;
    for (int step = 0; step < 6000; ++step) {
        std::string k = random_key(rng, max_len);
        // Of ten operations about five insert, three search and two delete, so the index grows
        // over the run.
        unsigned op = rng() % 10;
        if (op < 5) {
            errno = 0;
            int r = Index_insert(h, k.data(), int(k.size()));
            bool fresh = model.insert(k).second;
            ASSERT_EQ(r, fresh ? 1 : 0) << step;
            if (!fresh) {
                ASSERT_EQ(errno, Index_err_duplicate);
            }
            // Whether new or refused as a duplicate, the key must now be the current entry.
            ASSERT_EQ(Index_key_length(h), int(k.size()));
            ASSERT_EQ(read_key(h, int(k.size())), k);
        } else if (op < 8) {
            // lower_bound gives the same entry as Index_find, because a text sorts directly before
            // the keys that begin with it. Only the sign has to be worked out from the comparison.
            auto it = model.lower_bound(k);
            int r = Index_find(h, k.data(), int(k.size()));
            int expect = 0;
            if (it != model.end()) expect = it->compare(0, k.size(), k) == 0 ? int(it->size()) : -int(it->size());
            ASSERT_EQ(r, expect) << step << " " << k;
            if (r != 0) {
                ASSERT_EQ(read_key(h, std::abs(r)), *it);
                auto nx = std::next(it);
                ASSERT_EQ(Index_next(h), nx == model.end() ? 0 : int(nx->size()));
            }
        } else {
            // Deleting the next key at or above a random one nearly always finds a victim; when
            // none lies above, the step is skipped.
            auto it = model.lower_bound(k);
            if (it == model.end()) continue;
            // A copy, because it is still needed as the argument when the set's element is erased.
            std::string victim = *it;
            ASSERT_EQ(Index_find(h, victim.data(), int(victim.size())), int(victim.size()));
            ASSERT_EQ(Index_delete(h), 1) << step;
            model.erase(victim);
        }
        // Flushing now and then mixes pages already written with changed ones.
        if (step % 500 == 0) Index_flush(h);
    }
    check_all(h, model);
    ASSERT_EQ(Index_close(h), 1);
    if (c.factor == 1) {  // the workload builds at least three levels
        auto file = file_bytes(path);
        Raw_page root = raw_page(file, 2);
        ASSERT_FALSE(root.leaf);
        EXPECT_FALSE(raw_page(file, root.children[0]).leaf);
    }

    // The file read afresh holds the same set; then delete everything.
    h = Index_open(path.c_str(), 0);
    check_all(h, model);
    // The set is only read during this loop and cleared afterwards; erasing from it here would
    // invalidate the iteration.
    for (const std::string& k : model) {
        ASSERT_EQ(Index_find(h, k.data(), int(k.size())), int(k.size()));
        ASSERT_EQ(Index_delete(h), 1);
    }
    model.clear();
    check_all(h, model);
    ASSERT_EQ(Index_close(h), 1);
    auto b = file_bytes(path);
    // With the last key gone the tree has shrunk back to the empty root leaf of a new file.
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 512, b.begin() + 517),
              (std::vector<unsigned char>{0, 5, 1, 0, 0}));
    // Reuse of the freed pages.
    h = Index_open(path.c_str(), 0);
    for (int i = 0; i < 300; ++i) {
        std::string k = random_key(rng, max_len);
        // Only keys new to the set are inserted, so each insert must return 1.
        if (model.insert(k).second) {
            ASSERT_EQ(Index_insert(h, k.data(), int(k.size())), 1);
        }
    }
    ASSERT_EQ(Index_close(h), 1);
    h = Index_open(path.c_str(), 1);
    check_all(h, model);
    Index_close(h);
    std::remove(path.c_str());
}

// Small pages give deep trees and many splits, large ones long pages; the uneven splits 25 and 75
// put the cut off the middle.
INSTANTIATE_TEST_SUITE_P(Splits, Index_model,
                         ::testing::Values(Model_case{1, 25}, Model_case{1, 50}, Model_case{1, 75}, Model_case{2, 50},
                                           Model_case{4, 25}, Model_case{4, 75}, Model_case{8, 50}));

}  // namespace
