// dynarr, slist and sparse against simple models, and their edge cases.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/containers.h"

TEST(Dynarr, GrowsOnAccessAndZeroFills) {
    gdynarr<int> a(3);
    EXPECT_EQ(a.count(), 3u);
    a[0] = 1, a[1] = 2, a[2] = 3;
    // Even a read through the index operator grows the array: index 9 makes the count 10, and
    // elements 3 to 9 are zero.
    EXPECT_EQ(a[9], 0);
    EXPECT_EQ(a.count(), 10u);
    for (int i = 3; i < 10; i++) EXPECT_EQ(a[i], 0);
    EXPECT_EQ(a.remove(9), 1);
    EXPECT_EQ(a.count(), 9u);
    // The first removal left indices 0 to 8, so 9 is now past the end; remove returns 0 and,
    // unlike indexing, does not grow the array.
    EXPECT_EQ(a.remove(9), 0);
    EXPECT_EQ(a[0] + a[1] + a[2], 6);
    gdynarr<int> empty;
    EXPECT_EQ(empty.remove(0), 0);
    empty.resize(0);
    EXPECT_EQ(empty.data(), nullptr);
}

// Random operations run on the array and on a vector, which is grown by hand where the array grows
// by itself. Indices reach 39 but resize goes only to 29, so accesses past the end are frequent.
// The fixed seed makes a failure repeatable.
TEST(Dynarr, MatchesAVectorModel) {
    std::mt19937 rng(7);
    gdynarr<long> a;
    std::vector<long> model;
    for (int step = 0; step < 3000; step++) {
        int op = rng() % 4;
        long i = rng() % 40;
        if (op == 0) {  // write, growing
            long v = static_cast<long>(rng());
            if (static_cast<size_t>(i) >= model.size()) model.resize(i + 1, 0);
            model[i] = v;
            a[i] = v;
        } else if (op == 1) {
            int expected = static_cast<size_t>(i) < model.size();
            if (expected) model.erase(model.begin() + i);
            // Removal closes the gap like erase: later elements move down one place and the count
            // drops by one.
            ASSERT_EQ(a.remove(i), expected);
        } else if (op == 2) {
            long n = rng() % 30;
            model.resize(n, 0);
            // Shrinking and then growing again must give zeros, not the values that stood there
            // before.
            a.resize(n);
        } else {
            if (static_cast<size_t>(i) >= model.size()) model.resize(i + 1, 0);
            ASSERT_EQ(a[i], model[i]);
        }
        ASSERT_EQ(a.count(), model.size());
    }
    for (size_t i = 0; i < model.size(); i++) ASSERT_EQ(a[i], model[i]);
}

TEST(Dynarr, BadIndexIsFatal) {
    // The fatal report goes to the console; the death test reads stderr.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            gdynarr<int> a;
            a[-1] = 5;
        },
        ::testing::ExitedWithCode(255), "Abort:  Internal error:  array index -1 out of range");
    // The index must be checked at full width: 2^40 cut to 32 bits would be 0, a valid index.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            gdynarr<double> a;
            a[1L << 40] = 1.0;
        },
        ::testing::ExitedWithCode(255), "Abort:  Internal error:  array index 1099511627776 out of range");
}

TEST(Slist, MatchesADequeModel) {
    std::mt19937 rng(11);
    // Only the addresses of these elements are used, so they need no values. With 16 addresses
    // over 4000 steps the list often holds duplicates, which tests that searches act on the first
    // match.
    int values[16];
    slist l;
    std::deque<void*> model;
    for (int step = 0; step < 4000; step++) {
        void* e = &values[rng() % 16];
        switch (rng() % 8) {
            case 0:
                ASSERT_EQ(l.insert(e), 0);
                model.push_front(e);
                break;
            case 1:
                ASSERT_EQ(l.append(e), 0);
                model.push_back(e);
                break;
            case 2: {
                void* pos = rng() % 5 == 0 ? nullptr : &values[rng() % 16];
                auto it = std::find(model.begin(), model.end(), pos);
                // A null position means the front and succeeds. A position that is not in the list
                // gives -1 and must leave the list unchanged, which the length check after the
                // switch confirms.
                int expected = pos == nullptr || it != model.end() ? 0 : -1;
                ASSERT_EQ(l.insert_after(e, pos), expected);
                if (pos == nullptr)
                    model.push_front(e);
                else if (it != model.end())
                    model.insert(it + 1, e);
                break;
            }
            case 3: {
                auto it = std::find(model.begin(), model.end(), e);
                // Only the first occurrence goes; later duplicates stay, as with the single erase
                // on the model.
                ASSERT_EQ(l.remove(e), it != model.end());
                if (it != model.end()) model.erase(it);
                break;
            }
            case 4:
                ASSERT_EQ(l.remove_first(), model.empty() ? nullptr : model.front());
                if (!model.empty()) model.pop_front();
                break;
            case 5:
                ASSERT_EQ(l.remove_last(), model.empty() ? nullptr : model.back());
                if (!model.empty()) model.pop_back();
                break;
            case 6: {
                long n = rng() % 10;
                ASSERT_EQ(l.nth(n), static_cast<size_t>(n) < model.size() ? model[n] : nullptr);
                break;
            }
            default:
                ASSERT_EQ(l.contains(e), std::find(model.begin(), model.end(), e) != model.end());
        }
        ASSERT_EQ(l.length(), static_cast<long>(model.size()));
    }
    // The steps above compare lengths and single elements; this walk compares the whole order, and
    // the iterator then gives null at the end.
    slist_iterator it(l);
    for (void* m : model) ASSERT_EQ(it.next(), m);
    EXPECT_EQ(it.next(), nullptr);
}

TEST(Slist, EditIteratorRemovesAndReplaces) {
    int v[5];
    slist l;
    for (int i = 0; i < 5; i++) l.append(&v[i]);
    slist_edit_iterator it(l);
    // Keep v[1] and v[3], replace v[1] by v[0]; remove the others.
    void* e = it.next();
    while (e) {
        if (e == &v[1]) {
            it.set_current(&v[0]);
            e = it.next();
        } else if (e == &v[3]) {
            e = it.next();
        } else {
            // remove_current already returns the following element, so calling next() here as well
            // would skip one. The argument 0 leaves the element itself alone, which is needed
            // because v is a local array.
            e = it.remove_current(0);
        }
    }
    EXPECT_EQ(l.length(), 2);
    EXPECT_EQ(l.nth(0), &v[0]);
    EXPECT_EQ(l.nth(1), &v[3]);
    // Removing v[4] took away the tail, so the list's last link must have moved back to v[3].
    EXPECT_EQ(l.last(), &v[3]);
    // Removing the only element empties the list.
    slist one(&v[2]);
    slist_edit_iterator it1(one);
    EXPECT_EQ(it1.next(), &v[2]);
    EXPECT_EQ(it1.remove_current(0), nullptr);
    EXPECT_TRUE(one.is_empty());
    EXPECT_EQ(one.nth(0), nullptr);
    EXPECT_EQ(one.remove_last(), nullptr);
}

TEST(Slist, StackAndTypedList) {
    int a, b, c;
    gstack<int> s;
    s.push(&a), s.push(&b), s.push(&c);
    EXPECT_EQ(s.pop(), &c);
    EXPECT_EQ(s.pop(), &b);
    EXPECT_EQ(s.top(), &a);
    gslist<int> l(&a);
    // &c is not in the list, so nothing is inserted and the length stays 1.
    EXPECT_EQ(l.insert_after(&b, &c), -1);
    EXPECT_EQ(l.length(), 1);
    EXPECT_EQ(l.remove_last(), &a);
    EXPECT_TRUE(l.is_empty());
}

// Live blocks are compared before and after the inner scope, so the list and its iterator are
// destroyed before the second count. An argument of 1 to remove_current or clear frees the
// elements too, which is valid here because they come from Safe_malloc.
TEST(Slist, ClearFreesLinksAndOnRequestElements) {
    long blocks0, chunks, used, reserved, peak, blocks1;
    Memory_statistics(&blocks0, &chunks, &used, &reserved, &peak);
    {
        slist l;
        for (int i = 0; i < 5; i++) l.append(Safe_malloc(24));
        slist_edit_iterator it(l);
        it.next();
        EXPECT_NE(it.remove_current(1), nullptr);  // the element goes with its link
        l.clear(1);
        EXPECT_TRUE(l.is_empty());
        EXPECT_EQ(l.first(), nullptr);
    }
    Memory_statistics(&blocks1, &chunks, &used, &reserved, &peak);
    EXPECT_EQ(blocks1, blocks0);  // nothing left behind (0 = 0 with the C library's allocator)
    int kept = 7;
    slist l(&kept);
    l.clear(0);  // the element is not the list's
    EXPECT_TRUE(l.is_empty());
    EXPECT_EQ(kept, 7);
}

TEST(Slist, ErrorHandlerIsReplaceable) {
    // The default handler prints the code and text to standard error and exits with status 1. This
    // must run before the handler is replaced below.
    EXPECT_EXIT(Slist_error(8, "slist - out of memory"), ::testing::ExitedWithCode(1),
                "^\\(8\\) slist - out of memory\n$");
    // The lambda has to convert to a plain function pointer and so cannot capture; a static
    // variable can be used without a capture.
    static std::string seen;
    Slist_error_function previous =
        Set_slist_error_function([](int code, const char* message) { seen = std::to_string(code) + message; });
    Slist_error(8, "x");
    EXPECT_EQ(seen, "8x");
    // This puts the earlier handler back for later tests; the returned pointer is the lambda
    // installed above.
    EXPECT_NE(Set_slist_error_function(previous), nullptr);
    EXPECT_EQ(Power_of_two(0), 1);
    EXPECT_EQ(Power_of_two(30), 1L << 30);
}

TEST(Sparse, KeysAndRemovedEntries) {
    gsparse<int> s;
    s[5] = 50;
    s[-3] = 30;
    s[7] = 70;
    EXPECT_EQ(s[5], 50);
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.index_of(7), 2);
    // index_of only looks a key up: 8 is reported as absent and not added, unlike the index
    // operator on the next line.
    EXPECT_EQ(s.index_of(8), -1);
    EXPECT_EQ(s[8], 0);  // a new key appends a zeroed element
    EXPECT_EQ(s.count(), 4);
    EXPECT_EQ(s.replace_key(5, 9), 4);
    // Only the key changed: the value stored under 5 is now found under 9, and the iterator below
    // still meets that entry first.
    EXPECT_EQ(s[9], 50);
    sparse_iterator it(s);
    EXPECT_EQ(it.next(), 9);
    it.remove();  // the key at the iterator's position: -3
    // Removal marks the entry instead of closing the gap, so the iterator still stops at it and
    // count() stays 4, while index_of no longer finds -3.
    EXPECT_EQ(it.next(), sparse::removed_key);
    EXPECT_EQ(it.next(), 7);
    EXPECT_EQ(it.next(), 8);
    EXPECT_EQ(it.next(), -1);
    EXPECT_EQ(s.index_of(-3), -1);
    EXPECT_EQ(s.count(), 4);
}
