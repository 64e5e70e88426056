#include "logic/sum_of_cubes.h"

#include <algorithm>
#include <cstdint>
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

}  // namespace

// The cubes of a sum by the variables they use, kept while a run of
// insertions into that sum goes on (Insertion_run). The merging rule changes
// nothing in a pair of cubes unless one lacks at most one literal of the
// other, or the existing cube is 0 or 1: so a new cube need only meet those
// 0 or 1 cubes and cubes over nearly its own variables, which the index finds
// without trying every cube. A wide OR of unrelated products is then built in
// linear time, and so are the products of an equality, which all hold the
// same variables: of the cubes over exactly the new cube's variables only
// the cube equal to it and those differing in the polarity of one variable
// can merge with it, and those are looked up by their literals.
//
// The cubes are kept in groups of one set of variables; each variable lists
// the groups that hold it. A cube whose literals a merge changed (merges only
// remove literals, or the existing cube takes the new one's fewer) is listed
// again under its new literals; its former entries are stale and skipped.
class Merge_index {
public:
    explicit Merge_index(Sum_of_cubes* sum) : sum(sum) {}

    // Brings the index up to the sum; false while the sum is too small to
    // gain from one (the plain scan is then used).
    bool sync();
    // The next step of add_cube for a plain cube c: 1 when a cube of the sum
    // absorbed it, else 0 and c is to be appended.
    int merge_into(Cubic_term* c);
    // Lists the cube at position i as it is now (again only where its
    // literals changed since it was listed): by its masks while every cube
    // has them, else by its variables and literals.
    void index_cube(int i);
    void list_variables(int i, const Cubic_term* e);
    // The masks pass their room: the cubes listed so far are listed by
    // their variables.
    void give_up_masks();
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
    // Variables a sum may use for its cubes' literals to be kept as masks.
    static const int kMaskVariables = 64;

    // A cube's literals as bits of the sum's variables, numbered in the
    // order the index meets them.
    struct Masks {
        uint64_t positive = 0, negative = 0;
    };
    // The masks of a cube, false where its variables pass the masks' room
    // (the index then gives them up).
    bool masks_of(const Cubic_term& c, Masks& m);
    // merge_into over masks: every cube below met last to first, as the
    // plain scan meets them, and those that the merging rule leaves as they
    // are passed over at the cost of a few word operations. Where the cubes
    // of a sum all hold nearly the same variables (the next-state sums of a
    // large state machine), a search by variables meets most of them anyway.
    int merge_by_masks(Cubic_term* c);

    struct Group {
        std::vector<int> variables;  // ascending
        std::vector<int> cubes;      // positions, ascending; some may be stale
    };

    // The cubes below position `below` that may merge with c, last first, in
    // `candidates`; false where they are so many that every cube is met.
    bool gather(const Cubic_term* c, int below);
    // Adds to the candidates the positions below `below` of cubes whose
    // literals are exactly c's (`key` the key of c's literals), with the
    // polarity of variable `flip` changed (-1: none).
    void find_literals(const Cubic_term* c, uint64_t key, int flip, int below);
    int group_of(const std::vector<int>& variables, uint64_t key, bool make);
    static uint64_t Variable_key(int v) { return (static_cast<uint64_t>(v) + 1) * 0x9e3779b97f4a7c15ull; }
    static uint64_t Literal_key(int v, bool complemented) {
        uint64_t k = (2 * static_cast<uint64_t>(v) + (complemented ? 2 : 1)) * 0xbf58476d1ce4e5b9ull;
        return k ^ (k >> 31);
    }

    bool built = false;
    const Object_array* array = nullptr;  // the array indexed
    int indexed = 0;                      // its positions 0 to indexed - 1 are listed
    std::vector<Group> groups;
    std::unordered_map<uint64_t, std::vector<int>> groups_by_key;  // the key of a set of variables
    std::unordered_map<uint64_t, std::vector<int>> cubes_by_literals;
    std::vector<std::vector<int>> by_variable;  // groups holding the variable
    std::vector<int> always;                    // 0 and 1 cubes, and cubes that are not plain: met by every new cube
    std::vector<int> listed_literals;  // by position: the literal count it was listed with, -1 none, -2 in always
    std::vector<Masks> masks;          // by position: the literals it was listed with
    std::vector<int> mask_bit;         // by variable: its bit in the masks, -1 none yet
    std::vector<int> bit_variable;     // by bit: its variable
    int mask_bits = 0;                 // bits given
    bool masked = true;                // every cube listed has its masks
    std::vector<int> candidates;
    std::vector<std::pair<int, bool>> literals;  // of the new cube: variable, complemented
    std::vector<int> variables;                  // of the new cube, ascending
    std::vector<unsigned> seen;                  // by group: the gathering that met it
    // Bit sets over the positions, a word for 64: for each word the cubes
    // listed with masks that hold each literal (2 * its mask bit, + 1 where
    // complemented; kLiterals words per word of positions); the cubes
    // listed with masks; the cubes in `always`.
    static const size_t kLiterals = 2 * kMaskVariables;
    std::vector<uint64_t> literal_positions;
    std::vector<uint64_t> masked_positions, always_positions;
    static void Set_position(std::vector<uint64_t>& bits, int i, bool on) {
        size_t w = static_cast<size_t>(i) / 64;
        if (bits.size() <= w) bits.resize(w + 1, 0);
        uint64_t bit = uint64_t(1) << (i % 64);
        bits[w] = on ? bits[w] | bit : bits[w] & ~bit;
    }
    static bool Has_position(const std::vector<uint64_t>& bits, int i) {
        size_t w = static_cast<size_t>(i) / 64;
        return w < bits.size() && (bits[w] >> (i % 64) & 1);
    }
    // Lists or unlists the cube at position i under its masks' literals.
    void list_masks(int i, const Masks& m, bool on);
    // Of the positions of word w (64 each), the cubes listed with masks
    // that lack at most one literal of the new cube's masks n or hold at most
    // one literal that n lacks (elsewhere the merging rule leaves the pair as
    // it is), and the cubes in `always`.
    uint64_t acting_in(const Masks& n, size_t w) const;
    // The variable of a mask's one bit.
    int Variable_at(uint64_t one) const { return bit_variable[static_cast<size_t>(__builtin_ctzll(one))]; }
    std::vector<unsigned> marked;  // by variable: the gathering whose new cube holds it
    unsigned stamp = 0;
};

namespace {

std::vector<Merge_index*> open_indexes;

Merge_index* Index_of(const Sum_of_cubes* sum) {
    for (auto it = open_indexes.rbegin(); it != open_indexes.rend(); ++it)
        if ((*it)->sum == sum) return *it;
    return nullptr;
}

}  // namespace

bool Merge_index::sync() {
    int n = sum->cube_count();
    if (!built || array != sum->cubes || n < indexed) {
        if (n < kSmallSum) return false;
        groups.clear();
        groups_by_key.clear();
        cubes_by_literals.clear();
        by_variable.clear();
        always.clear();
        listed_literals.clear();
        masks.clear();
        mask_bit.clear();
        bit_variable.clear();
        mask_bits = 0;
        masked = true;
        seen.clear();
        literal_positions.clear();
        masked_positions.clear();
        always_positions.clear();
        array = sum->cubes;
        indexed = 0;
        built = true;
    }
    // Cubes appended without add_cube (the product's shortcut) are listed now.
    for (; indexed < n; ++indexed) index_cube(indexed);
    return true;
}

int Merge_index::group_of(const std::vector<int>& vars, uint64_t key, bool make) {
    std::vector<int>& same_key = groups_by_key[key];
    for (int g : same_key)
        if (groups[static_cast<size_t>(g)].variables == vars) return g;
    if (!make) return -1;
    int g = static_cast<int>(groups.size());
    groups.push_back(Group{vars, {}});
    same_key.push_back(g);
    for (int v : vars) {
        if (v >= static_cast<int>(by_variable.size())) by_variable.resize(static_cast<size_t>(v) + 1);
        by_variable[static_cast<size_t>(v)].push_back(g);
    }
    return g;
}

void Merge_index::index_cube(int i) {
    const Cubic_term* e = sum->cube(i);
    if (static_cast<int>(listed_literals.size()) <= i) listed_literals.resize(static_cast<size_t>(i) + 1, -1);
    int& listed = listed_literals[static_cast<size_t>(i)];
    if (!e || listed == -2) return;
    bool listed_masks = Has_position(masked_positions, i);
    if (!Plain_cube(*e) || e->is_zero() || e->is_one()) {
        if (listed_masks) list_masks(i, masks[static_cast<size_t>(i)], false);
        always.push_back(i);
        Set_position(always_positions, i, true);
        listed = -2;
        return;
    }
    int count = e->literal_count();
    if (listed == count) return;
    listed = count;
    if (masked) {
        if (static_cast<int>(masks.size()) <= i) masks.resize(static_cast<size_t>(i) + 1);
        if (listed_masks) list_masks(i, masks[static_cast<size_t>(i)], false);
        if (masks_of(*e, masks[static_cast<size_t>(i)])) {
            list_masks(i, masks[static_cast<size_t>(i)], true);
            return;
        }
        give_up_masks();
        return;
    }
    list_variables(i, e);
}

void Merge_index::give_up_masks() {
    masked = false;
    for (size_t j = 0; j < listed_literals.size(); ++j)
        if (listed_literals[j] >= 0)
            if (const Cubic_term* e = sum->cube(static_cast<int>(j))) list_variables(static_cast<int>(j), e);
}

void Merge_index::list_variables(int i, const Cubic_term* e) {
    std::vector<int> vars;
    uint64_t variable_key = 0, literal_key = 0;
    for (int v = e->positive.next_member(-1); v >= 0; v = e->positive.next_member(v)) {
        vars.push_back(v);
        literal_key ^= Literal_key(v, false);
    }
    for (int v = e->negative.next_member(-1); v >= 0; v = e->negative.next_member(v)) {
        vars.push_back(v);
        literal_key ^= Literal_key(v, true);
    }
    std::sort(vars.begin(), vars.end());
    for (int v : vars) variable_key += Variable_key(v);
    std::vector<int>& members = groups[static_cast<size_t>(group_of(vars, variable_key, true))].cubes;
    if (members.empty() || members.back() != i) members.push_back(i);
    cubes_by_literals[literal_key].push_back(i);
}

void Merge_index::find_literals(const Cubic_term* c, uint64_t key, int flip, int below) {
    if (flip >= 0) key ^= Literal_key(flip, false) ^ Literal_key(flip, true);
    auto found = cubes_by_literals.find(key);
    if (found == cubes_by_literals.end()) return;
    int count = c->literal_count();
    for (int i : found->second) {
        if (i >= below) continue;
        const Cubic_term* e = sum->cube(i);
        if (!e || listed_literals[static_cast<size_t>(i)] != e->literal_count() || e->literal_count() != count)
            continue;
        bool same = true;
        for (const auto& [v, complemented] : literals) {
            if (!(complemented ? c->negative : c->positive).contains(v)) continue;
            bool want = v == flip ? !complemented : complemented;
            if (!(want ? e->negative : e->positive).contains(v)) {
                same = false;
                break;
            }
        }
        if (same) candidates.push_back(i);
    }
}

bool Merge_index::gather(const Cubic_term* c, int below) {
    candidates.clear();
    variables.clear();
    for (const auto& [v, complemented] : literals)
        if ((complemented ? c->negative : c->positive).contains(v)) variables.push_back(v);
    std::sort(variables.begin(), variables.end());
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        std::fill(marked.begin(), marked.end(), 0);
        stamp = 1;
    }
    if (seen.size() < groups.size()) seen.resize(groups.size(), 0);
    for (int v : variables) {
        if (v >= static_cast<int>(marked.size())) marked.resize(static_cast<size_t>(v) + 1, 0);
        marked[static_cast<size_t>(v)] = stamp;
    }
    uint64_t variable_key = 0;
    for (int v : variables) variable_key += Variable_key(v);
    int own = group_of(variables, variable_key, false);
    size_t total = always.size();
    size_t limit = static_cast<size_t>(below);
    // The groups over nearly the new cube's variables: each lacks at most one
    // of them, or holds at most one other (else no cube of it can merge).
    for (int v : variables) {
        if (v >= static_cast<int>(by_variable.size())) continue;
        for (int g : by_variable[static_cast<size_t>(v)]) {
            if (g == own || seen[static_cast<size_t>(g)] == stamp) continue;
            seen[static_cast<size_t>(g)] = stamp;
            const Group& group = groups[static_cast<size_t>(g)];
            int shared = 0, others = 0;
            for (int w : group.variables)
                if (w < static_cast<int>(marked.size()) && marked[static_cast<size_t>(w)] == stamp)
                    ++shared;
                else
                    ++others;
            if (others >= 2 && static_cast<int>(variables.size()) - shared >= 2) continue;
            total += group.cubes.size();
            if (total >= limit) return false;
            for (int i : group.cubes)
                if (i < below && listed_literals[static_cast<size_t>(i)] == static_cast<int>(group.variables.size()))
                    candidates.push_back(i);
        }
    }
    // Of the cubes over the same variables, the equal one and those that
    // differ in the polarity of one.
    if (own >= 0) {
        uint64_t key = 0;
        for (const auto& [v, complemented] : literals)
            if ((complemented ? c->negative : c->positive).contains(v)) key ^= Literal_key(v, complemented);
        find_literals(c, key, -1, below);
        for (int v : variables) find_literals(c, key, v, below);
    }
    for (int i : always)
        if (i < below) candidates.push_back(i);
    // The order of a scan of every cube: last to first.
    std::sort(candidates.begin(), candidates.end(), std::greater<int>());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    return true;
}

bool Merge_index::masks_of(const Cubic_term& c, Masks& m) {
    m = Masks();
    for (const Set* set : {&c.positive, &c.negative})
        for (int v = set->next_member(-1); v >= 0; v = set->next_member(v)) {
            if (v >= static_cast<int>(mask_bit.size())) mask_bit.resize(static_cast<size_t>(v) + 1, -1);
            int& bit = mask_bit[static_cast<size_t>(v)];
            if (bit < 0) {
                if (mask_bits == kMaskVariables) return false;
                bit = mask_bits++;
                bit_variable.push_back(v);
            }
            (set == &c.positive ? m.positive : m.negative) |= uint64_t(1) << bit;
        }
    return true;
}

namespace {

// How many bits two masks hold between them, counted to 2.
inline int Up_to_two(uint64_t a, uint64_t b) {
    if ((a && b) || (a & (a - 1)) || (b & (b - 1))) return 2;
    return a || b ? 1 : 0;
}

// Whether Cubic_term::merge of a new cube (positive and negative literals
// cp, cn) into an existing plain cube (ep, en; neither 0 nor 1) changes
// either, by its rule: one holds every literal of the other, or they differ
// in the polarity of their one literal each, or the one literal that one
// lacks is the complement of one the other holds.
inline bool Merge_acts(uint64_t ep, uint64_t en, uint64_t cp, uint64_t cn) {
    uint64_t ap = ep & ~cp, an = en & ~cn;  // the existing cube's literals the new one lacks
    uint64_t bp = cp & ~ep, bn = cn & ~en;  // the new cube's literals the existing one lacks
    int a = Up_to_two(ap, an);
    if (a == 0) return true;
    int b = Up_to_two(bp, bn);
    if (b == 0) return true;
    if (a == 2 && b == 2) return false;
    if (a == 1 && b == 1 && ap == bn && an == bp) return true;
    if (b == 1 && (bp & ~en) == 0 && (bn & ~ep) == 0) return true;
    return a == 1 && (ap & ~cn) == 0 && (an & ~cp) == 0;
}

}  // namespace

void Merge_index::list_masks(int i, const Masks& m, bool on) {
    size_t w = static_cast<size_t>(i) / 64;
    if (literal_positions.size() < (w + 1) * kLiterals) literal_positions.resize((w + 1) * kLiterals, 0);
    uint64_t bit = uint64_t(1) << (i % 64);
    for (int negative = 0; negative < 2; ++negative)
        for (uint64_t rest = negative ? m.negative : m.positive; rest; rest &= rest - 1) {
            uint64_t& word = literal_positions[w * kLiterals + 2 * static_cast<size_t>(__builtin_ctzll(rest)) +
                                               static_cast<size_t>(negative)];
            word = on ? word | bit : word & ~bit;
        }
    Set_position(masked_positions, i, on);
}

uint64_t Merge_index::acting_in(const Masks& n, size_t w) const {
    uint64_t listed = w < masked_positions.size() ? masked_positions[w] : 0;
    uint64_t always_here = w < always_positions.size() ? always_positions[w] : 0;
    if (!listed) return always_here;
    // The cubes that hold two or more of the literals n lacks, and those that
    // lack two or more of n's. A cube holds one literal of a variable at
    // most: of one n lacks, either counts once.
    uint64_t once_out = 0, twice_out = 0, once_missing = 0, twice_missing = 0;
    const uint64_t* held = &literal_positions[w * kLiterals];
    for (int v = 0; v < mask_bits; ++v) {
        uint64_t p = held[2 * v], q = held[2 * v + 1];
        uint64_t out, missing;
        if (n.positive >> v & 1) {
            out = q;
            missing = ~p;
        } else if (n.negative >> v & 1) {
            out = p;
            missing = ~q;
        } else {
            out = p | q;
            missing = 0;
        }
        twice_out |= once_out & out;
        once_out |= out;
        twice_missing |= once_missing & missing;
        once_missing |= missing;
    }
    return (listed & ~(twice_out & twice_missing)) | always_here;
}

int Merge_index::merge_by_masks(Cubic_term* c) {
    Masks n;
    if (!masks_of(*c, n)) {
        give_up_masks();
        return -1;
    }
    // The cubes met last to first, as the plain scan meets them, but only
    // those the merging rule may act on, found a word of positions at a
    // time: the scan tested every cube of the sum for each new one.
    int count = sum->cube_count();
    for (size_t w = (static_cast<size_t>(count) + 63) / 64; w-- > 0;) {
        uint64_t below = count - static_cast<int>(w * 64) >= 64
                             ? ~uint64_t(0)
                             : (uint64_t(1) << (count - static_cast<int>(w * 64))) - 1;
        uint64_t acting = acting_in(n, w) & below;
        while (acting) {
            int top = 63 - __builtin_clzll(acting);
            acting &= ~(uint64_t(1) << top);
            int i = static_cast<int>(w * 64) + top;
            Masks before = n;
            if (listed_literals[static_cast<size_t>(i)] == -2) {
                if (try_merge(i, c)) return 1;
                // The new cube may have lost a literal (a merge gives it none).
                masks_of(*c, n);
            } else {
                Masks e = masks[static_cast<size_t>(i)];
                if (!Merge_acts(e.positive, e.negative, n.positive, n.negative)) continue;
                Cubic_term* existing = sum->cube(i);
                if (!existing) continue;
                // Cubic_term::merge read off the masks: one cube holds every
                // literal of the other, or they differ in one polarity...
                uint64_t ap = e.positive & ~n.positive, an = e.negative & ~n.negative;
                uint64_t bp = n.positive & ~e.positive, bn = n.negative & ~e.negative;
                int a = Up_to_two(ap, an), b = Up_to_two(bp, bn);
                if (a == 0 || b == 0 || (a == 1 && b == 1 && ap == bn && an == bp)) {
                    existing->merge(c);
                    index_cube(i);
                    return 1;
                }
                // ... else the one literal that one lacks goes from the other
                // where that holds its complement.
                if (b == 1 && (bp & ~e.negative) == 0 && (bn & ~e.positive) == 0)
                    (bn ? existing->positive : existing->negative).remove(Variable_at(bn | bp));
                if (a == 1 && (ap & ~n.negative) == 0 && (an & ~n.positive) == 0) {
                    (an ? c->positive : c->negative).remove(Variable_at(an | ap));
                    n.positive &= ~an;
                    n.negative &= ~ap;
                }
                index_cube(i);
            }
            // Shorter, the new cube may meet others of the word below.
            if (n.positive != before.positive || n.negative != before.negative)
                acting = acting_in(n, w) & ((uint64_t(1) << top) - 1);
        }
    }
    return 0;
}

int Merge_index::merge_into(Cubic_term* c) {
    literals.clear();
    for (int v = c->positive.next_member(-1); v >= 0; v = c->positive.next_member(v)) literals.emplace_back(v, false);
    for (int v = c->negative.next_member(-1); v >= 0; v = c->negative.next_member(v)) literals.emplace_back(v, true);
    if (masked) {
        int merged = merge_by_masks(c);
        if (merged >= 0) return merged;
    }
    // The cubes are met last to first, as the plain scan meets them; where a
    // merge shortened the new cube, those below are gathered again for it.
    for (int below = sum->cube_count(); below > 0;) {
        if (!gather(c, below)) {
            for (int i = below - 1; i >= 0; --i)
                if (try_merge(i, c)) return 1;
            return 0;
        }
        int count = c->literal_count();
        int next = 0;
        for (int i : candidates) {
            if (try_merge(i, c)) return 1;
            if (c->literal_count() != count) {
                next = i;
                break;
            }
        }
        below = next;
    }
    return 0;
}

bool Merge_index::try_merge(int i, Cubic_term* c) {
    Cubic_term* e = sum->cube(i);
    if (!e) return false;
    if (listed_literals[static_cast<size_t>(i)] != -2 && lacks_two_each_way(*e, *c)) return false;
    int merged = e->merge(c);
    // The existing cube may have lost literals or taken the new one's, or
    // become 1 by losing its only one.
    index_cube(i);
    return merged != 0;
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

Sum_of_cubes::Insertion_run::Insertion_run(Sum_of_cubes* sum) {
    // An outer run on the same sum keeps its index.
    if (Index_of(sum)) return;
    index = new Merge_index(sum);
    open_indexes.push_back(index);
}

Sum_of_cubes::Insertion_run::~Insertion_run() {
    if (!index) return;
    // Runs end in the reverse order of their start.
    open_indexes.pop_back();
    delete index;
}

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
    bool limited = false;  // a variable was made for it or within it
    int run = 0;           // the flattening that made it
};

// Counts the variables made for sums (replace_by_variable).
int variables_made = 0;

struct Node_key {
    const Expr_node* node;
    int negated;
    const Symbol_map* table;
    bool operator==(const Node_key& other) const {
        return node == other.node && negated == other.negated && table == other.table;
    }
};

struct Node_key_hash {
    size_t operator()(const Node_key& k) const {
        return (std::hash<const void*>()(k.node) ^ std::hash<const void*>()(k.table)) * 2 +
               static_cast<size_t>(k.negated);
    }
};

// The table holds a reference to each node it keys, so that no node made
// later takes the address of one it knows while a shared table lives.
struct Flattening {
    std::unordered_map<Node_key, Flattened_node, Node_key_hash> nodes;
    int run = 0;  // counts the outermost flattenings
    ~Flattening() {
        for (auto& entry : nodes) {
            const_cast<Expr_node*>(entry.first.node)->release();
            if (entry.second.first) entry.second.first->release();
            if (entry.second.second) entry.second.second->release();
        }
    }
    // The entry of a node, empty where there is none or where another
    // flattening made a variable for the node or within it: this one makes
    // its own, as it did alone.
    Flattened_node* at(const Expr_node* node, int negated, const Symbol_map* table) {
        auto found = nodes.find({node, negated, table});
        if (found == nodes.end()) {
            const_cast<Expr_node*>(node)->acquire();
            Flattened_node& made = nodes[{node, negated, table}];
            made.run = run;
            return &made;
        }
        Flattened_node& made = found->second;
        if (made.limited && made.run != run) {
            if (made.first) made.first->release();
            if (made.second) made.second->release();
            made = Flattened_node();
            made.run = run;
        }
        return &made;
    }
};

Flattening* flattening = nullptr;
bool flattening_shared = false;  // a Shared_flattening owns the table

// The outermost add_expr with a handler owns the table of its flattening,
// unless a Shared_flattening does.
class Flattening_scope {
public:
    explicit Flattening_scope(bool with_handler) : owner(with_handler && !flattening) {
        if (owner) flattening = new Flattening;
        if (with_handler && flattening && flattening_shared && !in_run) {
            ++flattening->run;
            in_run = counted = true;
        }
    }
    ~Flattening_scope() {
        if (counted) in_run = false;
        if (!owner) return;
        delete flattening;
        flattening = nullptr;
    }
    Flattening_scope(const Flattening_scope&) = delete;
    Flattening_scope& operator=(const Flattening_scope&) = delete;

private:
    bool owner;
    bool counted = false;
    static bool in_run;
};
bool Flattening_scope::in_run = false;
}  // namespace

Shared_flattening::Shared_flattening() : owner(!flattening) {
    if (!owner) return;
    flattening = new Flattening;
    flattening_shared = true;
}

Shared_flattening::~Shared_flattening() {
    if (!owner) return;
    delete flattening;
    flattening = nullptr;
    flattening_shared = false;
}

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
            Flattened_node* made = flattening ? flattening->at(e, 0, table) : nullptr;
            if (made && made->first) {
                if (made->second) set_product(made->first, made->second);
                return;
            }
            int made_before = variables_made;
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
                made->limited = variables_made != made_before;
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
            Flattened_node* made = flattening ? flattening->at(e, 1, table) : nullptr;
            if (made && made->first) {
                // Past its size test: the complement takes it as it is.
                complement(made->first, this, h);
                return;
            }
            int made_before = variables_made;
            Sum_of_cubes* t = new Sum_of_cubes(table, e);
            t->add_expr(b->left(), h, 0);
            t->add_expr(b->right, h, 0);
            bool limited = variables_made != made_before;
            complement(t, this, h);
            if (made) {
                made->first = t;
                made->limited = limited;
            } else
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
    ++variables_made;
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
