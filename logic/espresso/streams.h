// Stream adapters of the minimizer: character, word, number and formatted
// operations on the caller's text streams, saved strings, the clock and the
// text of a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

// As in.get(), -1 at the end, without building a sentry for every
// character: a cover's text is read a character at a time, and for a wide
// one the sentry's cost outweighed the reading. Inline, as the readers of
// cube lines call it for every column.
inline int Stream_getc(std::istream& in) {
    if (in.good() && !in.tie()) {
        int c = in.rdbuf()->sbumpc();
        if (c != std::char_traits<char>::eof()) return c & 0xFF;
    }
    int c = in.get();
    return c == std::char_traits<char>::eof() ? -1 : (c & 0xFF);
}
void Stream_ungetc(int c, std::istream& in);
int Stream_read_int(std::istream& in, int* value);  // 1 on success
// Reads one white-space-delimited word into buffer (at most size - 1
// characters are kept); 1 on success.
int Stream_read_word(std::istream& in, char* buffer, size_t size);
void Stream_putc(int c, std::ostream& out);
void Stream_puts(const char* text, std::ostream& out);
// Formats into a 256-byte buffer; one call writes at most 255 characters.
void Stream_printf(std::ostream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A copy of text in call-scoped storage.
char* save_string(const char* text);

// "%ld.%02ld sec" of a millisecond count, in a static buffer.
const char* Time_text(int64_t ms);

// Calendar time in whole seconds times 1000.  Kept 64 bits wide so that it
// never wraps; the resolution stays one second.
int64_t Clock_ms();
