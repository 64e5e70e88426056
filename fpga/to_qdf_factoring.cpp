// The FPGA factoring of the synthesizer's equations before the network is
// built: multiplexers factored out, algebraic divisors (with -fl), OR
// divisors inverted, best-cube division and the folding of small factors.
// The rewrites that need only the equations are in qdf_factoring.cpp; here
// they meet the synthesizer's tables, where an assignment's value and the
// equations table must stay the same object.
#include <vector>

#include "design/statements.h"
#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "fpga/qdf_factoring.h"
#include "fpga/to_qdf.h"
#include "logic/factor.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/cmux_equation.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

const char* Name_of(const Vsymbol* s) { return s && s->name() ? s->name() : ""; }

Variable_symbol* Target_of(Simple_assignment_vhsyn* statement) {
    return statement && statement->target ? statement->target->named_variable() : nullptr;
}

// The sums of cubes that the assignments give, by signal index; null where
// a signal has no assignment or its value is no sum of cubes.
std::vector<Sum_of_cubes*> Assigned_sums(To_RTL& s) {
    std::vector<Sum_of_cubes*> sums(size_t(s.signal_count()), nullptr);
    for (int i = 0; i < s.signal_count(); ++i)
        if (Simple_assignment_vhsyn* statement = s.assignment(i))
            sums[size_t(i)] = Cast_to<Sum_of_cubes>(statement->value);
    return sums;
}

// The assignment of i takes over the value's reference; the equations table
// holds the same value.
void Store_value(To_RTL& s, int i, Expr_node* value) {
    value->acquire();
    s.set_equation(i, value);
    s.assignment(i)->set_value(value);
}

}  // namespace

int To_QDF::factor_for_cells() {
    int mux_cells = factor_muxes();
    if (Opt_fl_value != 0) {
        prefactor_equations();
        invert_or_factors();
        mux_cells += factor_muxes();
    }
    detect_aliases();
    factor_best_cubes(1);
    collapse_small_factors();
    return mux_cells;
}

int To_QDF::factor_muxes() {
    if (Opt_level <= 1 && Opt_fl_value == 0) return 0;
    int cells = 0;
    // The length is read again: the signals the factoring makes are visited too.
    for (int i = 0; i < signal_count(); ++i) {
        Simple_assignment_vhsyn* statement = assignment(i);
        Sum_of_cubes* sum = statement ? Cast_to<Sum_of_cubes>(statement->value) : nullptr;
        if (!sum) continue;
        Variable_symbol* target = Target_of(statement);
        if (!target) continue;
        const int own_level = target->attribute_int("opt_level");
        if ((own_level >= 0 ? own_level : Opt_level) <= 1) continue;
        Show_progress("Mux Factoring: %d%% complete, at eqn %s", int(unsigned(i) * 100u / unsigned(signal_count())),
                      Name_of(target));
        Cmux_equation mux;
        cells += mux.factor(sum, statement, this, 0);
        // The factoring replaces only the assignment's value.
        if (statement->value != equation(i)) {
            statement->value->acquire();
            set_equation(i, statement->value);
        }
    }
    if (Opt_level != 0) {
        Show_progress("Removing unused factors");
        run_simplify_passes("Eliminating unused factors");
    }
    return cells;
}

void To_QDF::prefactor_equations() {
    factor_divisors.clear();
    const int n = equations ? int(equations->count()) : 0;
    if (Opt_fl_value == 0 || n == 0) return;
    Object_array* candidates = new Object_array;
    (*candidates)[n - 1] = nullptr;
    for (int i = 0; i < n; ++i) {
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation(i));
        Variable_symbol* signal = signal_at(i);
        if (!sum || !signal || drivers_of(index_of(signal)) || signal->attribute_value("no_factor")) continue;
        (*candidates)[i] = sum;
    }
    RTL_var_handler handler(this);
    Factor_cubes* factoring = new Factor_cubes(signal_map, candidates, Opt_fl_value, &handler);
    delete candidates;
    Variable_symbol* signal = nullptr;
    Sum_of_cubes* sum = nullptr;
    for (int i = factoring->first_new; i >= 0 && factoring->factor_equation(i, &signal, &sum); ++i) {
        if (!sum || !signal) continue;
        // The equation's reference is handed over: the assignment takes it.
        add_equation(sum, signal, i, nullptr);
        factor_divisors.push_back(i);
    }
    delete factoring;
}

void To_QDF::invert_or_factors() {
    std::vector<Sum_of_cubes*> sums = Assigned_sums(*this);
    // Storing the complement releases the old sum from both tables.
    for (int i : Invert_or_factors(signal_map, sums, factor_divisors)) Store_value(*this, i, sums[size_t(i)]);
}

void To_QDF::factor_best_cubes(int minimum) {
    Show_progress("Factor Best Cubes");
    std::vector<Sum_of_cubes*> sums = Assigned_sums(*this);
    Factor_best_cubes(
        sums, minimum,
        [this](Sum_of_cubes* quotient, int target) {
            const int d = new_divisor_signal(quotient, nullptr, Name_of(Target_of(assignment(target))));
            quotient->release();  // the divisor's assignment and equation hold it
            return d;
        },
        // The old sum was the tables' alone; storing releases it.
        [this](int i, Sum_of_cubes*, Sum_of_cubes* value) { Store_value(*this, i, value); });
}

void To_QDF::collapse_small_factors() {
    std::vector<Sum_of_cubes*> sums = Assigned_sums(*this);
    if (Collapse_small_factors(signal_map, sums, Opt_fl_value) == 0) return;
    Show_progress("Removing unused factors");
    run_simplify_passes("Eliminating unused factors");
}
