// The table-driven device: the input is the device's section of devices.dat
// ("begin setup" ... "end setup", "begin globals" ... "end globals"), read
// as vhsyn reads it. A small netlist is built on the device twice: once for
// the "globals" section read on its own (every node still there), once for
// the PLA writer, which maps the netlist onto the pins that "setup" gave and
// then reads "globals".
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "fuzz/fuzz_target.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/synrun/run_lists.h"
#include "tests/support/delete_block.h"

namespace {

const char* const Device_name = "kfz";

// Nodes on pins 1 to 23 (clock and enable pins, dedicated inputs, I/O), a
// floating one, a buried and a virtual one: the pins that the section's
// commands number reach sources of every kind.
struct Node_line {
    const char* name;
    int type;
    int pin;
    char is_virtual;
};
const Node_line Nodes[] = {
    {"f", PT_BUF, Pin_float, 0}, {"clk", PT_BUF, 1, 0},  {"a", PT_BUF, 2, 0},     {"b", PT_BUF, 3, 0},
    {"i", PT_DFF, 4, 0},         {"k", PT_IDFF, 5, 0},   {"r", PT_DFF, 7, 0},     {"o", PT_BUFOE, 8, 0},
    {"v", PT_BUF, 9, 1},         {"en", PT_BUF, 11, 0},  {"p", PT_DFF, 12, 0},    {"j", PT_JKFF, 14, 0},
    {"t", PT_TFF, 15, 0},        {"l", PT_DLTCH, 16, 0}, {"iclk", PT_BUF, 23, 0}, {"m", PT_DFF, 0, 0},
};
enum { F, CLK, A, B, I, K, R, O, V, EN, P, J, T, L, ICLK, M, Node_count };

// One term of a sum: literals (node, negative) of the sources' main outputs.
struct Sum_line {
    int target;
    int qualifier;
    std::vector<std::vector<std::pair<int, bool>>> terms;
};
const std::vector<Sum_line>& Sums() {
    static const std::vector<Sum_line> sums = {
        {F, Q_cmi, {{{A, false}}}},
        {I, Q_c, {{{ICLK, false}}}},
        {R, Q_d, {{{A, false}, {I, false}, {K, false}}}},
        {O, Q_cmi, {{{R, false}}}},
        {O, Q_oe, {{{B, false}}}},
        {M, Q_c, {{{CLK, false}}}},
        {M, Q_d, {{{B, false}, {R, false}}, {{F, true}}}},
        {V, Q_cmi, {{{M, false}}}},
        {P, Q_d, {{{M, false}, {A, true}}}},
        {J, Q_c, {{{CLK, false}}}},
        {J, Q_j, {{{A, false}}}},
        {J, Q_k, {{{M, false}}}},
        {T, Q_t, {{{P, false}, {J, false}}}},
        {L, Q_lh, {{{EN, false}}}},
        {L, Q_d, {{{T, false}}}},
    };
    return sums;
}

// The device (its constructor reads "setup") with the netlist on it.
void Build_netlist(Pld_table_driven*& device, std::set<Nodea*>& nodes) {
    device = new Pld_table_driven(1, Device_name, nullptr, nullptr);
    std::vector<Inout_node*> made;
    for (int n = 0; n < Node_count; ++n) {
        const Node_line& line = Nodes[n];
        auto* node = new Inout_node(n + 1, line.name, device, 0, line.pin, line.type, line.is_virtual, 0, nullptr);
        device->nodes.append(node);
        nodes.insert(node);
        made.push_back(node);
    }
    Domain* domain = device->build_domain();
    for (const Sum_line& sum : Sums())
        for (const auto& literals : sum.terms) {
            auto* cube = new Cube(domain, domain->group_size);
            for (auto [source, negative] : literals)
                cube->add_literal(domain->find_column(source + 1, Primitive_att_ref(Nodes[source].type)), negative);
            made[size_t(sum.target)]->add_cube(sum.qualifier, cube);
        }
}

// The process-wide state of a run, as at its start.
void Fresh_run() {
    Reset_options();
    Set_source_name("t.vhd");
    Clear_run_lists();
    Init_primitive_types();
    Pld_mapping.reset();
    Matcher.reset();
    Pld_globals.reset();
    Device_setup_complete = 0;
}

}  // namespace

ZYRA_FUZZ_TARGET(table_driven) {
    Fuzz_work_dir dir;
    dir.write("bin/devices.dat",
              Fuzz_devices_dat({{Device_name, std::string(reinterpret_cast<const char*>(data), size)}}));
    setenv("VANTREL_DIR", dir.path().c_str(), 1);
    Close_shared_device_file();
    // Component definitions of a set-up section stay in the primitives table
    // for the run; every input starts from the built-in table.
    const keyword_table primitives = Device_primitives;
    for (bool write : {false, true}) {
        Fresh_run();
        Pld_table_driven* device = nullptr;
        std::set<Nodea*> nodes;
        int status = Fuzz_run([&] {
            Build_netlist(device, nodes);
            if (write) {
                std::ostringstream out;
                device->write_pla(out, "t.pla", false);
            } else {
                Read_globals_section(device);
            }
        });
        Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0,
                     "table-driven device ended with status 0");
        // Nothing in the node model frees nodes or cubes, not even at a
        // fatal end: what the run built is whole and goes here.
        if (device) netlist::Delete_block(device, nodes, {});
        Device_primitives = primitives;
    }
    unsetenv("VANTREL_DIR");
    Close_shared_device_file();
    Reset_options();
}
