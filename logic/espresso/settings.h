// Process-wide settings of the minimizer.  Espresso_main resets them at the
// start of every call (input_type persists between calls).
#pragma once

// Debug flags (the -v table).
enum : int {
    DBG_COMPL = 0x1,
    DBG_ESSEN = 0x2,
    DBG_EXPAND = 0x4,
    DBG_EXPAND1 = 0x8,
    DBG_GASP = 0x10,
    DBG_IRRED = 0x20,
    DBG_REDUCE = 0x40,
    DBG_REDUCE1 = 0x80,
    DBG_SPARSE = 0x100,
    DBG_TAUT = 0x200,
    DBG_EXACT = 0x400,
    DBG_MINCOV = 0x800,
    DBG_MINCOV1 = 0x1000,
    DBG_IRRED1 = 0x4000,
    DBG_SHARP = 0x2000,
};

// Statistics categories.
enum : int {
    READ_TIME = 0,
    COMPL_TIME = 1,
    ESSEN_TIME = 3,
    EXPAND_TIME = 4,
    IRRED_TIME = 5,
    REDUCE_TIME = 6,
    GEXPAND_TIME = 7,
    GIRRED_TIME = 8,
    GREDUCE_TIME = 9,
    PRIME_TIME = 10,
    MINCOV_TIME = 11,
    MV_REDUCE_TIME = 12,
    RAISE_IN_TIME = 13,
    VERIFY_TIME = 14,
    WRITE_TIME = 15,
    TIME_COUNT = 16,
};

struct Espresso_settings {
    int subcommand = 0;   // key of the -D table (0 = ESPRESSO)
    int output_type = 1;  // type bits of the written PLA
    int input_type = 3;   // persists: changed only by -f, -fr, -fdr
    int debug = 0;        // DBG_* flags
    int verbose_debug = 0;
    int print_solution = 1;
    int summary = 0;
    int trace = 0;
    int strategy = 0;
    int first = -1, last = -1;  // -r range
    int echo_comment_lines = 1;
    int echo_unknown_keywords = 1;
    int single_expand_flag = 0;
    int kiss = 0;
    int remove_essential_flag = 1;
    int force_irredundant_flag = 1;
    int unwrap_onset_flag = 1;
    int recompute_onset_flag = 0;
    int pos = 0;
    int random_order_flag = 0;
    int super_gasp_flag = 0;
    int skip_make_sparse_flag = 0;  // set by so_espresso before each call
};
extern Espresso_settings esp_settings;

// Resets everything but input_type to the values above.
void reset_settings();
