// Byte-cube lists written as rows of '-' (absent), '0' (negative literal)
// and '1' (positive literal), for the mux synthesis tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/frame/allocator.h"
#include "pcsrc/muxsyn/cmux_sop.h"

inline uint8_t Cube_byte(char c) { return c == '1' ? Cube_positive : c == '0' ? Cube_negative : Cube_absent; }

// Appends a cube of n bytes (the list takes n columns when it has no cube).
inline void Append_bytes(Cmux_sop& l, const uint8_t* bytes, int n) {
    Cmux_sop one;
    one.column_count = n;
    one.cubes = static_cast<uint8_t**>(Safe_malloc(sizeof(uint8_t*)));
    one.cubes[0] = one.new_cube();
    std::memcpy(one.cubes[0], bytes, n);
    one.cube_count = 1;
    l.append_cube(one, 0);
}

// A new list of the rows (all of one length, at most 32).
inline Cmux_sop* List(std::initializer_list<const char*> rows) {
    Cmux_sop* l = new Cmux_sop;
    for (const char* row : rows) {
        uint8_t bytes[32];
        int n = static_cast<int>(std::strlen(row));
        for (int j = 0; j < n; ++j) bytes[j] = Cube_byte(row[j]);
        Append_bytes(*l, bytes, n);
    }
    return l;
}

inline std::string Rows(const Cmux_sop& l) {
    std::string text;
    for (int i = 0; i < l.cube_count; ++i) {
        if (i) text += ' ';
        for (int j = 0; j < l.column_count; ++j) text += "-01"[l.cube(i)[j]];
    }
    return text;
}

// Does the cube hold when column j has value bit[j] (bit(j) gives it)?
template <class Bit>
bool Cube_on(const uint8_t* c, int columns, Bit bit) {
    for (int j = 0; j < columns; ++j) {
        if (c[j] == Cube_positive && !bit(j)) return false;
        if (c[j] == Cube_negative && bit(j)) return false;
    }
    return true;
}
