#include "pcsrc/vhsyn/to_pld.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/aong.h"
#include "design/arch.h"
#include "design/composite_variables.h"
#include "design/config_specs.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/operator_exprs.h"
#include "design/state_graph.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/vhsyn/bool_expr.h"

Metaclass To_pld::class_record;

Text_msg To_pld_E411("E411", TO_PLD_E411_TEXT);
Text_msg To_pld_E432("E432", TO_PLD_E432_TEXT);
Text_msg To_pld_E433("E433", TO_PLD_E433_TEXT);
Text_msg To_pld_E436("E436", TO_PLD_E436_TEXT);
Text_msg To_pld_E453("E453", TO_PLD_E453_TEXT);
Text_msg To_pld_E457("E457", TO_PLD_E457_TEXT);
Text_msg To_pld_E470("E470", TO_PLD_E470_TEXT);
Text_msg To_pld_E489("E489", TO_PLD_E489_TEXT);

namespace {

// The evaluated text of an attribute of the symbol (owned), or null.
char* Attribute_text(Vsymbol* symbol, const char* attribute) {
    char* text = nullptr;
    if (symbol && symbol->attribute_value(attribute, &text)) return text;
    Safe_free(text);
    return nullptr;
}

// The bit '0' or '1' (one reference).
Expr_node* Bit_literal(Symbol_table* symbols, int bit, const Tree_node* at) {
    Expr_node* e = new Char_literal_expr(bit ? '1' : '0', at);
    e->type = symbols ? symbols->bit_type : nullptr;
    return e;
}

// Hands every element of a composite's value to a function; the value's
// reference is released after it.
class Element_setter : public Value_setter {
public:
    explicit Element_setter(std::function<void(Variable_symbol*, Expr_node*)> each) : each(std::move(each)) {}
    void set(Variable_symbol* target, Expr_node* value) override {
        if (!value) return;
        each(target, value);
        value->release();
    }
    std::function<void(Variable_symbol*, Expr_node*)> each;
};

}  // namespace

To_pld::To_pld(Design_unit* unit, Arch* source, const char* visitor_name)
    : design_unit(unit),
      symbols(unit ? unit->symbols : nullptr),
      source_arch(source),
      name(Safe_strdup(visitor_name ? visitor_name : "<unknown>")),
      initial_values(new Object_array),
      reset_conditions(new Object_array),
      set_conditions(new Object_array),
      feedback(new Object_array),
      async_signals(new Set) {
    if (symbols) symbols->reset_symbol_numbers();
    signal_map = new Symbol_map(symbols);
    // Every signal number goes into bit sets (product terms, the signal
    // tables): the design passes the limit at the first one past them.
    signal_map->last_number = Set::max_member;
    reset_instances(source);

    Vsymbol* entity = source ? source->get_entity() : nullptr;
    Synth_atts* top = new Synth_atts;
    if (entity) top->collect_from(entity);
    if (source && source->symbol) top->collect_from(source->symbol);
    atts.push_back(top);

    if (symbols && entity && source->symbol)
        if (Vsymbol* configuration = Find_configuration(symbols, entity))
            block_config = Find_block_configuration(configuration, source->symbol);

    order_code = Attribute_text(entity, "order_code");
    if (order_code) {
        if (char* part = Attribute_text(entity, "part_name")) {
            read_package_pinout(Shared_device_file(), part, order_code, package_pinout);
            Safe_free(part);
        }
    }
    pin_avoid = Attribute_text(entity, "pin_avoid");
}

To_pld::~To_pld() {
    for (Component_info* info : instances) delete info;
    for (Synth_atts* a : atts) delete a;
    delete package_pinout;
    Release_node(clock);
    for (Object_array* array : {initial_values, reset_conditions, set_conditions}) {
        for (unsigned i = 0; i < array->count(); ++i) Release_node(static_cast<Expr_node*>((*array)[i]));
        delete array;
    }
    delete feedback;
    delete async_signals;
    delete signal_map;
    Safe_free(name);
    Safe_free(order_code);
    Safe_free(pin_avoid);
}

Synth_atts* To_pld::current_atts() const { return atts.empty() ? nullptr : atts.back(); }

void To_pld::accept_all(Tree_node_list* list, int count) {
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        if (Statement* statement = Cast_to<Statement>(node)) statement->accept(this);
        if (count) ++statement_count;
    }
}

void To_pld::translate() {
    eqkey = 0;
    current_arch = source_arch;
    if (source_arch) source_arch->visit_statements(this);
    current_arch = nullptr;
}

void To_pld::write(int) {}

Variable_symbol* To_pld::map_enum_literal(Variable_symbol* object, Variable_symbol* literal, State_node* state,
                                          Aong* graph) {
    (void)graph;
    if (!state && current_graph) state = current_graph->find_state(object, literal, nullptr);
    Field_list* bits = symbols ? Cast_to<Field_list>(symbols->bit_type) : nullptr;
    if (bits && object->type == symbols->bit_type && bits->member_count() > 1 && literal == bits->member(1)) {
        Variable_symbol* end = object->final_mapped_to();
        return end ? end : object;
    }
    std::string signal_name =
        Format_string("%s_%d_%s_%s", instance_label.c_str(), static_cast<int>(instance_number),
                      object->name() ? object->name() : "", literal->name() ? literal->name() : "");
    Variable_symbol* found = nullptr;
    if (state && state->synthesis_work) {
        Variable_symbol* held = static_cast<Variable_symbol*>(state->synthesis_work);
        if (held->name() && signal_name == held->name()) found = held;
    }
    if (!found && current_arch) {
        Parent_type* region = Cast_to<Parent_type>(current_arch->symbol);
        if (region) found = Cast_to<Variable_symbol>(region->find_member(signal_name.c_str(), nullptr));
        if (!found && symbols) {
            found =
                new Variable_symbol(Safe_strdup(signal_name.c_str()), Kind_signal, symbols->bit_type, nullptr, 0, 0);
            current_arch->declare_symbol(found);
        }
    }
    if (state) state->synthesis_work = found;
    return found;
}

Expr_node* To_pld::literal_test(Variable_symbol* object, Variable_symbol* literal, const Tree_node* position) {
    Variable_symbol* signal = map_enum_literal(object, literal, nullptr, nullptr);
    return signal ? new Var_expr(signal, position) : nullptr;
}

Expr_node* To_pld::expr_signal(Expr_node*, Expr_node*) { return nullptr; }
int To_pld::reuse_equivalent_component(Port_map*, Arch*) { return 0; }
Variable_symbol* To_pld::state_variable(Variable_symbol* object) { return object; }
Expr_node* To_pld::state_var_info(Variable_symbol*) { return nullptr; }
Expr_node* To_pld::literal_code(Variable_symbol*, Variable_symbol*) { return nullptr; }
int To_pld::signal_index_with_name(Variable_symbol*, const char*) { return -1; }

void To_pld::visit_block(Block_statement* block) {
    Visit_depth depth_guard(this);
    if (block->condition) {
        Expr_node* copy = block->condition->clone();
        Expr_node* value = copy->evaluate(nullptr, 0);
        if (value != copy) {
            copy->release();
            copy = value;
        }
        int bit = copy->bit_value();
        if (bit < 0) {
            char text[60];
            block->condition->to_text(text, sizeof text);
            Tree_node::error(block->condition, To_pld_E411, TO_PLD_E411_TEXT, text);
        }
        copy->release();
        if (bit != 1) return;
    }
    Synth_atts* level = new Synth_atts;
    if (Synth_atts* top = current_atts()) level->merge(top);
    if (block->label_symbol) level->collect_from(block->label_symbol);
    atts.push_back(level);

    Vsymbol* saved_config = block_config;
    block_config =
        block_config && block->label_symbol ? Find_block_configuration(block_config, block->label_symbol) : nullptr;
    int pushed = push_instance(block, block->label_symbol, nullptr);
    accept_all(block->body, 0);
    if (pushed) pop_instance();
    block_config = saved_config;
    atts.pop_back();
    delete level;
}

void To_pld::visit_process(Process_statement* process) {
    Visit_depth depth_guard(this);
    statement_count = 0;
    ++process_number;
    async_signals->fill(0);
    accept_all(&process->body, 1);
    Replace_node_ref<Expr_node>(nullptr, clock);
    for (int i = async_signals->next_member(-1); i >= 0; i = async_signals->next_member(i)) {
        build_signal_equation(reset_conditions, i, 0);
        build_signal_equation(set_conditions, i, 1);
    }
    // What comes after the process (another process, the synthesis steps)
    // is no part of it.
    async_signals->fill(0);
    ++process_number;
}

void To_pld::visit_process_clause(Process_clause* clause) {
    Visit_depth depth_guard(this);
    int saved = statement_count;
    if (!clause->clock) {
        select_branches(clause);
        statement_count = saved - 1;
        return;
    }
    if (clause->clock) {
        if (statement_count != 0) {
            Tree_node::error(clause->clock, To_pld_E470, TO_PLD_E470_TEXT);
        } else {
            clause->clock->acquire();
            Wait_statement* wait =
                new Wait_statement(clause->clock, nullptr, static_cast<Object_array*>(nullptr), clause->clock);
            visit_wait(wait);
            wait->release();
        }
        ++statement_count;
    }
    std::vector<Expr_node*> guards = branch_guards(clause);
    if (clock) collect_holds(clause, guards);
    accept_all(&clause->sync_body, 1);
    release_holds();
    Replace_node_ref<Expr_node>(nullptr, clock);
    Expr_node* condition;
    Tree_node_list* statements;
    for (int i = 0; clause->get_branch(i, condition, statements); ++i) async_branch(guards[i], statements);
    for (Expr_node* guard : guards) Release_node(guard);
    statement_count = saved - 1;
}

// IF ... ELSIF ... without a clock edge is no register's asynchronous
// control: its branches choose values, as in VHDL, in order.  Each branch's
// assignments take their value where its guard holds, and elsewhere keep
// what the statements before gave the bit (a latch, or under a WAIT's clock
// a register that holds, where nothing did).  Read as set and reset
// conditions, the branches were dropped where no register took them up.
void To_pld::select_branches(Process_clause* clause) {
    accept_all(&clause->sync_body, 1);
    std::vector<Expr_node*> guards = branch_guards(clause);
    Vsymbol* bit = symbols ? symbols->bit_type : nullptr;
    Expr_node* condition;
    Tree_node_list* statements;
    for (int i = 0; clause->get_branch(i, condition, statements); ++i) {
        if (!guards[i]) {
            // A branch without a condition (ELSE) takes what no earlier one did.
            Expr_node* rest = Bit_literal(symbols, 1, clause);
            for (int k = 0; k < i; ++k)
                if (guards[k]) rest = new Binary_expr(Op_and, rest, new Unary_expr(Op_not, guards[k]->clone()), bit);
            guards[i] = rest;
        }
        select_guard = guards[i];
        Tree_node_iterator it(statements);
        while (Tree_node* node = it.next()) {
            if (Cast_to<Simple_assignment_statement>(node) || Cast_to<Assert_statement>(node))
                static_cast<Statement*>(node)->accept(this);
            else
                Tree_node::error(node, To_pld_E453, TO_PLD_E453_TEXT);
        }
        select_guard = nullptr;
    }
    for (Expr_node* guard : guards) Release_node(guard);
}

// The branches of IF ... ELSIF ... are tried in order, so a later branch
// acts only where every earlier one is not taken: its condition in boolean
// form, ANDed with the complement of the earlier conditions.  Taken as
// written, a register reset by one branch and preset by another would get
// both, and the device would choose between them, not the design.
std::vector<Expr_node*> To_pld::branch_guards(Process_clause* clause) {
    std::vector<Expr_node*> guards;
    Vsymbol* bit = symbols ? symbols->bit_type : nullptr;
    Expr_node* earlier = nullptr;  // the OR of the conditions so far (one reference)
    Expr_node* condition;
    Tree_node_list* statements;
    for (int i = 0; clause->get_branch(i, condition, statements); ++i) {
        if (!condition) {
            guards.push_back(nullptr);
            continue;
        }
        Expr_node* own = boolean_condition(condition);
        if (!earlier) {
            guards.push_back(own);
            earlier = own->clone();
            continue;
        }
        Expr_node* guard = new Binary_expr(Op_and, own->clone(), new Unary_expr(Op_not, earlier->clone()), bit);
        guard->set_position(own);
        guards.push_back(guard);
        earlier = new Binary_expr(Op_or, earlier, own, bit);
    }
    Release_node(earlier);
    return guards;
}

// Scans the branches without recording anything or reporting: the
// branches themselves are handled after the synchronous statements.
void To_pld::collect_holds(Process_clause* clause, const std::vector<Expr_node*>& guards) {
    Expr_node* condition;
    Tree_node_list* statements;
    for (int i = 0; clause->get_branch(i, condition, statements); ++i) {
        if (!guards[i]) continue;
        async_holds.emplace_back();
        collecting = &async_holds.back();
        async_branch(guards[i], statements);
        collecting = nullptr;
    }
}

void To_pld::release_holds() {
    for (Async_hold& hold : async_holds)
        if (hold.condition) hold.condition->release();
    async_holds.clear();
}

Expr_node* To_pld::hold_condition(Variable_symbol* signal) {
    Expr_node* hold = nullptr;
    for (Async_hold& branch : async_holds) {
        if (!branch.condition) continue;
        if (std::find(branch.forced.begin(), branch.forced.end(), signal) != branch.forced.end()) continue;
        branch.condition->acquire();
        hold = hold ? new Binary_expr(Op_or, hold, branch.condition, symbols ? symbols->bit_type : nullptr)
                    : branch.condition;
    }
    return hold;
}

Expr_node* To_pld::boolean_condition(Expr_node* condition) {
    Bool_expr converted(this, condition, 0);
    if (Expr_node* result = converted.result) {
        result->acquire();
        return result;
    }
    Expr_node* copy = condition->clone();
    Expr_node* value = copy->evaluate(nullptr, 0);
    if (value != copy) copy->release();
    return value;
}

void To_pld::async_branch(Expr_node* guard, Tree_node_list* statements) {
    if (!guard) return;
    if (collecting) {
        guard->acquire();
        collecting->condition = guard;
    }
    Tree_node_iterator it(statements);
    while (Tree_node* node = it.next()) {
        Simple_assignment_statement* assignment = Cast_to<Simple_assignment_statement>(node);
        if (!assignment) {
            if (!collecting) Tree_node::error(node, To_pld_E453, TO_PLD_E453_TEXT);
            continue;
        }
        Variable_symbol* target = assignment->target ? assignment->target->target_variable(0, nullptr) : nullptr;
        if (!target || !assignment->value) continue;
        Expr_node* copy = assignment->value->clone();
        Expr_node* value = copy->evaluate(nullptr, 0);
        if (value != copy) copy->release();
        value->set_position(assignment);
        async_value(target, value, guard);
        value->release();
    }
}

void To_pld::async_value(Variable_symbol* target, Expr_node* value, Expr_node* guard) {
    Vsymbol* base = target->base_type();
    Variable_symbol* literal = (target->flags & Var_state_candidate) ? target->enum_literal_of(value) : nullptr;
    if (collecting && (literal || (base && base->code == Code_integer))) {
        // Its bits are only named when the branch is recorded; the
        // object stands for them (a hold too many is harmless, as the
        // forcing overrides the register).
        Variable_symbol* end = target->final_mapped_to();
        collecting->forced.push_back(end ? end : target);
    } else if (literal)
        async_literal(target, literal, value, guard);
    else if (base && base->code == Code_integer)
        async_integer(target, value, guard);
    else if (Cast_to<Composite_variable>(target)) {
        // A composite forced as a whole ("0000", others => '0', a record's
        // aggregate): each element takes its own case with its own value
        // (a record's integer field its bits, an enumerated one its code).
        // A value that is no aggregate comes back for the composite itself
        // (an integer given to a record field): neither '0' nor '1'.
        Element_setter each([&](Variable_symbol* element, Expr_node* v) {
            if (element == target) {
                if (!collecting)
                    Tree_node::error(v, To_pld_E433, TO_PLD_E433_TEXT, target->name() ? target->name() : "");
            } else
                async_value(element, v, guard);
        });
        value->acquire();
        target->set_value(value, &each, 0);
    } else
        async_bit(target, value, guard);
}

void To_pld::async_literal(Variable_symbol* target, Variable_symbol* literal, Expr_node* value, Expr_node* condition) {
    Expr_node* test = literal_test(target, literal, value);
    if (!test) return;
    Bool_expr converted(this, test, 0);
    test->release();
    if (!converted.result) return;
    Sum_of_cubes* sum = new Sum_of_cubes(signal_map, value);
    sum->add_expr(converted.result, nullptr, 0);
    if (sum->cube_count() == 1) {
        Cubic_term* cube = sum->cube(0);
        Expr_node* one = Bit_literal(symbols, 1, value);
        Expr_node* zero = Bit_literal(symbols, 0, value);
        for (int i = cube->positive.next_member(-1); i >= 0; i = cube->positive.next_member(i))
            if (Variable_symbol* bit = signal_map->variable_at(i)) async_bit(bit, one, condition);
        for (int i = cube->negative.next_member(-1); i >= 0; i = cube->negative.next_member(i))
            if (Variable_symbol* bit = signal_map->variable_at(i)) async_bit(bit, zero, condition);
        one->release();
        zero->release();
    }
    sum->release();
}

void To_pld::async_integer(Variable_symbol* target, Expr_node* value, Expr_node* condition) {
    Array_variable* bits = symbols ? symbols->integer_bit_vector(target) : nullptr;
    if (!bits) return;
    note_coded_bits(target, bits);
    // A value beyond the target's range would be cut to the bits of its
    // vector (9 into 0 to 7 resets to 1): refused, as in an assignment.
    // The wrapped value of an overflow said already (E400) is not the
    // value the source means: it is not judged again.
    int v = 0, low = 0, high = 0;
    const Literal_expr* literal = Cast_to<Literal_expr>(value);
    bool wrapped = literal && literal->wrapped;
    if (!wrapped && value->int_value(&v) && Declared_integer_range(target, low, high) && (v < low || v > high)) {
        Tree_node::error(value, To_pld_E489, TO_PLD_E489_TEXT, target->name() ? target->name() : "", low, high);
        return;
    }
    Bool_expr converted(this, value, 1);
    if (!converted.result) return;
    // The converted value lists the bits from the least significant one,
    // then the value of every higher bit; element i of the bit vector is
    // bit i.
    std::vector<Expr_node*> plain;
    Expr_node* others = nullptr;
    Aggregate_expr* vector = Cast_to<Aggregate_expr>(converted.result);
    if (!vector) plain.push_back(converted.result);
    for (int i = 0; vector && i < vector->element_count(); ++i) {
        Expr_node* element = vector->element(i);
        if (!element) continue;
        Binary_expr* association = As_association(element);
        Expr_node* choice = association ? association->operand : nullptr;
        Expr_node* bit = association ? association->right : element;
        if (Is_others_choice(choice))
            others = bit;
        else if (!Is_optional_choice(choice))
            plain.push_back(bit);
    }
    Expr_node* zero = Bit_literal(symbols, 0, value);
    for (int i = 0;; ++i) {
        Variable_symbol* element = bits->element(i);
        if (!element) break;
        Expr_node* bit = static_cast<size_t>(i) < plain.size() ? plain[static_cast<size_t>(i)] : others ? others : zero;
        async_bit(element, bit, condition);
    }
    zero->release();
}

void To_pld::async_bit(Variable_symbol* target, Expr_node* value, Expr_node* condition) {
    if (Variable_symbol* end = target->final_mapped_to()) target = end;
    if (symbols && target == symbols->open_symbol) return;
    if (collecting) {
        collecting->forced.push_back(target);
        return;
    }
    int bit = value->bit_value();
    // false and true are the constants 0 and 1 here as everywhere a bit is
    // read: taking only '0' and '1', a boolean register could not be reset
    // or preset by its literal (E433).
    if (bit != 0 && bit != 1) bit = Boolean_literal_bit(value->named_variable());
    if (bit != 0 && bit != 1) {
        Tree_node::error(value, To_pld_E433, TO_PLD_E433_TEXT, target->name() ? target->name() : "");
        return;
    }
    Variable_symbol* signal = new_local_signal(target, nullptr, nullptr, 0);
    int index = signal_map->get_index(signal);
    Object_array* conditions = bit ? set_conditions : reset_conditions;
    Expr_node*& slot = reinterpret_cast<Expr_node*&>((*conditions)[index]);
    condition->acquire();
    if (slot)
        slot = new Binary_expr(Op_or, slot, condition, symbols ? symbols->bit_type : nullptr);
    else
        slot = condition;
    async_signals->add(index);
}

void To_pld::build_signal_equation(Object_array*, int, int) {}

void To_pld::note_coded_bits(Variable_symbol*, Variable_symbol*) {}

void To_pld::visit_aong(Aong* graph) {
    Visit_depth depth_guard(this);
    Tree_node::error(graph, To_pld_E432, TO_PLD_E432_TEXT, name);
}

Expr_node* To_pld::visit_simple_assignment(Simple_assignment_statement* statement, Variable_symbol*) {
    Visit_depth depth_guard(this);
    if (!statement->value) return nullptr;
    int delay = 0;
    Expr_node* value = statement->value->split_after(&delay);
    if (delay != 0) {
        Tree_node::warning(statement, To_pld_E436, TO_PLD_E436_TEXT);
        return nullptr;
    }
    return value;
}

void To_pld::visit_wait(Wait_statement* wait) {
    Visit_depth depth_guard(this);
    if (wait->until) wait->until->acquire();
    Replace_node_ref(wait->until, clock);
}

void To_pld::visit_assert(Assert_statement*) {}

Expr_node* To_pld::submit_assignment(Simple_assignment_statement* assignment, Variable_symbol* target) {
    Expr_node* saved = clock;
    clock = nullptr;
    Expr_node* saved_guard = select_guard;
    select_guard = nullptr;
    if (target && symbols) {
        Vsymbol* base = target->base_type();
        if (base && base->code == Code_integer) {
            if (Variable_symbol* bits = symbols->integer_bit_vector(target)) target = bits;
        } else if (target->flags & Var_state_candidate) {
            target = state_variable(target);
        }
    }
    Expr_node* value = visit_simple_assignment(assignment, target);
    Replace_node_ref(saved, clock);
    select_guard = saved_guard;
    return value;
}
