// The RTL synthesizer of the simple PLDs and CPLDs.  While the elaboration
// visitor walks the design, every signal assignment becomes the signal's
// equation (a sum of products over the signal map) and a plain assignment
// of the RTL process; the design's own primitive instances join the RTL
// architecture.  After the walk, synthesis turns the equations into
// registers, three-state buffers and resolved drivers, and every signal
// becomes a node of the target device with its cubes.
//
// Ownership of the per-signal tables: an equation, a don't-care set and a
// clock each hold one reference; an assignment is the RTL process's (no
// reference of the table's own); a primitive instance holds one reference
// besides the architecture's; an instance driver is a plain pointer.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/variable_symbol.h"
#include "foundation/frame/text_msg.h"
#include "logic/dont_care.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/vhsyn/to_pld.h"

class Cube;
class Cubic_term;
class Domain;
class Expr_node;
class Hash_table;
class Inout_node;
class Object_array;
class Parent_type;
class Pld;
class Port_map_vhsyn;
class Process_statement;
class Sym_entry;
class Set;
class Simple_assignment_vhsyn;
class State_var_info;
class To_RTL;
class Variable_symbol;

// The drivers of one multiply driven signal, in the order they were
// recorded.  The record holds one reference to each assignment; the
// instances are plain pointers (the RTL architecture holds them).  Defined
// with the recording, in pcsrc/tortl/rtl_recording.cpp.
class Multi_drivers {
public:
    Multi_drivers();
    ~Multi_drivers();
    Multi_drivers(const Multi_drivers&) = delete;
    Multi_drivers& operator=(const Multi_drivers&) = delete;

    int assignment_count() const;
    Simple_assignment_vhsyn* assignment(int i) const;
    // Takes one reference of its own.
    void add_assignment(Simple_assignment_vhsyn* statement);
    int instance_count() const;
    Port_map* instance(int i) const;
    void add_instance(Port_map* instance);

    Object_array* assignments = nullptr;  // owned
    Object_array* instances = nullptr;    // owned
    int32_t flags = 0;                    // marks of the FPGA back end
};

// The variable handler of every sum of products the synthesizer builds: a
// signal read becomes its feedback signal; a sub-sum that is to stand alone
// becomes a signal of its own.
class RTL_var_handler : public Cubes_var_handler {
public:
    explicit RTL_var_handler(To_RTL* synthesizer) : synthesizer(synthesizer) {}
    Variable_symbol* map_variable(Variable_symbol* variable) override;
    Variable_symbol* sum_variable(Sum_of_cubes* sum) override;

    To_RTL* synthesizer;
};

// Hands an assignment's converted value to each signal it reaches.
class Tortl_value_setter : public Value_setter {
public:
    Tortl_value_setter(To_RTL* synthesizer, Expr_node* enable, Expr_node* dont_care)
        : synthesizer(synthesizer), enable(enable), dont_care(dont_care) {}
    // Records the assignment of the value to the signal at the end of its
    // mapping chain; the value's reference is taken over and released.
    void set(Variable_symbol* target, Expr_node* value) override;

    To_RTL* synthesizer;
    Expr_node* enable;     // not owned
    Expr_node* dont_care;  // not owned
};

// The roles of clear_synthesis_attributes (role 2 clears nothing).
enum Synthesis_role {
    Role_register_data = 0,
    Role_register_clock = 1,
    Role_keep = 2,
    Role_port_feedback = 3,
    Role_enable_or_driver = 4,
    Role_set_or_reset = 5,
    Role_tristate_data = 6,
    Role_xor = 7,
};

class To_RTL : public To_pld {
    ZYRA_PERSISTENT_NO_FIELDS(To_RTL)
public:
    To_RTL() = default;
    // The visitor named "R_T_L" over the design, for the device code; a
    // negative option argument carries the option bits of the flag word
    // (4 split and list, 8 always minimize, 32 skip device mapping).
    To_RTL(Design_unit* unit, Arch* source, int device_code, int option);
    ~To_RTL() override;  // 7

    // ---- the visitor's slots ----
    // In to_rtl.cpp, except write (rtl_outputs.cpp), expr_signal,
    // visit_simple_assignment and visit_wait (rtl_recording.cpp) and
    // resolve_multiple_drivers (rtl_synthesis.cpp).
    void translate() override;                                                               // 8
    void write(int listing) override;                                                        // 9
    Expr_node* expr_signal(Expr_node* left, Expr_node* right) override;                      // 12
    int reuse_equivalent_component(Port_map* instance, Arch* bound) override;                // 13
    int signal_index_with_name(Variable_symbol* object, const char* name) override;          // 16
    void build_signal_equation(Object_array* conditions, int index, int polarity) override;  // 20
    void visit_rtl_primitive(Port_map* instance, int code) override;                         // 23
    Expr_node* visit_simple_assignment(Simple_assignment_statement* statement,               //
                                       Variable_symbol* target) override;                    // 24
    void visit_wait(Wait_statement* wait) override;                                          // 25
    // A "bufoe" instance: references to x, oe, y and yfb.
    virtual Port_map_vhsyn* make_tristate_buffer(const char* label, Variable_symbol* x, Variable_symbol* oe,
                                                 Variable_symbol* y, Variable_symbol* yfb);  // 27
    virtual void resolve_multiple_drivers(int index);                                        // 28

    // ---- primitive instance builders ----
    // A "dff" instance of d, clock and q, or with a set or a reset a "dsrff"
    // whose missing one is tied to the constant "zero".  The expressions'
    // references are taken over.
    Port_map_vhsyn* make_flipflop_instance(const char* label, Expr_node* d, Expr_node* set, Expr_node* reset,
                                           Expr_node* clock, Expr_node* q);
    // A "dsrlch" instance: references to d, s, r, e and q.
    Port_map_vhsyn* make_latch_instance(const char* label, Variable_symbol* d, Variable_symbol* s, Variable_symbol* r,
                                        Variable_symbol* e, Variable_symbol* q);
    // A "tgfrag_m" instance: references to the twelve signals in port order.
    Port_map_vhsyn* make_mux_cell_instance(const char* label, Variable_symbol* const signals[12]);

    // ---- per-signal tables (index: the signal map's) ----
    // Readers give null beyond a table's end.  Each setter releases what the
    // entry held (where the entry holds a reference) and takes over the
    // caller's reference.
    Expr_node* equation(int index) const;
    void set_equation(int index, Expr_node* value);
    Sum_of_cubes* dont_care_set(int index) const;
    void set_dont_care_set(int index, Sum_of_cubes* sum);
    Expr_node* clock_of(int index) const;
    void set_clock(int index, Expr_node* clock);
    // The RTL process's statement; the table holds no reference.
    Simple_assignment_vhsyn* assignment(int index) const;
    void set_assignment(int index, Simple_assignment_vhsyn* statement);
    // The instance whose own node this index is; the table holds a reference.
    Port_map* primitive_instance(int index) const;
    void set_primitive_instance(int index, Port_map* instance);
    // The instance that drives the signal through an output port (plain).
    Port_map* instance_driver(int index) const;
    void set_instance_driver(int index, Port_map* instance);
    int driving_instance_index(int index) const;
    void set_driving_instance_index(int index, int node);
    // The signal's record of several drivers, or null (no record is made).
    Multi_drivers* drivers_of(int index) const;
    // Deletes the record of the index, if any.
    void clear_drivers(int index);
    // The name recorded for the node on the pin, or null.
    const char* node_name(int pin) const;
    // The entries of the signal map (every table's logical size).
    int signal_count() const;
    Variable_symbol* signal_at(int index) const;
    // The index of a signal in the signal map (added when absent).
    int index_of(Variable_symbol* signal);
    // The device node of an index, or null.
    Inout_node* node_at(int index) const;

    // ---- equation recording ----
    // (pcsrc/tortl/rtl_recording.cpp; clear_synthesis_attributes in to_rtl.cpp)
    // The RTL copy of the signal receives the value (clock, initial value and
    // attributes recorded); a '-' value, or a signal assigned itself outside
    // a clock, records nothing.  No reference is taken over.
    void record_assignment(Variable_symbol* signal, Expr_node* value, Expr_node* enable, Expr_node* dont_care);
    // The same under a branch of a clause without a clock edge
    // (select_guard): the value where the guard holds, else what the process
    // gave the bit before, else the bit itself.  No reference is taken over.
    void record_selection(Variable_symbol* signal, Variable_symbol* rtl, int index, Expr_node* value, Expr_node* enable,
                          Expr_node* dont_care);
    // A register that a clocked clause of this process loads, forced where
    // a later clause without a clock edge assigns it the constant value
    // (select_guard): its asynchronous set or reset, over what the process
    // forced it to before.  No reference is taken over.
    void force_after_clock(int index, Expr_node* value);
    // What this process gave the index before takes no part any more: a
    // later assignment of the process takes its place (its clock and forcing
    // too where the later one has no clock: keep_clock false).
    void drop_process_value(int index, bool keep_clock);
    // Refuses the statement being recorded once, naming its target as
    // written.
    void refuse_recording(const Tree_node* at, Text_msg& message, const char* text);
    // The value as a (minimized, XOR-split) sum of products becomes the RTL
    // signal's equation.  No reference is taken over.
    void build_equation(Variable_symbol* signal, Expr_node* value, Expr_node* enable, Expr_node* dont_care);
    // The common entry that gives a signal an equation: a new assignment of
    // the RTL process, recorded as the signal's or as one more driver.  The
    // value's reference is taken over; the enable's is not.
    void add_equation(Expr_node* value, Variable_symbol* signal, int index, Expr_node* enable);
    // The index's record of several drivers; null when it has none and this
    // is its first driver (the index joins the driven set).  A second driver
    // moves the first into a new record.
    Multi_drivers* driver_record(int index);
    // Deletes every driver of the index: record, instance, assignment,
    // equation; the index leaves the driven set.
    void remove_signal_logic(int index);
    // A new sum of products of the expression over the signal map.
    Sum_of_cubes* sum_of_cubes_of(Expr_node* expression);
    // The expression as a boolean sum of products, expanded (a new
    // reference); null for null.
    Expr_node* simplify_expression(Expr_node* expression);
    // A new internal signal "CUBEtmp<n>" whose equation is a copy of the
    // expression.
    Variable_symbol* make_cube_signal(Expr_node* expression);
    // The signal that equations read for a signal: the port's feedback
    // signal, else the RTL copy (then marked as read back).
    Variable_symbol* feedback_signal(Variable_symbol* signal);
    // A new signal "<base>_DIV<n>" ("TMP" without a base) with the equation
    // (its reference raised); the signal through the out argument; the index.
    int new_divisor_signal(Expr_node* equation, Variable_symbol** signal_out, const char* base);
    // Sets the nine synthesis attributes on the signal with no value for the
    // roles 0, 1 and 3 to 7; role 2 does nothing.
    void clear_synthesis_attributes(Variable_symbol* signal, int role);
    // A new internal signal of the name under the current instance path
    // (outside any path when `under_path` is false: a name made from a
    // flattened signal's name carries its path already), with the largest
    // alias priority.
    Variable_symbol* new_internal_signal(const char* name, bool under_path = true);

    // ---- the RTL process and the design's primitives ----
    void new_rtl_process();
    void make_feedback_ports_inout();
    // The instance joins the RTL architecture as the node of the index (a new
    // index when the index has a driver already); its output ports drive
    // their signals.  The architecture takes over the caller's reference.
    void add_primitive_instance(Port_map* instance, int index);
    // Positions below 40 name an RTL primitive.
    static int is_rtl_primitive(int position);

    // ---- synthesis steps run by translate ----
    // (rtl_synthesis.cpp; remove_unused_logic in unused_logic.cpp,
    // detect_aliases in aliases.cpp, simplify_circuit in simplify_rtl.cpp)
    void split_large_equations(int mode);
    void synthesize();
    void synthesize_register(int index);
    // The complement of a register's equation as a new sum (minimized as
    // the recorded equations are, with the index's don't-cares).
    Sum_of_cubes* complement_of(Expr_node* value, int index);
    void synthesize_tristate(int index);
    // 1 when the three-state drivers were made one equation, 0 when they are
    // not three-state drivers, -1 after an error.
    int resolve_tristate_drivers(int index);
    void drive_undriven_signals();
    // A bit that only asynchronous branches assign holds its value where
    // none forces it (a latch).
    void hold_forced_signals();
    // Output ports that nothing drives take their default value (warning
    // W478), or stay undriven when it is no '0' or '1' (warning W479).
    void drive_undriven_outputs();
    bool undriven_output_bit(Variable_symbol* element);
    void drive_undriven_bit(Variable_symbol* element, Expr_node* value);
    // An integer or enumerated port element by its bits (`bits`).
    void drive_undriven_code(Variable_symbol* object, Variable_symbol* bits, Expr_node* value);
    void check_multiple_drivers();
    // The number of latches made.
    int synthesize_latches();
    void remove_unused_logic();
    void detect_aliases();
    void simplify_circuit();

    // ---- outputs ----
    // (rtl_outputs.cpp; record_design and write_size_listing in to_rtl.cpp)
    void write_vh2(Port_syms* entity, Arch* arch);
    void write_vhdl_entity(int component, Arch* arch, Port_syms* ports, std::ostream& os);
    void write_equation_sizes(std::ostream& os);
    // The walk that records the equations, then the read-back ports made
    // INOUT; false after errors.  The start of every synthesizer's translate.
    bool record_design();
    // The equation-size listing (.bl1) of translate's split-and-list option.
    void write_size_listing();

    // ---- the device and its nodes ----
    // (rtl_device.cpp)
    void build_device();
    void create_pld_nodes();
    void create_pld_node(int index);
    void create_pld_cubes();
    void add_signal_cubes(int index);
    void connect_primitive_node(int index, Port_map* instance);
    void add_pld_cube(Expr_node* equation, int index, int qualifier);
    Cube* make_pld_cube(const Cubic_term* term, Domain* domain);
    Set* map_literal_set(const Set* set, Domain* domain);

    // ---- unused logic, aliases, simplification ----
    // (unused_logic.cpp, aliases.cpp and simplify_rtl.cpp, in this order)
    // Marks the signal and everything its logic reads, through equations,
    // driving instances and driver records, in the set of used indices.
    void mark_used_signal(Variable_symbol* variable, Set* used);
    // Every equation, don't-care cover and instance reads the representative
    // of each signal in the alias map (-1: none); every entry becomes -1.
    void apply_aliases(int32_t* map, int count);
    // Passes that delete the logic of every signal and instance that nothing
    // reads (ports with a pin stay); the label heads each pass of the report.
    void run_simplify_passes(const char* label);

    // ---- state encoding and state graphs ----
    // (pcsrc/tortl/state_variables.cpp, state_graphs.cpp)
    // The decode signal of the state: '1' exactly when the variable holds
    // the literal.
    Variable_symbol* map_enum_literal(Variable_symbol* object, Variable_symbol* literal, State_node* state,
                                      Aong* graph) override;  // 10
    // A new copy of the literal's state test, at the position.
    Expr_node* literal_test(Variable_symbol* object, Variable_symbol* literal,
                            const Tree_node* position) override;  // 11
    // The state vector of a state variable.
    Variable_symbol* state_variable(Variable_symbol* object) override;  // 14
    // The code of the literal (a new reference) when its type has a record
    // of this instance; never makes one.
    Expr_node* state_var_info(Variable_symbol* literal) override;  // 15
    // The literal's code in the object's own encoding (a new reference),
    // making the object's record on first use.
    Expr_node* literal_code(Variable_symbol* object, Variable_symbol* literal) override;
    // The state object whose state vector (or next-state vector) of this
    // instance the vector is, else null.
    Variable_symbol* state_object_of(Variable_symbol* vector) const;
    void visit_aong(Aong* graph) override;  // 21
    // The object whose attributes choose the variable's encoding: the state
    // object of the machine whose state or next state it holds (the
    // next-state object where only it has an encoding attribute), else the
    // variable itself.  W509 once where a next-state object's own attribute
    // is overruled.
    Variable_symbol* encoding_object(Variable_symbol* variable);
    // The record of the variable in this instance, made (and reported) on
    // first use; another next-state variable makes it again, silently.
    State_var_info* find_state_var_info(Variable_symbol* variable, Variable_symbol* next_variable, Aong* graph);
    // The codes that no state uses become don't-cares (widths up to 16).
    void add_unused_code_dont_cares(State_var_info* info);
    // Error E490 where a new record's user codes give two literals one code
    // (once per attribute).
    void report_repeated_code(State_var_info* info);
    // The graph's next-state logic: 1 for a graph without transitions, 0
    // after errors, else the number of records examined.
    int translate_state_graph(Aong* graph);
    void find_decode_names(Aong* graph);
    void encode_binary_next_state(State_var_info* info, Aong* graph);
    void encode_one_hot_next_state(State_var_info* info, Aong* graph);
    void translate_state_outputs(Aong* graph);

    // Latch synthesis is `Latch_Synth` (latch_synth.h), mux factoring
    // `Cmux_equation` (cmux_equation.h).

    // ---- start values ----
    // (pcsrc/tortl/start_values.cpp)
    // Each element of the bit vector of an integer or a state object is bit
    // k of the object's code.
    void note_coded_bits(Variable_symbol* object, Variable_symbol* bits) override;
    // The bit (0 or 1) an object of one bit starts at in VHDL: its initial
    // value, else its type's leftmost; for a bit of an integer's or a state
    // object's vector, that bit of the object's start code.  Start_none
    // where it starts at no bit (std_logic's 'U'), Start_unknown where the
    // value is not known (not static).
    enum { Start_none = -1, Start_unknown = -2 };
    int start_bit_of(Variable_symbol* object);
    // Bit k of the start code of an integer or state object.
    int start_code_bit(Variable_symbol* object, int k);
    // The value a record's initial value gives the field (borrowed), or null.
    Expr_node* field_start(Variable_symbol* field);
    // The start bit of the object that the index's signal copies.
    int start_bit(int index);
    // Whether a branch of the current clause forces the bit, or the integer
    // or state object whose code it is.
    bool forced_in_branch(Variable_symbol* bit);
    // The object whose start the index's signal shows (a coded object's
    // whole object), or null.
    Variable_symbol* start_object(int index);
    // Warning W540 for the register of the index, whose start is not known.
    void warn_unknown_start(int index);
    // Latches written as logic start where their objects start (see
    // start_values.cpp); on the FPGA family they become latch cells.
    void hold_latch_start_values();
    // The latch written as logic of the index becomes a "dsrlch" instance.
    void build_latch_cell(int index);
    // On the PLD devices, the latches that latch synthesis found no enable
    // in (set or reset alone) become latch cells (see start_values.cpp).
    void hold_set_reset_latches();
    // The set or reset latch written as logic of the index becomes a
    // "dsrlch" instance gated by its set or its reset condition.
    void build_gated_latch(int index);
    // Warning W541 for each latch that stays a loop of logic on a PLD
    // device, whose start value the device does not hold.
    void warn_logic_loops();
    // The FPGA family's device codes.
    bool fpga_family() const { return device_code >= 24 && device_code <= 49; }

    // ---- fields ----
    Vsymbol* soft_attribute = nullptr;
    Vsymbol* synthesis_off_attribute = nullptr;
    Vsymbol* no_factor_attribute = nullptr;
    Object_array* equations = nullptr;            // owned; Expr_node, one reference each
    Object_array* dont_care_sets = nullptr;       // owned; Sum_of_cubes, one reference each
    Object_array* clocks = nullptr;               // owned; Expr_node, one reference each
    Object_array* assignments = nullptr;          // owned; Simple_assignment_vhsyn, plain
    Object_array* primitive_instances = nullptr;  // owned; Port_map, one reference each
    Object_array* instance_drivers = nullptr;     // owned; Port_map, plain
    std::vector<int32_t> driving_instance;        // node index of the instance driver
    std::vector<Multi_drivers*> drivers;          // owned
    std::map<int, std::string> node_names;        // by pin number
    Hash_table* equivalent_components = nullptr;  // owned, 973 buckets
    Set* driven = nullptr;                        // owned
    Set* read_back = nullptr;                     // owned
    // The assignment being recorded (plain; null outside one) and whether
    // it was refused already: a refusal is said once for the statement,
    // naming its target as written.
    Simple_assignment_statement* recording = nullptr;
    bool recording_refused = false;
    Dont_care_list* dont_care_list = nullptr;  // owned, with its entries
    int32_t split_and_list = 0;
    int32_t always_minimize = 0;
    int32_t skip_device_mapping = 0;
    int device_code = 0;
    int option = 0;
    Pld* device = nullptr;  // owned, with the netlist it keeps
    Process_statement* rtl_process = nullptr;
    Object_array* nodes = nullptr;           // owned array; Inout_node, plain
    Object_array* state_machines = nullptr;  // owned array
    // By architecture, the object whose attributes choose each machine
    // object's encoding (encoding_object; filled on first use).
    std::map<Arch*, std::map<Variable_symbol*, Variable_symbol*>> machine_encodings;
    // The object and code bit of each element of a coded bit vector.
    struct Coded_bit {
        Variable_symbol* object;
        int bit;
    };
    std::unordered_map<const Variable_symbol*, Coded_bit> coded_bits;
    // The fields' start values of records with initial values (one
    // reference each), gathered on first use.
    std::unordered_map<const Variable_symbol*, Expr_node*> composite_starts;
    bool composite_starts_made = false;
    // The objects already named by warning W540.
    std::unordered_set<const Variable_symbol*> warned_starts;
    // The latches written as logic of the PLD devices with their objects,
    // for W541 (one reference to each cover).
    std::vector<std::pair<Sum_of_cubes*, Variable_symbol*>> loop_objects;
    // The covers of the latches written as logic of the PLD devices (one
    // reference each; alias detection may move a cover to another signal).
    std::vector<Sum_of_cubes*> logic_latches;
    // The places in state_machines of each state variable's records, in
    // order: an array of enumerated elements has a record for each.
    std::map<const Variable_symbol*, std::vector<unsigned>> state_machine_places;
    // The places in state_machines of the records made for each state or
    // next-state vector (a place whose record was made again may no longer
    // hold the vector: the look-up checks).
    std::unordered_map<const Variable_symbol*, std::vector<unsigned>> state_vector_places;
    void note_state_vectors(const State_var_info* info, unsigned place);
    // While a state graph is translated (current_graph), its states by their
    // values, in node order.
    std::map<const Variable_symbol*, std::vector<State_node*>> graph_states;
    // While a state graph is translated, the first entry of the unit's
    // region named as each of its states' decodes ("object_literal"), null
    // where none was, found by one walk of the region: a walk for each
    // decode grew with the square of the states.
    Parent_type* decode_region = nullptr;
    std::unordered_map<std::string, Sym_entry*> decode_names;
};

// Registers the class records "To_pld" and "To_RTL" (once); the
// synthesizers are never written to a design file.
void Register_synthesizer_classes();

// A new RTL synthesizer (the synthesis entry's constructor call).
To_RTL* New_To_RTL(Design_unit* unit, Arch* source, int device_code, int option);

// The run's counters of "XORtmp", "CUBEtmp" and "_DIV" signals start again
// (rtl_recording.cpp).
void Reset_rtl_counters();

extern Text_msg Tortl_E463;  // several drivers of a clocked signal: name
extern Text_msg Tortl_E443;  // several drivers of a signal without resolution function: name
extern Text_msg Tortl_E444;  // registered, never raised
extern Text_msg Tortl_E446;  // several drivers left unresolved: name
extern Text_msg Tortl_E447;  // a signal driven by assignments and instances: name
extern Text_msg Tortl_E437;  // three-state drivers of which only some have an enable: name
extern Text_msg Tortl_W437;  // a resolved port feeds its feedback signal: name
extern Text_msg Tortl_E452;  // a clocking wait that is not the first statement
extern Text_msg Tortl_E454;  // no signal at all (fatal)
extern Text_msg Tortl_E461;  // a three-state enable under a clock edge
extern Text_msg Tortl_W466;  // a constant clock condition
extern Text_msg Tortl_E476;  // an internal three-state signal: name
extern Text_msg Tortl_E468;  // a value chosen without a clock edge that cannot be built: name
extern Text_msg Tortl_E469;  // a clocked assignment after an unclocked one in its process: name
// An integer value beyond its target's range (target, low, high): the
// visitor's record, which checks reset values with it too.
extern Text_msg& Tortl_E489;
extern Text_msg Tortl_W477;  // a shared device named bare: name, name
extern Text_msg Tortl_W478;  // an output port driven by nothing takes its default: port, value
extern Text_msg Tortl_W479;  // an output port driven by nothing, default no '0' or '1': port, value
extern Text_msg Tortl_W540;  // a register's start value that synthesis does not know: register, value
extern Text_msg Tortl_W541;  // a latch left a loop of logic, which starts unknown: signal
#define TORTL_E463_TEXT "The clocked signal '%s' has more than one driver."
#define TORTL_E443_TEXT "The signal '%s' has more than one driver and no resolution function."
#define TORTL_E444_TEXT "Internal error: the drivers of a signal cannot be synthesized."
#define TORTL_E446_TEXT "The drivers of the signal '%s' cannot be resolved."
#define TORTL_E447_TEXT "The signal '%s' is driven both by assignments and by component instances."
#define TORTL_E437_TEXT "Only some of the three-state drivers of '%s' have an enable."
#define TORTL_W437_TEXT "The port '%s' has several drivers; its feedback reads their resolved value."
#define TORTL_E452_TEXT "A clocking WAIT must be the first statement of its process."
#define TORTL_E454_TEXT "The design has no signal to synthesize."
#define TORTL_E461_TEXT "A three-state enable cannot stand under a clock edge."
#define TORTL_W466_TEXT "The clock condition is constant."
#define TORTL_E476_TEXT "The internal signal '%s' would need a three-state buffer (use -yt to synthesize it)."
#define TORTL_E468_TEXT                                                                                  \
    "The value of '%s' under a condition without a clock edge cannot be synthesized with a three-state " \
    "enable or a don't-care condition."
#define TORTL_E469_TEXT "The clock edge of '%s' must come before its other assignments in its process."
#define TORTL_E489_TEXT TO_PLD_E489_TEXT
#define TORTL_W477_TEXT                                                                                          \
    "The device name '%s' stands for several parts: the entity's attribute \"order_code\" names the part, '%s' " \
    "alone does not."
#define TORTL_W478_TEXT "Nothing drives the output port '%s'; it is driven with its default value %s."
#define TORTL_W540_TEXT \
    "The register '%s' starts at %s, which synthesis cannot evaluate: the device starts it at 0 instead."
#define TORTL_W541_TEXT                                                                                   \
    "The latch '%s' is a loop of logic, which the device starts unknown: it does not start at its start " \
    "value."
#define TORTL_W479_TEXT \
    "Nothing drives the output port '%s', and its default value %s is neither '0' nor '1': the port is left out."
