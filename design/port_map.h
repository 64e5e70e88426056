// A component instantiation: the instantiated component (or entity), the
// association lists of its generic map and port map, the synthesis
// attributes it carries, the component binding (FOR ... USE) that applies to it and
// the signature that selects its specialised architecture.
// The label and the run-wide instance number are the statement base's.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/statements.h"
#include "design/synth_atts.h"
#include "foundation/frame/text_msg.h"

class Arch;
class Arch_signature;
class Assoc_callback;
class Assoc_list;
class Config_spec_sym;
class Expr_node;
class Handle_function;
class Object_array;
class Parent_type;
class Symbol_table;
class Tree_node_list;
class Variable_symbol;
class Vsymbol;

class Port_map : public Hier_statement {
    ZYRA_PERSISTENT(Port_map)
public:
    Port_map() = default;
    // Takes over the label (a Safe_malloc text or null).  The port actuals
    // and generic actuals are the analyser's association elements (not taken
    // over); `level` and the callbacks go to the port association list,
    // whose level is one more.
    Port_map(Symbol_table* symbols, char* label, Vsymbol* component, Tree_node_list* port_actuals,
             Tree_node_list* generic_actuals, Arch* generic_arch, int level, Assoc_callback* formal_callback,
             Assoc_callback* actual_callback);
    ~Port_map() override;

    // A copy under another label (taken over), sharing the source's symbols
    // and component, with copies of its association lists and attributes,
    // and neither component binding nor signature.
    static Port_map* copy_with_label(const Port_map* source, char* label);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Port_map* map);
    static void read_ptr(Poly_read* r, Port_map*& map);

    std::ostream& print(std::ostream& os) const override;
    std::ostream& dump(std::ostream& os, int indent) const override;
    std::ostream& print_vhdl(std::ostream& os) const override;
    // The objects that the instance reads (actuals of formals not OUT) and
    // writes (actuals of formals not IN) are appended to the set.
    void collect_read_variables(Object_array* set) const override;
    void collect_written_variables(Object_array* set) const override;
    // Every actual replaced by its evaluation, so that removed wires give way
    // to their sources; returns 0.  The wires themselves are not consulted.
    int remove_wires(Binary_hash* wires) override;

    void set_component(Vsymbol* symbol) { component = symbol; }
    int port_count() const;
    int get_port_assoc(int i, Variable_symbol** formal, Expr_node** actual) const;
    int get_generic_assoc(int i, Variable_symbol** formal, Expr_node** actual) const;
    // The i-th port actual becomes a reference to the object.
    void set_port_actual(int i, Variable_symbol* object);
    Variable_symbol* find_port(const char* name, Expr_node** actual) const;
    Variable_symbol* find_generic(const char* name, Expr_node** actual) const;
    // Returns the signature and leaves none behind.
    Arch_signature* take_signature();

    // The entity and architecture names that bind the instance: the
    // component's name and none, unless a component binding
    // among the declarations of the scopes applies.
    void binding_names(Vsymbol* scope, Vsymbol* second_scope, const char** entity, const char** architecture);
    // Binds the generic and port maps to the generic and port lists of an
    // entity; with a member list, its members are initialised afterwards.
    void bind_to_entity(Vsymbol* entity, Parent_type* members, Handle_function* handler);

    Symbol_table* symbols = nullptr;
    Vsymbol* component = nullptr;       // a Port_syms holder
    Assoc_list* port_map = nullptr;     // owned
    Assoc_list* generic_map = nullptr;  // owned, or null
    Arch* generic_arch = nullptr;       // the architecture elaborated for the signature
    Vsymbol* qualifier = nullptr;
    Synth_atts atts;
    uint8_t is_generic = 0;
    Arch_signature* signature = nullptr;  // owned, or null
    Config_spec_sym* config_spec = nullptr;
    uint8_t names_searched = 0;  // not persistent
    uint8_t rtlpkg_bound = 0;    // not persistent
};

// The complete associations of an instance's port map.
class Port_map_iterator {
public:
    explicit Port_map_iterator(const Port_map* map) : map_(map) {}
    // The next association with both formal and actual; 0 at the end.
    int next(Variable_symbol** formal, Expr_node** actual);
    // The value recorded for the association last returned, or null.
    Expr_node* current_value() const;

private:
    const Port_map* map_;
    int index_ = -1;
};

extern Text_msg Port_map_E475;  // generics bound to an instance without: component
#define PORT_MAP_E475_TEXT "Component '%s' declares no generics and has no generic map; its entity has generics."
