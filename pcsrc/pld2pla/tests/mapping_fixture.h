// Tests that map a netlist onto a device class through the PLA writer.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "pcsrc/pld2pla/tests/eqtune_run.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/tests/netlist_fixture.h"
#include "pcsrc/synrun/run_lists.h"

struct Mapping : testing::Test {
    void SetUp() override { Fresh(); }
    void TearDown() override {
        Reset_options();
        if (Report_file.is_open()) Report_file.close();
    }
    // The process-wide state of a run, as at its start.
    static void Fresh() {
        Reset_options();
        Set_source_name("t.vhd");
        Clear_run_lists();
        Pld_mapping.reset();
        Matcher.reset();
        Pld_globals.reset();
    }
    // Maps and writes the device; what went to the error stream is kept in
    // `errors`.  eqtune reads the file when pld.opt knows the device.
    std::string Write(Pld* device) {
        std::ostringstream os;
        testing::internal::CaptureStderr();
        device->write_pla(os, "t.pla", false);
        errors = testing::internal::GetCapturedStderr();
        if (Known_to_pld_opt(device->device_name)) eqtune::Expect_reads(os.str());
        return os.str();
    }
    static bool Known_to_pld_opt(const std::string& device) {
        std::string upper;
        for (char c : device) upper += char(std::toupper(static_cast<unsigned char>(c)));
        static const std::string opt = Read_file(Source_dir() + "/data/pld.opt");
        return opt.find("\n$DEVICE " + upper + " ") != std::string::npos;
    }
    // The ".ilb" line of the section whose ".ob" line is the given one.
    static std::string Inputs_of(const std::string& text, const std::string& ob) {
        size_t at = text.find("\n.ob " + ob + " \n");
        if (at == std::string::npos) return "(no section " + ob + ")";
        size_t ilb = text.rfind("\n.ilb ", at);
        return text.substr(ilb + 6, at - ilb - 6);
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::string errors;
};
