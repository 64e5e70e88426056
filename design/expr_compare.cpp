// Copying, comparison, hashing, variable collection and expansion of
// expressions.
#include <cstring>

#include "design/aggregate_expr.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vector_forms.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"

namespace {

// A copy takes the source's type and source position.
template <class T>
T* Copy_origin(T* copy, const Expr_node* source) {
    // Type and position are set after construction because several constructors, such as the one
    // of Unary_expr, are given neither; the type symbol is shared with the source, not copied.
    copy->type = source->type;
    copy->set_position(source);
    return copy;
}

// Null stays null, so optional parts, such as the operand of an allocator or the argument of an
// attribute, copy without a test at each call.
Expr_node* Clone_of(const Expr_node* node) { return node ? node->clone() : nullptr; }

// The argument list of a copied call: clones of the source's associations.
Tree_node_list* Clone_list(const Tree_node_list* list) {
    // A call without a list gets a copy without one, not an empty list.
    if (!list) return nullptr;
    Tree_node_list* copy = new Tree_node_list;
    Tree_node_iterator it(list);
    while (Tree_node* node = it.next()) {
        if (const Expr_node* e = Cast_to<Expr_node>(node)) {
            copy->append(e->clone());
        } else {
            // A node that is no expression is shared by both lists; the added reference is the one
            // the copy holds.
            node->acquire();
            copy->append(node);
        }
    }
    return copy;
}

// Two operands are equal when they are the same node or both present and equal.
int Same_or_equal(const Expr_node* a, const Expr_node* b) { return a == b || (a && b && a->equals(b)); }

// On a 64-bit platform only the low half of the address counts. Equal pointers still give equal
// hashes, but the values can differ from run to run, so no lasting order may rest on them.
uint32_t Address_hash(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

uint32_t Hash_of(const Expr_node* node) { return node ? node->hash_value() : 0; }

int Is_bit_or_boolean_type(const Vsymbol* type) {
    return type && (type->code == Code_bit || type->code == Code_boolean);
}

}  // namespace

// Gives 1 or 0 for a relational operator and -1 for any other: 3 and 5 give 1 under Op_less and -1
// under Op_and. Binary_expr::fold_evaluated takes only 0 and 1 as a decision and goes on to other
// ways of folding after -1.
int Decide(long a, long b, int op) {
    switch (op) {
        case Op_less:
            return a < b;
        case Op_equal:
            return a == b;
        case Op_greater:
            return a > b;
        case Op_not_equal:
            return a != b;
        case Op_less_equal:
            return a <= b;
        case Op_greater_equal:
            return a >= b;
        default:
            return -1;
    }
}

// ---- clone ----

Expr_node* Sym_expr::clone() const { return Copy_origin(new Sym_expr(symbol, this), this); }

Expr_node* Range_expr::clone() const { return Copy_origin(new Range_expr(symbol, this), this); }

Expr_node* Var_expr::clone() const {
    // The symbol goes straight into the field, so the copy names exactly what the source names.
    // The flags must come along: value_of_variable leaves a reference with non-zero flags as it
    // is, and a copy without them could be replaced by a value.
    Var_expr* copy = new Var_expr(nullptr, this, flags);
    copy->symbol = symbol;
    return Copy_origin(copy, this);
}

Expr_node* Char_literal_expr::clone() const {
    return Copy_origin(new Char_literal_expr(character, symbol, this), this);
}

// A text literal keeps its unit too: a physical literal stays one.
Expr_node* Literal_expr::clone() const {
    // The text is duplicated, so that the two nodes do not share one buffer.
    Literal_expr* copy = text ? new Literal_expr(Safe_strdup(text), this) : new Literal_expr(value, this);
    copy->value = value;
    copy->unit = unit;
    // Without this mark, folding an operation on the copy could report an overflow that was
    // already reported for the source.
    copy->wrapped = wrapped;
    return Copy_origin(copy, this);
}

Expr_node* Unary_expr::clone() const { return Copy_origin(new Unary_expr(op, Clone_of(operand)), this); }

Expr_node* Binary_expr::clone() const {
    return Copy_origin(new Binary_expr(op, Clone_of(operand), Clone_of(right)), this);
}

Expr_node* Aggregate_expr::clone() const {
    Aggregate_expr* copy = new Aggregate_expr(this, symbol);
    int n = element_count();
    copy->elements->resize(n);
    // Null elements stay null, and an association is copied with both its parts, since it is a
    // Binary_expr itself.
    for (int i = 0; i < n; ++i) copy->elements->at(i) = Clone_of(element(i));
    return Copy_origin(copy, this);
}

Expr_node* Array_elem_expr::clone() const {
    return Copy_origin(new Array_elem_expr(Clone_of(prefix), Clone_of(index)), this);
}

Expr_node* Record_field_expr::clone() const {
    // The field name is duplicated like the text of a literal; the prefix is copied in depth.
    return Copy_origin(new Record_field_expr(Clone_of(prefix), Safe_strdup(field)), this);
}

Expr_node* Attribute_name_expr::clone() const {
    return Copy_origin(new Attribute_name_expr(Clone_of(prefix), attribute, Clone_of(argument)), this);
}

Expr_node* Function_call::clone() const {
    return Copy_origin(new Function_call(function, Clone_list(arguments), op), this);
}

// The copy asks for its result again.
Expr_node* Component_subst::clone() const {
    return Copy_origin(new Component_subst(function, Clone_list(arguments), op), this);
}

Expr_node* Qualified_expression::clone() const {
    return Copy_origin(new Qualified_expression(type_mark, Clone_of(operand)), this);
}

Expr_node* Allocate_expr::clone() const {
    // Copying declares no object. An allocator without an operand declares one at each evaluation,
    // so evaluating both the source and the copy gives two objects with different numbers in their
    // names.
    return Copy_origin(new Allocate_expr(scope, type_mark, Clone_of(operand)), this);
}

Expr_node* Type_conversion::clone() const {
    return Copy_origin(new Type_conversion(type_mark, Clone_of(operand)), this);
}

// ---- plain logic formulas ----

int Sym_expr::is_bit_or_boolean() const { return symbol && Is_bit_or_boolean_type(symbol->type); }

// Only the character is looked at, not the type of the literal.
int Char_literal_expr::is_bit_or_boolean() const { return character == '0' || character == '1'; }

int Unary_expr::is_bit_or_boolean() const { return op == Op_not && operand && operand->is_bit_or_boolean(); }

int Binary_expr::is_bit_or_boolean() const {
    // One operand that fails, or any operator but these two, rules out the whole formula: (a and
    // b) or c passes when all three names do, a xor b does not.
    return (op == Op_and || op == Op_or) && operand && right && operand->is_bit_or_boolean() &&
           right->is_bit_or_boolean();
}

// ---- static comparison ----

int Var_expr::compare_static(const Expr_node* other, int op) const {
    const Var_expr* o = Cast_to<Var_expr>(other);
    if (!o) return -1;
    // The same symbol settles only equality and inequality, even when its value is unknown. The
    // ordering operators go on to the positions below, which exist for enumeration literals alone.
    if (o->symbol == symbol) {
        if (op == Op_equal) return 1;
        if (op == Op_not_equal) return 0;
    }
    Vsymbol* a = symbol;
    Vsymbol* b = o->symbol;
    if (!a || !b || a->kind != Kind_enum_literal || b->kind != Kind_enum_literal || !a->type || !b->type) return -1;
    int pa, pb;
    // Each literal is valued by its own type, and a failure on either side leaves the comparison
    // undecided. The cast is needed because static_value takes a node that is not const.
    if (!a->type->static_value(const_cast<Var_expr*>(this), pa, 0)) return -1;
    if (!b->type->static_value(const_cast<Var_expr*>(o), pb, 0)) return -1;
    return Decide(pa, pb, op);
}

int Char_literal_expr::compare_static(const Expr_node* other, int op) const {
    const Char_literal_expr* o = Cast_to<Char_literal_expr>(other);
    // Character codes are compared, so '0' < '1' is 48 < 49 and gives 1. For an operator such as
    // Op_and the result is -1, which lets fold_evaluated go on to its bit rules.
    return o ? Decide(character, o->character, op) : -1;
}

int Literal_expr::compare_static(const Expr_node* other, int op) const {
    const Literal_expr* o = Cast_to<Literal_expr>(other);
    // A literal that keeps its text is left undecided here; fold_evaluated compares such operands
    // later if both yield an integer. Literals of different units are never compared by their bare
    // numbers.
    if (!o || o->unit != unit || text || o->text) return -1;
    return Decide(value, o->value, op);
}

// ---- structural equality ----

int Var_expr::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Var_expr* o = Cast_to<Var_expr>(other);
    // The flags play no part: two references to one symbol are equal even if their flags differ.
    return o && o->symbol == symbol;
}

int Char_literal_expr::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Char_literal_expr* o = Cast_to<Char_literal_expr>(other);
    // Neither type nor symbol is compared, so a '1' of two different types counts as equal.
    return o && o->character == character;
}

int Literal_expr::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Literal_expr* o = Cast_to<Literal_expr>(other);
    if (!o || o->unit != unit) return 0;
    // A literal with text never equals one without, even for the same number. Two texts must match
    // exactly, case included: 16#ff# and 16#FF# are different here.
    if (!text && !o->text) return value == o->value;
    return text && o->text && std::strcmp(text, o->text) == 0;
}

int Unary_expr::same_operation(const Unary_expr* other) const {
    return other->op == op && Same_or_equal(operand, other->operand);
}

// A unary operation never equals a binary one, even when the operator and
// the first operand agree.
int Unary_expr::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Unary_expr* o = Cast_to<Unary_expr>(other);
    return o && o->is_binary() == is_binary() && same_operation(o);
}

int Binary_expr::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Binary_expr* o = Cast_to<Binary_expr>(other);
    // Operands are compared in their places: a and b does not equal b and a.
    return o && same_operation(o) && Same_or_equal(right, o->right);
}

int Aggregate_expr::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Aggregate_expr* o = Cast_to<Aggregate_expr>(other);
    if (!o || o->element_count() != element_count()) return 0;
    for (int i = 0; i < element_count(); ++i) {
        const Expr_node* a = element(i);
        const Expr_node* b = o->element(i);
        // An aggregate with a named association equals only itself, through the identity test
        // above; position by position comparison would not do for choices written in another
        // order.
        if (As_association(a) || As_association(b)) return 0;
        if (a != b && !(a && b && a->equals(b))) return 0;
    }
    return 1;
}

int Function_call::same_call(const Function_call* other) const {
    if (other->op != op || other->function != function) return 0;
    Tree_node_iterator mine(arguments);
    Tree_node_iterator theirs(other->arguments);
    for (;;) {
        Tree_node* a = mine.next();
        Tree_node* b = theirs.next();
        // The lists are walked in step. When one ends, the calls are equal only if the other ends
        // at the same point, so two empty lists match and f(a) differs from f(a, b).
        if (!a || !b) return a == b;
        const Expr_node* ea = Cast_to<Expr_node>(a);
        if (!ea || !ea->equals(Cast_to<Expr_node>(b))) return 0;
    }
}

int Function_call::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Function_call* o = Cast_to<Function_call>(other);
    return o && same_call(o);
}

int Component_subst::equals(const Expr_node* other) const {
    if (other == this) return 1;
    const Component_subst* o = Cast_to<Component_subst>(other);
    // Two known results decide by identity, without a look at the arguments. If either is absent,
    // the two are compared as plain calls.
    if (o && result && o->result) return result == o->result;
    return Function_call::equals(other);
}

// ---- hashing ----

uint32_t Var_expr::hash_value() const { return Address_hash(symbol); }

uint32_t Char_literal_expr::hash_value() const { return character; }

uint32_t Literal_expr::hash_value() const {
    // The unit enters the hash because equals compares it. Without a text the value is added; with
    // one, each character is added to twice the hash so far, modulo 2^32. For the text 12 and a
    // unit share of 0 that is 49, then 2 * 49 + 50 = 148. The signed cast keeps the result
    // independent of whether plain char is signed.
    uint32_t h = Address_hash(unit);
    if (!text) return h + static_cast<uint32_t>(value);
    for (const char* p = text; *p; ++p)
        h = 2 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h;
}

uint32_t Unary_expr::hash_value() const { return static_cast<uint32_t>(op) + Hash_of(operand); }

// The sum ignores the order of the operands, so a and b hashes like b and a; equals tells them
// apart.
uint32_t Binary_expr::hash_value() const { return Unary_expr::hash_value() + Hash_of(right); }

uint32_t Aggregate_expr::hash_value() const {
    uint32_t h = 0;
    // A null element adds 0, and permuted elements give the same sum.
    for (int i = 0; i < element_count(); ++i) h += Hash_of(element(i));
    return h;
}

// The associations count by their addresses, not by their hashes.
uint32_t Function_call::hash_value() const {
    uint32_t h = static_cast<uint32_t>(op) + Address_hash(function);
    Tree_node_iterator it(arguments);
    while (Tree_node* node = it.next()) h += Address_hash(node);
    return h;
}

// With a result, its address alone is the hash, so two substitutions that share a result hash
// alike whatever their arguments, in keeping with equals.
uint32_t Component_subst::hash_value() const { return result ? Address_hash(result) : Function_call::hash_value(); }

// ---- variables read ----

void Unary_expr::collect_variables(Object_array* list) const {
    if (operand) operand->collect_variables(list);
}

void Binary_expr::collect_variables(Object_array* list) const {
    if (operand) operand->collect_variables(list);
    if (right) right->collect_variables(list);
}

void Var_expr::collect_variables(Object_array* list) const {
    // Each occurrence is appended with no test for earlier ones, and a name that stands for no
    // variable adds nothing.
    if (Variable_symbol* v = variable()) list->append(v);
}

void Aggregate_expr::collect_variables(Object_array* list) const {
    for (int i = 0; i < element_count(); ++i)
        if (Expr_node* e = element(i)) e->collect_variables(list);
}

void Array_elem_expr::collect_variables(Object_array* list) const {
    // The index is read as well as the array: tab(i) lists tab, then i.
    if (prefix) prefix->collect_variables(list);
    if (index) index->collect_variables(list);
}

void Record_field_expr::collect_variables(Object_array* list) const {
    if (prefix) prefix->collect_variables(list);
}

void Function_call::collect_variables(Object_array* list) const {
    Tree_node_iterator it(arguments);
    while (Tree_node* node = it.next()) {
        // Only the actual value of an association counts as read. Its left side is passed over, as
        // is an argument that is no association.
        const Binary_expr* a = As_association(Cast_to<Expr_node>(node));
        if (a && a->right) a->right->collect_variables(list);
    }
}

// ---- expansion ----

Expr_node* Binary_expr::expand() {
    // Only a chain of xor nodes is followed: under any other operator the walk stops, so an xor
    // inside an and is not reached from here.
    if (op != Op_xor) return this;
    // The operand may come back as another node, so the result is stored in the slot it was
    // reached through; the xor node itself stays and is returned.
    if (operand) Replace_node_ref(operand->expand(), operand);
    if (right) Replace_node_ref(right->expand(), right);
    return this;
}
