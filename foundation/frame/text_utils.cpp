/*
 * Formats, copies, folds and scans C texts and works out two bit positions of an integer. The
 * formatting functions all end in Format_string_v, which measures the text before storing it; they
 * differ in who owns the result: a string, one shared static buffer or a heap block. The scanning
 * functions return pointers into the text they were given.
 */
#include "foundation/frame/text_utils.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/frame/allocator.h"

// The first pass uses up its argument list, so it runs on a copy and leaves args for a second
// pass. vsnprintf returns the full length without the terminator: 599 characters still fit the
// small buffer, 600 take the second pass.
std::string Format_string_v(const char* format, va_list args) {
    if (!format) return std::string();
    va_list copy;
    va_copy(copy, args);
    char small[600];
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
    // One byte more than the text, for the terminator that vsnprintf writes; the resize below
    // drops it again.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&big[0], big.size(), format, args);
    big.resize(n);
    return big;
}

std::string Format_string(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format_string_v(format, args);
    va_end(args);
    return text;
}

char* Format_text_v(const char* format, va_list args) {
    static std::string buffer;
    // The arguments may point into the buffer itself: format aside first.
    std::string text = Format_string_v(format, args);
    buffer.swap(text);
    return &buffer[0];
}

char* Format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* result = Format_text_v(format, args);
    va_end(args);
    return result;
}

// Bypasses the static buffer, so an earlier result of Format_text stays valid.
char* Format_copy(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format_string_v(format, args);
    va_end(args);
    return Safe_strdup(text.c_str());
}

char* Safe_strdup(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(Safe_malloc(n));
    memcpy(copy, text, n);
    return copy;
}

char* Copy_text_n(const char* text, int n) {
    if (n < 0) n = 0;
    // Reads at most n characters, so the source needs no terminator within them.
    size_t len = strnlen(text, static_cast<size_t>(n));
    char* copy = static_cast<char*>(Safe_malloc(len + 1));
    memcpy(copy, text, len);
    copy[len] = '\0';
    return copy;
}

// The buffer needs room for the text and its terminator. The cast to unsigned char matters:
// tolower and toupper are undefined for negative character values.
static char* copy_folded(const char* source, char* buffer, int (*fold)(int)) {
    char* out = buffer;
    for (; *source; source++) *out++ = static_cast<char>(fold(static_cast<unsigned char>(*source)));
    *out = '\0';
    return buffer;
}

char* Copy_to_lower(const char* source, char* buffer) { return copy_folded(source, buffer, tolower); }

char* Copy_to_upper(const char* source, char* buffer) { return copy_folded(source, buffer, toupper); }

char* Skip_blanks(const char* text) {
    while (*text && isspace(static_cast<unsigned char>(*text))) text++;
    return const_cast<char*>(text);
}

char* Skip_word(const char* text) {
    while (*text && !isspace(static_cast<unsigned char>(*text))) text++;
    return const_cast<char*>(text);
}

char* Parse_number(const char* text, long* value) {
    char* end;
    long v = strtol(text, &end, 10);
    *value = end == text ? 0 : v;
    return end;
}

char* Parse_number(const char* text, int* value) {
    long v;
    char* end = Parse_number(text, &v);
    *value = static_cast<int>(v);
    return end;
}

int Highest_bit(long x) {
    // Drops the sign and everything above bit 30. For 40 (binary 101000) the downward search stops
    // at 5.
    unsigned long bits = static_cast<unsigned long>(x) & 0x7FFFFFFFUL;
    int index = 0;
    for (int b = 30; b >= 0; b--)
        if (bits & (1UL << b)) {
            index = b;
            break;
        }
    return index;
}

int Exact_log2(long x) {
    // x & (x - 1) clears the lowest set bit, so it leaves zero for a power of two: 8 & 7 is 0 and
    // the result is 3, while 12 & 11 is 8 and gives -1.
    if (x <= 0 || (x & (x - 1)) != 0) return -1;
    int n = 0;
    while (x > 1) {
        x >>= 1;
        n++;
    }
    return n;
}
