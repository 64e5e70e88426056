// The VHDL checks of statements: assignments, waits, assertions, returns,
// the statement lists of processes, blocks and compound statements, and
// the CASE rules.  Every statement of a list is checked even after one has
// failed, so that one run reports all it finds.
#include <cstring>

#include "design/aggregate_expr.h"
#include "design/compound_statements.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/statements.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/frame/text_msg.h"

// These texts are macros so that one wording serves both the Text_msg object and the error call
// that uses it; the %s places must match the arguments of that call in number and order.
#define STATEMENT_E604_TEXT "A value of type '%s' cannot be assigned to a target of type '%s'."
#define STATEMENT_E605_TEXT "The condition is not boolean."
#define STATEMENT_E606_TEXT "The WAIT FOR expression is not an integer."
#define STATEMENT_E610_TEXT "The SEVERITY expression is not of type severity_level."
#define STATEMENT_E611_TEXT "RETURN stands outside a subprogram."
#define STATEMENT_E612_TEXT "RETURN in a procedure cannot return a value."
#define STATEMENT_E613_TEXT "RETURN in a function needs a value."
#define STATEMENT_E614_TEXT "A value of type '%s' is returned where the function returns '%s'."
#define STATEMENT_E620_TEXT "null can be assigned only to a guarded signal or an object of an access type."

Text_msg Statement_E604("E604", STATEMENT_E604_TEXT);
Text_msg Statement_E605("E605", STATEMENT_E605_TEXT);
Text_msg Statement_E606("E606", STATEMENT_E606_TEXT);
Text_msg Statement_E610("E610", STATEMENT_E610_TEXT);
Text_msg Statement_E611("E611", STATEMENT_E611_TEXT);
Text_msg Statement_E612("E612", STATEMENT_E612_TEXT);
Text_msg Statement_E613("E613", STATEMENT_E613_TEXT);
Text_msg Statement_E614("E614", STATEMENT_E614_TEXT);
Text_msg Statement_E620("E620", STATEMENT_E620_TEXT);
Text_msg Compound_E607("E607", COMPOUND_E607_TEXT);
Text_msg Compound_E621("E621", COMPOUND_E621_TEXT);
Text_msg Compound_E622("E622", COMPOUND_E622_TEXT);

namespace {

// Keeps the %s arguments of the messages from being null: a missing type, or a type without a
// name, is shown as "?".
const char* Type_name(Vsymbol* type) { return type && type->name() ? type->name() : "?"; }

// A condition must be boolean (E605).
int Check_condition(Symbol_table* table, Expr_node* condition) {
    // An absent condition passes, so a WAIT without UNTIL needs no test of its own at the caller.
    // A condition that is present fails when the table or its boolean type is missing, as there is
    // then nothing to compare it with.
    if (!condition) return 1;
    if (table && table->boolean_type && condition->is_compatible(table, table->boolean_type)) return 1;
    Tree_node::error(condition, Statement_E605, STATEMENT_E605_TEXT);
    return 0;
}

bool Is_access_type(Vsymbol* type) {
    // The base type is tried as well, so that a subtype whose base is an access type counts.
    return type && (Cast_to<Access_type>(type) || Cast_to<Access_type>(type->base_type()));
}

}  // namespace

// The subprogram is handed on unchanged to each statement; this is how a RETURN deep inside loops
// and IFs still finds the function it belongs to. Nodes that are not statements are passed over,
// and an empty list gives 1.
int Typecheck_list(Symbol_table* table, const Tree_node_list* list, Vsymbol* subprogram) {
    int ok = 1;
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next())
        if (Statement* s = Cast_to<Statement>(node))
            if (!s->typecheck(table, subprogram)) ok = 0;
    return ok;
}

// Statement classes without a check of their own are accepted.
int Statement::typecheck(Symbol_table*, Vsymbol*) { return 1; }

// Null goes down instead of the caller's subprogram, so a RETURN standing in a block is reported
// with E611.
int Block_statement::typecheck(Symbol_table* table, Vsymbol*) { return Typecheck_list(table, body, nullptr); }

int Process_statement::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    return Typecheck_list(table, &body, subprogram);
}

int Process_clause::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    int ok = 1;
    for (int i = 0; i < branch_count(); ++i) {
        Expr_node* condition;
        Tree_node_list* list;
        get_branch(i, condition, list);
        if (!Typecheck_list(table, list, subprogram)) ok = 0;
    }
    // The call stands to the left of && on purpose: with ok first, a failed branch would keep the
    // body from being checked and its errors from being reported.
    return Typecheck_list(table, &sync_body, subprogram) && ok;
}

int Simple_assignment_statement::typecheck(Symbol_table* table, Vsymbol*) {
    if (!target) return 0;
    // The target comes first because its type is the context in which the values are typed.
    // Without it there is nothing to compare with, and the check ends here.
    Vsymbol* target_type = target->typecheck(table, 1, nullptr);
    if (!target_type) return 0;
    bool guarded = target->signal_kind() != 0;
    int ok = 1;
    // Checks one value of the waveform. split_after parts it from its delay, which plays no role
    // here; an element that yields no value is passed over without clearing ok.
    auto check_value = [&](Expr_node* waveform) {
        int delay = 0;
        Expr_node* v = waveform->split_after(&delay);
        if (!v) return;
        Vsymbol* value_type = v->typecheck(table, -1, target_type);
        // null is judged by the target alone, and before value_type is looked at, so a null
        // without a type of its own is not counted as a failure.
        if (Is_null_expr(v)) {
            if (!guarded && !Is_access_type(target_type)) {
                Tree_node::error(v, Statement_E620, STATEMENT_E620_TEXT);
                ok = 0;
            }
            return;
        }
        // A value without a type clears ok but gets no E604, since that message needs two types to
        // name.
        if (!value_type) {
            ok = 0;
        } else if (!Types_compatible(table, value_type, target_type, v, target)) {
            Tree_node::error(v, Statement_E604, STATEMENT_E604_TEXT, Type_name(value_type), Type_name(target_type));
            ok = 0;
        }
    };
    if (value) {
        check_value(value);
    } else if (value_list) {
        for (int i = 0; i < value_list->element_count(); ++i) {
            Expr_node* e = value_list->element(i);
            // Positional elements are each checked against the same target type; associations are
            // left out.
            if (e && !As_association(e)) check_value(e);
        }
    }
    return ok;
}

int Wait_statement::typecheck(Symbol_table* table, Vsymbol*) {
    int ok = Check_condition(table, until);
    if (for_time) {
        Vsymbol* t = for_time->typecheck(table, -1, nullptr);
        Vsymbol* integer = table ? table->integer_type : nullptr;
        // Base types are compared, so a subtype of integer is accepted as well.
        if (!t || !integer || t->base_type() != integer->base_type()) {
            Tree_node::error(for_time, Statement_E606, STATEMENT_E606_TEXT);
            ok = 0;
        }
    }
    return ok;
}

int Assert_statement::typecheck(Symbol_table* table, Vsymbol*) {
    // Condition and severity are judged independently, so one assertion can report both E605 and
    // E610.
    int ok = Check_condition(table, condition);
    if (severity) {
        Vsymbol* level = table ? table->severity_level_type : nullptr;
        if (!level || !severity->is_compatible(table, level)) {
            Tree_node::error(severity, Statement_E610, STATEMENT_E610_TEXT);
            ok = 0;
        }
    }
    return ok;
}

int Return_statement::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    // Messages point at the returned value where there is one, otherwise at the statement itself.
    const Tree_node* at = value ? static_cast<const Tree_node*>(value) : this;
    // No subprogram gives kind 0, which takes the same way as a symbol that is neither function
    // nor procedure: E611.
    int kind = subprogram ? subprogram->kind : 0;
    if (kind != Kind_function && kind != Kind_procedure) {
        error(at, Statement_E611, STATEMENT_E611_TEXT);
        return 0;
    }
    if (kind == Kind_procedure) {
        if (!value) return 1;
        error(at, Statement_E612, STATEMENT_E612_TEXT);
        return 0;
    }
    if (!value) {
        error(at, Statement_E613, STATEMENT_E613_TEXT);
        return 0;
    }
    Vsymbol* result = subprogram->type;
    // The function's result type serves twice: as context for typing the value and as the type it
    // is then compared with.
    Vsymbol* t = value->typecheck(table, -1, result);
    if (!t) return 0;
    if (!Types_compatible(table, t, result, value, nullptr)) {
        error(value, Statement_E614, STATEMENT_E614_TEXT, Type_name(t), Type_name(result));
        return 0;
    }
    return 1;
}

// ---- compound statements ----

int Exit_next_statement::typecheck(Symbol_table* table, Vsymbol*) {
    return condition ? Check_condition(table, condition) : 1;
}

int Loop_statement::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    // The subprogram is passed through, so that a RETURN inside the loop is judged against the
    // enclosing function.
    return Typecheck_list(table, body, subprogram);
}

int If_statement::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    // The results are gathered one by one rather than joined with &&, so that all parts are
    // visited. Each ELSIF is itself a statement in a list and reaches its own check through
    // Typecheck_list.
    int ok = Check_condition(table, condition);
    if (!Typecheck_list(table, then_part, subprogram)) ok = 0;
    if (!Typecheck_list(table, elsif_clauses, subprogram)) ok = 0;
    if (!Typecheck_list(table, else_part, subprogram)) ok = 0;
    return ok;
}

int Elseif_clause::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    int ok = Check_condition(table, condition);
    if (!Typecheck_list(table, statements, subprogram)) ok = 0;
    return ok;
}

namespace {

// Integers and enumerations, or arrays of enumeration elements (bit and
// character vectors).
bool Selector_type_fits(Vsymbol* type) {
    // Taking the base type lets subtypes of integers and enumerations pass at once. Otherwise the
    // element type decides: a bit vector passes because bit is an enumeration, an array of
    // integers does not.
    Vsymbol* base = type->base_type();
    if (base && base->is_discrete()) return true;
    Vsymbol* element = nullptr;
    if (!type->as_array_type(&element) || !element) return false;
    return Cast_to<Enumeration_type>(element->base_type()) != nullptr;
}

}  // namespace

// Types the selector, then holds the choices of each alternative against that type and checks its
// statements. A selector without a usable type ends the check before the alternatives, as their
// choices could not be compared.
int Case_statement::typecheck(Symbol_table* table, Vsymbol* subprogram) {
    if (!selector) return 0;
    Vsymbol* selector_type = selector->typecheck(table, -1, nullptr);
    if (!selector_type) return 0;
    if (!Selector_type_fits(selector_type)) {
        error(selector, Compound_E622, COMPOUND_E622_TEXT);
        return 0;
    }
    int ok = 1;
    Tree_node_iterator alternatives_it(alternatives);
    while (Tree_node* node = alternatives_it.next()) {
        Case_statement_alternative* alternative = Cast_to<Case_statement_alternative>(node);
        if (!alternative) continue;
        int alternative_ok = 1;
        Tree_node_iterator choices(alternative->choices);
        while (Tree_node* c = choices.next()) {
            Expr_node* choice = Cast_to<Expr_node>(c);
            // OTHERS has no value, so it is neither tested for being static nor typed.
            if (!choice || Is_others_choice(choice)) continue;
            // Evaluation reports what it finds in the choice.
            Expr_node* copy = choice->clone();
            // A clone is evaluated so that the choice in the tree stays unfolded. The result may
            // be the clone itself or another node; it is released separately only in the second
            // case, or one reference would be given up twice.
            Expr_node* folded = copy->evaluate(nullptr, 0);
            if (folded != copy) folded->release();
            copy->release();
            // The type is still compared after this error, so one choice can give both E621 and
            // E607.
            if (!choice->is_static()) {
                error(choice, Compound_E621, COMPOUND_E621_TEXT);
                alternative_ok = 0;
            }
            Vsymbol* choice_type = choice->typecheck(table, -1, selector_type);
            if (!choice_type) {
                alternative_ok = 0;
            } else if (!Types_compatible(table, choice_type, selector_type, choice, selector)) {
                error(choice, Compound_E607, COMPOUND_E607_TEXT, Type_name(choice_type), Type_name(selector_type));
                alternative_ok = 0;
            }
        }
        // Typecheck_list comes first in the condition, so the statements are checked even when a
        // choice of this alternative has failed.
        if (!Typecheck_list(table, alternative->statements, subprogram) || !alternative_ok) ok = 0;
    }
    return ok;
}
