// The start of every PLA model test: the program chosen and a fresh message
// state that writes nothing to the console; and the names of the two programs
// for suites run under both.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "plamodel/message.h"
#include "plamodel/program.h"

inline void StartQuietMessages(PlaProgram program) {
    SetPlaProgram(program);
    MESSAGE::ResetState();
    MESSAGE::SetTraceLevel(0);
    MESSAGE::SetConsoleEcho(0);
}

// Names the instances of INSTANTIATE_TEST_SUITE_P over both programs.
inline std::string PlaProgramName(const testing::TestParamInfo<PlaProgram>& info) {
    return info.param == PlaProgram::devplace ? std::string("devplace") : std::string("eqtune");
}
