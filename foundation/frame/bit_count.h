// Bit counts of words. A compiler's builtin is a call into its support
// library unless the target has a count instruction (x86-64 without
// -mpopcnt): the sum in parallel then does the same in a few instructions
// of its own.
#pragma once

#include <cstdint>

#if defined(__GNUC__) && (defined(__POPCNT__) || defined(__aarch64__))
inline int Bit_count32(uint32_t w) { return __builtin_popcount(w); }
inline int Bit_count64(uint64_t w) { return __builtin_popcountll(w); }
#else
inline int Bit_count32(uint32_t w) {
    w = w - ((w >> 1) & 0x55555555u);
    w = (w & 0x33333333u) + ((w >> 2) & 0x33333333u);
    return int((((w + (w >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}
inline int Bit_count64(uint64_t w) {
    w = w - ((w >> 1) & 0x5555555555555555ull);
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    return int((((w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56);
}
#endif
