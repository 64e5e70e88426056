/*
 * Builds, combines, stores and prints cubes held as two sets of variable indices. Set operations
 * do the logic: a union of literals is an AND, an intersection finds what two cubes share, and an
 * index in both sets marks a contradiction. The results that cross into sums or expressions are
 * new objects, while merge changes both of its cubes in place and may destroy one. Nothing in a
 * cube names its variable table, so cubes that are combined must be indexed by the same one. The
 * end of the file registers the classes for the store at start-up.
 */
#include "logic/cubic_term.h"

#include <ostream>

#include "design/design_classes.h"
#include "design/literal_expr.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_registration.h"
#include "logic/logic_classes.h"
#include "logic/sum_of_cubes.h"

Metaclass Cubic_term::class_record;

const Set& Empty_cube_set() {
    static const Set empty;
    return empty;
}

Cubic_term::Cubic_term(int n, int one) {
    // With n = 0 the sets keep their initial size and grow as literals are added.
    if (n > 0) {
        positive.resize(n - 1);
        negative.resize(n - 1);
    }
    if (one == 0) {
        positive.add(0);
        negative.add(0);
    }
}

Cubic_term::Cubic_term(const Set* p, const Set* n)
    : positive(p ? *p : Empty_cube_set()), negative(n ? *n : Empty_cube_set()) {}

Cubic_term::Cubic_term(Symbol_map* table, Variable_symbol* variable, int neg) {
    int i = table->get_index(variable);
    // A variable without an index leaves the cube with no literal, which reads as 1 and not as 0.
    if (i < 0) return;
    (neg ? negative : positive).add(i);
}

// The base part starts fresh; only the two literal sets are taken from the other cube.
Cubic_term::Cubic_term(const Cubic_term& o) : Dobject(), positive(o.positive), negative(o.negative) {}

// Each index is turned into its variable and then into that variable's index in the new table, so
// 3 may become 7. An index that has no variable in the old table is dropped.
Cubic_term::Cubic_term(const Cubic_term& cube, const Symbol_map* from, Symbol_map* to) {
    for (int i = cube.positive.next_member(-1); i >= 0; i = cube.positive.next_member(i))
        if (Variable_symbol* v = from->variable_at(i)) positive.add(to->get_index(v));
    for (int i = cube.negative.next_member(-1); i >= 0; i = cube.negative.next_member(i))
        if (Variable_symbol* v = from->variable_at(i)) negative.add(to->get_index(v));
}

Cubic_term::~Cubic_term() = default;

// The sets are written in the order in which read_poly reads them; changing one side alone would
// swap the polarities.
void Cubic_term::write_poly(Poly_write* w) const {
    w->write_object(&positive);
    w->write_object(&negative);
}

void Cubic_term::read_poly(Poly_read* r) {
    r->read_embedded(&positive);
    r->read_embedded(&negative);
}

void Cubic_term::write_ptr(Poly_write* w, const Cubic_term* cube) { Write_object_pointer(w, cube); }
void Cubic_term::read_ptr(Poly_read* r, Cubic_term*& cube) { Read_object_pointer(r, cube); }

// Compares literals and not functions: two contradictory cubes with different sets are unequal
// although both are 0.
int Cubic_term::equals(const Cubic_term* o) const {
    return o && positive.equals(&o->positive) && negative.equals(&o->negative);
}

// Removing a set from itself empties it, so the cube becomes 1, not 0.
void Cubic_term::clear() {
    positive.subtract(positive);
    negative.subtract(negative);
}

void Cubic_term::assign(const Cubic_term& o) {
    positive.assign(o.positive);
    negative.assign(o.negative);
}

// For a b c and a b d the result is a b, the smallest cube that covers both. The target must not
// be the other cube, whose sets would be overwritten before they are read.
void Cubic_term::common_literals(const Cubic_term& o, Cubic_term* target) const {
    target->positive.assign(positive);
    target->positive.intersect_with(o.positive);
    target->negative.assign(negative);
    target->negative.intersect_with(o.negative);
}

Cubic_term* Cubic_term::product(const Cubic_term& o) const {
    // The literals are joined in stack buffers first, so a contradictory product such as a b with
    // b' c allocates no cube.
    uint8_t pb[256], nb[256];
    Fixed_set p(pb, sizeof pb), n(nb, sizeof nb);
    p.assign(positive);
    p.union_with(o.positive);
    n.assign(negative);
    n.union_with(o.negative);
    if (p.intersects(n)) return nullptr;
    return new Cubic_term(&p, &n);
}

// Where this cube holds all literals of the other, this is the quotient: a b c by a c leaves b.
Cubic_term* Cubic_term::difference(const Cubic_term& o) const {
    Cubic_term* d = new Cubic_term(*this);
    d->positive.subtract(o.positive);
    d->negative.subtract(o.negative);
    return d;
}

// By De Morgan each literal gives one cube of its opposite: a b' becomes a' + b. A cube of 1 gives
// the empty sum, which is 0.
Sum_of_cubes* Cubic_term::complement(Symbol_map* table) const {
    Sum_of_cubes* s = new Sum_of_cubes(table, nullptr);
    if (is_one()) return s;
    if (is_zero()) {
        s->append_cube(new Cubic_term(0, 1));
        return s;
    }
    for (int i = positive.next_member(-1); i >= 0; i = positive.next_member(i)) {
        Cubic_term* c = new Cubic_term;
        c->negative.add(i);
        s->append_cube(c);
    }
    for (int i = negative.next_member(-1); i >= 0; i = negative.next_member(i)) {
        Cubic_term* c = new Cubic_term;
        c->positive.add(i);
        s->append_cube(c);
    }
    return s;
}

Expr_node* Cubic_term::to_expr(const Symbol_map* table, const Tree_node* position) const {
    if (is_zero()) return new Char_literal_expr('0', position);
    if (is_one()) return new Char_literal_expr('1', position);
    Expr_node* result = nullptr;
    // Literals are chained to the left, so a b c' becomes (a and b) and not c.
    auto chain = [&](Expr_node* literal) { result = result ? new Binary_expr(Op_and, result, literal) : literal; };
    for (int i = positive.next_member(-1); i >= 0; i = positive.next_member(i))
        if (Variable_symbol* v = table ? table->variable_at(i) : nullptr) chain(new Var_expr(v, position));
    for (int i = negative.next_member(-1); i >= 0; i = negative.next_member(i))
        if (Variable_symbol* v = table ? table->variable_at(i) : nullptr) {
            Unary_expr* u = new Unary_expr(Op_not, new Var_expr(v, position));
            u->set_position(position);
            chain(u);
        }
    return result ? result : new Char_literal_expr('1', position);
}

// A result of 1 means the new cube is deleted and must not be used again; after 0 the caller still
// has it. The differences are copied before either cube changes, so later steps test the original
// literals.
int Cubic_term::merge(Cubic_term* c) {
    uint8_t b1[256], b2[256], b3[256], b4[256];
    Fixed_set ap(b1, sizeof b1), an(b2, sizeof b2), bp(b3, sizeof b3), bn(b4, sizeof b4);
    ap.assign(positive);
    ap.subtract(c->positive);
    an.assign(negative);
    an.subtract(c->negative);
    bp.assign(c->positive);
    bp.subtract(positive);
    bn.assign(c->negative);
    bn.subtract(negative);
    // Here a counts the literals found only in this cube, b those found only in c.
    int a = ap.count() + an.count();
    int b = bp.count() + bn.count();
    // With nothing of its own, c covers this cube: a b + a becomes a. A cube that is 0 is simply
    // replaced.
    if (b == 0 || is_zero()) {
        assign(*c);
        delete c;
        return 1;
    }
    if (a == 0) {
        delete c;
        return 1;
    }
    // The cubes differ in the polarity of one variable alone, which drops out: a b + a b' becomes
    // a.
    if (a == 1 && b == 1 && ap.equals(&bn) && an.equals(&bp)) {
        positive.subtract(ap);
        positive.subtract(an);
        negative.subtract(ap);
        negative.subtract(an);
        delete c;
        return 1;
    }
    // The only extra literal of c is the opposite of one here, which is then redundant: a b d + a
    // b' becomes a d + a b'.
    if (b == 1 && bp.is_subset_of(negative) && bn.is_subset_of(positive)) {
        positive.subtract(bn);
        negative.subtract(bp);
    }
    // The same reduction with the roles exchanged, shortening c.
    if (a == 1 && ap.is_subset_of(c->negative) && an.is_subset_of(c->positive)) {
        c->positive.subtract(an);
        c->negative.subtract(ap);
    }
    return 0;
}

void Print_literals(const Set& set, std::ostream& os, const Symbol_map* table, const char* separator,
                    const char* prefix) {
    if (set.is_empty()) os << "'1'";
    bool first = true;
    for (int i = set.next_member(-1); i >= 0; i = set.next_member(i)) {
        if (!first) os << separator;
        first = false;
        Variable_symbol* v = table ? table->variable_at(i) : nullptr;
        os << prefix << (v && v->name() ? v->name() : "?");
    }
}

std::ostream& Cubic_term::print(std::ostream& os, const Symbol_map* table) const {
    if (is_zero()) return os << " (0) ";
    if (is_one()) return os << " (1) ";
    os << "(";
    if (!negative.is_empty()) Print_literals(negative, os, table, "*", "!");
    if (!negative.is_empty() && !positive.is_empty()) os << " * ";
    if (!positive.is_empty()) Print_literals(positive, os, table, "*", "");
    return os << ")";
}

std::ostream& Cubic_term::print_vhdl(std::ostream& os, const Symbol_map* table) const {
    // A cube of 1 prints nothing, so the caller must supply any constant it needs.
    if (is_one()) return os;
    bool wrap = literal_count() >= 2;
    if (wrap) os << "(";
    if (!negative.is_empty()) Print_literals(negative, os, table, " and ", "not ");
    if (!negative.is_empty() && !positive.is_empty()) os << " and ";
    if (!positive.is_empty()) Print_literals(positive, os, table, " and ", "");
    if (wrap) os << ")";
    return os;
}

std::ostream& Cubic_term::print_indices(std::ostream& os) const {
    // Polarity is not shown: uncomplemented indices come first, then complemented ones.
    for (int i = positive.next_member(-1); i >= 0; i = positive.next_member(i)) os << i << ' ';
    for (int i = negative.next_member(-1); i >= 0; i = negative.next_member(i)) os << i << ' ';
    return os;
}

void Register_logic_classes() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so that a repeated or nested call returns at once.
    done = true;
    Register_design_classes();
    Enroll_class<Cubic_term>("Cubic_term");
    Enroll_class<Sum_of_cubes>("Sum_of_cubes");
    Enroll_parent<Sum_of_cubes, Expr_node>();
}

// Registered at start-up with the design classes they build on, before any
// design file is read.
namespace {
struct Registration {
    Registration() { Register_logic_classes(); }
} registration;
}  // namespace
