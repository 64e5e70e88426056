// State graph translation checked by simulation: for every state of a
// machine made by mkvif and every value of its inputs, the next-state
// logic handed to the assignment path, evaluated with the state's code on
// the state vector, must give the code of the state that the graph's
// transitions lead to (staying where no transition is taken).  Every
// encoding is tried on the same graphs.  Then the warnings of states never
// entered or left, a graph without transitions and a machine with its own
// next-state variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/aong.h"
#include "design/arch.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/state_graph.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tests/staged_installation.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/tests/recipe_design.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/test_support.h"

namespace {

// Keeps the next-state assignments instead of synthesizing them.
class Watching_synthesizer : public To_RTL {
public:
    using To_RTL::To_RTL;
    ~Watching_synthesizer() override {
        for (auto& a : assigned) a.second->release();
    }
    Expr_node* visit_simple_assignment(Simple_assignment_statement* s, Variable_symbol* target) override {
        s->value->acquire();
        assigned.push_back({target, s->value});
        return nullptr;
    }
    std::vector<std::pair<Variable_symbol*, Expr_node*>> assigned;
};

// The machine of the recipe below, with the encoding put in place of ENC.
// The first machine's states have transitions that hold at once (the
// first of them in the recipe wins, as the printed IF statements say), an
// unconditional one among them and a self-loop before it.
const char* const Recipe = R"(design fsm
type phase is (idle, run, hold, stop, done)
type pair is (p0, p1)
attribute state_encoding of phase : type is ENC
entity fsm
port go, halt, clk : in bit
port y : out bit
end fsm
architecture rtl of fsm
signal st, nx, su : phase
signal sp : pair
signal z, w : bit
begin
process m1 (clk)
machine st
state idle
goto run when go = '1'
state run
goto hold when halt = '1'
goto stop when go = '0'
state hold
goto hold when halt = '1'
goto run when go = '1'
goto idle
state stop
goto done when go = '1'
goto idle when halt = '1'
state done
goto idle
end machine
end process
process m2 (clk)
machine st next nx
state idle
goto run when go = '1'
state run
goto idle when go = '0'
state hold
state stop
state done
end machine
end process
process m3 (clk)
machine sp
state p0
state p1
end machine
end process
process m4 (clk)
machine su
state idle
y <= '0'
goto run when go = '1'
y <= halt
state run
goto idle when go = '0'
z <= '1'
goto hold when go = '1' and halt = '1'
z <= '0'
y <= '1'
end machine
end process
process m5 (clk)
machine su next nx
state idle
w <= go
state run
w <= '1'
end machine
end process
end rtl
)";

struct Graph_fixture : testing::Test {
    Temp_dir dir{"state_graphs"};
    Design_unit* unit = nullptr;
    Tree_node_list* bodies = nullptr;
    Watching_synthesizer* synth = nullptr;

    void SetUp() override {
        Use_staged_installation();
        Register_vhsyn_statements();
        Register_synthesizer_classes();
        Register_state_encoding_classes();
        Error_count = 0;
        Warning_count = 0;
        Opt_level = 2;
        Report_file.open(dir.file("fsm.rpt"));
    }
    void TearDown() override {
        delete synth;
        if (Report_file.is_open()) Report_file.close();
        Leave_staged_installation();
        Error_count = 0;
        Warning_count = 0;
    }

    void load(int encoding) {
        std::string recipe = Recipe;
        recipe.replace(recipe.find("ENC"), 3, std::to_string(encoding));
        std::string vif = Make_recipe_vif(dir, "fsm", recipe);
        delete synth;
        synth = nullptr;
        Reset_primitive_components();
        Reset_flattening_state();
        Reset_bool_expr_state();
        unit = Read_vhsyn_design(vif, &bodies);
        ASSERT_NE(unit, nullptr);
        Arch* arch = First_arch(unit);
        synth = new Watching_synthesizer(unit, arch, 17, 0);
        synth->new_rtl_process();
        synth->current_arch = arch;
    }
    // The state machine of the n-th process.
    Aong* machine(int n) {
        Arch_subprog_body* body = Cast_to<Arch_subprog_body>(bodies->nth(0));
        Process_statement* p = Cast_to<Process_statement>(body->body->nth(n));
        return p ? Cast_to<Aong>(p->body.nth(0)) : nullptr;
    }
    Variable_symbol* object(const char* name) {
        Vsymbol* s = unit->symbols->find_of_kind(name, Kind_signal);
        if (!s) s = unit->symbols->find_of_kind(name, Kind_port);
        return Cast_to<Variable_symbol>(s);
    }
    State_var_info* record(Variable_symbol* v) {
        for (unsigned i = 0; i < synth->state_machines->count(); ++i) {
            State_var_info* info = static_cast<State_var_info*>((*synth->state_machines)[i]);
            if (info->state_variable == v) return info;
        }
        return nullptr;
    }
};

// Evaluation of the emitted logic in one state under one input.
struct Simulation {
    const State_var_info* info;
    Variable_symbol* literal;               // the current state
    std::map<std::string, int> inputs;      // by name
    std::map<Variable_symbol*, int> state;  // the state vector's elements
    std::string failure;
    int depth = 0;

    std::vector<int> eval(const Expr_node* e) {
        if (!e) return fail("null");
        if (++depth > 200) return fail("too deep");
        std::vector<int> r = eval_node(e);
        --depth;
        return r;
    }
    std::vector<int> fail(const std::string& why) {
        if (failure.empty()) failure = why;
        return {0};
    }
    int bit(const Expr_node* e) {
        std::vector<int> v = eval(e);
        return v.empty() ? 0 : v[0];
    }
    std::vector<int> variable(Variable_symbol* v) {
        auto in = inputs.find(v->name());
        if (in != inputs.end()) return {in->second};
        auto element = state.find(v);
        if (element != state.end()) return {element->second};
        if (v == info->state_vector) {
            std::vector<int> out;
            for (int k = 0; k < info->width; ++k) out.push_back(state[info->state_vector->element(k)]);
            return out;
        }
        if (v->value) return eval(v->value);
        return fail(std::string("no value for ") + v->name());
    }
    std::vector<int> eval_node(const Expr_node* e) {
        if (const Bool_expr* b = Cast_to<Bool_expr>(e)) return eval(b->result);
        // A folded vector: its positional elements, element 0 first.
        if (const Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) {
            std::vector<int> out;
            for (int k = 0; k < a->element_count(); ++k) out.push_back(bit(a->element(k)));
            return out;
        }
        if (const Literal_expr* l = Cast_to<Literal_expr>(e)) {
            std::vector<int> out;
            for (char c : State_var_info::code_digits(l)) out.push_back(c == '1');
            return out;
        }
        if (const Binary_expr* b = Cast_to<Binary_expr>(e)) {
            if (b->op == Op_equal) {
                // The state variable against a literal, or a bit against a bit.
                Variable_symbol* l = const_cast<Expr_node*>(b->left())->named_variable();
                Variable_symbol* r = const_cast<Expr_node*>(b->right)->named_variable();
                if (l == info->state_variable && r && r->kind == Kind_enum_literal) return {r == literal};
                return {eval(b->left()) == eval(b->right)};
            }
            std::vector<int> x = eval(b->left()), y = eval(b->right);
            if (x.size() == 1 && y.size() > 1) x.assign(y.size(), x[0]);
            if (y.size() == 1 && x.size() > 1) y.assign(x.size(), y[0]);
            if (x.size() != y.size()) return fail("operand widths differ");
            for (size_t k = 0; k < x.size(); ++k) {
                if (b->op == Op_and)
                    x[k] &= y[k];
                else if (b->op == Op_or)
                    x[k] |= y[k];
                else if (b->op == Op_xor)
                    x[k] ^= y[k];
                else
                    return fail("operator " + std::to_string(b->op));
            }
            return x;
        }
        if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
            if (u->op != Op_not) return fail("unary operator");
            std::vector<int> x = eval(u->operand);
            for (int& v : x) v = !v;
            return x;
        }
        int b = e->bit_value();
        if (b == 0 || b == 1) return {b};
        if (const Array_elem_expr* a = Cast_to<Array_elem_expr>(e)) {
            Variable_symbol* element = const_cast<Array_elem_expr*>(a)->named_variable();
            if (element) return variable(element);
        }
        if (Variable_symbol* v = const_cast<Expr_node*>(e)->named_variable()) return variable(v);
        std::ostringstream os;
        e->print_vhdl(os, 0);
        return fail("cannot evaluate " + os.str());
    }
};

// The literal of the code on the vector, or null.
Variable_symbol* Literal_of_code(const State_var_info* info, const std::vector<int>& code) {
    Field_list* type = static_cast<Field_list*>(info->state_variable->type);
    for (int i = 0; i < type->member_count(); ++i) {
        std::string digits = State_var_info::code_digits(static_cast<Literal_expr*>((*info->codes)[i]));
        std::vector<int> v;
        for (char c : digits) v.push_back(c == '1');
        if (v == code) return type->member(i);
    }
    return nullptr;
}

TEST_F(Graph_fixture, NextStateLogicFollowsTheGraphInEveryEncoding) {
    for (int encoding : {0, 1, 2, 3}) {
        SCOPED_TRACE("encoding " + std::to_string(encoding));
        load(encoding);
        Aong* graph = machine(0);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(synth->translate_state_graph(graph), 1);
        EXPECT_EQ(Error_count, 0);
        Variable_symbol* st = object("st");
        State_var_info* info = record(st);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->done, 1);
        EXPECT_EQ(info->graph, graph);
        // One assignment to the vector, or one per state bit.
        int expected_count = encoding == 1 ? 4 : encoding == 2 ? 5 : 1;
        ASSERT_EQ(static_cast<int>(synth->assigned.size()), expected_count);

        Field_list* type = static_cast<Field_list*>(st->type);
        for (int s = 0; s < type->member_count(); ++s) {
            Variable_symbol* current = type->member(s);
            // The transitions out of the state.
            State_node* node = graph->find_state(st, current, nullptr);
            ASSERT_NE(node, nullptr);
            for (int m = 0; m < 4; ++m) {
                Simulation sim{info, current, {{"go", m & 1}, {"halt", (m >> 1) & 1}}, {}, ""};
                std::string digits = State_var_info::code_digits(info->state_code(current));
                if (info->state_index(current) < 0) digits = std::string(info->width, '0');
                for (int k = 0; k < info->width; ++k) sim.state[info->state_vector->element(k)] = digits[k] == '1';
                Variable_symbol* expected = current;
                int cursor = 0;
                Transition_node* t = nullptr;
                for (State_node* to = graph->first_successor(node, cursor, t); to;
                     to = graph->next_successor(cursor, t))
                    if (sim.bit(t->condition)) expected = to->state_value;
                // Where two transitions hold, the recipe's first one.
                const std::map<std::string, const char*> first_wins = {
                    {"run 0 1", "hold"}, {"hold 1 1", "hold"}, {"hold 1 0", "run"}, {"stop 1 1", "done"}};
                auto pinned = first_wins.find(std::string(current->name()) + " " + std::to_string(m & 1) + " " +
                                              std::to_string(m >> 1));
                if (pinned != first_wins.end()) {
                    EXPECT_STREQ(expected->name(), pinned->second);
                }
                // The next code, from the vector assignment or the bits.
                std::vector<int> next(info->width, 0);
                for (auto& a : synth->assigned) {
                    std::vector<int> v = sim.eval(a.second);
                    if (a.first == info->state_vector) {
                        next = v;
                    } else {
                        for (int k = 0; k < info->width; ++k)
                            if (info->state_vector->element(k) == a.first) next[k] = v[0];
                    }
                }
                ASSERT_EQ(sim.failure, "");
                EXPECT_EQ(Literal_of_code(info, next), expected)
                    << "from " << current->name() << " with go=" << (m & 1) << " halt=" << (m >> 1);
            }
        }
    }
}

// The outputs held by states and transitions: one assignment per object,
// which in every state of the graph and under every input gives the
// state's value, then each taken transition's (a later one winning), and
// the old value where neither assigns the object (hold assigns nothing).
TEST_F(Graph_fixture, OutputsOfStatesAndTransitionsFollowTheGraphInEveryEncoding) {
    for (int encoding : {0, 1, 2, 3}) {
        SCOPED_TRACE("encoding " + std::to_string(encoding));
        load(encoding);
        Aong* graph = machine(3);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(synth->translate_state_graph(graph), 1);
        EXPECT_EQ(Error_count, 0);
        Variable_symbol* su = object("su");
        State_var_info* info = record(su);
        ASSERT_NE(info, nullptr);
        std::map<std::string, Expr_node*> outputs;
        for (auto& a : synth->assigned)
            if (a.first->name() && (std::string(a.first->name()) == "y" || std::string(a.first->name()) == "z"))
                outputs[a.first->name()] = a.second;
        ASSERT_EQ(outputs.size(), 2u);
        Field_list* type = static_cast<Field_list*>(su->type);
        for (int s = 0; s < type->member_count(); ++s) {
            Variable_symbol* current = type->member(s);
            std::string state = current->name();
            // States outside the graph are never reached (the zero state of
            // one-hot zero-state decodes as none of the graph's others).
            if (!graph->find_state(su, current, nullptr)) continue;
            for (int m = 0; m < 16; ++m) {
                int go = m & 1, halt = (m >> 1) & 1, old_y = (m >> 2) & 1, old_z = (m >> 3) & 1;
                Simulation sim{info, current, {{"go", go}, {"halt", halt}, {"y", old_y}, {"z", old_z}}, {}, ""};
                std::string digits = State_var_info::code_digits(info->state_code(current));
                if (info->state_index(current) < 0) digits = std::string(info->width, '0');
                for (int k = 0; k < info->width; ++k) sim.state[info->state_vector->element(k)] = digits[k] == '1';
                int y = old_y, z = old_z;
                if (state == "idle") y = go ? halt : 0;
                if (state == "run") {
                    if (!go) z = 1;
                    if (go && halt) z = 0, y = 1;
                }
                EXPECT_EQ(sim.bit(outputs["y"]), y) << state << " m=" << m;
                EXPECT_EQ(sim.bit(outputs["z"]), z) << state << " m=" << m;
                ASSERT_EQ(sim.failure, "");
            }
        }
    }
}

TEST_F(Graph_fixture, StatesNeverEnteredOrLeftAreWarnedAbout) {
    load(0);
    std::string before = Read_file(dir.file("fsm.rpt"));
    synth->translate_state_graph(machine(1));
    Report_file.flush();
    std::string text = Read_file(dir.file("fsm.rpt")).substr(before.size());
    // hold, stop and done are neither entered nor left.
    for (const char* s : {"hold", "stop", "done"}) {
        EXPECT_NE(text.find(std::string("(W507) The state '") + s + "' of 'st'"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("(W508) The state '") + s + "' of 'st'"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("(W507) The state 'run'"), std::string::npos);
    EXPECT_EQ(Warning_count, 6);
}

TEST_F(Graph_fixture, SeparateNextStateVariableReceivesTheNextStateVector) {
    load(0);
    synth->translate_state_graph(machine(1));
    State_var_info* info = record(object("st"));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->next_vector, nullptr);
    ASSERT_EQ(synth->assigned.size(), 1u);
    EXPECT_EQ(synth->assigned[0].first, info->next_vector);
    EXPECT_STREQ(info->next_vector->name(), "nxSBV");
}

// A graph without transitions gives no next state: one without outputs
// makes nothing; one whose states assign outputs gives them (under the
// state decodes) and nothing else.
TEST_F(Graph_fixture, AGraphWithoutTransitionsGivesItsOutputsAlone) {
    load(0);
    EXPECT_EQ(synth->translate_state_graph(machine(2)), 1);
    EXPECT_EQ(synth->state_machines->count(), 0u);
    EXPECT_TRUE(synth->assigned.empty());
    EXPECT_EQ(synth->translate_state_graph(machine(4)), 1);
    ASSERT_EQ(synth->assigned.size(), 1u);
    EXPECT_STREQ(synth->assigned[0].first->name(), "w");
    State_var_info* info = record(object("su"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->graph, nullptr);
    EXPECT_EQ(Warning_count, 0);
}

}  // namespace

// No leak check: the designs read and the records of state variables stay for
// the rest of the run, as they do in vhsyn; a fatal message ends a death-test
// child holding them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
