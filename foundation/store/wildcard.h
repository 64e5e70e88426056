// Numbered wildcard patterns compiled into one automaton on a Digraph.
// Labels: one character, "?" (any one character), "*" (no character; its
// node loops on "?"), or a class "[a-z]".  Letters compare without case.
#pragma once

#include "foundation/store/store_registry.h"

class Digraph;
class Int_array;
class String_array;
class Set;

class Pattern_matcher : public Object {
    ZYRA_PERSISTENT(Pattern_matcher)
public:
    Pattern_matcher();
    Pattern_matcher(const Pattern_matcher&) = delete;
    Pattern_matcher& operator=(const Pattern_matcher&) = delete;
    ~Pattern_matcher() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Pattern_matcher* m);
    static void read_ptr(Poly_read* r, Pattern_matcher*& m);
    static Object* create_empty();

    // Adds a pattern; returns its number (from 1).
    int add_pattern(const char* pattern);
    // Clears the set and adds the number of every pattern that matches the whole name.
    void match(const char* name, Set* result);

    Digraph* automaton = nullptr;
    int32_t start = 0;
    int32_t pattern_count = 0;
    Int_array* accepting = nullptr;  // node -> pattern number it accepts
    String_array* labels = nullptr;  // edge -> label, null for an accepting edge
    Set* result = nullptr;

private:
    struct Empty_tag {};
    explicit Pattern_matcher(Empty_tag) {}
    void compile(int node, const char* rest);
    void match_from(int node, const char* rest, int depth);
};
