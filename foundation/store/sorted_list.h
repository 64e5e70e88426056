// Sorted lists of comparable objects, and an iterator over combinations.
#pragma once

#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registry.h"

// An object that knows its place among others of its kind.
class Sortable : public Object {
    ZYRA_PERSISTENT_NO_FIELDS(Sortable)
public:
    Sortable() = default;
    // -1: this goes before the other; 0: equal; 1: after; not_comparable:
    // the two cannot be ordered (the default).
    virtual int compare(const Sortable* other) const;
    static const int not_comparable = -5000;
    static void write_ptr(Poly_write* w, const Sortable* s);
    static void read_ptr(Poly_read* r, Sortable*& s);
};

// A list that keeps its elements in the order of their comparison; equal
// elements keep their insertion order.  Stored exactly as an Object_list.
class Sorted_list : public Object_list {
    ZYRA_PERSISTENT_NO_FIELDS(Sorted_list)
public:
    Sorted_list() = default;
    // 0 (also when the element is not comparable and so not inserted), or -1
    // when no link could be had.
    int insert(Sortable* e);
    static void write_ptr(Poly_write* w, const Sorted_list* l);
    static void read_ptr(Poly_read* r, Sorted_list*& l);
};

// Enumerates the k-element subsets of {0, ..., n-1} in lexicographic order
// (1 <= k <= n).  next() returns the same array each time, ascending
// indices, and null after the last subset.  Defined in
// foundation/store/choose.cpp.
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
