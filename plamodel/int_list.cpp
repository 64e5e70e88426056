/*
 * Makes and frees zero-filled counted lists, with one word beyond the capacity for the count.
 */
#include "plamodel/int_list.h"

int* NewIntList(int capacity) {
    int* list = new int[static_cast<unsigned>(capacity > 0 ? capacity : 0) + 1u]();
    list[0] = 0;
    return list;
}

void FreeIntList(int* list) { delete[] list; }

int* NewVCCTerm() {
    int* list = new int[1];
    list[0] = -1;
    return list;
}
