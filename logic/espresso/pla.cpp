// The PLA record, labels, the cost of a cover, cube texts and debug listings.
#include <cstdio>
#include <cstring>
#include <string>

#include "logic/espresso/cofactor.h"
#include "logic/espresso/pla.h"
#include "logic/espresso/settings.h"
#include "logic/espresso/streams.h"

// Creates and releases PLA records, fills in default labels, measures covers and prints both as
// text. A new record is zeroed, and the null pointers this leaves are what PLA_free and
// make_labels test. The cost path runs from cost_of_cover, which fills a cost_record, through
// cost_text to the stamp, trace and describe printers. Nearly all of it reads the global
// cube_layout, which must describe the same parts as the covers and labels passed in.
PLA* PLA_new() {
    PLA* pla = minimizer_new_array<PLA>(1);
    memset(pla, 0, sizeof *pla);
    return pla;
}

namespace {
// Releases a whole chain of groups with their entries and names; a null chain is fine. Each next
// pointer is saved first, because the node holding it is freed before the step.
void free_groups(Symbolic_group* g) {
    while (g) {
        Symbolic_group* next = g->next;
        for (Symbolic_entry* e = g->symbolic_list; e;) {
            Symbolic_entry* n = e->next;
            minimizer_free(e);
            e = n;
        }
        for (Symbolic_name* s = g->symbolic_label; s;) {
            Symbolic_name* n = s->next;
            minimizer_free(s->label);
            minimizer_free(s);
            s = n;
        }
        minimizer_free(g);
        g = next;
    }
}
}  // namespace

void PLA_free(PLA* pla) {
    if (!pla) return;
    if (pla->F) family_free(pla->F);
    if (pla->D) family_free(pla->D);
    if (pla->R) family_free(pla->R);
    bits_free(pla->phase);
    if (pla->pair) {
        minimizer_free(pla->pair->var1);
        minimizer_free(pla->pair->var2);
        minimizer_free(pla->pair);
    }
    if (pla->label) {
        // The array has no length of its own, so cube_layout.size must still be the size it was
        // made with. The extra last entry stays null and needs no visit.
        for (int i = 0; i < cube_layout.size; i++) minimizer_free(pla->label[i]);
        minimizer_free(pla->label);
    }
    minimizer_free(pla->filename);
    free_groups(pla->symbolic);
    free_groups(pla->symbolic_output);
    minimizer_free(pla);
}

char** label_array_new(int n) {
    char** labels = minimizer_new_array<char*>(size_t(n) + 1);
    for (int i = 0; i <= n; i++) labels[i] = nullptr;
    return labels;
}

void PLA_make_label_array(PLA* pla) { pla->label = label_array_new(cube_layout.size); }

void make_labels(PLA* pla) {
    if (!pla->label) PLA_make_label_array(pla);
    Cube_layout& L = cube_layout;
    char buf[16];
    for (int v = 0; v < L.num_vars; v++) {
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) {
            // Names given by the PLA are kept and only gaps are filled. Binary variable 3 gets
            // "v3.bar" and "v3"; multiple-valued variable 5 with three parts gets "v5.0", "v5.1"
            // and "v5.2".
            if (pla->label[i]) continue;
            int pos = i - L.part_first[v];
            if (v < L.num_binary_vars)
                snprintf(buf, sizeof buf, pos == 1 ? "v%d" : "v%d.bar", v);
            else
                snprintf(buf, sizeof buf, "v%d.%d", v, pos);
            pla->label[i] = save_string(buf);
        }
    }
}

// ---- cost ------------------------------------------------------------------

int cost_of_cover(cube_family* F, cost_record* cost) {
    memset(cost, 0, sizeof *cost);
    if (!F || !cube_layout.full_cube) return 0;
    Cube_layout& L = cube_layout;
    // column_counts leaves its result in the global column_census, so the list can go at once, but
    // the census must be read before anything counts another cover.
    cube_pointer_list T = make_pointer_list(F);
    column_counts(T);
    free_pointer_list(T);
    cost->cubes = F->count;
    for (int v = 0; v < L.num_vars; v++) {
        int parts = L.part_last[v] - L.part_first[v] + 1;
        int zeros = column_census.var_zero_counts[v];
        // For a binary variable each zero is a literal: 0 and 1 clear one of the two parts, a
        // don't-care clears none. Outputs count ones instead: 3 cubes with 4 output parts and 7
        // zeros cost 3 * 4 - 7 = 5. Other variables count ones if sparse, zeros if not.
        if (v < L.num_binary_vars)
            cost->in += zeros;
        else if (v == L.output)
            cost->out = F->count * parts - zeros;
        else
            cost->mv += L.sparse[v] ? F->count * parts - zeros : zeros;
    }
    cost->total = cost->in + cost->out + cost->mv;
    FAMILY_FOREACH(F, p) if (set_has_flag(p, PRIME)) cost->primes++;
    return cost->total;
}

const char* cost_text(const cost_record* c) {
    // The returned text lives in this one buffer and is overwritten by the next call, so two costs
    // cannot be used in the same printf.
    static char buf[200];
    // True when no variable other than the output is multiple-valued. Then mv is always 0 and the
    // total is shown; otherwise mv takes its place and the total is left out.
    int all_binary = cube_layout.output == -1 ? cube_layout.num_vars == cube_layout.num_binary_vars
                                              : cube_layout.num_binary_vars == cube_layout.num_vars - 1;
    if (all_binary)
        snprintf(buf, sizeof buf, "c=%d(%d) in=%d out=%d tot=%d", c->cubes, c->cubes - c->primes, c->in, c->out,
                 c->total);
    else
        snprintf(buf, sizeof buf, "c=%d(%d) in=%d mv=%d out=%d", c->cubes, c->cubes - c->primes, c->in, c->mv, c->out);
    return buf;
}

const char* cost_of_cover_text(cube_family* F) {
    cost_record c;
    cost_of_cover(F, &c);
    return cost_text(&c);
}

void cost_copy(cost_record* to, const cost_record* from) { *to = *from; }

void stamp_text(cube_family* F, const char* label) {
    printf("# %s\tCost is %s\n", label, cost_of_cover_text(F));
    fflush(stdout);
}

void trace_step(cube_family* F, const char* label, int64_t elapsed_ms) {
    std::string t = Time_text(elapsed_ms);
    printf("# %s\tTime was %s, cost is %s\n", label, t.c_str(), cost_of_cover_text(F));
    fflush(stdout);
}

// ---- cube texts ------------------------------------------------------------

namespace {
void cube_text(const set_word* c, std::string& s) {
    Cube_layout& L = cube_layout;
    s.clear();
    for (int v = 0; v < L.num_binary_vars; v++) {
        int i = L.part_first[v];
        // The two parts form an index from 0 to 3: neither gives '?', the first only '0', the
        // second only '1', both '-'.
        s += "?01-"[set_has_element(c, i) | (set_has_element(c, i + 1) << 1)];
    }
    for (int v = L.num_binary_vars; v < L.num_vars; v++) {
        s += ' ';
        for (int i = L.part_first[v]; i <= L.part_last[v]; i++) s += set_has_element(c, i) ? '1' : '0';
    }
}
}  // namespace

const char* cube_chars(const set_word* c) {
    static std::string s;
    cube_text(c, s);
    return s.c_str();
}

const char* cube_chars_short(const set_word* c) {
    // Separate from the buffer in cube_chars, so one result of each can be used together.
    static std::string s;
    cube_text(c, s);
    return s.c_str();
}

void print_cover_counts(cube_family* F) {
    if (!F) return;
    FAMILY_FOREACH(F, p) printf("%s\n", cube_chars(p));
}

void pointer_list_trace(set* T, const char* name, int level) {
    printf("%s[%d]: ord(T)=%d\n", name, level, pointer_list_count(T));
    if (!esp_settings.verbose_debug) return;
    if (level == 0) printf("\n");
    printf("cofactor=%s\n", cube_chars(T[0]));
    set tmp = cube_new();
    int i = 1;
    // T[0] is the cofactor cube, not a member; members run from pointer_list_first to a null
    // pointer and are shown restricted to it.
    for (set* p = pointer_list_first(T); *p; p++) printf("%4d. %s\n", i++, cube_chars(bits_and(tmp, *p, T[0])));
    bits_free(tmp);
}

void trace_cover(cube_family* F, const char* name, int level) {
    printf("%s[%d]: ord(T)=%d\n", name, level, F ? F->count : 0);
    if (!esp_settings.verbose_debug || !F) return;
    if (level == 0) printf("\n");
    int i = 1;
    FAMILY_FOREACH(F, p) printf("%4d. %s\n", i++, cube_chars(p));
}

void PLA_describe(PLA* pla) {
    Cube_layout& L = cube_layout;
    printf("# PLA is %s", pla->filename ? pla->filename : "");
    if (L.num_binary_vars == L.num_vars - 1) {
        // The stored count may be negative, as .mv allows, so the sign is dropped.
        printf(" with %d inputs and %d outputs\n", L.num_binary_vars,
               L.var_part_count[L.num_vars - 1] < 0 ? -L.var_part_count[L.num_vars - 1]
                                                    : L.var_part_count[L.num_vars - 1]);
    } else {
        printf(" with %d variables (%d binary, mv sizes", L.num_vars, L.num_binary_vars);
        for (int v = L.num_binary_vars; v < L.num_vars; v++) printf(" %d", L.part_last[v] - L.part_first[v] + 1);
        printf(")\n");
    }
    printf("# ON-set cost is  %s\n", cost_of_cover_text(pla->F));
    printf("# OFF-set cost is %s\n", cost_of_cover_text(pla->R));
    printf("# DC-set cost is  %s\n", cost_of_cover_text(pla->D));
    if (pla->phase) printf("# phase is %s\n", cube_chars(pla->phase));
    if (pla->pair) {
        printf("# two-bit decoders:");
        for (int i = 0; i < pla->pair->cnt; i++) printf(" (%d %d)", pla->pair->var1[i], pla->pair->var2[i]);
        printf("\n");
    }
    for (Symbolic_group* g = pla->symbolic; g; g = g->next) {
        printf("# symbolic: ");
        for (Symbolic_entry* e = g->symbolic_list; e; e = e->next) printf(" %d", e->variable);
        printf("\n");
    }
    for (Symbolic_group* g = pla->symbolic_output; g; g = g->next) {
        printf("# output symbolic: ");
        for (Symbolic_entry* e = g->symbolic_list; e; e = e->next) printf(" %d", e->pos);
        printf("\n");
    }
    fflush(stdout);
}
