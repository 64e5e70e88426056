// The grouping of a sum split (see sum_split.h).
#include "optimizer/sum_split.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "plamodel/int_list.h"

namespace {

// Minima of the keys over ranges of places, to find the first place after p
// whose key is below a bound.
class MinTree {
public:
    explicit MinTree(const std::vector<int>& keys) {
        while (size_ < keys.size()) size_ *= 2;
        min_.assign(2 * size_, INT32_MAX);
        for (size_t k = 0; k < keys.size(); ++k) min_[size_ + k] = keys[k];
        for (size_t k = size_ - 1; k >= 1; --k) min_[k] = std::min(min_[2 * k], min_[2 * k + 1]);
    }
    void Set(size_t place, int key) {
        size_t k = size_ + place;
        min_[k] = key;
        for (k /= 2; k >= 1; k /= 2) min_[k] = std::min(min_[2 * k], min_[2 * k + 1]);
    }
    // The first place above p whose key is below bound, or -1.
    long FirstBelow(size_t p, int bound) const { return Find(1, 0, size_, p, bound); }

private:
    long Find(size_t node, size_t low, size_t high, size_t p, int bound) const {
        if (high <= p + 1 || min_[node] >= bound) return -1;
        if (high - low == 1) return static_cast<long>(low);
        size_t mid = (low + high) / 2;
        long found = Find(2 * node, low, mid, p, bound);
        return found >= 0 ? found : Find(2 * node + 1, mid, high, p, bound);
    }
    size_t size_ = 1;
    std::vector<int> min_;
};

}  // namespace

// A pass of the exchange sort at place i compares the key there with every
// later key and exchanges the two where the later one is smaller: the keys it
// exchanges are the successive smaller keys after i, each the first below the
// one before. Their values move one step along that chain, the last one to
// place i, the old key of i to the first of them; nothing else moves.
std::vector<int> ExchangeSortOrder(const std::vector<int>& keys) {
    std::vector<int> key = keys;
    std::vector<int> place(keys.size());
    std::iota(place.begin(), place.end(), 0);
    if (keys.size() < 2) return place;
    MinTree tree(key);
    std::vector<size_t> chain;
    for (size_t i = 0; i + 1 < key.size(); ++i) {
        chain.clear();
        int bound = key[i];
        for (long j = tree.FirstBelow(i, bound); j >= 0; j = tree.FirstBelow(static_cast<size_t>(j), bound)) {
            chain.push_back(static_cast<size_t>(j));
            bound = key[static_cast<size_t>(j)];
        }
        if (chain.empty()) continue;
        int firstKey = key[i], firstPlace = place[i];
        key[i] = key[chain.back()];
        place[i] = place[chain.back()];
        for (size_t t = chain.size() - 1; t >= 1; --t) {
            key[chain[t]] = key[chain[t - 1]];
            place[chain[t]] = place[chain[t - 1]];
        }
        key[chain[0]] = firstKey;
        place[chain[0]] = firstPlace;
        tree.Set(i, key[i]);
        for (size_t j : chain) tree.Set(j, key[j]);
    }
    return place;
}

SumSplitGroups GroupTermsForSplit(const std::vector<const int*>& terms, int m, bool keepOne) {
    const int n = static_cast<int>(terms.size());
    const int groups = (n - 1) / m + 1;
    SumSplitGroups result;
    result.members.resize(static_cast<size_t>(groups));
    auto& member = result.members;

    // Each term's distinct inputs, numbered from 0 in the order met.
    std::unordered_map<int, int> number;
    std::vector<std::vector<int>> inputs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::vector<int>& in = inputs[static_cast<size_t>(i)];
        const int* t = terms[static_cast<size_t>(i)];
        for (int k = 1; k <= IntListCount(t); ++k)
            in.push_back(number.emplace(std::abs(t[k]), number.size()).first->second);
        std::sort(in.begin(), in.end());
        in.erase(std::unique(in.begin(), in.end()), in.end());
    }
    const size_t inputCount = number.size();
    auto size = [&](int i) { return static_cast<int>(inputs[static_cast<size_t>(i)].size()); };

    // The order: by input count, from the largest, as the exchange sort of
    // the counts leaves them, read from its end.
    std::vector<int> counts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) counts[static_cast<size_t>(i)] = size(i);
    std::vector<int> order = ExchangeSortOrder(counts);
    std::reverse(order.begin(), order.end());
    std::vector<int> position(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) position[static_cast<size_t>(order[static_cast<size_t>(k)])] = k;

    // Seeds: the untaken term with the fewest inputs in common with the seeds
    // so far, then the most inputs, then the first in the order. The common
    // counts only grow, by the terms of each input the seeds gain.
    std::vector<std::vector<int>> termsOf(inputCount);
    for (int i = 0; i < n; ++i)
        for (int x : inputs[static_cast<size_t>(i)]) termsOf[static_cast<size_t>(x)].push_back(i);
    std::vector<int> common(static_cast<size_t>(n), 0);
    std::vector<char> used(static_cast<size_t>(n), 0), seeded(inputCount, 0);
    auto rank = [&](int i) {
        return std::make_tuple(common[static_cast<size_t>(i)], -size(i), position[static_cast<size_t>(i)]);
    };
    std::set<std::tuple<int, int, int>> candidates;
    for (int i = 0; i < n; ++i) candidates.insert(rank(i));
    for (int g = 0; g < groups; ++g) {
        int seed = order[static_cast<size_t>(std::get<2>(*candidates.begin()))];
        candidates.erase(candidates.begin());
        used[static_cast<size_t>(seed)] = true;
        member[static_cast<size_t>(g)].push_back(seed);
        for (int x : inputs[static_cast<size_t>(seed)]) {
            if (seeded[static_cast<size_t>(x)]) continue;
            seeded[static_cast<size_t>(x)] = true;
            for (int t : termsOf[static_cast<size_t>(x)]) {
                if (used[static_cast<size_t>(t)]) continue;
                candidates.erase(rank(t));
                ++common[static_cast<size_t>(t)];
                candidates.insert(rank(t));
            }
        }
    }

    // Every other term joins the group not full that shares the most inputs
    // with it, the last among equals. Only groups that hold one of its inputs
    // can share more than none; an input that every group not full holds
    // counts alike for all of them and is passed over; and where the last
    // group not full holds all its inputs, no group can do better.
    std::unordered_set<uint64_t> holds;  // group * inputCount + input
    auto key = [&](int g, int x) { return static_cast<uint64_t>(g) * inputCount + static_cast<uint64_t>(x); };
    std::vector<std::vector<int>> groupInputs(static_cast<size_t>(groups)), groupsOf(inputCount);
    std::vector<int> openHolding(inputCount, 0), shared(static_cast<size_t>(groups), 0), touched;
    std::vector<char> full(static_cast<size_t>(groups), 0);
    int open = groups, lastOpen = groups - 1;
    auto join = [&](int g, int i) {
        member[static_cast<size_t>(g)].push_back(i);
        for (int x : inputs[static_cast<size_t>(i)])
            if (holds.insert(key(g, x)).second) {
                groupInputs[static_cast<size_t>(g)].push_back(x);
                groupsOf[static_cast<size_t>(x)].push_back(g);
                ++openHolding[static_cast<size_t>(x)];
            }
        if (static_cast<int>(member[static_cast<size_t>(g)].size()) < m) return;
        full[static_cast<size_t>(g)] = true;
        --open;
        for (int x : groupInputs[static_cast<size_t>(g)]) --openHolding[static_cast<size_t>(x)];
        while (lastOpen >= 0 && full[static_cast<size_t>(lastOpen)]) --lastOpen;
    };
    for (int g = 0; g < groups; ++g) {
        int seed = member[static_cast<size_t>(g)][0];
        member[static_cast<size_t>(g)].clear();
        join(g, seed);
    }
    for (int i : order) {
        if (used[static_cast<size_t>(i)]) continue;
        used[static_cast<size_t>(i)] = true;
        if (lastOpen < 0) return SumSplitGroups();
        const std::vector<int>& in = inputs[static_cast<size_t>(i)];
        int best = lastOpen;
        bool all = std::all_of(in.begin(), in.end(), [&](int x) { return holds.count(key(lastOpen, x)) != 0; });
        if (!all) {
            touched.clear();
            for (int x : in) {
                if (openHolding[static_cast<size_t>(x)] == open) continue;
                std::vector<int>& holders = groupsOf[static_cast<size_t>(x)];
                for (size_t k = 0; k < holders.size();) {
                    int g = holders[k];
                    if (full[static_cast<size_t>(g)]) {
                        holders[k] = holders.back();
                        holders.pop_back();
                        continue;
                    }
                    if (shared[static_cast<size_t>(g)]++ == 0) touched.push_back(g);
                    ++k;
                }
            }
            int most = 0;
            for (int g : touched) {
                int c = shared[static_cast<size_t>(g)];
                if (c > most || (c == most && g > best)) best = g, most = c;
                shared[static_cast<size_t>(g)] = 0;
            }
        }
        join(best, i);
    }

    if (keepOne) {
        std::vector<int> bySize(static_cast<size_t>(groups));
        std::iota(bySize.begin(), bySize.end(), 0);
        std::stable_sort(bySize.begin(), bySize.end(), [&](int a, int b) {
            return member[static_cast<size_t>(a)].size() < member[static_cast<size_t>(b)].size();
        });
        int kept = bySize[0];
        std::vector<int>& k = member[static_cast<size_t>(kept)];
        if (m - static_cast<int>(k.size()) < groups - 1) {
            if (groups * m < n + groups - 1) {
                kept = -1;
            } else {
                for (size_t j = 1; j < bySize.size() && static_cast<int>(k.size()) > m - groups; ++j) {
                    std::vector<int>& to = member[static_cast<size_t>(bySize[j])];
                    while (static_cast<int>(to.size()) < m && static_cast<int>(k.size()) > m - groups) {
                        to.push_back(k.back());
                        k.pop_back();
                    }
                }
            }
        }
        result.kept = kept;
    }
    return result;
}
