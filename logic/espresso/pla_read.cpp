// Reader of the minimizer's PLA text.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logic/espresso/cofactor.h"
#include "logic/espresso/commands.h"
#include "logic/espresso/contain.h"
#include "logic/espresso/options.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"
#include "logic/espresso/streams.h"

// Parses PLA text into the F, D and R covers and then derives the covers the caller still needs.
// read_pla_text looks at the first character of each item and passes dot words to Reader::keyword
// and rows to Reader::read_cube_line. The .o or .mv declaration completes the global cube_layout;
// labels, phase, pairs and rows depend on it and must come later. When a layout already exists,
// the text is read as a second PLA that has to match it. After the last row come the kiss merge,
// the complement, and the phase, pair and symbolic steps, in that order.
void totals(int64_t start_ms, int category, cube_family* F, cost_record* cost);

namespace {

constexpr size_t WORD_SIZE = 256;
// Largest variable count a declaration may give: every variable has at
// least one part, and a cube holds at most 32736 parts.
constexpr int MAX_VARS = SET_MAX_WORDS * 32;

void silly() { minimizer_fatal("cube size is silly, error in .i/.o or .mv"); }

void warn(const char* text) {
    // Pushes out earlier listing text first, so that the warning appears after it when both
    // streams share a terminal.
    fflush(stdout);
    fputs(text, stderr);
    fflush(stderr);
}

struct Reader {
    std::istream& in;
    PLA* pla;
    // The second PLA of a call, read in the first one's layout.
    bool second = false;
    // Set by setup. From then on size declarations are extra, and lines without a dot are read as
    // cubes instead of being skipped.
    bool layout_ready = false;
    // Set once the input fields of a row have parsed; while it is false at the end, read_pla_text
    // returns -1.
    bool found_cube = false;
    bool span_warned = false;
    char word[WORD_SIZE];

    Reader(std::istream& s, PLA* p) : in(s), pla(p) {}

    const char* next_word() { return read_word(in, word, sizeof word); }
    // The end of input is seen here as a word of the single byte 0xFF. The cast matters where char
    // is signed: the byte would otherwise compare as -1 and never match.
    bool at_end_word() const { return (unsigned char)word[0] == 0xFF && word[1] == '\0'; }

    // A second PLA of the same call reuses the cube structure of the first;
    // its declarations are then the "extra" ones.
    void setup() {
        // Has to come first, since the label array and the three covers below take their size from
        // cube_layout.
        if (!cube_layout.full_cube) layout_setup();
        layout_ready = true;
        PLA_make_label_array(pla);
        pla->F = family_new(10, cube_layout.size);
        pla->D = family_new(10, cube_layout.size);
        pla->R = family_new(10, cube_layout.size);
    }

    void keyword(const char* kw);
    bool second_pla_keyword(const char* kw);
    void read_cube_line();
    bool read_symbolic_group(Symbolic_group** list);
    int get_cube_char(bool* newline_seen);
};

// Size of a variable without the sign that marks it as symbolic: both 5 and -5 give 5.
int part_count(int v) {
    int n = cube_layout.var_part_count[v];
    return n < 0 ? -n : n;
}

char* label_copy(const char* text) { return save_string(text); }

[[noreturn]] void layout_differs() { minimizer_fatal("the second PLA's layout differs from the first PLA's"); }

// The second PLA of a call shares the first one's layout: what it declares
// must be that layout (then the declaration is extra, as a repeated one is),
// and what would change the layout after the first PLA was read is refused.
// True when the keyword is left to the usual reading.
bool Reader::second_pla_keyword(const char* kw) {
    Cube_layout& L = cube_layout;
    int n, nb;
    if (strcmp(kw, "i") == 0) {
        if (!Stream_read_int(in, &n)) minimizer_fatal("error reading .i");
        // A PLA declared by .i has its binary inputs plus one output variable, so after ".i 4" the
        // layout holds 5 variables. A first PLA with further multiple-valued variables cannot be
        // matched by .i and needs .mv.
        if (n != L.num_binary_vars || L.num_vars != n + 1) layout_differs();
    } else if (strcmp(kw, "o") == 0) {
        if (!Stream_read_int(in, &n)) minimizer_fatal("error reading .o");
        if (L.num_vars != L.num_binary_vars + 1 || L.var_part_count[L.num_vars - 1] != n) layout_differs();
    } else if (strcmp(kw, "mv") == 0) {
        if (!Stream_read_int(in, &n) || !Stream_read_int(in, &nb)) minimizer_fatal("error reading .mv");
        if (n != L.num_vars || nb != L.num_binary_vars) layout_differs();
        // The sizes as the cube lines use them: a symbolic variable of the
        // first PLA is read as parts from here on.
        for (int v = nb; v < n; v++) {
            int size;
            if (!Stream_read_int(in, &size)) minimizer_fatal("error reading .mv");
            // read_pla_text turns symbolic sizes positive once the first PLA's rows are read. A
            // variable first declared as -5 therefore has to appear as 5 here, and -5 is refused.
            if (size != L.var_part_count[v]) layout_differs();
        }
    } else if (strcmp(kw, "symbolic") == 0 || strcmp(kw, "symbolic-output") == 0 || strcmp(kw, "pair") == 0 ||
               strcmp(kw, "kiss") == 0) {
        std::string text = std::string("the second PLA cannot change the first PLA's layout (.") + kw + ")";
        minimizer_fatal(text.c_str());
    } else {
        return true;
    }
    // The declaration matched and changes nothing, so it is dropped like a repeated one; returning
    // false keeps keyword from reading it again.
    std::string text = std::string("extra .") + kw + " ignored\n";
    warn(text.c_str());
    skip_rest_of_line(in);
    return false;
}

void Reader::keyword(const char* kw) {
    Cube_layout& L = cube_layout;
    int n;
    if (second && !second_pla_keyword(kw)) return;
    if (strcmp(kw, "i") == 0) {
        // var_part_count is tested as well because .i alone does not make the layout ready; this
        // catches a second .i that comes before .o.
        if (L.var_part_count || layout_ready) {
            warn("extra .i ignored\n");
            skip_rest_of_line(in);
            return;
        }
        if (!Stream_read_int(in, &n)) minimizer_fatal("error reading .i");
        // Each binary variable takes two parts, so the limit is half the number of parts a cube
        // may hold.
        if (n < 0 || n >= MAX_VARS / 2) silly();
        L.num_binary_vars = n;
        L.num_vars = n + 1;
        L.var_part_count = minimizer_new_array<int>(size_t(L.num_vars));
        // The last entry is the output variable, and its 2 only stands until .o replaces it. With
        // ".i 4" and ".o 3" the counts become 2 2 2 2 3, which is 11 parts.
        for (int v = 0; v < L.num_vars; v++) L.var_part_count[v] = 2;
    } else if (strcmp(kw, "o") == 0) {
        if (layout_ready) {
            warn("extra .o ignored\n");
            skip_rest_of_line(in);
            return;
        }
        if (!L.var_part_count) minimizer_fatal(".o cannot appear before .i");
        if (!Stream_read_int(in, &n)) minimizer_fatal("error reading .o");
        if (n < 0 || n > MAX_VARS) silly();
        L.var_part_count[L.num_vars - 1] = n;
        setup();
    } else if (strcmp(kw, "mv") == 0) {
        if (layout_ready) {
            warn("extra .mv ignored\n");
            skip_rest_of_line(in);
            return;
        }
        if (L.var_part_count) minimizer_fatal("cannot mix .i and .mv");
        int nv, nb;
        if (!Stream_read_int(in, &nv) || !Stream_read_int(in, &nb)) minimizer_fatal("error reading .mv");
        if (nb < 0) minimizer_fatal("num_binary_vars (second field of .mv) cannot be negative");
        if (nv < nb) minimizer_fatal("num_vars (1st field of .mv) must exceed num_binary_vars (2nd field of .mv)");
        if (nv > MAX_VARS) silly();
        L.num_vars = nv;
        L.num_binary_vars = nb;
        L.var_part_count = minimizer_new_array<int>(size_t(nv) + 1);
        for (int v = 0; v < nv; v++) {
            if (v < nb) {
                L.var_part_count[v] = 2;
            } else {
                // Sizes are listed only for the variables after the binary ones, and a negative
                // size marks a symbolic variable. ".mv 4 2 -3 5" gives two binary variables, a
                // symbolic one with up to three values and one with five parts.
                if (!Stream_read_int(in, &n)) minimizer_fatal("error reading .mv");
                if (n > MAX_VARS || n < -MAX_VARS) silly();
                L.var_part_count[v] = n;
            }
        }
        setup();
    } else if (strcmp(kw, "p") == 0) {
        // The row count is read and dropped, as the covers grow while rows arrive. A missing
        // number leaves the stream failed, and clearing that lets the reading go on.
        if (!Stream_read_int(in, &n)) in.clear();
    } else if (strcmp(kw, "kiss") == 0) {
        // This is a global setting and outlasts the call, which is why read_pla_text refuses a
        // second PLA while it is set.
        esp_settings.kiss = 1;
    } else if (strcmp(kw, "type") == 0) {
        next_word();
        // Replaces the type passed by the caller for the rows that follow. The codes are sums of
        // the type bits: "fd" is 1 + 2 = 3, and "fdc" adds 256 to make 259.
        static const struct {
            const char* name;
            int type;
        } types[] = {{"f", 1},     {"r", 4},        {"d", 2},      {"fd", 3},     {"fr", 5},
                     {"dr", 6},    {"fdr", 7},      {"fc", 257},   {"rc", 260},   {"dc", 258},
                     {"fdc", 259}, {"frc", 261},    {"drc", 262},  {"fdrc", 263}, {"pleasure", 8},
                     {"eqn", 16},  {"eqntott", 16}, {"kiss", 128}, {"cons", 256}, {"scons", 512}};
        for (auto& t : types)
            if (strcmp(word, t.name) == 0) {
                pla->pla_type = t.type;
                return;
            }
        minimizer_fatal("unknown type in .type command");
    } else if (strcmp(kw, "ilb") == 0 || strcmp(kw, "ob") == 0) {
        if (!layout_ready) minimizer_fatal("PLA size must be declared before .ilb or .ob");
        if (kw[0] == 'i') {
            for (int v = 0; v < L.num_binary_vars; v++) {
                next_word();
                // The name itself goes to the second part, which stands for value 1, and the first
                // part gets the complement. Input "a" is stored as "a.bar" and "a", the same order
                // make_labels uses.
                int i = L.part_first[v];
                minimizer_free(pla->label[i + 1]);
                minimizer_free(pla->label[i]);
                pla->label[i + 1] = label_copy(word);
                std::string bar = std::string(word) + ".bar";
                pla->label[i] = label_copy(bar.c_str());
            }
        } else {
            int v = L.num_vars - 1;
            for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
                next_word();
                minimizer_free(pla->label[i]);
                pla->label[i] = label_copy(word);
            }
        }
    } else if (strcmp(kw, "label") == 0) {
        if (!layout_ready) minimizer_fatal("PLA size must be declared before .label");
        next_word();
        int v;
        char extra;
        // The trailing %c detects leftovers: "var=3" converts one field and passes, "var=3x"
        // converts two and is refused.
        if (sscanf(word, "var=%d%c", &v, &extra) != 1 || v < 0 || v >= L.num_vars)
            minimizer_fatal("Error reading labels");
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
            next_word();
            minimizer_free(pla->label[i]);
            pla->label[i] = label_copy(word);
        }
    } else if (strcmp(kw, "symbolic") == 0) {
        if (!read_symbolic_group(&pla->symbolic)) minimizer_fatal("error reading .symbolic");
    } else if (strcmp(kw, "symbolic-output") == 0) {
        if (!read_symbolic_group(&pla->symbolic_output)) minimizer_fatal("error reading .symbolic-output");
    } else if (strcmp(kw, "phase") == 0) {
        if (!layout_ready) minimizer_fatal("PLA size must be declared before .phase");
        if (pla->phase) {
            warn("extra .phase ignored\n");
            skip_rest_of_line(in);
            return;
        }
        int c;
        while ((c = Stream_getc(in)) == ' ' || c == '\t') {}
        Stream_ungetc(c, in);
        // Starts with every part set, so only a '0' needs an action. For three outputs, "101"
        // removes just the middle output part.
        pla->phase = bits_fill(cube_new(), L.size);
        int v = L.num_vars - 1;
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
            c = Stream_getc(in);
            if (c == '0')
                set_remove(pla->phase, i);
            else if (c != '1')
                minimizer_fatal("only 0 or 1 allowed in phase description");
        }
    } else if (strcmp(kw, "pair") == 0) {
        if (pla->pair) {
            warn("extra .pair ignored\n");
            skip_rest_of_line(in);
            return;
        }
        if (!layout_ready || !Stream_read_int(in, &n) || n < 0 || n > L.num_vars)
            minimizer_fatal("syntax error in .pair");
        Pair_record* pair = minimizer_new_array<Pair_record>(1);
        pair->cnt = n;
        pair->var1 = minimizer_new_array<int>(size_t(n) + 1);
        pair->var2 = minimizer_new_array<int>(size_t(n) + 1);
        // Attached before the words are read, so the record already belongs to pla if a syntax
        // error ends the reading.
        pla->pair = pair;
        for (int k = 0; k < n; k++) {
            int var, pos;
            next_word();
            // Accepts "(a" followed by "b)" as well as bare words: the opening parenthesis is
            // skipped here and the closing one is cut off below.
            const char* w = word[0] == '(' ? word + 1 : word;
            if (!label_position(pla, w, &var, &pos)) minimizer_fatal("syntax error in .pair");
            // label_position counts variables from 0 while the pair record counts from 1, so
            // variable 0 is stored as 1.
            pair->var1[k] = var + 1;
            next_word();
            size_t len = strlen(word);
            if (len && word[len - 1] == ')') word[len - 1] = '\0';
            if (!label_position(pla, word, &var, &pos)) minimizer_fatal("syntax error in .pair");
            pair->var2[k] = var + 1;
        }
    } else {
        if (esp_settings.echo_unknown_keywords) printf("%c%s ", '.', kw);
        skip_rest_of_line(in);
    }
}

// Reads entries up to a ";" word and then names up to a second one, so "a b ; x y ;" gives two
// entries and two names. The group joins the end of the list before it is filled, so after a
// failure its partial contents are still reachable from pla. Returns false without a layout, on an
// unknown label, or when the input ends early.
bool Reader::read_symbolic_group(Symbolic_group** list) {
    if (!layout_ready) return false;
    Symbolic_group* g = minimizer_new_array<Symbolic_group>(1);
    memset(g, 0, sizeof *g);
    Symbolic_group** tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = g;
    // Points at the link to fill next, which keeps the entries in input order without treating the
    // first one specially.
    Symbolic_entry** etail = &g->symbolic_list;
    for (;;) {
        next_word();
        // Without this test a group that lacks its ";" would have no end, since no later word
        // could supply it.
        if (at_end_word()) return false;
        if (strcmp(word, ";") == 0) break;
        int var, pos;
        if (!label_position(pla, word, &var, &pos)) return false;
        Symbolic_entry* e = minimizer_new_array<Symbolic_entry>(1);
        e->variable = var;
        e->pos = pos;
        e->next = nullptr;
        *etail = e;
        etail = &e->next;
        g->symbolic_list_length++;
    }
    Symbolic_name** ntail = &g->symbolic_label;
    for (;;) {
        next_word();
        if (at_end_word()) return false;
        if (strcmp(word, ";") == 0) break;
        Symbolic_name* s = minimizer_new_array<Symbolic_name>(1);
        s->label = save_string(word);
        s->next = nullptr;
        *ntail = s;
        ntail = &s->next;
        g->symbolic_label_length++;
    }
    return true;
}

// Next significant character of a cube line; newlines continue the cube.
int Reader::get_cube_char(bool* newline_seen) {
    for (;;) {
        int c = Stream_getc(in);
        // Blanks and '|' are only separators, so "10|1" reads like "101". The end of input is
        // returned as -1 and fails the caller's character tests.
        if (c == ' ' || c == '\t' || c == '|' || c == '\r') continue;
        if (c == '\n') {
            pla_line_number++;
            *newline_seen = true;
            if (!span_warned) {
                span_warned = true;
                fflush(stdout);
                fprintf(stderr, "product term(s) %s\n", "span more than one line (warning only)");
            }
            continue;
        }
        return c;
    }
}

void Reader::read_cube_line() {
    Cube_layout& L = cube_layout;
    // One row can feed all three covers: cf collects its ON-set cube, cr its OFF-set cube and cd
    // its don't-care cube. They are shared scratch cubes of the layout, so code called while a row
    // is being built must not use them.
    set cf = cube_layout.scratch_cubes[2], cr = cube_layout.scratch_cubes[3], cd = cube_layout.scratch_cubes[4];
    bits_clear(cf, L.size);
    bool newline_seen = false;
    // Kept from the start of the row, because get_cube_char advances the global counter when the
    // row runs over several lines.
    int line = pla_line_number;
    auto bad_line = [&](int c) {
        fflush(stdout);
        fprintf(stderr, "(warning): input line #%d ignored\n", line);
        // After a newline or the end of input there is no rest of this line; skipping would
        // swallow the next one.
        if (c != '\n' && c != -1) skip_rest_of_line(in);
    };
    // A layout without parts reads nothing from the line, which would then
    // be read again and again.
    if (L.size == 0) {
        bad_line(Stream_getc(in));
        return;
    }

    for (int v = 0; v < L.num_binary_vars; v++) {
        int c = get_cube_char(&newline_seen);
        int i = L.part_first[v];
        // The first part means 0 is allowed and the second means 1 is allowed. The input "1-0"
        // sets the pairs 01, 11 and 10, and '?' leaves both parts clear, as cube_text prints it.
        switch (c) {
            case '-':
            case '2':
                set_insert(cf, i);
                set_insert(cf, i + 1);
                break;
            case '0':
                set_insert(cf, i);
                break;
            case '1':
                set_insert(cf, i + 1);
                break;
            case '?':
                break;
            default:
                bad_line(c);
                return;
        }
    }
    // The output variable is read separately below, because its characters choose between covers.
    // Without one, every variable is an input field.
    int last = L.output >= 0 ? L.num_vars - 1 : L.num_vars;
    for (int v = L.num_binary_vars; v < last; v++) {
        if (L.var_part_count[v] < 0) {
            // A symbolic variable: one word naming a value.
            next_word();
            if (at_end_word()) {
                bad_line(-1);
                return;
            }
            // In kiss mode the second to last variable holds the next state. Its words are looked
            // up among the labels of the variable before it, so that a state has the same position
            // in both, and "-" and "ANY" count as ordinary state names there.
            bool kiss_state = esp_settings.kiss && v == L.num_vars - 2;
            if ((strcmp(word, "-") == 0 || strcmp(word, "ANY") == 0) && !kiss_state) {
                for (int i = L.part_first[v]; i <= L.part_last[v]; i++) set_insert(cf, i);
            } else if (strcmp(word, "~") == 0) {
            } else {
                int lv = kiss_state ? v - 1 : v;
                int found = -1;
                for (int i = L.part_first[lv]; i <= L.part_last[lv]; i++)
                    if (pla->label[i] && strcmp(pla->label[i], word) == 0) {
                        found = i;
                        break;
                    }
                // An unknown word takes the first unlabelled part, so values are numbered by first
                // appearance: "red", "blue", "red" on an unlabelled variable give positions 0, 1
                // and 0. With no free part left, the declared size is too small and the call is
                // aborted.
                if (found < 0) {
                    for (int i = L.part_first[lv]; i <= L.part_last[lv]; i++)
                        if (!pla->label[i]) {
                            pla->label[i] = save_string(word);
                            found = i;
                            break;
                        }
                }
                if (found < 0) {
                    fflush(stdout);
                    fprintf(stderr, "declared size of variable %d (counting from variable 0) is too small\n", lv);
                    minimizer_abort(-1);
                }
                // Moves the part from the labelled variable to the one being read. If these start
                // at parts 4 and 7, label part 5 sets part 8; outside kiss mode both starts are
                // equal.
                set_insert(cf, found - L.part_first[lv] + L.part_first[v]);
            }
        } else {
            for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
                int c = get_cube_char(&newline_seen);
                if (c == '1')
                    set_insert(cf, i);
                else if (c != '0') {
                    bad_line(c);
                    return;
                }
            }
        }
    }

    int type = pla->pla_type;
    found_cube = true;
    if (L.output < 0) {
        if (type & F_TYPE) family_add_set(pla->F, cf);
        return;
    }
    int v = L.output;
    // Copied before any output part is set, so cr and cd start with the input fields only.
    bits_copy(cr, cf);
    if (esp_settings.kiss && L.num_vars >= 2) {
        int s = L.num_vars - 2;
        // The OFF-set cube gets all the other next states: with four states, 0100 in cf becomes
        // 1011 in cr. The cd cube is copied afterwards from cf and keeps the state as written.
        for (int i = L.part_first[s]; i <= L.part_last[s]; i++)
            if (set_has_element(cr, i))
                set_remove(cr, i);
            else
                set_insert(cr, i);
    }
    bits_copy(cd, cf);
    bool on = false, off = false, dc = false;
    for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
        int c = get_cube_char(&newline_seen);
        // The type decides which characters have an effect. With fd (3), "10-" puts the first
        // output in cf and the third in cd, while the '0' is passed over; with fr (5), the '0'
        // sets the second output in cr and the '-' does nothing.
        switch (c) {
            case '1':
            case '4':
                if (type & F_TYPE) set_insert(cf, i), on = true;
                break;
            case '0':
            case '3':
                if (type & R_TYPE) set_insert(cr, i), off = true;
                break;
            case '-':
            case '2':
                if (type & D_TYPE) set_insert(cd, i), dc = true;
                break;
            case '~':
                break;
            default:
                // Nothing has been added to a cover yet, so a bad output character drops the whole
                // row and not just part of it.
                bad_line(c);
                return;
        }
    }
    // In kiss mode the next-state parts carry meaning even if no output is set, so both cubes are
    // added regardless of the outputs.
    if (esp_settings.kiss) {
        family_add_set(pla->F, cf);
        family_add_set(pla->R, cr);
    } else {
        // A cube without any output part would cover nothing, so it is added only when its flag
        // shows that at least one was set.
        if (on) family_add_set(pla->F, cf);
        if (off) family_add_set(pla->R, cr);
    }
    if (dc) family_add_set(pla->D, cd);
}

}  // namespace

int label_position(PLA* pla, const char* word, int* variable, int* position) {
    Cube_layout& L = cube_layout;
    // Labels are searched first, so a label "3" wins over variable number 3. The number is tried
    // also when labels exist but none matches.
    if (pla->label) {
        for (int v = 0; v < L.num_vars; v++)
            for (int i = L.part_first[v]; i <= L.part_last[v]; i++)
                if (pla->label[i] && strcmp(pla->label[i], word) == 0) {
                    *variable = v;
                    *position = i - L.part_first[v];
                    return 1;
                }
    }
    char* end;
    long n = strtol(word, &end, 10);
    // The whole word must be a number within the variable count: "2" gives variable 2 at position
    // 0, while "2x" and the empty word fail.
    if (end != word && *end == '\0' && n >= 0 && n < L.num_vars) {
        *variable = int(n);
        *position = 0;
        return 1;
    }
    return 0;
}

int read_pla_text(std::istream& in, int needs_dcset, int needs_offset, int pla_type, PLA** out) {
    PLA* pla = PLA_new();
    *out = pla;
    pla->pla_type = pla_type;
    int64_t start = Clock_ms();
    pla_line_number = 1;
    Reader r(in, pla);
    // An existing layout means that an earlier PLA has been read, so this one is held to that
    // layout and its rows may start at once.
    if (cube_layout.full_cube) {
        // In kiss mode the first PLA's layout was merged for its own rows.
        if (esp_settings.kiss) minimizer_fatal("the second PLA cannot be read in kiss mode");
        r.second = true;
        r.setup();
    }
    for (bool done = false; !done;) {
        int c = Stream_getc(in);
        switch (c) {
            case -1:
                done = true;
                break;
            case ' ':
            case '\t':
            case '\f':
            case '\r':
                break;
            case '\n':
                pla_line_number++;
                break;
            case '#':
                skip_rest_of_line(in);
                break;
            case '.': {
                char kw[WORD_SIZE];
                read_word(in, kw, sizeof kw);
                // Stops without reading further, which leaves the text after the end mark in the
                // stream.
                if (strcmp(kw, "e") == 0 || strcmp(kw, "end") == 0)
                    done = true;
                else
                    r.keyword(kw);
                break;
            }
            default:
                if (r.layout_ready) {
                    // The character belongs to the row and is put back, because read_cube_line
                    // reads the row from its first field.
                    Stream_ungetc(c, in);
                    r.read_cube_line();
                } else {
                    if (esp_settings.echo_comment_lines) putchar('#');
                    Stream_ungetc(c, in);
                    skip_rest_of_line(in);
                }
        }
    }
    if (!r.found_cube) return -1;

    Cube_layout& L = cube_layout;
    // The sign only tells the row reader to expect a word. All rows are in now, and the code from
    // here on needs plain sizes.
    for (int v = 0; v < L.num_vars; v++)
        if (L.var_part_count[v] < 0) L.var_part_count[v] = -L.var_part_count[v];

    if (esp_settings.kiss) {
        if (L.num_vars < 3 || part_count(L.num_vars - 3) != part_count(L.num_vars - 2)) {
            fflush(stdout);
            fprintf(stderr, " with .kiss option, third to last and second\n");
            fprintf(stderr, "to last variables must be the same size.\n");
            return -1;
        }
        // The next-state variable takes the outputs' parts: a binary one
        // cannot grow, and the covers would no longer fit the layout.
        if (L.num_vars - 2 < L.num_binary_vars) {
            fflush(stdout);
            fprintf(stderr, " with .kiss option, the second to last\n");
            fprintf(stderr, "variable must be multiple-valued.\n");
            return -1;
        }
        // State names were recorded on the third to last variable only, so they are copied to the
        // next-state variable. This uses the old part positions and has to come before the layout
        // is rebuilt.
        int v3 = L.num_vars - 3, v2 = L.num_vars - 2;
        for (int i = 0; i < part_count(v3); i++) {
            char*& dst = pla->label[L.part_first[v2] + i];
            const char* src = pla->label[L.part_first[v3] + i];
            minimizer_free(dst);
            dst = src ? save_string(src) : nullptr;
        }
        // The next-state and output variables become one output variable.
        L.var_part_count[v2] += part_count(L.num_vars - 1);
        for (int i = L.part_first[L.num_vars - 1]; i <= L.part_last[L.num_vars - 1]; i++) {
            minimizer_free(pla->label[i]);
            pla->label[i] = nullptr;
        }
        L.num_vars--;
        // The layout is rebuilt from the changed counts. The total number of parts stays the same,
        // for example 3 next states and 2 outputs become one variable of 5 parts, so the covers
        // already read still fit.
        layout_teardown();
        layout_setup();
    }

    if (esp_settings.trace) totals(start, READ_TIME, pla->F, nullptr);

    // Each of these later steps works with the OFF-set, whatever the caller asked for.
    if (esp_settings.pos || pla->phase || pla->symbolic_output) needs_offset = 1;
    int64_t t = Clock_ms();
    int type = pla->pla_type;
    bool complemented = false;
    // Fills in the cover the type leaves out: R from F and D, D from F and R, or F from D and R.
    // The whole type code is compared, so fdr, which supplies all three, is left as read.
    if (needs_offset && (type == F_TYPE || type == FD_TYPE)) {
        family_free(pla->R);
        pla->R = complement(make_pointer_list_pair(pla->F, pla->D));
        complemented = true;
    } else if (needs_dcset && type == FR_TYPE) {
        family_free(pla->D);
        cube_family* FR = sf_join(pla->F, pla->R);
        pla->D = complement(make_pointer_list(d1merge(FR, L.num_vars - 1)));
        complemented = true;
    } else if (type == R_TYPE || type == DR_TYPE) {
        family_free(pla->F);
        pla->F = complement(make_pointer_list_pair(pla->D, pla->R));
        complemented = true;
    }
    if (complemented && esp_settings.trace) totals(t, COMPL_TIME, pla->R, nullptr);

    // Exchanges the ON-set and OFF-set so that the complement is minimized, and records phase 0
    // for every output by removing the last variable's parts from the full cube. A phase given in
    // the text is overwritten and not applied.
    if (esp_settings.pos) {
        cube_family* tmp = pla->F;
        pla->F = pla->R;
        pla->R = tmp;
        if (!pla->phase) pla->phase = cube_new();
        bits_diff(pla->phase, L.full_cube, L.var_part_mask[L.num_vars - 1]);
    } else if (pla->phase) {
        apply_phase(pla);
    }
    if (pla->pair) apply_pairing(pla);
    if (pla->symbolic) {
        int64_t t0 = Clock_ms();
        map_symbolic_inputs(pla);
        if (esp_settings.trace) trace_step(pla->F, "MAP-INPUT  ", Clock_ms() - t0);
    }
    if (pla->symbolic_output) {
        int64_t t0 = Clock_ms();
        map_symbolic_outputs(pla);
        if (esp_settings.trace) trace_step(pla->F, "MAP-OUTPUT ", Clock_ms() - t0);
        // The output mapping comes after the first complement, so the OFF-set is derived again
        // from the F and D it leaves.
        if (needs_offset) {
            int64_t t1 = Clock_ms();
            family_free(pla->R);
            pla->R = complement(make_pointer_list_pair(pla->F, pla->D));
            if (esp_settings.trace) totals(t1, COMPL_TIME, pla->R, nullptr);
        }
    }
    return 1;
}
