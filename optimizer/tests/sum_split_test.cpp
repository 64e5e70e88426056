// The grouping of a sum split against its rules walked term by term and
// group by group, as they read (the reference below), on random sums of
// every shape that matters to it: few inputs that every group soon holds,
// many that none shares, an input in every term, groups of one to sixteen
// terms, with and without the group kept inline. The order it rests on is
// checked against the exchange sort itself.
#include "optimizer/sum_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "plamodel/algebra.h"
#include "plamodel/int_list.h"

namespace {

// The rules of the split as they read: every seed and every term compared
// with every candidate.
SumSplitGroups Reference(const std::vector<const int*>& terms, int m, bool keepOne) {
    const int n = static_cast<int>(terms.size());
    // Rounds n / m up: 17 terms with m 16 give (17 - 1) / 16 + 1 = 2 groups, 16 terms give 1. So
    // groups * m is at least n and every term finds a place below. n must be at least 1, or the
    // first group has no seed.
    const int groups = (n - 1) / m + 1;
    // Sets of input numbers without sign: a term that repeats an input, or holds it in both
    // polarities, counts it once.
    std::vector<std::set<int>> inputs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 1; k <= IntListCount(terms[static_cast<size_t>(i)]); ++k)
            inputs[static_cast<size_t>(i)].insert(std::abs(terms[static_cast<size_t>(i)][k]));
    std::vector<int> count(static_cast<size_t>(n) + 1), index(static_cast<size_t>(n) + 1);
    // Element 0 of both lists is their length, so term i stands at i + 1.
    count[0] = index[0] = n;
    for (int i = 0; i < n; ++i) {
        count[static_cast<size_t>(i) + 1] = static_cast<int>(inputs[static_cast<size_t>(i)].size());
        index[static_cast<size_t>(i) + 1] = i;
    }
    ALGEBRA::SortIntListPair(count.data(), index.data());
    // The sorted terms from last to first; rend() - 1 leaves out the length in element 0. Terms of
    // equal input count keep the order this sort gives them, and that order decides ties below.
    std::vector<int> order(index.rbegin(), index.rend() - 1);
    auto common = [](const std::set<int>& a, const std::set<int>& b) {
        int c = 0;
        for (int x : a) c += b.count(x) ? 1 : 0;
        return c;
    };
    SumSplitGroups r;
    r.members.resize(static_cast<size_t>(groups));
    std::vector<std::set<int>> groupInputs(static_cast<size_t>(groups));
    std::vector<bool> used(static_cast<size_t>(n), false);
    // Inputs of the seeds only, since all seeds are chosen before any other term is placed.
    std::set<int> all;
    for (int g = 0; g < groups; ++g) {
        // The first group takes the first term of the order. Each later one takes the unused term
        // sharing the fewest inputs with the earlier seeds, then the one with more inputs; on a
        // full tie the earlier in the order stays, as both comparisons are strict.
        int seed = -1, best = 0;
        for (int i : order) {
            if (used[static_cast<size_t>(i)]) continue;
            int c = common(inputs[static_cast<size_t>(i)], all);
            if (seed < 0 || c < best ||
                (c == best && inputs[static_cast<size_t>(i)].size() > inputs[static_cast<size_t>(seed)].size()))
                seed = i, best = c;
            if (g == 0) break;
        }
        used[static_cast<size_t>(seed)] = true;
        r.members[static_cast<size_t>(g)].push_back(seed);
        groupInputs[static_cast<size_t>(g)] = inputs[static_cast<size_t>(seed)];
        all.insert(inputs[static_cast<size_t>(seed)].begin(), inputs[static_cast<size_t>(seed)].end());
    }
    for (int i : order) {
        if (used[static_cast<size_t>(i)]) continue;
        // Starting at -1 lets a term that shares nothing still get a group. With >= a tie goes to
        // the last group that has room.
        int best = -1, bestCommon = -1;
        for (int g = 0; g < groups; ++g) {
            if (static_cast<int>(r.members[static_cast<size_t>(g)].size()) >= m) continue;
            int c = common(inputs[static_cast<size_t>(i)], groupInputs[static_cast<size_t>(g)]);
            if (c >= bestCommon) best = g, bestCommon = c;
        }
        used[static_cast<size_t>(i)] = true;
        r.members[static_cast<size_t>(best)].push_back(i);
        groupInputs[static_cast<size_t>(best)].insert(inputs[static_cast<size_t>(i)].begin(),
                                                      inputs[static_cast<size_t>(i)].end());
    }
    if (keepOne) {
        std::vector<int> bySize(static_cast<size_t>(groups));
        std::iota(bySize.begin(), bySize.end(), 0);
        // Stable, so among the smallest groups the one with the lowest number is kept.
        std::stable_sort(bySize.begin(), bySize.end(),
                         [&](int a, int b) { return r.members[size_t(a)].size() < r.members[size_t(b)].size(); });
        r.kept = bySize[0];
        std::vector<int>& k = r.members[static_cast<size_t>(r.kept)];
        // The kept group needs a free place for each of the other groups - 1 groups.
        if (m - static_cast<int>(k.size()) < groups - 1) {
            // No move can help when all places together cannot hold the n terms and those groups -
            // 1 extra entries: n 8, m 4 gives 2 groups and 8 < 9, so none is kept.
            if (groups * m < n + groups - 1) {
                r.kept = -1;
            } else {
                // Terms move from the end of the kept group into the next smallest groups. With n
                // 9, m 4 and sizes 3, 3, 3, each other group takes one and the kept group ends
                // with 1. Getting here implies groups <= m, so it is never popped when empty.
                for (size_t j = 1; j < bySize.size() && static_cast<int>(k.size()) > m - groups; ++j) {
                    std::vector<int>& to = r.members[static_cast<size_t>(bySize[j])];
                    while (static_cast<int>(to.size()) < m && static_cast<int>(k.size()) > m - groups) {
                        to.push_back(k.back());
                        k.pop_back();
                    }
                }
            }
        }
    }
    return r;
}

TEST(SumSplit, OrderIsTheExchangeSorts) {
    std::mt19937 random(17);
    for (int round = 0; round < 400; ++round) {
        int n = static_cast<int>(random() % 120);
        // Every third round draws from at most four key values, so that long runs of equal keys
        // test the order of ties.
        int range = 1 + static_cast<int>(random() % (round % 3 == 0 ? 4 : 40));
        std::vector<int> keys(static_cast<size_t>(n));
        for (int& k : keys) k = static_cast<int>(random() % static_cast<unsigned>(range));
        // One element of value n, the length, not n elements.
        std::vector<int> list(1, n), companion(1, n);
        for (int i = 0; i < n; ++i) list.push_back(keys[static_cast<size_t>(i)]), companion.push_back(i);
        ALGEBRA::SortIntListPair(list.data(), companion.data());
        EXPECT_EQ(ExchangeSortOrder(keys), std::vector<int>(companion.begin() + 1, companion.end()))
            << "round " << round;
    }
}

TEST(SumSplit, GroupsAreThoseOfTheRules) {
    std::mt19937 random(4242);
    // Input pools: few inputs, many, and an input in every term (number 1).
    struct Shape {
        int pool;
        bool sharedInput;
    };
    const Shape shapes[] = {{6, false}, {21, false}, {400, false}, {40, true}, {3, true}};
    for (int round = 0; round < 300; ++round) {
        const Shape& shape = shapes[round % 5];
        int m = 1 + static_cast<int>(random() % 16);
        // More terms than m, so there are at least two groups.
        int n = m + 1 + static_cast<int>(random() % 150);
        std::vector<int*> owned;
        std::vector<const int*> terms;
        for (int i = 0; i < n; ++i) {
            int size = static_cast<int>(random() % 6);
            // One place more than size, for the shared input. The length in t[0] grows with each
            // literal added.
            int* t = NewIntList(size + 1);
            if (shape.sharedInput) t[++t[0]] = random() % 2 ? 1 : -1;
            for (int k = 0; k < size; ++k) {
                // Numbers start at 2 because 1 is the shared input. Five draws from a pool of 3
                // must repeat an input, which tests the counting of distinct inputs.
                int x = 2 + static_cast<int>(random() % static_cast<unsigned>(shape.pool));
                t[++t[0]] = random() % 2 ? x : -x;
            }
            owned.push_back(t);
            terms.push_back(t);
        }
        for (bool keepOne : {false, true}) {
            SumSplitGroups got = GroupTermsForSplit(terms, m, keepOne);
            SumSplitGroups want = Reference(terms, m, keepOne);
            EXPECT_EQ(got.members, want.members) << "round " << round << " keepOne " << keepOne;
            EXPECT_EQ(got.kept, want.kept) << "round " << round << " keepOne " << keepOne;
        }
        // The pointers in terms refer to these lists, so they are freed only after both keepOne
        // runs.
        for (int* t : owned) FreeIntList(t);
    }
}

}  // namespace
