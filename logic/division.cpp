// Services on whole equations: the XOR split, the size estimate of the
// complement, the split of large sums, algebraic division by a cube,
// substitution, cofactors and the hashing that finds equal equations.
#include <climits>
#include <cstdlib>
#include <vector>

#include "design/operator_exprs.h"
#include "design/symbol_map.h"
#include "foundation/store/pcontainers.h"
#include "logic/sum_of_cubes.h"

namespace {
// Largest first; among equal largest values the last one found comes forward.
template <class T>
void Sort_largest_first(std::vector<int>& weight, std::vector<T>& payload) {
    // A selection sort that moves both arrays together, so the payload must be as long as the
    // weights. Weights 2, 5, 5 bring out the third entry, then the second, then the first.
    int m = static_cast<int>(weight.size());
    for (int k = 0; k < m; ++k) {
        int j = k;
        for (int i = k; i < m; ++i)
            if (weight[i] >= weight[j]) j = i;
        std::swap(weight[k], weight[j]);
        std::swap(payload[k], payload[j]);
    }
}

// The ratio is in tenths of all occurrences. With ratio 5, counts 4 and 1 pass (30 > 25) but 3 and
// 1 do not (20 > 20 fails). A variable seen once never passes.
int Strongly_unbalanced(int pos, int neg, int ratio) {
    return pos + neg >= 2 && std::abs(pos - neg) * 10 > (pos + neg) * ratio;
}

// True when t divides c, that is, when c is t ANDed with its remaining literals.
int Contains_all(const Cubic_term& c, const Cubic_term& t) {
    return t.positive.is_subset_of(c.positive) && t.negative.is_subset_of(c.negative);
}
}  // namespace

// Finds a and b with f = a XOR b, where a is a single cube of f. An XOR equals an OR only when its
// operands never hold together, so both searches end in disjoint parts. On 1 the caller owns both
// sums; on 0 neither pointer has been set.
int Sum_of_cubes::xor_split(const Sum_of_cubes* f, Sum_of_cubes** a, Sum_of_cubes** b) {
    int m = f->cube_count();
    if (m < 2) return 0;
    int candidate = -1, largest = 0;
    for (int j = 0; j < m && largest < m; ++j) {
        // Counts the cube itself and each cube disjoint from it, a null product meaning disjoint.
        // Reaching m means the cube is disjoint from all others, as a b is in a b + a' c.
        int size = 1;
        for (int i = 0; i < m; ++i) {
            if (i == j) continue;
            Cubic_term* p = f->cube(j)->product(*f->cube(i));
            if (!p) ++size;
            delete p;
        }
        if (size > largest) {
            largest = size;
            candidate = j;
        }
    }
    // The remaining cubes can be copied unchanged, since none of them overlaps the candidate.
    if (largest == m) {
        *a = new Sum_of_cubes(f->table, f);
        (*a)->append_cube(new Cubic_term(*f->cube(candidate)));
        *b = new Sum_of_cubes(f->table, f);
        for (int i = 0; i < m; ++i)
            if (i != candidate) (*b)->append_cube(new Cubic_term(*f->cube(i)));
        return 1;
    }
    // Otherwise look for a cube of which every other cube lacks at most one literal. Its overlap
    // can then be cut from the rest without multiplying cubes: with x y chosen, x z AND (x' + y')
    // leaves only x y' z, because the x' part vanishes.
    for (int k = 0; k < m; ++k) {
        const Cubic_term* ck = f->cube(k);
        bool qualifies = true;
        for (int i = 0; i < m && qualifies; ++i) {
            if (i == k) continue;
            uint8_t pb[256], nb[256];
            Fixed_set p(pb, sizeof pb), n(nb, sizeof nb);
            p.assign(ck->positive);
            p.subtract(f->cube(i)->positive);
            n.assign(ck->negative);
            n.subtract(f->cube(i)->negative);
            qualifies = p.count() + n.count() <= 1;
        }
        if (!qualifies) continue;
        *a = new Sum_of_cubes(f->table, f);
        (*a)->append_cube(new Cubic_term(*ck));
        // The rest without the chosen cube; and_not removes the overlap, since a + r equals a XOR
        // (a' r).
        Sum_of_cubes r(f->table, f);
        for (int i = 0; i < m; ++i)
            if (i != k) r.append_cube(new Cubic_term(*f->cube(i)));
        *b = and_not(*a, &r);
        return 1;
    }
    return 0;
}

Sum_of_cubes* Sum_of_cubes::and_not(const Sum_of_cubes* a, const Sum_of_cubes* r) {
    // The cast is harmless to the operand because, without a variable handler, complement does not
    // replace it by a variable.
    Sum_of_cubes* na = complement(const_cast<Sum_of_cubes*>(a), nullptr, nullptr);
    Sum_of_cubes* result = new Sum_of_cubes(a->table, a);
    result->set_product(r, na);
    na->release();
    return result;
}

void Sum_of_cubes::count_literals(Int_array* pos, Int_array* neg, Set* support) const {
    uint8_t buffer[256];
    Fixed_set used(buffer, sizeof buffer);
    add_support(&used);
    // Only counters of variables in the support are reset; other entries of the arrays keep what
    // they held.
    for (int m = used.next_member(-1); m >= 0; m = used.next_member(m)) {
        (*pos)[m] = 0;
        (*neg)[m] = 0;
    }
    for (int i = 0; i < cube_count(); ++i)
        if (const Cubic_term* c = cube(i)) {
            for (int m = c->positive.next_member(-1); m >= 0; m = c->positive.next_member(m)) ++(*pos)[m];
            for (int m = c->negative.next_member(-1); m >= 0; m = c->negative.next_member(m)) ++(*neg)[m];
        }
    // The support is joined to what the caller's set already holds, so it should start empty if
    // only this sum matters.
    if (support) support->union_with(used);
}

// A heuristic, not a bound: each strongly unbalanced variable doubles the estimate, which is never
// below the cube count. Three such variables give 8 for a sum of 5 cubes, but 12 for one of 12.
int Sum_of_cubes::estimate_inverse_size() const {
    if (is_zero() || is_one()) return 1;
    Int_array pos, neg;
    Set support;
    count_literals(&pos, &neg, &support);
    int count = 0;
    for (int m = support.next_member(-1); m >= 0; m = support.next_member(m))
        if (Strongly_unbalanced(pos[m], neg[m], 5)) ++count;
    // From 31 on the power does not fit a signed count: it saturates.
    int power = count >= 31 ? INT_MAX : 1 << count;
    return power > cube_count() ? power : cube_count();
}

// Deals the cubes into two sums whose OR is this one. A constant sum returns 0 with neither
// pointer set; otherwise the caller owns both sums and the result is the estimate for p.
int Sum_of_cubes::split(Sum_of_cubes** p, Sum_of_cubes** q) const {
    if (is_zero() || is_one()) return 0;
    *p = new Sum_of_cubes(table, this);
    *q = new Sum_of_cubes(table, this);
    Int_array pos, neg;
    Set support, marked;
    count_literals(&pos, &neg, &support);
    for (int m = support.next_member(-1); m >= 0; m = support.next_member(m))
        if (Strongly_unbalanced(pos[m], neg[m], 7)) marked.add(m);
    int n = cube_count();
    std::vector<int> weight(n, 0), index(n);
    for (int i = 0; i < n; ++i) {
        index[i] = i;
        const Cubic_term* c = cube(i);
        // Single-literal cubes keep weight 0 and so always go to q.
        if (c->literal_count() >= 2) weight[i] = c->positive.count_common(marked) + c->negative.count_common(marked);
    }
    Sort_largest_first(weight, index);
    Insertion_run into_p(*p), into_q(*q);
    // Only odd ranks with a positive weight go to p: sorted weights 3, 2, 1, 0 send the second
    // cube to p and the other three to q.
    for (int k = 0; k < n; ++k) ((weight[k] > 0 && k % 2 == 1) ? *p : *q)->add_cube(new Cubic_term(*cube(index[k])));
    return (*p)->estimate_inverse_size();
}

// Splits the sum into t q + r, both owned by the caller. Dividing a b c + a b d + e by a b gives q
// = c + d and r = e. A contradictory t divides nothing, so the whole sum goes to r.
Sum_of_cubes* Sum_of_cubes::divide_by_cube(const Cubic_term& t, Sum_of_cubes** r) const {
    Sum_of_cubes* q = new Sum_of_cubes(table, this);
    *r = new Sum_of_cubes(table, this);
    Insertion_run into_q(q), into_r(*r);
    bool zero = t.is_zero();
    for (int i = 0; i < cube_count(); ++i) {
        const Cubic_term* c = cube(i);
        if (!zero && Contains_all(*c, t))
            q->add_cube(c->difference(t));
        else
            (*r)->add_cube(new Cubic_term(*c));
    }
    return q;
}

// The literals covered by taking t out: a b found in two cubes is worth 2 * 2 = 4.
int Sum_of_cubes::divisor_value(const Cubic_term& t) const {
    int n = 0;
    for (int i = 0; i < cube_count(); ++i)
        if (Contains_all(*cube(i), t)) ++n;
    return t.literal_count() * n;
}

// Grows a divisor greedily from the most frequent literals and stops at the first one that does
// not raise its value. In a b c + a b d + a e, a is worth 3, a b is worth 4, and any third literal
// lowers that. Below the threshold the quotient and remainder come back empty and t is cleared, so
// the caller must keep its original sum.
Sum_of_cubes* Sum_of_cubes::factor_best_cube(Cubic_term* t, Sum_of_cubes** r, int threshold, int* value) const {
    Sum_of_cubes* q = new Sum_of_cubes(table, this);
    *r = new Sum_of_cubes(table, this);
    t->clear();
    if (is_zero() || is_one()) return q;
    Int_array pos, neg;
    Set support;
    count_literals(&pos, &neg, &support);
    std::vector<int> count, code;
    for (int m = support.next_member(-1); m >= 0; m = support.next_member(m)) {
        count.push_back(pos[m]);
        // Indices are shifted by one so that the sign can carry the polarity even for index 0.
        code.push_back(m + 1);
        count.push_back(neg[m]);
        code.push_back(-(m + 1));
    }
    Sort_largest_first(count, code);
    int best = 0;
    Cubic_term kept;
    for (int c : code) {
        (c > 0 ? t->positive : t->negative).add(std::abs(c) - 1);
        int v = divisor_value(*t);
        // The literal that failed is already in t, which is why the last good cube is kept apart.
        if (v <= best) break;
        best = v;
        kept.assign(*t);
    }
    t->clear();
    *value = best;
    if (best < threshold) return q;
    t->assign(kept);
    // divide_by_cube allocates its own pair, so the empty sums are released first.
    q->release();
    (*r)->release();
    return divide_by_cube(*t, r);
}

namespace {
// The sum with v set to 1 (value 1) or 0.
Sum_of_cubes* Cofactor(const Sum_of_cubes* f, int v, int value) {
    Sum_of_cubes* s = new Sum_of_cubes(f->table, f);
    Sum_of_cubes::Insertion_run run(s);
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        // A cube holding the opposite literal becomes 0 and is dropped. For v a + v' b + c, value
        // 1 gives a + c and value 0 gives b + c.
        if (c->is_zero() || (value ? c->negative : c->positive).contains(v)) continue;
        Cubic_term* copy = new Cubic_term(*c);
        (value ? copy->positive : copy->negative).remove(v);
        s->add_cube(copy);
    }
    return s;
}
}  // namespace

Sum_of_cubes* Sum_of_cubes::cofactor_one(int v) const { return Cofactor(this, v, 1); }
Sum_of_cubes* Sum_of_cubes::cofactor_zero(int v) const { return Cofactor(this, v, 0); }

// Takes over t on both paths; the caller must not use it afterwards.
void Sum_of_cubes::add_cube_product(Cubic_term* t, const Sum_of_cubes* s) {
    // A product with 1 is the sum itself, so no multiplication is needed.
    if (t->is_one()) {
        add_sum(s);
        delete t;
        return;
    }
    Sum_of_cubes one(table, this);
    one.append_cube(t);
    set_product(&one, s);
}

// Replaces v by s, and v' by the complement of s: v a + v' b with s = c d becomes a c d + b c' + b
// d'. The complement is built at the first v' and left in the cache, so the cache must start null
// and serve only this s; it stays with the caller.
Sum_of_cubes* Sum_of_cubes::substitute(int v, const Sum_of_cubes* s, Sum_of_cubes** cache) const {
    if (s->is_one()) return cofactor_one(v);
    if (s->is_zero()) return cofactor_zero(v);
    Sum_of_cubes* result = new Sum_of_cubes(table, this);
    Insertion_run run(result);
    for (int i = 0; i < cube_count(); ++i) {
        const Cubic_term* c = cube(i);
        // A cube with both v and v' must go here: once both are removed, its rest times the
        // complement of s could be other than 0.
        if (c->is_zero()) continue;
        if (c->positive.contains(v) || c->negative.contains(v)) {
            const Sum_of_cubes* value = s;
            if (c->negative.contains(v)) {
                if (!*cache) *cache = complement(const_cast<Sum_of_cubes*>(s), nullptr, nullptr);
                value = *cache;
            }
            Cubic_term* rest = new Cubic_term(*c);
            rest->positive.remove(v);
            rest->negative.remove(v);
            result->add_cube_product(rest, value);
        } else {
            result->add_cube(new Cubic_term(*c));
        }
    }
    return result;
}

// The item holds a reference to the equation for as long as it lives, but takes none on the
// variable.
Sum_of_cubes_hashitem::Sum_of_cubes_hashitem(Expr_node* e, Variable_symbol* v) : equation(e), variable(v) {
    if (equation) equation->acquire();
}

Sum_of_cubes_hashitem::~Sum_of_cubes_hashitem() {
    if (equation) equation->release();
}

unsigned Sum_of_cubes_hashitem::hash() const { return static_cast<unsigned>(Equation_hash(this, equation)); }

int Sum_of_cubes_hashitem::equals(const Hash_item* other) const {
    const Sum_of_cubes_hashitem* o = static_cast<const Sum_of_cubes_hashitem*>(other);
    // Items without an equation match nothing, not even each other, although they share a hash
    // value.
    return equation && o->equation && equation->equals(o->equation);
}

// Equal hashes only suggest equality; equals decides. The operator of a binary node is left out,
// so an AND and an OR of the same operands collide, while the doubled right side tells the operand
// order apart.
int Equation_hash(const Hash_item* item, const Expr_node* e) {
    if (!e) return 32767;
    if (e->is_binary()) {
        const Binary_expr* b = static_cast<const Binary_expr*>(e);
        // Wraps modulo 2^32 on deep trees.
        return static_cast<int>(static_cast<unsigned>(Equation_hash(item, b->left())) +
                                2u * static_cast<unsigned>(Equation_hash(item, b->right)));
    }
    if (e->metaclass() == &Sum_of_cubes::class_record) {
        const Sum_of_cubes* s = static_cast<const Sum_of_cubes*>(e);
        // The total does not depend on cube order, and the factor 3 separates the polarities.
        // Literals 1 and 2' in one cube and 4 in another give 1 + 6 + 4 = 11. How literals are
        // grouped into cubes does not count.
        unsigned h = 0;
        for (int i = 0; i < s->cube_count(); ++i)
            if (const Cubic_term* c = s->cube(i)) {
                for (int m = c->positive.next_member(-1); m >= 0; m = c->positive.next_member(m))
                    h += static_cast<unsigned>(m);
                for (int m = c->negative.next_member(-1); m >= 0; m = c->negative.next_member(m))
                    h += 3u * static_cast<unsigned>(m);
            }
        return static_cast<int>(h);
    }
    return 32767;
}

Variable_symbol* Find_equation_alias(Hash_table* table, Variable_symbol* variable, Expr_node* equation) {
    // The variable returned is that of the item the table hands back, so a result other than the
    // argument names an alias.
    Hash_item* stored = table->insert(new Sum_of_cubes_hashitem(equation, variable));
    return static_cast<Sum_of_cubes_hashitem*>(stored)->variable;
}
