// The grouping of a sum split (POSTOPT::DivideEquation): the terms of a sum
// into groups of related terms, each small enough for one macrocell. Its
// rules settle every tie by the order of an exchange sort, so the groups
// are found here without walking every term for every group: the sum of a
// collapsed adder or of wide random logic holds thousands of terms.
#pragma once

#include <vector>

// The positions that ALGEBRA::SortIntListPair, the exchange sort, leaves in
// its companion list when the keys (0-based here) are sorted with the
// positions 0, 1, ... as companions: result[k] is the position of the key
// that ends at place k. Each pass follows only the keys that the sort
// exchanges, found through a tree of minima.
std::vector<int> ExchangeSortOrder(const std::vector<int>& keys);

struct SumSplitGroups {
    // Per group the positions of its terms in the sum, in the order they
    // joined it.
    std::vector<std::vector<int>> members;
    // The group kept inline (keep-one-group), -1 for none.
    int kept = -1;
};

// The groups of a sum of terms (literal lists, see int_list.h) of at most m
// terms each, (n - 1) / m + 1 of them: a term's inputs are its literals
// without sign. The terms are taken by falling input count (the exchange
// sort's order); the first is the first group's seed, each further seed the
// untaken term with the fewest inputs in common with the seeds so far (the
// most inputs, then the earlier, among equals); every other term joins the
// group not yet full that shares the most inputs with it (the last among
// equals). keepOne: the smallest group stays inline when the others can take
// its surplus (terms moved from its end to the first groups by size that have
// room) or needs none. Every term finds a group: their room is at least n.
SumSplitGroups GroupTermsForSplit(const std::vector<const int*>& terms, int m, bool keepOne);
