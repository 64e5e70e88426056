// Alias detection: signals that carry the same logic are merged, so that
// minimization and device mapping see each function once.  Three phases
// (equal equations, equal component instances, wires) record in an alias
// map which signal now stands for which; after each phase the map is
// applied to every equation and instance.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "design/arch.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_opt_tables.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/flattening.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

const char* const Dashes54 = "------------------------------------------------------";

// Every literal of the sum replaced by its representative's; 1 when
// anything changed.
int Apply_to_sum(Sum_of_cubes* sum, const int32_t* map, int count) {
    int changed = 0;
    for (int i = 0; i < sum->cube_count(); ++i) {
        Cubic_term* c = sum->cube(i);
        if (!c) continue;
        for (Set* literals : {&c->positive, &c->negative}) {
            // The members are copied out first, because the loop below removes from and adds to
            // the set that next_member walks.
            std::vector<int> members;
            for (int m = literals->next_member(-1); m >= 0; m = literals->next_member(m)) members.push_back(m);
            for (int m : members) {
                // Polarity is kept, as each set is rewritten in place. If the representative is
                // already in the set, the two literals fall together into one.
                int r = Alias_representative(map, count, m);
                if (r == m) continue;
                literals->remove(m);
                literals->add(r);
                changed = 1;
            }
        }
    }
    return changed;
}

// The one-literal sum of the survivor, positioned at the old value.
Sum_of_cubes* Literal_sum(Symbol_map* map, Variable_symbol* survivor, const Tree_node* position) {
    Sum_of_cubes* s = new Sum_of_cubes(map, position);
    s->append_cube(new Cubic_term(map, survivor, 0));
    return s;
}

// A port of the design, a signal with the synthesis_off flag or one with a
// fixed node number.
int Is_protected(Variable_symbol* v, int index, const Set& ports) {
    return v && (ports.contains(index) || (v->flags & (Var_synthesis_off | Var_explicit_node)));
}

// A missing value or one that is no plain bit reads as -1 and is not constant.
int Is_constant_bit(Expr_node* value) {
    int bit = value ? value->bit_value() : -1;
    return bit == 0 || bit == 1;
}

// A signal without an entry in the depth table ranks as a generated one.
int Depth_of(const To_RTL* rtl, int index) {
    return index >= 0 && index < static_cast<int>(rtl->depth.size()) ? rtl->depth[static_cast<size_t>(index)]
                                                                     : To_pld::Depth_generated;
}

const char* Name_of(Variable_symbol* v) { return v && v->name() ? v->name() : ""; }

}  // namespace

// Follows the map until a signal has no replacement. With map[5] = 3, map[3] = 1 and map[1] = -1,
// index 5 leads over 3 to 1. An index outside the map stands for itself. The signals met are
// remembered, so a loop in the map ends the walk instead of running forever.
int Alias_representative(const int32_t* map, int count, int index) {
    if (index < 0 || index >= count || map[index] < 0) return index;
    std::vector<int> met;
    int current = index;
    for (;;) {
        int next = map[current];
        if (next < 0 || next >= count || next == index) return current;
        met.push_back(current);
        for (int m : met)
            if (m == next) return current;
        current = next;
    }
}

// Rewrites what reads a replaced signal: equation values, don't-care covers and instance pins.
// Targets are not renamed, so the caller has to deal with the equation of a replaced signal
// itself. The map is empty again on return, ready for the next phase.
void To_RTL::apply_aliases(int32_t* map, int count) {
    int top = signal_count();
    for (int i = 0; i < top; ++i) {
        Simple_assignment_statement* s = assignment(i);
        if (!s || !s->value) continue;
        Variable_symbol* target = s->target ? s->target->named_variable() : nullptr;
        int level = target ? target->attribute_int("opt_level") : -1;
        Sum_of_cubes *left, *right;
        if (Sum_of_cubes* sum = As_sum(s->value)) {
            // The replacement stands first in the condition so that it also happens at opt_level
            // 0; only the rebuild is held back there. A target without a name reads as level -1
            // and is rebuilt.
            if (Apply_to_sum(sum, map, count) && level != 0) sum->rebuild();
        } else if (Two_sums(s->value, &left, &right)) {
            if (Apply_to_sum(left, map, count) && level != 0) left->rebuild();
            if (Apply_to_sum(right, map, count) && level != 0) right->rebuild();
        }
    }
    // The don't-care covers speak of the same signals: an alias whose logic
    // went must not stay in them as a free input.
    int dcs = signal_count();
    for (int i = 0; i < dcs; ++i)
        if (Sum_of_cubes* d = dont_care_set(i))
            if (Apply_to_sum(d, map, count)) d->rebuild();
    gslist_iterator<Dont_care> entries(*dont_care_list);
    while (Dont_care* d = entries.next()) {
        // The list entries are changed through a clone, since the unpacked expression is given
        // back at once. A changed clone is handed to the entry, an unchanged one is released.
        Sum_of_cubes* copy = static_cast<Sum_of_cubes*>(d->expression()->clone());
        d->unpacked_done();
        if (Apply_to_sum(copy, map, count)) {
            copy->rebuild();
            d->set_expr(copy);
        } else {
            copy->release();
        }
    }
    int instances = signal_count();
    for (int i = 0; i < instances; ++i) {
        Port_map* p = primitive_instance(i);
        if (!p) continue;
        For_each_port_signal(signal_map, p, [&](int k, Variable_symbol*, Variable_symbol*, int index) {
            int r = Alias_representative(map, count, index);
            // A pin is changed only when its signal has a different representative that the symbol
            // map can name.
            if (r != index)
                if (Variable_symbol* rv = signal_map->variable_at(r)) p->set_port_actual(k, rv);
        });
    }
    // Left in place, old entries would make the wire phase skip signals it has not handled yet.
    for (int i = 0; i < count; ++i) map[i] = -1;
}

void To_RTL::detect_aliases() {
    // The variable only has to exist; even an empty value turns the whole step off.
    if (std::getenv("NOALIAS")) return;
    Report_file << "\n" << Dashes54 << "\nAlias Detection\n" << Dashes54 << "\n";
    Show_progress("Circuit simplification");
    int signals = static_cast<int>(signal_map->count());
    // Sized once for the signals known now, with -1 for "stands for itself". Alias_representative
    // leaves any higher index unchanged.
    std::vector<int32_t> map(static_cast<size_t>(signals), -1);
    // At least a bucket a signal: the tables are only searched, never walked,
    // so their size changes no answer, and 179 buckets for thousands of
    // signals made every search a walk of a long chain.
    int buckets = std::max(179, signals);
    Hash_table equal_equations(buckets);
    Hash_table equal_components(buckets);
    Show_progress("Detecting redundant equations.");
    int equation_count = 0, wire_count = 0;
    Set ports, inputs;
    Find_design_ports(this, &ports, &inputs);

    // Redundant equations.
    int top = signal_count();
    for (int i = 0; i < top; ++i) {
        Simple_assignment_statement* s = assignment(i);
        if (!s || !s->value) continue;
        Variable_symbol* target = s->target ? s->target->named_variable() : nullptr;
        int t = Signal_index(signal_map, target);
        // A signal with drivers of its own is not described by its equation alone, so an equal
        // equation does not make it redundant.
        if (t < 0 || drivers_of(t)) continue;
        Expr_node* value = s->value;
        int constant = Is_constant_bit(value);
        // A port with a constant value keeps that constant and does not take part in the search.
        if (ports.contains(t) && constant) continue;
        // The table starts empty and is filled only through this search, so the first signal with
        // a given value comes back as its own survivor and keeps its equation.
        Variable_symbol* survivor = Find_equation_alias(&equal_equations, target, value);
        // These tests come after the search, so a signal that may not be merged itself can still
        // be the survivor for later equal equations.
        if ((ports.contains(Signal_index(signal_map, survivor)) && constant) || survivor == target ||
            target->attribute_value("no_factor") || (target->flags & Var_synthesis_off))
            continue;
        if (Opt_yv > 0) Report_file << "Aliasing " << Name_of(target) << " to " << Name_of(survivor) << "\n";
        // The equation is not dropped but becomes the single literal of the survivor, so a port
        // merged here is still driven. The wire phase can remove the leftover when the target is
        // not protected. The new sum is made before Set_cover runs, while the old value still
        // supplies the position.
        Set_cover(this, t, Literal_sum(signal_map, survivor, value));
        map[static_cast<size_t>(t)] = Signal_index(signal_map, survivor);
        ++equation_count;
    }
    // Applied before the instances are compared, so that two instances whose pins differed only by
    // merged signals now look equal.
    if (equation_count) apply_aliases(map.data(), signals);
    equation_count = 0;

    // Equal components.
    int instances = signal_count();
    for (int i = 0; i < instances; ++i) {
        Port_map* p = primitive_instance(i);
        if (!p || Has_dont_touch(p)) continue;
        // A list comes back when an earlier instance matches; it pairs each output to be replaced
        // with the matching output of that instance. Instances marked as untouchable are passed
        // over before the search and so are not offered as survivors through it either.
        Tree_node_list* list = Find_equivalent_component(&equal_components, p, rtl_arch, nullptr, 1);
        if (!list) continue;
        // The instance may go only if no output still needs it; one output that cannot be merged
        // keeps the whole instance alive.
        int all_merged = 1;
        Tree_node_iterator it(list);
        while (Tree_node* node = it.next()) {
            auto* e = Cast_to<Simple_assignment_statement>(node);
            Variable_symbol* target = e && e->target ? e->target->named_variable() : nullptr;
            int t = Signal_index(signal_map, target);
            // An open output has no reader, so it is skipped without keeping the instance.
            if (!target || target->code == Code_open || t < 0) continue;
            if (drivers_of(t) || (target->flags & Var_synthesis_off) || target->attribute_value("no_factor")) {
                all_merged = 0;
                continue;
            }
            Variable_symbol* survivor = e->value ? e->value->named_variable() : nullptr;
            // Of two protected signals neither goes, here as among the
            // wires: merged, a port would lose its own register (or latch)
            // while still counted as one, and with it its pin.
            if (Is_protected(target, t, ports) && Is_protected(survivor, Signal_index(signal_map, survivor), ports)) {
                all_merged = 0;
                continue;
            }
            if (Opt_yv > 0) Report_file << "Aliasing " << Name_of(target) << " to " << Name_of(survivor) << "\n";
            e->acquire();  // the RTL process's reference
            rtl_process->append(e);
            set_assignment(t, static_cast<Simple_assignment_vhsyn*>(e));
            Set_cover(this, t, Literal_sum(signal_map, survivor, e->value));
            map[static_cast<size_t>(t)] = Signal_index(signal_map, survivor);
            ++equation_count;
        }
        // The assignments appended to the process outlive the list through the reference acquired
        // for each of them.
        list->release();
        if (all_merged) Remove_instance(this, i);
    }
    int merged_components = equation_count;
    if (equation_count) apply_aliases(map.data(), signals);

    // Wires.
    top = signal_count();
    for (int a = 0; a < top; ++a) {
        if (map[static_cast<size_t>(a)] != -1) continue;
        Simple_assignment_statement* s = assignment(a);
        Sum_of_cubes* value = s ? As_sum(s->value) : nullptr;
        // Only a sum of one positive literal is a wire; an inverted signal is not merged.
        Variable_symbol* rhs_v = value ? Single_positive_literal(value) : nullptr;
        if (!rhs_v) continue;
        Variable_symbol* lhs_v = s->target ? s->target->named_variable() : nullptr;
        int lhs = Signal_index(signal_map, lhs_v);
        // The map is applied only at the end of the phase, so an equation may still name a signal
        // already replaced. If b was merged into c, the wire a = b has to be handled as a = c.
        int rhs = Alias_representative(map.data(), signals, Signal_index(signal_map, rhs_v));
        rhs_v = signal_map->variable_at(rhs);
        // Equal indexes mean that the wire leads back to its own target through earlier merges;
        // recording it would map a signal to itself.
        if (lhs < 0 || rhs < 0 || !rhs_v || lhs == rhs) continue;
        int lhs_protected = Is_protected(lhs_v, lhs, ports), rhs_protected = Is_protected(rhs_v, rhs, ports);
        // Neither side may disappear, so the wire stays as an equation.
        if (lhs_protected && rhs_protected) continue;
        int lhs_depth = Depth_of(this, lhs), rhs_depth = Depth_of(this, rhs);
        // The smaller depth wins and then the smaller index, so exactly one side is better. Signal
        // 9 at depth 1 beats signal 4 at depth 2, but at equal depth signal 4 beats 9.
        int rhs_better = rhs_depth < lhs_depth || (rhs_depth == lhs_depth && rhs < lhs);
        int lhs_better = lhs_depth < rhs_depth || (lhs_depth == rhs_depth && lhs < rhs);
        auto report = [&](const char* what) {
            if (Opt_yv <= 0) return;
            Report_file << what << Name_of(lhs_v) << "[" << lhs << "]"
                        << " = " << Name_of(rhs_v) << "[" << rhs << "]"
                        << "\n";
            Report_file.flush();
        };
        // Protection comes before depth: a protected right side stays even when it is the deeper
        // one. Otherwise an unprotected left side goes when the right side is better.
        if (rhs_protected || (!lhs_protected && rhs_better)) {
            report("Removing Lhs of wire ");
            // The wire's equation can go with its target, because the readers are turned to the
            // right side when the map is applied.
            map[static_cast<size_t>(lhs)] = rhs;
            rhs_v->copy_missing_attributes(lhs_v, 0);
            Move_dont_care(this, lhs, rhs);
            Remove_logic(this, lhs);
            ++wire_count;
            continue;
        }
        // Here the target stays and has to take over the logic of the signal it was wired to.
        if (lhs_protected || (!rhs_protected && lhs_better)) {
            report("Removing Rhs of wire ");
            Simple_assignment_statement* r = assignment(rhs);
            int again = 0;
            if (r && r->value) {
                // The extra reference is for the left side; without it, removing the logic of the
                // right side could free the value both now share.
                r->value->acquire();
                Set_cover(this, lhs, r->value);
                Remove_logic(this, rhs);
                again = 1;
            } else {
                // The right side has no equation to take over, for instance when an instance
                // drives it. Its pins are renamed when the map is applied, and the wire has to go
                // because it would then read lhs = lhs.
                Remove_logic(this, lhs);
            }
            map[static_cast<size_t>(rhs)] = lhs;
            Move_dont_care(this, rhs, lhs);
            lhs_v->copy_missing_attributes(rhs_v, 0);
            ++wire_count;
            // With x = y and y = z, x now holds z and is a wire again, so the same index is
            // visited once more. Each repeat has mapped one more signal away, which bounds them.
            if (again) --a;  // the new value may itself be a single signal
        }
    }
    if (wire_count) apply_aliases(map.data(), signals);

    Report_file << "\n" << Dashes54 << "\n";
    Report_file << "Aliased " << merged_components << " equations, " << wire_count << " wires.\n";
    Report_file << Dashes54 << "\n";
    Report_file.flush();
}
