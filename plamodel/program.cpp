/*
 * Keeps one process-wide program setting, which reads as eqtune until set.
 */
#include "plamodel/program.h"

namespace {
PlaProgram running_program = PlaProgram::eqtune;
}

void SetPlaProgram(PlaProgram program) { running_program = program; }

PlaProgram GetPlaProgram() { return running_program; }
