// Pre-factoring before the mux analysis: pairs of binate variables that
// occur only as their AND or their XOR become one factor column, with a
// signal of the design ("MUXtmp%d" for AND factors, the synthesizer's XOR
// signals for XOR factors) that later equations reuse through registries.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/cmux_sop.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/tortl/cmux_equation.h"
#include "pcsrc/tortl/to_rtl.h"

namespace {

// The flags cover every column of the list.
void Mark_binate(const Cmux_sop& list, int column) {
    std::vector<uint8_t>& flags = Mux_module.binate;
    if (static_cast<int>(flags.size()) < list.column_count) flags.resize(list.column_count, 0);
    flags[column] = static_cast<uint8_t>(list.column_binate(column));
}

bool Binate(int column) {
    return column < static_cast<int>(Mux_module.binate.size()) && Mux_module.binate[column] != 0;
}

}  // namespace

void Cmux_equation::prefactor(Cmux_sop& list, int pass) {
    const int n = list.column_count;
    if (pass == 0) {
        if (static_cast<int>(Mux_module.binate.size()) < 2 * n) Mux_module.binate.assign(2 * n, 0);
        for (int c = 0; c < n; ++c) Mark_binate(list, c);
        for (bool first = true;; first = false) {
            int made = and_pass(list, 0);
            if (!first && !made) break;
            if (list.cube_count >= 3 && list.cube_count <= 4 && list.all_disjoint()) {
                retry = 1;
                break;
            }
            if (!xor_pass(list, 0)) break;
        }
    } else {
        for (bool first = true;; first = false) {
            int made = xor_pass(list, 1);
            if (!first && !made) break;
            if (!and_pass(list, 1)) break;
        }
    }
    if (Mux_tracing() && list.column_count != n) {
        std::cout << "\nPost Factor equation = \n";
        list.print(std::cout, column_map, variable_table);
    }
}

namespace {

// The columns that share a cube with column i (flag per column of the list).
void Mark_partners(const Cmux_sop& list, int i, std::vector<uint8_t>& partners) {
    partners.assign(list.column_count, 0);
    for (int c = 0; c < list.cube_count; ++c) {
        const uint8_t* cube = list.cube(c);
        if (cube[i] == Cube_absent) continue;
        for (int j = i + 1; j < list.column_count; ++j)
            if (cube[j] != Cube_absent) partners[j] = 1;
    }
}

// Every pair of columns i < j whose flags are both set, the column count
// read again for every pair so that new factor columns are visited too;
// the scan over j ends once flag i is 0.  After a factor made, the flags of
// i, j and the new column are computed again.  A pair that shares no cube
// makes no factor of either kind, so only the partners of i are tried:
// trying every pair cost a scan of the cubes for each, the cube of the
// columns in all, which wide equalities (a column pair per bit) made long.
template <class Try>
int Scan_binate_pairs(Cmux_sop& list, Try attempt) {
    int made = 0;
    std::vector<uint8_t> partners;
    for (int i = 0; i < list.column_count; ++i) {
        if (!Binate(i)) continue;
        Mark_partners(list, i, partners);
        for (int j = i + 1; j < list.column_count; ++j) {
            if (!Binate(i)) break;
            if (!Binate(j) || j >= static_cast<int>(partners.size()) || !partners[j]) continue;
            if (!attempt(i, j)) continue;
            made = 1;
            // The factor changed the cubes and added a column.
            Mark_partners(list, i, partners);
        }
    }
    return made;
}

void Mark_factor(const Cmux_sop& list, int i, int j) {
    Mark_binate(list, i);
    Mark_binate(list, j);
    Mark_binate(list, list.column_count - 1);
}

}  // namespace

int Cmux_equation::and_pass(Cmux_sop& list, int pass) {
    static const uint8_t combinations[4][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    return Scan_binate_pairs(list, [&](int i, int j) {
        int made = 0;
        for (const auto& ab : combinations) {
            if (!Binate(i) || !Binate(j)) break;
            if (and_factor(list, i, ab[0], j, ab[1], pass)) {
                made = 1;
                Mark_factor(list, i, j);
            }
        }
        return made;
    });
}

int Cmux_equation::xor_pass(Cmux_sop& list, int pass) {
    return Scan_binate_pairs(list, [&](int i, int j) {
        if (!xor_factor(list, i, j, pass)) return 0;
        Mark_factor(list, i, j);
        return 1;
    });
}

namespace {

// Whether two cubes of the list, one with the opposite of a at p and o
// absent, the other with p absent and the opposite of b at o, agree
// elsewhere: without such a pair an AND factor shortens nothing.  The
// cubes that the factor would rewrite take part in no such pair, so the
// list itself answers before the factor's copy of it is made.
bool Has_complement_pair(const Cmux_sop& list, int p, uint8_t not_a, int o, uint8_t not_b) {
    std::vector<int> first, second;
    for (int l = 0; l < list.cube_count; ++l) {
        const uint8_t* c = list.cube(l);
        if (c[p] == not_a && c[o] == Cube_absent) first.push_back(l);
        if (c[p] == Cube_absent && c[o] == not_b) second.push_back(l);
    }
    for (int l : first)
        for (int m : second)
            if (list.cubes_equal_except(l, m, p, o)) return true;
    return false;
}

}  // namespace

int Cmux_equation::and_factor(Cmux_sop& list, int p, int a, int o, int b, int pass) {
    if (!Has_complement_pair(list, p, Opposite_literal(a), o, Opposite_literal(b))) return 0;
    Cmux_sop* work = nullptr;
    int f = -1, j = 0, k = 0;
    for (int i = 0; i < list.cube_count; ++i) {
        if (list.cube(i)[p] != a || list.cube(i)[o] != b) continue;
        if (!work) {
            work = new Cmux_sop(list);
            work->add_column();
            f = work->column_count - 1;
        }
        work->cube(i)[p] = work->cube(i)[o] = Cube_absent;
        work->cube(i)[f] = Cube_positive;
        ++j;
    }
    if (!work) return 0;
    const uint8_t not_a = Opposite_literal(a), not_b = Opposite_literal(b);
    for (int l = 0; l < work->cube_count; ++l) {
        const uint8_t* c = work->cube(l);
        bool first_kind = c[p] == not_a && c[o] == Cube_absent;
        bool second_kind = c[p] == Cube_absent && c[o] == not_b;
        if (!first_kind && !second_kind) continue;
        for (int m = l + 1; m < work->cube_count; ++m) {
            const uint8_t* d = work->cube(m);
            bool other = first_kind ? (d[p] == Cube_absent && d[o] == not_b) : (d[p] == not_a && d[o] == Cube_absent);
            if (!other || !work->cubes_equal_except(l, m, p, o)) continue;
            work->cube(l)[first_kind ? p : o] = Cube_absent;
            work->cube(l)[f] = Cube_negative;
            work->remove_cube(m);
            ++k;
            break;
        }
    }
    bool take = j > 0 && k > 0;
    if (take && pass == 0 && work->column_used(p) && work->column_used(o)) {
        retry = 1;
        take = false;
    }
    if (!take) {
        delete work;
        return 0;
    }
    // The literal codes: variable index + 1, negative for a negative literal.
    int va = column_map[p], vb = column_map[o];
    int ka = a == Cube_positive ? va + 1 : -(va + 1);
    int kb = b == Cube_positive ? vb + 1 : -(vb + 1);
    if (!Mux_module.and_factors) Mux_module.and_factors = new Object_array;
    Sum_of_cubes* definition = define_and_factor(f, &Mux_module.and_factors, ka, kb, a, b);
    if (column_map[f] < 0) {
        // No factor signal: the product contradicts.
        delete work;
        return 0;
    }
    if (Mux_tracing()) {
        Variable_symbol* signal = column_variable(f);
        std::cout << "Factor " << signal->name();
        if (definition) {
            std::cout << " = ";
            definition->print_vhdl(std::cout, 0);
        } else {
            std::cout << " Previously generated ";
        }
        std::cout << "\n";
    }
    list.assign(*work);
    delete work;
    return 1;
}

Sum_of_cubes* Cmux_equation::define_and_factor(int column, Object_array** registry, int ka, int kb, int a, int b) {
    extend_column_map(column + 1, -1);
    if (!no_factor) {
        int found = Find_factor_by_pair(*registry, ka, kb);
        if (found >= 0) {
            column_map[column] = found;
            return nullptr;
        }
    }
    int va = std::abs(ka) - 1, vb = std::abs(kb) - 1;
    Sum_of_cubes* def_a = nullptr;
    Sum_of_cubes* def_b = nullptr;
    bool a_factor = false, b_factor = false;
    if (!no_factor) {
        a_factor = Find_factor_by_signal(*registry, va, &def_a) >= 0 && def_a && def_a->cube_count() > 0;
        b_factor = Find_factor_by_signal(*registry, vb, &def_b) >= 0 && def_b && def_b->cube_count() > 0;
    }
    const int variables = static_cast<int>(variable_table->count());
    auto add_literal = [](Cubic_term* t, int v, int polarity) {
        (polarity == Cube_positive ? t->positive : t->negative).add(v);
    };
    Cubic_term* term = nullptr;
    if (a_factor && b_factor && a == Cube_positive && b == Cube_positive) {
        term = def_a->cube(0)->product(*def_b->cube(0));
    } else if (a_factor && a == Cube_positive) {
        term = new Cubic_term(*def_a->cube(0));
        add_literal(term, vb, b);
    } else if (b_factor && b == Cube_positive) {
        term = new Cubic_term(*def_b->cube(0));
        add_literal(term, va, a);
    } else {
        term = new Cubic_term(variables, 1);
        add_literal(term, va, a);
        add_literal(term, vb, b);
    }
    // A product that contradicts makes no factor.
    if (!term || term->is_zero()) {
        delete term;
        return nullptr;
    }
    Sum_of_cubes* definition = new Sum_of_cubes(variable_table, nullptr);
    definition->append_cube(term);
    if (!no_factor) {
        int found = Find_factor_by_sum(*registry, definition);
        if (found >= 0) {
            definition->release();
            column_map[column] = found;
            return nullptr;
        }
    }
    std::string name = Format_string("MUXtmp%d", Mux_module.and_factor_counter++);
    Variable_symbol* signal = declare_signal(name.c_str());
    To_RTL* synthesizer = Mux_module.current_synthesizer;
    int index = synthesizer->index_of(signal);
    definition->acquire();
    synthesizer->add_equation(definition, signal, index, nullptr);
    column_map[column] = variable_table->get_index(signal);
    if (!no_factor) (*registry)->append(new Cmux_factor(column_map[column], ka, kb, definition));
    // The registry and the equation hold the definition; the answer does
    // not own it.
    definition->release();
    return definition;
}

int Cmux_equation::xor_factor(Cmux_sop& list, int p, int o, int pass) {
    // The pairs are chosen on the list as it stands, each cube in one pair
    // at most, the first partner in order: the cube of a pair keeps its
    // place and the factor's literal, its partner goes.  Copying the list
    // for each factor tried (to drop it when the first pass refuses it)
    // cost the list's size per factor, the cube of a wide equality's width.
    struct Pair {
        int keep, drop;
        bool equivalence;
    };
    std::vector<Pair> pairs;
    std::vector<uint8_t> paired(list.cube_count, 0);
    bool equivalence = false, exclusive = false;
    for (int i = 0; i < list.cube_count; ++i) {
        const uint8_t* ci = list.cube(i);
        if (paired[i] || ci[p] == Cube_absent || ci[o] == Cube_absent) continue;
        for (int j = i + 1; j < list.cube_count; ++j) {
            const uint8_t* cj = list.cube(j);
            if (paired[j] || cj[p] == Cube_absent || cj[o] == Cube_absent) continue;
            if (!list.cubes_equal_except(i, j, p, o)) continue;
            bool same = ci[p] == ci[o];
            bool pair_equivalence = same && cj[p] == Opposite_literal(ci[p]) && cj[o] == Opposite_literal(ci[o]);
            bool pair_exclusive = !same && cj[p] != cj[o] && cj[p] == Opposite_literal(ci[p]);
            if (!pair_equivalence && !pair_exclusive) continue;
            paired[i] = paired[j] = 1;
            pairs.push_back({i, j, pair_equivalence});
            (pair_equivalence ? equivalence : exclusive) = true;
            break;
        }
    }
    if (pairs.empty()) return 0;
    if (pass == 0 && !(equivalence && exclusive)) {
        // Refused while p and o both stay in a cube outside the pairs.
        bool p_used = false, o_used = false;
        for (int i = 0; i < list.cube_count && !(p_used && o_used); ++i) {
            if (paired[i]) continue;
            p_used = p_used || list.cube(i)[p] != Cube_absent;
            o_used = o_used || list.cube(i)[o] != Cube_absent;
        }
        if (p_used && o_used) {
            retry = 1;
            return 0;
        }
    }
    list.add_column();
    const int f = list.column_count - 1;
    std::vector<uint8_t> dropped(list.cube_count, 0);
    for (const Pair& pair : pairs) {
        uint8_t* c = list.cube(pair.keep);
        c[p] = c[o] = Cube_absent;
        c[f] = pair.equivalence ? Cube_negative : Cube_positive;
        dropped[pair.drop] = 1;
    }
    int kept = 0;
    for (int i = 0; i < list.cube_count; ++i) {
        if (dropped[i]) {
            Safe_free(list.cubes[i]);
            continue;
        }
        list.cubes[kept++] = list.cubes[i];
    }
    list.cube_count = kept;
    if (kept == 0) {
        Safe_free(list.cubes);
        list.cubes = nullptr;
    }
    if (!Mux_module.xor_factors) Mux_module.xor_factors = new Object_array;
    int vp = column_map[p], vo = column_map[o];
    extend_column_map(f + 1, -1);
    int found = no_factor ? -1 : Find_factor_by_pair(Mux_module.xor_factors, vp + 1, vo + 1);
    if (found >= 0) {
        column_map[f] = found;
        if (Mux_tracing()) std::cout << "Factor " << column_variable(f)->name() << " Previously generated\n";
    } else {
        Variable_symbol* x = variable_table->variable_at(vp);
        Variable_symbol* y = variable_table->variable_at(vo);
        Expr_node* left = new Var_expr(x, nullptr);
        Expr_node* right = new Var_expr(y, nullptr);
        Expr_node* signal = Mux_module.current_synthesizer->expr_signal(left, right);
        Variable_symbol* named = signal->named_variable();
        signal->release();
        left->release();
        right->release();
        column_map[f] = variable_table->get_index(named);
        if (Mux_tracing())
            std::cout << "Factor " << named->name() << " = (" << x->name() << " xor " << y->name() << ")\n";
        Mux_module.xor_factors->append(new Cmux_factor(column_map[f], vp + 1, vo + 1, nullptr));
    }
    std::cout.flush();
    return 1;
}
