/*
 * Carries the VHDL statements of a design through their whole life: building, storing, printing
 * and, for waits and assertions, evaluation during a run. Statements hold references to their
 * expressions and lists and give them up in their destructors, while symbols are merely pointed
 * to. Each write_poly and read_poly pair must go through the fields in the same order, and working
 * fields left out of the store are reset on reading. A process collects statements either directly
 * in its body or in an open clause, which sorts them into branches and a clocked part. Printing
 * and the collecting of variables go down the same nested lists by virtual calls. Waits and
 * assertions evaluate copies, so the tree can be asked again later.
 */
#include "design/statements.h"

#include <cstring>
#include <ostream>

#include "design/aggregate_expr.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "design/vhdl_declarations.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_msg.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

// The static class records declared in the classes are defined here; class_name() takes its text
// from such a record. A new statement class needs its line too.
Metaclass Statement::class_record;
Metaclass Hier_statement::class_record;
Metaclass Block_statement::class_record;
Metaclass Process_statement::class_record;
Metaclass Process_clause::class_record;
Metaclass Component::class_record;
Metaclass Simple_assignment_statement::class_record;
Metaclass Null_statement::class_record;
Metaclass Wait_statement::class_record;
Metaclass Assert_statement::class_record;
Metaclass Procedure_call::class_record;
Metaclass Return_statement::class_record;

Text_msg Statement_E75("E75", STATEMENT_E75_TEXT);
Text_msg Statement_E82("E82", STATEMENT_E82_TEXT);
Text_msg Statement_E83("E83", STATEMENT_E83_TEXT);

namespace {

// Labels of statements are numbered through the whole run.
struct Statement_state {
    // Drawn by each newly labelled Hier_statement; a copy keeps the number of its original and
    // does not draw.
    int32_t next_instance = 1;
};
Statement_state statement_state;

// A list of statements; `concurrent` where concurrent statements stand (an
// architecture's, a block's or a bare process's body).
std::ostream& Print_list_vhdl(std::ostream& os, const Tree_node_list* list, bool concurrent = false) {
    // A node that is no statement falls back to its dump, so it still shows up in the output.
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        if (const Statement* s = Cast_to<Statement>(node))
            concurrent ? Print_concurrent_vhdl(os, s) : s->print_vhdl(os);
        else
            node->dump(os, 0);
    }
    return os;
}

// The value of a three-state driver that drives nothing: 'Z' for an
// element, an aggregate of 'Z' for an array (a character literal does not
// match an array type).
const char* High_impedance(const Expr_node* target) {
    // The type of the target expression is preferred; failing that, the type of the variable it
    // names. With neither, the target is treated as a single element.
    Vsymbol* type = target ? target->type : nullptr;
    if (!type && target)
        if (Variable_symbol* v = target->named_variable()) type = v->type;
    return type && type->as_array_type() ? "(OTHERS => 'Z')" : "'Z'";
}

void Collect_list(const Tree_node_list* list, Object_array* out, bool written) {
    // The virtual call lets a nested statement walk its own lists in turn, so one call at the top
    // covers the whole nesting.
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        if (const Statement* s = Cast_to<Statement>(node)) {
            if (written)
                s->collect_written_variables(out);
            else
                s->collect_read_variables(out);
        }
    }
}

// An evaluated copy of the expression, carrying one reference.
Expr_node* Evaluated_copy(const Expr_node* e, Handle_function* handler) {
    // The clone shields the original from being folded. evaluate may return the clone or another
    // node; in the second case the clone is released here, so the caller has exactly one reference
    // to release either way.
    Expr_node* copy = e->clone();
    Expr_node* value = copy->evaluate(handler, 0);
    if (value != copy) copy->release();
    return value;
}

// The objects a list of symbols stands for, as references at a position.
Aggregate_expr* Reference_list(Object_array* symbols, const Tree_node* position) {
    // No symbols gives null instead of an empty aggregate: Wait_statement::resumes takes null as
    // "no ON list", whereas an empty list could never report a change.
    if (!symbols || symbols->count() == 0) return nullptr;
    Aggregate_expr* list = new Aggregate_expr(position, nullptr);
    for (unsigned i = 0; i < symbols->count(); ++i)
        if (Variable_symbol* v = Cast_to<Variable_symbol>((*symbols)[i]))
            list->add_element(new Var_expr(v, position), nullptr);
    return list;
}

}  // namespace

// Numbering starts again at 1. Statements built earlier keep their numbers, so those numbers can
// come up a second time.
void Reset_statement_state() { statement_state = Statement_state(); }

void Dump_list(std::ostream& os, const Tree_node_list* list, int indent) {
    if (list) list->dump(os, indent);
}

// ---- Statement ----

const char* Statement::class_name() const { return metaclass()->name ? metaclass()->name : "Statement"; }

std::ostream& Statement::print(std::ostream& os) const { return os << "<" << class_name() << ">\n"; }

// Reached by classes that cannot be run this way; the message names the class. A class for which
// running is legitimate overrides this, even if it has nothing to do.
void Statement::run_deferred(Arch*) { error(this, Statement_E82, STATEMENT_E82_TEXT, class_name()); }

void Statement::accept(To_pld*) { error(this, Statement_E83, STATEMENT_E83_TEXT, class_name()); }

// Stands in for classes without a VHDL form of their own: the output shows the class name in angle
// brackets.
std::ostream& Statement::print_vhdl(std::ostream& os) const { return os << "<" << class_name() << ">\n"; }

// By default a statement reads and writes nothing; classes that hold expressions or lists override
// the two collectors.
void Statement::collect_read_variables(Object_array*) const {}

void Statement::collect_written_variables(Object_array*) const {}

int Statement::collect_wires(Binary_hash*, int) { return 0; }

int Statement::remove_wires(Binary_hash*) { return 0; }

// ---- Hier_statement ----

Hier_statement::Hier_statement(char* text) : instance_number(statement_state.next_instance++), label(text) {}

// A given text replaces the label of the original. Either way the characters are duplicated,
// because each object frees its own label. The instance number is shared with the original.
Hier_statement::Hier_statement(const Hier_statement& other, const char* text)
    : Statement(&other), instance_number(other.instance_number) {
    const char* from = text ? text : other.label;
    label = from ? Safe_strdup(from) : nullptr;
}

Hier_statement::~Hier_statement() { Safe_free(label); }

// read_poly takes the number and the label in this same order; a new field has to go to the same
// place in both.
void Hier_statement::write_poly(Poly_write* w) const {
    w->write_long(instance_number);
    w->write_string(label);
}

void Hier_statement::read_poly(Poly_read* r) {
    r->read_long(instance_number);
    r->read_string(label);
}

// ---- Block_statement ----

Block_statement::Block_statement(Vsymbol* symbol, Tree_node_list* list, Expr_node* generate_condition)
    : Hier_statement(symbol && symbol->name() ? Safe_strdup(symbol->name()) : nullptr),
      condition(generate_condition),
      body(list),
      label_symbol(symbol) {}

// label_symbol is not released: the block refers to it without holding a reference.
Block_statement::~Block_statement() {
    Release_node(condition);
    Release_node(body);
}

void Block_statement::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, label_symbol);
    Tree_node_list::write_ptr(w, body);
    Expr_node::write_ptr(w, condition);
}

void Block_statement::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, label_symbol);
    Read_held_node(r, this, body);
    Read_held_node(r, this, condition);
}

void Block_statement::add_statement(Statement* statement) {
    // The list is made with the first statement, so a block may be built without one.
    if (!body) body = new Tree_node_list;
    body->append(statement);
}

std::ostream& Block_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Block_statement:  " << Symbol_name(label_symbol) << ">\n";
    Dump_list(os, body, indent + 1);
    return os;
}

// The condition decides between GENERATE and BLOCK at both ends of the text, so the opening and
// the closing word have to be changed together.
std::ostream& Block_statement::print_vhdl(std::ostream& os) const {
    os << Symbol_name(label_symbol) << ":";
    if (condition) {
        os << "IF ";
        condition->print_vhdl(os, 0);
        os << " GENERATE\n";
    } else {
        os << "BLOCK\nBEGIN\n";
    }
    // The body is a concurrent region, where an IF statement may not stand; the flag makes enabled
    // assignments come out with WHEN.
    Print_list_vhdl(os, body, true);
    return os << "END " << (condition ? "GENERATE " : "BLOCK ") << Symbol_name(label_symbol) << ";\n";
}

// ---- Process_statement ----

Process_statement::Process_statement(char* text, Tree_node_list* list, Aggregate_expr* sensitivity) : label(text) {
    // Moves the nodes into the embedded body. Each node is acquired before the list is released;
    // otherwise nodes held by the list alone could vanish with it. The caller's reference to the
    // list is used up here.
    if (list) {
        Tree_node_iterator it(list);
        while (Tree_node* node = it.next()) {
            node->acquire();
            body.append(node);
        }
        list->release();
    }
    // The sensitivity list lives on as an implicit WAIT ON, from which sensitivity_list() reads it
    // back.
    if (sensitivity) implicit_wait = new Wait_statement(nullptr, nullptr, sensitivity);
}

// The typed null picks the other constructor; a bare nullptr would fit both overloads.
Process_statement::Process_statement(char* text, Tree_node_list* list, Object_array* symbols)
    : Process_statement(text, list, static_cast<Aggregate_expr*>(nullptr)) {
    // The body lends its position to the references made from the symbols. The array itself is
    // deleted by the Wait_statement constructor and must not be used by the caller afterwards.
    if (symbols) implicit_wait = new Wait_statement(nullptr, nullptr, symbols, &body);
}

Process_statement::~Process_statement() {
    Release_node(implicit_wait);
    Safe_free(label);
}

void Process_statement::write_poly(Poly_write* w) const {
    w->write_string(label);
    w->write_object(&body);
    Write_object_pointer(w, implicit_wait);
}

void Process_statement::read_poly(Poly_read* r) {
    r->read_string(label);
    r->read_embedded(&body);
    Note_embedded_node(this, &body);
    Read_held_node(r, this, implicit_wait);
    // The open clause is not stored. After reading none is open, so appended statements go
    // straight to the body until open_clause is called.
    current_clause = nullptr;
    scratch_count = 0;
}

Aggregate_expr* Process_statement::sensitivity_list() const { return implicit_wait ? implicit_wait->on_list : nullptr; }

// The old wait goes first and takes its list with it, so a list obtained from sensitivity_list()
// needs a reference of its own before it is passed back in. Null removes the sensitivity.
void Process_statement::set_sensitivity_list(Aggregate_expr* list) {
    Release_node(implicit_wait);
    implicit_wait = list ? new Wait_statement(nullptr, nullptr, list) : nullptr;
}

// Repeated calls give the same clause until it is removed. The clause belongs to the body, and
// current_clause merely points at it.
Process_clause* Process_statement::open_clause() {
    if (!current_clause) {
        current_clause = new Process_clause;
        body.append(current_clause);
    }
    return current_clause;
}

// An open clause catches the statements that follow and itself decides between its open branch and
// its clocked body.
void Process_statement::append(Statement* statement) {
    if (current_clause)
        current_clause->append(statement);
    else
        body.append(statement);
}

int Process_statement::remove_statement(Statement* statement) {
    if (!body.nodes.remove(statement)) return 0;
    // Without this, the next append would write into a clause that no longer stands in the body.
    if (statement == current_clause) current_clause = nullptr;
    return 1;
}

std::ostream& Process_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<";
    if (label) os << label << ":  ";
    os << "Process_statement>\n";
    Dump_list(os, &body, indent + 1);
    return os;
}

std::ostream& Process_statement::print_vhdl(std::ostream& os) const {
    Aggregate_expr* sensitivity = sensitivity_list();
    // An empty list counts as none, which keeps "PROCESS ()" out of the output.
    bool listed = sensitivity && sensitivity->element_count() > 0;
    // Equation processes of the synthesis come out as concurrent statements;
    // a process that starts or goes on with a WAIT needs its wrapper.
    bool waits = Cast_to<Wait_statement>(body.nth(0)) || Cast_to<Wait_statement>(body.nth(1));
    // Without the wrapper the label is dropped as well, and enabled assignments take their WHEN
    // form.
    if (!listed && !waits) return Print_list_vhdl(os, &body, true);
    if (label) os << label << ":";
    os << "PROCESS";
    if (listed) {
        os << " (";
        for (int i = 0; i < sensitivity->element_count(); ++i) {
            if (i) os << ", ";
            os << sensitivity->element_value(i);
        }
        os << ")";
    }
    os << "\nBEGIN\n";
    Print_list_vhdl(os, &body);
    os << "END PROCESS";
    if (label) os << " " << label;
    return os << ";\n";
}

// The body alone counts; an object named just in the sensitivity list is not reported as read.
void Process_statement::collect_read_variables(Object_array* list) const { Collect_list(&body, list, false); }

void Process_statement::collect_written_variables(Object_array* list) const { Collect_list(&body, list, true); }

// ---- Process_clause ----

Process_clause::~Process_clause() {
    // Conditions and statement lists lie in turn in the one array, and the clause holds a
    // reference to each. An entry that a read still has pending is not released.
    if (branches) {
        for (unsigned i = 0; i < branches->count(); ++i) {
            Tree_node* node = Cast_to<Tree_node>((*branches)[i]);
            if (node && !Poly_read::is_pending(node)) node->release();
        }
        delete branches;
    }
    Release_node(clock);
}

void Process_clause::write_poly(Poly_write* w) const {
    w->write_object(&sync_body);
    Object_array::write_ptr(w, branches);
    Expr_node::write_ptr(w, clock);
}

void Process_clause::read_poly(Poly_read* r) {
    r->read_embedded(&sync_body);
    Note_embedded_node(this, &sync_body);
    Read_owned_pointer(r, this, branches);
    Note_read_node_array(this, &branches);
    Read_held_node(r, this, clock);
    // Not stored: after reading, no branch is open and append goes to sync_body, even where
    // branches exist.
    open_branch = 0;
}

// Appends a pair, the condition at an even place and its empty list right behind; branch_count and
// get_branch depend on this layout. A null condition adds nothing and closes the open branch, so
// the statements that follow go to sync_body.
void Process_clause::add_branch(Expr_node* condition) {
    if (!condition) {
        open_branch = 0;
        return;
    }
    if (!branches) branches = new Object_array;
    branches->append(condition);
    branches->append(new Tree_node_list);
    open_branch = 1;
}

void Process_clause::append(Statement* statement) {
    Expr_node* condition;
    Tree_node_list* list;
    // Just the last branch can be open, hence the index branch_count() - 1.
    if (open_branch && get_branch(branch_count() - 1, condition, list))
        list->append(statement);
    else
        sync_body.append(statement);
}

// Two entries make one branch: six entries give 3.
int Process_clause::branch_count() const { return branches ? static_cast<int>(branches->count() / 2) : 0; }

// Branch i has its condition at 2 * i and its list at 2 * i + 1, so branch 2 is read from places 4
// and 5. Both results are nulled first, and an index out of range returns 0 with them still null.
int Process_clause::get_branch(int i, Expr_node*& condition, Tree_node_list*& statements) const {
    condition = nullptr;
    statements = nullptr;
    if (i < 0 || i >= branch_count()) return 0;
    condition = Cast_to<Expr_node>((*branches)[2 * i]);
    statements = Cast_to<Tree_node_list>((*branches)[2 * i + 1]);
    return 1;
}

// The first clock stays. On 0 the offered expression has not been taken over, and its reference
// remains with the caller.
int Process_clause::set_clock(Expr_node* clock_expr) {
    if (clock) return 0;
    clock = clock_expr;
    return 1;
}

std::ostream& Process_clause::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Process_clause>\n";
    Dump_list(os, &sync_body, indent + 1);
    return os;
}

// Writes one IF chain with the branches ahead of the clock edge, so they take precedence over it.
// Two branches and a clock give IF, ELSIF and a further ELSIF for the edge.
std::ostream& Process_clause::print_vhdl(std::ostream& os) const {
    int n = branch_count();
    for (int i = 0; i < n; ++i) {
        Expr_node* condition;
        Tree_node_list* list;
        get_branch(i, condition, list);
        os << (i ? "ELSIF " : "IF ") << condition << " THEN\n";
        Print_list_vhdl(os, list);
    }
    if (clock) {
        os << (n ? "ELSIF " : "IF ");
        Print_clock_edge(os, clock);
        os << " THEN \n";
    }
    Print_list_vhdl(os, &sync_body);
    // Closes the chain only if a branch or the clock has opened one; otherwise the statements
    // stand bare.
    if (n || clock) os << "END IF;\n";
    return os;
}

void Process_clause::collect_read_variables(Object_array* list) const { Collect_list(&sync_body, list, false); }

void Process_clause::collect_written_variables(Object_array* list) const { Collect_list(&sync_body, list, true); }

// ---- Component ----

Component::~Component() {
    // The two lists are held by references; the label and unit symbols are not released here.
    Release_node(generics);
    Release_node(ports);
}

void Component::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, label_symbol);
    Vsymbol::write_ptr(w, unit_symbol);
    Tree_node_list::write_ptr(w, generics);
    Tree_node_list::write_ptr(w, ports);
}

void Component::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, label_symbol);
    Vsymbol::read_ptr(r, unit_symbol);
    Read_held_node(r, this, generics);
    Read_held_node(r, this, ports);
}

std::ostream& Component::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Component " << Symbol_name(label_symbol) << ":" << Symbol_name(unit_symbol) << ">\n";
    if (generics) {
        Write_indent(os, indent);
        os << "GENERICS:\n";
        generics->dump(os, indent + 1);
    }
    if (ports) {
        Write_indent(os, indent);
        os << "PORTS:\n";
        ports->dump(os, indent + 1);
    }
    return os;
}

// ---- Simple_assignment_statement ----

Simple_assignment_statement::Simple_assignment_statement(Expr_node* target_expr, Expr_node* value_expr,
                                                         Expr_node* enable_expr, Expr_node* dont_care_expr)
    : Statement(target_expr), target(target_expr), value(value_expr), enable(enable_expr), dont_care(dont_care_expr) {}

Simple_assignment_statement::~Simple_assignment_statement() {
    Release_node(target);
    Release_node(value);
    Release_node(value_list);
    Release_node(enable);
    Release_node(dont_care);
    // The working data belongs to the statement but is not stored; read_poly leaves it null.
    delete scratch;
}

void Simple_assignment_statement::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, target);
    Expr_node::write_ptr(w, value);
    Write_object_pointer(w, value_list);
    Expr_node::write_ptr(w, enable);
    Expr_node::write_ptr(w, dont_care);
}

void Simple_assignment_statement::read_poly(Poly_read* r) {
    Read_held_node(r, this, target);
    Read_held_node(r, this, value);
    Read_held_node(r, this, value_list);
    Read_held_node(r, this, enable);
    Read_held_node(r, this, dont_care);
    scratch = nullptr;
}

void Simple_assignment_statement::set_target(Expr_node* node) { Replace_node_ref(node, target); }
void Simple_assignment_statement::set_value(Expr_node* node) { Replace_node_ref(node, value); }
void Simple_assignment_statement::set_enable(Expr_node* node) { Replace_node_ref(node, enable); }
void Simple_assignment_statement::set_dont_care(Expr_node* node) { Replace_node_ref(node, dont_care); }

std::ostream& Simple_assignment_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Simple_assignment_statement>\n";
    if (target) target->dump(os, indent + 1);
    Write_indent(os, indent + 1);
    os << ":= ";
    // The single value goes before the list; value_list is shown only when there is no value.
    const Expr_node* shown = value ? value : value_list;
    if (shown) shown->print_vhdl(os, 0);
    return os << "\n";
}

std::ostream& Simple_assignment_statement::print_vhdl(std::ostream& os) const {
    const Expr_node* shown = value ? value : value_list;
    // An enable makes the assignment a three-state driver: the value while enabled, 'Z' in the
    // form fitting the target otherwise. This is the sequential form; Print_concurrent_vhdl writes
    // the same driver in one line.
    if (enable) {
        os << "IF " << enable << " THEN\n";
        os << "\t" << target << " <= " << shown << ";\n";
        os << "ELSE\n";
        os << "\t" << target << " <= " << High_impedance(target) << ";\n";
        return os << "END IF;\n\n";
    }
    // Only a target whose symbol is a variable takes ":="; other targets are written as signals.
    bool variable = target && target->symbol_kind() == Kind_variable;
    return os << target << (variable ? " := " : " <= ") << shown << ";\n\n";
}

std::ostream& Print_concurrent_vhdl(std::ostream& os, const Statement* statement) {
    const Simple_assignment_statement* a = Cast_to<Simple_assignment_statement>(statement);
    // An assignment without an enable reads the same in both regions, so it goes to its own
    // print_vhdl like other statements.
    if (!a || !a->enable) return statement->print_vhdl(os);
    const Expr_node* shown = a->value ? a->value : a->value_list;
    return os << a->target << " <= " << shown << " WHEN " << a->enable << " ELSE " << High_impedance(a->target)
              << ";\n\n";
}

void Simple_assignment_statement::collect_read_variables(Object_array* list) const {
    if (value) value->collect_variables(list);
    if (enable) enable->collect_variables(list);
}

void Simple_assignment_statement::collect_written_variables(Object_array* list) const {
    if (target) target->collect_variables(list);
}

// ---- Null_statement ----

std::ostream& Null_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    return os << "<Null_statement>\n";
}

// The empty body is needed: the inherited method would report an error.
void Null_statement::run_deferred(Arch*) {}

// ---- Wait_statement ----

Wait_statement::Wait_statement(Expr_node* until_expr, Expr_node* for_expr, Aggregate_expr* list)
    : until(until_expr), for_time(for_expr), on_list(list) {}

Wait_statement::Wait_statement(Expr_node* until_expr, Expr_node* for_expr, Object_array* symbols,
                               const Tree_node* position)
    : until(until_expr), for_time(for_expr) {
    if (position) set_position(position);
    // Without a position the references take that of the statement itself. They are made before
    // the array, which the constructor has taken over, is deleted.
    on_list = Reference_list(symbols, position ? position : this);
    delete symbols;
}

Wait_statement::~Wait_statement() {
    Release_node(until);
    Release_node(for_time);
    Release_node(on_list);
}

void Wait_statement::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, until);
    Expr_node::write_ptr(w, for_time);
    Write_object_pointer(w, on_list);
    // The wake time is stored too, so a wait that was already running keeps its time after
    // reading.
    w->write_long(wake_time);
}

void Wait_statement::read_poly(Poly_read* r) {
    Read_held_node(r, this, until);
    Read_held_node(r, this, for_time);
    Read_held_node(r, this, on_list);
    r->read_long(wake_time);
}

namespace {

// The ON list as VHDL names separated by ", " (an aggregate would print in
// parentheses, which WAIT ON does not take).
void Print_on_list(std::ostream& os, const Aggregate_expr* list) {
    for (int i = 0; i < list->element_count(); ++i) {
        if (i) os << ", ";
        os << list->element_value(i);
    }
}

}  // namespace

std::ostream& Wait_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Wait_statement>:";
    if (until) os << "  UNTIL " << until;
    if (for_time) os << "  FOR " << for_time;
    if (on_list) {
        os << "  ON ";
        Print_on_list(os, on_list);
    }
    return os << "\n";
}

std::ostream& Wait_statement::print_vhdl(std::ostream& os) const {
    os << "WAIT";
    if (until) os << " UNTIL " << until;
    if (for_time) os << " FOR " << for_time;
    if (on_list) {
        os << " ON ";
        Print_on_list(os, on_list);
    }
    return os << ";\n";
}

// Returns -1 when there is no FOR. Otherwise the static value is added to the present time: FOR 20
// set at 100 gives 120. v begins at 0, so a value that static_int does not deliver makes the wait
// due at once.
int Wait_statement::set_wake_time(int now) {
    if (!for_time) return -1;
    int v = 0;
    for_time->static_int(&v);
    wake_time = v;
    wake_time += now;
    return wake_time;
}

// Asks in turn for the time, the UNTIL condition and a change of value. A WAIT without clauses
// never resumes. FOR 20 alone, set at 100, gives 0 at 119 and 1 at 120.
int Wait_statement::resumes(int now) {
    if (!until && !for_time && !on_list) return 0;
    if (now < wake_time) return 0;
    if (until) {
        // The condition is evaluated anew at each call on a copy; a bit value other than 1 keeps
        // the process waiting.
        Expr_node* v = Evaluated_copy(until, nullptr);
        int bit = v->bit_value();
        v->release();
        if (bit != 1) return 0;
    }
    if (on_list) {
        for (int i = 0; i < on_list->element_count(); ++i) {
            Expr_node* element = on_list->element_value(i);
            Variable_symbol* object = element ? element->target_variable(0, nullptr) : nullptr;
            // A mapped object is followed to the end of its mapping, and that object is asked for
            // the change; an unmapped one is asked itself.
            if (Variable_symbol* end = object ? object->final_mapped_to() : nullptr) object = end;
            // An element that names no signal or port is reported and passed over; the others can
            // still wake the process.
            if (!object || (object->kind != Kind_signal && object->kind != Kind_port)) {
                char text[80];
                error(element ? static_cast<const Tree_node*>(element) : this, Statement_E75, STATEMENT_E75_TEXT,
                      element ? element->to_text(text, sizeof text) : "");
                continue;
            }
            if (object->value_changed()) return 1;
        }
        // With an ON list nothing else counts: the objects read in UNTIL are not asked for
        // changes.
        return 0;
    }
    // Only FOR is left here, and its time has been reached.
    if (!until) return 1;
    // UNTIL without ON waits on the objects its condition reads. A true condition is not enough;
    // one of them must have changed as well.
    Object_array read;
    until->collect_variables(&read);
    for (unsigned i = 0; i < read.count(); ++i) {
        Variable_symbol* v = Cast_to<Variable_symbol>(read[i]);
        if (Variable_symbol* end = v ? v->final_mapped_to() : nullptr) v = end;
        if (v && v->value_changed()) return 1;
    }
    return 0;
}

// ---- Assert_statement ----

Assert_statement::Assert_statement(Expr_node* condition_expr, Expr_node* report_expr, Expr_node* severity_expr)
    : Statement(condition_expr), condition(condition_expr), report(report_expr), severity(severity_expr) {}

Assert_statement::~Assert_statement() {
    Release_node(condition);
    Release_node(report);
    Release_node(severity);
}

void Assert_statement::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, condition);
    Expr_node::write_ptr(w, report);
    Expr_node::write_ptr(w, severity);
}

void Assert_statement::read_poly(Poly_read* r) {
    Read_held_node(r, this, condition);
    Read_held_node(r, this, report);
    Read_held_node(r, this, severity);
}

std::ostream& Assert_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    return print_vhdl(os);
}

std::ostream& Assert_statement::print_vhdl(std::ostream& os) const {
    os << "ASSERT " << condition;
    if (report) os << " REPORT " << report;
    if (severity) os << " SEVERITY " << severity;
    return os << ";\n";
}

void Assert_statement::check(Handle_function* handler) {
    if (!condition) return;
    Expr_node* v = Evaluated_copy(condition, handler);
    int bit = v->bit_value();
    v->release();
    // Only a bit value of 0 is a violation; any other result stays silent.
    if (bit != 0) return;
    // "error" is the VHDL default when SEVERITY is missing.
    char level[30] = "error";
    if (severity) {
        Expr_node* s = Evaluated_copy(severity, handler);
        s->to_text(level, sizeof level);
        s->release();
    }
    char message[600] = "Assertion violation.";
    if (report) {
        static const char prefix[] = "Assertion:  ";
        std::strcpy(message, prefix);
        Expr_node* t = Evaluated_copy(report, handler);
        // The prefix has 12 characters and sizeof counts 13 with the closing zero. The text
        // therefore starts at place 12, over that zero, and may use the remaining 588 of the 600
        // bytes.
        t->to_text(message + sizeof prefix - 1, static_cast<int>(sizeof message - (sizeof prefix - 1)));
        t->release();
    }
    static Text_msg no_code(nullptr);
    // The message goes through "%s" so that a percent sign in the REPORT text is not taken as a
    // format. Levels other than error and failure, such as note, end as warnings.
    if (std::strcmp(level, "error") == 0)
        error(condition, no_code, "%s", message);
    else if (std::strcmp(level, "failure") == 0)
        fatal(condition, no_code, "%s", message);
    else
        warning(condition, no_code, "%s", message);
}

// ---- Procedure_call ----

Procedure_call::Procedure_call(Vsymbol* procedure_symbol, Tree_node_list* list)
    : procedure(procedure_symbol), associations(list) {}

Procedure_call::~Procedure_call() { Release_node(associations); }

void Procedure_call::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, procedure);
    Tree_node_list::write_ptr(w, associations);
}

void Procedure_call::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, procedure);
    Read_held_node(r, this, associations);
}

std::ostream& Procedure_call::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Procedure_call " << Symbol_name(procedure) << ">\n";
    Dump_list(os, associations, indent + 1);
    return os;
}

void Procedure_call::collect_read_variables(Object_array* list) const {
    // Null when the procedure symbol is no Field_list; positional actuals then find no parameter
    // and are skipped.
    Field_list* formals = Cast_to<Field_list>(procedure);
    int position = 0;
    Tree_node_iterator it(associations);
    while (Tree_node* node = it.next()) {
        Expr_node* e = Cast_to<Expr_node>(node);
        if (!e) continue;
        Variable_symbol* parameter = nullptr;
        Expr_node* actual = e;
        // A named association finds its formal by name and does not move the position. In p(a, b,
        // z => c), a and b take members 0 and 1, and c goes to z.
        if (Binary_expr* a = As_association(e)) {
            actual = a->right;
            parameter = a->operand ? a->operand->target_variable(0, nullptr) : nullptr;
        } else if (formals) {
            parameter = formals->member(position++);
        }
        if (!parameter || !actual) continue;
        int mode = parameter->mode_token();
        // The call reads what it passes to in and inout parameters; an actual for an out parameter
        // is not counted.
        if (mode == Mode_in || mode == Mode_inout) actual->collect_variables(list);
    }
}

// ---- Return_statement ----

Return_statement::Return_statement(Expr_node* value_expr) : value(value_expr) {}

// The value may be null, which stands for the bare RETURN of a procedure.
Return_statement::~Return_statement() { Release_node(value); }

void Return_statement::write_poly(Poly_write* w) const { Expr_node::write_ptr(w, value); }

void Return_statement::read_poly(Poly_read* r) { Read_held_node(r, this, value); }

std::ostream& Return_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Return_statement>:  ";
    if (value) value->print_vhdl(os, 0);
    return os << "\n";
}
