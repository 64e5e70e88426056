// Verification of a minimized cover against its original, comparison of
// two PLAs by column names, and the consistency check of one PLA.
#include "logic/espresso/minimize.h"
#include "logic/espresso/settings.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Reports (and returns 1) when some cube of A is not covered by B u D;
// verbose debugging lists every such cube.
int uncovered_cubes(const cube_family* A, const cube_family* B, const cube_family* D, const char* message) {
    int error = 0;
    // The pair list stands for the union of both covers, so a cube of A passes even when it takes
    // cubes of B and D together to cover it.
    cube_pointer_list T = make_pointer_list_pair(B, D);
    FAMILY_FOREACH(A, p) {
        if (!cube_covered_by(T, p)) {
            std::printf("%s\n", message);
            error = 1;
            // Outside verbose debugging the first miss settles the answer; the break still reaches
            // the release of T below.
            if (!esp_settings.verbose_debug) break;
            std::printf("%s\n", cube_chars(p));
        }
    }
    free_pointer_list(T);
    return error;
}
}  // namespace

int verify(const cube_family* F, const cube_family* Fold, const cube_family* Dold) {
    int error = uncovered_cubes(F, Fold, Dold, "some minterm in F is not covered by Fold u Dold");
    // The first test keeps F within the old ON-set and don't-cares; this one keeps every old
    // minterm that is not a don't-care. It runs even after the first has failed, so both messages
    // can appear.
    if (uncovered_cubes(Fold, F, Dold, "some minterm in Fold is not covered by F u Dold")) error = 1;
    std::fflush(stdout);
    return error;
}

// Brings pla1's columns into pla2's order: perm[i] is the pla1 column that carries the i-th
// matched name of pla2. With labels a b c in pla1 and c a in pla2, perm is {2, 0} and b gets no
// place. Names of pla2 that pla1 lacks are skipped.
void PLA_reorder(PLA* pla1, PLA* pla2) {
    int size = cube_layout.size;
    std::vector<int> perm;
    int n1 = pla1->F ? pla1->F->sf_size : size;
    int n2 = pla2->F ? pla2->F->sf_size : size;
    for (int i = 0; i < n2; i++) {
        const char* l2 = pla2->label[i];
        if (!l2) continue;
        for (int j = 0; j < n1; j++) {
            if (pla1->label[j] && std::strcmp(pla1->label[j], l2) == 0) {
                perm.push_back(j);
                break;
            }
        }
    }
    int np = int(perm.size());
    if (pla1->F) pla1->F = family_permute(pla1->F, perm.data(), np);
    if (pla1->R) pla1->R = family_permute(pla1->R, perm.data(), np);
    if (pla1->D) pla1->D = family_permute(pla1->D, perm.data(), np);
    char** labels = label_array_new(size > np ? size : np);
    // The strings move to the new array instead of being copied. The null left behind keeps the
    // next loop from freeing a name still in use, so that loop frees just the names that found no
    // place.
    for (int i = 0; i < np; i++) {
        labels[i] = pla1->label[perm[i]];
        pla1->label[perm[i]] = nullptr;
    }
    for (int j = 0; j < n1; j++)
        if (pla1->label[j]) minimizer_free(pla1->label[j]);
    minimizer_free(pla1->label);
    pla1->label = labels;
}

int PLA_verify(PLA* pla1, PLA* pla2) {
    // The first label stands for the whole array: if it is missing or empty in either PLA, the
    // result is 1, as for a failed comparison.
    if (!pla1->label || !pla1->label[0] || !pla1->label[0][0] || !pla2->label || !pla2->label[0] ||
        !pla2->label[0][0]) {
        std::fprintf(stderr, "Warning: cannot permute columns without names\n");
        return 1;
    }
    PLA_reorder(pla1, pla2);
    // A name of pla2 without a partner leaves pla1 narrower, which is caught here before the
    // covers are compared.
    if (pla1->F->sf_size != pla2->F->sf_size) {
        std::fprintf(stderr, "PLA_verify: PLA's are not the same size\n");
        return 1;
    }
    return verify(pla2->F, pla1->F, pla1->D);
}

// Returns 0 only when the three sets are pairwise disjoint and together fill the space. A failed
// test does not stop the later ones, so one call reports on all four conditions.
int consistency_check(PLA* pla) {
    int error = 0;
    struct check {
        cube_family *a, *b;
        const char *ok, *bad;
    } checks[] = {
        {pla->F, pla->D, "ON-SET and DC-SET are disjoint\n",
         "Some minterm(s) belong to both the ON-SET and DC-SET !\n"},
        {pla->F, pla->R, "ON-SET and OFF-SET are disjoint\n",
         "Some minterm(s) belong to both the ON-SET and OFF-SET !\n"},
        {pla->D, pla->R, "DC-SET and OFF-SET are disjoint\n",
         "Some minterm(s) belong to both the OFF-SET and DC-SET !\n"},
    };
    for (const check& c : checks) {
        cube_family* I = cover_intersect(c.a, c.b);
        if (I->count == 0) {
            std::printf("%s", c.ok);
        } else {
            std::printf("%s", c.bad);
            if (esp_settings.verbose_debug) print_cover_counts(I);
            error = 1;
        }
        std::fflush(stdout);
        family_free(I);
    }
    if (tautology(make_pointer_list_triple(pla->F, pla->D, pla->R))) {
        std::printf("Union of ON-SET, OFF-SET and DC-SET is the universe\n");
    } else {
        cube_family* T = complement(make_pointer_list_triple(pla->F, pla->D, pla->R));
        std::printf("There are minterms left unspecified !\n");
        if (esp_settings.verbose_debug) print_cover_counts(T);
        error = 1;
        family_free(T);
    }
    std::fflush(stdout);
    return error;
}
