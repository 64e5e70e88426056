// The minimizer's entry: options, subcommands, statistics and the
// failure exit of a call.
#include "logic/espresso/espresso.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logic/espresso/cofactor.h"
#include "logic/espresso/commands.h"
#include "logic/espresso/contain.h"
#include "logic/espresso/minimize.h"
#include "logic/espresso/options.h"
#include "logic/espresso/settings.h"
#include "logic/espresso/streams.h"

// One slot per timing category, indexed by the category passed to totals(), which adds time and
// calls. Print_statistics() reads the slots and Espresso_fresh_start() zeroes them;
// set_statistics_names() fills in names without touching the counts.
Time_category esp_statistics[16];

namespace {

const char* const BANNER = "espresso Version #2.3, Release date 01/31/88";

// The key selects the case in run_subcommand(). num_plas limits the operands and decides whether a
// second PLA is read; the two needs_ fields tell Read_input_pla() which extra sets to request.
struct Subcommand {
    const char* name;
    int key;
    int num_plas;
    int needs_offset;
    int needs_dcset;
};

// These values are what the subcommand setting stores. They are not positions in the table below:
// KEY_CHECK is 2, while "check" sits at index 13.
enum Key {
    KEY_ESPRESSO = 0,
    KEY_PLAVERIFY = 1,
    KEY_CHECK = 2,
    KEY_CONTAIN = 3,
    KEY_D1MERGE = 4,
    KEY_DISJOINT = 5,
    KEY_DSHARP = 6,
    KEY_ECHO = 7,
    KEY_ESSEN = 8,
    KEY_EXACT = 9,
    KEY_EXPAND = 10,
    KEY_GASP = 11,
    KEY_INTERSECT = 12,
    KEY_IRRED = 13,
    KEY_LEXSORT = 14,
    KEY_MAKE_SPARSE = 15,
    KEY_MAP = 16,
    KEY_MAPDC = 17,
    KEY_EULER = 18,
    KEY_CYCLIC = 19,
    KEY_MINTERMS = 20,
    KEY_OPO = 21,
    KEY_OPOALL = 22,
    KEY_PAIR = 23,
    KEY_PAIRALL = 24,
    KEY_PRIMES = 25,
    KEY_QM = 26,
    KEY_REDUCE = 27,
    KEY_SHARP = 28,
    KEY_SIMPLIFY = 29,
    KEY_SO = 30,
    KEY_SO_BOTH = 31,
    KEY_STATS = 32,
    KEY_SUPER_GASP = 33,
    KEY_TAUT = 34,
    KEY_TEST = 35,
    KEY_EQUIV = 36,
    KEY_UNION = 37,
    KEY_VERIFY = 38,
    KEY_MANY = 39,
    KEY_SEPARATE = 40,
    KEY_XOR = 41,
    KEY_D1MERGE_IN = 42,
    KEY_FSM = 43,
};

// Order matters here. The first row is the fallback for an unknown key, and of two rows with the
// same key the first supplies the name, so "so" is traced as "single_output". The usage text lists
// the names in this order too.
const Subcommand subcommands[] = {
    {"ESPRESSO", KEY_ESPRESSO, 1, 1, 1},
    {"many", KEY_MANY, 1, 1, 1},
    {"exact", KEY_EXACT, 1, 1, 1},
    {"qm", KEY_QM, 1, 1, 1},
    {"single_output", KEY_SO, 1, 1, 1},
    {"so", KEY_SO, 1, 1, 1},
    {"so_both", KEY_SO_BOTH, 1, 1, 1},
    {"simplify", KEY_SIMPLIFY, 1, 0, 0},
    {"echo", KEY_ECHO, 1, 0, 0},
    {"opo", KEY_OPO, 1, 1, 1},
    {"opoall", KEY_OPOALL, 1, 1, 1},
    {"pair", KEY_PAIR, 1, 1, 1},
    {"pairall", KEY_PAIRALL, 1, 1, 1},
    {"check", KEY_CHECK, 1, 1, 1},
    {"stats", KEY_STATS, 1, 0, 0},
    {"verify", KEY_VERIFY, 2, 0, 1},
    {"PLAverify", KEY_PLAVERIFY, 2, 0, 1},
    {"equiv", KEY_EQUIV, 1, 1, 1},
    {"map", KEY_MAP, 1, 0, 0},
    {"mapdc", KEY_MAPDC, 1, 0, 0},
    {"fsm", KEY_FSM, 1, 0, 1},
    {"contain", KEY_CONTAIN, 1, 0, 0},
    {"d1merge", KEY_D1MERGE, 1, 0, 0},
    {"d1merge_in", KEY_D1MERGE_IN, 1, 0, 0},
    {"disjoint", KEY_DISJOINT, 1, 1, 0},
    {"dsharp", KEY_DSHARP, 2, 0, 0},
    {"intersect", KEY_INTERSECT, 2, 0, 0},
    {"minterms", KEY_MINTERMS, 1, 0, 0},
    {"primes", KEY_PRIMES, 1, 0, 1},
    {"separate", KEY_SEPARATE, 1, 1, 1},
    {"sharp", KEY_SHARP, 2, 0, 0},
    {"union", KEY_UNION, 2, 0, 0},
    {"xor", KEY_XOR, 2, 1, 1},
    {"euler", KEY_EULER, 1, 0, 0},
    {"cyclic", KEY_CYCLIC, 1, 0, 0},
    {"essen", KEY_ESSEN, 1, 0, 1},
    {"expand", KEY_EXPAND, 1, 1, 0},
    {"gasp", KEY_GASP, 1, 1, 1},
    {"irred", KEY_IRRED, 1, 0, 1},
    {"make_sparse", KEY_MAKE_SPARSE, 1, 1, 1},
    {"reduce", KEY_REDUCE, 1, 0, 1},
    {"taut", KEY_TAUT, 1, 0, 0},
    {"super_gasp", KEY_SUPER_GASP, 1, 1, 1},
    {"lexsort", KEY_LEXSORT, 1, 0, 0},
    {"test", KEY_TEST, 1, 1, 1},
};
constexpr int SUBCOMMAND_COUNT = int(sizeof subcommands / sizeof subcommands[0]);

// The match is exact and case-sensitive: "ESPRESSO" is found, "espresso" is not.
const Subcommand* find_subcommand(const char* name) {
    if (!name) return nullptr;
    for (auto& s : subcommands)
        if (strcmp(s.name, name) == 0) return &s;
    return nullptr;
}
// Falls back to the first row instead of null, so callers use the result without a check.
const Subcommand* subcommand_of_key(int key) {
    for (auto& s : subcommands)
        if (s.key == key) return &s;
    return &subcommands[0];
}

struct Named_value {
    const char* name;
    int value;
};
// The values are bit sets that add up: "-fd" is 1 + 2 = 3, and "-fdc" is 256 + 3 = 259. Names keep
// their dash, which find_output_type() skips.
const Named_value output_types[] = {
    {"-f", 1},        {"-r", 4},    {"-d", 2},        {"-fd", 3},     {"-fr", 5},     {"-dr", 6},      {"-fdr", 7},
    {"-fc", 257},     {"-rc", 260}, {"-dc", 258},     {"-fdc", 259},  {"-frc", 261},  {"-drc", 262},   {"-fdrc", 263},
    {"-pleasure", 8}, {"-eqn", 16}, {"-eqntott", 16}, {"-kiss", 128}, {"-cons", 256}, {"-scons", 512},
};
// Masks that -v merges into the debug setting. A name ending in 1 includes its plain form:
// "expand1" is 12, the 4 of "expand" plus another bit.
const Named_value debug_types[] = {
    {"", 10614},       {"compl", 1},   {"essen", 2},     {"expand", 4},    {"expand1", 12},   {"irred", 32},
    {"irred1", 16416}, {"reduce", 64}, {"reduce1", 192}, {"mincov", 2048}, {"mincov1", 6144}, {"sparse", 256},
    {"sharp", 8192},   {"taut", 512},  {"gasp", 16},     {"exact", 1024},
};
// Runs parallel to targets and values in apply_espresso_option(). A new name needs an entry at the
// same position in both, and a higher loop bound there.
const char* const espresso_option_names[] = {"eat",     "eatdots", "fast", "kiss",   "ness",  "nirr",
                                             "nunwrap", "onset",   "pos",  "random", "strong"};

// Leaves *type untouched when the name is unknown, so an earlier choice survives a failed lookup.
bool find_output_type(const char* name, int* type) {
    if (!name) return false;
    for (auto& t : output_types)
        if (strcmp(t.name + 1, name) == 0) {
            *type = t.value;
            return true;
        }
    return false;
}

// Position ties a name to its setting and value: "fast" is entry 2 and sets single_expand_flag to
// 1, while "ness" is entry 4 and sets remove_essential_flag to 0. False means the name is unknown
// and nothing changed.
bool apply_espresso_option(const char* name) {
    if (!name) return false;
    Espresso_settings& s = esp_settings;
    int* targets[] = {
        &s.echo_comment_lines,     &s.echo_unknown_keywords, &s.single_expand_flag,   &s.kiss, &s.remove_essential_flag,
        &s.force_irredundant_flag, &s.unwrap_onset_flag,     &s.recompute_onset_flag, &s.pos,  &s.random_order_flag,
        &s.super_gasp_flag};
    const int values[] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 11; i++)
        if (strcmp(espresso_option_names[i], name) == 0) {
            *targets[i] = values[i];
            return true;
        }
    return false;
}

// The position of a name must agree with the category constants, because totals() and
// Print_statistics() look it up by index. Padding to equal width keeps the printed columns
// aligned.
void set_statistics_names() {
    static const char* const names[16] = {"READ       ", "COMPL      ", "",
                                          "ESSEN      ", "EXPAND     ", "IRRED      ",
                                          "REDUCE     ", "EXPAND_GASP", "IRRED_GASP ",
                                          "REDUCE_GASP", "PRIMES     ", "MINCOV     ",
                                          "MV_REDUCE  ", "RAISE_IN   ", "VERIFY     ",
                                          "WRITE      "};
    for (int i = 0; i < 16; i++) esp_statistics[i].name = names[i];
}

// Flushing standard output first keeps the message behind earlier output when both streams share a
// terminal. The format may use up to two strings; callers with one pass "" for the other.
void err_printf(const char* fmt, const char* a, const char* b) {
    fflush(stdout);
    fprintf(stderr, fmt, a, b);
    fflush(stderr);
}

// Runs one step and books its time and the cost of the resulting cover.
template <class Step>
void timed(int category, cube_family*& F, Step step) {
    int64_t start = Clock_ms();
    step();
    cost_record cost;
    // F is a reference, so a step that assigns a new cover is costed on that cover and not on the
    // one it started from.
    totals(start, category, F, &cost);
}

// The subcommand's action; returns a status for the subcommands that end
// the call at once, -2 otherwise.  Sets *verify_failed after a failed check.
int run_subcommand(int key, PLA* P, PLA* P2, bool* verify_failed) {
    Espresso_settings& s = esp_settings;
    Cube_layout& L = cube_layout;
    // An alias of P->F: assigning to F below replaces the cover that run_call() later traces and
    // writes.
    cube_family*& F = P->F;
    cost_record cost;
    switch (key) {
        case KEY_ESPRESSO:
        case KEY_EXACT:
        case KEY_QM: {
            // The copy is taken before minimizing, since F is overwritten by the result and
            // verify() needs the cover as it was read.
            cube_family* Fold = family_save(F);
            if (key == KEY_ESPRESSO)
                F = espresso(F, P->D, P->R);
            else
                F = exact_minimize(F, P->D, P->R, key == KEY_EXACT ? 1 : 0);
            int failed = 0;
            timed(VERIFY_TIME, F, [&] { failed = verify(F, Fold, P->D); });
            // The unminimized cover is put back and printing is turned off, so a wrong result
            // isn't written. run_call() ends the call with a fatal error once statistics and trace
            // are out.
            if (failed) {
                s.print_solution = 0;
                F = Fold;
                consistency_check(P);
                *verify_failed = true;
            }
            break;
        }
        case KEY_MANY:
            break;
        case KEY_SO:
            // A strategy other than 0 or 1 falls back to 0.
            if (s.strategy < 0 || s.strategy > 1) s.strategy = 0;
            so_espresso(P, s.strategy);
            break;
        case KEY_SO_BOTH:
            if (s.strategy < 0 || s.strategy > 1) s.strategy = 0;
            so_both_minimize(P, s.strategy);
            break;
        case KEY_SIMPLIFY: {
            int64_t start = Clock_ms();
            F = simplify(make_pointer_list(F));
            if (s.trace) trace_step(F, "SIMPLIFY  ", Clock_ms() - start);
            break;
        }
        // Nothing to do: Read_input_pla() has already chosen the sets by output type, and
        // run_call() writes them.
        case KEY_ECHO:
            break;
        case KEY_OPO:
            assign_phases(P, s.strategy);
            break;
        case KEY_OPOALL: {
            // Counts the parts of the output variable, or 0 without one. With 4 outputs, -r1-9
            // gives first 1 and last 3; without -r the range is 0 to 3.
            int outputs = L.output >= 0 ? L.part_last[L.output] - L.part_first[L.output] + 1 : 0;
            // A range reaching past the outputs is cut to them.
            int first = s.first < 0 ? 0 : s.first, last = s.last < 0 || s.last > outputs - 1 ? outputs - 1 : s.last;
            opoall(P, first, last, s.strategy);
            break;
        }
        case KEY_PAIR:
            optimal_pairing(P, s.strategy);
            break;
        case KEY_PAIRALL:
            pair_all_variables(P, s.strategy);
            break;
        case KEY_CHECK:
            consistency_check(P);
            s.print_solution = 0;
            break;
        case KEY_STATS:
            if (!s.summary) PLA_describe(P);
            s.print_solution = 0;
            break;
        case KEY_VERIFY:
        case KEY_PLAVERIFY: {
            // These two comparisons are the cases that return a real status. run_call() then
            // leaves at once, so no statistics, trace or solution follow.
            int failed = key == KEY_VERIFY ? verify(P2->F, P->F, P->D) : PLA_verify(P, P2);
            fflush(stdout);
            printf(failed ? "PLA comparison failed; the PLA's are not equivalent\n" : "PLA's compared equal\n");
            fflush(stdout);
            return failed ? 1 : 0;
        }
        case KEY_EQUIV:
            equivalent_outputs(P);
            s.print_solution = 0;
            break;
        case KEY_MAP:
            map(F);
            s.print_solution = 0;
            break;
        case KEY_MAPDC:
            map_dont_care_set(P);
            // Overrides a type chosen with -o, so that the don't-care set is written along with
            // the cover.
            s.output_type = FD_TYPE;
            break;
        case KEY_FSM:
            disassemble_pla(P, s.summary);
            s.print_solution = 0;
            break;
        case KEY_CONTAIN:
            F = family_drop_contained(F);
            break;
        case KEY_D1MERGE:
        case KEY_D1MERGE_IN: {
            // With 5 variables of which 4 are binary, d1merge covers 0 to 4 and d1merge_in 0 to 3.
            // The -r range applies to d1merge alone, and the limits below cut it to existing
            // variables. The merges chain: each one works on the cover left by the one before.
            int first = 0, last = key == KEY_D1MERGE ? L.num_vars - 1 : L.num_binary_vars - 1;
            if (key == KEY_D1MERGE) {
                if (s.first >= 0) first = s.first;
                if (s.last >= 0) last = s.last;
            }
            if (first < 0) first = 0;
            if (last > L.num_vars - 1) last = L.num_vars - 1;
            for (int v = first; v <= last; v++) F = d1merge(F, v);
            break;
        }
        case KEY_DISJOINT:
            F = make_cover_disjoint(F);
            break;
        case KEY_DSHARP:
            F = cover_disjoint_sharp(F, P2->F);
            break;
        case KEY_INTERSECT:
            F = cover_intersect(F, P2->F);
            break;
        case KEY_MINTERMS: {
            // A range reaching past the variables is cut to them.
            int first = s.first < 0 ? 0 : s.first;
            int last = s.last < 0 || s.last > L.num_vars - 1 ? L.num_vars - 1 : s.last;
            // Overlapping cubes unravel into some of the same pieces, so duplicates are removed
            // afterwards.
            F = family_drop_duplicates(unravel_part_range(F, first, last));
            break;
        }
        case KEY_PRIMES: {
            int64_t start = Clock_ms();
            // The don't-care cubes join the list, so primes may extend into the don't-care set.
            F = primes_by_consensus(make_pointer_list_pair(F, P->D));
            if (s.trace) trace_step(F, "PRIMES     ", Clock_ms() - start);
            break;
        }
        case KEY_SEPARATE:
            // Rebuilds F as whatever lies in neither D nor R, which is why the table requests both
            // sets for this subcommand.
            F = complement(make_pointer_list_pair(P->D, P->R));
            break;
        case KEY_SHARP:
            F = cover_sharp(F, P2->F);
            break;
        case KEY_UNION:
            F = family_union(F, P2->F);
            // The family now belongs to the union, so P2 must not lead to it any more.
            P2->F = nullptr;
            break;
        case KEY_XOR:
            // Takes the points in F but not in the second cover, plus the reverse. Each half
            // intersects one cover with the OFF-set of the other, so both PLAs must have been read
            // with their OFF-sets.
            F = family_drop_contained(sf_join(cover_intersect(F, P2->R), cover_intersect(P2->F, P->R)));
            break;
        case KEY_EULER: {
            int depth = 0;
            printf("\n Euler-Poincaire Characteristic:Method 2 = %d\n\n\n", euler_poincare(F, &depth));
            break;
        }
        case KEY_CYCLIC: {
            int depth = 0;
            // Must come first: the components written by connected_comp() are those of the reduced
            // cover, not of the input.
            F = cyclic_core(F, P->D);
            euler_poincare(F, &depth);
            connected_comp(F, P->D);
            break;
        }
        case KEY_ESSEN: {
            // Gives all cubes the same starting marks, so a flag left from before can't tell them
            // apart.
            FAMILY_FOREACH(F, p) {
                set_add_flag(p, REL_ESSENTIAL);
                set_clear_flag(p, NONESSENTIAL);
            }
            cube_family* E = nullptr;
            // Both covers go by address because essential() may change them. The essential cubes
            // it returns are freed, so what gets written is the F it leaves behind.
            timed(ESSEN_TIME, F, [&] { E = essential(&F, &P->D); });
            if (E) family_free(E);
            break;
        }
        case KEY_EXPAND:
            timed(EXPAND_TIME, F, [&] { F = expand(F, P->R, 0); });
            break;
        case KEY_GASP:
            // The gasp step takes the current cost by pointer, so it has to be filled in
            // beforehand.
            cost_of_cover(F, &cost);
            F = last_gasp_pass(F, P->D, P->R, &cost);
            break;
        case KEY_IRRED:
            timed(IRRED_TIME, F, [&] { F = irredundant(F, P->D); });
            break;
        case KEY_MAKE_SPARSE:
            F = make_sparse(F, P->D, P->R);
            break;
        case KEY_REDUCE:
            timed(REDUCE_TIME, F, [&] { F = reduce(F, P->D); });
            break;
        case KEY_TAUT:
            printf("ON-set is%sa tautology\n", tautology(make_pointer_list(F)) ? " " : " not ");
            fflush(stdout);
            s.print_solution = 0;
            break;
        case KEY_SUPER_GASP:
            cost_of_cover(F, &cost);
            F = super_gasp(F, P->D, P->R, &cost);
            break;
        case KEY_LEXSORT:
            F = lexical_sort(F);
            break;
        case KEY_TEST: {
            // T serves as the OFF-set for F: F becomes the complement of D and R, then is expanded
            // against T and made irredundant with an empty don't-care set. D follows against the
            // new F plus R, so the order of these steps matters.
            cube_family* T = sf_join(P->D, P->R);
            timed(COMPL_TIME, F, [&] { F = complement(make_pointer_list(T)); });
            timed(EXPAND_TIME, F, [&] { F = expand(F, T, 0); });
            timed(IRRED_TIME, F, [&] { F = irredundant(F, family_new(0, L.size)); });
            timed(EXPAND_TIME, P->D, [&] { P->D = expand(P->D, sf_join(F, P->R), 0); });
            timed(IRRED_TIME, P->D, [&] { P->D = irredundant(P->D, family_new(0, L.size)); });
            break;
        }
    }
    return -2;
}

// The body of a call; minimizer_abort leaves it through an exception.
int run_call(int argc, char** argv, std::istream& in, std::ostream& out, int64_t start) {
    Espresso_settings& s = esp_settings;
    // Has to precede the option handling, because Espresso_backward_compatibility() already writes
    // into the settings.
    reset_settings();
    set_statistics_names();
    // Word options must be gone before the letter scan, which would split them: "-strong" would
    // read as -s, -t and -r with the range "ong", and be refused.
    Espresso_backward_compatibility(&argc, argv, &s.subcommand, &s.output_type);

    int c;
    // A colon marks a letter that takes an argument, as in getopt: D, S, e, o, r and v do, while
    // d, s, t and x don't.
    while ((c = Espresso_getopt(argc, argv, "D:S:de:o:r:stv:x")) != -1) {
        const char* arg = esp_getopt.optarg;
        switch (c) {
            case 'D': {
                const Subcommand* sc = find_subcommand(arg);
                if (!sc) {
                    err_printf("%s: bad subcommand \"%s\"\n", argv[0], arg ? arg : "");
                    return 1;
                }
                s.subcommand = sc->key;
                break;
            }
            case 'S':
                s.strategy = arg ? atoi(arg) : 0;
                break;
            case 'd':
                // Assigns where -v adds bits, so order counts: "-d -v taut" gives 10614 + 512 =
                // 11126, but "-v taut -d" ends at 10614.
                s.debug = 10614;
                s.trace = s.summary = 1;
                break;
            case 's':
                s.summary = 1;
                break;
            case 'e':
                if (!apply_espresso_option(arg)) {
                    err_printf("%s: bad espresso option \"%s\"\n", argv[0], arg ? arg : "");
                    return 1;
                }
                break;
            case 'o':
                if (!find_output_type(arg, &s.output_type)) {
                    err_printf("%s: bad output type \"%s\"\n", argv[0], arg ? arg : "");
                    return 1;
                }
                break;
            case 'r':
                // Both numbers are required: "2-5" sets first 2 and last 5, while a lone "3"
                // converts one value and is refused.
                if (!arg || sscanf(arg, "%d-%d", &s.first, &s.last) != 2) {
                    err_printf("%s: bad output range \"%s\"\n", argv[0], arg ? arg : "");
                    return 1;
                }
                break;
            case 't':
                s.trace = 1;
                break;
            case 'x':
                s.print_solution = 0;
                break;
            case 'v': {
                s.verbose_debug = 1;
                bool found = false;
                for (auto& d : debug_types)
                    if (arg && strcmp(d.name, arg) == 0) {
                        // Adds to the mask, so several -v options combine.
                        s.debug |= d.value;
                        found = true;
                        break;
                    }
                if (!found) {
                    err_printf("%s: bad debug type \"%s\"\n", argv[0], arg ? arg : "");
                    return 1;
                }
                break;
            }
            default:
                Print_usage(argv[0]);
                return 1;
        }
    }

    if (s.summary || s.trace) {
        // The leading # makes these lines comments in PLA text, so they may share a stream with
        // the solution. Options that the compatibility step removed from argv don't appear.
        printf("#");
        for (int i = 0; i < argc; i++) printf(" %s", argv[i]);
        printf("\n# %s\n", BANNER);
        fflush(stdout);
    }

    const Subcommand* sc = subcommand_of_key(s.subcommand);
    // An index of 0 would point at the program name, so operands start at 1 at the earliest.
    int index = esp_getopt.index == 0 ? 1 : esp_getopt.index;
    PLA *P = nullptr, *P2 = nullptr;
    // Operands beyond num_plas are refused before anything is read. Fewer are accepted, as the PLA
    // text comes from the stream and not from the named operands.
    if (argc - index > sc->num_plas) minimizer_fatal("trailing arguments on command line");
    Read_input_pla(&index, argv, s.subcommand, &P, s.output_type, in);
    // Reads on from the same stream, so the second PLA's text must follow the first.
    if (sc->num_plas == 2) Read_input_pla(&index, argv, s.subcommand, &P2, s.output_type, in);
    if (index < argc) minimizer_fatal("trailing arguments on command line");

    if (s.summary || s.trace) {
        PLA_describe(P);
        if (P2) PLA_describe(P2);
    }

    bool verify_failed = false;
    int status = run_subcommand(s.subcommand, P, P2, &verify_failed);
    if (status != -2) return status;

    // Runs before the solution is written, so the time of this call's write isn't in the table.
    if (s.trace) Print_statistics();
    if (s.summary || s.trace) trace_step(P->F, sc->name, Clock_ms() - start);
    if (s.print_solution) {
        int64_t t = Clock_ms();
        write_pla(out, P, s.output_type);
        totals(t, WRITE_TIME, P->F, nullptr);
    }
    // Raised last, so that statistics and trace still reach the user.
    if (verify_failed) minimizer_fatal("cover verification failed");
    return 0;
}

}  // namespace

// Wraps the list at column 76. col tracks the width used so far, starting from the 16-column
// indent: "ESPRESSO" brings it to 24, and ", many" to 30. A name that would reach column 76 starts
// a new indented line.
void Print_subcommand_names() {
    int col = 16;
    printf("%16s", "");
    for (int i = 0; i < SUBCOMMAND_COUNT; i++) {
        int len = int(strlen(subcommands[i].name));
        if (i > 0) {
            if (col + 2 + len >= 76) {
                printf(",\n%16s", "");
                col = 16;
            } else {
                printf(", ");
                col += 2;
            }
        }
        printf("%s", subcommands[i].name);
        col += len;
    }
}

void Print_usage(const char*) {
    printf("%s\n\n", BANNER);
    printf("SYNOPSIS: espresso [options] [file]\n\n");
    printf("  -d        Enable debugging\n");
    printf("  -e[opt]   Select espresso option:\n");
    printf("                fast, ness, nirr, nunwrap, onset, pos, strong,\n");
    printf("                eat, eatdots, kiss, random\n");
    printf("  -o[type]  Select output format:\n");
    printf("                f, fd, fr, fdr, pleasure, eqntott, kiss, cons\n");
    printf("  -rn-m     Select range for subcommands:\n");
    printf("                d1merge: first and last variables (0 ... m-1)\n");
    printf("                minterms: first and last variables (0 ... m-1)\n");
    printf("                opoall: first and last outputs (0 ... m-1)\n");
    printf("  -s        Provide short execution summary\n");
    printf("  -t        Provide longer execution trace\n");
    printf("  -x        Suppress printing of solution\n");
    printf("  -v[type]  Verbose debugging detail (-v '' for all)\n");
    printf("  -D[cmd]   Execute subcommand 'cmd':\n");
    // Comes from the table, so a new subcommand shows up by itself; the option, format and
    // strategy texts around it are literals to be updated by hand.
    Print_subcommand_names();
    printf("\n");
    printf("  -Sn       Select strategy for subcommands:\n");
    printf("                opo: bit2=exact bit1=repeated bit0=skip sparse\n");
    printf("                opoall: 0=minimize, 1=exact\n");
    printf("                pair: 0=algebraic, 1=strongd, 2=espresso, 3=exact\n");
    printf("                pairall: 0=minimize, 1=exact, 2=opo\n");
    printf("                so_espresso: 0=minimize, 1=exact\n");
    printf("                so_both: 0=minimize, 1=exact\n");
    fflush(stdout);
}

// Handles the old word options by editing argc and argv in place, so the caller must pass an array
// it may change. Bad keywords end the call with status 1. Both value loops stop one short of the
// end, so argv[i + 1] is a real argument.
void Espresso_backward_compatibility(int* argc, char** argv, int* subcommand, int* output_type) {
    for (int i = 1; i < *argc - 1; i++) {
        if (strcmp(argv[i], "-do") != 0) continue;
        const Subcommand* sc = find_subcommand(argv[i + 1]);
        if (!sc) {
            err_printf("espresso: bad keyword \"%s\" following -do\n", argv[i + 1], "");
            minimizer_abort(1);
        }
        *subcommand = sc->key;
        // The first deletion moves the value into slot i, so the second one at the same index
        // removes it.
        Delete_argument(argc, argv, i);
        Delete_argument(argc, argv, i);
        break;
    }
    for (int i = 1; i < *argc - 1; i++) {
        if (strcmp(argv[i], "-out") != 0) continue;
        if (!find_output_type(argv[i + 1], output_type)) {
            err_printf("espresso: bad keyword \"%s\" following -out\n", argv[i + 1], "");
            minimizer_abort(1);
        }
        Delete_argument(argc, argv, i);
        Delete_argument(argc, argv, i);
        break;
    }
    // i stands still after a deletion because the next argument has moved into its place;
    // advancing would skip the second of two adjacent options.
    for (int i = 1; i < *argc;) {
        if (argv[i][0] == '-' && apply_espresso_option(argv[i] + 1))
            Delete_argument(argc, argv, i);
        else
            i++;
    }
    // These tests are independent, so with several present the later one wins: "-fdr" together
    // with "-f" ends at 1. The values match the output bits, with 7 = 1 + 2 + 4.
    if (take_word_option(argc, argv, "-fdr")) esp_settings.input_type = 7;
    if (take_word_option(argc, argv, "-fr")) esp_settings.input_type = 5;
    if (take_word_option(argc, argv, "-f")) esp_settings.input_type = 1;
}

// Reads one PLA from the stream into *pla and moves *index past one operand, whether or not an
// operand was given. The operand's text isn't used.
void Read_input_pla(int* index, char** argv, int subcommand, PLA** pla, int output_type, std::istream& in) {
    const Subcommand* sc = subcommand_of_key(subcommand);
    int needs_dcset = sc->needs_dcset, needs_offset = sc->needs_offset;
    // Echo has no fixed needs: it asks for the sets that the output type will print. Type "fr"
    // requests the OFF-set but not the don't-care set.
    if (subcommand == KEY_ECHO) {
        needs_dcset = (output_type & D_TYPE) != 0;
        needs_offset = (output_type & R_TYPE) != 0;
    }
    int r = read_pla_text(in, needs_dcset, needs_offset, esp_settings.input_type, pla);
    (*index)++;
    if (r == -1) {
        err_printf("%s: Unable to find PLA\n", argv[0], "");
        minimizer_abort(1);
    }
    (*pla)->filename = save_string("ISTREAM");
}

// Books the time since start_ms under a category and costs the cover. A category outside 0 to 15
// skips the booking but still yields the cost. Elapsed time is taken first, so computing the cost
// isn't charged to the step.
void totals(int64_t start_ms, int category, cube_family* F, cost_record* cost) {
    int64_t elapsed = Clock_ms() - start_ms;
    if (category >= 0 && category < 16) {
        esp_statistics[category].time_ms += elapsed;
        esp_statistics[category].calls++;
    }
    cost_record local;
    // Callers that don't want the cost pass null, but the trace line still needs one.
    if (!cost) cost = &local;
    cost_of_cover(F, cost);
    if (esp_settings.trace) {
        std::string t = Time_text(elapsed);
        const char* name =
            category >= 0 && category < 16 && esp_statistics[category].name ? esp_statistics[category].name : "";
        printf("# %s\tTime was %s, cost is %s\n", name, t.c_str(), cost_text(cost));
        fflush(stdout);
    }
}

void Print_statistics() {
    // Starting at 1 avoids a division by zero when no time was recorded. With a total of 1000, a
    // slot of 333 ms shows 33 percent and tenth 3330 / 10 % 10 aside, simply 333 % 10 = 3, printed
    // as 33.3%.
    int64_t total = 1;
    for (auto& c : esp_statistics) total += c.time_ms;
    for (auto& c : esp_statistics) {
        if (c.calls == 0) continue;
        long percent = long(c.time_ms * 100 / total), tenth = long((c.time_ms * 1000 / total) % 10);
        printf("# %s\t%2d call(s) for %s (%2ld.%01ld%%)\n", c.name ? c.name : "", c.calls, Time_text(c.time_ms),
               percent, tenth);
    }
    fflush(stdout);
}

// Clears what one call can leave for the next. Resetting the time limit state also zeroes
// start_ms, which makes the next Espresso_main() read ESPTIMEOUT again.
void Espresso_fresh_start() {
    reset_reduce_order();
    reset_settings();
    esp_settings.input_type = Espresso_settings().input_type;
    time_limit_state = Time_limit_state();
    for (auto& c : esp_statistics) c.calls = 0, c.time_ms = 0;
}

int Espresso_main(int argc, char** argv_in, std::istream& in, std::ostream& out) {
    // A start time of 0 marks the first call, or the first after a fresh start. Later calls keep
    // the limit found then, even if the environment has changed.
    if (time_limit_state.start_ms == 0) {
        const char* t = getenv("ESPTIMEOUT");
        if (t) {
            long long v = atoll(t);
            // The variable counts seconds and the limit milliseconds: 30 becomes 30000. A value
            // too large to multiply is capped at INT64_MAX; zero, negative or non-numeric text
            // leaves the limit as it was.
            if (v > 0) time_limit_state.limit_ms = v > INT64_MAX / 1000 ? INT64_MAX : v * 1000;
        }
    }
    esp_getopt = Option_scanner();
    // Set anew on each call, so the limit runs per call and not over the life of the process.
    time_limit_state.start_ms = Clock_ms();
    // The caller's vector stays as it is; the compatibility options edit a copy.
    std::vector<char*> argv(argv_in, argv_in + argc);
    // Keeps the usual rule that argv[argc] is null.
    argv.push_back(nullptr);
    int status;
    try {
        status = run_call(argc, argv.data(), in, out, time_limit_state.start_ms);
    } catch (const Minimizer_abort& a) {
        // A deliberate abort turns into an ordinary return value, so callers see the status and
        // not the exception.
        status = a.status;
    } catch (...) {
        // Other exceptions go on to the caller, but the memory is released first because the code
        // below won't run.
        minimizer_release_all();
        fflush(stdout);
        throw;
    }
    // Everything the call allocated is released on every path.
    minimizer_release_all();
    fflush(stdout);
    return status;
}
