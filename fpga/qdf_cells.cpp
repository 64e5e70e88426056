// The cell library of the network and the gates' pins.
#include <strings.h>
#include <cstring>

#include "design/member_lists.h"
#include "design/sym_entry.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "fpga/qdf_state.h"
#include "pcsrc/tortl/rtl_primitives.h"

namespace {

// Declares the primitive cells when they are asked for and implements the gates and nets of the
// network. Qdf_cell_component turns a row of a static table into a component and keeps it in
// Qdf_module. A QDF_gate refers to a component, and its pins run parallel to that component's port
// list, so the order of the port arrays fixes the pin numbers; lookups by name go through
// pin_index to such a number. Nets hold connections as gate and pin name and follow alias links to
// the net that stands for them.
const Primitive_port And4i2_ports[] = {{"a1", Mode_in},  {"a1i", Mode_in}, {"a2", Mode_in},
                                       {"a2i", Mode_in}, {"q", Mode_out},  {nullptr, 0}};
const Primitive_port And6i3_ports[] = {{"a1", Mode_in}, {"a1i", Mode_in}, {"a2", Mode_in}, {"a2i", Mode_in},
                                       {"a3", Mode_in}, {"a3i", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Xor2_ports[] = {{"a1", Mode_in}, {"a2", Mode_in}, {"b", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Xor2i1_ports[] = {
    {"a1i", Mode_in}, {"a2i", Mode_in}, {"b", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Xor2i2_ports[] = {
    {"a1i", Mode_in}, {"a2i", Mode_in}, {"bi", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Tgbicell_ports[] = {{"ie", Mode_in},  {"i1", Mode_in},    {"i2", Mode_in},
                                         {"iz", Mode_out}, {"ip", Mode_inout}, {nullptr, 0}};
const Primitive_port Tgincell_ports[] = {{"ip", Mode_inout}, {"ini", Mode_out}, {"iz", Mode_out}, {nullptr, 0}};
const Primitive_port Tgckcell_ports[] = {
    {"ip", Mode_inout}, {"ini", Mode_out}, {"iz", Mode_out}, {"ic", Mode_out}, {nullptr, 0}};

struct Cell_row {
    const char* name;
    int position;
    const Primitive_port* ports;
};

// The rows are indexed directly by the Qdf_cell value, so they must stand in the order of that
// enumeration, and a new cell needs its row at the matching place.
const Cell_row& Cell_of(Qdf_cell cell) {
    static const Cell_row rows[Qdf_cell_count] = {
        {"and4i2", Position_none, And4i2_ports},
        {"and6i3", Position_none, And6i3_ports},
        {"xor2", Position_none, Xor2_ports},
        {"xor2i1", Position_none, Xor2i1_ports},
        {"xor2i2", Position_none, Xor2i2_ports},
        {"dsrff", Position_dsrff, Dsrff_ports},
        {"tgbicell", Position_bidirectional_pad, Tgbicell_ports},
        {"tgincell", Position_input_pad, Tgincell_ports},
        {"tgckcell", Position_clock_pad, Tgckcell_ports},
    };
    return rows[cell];
}

bool Same_name(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace

Vsymbol* Qdf_cell_component(Symbol_table* table, Qdf_cell cell) {
    Qdf_state::Cached& c = Qdf_module.cells[cell];
    // Each cell is cached for one table at a time: a call with another table declares the
    // component again and overwrites the entry.
    if (!c.component || c.table != table) {
        const Cell_row& row = Cell_of(cell);
        c.component =
            Declare_primitive_component(row.name, table, row.position, row.ports, row.position == Position_none);
        c.table = table;
    }
    return c.component;
}

Vsymbol* Declare_tgbicell(Symbol_table* table) { return Qdf_cell_component(table, Cell_tgbicell); }

// These numbers are places in the port arrays above: ip is first in tgincell and tgckcell (0) but
// last in tgbicell, after ie, i1, i2 and iz (4). Reordering an array means changing them here and
// in the two functions below.
int Pad_pin_index(int position) {
    switch (position) {
        case Position_input_pad:
        case Position_clock_pad:
            return 0;
        case Position_bidirectional_pad:
            return 4;
        default:
            return -1;
    }
}

int Iz_pin_index(int position) {
    switch (position) {
        case Position_input_pad:
        case Position_clock_pad:
            return 2;
        case Position_bidirectional_pad:
            return 3;
        default:
            return -1;
    }
}

int Ini_pin_index(int position) { return position == Position_input_pad || position == Position_clock_pad ? 1 : -1; }

const char* Pad_name_format(int position) {
    switch (position) {
        case Position_input_pad:
            return "%s_INPAD";
        case Position_bidirectional_pad:
            return "%s_IOPAD";
        case Position_clock_pad:
            return "%s_CKPAD";
        default:
            return nullptr;
    }
}

// ---- gates ----

QDF_gate::QDF_gate(Symbol_table*, Vsymbol* component, const char* name) : component(component) {
    kind = component->attributes ? component->attribute_int("atomic_rtl") : -1;
    if (name) {
        set_name(name);
    } else {
        // With the counter at 5 an and4i2 gate is named AND4I2_GT5; the counter is shared by all
        // components.
        set_name((std::string(component->name()) + "_GT" + std::to_string(Qdf_module.gate_counter++)).c_str());
    }
}

// Takes over the component and kind but neither pins nor location. A null name gives an empty one
// here, not a generated one.
QDF_gate::QDF_gate(const QDF_gate& other, const char* name) : component(other.component), kind(other.kind) {
    set_name(name);
}

void QDF_gate::set_name(const char* text) {
    name = text ? text : "";
    // The cast matters: toupper is undefined for a negative char value.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
}

void QDF_gate::add_pin(Variable_symbol* signal) { pins.push_back(signal); }

Variable_symbol* QDF_gate::formal(int i) const {
    Port_syms* holder = Cast_to<Port_syms>(component);
    Field_list* list = holder ? holder->port_list() : nullptr;
    return list && i >= 0 && i < list->member_count() ? list->member(i) : nullptr;
}

int QDF_gate::pin_index(const char* pin_name) const {
    Port_syms* holder = Cast_to<Port_syms>(component);
    Field_list* list = holder ? holder->port_list() : nullptr;
    for (int i = 0; list && i < list->member_count(); ++i)
        if (Same_name(list->member(i)->name(), pin_name)) return i;
    return -1;
}

Variable_symbol* QDF_gate::pin(const char* pin_name) const { return pin_at(pin_index(pin_name)); }

Variable_symbol* QDF_gate::formal_named(const char* pin_name) const { return formal(pin_index(pin_name)); }

void QDF_gate::set_pin(const char* pin_name, Variable_symbol* signal) {
    int i = pin_index(pin_name);
    if (i < 0) Fatal(Qdf_E1333, QDF_E1333_TEXT);
    // Pins can be set in any order: setting q (index 3) on an empty xor2 gate makes four pins, the
    // first three null. A later add_pin would go after them.
    if (i >= pin_count()) pins.resize(size_t(i) + 1, nullptr);
    pins[size_t(i)] = signal;
}

// An inout port such as ip is neither input nor output by these tests, so hash and equals count it
// among the compared pins.
int QDF_gate::is_input(int i) const {
    Variable_symbol* f = formal(i);
    return f && f->mode_token() == Mode_in;
}

int QDF_gate::is_output(int i) const {
    Variable_symbol* f = formal(i);
    return f && f->mode_token() == Mode_out;
}

void QDF_gate::set_location(const char* text) {
    if (!text) {
        location.clear();
    } else if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        location = std::string("IO") + text;
    } else {
        location = text;
    }
}

void QDF_gate::set_location_from_port(Variable_symbol* port) {
    const char* numbers = port->pin_numbers();
    if (!numbers) {
        // Without a pin list the port's node number gives the location; a negative number or 3201
        // leaves the location as it was.
        if (port->node_number >= 0 && port->node_number != 3201) location = "IO" + std::to_string(port->node_number);
        return;
    }
    // Every pad made for the port takes the next pin of the list; texts of
    // any length are kept whole.
    std::string text(numbers);
    size_t comma = text.find(',');
    if (comma == std::string::npos) {
        set_location(text.c_str());
        return;
    }
    // For the list "12,13" this gate gets IO12 and the port keeps "13"; the next gate finds no
    // comma, takes IO13 and leaves the list alone.
    set_location(text.substr(0, comma).c_str());
    port->set_pin_numbers(text.substr(comma + 1).c_str());
}

// Equal gates must hash alike, so outputs are skipped here as in equals. The sum ignores pin
// order: gates with swapped inputs collide and equals tells them apart.
unsigned QDF_gate::hash() const {
    uint32_t sum = uint32_t(reinterpret_cast<uintptr_t>(component));
    for (int i = 0; i < pin_count(); ++i)
        if (!is_output(i)) sum += uint32_t(reinterpret_cast<uintptr_t>(pins[size_t(i)]));
    return sum;
}

// Two gates are equal when the same component reads the same signals, whatever they drive and
// whatever their names or locations are.
int QDF_gate::equals(const QDF_gate* other) const {
    if (component != other->component) return 0;
    int n = std::max(pin_count(), other->pin_count());
    for (int i = 0; i < n; ++i)
        if (!is_output(i) && pin_at(i) != other->pin_at(i)) return 0;
    return 1;
}

namespace {
// Each register kind has its own pin names. Null means the kind has no such pin, as for set and
// reset on Position_dff, and the callers then answer a null signal.
const char* Register_pin(int kind, const char* dff, const char* dsrff, const char* k36, const char* k37) {
    switch (kind) {
        case Position_dff:
            return dff;
        case Position_dsrff:
            return dsrff;
        case 36:
            return k36;
        case 37:
            return k37;
        default:
            return nullptr;
    }
}
}  // namespace

Variable_symbol* QDF_gate::reset_signal() const {
    const char* p = Register_pin(kind, nullptr, "r", "qr", "qr");
    return p ? pin(p) : nullptr;
}
Variable_symbol* QDF_gate::set_signal() const {
    const char* p = Register_pin(kind, nullptr, "s", "qs", "qs");
    return p ? pin(p) : nullptr;
}
Variable_symbol* QDF_gate::clock_signal() const {
    const char* p = Register_pin(kind, "clk", "clk", "qc", "qc");
    return p ? pin(p) : nullptr;
}
Variable_symbol* QDF_gate::data_signal() const {
    const char* p = Register_pin(kind, "d", "d", "qd", "oz");
    return p ? pin(p) : nullptr;
}

// ---- nets ----

int QDF_net::disconnect(QDF_gate* gate, const char* pin) {
    for (auto it = connections.begin(); it != connections.end(); ++it)
        if (it->gate == gate && Same_name(it->pin.c_str(), pin)) {
            // Erasing invalidates the iterator, so the loop must end here; only the first match is
            // removed.
            connections.erase(it);
            return 1;
        }
    return 0;
}

QDF_net* QDF_net::representative() {
    QDF_net* n = this;
    // A chain that comes back to a net it passed ends there.
    std::unordered_set<QDF_net*> seen;
    while (n->alias && seen.insert(n).second) n = n->alias;
    return n;
}
