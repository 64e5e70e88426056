// The synthesis entry: picks the design's last device-level architecture,
// builds the synthesizer of its device, translates, writes the outputs when
// the run is free of errors (or VANTREL_DEBUG is set), and deletes it.
#pragma once

#include "foundation/frame/text_msg.h"

class Arch;
class Design_unit;
class To_pld;

void Synthesize_design(Design_unit* unit, int flags);

// How the entry builds a synthesizer for a device code; the default builds
// To_RTL for the simple PLDs and CPLDs and To_QDF for the FPGA family.  Tests put a stand-in in its place
// (null restores the default).
typedef To_pld* (*Synthesizer_maker)(Design_unit* unit, Arch* arch, int device_code, int option);
void Set_synthesizer_maker(Synthesizer_maker maker);

extern Text_msg Entry_E434;  // the entity names no known device: entity
extern Text_msg Entry_E445;  // no device-level architecture
// No device-level architecture, and an entity whose "part_name" names no
// device: part name, entity, the PLA file and the netlist not written.
extern Text_msg Entry_E480;
#define ENTRY_E434_TEXT "The entity '%s' names no known device."
#define ENTRY_E445_TEXT "The design has no architecture of a device-level entity: nothing to synthesize."
#define ENTRY_E480_TEXT                                                                                            \
    "'%s' in the attribute \"part_name\" of '%s' names no device (an order code goes in \"order_code\"): nothing " \
    "is synthesized, and no output file (%s, %s) is written."
