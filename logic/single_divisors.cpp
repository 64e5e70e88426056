/*
 * Extracts pairs of literals that occur together in many cubes, replacing each pair with a new
 * variable. A literal in use has a column, the set of numbers of the cubes holding it, and the
 * intersection of two columns gives the worth of a pair. find_best pairs columns from the fullest
 * down, keeps the pairs in a heap and leaves the winner in best; extract then rewrites the cubes
 * and keeps the columns in step. Heap values may be out of date, so a pair is recounted when it is
 * popped.
 */
#include "logic/single_divisors.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "logic/factor.h"
#include "logic/sum_of_cubes.h"

int Single_divisor::compare(const Heap_entry* other) const {
    return value - static_cast<const Single_divisor*>(other)->value;
}

Factor_single_cubes::Factor_single_cubes(Factor_cubes* owner) : owner(owner), table(owner->table) {
    Show_progress("Building factorization columns.");
    columns.resize(table ? table->count() : 0, nullptr);
    int n = owner->equation_limit();
    for (int i = 0; i < n; ++i) add_equation(equation(i), i);
    update_candidates();
}

Factor_single_cubes::~Factor_single_cubes() {
    delete best;
    for (Incidence_col* c : columns) delete c;
    while (Heap_entry* e = heap.pop()) delete e;
}

Sum_of_cubes* Factor_single_cubes::equation(int index) const { return owner->equation(index); }

Incidence_col* Factor_single_cubes::column_if_any(int literal) const {
    return literal >= 0 && static_cast<size_t>(literal) < columns.size() ? columns[literal] : nullptr;
}

Incidence_col* Factor_single_cubes::column(int literal) {
    if (static_cast<size_t>(literal) >= columns.size()) columns.resize(literal + 1, nullptr);
    // Taken after the resize, which may move the slots; the columns they point to stay where they
    // are.
    Incidence_col*& c = columns[literal];
    if (!c) {
        c = new Incidence_col;
        c->variable = literal / 2;
        c->polarity = literal % 2;
    }
    return c;
}

void Factor_single_cubes::add_equation(Sum_of_cubes* eq, int index) {
    if (!eq) return;
    if (equation_to_first_cube.size() <= static_cast<size_t>(index)) equation_to_first_cube.resize(index + 1, -1);
    // Must be set before readd_cube, which adds the position to it to get the cube's number.
    equation_to_first_cube[index] = cube_count;
    for (int i = 0; i < eq->cube_count(); ++i) {
        cube_to_equation.push_back(index);
        Cubic_term* c = eq->cube(i);
        if (c) readd_cube(c, index, i);
        // A null cube uses up a number too, so that first number plus position holds for the cubes
        // after it.
        cube_count++;
    }
}

void Factor_single_cubes::readd_cube(const Cubic_term* cube, int eq, int position) {
    if (cube->is_zero()) return;
    int number = equation_to_first_cube[eq] + position;
    for (int p = 0; p < 2; ++p) {
        const Set& s = p ? cube->negative : cube->positive;
        for (int v = s.next_member(-1); v >= 0; v = s.next_member(v)) {
            Incidence_col* c = column(2 * v + p);
            // The test keeps count equal to the set's size when a cube is entered twice.
            if (!c->cubes.contains(number)) {
                c->cubes.add(number);
                c->count++;
            }
        }
    }
}

void Factor_single_cubes::remove_cube(const Cubic_term* cube, int eq, int position) {
    int number = equation_to_first_cube[eq] + position;
    for (int p = 0; p < 2; ++p) {
        const Set& s = p ? cube->negative : cube->positive;
        for (int v = s.next_member(-1); v >= 0; v = s.next_member(v)) {
            Incidence_col* c = column_if_any(2 * v + p);
            if (c && c->cubes.contains(number)) {
                c->cubes.remove(number);
                c->count--;
            }
        }
    }
}

void Factor_single_cubes::update_candidates() {
    for (; columns_scanned < columns.size(); ++columns_scanned) {
        Incidence_col* c = columns[columns_scanned];
        // A pair can share no more cubes than its smaller column has, and two shared cubes gain
        // nothing.
        if (c && c->count > 2) candidates.push_back(c);
    }
    // Sorted on each call, since extract changes the counts; the fullest column ends up last, with
    // any nulls behind it to be dropped.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Incidence_col* a, const Incidence_col* b) {
        if (!a || !b) return a && !b;
        return a->count < b->count;
    });
    while (!candidates.empty() && !candidates.back()) candidates.pop_back();
}

int Factor_single_cubes::common_count(const Incidence_col* a, const Incidence_col* b) const {
    uint8_t buffer[500];
    Fixed_set common(buffer, sizeof buffer);
    common.assign(a->cubes);
    common.intersect_with(b->cubes);
    return common.count();
}

void Factor_single_cubes::pair_into_heap(Incidence_col* a, Incidence_col* b) {
    int n = common_count(a, b);
    // Each shared cube loses one literal and the new equation costs two: 5 shared cubes go from 10
    // literals to 5 plus 2, a gain of 3.
    if (n > 2) heap.push(new Single_divisor(a->variable, a->polarity, b->variable, b->polarity, n - 2));
}

// The divisor with its value recounted; null (freed or pushed back) when it
// got worse.
Single_divisor* Factor_single_cubes::recounted(Single_divisor* d) {
    // The stored value dates from the last count, and extractions since then may have taken cubes
    // from either column.
    int n = common_count(column(2 * d->first + d->first_polarity), column(2 * d->second + d->second_polarity)) - 2;
    if (n >= d->value) {
        d->value = n;
        return d;
    }
    d->value = n;
    if (n > 0)
        heap.push(d);
    else
        delete d;
    return nullptr;
}

Single_divisor* Factor_single_cubes::take_best(int bound) {
    for (;;) {
        Single_divisor* d = static_cast<Single_divisor*>(heap.pop());
        if (!d) return nullptr;
        d = recounted(d);
        // The recount lowered it, so another pair may now lead. Each such round lowers a value or
        // frees a divisor, which ends the loop.
        if (!d) continue;
        if (d->value >= bound) return d;
        if (d->value > 0)
            heap.push(d);
        else
            delete d;
        return nullptr;
    }
}

int Factor_single_cubes::find_best(int required) {
    // The divisor found by the last call is freed here, so it must not be used past this point.
    delete best;
    best = nullptr;
    update_candidates();
    for (;;) {
        if (!candidates.empty()) Show_progress("Finding single-cube divisors.");
        int m = candidates.empty() ? 0 : candidates.back()->count;
        // No column still waiting can reach the required value, so only pairs already in the heap
        // count.
        if (candidates.empty() || m - 2 < required) {
            if (heap.size() == 0) return -1;
            Single_divisor* top = *static_cast<Single_divisor**>(heap.element(0));
            if (top->value < required) return -1;
            // Bounded by the required value: a recounted divisor worth less
            // goes back into the heap instead of being returned (and lost).
            best = take_best(required);
            break;
        }
        size_t start = candidates.size();
        while (start > 0 && candidates[start - 1]->count == m) --start;
        // Pairs within the group and with all earlier groups, so each pair of candidates is formed
        // once.
        for (size_t i = start; i < candidates.size(); ++i) {
            for (size_t j = i + 1; j < candidates.size(); ++j) pair_into_heap(candidates[i], candidates[j]);
            for (Incidence_col* p : paired) pair_into_heap(candidates[i], p);
        }
        // Only after the loop above: a column already in paired would be paired with itself.
        for (size_t i = start; i < candidates.size(); ++i) paired.push_back(candidates[i]);
        candidates.resize(start);
        // The columns left have at most m - 1 cubes, so their pairs are worth m - 3 at most. With
        // m = 7, a pair worth 5 can be taken without looking at them.
        best = take_best(m - 2);
        if (best) break;
    }
    return best ? best->value : -1;
}

void Factor_single_cubes::extract(const Single_divisor* d) {
    int l1 = 2 * d->first + d->first_polarity;
    int l2 = 2 * d->second + d->second_polarity;
    Sum_of_cubes* eq = new Sum_of_cubes(table, nullptr);
    Cubic_term* c = new Cubic_term;
    (d->first_polarity ? c->negative : c->positive).add(d->first);
    (d->second_polarity ? c->negative : c->positive).add(d->second);
    eq->append_cube(c);
    Show_factoring_progress(c, nullptr, table);
    // The new variable's index also serves as its equation's index in add_equation below.
    int x = owner->new_variable(eq);

    Incidence_col* a = column(l1);
    Incidence_col* b = column(l2);
    // A copy, since the loop removes numbers from both columns while walking it.
    Set common(a->cubes);
    common.intersect_with(b->cubes);
    Incidence_col* cx = column(2 * x);
    Eqn_mods mods(table ? static_cast<int>(table->count()) : 0);
    for (int n = common.next_member(-1); n >= 0; n = common.next_member(n)) {
        a->cubes.remove(n);
        a->count--;
        b->cubes.remove(n);
        b->count--;
        cx->cubes.add(n);
        cx->count++;
        int e = cube_to_equation[n];
        // Turns the number back into a place: cube 9 of an equation whose first cube is 7 stands
        // at position 2.
        int position = n - equation_to_first_cube[e];
        mods.add(e, position);
        owner->modified.add(e);
        Cubic_term* cube = equation(e)->cube(position);
        (d->first_polarity ? cube->negative : cube->positive).remove(d->first);
        (d->second_polarity ? cube->negative : cube->positive).remove(d->second);
        cube->positive.add(x);
        if (owner->doubles) owner->doubles->drop_occurrences_at(e, position, nullptr);
    }
    // Waits until the loop has rewritten all the shared cubes, so it runs on their new literals.
    if (owner->doubles) owner->doubles->add_pairs_for_modified(mods, x);
    // Comes last so that the new equation's own cube is not in common; otherwise it would be
    // rewritten to x itself.
    add_equation(eq, x);
}

void Factor_single_cubes::print_heap(std::ostream& os) const {
    os << "\nSingle divisors in heap:\n";
    Heap& h = const_cast<Heap&>(heap);
    // Listed in heap order, not sorted, with values as last counted.
    for (int i = 0; i < h.size(); ++i) {
        const Single_divisor* d = *static_cast<Single_divisor**>(h.element(i));
        Variable_symbol* a = table ? table->variable_at(d->first) : nullptr;
        Variable_symbol* b = table ? table->variable_at(d->second) : nullptr;
        os << '\t' << (d->first_polarity ? "NOT " : "") << (a && a->name() ? a->name() : "?") << " AND "
           << (d->second_polarity ? "NOT " : "") << (b && b->name() ? b->name() : "?") << "\tValue = " << d->value
           << '\n';
    }
}

Single_divisor_iterator::Single_divisor_iterator(const Factor_single_cubes& state, int literal1, int literal2)
    : state(state) {
    const Incidence_col* a = state.column_if_any(literal1);
    const Incidence_col* b = state.column_if_any(literal2);
    // With either column absent the set stays empty and the first call of next returns 0.
    if (a && b) {
        common.assign(a->cubes);
        common.intersect_with(b->cubes);
    }
}

int Single_divisor_iterator::next(int* equation, int* position) {
    at = common.next_member(at);
    if (at < 0) return 0;
    *equation = state.cube_to_equation[at];
    *position = at - state.equation_to_first_cube[*equation];
    return 1;
}
