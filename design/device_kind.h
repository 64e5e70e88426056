// The target device that a design names: by its top-level entity's name,
// by the entity's "part_name" attribute, or by a devices.dat section of that
// name.  The kind code selects the device model and back end.
#pragma once

class Vsymbol;

// Codes of the built-in table; 0 when no device is recognised.
enum Device_kind {
    Device_unknown = 0,
    Device_generic_chip = 12,
    Device_from_data = 23,  // a part that only devices.dat describes
};

// The code of a device name (case ignored, whole names only), or 0.
int Device_kind_of_name(const char* name);

// The device code of a design's top-level entity; remembers the name that
// matched (Current_device_name) when the result is not 0.
int get_device_code(Vsymbol* entity);

// The name that matched last, "<not initialized>" before.
const char* Current_device_name();
// Back to the start of a run (for tests).
void Reset_device_kind();
