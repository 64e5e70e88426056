// The synthesizer of the FPGA family (device codes 24 to 49): the RTL front
// end of To_RTL unchanged, then, in place of a device object, the equations
// split for the cells (exclusive-ors of two variables), the gate network of
// library cells with its pads and buffers, and the QDIF netlist.
#pragma once

#include <vector>

#include "foundation/frame/text_msg.h"
#include "fpga/fpga_device.h"
#include "pcsrc/tortl/to_rtl.h"

class QDF;

// Flag bits of a Multi_drivers record on the FPGA path.
enum Qdf_driver_flags {
    Drivers_wired_equation = 1,
    Drivers_wired_fragments = 2,
    Drivers_pad_group = 4,
};

class To_QDF : public To_RTL {
    ZYRA_PERSISTENT_NO_FIELDS(To_QDF)
public:
    To_QDF() = default;
    // The To_RTL part, then the device fields by the code and the design's
    // order code, and the package's special pins.
    To_QDF(Design_unit* unit, Arch* source, int device_code, int option);
    ~To_QDF() override;  // 7

    void translate() override;         // 8
    void write(int listing) override;  // 9
    // A "tgbicell" pad in place of the "bufoe": ie = oe, i1 = one, i2 = x,
    // iz = yfb, ip = y.
    Port_map_vhsyn* make_tristate_buffer(const char* label, Variable_symbol* x, Variable_symbol* oe, Variable_symbol* y,
                                         Variable_symbol* yfb) override;  // 27
    void resolve_multiple_drivers(int index) override;                    // 28
    // The structural VHDL netlist (extension "blf"); nothing calls it.
    virtual void write_blf();  // 29

    // Every exclusive-or of the assignments gets variables as operands: an
    // operand that is none becomes the equation of a new "<target>L" or
    // "<target>R" signal.
    void split_xor_operands();
    // The factoring step, from here to collapse_small_factors, is defined in
    // fpga/to_qdf_factoring.cpp.
    //
    // The FPGA factoring in its order (mux factoring; with -fl pre-factoring,
    // OR-divisor inversion and mux factoring again; aliases; best-cube
    // division; folding); answers the number of mux cells built.
    int factor_for_cells();
    // Mux factoring of every equation whose level allows it; answers the
    // number of tgfrag_m cells built.
    int factor_muxes();
    // Algebraic divisors "WFAC<n>" of the equations (with -fl); their
    // indices are kept for invert_or_factors.
    void prefactor_equations();
    // The divisors of prefactor_equations that are the OR of two literals
    // become the AND of the complements, read inverted.
    void invert_or_factors();
    // Division by the best common cube into "<target>_DIV<n>" signals.
    void factor_best_cubes(int minimum);
    // Small products and single-literal sums folded into their readers.
    void collapse_small_factors();
    // The network of the design's instances and equations, simplified, with
    // its pads and buffers; the statistics in the report.
    void build_network(int mux_cells);
    // 1 for a pad group, 0 without pad cells among the drivers, -1 after an
    // error.
    int check_pad_drivers(int index);
    // 1 for wired drivers, -1 after an error.
    int check_wired_drivers(int index);
    void write_blf_header(std::ostream& out);

    Fpga_device device;
    QDF* network = nullptr;  // owned; null until built
    // The indices of the divisors the last pre-factoring made.
    std::vector<int> factor_divisors;
};

// A new FPGA synthesizer (the synthesis entry's constructor call).
To_QDF* New_To_QDF(Design_unit* unit, Arch* source, int device_code, int option);

// Registers the class record "To_QDF" (once).
void Register_qdf_classes();

extern Text_msg Qdf_E1337, Qdf_E1338, Qdf_E1339, Qdf_E1360, Qdf_E1361, Qdf_E1362, Qdf_E1363, Qdf_E1364, Qdf_E1365,
    Qdf_E1369;
#define QDF_E1337_TEXT "The signal '%s' is driven by a bidirectional pad cell among other drivers."
#define QDF_E1338_TEXT "The pad cell '%s' shares the signal '%s' with drivers that are no pad cells."
#define QDF_E1339_TEXT "The signal '%s' is driven by more than one clock pad cell."
#define QDF_E1360_TEXT "The signal '%s' is driven by more than 4 pad cells."
#define QDF_E1361_TEXT "%d drivers are too many for the signal '%s'."
#define QDF_E1362_TEXT "The drivers of '%s' are not equal single terms of at most 3 positive and 3 negative literals."
#define QDF_E1363_TEXT "The two logic fragments that drive '%s' are connected differently."
#define QDF_E1364_TEXT "The signal '%s' is driven by 4 pad cells and none of them is a clock pad."
#define QDF_E1365_TEXT "The two instances that drive '%s' are not both logic fragments."
#define QDF_E1369_TEXT "The signal '%s' can be driven by only one pad cell on this device."
