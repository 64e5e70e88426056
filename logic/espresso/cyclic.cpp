// Structure of a cover: connected components, the Euler-Poincare
// characteristic, and the cyclic core (the primes that are neither
// essential nor totally redundant).
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Prime-class listings are on for the whole run.
const int listing_switch = 1;

std::ofstream cyclic_file, cyclic_pi_file;
// True while cyclic_core() runs with a named listing; at other times test_totally_redundant()
// prints to standard output.
bool cyclic_open = false;

std::ostream& listing_stream() { return cyclic_open && cyclic_file.is_open() ? cyclic_file : std::cout; }

// Closes first because opening an already open stream fails. A file that can't be opened is
// reported without stopping the run: listing_stream() then falls back to standard output.
void open_listing(std::ofstream& f, const std::string& name) {
    if (f.is_open()) f.close();
    f.open(name);
    if (!f) std::fprintf(stderr, "(espresso): Unable to open %s\n", name.c_str());
}

bool to_stdout(const char* name) { return !name || std::string(name) == "(stdin)"; }

// T[0] holds a cube, T[1] the end pointer, and the listed cubes start at T[2], closed by a null.
// Room for n cubes thus takes n + 3 slots, and an empty list ends at T + 3, one past its null.
cube_pointer_list new_list(int n) {
    cube_pointer_list T = minimizer_new_array<set>(size_t(n) + 3);
    T[0] = cube_new();
    T[2] = nullptr;
    T[1] = reinterpret_cast<set>(T + 3);
    return T;
}

// Stores the pointer itself, so lists share their cubes. Capacity isn't checked: the caller must
// not push more than the n given to new_list(). On an empty list, p lands in T[2], the null moves
// to T[3] and the end becomes T + 4.
void list_push(cube_pointer_list T, set p) {
    set* end = pointer_list_end(T) - 1;  // the terminating null
    *end = p;
    end[1] = nullptr;
    T[1] = reinterpret_cast<set>(end + 2);
}

void write_component(std::ostream& out, int number, cube_pointer_list T) {
    write_layout_header(out);
    out << "# Component " << number << "\n";
    for (set* pp = pointer_list_first(T); *pp; pp++) out << cube_chars(*pp) << "\n";
    out << ".e\n";
    out.flush();
}

}  // namespace

// Splits off the component that contains the first cube: *A gets it, *B the rest, and the result
// is the size of *B. Zero means there was nothing to split, and both lists stay null. Otherwise
// the caller frees both lists. The COVERED flags of the cubes are overwritten.
int cubelist_cc_partition(cube_pointer_list T, cube_pointer_list* A, cube_pointer_list* B, int trace) {
    int n = pointer_list_count(T);
    *A = *B = nullptr;
    if (n == 0) {
        std::printf("ERROR: cubelist_cc_partition: numcube = 0");
        return 0;
    }
    set* first = pointer_list_first(T);
    for (set* pp = first; *pp; pp++) set_clear_flag(*pp, COVERED);
    set_add_flag(first[0], COVERED);
    int d = 1;
    // Passes repeat until nothing is added: a single pass misses a cube that
    // meets the component only through cubes marked after it was passed.
    for (int before = 0; before != d;) {
        before = d;
        // Say a meets c, c meets b and b meets e, in list order a, b, c, e. Pass 1 marks c, then
        // b, whose turn is over, so e waits for pass 2; pass 3 adds nothing and ends the loop.
        for (set* s = first; *s; s++) {
            if (!set_has_flag(*s, COVERED)) continue;
            for (set* pp = first; *pp; pp++) {
                if (set_has_flag(*pp, COVERED)) continue;
                if (cube_distance_zero(*s, *pp)) {
                    set_add_flag(*pp, COVERED);
                    d++;
                }
            }
        }
    }
    if (trace) std::printf("COMPONENT_REDUCTION: split into %d %d\n", d, n - d);
    if (d == n) return 0;
    *A = new_list(d);
    *B = new_list(n - d);
    for (set* pp = first; *pp; pp++) list_push(set_has_flag(*pp, COVERED) ? *A : *B, *pp);
    return n - d;
}

int connected_comp(cube_family* F, cube_family* D) {
    int number = 1;
    cube_pointer_list T = make_pointer_list(F);
    if (pointer_list_count(T) == 0) {
        free_pointer_list(T);
        return 1;
    }
    const char* name = listing_base_name();
    std::ofstream file;
    auto open_component = [&]() -> std::ostream& {
        if (to_stdout(name)) return std::cout;
        std::string fn = std::string(name) + "." + std::to_string(number);
        if (file.is_open()) file.close();
        file.open(fn);
        if (!file) {
            std::fprintf(stderr, "(espresso): Unable to open %s\n", fn.c_str());
            return std::cout;
        }
        return file;
    };
    std::ostream* out = &open_component();
    for (;;) {
        cube_pointer_list A, B;
        if (!cubelist_cc_partition(T, &A, &B, 1)) break;
        write_component(*out, number, A);
        number++;
        if (file.is_open()) file.close();
        // Frees the list arrays while B still points at the same cubes, which must outlive them.
        free_pointer_list(T);
        free_pointer_list(A);
        T = B;
        out = &open_component();
    }
    if (pointer_list_count(T) > 0)
        write_component(*out, number, T);
    else
        std::printf("\nERROR: connected_comp: no cubes in F1");
    if (file.is_open()) file.close();
    free_pointer_list(T);
    return number;
}

// Works by inclusion and exclusion: the values of both halves minus that of their intersection.
// Two overlapping cubes give 1 + 1 - 1 = 1, two disjoint ones 1 + 1 - 0 = 2. depth, if given, is
// raised on entry and lowered on exit, so it ends where it started.
int euler_poincare(const cube_family* F, int* depth) {
    if (F->count <= 1) return F->count;
    if (depth) (*depth)++;
    int h = F->count / 2;
    cube_family *P = family_new(h, F->sf_size), *Q = family_new(F->count - h, F->sf_size);
    for (int i = 0; i < F->count; i++) family_add_set(i < h ? P : Q, family_set(F, i));
    cube_family* S = cover_intersect(P, Q);
    int r = euler_poincare(P, depth) + euler_poincare(Q, depth) - euler_poincare(S, depth);
    family_free(P);
    family_free(Q);
    family_free(S);
    if (depth) (*depth)--;
    return r;
}

// Sorts the primes of T by two flags. REL_ESSENTIAL alone marks an essential prime, ACTIVE alone a
// partially redundant one, and neither a totally redundant one. cyclic_core() relies on ACTIVE to
// choose the survivors.
void test_totally_redundant(cube_pointer_list T, cube_pointer_list Dl) {
    const bool trace = esp_settings.debug & DBG_IRRED1;
    cube_pointer_list L = join_pointer_lists(T, Dl);
    int zr = 0, ze = 0, zrt = 0, n = pointer_list_count(T);
    for (set* pp = pointer_list_first(T); *pp; pp++) {
        set c = *pp;
        if (cube_covered_by(L, c)) {
            set_add_flag(c, ACTIVE);
            set_clear_flag(c, REL_ESSENTIAL);
            zr++;
        } else {
            set_clear_flag(c, ACTIVE);
            set_add_flag(c, REL_ESSENTIAL);
            ze++;
        }
        if (trace)
            std::printf("test_redundant: zr=%d ze=%d tested=%d time=%s\n", zr, ze, zr + ze, Time_text(Clock_ms()));
    }
    // Must follow the complete first loop, since the relatively essential cubes are not known
    // before it ends. L is reused here for the second test.
    collect_relatively_essential(T, Dl, L);
    for (set* pp = pointer_list_first(T); *pp; pp++) {
        set c = *pp;
        if (!set_has_flag(c, ACTIVE)) continue;
        if (cube_covered_by(L, c)) {
            set_clear_flag(c, ACTIVE);
            zrt++;
        }
        if (trace) std::printf("test_totally_redundant: zr=%d zrt=%d time=%s\n", zr, zrt, Time_text(Clock_ms()));
    }
    if (listing_switch) {
        std::ostream& out = listing_stream();
        write_layout_header(out);
        out << "# Essential primes are\n";
        for (set* pp = pointer_list_first(T); *pp; pp++)
            if (set_has_flag(*pp, REL_ESSENTIAL)) out << cube_chars(*pp) << "\n";
        out << "# Totally redundant primes are\n";
        for (set* pp = pointer_list_first(T); *pp; pp++)
            if (!set_has_flag(*pp, REL_ESSENTIAL) && !set_has_flag(*pp, ACTIVE)) out << cube_chars(*pp) << "\n";
        out << "# Partially redundant primes are\n";
        for (set* pp = pointer_list_first(T); *pp; pp++)
            if (set_has_flag(*pp, ACTIVE) && !set_has_flag(*pp, REL_ESSENTIAL)) out << cube_chars(*pp) << "\n";
        out.flush();
        // Later passes append to the same listing; it is closed by cyclic_core.
    }
    free_pointer_list(L);
    if (esp_settings.debug & DBG_IRRED)
        std::printf("# IRRED: F=%d, E=%d, R=%d, Rt=%d, Rp=%d, Rc=%d, Final=%d, Bound=%d\n", n, ze, zr, zrt, zr - zrt, 0,
                    ze, ze);
}

// Repeats the classification on the surviving primes until a pass removes none, for example 12, 7,
// 7. The passed F is replaced on the way, so callers must go on with the result.
cube_family* cyclic_core(cube_family* F, cube_family* D) {
    const char* name = listing_base_name();
    if (listing_switch && !to_stdout(name)) {
        open_listing(cyclic_file, std::string(name) + ".cyclic");
        open_listing(cyclic_pi_file, std::string(name) + ".cyclic_pi");
        cyclic_open = true;
    }
    for (;;) {
        int n = F->count;
        cube_pointer_list T = make_pointer_list(F), Dl = make_pointer_list(D);
        test_totally_redundant(T, Dl);
        free_pointer_list(T);
        free_pointer_list(Dl);
        // test_totally_redundant() changes ACTIVE through the cube pointers and leaves this count
        // alone, so it is recounted before the drop.
        F->active_sets = 0;
        FAMILY_FOREACH(F, p) if (set_has_flag(p, ACTIVE)) F->active_sets++;
        F = family_drop_inactive(F);
        std::printf("# Rp_level = %d  F->count = %d \n", n, F->count);
        if (F->count >= n) break;
    }
    if (cyclic_file.is_open()) cyclic_file.close();
    if (cyclic_pi_file.is_open()) cyclic_pi_file.close();
    cyclic_open = false;
    return family_drop_inactive(F);
}
