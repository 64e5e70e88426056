// The mux analysis: the largest set of pairwise disjoint cubes, the select
// columns that keep it disjoint, the data inputs grouped by what the cubes
// hold besides their selects, the cubes outside the mux, and the unencoded
// cell form.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/cmux_equation.h"

namespace {

// Decides whether a sum of cubes can become a multiplexer and gathers its parts. analyse runs
// largest_exclusive_set, find_critical_selectors and form_groups in that order, since each uses
// what the one before it produced; form_groups absorbs leftover cubes and passes its groups to
// finish_groups, which fills the members. The accepted function is remainder OR (common_cube AND
// mux), where the mux passes inputs[g] when a cube of select_conditions[g] holds. order_selectors
// and build_unencoded read these members, so they need a finished analysis. A cube has one byte
// per column, and opposite literals OR to 3.
const char* Rule = "=======================================================\n";

bool Bytes_disjoint(const uint8_t* a, const uint8_t* b, int columns) {
    for (int j = 0; j < columns; ++j)
        if ((a[j] | b[j]) == 3) return true;
    return false;
}

// A list of one cube of n columns, all absent.
Cmux_sop* Blank_cube(int n) {
    Cmux_sop* l = new Cmux_sop;
    l->column_count = n;
    l->cubes = static_cast<uint8_t**>(Safe_malloc(sizeof(uint8_t*)));
    l->cubes[0] = l->new_cube();
    std::memset(l->cubes[0], 0, l->cube_size);
    l->cube_count = 1;
    return l;
}

}  // namespace

// Returns 1 when the mux is accepted and 0 when not. Pass 0 may rewrite the list and analyse it
// again as pass 1; pass 1 skips that step, so the recursion is one deep.
int Cmux_equation::analyse(const Cmux_sop& list, int pass) {
    Cmux_sop* exclusive = largest_exclusive_set(list);
    if (!exclusive) return 0;
    if (Mux_tracing()) {
        std::cout << "exclusive pt set\n";
        exclusive->print(std::cout, column_map, variable_table);
    }
    find_critical_selectors(*exclusive);
    if (selector_count == 0) {
        if (Mux_tracing()) std::cout << "No Critical selectors found\n";
        delete exclusive;
        return 0;
    }
    if (Mux_tracing()) {
        std::cout << "Critical selectors "
                  << " pass = " << pass << "\n"
                  << "    ";
        for (int i = 0; i < selector_count; ++i) std::cout << column_variable(selectors[i])->name() << " ";
        std::cout << "\n";
    }
    form_groups(*exclusive, list);
    delete exclusive;

    if (pass == 0 && remainder) {
        // Remainder cubes that test a selector may fit the mux once the
        // selecting cubes are made disjoint.
        Cmux_sop free_cubes;
        // Collects the remainder cubes with no literal on a selector; they stay out of the
        // minimisation and are put back unchanged afterwards.
        free_cubes.column_count = remainder->column_count;
        for (int r = 0; r < remainder->cube_count; ++r) {
            bool uses = false;
            for (int i = 0; i < selector_count && !uses; ++i) uses = remainder->cube(r)[selectors[i]] != Cube_absent;
            if (!uses) free_cubes.append_cube(*remainder, r);
        }
        if (free_cubes.cube_count < remainder->cube_count) {
            Cmux_sop rest(list);
            rest.remove_matching(free_cubes);
            // The retry is limited to small sums: no more cubes than the selectors have
            // combinations, 8 for 3 selectors, and at most 10 columns in use. The test against 31
            // comes first because it keeps the shift inside an int.
            if (selector_count < 31 && rest.cube_count <= (1 << selector_count) && rest.used_column_count() <= 10) {
                Sum_of_cubes* sum = rest.to_sum(column_map, variable_table);
                if (sum->minimize(nullptr, nullptr, 1)) {
                    Cmux_sop again;
                    again.from_sum(sum, column_map, list.column_count);
                    again.append_all(free_cubes);
                    sum->release();
                    if (Mux_tracing()) {
                        std::cout << "Post disjoint operation";
                        again.print(std::cout, column_map, variable_table);
                    }
                    // The first analysis is dropped before the second fills the same members. When
                    // minimize fails instead, nothing has been cleared and the checks below judge
                    // the first analysis.
                    clear();
                    return analyse(again, 1);
                }
                sum->release();
            }
        }
    }

    if (!fully_specified && !(Mux_module.trace_flags & (Mux_force_encoded | Mux_force_unencoded))) return 0;
    // Has to come before the checks below: a literal moved to common_cube no longer counts towards
    // an input's size or as a column shared with the remainder.
    extract_common_cube();
    if (selector_count == 1) {
        for (const Cmux_sop* input : inputs)
            if (input->small_cube_class(-1) == 0) {
                if (Mux_tracing()) std::cout << "Mux has large inputs\n";
                return 0;
            }
    }
    if (!remainder) return 1;
    // A remainder of at most a tenth of the list is accepted at once: with 40 cubes, up to 4 may
    // be left over. The next test also accepts when the mux took in fewer cubes than half the
    // selector combinations, such as 3 cubes with 3 selectors, where half is 4. Other cases reach
    // the column check.
    if (list.cube_count / 10 >= remainder->cube_count) return 1;
    if (list.cube_count - remainder->cube_count < (1 << (selector_count - 1))) return 1;
    for (int c = 0; c < remainder->column_count; ++c) {
        if (!remainder->column_used(c)) continue;
        for (const Cmux_sop* input : inputs)
            if (c < input->column_count && input->column_used(c)) {
                if (Mux_tracing()) std::cout << "Inputs in remainder\n";
                return 0;
            }
    }
    return 1;
}

// Greedy search: from each starting cube it adds every later cube that is disjoint from the whole
// set so far, and keeps the biggest set found. A later set of equal size does not replace an
// earlier one, so cube order decides ties. Returns null when no two cubes are disjoint; otherwise
// the caller owns the new list.
Cmux_sop* Cmux_equation::largest_exclusive_set(const Cmux_sop& list) const {
    // Each cube's literal columns: two cubes are disjoint where one of them
    // meets the other's opposite literal, so only the few columns of one are
    // read (a scan of every column per pair made wide sums of small cubes
    // cost the cube of their size).
    std::vector<std::vector<int>> literals(list.cube_count);
    for (int i = 0; i < list.cube_count; ++i)
        for (int c = 0; c < list.column_count; ++c)
            if (list.cube(i)[c] != Cube_absent) literals[i].push_back(c);
    auto disjoint_pair = [&](int m, int k) {
        const uint8_t* a = list.cube(m);
        const uint8_t* b = list.cube(k);
        for (int c : literals[m])
            if ((a[c] | b[c]) == 3) return true;
        return false;
    };
    std::vector<int> best;
    for (int i = 0; i < list.cube_count; ++i) {
        std::vector<int> set{i};
        for (int k = i + 1; k < list.cube_count; ++k) {
            bool disjoint = true;
            for (int m : set)
                if (!disjoint_pair(m, k)) {
                    disjoint = false;
                    break;
                }
            if (disjoint) set.push_back(k);
        }
        if (set.size() >= 2 && set.size() > best.size()) best = set;
    }
    if (best.empty()) return nullptr;
    Cmux_sop* x = new Cmux_sop;
    x->column_count = list.column_count;
    for (int i : best) x->append_cube(list, i);
    return x;
}

// Tries to do without each column in index order. A column whose loss leaves the cubes disjoint
// stays cleared; the others are restored and become selectors, so the answer depends on column
// order. For cubes 1 1 and 2 2, column 0 can go because column 1 still separates them; column 1
// then has to stay and is the one selector.
void Cmux_equation::find_critical_selectors(const Cmux_sop& exclusive) {
    Safe_free(selectors);
    // Room for every column, because absorb_remainder_cube appends selectors to this array without
    // growing it.
    selectors = static_cast<int*>(Safe_malloc(sizeof(int) * (exclusive.column_count > 0 ? exclusive.column_count : 1)));
    selector_count = 0;
    Cmux_sop copy(exclusive);
    std::vector<uint8_t> saved(copy.cube_count);
    for (int c = 0; c < copy.column_count; ++c) {
        for (int i = 0; i < copy.cube_count; ++i) saved[i] = copy.cube(i)[c];
        copy.clear_column(c);
        if (!copy.all_disjoint()) {
            selectors[selector_count++] = c;
            for (int i = 0; i < copy.cube_count; ++i) copy.cube(i)[c] = saved[i];
        }
    }
}

// Builds groups in which cube 0 is the data product, an exclusive cube without its selector
// columns, and cubes 1 and up are the full cubes that carry this product. Exclusive cubes with
// equal products share a group, so one data input can have several select conditions.
int Cmux_equation::form_groups(const Cmux_sop& exclusive, const Cmux_sop& list) {
    Cmux_sop* rest = new Cmux_sop(list);
    rest->remove_matching(exclusive);
    if (Mux_tracing()) {
        std::cout << "Remainder\n";
        rest->print(std::cout, column_map, variable_table);
    }
    Cmux_sop products(exclusive);
    for (int i = 0; i < selector_count; ++i) products.clear_column(selectors[i]);
    if (Mux_tracing()) {
        std::cout << "inpProds\n";
        products.print(std::cout, column_map, variable_table);
    }
    std::vector<Cmux_sop*> groups;
    std::vector<char> taken(products.cube_count, 0);
    for (int i = 0; i < products.cube_count; ++i) {
        if (taken[i]) continue;
        Cmux_sop* g = new Cmux_sop;
        g->append_cube(products, i);
        g->append_cube(exclusive, i);
        for (int j = i + 1; j < products.cube_count; ++j)
            if (!taken[j] && products.cubes_equal(i, j)) {
                g->append_cube(exclusive, j);
                taken[j] = 1;
            }
        groups.push_back(g);
    }
    // An absorbed cube changes rest, perhaps the selectors and the number of groups, so the
    // indices are stale and a cube refused earlier may now fit. The scan therefore starts over
    // after each success and ends when a full scan absorbs nothing.
    for (bool absorbed = true; absorbed;) {
        absorbed = false;
        for (int r = 0; r < rest->cube_count && !absorbed; ++r)
            for (int g = 0; g < static_cast<int>(groups.size()) && !absorbed; ++g)
                absorbed = absorb_remainder_cube(groups, g, *rest, r) != 0;
    }
    finish_groups(rest, groups);

    if (Mux_tracing()) {
        std::cout << Rule << "After remainder subtract\n"
                  << "Mux Products\n";
        for (size_t i = 0; i < inputs.size(); ++i) {
            std::cout << "Group " << i << "\n"
                      << "    Input = \n";
            inputs[i]->print(std::cout, column_map, variable_table);
            std::cout << "    Selector = \n";
            select_conditions[i]->print(std::cout, column_map, variable_table);
        }
        std::cout << "Final critical selectors [ ";
        for (int i = 0; i < selector_count; ++i) std::cout << column_variable(selectors[i])->name() << " ";
        std::cout << "]\n";
        if (remainder) {
            std::cout << "Remainder\n";
            remainder->print(std::cout, column_map, variable_table);
            std::cout << Rule;
        }
    }
    return 1;
}

// Tries to make remainder cube r one more full cube of group g, returning 1 on success. What the
// cube holds besides the group's product must be disjoint from the full cubes of the other groups.
// Overlap inside its own group does no harm, as both conditions pass the same input.
int Cmux_equation::absorb_remainder_cube(std::vector<Cmux_sop*>& groups, int g, Cmux_sop& rest, int r) {
    Cmux_sop& group = *groups[g];
    if (!rest.cube_contains(group, 0, r)) return 0;
    const int n = rest.column_count;
    const uint8_t* cube = rest.cube(r);
    std::vector<uint8_t> t(cube, cube + n);
    // p is a column that may become a new selector. Example: group 0 has product 0 0 1 0 and full
    // cube 1 0 1 0, group 1 has full cube 2 1 0 1, column 0 is the selector, and the remainder
    // cube is 0 2 1 0. Then p is 1 and t is 0 2 0 0, which differs from 2 1 0 1 at column 1 alone,
    // so column 1 becomes a selector.
    int p = -1;
    for (int c = 0; c < n; ++c) {
        if (cube[c] != Cube_absent && !group.column_used(c)) {
            if (p >= 0) return 0;  // at most one column foreign to the group
            p = c;
        }
        if (group.cube(0)[c] != Cube_absent) t[c] = Cube_absent;
    }
    uint8_t v = p >= 0 ? t[p] : Cube_absent;
    std::vector<uint8_t> u(t);
    if (p >= 0) u[p] = Cube_absent;
    bool need = false;
    for (int b = 0; b < static_cast<int>(groups.size()); ++b) {
        if (b == g) continue;
        Cmux_sop& other = *groups[b];
        for (int j = 1; j < other.cube_count; ++j) {
            uint8_t* full = other.cube(j);
            if (!Bytes_disjoint(t.data(), full, n)) return 0;
            // Tests whether p is what keeps the two cubes apart by clearing it in both: u is t
            // without p, and full[p] is put back straight after. Where full[p] equals v, p
            // separates nothing.
            if (!need && v != Cube_absent && full[p] != v) {
                uint8_t kept = full[p];
                full[p] = Cube_absent;
                if (!Bytes_disjoint(u.data(), full, n)) need = true;
                full[p] = kept;
            }
        }
    }
    if (p >= 0 && !need) return 0;
    if (p >= 0) {
        bool known = false;
        for (int i = 0; i < selector_count && !known; ++i) known = selectors[i] == p;
        if (!known) selectors[selector_count++] = p;
        // A select column may not stay in a data product. Clearing it can make products equal,
        // which is why groups are merged below.
        for (Cmux_sop* each : groups) each->cube(0)[p] = Cube_absent;
    }
    group.append_cube(rest, r);
    rest.remove_cube(r);
    // Groups whose input products became equal are one input.
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = i + 1; j < groups.size();) {
            if (groups[i]->cube_equals(*groups[j], 0, 0)) {
                for (int k = 1; k < groups[j]->cube_count; ++k) groups[i]->append_cube(*groups[j], k);
                delete groups[j];
                groups.erase(groups.begin() + j);
            } else {
                ++j;
            }
        }
    return 1;
}

// Takes over rest and the groups. Each group object lives on as the entry in select_conditions,
// and rest becomes the remainder or is deleted when empty.
void Cmux_equation::finish_groups(Cmux_sop* rest, std::vector<Cmux_sop*>& groups) {
    const int n = rest->column_count;
    std::vector<char> is_selector(n, 0);
    for (int i = 0; i < selector_count; ++i) is_selector[selectors[i]] = 1;
    delete mux_cubes;
    mux_cubes = new Cmux_sop;
    mux_cubes->column_count = n;
    for (Cmux_sop* group : groups) {
        Cmux_sop* input = new Cmux_sop;
        input->column_count = n;
        input->append_cube(*group, 0);
        // With the product moved to the input only full cubes are left; clearing the columns that
        // are not selectors turns them into the conditions.
        group->remove_cube(0);
        group->column_count = n;
        for (int c = 0; c < n; ++c)
            if (!is_selector[c]) group->clear_column(c);
        mux_cubes->append_all(*group);

        // Remainder cubes q AND c for every select condition c of the group
        // are q ORed into the input.  A cube must be exactly its condition
        // and q on the group's select columns and elsewhere, so that the
        // fold keeps the function.
        const int s = group->cube_count;
        std::vector<char> group_column(n, 0);
        for (int k = 0; k < s; ++k)
            for (int c = 0; c < n; ++c)
                if (group->cube(k)[c] != Cube_absent) group_column[c] = 1;
        // With conditions 1 1 and 2 2 on the select columns, two remainder cubes that hold these
        // and the same q elsewhere are replaced by one cube q in the input. Each round folds one
        // such q and starts with fresh marks, since removal shifts the indices.
        while (s > 0 && rest->cube_count >= s) {
            std::vector<char> mark(rest->cube_count, 0);
            bool folded = false;
            for (;;) {
                std::vector<int> found;
                std::vector<uint8_t> q;
                for (int k = 0; k < s; ++k) {
                    const uint8_t* condition = group->cube(k);
                    for (int m = 0; m < rest->cube_count; ++m) {
                        if (mark[m]) continue;
                        const uint8_t* cube = rest->cube(m);
                        bool fits = true;
                        for (int c = 0; c < n && fits; ++c)
                            if (group_column[c]) fits = cube[c] == condition[c];
                        if (!fits) continue;
                        if (q.empty()) {
                            q.assign(cube, cube + n);
                            for (int c = 0; c < n; ++c)
                                if (group_column[c]) q[c] = Cube_absent;
                        } else {
                            for (int c = 0; c < n && fits; ++c)
                                if (!group_column[c]) fits = cube[c] == q[c];
                            if (!fits) continue;
                        }
                        mark[m] = 1;
                        found.push_back(m);
                        break;
                    }
                }
                if (found.empty()) break;
                // Some condition had no partner for this q. The cubes tried stay marked, so the
                // next sweep begins with another one, and the sweeps end once no unmarked cube
                // fits.
                if (static_cast<int>(found.size()) < s) continue;
                Cmux_sop* holder = Blank_cube(n);
                std::memcpy(holder->cube(0), q.data(), n);
                input->append_cube(*holder, 0);
                delete holder;
                // Only this sweep's cubes are folded; earlier sweeps' stay.
                std::sort(found.begin(), found.end());
                // Removal runs from the highest index down so that the indices still to come stay
                // valid.
                for (int i = static_cast<int>(found.size()) - 1; i >= 0; --i) rest->remove_cube(found[i]);
                folded = true;
                break;
            }
            if (!folded) break;
        }
        input->drop_empty_cubes();
        inputs.push_back(input);
        select_conditions.push_back(group);
    }
    groups.clear();
    if (rest->cube_count > 0) {
        remainder = rest;
    } else {
        delete rest;
        remainder = nullptr;
    }

    // Fully specified when the select conditions cover every case.
    Cmux_sop copy(*mux_cubes);
    Sum_of_cubes* sum = copy.to_sum(column_map, variable_table);
    sum->rebuild();
    Sum_of_cubes* missing = Sum_of_cubes::complement(sum, nullptr, nullptr);
    sum->release();
    fully_specified = missing->is_zero();
    if (!fully_specified && missing->minimize(nullptr, nullptr, 0)) fully_specified = missing->is_zero();
    if (Mux_tracing()) std::cout << (fully_specified ? "Mux is fully specified\n" : "Mux is partially specified\n");
    if (fully_specified || (Mux_module.trace_flags & (Mux_force_encoded | Mux_force_unencoded))) {
        Cmux_sop uncovered;
        if (!fully_specified) uncovered.from_sum(missing, column_map, n);
        int count = mux_cubes->cube_count + uncovered.cube_count;
        cube_inputs = static_cast<int*>(Safe_malloc(sizeof(int) * (count > 0 ? count : 1)));
        int k = 0;
        // Entry k names the input for cube k of mux_cubes, so this loop must follow the order in
        // which the groups were appended. Uncovered cubes go last with -1: groups with 2 and 1
        // conditions and one uncovered cube give 0 0 1 -1.
        for (size_t g = 0; g < select_conditions.size(); ++g)
            for (int i = 0; i < select_conditions[g]->cube_count; ++i) cube_inputs[k++] = static_cast<int>(g);
        for (int i = 0; i < uncovered.cube_count; ++i) {
            mux_cubes->append_cube(uncovered, i);
            cube_inputs[k++] = -1;
        }
    }
    missing->release();
}

// Moves a literal found in every cube of every input to common_cube, to be ANDed once with the mux
// output: inputs a b and a c become b and c, with a in front.
void Cmux_equation::extract_common_cube() {
    if (inputs.size() < 2) return;
    const int n = mux_cubes->column_count;
    Cmux_sop* common = Blank_cube(n);
    bool any = false;
    for (int c = 0; c < n; ++c)
        for (uint8_t b : {Cube_negative, Cube_positive}) {
            bool all = true;
            for (const Cmux_sop* input : inputs) {
                // An input without cubes stands for the constant 1, as make_input_pair shows, so
                // it shares no literal.
                if (input->cube_count == 0) all = false;
                for (int i = 0; i < input->cube_count && all; ++i) all = input->cube(i)[c] == b;
                if (!all) break;
            }
            if (!all) continue;
            common->cube(0)[c] = b;
            any = true;
            for (Cmux_sop* input : inputs) input->clear_column(c);
        }
    if (any) {
        delete common_cube;
        common_cube = common;
    } else {
        delete common;
    }
}

// Puts the selectors that are absent from the most mux cubes first and the most tested ones last,
// the end whose index build_unencoded passes to Build_select_tree. Weights 1, 3, 1 for columns 4,
// 6, 9 give the order 6, 4, 9, the stable sort keeping ties as they were.
void Cmux_equation::order_selectors() {
    if (selector_count < 2) return;
    std::vector<std::pair<int, int>> weighed;
    for (int i = 0; i < selector_count; ++i) {
        int weight = 0;
        for (int k = 0; k < mux_cubes->cube_count; ++k) weight += mux_cubes->cube(k)[selectors[i]] == Cube_absent;
        weighed.push_back({weight, selectors[i]});
    }
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first > b.first; });
    for (int i = 0; i < selector_count; ++i) selectors[i] = weighed[i].second;
    if (Mux_tracing()) {
        std::cout << "Final reorderred critical selectors [ ";
        for (int i = 0; i < selector_count; ++i) std::cout << column_variable(selectors[i])->name() << " ";
        std::cout << "]\n";
    }
}

// Needs cube_inputs, which finish_groups makes for a fully specified or forced mux; without it, or
// when the tree yields no cell, unencoded_cells is left as it was.
void Cmux_equation::build_unencoded() {
    if (select_conditions.size() < 2 && fully_specified) return;
    if (!cube_inputs || !mux_cubes || mux_cubes->cube_count == 0) return;
    std::vector<int> all(mux_cubes->cube_count);
    for (int i = 0; i < mux_cubes->cube_count; ++i) all[i] = i;
    int kind = Mux_kind_node, counter = 0;
    intptr_t tree = Build_select_tree(cube_inputs, selectors, *mux_cubes, all.data(), mux_cubes->cube_count,
                                      selector_count - 1, &kind, &counter);
    if (counter < 1) {
        // The returned integer is a tree to free only if kind says node.
        if (kind == Mux_kind_node) Free_select_tree(reinterpret_cast<Mux_tree_node*>(tree));
        return;
    }
    unencoded_cells = Tree_to_cells(reinterpret_cast<Mux_tree_node*>(tree), counter);
}
