// Tests that read the staged data files (devices.dat with its attribute
// names): VANTREL_DIR names the stage, and what an earlier test read of the
// installation is forgotten on the way in and out.
#pragma once

#include <cstdlib>

#include "design/synth_atts.h"
#include "foundation/devlib/devices_dat.h"
#include "tests/support/test_support.h"

inline void Use_staged_installation() {
    setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
    Close_shared_device_file();
    Reset_synth_att_names();
}

inline void Leave_staged_installation() {
    Close_shared_device_file();
    Reset_synth_att_names();
    unsetenv("VANTREL_DIR");
}
