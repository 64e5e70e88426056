// The synthesizer's view of state variables and state literals: the
// records of encoded state variables, their decode signals, tests and codes,
// and the unused codes as don't-cares.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "design/aong.h"
#include "design/arch.h"
#include "design/composite_variables.h"
#include "design/evaluation.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/state_graph.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "logic/dont_care.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/to_rtl.h"

namespace {

State_var_info* Record_at(Object_array* table, unsigned i) { return static_cast<State_var_info*>((*table)[i]); }

int Is_enumeration_object(const Variable_symbol* v) {
    return v && v->type && Cast_to<Enumeration_type>(Through_subtypes(v->type)) != nullptr;
}

// The first signal, port or variable of the design whose values are those
// of the enumeration type: a state object, which its type's literals are
// encoded for.  Null where there is none.
Variable_symbol* State_object_of_type(Symbol_table* symbols, Vsymbol* type) {
    Table_iterator it(symbols, 0);
    while (Sym_entry* entry = it.next()) {
        Variable_symbol* v = Cast_to<Variable_symbol>(entry);
        if (v && (v->flags & Var_state_candidate) && v->kind != Kind_constant && v->kind != Kind_enum_literal &&
            Through_subtypes(v->type) == type)
            return v;
    }
    return nullptr;
}

// Whether the object itself, or the type of its values with `with_type`,
// carries an encoding attribute.
bool Has_encoding_attribute(Variable_symbol* object, bool with_type) {
    for (const char* attribute : {"state_encoding", "enum_encoding"}) {
        if (object->attribute_value(attribute)) return true;
        Vsymbol* t = with_type ? object->type : nullptr;
        for (int steps = 0; t && steps < 1000; ++steps, t = t->kind == Kind_subtype ? t->type : nullptr)
            if (t->attribute_value(attribute)) return true;
    }
    return false;
}

// Every (state object, next-state object) pair of the machines among the
// statements, blocks and processes of the list, first found first.
void Collect_machines(Tree_node_list* list, std::vector<std::pair<Variable_symbol*, Variable_symbol*>>& pairs,
                      std::vector<Aong*>& graphs) {
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        if (Aong* graph = Cast_to<Aong>(node)) {
            for (Aong_node* n = graph->first_node(); n; n = graph->next_node(n)) {
                State_node* state = n->as_state();
                if (!state || !state->state_variable || !state->next_variable ||
                    state->next_variable == state->state_variable)
                    continue;
                pairs.emplace_back(state->state_variable, state->next_variable);
                graphs.push_back(graph);
                break;
            }
        } else if (Process_statement* process = Cast_to<Process_statement>(node)) {
            Collect_machines(&process->body, pairs, graphs);
        } else if (Process_clause* clause = Cast_to<Process_clause>(node)) {
            Collect_machines(&clause->sync_body, pairs, graphs);
            Expr_node* condition = nullptr;
            Tree_node_list* statements = nullptr;
            for (int i = 0; clause->get_branch(i, condition, statements); ++i)
                Collect_machines(statements, pairs, graphs);
        } else if (Block_statement* block = Cast_to<Block_statement>(node)) {
            Collect_machines(block->body, pairs, graphs);
        }
    }
}

// Whether the object is the port or an element or field of it, at any depth.
bool Within_port(Variable_symbol* port, const Variable_symbol* object) {
    if (port == object) return true;
    Composite_variable* composite = Cast_to<Composite_variable>(port);
    for (int i = 0; composite && i < composite->element_count(); ++i)
        if (Within_port(composite->element(i), object)) return true;
    return false;
}

}  // namespace

// A machine's state object and next-state object hold one encoding: the one
// that the state object (its attribute, else its type's) chooses; where
// neither says, the next-state object's own attribute is the machine's.
// Chosen apart, the next state would be written in codes that the state
// object does not read.
Variable_symbol* To_RTL::encoding_object(Variable_symbol* variable) {
    Arch* arch = current_arch ? current_arch : source_arch;
    if (!arch || !variable) return variable;
    auto found = machine_encodings.find(arch);
    if (found == machine_encodings.end()) {
        std::map<Variable_symbol*, Variable_symbol*>& chosen = machine_encodings[arch];
        std::vector<std::pair<Variable_symbol*, Variable_symbol*>> pairs;
        std::vector<Aong*> graphs;
        Collect_machines(arch->statements, pairs, graphs);
        for (size_t i = 0; i < pairs.size(); ++i) {
            Variable_symbol* state = pairs[i].first;
            Variable_symbol* next = pairs[i].second;
            if (chosen.count(state) || chosen.count(next)) continue;
            bool next_says = Has_encoding_attribute(next, false);
            Variable_symbol* source = !Has_encoding_attribute(state, true) && next_says ? next : state;
            chosen[state] = chosen[next] = source;
            if (source == state && next_says) {
                std::string own, governing;
                if (Chosen_encoding(next, next, &own, nullptr) != Chosen_encoding(state, state, &governing, nullptr) ||
                    own != governing)
                    Tree_node::warning(graphs[i], State_W509, STATE_W509_TEXT, next->name() ? next->name() : "",
                                       state->name() ? state->name() : "");
            }
        }
        found = machine_encodings.find(arch);
    }
    auto entry = found->second.find(variable);
    return entry != found->second.end() ? entry->second : variable;
}

State_var_info* To_RTL::find_state_var_info(Variable_symbol* variable, Variable_symbol* next, Aong* graph) {
    if (next == variable) next = nullptr;
    // A record belongs to the graph that gives its next state: a graph
    // without transitions (one that only assigns outputs) gives none.
    if (graph && graph->has_no_transitions()) graph = nullptr;
    State_var_info* made = nullptr;
    // The variable's own records alone: a walk of the table for each look-up
    // grew with the square of the state objects.
    const std::vector<unsigned> places = state_machine_places[variable];
    for (unsigned i : places) {
        State_var_info* info = Record_at(state_machines, i);
        if (!info || info->state_variable != variable ||
            info->instance_number != static_cast<uint32_t>(instance_number))
            continue;
        if (!info->graph && graph) info->graph = graph;
        if (!next || next == info->next_variable) return info;
        // Another next-state variable: the record is made again, silently.
        Aong* owner = info->graph;
        delete info;
        made = new State_var_info(symbols, variable, next, instance_number, owner, 1, encoding_object(variable));
        (*state_machines)[i] = made;
        note_state_vectors(made, i);
        break;
    }
    if (!made) {
        made = new State_var_info(symbols, variable, next, instance_number, graph, 0, encoding_object(variable));
        report_repeated_code(made);
        state_machine_places[variable].push_back(state_machines->count());
        note_state_vectors(made, state_machines->count());
        state_machines->append(made);
    }
    if (Opt_level > 1 && !made->is_one_hot()) add_unused_code_dont_cares(made);
    note_coded_bits(variable, made->state_vector);
    return made;
}

// Two literals given one code would each decode as the other: an error at
// the attribute that gives them, said once for all the objects it encodes.
void To_RTL::report_repeated_code(State_var_info* info) {
    if (info->repeated[0] < 0 || !info->encoding_source) return;
    for (unsigned i = 0; i < state_machines->count(); ++i)
        if (State_var_info* other = Record_at(state_machines, i))
            if (other->encoding_source == info->encoding_source && other->repeated[0] >= 0) return;
    Enumeration_type* type = Cast_to<Enumeration_type>(Through_subtypes(info->state_variable->type));
    Variable_symbol* first = type ? type->member(info->repeated[0]) : nullptr;
    Variable_symbol* second = type ? type->member(info->repeated[1]) : nullptr;
    std::string code = State_var_info::code_digits(static_cast<Literal_expr*>((*info->codes)[info->repeated[0]]));
    Tree_node::error(info->encoding_source, State_E490, STATE_E490_TEXT, first ? first->name() : "",
                     second ? second->name() : "", code.c_str());
}

void To_RTL::add_unused_code_dont_cares(State_var_info* info) {
    if (!info->state_vector || info->width > 16 || info->width < 1) return;
    const int width = info->width;
    // The bits of an enumerated port of the design, or of an enumerated
    // field or element of one, are pins, which the walk of the RTL entity's
    // ports marks (node number 3201) only once it has this record, after
    // the signals below are made: marked first, they become ports of the RTL
    // entity there as they would on the walk, and the FPGA netlist gives
    // them their pads.
    Variable_symbol* port = info->state_variable;
    Port_syms* entity = source_arch ? Cast_to<Port_syms>(source_arch->get_entity()) : nullptr;
    Field_list* ports = entity && rtl_entity && port && port->kind == Kind_port ? entity->port_list() : nullptr;
    bool pins = false;
    for (int i = 0; ports && !pins && ports->member(i); ++i) pins = Within_port(ports->member(i), port);
    if (pins)
        for (int k = 0; k < width; ++k)
            if (Variable_symbol* element = info->state_vector->element(k)) element->set_node_number(3201, 1);
    std::vector<char> used(size_t(1) << width, 0);
    for (unsigned i = 0; i < info->codes->count(); ++i) {
        std::string digits = State_var_info::code_digits(static_cast<Literal_expr*>((*info->codes)[i]));
        unsigned value = 0;
        for (int k = 0; k < width && k < static_cast<int>(digits.size()); ++k)
            if (digits[k] == '1') value |= 1u << k;
        used[value] = 1;
    }
    std::vector<int> element_index(width);
    for (int k = 0; k < width; ++k) {
        Variable_symbol* element = info->state_vector->element(k);
        Variable_symbol* signal = element ? new_local_signal(element, nullptr, nullptr, 0) : nullptr;
        element_index[k] = signal ? index_of(signal) : -1;
    }
    for (unsigned value = 0; value < used.size(); ++value) {
        if (used[value]) continue;
        Cubic_term* term = new Cubic_term(static_cast<int>(signal_map->count()), 1);
        for (int k = 0; k < width; ++k) {
            if (element_index[k] < 0) continue;
            if ((value >> k) & 1)
                term->positive.add(element_index[k]);
            else
                term->negative.add(element_index[k]);
        }
        Sum_of_cubes* sum = new Sum_of_cubes(signal_map, nullptr);
        sum->append_cube(term);
        dont_care_list->append(new Dont_care(sum));
    }
}

Variable_symbol* To_RTL::map_enum_literal(Variable_symbol* object, Variable_symbol* literal, State_node* state,
                                          Aong* graph) {
    if (!Is_enumeration_object(object)) return To_pld::map_enum_literal(object, literal, state, graph);
    State_var_info* info = find_state_var_info(object, state ? state->next_variable : nullptr, graph);
    if (!state && current_graph) {
        // Aong::find_state over the states of this value alone (a walk of
        // the graph for each test of a state grew with the square of the
        // states): the first of the object, else the first of no object
        // that has a next variable, which takes the object.
        auto found = graph_states.find(literal);
        for (State_node* n : found != graph_states.end() ? found->second : std::vector<State_node*>()) {
            if (n->state_variable == object) {
                state = n;
                break;
            }
            if (!n->state_variable && n->next_variable) {
                n->state_variable = object;
                state = n;
                break;
            }
        }
    }
    if (state && state->synthesis_work) return static_cast<Variable_symbol*>(state->synthesis_work);

    Variable_symbol* signal = nullptr;
    int index = info->state_index(literal);
    if (info->is_one_hot() && index >= 0 && info->state_vector) signal = info->state_vector->element(index);
    if (!signal) {
        std::string name = std::string(object->name() ? object->name() : "") + "_" +
                           (literal && literal->name() ? literal->name() : "");
        Arch* arch = current_arch ? current_arch : source_arch;
        Parent_type* region = arch ? Cast_to<Parent_type>(arch->symbol) : nullptr;
        auto known = region && region == decode_region ? decode_names.find(name) : decode_names.end();
        if (known != decode_names.end())
            signal = Cast_to<Variable_symbol>(known->second);
        else if (region)
            signal = Cast_to<Variable_symbol>(region->find_member(name.c_str(), nullptr));
        else if (Vsymbol* found = symbols->lookup(name.c_str()))
            signal = Cast_to<Variable_symbol>(found);
        if (!signal) {
            signal = new Variable_symbol(Safe_strdup(name.c_str()), Kind_signal, symbols->bit_type, nullptr, 0, 0);
            if (arch)
                arch->declare_symbol(signal);
            else
                symbols->add_symbol(signal, 1);
            // The region may hold it now: the next look walks it.
            if (known != decode_names.end()) decode_names.erase(known);
        }
        if (!signal->value) signal->set_value(info->state_test(literal), nullptr, 0);
    }
    if (state) state->synthesis_work = signal;
    return signal;
}

Expr_node* To_RTL::literal_test(Variable_symbol* object, Variable_symbol* literal, const Tree_node* position) {
    if (!Is_enumeration_object(object)) return To_pld::literal_test(object, literal, position);
    State_var_info* info = find_state_var_info(object, nullptr, nullptr);
    Expr_node* test = info->state_test(literal);
    if (!test) return nullptr;
    // clone gives the node itself for nodes that never change: then our
    // reference goes to the caller.
    Expr_node* copy = test->clone();
    if (copy != test) {
        test->release();
        copy->set_position(position);
    }
    return copy;
}

Variable_symbol* To_RTL::state_variable(Variable_symbol* object) {
    if (!Is_enumeration_object(object)) return object;
    State_var_info* info = find_state_var_info(object, nullptr, nullptr);
    return info->state_vector ? info->state_vector : object;
}

Expr_node* To_RTL::state_var_info(Variable_symbol* literal) {
    if (!literal || !state_machines) return nullptr;
    // The predefined enumerations (bit, std_ulogic, ...) are no state types.
    Vsymbol* type = Through_subtypes(literal->type);
    if (!type || type->code != 0) return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (unsigned i = 0; i < state_machines->count(); ++i) {
            State_var_info* info = Record_at(state_machines, i);
            if (!info || info->instance_number != static_cast<uint32_t>(instance_number)) continue;
            if (!info->state_variable || Through_subtypes(info->state_variable->type) != type) continue;
            Literal_expr* code = info->state_code(literal);
            // The zero state of one-hot zero-state has no index but a code,
            // all zeros: a literal read where no object's codes steer it (a
            // table of literals read by a signal index) is that code, where
            // without one it would stay a name that has no logic.
            if (!code) code = info->code_at(literal);
            if (!code) return nullptr;
            code->acquire();
            return code;
        }
        // A literal read before any object of its type is encoded (a table
        // of literals read ahead of the signal it is compared with) takes
        // that object's codes, encoded now rather than at its first use.
        Variable_symbol* object = attempt == 0 ? State_object_of_type(symbols, type) : nullptr;
        if (!object) break;
        find_state_var_info(object, nullptr, nullptr);
    }
    // No object holds the type: its literals are only compared with each
    // other, and any codes that tell them apart do; those of the sequential
    // encoding.
    Enumeration_type* literals = Cast_to<Enumeration_type>(type);
    int position = literals ? literals->member_index(literal->name()) : -1;
    if (position < 0) return nullptr;
    char code[40];
    Format_bit_string(position, code, Bits_for(literals->member_count() - 1));
    return new Literal_expr(Safe_strdup(code), nullptr);
}

Expr_node* To_RTL::literal_code(Variable_symbol* object, Variable_symbol* literal) {
    if (!Is_enumeration_object(object) || !literal) return To_pld::literal_code(object, literal);
    State_var_info* info = find_state_var_info(object, nullptr, nullptr);
    Literal_expr* code = info->code_at(literal);
    if (code) code->acquire();
    return code;
}

void To_RTL::note_state_vectors(const State_var_info* info, unsigned place) {
    for (const Variable_symbol* vector : {static_cast<const Variable_symbol*>(info->state_vector),
                                          static_cast<const Variable_symbol*>(info->next_vector)})
        if (vector) state_vector_places[vector].push_back(place);
}

Variable_symbol* To_RTL::state_object_of(Variable_symbol* vector) const {
    if (!vector || !state_machines) return nullptr;
    // The first record that holds the vector, found among those made for
    // it: a walk of the table at each assignment grew with the square of
    // the state objects (an array of enumerated elements has one each).
    auto found = state_vector_places.find(vector);
    if (found == state_vector_places.end()) return nullptr;
    const State_var_info* first = nullptr;
    unsigned first_place = 0;
    for (unsigned i : found->second) {
        const State_var_info* info = i < state_machines->count() ? Record_at(state_machines, i) : nullptr;
        if (!info || info->instance_number != static_cast<uint32_t>(instance_number)) continue;
        // The next-state vector takes the state variable's codes.
        if (info->state_vector != vector && !(info->next_vector && info->next_vector == vector)) continue;
        if (!first || i < first_place) {
            first = info;
            first_place = i;
        }
    }
    return first ? first->state_variable : nullptr;
}
