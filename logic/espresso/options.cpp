// Single-letter option scanner and input word reading.
#include "logic/espresso/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "logic/espresso/streams.h"

// Scans single-letter options and reads blank-separated words for the PLA reader. Espresso_getopt
// keeps its position in esp_getopt between calls, so a new argument list needs that state rewound.
// The word readers share pla_line_number, which advances when a newline is consumed.
Option_scanner esp_getopt;
int pla_line_number = 1;

int Espresso_getopt(int argc, char** argv, const char* optstring) {
    Option_scanner& s = esp_getopt;
    s.optarg = nullptr;
    // A null or exhausted place means the next word is due; otherwise scanning goes on inside a
    // cluster such as -ab.
    if (!s.place || !*s.place) {
        if (s.index == 0) s.index = 1;
        if (s.index >= argc) return -1;
        const char* w = argv[s.index];
        if (w[0] != '-' || w[1] == '\0') return -1;
        s.index++;
        if (strcmp(w, "--") == 0) {
            s.place = nullptr;
            return -1;
        }
        s.place = w + 1;
    }
    int c = (unsigned char)*s.place++;
    // A colon only marks options with arguments in optstring, so it cannot match as a letter.
    const char* o = c == ':' ? nullptr : strchr(optstring, c);
    if (!o) {
        fflush(stdout);
        fprintf(stderr, "%s: unknown option %c\n", argv[0], c);
        return '?';
    }
    if (o[1] == ':') {
        // The argument is the rest of the word or the next word; optarg stays null if neither
        // exists.
        if (*s.place) {
            s.optarg = s.place;
        } else if (s.index < argc) {
            s.optarg = argv[s.index++];
        }
        s.place = nullptr;
    }
    return c;
}

void Delete_argument(int* argc, char** argv, int index) {
    for (int i = index; i < *argc - 1; i++) argv[i] = argv[i + 1];
    (*argc)--;
    argv[*argc] = nullptr;
}

int take_word_option(int* argc, char** argv, const char* word) {
    for (int i = 1; i < *argc; i++)
        if (strcmp(argv[i], word) == 0) {
            Delete_argument(argc, argv, i);
            return 1;
        }
    return 0;
}

int skip_rest_of_line(std::istream& in) {
    int c;
    while ((c = Stream_getc(in)) != -1 && c != '\n') {}
    pla_line_number++;
    return c;
}

char* read_word(std::istream& in, char* buffer, size_t size) {
    int c;
    while ((c = Stream_getc(in)) != -1 && isspace(c)) {
        if (c == '\n') pla_line_number++;
    }
    size_t n = 0;
    if (c == -1) {
        // End of input yields the one-byte word 0xFF.
        if (size > 1) buffer[n++] = char(0xFF);
    } else {
        while (c != -1 && !isspace(c)) {
            if (n + 1 < size) buffer[n++] = char(c);
            c = Stream_getc(in);
        }
        if (c == '\n') Stream_ungetc(c, in);
    }
    if (size) buffer[n] = '\0';
    return buffer;
}
