// A temporary directory, an open report file and a fresh reader for the tests
// of the data-file services.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/tests/program_setup.h"
#include "tests/support/test_support.h"

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartQuietMessages(PlaProgram::eqtune);
        ReadFile::ResetState();
        dir_ = temp_.path();
        report_ = dir_ + "/report.rpt";
        ASSERT_EQ(MESSAGE::OpenReportFile(report_.c_str(), 1), 1);
    }
    void TearDown() override {
        ReadFile::ResetState();
        MESSAGE::ResetState();
    }
    // Writes a file in the temporary directory; returns its path.
    std::string Write(const std::string& name, const std::string& text) { return temp_.write(name, text); }
    // The report so far (the report file stays open).
    std::string Report() {
        MESSAGE::CloseReportFile();
        std::string text = Read_file(report_);
        MESSAGE::OpenReportFile(report_.c_str(), 0);
        return text;
    }
    Temp_dir temp_{"pla_data"};
    std::string dir_, report_;
};
