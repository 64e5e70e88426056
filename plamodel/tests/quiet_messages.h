// The start of every PLA model test: the program chosen and a fresh message
// state that writes nothing to the console.
#pragma once

#include "plamodel/message.h"
#include "plamodel/program.h"

inline void StartQuietMessages(PlaProgram program) {
  SetPlaProgram(program);
  MESSAGE::ResetState();
  MESSAGE::SetTraceLevel(0);
  MESSAGE::SetConsoleEcho(0);
}
