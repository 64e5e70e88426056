// A temporary directory, an open report file and a fresh reader for the tests
// of the data-file services.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "plamodel/message.h"
#include "plamodel/program.h"
#include "plamodel/read_file.h"
#include "plamodel/tests/program_setup.h"

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartQuietMessages(PlaProgram::eqtune);
    ReadFile::ResetState();
    char dir[] = "/tmp/pla_data_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    report_ = dir_ + "/report.rpt";
    ASSERT_EQ(MESSAGE::OpenReportFile(report_.c_str(), 1), 1);
  }
  void TearDown() override {
    ReadFile::ResetState();
    MESSAGE::ResetState();
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Writes a file in the temporary directory; returns its path.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The report so far (the report file stays open).
  std::string Report() {
    MESSAGE::CloseReportFile();
    std::string text = Slurp(report_);
    MESSAGE::OpenReportFile(report_.c_str(), 0);
    return text;
  }
  std::string dir_, report_;
};
