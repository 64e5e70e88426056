// Temporary stand-ins for minimizer operations that are still being
// written.  Each one ends the minimizer call with a clear message and the
// entry's failure status; a stand-in is removed when its operation lands.
#include <string>

#include "logic/espresso/commands.h"
#include "logic/espresso/pla.h"

namespace {
// Gives each minimizer entry point below a definition that ends in a fatal message, so a request
// for the operation stops at its first call. not_available puts the operation's name in front of a
// fixed text and hands it to minimizer_fatal; "verify", for instance, yields "verify is not
// available in this build". The parameters are unnamed because none is read, and no argument is
// changed before the stop. The [[noreturn]] mark lets functions with a result omit a return
// statement, and it holds only as long as minimizer_fatal does not come back.
[[noreturn]] void not_available(const char *what) {
    minimizer_fatal((std::string(what) + " is not available in this build").c_str());
}
}  // namespace

cube_family *espresso(cube_family *, cube_family *, cube_family *) { not_available("espresso"); }
cube_family *exact_minimize(cube_family *, cube_family *, cube_family *, int) { not_available("exact minimization"); }
int verify(const cube_family *, const cube_family *, const cube_family *) { not_available("verify"); }
int consistency_check(PLA *) { not_available("check"); }
void so_espresso(PLA *, int) { not_available("so"); }
void so_both_minimize(PLA *, int) { not_available("so_both"); }
void assign_phases(PLA *, int) { not_available("opo"); }
void opoall(PLA *, int, int, int) { not_available("opoall"); }
void optimal_pairing(PLA *, int) { not_available("pair"); }
void pair_all_variables(PLA *, int) { not_available("pairall"); }
int PLA_verify(PLA *, PLA *) { not_available("PLAverify"); }
void equivalent_outputs(PLA *) { not_available("equiv"); }
void map(const cube_family *) { not_available("map"); }
void map_dont_care_set(PLA *) { not_available("mapdc"); }
void disassemble_pla(PLA *, int) { not_available("fsm"); }
cube_family *make_cover_disjoint(const cube_family *) { not_available("disjoint"); }
cube_family *cover_disjoint_sharp(const cube_family *, const cube_family *) { not_available("dsharp"); }
cube_family *cover_intersect(const cube_family *, const cube_family *) { not_available("intersect"); }
cube_family *unravel_part_range(cube_family *, int, int) { not_available("minterms"); }
cube_family *primes_by_consensus(cube_pointer_list) { not_available("primes"); }
cube_family *cover_sharp(const cube_family *, const cube_family *) { not_available("sharp"); }
int euler_poincare(const cube_family *, int *) { not_available("euler"); }
cube_family *cyclic_core(cube_family *, cube_family *) { not_available("cyclic"); }
// Shares the text "cyclic" with cyclic_core, so the message alone does not tell which of the two
// was called.
int connected_comp(cube_family *, cube_family *) { not_available("cyclic"); }
cube_family *essential(cube_family **, cube_family **) { not_available("essen"); }
cube_family *expand(cube_family *, cube_family *, int) { not_available("expand"); }
cube_family *last_gasp_pass(cube_family *, cube_family *, cube_family *, cost_record *) { not_available("gasp"); }
cube_family *irredundant(cube_family *, cube_family *) { not_available("irred"); }
cube_family *make_sparse(cube_family *, cube_family *, cube_family *) { not_available("make_sparse"); }
cube_family *reduce(cube_family *, cube_family *) { not_available("reduce"); }
cube_family *super_gasp(cube_family *, cube_family *, cube_family *, cost_record *) { not_available("super_gasp"); }
cube_family *lexical_sort(cube_family *) { not_available("lexsort"); }
// read_pla_text calls this when the PLA has a phase and the pos setting is off; with pos on, the
// covers are swapped there instead. The message names the PLA keyword, not an operation.
void apply_phase(PLA *) { minimizer_fatal(".phase is not supported in this build"); }
void apply_pairing(PLA *) { minimizer_fatal(".pair is not supported in this build"); }
// Reached from read_pla_text when at least one input group was read, after the phase and pair
// steps.
void map_symbolic_inputs(PLA *) { minimizer_fatal(".symbolic is not supported in this build"); }
void map_symbolic_outputs(PLA *) { minimizer_fatal(".symbolic-output is not supported in this build"); }
