// The encoded mux form: the data inputs numbered by a binary code, one
// select sum per code bit, and the cells of the decision tree over the bits.
#include <iostream>
#include <vector>

#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_cells.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/cmux_equation.h"

namespace {

// Renumbers the data inputs with a short binary code, so that the mux is steered by k code bits
// instead of the original selectors. build_encoded gives each group of select conditions a code,
// ORs and minimises the conditions behind each bit, and stores the results in encoded_selects; the
// same codes then drive the tree that becomes encoded_cells. It needs the select conditions and
// mux_cubes of a finished analysis.
void Release_all(std::vector<Sum_of_cubes*>& sums) {
    for (Sum_of_cubes* s : sums)
        if (s) s->release();
    sums.clear();
}

}  // namespace

void Cmux_equation::build_encoded() {
    int n = static_cast<int>(select_conditions.size());
    if (n < 2 || !mux_cubes) return;
    if (!(Mux_module.trace_flags & Mux_force_encoded)) {
        if (selector_count < 2 || selector_count > 31) return;
        // Encoding has to save at least one select: 4 selectors are accepted for up to 8 groups,
        // which need 3 bits.
        if (static_cast<long long>(n) > (1LL << (selector_count - 1))) return;
    }
    // Partially specified: code 0 stands for the uncovered cases.
    const int shift = fully_specified ? 0 : 1;
    n += shift;
    int k = 1;
    while ((1LL << k) < n) ++k;
    const int base = mux_cubes->column_count;
    Cmux_sop codes(*mux_cubes, k, n);

    std::vector<Sum_of_cubes*> sums;
    for (int j = 0; j < k; ++j) {
        Cmux_sop chosen;
        chosen.column_count = base;
        // Bit j is the OR of the conditions of the groups whose code has that bit. Three groups
        // with shift 1 have codes 1, 2 and 3, so Sel0 joins groups 0 and 2, Sel1 joins groups 1
        // and 2, and an uncovered case gives 0 0.
        for (int g = 0; g < static_cast<int>(select_conditions.size()); ++g)
            if (((g + shift) >> j) & 1) chosen.append_all(*select_conditions[g]);
        Sum_of_cubes* sum = chosen.to_sum(column_map, variable_table);
        sums.push_back(sum);
        if (!sum->minimize(nullptr, nullptr, 0)) {
            Release_all(sums);
            return;
        }
        if (Mux_tracing()) {
            std::cout << "Sel" << j << " = ";
            sum->print_vhdl(std::cout, 0);
            std::cout << "\n";
        }
    }
    // The pairwise simplification of the select sums is left out: it can
    // change the mux for codes that no input has.
    for (int j = 0; j < k; ++j) {
        Sum_of_cubes* sum = sums[j];
        if (sum->cube_count() > 1) {
            Sum_of_cubes* inverse = Sum_of_cubes::complement(sum, nullptr, nullptr);
            if (inverse->cube_count() < sum->cube_count()) {
                // The inverted sum delivers the opposite bit, so the codes are flipped in that
                // column to match.
                codes.flip_column(base + j);
                sum->release();
                sums[j] = sum = inverse;
            } else {
                inverse->release();
            }
        }
        Cmux_sop* list = new Cmux_sop;
        list->from_sum(sum, column_map, base);
        encoded_selects.push_back(list);
        if (Mux_tracing()) {
            std::cout << "Sel" << j << " = ";
            list->print(std::cout, column_map, variable_table);
        }
    }
    Release_all(sums);
    if (Mux_tracing()) std::cout << "Encoded selectors\n";

    std::vector<int> numbers(n), levels(k), all(n);
    for (int c = 0; c < n; ++c) {
        // With shift 1, code 0 becomes -1, the mark finish_groups also uses for uncovered cases.
        numbers[c] = c - shift;
        all[c] = c;
    }
    for (int j = 0; j < k; ++j) levels[j] = base + j;
    int kind = Mux_kind_node, counter = 0;
    intptr_t tree = Build_select_tree(numbers.data(), levels.data(), codes, all.data(), n, k - 1, &kind, &counter);
    if (counter < 1) {
        if (kind == Mux_kind_node) Free_select_tree(reinterpret_cast<Mux_tree_node*>(tree));
        return;
    }
    encoded_cells = Tree_to_cells(reinterpret_cast<Mux_tree_node*>(tree), counter);
}
