/*
 * Decides which target device an entity stands for and remembers the matching name for later
 * callers. The entity's name is tried against the built-in table first, then its "part_name"
 * attribute, and last the sections of devices.dat. The remembered name is state common to the
 * whole program; a failed lookup leaves it as it was.
 */
#include "design/device_kind.h"

#include <strings.h>

#include <string>

#include "design/vsymbol.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/allocator.h"

namespace {

struct Device_name {
    const char* name;
    int code;
};

// Several names may share one code, as K836A and K836P share 25. Code 23 must stay unused here,
// because it marks parts known only from devices.dat.
const Device_name Device_names[] = {
    {"K77Q65", 2},   {"K77QP65", 3}, {"K165", 4},    {"K165_clk", 4}, {"K885", 5},     {"K888", 6},
    {"K888_clk", 6}, {"K899", 8},    {"K899A", 8},   {"K899S", 9},    {"K880", 10},    {"generic_chip", 12},
    {"K896", 13},    {"K897", 14},   {"K898", 15},   {"K826", 16},    {"K826I", 16},   {"K827", 17},
    {"K827I", 17},   {"K828", 18},   {"K828I", 18},  {"K829", 19},    {"K829I", 19},   {"K820", 20},
    {"K820I", 20},   {"K703", 21},   {"K704", 22},   {"K836", 24},    {"K836A", 25},   {"K836P", 25},
    {"K837", 26},    {"K837A", 27},  {"K837P", 27},  {"K838", 28},    {"K838A", 29},   {"K839", 30},
    {"K839A", 31},   {"K830A", 32},  {"K830P", 32},  {"K831A", 33},   {"K831P", 33},   {"K832A", 34},
    {"K832P", 34},   {"K833A", 35},  {"K833P", 35},  {"K8836A", 36},  {"K8837A", 37},  {"K8838A", 38},
    {"K8839A", 39},  {"K8830A", 40}, {"K8831A", 41}, {"K8832A", 42},  {"K8832P", 42},  {"K8833A", 43},
    {"K8833P", 43},  {"K83550", 44}, {"K83552", 45}, {"K83554", 46},  {"K883550", 47}, {"K883552", 48},
    {"K883554", 49},
};

struct Device_kind_state {
    // Kept whole, however long the name: the driver tells variants apart by it.
    std::string current_name = "<not initialized>";
};
Device_kind_state device;

}  // namespace

int Device_kind_of_name(const char* name) {
    if (!name) return 0;
    for (const Device_name& d : Device_names)
        if (strcasecmp(d.name, name) == 0) return d.code;
    return 0;
}

// The pointer is into the stored string, so it holds only until the next match or reset.
const char* Current_device_name() { return device.current_name.c_str(); }

void Reset_device_kind() { device = Device_kind_state(); }

int get_device_code(Vsymbol* entity) {
    if (!entity) return 0;
    const char* entity_name = entity->name();
    if (int code = Device_kind_of_name(entity_name)) {
        // Keeps the spelling of the design, not of the table: entity k888 is remembered as "k888".
        device.current_name = entity_name;
        return code;
    }
    char* part_text = nullptr;
    bool has_part = entity->attribute_value("part_name", &part_text) != nullptr;
    // The text is copied before it is freed, since it is still needed below.
    std::string part = part_text ? part_text : "";
    Safe_free(part_text);
    if (int code = has_part ? Device_kind_of_name(part.c_str()) : 0) {
        device.current_name = part;
        return code;
    }
    // An existing attribute replaces the entity name here, even if its text is empty; then nothing
    // is looked up and the result is 0.
    std::string look = has_part ? part : (entity_name ? entity_name : "");
    if (!look.empty() && Open_device_section(look.c_str())) {
        device.current_name = look;
        return Device_from_data;
    }
    return 0;
}
