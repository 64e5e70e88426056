// The gate network of the FPGA back end: gates, each an instance of a cell of
// the family's library, and nets, one per signal, that connect gate pins.
// Signals are the design's Variable_symbols, numbered in the synthesizer's
// variable table; every per-signal array is indexed by that number. A net
// whose alias is set is merged into the last net of its alias chain, whose
// signal the gate pins use.
//
// The network is built from the design's component instances and from the
// equations (the builders at the end), simplified, and written as a QDIF
// netlist; the pad and buffer generation edit it with the operations here.
//
// Defined by part, in files of their own: fpga/qdf_cells.cpp (the cells and
// their components, the pins of QDF_gate and QDF_net), qdf_network.cpp (the
// QDF object: signals, nets, gates, aliases, pads of ports, instances, the
// simplification; Reset_qdf_state), qdf_mapping.cpp (the builders of
// equations), qdf_pads.cpp (QDF_netstat's counts and the pads),
// qdf_buffers.cpp (the buffer generation) and qdf_writer.cpp (the QDIF and
// VHDL netlists).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/frame/hash.h"
#include "foundation/frame/text_msg.h"

class Binary_expr;
class Cubic_term;
class Expr_node;
class Port_map;
class Sum_of_cubes;
class Sym_entry;
class Symbol_map;
class Symbol_table;
class Variable_symbol;
class Vsymbol;

// The cells that the network makes itself.
enum Qdf_cell {
    Cell_and4i2,
    Cell_and6i3,
    Cell_xor2,
    Cell_xor2i1,
    Cell_xor2i2,
    Cell_dsrff,
    Cell_tgbicell,
    Cell_tgincell,
    Cell_tgckcell,
    Qdf_cell_count,
};

// atomic_rtl positions the network tells apart.
enum Qdf_position {
    Position_dff = 1,
    Position_dsrff = 8,
    Position_input_pad = 30,
    Position_bidirectional_pad = 31,
    Position_clock_pad = 32,
    Position_fragment_a = 33,
    Position_fragment_b = 34,
    Position_none = 40,
};

// The component of a cell, declared in the table on first use (a component
// of that name already there is taken as it is) and cached for the table.
// A cell whose position the design's "atomic_rtl" type does not list gets
// no "atomic_rtl" attribute.
Vsymbol* Qdf_cell_component(Symbol_table* table, Qdf_cell cell);
Vsymbol* Declare_tgbicell(Symbol_table* table);

// Pin positions of the pad cells by atomic_rtl position; -1 for others.
int Pad_pin_index(int position);
int Iz_pin_index(int position);
int Ini_pin_index(int position);
constexpr int Ie_pin_index = 0;
// "%s_INPAD", "%s_IOPAD", "%s_CKPAD"; null for other positions.
const char* Pad_name_format(int position);
inline bool Is_pad_position(int position) { return position >= 30 && position <= 32; }

class QDF_gate {
public:
    // A gate of the component without pins (kind from its "atomic_rtl"
    // attribute, -1 without attributes); without a name it is called
    // "<component>_GT<n>".
    QDF_gate(Symbol_table* table, Vsymbol* component, const char* name);
    // A gate of the other's component and kind, without pins.
    QDF_gate(const QDF_gate& other, const char* name);
    QDF_gate& operator=(const QDF_gate&) = delete;

    void set_name(const char* text);  // upper-cased
    void add_pin(Variable_symbol* signal);
    int pin_count() const { return int(pins.size()); }
    Variable_symbol* pin_at(int i) const { return i >= 0 && i < pin_count() ? pins[size_t(i)] : nullptr; }
    // The formal port of pin i (the component's i-th port), or null.
    Variable_symbol* formal(int i) const;
    int pin_index(const char* pin_name) const;  // -1 when none
    Variable_symbol* pin(const char* pin_name) const;
    Variable_symbol* formal_named(const char* pin_name) const;
    // A name the cell does not have is fatal E1333.
    void set_pin(const char* pin_name, Variable_symbol* signal);
    int is_input(int i) const;   // the formal's mode is in
    int is_output(int i) const;  // the formal's mode is out

    // Null clears the location; a text beginning with a digit is "IO<text>".
    void set_location(const char* text);
    void set_location_from_port(Variable_symbol* port);

    unsigned hash() const;
    int equals(const QDF_gate* other) const;

    // Register pins by kind (null for other kinds and open pins).
    Variable_symbol* reset_signal() const;
    Variable_symbol* set_signal() const;
    Variable_symbol* clock_signal() const;
    Variable_symbol* data_signal() const;

    // One netlist line: the QDIF gate line, the structural VHDL instance.
    void write_qdif(std::ostream& out) const;
    void write_vhdl(std::ostream& out) const;

    std::string name;
    std::string location;
    int pack = 0;
    Vsymbol* component = nullptr;
    int kind = -1;
    std::vector<Variable_symbol*> pins;
    int alive = 1;
};

struct QDF_connection {
    QDF_gate* gate;
    std::string pin;

    void write_qdif(std::ostream& out) const;  // one terminal line
};

class QDF_net {
public:
    explicit QDF_net(Variable_symbol* signal) : signal(signal) {}

    void connect(QDF_gate* gate, const char* pin) { connections.push_back(QDF_connection{gate, pin}); }
    // Removes the first connection of the gate with that pin name (any case).
    int disconnect(QDF_gate* gate, const char* pin);
    int connection_count() const { return int(connections.size()); }
    QDF_net* representative();
    // Small enough to duplicate: the equation's size against the limits of
    // the optimization goal (area: -yga or -ygc).
    int is_small() const;
    // The net block of the netlist (the terminals of live gates); the VHDL
    // signal declaration.
    void write_qdif(std::ostream& out) const;
    void write_vhdl_signal(std::ostream& out) const;

    Sum_of_cubes* equation = nullptr;  // not owned
    Variable_symbol* signal;
    std::vector<QDF_connection> connections;
    QDF_net* alias = nullptr;
    int alive = 1;
};

// A port with several dedicated pins, for the pad generation.
struct QDF_hdpins {
    Variable_symbol* port;
    Variable_symbol* input;
    QDF_gate* pad;
    std::vector<std::string> pins;
};

class QDF;

// The load statistic of a net for the pad and buffer generation.
struct QDF_gatecount {
    QDF_gate* gate;
    short count;  // its pins on the net
    short data;   // a register data pin among them
};

class QDF_netstat {
public:
    explicit QDF_netstat(QDF_net* net);
    QDF_netstat(const QDF_netstat&) = delete;
    QDF_netstat& operator=(const QDF_netstat&) = delete;

    // Recounts drivers and loads; with flag 0 a net without a driver is
    // no candidate (counts 0, W1357 when it has loads).
    void update(QDF* qdf, int flag);
    void add_load(QDF_gate* gate, int data);
    // Own counts plus those of the linked statistic, added to the totals.
    void add_counts(int& clock, int& set_reset, int& other) const;
    int total() const { return clock_loads + set_reset_loads + other_loads; }
    Variable_symbol* port() const;  // the source net's signal
    // Pins of the driver itself on its net (feedback).
    int self_loads() const;
    // Pins on bidirectional pads and register data pins; 0 for a pad driver.
    int data_loads() const;
    // The same number; those entries' counts become 0.
    int take_data_loads();
    // Of the entries with pins left, the largest not above the limit, else
    // the largest; the first wins a tie; null when no entry has pins left.
    QDF_gatecount* pick_load_group(int limit);

    QDF_net* source = nullptr;
    QDF_net* net;
    QDF_gate* driver = nullptr;
    QDF_netstat* linked = nullptr;
    std::vector<QDF_gatecount> loads;
    short clock_loads = 0, set_reset_loads = 0, other_loads = 0;
    int buffer_gen = 1;
    int pad_gen = 1;
    short max_load;
    short selected = 0;
    short done = 0;
    short data_load = 0;
};

// What a builder answers: the signal carries the function, or its
// complement when inverted is 1.
struct Qdf_signal {
    Variable_symbol* signal;
    int inverted;
};

// A literal of a product term the network builds: a signal's index in the
// symbol map and its polarity.
struct Qdf_literal {
    int index;
    int negative;
};

class QDF {
public:
    QDF(Symbol_map* variables, const std::vector<std::string>& clock_pins,
        const std::vector<std::string>& high_drive_pins, int express_wires, int second_library);
    ~QDF();
    QDF(const QDF&) = delete;
    QDF& operator=(const QDF&) = delete;

    // A new bit signal: the template with its first "%d" replaced by the
    // internal-signal counter, or the template itself; a name that is taken
    // gets the suffix "zyr<n>".
    Variable_symbol* new_signal(const char* name_template);
    int was_made_here(Variable_symbol* signal) const { return made_.count(signal) != 0; }
    int index_of(Variable_symbol* signal);
    QDF_net* net_of(Variable_symbol* signal);
    QDF_net* existing_net(Variable_symbol* signal);
    // The signal of the representative net of the signal's net.
    Variable_symbol* representative(Variable_symbol* signal);

    int add_gate(QDF_gate* gate, int no_substitution);
    void substitute_gate(QDF_gate* gate, QDF_gate* existing);
    void reconnect_pin(QDF_gate* gate, int i, Variable_symbol* signal);
    Variable_symbol* alias(Variable_symbol* a, Variable_symbol* b);
    void instantiate(Port_map* instance, int driver);

    Variable_symbol* input_source(Variable_symbol* signal);
    QDF_gate* make_input_pad(Variable_symbol* port, Variable_symbol* input, const char* location);
    void make_output_pad(Variable_symbol* port, Variable_symbol* output, int inverted);
    void convert_pad_to_output(QDF_gate* pad, Variable_symbol* port, Variable_symbol* output, int inverted);
    Variable_symbol* input_from_pad(QDF_gate* pad, Variable_symbol* port);

    QDF_gate* make_inpad(Variable_symbol* pad, Variable_symbol* iz, Variable_symbol* ini, const char* location,
                         const char* gate_name);
    QDF_gate* make_ckpad(Variable_symbol* pad, Variable_symbol* ic, Variable_symbol* iz, Variable_symbol* ini,
                         const char* location);
    QDF_gate* make_dsrff(Variable_symbol* data, Variable_symbol* clock, Variable_symbol* reset, Variable_symbol* set,
                         Variable_symbol* output);
    void count_express_wire(Variable_symbol* signal);
    int is_clock_pin(const char* pin) const;
    int is_high_drive_pin(const char* pin) const;

    QDF_gate* make_and(Variable_symbol* s1, int f1, Variable_symbol* s2, int f2, Variable_symbol* output, int no_entry);
    void make_inverter(Variable_symbol* target, Variable_symbol* source, int single);

    void merge_aliased_nets();
    void remove_unneeded_nets();

    // The design part of the netlist: live gates, then the live nets that
    // are not merged into another; the structural VHDL architecture
    // (fpga/qdf_writer.cpp).
    void write_qdif(std::ostream& out) const;
    void write_vhdl(std::ostream& out) const;

    // Pads of heavily loaded inputs, then buffers; the resource report
    // (fpga/qdf_pads.cpp).
    void generate_pads_and_buffers();
    int move_connections(QDF_net* from, QDF_net* to, QDF_gate* only, QDF_gate* except);
    int move_data_loads(QDF_netstat* stat, QDF_net* to, QDF_gate* new_pad);
    QDF_gate* make_clock_pad(QDF_netstat* stat, int express_allowed, const char* pin);
    void make_hd_pads(QDF_netstat* stat, int pad_gen);
    void make_high_drive_pin_pads();
    void make_forced_clock_pads();
    void make_forced_hd_pads();
    void make_automatic_pads(int clock_pass);
    QDF_netstat* best_clock_pad_candidate();
    QDF_netstat* best_hd_pad_candidate();
    // The buffer generation's passes, run after the pads (fpga/qdf_buffers.cpp).
    void generate_buffers();
    void duplicate_logic();
    void duplicate_registers();
    void make_buffer_trees();
    // The statistics of the nets feeding the logic to duplicate, from the
    // list or appended to it; the answer is the number of inputs that read
    // the net itself.
    int collect_input_statistics(QDF_gate* gate, QDF_net* net, std::vector<QDF_netstat*>& stats);
    int collect_support_statistics(const Sum_of_cubes* equation, QDF_net* net, std::vector<QDF_netstat*>& stats);
    void kill_gate(QDF_gate* gate);
    void kill_net(QDF_net* net);
    QDF_netstat* stat_of(Variable_symbol* signal);
    std::vector<std::unique_ptr<QDF_netstat>> net_stats;

    // The logic of equations (fpga/qdf_mapping.cpp).
    void build_signal(Variable_symbol* target, Expr_node* expression, int driver);
    Qdf_signal build_expression(Expr_node* expression, const char* name_template, Variable_symbol* target);
    Qdf_signal build_sum(Sum_of_cubes* sum, const char* name_template, Variable_symbol* target);
    Qdf_signal build_cube(const Cubic_term& term, const char* name_template, Variable_symbol* target);
    // A product term as its literals in ascending index, a variable's
    // positive literal before its negative one, none twice.
    Qdf_signal build_product(const std::vector<Qdf_literal>& literals, const char* name_template,
                             Variable_symbol* target);
    Qdf_signal build_xor(Binary_expr* expression, const char* name_template, Variable_symbol* target);
    Qdf_signal build_wired_cube(Expr_node* expression, const char* gate_name, Variable_symbol* output);

    // Per-signal entries, null when none.
    QDF_gate* pad_gate_of(Variable_symbol* signal);
    void set_pad_gate(Variable_symbol* signal, QDF_gate* gate);
    QDF_gate* inverter_of(Variable_symbol* signal);
    void set_replacement(Variable_symbol* signal, Variable_symbol* replacement);

    Symbol_table* symbol_table;
    Symbol_map* variables;
    std::vector<std::string> clock_pins, high_drive_pins;
    int clock_pin_count, high_drive_pin_count;
    int ckpad_count = 0, inpad_count = 0;
    int express_wires;
    std::vector<QDF_gate*> gates;
    Hash_table gate_hash;
    int second_library;
    int gate_count = 0;
    int net_count = 0;
    int primitive_count = 0;
    int synthesized_count = 0;
    int substitution_count = 0;
    std::vector<Variable_symbol*> replacement;
    std::vector<QDF_net*> nets;
    std::vector<QDF_gate*> pad_gate;
    std::vector<QDF_gate*> inverter;
    std::vector<QDF_hdpins*> hd_pins;
    int express_wires_used = 0;
    Variable_symbol* vcc;
    Variable_symbol* gnd;

private:
    QDF_gate* new_gate(Qdf_cell cell, const char* name);
    void enter_synthesized(QDF_gate* gate);
    void enter_pad(QDF_gate* gate, const char* location, Variable_symbol* pad, Variable_symbol* ic, Variable_symbol* iz,
                   Variable_symbol* ini);
    template <class T>
    T*& slot(std::vector<T*>& array, Variable_symbol* signal);
    std::unordered_set<Variable_symbol*> made_;
    // Whether a name is visible in the symbol table. The signals new_signal
    // declares one after another form a run at the table's end; while the
    // table's current entry is the run's last, a name is known to be taken
    // in the run from its names, and is looked up only before the run.
    bool name_taken(const std::string& name);
    std::unordered_set<std::string> run_names_;
    Sym_entry* before_run_ = nullptr;  // the entry the run follows
    Sym_entry* run_last_ = nullptr;
    // Whether a name may be visible from an entry on: false only where no
    // entry from there back to the table's head bears it and none of those
    // that reach into other regions or tables finds it. A design of
    // thousands of signals made every look-up before a run walk all of them.
    bool may_be_visible_from(const std::string& name, Sym_entry* start);
    std::unordered_set<std::string> earlier_names_;  // of the entries from indexed_from_ back
    std::vector<Sym_entry*> earlier_reaching_;       // use clauses, continued regions among them
    Sym_entry* indexed_from_ = nullptr;
    bool earlier_open_ = false;  // an entry among them that walks all before it
    // Per port, the output signal that the drivers of its group share.
    std::unordered_map<Variable_symbol*, Variable_symbol*> group_output_;
};

// The report label of a buffer_gen value, nine characters (fpga/qdf_buffers.cpp).
const char* Buffer_kind_name(int buffer_gen);

// The run-wide counters of gate names and internal signals, and the cached
// cell components, as at the start of a run.
void Reset_qdf_state();

extern Text_msg Qdf_E1320, Qdf_W1320, Qdf_E1321, Qdf_E1322, Qdf_E1323, Qdf_E1325, Qdf_E1326, Qdf_E1327, Qdf_E1328,
    Qdf_E1331, Qdf_E1333, Qdf_E1334;
extern Text_msg Qdf_W1340, Qdf_W1341, Qdf_W1342, Qdf_W1343, Qdf_W1344, Qdf_W1345, Qdf_W1346, Qdf_W1347, Qdf_W1350,
    Qdf_W1351, Qdf_W1352, Qdf_W1353, Qdf_W1354, Qdf_E1355, Qdf_E1356, Qdf_W1357, Qdf_W1358, Qdf_W1359, Qdf_W1367,
    Qdf_W1368;
#define QDF_E1320_TEXT "A wired driver of '%s' is no sum of products."
#define QDF_W1320_TEXT "Attribute fixed_ff of '%s' ignored: it is not the output of a register ('%s')."
#define QDF_E1321_TEXT "A wired driver of '%s' has more than one product term."
#define QDF_E1322_TEXT "A wired driver of '%s' has more than 3 positive or 3 negative literals."
#define QDF_E1323_TEXT "The pin list '%s' names more than one clock pin."
#define QDF_E1325_TEXT "No pin name can be read from the pin list '%s'."
#define QDF_E1326_TEXT "The pad cell of port '%s' offers no input signal."
#define QDF_E1327_TEXT "The pin list '%s' names several pins that are not all clock or high-drive pins."
#define QDF_E1328_TEXT "'%s' is neither a sum of products nor an exclusive-or."
#define QDF_E1331_TEXT "Port '%s' is given an output, but its pad cell is not an input-only pad."
#define QDF_E1333_TEXT "A gate has no pin of the requested name."
#define QDF_E1334_TEXT "The pad terminal '%s' of a pad cell is not a port."
#define QDF_W1358_TEXT \
    "Net '%s' reads itself on at least max_load %d inputs: each copy of its logic takes up to %d loads."
#define QDF_W1353_TEXT "Net '%s' is not buffered: one gate takes %d of its loads, more than max_load %d."
#define QDF_W1359_TEXT "Net '%s' is not buffered: its max_load is 1 or less."
