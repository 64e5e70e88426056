// The set-up of eqtune's algebra tests: eqtune's message tables, no console
// echo, no trace, and the complement through the cube form as eqtune's main
// installs it.
#pragma once

#include <gtest/gtest.h>

#include "optimizer/cube_form.h"
#include "plamodel/message.h"
#include "plamodel/program.h"

class EqtuneAlgebraTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlaProgram(PlaProgram::eqtune);
        MESSAGE::ResetState();
        MESSAGE::SetTraceLevel(0);
        MESSAGE::SetConsoleEcho(0);
        InstallCubeComplement();
    }
    void TearDown() override {
        ALGEBRA::SetComplementFunction(nullptr);
        MESSAGE::ResetState();
    }
};
