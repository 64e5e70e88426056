// The complement of a sum of cubes: special cases, Shannon expansion on the
// most binate variable while the cover is binate, a cheaper split for unate
// covers.
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "design/symbol_map.h"
#include "logic/sum_of_cubes.h"

namespace {
// The bound of the bounded complement under way: once a part of it passes
// that many cubes the whole is not finished, and every step still running
// returns at once.
int complement_limit = -1;
int complement_reached = 0;

bool Given_up() { return complement_limit >= 0 && complement_reached > complement_limit; }

// True, the complement then given up, when the sum holds too many cubes.
bool Passes_limit(const Sum_of_cubes* sum) {
    if (complement_limit >= 0 && sum->cube_count() > complement_limit && !Given_up())
        complement_reached = sum->cube_count();
    return Given_up();
}
}  // namespace

Sum_of_cubes* Sum_of_cubes::complement(Sum_of_cubes* f, Sum_of_cubes* target, Cubes_var_handler* h) {
    if (Given_up()) return target ? target : new Sum_of_cubes(f->table, f);
    if (h && f->cube_count() > 4) {
        if (is_too_big_to_complement(f)) {
            f->replace_by_variable(h);
        } else if (Sum_of_cubes* c = complement_within_limit(f, target, h)) {
            return c;
        }
    }
    if (Sum_of_cubes* t = trivial_complement(f, target)) return t;
    int v = most_binate_variable(f);
    return v < 0 ? unate_complement(f, target) : binate_complement(f, target, v);
}

// Where the caller can take a new variable, a complement of more cubes than
// the minimizer takes (a sum of that size is left unminimized) is not built:
// known to pass that size from F's groups or from a part built, F becomes
// the variable, as a sum too big to complement does. Otherwise the
// complement is the one built under the bound, ORed into the target; a
// target that holds cubes already takes the complement again, cube by cube
// as the plain complement gives them, so that the merges are the same.
// Null when the caller is to go on as without the bound (F may have become
// a variable).
Sum_of_cubes* Sum_of_cubes::complement_within_limit(Sum_of_cubes* f, Sum_of_cubes* target, Cubes_var_handler* h) {
    int reached = 0;
    Sum_of_cubes* c = bounded_complement(f, complement_cube_limit, &reached);
    if (!c) {
        f->replace_by_variable(h);
        return nullptr;
    }
    if (!target) return c;
    if (target->cube_count() != 0) {
        c->release();
        return nullptr;
    }
    for (int i = 0; i < c->cube_count(); ++i) {
        target->append_cube(c->cube(i));
        (*c->cubes)[i] = nullptr;
    }
    c->release();
    return target;
}

Sum_of_cubes* Sum_of_cubes::trivial_complement(const Sum_of_cubes* f, Sum_of_cubes* target) {
    if (f->is_zero()) {
        if (!target) target = new Sum_of_cubes(f->table, f);
        target->add_cube(new Cubic_term(0, 1));
        return target;
    }
    if (f->is_one()) return target ? target : new Sum_of_cubes(f->table, f);
    if (f->cube_count() == 1) {
        Sum_of_cubes* c = f->cube(0)->complement(f->table);
        if (!target) return c;
        target->add_sum(c);
        delete c;
        return target;
    }
    return nullptr;
}

int Sum_of_cubes::most_binate_variable(const Sum_of_cubes* f) {
    int n = f->table ? static_cast<int>(f->table->count()) : 0;
    std::vector<int> pos(n), neg(n);
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        for (int m = c->positive.next_member(-1); m >= 0 && m < n; m = c->positive.next_member(m)) ++pos[m];
        for (int m = c->negative.next_member(-1); m >= 0 && m < n; m = c->negative.next_member(m)) ++neg[m];
    }
    int best = -1, best_sum = 0;
    for (int m = 0; m < n; ++m)
        if (pos[m] && neg[m] && pos[m] + neg[m] > best_sum) {
            best = m;
            best_sum = pos[m] + neg[m];
        }
    return best;
}

Sum_of_cubes* Sum_of_cubes::binate_complement(const Sum_of_cubes* f, Sum_of_cubes* target, int v) {
    Sum_of_cubes f1(f->table, f), f0(f->table, f);
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        // A contradictory cube is 0 and adds nothing; removing v from it
        // could make it a cube that is not 0.
        if (c->is_zero()) continue;
        Cubic_term* t = new Cubic_term(*c);
        t->positive.remove(v);
        t->negative.remove(v);
        if (c->positive.contains(v)) {
            f1.append_cube(t);
        } else if (c->negative.contains(v)) {
            f0.append_cube(t);
        } else {
            f1.append_cube(t);
            f0.append_cube(new Cubic_term(*t));
        }
    }
    if (!target) target = new Sum_of_cubes(f->table, f);
    Sum_of_cubes* c1 = complement(&f1, new Sum_of_cubes(f->table, f), nullptr);
    Sum_of_cubes* c0 = complement(&f0, new Sum_of_cubes(f->table, f), nullptr);
    Insertion_run run(target);
    for (Sum_of_cubes* part : {c1, c0}) {
        for (int i = 0; i < part->cube_count() && !Passes_limit(target); ++i) {
            Cubic_term* c = part->cube(i);
            (part == c1 ? c->positive : c->negative).add(v);
            (*part->cubes)[i] = nullptr;
            target->add_cube(c);
        }
        delete part;
    }
    Passes_limit(target);
    return target;
}

int Sum_of_cubes::unate_split_variable(const Sum_of_cubes* f, int* polarity) {
    // Every cube is a candidate for the fewest literals: a running minimum
    // that starts at a bound could leave a wide unate sum without a split.
    const Cubic_term* smallest = nullptr;
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        if (c->is_zero()) continue;
        if (!smallest || c->literal_count() < smallest->literal_count()) smallest = c;
    }
    int best = -1, best_count = -1;
    auto consider = [&](int m) {
        int k = 0;
        for (int i = 0; i < f->cube_count(); ++i)
            if (f->cube(i)->positive.contains(m) || f->cube(i)->negative.contains(m)) ++k;
        if (k > best_count) {
            best = m;
            best_count = k;
        }
    };
    if (smallest) {
        for (int m = smallest->positive.next_member(-1); m >= 0; m = smallest->positive.next_member(m)) consider(m);
        for (int m = smallest->negative.next_member(-1); m >= 0; m = smallest->negative.next_member(m)) consider(m);
    }
    *polarity = 0;
    for (int i = 0; i < f->cube_count() && best >= 0; ++i)
        if (f->cube(i)->positive.contains(best)) *polarity = 1;
    return best;
}

Sum_of_cubes* Sum_of_cubes::unate_complement(const Sum_of_cubes* f, Sum_of_cubes* target) {
    if (Given_up()) return target ? target : new Sum_of_cubes(f->table, f);
    if (Sum_of_cubes* t = trivial_complement(f, target)) return t;
    int p = 0;
    int v = unate_split_variable(f, &p);
    // A cube read from a damaged file can count bits beyond its set's
    // highest member: no variable to split on means its literals are none,
    // and a cube without literals covers everything.
    if (v < 0) return target ? target : new Sum_of_cubes(f->table, f);
    Sum_of_cubes a(f->table, f), b(f->table, f);
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        if (c->is_zero()) continue;
        bool holds = c->positive.contains(v) || c->negative.contains(v);
        Cubic_term* t = new Cubic_term(*c);
        t->positive.remove(v);
        t->negative.remove(v);
        a.append_cube(t);
        if (!holds) b.append_cube(new Cubic_term(*c));
    }
    if (!target) target = new Sum_of_cubes(f->table, f);
    Sum_of_cubes* ca = unate_complement(&a, new Sum_of_cubes(f->table, f));
    Sum_of_cubes* cb = unate_complement(&b, new Sum_of_cubes(f->table, f));
    for (int i = 0; i < cb->cube_count(); ++i) (p ? cb->cube(i)->negative : cb->cube(i)->positive).add(v);
    if (!Given_up()) target->add_sum(ca);
    if (!Passes_limit(target)) target->add_sum(cb);
    Passes_limit(target);
    delete ca;
    delete cb;
    return target;
}

int Sum_of_cubes::is_too_big_to_complement(const Sum_of_cubes* f) {
    uint8_t buffer[128];
    Fixed_set used(buffer, sizeof buffer);
    f->add_support(&used);
    return static_cast<long>(used.count()) * f->cube_count() > 1000;
}

// A number of cubes that every sum of products of the complement of f
// holds at least, known without building one; 0 when nothing is known.
// The cubes of f fall into groups over disjoint sets of variables, and the
// complement of f is the AND of the groups' complements. In each group of
// few variables, minterms of its complement are chosen of which no two lie
// in one cube that misses the group (a cube of the complement): every cover
// of the group's complement holds at least that many cubes, and a cube of
// the whole complement, being an AND of such cubes over the groups, covers
// at most one of the products of the chosen minterms. So the product of
// the groups' counts bounds every cover. It is how the complement of an
// OR of n XORs over pairs of their own is known to need 2^n cubes.
long Sum_of_cubes::complement_lower_bound(const Sum_of_cubes* f, long enough) {
    const int most_variables = 8;
    std::vector<const Cubic_term*> cubes;
    // The variables that the cubes hold, numbered densely in their order: a
    // sum over a few of the many variables of a large design costs in
    // proportion to its own.
    std::vector<int> vars;
    for (int i = 0; i < f->cube_count(); ++i) {
        const Cubic_term* c = f->cube(i);
        if (!c || c->is_zero()) continue;
        if (c->is_one()) return 0;
        cubes.push_back(c);
        for (const Set* s : {&c->positive, &c->negative})
            for (int m = s->next_member(-1); m >= 0; m = s->next_member(m)) vars.push_back(m);
    }
    if (cubes.empty()) return 0;
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    auto dense = [&](int m) { return static_cast<int>(std::lower_bound(vars.begin(), vars.end(), m) - vars.begin()); };
    int top = static_cast<int>(vars.size()) - 1;
    // The groups: variables joined by the cubes that hold them together.
    std::vector<int> parent(static_cast<size_t>(top) + 1);
    for (int v = 0; v <= top; ++v) parent[static_cast<size_t>(v)] = v;
    auto root = [&](int v) {
        while (parent[static_cast<size_t>(v)] != v)
            v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        return v;
    };
    auto first_variable = [&](const Cubic_term* c) {
        int m = c->positive.next_member(-1);
        return dense(m >= 0 ? m : c->negative.next_member(-1));
    };
    for (const Cubic_term* c : cubes) {
        int r = root(first_variable(c));
        for (const Set* s : {&c->positive, &c->negative})
            for (int m = s->next_member(-1); m >= 0; m = s->next_member(m))
                parent[static_cast<size_t>(root(dense(m)))] = r;
    }
    std::vector<std::vector<const Cubic_term*>> groups(static_cast<size_t>(top) + 1);
    for (const Cubic_term* c : cubes) groups[static_cast<size_t>(root(first_variable(c)))].push_back(c);
    // Each variable's place among its group's, and the group's count.
    std::vector<int> local(static_cast<size_t>(top) + 1, -1), size(static_cast<size_t>(top) + 1, 0);
    for (const Cubic_term* c : cubes)
        for (const Set* s : {&c->positive, &c->negative})
            for (int m = s->next_member(-1); m >= 0; m = s->next_member(m))
                if (local[static_cast<size_t>(dense(m))] < 0) {
                    int& k = size[static_cast<size_t>(root(dense(m)))];
                    if (k == most_variables) return 0;
                    local[static_cast<size_t>(dense(m))] = k++;
                }
    long bound = 1;
    for (int g = 0; g <= top && bound <= enough; ++g) {
        const std::vector<const Cubic_term*>& group = groups[static_cast<size_t>(g)];
        if (group.empty()) continue;
        int k = size[static_cast<size_t>(g)];
        // The group's cubes as masks over its k variables.
        std::vector<std::pair<unsigned, unsigned>> masks;
        for (const Cubic_term* c : group) {
            unsigned p = 0, n = 0;
            for (int m = c->positive.next_member(-1); m >= 0; m = c->positive.next_member(m))
                p |= 1u << local[static_cast<size_t>(dense(m))];
            for (int m = c->negative.next_member(-1); m >= 0; m = c->negative.next_member(m))
                n |= 1u << local[static_cast<size_t>(dense(m))];
            masks.emplace_back(p, n);
        }
        unsigned all = (1u << k) - 1;
        // Whether a cube of the group meets the cube that fixes the bits of
        // `fixed` to those of `value`.
        auto meets = [&](unsigned fixed, unsigned value) {
            for (const auto& [p, n] : masks)
                if (!((p & fixed & ~value) | (n & fixed & value))) return true;
            return false;
        };
        // The minterms are chosen first to last and last to first, and the
        // larger choice counts: one order alone can block the rest with its
        // first pick (the complement of a b needs a' and b', apart only as
        // 10 and 01, while 00 comes first).
        size_t most = 0;
        for (int descending = 0; descending < 2; ++descending) {
            std::vector<unsigned> chosen;
            for (unsigned k = 0; k <= all; ++k) {
                unsigned m = descending ? all - k : k;
                if (meets(all, m)) continue;
                bool apart = true;
                for (unsigned s : chosen) apart = apart && meets(all & ~(m ^ s), m);
                if (apart) chosen.push_back(m);
            }
            most = std::max(most, chosen.size());
        }
        if (most == 0) return 0;
        bound *= static_cast<long>(most);
    }
    return bound;
}

Sum_of_cubes* Sum_of_cubes::bounded_complement(const Sum_of_cubes* f, int limit, int* reached) {
    long known = complement_lower_bound(f, limit < 0 ? 0 : limit);
    if (known > limit) {
        *reached = known > INT_MAX ? INT_MAX : static_cast<int>(known);
        return nullptr;
    }
    int outer_limit = complement_limit, outer_reached = complement_reached;
    complement_limit = limit < 0 ? 0 : limit;
    complement_reached = 0;
    Sum_of_cubes* result = complement(const_cast<Sum_of_cubes*>(f), nullptr, nullptr);
    int passed = Passes_limit(result);
    *reached = passed ? complement_reached : result->cube_count();
    complement_limit = outer_limit;
    complement_reached = outer_reached;
    if (!passed) return result;
    result->release();
    return nullptr;
}
