// Stream adapters: the minimizer's reader and writers work on the caller's
// text streams so that the whole exchange can stay in memory.
#include "logic/espresso/streams.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "logic/espresso/runtime.h"

// Undoes a Stream_getc. The -1 it returns at the end is ignored, and end and fail bits are cleared
// first because a failed stream refuses a putback.
void Stream_ungetc(int c, std::istream& in) {
    if (c < 0) return;
    in.clear(in.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
    if (in.putback(char(c))) return;
    // A read-only buffer takes back only the character it gave last.
    in.clear(in.rdstate() & ~(std::ios::badbit | std::ios::failbit));
    // unget steps back without comparing characters, so the next read gives the buffer's own
    // character, not c.
    in.unget();
    if (!in) in.clear(in.rdstate() & ~(std::ios::badbit | std::ios::failbit));
}

int Stream_read_int(std::istream& in, int* value) {
    in >> *value;
    // The end-of-file bit is not tested: a number that ends right at the end of the text is still
    // a success.
    return (in.rdstate() & (std::ios::failbit | std::ios::badbit)) ? 0 : 1;
}

int Stream_read_word(std::istream& in, char* buffer, size_t size) {
    std::string word;
    in >> word;
    // The whole word is consumed even when cut: with size 4, "abcdef" leaves "abc". Size 0 leaves
    // the buffer untouched.
    if (size) {
        size_t n = word.size() < size - 1 ? word.size() : size - 1;
        memcpy(buffer, word.data(), n);
        buffer[n] = '\0';
    }
    return (in.rdstate() & (std::ios::failbit | std::ios::badbit)) ? 0 : 1;
}

void Stream_putc(int c, std::ostream& out) { out.put(char(c)); }

void Stream_puts(const char* text, std::ostream& out) { out << text; }

void Stream_printf(std::ostream& out, const char* format, ...) {
    char buffer[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the full length, say 300, even when it stored only 255 characters.
    if (n > 255) n = 255;
    out.write(buffer, n);
}

char* save_string(const char* text) {
    size_t n = strlen(text);
    char* copy = static_cast<char*>(minimizer_alloc(n + 1));
    memcpy(copy, text, n + 1);
    return copy;
}

// 12345 gives "12.34 sec"; hundredths are cut, not rounded. The next call overwrites the text, so
// use it before calling again.
const char* Time_text(int64_t ms) {
    static char buffer[64];
    snprintf(buffer, sizeof buffer, "%ld.%02ld sec", long(ms / 1000), long((ms % 1000) / 10));
    return buffer;
}

int64_t Clock_ms() { return int64_t(time(nullptr)) * 1000; }
