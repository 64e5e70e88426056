// The elaboration visitor's hierarchy and pins: the RTL entity that
// receives the flattened ports, component instances (primitives of package
// rtlpkg, or components flattened into the RTL architecture) and the node
// and pin numbers of ports.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "design/arch.h"
#include "design/call_exprs.h"
#include "design/composite_variables.h"
#include "design/config_specs.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_names.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/to_pld.h"

// Flattens a design's hierarchy for the visitor. make_rtl_entity builds a second entity and
// architecture, copies the source entity's flattened ports into them and maps each source element
// to its copy, so that later lookups through final_mapped_to end at the copy. visit_port_map then
// takes one instance at a time: a primitive has its ports connected and is reported, while any
// other component is bound to an architecture whose statements are visited with the visitor's
// label, configuration and attributes switched to that instance and put back afterwards. On both
// paths the ports are connected before anything inside the instance is handled. A node number of
// -1 stands for none, and No_pin_node for a node without a pin.
Text_msg To_pld_E412("E412", TO_PLD_E412_TEXT);
Text_msg To_pld_E413("E413", TO_PLD_E413_TEXT);
Text_msg To_pld_E414("E414", TO_PLD_E414_TEXT);
Text_msg To_pld_E428("E428", TO_PLD_E428_TEXT);
Text_msg To_pld_E429("E429", TO_PLD_E429_TEXT);
Text_msg To_pld_E435("E435", TO_PLD_E435_TEXT);
Text_msg To_pld_E438("E438", TO_PLD_E438_TEXT);
Text_msg To_pld_E439("E439", TO_PLD_E439_TEXT);
Text_msg To_pld_E440("E440", TO_PLD_E440_TEXT);
Text_msg To_pld_E467("E467", TO_PLD_E467_TEXT);

namespace {

// Node number of an object that has a node but no pin.
const int No_pin_node = 3201;
// The object of a three-state driver (an assignment with an enable).
const uint16_t Three_state_flag = Var_frame_mark;

// rtlpkg is loaded once in a run, whatever the visitor.
bool rtlpkg_loaded = false;

// The object that a port actual names: its referenced object, or the
// object of the one argument of a conversion call.
Variable_symbol* Actual_object(Expr_node* actual) {
    // An actual of any other form gives null, and Port_map_value_setter::set then numbers nothing.
    if (!actual) return nullptr;
    if (Variable_symbol* named = actual->named_variable()) return named;
    if (Function_call* call = Cast_to<Function_call>(actual)) return call->single_actual_variable();
    return nullptr;
}

// 1 when the object is composite; its elements are made first.
bool Has_elements(Variable_symbol* object, const Tree_node* at) {
    // A scalar is turned away before a reference is built for it.
    if (!Cast_to<Composite_variable>(object)) return false;
    // The reference exists only to drive the expansion. The expansion may hand back the same node,
    // so the result is released separately only when it differs; otherwise one node would be
    // released twice.
    Var_expr* reference = new Var_expr(object, at);
    Expr_node* expanded = object->expand_reference(reference, nullptr);
    if (expanded != reference) expanded->release();
    reference->release();
    return object->element(0) != nullptr;
}

// Gives each scalar actual of a port association its node number under the
// name "formal_actual".
class Port_map_value_setter : public Value_setter {
public:
    explicit Port_map_value_setter(To_pld* visitor) : visitor(visitor) {}
    // Takes over one reference to the value and releases it on both ways out: connect_ports
    // acquires one beforehand, and the recursive call passes a node made for it.
    void set(Variable_symbol* formal, Expr_node* value) override {
        Variable_symbol* actual = Actual_object(value);
        // A whole composite actual of a composite formal: element by element,
        // in index order.
        if (actual && Has_elements(formal, value) && Has_elements(actual, value)) {
            // Stops at the shorter side. With a formal of four elements and an actual of three,
            // elements 0 to 2 are paired and the last formal element gets nothing.
            for (int i = 0;; ++i) {
                Variable_symbol* formal_element = formal->element(i);
                Variable_symbol* actual_element = actual->element(i);
                if (!formal_element || !actual_element) break;
                set(formal_element, new Var_expr(actual_element, value));
            }
            Release_node(value);
            return;
        }
        if (actual) {
            // An object flagged Var_explicit_node keeps its own name; otherwise formal "d" with
            // actual "q" gives "d_q".
            std::string name = (actual->flags & Var_explicit_node)
                                   ? std::string(Symbol_name(actual))
                                   : std::string(Symbol_name(formal)) + "_" + Symbol_name(actual);
            int number = visitor->signal_index_with_name(actual, name.c_str());
            actual->set_node_number(number, 0);
            // Only a number that stands for a pin becomes pin text, 17 giving "17". Zero, negative
            // numbers and No_pin_node leave the pin text alone.
            if (number > 0 && number != No_pin_node) actual->set_pin_numbers(std::to_string(number).c_str());
        }
        Release_node(value);
    }

    To_pld* visitor;
};

}  // namespace

// After this the next component without an "atomic_rtl" attribute makes atomic_rtl_code load the
// package again.
void Reset_primitive_package_load() { rtlpkg_loaded = false; }

// ---- the entity iterators ----

Pld_entity_iterator::Pld_entity_iterator(To_pld* visitor, Vsymbol* entity)
    : Entity_iterator(visitor->symbols, entity, nullptr, 0), visitor(visitor) {}

// Null when the port has no state variable apart from itself. Otherwise the elements of that
// variable are marked as nodes without a pin before it is returned.
Variable_symbol* Pld_entity_iterator::map_port(Variable_symbol* port) {
    Variable_symbol* state = visitor->state_variable(port);
    if (!state || state == port) return nullptr;
    for (int i = 0;; ++i) {
        Variable_symbol* element = state->element(i);
        if (!element) break;
        element->set_node_number(No_pin_node, 1);
    }
    return state;
}

RTL_entity_iterator::RTL_entity_iterator(To_pld* visitor, Vsymbol* entity)
    : Entity_iterator(visitor->symbols, entity, nullptr, 0), visitor(visitor) {}

// Each call moves the iterator on by one element and makes a local signal for it; null marks the
// end.
Variable_symbol* RTL_entity_iterator::next_signal() {
    Variable_symbol* element;
    Variable_symbol* port;
    if (!next(element, port)) return nullptr;
    return visitor->new_local_signal(element, nullptr, nullptr, 0);
}

// ---- the RTL entity ----

void To_pld::make_rtl_entity(Vsymbol* entity) {
    if (!entity || !symbols || !design_unit) return;
    std::string entity_name = Format_string("%s_RTL", Symbol_name(entity));
    // The symbol gets its own copy of the name, since entity_name goes away at the end of this
    // function.
    Port_syms* ports = new Port_syms(Safe_strdup(entity_name.c_str()), nullptr, nullptr, Kind_entity);
    rtl_entity = Cast_to<Port_syms>(symbols->add_symbol(ports, 1));
    // When the table does not hand back a Port_syms, the object just built is used, so rtl_entity
    // is not null from here on.
    if (!rtl_entity) rtl_entity = ports;
    rtl_entity->copy_attributes(entity, 0);
    // The flattened ports carry the pins; the entity itself names none.
    if (Vsymbol* pins = symbols->lookup_of_kind("pin_numbers", Kind_attribute))
        rtl_entity->set_attribute(pins, nullptr, 0);
    rtl_arch = Arch::create_for_entity(design_unit, Legalize_name("R_T_L").c_str(), rtl_entity);

    Pld_entity_iterator it(this, entity);
    Variable_symbol* element;
    Variable_symbol* port;
    while (it.next(element, port)) {
        element->map_index = -1;
        // A port that names no pin floats, as the ports of a "part_name"
        // entity do, so that the fitter places it; left without a node it
        // would flatten to a plain signal that the device step removes.
        if (element->node_number == -1 && port_pin_number(element, entity) == -1)
            element->set_node_number(No_pin_node, 0);
        Variable_symbol* copy = new_local_signal(element, nullptr, element->type, 0);
        if (!copy) continue;
        // A copy that already has pin text keeps it. Otherwise the number is derived from the
        // source element, 5 for a port named "pin5", and the element's own pin text is carried
        // over when there is some.
        if (!copy->pin_numbers()) {
            copy->set_node_number(port_pin_number(element, entity), 1);
            if (const char* text = element->pin_numbers()) copy->set_pin_numbers(text);
        }
        // From here a reference to the source element leads to the flattened port;
        // port_actual_signal and is_ignored_target both follow this mapping.
        element->set_mapped_to(copy, 0);
        if (element->mode_token() != Mode_inout) continue;
        // The three-state flag may sit on the single element or on the whole port, so both are
        // looked at. Such an inout port "io" gets a second signal "io_FB", recorded as its
        // feedback.
        if (!((element->flags | port->flags) & Three_state_flag)) continue;
        std::string fb_name = Format_string("%s_FB", Symbol_name(copy));
        Variable_symbol* fb = new_local_signal(copy, fb_name.c_str(), symbols->bit_type, Kind_signal);
        int index = signal_map->get_index(copy);
        int fb_index = signal_map->get_index(fb);
        if (index >= 0) (*feedback)[index] = fb;
        if (fb_index >= 0) {
            // The vector has to reach the new index before it is written: index 12 needs 13
            // entries, and the entries added in between start at 0.
            if (depth.size() <= static_cast<size_t>(fb_index)) depth.resize(static_cast<size_t>(fb_index) + 1, 0);
            depth[static_cast<size_t>(fb_index)] = Depth_generated;
        }
    }
}

// ---- pins ----

int16_t To_pld::port_pin_number(Variable_symbol* object, Vsymbol* entity) {
    if (!object) return -1;
    // A number already given wins over one read from the name.
    if (object->node_number != -1) return object->node_number;
    const char* n = object->name();
    if (!n || std::strncmp(n, "pin", 3) != 0) return -1;
    size_t length = std::strlen(n);
    // The prefix test above guarantees at least three characters, so the last one exists. A bare
    // "pin" ends in a letter and gives no number.
    if (!std::isdigit(static_cast<unsigned char>(n[length - 1]))) return -1;
    if (!entity && source_arch) entity = source_arch->get_entity();
    Port_syms* holder = Cast_to<Port_syms>(entity);
    Field_list* ports = holder ? holder->port_list() : nullptr;
    // The name must lead back to this very object in the entity's port list, so an internal signal
    // that is merely called "pin4" gets no number.
    if (!ports || ports->member(ports->member_index(n)) != object) return -1;
    // Skips whatever stands between the prefix and the first digit, and strtol stops at the next
    // character that is no digit: "pin_12" gives 12, "pin1_2" gives 1.
    const char* digits = n + 3;
    while (*digits && !std::isdigit(static_cast<unsigned char>(*digits))) ++digits;
    // A number that no device pin can have gives no node number rather
    // than one wrapped to 16 bits.
    long number = std::strtol(digits, nullptr, 10);
    // The largest number accepted is 3199. A digit string too long for a long is clamped by strtol
    // to the largest long and fails here as well.
    if (number < 1 || number >= No_pin_node - 1) return -1;
    return static_cast<int16_t>(number);
}

// Without pin text the default is returned silently. With a package pinout the text must be found
// in it, in lower case; without one a positive default is used. What is left reports E435 and
// still returns the default, so the caller has to cope with a default that is no pin.
int To_pld::pinout_pin_number(Variable_symbol* object, int default_number) {
    const char* text = object ? object->pin_numbers() : nullptr;
    if (!text || !*text) return default_number;
    if (package_pinout) {
        std::string lower(text);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (int pin = Package_pin(package_pinout, lower.c_str())) return pin;
    } else if (default_number > 0) {
        return default_number;
    }
    Tree_node::error(nullptr, To_pld_E435, TO_PLD_E435_TEXT, text, Symbol_name(object));
    return default_number;
}

Variable_symbol* To_pld::port_actual_signal(Port_map* instance, int number, Expr_node** actual_out,
                                            Variable_symbol** formal_out) {
    Variable_symbol* formal = nullptr;
    Expr_node* actual = nullptr;
    // Both outputs are filled in even when the actual is missing, so a caller that gets null can
    // still tell which formal was meant.
    instance->get_port_assoc(number, &formal, &actual);
    if (actual_out) *actual_out = actual;
    if (formal_out) *formal_out = formal;
    if (!actual) {
        Tree_node::error(instance, To_pld_E440, TO_PLD_E440_TEXT, Symbol_name(formal));
        return nullptr;
    }
    Variable_symbol* object = nullptr;
    // An actual that names an object is followed as an object; only an unnamed one is tested for a
    // constant bit, which is then represented by the symbol table's one or zero object.
    int bit = actual->named_variable() ? -1 : actual->bit_value();
    if (bit == 1 && symbols)
        object = symbols->one_constant;
    else if (bit == 0 && symbols)
        object = symbols->zero_constant;
    else
        object = actual->target_variable(0, nullptr);
    if (!object) return nullptr;
    Variable_symbol* end = object->final_mapped_to();
    return end ? end : object;
}

// Gives the bits that stand for an integer or a state candidate, and null for an object that is
// not coded this way, which is_ignored_target takes as nothing further to check.
Variable_symbol* To_pld::coded_vector(Variable_symbol* object) {
    Vsymbol* base = object->base_type();
    if (base && base->code == Code_integer) return symbols ? symbols->integer_bit_vector(object) : nullptr;
    if (object->flags & Var_state_candidate) return state_variable(object);
    return nullptr;
}

int To_pld::is_ignored_target(Variable_symbol* object) {
    if (!object) return 0;
    if (symbols && object == symbols->open_symbol) return 1;
    // From here only objects of mode out can be ignored; an inout port is kept.
    if (object->mode_token() != Mode_out) return 0;
    if (object->kind == Kind_signal) return 0;
    // A composite port has no node of its own: it is ignored only when
    // every element is (a whole-vector assignment to pinned elements counts).
    // An integer or enumerated element (a record's field, an array's
    // element) maps to nothing itself: its bits, which the assignment
    // reaches, are what the RTL entity's ports map.
    if (Cast_to<Composite_variable>(object)) {
        // One element that is kept keeps the whole composite. An element is judged by the object
        // it finally maps to, or by itself when it maps to nothing.
        for (int i = 0; Variable_symbol* element = object->element(i); ++i) {
            Variable_symbol* end = element->final_mapped_to();
            if (!end) end = element;
            if (!is_ignored_target(end)) return 0;
            Variable_symbol* bits = Opt_sim ? nullptr : coded_vector(end);
            // The comparison with end avoids asking about the same object a second time.
            if (bits && bits != end && !is_ignored_target(bits)) return 0;
        }
        return 1;
    }
    if (object->kind == Kind_port && port_pin_number(object, nullptr) != -1) return 0;
    if (object->flags & Var_no_initial_value) return 0;
    return 1;
}

// ---- instances ----

int To_pld::atomic_rtl_code(Symbol_table* table, Vsymbol*& component, Port_map* instance) {
    int code = component ? component->attribute_int("atomic_rtl") : -1;
    if (code < 0 && current_arch && component && table) {
        if (!rtlpkg_loaded && design_unit) {
            // Set before the load, so a load that fails is not tried again for the next component.
            rtlpkg_loaded = true;
            design_unit->load_library_arch("work", "rtlpkg", nullptr, current_arch->ieee_visible, nullptr);
        }
        if (Vsymbol* member = table->find_package_member(component->name())) {
            component = member;
            code = member->attribute_int("atomic_rtl");
            if (instance) instance->rtlpkg_bound = 1;
        }
    }
    return code < 0 ? Not_rtl : code;
}

void To_pld::connect_ports(Port_map* instance) {
    Port_map_iterator it(instance);
    Variable_symbol* formal;
    Expr_node* actual;
    while (it.next(&formal, &actual)) {
        Port_map_value_setter setter(this);
        // The setter releases the actual it is given, and the instance goes on using it, so a
        // reference is added first.
        actual->acquire();
        formal->set_value(actual, &setter, 0);
    }
}

void To_pld::visit_rtl_primitive(Port_map* instance, int code) {
    // The primitive's name is the literal of the "atomic_rtl" type at its
    // position.
    std::string primitive = std::to_string(code);
    Vsymbol* attribute = symbols ? symbols->lookup_of_kind("atomic_rtl", Kind_attribute) : nullptr;
    Field_list* literals = attribute ? Cast_to<Field_list>(attribute->type) : nullptr;
    if (literals && code >= 0 && code < literals->member_count())
        if (Variable_symbol* literal = literals->member(code)) primitive = Symbol_name(literal);
    Tree_node::error(instance, To_pld_E438, TO_PLD_E438_TEXT, primitive.c_str(), name);
}

void To_pld::visit_port_map(Port_map* instance) {
    Visit_depth depth_guard(this);
    Vsymbol* component = instance->component;
    // With Opt_sim set the primitive lookup is skipped and each instance is handled as a
    // component.
    int code = Opt_sim ? Not_rtl : atomic_rtl_code(symbols, component, instance);
    // The lookup may have put the package's component in place of the instance's; it is stored
    // before the ports are connected so that the rest of the visit sees one component.
    if (component != instance->component) instance->set_component(component);
    if (code == Not_allowed) {
        Tree_node::error(instance, To_pld_E467, TO_PLD_E467_TEXT, Symbol_name(instance->component));
        return;
    }
    if (code != Not_rtl) {
        connect_ports(instance);
        visit_rtl_primitive(instance, code);
        return;
    }
    visit_component(instance);
}

void To_pld::visit_component(Port_map* instance) {
    const char* entity_name = nullptr;
    const char* arch_name = nullptr;
    // An architecture already attached to the instance is preferred; binding through the
    // configuration is tried only without one.
    Arch* arch = instance->generic_arch;
    if (!arch && design_unit && current_arch)
        arch = design_unit->bind_component(current_arch->symbol, block_config, instance, current_arch->ieee_visible,
                                           &entity_name, &arch_name);
    if (!arch) {
        const char* component = Symbol_name(instance->component);
        // The binding may fail before it settles on an entity name, so the component's name takes
        // its place. E428 is used when an architecture name is known, E429 when it is not.
        if (!entity_name) entity_name = component;
        if (arch_name)
            Tree_node::error(instance, To_pld_E428, TO_PLD_E428_TEXT, entity_name, arch_name, component);
        else
            Tree_node::error(instance, To_pld_E429, TO_PLD_E429_TEXT, entity_name, component);
        return;
    }
    Handle_function handler;
    Vsymbol* entity = arch->get_entity();
    // The formals are tied to the bound entity first. An architecture with a generic original is
    // then also bound to that one's entity, through the same handler, before its generics are
    // applied.
    instance->bind_to_entity(entity, Cast_to<Parent_type>(arch->symbol), &handler);
    if (arch->generic_arch) {
        instance->bind_to_entity(arch->generic_arch->get_entity(), nullptr, &handler);
        arch->apply_generics();
    }

    // The level is built from the enclosing level, the entity, the architecture and the instance,
    // in that order, and belongs to this function until it is pushed.
    Synth_atts* level = new Synth_atts;
    if (Synth_atts* top = current_atts()) level->merge(top);
    if (entity) level->collect_from(entity);
    if (arch->symbol) level->collect_from(arch->symbol);
    level->merge(&instance->atts);

    // The first value is read only when its presence bit is set and the value array exists.
    int dont_touch = (instance->atts.present & 1u) && instance->atts.values && instance->atts.values[0] != 0;
    // Tried before any visitor state changes, so a reused instance needs nothing restored beyond
    // deleting the level that was not pushed.
    if (Opt_fl_value != 0 && !dont_touch && reuse_equivalent_component(instance, arch)) {
        delete level;
        return;
    }

    // Statements of the architecture may hold instances that come back into this function, so the
    // outer context is kept in locals and put back after the visit.
    std::string saved_label = instance_label;
    int32_t saved_number = instance_number;
    Arch* saved_arch = current_arch;
    Vsymbol* saved_config = block_config;
    atts.push_back(level);
    instance_label = instance->label ? instance->label : "";
    instance_number = static_cast<int32_t>(instance->instance_number);
    current_arch = arch;
    block_config = block_config && arch->symbol ? Find_block_configuration(block_config, arch->symbol) : nullptr;

    if (!push_instance(instance, arch->symbol, arch->generic_arch ? arch->generic_arch->symbol : nullptr))
        Tree_node::fatal(instance, To_pld_E457, TO_PLD_E457_TEXT, instance_label.c_str(),
                         Symbol_name(instance->component));
    // Runs with this instance already on the stack and before its statements are visited, so those
    // find the formals connected.
    connect_ports(instance);
    arch->visit_statements(this);

    instance_label = saved_label;
    instance_number = saved_number;
    current_arch = saved_arch;
    block_config = saved_config;
    // The graph is cleared, not restored, so no graph of the inner architecture is carried into
    // the outer one.
    current_graph = nullptr;
    // The level leaves the stack before it is deleted, so that current_atts cannot return a dead
    // pointer.
    atts.pop_back();
    delete level;
    pop_instance();
}
