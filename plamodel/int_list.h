// Counted integer lists: element 0 holds the count n, elements 1..n the
// values. The capacity is not stored; whoever adds values relies on the
// creator having made room. Literal lists (product terms) use this form, with
// two special counts: 0 is the empty term (constant 0) and a one-word list of
// count -1 is the constant-1 term.
//
// Every list handed between the parts of the model is made by NewIntList (or
// new int[]) and released by FreeIntList (or delete[]).
#pragma once

// A new list with room for `capacity` values and count 0.
int* NewIntList(int capacity);
void FreeIntList(int* list);
// The one-word constant-1 term.
int* NewVCCTerm();
// The number of values a list holds: 0 for null and for the constant-1 term.
inline int IntListCount(const int* list) { return list && list[0] > 0 ? list[0] : 0; }
