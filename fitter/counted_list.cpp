/*
 * Keeps element 0 of the vector equal to the number of members behind it, so every change to the
 * storage here adjusts both and a reader of data() sees a valid counted list.
 */
#include "fitter/counted_list.h"

CountedList::CountedList(const int* counted) : v_(1, 0) {
    if (!counted) return;
    for (int i = 1; i <= counted[0]; ++i) Append(counted[i]);
}

void CountedList::Append(int value) {
    v_.push_back(value);
    ++v_[0];
}

bool CountedList::AddUnique(int value) {
    if (Contains(value)) return false;
    Append(value);
    return true;
}

int CountedList::Find(int value) const {
    for (int i = 1; i <= v_[0]; ++i)
        if (v_[static_cast<std::size_t>(i)] == value) return i;
    return 0;
}

void CountedList::RemoveAll(int value) {
    // Compacts in place and keeps the order: {3, 7, 4, 7} without 7 ends with out = 2 and leaves
    // {1, 4}.
    std::size_t out = 1;
    for (std::size_t i = 1; i < v_.size(); ++i)
        if (v_[i] != value) v_[out++] = v_[i];
    v_.resize(out);
    v_[0] = static_cast<int>(out - 1);
}

bool CountedList::RemoveFirst(int value) {
    int at = Find(value);
    if (!at) return false;
    v_.erase(v_.begin() + at);
    --v_[0];
    return true;
}

int CountedList::PopLast() {
    int value = v_.back();
    v_.pop_back();
    --v_[0];
    return value;
}
