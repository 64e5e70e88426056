// Stream adapters of the minimizer: character, word, number and formatted
// operations on the caller's text streams, saved strings, the clock and the
// text of a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

int Stream_getc(std::istream& in);  // -1 at the end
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
