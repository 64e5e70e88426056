// Sorted lists of comparable objects, and an iterator over combinations.
#ifndef ZYRA_FOUNDATION_SORTED_LIST_H
#define ZYRA_FOUNDATION_SORTED_LIST_H

// Enumerates the k-element subsets of {0, ..., n-1} in lexicographic order
// (1 <= k <= n).  next() returns the same array each time, ascending
// indices, and null after the last subset.
class Choose_iterator {
public:
    Choose_iterator(int n_, int k_) : n(n_), k(k_) {}
    Choose_iterator(const Choose_iterator&) = delete;
    Choose_iterator& operator=(const Choose_iterator&) = delete;
    ~Choose_iterator();
    int* next();

private:
    bool advance(int j);
    int n;
    int k;
    int* index = nullptr;
    bool done = false;
};

#endif
