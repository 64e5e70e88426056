/*
 * Frees, stores and measures the nodes for names built on a prefix, and finds the variable that an
 * element or field name stands for. A nested name is a chain of nodes linked by prefix:
 * target_variable goes down the chain first, then each level selects from the variable that came
 * back, and a null ends the lookup. Each read_poly takes its parts in the order write_poly put
 * them, so the two must change together.
 */
#include "design/name_exprs.h"

#include <cstring>

#include "design/composite_variables.h"
#include "design/expr_messages.h"
#include "design/node_reading.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Array_elem_expr::class_record;
Metaclass Record_field_expr::class_record;
Metaclass Attribute_name_expr::class_record;

// An absent part counts as 0, so an attribute without an argument needs no test of its own.
static int Size_of(const Expr_node* node) { return node ? node->memory_size() : 0; }

// ---- Array_elem_expr ----

Array_elem_expr::Array_elem_expr(Expr_node* prefix, Expr_node* index)
    : Expr_node(prefix), prefix(prefix), index(index) {}

Array_elem_expr::~Array_elem_expr() {
    Release_node(prefix);
    Release_node(index);
}

void Array_elem_expr::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, prefix);
    Expr_node::write_ptr(w, index);
}

void Array_elem_expr::read_poly(Poly_read* r) {
    Read_held_node(r, this, prefix);
    Read_held_node(r, this, index);
}

int Array_elem_expr::memory_size() const { return metaclass()->size + Size_of(prefix) + Size_of(index); }

Variable_symbol* Array_elem_expr::target_variable(int report, Handle_function* handler) {
    Variable_symbol* array = prefix ? prefix->target_variable(report, handler) : nullptr;
    if (!array || !index) return nullptr;
    // The index is evaluated on a copy, which leaves this node's own index as it was for a later
    // lookup with another handler.
    Expr_node* copy = index->clone();
    Expr_node* at = copy->evaluate(handler, 0);
    Variable_symbol* element = nullptr;
    if (at->is_static()) {
        // Unless the mapping is permanent, the element is taken from the variable at the end of
        // the array's mappings; with no such end, from the array itself.
        if (!(array->flags & Var_permanent_mapping))
            if (Variable_symbol* end = array->final_mapped_to()) array = end;
        element = array->element_at(at);
    }
    // evaluate may hand back the copy itself; releasing both then would drop the same reference
    // twice.
    if (at != copy) at->release();
    copy->release();
    return element;
}

int Array_elem_expr::symbol_kind() const { return prefix ? prefix->symbol_kind() : 0; }

int Array_elem_expr::signal_kind() const { return prefix ? prefix->signal_kind() : 0; }

// ---- Record_field_expr ----

Record_field_expr::Record_field_expr(Expr_node* prefix, char* field) : prefix(prefix), field(field) {}

Record_field_expr::~Record_field_expr() {
    Release_node(prefix);
    Safe_free(field);
}

void Record_field_expr::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, prefix);
    w->write_string(field);
}

void Record_field_expr::read_poly(Poly_read* r) {
    Read_held_node(r, this, prefix);
    Safe_free(field);
    r->read_string(field);
}

int Record_field_expr::memory_size() const {
    // The text counts with its terminator: the field "all" adds 4 bytes.
    return metaclass()->size + Size_of(prefix) + (field ? static_cast<int>(std::strlen(field)) + 1 : 0);
}

Variable_symbol* Record_field_expr::target_variable(int report, Handle_function* handler) {
    Variable_symbol* object = prefix ? prefix->target_variable(report, handler) : nullptr;
    if (!object) return nullptr;
    Variable_symbol* designated = nullptr;
    // An access value is followed before the field is looked up, so p.f and p.all.f reach the same
    // field; in the latter the inner node returns the designated record. A null access value is
    // error E152.
    if (object->access_target(designated)) {
        if (!designated) {
            const char* name = object->name();
            Tree_node::error(prefix, Expr_E152, EXPR_E152_TEXT, name ? name : "");
            return nullptr;
        }
        if (field && std::strcmp(field, "all") == 0) return designated;
        object = designated;
    }
    if (Record_variable* record = Cast_to<Record_variable>(object)) return record->field(field, this, nullptr);
    const char* name = object->name();
    Tree_node::error(prefix, Expr_E43, EXPR_E43_TEXT, name ? name : "");
    return nullptr;
}

int Record_field_expr::symbol_kind() const { return prefix ? prefix->symbol_kind() : 0; }

int Record_field_expr::signal_kind() const { return prefix ? prefix->signal_kind() : 0; }

// ---- Attribute_name_expr ----

Attribute_name_expr::Attribute_name_expr(Expr_node* prefix, Vsymbol* attribute, Expr_node* argument)
    : Expr_node(prefix), prefix(prefix), attribute(attribute), argument(argument) {}

Attribute_name_expr::~Attribute_name_expr() {
    Release_node(prefix);
    Release_node(argument);
}

void Attribute_name_expr::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, prefix);
    Vsymbol::write_ptr(w, attribute);
    Expr_node::write_ptr(w, argument);
}

void Attribute_name_expr::read_poly(Poly_read* r) {
    Read_held_node(r, this, prefix);
    Vsymbol::read_ptr(r, attribute);
    Read_held_node(r, this, argument);
}

// The attribute symbol is not counted, since the node does not own it.
int Attribute_name_expr::memory_size() const { return metaclass()->size + Size_of(prefix) + Size_of(argument); }
