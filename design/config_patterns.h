// Configuration rules of a design: wildcard patterns over symbol names, each
// setting an attribute to a value on every matching signal (or label) as the
// symbol is declared, and option words that act as extra command-line
// options.  Every use is noted in the report file.
#pragma once

#include <cstdint>

#include "foundation/frame/text_msg.h"
#include "foundation/store/wildcard.h"

class Int_array;
class Object_array;
class String_array;
class Tree_node;
class Vsymbol;

class Config_patterns : public Pattern_matcher {
    ZYRA_PERSISTENT(Config_patterns)
public:
    static constexpr int Max_options = 100;
    static constexpr int Max_option_length = 2000;

    Config_patterns();
    Config_patterns(const Config_patterns&) = delete;
    Config_patterns& operator=(const Config_patterns&) = delete;
    ~Config_patterns() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Config_patterns* rules);
    static void read_ptr(Poly_read* r, Config_patterns*& rules);

    // A rule for symbols of the kind (0: signals; ports count as signals;
    // labels match their name followed by ':').  The pattern is normalised
    // (a path's '/' and odd characters after it become '_', a trailing '_'
    // goes); the value's reference is taken over.  Returns the rule number.
    int add_rule(Vsymbol* attribute, const char* pattern, Tree_node* value, int kind);
    // Gives the symbol the attributes of every rule that matches it.
    void apply_rules(Vsymbol* symbol);
    // Appends a copy of the word while fewer than Max_options are held.
    void add_option(const char* word);
    // Hands the option words to the command-line scanner.
    void apply_options();

    String_array* rule_texts = nullptr;  // owned: rule number -> pattern as given
    Object_array* attributes = nullptr;  // owned array: rule number -> attribute symbol
    Object_array* values = nullptr;      // owned array: rule number -> value, one use each
    Int_array* kinds = nullptr;          // owned: rule number -> symbol kind
    int32_t option_count = 1;
    char* options[Max_options] = {};  // owned texts; place 0 stays null
};

// Option words a design may not carry: -i (library search paths).
extern Text_msg Config_W486;
#define CONFIG_W486_TEXT "The design's option '%s' is ignored: library paths are given on the command line only."
