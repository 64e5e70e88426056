// Device classes: one class per PLD or CPLD family, each with its pin table
// and the device operations that the PLA writer calls while it maps the
// netlist onto the device (device pins, nodes to keep, global reset, preset,
// clock and output-enable signals, the template matcher).  The
// table-driven class takes its pins and global signals from devices.dat.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/devlib/devices_dat.h"
#include "foundation/store/error_list.h"
#include "pcsrc/pldnda/block.h"

// One package pin: direction (1 in, 2 out, 3 in_out, 4 none), the qualifiers
// that may be taken from it (bit q) and the cell types it may hold (bit t).
// The same four words as the devices.dat reader's record.
using Pin_record = Device_pin_record;

// Device ids of the classes.
enum Device_id {
    Device_plain = 49,
    Device_77q65 = 50,
    Device_871 = 51,
    Device_885 = 52,
    Device_888 = 53,
    Device_899 = 54,
    Device_880 = 55,
    Device_703 = 56,
    Device_704 = 57,
    Device_table_driven = 58,
};

// A global signal's source: an output (node_ref, att_ref) and the qualifier
// it drives.
struct Global_source {
    int32_t node_ref = 0;
    int32_t att_ref = 0;
    int32_t qualifier = 0;
};

// The signal being distributed and the filters that choose its targets.
struct Global_connection {
    int32_t node_ref = 0;
    int32_t att_ref = 0;
    int32_t qualifier = 0;
    uint32_t type_mask = 0;
    int32_t pin_low = 0;
    int32_t pin_high = 0;
};

enum Global_filter {
    Filter_plain,  // the node allows the qualifier and has no cubes for it
    Filter_typed,  // ... and its cell type is in the mask
    Filter_ranged  // ... and its pin is 0 or within the range
};

// Process-wide global-signal state, shared by every device class (one device
// exists per run); it keeps its values from one call to the next.
struct Global_signals {
    Global_source reset_source{0, 0, 14};   // ar
    Global_source preset_source{0, 0, 13};  // ap
    Global_connection connection;
    Pld* current_device = nullptr;
    void reset() { *this = Global_signals(); }
};
extern Global_signals Pld_globals;

// Distributes Pld_globals.connection over the device's nodes: each chosen
// node gets a one-literal positive cube reading the source.
void Connect_global(Pld* device, Global_filter filter);
// Connects value-only initial values of the current device's nodes to the
// global reset (value 0) or preset (value 1), warning when there is none.
void Connect_initial_value();

// Turns a register into an input register of the type: its q column becomes
// qi and its clock terms become the input clock's (it keeps its own clock).
void Make_input_register(Pld* device, Nodea* node, int type);

// A device with a fixed pin table: the table, the device-pin range and the
// pin above which a node is kept.  The error holder is the device's own.
class Fixed_table_pld : public Pld {
public:
    // The prototype and objects read back: the table without rewriting it.
    Fixed_table_pld(Pin_record* table, int rows, int last_device_pin, int keep_above)
        : table_(table), rows_(rows), last_device_pin_(last_device_pin), keep_above_(keep_above) {}
    Fixed_table_pld(int block_number, const char* device_name, int device_id, int32_t* pin_map, const char* package,
                    Pin_record* table, int rows, int last_device_pin, int keep_above);

    bool is_device_pin(int pin) override;
    // The direction of the pin's record; 0 for a pin beyond the table.
    int pin_entry(int pin) override;
    bool keep_node(Nodea* node) override;
    void match_node(Domain* domain, Nodea* node) override;
    Error_log* take_error_log() override { return errors.take_error_log(); }

    Error_mgr errors;

protected:
    // The first node at the reserved pin becomes the source: it is
    // distributed, then made a virtual node without pin.
    void global_at_pin(int pin, Global_source& source, Global_filter filter, uint32_t mask, int low, int high);
    // DFFs on pins 1 to 28 without D terms become input registers.
    void input_registers(int type);
    // The node at pin 2 (else an input buffer at pin 3) clocks the input
    // registers and I/O cells of pins 3 to 28 that have no clock.
    void global_clock(uint32_t type_mask);
    // The 885 and 880: input registers, their clock, reset at pin 29 (sr)
    // and preset at pin 30 (sp), with the filter (its range: 15 to 28).
    void register_family_globals(int input_register, uint32_t clock_types, Global_filter filter);

    Pin_record* table_ = nullptr;
    int rows_ = 0;
    int last_device_pin_ = 0;
    int keep_above_ = 0;  // 0: no node is kept for its pin
};

// Declares a class's constructors (the prototype's and the synthesizer's)
// and its store entries: nothing of its own is stored.
#define ZYRA_DEVICE_CLASS(X)                                                             \
    ZYRA_PERSISTENT(X)                                                                   \
public:                                                                                  \
    X();                                                                                 \
    X(int block_number, const char* device_name, int32_t* pin_map, const char* package); \
    void write_poly(Poly_write*) const {}                                                \
    void read_poly(Poly_read*) {}

class Pld_77q65 : public Fixed_table_pld {
    ZYRA_DEVICE_CLASS(Pld_77q65)
    void connect_globals() override;
};

class Pld_871 : public Fixed_table_pld {
    ZYRA_DEVICE_CLASS(Pld_871)
};

class Pld_885 : public Fixed_table_pld {
    ZYRA_DEVICE_CLASS(Pld_885)
    void connect_globals() override;
};

class Pld_888 : public Fixed_table_pld {
    ZYRA_DEVICE_CLASS(Pld_888)
    void connect_globals() override;
};

class Pld_899 : public Fixed_table_pld {
    ZYRA_DEVICE_CLASS(Pld_899)
};

class Pld_880 : public Fixed_table_pld {
    ZYRA_DEVICE_CLASS(Pld_880)
    void connect_globals() override;
};

// The 703 and 704 find their reset and output-enable sources among the
// nodes: the node at the reset (OE) pin, then every node that reads the
// current source, each adopted at most once.
class Searching_pld : public Fixed_table_pld {
public:
    Searching_pld(Pin_record* table, int rows, int last_device_pin, int reset_pin, int oe_pin_a, int oe_pin_b,
                  bool skip_float);
    Searching_pld(int block_number, const char* device_name, int device_id, int32_t* pin_map, const char* package,
                  Pin_record* table, int rows, int last_device_pin, int reset_pin, int oe_pin_a, int oe_pin_b,
                  bool skip_float);

    void find_globals() override;
    void connect_globals() override;

    int32_t reset_node = -999;
    int32_t reset_att = -999;
    int32_t oe_node = -999;
    int32_t oe_att = -999;

protected:
    bool is_source(Nodea* node) const;
    virtual void missing_reset() = 0;
    virtual void missing_oe() = 0;

private:
    int reset_pin_, oe_pin_a_, oe_pin_b_;
    bool skip_float_;
};

class Pld_703 : public Searching_pld {
    ZYRA_DEVICE_CLASS(Pld_703)
    bool keep_node(Nodea* node) override;

protected:
    void missing_reset() override;
    void missing_oe() override;
};

class Pld_704 : public Searching_pld {
    ZYRA_DEVICE_CLASS(Pld_704)
    bool keep_node(Nodea* node) override;

protected:
    void missing_reset() override;
    void missing_oe() override;
};

// A device whose pins ("setup") and global signals ("globals") come from its
// section of devices.dat.  It and Read_globals_section are defined in
// pcsrc/pldnda/table_driven.cpp.
class Pld_table_driven : public Pld {
    ZYRA_PERSISTENT(Pld_table_driven)
public:
    Pld_table_driven() = default;
    // Reads the pin table from the device's "setup" section; a device that
    // devices.dat does not list ends the run (E1803).
    Pld_table_driven(int block_number, const char* device_name, int32_t* pin_map, const char* package);

    bool is_device_pin(int pin) override;
    int pin_entry(int pin) override;
    bool keep_node(Nodea* node) override;
    void connect_globals() override;
    void match_node(Domain* domain, Nodea* node) override;
    Error_log* take_error_log() override { return errors.take_error_log(); }

    void write_poly(Poly_write*) const {}
    void read_poly(Poly_read*) {}

    Error_mgr errors;
    int32_t pin_count = 0;
    std::vector<Pin_record> pins;
};

// Executes the "globals" section of the device's devices.dat section.
void Read_globals_section(Pld_table_driven* device);

// The pin table of a fixed-table class (tests read them).
const Pin_record* Fixed_pin_table(int device_id, int& rows);

// Registers the device classes after Pld, in their fixed order.
void Register_device_classes();
