// The literal parser, the bit-string formatter and integer powers of
// evaluation.  Integer arithmetic wraps modulo 2^32 and never relies on
// signed overflow.
#include <cctype>
#include <cstdint>
#include <string>

#include "design/evaluation.h"

namespace {

int Digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

}  // namespace

int Int_power(int base, int exponent) {
    if (exponent <= 0) return 1;
    // Squaring gives the value of repeated multiplication modulo 2^32 in
    // 32 steps at most.
    uint32_t result = 1, factor = static_cast<uint32_t>(base);
    for (uint32_t e = static_cast<uint32_t>(exponent); e; e >>= 1) {
        if (e & 1) result *= factor;
        factor *= factor;
    }
    return static_cast<int>(result);
}

int Parse_abstract_literal(const char* text, int* value) {
    *value = 0;
    if (!text) return 0;
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) {
        if (text[0] != '\'') return 0;
        unsigned char c = static_cast<unsigned char>(text[1]);
        *value = std::isdigit(c) ? c - '0' : c;
        return 1;
    }
    std::string copy;
    for (const char* p = text; *p; ++p)
        if (*p != '_') copy += *p;
    size_t i = 0;
    uint32_t v = 0;
    for (; i < copy.size() && std::isdigit(static_cast<unsigned char>(copy[i])); ++i)
        v = v * 10u + static_cast<uint32_t>(copy[i] - '0');
    size_t hash = copy.find('#');
    if (hash != std::string::npos) {
        // The leading number is the base; the digits after '#' up to the
        // first one that is no digit of that base are the value.
        uint32_t base = v, based = 0;
        if (base >= 2 && base <= 16) {
            for (size_t k = hash + 1; k < copy.size(); ++k) {
                int d = Digit_value(copy[k]);
                if (d >= static_cast<int>(base)) break;
                based = based * base + static_cast<uint32_t>(d);
            }
        }
        *value = static_cast<int>(based);
        return 1;
    }
    size_t e = copy.find_first_of("Ee", i);
    if (e != std::string::npos) {
        size_t k = e + 1;
        if (k < copy.size() && copy[k] == '+') ++k;
        if (k < copy.size() && std::isdigit(static_cast<unsigned char>(copy[k]))) {
            uint32_t exponent = 0;
            for (; k < copy.size() && std::isdigit(static_cast<unsigned char>(copy[k])); ++k)
                exponent = exponent > 100000000u ? exponent : exponent * 10u + static_cast<uint32_t>(copy[k] - '0');
            v *= static_cast<uint32_t>(Int_power(10, static_cast<int>(exponent)));
        }
    }
    *value = static_cast<int>(v);
    return 1;
}

void Format_bit_string(int value, char* buffer, int min_digits) {
    unsigned bits = static_cast<unsigned>(value) & 0xFFFFu;
    int digits = 1;
    for (int b = 15; b >= 0; --b)
        if (bits & (1u << b)) {
            digits = b + 1;
            break;
        }
    if (min_digits > digits) digits = min_digits;
    if (digits > 16) digits = 16;
    char* p = buffer;
    *p++ = 'b';
    *p++ = '"';
    for (int b = digits - 1; b >= 0; --b) *p++ = (bits & (1u << b)) ? '1' : '0';
    *p++ = '"';
    *p = 0;
}
