// Option scanner of the minimizer's entry and the word reading of the PLA
// reader.
#pragma once

#include <cstddef>
#include <istream>

// Scanner state; Espresso_main rewinds it at every call.
struct Option_scanner {
    int index = 0;                // next argument word, 0 before the first call
    const char* place = nullptr;  // position inside the current word
    const char* optarg = nullptr;
};
extern Option_scanner esp_getopt;

int Espresso_getopt(int argc, char** argv, const char* optstring);
// Removes the first word after word 0 equal to word; 1 when found.
int take_word_option(int* argc, char** argv, const char* word);
void Delete_argument(int* argc, char** argv, int index);

// Reads up to and including the next newline; counts the line.
int skip_rest_of_line(std::istream& in);
// Skips blanks and reads one word (cut to fit size bytes).  A newline that
// ends the word is left in the stream so that the reader still counts it.
char* read_word(std::istream& in, char* buffer, size_t size);

// Line counter of the PLA reader.
extern int pla_line_number;
