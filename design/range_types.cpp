/*
 * Implements the scalar type symbols, which answer queries about bounds, direction and static
 * values. A range built from expressions keeps them unfolded until range, push_constant_value or
 * static_value needs numbers; evaluate_bounds then folds clones and stores the integers, guarded
 * by the evaluated flag that initialize clears. Static values are found in two stages: the parent
 * `type` gives the base value, then the range turns it into a distance from its left bound.
 * Constrained and access types forward most queries to their constraint or designated type.
 */
#include "design/range_types.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "design/expr_node.h"
#include "design/literal_expr.h"
#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "design/vsymbol_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Range_type::class_record;
Metaclass Constrained_type::class_record;
Metaclass Index_list_type::class_record;
Metaclass Access_type::class_record;

namespace {

// A nonzero token other than Direction_to counts as DOWNTO, so a range without direction must pass
// exactly 0.
int Direction_of(int token) {
    if (token == 0) return 0;
    return token == Direction_to ? 1 : -1;
}

// Direction 0 is worded "to" as well, so a range without direction gets the same name as an
// ascending one with the same bounds.
const char* Direction_word(int dir) { return dir == -1 ? "downto" : "to"; }

char* Range_name(const std::string& left, int dir, const std::string& right) {
    return Safe_strdup((left + " " + Direction_word(dir) + " " + right).c_str());
}

// A null bound yields an empty text, which is why the buffer starts out empty.
std::string Bound_text(const Expr_node* bound) {
    char text[100] = "";
    if (bound) bound->to_text(text, sizeof text);
    return text;
}

// The expression cloned and folded; release with Release_folded.
Expr_node* Folded_copy(const Expr_node* e, Expr_node*& copy) {
    // Folding works on a clone so that the held expression stays as declared and can be folded
    // again after initialize. The clone is handed back too, because the result may be the clone
    // itself or a different node.
    copy = e ? e->clone() : nullptr;
    return copy ? copy->evaluate(nullptr, 0) : nullptr;
}

// When folding returned the clone itself there is one reference to drop, not two; the comparison
// prevents a double release.
void Release_folded(Expr_node* folded, Expr_node* copy) {
    if (folded && folded != copy) folded->release();
    Release_node(copy);
}

}  // namespace

// ---- Range_type ----

Range_type::Range_type(int left_value, int direction_token, int right_value, Vsymbol* parent_type)
    : Vsymbol(Range_name(std::to_string(left_value), Direction_of(direction_token), std::to_string(right_value)), 0,
              parent_type),
      left(left_value),
      right(right_value),
      dir(static_cast<int16_t>(Direction_of(direction_token))),
      evaluated(1) {}

// The evaluated flag stays 0 here, so left and right hold 0 until evaluate_bounds runs; code that
// reads them directly must call range first.
Range_type::Range_type(Expr_node* left_bound, int direction_token, Expr_node* right_bound, Vsymbol* parent_type)
    : Vsymbol(Range_name(Bound_text(left_bound), Direction_of(direction_token), Bound_text(right_bound)), 0,
              parent_type),
      left_expr(left_bound),
      right_expr(right_bound),
      dir(static_cast<int16_t>(Direction_of(direction_token))) {}

// A pending bound is a file reference not yet resolved to a node, so there is nothing to release.
Range_type::~Range_type() {
    if (!Poly_read::is_pending(left_expr)) Release_node(left_expr);
    if (!Poly_read::is_pending(right_expr)) Release_node(right_expr);
}

// read_poly must take the fields in this same order. The flag is stored with the bounds, so a
// range folded before writing is not folded again after reading unless initialize clears it.
void Range_type::write_poly(Poly_write* w) const {
    w->write_long(left);
    w->write_long(right);
    w->write_short(dir);
    Expr_node::write_ptr(w, left_expr);
    Expr_node::write_ptr(w, right_expr);
    w->write_short(evaluated);
}

void Range_type::read_poly(Poly_read* r) {
    r->read_long(left);
    r->read_long(right);
    r->read_short(dir);
    Read_held_node(r, this, left_expr);
    Read_held_node(r, this, right_expr);
    r->read_short(evaluated);
}

void Range_type::evaluate_bounds() {
    if (evaluated || (!left_expr && !right_expr)) return;
    // Set before the folding, so that a bound whose evaluation leads back to this range returns at
    // the test above instead of recursing.
    evaluated = 1;
    Expr_node *left_copy, *right_copy;
    Expr_node* l = Folded_copy(left_expr, left_copy);
    Expr_node* r = Folded_copy(right_expr, right_copy);
    int v = 0;
    // The parent type turns the folded bound into an integer. Without a parent, or when the bound
    // is not static, the previous number stays.
    if (type && l && type->static_value(l, v, 0)) left = v;
    if (type && r && type->static_value(r, v, 0)) right = v;
    // A null range by exactly one step (5 TO 4) is the usual empty range.
    long long lo = left, hi = right;
    // 5 TO 3 warns because 3 + 1 is below 5, and 3 DOWNTO 5 because 3 + 1 is below 5 again; 5 TO 4
    // passes silently since 4 + 1 equals 5. The wider type keeps the + 1 from overflowing at the
    // largest int.
    if (dir != 0 && lo != hi && (dir == 1 ? hi + 1 < lo : lo + 1 < hi)) {
        char lt[50], rt[50];
        if (l)
            l->to_text(lt, sizeof lt);
        else
            std::snprintf(lt, sizeof lt, "%d", left);
        if (r)
            r->to_text(rt, sizeof rt);
        else
            std::snprintf(rt, sizeof rt, "%d", right);
        Tree_node::warning(left_expr, Vsymbol_W45, VSYMBOL_W45_TEXT, lt, dir == 1 ? "TO" : "DOWNTO", rt);
    }
    // Released only now, because the warning prints the folded nodes.
    Release_folded(l, left_copy);
    Release_folded(r, right_copy);
}

// Prints the stored numbers without evaluating, so an expression range not used yet shows zeros.
std::ostream& Range_type::print(std::ostream& os) const {
    Vsymbol::print(os) << "\nRange_type:  " << left << (dir == -1 ? " DOWNTO " : " TO ") << right << "\n";
    return os;
}

// A range has one dimension. Another dimension gives -1, although l and r are still set to the
// bounds.
int Range_type::range(int& l, int& r, int dimension) {
    evaluate_bounds();
    l = left;
    r = right;
    return dimension == 1 ? 1 : -1;
}

int Range_type::direction(int dimension) { return dimension == 1 ? dir : 0; }

int Range_type::scalar_direction() { return dir; }

// Left goes first, then right; take_constant_value reads the pair back in that order.
void Range_type::push_constant_value(Tree_node_list* list) {
    evaluate_bounds();
    list->append(new Literal_expr(left, static_cast<const Tree_node*>(nullptr)));
    list->append(new Literal_expr(right, static_cast<const Tree_node*>(nullptr)));
}

// Takes up to two values from the iterator. One that is not an integer leaves its bound unchanged
// but still uses up its place, so later readers of the iterator stay aligned. The flag is set at
// the end so that evaluate_bounds does not replace the bounds taken here.
void Range_type::take_constant_value(Tree_node_iterator& values) {
    int v;
    if (Tree_node* n = values.next()) {
        Expr_node* e = Cast_to<Expr_node>(n);
        if (e && e->int_value(&v)) left = v;
    }
    if (Tree_node* n = values.next()) {
        Expr_node* e = Cast_to<Expr_node>(n);
        if (e && e->int_value(&v)) right = v;
    }
    evaluated = 1;
}

// With already_evaluated set, value must hold the base value on entry; otherwise the parent type
// supplies it, and its failure returns 0 with value untouched. For 7 downto 0 the value 5 fails
// the first test, passes the second and becomes 7 - 5 = 2; for 2 to 9 it becomes 5 - 2 = 3.
int Range_type::static_value(Expr_node* expr, int& value, int already_evaluated) {
    evaluate_bounds();
    if (!already_evaluated) {
        int v = 0;
        if (!type || !type->static_value(expr, v, 0)) return 0;
        value = v;
    }
    long long v = value;
    if (left <= v && v <= right) {
        value = static_cast<int>(v - left);
        return 1;
    }
    if (right <= v && v <= left) {
        value = static_cast<int>(left - v);
        return 1;
    }
    char text[100];
    // Callers may pass no expression when the value is already evaluated; the message then shows
    // the number.
    if (expr)
        expr->to_text(text, sizeof text);
    else
        std::snprintf(text, sizeof text, "%d", value);
    Tree_node::error(expr, Vsymbol_E80, VSYMBOL_E80_TEXT, text, name_text ? name_text : "");
    return 0;
}

// A range without expressions keeps its numbers, because evaluate_bounds returns early for it
// whatever the flag says.
void Range_type::initialize(Handle_function*) { evaluated = 0; }

// No reference is added, so the caller must not release what it gets.
void Range_type::bound_exprs(Expr_node*& left_bound, Expr_node*& right_bound) const {
    left_bound = left_expr;
    right_bound = right_expr;
}

// ---- Constrained_type ----

// "T (C)" when both have names, else none.
static char* Constrained_name(const Vsymbol* constrained, const Vsymbol* constraint) {
    const char* t = constrained ? constrained->name() : nullptr;
    const char* c = constraint ? constraint->name() : nullptr;
    return t && c ? Safe_strdup((std::string(t) + " (" + c + ")").c_str()) : nullptr;
}

Constrained_type::Constrained_type(Vsymbol* constrained, Vsymbol* constraint)
    : Vsymbol(Constrained_name(constrained, constraint), 0, constrained ? constrained->base_type() : nullptr),
      constraint(constraint) {}

Constrained_type::Constrained_type(char* name, Vsymbol* constraint, Symbol_table* table)
    : Vsymbol(name, Kind_type, table ? table->integer_type : nullptr), constraint(constraint) {}

void Constrained_type::write_poly(Poly_write* w) const { Vsymbol::write_ptr(w, constraint); }

void Constrained_type::read_poly(Poly_read* r) { Vsymbol::read_ptr(r, constraint); }

std::ostream& Constrained_type::print(std::ostream& os) const {
    Vsymbol::print(os) << "\nConstrained_type:  " << constraint << "\n";
    return os;
}

// Without a constraint the result is 0 and l and r are left unset.
int Constrained_type::range(int& l, int& r, int dimension) {
    return constraint ? constraint->range(l, r, dimension) : 0;
}

int Constrained_type::direction(int dimension) { return constraint ? constraint->direction(dimension) : 0; }

int Constrained_type::scalar_direction() { return constraint ? constraint->scalar_direction() : 0; }

int Constrained_type::static_value(Expr_node* expr, int& value, int already_evaluated) {
    // The value in the base type first, then its position in the constraint.
    if (!already_evaluated && (!type || !type->static_value(expr, value, 0))) return 0;
    // Passing 1 stops the constraint from evaluating the expression again through its own parent.
    // With a constraint of 7 downto 0, a base value of 5 comes out as position 2; without a
    // constraint the base value stands.
    return constraint ? constraint->static_value(expr, value, 1) : 1;
}

// ---- Index_list_type ----

Index_list_type::Index_list_type(char* name) : Vsymbol(name, Kind_type, nullptr), indexes(new Object_list) {}

Index_list_type::~Index_list_type() { delete indexes; }

void Index_list_type::write_poly(Poly_write* w) const { Object_list::write_ptr(w, indexes); }

void Index_list_type::read_poly(Poly_read* r) { Read_owned_pointer(r, this, indexes); }

std::ostream& Index_list_type::print(std::ostream& os) const {
    Vsymbol::print(os) << "\nIndex_list_type:  (";
    if (indexes) indexes->print(os);
    return os << ")\n";
}

// A default-constructed symbol has no list yet, so one is made on demand.
void Index_list_type::add_index(Vsymbol* constraint) {
    if (!indexes) indexes = new Object_list;
    indexes->append(constraint);
}

int Index_list_type::index_count() const { return indexes ? static_cast<int>(indexes->length()) : 0; }

// Each call shortens the list, so index_count afterwards gives the constraints still to be
// distributed.
Vsymbol* Index_list_type::take_first() {
    while (indexes && !indexes->is_empty()) {
        // A damaged file may list other objects: they are dropped.
        if (Vsymbol* s = Cast_to<Vsymbol>(static_cast<Object*>(indexes->remove_first()))) return s;
    }
    return nullptr;
}

// ---- Access_type ----

int Access_type::range(int& l, int& r, int dimension) { return type ? type->range(l, r, dimension) : 0; }

int Access_type::direction(int dimension) { return type ? type->direction(dimension) : 0; }

// Since base_type of an access type is the type itself, two distinct access types are compared by
// the base types they designate, which leaves constraints on the designated types out of account.
// One without a designated type matches only itself.
int Access_type::same_type(Vsymbol* other) {
    if (other == this) return 1;
    Access_type* access = Cast_to<Access_type>(other);
    if (!access || !type || !access->type) return 0;
    return type->base_type()->same_type(access->type->base_type());
}
