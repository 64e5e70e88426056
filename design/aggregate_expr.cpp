/*
 * Keeps the elements of an aggregate and offers the ways to walk, change and match them. All
 * elements sit in one owned array, one reference each, and an element is either a plain value or
 * an association with its choice on the left and its value on the right. Reading goes through
 * element(), which turns a bad index or a pointer still pending in the store into null; the
 * iterator and Record_field_values() then look through the association to the value. Code that
 * stores or removes elements must keep the count of one reference per slot.
 */
#include "design/aggregate_expr.h"

#include <cstring>
#include <string>

#include "design/expr_messages.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Aggregate_expr::class_record;

Aggregate_expr::Aggregate_expr(const Tree_node* position, Variable_symbol* symbol)
    : Expr_node(position), symbol(symbol), elements(new Object_array) {}

Aggregate_expr::Aggregate_expr(Tree_node_list* list) : Expr_node(list), elements(new Object_array) {
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        if (Expr_node* e = Cast_to<Expr_node>(node)) {
            // The list is released at the end, so each expression needs a reference of its own to
            // outlive it. Nodes that are no expressions are left out, and later elements move up.
            e->acquire();
            elements->append(e);
        }
    }
    Release_node(list);
}

Aggregate_expr::~Aggregate_expr() {
    if (!elements) return;
    for (int i = element_count() - 1; i >= 0; --i) Release_node(element(i));
    delete elements;
}

void Aggregate_expr::write_poly(Poly_write* w) const {
    Object_array::write_ptr(w, elements);
    Variable_symbol::write_ptr(w, symbol);
}

void Aggregate_expr::read_poly(Poly_read* r) {
    Object_array::read_ptr(r, elements);
    Variable_symbol::read_ptr(r, symbol);
    Note_read_aggregate(this);
}

int Aggregate_expr::add_element(Expr_node* value, Expr_node* choice) {
    // An aggregate made by the default constructor has no array until its first element arrives.
    if (!elements) elements = new Object_array;
    elements->append(choice ? new Binary_expr(Op_association, choice, value) : value);
    return 0;
}

void Aggregate_expr::add_others(Expr_node* value) {
    // The value only lends its source position to the new literal, which gets its own copy of the
    // word.
    add_element(value, new Literal_expr(Safe_strdup("others"), value));
}

void Aggregate_expr::add_optional(Expr_node* value) {
    add_element(value, new Literal_expr(Safe_strdup("_optional"), value));
}

int Aggregate_expr::element_count() const { return elements ? static_cast<int>(elements->count()) : 0; }

Expr_node* Aggregate_expr::element(int i) const {
    if (i < 0 || i >= element_count()) return nullptr;
    Object* e = (*elements)[i];
    // A pending pointer does not yet lead to an object, so it must not be cast or followed.
    return Poly_read::is_pending(e) ? nullptr : Cast_to<Expr_node>(e);
}

int Aggregate_expr::count_without_defaults() const {
    int n = 0;
    for (int i = 0; i < element_count(); ++i) {
        const Binary_expr* a = As_association(element(i));
        // For (5, a => 6, others => 0) the result is 2: the first has no association, the second
        // has a choice that is no default word, and the third is passed over.
        if (!a || !a->left() || (!Is_others_choice(a->left()) && !Is_optional_choice(a->left()))) ++n;
    }
    return n;
}

Expr_node* Aggregate_expr::element_value(int i) const {
    Expr_node* e = element(i);
    if (const Binary_expr* a = As_association(e)) return a->right;
    return e;
}

void Aggregate_expr::set_element(int i, Expr_node* node) {
    if (i < 0) return;
    if (!elements) elements = new Object_array;
    // The old element is released before the new one is stored, so passing the node already held
    // here needs an extra reference.
    Release_node(element(i));
    elements->at(i) = node;
}

void Aggregate_expr::set_element_value(int i, Expr_node* node) {
    Expr_node* e = element(i);
    // In an association only the right side changes and the choice stays. A plain value is
    // replaced as a whole, unless it is the same node, which set_element would release before
    // storing it again.
    if (Binary_expr* a = As_association(e)) {
        Replace_node_ref(node, a->right);
    } else if (node != e) {
        set_element(i, node);
    }
}

Expr_node* Aggregate_expr::take_first() {
    if (element_count() == 0) return nullptr;
    Expr_node* e = element(0);
    elements->remove(0);
    if (Binary_expr* a = As_association(e)) {
        Expr_node* value = a->right;
        // The value must gain its own reference before the association goes, since the association
        // may hold the last one.
        if (value) value->acquire();
        a->release();
        return value;
    }
    // For a plain value the reference that the array held passes to the caller.
    return e;
}

char* Aggregate_expr::string_value() const {
    std::string text;
    for (int i = 0; i < element_count(); ++i) {
        const Char_literal_expr* c = Cast_to<Char_literal_expr>(element(i));
        if (!c) return nullptr;
        text += static_cast<char>(c->character);
    }
    return Safe_strdup(text.c_str());
}

int Aggregate_expr::memory_size() const { return metaclass()->size + (elements ? elements->memory_size() : 0); }

Variable_symbol* Aggregate_expr::named_variable() const {
    if (element_count() != 1) return nullptr;
    Expr_node* e = element(0);
    if (const Binary_expr* a = As_association(e)) {
        // One element without a choice is like an expression in parentheses and is looked through;
        // with a choice it is a real aggregate and names no variable.
        if (a->left() || !a->right) return nullptr;
        return a->right->named_variable();
    }
    return e ? e->named_variable() : nullptr;
}

Variable_symbol* Aggregate_expr::target_variable(int report, Handle_function* handler) {
    // The aggregate gives way to its only element just when it has no composite object of its own;
    // otherwise the base class decides.
    if (element_count() == 1 && !symbol) {
        Expr_node* e = element(0);
        if (Binary_expr* a = As_association(e)) {
            if (!a->left() && a->right) return a->right->target_variable(report, handler);
        } else if (e) {
            return e->target_variable(report, handler);
        }
    }
    return Expr_node::target_variable(report, handler);
}

// ---- walking the elements ----

Expr_node* Aggregate_iterator::next(Binary_expr** association) {
    if (association) *association = nullptr;
    if (!aggregate_ || index_ >= aggregate_->element_count()) return nullptr;
    Expr_node* e = aggregate_->element(index_++);
    if (Binary_expr* a = As_association(e)) {
        if (association) *association = a;
        return a->right;
    }
    return e;
}

Expr_node* Aggregate_iterator::next_positional() {
    Binary_expr* a = nullptr;
    Expr_node* value = next(&a);
    // An association whose choice is missing still passes as positional.
    if (a && a->left()) Tree_node::fatal(a, Expr_E35, EXPR_E35_TEXT);
    return value;
}

bool Record_field_values(const Aggregate_expr* aggregate, Record_type* record, std::vector<Expr_node*>& values) {
    values.clear();
    int n = record ? record->member_count() : 0;
    if (!aggregate || n <= 0) return false;
    // A null slot means that the field is still open; both the duplicate test and the fill by
    // "others" rely on it. With fields a, b, c, the aggregate (1, c => 3, others => 0) fills slot
    // 0, then slot 2, then slot 1.
    values.assign(static_cast<size_t>(n), nullptr);
    bool named = false, whole = true;
    int position = 0;
    for (int i = 0; whole && i < aggregate->element_count(); ++i) {
        Expr_node* element = aggregate->element(i);
        const Binary_expr* association = As_association(element);
        Expr_node* choice = association ? association->left() : nullptr;
        Expr_node* value = association ? association->right : element;
        int k = -1;
        if (choice && Is_others_choice(choice)) {
            for (Expr_node*& open : values)
                if (!open) open = value;
            break;
        } else if (const Sym_expr* name = choice ? Cast_to<Sym_expr>(choice) : nullptr) {
            named = true;
            k = name->symbol && name->symbol->name() ? record->member_index(name->symbol->name()) : -1;
        } else if (!choice && !named) {
            k = position++;
        }
        // The index stays -1 for an unknown name, another kind of choice, or a positional value
        // after a named one. These, an index past the last field and a field already filled all
        // end the match.
        whole = k >= 0 && k < n && !values[static_cast<size_t>(k)];
        if (whole) values[static_cast<size_t>(k)] = value;
    }
    // Without "others" a field may still be open here, and that also makes the match fail.
    for (Expr_node* v : values) whole = whole && v;
    if (!whole) values.clear();
    return whole;
}

static int Is_choice_word(const Expr_node* node, const char* word) {
    const Literal_expr* l = Cast_to<Literal_expr>(node);
    return l && l->text && std::strcmp(l->text, word) == 0;
}

int Is_others_choice(const Expr_node* node) { return Is_choice_word(node, "others"); }

int Is_optional_choice(const Expr_node* node) { return Is_choice_word(node, "_optional"); }

int Is_null_expr(const Expr_node* node) {
    const Sym_expr* s = Cast_to<Sym_expr>(node);
    return s && s->symbol && s->symbol->code == Code_null_type;
}
