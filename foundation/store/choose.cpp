// k-element subsets of {0, ..., n-1} in lexicographic order.
#include "foundation/store/sorted_list.h"

Choose_iterator::~Choose_iterator() { delete[] index; }

// Advances position j (1-based); on success the later positions follow it
// with consecutive values.
bool Choose_iterator::advance(int j) {
    int v = index[j - 1];
    if (v >= n - 1) return false;
    if (j == k) {
        index[j - 1] = v + 1;
        return true;
    }
    // Positions j+1..k take v+2, v+3, ...: the last of them is v + 1 + (k - j).
    if (v + 1 + (k - j) > n - 1) return false;
    for (int p = j; p <= k; ++p) index[p - 1] = v + 1 + (p - j);
    return true;
}

int* Choose_iterator::next() {
    if (done || k < 1 || k > n) return nullptr;
    if (!index) {
        index = new int[k];
        for (int i = 0; i < k; ++i) index[i] = i;
        return index;
    }
    for (int j = k; j >= 1; --j)
        if (advance(j)) return index;
    done = true;
    return nullptr;
}
