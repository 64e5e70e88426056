// Small text and integer helpers used all over the programs.
#pragma once

#include <cstdarg>
#include <string>

// Formats into a string of whatever length the text needs; a null format
// gives an empty text, and so does a format the C library rejects.
std::string Format_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format_string_v(const char* format, va_list args);

// Formats into one static buffer and returns it; the next call overwrites it,
// so callers copy what they keep. The buffer grows to hold any text.
char* Format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* Format_text_v(const char* format, va_list args);
// Formats and returns a new heap copy (release it with Safe_free).
char* Format_copy(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A copy of the text in a block from Safe_malloc; null stays null.
char* Safe_strdup(const char* text);
// A new heap text of the first n characters (fewer when the text is shorter).
char* Copy_text_n(const char* text, int n);

// Copy the text into the buffer with the letters folded; return the buffer.
char* Copy_to_lower(const char* source, char* buffer);
char* Copy_to_upper(const char* source, char* buffer);

// The first character that is not white space.
char* Skip_blanks(const char* text);
// The first white-space character, or the end of the text.
char* Skip_word(const char* text);
// Reads a decimal number (leading blanks and a sign allowed) into value and
// returns the text after its digits; without digits value is 0 and the text
// is returned unchanged.
char* Parse_number(const char* text, long* value);
char* Parse_number(const char* text, int* value);

// Index of the highest set bit among bits 30 down to 0; 0 when none is set.
int Highest_bit(long x);
// n when x is 2 to the power n and positive; -1 for any other x.
int Exact_log2(long x);
