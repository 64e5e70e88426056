// Unused logic removal: every equation, instance and multiple-driver record
// that no port of the design depends on is deleted, after one depth-first
// walk from the ports.
#include <cctype>
#include <fstream>
#include <map>
#include <vector>

#include "design/port_map.h"
#include "design/statements.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/sets/bitset.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_opt_tables.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

// Marks what the design's ports depend on, then deletes the rest. remove_unused_logic marks input
// ports directly and sends the other ports through mark_used_signal, whose Used_marker goes
// backwards from a signal to its drivers and on to the signals they read. All walks share one
// bitset of indices, so logic reached from one port is not followed again from the next. Marking
// must finish before the first removal, since the two deleting passes take every unmarked index
// that holds logic.
const char* const Dashes58 = "----------------------------------------------------------";

// The walk: a stack of signal indices still to enter, so that long chains of
// equations cannot exhaust the call stack.
class Used_marker {
public:
    Used_marker(To_RTL* rtl, Set* used) : rtl(rtl), used(used) {}

    void run(int index) {
        push(index);
        while (!work.empty()) {
            int a = work.back();
            work.pop_back();
            enter(a);
        }
    }

private:
    void push(int index) {
        // An index can be stacked twice before it is marked, so enter tests the set again.
        if (index >= 0 && !used->contains(index)) work.push_back(index);
    }

    void enter(int a) {
        if (used->contains(a)) return;
        if (Multi_drivers* d = rtl->drivers_of(a)) {
            used->add(a);
            // The record's instances stay with their own indices: the record
            // holds them by plain pointer.
            for (int i = 0; i < d->instance_count(); ++i) {
                Port_map* p = d->instance(i);
                int owner = owner_of(p);
                if (owner >= 0 && used->contains(owner)) continue;
                if (owner >= 0) used->add(owner);
                instance_inputs(p);
            }
            for (long i = 0; i < static_cast<long>(d->assignments->count()); ++i)
                if (auto* s = static_cast<Simple_assignment_statement*>((*d->assignments)[i])) support(s->value);
            // A multiple-driver record takes the place of the single equation and instance
            // look-ups below.
            return;
        }
        if (Simple_assignment_statement* s = rtl->assignment(a)) {
            used->add(a);
            support(s->value);
        }
        if (Port_map* p = rtl->instance_driver(a)) {
            // The mark goes to the index the instance is recorded under, not to the signal
            // reached: if an instance recorded at 12 also drives 15, reaching 15 marks 12.
            int owner = rtl->driving_instance_index(a);
            if (owner >= 0 && !used->contains(owner)) {
                used->add(owner);
                instance_inputs(p);
            }
        }
    }

    // The index under which the instance is recorded, -1 for none.
    int owner_of(Port_map* p) {
        // Built on first need by one scan, which stays valid because nothing is deleted during a
        // walk.
        if (owners.empty())
            for (int i = 0; i < rtl->signal_count(); ++i)
                if (Port_map* q = rtl->primitive_instance(i)) owners[q] = i;
        auto found = owners.find(p);
        return found == owners.end() ? -1 : found->second;
    }

    void instance_inputs(Port_map* p) {
        if (!p) return;
        For_each_port_signal(rtl->signal_map, p, [&](int, Variable_symbol* formal, Variable_symbol*, int x) {
            // Inout formals are followed as well as inputs, since the instance may read them.
            if (formal->mode_token() != Mode_out) push(x);
        });
    }

    void support(Expr_node* value) {
        Set s;
        Sum_of_cubes *left, *right;
        if (Sum_of_cubes* sum = As_sum(value)) {
            sum->add_support(&s);
        } else if (Two_sums(value, &left, &right)) {
            left->add_support(&s);
            right->add_support(&s);
        }
        // Pushed from the highest down, so that the lowest index is entered first.
        std::vector<int> members;
        for (int m = s.next_member(-1); m >= 0; m = s.next_member(m)) members.push_back(m);
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (rtl->signal_map->variable_at(*it)) push(*it);
    }

    To_RTL* rtl;
    Set* used;
    std::vector<int> work;
    std::map<Port_map*, int> owners;
};

// A name with no capital letter counts as the user's, so "count" gives 1 and "IC3" gives 0; a null
// or empty name also gives 1.
int Is_user_name(const char* name) {
    for (const char* p = name ? name : ""; *p; ++p)
        if (std::isupper(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

const char* Summary_noun(int count) { return count == 1 ? "equation or component.\n" : "equations/components.\n"; }

}  // namespace

void To_RTL::mark_used_signal(Variable_symbol* variable, Set* used) {
    if (!variable) return;
    int a = Signal_index(signal_map, variable);
    if (a < 0) return;
    Used_marker(this, used).run(a);
}

void To_RTL::remove_unused_logic() {
    Report_file << "\n" << Dashes58 << "\nDetecting unused logic.\n" << Dashes58 << "\n";
    Show_progress("Detecting unused logic");
    int signals = static_cast<int>(signal_map->count());
    Set used(signals > 0 ? signals - 1 : 0);
    Set ports, inputs;
    Find_design_ports(this, &ports, &inputs);
    for (int i = ports.next_member(-1); i >= 0; i = ports.next_member(i)) {
        // An input port is marked without following any driver.
        if (inputs.contains(i))
            used.add(i);
        else
            mark_used_signal(signal_map->variable_at(i), &used);
    }
    int top = signal_count();
    int deleted[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        int listed = 0;
        for (int i = 0; i < top; ++i) {
            if (used.contains(i)) continue;
            Port_map* instance = primitive_instance(i);
            // An equation or record is reported under its signal's name, a lone instance under its
            // label; an index with both counts once.
            int own = drivers_of(i) || assignment(i);
            if (!own && !instance) continue;
            Variable_symbol* v = signal_map->variable_at(i);
            const char* name = own ? (v ? v->name() : nullptr) : instance->label;
            if (!name) name = "";
            if (Is_user_name(name) != (pass == 0)) continue;
            // Synthesized names are listed only when Opt_yv is set, but are deleted and counted
            // regardless.
            if (pass == 0 || Opt_yv != 0) {
                if (!listed++) Report_file << "    " << (pass == 0 ? "User names" : "Synthesized names") << "\n";
                // The name is a borrowed pointer, so it is written before Remove_logic runs.
                Report_file << "\t" << name << "\n";
            }
            Remove_logic(this, i);
            ++deleted[pass];
        }
        Report_file << "\n";
    }
    // Both totals appear if either is nonzero, so one line may report 0.
    if (deleted[0] || deleted[1]) {
        Report_file << "Deleted " << deleted[0] << " User " << Summary_noun(deleted[0]);
        Report_file << "Deleted " << deleted[1] << " Synthesized " << Summary_noun(deleted[1]);
    }
}
