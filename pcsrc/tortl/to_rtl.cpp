/*
 * Builds an RTL architecture from an elaborated design: the base class walk records the source,
 * then equations are synthesized, the result joins the design unit and the device is built from
 * it. translate() fixes that order and stops after the walk if errors were counted. The steps
 * share tables addressed by signal map index, some holding a reference to each entry and others
 * bare pointers, which the destructor must tell apart. Primitives met in the source are copied
 * under a legal label and entered with their drivers, while the make functions create new
 * instances by position.
 */
#include "pcsrc/tortl/to_rtl.h"

#include <cassert>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registration.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

Metaclass To_RTL::class_record;

Text_msg Tortl_E463("E463", TORTL_E463_TEXT);
Text_msg Tortl_E443("E443", TORTL_E443_TEXT);
Text_msg Tortl_E444("E444", TORTL_E444_TEXT);
Text_msg Tortl_E446("E446", TORTL_E446_TEXT);
Text_msg Tortl_E447("E447", TORTL_E447_TEXT);
Text_msg Tortl_E437("E437", TORTL_E437_TEXT);
Text_msg Tortl_W437("W437", TORTL_W437_TEXT);
Text_msg Tortl_E452("E452", TORTL_E452_TEXT);
Text_msg Tortl_E454("E454", TORTL_E454_TEXT);
Text_msg Tortl_E461("E461", TORTL_E461_TEXT);
Text_msg Tortl_W466("W466", TORTL_W466_TEXT);
Text_msg Tortl_E476("E476", TORTL_E476_TEXT);
Text_msg Tortl_E468("E468", TORTL_E468_TEXT);
Text_msg Tortl_E469("E469", TORTL_E469_TEXT);
// A reference, not a second message: both names reach the one object, so a change made through
// either is seen through the other.
Text_msg& Tortl_E489 = To_pld_E489;
Text_msg Tortl_W477("W477", TORTL_W477_TEXT);
Text_msg Tortl_W478("W478", TORTL_W478_TEXT);
Text_msg Tortl_W479("W479", TORTL_W479_TEXT);
Text_msg Tortl_W540("W540", TORTL_W540_TEXT);
Text_msg Tortl_W541("W541", TORTL_W541_TEXT);

To_RTL::To_RTL(Design_unit* unit, Arch* source, int code, int option_argument)
    : To_pld(unit, source, "R_T_L"), device_code(code), option(option_argument) {
    if (symbols) {
        soft_attribute = symbols->lookup("soft");
        synthesis_off_attribute = symbols->lookup("synthesis_off");
        no_factor_attribute = symbols->lookup("no_factor");
    }
    equations = new Object_array;
    dont_care_sets = new Object_array;
    clocks = new Object_array;
    assignments = new Object_array;
    primitive_instances = new Object_array;
    instance_drivers = new Object_array;
    equivalent_components = new Hash_table(973);
    driven = new Set;
    read_back = new Set;
    dont_care_list = new Dont_care_list;
    nodes = new Object_array;
    state_machines = new Object_array;
    if (source) make_rtl_entity(source->get_entity());
    // A negative option is a set of bits with its sign turned: -4 sets only split_and_list (to 4),
    // -12 sets split_and_list and always_minimize, -32 sets skip_device_mapping. Zero or a
    // positive option leaves all three as they were.
    if (option_argument < 0) {
        int bits = -option_argument;
        split_and_list = bits & 4;
        always_minimize = bits & 8;
        skip_device_mapping = bits & 32;
    }
}

namespace {

// Gives back the reference of every entry and deletes the array.
void Release_entries(Object_array* table) {
    if (!table) return;
    // The tables are sparse, since an index gets an entry only when something was stored for it,
    // so null entries are passed over.
    for (unsigned i = 0; i < table->count(); i++)
        if (Object* entry = (*table)[i]) static_cast<Tree_node*>(entry)->release();
    delete table;
}

// Reads outside the table give null, which callers take as "nothing recorded". The bounds test
// comes before the subscript because operator[] is reached here through a const_cast and must not
// be used past count() by a mere read.
Object* Entry(const Object_array* table, int index) {
    if (!table || index < 0 || static_cast<unsigned>(index) >= table->count()) return nullptr;
    return (*const_cast<Object_array*>(table))[index];
}

// Stores a node in a table that holds references: the old entry's is given
// back, the caller's passes to the table.
void Store_reference(Object_array* table, int index, Tree_node* node) {
    if (index < 0) return;
    Object*& slot = (*table)[index];
    if (slot == node) {
        if (node) node->release();  // the table holds one already
        return;
    }
    // The case of an unchanged node has returned above, so releasing the old entry cannot destroy
    // the node about to be stored.
    if (slot) static_cast<Tree_node*>(slot)->release();
    slot = node;
}

}  // namespace

To_RTL::~To_RTL() {
    for (auto& start : composite_starts) Release_node(start.second);
    for (Multi_drivers* record : drivers) delete record;
    drivers.clear();
    delete driven;
    delete read_back;
    if (dont_care_list) dont_care_list->clear(1);
    delete dont_care_list;
    delete equivalent_components;
    Release_entries(equations);
    Release_entries(dont_care_sets);
    Release_entries(clocks);
    Release_entries(primitive_instances);
    // The setters of these two tables store bare pointers, so only the arrays are deleted.
    // Releasing their entries here would give back references that were never taken.
    delete assignments;
    delete instance_drivers;
    delete nodes;
    delete state_machines;
    delete device;
}

// ---- per-signal tables ----

Expr_node* To_RTL::equation(int index) const { return static_cast<Expr_node*>(Entry(equations, index)); }
// The table takes over the caller's reference. A caller that goes on using the expression
// afterwards must acquire it first.
void To_RTL::set_equation(int index, Expr_node* value) { Store_reference(equations, index, value); }

Sum_of_cubes* To_RTL::dont_care_set(int index) const {
    return static_cast<Sum_of_cubes*>(Entry(dont_care_sets, index));
}
void To_RTL::set_dont_care_set(int index, Sum_of_cubes* sum) { Store_reference(dont_care_sets, index, sum); }

Expr_node* To_RTL::clock_of(int index) const { return static_cast<Expr_node*>(Entry(clocks, index)); }
void To_RTL::set_clock(int index, Expr_node* clock_condition) { Store_reference(clocks, index, clock_condition); }

Simple_assignment_vhsyn* To_RTL::assignment(int index) const {
    return static_cast<Simple_assignment_vhsyn*>(Entry(assignments, index));
}
// No reference is taken, so the statement must be kept alive elsewhere for as long as the table is
// read. A later statement for the same index simply replaces the earlier one.
void To_RTL::set_assignment(int index, Simple_assignment_vhsyn* statement) {
    if (index >= 0) (*assignments)[index] = statement;
}

Port_map* To_RTL::primitive_instance(int index) const {
    return static_cast<Port_map*>(Entry(primitive_instances, index));
}
void To_RTL::set_primitive_instance(int index, Port_map* instance) {
    Store_reference(primitive_instances, index, instance);
}

Port_map* To_RTL::instance_driver(int index) const { return static_cast<Port_map*>(Entry(instance_drivers, index)); }
// Stored bare: add_primitive_instance also enters the instance in primitive_instances, and that
// table's reference is what keeps it alive.
void To_RTL::set_instance_driver(int index, Port_map* instance) {
    if (index >= 0) (*instance_drivers)[index] = instance;
}

// 0 is the answer both for an index never recorded and for a signal with several drivers, for
// which add_primitive_instance stores 0 on purpose.
int To_RTL::driving_instance_index(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= driving_instance.size()) return 0;
    return driving_instance[index];
}
void To_RTL::set_driving_instance_index(int index, int node) {
    if (index < 0) return;
    // Growing fills the gap with 0, the same value the getter returns beyond the end, so a resize
    // changes no answer.
    if (static_cast<size_t>(index) >= driving_instance.size()) driving_instance.resize(index + 1, 0);
    driving_instance[index] = node;
}

Multi_drivers* To_RTL::drivers_of(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= drivers.size()) return nullptr;
    return drivers[index];
}
void To_RTL::clear_drivers(int index) {
    if (index < 0 || static_cast<size_t>(index) >= drivers.size()) return;
    delete drivers[index];
    // The slot is cleared because the destructor deletes each remaining record; the other signals
    // keep their positions.
    drivers[index] = nullptr;
}

// The pointer leads into the stored string, so it is good only while that entry stays in the map
// unchanged.
const char* To_RTL::node_name(int pin) const {
    auto found = node_names.find(pin);
    return found == node_names.end() ? nullptr : found->second.c_str();
}

int To_RTL::signal_count() const { return signal_map ? static_cast<int>(signal_map->count()) : 0; }
Variable_symbol* To_RTL::signal_at(int index) const { return signal_map ? signal_map->variable_at(index) : nullptr; }
// Unlike the two readers above, this one needs signal_map to exist.
int To_RTL::index_of(Variable_symbol* signal) { return signal_map->get_index(signal); }
Inout_node* To_RTL::node_at(int index) const { return static_cast<Inout_node*>(Entry(nodes, index)); }

int To_RTL::is_rtl_primitive(int position) { return position < Atomic_position_count; }

void Register_synthesizer_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    Enroll_class<To_pld>("To_pld");
    Enroll_class<To_RTL>("To_RTL");
    Enroll_parent<To_RTL, To_pld>();
    Register_bool_expr_class();  // converted expressions can be written with the design
}

To_RTL* New_To_RTL(Design_unit* unit, Arch* source, int device_code, int option) {
    return new To_RTL(unit, source, device_code, option);
}

namespace {

// The cached primitive's instance with the actuals by position.
Port_map_vhsyn* Primitive_instance(Symbol_table* symbols, const char* label, const char* name, int position,
                                   const Primitive_port* ports, std::initializer_list<Expr_node*> actuals) {
    return Positional_instance(symbols, label, Primitive_component(name, symbols, position, ports), actuals);
}

// Makes a new node at each call, so two ports on the same signal do not share one expression.
Expr_node* Ref(Variable_symbol* v) { return new Var_expr(v, nullptr); }

}  // namespace

Port_map_vhsyn* Positional_instance(Symbol_table* symbols, const char* label, Vsymbol* component,
                                    std::initializer_list<Expr_node*> actuals) {
    Tree_node_list* associations = new Tree_node_list;
    // The design model's association lists take a bare actual as a
    // positional association (an association node names its formal).
    for (Expr_node* actual : actuals) associations->append(actual);
    // The label is duplicated because callers may pass the text of a local string.
    Port_map_vhsyn* instance =
        new Port_map_vhsyn(symbols, Safe_strdup(label), component, associations, nullptr, nullptr, 1, nullptr, nullptr);
    // Gives back only the local reference, after the instance has been built on the list.
    associations->release();
    return instance;
}

// Chooses the primitive by its controls: with neither set nor reset a "dff" takes d, clock and q.
// With either one a "dsrff" is made and the missing control is tied to the "zero" signal, so a set
// alone gives d, set, zero, clock, q.
Port_map_vhsyn* To_RTL::make_flipflop_instance(const char* label, Expr_node* d, Expr_node* set, Expr_node* reset,
                                               Expr_node* clock, Expr_node* q) {
    if (!set && !reset) return Primitive_instance(symbols, label, "dff", Atomic_dff, Dff_ports, {d, clock, q});
    Variable_symbol* zero = symbols->zero_constant;
    if (!zero) zero = Cast_to<Variable_symbol>(symbols->lookup("zero"));
    // A dsrff needs a signal on both controls, so a design without "zero" cannot go on.
    if (!zero) Fatal(Primitives_E448, PRIMITIVES_E448_TEXT, "zero");
    if (!set) set = Ref(zero);
    if (!reset) reset = Ref(zero);
    return Primitive_instance(symbols, label, "dsrff", Atomic_dsrff, Dsrff_ports, {d, set, reset, clock, q});
}

// Actuals go by position, and yfb can be left out only because it is the last port; dropping an
// earlier one would shift those after it.
Port_map_vhsyn* To_RTL::make_tristate_buffer(const char* label, Variable_symbol* x, Variable_symbol* oe,
                                             Variable_symbol* y, Variable_symbol* yfb) {
    // Without feedback yfb stays unassociated, which the port map completes
    // with "open" (an explicit "open" actual is no signal to it).
    if (!yfb || yfb == symbols->open_symbol)
        return Primitive_instance(symbols, label, "bufoe", Atomic_bufoe, Bufoe_ports, {Ref(x), Ref(oe), Ref(y)});
    return Primitive_instance(symbols, label, "bufoe", Atomic_bufoe, Bufoe_ports, {Ref(x), Ref(oe), Ref(y), Ref(yfb)});
}

// Nothing is filled in for a missing set or reset here, in contrast to make_flipflop_instance: the
// caller supplies all five signals.
Port_map_vhsyn* To_RTL::make_latch_instance(const char* label, Variable_symbol* d, Variable_symbol* s,
                                            Variable_symbol* r, Variable_symbol* e, Variable_symbol* q) {
    return Primitive_instance(symbols, label, "dsrlch", Atomic_dsrlch, Dsrlch_ports,
                              {Ref(d), Ref(s), Ref(r), Ref(e), Ref(q)});
}

// Reads all twelve entries, which must stand in the port order of Tgfrag_m_ports.
Port_map_vhsyn* To_RTL::make_mux_cell_instance(const char* label, Variable_symbol* const signals[12]) {
    auto r = [&](int i) { return Ref(signals[i]); };
    return Primitive_instance(symbols, label, "tgfrag_m", Atomic_tgfrag_m, Tgfrag_m_ports,
                              {r(0), r(1), r(2), r(3), r(4), r(5), r(6), r(7), r(8), r(9), r(10), r(11)});
}

// ---- translation ----

bool To_RTL::record_design() {
    Log_memory("About to translate nodes");
    Show_progress("About to translate nodes");
    // The process is opened before the base walk so that it is in place when the walk starts
    // recording statements.
    new_rtl_process();
    To_pld::translate();
    // Errors are counted rather than thrown, so the walk runs to its end and the count is tested
    // here. Being global, it also stops a design for which errors were counted earlier.
    if (Error_count != 0) return false;
    // Depends on read_back, so it has to wait until the walk is over.
    make_feedback_ports_inout();
    return true;
}

void To_RTL::translate() {
    if (!record_design()) return;
    // Splitting comes before synthesis, so synthesis works on the smaller equations; the listing
    // below is written after it and shows the sizes that result.
    if (split_and_list) split_large_equations(0);
    synthesize();
    if (design_unit) design_unit->add_arch(rtl_arch ? rtl_arch->symbol : nullptr, rtl_arch, nullptr);
    if (split_and_list) write_size_listing();
    build_device();
}

void To_RTL::write_size_listing() {
    if (!design_unit || !design_unit->name) return;
    // The directory of the source name is dropped: "/home/u/designs/top.vhd" gives "top.bl1" in
    // the current directory.
    std::string listing = Rtl_output_name(design_unit->name, "bl1");
    std::ofstream out;
    Output_stream_open(out, listing);
    write_equation_sizes(out);
    Output_stream_check(out, listing);
    out.close();
}

// Returns the node number given explicitly, else the pin of the port, else -1. The name is kept
// only on the pin path, and the first one wins: if pin 12 is recorded as "a", a later "b" for it
// is ignored.
int To_RTL::signal_index_with_name(Variable_symbol* object, const char* node) {
    if (!object) return -1;
    if ((object->flags & Var_explicit_node) && object->node_number >= 0) return object->node_number;
    int pin = port_pin_number(object, nullptr);
    if (pin == -1) return pin;
    // A floating port has no pin of its own to name: recorded under the
    // float code, the first name would rename every floating node.
    if (node && pin != Pin_float && !node_names.count(pin)) node_names[pin] = node;
    return pin;
}

// Role_keep leaves the signal untouched; other roles drop the attributes listed below, and an
// attribute not listed, such as "no_factor", stays. The role must be in range even when the signal
// is null, as the assertion comes first.
void To_RTL::clear_synthesis_attributes(Variable_symbol* signal, int role) {
    assert(role >= Role_register_data && role <= Role_xor);
    if (role == Role_keep || !signal || !symbols) return;
    static const char* const names[] = {"opt_level", "synthesis_off", "polarity",      "ff_type", "soft",
                                        "mcell",     "lab_force",     "flipflop_type", "fixed_ff"};
    for (const char* attribute_name : names)
        if (Vsymbol* attribute = symbols->lookup_of_kind(attribute_name, Kind_attribute))
            signal->set_attribute(attribute, nullptr, 0);
}

// ---- the RTL process and the design's primitives ----

void To_RTL::new_rtl_process() {
    // The cast settles which constructor the third null is meant for.
    rtl_process = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
    if (!rtl_arch) return;
    rtl_arch->add_statement(rtl_process);
    rtl_arch->begin_process(rtl_process);
}

// An out port cannot be read inside its architecture in classic VHDL, so one found in read_back
// becomes inout. Composite ports are treated element by element: only the elements read back
// change.
void To_RTL::make_feedback_ports_inout() {
    if (!rtl_entity) return;
    Entity_iterator it(symbols, rtl_entity, nullptr, 0);
    Variable_symbol* element;
    Variable_symbol* port;
    while (it.next(element, port)) {
        if (!element || element->mode_token() != Mode_out) continue;
        int index = element->map_index;
        // map_index is trusted only if the map gives back this very element at that index;
        // otherwise the read_back bit could belong to another signal.
        if (index >= 0 && signal_at(index) == element && read_back->contains(index)) element->set_mode(Mode_inout);
    }
}

// Reduces a set or reset condition to a single signal. A condition that is just a variable uses
// that variable's feedback signal. Anything else, an enumeration literal included, gets a helper
// signal with its own equation, named after the target: for "q" it is "qS" for a set and "qR" for
// a reset.
void To_RTL::build_signal_equation(Object_array* conditions, int index, int is_set) {
    Expr_node*& slot = reinterpret_cast<Expr_node*&>((*conditions)[index]);
    Expr_node* condition = slot;
    if (!condition) return;
    Variable_symbol* read = condition->named_variable();
    Variable_symbol* signal;
    if (read && read->kind != Kind_enum_literal && Cast_to<Var_expr>(condition)) {
        signal = feedback_signal(read);
    } else {
        Variable_symbol* target = signal_at(index);
        std::string name = std::string(target && target->name() ? target->name() : "") + (is_set ? "S" : "R");
        signal = new_internal_signal(name.c_str(), false);
        clear_synthesis_attributes(signal, Role_set_or_reset);
        build_equation(signal, condition, nullptr, nullptr);
    }
    slot = new Var_expr(signal, condition);
    // Released last, because the new Var_expr is constructed from the old condition.
    condition->release();
}

// Returns 1 when an equivalent component was found and its statements were replayed through this
// visitor, 0 when the caller must process the component itself. Generic instances with a signature
// are never reused.
int To_RTL::reuse_equivalent_component(Port_map* instance, Arch* bound) {
    if (Opt_fl_value == 0) return 0;
    if (instance->is_generic && instance->signature) return 0;
    RTL_var_handler handler(this);
    Tree_node_list* statements = Find_equivalent_component(equivalent_components, instance, bound, &handler, 0);
    if (!statements) return 0;
    Tree_node_iterator it(statements);
    while (Tree_node* node = it.next())
        if (Statement* statement = Cast_to<Statement>(node)) statement->accept(this);
    statements->release();
    return 1;
}

namespace {

// The bit value of the value that elaboration gave the object: 0 or 1, -1
// when it has none or it is no constant bit.
int Current_bit_value(Variable_symbol* object) {
    // The value is read at the end of the mapping chain, or on the object itself when it is mapped
    // to nothing.
    Variable_symbol* end = object->final_mapped_to();
    if (end) object = end;
    if (!object->value) return -1;
    int bit = object->value->bit_value();
    return bit == 0 || bit == 1 ? bit : -1;
}

bool Is_fpga_code(int code) { return code >= 24 && code <= 49; }

}  // namespace

void To_RTL::visit_rtl_primitive(Port_map* instance, int code) {
    // An FPGA cell has no signature for a PLD node: the base visit reports it.
    if (!is_rtl_primitive(code) || (code >= Atomic_signature_count && !Is_fpga_code(device_code))) {
        To_pld::visit_rtl_primitive(instance, code);
        return;
    }
    const char* label = instance->label ? instance->label : "";
    const char* primitive = Primitive_name_at(code);
    if (Progress_on) Show_progress("At RTL component '%s:%s'", label, primitive ? primitive : "");
    std::string path;
    // The label gets the prefix of the enclosing instances and is made legal, since primitives
    // from different levels all land in one architecture.
    instance_prefix(nullptr, path);
    std::string legal = Legalize_name((path + label).c_str());
    // Work goes on with a copy because add_primitive_instance rewrites the port actuals; the
    // source instance stays as it was for another pass over the same architecture.
    Port_map* copy = Port_map::copy_with_label(instance, Safe_strdup(legal.c_str()));
    int index = signal_map->get_index(nullptr);
    Synth_atts own;
    // The instance's own attributes are saved first and merged again last, so they have the final
    // say over those of the surrounding context.
    own.merge(&copy->atts);
    if (Synth_atts* current = current_atts()) copy->atts.merge(current);
    copy->atts.merge(&own);
    add_primitive_instance(copy, index);
}

// Takes over the caller's reference. Enters the instance under an index, then replaces each port's
// actual by its RTL signal and records the instance as driver of the signals on its non-input
// ports.
void To_RTL::add_primitive_instance(Port_map* instance, int index) {
    if (!instance) return;
    if (rtl_arch) {
        rtl_arch->add_statement(instance);
        // Two holders need two references: one for the architecture's statements, one for
        // primitive_instances.
        instance->acquire();
    }
    // An index with a driver record belongs to a signal with several drivers, so the instance gets
    // a different index of its own.
    if (driver_record(index)) index = signal_map->get_index(nullptr);
    set_primitive_instance(index, instance);
    if (Variable_symbol* own = signal_at(index)) instance->atts.collect_from(own);

    Variable_symbol* open = symbols ? symbols->open_symbol : nullptr;
    for (int k = 0; k < instance->port_count(); ++k) {
        Expr_node* actual = nullptr;
        Variable_symbol* formal = nullptr;
        Variable_symbol* object = port_actual_signal(instance, k, &actual, &formal);
        if (!object) continue;
        bool is_open = object == open;
        // "open" stands for itself and gets index -1, which keeps it out of the driver and
        // equation tables below.
        Variable_symbol* rtl = is_open ? object : new_local_signal(object, nullptr, nullptr, 0);
        int x = is_open ? -1 : index_of(rtl);
        // A port without a known formal counts as an input, so no driver is recorded for it.
        int mode = formal ? formal->mode_token() : Mode_in;
        if (mode != Mode_in) {
            if (is_ignored_target(object)) {
                // Only a pure output is redirected to "open"; an inout port also reads its signal
                // and keeps it.
                if (mode == Mode_out && open) rtl = open;
            } else if (x >= 0) {
                // With a driver record the instance joins the others and the single-driver index
                // becomes 0. Without one it is entered as the sole driver, together with its own
                // index.
                if (Multi_drivers* record = driver_record(x)) {
                    record->add_instance(instance);
                    set_driving_instance_index(x, 0);
                } else {
                    set_instance_driver(x, instance);
                    set_driving_instance_index(x, index);
                }
            }
        }
        // The position of the association, taken before its actual goes.
        Expr_node* position = actual;
        if (position) position->acquire();
        instance->set_port_actual(k, rtl);
        int bit = Current_bit_value(object);
        // A port that reads an object which elaboration fixed at 0 or 1 needs something to drive
        // that signal: a value of 1 is recorded as an assignment of '1'. Pure outputs, "open" and
        // signals that already have an equation are left alone.
        if ((bit == 0 || bit == 1) && mode != Mode_out && x >= 0 && !equation(x)) {
            Expr_node* literal = new Char_literal_expr(bit ? '1' : '0', position);
            record_assignment(object, literal, nullptr, nullptr);
            literal->release();
        }
        if (position) position->release();
    }
}
