/*
 * Finds a multiplexer hidden in a sum of cubes and splits the sum into one input sum for each
 * selector code plus a remainder. detect_mux counts the literals, makes a Binate_info for each
 * variable seen in both polarities, and tries subsets of them, widest first. Try_selectors checks
 * one subset and, when it fits, builds the Mux_equation from copies, so the given sum stays as it
 * was. The steps refer to cubes by their position in that sum, so it must not change during the
 * search.
 */
#include "logic/mux.h"

#include <ostream>
#include <vector>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "logic/sum_of_cubes.h"

Binate_info::Binate_info(Variable_symbol* variable, int index, int positives, int negatives)
    : variable(variable), index(index) {
    // The rarer polarity sets the level: 5 positive and 2 negative cubes give bits 2 and 1, so
    // level 1.
    int p = highest_bit(positives), n = highest_bit(negatives);
    level = p < n ? p : n;
}

int Binate_info::highest_bit(int x) {
    for (int bit = 30; bit >= 0; --bit)
        if (x & (1 << bit)) return bit;
    return 0;
}

int Binate_info::compare(const Sortable* other) const {
    int o = static_cast<const Binate_info*>(other)->level;
    return level > o ? -1 : level < o ? 1 : 0;
}

Mux_equation::Mux_equation(int selectors) : selector_count(selectors) {}

// The sums are released here; the selector variables are only pointed to and stay.
Mux_equation::~Mux_equation() {
    if (remainder) remainder->release();
    for (long i = 0; i < inputs.count(); ++i)
        if (inputs[i]) static_cast<Sum_of_cubes*>(inputs[i])->release();
}

Sum_of_cubes* Mux_equation::input(int code) const {
    return code >= 0 && code < static_cast<long>(inputs.count())
               ? static_cast<Sum_of_cubes*>(static_cast<Object**>(const_cast<Object_array&>(inputs).data())[code])
               : nullptr;
}

// Expects every input and the remainder to be set, as Try_selectors leaves them.
void Mux_equation::print(std::ostream& os) const {
    os << "Detected mux with " << selector_count << (selector_count == 1 ? " selector.\n" : " selectors.\n");
    os << "\tSelectors: ";
    for (long j = 0; j < selectors.count(); ++j) {
        auto* v = static_cast<Variable_symbol*>(static_cast<Object**>(const_cast<Object_array&>(selectors).data())[j]);
        os << ' ' << (v && v->name() ? v->name() : "?");
    }
    os << "\nInputs:\n";
    for (long c = 0; c < inputs.count(); ++c) {
        os << '\t' << c << ": ";
        input(static_cast<int>(c))->print_sop(os) << '\n';
    }
    os << "Remainder:\n";
    remainder->print_sop(os) << "\n\n";
}

namespace {

// The mux with the chosen selectors when the cubes holding all of them show
// every selector code; null otherwise.
Mux_equation* Try_selectors(const Sum_of_cubes* f, const std::vector<Binate_info*>& chosen) {
    int k = static_cast<int>(chosen.size());
    long combinations = 1L << k;
    Set common(chosen[0]->cubes);
    for (int j = 1; j < k; ++j) common.intersect_with(chosen[j]->cubes);
    // Each code needs a cube of its own, so fewer than 2^k shared cubes settle it before any code
    // is worked out.
    if (common.count() < combinations) return nullptr;
    // -1 stays on cubes that lack one of the selectors; they go to the remainder.
    std::vector<int> code(f->cube_count(), -1);
    std::vector<char> seen(combinations, 0);
    long distinct = 0;
    for (int i = common.next_member(-1); i >= 0; i = common.next_member(i)) {
        int c = 0;
        // Selector j gives bit j: with two selectors, a cube holding the first negative and the
        // second positive has code 2.
        for (int j = 0; j < k; ++j)
            if (chosen[j]->positive_cubes.contains(i)) c |= 1 << j;
        code[i] = c;
        if (!seen[c]) {
            seen[c] = 1;
            ++distinct;
        }
    }
    // Several cubes may share a code, so it is the distinct codes that must reach 2^k.
    if (distinct < combinations) return nullptr;
    Mux_equation* m = new Mux_equation(k);
    for (int j = 0; j < k; ++j) m->selectors[j] = chosen[j]->variable;
    for (long c = 0; c < combinations; ++c) m->inputs[c] = new Sum_of_cubes(f->table, f);
    m->remainder = new Sum_of_cubes(f->table, f);
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* cube = f->cube(i);
        if (!cube) continue;
        Cubic_term* copy = new Cubic_term(*cube);
        if (code[i] < 0) {
            m->remainder->add_cube(copy);
            continue;
        }
        // The code now stands for the selector literals, so they leave the copy: s0 AND NOT s1 AND
        // d goes to input 1 as d.
        for (int j = 0; j < k; ++j) {
            copy->positive.remove(chosen[j]->index);
            copy->negative.remove(chosen[j]->index);
        }
        m->input(code[i])->add_cube(copy);
    }
    return m;
}

}  // namespace

Mux_equation* Sum_of_cubes::detect_mux(const Sum_of_cubes* f) {
    std::vector<int> pos, neg;
    for (int i = 0; i < f->cube_count(); ++i)
        if (const Cubic_term* c = f->cube(i)) {
            for (int p = 0; p < 2; ++p) {
                const Set& s = p ? c->negative : c->positive;
                std::vector<int>& count = p ? neg : pos;
                for (int m = s.next_member(-1); m >= 0; m = s.next_member(m)) {
                    // Both counters grow together, so the size of one serves for both.
                    if (static_cast<size_t>(m) >= pos.size()) {
                        pos.resize(m + 1, 0);
                        neg.resize(m + 1, 0);
                    }
                    ++count[m];
                }
            }
        }
    Sorted_list sorted;
    std::vector<Binate_info*> made;
    for (size_t m = 0; m < pos.size(); ++m) {
        if (!pos[m] || !neg[m]) continue;
        int v = static_cast<int>(m);
        Binate_info* b = new Binate_info(f->table ? f->table->variable_at(v) : nullptr, v, pos[m], neg[m]);
        for (int i = 0; i < f->cube_count(); ++i)
            if (const Cubic_term* c = f->cube(i)) {
                if (c->positive.contains(v)) b->positive_cubes.add(i);
                if (c->positive.contains(v) || c->negative.contains(v)) b->cubes.add(i);
            }
        made.push_back(b);
        sorted.insert(b);
    }
    std::vector<Binate_info*> order;
    slist_iterator it(sorted);
    while (void* e = it.next())
        order.push_back(static_cast<Binate_info*>(static_cast<Sortable*>(static_cast<Object*>(e))));

    Mux_equation* result = nullptr;
    // The order starts with the highest level, and a mux of k selectors needs 2^(k-1) cubes in
    // each polarity of a selector, so level n allows k = n + 1. Levels 2, 1, 1 first try k = 3,
    // where just one variable qualifies, then k = 2 among all three.
    for (int n = order.empty() ? -1 : order[0]->level; n >= 0 && !result; --n) {
        int k = n + 1;
        int candidates = 0;
        while (candidates < static_cast<int>(order.size()) && order[candidates]->level >= n) ++candidates;
        // Every subset needs 2^k cubes.
        if (candidates < k || k > 30 || f->cube_count() < (1L << k)) continue;
        Choose_iterator subsets(candidates, k);
        std::vector<Binate_info*> chosen(k);
        while (!result) {
            int* index = subsets.next();
            if (!index) break;
            for (int j = 0; j < k; ++j) chosen[j] = order[index[j]];
            result = Try_selectors(f, chosen);
        }
    }
    // The result keeps the variables, not these records.
    for (Binate_info* b : made) delete b;
    return result;
}
