// Designs for the synthesizer's tests: a recipe built by mkvif and read back
// the way vhsyn reads a design file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/tree_node_list.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

// Writes the recipe as <stem>.recipe and builds <stem>.vif in the directory;
// the design file's path.
inline std::string Make_recipe_vif(const Temp_dir& dir, const std::string& stem, const std::string& recipe) {
    std::string path = dir.write(stem + ".recipe", recipe);
    std::string vif = dir.file(stem + ".vif");
    std::string command = "'" + Build_dir() + "/tools/bin/mkvif' '" + path + "' '" + vif + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return vif;
}

// The design unit of the file, with vhsyn's statement classes; the bodies
// through the out argument when given.
inline Design_unit* Read_vhsyn_design(const std::string& vif, Tree_node_list** bodies = nullptr) {
    Design_unit* unit = nullptr;
    {
        Poly_read r(vif.c_str());
        r.check(nullptr);
        r.set_translation(Vhsyn_translation());
        r.read_group();
        Tree_node_list* read_bodies = Cast_to<Tree_node_list>(r.read_group());
        if (bodies) *bodies = read_bodies;
        unit = Cast_to<Design_unit>(r.read_group());
    }
    Settle_read_nodes();
    return unit;
}

// The first device-level architecture, else the first component one.
inline Arch* First_arch(Design_unit* unit) {
    Dobject_list* archs =
        unit->device_archs && !unit->device_archs->is_empty() ? unit->device_archs : unit->component_archs;
    return archs ? static_cast<Arch*>(static_cast<Object*>(archs->nth(0))) : nullptr;
}
