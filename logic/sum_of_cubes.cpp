#include "logic/sum_of_cubes.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "logic/logic_messages.h"

Metaclass Sum_of_cubes::class_record;

namespace {

// A set that holds exactly the members it enumerates: no fill byte and no
// bit above its highest number (a damaged design file can give either).
bool Plain_set(const Set& s) {
    if (s.fill_byte) return false;
    if (s.length == 0) return true;
    if (s.highest < 0 || s.length != (s.highest >> 3) + 1) return false;
    int used = (s.highest & 7) + 1;
    return used == 8 || (s.data[s.length - 1] >> used) == 0;
}

bool Plain_cube(const Cubic_term& c) { return Plain_set(c.positive) && Plain_set(c.negative); }

// The cubes of a sum by the variables they use, kept while a run of
// insertions into that sum goes on (Insertion_run). The merging rule changes
// nothing in a pair of cubes that share no variable unless the existing one
// is 0 or 1, so a new cube need only meet the cubes listed under its own
// variables and those 0 or 1 cubes: a wide OR of unrelated products is then
// built in linear time where trying every pair made it quadratic.
//
// The lists may name a cube under a variable it has since lost (merging only
// removes literals, except where the existing cube takes the new one's, and
// then it is listed again): a stale entry costs one pair that does nothing.
class Merge_index {
public:
    explicit Merge_index(Sum_of_cubes* sum) : sum(sum) {}

    // Brings the index up to the sum; false while the sum is too small to
    // gain from one (the plain scan is then used).
    bool sync();
    // The next step of add_cube for a plain cube c: 1 when a cube of the sum
    // absorbed it, else 0 and c is to be appended.
    int merge_into(Cubic_term* c);
    // Lists the cube at position i as it is now.
    void index_cube(int i);
    // Merges c into the cube at position i unless the pair cannot merge;
    // true when it did.
    bool try_merge(int i, Cubic_term* c);
    // The sum changed in a way the index does not follow.
    void forget() { built = false; }
    // Whether the merging rule leaves the pair as it is because each cube
    // lacks two or more literals of the other (e neither 0 nor 1, both plain).
    bool lacks_two_each_way(const Cubic_term& e, const Cubic_term& c) const;

    Sum_of_cubes* sum;

private:
    // Fewer cubes than this are scanned plainly.
    static const int kSmallSum = 32;

    bool built = false;
    const Object_array* array = nullptr;  // the array indexed
    int indexed = 0;                      // its positions 0 to indexed - 1 are listed
    std::vector<std::vector<int>> by_variable;
    std::vector<int> always;       // 0 and 1 cubes, and cubes that are not plain: met by every new cube
    std::vector<char> met_always;  // by position: listed in always
    std::vector<int> candidates;
    std::vector<std::pair<int, bool>> literals;  // of the new cube: variable, complemented
};

std::vector<Merge_index*> open_indexes;

Merge_index* Index_of(const Sum_of_cubes* sum) {
    for (auto it = open_indexes.rbegin(); it != open_indexes.rend(); ++it)
        if ((*it)->sum == sum) return *it;
    return nullptr;
}

bool Merge_index::sync() {
    int n = sum->cube_count();
    if (!built || array != sum->cubes || n < indexed) {
        if (n < kSmallSum) return false;
        for (std::vector<int>& l : by_variable) l.clear();
        always.clear();
        met_always.clear();
        array = sum->cubes;
        indexed = 0;
        built = true;
    }
    // Cubes appended without add_cube (the product's shortcut) are listed now.
    for (; indexed < n; ++indexed) index_cube(indexed);
    return true;
}

void Merge_index::index_cube(int i) {
    const Cubic_term* e = sum->cube(i);
    if (static_cast<int>(met_always.size()) <= i) met_always.resize(static_cast<size_t>(i) + 1, 0);
    if (!e || met_always[static_cast<size_t>(i)]) return;
    if (!Plain_cube(*e) || e->is_zero() || e->is_one()) {
        always.push_back(i);
        met_always[static_cast<size_t>(i)] = 1;
        return;
    }
    for (const Set* s : {&e->positive, &e->negative})
        for (int v = s->next_member(-1); v >= 0; v = s->next_member(v)) {
            if (v >= static_cast<int>(by_variable.size())) by_variable.resize(static_cast<size_t>(v) + 1);
            std::vector<int>& l = by_variable[static_cast<size_t>(v)];
            if (l.empty() || l.back() != i) l.push_back(i);
        }
}

int Merge_index::merge_into(Cubic_term* c) {
    literals.clear();
    candidates.clear();
    for (int v = c->positive.next_member(-1); v >= 0; v = c->positive.next_member(v)) literals.emplace_back(v, false);
    for (int v = c->negative.next_member(-1); v >= 0; v = c->negative.next_member(v)) literals.emplace_back(v, true);
    // Where the new cube's lists together are as long as the sum (cubes
    // that share most of their variables, as the products of an equality
    // do), sorting them costs more than trying every cube: the cubes are
    // then met in the scan's order, the ones no list names doing nothing.
    size_t listed = always.size();
    for (const auto& [v, complemented] : literals)
        if (v < static_cast<int>(by_variable.size())) listed += by_variable[static_cast<size_t>(v)].size();
    if (listed >= static_cast<size_t>(sum->cube_count())) {
        for (int i = sum->cube_count() - 1; i >= 0; --i)
            if (try_merge(i, c)) return 1;
        return 0;
    }
    for (const auto& [v, complemented] : literals)
        if (v < static_cast<int>(by_variable.size())) {
            const std::vector<int>& l = by_variable[static_cast<size_t>(v)];
            candidates.insert(candidates.end(), l.begin(), l.end());
        }
    candidates.insert(candidates.end(), always.begin(), always.end());
    // The order of a scan of every cube: last to first.
    std::sort(candidates.begin(), candidates.end(), std::greater<int>());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int i : candidates)
        if (try_merge(i, c)) return 1;
    return 0;
}

bool Merge_index::try_merge(int i, Cubic_term* c) {
    Cubic_term* e = sum->cube(i);
    if (!e) return false;
    if (!met_always[static_cast<size_t>(i)] && lacks_two_each_way(*e, *c)) return false;
    if (!e->merge(c)) return false;
    // The existing cube may have taken the new one's literals, or become 1
    // by losing its only one.
    index_cube(i);
    return true;
}

bool Merge_index::lacks_two_each_way(const Cubic_term& e, const Cubic_term& c) const {
    // The new cube's literals are those it had at the start, less any that
    // a merge has removed since.
    int missing = 0;
    for (const auto& [v, complemented] : literals) {
        const Set& own = complemented ? c.negative : c.positive;
        const Set& other = complemented ? e.negative : e.positive;
        if (own.contains(v) && !other.contains(v) && ++missing == 2) break;
    }
    if (missing < 2) return false;
    int extra = 0;
    for (int v = e.positive.next_member(-1); v >= 0 && extra < 2; v = e.positive.next_member(v))
        if (!c.positive.contains(v)) ++extra;
    for (int v = e.negative.next_member(-1); v >= 0 && extra < 2; v = e.negative.next_member(v))
        if (!c.negative.contains(v)) ++extra;
    return extra == 2;
}

}  // namespace

// A run of insertions into one sum: while it lasts, add_cube meets only the
// cubes that can merge with the new one. Within a run the sum changes only
// through add_cube, append_cube, clear and remove_all.
class Sum_of_cubes::Insertion_run {
public:
    explicit Insertion_run(Sum_of_cubes* sum) : index(sum) {
        // An outer run on the same sum keeps its index.
        owner = !Index_of(sum);
        if (owner) open_indexes.push_back(&index);
    }
    ~Insertion_run() {
        // Runs end in the reverse order of their start.
        if (owner) open_indexes.pop_back();
    }
    Insertion_run(const Insertion_run&) = delete;
    Insertion_run& operator=(const Insertion_run&) = delete;

private:
    Merge_index index;
    bool owner = false;
};

Variable_symbol* Cubes_var_handler::sum_variable(Sum_of_cubes*) { return nullptr; }

Sum_of_cubes::Sum_of_cubes(Symbol_map* table, const Tree_node* position)
    : Expr_node(position), cubes(new Object_array), table(table) {}

Sum_of_cubes::~Sum_of_cubes() {
    if (!cubes) return;
    clear();
    delete cubes;
}

void Sum_of_cubes::write_poly(Poly_write* w) const {
    Object_array::write_ptr(w, cubes);
    Symbol_map::write_ptr(w, table);
}

void Sum_of_cubes::read_poly(Poly_read* r) {
    // The sum owns its array and the cubes in it: a damaged file that shares
    // them or puts other objects there is refused when it is settled.
    Read_owned_pointer(r, this, cubes);
    Symbol_map::read_ptr(r, table);
    Note_settle_check(this, [](const Object* object) {
        const Sum_of_cubes* s = static_cast<const Sum_of_cubes*>(object);
        if (!s->cubes || Poly_read::is_pending(s->cubes)) return;
        for (unsigned i = 0; i < s->cubes->count(); ++i) {
            Object* o = static_cast<Object**>(s->cubes->data())[i];
            if (!o) continue;
            if (Poly_read::is_pending(o) || !Cast_to<Cubic_term>(o)) Refuse_design_file();
            Note_owned_object(s, o);
        }
    });
}

void Sum_of_cubes::write_ptr(Poly_write* w, const Sum_of_cubes* sum) { Write_object_pointer(w, sum); }
void Sum_of_cubes::read_ptr(Poly_read* r, Sum_of_cubes*& sum) { Read_object_pointer(r, sum); }

int Sum_of_cubes::cube_count() const { return cubes ? static_cast<int>(cubes->count()) : 0; }

Cubic_term* Sum_of_cubes::cube(int i) const {
    if (i < 0 || i >= cube_count()) return nullptr;
    Object* o = static_cast<Object**>(cubes->data())[i];
    return Poly_read::is_pending(o) ? nullptr : Cast_to<Cubic_term>(o);
}

void Sum_of_cubes::append_cube(Cubic_term* c) {
    if (!cubes) cubes = new Object_array;
    cubes->append(c);
}

void Sum_of_cubes::clear() {
    if (Merge_index* index = Index_of(this)) index->forget();
    for (int i = 0; i < cube_count(); ++i) {
        delete cube(i);
        (*cubes)[i] = nullptr;
    }
}

void Sum_of_cubes::remove_all() {
    clear();
    if (cubes) cubes->resize(0);
}

int Sum_of_cubes::is_zero() const {
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i))
            if (!c->is_zero()) return 0;
    return 1;
}

int Sum_of_cubes::is_one() const {
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i))
            if (c->is_one()) return 1;
    return 0;
}

void Sum_of_cubes::add_cube(Cubic_term* c) {
    if (!c) return;
    if (c->is_zero()) {
        delete c;
        return;
    }
    if (c->is_one()) {
        remove_all();
        append_cube(c);
        return;
    }
    if (Opt_level > 0) {
        Merge_index* index = Index_of(this);
        if (index && Plain_cube(*c) && index->sync()) {
            if (index->merge_into(c)) return;
            append_cube(c);
            index->index_cube(cube_count() - 1);
            return;
        }
        for (int i = cube_count() - 1; i >= 0; --i)
            if (Cubic_term* e = cube(i))
                if (e->merge(c)) {
                    if (index) index->forget();
                    return;
                }
        // The merges may have shortened cubes the index lists.
        if (index) index->forget();
    }
    append_cube(c);
}

void Sum_of_cubes::add_sum(const Sum_of_cubes* other) {
    Insertion_run run(this);
    bool empty = cube_count() == 0;
    for (int i = 0; i < other->cube_count(); ++i) {
        Cubic_term* c = other->cube(i);
        if (!c) continue;
        Cubic_term* copy = other->table == table ? new Cubic_term(*c) : new Cubic_term(*c, other->table, table);
        if (empty)
            append_cube(copy);
        else
            add_cube(copy);
    }
}

void Report_no_sum_of_products(const Expr_node* e) {
    char text[200];
    e->to_text(text, sizeof text);
    Tree_node::fatal(e, Logic_E701, LOGIC_E701_TEXT, text);
}

namespace {
// What one flattening (an add_expr with a handler, from its outermost call)
// made for the nodes it met that read their operands into sums of their
// own: an AND's two factors after their limit step, a negated OR's sum
// before its complement. The written-out XOR reads each operand twice, so
// a chain of XORs meets its inner nodes again and again (2^n times for n
// of them); they are flattened once, and the variable that a passed limit
// makes for one of them is made once. The sums are what the node gives
// every time (the same steps on the same operands), so where no limit is
// passed the result is the one a walk of every path would build.
struct Flattened_node {
    Sum_of_cubes* first = nullptr;
    Sum_of_cubes* second = nullptr;
};

struct Node_key_hash {
    size_t operator()(const std::pair<const Expr_node*, int>& k) const {
        return std::hash<const void*>()(k.first) * 2 + static_cast<size_t>(k.second);
    }
};

using Flattening = std::unordered_map<std::pair<const Expr_node*, int>, Flattened_node, Node_key_hash>;
Flattening* flattening = nullptr;

// The outermost add_expr with a handler owns the table of its flattening.
class Flattening_scope {
public:
    explicit Flattening_scope(bool with_handler) : owner(with_handler && !flattening) {
        if (owner) flattening = new Flattening;
    }
    ~Flattening_scope() {
        if (!owner) return;
        for (auto& entry : *flattening) {
            if (entry.second.first) entry.second.first->release();
            if (entry.second.second) entry.second.second->release();
        }
        delete flattening;
        flattening = nullptr;
    }
    Flattening_scope(const Flattening_scope&) = delete;
    Flattening_scope& operator=(const Flattening_scope&) = delete;

private:
    bool owner;
};
}  // namespace

void Sum_of_cubes::add_expr(Expr_node* e, Cubes_var_handler* h, int n) {
    if (!e) return;
    Flattening_scope scope(h != nullptr);
    Insertion_run run(this);
    while (e->is_unary() && !e->is_binary() && static_cast<Unary_expr*>(e)->op == Op_not) {
        e = static_cast<Unary_expr*>(e)->operand;
        n = !n;
        if (!e) return;
    }
    int value = e->bit_value();
    if (value == 0 || value == 1) {
        if (n) value = !value;
        if (value) add_cube(new Cubic_term(0, 1));
        return;
    }
    Variable_symbol* v = e->named_variable();
    if (v && v->kind != Kind_enum_literal) {
        if (h) v = h->map_variable(v);
        add_cube(new Cubic_term(table, v, n));
        return;
    }
    if (e->is_binary()) {
        Binary_expr* b = static_cast<Binary_expr*>(e);
        if (b->op == Op_and) {
            if (n) {
                add_expr(b->left(), h, 1);
                add_expr(b->right, h, 1);
                return;
            }
            Flattened_node* made = flattening ? &(*flattening)[{e, 0}] : nullptr;
            if (made && made->first) {
                if (made->second) set_product(made->first, made->second);
                return;
            }
            Sum_of_cubes* s1 = new Sum_of_cubes(table, b->left());
            Sum_of_cubes* s2 = nullptr;
            s1->add_expr(b->left(), h, 0);
            if (s1->cube_count() != 0) {
                s2 = new Sum_of_cubes(table, b->right);
                s2->add_expr(b->right, h, 0);
                if (s2->cube_count() == 0) {
                    s2->release();
                    s2 = nullptr;
                }
            }
            if (s2 && h && s1->cube_count() * s2->cube_count() >= 500) {
                s1->minimize(nullptr, nullptr, 0);
                s2->minimize(nullptr, nullptr, 0);
                if (s1->cube_count() * s2->cube_count() >= 500)
                    (s1->cube_count() > s2->cube_count() ? s1 : s2)->replace_by_variable(h);
            }
            if (s2) set_product(s1, s2);
            if (made) {
                made->first = s1;
                made->second = s2;
            } else {
                s1->release();
                if (s2) s2->release();
            }
            return;
        }
        if (b->op == Op_or) {
            if (!n) {
                add_expr(b->left(), h, 0);
                add_expr(b->right, h, 0);
                return;
            }
            Flattened_node* made = flattening ? &(*flattening)[{e, 1}] : nullptr;
            if (made && made->first) {
                // Past its size test: the complement takes it as it is.
                complement(made->first, this, h);
                return;
            }
            Sum_of_cubes* t = new Sum_of_cubes(table, e);
            t->add_expr(b->left(), h, 0);
            t->add_expr(b->right, h, 0);
            complement(t, this, h);
            if (made)
                made->first = t;
            else
                t->release();
            return;
        }
        Report_no_sum_of_products(e);
    }
    if (e->metaclass() == &Sum_of_cubes::class_record) {
        Sum_of_cubes* s = static_cast<Sum_of_cubes*>(e);
        if (n)
            complement(s, this, h);
        else
            add_sum(s);
        return;
    }
    if (e->metaclass() == &Aggregate_expr::class_record) {
        Aggregate_expr* a = static_cast<Aggregate_expr*>(e);
        if (a->element_count() == 1) {
            add_expr(a->element_value(0), h, n);
            return;
        }
    }
    Report_no_sum_of_products(e);
}

void Sum_of_cubes::set_product(const Sum_of_cubes* x, const Sum_of_cubes* y) {
    Insertion_run run(this);
    uint8_t xb[256], yb[256];
    Fixed_set xm(xb, sizeof xb), ym(yb, sizeof yb);
    int nx = x->cube_count(), ny = y->cube_count();
    int oi = -1, oj = -1;
    for (int i = 0; i < nx; ++i) {
        Cubic_term* xi = x->cube(i);
        for (int j = 0; j < ny; ++j) {
            Cubic_term* yj = y->cube(j);
            if (xi->literal_count() == 1 && xi->positive.equals(&yj->negative) && xi->negative.equals(&yj->positive)) {
                oi = i;
                oj = j;
                break;
            }
            if (!ym.contains(j) && xi->equals(yj)) {
                xm.add(i);
                ym.add(j);
            }
        }
    }
    if (oi >= 0) {
        const Cubic_term* lit = x->cube(oi);
        const Cubic_term* opp = y->cube(oj);
        for (int k = 0; k < ny; ++k)
            if (k != oj && !ym.contains(k))
                if (Cubic_term* p = lit->product(*y->cube(k))) append_cube(p);
        for (int k = 0; k < nx; ++k)
            if (k != oi && !xm.contains(k))
                if (Cubic_term* p = opp->product(*x->cube(k))) append_cube(p);
        for (int k = 0; k < nx; ++k)
            if (xm.contains(k)) append_cube(new Cubic_term(*x->cube(k)));
        return;
    }
    for (int h = 0; h < nx; ++h) {
        Cubic_term* xh = x->cube(h);
        if (xm.contains(h)) {
            add_cube(new Cubic_term(*xh));
            continue;
        }
        for (int k = 0; k < ny; ++k)
            if (!ym.contains(k)) add_cube(xh->product(*y->cube(k)));
    }
}

void Sum_of_cubes::replace_by_variable(Cubes_var_handler* h) {
    Variable_symbol* v = h ? h->sum_variable(this) : nullptr;
    if (!v) return;
    remove_all();
    append_cube(new Cubic_term(table, v, 0));
}

Set* Sum_of_cubes::add_support(Set* set) const {
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) {
            set->union_with(c->positive);
            set->union_with(c->negative);
        }
    return set;
}

Set* Sum_of_cubes::support() const { return cube_count() ? add_support(new Set) : nullptr; }

void Sum_of_cubes::rebuild() {
    Insertion_run run(this);
    Object_array* old = cubes;
    cubes = new Object_array;
    for (int i = 0; i < static_cast<int>(old->count()); ++i)
        add_cube(static_cast<Cubic_term*>(static_cast<Object**>(old->data())[i]));
    delete old;
}

Sum_of_cubes* Sum_of_cubes::cubes_meeting(const Sum_of_cubes* other) const {
    Sum_of_cubes* result = new Sum_of_cubes(table, this);
    for (int i = 0; i < cube_count(); ++i) {
        Sum_of_cubes one(table, this);
        one.append_cube(new Cubic_term(*cube(i)));
        Sum_of_cubes p(table, this);
        p.set_product(&one, other);
        if (!p.is_zero()) result->append_cube(new Cubic_term(*cube(i)));
    }
    return result;
}

std::ostream& Sum_of_cubes::print_sop(std::ostream& os, const Symbol_map* t) const {
    if (is_zero()) return os << " (0) ";
    if (is_one()) return os << " (1) ";
    bool first = true;
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) {
            if (!first) os << "\n+ ";
            first = false;
            c->print(os, t);
        }
    return os;
}

void Sum_of_cubes::show_cube(const Cubic_term* c) const { c->print_vhdl(std::cout, table) << std::flush; }

std::ostream& Sum_of_cubes::print_vhdl(std::ostream& os, int) const {
    if (is_zero()) return os << " ('0') ";
    if (is_one()) return os << " ('1') ";
    os << "(";
    bool first = true;
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) {
            if (!first) os << "\n\tOR ";
            first = false;
            c->print_vhdl(os, table);
        }
    return os << ")";
}

int Sum_of_cubes::bit_value() const {
    if (is_zero()) return 0;
    if (is_one()) return 1;
    return -1;
}

Expr_node* Sum_of_cubes::clone() const {
    Sum_of_cubes* s = new Sum_of_cubes(table, this);
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) s->append_cube(new Cubic_term(*c));
    return s;
}

int Sum_of_cubes::is_bit_or_boolean() const { return 1; }

int Sum_of_cubes::equals(const Expr_node* other) const {
    if (!other || other->metaclass() != &Sum_of_cubes::class_record) return 0;
    const Sum_of_cubes* o = static_cast<const Sum_of_cubes*>(other);
    if (o->cube_count() != cube_count()) return 0;
    for (int i = 0; i < cube_count(); ++i) {
        Cubic_term *a = cube(i), *b = o->cube(i);
        if (a != b && (!a || !a->equals(b))) return 0;
    }
    return 1;
}

Vsymbol* Sum_of_cubes::typecheck(Symbol_table* t, int, Vsymbol*) { return t ? t->bit_type : nullptr; }

Variable_symbol* Sum_of_cubes::target_variable(int report, Handle_function* handler) {
    if (cube_count() == 1) {
        Cubic_term* c = cube(0);
        if (c && c->negative.is_empty() && c->positive.count() == 1)
            return table ? table->variable_at(c->positive.next_member(-1)) : nullptr;
    }
    return Expr_node::target_variable(report, handler);
}

Expr_node* Sum_of_cubes::expand() {
    if (is_zero()) return new Char_literal_expr('0', this);
    if (is_one()) return new Char_literal_expr('1', this);
    Expr_node* result = nullptr;
    for (int i = 0; i < cube_count(); ++i)
        if (Cubic_term* c = cube(i)) {
            Expr_node* e = c->to_expr(table, this);
            result = result ? new Binary_expr(Op_or, result, e) : e;
        }
    return result;
}
