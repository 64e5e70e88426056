// Designs for the tests of the RTL synthesizer: a recipe built with mkvif
// and read back as vhsyn reads it, the architecture that the synthesis entry
// would take, and a fresh run-wide state for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

namespace rtl_design {

// The design unit of a recipe, read through vhsyn's translation table.
inline Design_unit* Read_unit(const Temp_dir& dir, const std::string& text) {
    std::string recipe = dir.write("top.recipe", text);
    std::string vif = dir.file("top.vif");
    std::string command =
        "VANTREL_DIR='" + Stage_dir() + "' '" + Build_dir() + "/tools/bin/mkvif' '" + recipe + "' '" + vif + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Design_unit* unit = nullptr;
    {
        Poly_read r(vif.c_str());
        r.check(nullptr);
        r.set_translation(Vhsyn_translation());
        r.read_group();
        r.read_group();
        unit = Cast_to<Design_unit>(r.read_group());
    }
    Settle_read_nodes();
    return unit;
}

// A design whose top entity names a device: its last device-level
// architecture, as the synthesis entry takes it.
struct Design {
    Design(const Temp_dir& dir, const std::string& text) : unit(Read_unit(dir, text)) {
        for (int i = 0; unit && unit->get_device_arch(i); ++i) top = unit->get_device_arch(i);
    }
    Design_unit* unit = nullptr;
    Arch* top = nullptr;
};

// The signal map's index of the signal of that name, -1 for none.
inline int Index(To_RTL& v, const std::string& name) {
    for (int i = 0; i < v.signal_count(); ++i)
        if (Variable_symbol* s = v.signal_at(i))
            if (s->name() && name == s->name()) return i;
    return -1;
}

// The installation, the classes and every run-wide table and counter of
// the synthesizer as a new run finds them; no message counted.
inline void Fresh_run_state() {
    setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
    Register_vhsyn_statements();
    Register_synthesizer_classes();
    Reset_flattening_state();
    Reset_primitive_package_load();
    Reset_primitive_components();
    Reset_bool_expr_state();
    Reset_rtl_counters();
    Error_count = 0;
    Warning_count = 0;
}

}  // namespace rtl_design
