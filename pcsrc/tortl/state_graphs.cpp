// State graph translation: a state machine's graph becomes the next-state
// logic of its encoded state variables.  Per state a start equation (the
// transitions that enter it from other states) and an exit equation (those
// that leave it) are built; a vector-encoded machine then assigns
//   next = OR over states of ((start OR (in state AND NOT exit)) AND code)
// and a one-hot machine assigns each state bit start OR (bit AND NOT exit).
// Both sums hold only when a state's transitions never hold at once: each
// transition enters them under the condition on which it is taken (below).
#include <map>
#include <set>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/aong.h"
#include "design/arch.h"
#include "design/composite_variables.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/operator_exprs.h"
#include "design/state_graph.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

const char* Name_of(const Vsymbol* s) { return s && s->name() ? s->name() : ""; }

Variable_symbol* Variable_of(const State_node* s) { return s->state_variable ? s->state_variable : s->next_variable; }

Expr_node* Bit(int b) { return new Char_literal_expr(b ? '1' : '0', nullptr); }

Expr_node* Or(Expr_node* a, Expr_node* b) { return a ? new Binary_expr(Op_or, a, b) : b; }

// A copy with a reference of its own (clone may give the node itself).
Expr_node* Own_copy(const Expr_node* e) {
    Expr_node* c = e->clone();
    if (c == e) c->acquire();
    return c;
}

Expr_node* Copy(const Expr_node* e) { return e ? Own_copy(e) : Bit(1); }

void Set_equation(Expr_node*& slot, Expr_node* value) {
    if (slot) slot->release();
    slot = value;
}

// Every state of the graph, in node order.
std::vector<State_node*> States_of(const Aong* graph) {
    std::vector<State_node*> states;
    for (Aong_node* n = graph->first_node(); n; n = graph->next_node(n))
        if (State_node* s = n->as_state()) states.push_back(s);
    return states;
}

// One group of reset-candidate transitions with equal conditions.
struct Trans_count {
    Sum_of_cubes* condition = nullptr;  // owned
    int count = 0;
    std::vector<Transition_node*> transitions;
    std::set<State_node*> sources;  // the states they leave
};

// The condition on which each transition of a graph is taken.
class Taken_conditions {
public:
    Taken_conditions(Aong* graph, To_RTL* visitor);
    ~Taken_conditions();
    Taken_conditions(const Taken_conditions&) = delete;
    Taken_conditions& operator=(const Taken_conditions&) = delete;
    // Borrowed: the condition built for a transition of the graph.
    const Expr_node* of(Transition_node* t) const;

private:
    std::map<Transition_node*, Expr_node*> taken_;
};

}  // namespace

// ---- equations of the states ----

// The cover of a condition, null when the boolean translation gives none.
Sum_of_cubes* Condition_cover(const Expr_node* condition, To_RTL* visitor) {
    if (!condition) return nullptr;
    Bool_expr converted(visitor, const_cast<Expr_node*>(condition), 0);
    return converted.result ? visitor->sum_of_cubes_of(converted.result) : nullptr;
}

// The condition on which each transition is taken.  A state's transitions
// print as one IF statement each, in successor order, so where two of them
// hold at once the later one decides the next state: a transition is taken
// on its own condition less those of the later transitions (self-loops
// included) that can hold with it.  The next-state sums OR the codes of
// every transition that holds, which only these exclusive conditions make
// right; a graph whose conditions exclude each other already keeps them.
Taken_conditions::Taken_conditions(Aong* graph, To_RTL* visitor) {
    for (State_node* s : States_of(graph)) {
        std::vector<Transition_node*> leaving;
        std::vector<Sum_of_cubes*> covers;
        int cursor = 0;
        Transition_node* t = nullptr;
        for (State_node* to = graph->first_successor(s, cursor, t); to; to = graph->next_successor(cursor, t))
            leaving.push_back(t);
        // A lone transition has nothing to give way to.
        if (leaving.size() > 1)
            for (Transition_node* l : leaving) covers.push_back(Condition_cover(l->condition, visitor));
        else
            covers.assign(leaving.size(), nullptr);
        for (size_t i = 0; i < leaving.size(); ++i) {
            Expr_node* later = nullptr;
            for (size_t j = i + 1; j < leaving.size(); ++j) {
                bool meets = true;  // without covers, assume they may
                if (covers[i] && covers[j]) {
                    Sum_of_cubes* meeting = covers[i]->cubes_meeting(covers[j]);
                    meets = !meeting->is_zero();
                    meeting->release();
                }
                if (meets) later = Or(later, Copy(leaving[j]->condition));
            }
            Expr_node* own = Copy(leaving[i]->condition);
            taken_[leaving[i]] = later ? new Binary_expr(Op_and, own, new Unary_expr(Op_not, later)) : own;
        }
        for (Sum_of_cubes* c : covers)
            if (c) c->release();
    }
}

Taken_conditions::~Taken_conditions() {
    for (auto& entry : taken_) entry.second->release();
}

const Expr_node* Taken_conditions::of(Transition_node* t) const {
    auto found = taken_.find(t);
    return found != taken_.end() ? found->second : t->condition;
}

void Build_start_equations(Aong* graph, const Taken_conditions& taken, int warn) {
    for (State_node* s : States_of(graph)) {
        Set_equation(s->start_equation, nullptr);
        Expr_node* start = nullptr;
        int cursor = 0;
        Transition_node* t = nullptr;
        for (State_node* from = graph->first_predecessor(s, cursor, t); from;
             from = graph->next_predecessor(cursor, t)) {
            if (from == s) continue;
            Expr_node* source = t->value ? Bit(1)
                                         : new Binary_expr(Op_equal, new Var_expr(Variable_of(from), nullptr),
                                                           new Var_expr(from->state_value, nullptr));
            start = Or(start, new Binary_expr(Op_and, source, Copy(taken.of(t))));
        }
        s->start_equation = start;
        if (!start && warn)
            Tree_node::warning(graph, State_W507, STATE_W507_TEXT, Name_of(s->state_value), Name_of(Variable_of(s)));
    }
}

void Build_exit_equations(Aong* graph, const Taken_conditions& taken, int warn) {
    for (State_node* s : States_of(graph)) {
        Set_equation(s->exit_equation, nullptr);
        Expr_node* exit = nullptr;
        int cursor = 0;
        Transition_node* t = nullptr;
        for (State_node* to = graph->first_successor(s, cursor, t); to; to = graph->next_successor(cursor, t)) {
            if (to == s) continue;
            exit = Or(exit, Copy(taken.of(t)));
        }
        s->exit_equation = exit;
        if (!exit && warn)
            Tree_node::warning(graph, State_W508, STATE_W508_TEXT, Name_of(s->state_value), Name_of(Variable_of(s)));
    }
}

// Whether the state leaves for another state under some part of the cover
// (a transition whose condition has no cover counts as leaving).
bool Leaves_under(Aong* graph, State_node* state, const Sum_of_cubes* cover, const Taken_conditions& taken,
                  To_RTL* visitor) {
    int cursor = 0;
    Transition_node* t = nullptr;
    for (State_node* to = graph->first_successor(state, cursor, t); to; to = graph->next_successor(cursor, t)) {
        if (to == state) continue;
        Sum_of_cubes* exit = Condition_cover(taken.of(t), visitor);
        if (!exit) return true;
        Sum_of_cubes* meeting = exit->cubes_meeting(cover);
        bool meets = !meeting->is_zero();
        meeting->release();
        exit->release();
        if (meets) return true;
    }
    return false;
}

// Transitions that enter a state from every other state under one
// condition act as a reset: their source-state test is dropped.
void Check_reset_state(Aong* graph, State_node* state, const Taken_conditions& taken, To_RTL* visitor) {
    Show_progress("Looking for reset at state '%s'.", Name_of(state->state_value));
    Variable_symbol* variable = Variable_of(state);
    int left = 0, right = 0;
    int n = variable && variable->type && variable->type->range(left, right, 1) == 1 ? right - left + 1 : 1;
    if (graph->in_degree(state) < n - 1) return;
    std::vector<Trans_count> groups;
    int cursor = 0;
    Transition_node* t = nullptr;
    for (State_node* from = graph->first_predecessor(state, cursor, t); from;
         from = graph->next_predecessor(cursor, t)) {
        if (from == state || t->value) continue;
        Sum_of_cubes* cover = Condition_cover(taken.of(t), visitor);
        if (!cover) continue;
        Trans_count* group = nullptr;
        for (Trans_count& g : groups)
            if (g.condition->equals(cover)) group = &g;
        if (group) {
            cover->release();
        } else {
            groups.push_back(Trans_count());
            group = &groups.back();
            group->condition = cover;
        }
        ++group->count;
        group->transitions.push_back(t);
        group->sources.insert(from);
    }
    // The other states of the machine.
    std::set<State_node*> others;
    for (State_node* s : States_of(graph))
        if (s != state && Variable_of(s) == variable) others.insert(s);
    // Our choice of the groups that qualify: without a source-state test the
    // start equation holds in every state, so the group must come from
    // every other state, and in the state itself the machine must stay
    // under the condition (a transition count, as found, also counts two
    // transitions of one state and would make the machine leave a state
    // that has none under the condition for two states at once).
    for (Trans_count& g : groups) {
        if (!others.empty() && g.sources == others && !Leaves_under(graph, state, g.condition, taken, visitor))
            for (Transition_node* member : g.transitions) member->value = 1;
        g.condition->release();
    }
}

State_node* Fewest_successors_state(Aong* graph) {
    State_node* best = nullptr;
    int best_count = 32767;
    for (State_node* s : States_of(graph)) {
        if (best_count <= 2) break;
        int count = 0, cursor = 0;
        Transition_node* t = nullptr;
        for (State_node* to = graph->first_successor(s, cursor, t); to; to = graph->next_successor(cursor, t)) ++count;
        if (count < best_count) {
            best = s;
            best_count = count;
        }
    }
    return best;
}

void Detect_reset_transitions(Aong* graph, const Taken_conditions& taken, To_RTL* visitor) {
    State_node* candidate = Fewest_successors_state(graph);
    if (!candidate) return;
    Check_reset_state(graph, candidate, taken, visitor);
    int cursor = 0;
    Transition_node* t = nullptr;
    for (State_node* to = graph->first_successor(candidate, cursor, t); to; to = graph->next_successor(cursor, t))
        if (to != candidate) Check_reset_state(graph, to, taken, visitor);
}

void Encode_zero_states(Aong* graph, To_RTL* visitor) {
    std::vector<State_node*> states = States_of(graph);
    for (State_node* s : states) {
        Variable_symbol* variable = Variable_of(s);
        if (!variable || !variable->is_one_hot_zero_state() || !State_node::is_bottom_state(variable, s->state_value))
            continue;
        Variable_symbol* decode = visitor->map_enum_literal(variable, s->state_value, s, graph);
        Expr_node* others = nullptr;
        for (State_node* o : states)
            if (o != s && Variable_of(o) == variable)
                others = Or(others, new Binary_expr(Op_equal, new Var_expr(variable, nullptr),
                                                    new Var_expr(o->state_value, nullptr)));
        if (decode) decode->set_value(new Unary_expr(Op_not, others ? others : Bit(0)), nullptr, 0);
        Set_equation(s->start_equation, nullptr);
        Set_equation(s->exit_equation, nullptr);
    }
}

void Translate_equations(Aong* graph, To_pld* visitor) {
    for (State_node* s : States_of(graph))
        for (Expr_node** slot : {&s->start_equation, &s->exit_equation}) {
            if (!*slot) continue;
            Bool_expr converted(visitor, *slot, 0);
            Expr_node* result = converted.result;
            if (result) result->acquire();
            Set_equation(*slot, result);
        }
    for (Aong_node* n = graph->first_node(); n; n = graph->next_node(n)) {
        Transition_node* t = n->as_transition();
        if (!t || !t->synthesis_expression) continue;
        Bool_expr converted(visitor, t->synthesis_expression, 0);
        Expr_node* result = converted.result;
        if (result) result->acquire();
        Set_equation(t->synthesis_expression, result);
    }
}

// ---- next-state logic ----

namespace {

// start OR (in-state AND NOT exit), with '0' for a missing equation.
Expr_node* Stay_or_enter(State_node* s, Expr_node* in_state) {
    Expr_node* start = s->start_equation ? Own_copy(s->start_equation) : Bit(0);
    Expr_node* exit = s->exit_equation ? Own_copy(s->exit_equation) : Bit(0);
    return new Binary_expr(Op_or, start, new Binary_expr(Op_and, in_state, new Unary_expr(Op_not, exit)));
}

// The value is evaluated first unless it is already.
void Assign(To_RTL* visitor, Variable_symbol* target, Expr_node* value, bool evaluated = false) {
    Expr_node* simplified = evaluated ? value : value->evaluate(nullptr, 0);
    if (simplified != value) value->release();
    Simple_assignment_vhsyn* statement = new Simple_assignment_vhsyn(new Var_expr(target, nullptr), simplified);
    // The answer is the statement's own value (borrowed): the statement
    // gives it back.
    visitor->visit_simple_assignment(statement, target);
    statement->release();
}

// A node evaluated, with the reference taken over.
Expr_node* Evaluated(Expr_node* e) {
    Expr_node* r = e->evaluate(nullptr, 0);
    if (r != e) e->release();
    return r;
}

// A node whose operands are evaluated already, folded: evaluated whole, an
// element of a term (the state's equation AND a bit of its code) walked the
// equation again at each bit.
Expr_node* Folded(Expr_node* e) {
    Binary_expr* b = Cast_to<Binary_expr>(e);
    if (!b) return Evaluated(e);
    Expr_node* r = b->fold_evaluated(nullptr, 0);
    if (r != e) e->release();
    return r;
}

// The OR of the states' terms (in-state AND code), each a vector, evaluated
// as the chain of their ORs evaluates: position by position the OR of the
// positions before with the term's, folded. The chain evaluated whole
// evaluates each position's OR again over every term before it, which grew
// with the square of the states; here each position takes one fold per term.
Expr_node* Or_of_terms(const std::vector<Expr_node*>& terms) {
    if (terms.size() < 3) return Evaluated(terms.size() == 1 ? terms[0] : new Binary_expr(Op_or, terms[0], terms[1]));
    Expr_node* sum = Evaluated(new Binary_expr(Op_or, terms[0], terms[1]));
    for (size_t i = 2; i < terms.size(); ++i) {
        Expr_node* term = Evaluated(terms[i]);
        Aggregate_expr* left = Cast_to<Aggregate_expr>(sum);
        Aggregate_expr* right = Cast_to<Aggregate_expr>(term);
        std::vector<Expr_node*> l, r;
        Aggregate_iterator li(left), ri(right);
        while (Expr_node* v = left ? li.next_positional() : nullptr) l.push_back(v);
        while (Expr_node* v = right ? ri.next_positional() : nullptr) r.push_back(v);
        Binary_expr* node = new Binary_expr(Op_or, sum, term);
        if (!left || !right || l.size() != r.size()) {
            // Not two vectors of one width: the general evaluation says why.
            sum = Evaluated(node);
            continue;
        }
        Vsymbol* type = node->typecheck(nullptr, 0, nullptr);
        Aggregate_expr* result = new Aggregate_expr(node, left->symbol ? left->symbol : right->symbol);
        result->type = type;
        for (size_t k = 0; k < l.size(); ++k) {
            l[k]->acquire();
            r[k]->acquire();
            Binary_expr* e = new Binary_expr(Op_or, l[k], Folded(r[k]), type);
            Expr_node* v = e->fold_evaluated(nullptr, 0);
            if (v != e) e->release();
            result->add_element(v, nullptr);
        }
        node->release();
        sum = result;
    }
    return sum;
}

}  // namespace

void To_RTL::encode_binary_next_state(State_var_info* info, Aong* graph) {
    std::vector<Expr_node*> terms;
    for (State_node* s : States_of(graph)) {
        if (s->state_variable != info->state_variable) continue;
        Expr_node* test = info->state_test(s->state_value);
        Literal_expr* code = info->state_code(s->state_value);
        if (!test || !code) {
            if (test) test->release();
            continue;
        }
        code->acquire();
        terms.push_back(new Binary_expr(Op_and, Evaluated(Stay_or_enter(s, test)), code));
    }
    if (terms.empty()) return;
    Variable_symbol* target = info->next_vector ? info->next_vector : info->state_vector;
    if (target) {
        // Each state's term is read at every bit of its code: flattened once.
        Shared_flattening shared;
        Assign(this, target, Or_of_terms(terms), true);
    } else
        for (Expr_node* term : terms) term->release();
}

void To_RTL::encode_one_hot_next_state(State_var_info* info, Aong* graph) {
    for (State_node* s : States_of(graph)) {
        if (s->state_variable != info->state_variable) continue;
        int index = info->state_index(s->state_value);
        if (index < 0) continue;
        Variable_symbol* decode = map_enum_literal(s->state_variable, s->state_value, s, graph);
        Variable_symbol* target = info->next_vector ? info->next_vector->element(index) : decode;
        if (!target || !decode) continue;
        Assign(this, target, Stay_or_enter(s, new Var_expr(decode, nullptr)));
    }
}

// ---- outputs ----

namespace {

// The value of the last assignment of `object` in a node's outputs (a new
// reference), or null.
Expr_node* Last_value(const Aong_node* node, Variable_symbol* object) {
    const Simple_assignment_statement* last = nullptr;
    Tree_node_iterator it(node->outputs);
    while (Tree_node* n = it.next()) {
        Simple_assignment_statement* a = Cast_to<Simple_assignment_statement>(n);
        if (a && a->value && a->target && a->target->target_variable(0, nullptr) == object) last = a;
    }
    return last ? Own_copy(last->value) : nullptr;
}

// The value of `object` at the end of a state (new reference), or null when
// neither the state nor its transitions assign it: the state's last
// assignment, then each leaving transition's under its condition, a later
// one winning, as in the CASE the machine prints as; `entry` stands for the
// value before.
Expr_node* Value_in_state(Aong* graph, State_node* state, Variable_symbol* object, const Expr_node* entry) {
    Expr_node* value = Last_value(state, object);
    int cursor = 0;
    Transition_node* t = nullptr;
    for (State_node* to = graph->first_successor(state, cursor, t); to; to = graph->next_successor(cursor, t)) {
        Expr_node* on_transition = Last_value(t, object);
        if (!on_transition) continue;
        Expr_node* before = value ? value : Own_copy(entry);
        value = new Binary_expr(Op_or, new Binary_expr(Op_and, Copy(t->condition), on_transition),
                                new Binary_expr(Op_and, new Unary_expr(Op_not, Copy(t->condition)), before));
    }
    return value;
}

}  // namespace

// The assignments that the states and transitions hold: one assignment per
// object, the OR over the states that assign it of (decode AND its value
// at the end of the state), the object keeping its value in the other
// states (no such term when every state of the type assigns it).  The
// assignment goes the ordinary way, in the machine's context: under a clock
// the object becomes a register.
void To_RTL::translate_state_outputs(Aong* graph) {
    std::vector<Simple_assignment_statement*> firsts;  // the first assignment of each object
    for (Aong_node* n = graph->first_node(); n; n = graph->next_node(n)) {
        Tree_node_iterator it(n->outputs);
        while (Tree_node* node = it.next()) {
            Simple_assignment_statement* a = Cast_to<Simple_assignment_statement>(node);
            Variable_symbol* object = a && a->value && a->target ? a->target->target_variable(0, nullptr) : nullptr;
            if (!object) continue;
            bool seen = false;
            for (Simple_assignment_statement* f : firsts)
                seen = seen || f->target->target_variable(0, nullptr) == object;
            if (!seen) firsts.push_back(a);
        }
    }
    for (Simple_assignment_statement* first : firsts) {
        Variable_symbol* object = first->target->target_variable(0, nullptr);
        Expr_node* entry = Own_copy(first->target);
        Expr_node* value = nullptr;
        Expr_node* rest = nullptr;
        int assigning = 0, states = -1;
        for (State_node* s : States_of(graph)) {
            Expr_node* at_end = Value_in_state(graph, s, object, entry);
            if (!at_end) continue;
            Variable_symbol* variable = Variable_of(s);
            Variable_symbol* decode = variable ? map_enum_literal(variable, s->state_value, s, graph) : nullptr;
            if (!decode) {
                at_end->release();
                continue;
            }
            int left = 0, right = 0;
            if (states < 0)
                states = variable->type && variable->type->range(left, right, 1) == 1 ? right - left + 1 : 0;
            ++assigning;
            value = Or(value, new Binary_expr(Op_and, new Var_expr(decode, first), at_end));
            Expr_node* outside = new Unary_expr(Op_not, new Var_expr(decode, first));
            rest = rest ? new Binary_expr(Op_and, rest, outside) : outside;
        }
        if (!value) {
            entry->release();
            continue;
        }
        if (assigning == states) {
            rest->release();
            entry->release();
        } else {
            value = new Binary_expr(Op_or, value, new Binary_expr(Op_and, rest, entry));
        }
        value->set_position(first);
        Simple_assignment_vhsyn* statement = new Simple_assignment_vhsyn(Own_copy(first->target), value);
        statement->set_position(first);
        statement->accept(this);
        statement->release();
    }
}

void To_RTL::find_decode_names(Aong* graph) {
    decode_names.clear();
    Arch* arch = current_arch ? current_arch : source_arch;
    decode_region = arch ? Cast_to<Parent_type>(arch->symbol) : nullptr;
    if (!decode_region) return;
    for (State_node* s : States_of(graph))
        if (Variable_symbol* variable = Variable_of(s))
            decode_names.emplace(std::string(variable->name() ? variable->name() : "") + "_" +
                                     (s->state_value && s->state_value->name() ? s->state_value->name() : ""),
                                 nullptr);
    Sym_entry* close = decode_region->close_mark;
    for (Sym_entry* e = decode_region->open_mark ? decode_region->open_mark->next : nullptr; e && e != close;
         e = e->next) {
        const char* n = e->name();
        if (!n) continue;
        auto wanted = decode_names.find(n);
        if (wanted != decode_names.end() && !wanted->second) wanted->second = e;
    }
}

int To_RTL::translate_state_graph(Aong* graph) {
    if (!graph) return 1;
    // A graph without transitions gives no next state, but the outputs its
    // states assign are values under the state decodes all the same (the
    // output process of a machine written in three).  Dropped whole, they
    // left their objects undriven.
    if (graph->has_no_transitions()) {
        for (State_node* s : States_of(graph)) s->synthesis_work = nullptr;
        translate_state_outputs(graph);
        return 1;
    }
    current_graph = graph;
    graph_states.clear();
    for (State_node* s : States_of(graph)) graph_states[s->state_value].push_back(s);
    find_decode_names(graph);
    for (State_node* s : States_of(graph)) {
        s->synthesis_work = nullptr;
        if (Variable_symbol* variable = Variable_of(s)) map_enum_literal(variable, s->state_value, s, graph);
    }
    {
        Taken_conditions taken(graph, this);
        Detect_reset_transitions(graph, taken, this);
        Build_start_equations(graph, taken, 1);
        Build_exit_equations(graph, taken, 1);
    }
    Encode_zero_states(graph, this);
    Translate_equations(graph, this);
    current_graph = nullptr;
    graph_states.clear();
    decode_region = nullptr;
    decode_names.clear();
    if (Error_count) return 0;
    int examined = 0;
    for (unsigned i = 0; i < state_machines->count(); ++i) {
        State_var_info* info = static_cast<State_var_info*>((*state_machines)[i]);
        ++examined;
        if (!info || info->graph != graph || info->done) continue;
        if (info->encoding == Encoding_one_hot_zero || info->encoding == Encoding_one_hot_one)
            encode_one_hot_next_state(info, graph);
        else
            encode_binary_next_state(info, graph);
        info->done = 1;
    }
    translate_state_outputs(graph);
    return examined;
}

void To_RTL::visit_aong(Aong* graph) { translate_state_graph(graph); }
