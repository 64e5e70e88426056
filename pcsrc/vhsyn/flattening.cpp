/*
 * Gives the objects of an instance hierarchy unique signals in one flat design, and finds
 * instances whose outputs an earlier instance already provides. A stack of open instances supplies
 * the label prefix of a flattened name; new_local_signal makes that name legal, looks it up in the
 * run's table and creates a signal only when the table has none for the object. These tables are
 * shared by the whole run and hold plain pointers, so they must be reset before another design is
 * handled. Equivalent instances are found by hashing the architecture with the input values, and a
 * match is answered with assignments from the earlier instance's outputs.
 */
#include "pcsrc/vhsyn/flattening.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "design/aggregate_expr.h"
#include "design/arch.h"
#include "design/evaluation.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "pcsrc/vhsyn/to_pld.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

// An instance key stops growing once it holds this many characters.
const size_t Key_limit = 192;

// What a flattened name stands for: the object it was made from (null when the caller gave only a
// name) and the resulting signal. Both are kept so that a later request passing either one finds
// the same signal.
struct Local_name {
    Variable_symbol* source = nullptr;
    Variable_symbol* signal = nullptr;
};

// The two tables of the run: instance paths to serial numbers (handed out
// from 2 on) and lower-cased flattened names to what they were made from.
struct Flattening_state {
    std::unordered_map<std::string, int> paths;
    int next_serial = 2;
    std::unordered_map<std::string, Local_name> names;
    // An entity's ports as a set, with the port count it was made from: a
    // design of thousands of ports asks once per flattened signal.
    std::unordered_map<const Field_list*, std::pair<int, std::unordered_set<const Variable_symbol*>>> ports;
};

Flattening_state& State() {
    static Flattening_state state;
    return state;
}

std::string Lower(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Tells whether the region itself or, for an architecture, the entity behind it declares the
// object. Membership is asked first, so the port set is built only for a port that the
// architecture does not hold itself.
int Declares(Vsymbol* scope, Variable_symbol* object) {
    Parent_type* region = Cast_to<Parent_type>(scope);
    if (!region) return 0;
    if (region->is_member(object)) return 1;
    if (object->kind != Kind_port || region->kind != Kind_architecture) return 0;
    Port_syms* entity = Cast_to<Port_syms>(region->type);
    Field_list* ports = entity ? entity->port_list() : nullptr;
    if (!ports) return 0;
    auto& known = State().ports[ports];
    // The port count is the only sign of change looked at: a port added since the last call makes
    // it differ and the set is refilled.
    if (known.second.empty() || known.first != ports->member_count()) {
        known.first = ports->member_count();
        known.second.clear();
        for (int i = 0; i < known.first; ++i) known.second.insert(ports->member(i));
    }
    return known.second.count(object) ? 1 : 0;
}

// A missing type counts as one bit. The base type is tried too, so that a subtype of a bit-like
// type qualifies.
int Is_one_bit_type(Vsymbol* type) {
    Vsymbol* base = type ? type->base_type() : nullptr;
    return !type || Bit_like(type->code) || (base && Bit_like(base->code));
}

}  // namespace

// The port sets are keyed by address, so an entry left from an earlier design could be taken for a
// new list at the same place.
void Reset_flattening_state() {
    State().paths.clear();
    State().next_serial = 2;
    State().names.clear();
    State().ports.clear();
}

// Each run of characters other than letters, digits and brackets becomes one underscore, and a
// trailing one is dropped: "U1:a__b:" gives "U1_a_b". A name that starts with a backslash, a VHDL
// extended identifier, is returned untouched. Null gives an empty name.
std::string Legalize_name(const char* raw) {
    if (!raw) return std::string();
    if (raw[0] == '\\') return std::string(raw);
    std::string out;
    for (const char* p = raw; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c) || c == '[' || c == ']')
            out += static_cast<char>(c);
        else if (out.empty() || out.back() != '_')
            out += '_';
    }
    if (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// ---- the instance stack ----

void To_pld::reset_instances(Arch* source) {
    for (Component_info* info : instances) delete info;
    instances.clear();
    // The base level has no statement, so it counts as instance number 0 in the path keys and adds
    // no label to names.
    push_instance(nullptr, source ? source->symbol : nullptr, nullptr);
}

// The key lists the instance numbers from the innermost open level outwards and then the new one:
// with instance 5 open on the base level, pushing number 3 gives "_5_0_3". The same path therefore
// gets the same serial each time it is entered again.
int To_pld::push_instance(Hier_statement* statement, Vsymbol* scope, Vsymbol* generic_scope) {
    std::string key;
    for (auto it = instances.rbegin(); it != instances.rend(); ++it) {
        // Here nothing has been pushed, so a caller that gets 0 must not pop. Each level adds at
        // least two characters, which ends the nesting even of a design that instantiates itself.
        if (key.size() >= Key_limit) return 0;
        key += Format_string("_%d", (*it)->statement ? static_cast<int>((*it)->statement->instance_number) : 0);
    }
    key += Format_string("_%d", statement ? static_cast<int>(statement->instance_number) : 0);
    auto found = State().paths.find(key);
    int serial;
    if (found != State().paths.end()) {
        serial = found->second;
    } else {
        serial = State().next_serial++;
        State().paths.emplace(key, serial);
    }
    Component_info* info = new Component_info;
    info->scope = scope;
    info->generic_scope = generic_scope;
    info->statement = statement;
    info->serial = serial;
    instances.push_back(info);
    return 1;
}

void To_pld::pop_instance() {
    if (instances.empty()) return;
    delete instances.back();
    instances.pop_back();
}

const Component_info* To_pld::instance_at(int level) const {
    if (level < 0 || level >= instance_depth()) return nullptr;
    // Level 0 is the innermost instance, which is the last element of the vector.
    return instances[instances.size() - 1 - static_cast<size_t>(level)];
}

// Builds the prefix from the labels of the declaring level and all levels outside it, and returns
// how many there are. With U2 open inside U1, an object declared in U1 gets "U1:" and 1, while a
// null object counts as found at once and gets "U1:U2:" and 2. An object that no searched level
// declares gets an empty prefix.
int To_pld::instance_prefix(Variable_symbol* object, std::string& out) const {
    std::vector<const char*> labels;
    bool found = object == nullptr;
    // Only labelled levels add to the prefix: where none is left from a
    // level outwards, which level declares the object makes no difference,
    // and the search (a walk of the level's whole region) is not made.  A
    // design without instances so asks nothing for each of its bits.
    auto labelled = [](const Component_info* info) {
        return info->statement && info->statement->label && info->statement->label[0];
    };
    size_t last_labelled = 0;  // levels from the innermost up to the outermost labelled one
    for (size_t k = 0; k < instances.size(); ++k)
        if (labelled(instances[instances.size() - 1 - k])) last_labelled = k + 1;
    size_t level = 0;
    for (auto it = instances.rbegin(); it != instances.rend() && level < last_labelled; ++it, ++level) {
        const Component_info* info = *it;
        if (!found) found = Declares(info->scope, object) || Declares(info->generic_scope, object);
        if (found && labelled(info)) labels.push_back(info->statement->label);
    }
    out.clear();
    // Labels were collected from the inside out, so they are written in reverse to put the
    // outermost first.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
        out += *it;
        out += ':';
    }
    return static_cast<int>(labels.size());
}

// ---- flattened signals ----

Variable_symbol* To_pld::new_local_signal(Variable_symbol* object, const char* given_name, Vsymbol* type, int kind) {
    // A port that keeps its own name and is already the signal map's entry at its index needs no
    // copy and stands for itself.
    int own_port = object && !given_name && object->kind == Kind_port && object->node_number >= 0;
    if (own_port && object->map_index >= 0 && signal_map && signal_map->variable_at(object->map_index) == object)
        return object;

    std::string raw;
    int labels = instance_prefix(object, raw);
    raw += given_name ? given_name : (object && object->name() ? object->name() : "");

    std::string legal = Legalize_name(raw.c_str());
    // Different raw names can become the same legal one: "a:b" and "a_b" both give "a_b", so the
    // second object gets "a_bzyr1". The suffix is put on the raw name each time, so it does not
    // pile up. Lookup ignores case, as VHDL names do. Requests without an object that give the
    // same name share one signal, whatever type they pass.
    for (int collisions = 1;; ++collisions) {
        auto found = State().names.find(Lower(legal));
        if (found == State().names.end()) break;
        if (found->second.source == object || found->second.signal == object) return found->second.signal;
        legal = Legalize_name(Format_string("%szyr%d", raw.c_str(), collisions).c_str());
    }

    // Only a type taken from the object is normalised to the plain bit type; one passed by the
    // caller is used as it is.
    if (!type) {
        type = object ? object->type : nullptr;
        if (Is_one_bit_type(type) && symbols) type = symbols->bit_type;
    }
    int mode = 0;
    // Kind 0 leaves the choice to this method: a port keeps its kind and mode, and everything else
    // becomes an internal signal without a mode.
    if (kind == 0) {
        kind = own_port ? Kind_port : Kind_signal;
        if (own_port) mode = object->mode_token();
    } else if (kind == Kind_port && own_port) {
        mode = object->mode_token();
    }
    Expr_node* initial = object ? object->initial_value : nullptr;
    if (initial) initial->acquire();
    Variable_symbol* signal = new Variable_symbol(Safe_strdup(legal.c_str()), kind, type, initial, mode,
                                                  object ? object->signal_kind_token() : 0);
    // Without a signal map the index stays -1, and the tables indexed by it below are left alone.
    int index = signal_map ? signal_map->get_index(signal) : -1;
    if (kind == Kind_port && rtl_entity)
        rtl_entity->add_port(symbols, signal);
    else if (rtl_arch)
        rtl_arch->declare_symbol(signal);
    else if (symbols)
        symbols->add_symbol(signal, 1);

    // Entered under the final name, including a collision suffix, since that is what later lookups
    // compare with.
    State().names[Lower(legal)] = Local_name{object, signal};
    if (!elaborated && index >= 0) {
        if (depth.size() <= static_cast<size_t>(index)) depth.resize(static_cast<size_t>(index) + 1, 0);
        depth[static_cast<size_t>(index)] = labels;
    }
    if (!object) return signal;
    if (index >= 0) {
        if (source_objects.size() <= static_cast<size_t>(index)) source_objects.resize(static_cast<size_t>(index) + 1);
        source_objects[static_cast<size_t>(index)] = object;
    }

    // Pin data is not copied to a signal with a given name, which may be one of several made from
    // the same object.
    if (!given_name && !signal->pin_numbers()) signal->copy_pin_data(object);
    signal->copy_attributes(object, 0);
    signal->set_synthesis_off((object->flags & Var_synthesis_off) != 0);
    if (index >= 0 && object->initial_value) {
        // The new reference is taken before the old value is released, so the expression survives
        // if the slot already held it.
        object->initial_value->acquire();
        Expr_node*& slot = reinterpret_cast<Expr_node*&>((*initial_values)[index]);
        Release_node(slot);
        slot = object->initial_value;
    }
    signal->resolution = object->resolution;
    return signal;
}

// ---- equivalent components ----

Comp_hashitem::Comp_hashitem(Port_map* instance, Arch* arch, Var_handler* mapper)
    : instance(instance), arch(arch), mapper(mapper), outputs(new Tree_node_list) {
    // Works on clones, so evaluating and substituting leave the port map as it was. Whenever a
    // step returns a different node, the previous one is released. Only ports of mode out go to
    // the outputs; inout and other modes count as inputs and so take part in the comparison.
    Port_map_iterator it(instance);
    Variable_symbol* formal;
    Expr_node* actual;
    while (it.next(&formal, &actual)) {
        Expr_node* copy = actual->clone();
        Expr_node* value = copy->evaluate(nullptr, 0);
        if (value != copy) copy->release();
        if (mapper) {
            Expr_node* mapped = value->substitute(mapper);
            if (mapped != value) {
                value->release();
                value = mapped;
            }
        }
        if (formal->mode_token() == Mode_out)
            outputs->append(value);
        else
            inputs.append(value);
    }
}

Comp_hashitem::~Comp_hashitem() { Release_node(outputs); }

// The sum does not depend on the order of the inputs, so swapped operands share a hash and are
// told apart by equals. Outputs are left out, because instances that differ only there are the
// ones to be merged.
unsigned Comp_hashitem::hash() const {
    uint32_t sum = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arch));
    Tree_node_iterator it(&inputs);
    while (Tree_node* node = it.next())
        if (Expr_node* e = Cast_to<Expr_node>(node)) sum += e->hash_value();
    return sum;
}

// Inputs are compared by position. The port map of a stored item is read here, so it must live as
// long as the item stays in the table.
int Comp_hashitem::equals(const Hash_item* other_item) const {
    const Comp_hashitem* other = dynamic_cast<const Comp_hashitem*>(other_item);
    if (!other || other->arch != arch || other->instance->port_count() != instance->port_count()) return 0;
    if (other->inputs.length() != inputs.length()) return 0;
    for (long i = 0; i < inputs.length(); ++i) {
        Expr_node* a = Cast_to<Expr_node>(inputs.nth(i));
        Expr_node* b = Cast_to<Expr_node>(other->inputs.nth(i));
        if (!a || !b || !a->equals(b)) return 0;
    }
    return 1;
}

namespace {

// Appends the assignments that give `mine` the value of `theirs`; 0 when
// the two cannot be paired.
int Connect_outputs(Expr_node* mine, Expr_node* theirs, Tree_node_list* list) {
    // Two objects give one assignment, and two aggregates of equal size are paired element by
    // element: (a, b) against (x, y) gives a from x and b from y. An object against an aggregate
    // fails. A failure may leave earlier assignments in the list, which the caller then has to
    // discard.
    Variable_symbol* my_object = mine->named_variable();
    Variable_symbol* their_object = theirs->named_variable();
    if ((my_object != nullptr) != (their_object != nullptr)) return 0;
    if (my_object) {
        theirs->acquire();
        list->append(new Simple_assignment_vhsyn(new Var_expr(my_object, mine), theirs));
        return 1;
    }
    Aggregate_expr* a = Cast_to<Aggregate_expr>(mine);
    Aggregate_expr* b = Cast_to<Aggregate_expr>(theirs);
    if (!a || !b || a->element_count() != b->element_count()) return 0;
    for (int i = 0; i < a->element_count(); ++i) {
        Expr_node* x = a->element_value(i);
        Expr_node* y = b->element_value(i);
        if (!x || !y || !Connect_outputs(x, y, list)) return 0;
    }
    return 1;
}

std::string Instance_text(const Port_map* instance) {
    std::string text = instance->label ? instance->label : "";
    if (instance->component && instance->component->name()) text += instance->component->name();
    return text;
}

}  // namespace

Tree_node_list* Find_equivalent_component(Hash_table* table, Port_map* instance, Arch* arch, Var_handler* mapper,
                                          int quiet) {
    Comp_hashitem* item = new Comp_hashitem(instance, arch, mapper);
    Tree_node_list* my_outputs = item->outputs;
    // The insert deletes the new item when an equal one is stored, so its output list is held by a
    // reference of its own and the item must not be read afterwards.
    my_outputs->acquire();
    Comp_hashitem* match = static_cast<Comp_hashitem*>(table->insert(item));  // deletes an equal new item
    if (match == item) {
        my_outputs->release();
        return nullptr;
    }
    // The caller receives this list with its one reference. It is empty, not null, for a match
    // without outputs; null means that the instance must be kept, either as the first of its kind
    // or because its outputs could not be paired.
    Tree_node_list* result = new Tree_node_list;
    long n = std::min(my_outputs->length(), match->outputs->length());
    for (long i = 0; i < n; ++i) {
        Expr_node* mine = Cast_to<Expr_node>(my_outputs->nth(i));
        Expr_node* theirs = Cast_to<Expr_node>(match->outputs->nth(i));
        if (!mine || !theirs || !Connect_outputs(mine, theirs, result)) {
            result->release();
            my_outputs->release();
            return nullptr;
        }
    }
    my_outputs->release();
    if (!quiet) {
        std::string text = "Note:  Substituting equivalent component '" + Instance_text(match->instance) + "' for '" +
                           Instance_text(instance) + "'.\n";
        Con_fputs(text.c_str(), stdout);
    }
    return result;
}
