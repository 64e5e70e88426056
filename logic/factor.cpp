/*
 * Greedily pulls shared subexpressions out of sum-of-cubes equations. Factor_cubes builds the
 * single-cube state, then the two-cube state that reads it, and in each round lets one of them
 * extract its best divisor. A two-cube divisor is found through a hash table and carries a running
 * value that follows its occurrences; each occurrence is also filed under the cubes it uses, so a
 * rewritten cube leads to the occurrences it made stale. Cube positions serve as keys throughout,
 * so modified equations are rebuilt only after the last round.
 */
#include "logic/factor.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include "design/evaluation.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "logic/single_divisors.h"
#include "logic/sum_of_cubes.h"

namespace {

// The counter outlives a single Factor_cubes, so a second factoring continues the numbering
// instead of reusing names.
struct Factor_state {
    int names = 0;  // the last "WFAC<n>" number given out in this run
};
Factor_state state;

const unsigned Weights[16] = {1,    1319, 2106, 2514, 3001, 3517, 4111, 4783,
                              5311, 5903, 6219, 6853, 7211, 7703, 8015, 8447};

// Gives the lowest variable index in the set, or a negative number when the set is empty.
int Smallest(const Set& s) { return s.next_member(-1); }

}  // namespace

void Reset_factor_state() { state = Factor_state(); }

void Show_factoring_progress(const Cubic_term* first, const Cubic_term* second, const Symbol_map* table) {
    std::ostringstream text;
    first->print(text, table);
    if (second) second->print(text << " OR ", table);
    std::string s = text.str();
    if (s.size() > 60) s.resize(60);
    Show_progress("Factoring out '%s'.", s.c_str());
}

// ---------------------------------------------------------------- divisors

unsigned Divisor_cube_hash(const Cubic_term* cube) {
    // The position k runs on from the positive into the negative literals and wraps after 16
    // weights. Positive {3} with negative {5} gives 3 * 1 + 5 * 1319 = 6598. Positive {3, 5} gives
    // the same, so telling polarities apart is left to equals.
    unsigned h = 0;
    unsigned k = 0;
    for (int p = 0; p < 2; ++p) {
        const Set& s = p ? cube->negative : cube->positive;
        for (int v = s.next_member(-1); v >= 0; v = s.next_member(v), ++k)
            h += static_cast<unsigned>(v) * Weights[k % 16];
    }
    return h;
}

void Normalise_divisor_cubes(Sum_of_cubes* sum) {
    Cubic_term* a = sum->cube(0);
    Cubic_term* b = sum->cube(1);
    int pa = Smallest(a->positive), pb = Smallest(b->positive);
    // The cube with the lower first positive variable goes first, and one without positive
    // literals precedes one that has some; the first negative variable decides ties.
    // Divisor::equals compares cube 0 with cube 0 and cube 1 with cube 1, so it relies on this
    // order.
    if (pb < pa || (pb == pa && Smallest(b->negative) < Smallest(a->negative))) {
        Object** cubes = static_cast<Object**>(sum->cubes->data());
        std::swap(cubes[0], cubes[1]);
    }
}

Divisor::Divisor(Sum_of_cubes* e) : expression(e) {
    Normalise_divisor_cubes(expression);
    literals = expression->cube(0)->literal_count() + expression->cube(1)->literal_count();
    // The starting value is the cost of the new equation, which has to spell out these literals
    // once. Occurrences then add their savings.
    value = -literals;
    // Only a sum of two two-literal cubes is tried for a two-cube complement. For ab' + a'b it is
    // ab + a'b', so one new variable can serve both forms; ab + cd has four cubes in its
    // complement, which is released again.
    if (expression->cube(0)->literal_count() == 2 && expression->cube(1)->literal_count() == 2) {
        Sum_of_cubes* c = Sum_of_cubes::complement(expression, nullptr, nullptr);
        if (c->cube_count() == 2 && c->cube(0) && c->cube(1)) {
            Normalise_divisor_cubes(c);
            complement = c;
        } else {
            c->release();
        }
    }
}

// Deleting an occurrence unlinks it, so the loop ends once the sentinel points to itself.
Divisor::~Divisor() {
    while (occurrences.next != &occurrences) delete occurrences.next;
    if (expression) expression->release();
    if (complement) complement->release();
}

// Adding up the cubes of both forms makes the hash independent of which form is the expression, so
// a divisor and its complement land in the same bucket, where equals can match them.
unsigned Divisor::hash() const {
    unsigned h = Divisor_cube_hash(expression->cube(0)) + Divisor_cube_hash(expression->cube(1));
    if (complement) h += Divisor_cube_hash(complement->cube(0)) + Divisor_cube_hash(complement->cube(1));
    return h;
}

int Divisor::equals(const Hash_item* item) const {
    const Divisor* o = static_cast<const Divisor*>(item);
    const Cubic_term* a = o->expression->cube(0);
    const Cubic_term* b = o->expression->cube(1);
    if (a->equals(expression->cube(0)) && b->equals(expression->cube(1))) return 1;
    return complement && a->equals(complement->cube(0)) && b->equals(complement->cube(1));
}

// The square is used up to 254 cubes, giving 64516 buckets; beyond that the count stays at 65001.
int Divisor_hash_table::buckets_for(int n) {
    if (n <= 0) return 2003;
    if (n > 254) return 65001;
    return n * n;
}

Divisor_hash_table::Divisor_hash_table(int cubes) : Hash_table(buckets_for(cubes)) {}

// ---------------------------------------------------------------- Eqn_mods

Eqn_mods::Eqn_mods(int variables) { cubes.resize(variables > 0 ? variables : 0, nullptr); }

Eqn_mods::~Eqn_mods() {
    for (Set* s : cubes) delete s;
}

// Records one rewritten cube. The position set is made on first use and belongs to this object,
// which deletes it in its destructor.
void Eqn_mods::add(int equation, int position) {
    equations.add(equation);
    if (static_cast<size_t>(equation) >= cubes.size()) cubes.resize(equation + 1, nullptr);
    if (!cubes[equation]) cubes[equation] = new Set;
    cubes[equation]->add(position);
}

const Set* Eqn_mods::positions(int equation) const {
    return equation >= 0 && static_cast<size_t>(equation) < cubes.size() ? cubes[equation] : nullptr;
}

// ---------------------------------------------------------------- two-cube state

Factor_double_cubes::Factor_double_cubes(Factor_cubes* owner, Factor_single_cubes* single, int cube_count)
    : owner(owner), single(single), table(cube_count) {
    sum_divisors.resize(owner->equation_limit() + 1);
    Show_progress("Finding 2-cube divisors.");
    int n = owner->equation_limit();
    // The windows must be set before the first add_pairs: pair_window answers INT_MAX for an
    // equation that has no entry.
    choose_pair_windows();
    for (int e = 0; e < n; ++e) add_pairs(e);
}

long Factor_double_cubes::pair_bound = 500000;

// Every pair of cubes of an equation is a divisor made, hashed and looked up,
// and a rewritten cube is paired again with every cube of its equation: the
// work grows with the square of an equation's cubes, and one equation of a
// few thousand cubes (an unminimized wide sum under -o1 -fl) took minutes.
// The pairs are bounded: where the equations hold more pairs than the bound,
// the smallest ones take all their pairs up to it (on equal counts the
// first), and each of the others, the largest, pairs a cube only with the
// cubes a few positions away, as many as its share of the rest of the bound
// allows (at least the next one). Below the bound every equation takes every
// pair, as before.
void Factor_double_cubes::choose_pair_windows() {
    int n = owner->equation_limit();
    std::vector<std::pair<long, int>> pairs;
    long total = 0;
    for (int e = 0; e < n; ++e) {
        Sum_of_cubes* eq = owner->equation(e);
        long k = eq ? eq->cube_count() : 0;
        pairs.emplace_back(k * (k - 1) / 2, e);
        total += k * (k - 1) / 2;
    }
    windows.assign(static_cast<size_t>(n), INT_MAX);
    if (total <= pair_bound) return;
    // Sorting by pair count and then by index puts the small equations first and makes the choice
    // repeatable on equal counts.
    std::sort(pairs.begin(), pairs.end());
    long taken = 0;
    size_t whole = 0;
    while (whole < pairs.size() && taken + pairs[whole].first <= pair_bound) taken += pairs[whole++].first;
    long rest = pair_bound - taken, others = static_cast<long>(pairs.size() - whole);
    for (size_t i = whole; i < pairs.size(); ++i) {
        int e = pairs[i].second;
        long cubes = owner->equation(e)->cube_count();
        // With the bound at 500000 and a single equation of 2000 cubes (1999000 pairs), the window
        // is 500000 / (1 * 2000) = 250 positions. An equation that gets here has at least one
        // pair, hence two cubes, so the divisor is not zero.
        windows[static_cast<size_t>(e)] = static_cast<int>(std::max(1L, rest / (others * cubes)));
    }
}

int Factor_double_cubes::pair_window(int equation) const {
    return equation < 0 || static_cast<size_t>(equation) >= windows.size() ? INT_MAX
                                                                           : windows[static_cast<size_t>(equation)];
}

Factor_double_cubes::~Factor_double_cubes() {
    Show_progress("Factorization complete.  Cleaning up.");
    while (divisors.next != &divisors) divisors.next->unlink();
    // The table deletes the divisors and with them every occurrence.
}

// Grows both levels on demand. The reference holds only until another call makes one of these
// vectors grow.
std::vector<Divisor_src*>& Factor_double_cubes::cube_list(int equation, int position) {
    if (static_cast<size_t>(equation) >= sum_divisors.size()) sum_divisors.resize(equation + 1);
    auto& eq = sum_divisors[equation];
    if (static_cast<size_t>(position) >= eq.size()) eq.resize(position + 1);
    return eq[position];
}

void Factor_double_cubes::forget_in_cube(Divisor_src* s, int position) {
    // A single-cube occurrence has -1 as its second position and is filed under one cube only.
    if (position < 0) return;
    auto& list = cube_list(s->equation, position);
    auto it = std::find(list.begin(), list.end(), s);
    if (it != list.end()) list.erase(it);
}

int Factor_double_cubes::best_value() const { return best ? best->value : -1; }

// Rescans the whole list, since extraction changes many values at once. On equal values the later
// divisor wins, as it does in enter.
int Factor_double_cubes::next_best() {
    best = nullptr;
    for (Dlist_entry* e = divisors.next; e != &divisors;) {
        Divisor* d = static_cast<Divisor*>(e);
        // The step to the next entry comes before unlink, which points the entry at itself and
        // would trap the loop.
        e = e->next;
        if (d->value < owner->minimum) {
            // The divisor leaves the competition but stays in the table, so add_occurrence still
            // finds it when an equal pair turns up.
            d->unlink();
            continue;
        }
        if (!best || d->value >= best->value) best = d;
    }
    return best_value();
}

void Factor_double_cubes::add_pairs(int e) {
    Sum_of_cubes* eq = owner->equation(e);
    if (!eq || eq->cube_count() < 2) return;
    // The inner loop compares the distance k - i with the window instead of computing i + window,
    // which would overflow for INT_MAX.
    int n = eq->cube_count(), window = pair_window(e);
    for (int i = 0; i < n; ++i)
        for (int k = i + 1; k < n && k - i <= window; ++k) add_pair(e, i, k);
}

// The occurrence of the quotients of two cubes of an equation; pairs with
// a missing or contradictory cube add nothing.
void Factor_double_cubes::add_pair(int e, int p1, int p2) {
    Sum_of_cubes* eq = owner->equation(e);
    Cubic_term* a = eq->cube(p1);
    Cubic_term* b = eq->cube(p2);
    if (!a || !b || a->is_zero() || b->is_zero()) return;
    Cubic_term base;
    // The shared literals become the base and what remains of each cube forms the divisor: abc and
    // abd give base ab and the divisor c + d.
    a->common_literals(*b, &base);
    add_occurrence(a->difference(base), b->difference(base), e, p1, p2, base.literal_count());
}

void Factor_double_cubes::add_occurrence(Cubic_term* q1, Cubic_term* q2, int e, int p1, int p2, int base) {
    Sum_of_cubes* sum = new Sum_of_cubes(owner->table, nullptr);
    sum->append_cube(q1);
    sum->append_cube(q2);
    Divisor* made = new Divisor(sum);
    // The new divisor doubles as the search key. If an equal one is already in the table, the
    // occurrence goes to that one and the key is deleted.
    Divisor* d = static_cast<Divisor*>(table.find(made));
    int flag = 0;
    if (d) {
        const Sum_of_cubes* c = d->complement;
        // Set when the pair matches the stored divisor's complement, so that extract puts in the
        // negated variable for it.
        flag = c && made->expression->cube(0)->equals(c->cube(0)) && made->expression->cube(1)->equals(c->cube(1));
        delete made;
    } else {
        d = static_cast<Divisor*>(table.insert(made));
        d->link_before(&divisors);
        const Cubic_term* c0 = d->expression->cube(0);
        const Cubic_term* c1 = d->expression->cube(1);
        // This search runs only when x + y is first seen. The literal codes are 2v for variable v
        // and 2v + 1 for its complement: for the divisor made of variable 3 and complemented
        // variable 5, the cubes wanted hold codes 7 and 10.
        if (d->literals == 2 && c0->literal_count() == 1 && c1->literal_count() == 1) {
            // Cubes holding both complemented literals: NOT (x + y) = x' y'.
            int l1 = c0->positive.is_empty() ? 2 * Smallest(c0->negative) : 2 * Smallest(c0->positive) + 1;
            int l2 = c1->positive.is_empty() ? 2 * Smallest(c1->negative) : 2 * Smallest(c1->positive) + 1;
            Single_divisor_iterator it(*single, l1, l2);
            int ce, cp;
            while (it.next(&ce, &cp)) {
                Divisor_src* s = new Divisor_src;
                s->divisor = d;
                s->equation = ce;
                s->first = cp;
                s->complement = 1;
                enter(d, s);
            }
        }
    }
    // Before the first extraction add_pairs reaches each pair once. Afterwards a pair may come up
    // again, and entering it twice would count its saving twice.
    if (owner->extractions > 0)
        for (Dlist_entry* x = d->occurrences.next; x != &d->occurrences; x = x->next) {
            Divisor_src* o = static_cast<Divisor_src*>(x);
            if (o->equation == e && o->first == p1 && o->second == p2) return;
        }
    Divisor_src* s = new Divisor_src;
    s->divisor = d;
    s->equation = e;
    s->first = p1;
    s->second = p2;
    s->base = base;
    s->complement = flag;
    enter(d, s);
}

void Factor_double_cubes::enter(Divisor* d, Divisor_src* s) {
    s->link_before(&d->occurrences);
    // Two cubes with 2 * base + literals literals become one with base + 1, which saves base +
    // literals - 1. For abc + abd that is 2 + 2 - 1 = 3, so with the cost of 2 for c + d the value
    // is 1. A single cube swaps two literals for one and saves 1. Both drop functions subtract the
    // same amounts, so a change here must be made there too.
    d->value += s->second < 0 ? 1 : s->base + d->literals - 1;
    if (!best || d->value >= best->value) best = d;
    cube_list(s->equation, s->first).push_back(s);
    if (s->second >= 0) cube_list(s->equation, s->second).push_back(s);
}

void Factor_double_cubes::drop_occurrence(Divisor_src* s) {
    Divisor* d = s->divisor;
    d->value -= s->second < 0 ? 1 : s->base + d->literals - 1;
    forget_in_cube(s, s->first);
    forget_in_cube(s, s->second);
    // The destructor takes the occurrence out of its divisor's list.
    delete s;
}

// Clears everything filed under one cube. Occurrences of `except` lose their cube entries but are
// not deleted and leave its value alone, which lets extract keep the mark it put on the divisor.
void Factor_double_cubes::drop_occurrences_at(int e, int position, const Divisor* except) {
    if (static_cast<size_t>(e) >= sum_divisors.size() || static_cast<size_t>(position) >= sum_divisors[e].size())
        return;
    std::vector<Divisor_src*> list;
    // The list is swapped out first because forget_in_cube edits these same lists, and a loop over
    // the live one could be invalidated.
    list.swap(sum_divisors[e][position]);
    for (Divisor_src* s : list) {
        // The occurrence leaves the other cube's list too, so that no list
        // keeps an occurrence that is gone.
        if (s->first != position) forget_in_cube(s, s->first);
        if (s->second != position) forget_in_cube(s, s->second);
        if (s->divisor == except) continue;
        Divisor* d = s->divisor;
        d->value -= s->second < 0 ? 1 : s->base + d->literals - 1;
        delete s;
    }
}

// Pairs each rewritten cube again with the others in its equation, then pairs the cubes of the new
// equation x. Occurrences of the rewritten cubes must have been dropped before.
void Factor_double_cubes::add_pairs_for_modified(const Eqn_mods& mods, int x) {
    for (int e = mods.equations.next_member(-1); e >= 0; e = mods.equations.next_member(e)) {
        Sum_of_cubes* eq = owner->equation(e);
        const Set* modified = mods.positions(e);
        if (!eq || !modified) continue;
        int n = eq->cube_count(), window = pair_window(e);
        for (int a = modified->next_member(-1); a >= 0 && a < n; a = modified->next_member(a)) {
            Cubic_term* c = eq->cube(a);
            if (!c || c->is_zero()) continue;
            // A lower position that was itself modified is skipped, because its own turn already
            // formed the pair through the upward loop below. The start is clamped at 0 when the
            // window reaches past the first cube.
            for (int j = window < a ? a - window : 0; j < a; ++j)
                if (!modified->contains(j)) add_pair(e, a, j);
            for (int k = a + 1; k < n && k - a <= window; ++k) add_pair(e, a, k);
        }
    }
    add_pairs(x);
}

void Factor_double_cubes::extract(Divisor* d) {
    // The new equation gets a copy, as the divisor's own expression is still needed below and as a
    // key in the hash table.
    Sum_of_cubes* eq = static_cast<Sum_of_cubes*>(d->expression->clone());
    Show_factoring_progress(eq->cube(0), eq->cube(1), owner->table);
    int x = owner->new_variable(eq);
    single->add_equation(eq, x);

    // Occurrences of one divisor can share a cube only through duplicate or
    // contained cubes; once a cube is rewritten, later occurrences using it
    // are left alone, which keeps every equation equal to its former self.
    Eqn_mods mods(static_cast<int>(owner->table->count()));
    for (Dlist_entry* l = d->occurrences.next; l != &d->occurrences; l = l->next) {
        Divisor_src* s = static_cast<Divisor_src*>(l);
        const Set* done = mods.positions(s->equation);
        // Of occurrences that share a cube, the first in the list wins: after 0 and 1 are merged,
        // one that uses 1 and 2 is passed over.
        if (done && (done->contains(s->first) || (s->second >= 0 && done->contains(s->second)))) continue;
        Sum_of_cubes* target = owner->equation(s->equation);
        Cubic_term* c1 = target ? target->cube(s->first) : nullptr;
        Cubic_term* c2 = s->second >= 0 && target ? target->cube(s->second) : nullptr;
        if (!c1 || (s->second >= 0 && !c2)) continue;
        owner->modified.add(s->equation);
        // Both cubes leave the single-cube state while they still hold their old literals; the
        // rewritten one is entered again below.
        single->remove_cube(c1, s->equation, s->first);
        if (s->second < 0) {
            for (int k = 0; k < 2; ++k) {
                // The cube holds the complements of the divisor's two literals, so a positive
                // literal is removed from the negative set and the other way round.
                const Cubic_term* q = d->expression->cube(k);
                int v = Smallest(q->positive);
                if (v >= 0)
                    c1->negative.remove(v);
                else
                    c1->positive.remove(Smallest(q->negative));
            }
        } else {
            single->remove_cube(c2, s->equation, s->second);
            Cubic_term base;
            c1->common_literals(*c2, &base);
            // The first cube shrinks to the common literals and then takes the new variable: abc +
            // abd with x = c + d becomes abx.
            c1->assign(base);
            Object** cubes = static_cast<Object**>(target->cubes->data());
            delete c2;
            // The slot is refilled, not removed, so the positions stored in other occurrences
            // still point to the same cubes.
            cubes[s->second] = new Cubic_term(0, 0);
        }
        (s->complement ? c1->negative : c1->positive).add(x);
        single->readd_cube(c1, s->equation, s->first);
        mods.add(s->equation, s->first);
        if (s->second >= 0) mods.add(s->equation, s->second);
    }
    // The equation of x is itself an occurrence of this divisor and is paired at the end of this
    // method. The large negative value keeps that saving from making the divisor win again.
    d->value = -10000;
    // Stale occurrences are dropped for all rewritten cubes before any new pair is formed, so the
    // new ones are not dropped with them.
    for (int e = mods.equations.next_member(-1); e >= 0; e = mods.equations.next_member(e)) {
        const Set* positions = mods.positions(e);
        for (int p = positions->next_member(-1); p >= 0; p = positions->next_member(p)) drop_occurrences_at(e, p, d);
    }
    add_pairs_for_modified(mods, x);
}

void Factor_double_cubes::print(std::ostream& os) const {
    os << "Divisors found:\n";
    for (const Dlist_entry* l = divisors.next; l != &divisors; l = l->next) {
        const Divisor* d = static_cast<const Divisor*>(l);
        os << '\t';
        d->expression->print_sop(os) << "\n\t\tValue = " << d->value << '\n';
    }
    if (best) {
        os << "Best divisor is ";
        best->expression->print_sop(os) << "\nBest value is " << best->value << '\n';
    }
}

// ---------------------------------------------------------------- driver

Factor_cubes::Factor_cubes(Symbol_map* table, Object_array* equations, int minimum, Var_handler* handler, bool run)
    : table(table), equations(equations), handler(handler), minimum(minimum) {
    if (!run) return;
    // The single-cube state comes first: it supplies the cube count for the hash table and is
    // searched while the two-cube divisors are made.
    single = new Factor_single_cubes(this);
    doubles = new Factor_double_cubes(this, single, single->cube_count);
    int a = doubles->best_value();
    for (;;) {
        // The single-cube search is asked for more than the best two-cube value, for example 5
        // when that is 4, so a tie goes to the two-cube divisor. Without a two-cube candidate the
        // minimum is the threshold.
        int w = a < 0 ? minimum : a + 1;
        int r = single->find_best(w);
        if (r < minimum && a < minimum) break;
        // Counted before the extraction, because add_occurrence looks for repeated pairs only when
        // the count is above zero.
        extractions++;
        if (r == -1)
            doubles->extract(doubles->best);
        else
            single->extract(single->best);
        a = doubles->next_best();
    }
    for (int i = modified.next_member(-1); i >= 0; i = modified.next_member(i))
        if (Sum_of_cubes* eq = equation(i)) eq->rebuild();
}

Factor_cubes::~Factor_cubes() {
    delete doubles;
    delete single;
}

int Factor_cubes::equation_limit() const { return equations ? static_cast<int>(equations->count()) : 0; }

// Indices below first_new refer to the given equations, the rest to the new ones, counted from
// first_new: with first_new 40, index 42 is slot 2. An index outside both ranges gives null.
Sum_of_cubes* Factor_cubes::equation(int i) const {
    Object* o = nullptr;
    if (i < 0) return nullptr;
    if (first_new < 0 || i < first_new) {
        if (i < equation_limit()) o = static_cast<Object**>(equations->data())[i];
    } else if (i - first_new < static_cast<int>(new_equations.count())) {
        o = static_cast<Object**>(new_equations.data())[i - first_new];
    }
    return o ? Cast_to<Sum_of_cubes>(o) : nullptr;
}

int Factor_cubes::new_variable(Sum_of_cubes* eq) {
    char name[32];
    std::snprintf(name, sizeof name, "WFAC%d", ++state.names);
    Symbol_table* symbols = table->table;
    Variable_symbol* v;
    // Without a symbol table the variable is created on its own, with no type from a table.
    if (symbols) {
        v = symbols->declare_variable(Safe_strdup(name), Kind_signal, symbols->bit_type, nullptr, 0, 1, 0);
    } else {
        v = new Variable_symbol(Safe_strdup(name), Kind_signal, nullptr, nullptr, 0, 0);
    }
    if (handler) v = handler->map_variable(v);
    // A handler may enter the variable into the table itself (the RTL
    // synthesizer's does); it keeps that index rather than a second entry.
    int index = v ? v->map_index : -1;
    if (index < 0 || index >= static_cast<int>(table->count()) || table->variable_at(index) != v) {
        index = static_cast<int>(table->count());
        table->append(v);
        if (v) v->map_index = index;
    }
    // The first new variable fixes the offset that equation and factor_equation use for both
    // arrays.
    if (first_new < 0) first_new = index;
    new_variables[index - first_new] = v;
    new_equations[index - first_new] = eq;
    return index;
}

int Factor_cubes::factor_equation(int index, Variable_symbol** variable, Sum_of_cubes** eq) const {
    // For an index that is not a new variable's, the two output arguments stay untouched.
    if (first_new < 0 || index < first_new || index - first_new >= static_cast<int>(new_equations.count())) return 0;
    *variable = static_cast<Variable_symbol*>(static_cast<Object**>(new_variables.data())[index - first_new]);
    *eq = static_cast<Sum_of_cubes*>(static_cast<Object**>(new_equations.data())[index - first_new]);
    return 1;
}
