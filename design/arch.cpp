/*
 * Holds the body of an architecture or a subprogram while it is built, stored and printed.
 * Statements go to the current block or the top list, or into the current process, whose
 * conditions are tracked by a stack of frames. begin_process() is the turning point: it closes the
 * frames of the old process, runs the deferred statements and opens a root frame for the new one.
 * New declarations go to the region of the current block or of the architecture symbol, and the
 * shared tables for subexpressions and modules put theirs there too.
 */
#include "design/arch.h"

#include <ostream>
#include <set>

#include "design/arch_signature.h"
#include "design/cond_control.h"
#include "design/cse.h"
#include "design/design_unit.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/modgen.h"
#include "design/node_reading.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "design/vhdl_declarations.h"
#include "foundation/frame/options.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_registration.h"

Metaclass Arch::class_record;

Text_msg Arch_E85("E85", ARCH_E85_TEXT);

namespace {

// A library clause stands before the unit it serves, at the level of the
// unit's symbol: the test looks back from the architecture symbol, then from
// its entity's.
int Sees_ieee(Symbol_table* table, Vsymbol* architecture) {
    if (!table || !architecture) return 0;
    if (table->uses_ieee(architecture)) return 1;
    return architecture->type && table->uses_ieee(architecture->type) ? 1 : 0;
}

// The region that receives new declarations: the current block's label
// symbol, else the architecture symbol.
Parent_type* Declaration_region(const Arch* arch) {
    if (arch->current_block)
        if (Parent_type* p = Cast_to<Parent_type>(arch->current_block->label_symbol)) return p;
    // Null when the symbol is no region either; callers then fall back on the symbol table or
    // leave its position alone.
    return Cast_to<Parent_type>(arch->symbol);
}

}  // namespace

// ---- construction ----

Arch::Arch(Design_unit* design_unit, Vsymbol* owner)
    : symbol(owner), symbols(design_unit ? design_unit->symbols : nullptr), unit(design_unit) {
    // The list must exist first, because add_statement appends to it when no block is open.
    statements = new Tree_node_list;
    // A body whose owner is no architecture is a subprogram. It gets one process at once, so that
    // its statements have a place to go and a root condition.
    if (owner && owner->kind != Kind_architecture) {
        Process_statement* process =
            new Process_statement(nullptr, new Tree_node_list, static_cast<Aggregate_expr*>(nullptr));
        add_statement(process);
        begin_process(process);
    }
    ieee_visible = Sees_ieee(symbols, symbol);
}

Arch* Arch::create_for_entity(Design_unit* design_unit, const char* text, Vsymbol* entity) {
    Arch* arch = new Arch;
    arch->unit = design_unit;
    arch->symbols = design_unit ? design_unit->symbols : nullptr;
    Symbol_table* table = arch->symbols;
    Parent_type* entity_region = Cast_to<Parent_type>(entity);
    Start_scope* start = nullptr;
    End_scope* end = nullptr;
    if (table) {
        // The scope is opened at the end of the entity's region and closed again straight away.
        // This yields the start and end marks of an empty region, between which declarations can
        // be added later.
        table->open_scope(0, entity_region ? Cast_to<End_scope>(entity_region->close_mark) : nullptr, nullptr);
        table->close_scope(start, end);
    }
    Parent_type* owner = new Parent_type(Safe_strdup(text ? text : ""), start, end, Kind_architecture, entity);
    arch->symbol = table ? table->add_symbol(owner) : owner;
    arch->ieee_visible = Sees_ieee(table, arch->symbol);
    arch->statements = new Tree_node_list;
    return arch;
}

Arch::~Arch() {
    // Frames left open are only deleted, not closed, so none of the work of close_frame is done
    // here.
    while (Cond_control* f = frame) {
        frame = f->enclosing;
        delete f;
    }
    if (deferred) {
        // Deferred statements that never ran still hold a reference each, which is given back
        // here.
        while (Object* s = static_cast<Object*>(deferred->remove_first()))
            if (Tree_node* node = Cast_to<Tree_node>(s)) node->release();
        delete deferred;
    }
    delete shared_subexpressions;
    delete shared_modules;
    delete variable_map;
    delete signature;
    Release_node(generic_values);
    Release_node(subprogram_body);
    Release_node(statements);
}

// ---- persistent form ----

void Arch::write_poly(Poly_write* w) const {
    // The order of the fields is the stored format, and read_poly must read them in the same
    // order. The current process and block, the frames, the deferred list and the two sharing
    // tables exist only during building and are not written.
    Tree_node_list::write_ptr(w, statements);
    Vsymbol::write_ptr(w, symbol);
    Symbol_table::write_ptr(w, symbols);
    Symbol_map::write_ptr(w, variable_map);
    write_ptr(w, generic_arch);
    Arch_signature::write_ptr(w, signature);
    Write_object_pointer(w, subprogram_body);
    w->write_long(ieee_visible);
    Tree_node_list::write_ptr(w, generic_values);
}

void Arch::read_poly(Poly_read* r) {
    Read_held_node(r, this, statements);
    Vsymbol::read_ptr(r, symbol);
    Symbol_table::read_ptr(r, symbols);
    Read_owned_pointer(r, this, variable_map);
    read_ptr(r, generic_arch);
    Read_owned_pointer(r, this, signature);
    Read_held_node(r, this, subprogram_body);
    r->read_long(ieee_visible);
    Read_held_node(r, this, generic_values);
}

void Arch::write_ptr(Poly_write* w, const Arch* arch) { Write_object_pointer(w, arch); }
void Arch::read_ptr(Poly_read* r, Arch*& arch) { Read_object_pointer(r, arch); }

// ---- names ----

const char* Arch::name() const {
    // The result is never null, so it can be printed or compared directly.
    const char* n = symbol ? symbol->name() : nullptr;
    return n ? n : "";
}

Vsymbol* Arch::get_entity() const { return symbol ? symbol->type : nullptr; }

// ---- declarations and statements ----

void Arch::declare_symbol(Vsymbol* new_symbol) {
    if (Parent_type* region = Declaration_region(this))
        region->add_member(symbols, new_symbol);
    else if (symbols)
        symbols->add_symbol(new_symbol, 1);
}

Sym_entry* Arch::enter_declarations() {
    if (!symbols) return nullptr;
    // The caller must put this position back into the table when its declarations are made, as
    // share_subexpressions does. Without a table there is nothing to restore and the result is
    // null.
    Sym_entry* previous = symbols->current;
    if (Parent_type* region = Declaration_region(this)) region->place_current_at_end(symbols);
    return previous;
}

void Arch::add_statement(Statement* statement) {
    if (current_block)
        current_block->add_statement(statement);
    else
        statements->append(statement);
}

int Arch::remove_statement(Statement* statement) {
    // Only the top list is searched; a statement inside a block is not found.
    return statements && statement ? statements->nodes.remove(statement) : 0;
}

void Arch::begin_process(Process_statement* process) {
    // Only the root frame (with continuations) is open when a process ends
    // normally; frames an unfinished construct left are closed as well, so
    // that none leaks into the next process.
    while (frame) frame = frame->close_frame(this, process ? 1 : 0);
    current_process = nullptr;
    if (deferred) {
        Dobject_list* work = deferred;
        // The list is detached before it runs. A statement that defers another one then starts a
        // new list, instead of growing the one being walked, and the new entry waits for the next
        // call.
        deferred = nullptr;
        slist_iterator it(*work);
        while (void* e = it.next())
            if (Statement* s = Cast_to<Statement>(static_cast<Object*>(e))) s->run_deferred(this);
        // The references are released only after all statements have run, so that each of them
        // still exists while the others do their work. No process is current during this time, so
        // add_to_process would end in the fatal error.
        while (Object* s = static_cast<Object*>(work->remove_first()))
            if (Tree_node* node = Cast_to<Tree_node>(s)) node->release();
        delete work;
    }
    // A null process just ends the last one and leaves no frame open.
    if (process) {
        current_process = process;
        push_condition_frame(0, 0);
        // The root frame has a single branch with the condition '1', so statements outside any IF
        // or CASE also have a condition to stand under.
        frame->root = 1;
        add_branch_condition(new Char_literal_expr('1', process), 1);
    }
}

void Arch::add_deferred(Statement* statement) {
    if (!deferred) deferred = new Dobject_list;
    // The reference is taken over; it is given back once the statement has run, or in the
    // destructor.
    deferred->append(statement);
}

void Arch::add_to_process(Statement* statement) {
    if (!current_process) Tree_node::fatal(statement, Arch_E85, ARCH_E85_TEXT);
    current_process->append(statement);
}

// ---- condition frames ----

void Arch::push_condition_frame(int state_argument, int complete) {
    // The new frame gets the present one as its enclosing frame, which makes the frames a stack. A
    // state argument other than 0 selects the frame kind for states.
    Cond_control* f = state_argument ? new State_control(frame, state_argument) : new Cond_control(frame);
    if (complete) f->complete = 1;
    frame = f;
}

void Arch::add_branch_condition(Expr_node* condition, int value) {
    // Continuations lie on top of the frame that the branch belongs to, so they must be closed
    // before it is added.
    if (frame && frame->kind == Cond_control::Continuation) frame = frame->close_continuations(this);
    if (!frame) {
        // The reference to the condition is taken over in each case, even when no frame can use
        // it.
        Release_node(condition);
        return;
    }
    frame->add_branch(condition, value);
}

void Arch::end_branch() {
    if (frame) frame->record_branch_values();
}

void Arch::reset_frames() {
    if (frame) frame->reset();
}

Cond_control* Arch::pop_condition_frame() {
    // Closing returns the frame that is then on top, and the caller gets the same one.
    if (frame) frame = frame->close_frame(this, 0);
    return frame;
}

// ---- shared tables ----

Expr_node* Arch::share_subexpressions(Expr_node* expression) {
    // A null expression is the signal to forget the table, so that later expressions share nothing
    // with earlier ones.
    if (!expression) {
        delete shared_subexpressions;
        shared_subexpressions = nullptr;
        return nullptr;
    }
    if (Opt_cse_level == 0) return expression;
    if (!shared_subexpressions) shared_subexpressions = new Cse(symbols);
    // The temporaries are declared where this architecture's declarations go.
    Sym_entry* saved = enter_declarations();
    Expr_node* shared = shared_subexpressions->share(expression);
    // The table goes back to where the caller was declaring; otherwise its next symbols would land
    // in this region.
    if (symbols) symbols->current = saved;
    return shared;
}

void Arch::share_operator_module(Component_subst* operation, int level) {
    if (!shared_modules) {
        Parent_type* region = Declaration_region(this);
        // The entry just before the close mark is the last one in the region. It is taken once,
        // when the table is made, so a block entered later does not move it.
        Sym_entry* last = region && region->close_mark ? region->close_mark->prev : nullptr;
        shared_modules = new Mod_gen_hash_table(symbols, last);
    }
    shared_modules->share(operation, level);
}

Symbol_map* Arch::symbol_map() {
    if (!variable_map) variable_map = new Symbol_map(symbols);
    // A map that exists without a table, as can be the case after reading, is tied to this
    // architecture's table before use.
    if (!variable_map->table) variable_map->table = symbols;
    return variable_map;
}

void Arch::apply_generics() {
    if (!generic_values || !generic_arch) return;
    if (Parent_type* owner = Cast_to<Parent_type>(generic_arch->symbol)) owner->take_member_values(generic_values);
}

void Arch::visit_statements(To_pld* visitor) {
    Arch_iterator it(this);
    while (Statement* s = it.next()) s->accept(visitor);
}

// ---- printing ----

std::ostream& Arch::print(std::ostream& os) const {
    // The same test as in the constructor: an owner that is no architecture means a subprogram.
    if (symbol && symbol->kind == Kind_architecture)
        os << "Architecture " << name() << " of " << Symbol_name(get_entity()) << "\n";
    else
        os << "Subprogram " << name() << "\n";
    if (statements) statements->print(os);
    return os << "\n";
}

std::ostream& Arch::print_vhdl(std::ostream& os) const {
    os << "ARCHITECTURE " << name() << " OF " << Symbol_name(get_entity()) << " IS\n";
    // The fields of a record type stand in the region's list as objects.
    std::set<const Vsymbol*> fields;
    // The fields are gathered beforehand, since one may stand in the list before or after its
    // record type. Each would otherwise be printed as an object of its own.
    Member_iterator all(symbol, 1);
    while (Vsymbol* m = all.next())
        if (Field_list* list = Cast_to<Field_list>(m))
            for (int i = 0; i < list->member_count(); ++i) fields.insert(list->member(i));
    // Types and attribute declarations first: an object's declaration
    // carries its ATTRIBUTE lines, which need the attribute
    // declared before them.
    for (int types = 1; types >= 0; --types) {
        Member_iterator members(symbol, 1);
        Vsymbol* m = members.next();
        while (m) {
            // The walk stays one member ahead, because whether a member is an integer companion
            // depends on the one after it.
            Vsymbol* next = members.next();
            // The first pass, with types at 1, takes types and attributes, and the second takes
            // the rest. Each member fits one pass only, so nothing is declared twice.
            if (Is_type_or_attribute(m) == (types == 1) && !Is_integer_companion(m, next) && !fields.count(m))
                m->print_declaration(os);
            m = next;
        }
    }
    os << "BEGIN\n\n";
    Arch_iterator it(this);
    while (Statement* s = it.next()) Print_concurrent_vhdl(os, s);
    return os << "\nEND " << name() << ";\n";
}

const char* Mode_word(int mode) {
    switch (mode) {
        case Mode_in:
            return "IN ";
        case Mode_out:
            return "OUT ";
        case Mode_inout:
            return "INOUT ";
        // Left out, a buffer or linkage port would read as an input port.
        case Mode_buffer:
            return "BUFFER ";
        case Mode_linkage:
            return "LINKAGE ";
        default:
            // Each word above ends with a space so that a type can follow directly; any other mode
            // adds nothing.
            return "";
    }
}

std::ostream& Arch::print_entity_vhdl(std::ostream& os) const {
    Vsymbol* entity = get_entity();
    const char* entity_name = Symbol_name(entity);
    os << "ENTITY " << entity_name << " IS\n";
    // VHDL wants the generic clause before the port clause, so this order must stay.
    Print_interface_clause(os, entity, "\tGENERIC(", true);
    Print_interface_clause(os, entity, "\tPORT(", false);
    for (const char* attribute : {"part_name", "pin_numbers", "order_code"}) {
        Expr_node* value = entity ? entity->attribute_value(attribute) : nullptr;
        // An attribute without a value on the entity gets no line at all.
        if (!value) continue;
        os << "\tATTRIBUTE " << attribute << " of " << entity_name << ":ENTITY IS ";
        value->print_vhdl(os, 0) << ";\n";
    }
    return os << "END " << entity_name << ";\n";
}

// ---- iteration ----

Arch_iterator::Arch_iterator(const Arch* arch) : it_(arch ? arch->statements : nullptr) {}

Statement* Arch_iterator::next() {
    // Nodes in the list that are no statements are passed over, so null means the end of the list.
    while (Tree_node* node = it_.next())
        if (Statement* s = Cast_to<Statement>(node)) return s;
    return nullptr;
}

void Register_arch_classes() { Enroll_class<Arch>("Arch"); }
