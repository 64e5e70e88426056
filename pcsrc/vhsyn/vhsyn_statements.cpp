#include "pcsrc/vhsyn/vhsyn_statements.h"

#include "design/composite_variables.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/expr_messages.h"
#include "design/expr_node.h"
#include "design/state_graph.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/store_registration.h"
#include "pcsrc/vhsyn/to_pld.h"

Text_msg Vhsyn_E427("E427", VHSYN_E427_TEXT);
Text_msg Vhsyn_E481("E481", VHSYN_E481_TEXT);

Metaclass Block_vhsyn::class_record;
Metaclass Process_clause_vhsyn::class_record;
Metaclass Process_vhsyn::class_record;
Metaclass Port_map_vhsyn::class_record;
Metaclass Simple_assignment_vhsyn::class_record;
Metaclass Aong_vhsyn::class_record;
Metaclass Wait_vhsyn::class_record;
Metaclass Assert_vhsyn::class_record;

namespace {

// The design file's expressions are refused past the limit as they are
// read; those that synthesis builds are measured here.
bool Too_deep(const Expr_node* e) { return Expression_depth(e, Max_expression_depth) > Max_expression_depth; }

// Whether an expression of the statement, or of a statement it holds (the
// branches of a clocked clause, the outputs of a state machine), nests past
// the limit.
bool Nests_too_deep(const Tree_node* node) {
    if (const Simple_assignment_statement* s = Cast_to<Simple_assignment_statement>(node))
        return Too_deep(s->target) || Too_deep(s->value) || Too_deep(s->enable) || Too_deep(s->dont_care);
    if (const Process_clause* clause = Cast_to<Process_clause>(node)) {
        if (Too_deep(clause->clock)) return true;
        Expr_node* condition = nullptr;
        Tree_node_list* statements = nullptr;
        for (int i = 0; clause->get_branch(i, condition, statements); ++i) {
            if (Too_deep(condition)) return true;
            Tree_node_iterator it(statements);
            while (Tree_node* inner = it.next())
                if (Nests_too_deep(inner)) return true;
        }
        return false;
    }
    if (const Wait_statement* w = Cast_to<Wait_statement>(node)) return Too_deep(w->until) || Too_deep(w->for_time);
    if (const Block_statement* b = Cast_to<Block_statement>(node)) return Too_deep(b->condition);
    if (const Aong* graph = Cast_to<Aong>(node)) {
        for (Aong_node* n = graph->first_node(); n; n = graph->next_node(n)) {
            if (Transition_node* t = Cast_to<Transition_node>(n))
                if (Too_deep(t->condition)) return true;
            Tree_node_iterator it(n->outputs);
            while (Tree_node* inner = it.next())
                if (Nests_too_deep(inner)) return true;
        }
        return false;
    }
    if (const Port_map* instance = Cast_to<Port_map>(node)) {
        Variable_symbol* formal = nullptr;
        Expr_node* actual = nullptr;
        for (int i = 0; instance->get_port_assoc(i, &formal, &actual), formal; ++i)
            if (Too_deep(actual)) return true;
        for (int i = 0; instance->get_generic_assoc(i, &formal, &actual), formal; ++i)
            if (Too_deep(actual)) return true;
    }
    return false;
}

// A statement refused for its nesting is said and left out.
bool Refused_nesting(const Statement* statement) {
    if (!Nests_too_deep(statement)) return false;
    Tree_node::error(statement, Expr_E484, EXPR_E484_TEXT, Max_expression_depth);
    return true;
}

}  // namespace

void Block_vhsyn::accept(To_pld* visitor) {
    if (!Refused_nesting(this)) visitor->visit_block(this);
}
void Process_clause_vhsyn::accept(To_pld* visitor) {
    if (!Refused_nesting(this)) visitor->visit_process_clause(this);
}
void Process_vhsyn::accept(To_pld* visitor) { visitor->visit_process(this); }
void Port_map_vhsyn::accept(To_pld* visitor) {
    if (!Refused_nesting(this)) visitor->visit_port_map(this);
}
void Aong_vhsyn::accept(To_pld* visitor) {
    if (!Refused_nesting(this)) visitor->visit_aong(this);
}
void Wait_vhsyn::accept(To_pld* visitor) {
    if (!Refused_nesting(this)) visitor->visit_wait(this);
}
void Assert_vhsyn::accept(To_pld* visitor) { visitor->visit_assert(this); }

namespace {

// The enumerated fields of a record assigned whole get their codes before
// its value is converted, as an enumerated object assigned alone does: a
// field that nothing reads has none yet, and its literal would stay a name
// without a logic form.
void Encode_states(To_pld* visitor, Variable_symbol* object) {
    if (Composite_variable* composite = Cast_to<Composite_variable>(object)) {
        for (int i = 0; i < composite->element_count(); ++i)
            if (Variable_symbol* element = composite->element(i)) Encode_states(visitor, element);
    } else if (object->flags & Var_state_candidate) {
        visitor->state_variable(object);
    }
}

}  // namespace

void Simple_assignment_vhsyn::accept(To_pld* visitor) {
    if (Refused_nesting(this)) return;
    Variable_symbol* object = target ? target->target_variable(0, nullptr) : nullptr;
    if (!object) {
        error(target ? static_cast<const Tree_node*>(target) : this, Vhsyn_E427, VHSYN_E427_TEXT);
        return;
    }
    // Boolean translation reads a variable as its current value, which
    // only the design file's own evaluation gives it, else as its initial
    // value: the value an assignment here gives it reaches no read (in
    // this process or another), and its equation would make the variable
    // a signal that nothing reads. Refused rather than read wrong.
    // The message names the target as written: an element's own name
    // carries its index's position (c(0)), not the index (c(false)).
    if (object->kind == Kind_variable) {
        char text[200];
        target->to_text(text, sizeof text);
        error(this, Vhsyn_E481, VHSYN_E481_TEXT, text);
        return;
    }
    if (Variable_symbol* end = object->final_mapped_to()) object = end;
    if (!Opt_sim && Cast_to<Record_variable>(object)) Encode_states(visitor, object);
    if (!Opt_sim) {
        Vsymbol* base = object->base_type();
        if (base && base->code == Code_integer && visitor->symbols) {
            if (Variable_symbol* bits = visitor->symbols->integer_bit_vector(object)) object = bits;
        } else if (object->flags & Var_state_candidate) {
            object = visitor->state_variable(object);
        }
    }
    visitor->visit_simple_assignment(this, object);
}

namespace {

Poly_translate* Translation = nullptr;

template <class Sub, class Base>
void Enroll_substitute(const char* name) {
    Enroll_class<Sub>(name);
    Enroll_parent<Sub, Base>();
    Add_poly_translation(Translation, &Base::class_record, &Sub::class_record);
}

}  // namespace

void Register_vhsyn_statements() {
    if (Translation) return;
    Register_design_classes();
    Enroll_substitute<Block_vhsyn, Block_statement>("Block_vhsyn");
    Enroll_substitute<Process_clause_vhsyn, Process_clause>("Process_clause_vhsyn");
    Enroll_substitute<Process_vhsyn, Process_statement>("Process_vhsyn");
    Enroll_substitute<Port_map_vhsyn, Port_map>("Port_map_vhsyn");
    Enroll_substitute<Simple_assignment_vhsyn, Simple_assignment_statement>("Simple_assignment_vhsyn");
    Enroll_substitute<Aong_vhsyn, Aong>("Aong_vhsyn");
    Enroll_substitute<Wait_vhsyn, Wait_statement>("Wait_vhsyn");
    Enroll_substitute<Assert_vhsyn, Assert_statement>("Assert_vhsyn");
    Set_library_translation(Translation);
}

Poly_translate* Vhsyn_translation() { return Translation; }
