// The device of the run and its nodes: the device object by device code,
// one node per signal index, and the cubes of each node from the signal's
// equation or its primitive instance.
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/device_kind.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/flattening.h"

namespace {

// A message without code: the generic device is gone.
Text_msg Generic_device_msg(nullptr);

// The synthesis attributes of a signal as the node reads them.
class Symbol_attributes : public Signal_attributes {
public:
    // Keeps the bare pointer, so the symbol must outlive this object.
    explicit Symbol_attributes(Variable_symbol* symbol) : symbol(symbol) {}
    bool has_attribute(const char* name) const override { return symbol->attribute_value(name) != nullptr; }
    std::string attribute_text(const char* name) const override {
        // The text handed back is freed below, so it is copied into the result first. A missing
        // attribute and one with null text both give an empty string.
        char* text = nullptr;
        std::string result;
        if (symbol->attribute_value(name, &text) && text) result = text;
        Safe_free(text);
        return result;
    }
    int attribute_int(const char* name) const override { return symbol->attribute_int(name); }

    Variable_symbol* symbol;
};

// A device shared by several parts that a design should name by order code.
bool Is_shared_device_name(const std::string& name) {
    // The comparison runs on a lower-cased copy, so "K826" and "k826" match alike. The cast to
    // unsigned char keeps tolower defined for characters with a negative value.
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "k826" || lower == "k827" || lower == "k828" || lower == "k829" || lower == "k820";
}

}  // namespace

// Chooses the device object from device_code, sets its fields and reserved pins, and then has the
// nodes and cubes made for it. A code that matches no case returns early, with `device` untouched
// and no nodes.
void To_RTL::build_device() {
    Init_primitive_types();
    const char* order = order_code;
    switch (device_code) {
        case 2:
            device = new Pld_77q65(0, "K77Q65", nullptr, order);
            break;
        case 3:
            device = new Pld_77q65(0, "K77QP65", nullptr, order);
            break;
        case 4:
            device = new Pld_871(0, "K165", nullptr, order);
            break;
        case 5:
            device = new Pld_885(0, "K885", nullptr, order);
            break;
        case 6:
            device = new Pld_888(0, "K888", nullptr, order);
            break;
        case 8:
            device = new Pld_899(0, "K899A", nullptr, order);
            break;
        case 9:
            device = new Pld_899(0, "K899S", nullptr, order);
            break;
        case 10:
            device = new Pld_880(0, "K880", nullptr, order);
            break;
        case 12:
            // No break follows: the case relies on Fatal not returning, or control would run on
            // into the next case.
            Fatal(Generic_device_msg, "dev_generic is going away ...");
        case 21:
            device = new Pld_703(0, "K703", nullptr, order);
            break;
        case 22:
            device = new Pld_704(0, "K704", nullptr, order);
            break;
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 23: {
            // The name that selected the device: look again, the entity may
            // not have been the last one asked about.
            Vsymbol* entity = source_arch ? source_arch->get_entity() : nullptr;
            // Called for its effect on Current_device_name, as the result is dropped; it must
            // therefore come before the name is read.
            if (entity) get_device_code(entity);
            std::string name = Current_device_name();
            // The warning asks for the part's order code: a design that
            // gives one has named its part.
            if (Is_shared_device_name(name) && !(order && *order))
                Warning(Tortl_W477, TORTL_W477_TEXT, name.c_str(), name.c_str());
            device = new Pld_table_driven(0, name.c_str(), nullptr, order);
            break;
        }
        default:
            return;  // no PLD of this code: nothing to map
    }
    // The nodes, Domain and cubes go with the device when the synthesizer
    // goes, whatever the mapping took out of the netlist or shared.
    device->keep_netlist();
    device->type_f = 1;
    device->type_r = 0;
    device->type_d = 0;
    // The old text is freed before its pointer is replaced. The device gets its own copy of
    // pin_avoid, or null when there is none.
    Safe_free(device->reserved_pins);
    device->reserved_pins = pin_avoid ? Safe_strdup(pin_avoid) : nullptr;
    // Comes last because each node is constructed with the device pointer and added to the
    // device's list.
    create_pld_nodes();
}

// Works in passes whose order matters: first the nodes, then the domain, then the cubes. A cube is
// written in columns of the device's domain and may refer to a signal of a higher index, so no
// cube can be made before the last node exists. A design without signals ends in a fatal error.
void To_RTL::create_pld_nodes() {
    int count = signal_count();
    if (count == 0) Fatal(Tortl_E454, TORTL_E454_TEXT);
    Log_memory("About to create %d PLD nodes of size %d", count, static_cast<int>(sizeof(Inout_node)));
    Show_progress("About to create %d PLD nodes of size %d", count, static_cast<int>(sizeof(Inout_node)));
    for (int i = 0; i < count; ++i) create_pld_node(i);
    device->build_domain();
    Log_memory("Done creating PLD nodes");
    Report_file << "Created " << count << " PLD nodes.\n";
    Show_progress("Done creating PLD nodes");
    create_pld_cubes();
    Log_memory("Done creating PLD cubes");
    Show_progress("Done creating PLD cubes");
}

// Makes the node of one index. The cell type comes from the primitive instance, or else from the
// form of the equation; name and pin come from the signal, or else the name is the instance label
// and the pin is 0. An index with neither signal nor instance gets no node, which is why later
// steps test node_at for null.
void To_RTL::create_pld_node(int index) {
    Variable_symbol* signal = signal_at(index);
    Port_map* instance = primitive_instance(index);
    if (!signal && !instance) return;
    int type = 5;  // BUF
    int is_virtual = 1;
    int polarity = 0;
    if (instance) {
        Vsymbol* component = instance->component;
        int code = atomic_rtl_code(symbols, component, instance);
        type = Primitive_cell_type_at(code);
        is_virtual = code == 4 ? 0 : 1;
        const Primitive_signature* signature = Primitive_signature_at(code);
        // Polarity is asked of the signature only for an instance without a signal; in the other
        // cases it stays 0.
        if (!signal && signature) polarity = Primitive_signature::output_inverted(signature, instance);
    } else if (Cast_to<Binary_expr>(equation(index))) {
        type = 22;  // XBUF
    }
    // Tested after the type is chosen, so that it overrides the virtual setting of instances and
    // equations alike.
    if (signal && (signal->flags & Var_synthesis_off)) is_virtual = 0;

    int pin_number = 0;
    std::string node;
    if (signal) {
        pin_number = port_pin_number(signal, nullptr);
        // From here 0 means "no pin": a negative number is folded into it, and no recorded name is
        // looked up for it.
        if (pin_number < 0) pin_number = 0;
        const char* recorded = pin_number ? node_name(pin_number) : nullptr;
        // A name recorded for the pin wins over the signal's own name; a signal with neither gets
        // an empty string.
        node = recorded ? recorded : (signal->name() ? signal->name() : "");
    } else {
        node = instance->label ? instance->label : "";
    }
    node = Legalize_name(node.c_str());
    int pin = signal ? pinout_pin_number(signal, pin_number) : pin_number;
    Inout_node* made = new Inout_node(index, node.c_str(), device, polarity, pin, type, static_cast<char>(is_virtual),
                                      0, signal ? signal->pin_numbers() : nullptr);
    if (signal) made->read_attributes(Symbol_attributes(signal));
    (*nodes)[index] = made;
    // The same node is now reachable in two ways, by signal index through `nodes` and through the
    // device's own list.
    device->nodes.append(made);
}

void To_RTL::create_pld_cubes() {
    int count = signal_count();
    for (int i = 0; i < count; ++i) add_signal_cubes(i);
}

// Takes the cubes of an index from one source. A primitive instance comes first and ends the
// search; otherwise the equation is used, either as one sum or as a binary expression of two sums.
// An equation of another form adds nothing.
void To_RTL::add_signal_cubes(int index) {
    if (Port_map* instance = primitive_instance(index)) {
        connect_primitive_node(index, instance);
        return;
    }
    // Reached only without a primitive instance: a signal that has a clock then gets no cubes from
    // its equation.
    if (clock_of(index)) return;
    Expr_node* value = equation(index);
    if (!value) return;
    if (Cast_to<Sum_of_cubes>(value)) {
        add_pld_cube(value, index, 5);  // cmi
        return;
    }
    Binary_expr* x = Cast_to<Binary_expr>(value);
    Sum_of_cubes* left = x ? Cast_to<Sum_of_cubes>(x->left()) : nullptr;
    Sum_of_cubes* right = x ? Cast_to<Sum_of_cubes>(x->right) : nullptr;
    if (!left || !right) return;
    // The smaller operand on x1 (8), the other on x2 (9); a tie puts the
    // right operand on x1.
    if (left->cube_count() < right->cube_count()) {
        // With 2 cubes on the left and 5 on the right, the left goes to 8 and the right to 9. With
        // 4 on both sides the test fails and the right goes to 8.
        add_pld_cube(left, index, 8);
        add_pld_cube(right, index, 9);
    } else {
        add_pld_cube(right, index, 8);
        add_pld_cube(left, index, 9);
    }
}

// Wires the node to the signals on the ports of its instance. The signature gives a qualifier for
// each port: an input becomes a one-literal cube under that qualifier, and a port of another mode
// is connected node to node.
void To_RTL::connect_primitive_node(int index, Port_map* instance) {
    Nodea* node = node_at(index);
    if (!node) return;
    Vsymbol* component = instance->component;
    int code = atomic_rtl_code(symbols, component, instance);
    const Primitive_signature* signature = Primitive_signature_at(code);
    if (!signature) return;
    // One slot more than the signature is long, so the vector has storage even for a length of 0.
    std::vector<int> qualifiers(static_cast<size_t>(signature->length()) + 1, 0);
    int count = Primitive_signature::qualifiers(signature, instance, qualifiers.data());
    if (code == 17 && count >= 5 && qualifiers[4] == Port_passed_over_2) node->add_flags(0x800);  // ADJ_FB

    Expr_node* initial = nullptr;
    if (initial_values && static_cast<unsigned>(index) < initial_values->count())
        initial = static_cast<Expr_node*>((*initial_values)[index]);
    // Without an initial value the bit is -1, and the initializer is set for a plain 0 or 1 only.
    int bit = initial ? initial->bit_value() : -1;
    if (bit == 0 || bit == 1) node->set_initializer(bit, -1, 0);

    Variable_symbol* open = symbols ? symbols->open_symbol : nullptr;
    for (int k = 0; k < count; ++k) {
        Variable_symbol* formal = nullptr;
        Variable_symbol* actual = port_actual_signal(instance, k, nullptr, &formal);
        if (!actual || actual == open) continue;
        int q = qualifiers[static_cast<size_t>(k)];
        if (q == Port_passed_over || q == Port_passed_over_2) continue;
        // A port whose formal is unknown is treated as an input.
        if (!formal || formal->mode_token() == Mode_in) {
            Sum_of_cubes* literal = new Sum_of_cubes(signal_map, instance);
            literal->add_cube(new Cubic_term(signal_map, actual, 0));
            add_pld_cube(literal, index, q);
            // The sum only carries the literal: add_pld_cube has built its own Cube from it, so
            // this reference can go at once.
            literal->release();
            continue;
        }
        int x = index_of(actual);
        // A port whose signal has this same index is the node itself and needs no connection.
        if (x != index) device->connect(index, q, x, 5, false);
    }
}

// Adds one Cube to the node for each term of the value. A value that is not yet a sum is converted
// first, and `made` marks that temporary so that only it is released, not a sum the caller owns.
void To_RTL::add_pld_cube(Expr_node* value, int index, int qualifier) {
    Nodea* node = node_at(index);
    if (!value) {
        std::cerr << "WARNING: add_pld_cube: Eqn has form:\n"
                  << "(null)"
                  << "\n";
        return;
    }
    if (!node) return;
    Domain* domain = device->get_domain(2);
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(value);
    Sum_of_cubes* made = sum ? nullptr : sum_of_cubes_of(value);
    if (made) sum = made;
    if (sum->cube_count() == 0) {
        // The constant 0: one contradictory term.
        Set* true_set = new Set;
        Set* false_set = new Set;
        // Column 0 goes into both sets, which asks it to be 1 and 0 at once, so the term can't
        // hold. Two empty sets would be a term without literals, which is the constant 1.
        true_set->add(0);
        false_set->add(0);
        node->add_cube(qualifier, new Cube(domain, true_set, false_set));
    } else {
        for (int i = 0; i < sum->cube_count(); ++i)
            if (Cubic_term* term = sum->cube(i)) node->add_cube(qualifier, make_pld_cube(term, domain));
    }
    if (made) made->release();
}

// Both sets are freshly made for this Cube and are handed over to it; they are not deleted here.
Cube* To_RTL::make_pld_cube(const Cubic_term* term, Domain* domain) {
    return new Cube(domain, map_literal_set(&term->positive, domain), map_literal_set(&term->negative, domain));
}

// Translates signal indices into domain columns. For the members 3 and 7, if find_column gives 12
// for 3 and a negative number for 7, the result holds 12 alone.
Set* To_RTL::map_literal_set(const Set* set, Domain* domain) {
    Set* columns = new Set;
    for (int member = set->next_member(-1); member >= 0; member = set->next_member(member)) {
        Nodea* node = node_at(member);
        // The column depends on the cell type as well as the index. A member without a node is
        // looked up as type 5, the default that create_pld_node starts from.
        int column = domain->find_column(member, Primitive_att_ref(node ? node->prim_type : 5));
        if (column >= 0) columns->add(column);
    }
    return columns;
}
