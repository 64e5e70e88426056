// The fitter's tests: a design read from a PLA text under devplace's
// setting, our data files from the source tree, and fresh fitter tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/tests/pla_fixture.h"

class FitterTest : public PlaTest {
protected:
    void SetUp() override {
        PlaTest::SetUp();
        SetPlaProgram(PlaProgram::devplace);
        ProgramBanner = "DEVPLACE test";
        ResetFitterTables();
        ResetRulesTables();
        MaxPinUsed = MaxNodeUsed = 0;
        PinNodeSRP.clear();
    }
    void TearDown() override {
        ReturnSignalsToFloatList();
        PlaTest::TearDown();
        ResetFitterTables();
        ResetRulesTables();
        PinNodeSRP.clear();
    }
    // Forgets the design and the fitter tables, for a second design in one test.
    void FreshDesign() {
        ReturnSignalsToFloatList();
        DeleteDesignRecords();
        reader_.reset();
        DeviceName.clear();
        PinCount = 9999;
        MaxPinNode = 0;
        MaxPinUsed = MaxNodeUsed = 0;
        ResetFitterTables();
        ResetRulesTables();
        PinNodeSRP.clear();
        MESSAGE::ErrorCount(0);
    }
    // Reads a design and builds its records as the driver does, with the
    // tables of k82x.drc in between.
    void ReadDesign(const std::string& pla) {
        ReadText(pla);
        ASSERT_EQ(0, Errors()) << Report();
        CheckRules();
        ASSERT_EQ(0, Errors()) << Report();
    }
    // The rule check of a run on the design read.
    void CheckRules() { CheckDesignRules(setup_, drc_); }
    // Points the data-file search at a directory of the test's own files.
    void UseDataDir(const std::string& dir) {
        ReadFile::SetDataPath(nullptr);
        ReadFile::SetDataPath(dir.c_str());
    }
    // Copies one of our data files into the temporary directory, with a text
    // replaced (the first occurrence); returns false when it is not there.
    bool Damaged(const std::string& name, const std::string& from, const std::string& to) {
        std::string text = Read_file(source_ + "/data/" + name);
        size_t at = text.find(from);
        if (at == std::string::npos) return false;
        text.replace(at, from.size(), to);
        Write(name, text);
        return true;
    }

    SETUP setup_;
    DRC drc_;
};
