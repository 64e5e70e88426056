// The counted integer lists of the fitter's own tables: element 0 holds the
// count, elements 1..count the members, as everywhere in the PLA model, but
// the storage grows with the members, so that no table a design fills can be
// written past its end. data() hands the counted form to the model's list
// operations (ALGEBRA::FindInt and the like).
#pragma once

#include <cstddef>
#include <vector>

class CountedList {
public:
    CountedList() : v_(1, 0) {}
    // A copy of a counted list of the model (null gives an empty list).
    explicit CountedList(const int* counted);

    int Count() const { return v_[0]; }
    bool Empty() const { return v_[0] == 0; }
    // Member i, counted from 1.
    int operator[](int i) const { return v_[static_cast<std::size_t>(i)]; }
    int& At(int i) { return v_[static_cast<std::size_t>(i)]; }
    const int* data() const { return v_.data(); }
    int* data() { return v_.data(); }

    void Clear() { v_.assign(1, 0); }
    void Append(int value);
    // Appends the value unless present; true when added.
    bool AddUnique(int value);
    // 1-based position of the first member equal to value, 0 when absent.
    int Find(int value) const;
    bool Contains(int value) const { return Find(value) != 0; }
    // Removes every member equal to value.
    void RemoveAll(int value);
    // Removes the first member equal to value; true when one was there.
    bool RemoveFirst(int value);
    // Removes and returns the last member (the list must not be empty).
    int PopLast();

private:
    std::vector<int> v_;
};
