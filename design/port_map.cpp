// Component instances: building the generic and port maps, the signature,
// binding to an entity, printing.
#include "design/port_map.h"

#include <ostream>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/assoc_list.h"
#include "design/config_specs.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/sym_exprs.h"
#include "design/symbol_names.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Port_map::class_record;
Text_msg Port_map_E475("E475", PORT_MAP_E475_TEXT);

namespace {

Port_syms* Holder_of(Vsymbol* component) { return Cast_to<Port_syms>(component); }

// The complete associations as "formal=>actual, ...".  The predefined
// signals "zero" and "one", which tie a port to a constant, are declared
// in no unit that VHDL reads: they print as the literals they stand for.
void Print_map(std::ostream& os, const Assoc_list* list, const char* head, const Symbol_table* symbols) {
    if (!list) return;
    Assoc_list_iterator it(list);
    Variable_symbol* formal;
    Expr_node* actual;
    bool first = true;
    while (it.next(&formal, &actual)) {
        // The head is written with the first association and the closing parenthesis only if there
        // was one, so a map without complete associations prints nothing. Two ports give PORT
        // MAP(a=>x, b=>'0').
        os << (first ? head : ", ") << Symbol_name(formal) << "=>";
        // A tie is recognised by being the table's own symbol, not by its name, so another signal
        // called zero prints as itself. Without a symbol table nothing is replaced.
        Variable_symbol* tie = symbols && Cast_to<Var_expr>(actual) ? actual->named_variable() : nullptr;
        if (tie && tie == symbols->zero_constant)
            os << "'0'";
        else if (tie && tie == symbols->one_constant)
            os << "'1'";
        else
            actual->print_vhdl(os, 0);
        first = false;
    }
    if (!first) os << ")\n";
}

// The actuals' objects of formals whose mode is not `excluded`.
void Collect(const Assoc_list* list, int excluded, Object_array* set) {
    if (!list) return;
    Assoc_list_iterator it(list);
    Variable_symbol* formal;
    Expr_node* actual;
    while (it.next(&formal, &actual))
        if (formal->mode_token() != excluded) actual->collect_variables(set);
}

void Evaluate_actuals(Assoc_list* list) {
    if (!list) return;
    for (int i = 0; i < list->count(); ++i) {
        Variable_symbol* formal;
        Expr_node* actual;
        list->get(i, &formal, &actual);
        if (!actual) continue;
        // The extra reference keeps the node alive while it is evaluated. If evaluate gives
        // another node, it is released again; if the same node comes back, the reference goes to
        // set_actual along with it.
        actual->acquire();
        Expr_node* value = actual->evaluate(nullptr, 0);
        if (value != actual) actual->release();
        list->set_actual(i, value);
    }
}

}  // namespace

// Builds the generic map before the port map, then collects the component's attributes and makes
// the signature. A component that is no Port_syms has no lists: the port map is then built with
// null ports and no generic map is made.
Port_map::Port_map(Symbol_table* table, char* label_text, Vsymbol* component_symbol, Tree_node_list* port_actuals,
                   Tree_node_list* generic_actuals, Arch* arch, int level, Assoc_callback* formal_callback,
                   Assoc_callback* actual_callback)
    : Hier_statement(label_text), symbols(table), component(component_symbol), generic_arch(arch) {
    set_position(port_actuals);
    Port_syms* holder = Holder_of(component);
    Field_list* generics = holder ? holder->generic_list() : nullptr;
    Field_list* ports = holder ? holder->port_list() : nullptr;
    if (generics && generics->member_count() > 0) {
        is_generic = 1;
        Tree_node_list* given = generic_actuals;
        Tree_node_list* empty = nullptr;
        // When no generic actuals are given, an empty list is used, so an instance of a component
        // with generics still has a generic_map to bind. The list takes its position from the
        // instance.
        if (!given) {
            empty = new Tree_node_list;
            empty->set_position(this);
            given = empty;
        }
        generic_map = new Assoc_list(table, generics, given, 0, nullptr, nullptr);
        // Frees only the empty list made above; the pointer is null when the caller gave a list,
        // which is not released here.
        Release_node(empty);
        // The ports' ranges may follow the generics' values.
        generic_map->bind_formals(generics, nullptr);
        // Runs after the binding, so that ranges are worked out from this instance's generic
        // values.
        if (ports) ports->reset_members(0, nullptr);
    } else if (holder && holder->port_list_with_own_length()) {
        is_generic = 1;
    }
    port_map = new Assoc_list(table, ports, port_actuals, level + 1, formal_callback, actual_callback);
    if (component) atts.collect_from(component);
    if (is_generic) signature = new Arch_signature(this);
}

// The instance owns its two maps and its signature; the table, component, architecture and
// configuration specification are not deleted here. A pointer still pending from a read does not
// yet lead to an object, so it must not be deleted.
Port_map::~Port_map() {
    if (!Poly_read::is_pending(port_map)) delete port_map;
    if (!Poly_read::is_pending(generic_map)) delete generic_map;
    if (!Poly_read::is_pending(signature)) delete signature;
}

// A given label_text is stored as it is, while the source's label is duplicated so that the two
// instances do not share one string. The signature and config_spec are not carried over.
Port_map* Port_map::copy_with_label(const Port_map* source, char* label_text) {
    Port_map* copy = new Port_map;
    copy->set_position(source);
    copy->instance_number = source->instance_number;
    copy->label = label_text ? label_text : (source->label ? Safe_strdup(source->label) : nullptr);
    copy->symbols = source->symbols;
    copy->component = source->component;
    copy->qualifier = source->qualifier;
    copy->generic_arch = source->generic_arch;
    copy->is_generic = source->is_generic;
    copy->rtlpkg_bound = source->rtlpkg_bound;
    if (source->port_map) copy->port_map = new Assoc_list(*source->port_map);
    if (source->generic_map) copy->generic_map = new Assoc_list(*source->generic_map);
    copy->atts.merge(&source->atts);
    return copy;
}

void Port_map::write_poly(Poly_write* w) const {
    Symbol_table::write_ptr(w, symbols);
    Vsymbol::write_ptr(w, component);
    Assoc_list::write_ptr(w, port_map);
    Assoc_list::write_ptr(w, generic_map);
    Arch::write_ptr(w, generic_arch);
    Vsymbol::write_ptr(w, qualifier);
    w->write_object(&atts);
    w->write_byte(is_generic);
    Arch_signature::write_ptr(w, signature);
    Write_object_pointer(w, config_spec);
}

// The fields come in the order write_poly put them. Owned parts go through Read_owned_pointer,
// which lets settling refuse a file where two instances claim the same list; shared objects are
// read as plain references.
void Port_map::read_poly(Poly_read* r) {
    Symbol_table::read_ptr(r, symbols);
    Vsymbol::read_ptr(r, component);
    Read_owned_pointer(r, this, port_map);
    Read_owned_pointer(r, this, generic_map);
    Arch::read_ptr(r, generic_arch);
    Vsymbol::read_ptr(r, qualifier);
    r->read_embedded(&atts);
    is_generic = static_cast<uint8_t>(r->read_byte());
    Read_owned_pointer(r, this, signature);
    Read_object_pointer(r, config_spec);
    // Not stored in the file; clearing it makes binding_names search again unless a config_spec
    // was read.
    names_searched = 0;
    rtlpkg_bound = 0;
}

void Port_map::write_ptr(Poly_write* w, const Port_map* map) { Write_object_pointer(w, map); }
void Port_map::read_ptr(Poly_read* r, Port_map*& map) { Read_object_pointer(r, map); }

std::ostream& Port_map::print(std::ostream& os) const {
    os << "Port_map - Component instantiation of " << Symbol_name(component) << "\n";
    if (port_map) port_map->print(os);
    os << "\n";
    if (generic_map) {
        os << "generic map ";
        generic_map->print(os);
        os << "\n";
    }
    if (generic_arch) os << "Generic architecture:  " << generic_arch->name() << "\n";
    return os;
}

std::ostream& Port_map::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    return print(os);
}

// Each map ends its own line, so the closing semicolon stands on a line by itself after the last
// map.
std::ostream& Port_map::print_vhdl(std::ostream& os) const {
    if (label) os << label << ":";
    os << Symbol_name(component) << "\n";
    Print_map(os, generic_map, "\tGENERIC MAP(", symbols);
    Print_map(os, port_map, "\tPORT MAP(", symbols);
    return os << ";\n\n";
}

// A port whose mode is neither Mode_out nor Mode_in, such as inout, has its actual collected both
// here and by collect_written_variables.
void Port_map::collect_read_variables(Object_array* set) const { Collect(port_map, Mode_out, set); }

void Port_map::collect_written_variables(Object_array* set) const { Collect(port_map, Mode_in, set); }

int Port_map::remove_wires(Binary_hash*) {
    Evaluate_actuals(port_map);
    Evaluate_actuals(generic_map);
    return 0;
}

int Port_map::port_count() const { return port_map ? port_map->count() : 0; }

int Port_map::get_port_assoc(int i, Variable_symbol** formal, Expr_node** actual) const {
    if (!port_map) {
        *formal = nullptr;
        *actual = nullptr;
        return 0;
    }
    return port_map->get(i, formal, actual);
}

int Port_map::get_generic_assoc(int i, Variable_symbol** formal, Expr_node** actual) const {
    if (!generic_map) {
        *formal = nullptr;
        *actual = nullptr;
        return 0;
    }
    return generic_map->get(i, formal, actual);
}

void Port_map::set_port_actual(int i, Variable_symbol* object) {
    if (port_map) port_map->set_actual(i, new Var_expr(object, this));
}

Variable_symbol* Port_map::find_port(const char* name, Expr_node** actual) const {
    *actual = nullptr;
    return port_map ? port_map->find(name, actual) : nullptr;
}

Variable_symbol* Port_map::find_generic(const char* name, Expr_node** actual) const {
    *actual = nullptr;
    return generic_map ? generic_map->find(name, actual) : nullptr;
}

// Hands the signature over to the caller, who must then free it: clearing the field keeps the
// destructor from deleting it too, and a second call gives null.
Arch_signature* Port_map::take_signature() {
    Arch_signature* s = signature;
    signature = nullptr;
    return s;
}

void Port_map::binding_names(Vsymbol* scope, Vsymbol* second_scope, const char** entity, const char** architecture) {
    *entity = Symbol_name(component);
    *architecture = nullptr;
    if (!config_spec && !names_searched) {
        // Set before the search so that a failed one is not repeated; later calls then keep the
        // component's name even if they pass other scopes.
        names_searched = 1;
        for (Vsymbol* s : {scope, second_scope}) {
            if (!s || config_spec) continue;
            Member_iterator members(s, 1);
            while (Vsymbol* m = members.next()) {
                Config_spec_sym* spec = m->kind == Kind_configuration_spec ? Cast_to<Config_spec_sym>(m) : nullptr;
                const char *e = nullptr, *a = nullptr;
                if (spec && spec->applies_to(label, component, e, a)) {
                    config_spec = spec;
                    break;
                }
            }
        }
    }
    if (config_spec) {
        *entity = config_spec->entity_name;
        *architecture = config_spec->arch_name;
    }
}

void Port_map::bind_to_entity(Vsymbol* entity, Parent_type* members, Handle_function* handler) {
    Port_syms* holder = Holder_of(entity);
    Field_list* generics = holder ? holder->generic_list() : nullptr;
    Field_list* ports = holder ? holder->port_list() : nullptr;
    Config_spec_sym* spec = config_spec;
    if (spec && entity && entity->kind == Kind_entity && (spec->generic_map || spec->port_map)) {
        // The binding's own maps bind the entity to the component;
        // the instance then binds to the component's lists.
        Port_map* binding =
            new Port_map(symbols, nullptr, entity, spec->port_map, spec->generic_map, nullptr, 0, nullptr, nullptr);
        // The constructor sets no config_spec, so this call does not build a further binding. Null
        // members leave the resetting to the outer call.
        binding->bind_to_entity(entity, nullptr, handler);
        binding->release();
        Port_syms* declared = Holder_of(spec->component);
        // Only the list that the specification maps is swapped: with just a port map, the generics
        // still come from the entity and the ports from the declared component.
        if (spec->generic_map) generics = declared ? declared->generic_list() : nullptr;
        if (spec->port_map) ports = declared ? declared->port_list() : nullptr;
    }
    if (generics) {
        if (generic_map) {
            generic_map->bind_formals(generics, this);
        } else {
            Port_syms* own = Holder_of(component);
            // Reported only if the entity side has generics while neither this instance nor its
            // component has a list of them.
            if (!own || !own->generic_list()) {
                uint8_t column = this->column;
                // The error is reported at column 1 of the statement; the real column is put back
                // afterwards.
                this->column = 1;
                Tree_node::error(this, Port_map_E475, PORT_MAP_E475_TEXT, Symbol_name(component));
                this->column = column;
            }
        }
    }
    if (ports && port_map) port_map->bind_formals(ports, this);
    // Comes last, so that the members are reset with the generics and ports already bound.
    if (members) members->reset_members(0, handler);
}

// Steps to the next association that get accepts, passing over the others. The index stays on the
// one returned, which is what current_value reads; at the end both outputs are null.
int Port_map_iterator::next(Variable_symbol** formal, Expr_node** actual) {
    const Assoc_list* list = map_ ? map_->port_map : nullptr;
    while (list && ++index_ < list->count())
        if (list->get(index_, formal, actual)) return 1;
    *formal = nullptr;
    *actual = nullptr;
    return 0;
}

Expr_node* Port_map_iterator::current_value() const {
    const Assoc_list* list = map_ ? map_->port_map : nullptr;
    return list ? list->value_at(index_) : nullptr;
}
