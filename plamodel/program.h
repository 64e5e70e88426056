// Which of the two PLA programs is running. eqtune and devplace share this
// library; the few places where they behave differently (message tables,
// product-term order and equality, the complement, the COMMAND limit) ask
// this one setting, which each program's main chooses before anything else.
#pragma once

enum class PlaProgram { eqtune, devplace };

void SetPlaProgram(PlaProgram program);
PlaProgram GetPlaProgram();

inline bool IsDevplace() { return GetPlaProgram() == PlaProgram::devplace; }
inline bool IsEqtune() { return GetPlaProgram() == PlaProgram::eqtune; }
