/*
 * Cleans up, stores, reads back and dumps the statement nodes that hold other nodes, and adds
 * helpers that match bodies, read library groups and find state encodings. Destructors release
 * child nodes but leave the symbols pointed to alone. Each write_poly sets a field order that its
 * read_poly must repeat, since the stream is read back in sequence. For encodings,
 * encoding_constant gets the text from get_enum_encoding, passes it to find_encoding_constant, and
 * turns the element range found there into a bit count.
 */
#include "design/compound_statements.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/sym_entry.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_msg.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/source_names.h"

// The ZYRA_PERSISTENT macros declare class_record in each class that uses them, and a static
// member needs one definition, so a class that gains such a macro needs its line here.
Metaclass Arch_subprog_body::class_record;
Metaclass Exit_next_statement::class_record;
Metaclass Loop_statement::class_record;
Metaclass Generate_statement::class_record;
Metaclass Parameter_specification::class_record;
Metaclass Case_statement::class_record;
Metaclass Case_statement_alternative::class_record;
Metaclass If_statement::class_record;
Metaclass Elseif_clause::class_record;

Text_msg Compound_E471("E471", COMPOUND_E471_TEXT);
Text_msg Compound_E472("E472", COMPOUND_E472_TEXT);
Text_msg Compound_E473("E473", COMPOUND_E473_TEXT);

// ---- Arch_subprog_body ----

Arch_subprog_body::Arch_subprog_body(Vsymbol* owner, Tree_node_list* list) : symbol(owner), body(list) {}

Arch_subprog_body::~Arch_subprog_body() { Release_node(body); }

void Arch_subprog_body::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, symbol);
    Vsymbol::write_ptr(w, second_symbol);
    Tree_node_list::write_ptr(w, body);
}

void Arch_subprog_body::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, symbol);
    Vsymbol::read_ptr(r, second_symbol);
    Read_held_node(r, this, body);
}

// For an architecture the symbol's type supplies the name after "of". Any other kind, and a
// missing symbol too, is printed as a Procedure.
std::ostream& Arch_subprog_body::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    if (symbol && symbol->kind == Kind_architecture)
        os << "<Architecture " << Symbol_name(symbol) << " of " << Symbol_name(symbol->type) << ">\n";
    else
        os << "<Procedure " << Symbol_name(symbol) << ">\n";
    Dump_list(os, body, indent + 1);
    return os;
}

// ---- Exit_next_statement ----

Exit_next_statement::~Exit_next_statement() {
    Safe_free(loop_label);
    Release_node(condition);
}

void Exit_next_statement::write_poly(Poly_write* w) const {
    w->write_string(loop_label);
    Expr_node::write_ptr(w, condition);
    w->write_long(kind);
}

void Exit_next_statement::read_poly(Poly_read* r) {
    r->read_string(loop_label);
    Read_held_node(r, this, condition);
    r->read_long(kind);
    // scratch is left out of the stored form, so it is cleared here and the node starts with the
    // same value as a new one.
    scratch = 0;
}

std::ostream& Exit_next_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Exit_next_statement:  " << (loop_label ? loop_label : "<unnamed>") << ">\n";
    if (condition) {
        Write_indent(os, indent + 1);
        os << "WHEN ";
        condition->print_vhdl(os, 0);
        os << "\n";
    }
    return os;
}

// ---- Loop_statement, Generate_statement ----

Loop_statement::Loop_statement(Vsymbol* label, Tree_node* iteration, Tree_node_list* list)
    : label_symbol(label), scheme(iteration), body(list) {}

Loop_statement::~Loop_statement() {
    Release_node(scheme);
    Release_node(body);
}

void Loop_statement::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, label_symbol);
    Tree_node::write_ptr(w, scheme);
    Tree_node_list::write_ptr(w, body);
}

void Loop_statement::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, label_symbol);
    Read_held_node(r, this, scheme);
    Read_held_node(r, this, body);
}

const char* Loop_statement::label_name() const { return label_symbol ? label_symbol->name() : nullptr; }

// Shared by loops and generates, which differ in the word printed and in always_label. A loop
// labelled L1 prints L1 and a colon, a loop without a label goes straight to the word, and an
// unlabelled generate still prints the colon.
std::ostream& Loop_statement::dump_as(std::ostream& os, int indent, const char* what, bool always_label) const {
    Write_indent(os, indent);
    os << "<";
    const char* name = label_name();
    if (name || always_label) os << (name ? name : "") << ":  ";
    os << "<" << what << ">\n";
    if (scheme) scheme->dump(os, indent + 1);
    Dump_list(os, body, indent + 1);
    return os;
}

std::ostream& Loop_statement::dump(std::ostream& os, int indent) const {
    return dump_as(os, indent, "Loop_statement", false);
}

std::ostream& Generate_statement::dump(std::ostream& os, int indent) const {
    return dump_as(os, indent, "Generate_statement", true);
}

// ---- Parameter_specification ----

Parameter_specification::Parameter_specification(Variable_symbol* loop_parameter, Vsymbol* discrete_range)
    : parameter(loop_parameter), range(discrete_range) {}

Parameter_specification::~Parameter_specification() { Release_node(current); }

void Parameter_specification::write_poly(Poly_write* w) const {
    Variable_symbol::write_ptr(w, parameter);
    Vsymbol::write_ptr(w, range);
    Write_object_pointer(w, current);
}

void Parameter_specification::read_poly(Poly_read* r) {
    Variable_symbol::read_ptr(r, parameter);
    Vsymbol::read_ptr(r, range);
    Read_held_node(r, this, current);
    iteration[0] = iteration[1] = 0;
}

std::ostream& Parameter_specification::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Parameter_specification:  " << Symbol_name(parameter) << ">\n";
    Write_indent(os, indent + 1);
    if (range) range->print(os);
    return os << "\n";
}

// ---- Case_statement ----

Case_statement::Case_statement(Expr_node* selector_expr, Tree_node_list* list, int line_number)
    : Statement(selector_expr),
      selector(selector_expr),
      alternatives(list),
      source_line(line_number ? line_number : line) {}

Case_statement::~Case_statement() {
    Release_node(selector);
    Release_node(alternatives);
}

void Case_statement::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, selector);
    Tree_node_list::write_ptr(w, alternatives);
    w->write_long(source_line);
}

void Case_statement::read_poly(Poly_read* r) {
    Read_held_node(r, this, selector);
    Read_held_node(r, this, alternatives);
    r->read_long(source_line);
}

void Case_statement::lines(int& stored, int& own) const {
    stored = source_line;
    own = line;
}

std::ostream& Case_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Case_statement>:  ";
    if (selector)
        selector->dump(os, 0);
    else
        os << "\n";
    Dump_list(os, alternatives, indent + 1);
    return os;
}

Case_statement_alternative::Case_statement_alternative(Tree_node_list* choice_list, Tree_node_list* list)
    : choices(choice_list), statements(list) {}

Case_statement_alternative::~Case_statement_alternative() {
    Release_node(choices);
    Release_node(statements);
}

void Case_statement_alternative::write_poly(Poly_write* w) const {
    Tree_node_list::write_ptr(w, choices);
    Tree_node_list::write_ptr(w, statements);
}

void Case_statement_alternative::read_poly(Poly_read* r) {
    Read_held_node(r, this, choices);
    Read_held_node(r, this, statements);
}

std::ostream& Case_statement_alternative::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Case_statement_alternative>\n";
    Dump_list(os, choices, indent + 1);
    Dump_list(os, statements, indent + 1);
    return os;
}

// ---- If_statement, Elseif_clause ----

If_statement::If_statement(Expr_node* condition_expr, Tree_node_list* then_list, Tree_node_list* elsif_list,
                           Tree_node_list* else_list)
    : Statement(condition_expr),
      condition(condition_expr),
      then_part(then_list),
      elsif_clauses(elsif_list),
      else_part(else_list) {}

If_statement::~If_statement() {
    Release_node(condition);
    Release_node(then_part);
    Release_node(elsif_clauses);
    Release_node(else_part);
}

// Four entries are written for each IF, even one without ELSIF or ELSE, so read_poly can follow a
// fixed sequence with no flags.
void If_statement::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, condition);
    Tree_node_list::write_ptr(w, then_part);
    Tree_node_list::write_ptr(w, elsif_clauses);
    Tree_node_list::write_ptr(w, else_part);
}

void If_statement::read_poly(Poly_read* r) {
    Read_held_node(r, this, condition);
    Read_held_node(r, this, then_part);
    Read_held_node(r, this, elsif_clauses);
    Read_held_node(r, this, else_part);
}

std::ostream& If_statement::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<If_statement>:  ";
    if (condition) condition->print_vhdl(os, 0);
    os << "\n";
    Dump_list(os, then_part, indent + 1);
    // The clauses get the IF's own indent, since each prints a heading and indents its statements
    // itself.
    Dump_list(os, elsif_clauses, indent);
    if (else_part) {
        Write_indent(os, indent);
        os << "ELSE\n";
        else_part->dump(os, indent + 1);
    }
    return os;
}

Elseif_clause::Elseif_clause(Expr_node* condition_expr, Tree_node_list* list)
    : Statement(condition_expr), condition(condition_expr), statements(list) {}

Elseif_clause::~Elseif_clause() {
    Release_node(condition);
    Release_node(statements);
}

void Elseif_clause::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, condition);
    Tree_node_list::write_ptr(w, statements);
}

void Elseif_clause::read_poly(Poly_read* r) {
    Read_held_node(r, this, condition);
    Read_held_node(r, this, statements);
}

std::ostream& Elseif_clause::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    os << "<Elseif_clause>:  ELSIF ";
    if (condition) condition->print_vhdl(os, 0);
    os << "\n";
    Dump_list(os, statements, indent + 1);
    return os;
}

// ---- Loop_execute ----

Loop_execute::~Loop_execute() { reset(); }

// The list goes but the loops in it stay, as the stack does not own them. The next push makes a
// fresh list.
void Loop_execute::reset() {
    if (loops) {
        loops->slist::clear(0);
        delete loops;
    }
    loops = nullptr;
    state = 0;
}

int Loop_execute::is_active() const { return loops && !loops->is_empty(); }

void Loop_execute::push(Loop_statement* loop) {
    if (!loops) loops = new Object_list;
    loops->append(loop);
}

Loop_statement* Loop_execute::pop() {
    if (!is_active()) return nullptr;
    return static_cast<Loop_statement*>(static_cast<Object*>(loops->remove_last()));
}

// Walks from the outermost loop inwards, so of two nested loops with one label the outer is found.
// Names must match in case, and loops without a name are passed over.
Loop_statement* Loop_execute::find_by_label(const char* label) const {
    if (!loops || !label) return nullptr;
    slist_iterator it(*loops);
    while (void* e = it.next()) {
        Loop_statement* loop = static_cast<Loop_statement*>(static_cast<Object*>(e));
        const char* name = loop->label_name();
        if (name && std::strcmp(name, label) == 0) return loop;
    }
    return nullptr;
}

// ---- subprogram bodies ----

Arch_subprog_body* Find_subprogram_body(Vsymbol* subprogram, const Tree_node_list* bodies) {
    if (!subprogram || !subprogram->name()) return nullptr;
    Tree_node_iterator it(bodies);
    while (Tree_node* node = it.next()) {
        Arch_subprog_body* body = Cast_to<Arch_subprog_body>(node);
        if (!body || !body->symbol || !body->symbol->name()) continue;
        if (std::strcmp(body->symbol->name(), subprogram->name()) != 0) continue;
        // The name alone cannot pick among overloaded subprograms, so the profile is compared too.
        // A body whose symbol is no Field_list is passed over even when its name fits.
        Field_list* profile = Cast_to<Field_list>(body->symbol);
        if (profile && profile->same_type(subprogram)) return body;
    }
    return nullptr;
}

// ---- groups of library units ----

namespace {

// One group, its source names appended to `before` when it brought others.
Object* Read_group_keeping_sources(Poly_read* reader, Source_names* before) {
    Design_sources& sources = The_design_sources();
    // The names this group brings land after those known now.
    if (before) sources.file_offset = before->count();
    // The offset must be in place before this call, as it shifts the file numbers of the nodes
    // being read. With 3 names known the group is read at offset 3; if it brings 2 more, the table
    // grows to 5 and the next group is read at offset 5.
    Object* root = reader->read_group();
    Source_names* read = sources.names;
    // A different pointer shows that the group replaced the current table. Its names move to the
    // old table and the new one is deleted, so no pointer to it may be kept.
    if (before && read != before) {
        if (read) {
            before->append_all(*read);
            delete read;
        }
        sources.names = before;
    }
    return root;
}

}  // namespace

// Runs up to n + 1 times: passes 0 to n - 1 drop what they read, and pass n gives the result. With
// n = 2 the third group's root is returned; if the file holds two groups, the loop ends early and
// the result is null.
Object* Read_unit_group(Poly_read* reader, int n, std::vector<Object*>* dropped) {
    Design_sources& sources = The_design_sources();
    Source_names* before = sources.names;
    int offset = sources.file_offset;
    Object* root = nullptr;
    for (int i = 0; i <= n && reader->more_groups(); ++i) {
        root = Read_group_keeping_sources(reader, before);
        // Without a table before, the first one read is the table to grow.
        if (!before) before = sources.names;
        if (i < n) {
            if (dropped && root) dropped->push_back(root);
            // Without this, a file that ends too soon would hand back the last dropped group as if
            // it were the one asked for.
            root = nullptr;
        }
    }
    sources.file_offset = offset;
    return root;
}

// ---- state encodings ----

char* get_enum_encoding(Variable_symbol* object, Expr_node** value_node) {
    if (value_node) *value_node = nullptr;
    if (!object) return nullptr;
    char* text = nullptr;
    // A named subtype's values are its type's: they take the type's codes
    // unless the subtype gives codes of its own.
    Expr_node* value = nullptr;
    // The walk goes from a subtype to its parent and ends after the first type that is no subtype:
    // for a subtype S of type T it asks S, then T. The limit of 1000 steps ends a chain that leads
    // back to itself.
    Vsymbol* t = object->type;
    for (int steps = 0; t && !value && steps < 1000; ++steps, t = t->kind == Kind_subtype ? t->type : nullptr)
        value = t->attribute_value("enum_encoding", &text);
    if (!value) value = object->attribute_value("enum_encoding", &text);
    if (!value) return nullptr;
    if (value_node) *value_node = value;
    return text;
}

namespace {

// The entry after which the declarative region holding `entry` ends: the
// entry before its End_scope, or the table's last entry when the region is
// still open.
Sym_entry* Region_last_entry(Sym_entry* entry) {
    // depth counts the inner regions still open, so that their End_scope is not taken for the end
    // of this one. For entry, a, Start_scope, b, End_scope, c, End_scope, the first End_scope
    // brings depth from 1 to 0, and the second, met at depth 0, returns c. entry must not be null.
    int depth = 0;
    Sym_entry* last = entry;
    for (Sym_entry* e = entry->next; e; e = e->next) {
        if (Cast_to<End_scope>(e)) {
            if (depth == 0) return last;
            --depth;
        } else if (Cast_to<Start_scope>(e)) {
            ++depth;
        }
        last = e;
    }
    return last;
}

}  // namespace

Array_variable* find_encoding_constant(Variable_symbol* object, const char* text, const Tree_node* position,
                                       int& width) {
    width = -1;
    // The cast matters because isalpha is undefined for negative char values. A text such as "00
    // 01 10" starts with a digit and leaves here with width at -1.
    if (!object || !text || !std::isalpha(static_cast<unsigned char>(text[0]))) return nullptr;
    std::string name(text);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Symbol_table* table = Primary_symbol_table();
    Vsymbol* type = object->type;
    Sym_entry* found = nullptr;
    // A constant indexed by the type has to be declared after it, so the lookup is given the end
    // of the type's region and not the type itself.
    if (table && type) found = table->lookup_local(name.c_str(), Region_last_entry(type));
    // The lines below use their pointers unchecked after the fatal calls, so they count on fatal
    // not returning. A missing table or type also ends here, with found still null.
    if (!found) Tree_node::fatal(position, Compound_E471, COMPOUND_E471_TEXT, name.c_str());
    Array_variable* constant = Cast_to<Array_variable>(found);
    if (!constant || constant->kind != Kind_constant)
        Tree_node::fatal(position, Compound_E472, COMPOUND_E472_TEXT, name.c_str());
    Vsymbol* element = nullptr;
    // The index is compared by pointer: the constant must be indexed by the very symbol that is
    // the object's type.
    Array_type* array = constant->type ? constant->type->as_array_type(&element) : nullptr;
    if (!array || array->index != type)
        Tree_node::fatal(position, Compound_E473, COMPOUND_E473_TEXT, name.c_str(), Symbol_name(type));
    // For elements of 3 downto 0 the span is 3, one less than the 4 bits of a code, and the order
    // of the bounds does not matter. An element without a known range leaves width at -1 although
    // the constant is returned.
    int left = 0, right = 0;
    if (element && element->range(left, right, 0)) {
        // Bounds far apart (2147483647 downto -2147483647) span more than
        // an int counts: such a code is as wide as any can be.
        long long span = std::llabs(static_cast<long long>(left) - right);
        width = span < INT_MAX ? static_cast<int>(span) : INT_MAX;
    }
    return constant;
}

// width ends as a bit count: a span of 3 becomes 4, and -1, for literal codes or an unknown range,
// becomes 0. INT_MAX is passed on unchanged because adding 1 would overflow.
Array_variable* encoding_constant(Variable_symbol* object, int& width) {
    width = 0;
    Expr_node* value = nullptr;
    char* text = get_enum_encoding(object, &value);
    if (!text) return nullptr;
    int found_width = -1;
    Array_variable* constant = find_encoding_constant(object, text, value, found_width);
    Safe_free(text);
    width = found_width < INT_MAX ? found_width + 1 : INT_MAX;
    return constant;
}

Array_variable* make_sbv_variable(Symbol_table* table, Variable_symbol* object, int width) {
    return table ? table->companion_vector(object, "SBV", width) : nullptr;
}
