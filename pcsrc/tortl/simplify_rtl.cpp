/*
 * Builds a graph of which signal's logic reads which other signal, then uses it either to
 * substitute virtual equations into their readers or to delete logic that nothing reads. The
 * constructor takes a snapshot of the synthesizer's equations and instances, with each edge
 * running from reader to signal read. Sets of node numbers hold the pending work; remove_node
 * updates them while the edges of the node it takes out still exist. For a candidate, attempt
 * weighs the cost and calls expand or make_soft. New covers go straight into the owning To_RTL, so
 * each step there builds a fresh Simplify_RTL.
 */
#include "pcsrc/tortl/simplify_rtl.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>

#include "design/arch.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/digraph.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/rtl_opt_tables.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

namespace {

const char* const Dashes58 = "----------------------------------------------------------";

int Array_count(const Object_array* a) { return a ? static_cast<int>(a->count()) : 0; }

// A negative value is treated like one that is too large, so an unrepresentable cost compares as
// the highest, not as cheap.
int Saturate(int64_t v) { return v < 0 || v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// What the terms of a reader's sum add for the literal w: c for every term
// holding it positively, b for every other term holding it negatively.
int64_t Reader_share(const Sum_of_cubes* u, int w, int64_t c, int64_t b) {
    int64_t sum = 0;
    for (int i = 0; i < u->cube_count(); ++i) {
        const Cubic_term* t = u->cube(i);
        if (!t) continue;
        // A term is counted once, and the positive literal wins. With c = 3 and b = 2, a sum
        // holding w positively in two terms and negatively in one adds 3 + 3 + 2 = 8.
        if (t->positive.contains(w))
            sum += c;
        else if (t->negative.contains(w))
            sum += b;
    }
    return sum;
}

// A null sum gives 0, so callers can pass the result of As_sum or a don't-care cover without
// testing it first.
int Holds_negative(const Sum_of_cubes* f, int w) {
    for (int i = 0; f && i < f->cube_count(); ++i)
        if (const Cubic_term* t = f->cube(i))
            if (t->negative.contains(w)) return 1;
    return 0;
}

// The cost limit: t * 3 * 10^(2t/10 + 1); only for thresholds up to 10,
// where it is used (above, the product no longer fits).
int Cost_limit(int t) {
    int64_t limit = static_cast<int64_t>(t) * 3;
    // The division 2t/10 is on integers, so the limit rises in jumps: t = 4 gives 12 * 10 = 120, t
    // = 5 gives 15 * 100 = 1500 and t = 10 gives 30 * 1000 = 30000.
    for (int e = 2 * t / 10 + 1; e > 0; --e) limit *= 10;
    return Saturate(limit);
}

// The substitution of s for w, rebuilt or minimized without don't-cares.
Sum_of_cubes* Substituted(const Sum_of_cubes* f, int w, const Sum_of_cubes* s, Sum_of_cubes** cache, int minimize) {
    Sum_of_cubes* r = f->substitute(w, s, cache);
    // The rebuild also runs when minimize returns 0, so the sum is not left as substitute made it.
    if (!minimize || !r->minimize(nullptr, nullptr, 0)) r->rebuild();
    return r;
}

}  // namespace

// ---- the graph ----

Simplify_RTL::Simplify_RTL(To_RTL* owner, Arch* rtl_arch, Process_statement* rtl_process, Symbol_map* signal_map,
                           Vsymbol* soft_attribute, Vsymbol* synthesis_off_attribute, Object_array* equations,
                           Object_array* primitive_instances, Object_array* assignments, int mode)
    : owner(owner),
      rtl_arch(rtl_arch),
      rtl_process(rtl_process),
      signal_map(signal_map),
      soft_attribute(soft_attribute),
      synthesis_off_attribute(synthesis_off_attribute),
      equations(equations),
      primitive_instances(primitive_instances),
      assignments(assignments),
      mode(mode) {
    symbols = signal_map ? signal_map->table : nullptr;
    if (symbols) {
        Vsymbol* p = symbols->lookup("polarity");
        if (p && p->kind == Kind_attribute) polarity_attribute = p;
    }
    Set inputs;
    Find_design_ports(owner, &ports, &inputs);
    int covers = Array_count(equations);
    int top = owner->signal_count();
    // node_map is indexed by signal and holds 0 for "no node"; info is indexed by node number.
    // make_node writes node_map without growing it, so a signal has to exist before the graph is
    // built.
    node_map.assign(static_cast<size_t>(top), 0);
    info.assign(static_cast<size_t>(top) + 1, Node_info());
    graph = new Digraph(covers, 2 * covers);
    for (int i = 0; i < top; ++i) {
        // A signal with neither an equation nor an instance gets a node only when some reader
        // names it.
        if (!cover(i) && !owner->primitive_instance(i)) continue;
        int n = make_node(i);
        // The instance takes precedence: where a signal has both, the support of its equation adds
        // no edges.
        if (owner->primitive_instance(i))
            instance_edges(n, i);
        else
            cover_edges(n, i);
    }
}

// The complements built by attempt and expand stay in info even after their nodes have left the
// graph, and are released here.
Simplify_RTL::~Simplify_RTL() {
    for (Node_info& n : info) Release_node(n.complement);
    delete graph;
}

// Asks the owner on each call, so a cover that expand has just replaced is seen by the next cost
// or support computation.
Expr_node* Simplify_RTL::cover(int signal) const { return owner->equation(signal); }

Sum_of_cubes* Simplify_RTL::dont_care_cover(int signal) const { return owner->dont_care_set(signal); }

int Simplify_RTL::node_of(int signal) const {
    return signal >= 0 && signal < static_cast<int>(node_map.size()) ? node_map[static_cast<size_t>(signal)] : 0;
}

// Returns the existing node or makes one, so readers may name signals in any order. A new node
// starts out as unread and, if virtual, as a candidate; the edges added later take it out of those
// sets again.
int Simplify_RTL::make_node(int signal) {
    int n = node_of(signal);
    if (n) return n;
    n = graph->new_node();
    node_map[static_cast<size_t>(signal)] = n;
    // Growing info can move its entries, so no Node_info reference may be held across a call of
    // make_node.
    if (static_cast<size_t>(n) >= info.size()) info.resize(static_cast<size_t>(n) + 1);
    Node_info& ni = info[static_cast<size_t>(n)];
    ni = Node_info();
    ni.signal = signal;
    ni.variable = signal_map ? signal_map->variable_at(signal) : nullptr;
    Variable_symbol* v = ni.variable;
    Expr_node* c = cover(signal);
    // Only a signal with an equation and a variable can be virtual, which is why make_soft and
    // expand use the variable without a null test. The soft attribute and the synthesis-off flag
    // keep a signal as a node of its own.
    if (c && v && !(v->flags & Var_synthesis_off) && !v->attribute_value("soft") &&
        !(Opt_xor_mode == 2 && Two_sums(c, nullptr, nullptr)))
        ni.is_virtual = 1;
    if (ni.is_virtual) {
        remaining.add(n);
        candidates.add(n);
    }
    // Every port of the design keeps its logic, with a pin number or without.
    if (ports.contains(signal))
        ni.bound_port = 1;
    else
        unread.add(n);
    return n;
}

void Simplify_RTL::cover_edges(int n, int signal) {
    Set support;
    Expr_node* c = cover(signal);
    Sum_of_cubes *left, *right;
    if (Sum_of_cubes* s = As_sum(c))
        s->add_support(&support);
    else if (Two_sums(c, &left, &right)) {
        left->add_support(&support);
        right->add_support(&support);
    }
    // In mode 0 the don't-care covers add no edges, so a signal that only they mention still
    // counts as unread and can be deleted.
    if (mode == 1)
        if (Sum_of_cubes* d = dont_care_cover(signal)) d->add_support(&support);
    for (int s = support.next_member(-1); s >= 0; s = support.next_member(s)) {
        int m = make_node(s);
        graph->add_edge(n, m);
        unread.remove(m);
        // Set for equations only. A virtual signal read by instances alone keeps 0 here, and
        // candidate_passes then leaves it unexpanded.
        info[static_cast<size_t>(m)].read_by_equation = 1;
        // A node waits until the virtual signals it reads are settled. In a chain where A reads B
        // and B reads C, all virtual, only C starts as a candidate; settling C frees B, and
        // settling B frees A.
        if (info[static_cast<size_t>(m)].is_virtual) candidates.remove(n);
    }
}

void Simplify_RTL::instance_edges(int n, int signal) {
    Port_map* p = owner->primitive_instance(signal);
    For_each_port_signal(signal_map, p, [&](int, Variable_symbol* formal, Variable_symbol*, int index) {
        if (index < 0) return;
        int mode_token = formal->mode_token();
        // A formal that is not purely an output is read by the instance, so the edge runs from the
        // instance's node to the actual. An inout formal passes both tests and gets an edge in
        // each direction.
        if (mode_token != Mode_out) {
            int m = make_node(index);
            unread.remove(m);
            graph->add_edge(n, m);
        }
        if (mode_token != Mode_in) {
            int m = make_node(index);
            graph->add_edge(m, n);
            unread.remove(n);
        }
    });
}

// ---- node removal and deletion ----

int Simplify_RTL::reads_virtual(int n) const {
    int count = 0;
    for (int e = graph->first_out[n]; e; e = graph->next_out[e])
        if (info[graph->target[e]].is_virtual) ++count;
    return count;
}

// Called while the node being settled still counts as virtual, so a count of 1 means that it was
// the last one u waited for.
void Simplify_RTL::reexamine_candidate(int u) {
    if (info[static_cast<size_t>(u)].is_virtual && reads_virtual(u) <= 1) candidates.add(u);
}

// The edge from the reader being removed is still in the graph here, so an in-degree of 1 means
// that no other reader is left.
void Simplify_RTL::reexamine_unread(int m) {
    if (!info[static_cast<size_t>(m)].bound_port && graph->in_degree(m) <= 1) unread.add(m);
}

// The neighbours must be examined before delete_node, because both loops walk the edges of n and
// the two tests count them.
void Simplify_RTL::remove_node(int n) {
    for (int e = graph->first_in[n]; e; e = graph->next_in[e]) reexamine_candidate(graph->source[e]);
    for (int e = graph->first_out[n]; e; e = graph->next_out[e]) reexamine_unread(graph->target[e]);
    graph->delete_node(n);
    unread.remove(n);
    candidates.remove(n);
    remaining.remove(n);
    cycle.remove(n);
}

void Simplify_RTL::print_equation(int signal) {
    if (Statement* s = owner->assignment(signal)) s->print_vhdl(Report_file);
}

void Simplify_RTL::delete_logic(int n, int notes) {
    int s = info[static_cast<size_t>(n)].signal;
    if (notes && Opt_yv > 0) {
        if (Statement* p = owner->primitive_instance(s)) {
            Report_file << "Note:  Deleted unused component:\n";
            if (Opt_yv > 1) p->print_vhdl(Report_file);
        }
        if (owner->assignment(s)) {
            Report_file << "Note:  Deleted unused equation:\n";
            if (Opt_yv > 1) print_equation(s);
        }
        Report_file.flush();
    }
    owner->remove_signal_logic(s);
    // Without this the final minimization in substitution_run would look up a signal whose logic
    // is gone.
    changed.remove(s);
    remove_node(n);
}

// ---- cost and attempts ----

// Whether expanding v substitutes its complement somewhere: a reader's
// cover, a reader's don't-care cover or a don't-care of the list holds it
// as a negative literal.
int Simplify_RTL::needs_complement(int v) {
    int w = info[static_cast<size_t>(v)].signal;
    gslist_iterator<Dont_care> dcs(*owner->dont_care_list);
    while (Dont_care* d = dcs.next()) {
        if (!d->uses_variable(w)) continue;
        bool negative = Holds_negative(static_cast<Sum_of_cubes*>(d->expression()), w);
        d->unpacked_done();
        if (negative) return 1;
    }
    for (int e = graph->first_in[v]; e; e = graph->next_in[e]) {
        int u = info[graph->source[e]].signal;
        Sum_of_cubes *left, *right;
        Expr_node* ucover = cover(u);
        if (Holds_negative(As_sum(ucover), w) || Holds_negative(dont_care_cover(u), w)) return 1;
        if (Two_sums(ucover, &left, &right) && (Holds_negative(left, w) || Holds_negative(right, w))) return 1;
    }
    return 0;
}

// Estimates how many terms the readers gain: the cubes of v for each positive use and the cubes of
// its complement for each negative one. A cached complement gives the exact count in place of the
// estimate, which is why attempt calls this again after building one.
int Simplify_RTL::expansion_cost(int v) {
    const Node_info& ni = info[static_cast<size_t>(v)];
    int w = ni.signal;
    Expr_node* c_expr = cover(w);
    int64_t c = 0, b = 0;
    Sum_of_cubes *left, *right;
    if (Sum_of_cubes* s = As_sum(c_expr)) {
        // Constants and covers of a single literal cost nothing, however many readers they have.
        if (s->is_zero() || s->is_one()) return 0;
        if (s->cube_count() == 1 && s->cube(0) && s->cube(0)->literal_count() == 1) return 0;
        c = s->cube_count();
        b = ni.complement ? ni.complement->cube_count() : s->estimate_inverse_size();
    } else if (Two_sums(c_expr, &left, &right)) {
        c = static_cast<int64_t>(left->cube_count()) * right->cube_count();
        b = static_cast<int64_t>(left->estimate_inverse_size()) * right->estimate_inverse_size();
    } else {
        return 0;
    }
    int64_t sum = 0;
    int readers = 0;
    for (int e = graph->first_in[v]; e; e = graph->next_in[e]) {
        ++readers;
        Expr_node* u = cover(info[graph->source[e]].signal);
        if (Sum_of_cubes* us = As_sum(u)) {
            sum += Reader_share(us, w, c, b);
        } else if (Two_sums(u, &left, &right)) {
            // Multiplying out a pair of sums repeats each side's growth for every cube of the
            // other. A left share of 3 against a right side of 4 cubes, with no share on the
            // right, adds 3 * 4 = 12.
            sum +=
                Reader_share(left, w, c, b) * right->cube_count() + Reader_share(right, w, c, b) * left->cube_count();
        }
        if (sum > INT_MAX) sum = INT_MAX;
    }
    // Small sums escape the factor: two readers adding 3 each cost 6, while two adding 6 each cost
    // 12 * 2 = 24. The clamp in the loop keeps this product within 64 bits.
    if (readers > 1 && sum > 10) sum *= readers;
    return Saturate(sum);
}

// Repeats until a round settles nothing. The pass number is the caller's, so the numbering in the
// report runs on over several calls.
int Simplify_RTL::candidate_passes(int& pass) {
    int any = 0;
    for (int progress = 1; progress;) {
        progress = 0;
        if (Opt_yv > 0) Report_file << "\nSubstituting virtuals - pass " << pass++ << ":\n\n";
        // Settling a node can add readers to the set during the walk. Those with a higher number
        // are still reached in this round, lower ones in the next, which the progress flag
        // guarantees.
        for (int n = candidates.next_member(-1); n >= 0; n = candidates.next_member(n)) {
            const Node_info& ni = info[static_cast<size_t>(n)];
            if (ni.is_virtual && ni.read_by_equation && attempt(n)) {
                progress = any = 1;
            } else {
                candidates.remove(n);
                remaining.remove(n);
            }
        }
    }
    return any;
}

// Returns 1 when v was settled, either expanded or made soft, and 0 when it stays as it is. A
// threshold above 10 switches the limits off.
int Simplify_RTL::attempt(int v) {
    Node_info& ni = info[static_cast<size_t>(v)];
    Expr_node* c_expr = cover(ni.signal);
    Sum_of_cubes* c_sum = As_sum(c_expr);
    Sum_of_cubes *left = nullptr, *right = nullptr;
    if (!c_sum && !Two_sums(c_expr, &left, &right)) return 0;
    int cost = expansion_cost(v);
    int t = Opt_v_value;
    int limit = t <= 10 ? Cost_limit(t) : INT_MAX;
    int size_limit = 22 * t + 36;
    int complement = c_sum ? c_sum->estimate_inverse_size() : 0;
    // A pair of sums is measured by the squares of its sides. At t = 2 the size limit is 80, so
    // sides of 6 and 7 cubes give 36 + 49 = 85 and the node is made soft.
    int size = c_sum ? c_sum->cube_count()
                     : left->cube_count() * left->cube_count() + right->cube_count() * right->cube_count();
    if (t <= 10 && (cost > limit || complement > limit || size > size_limit))
        return make_soft(v, cost, limit, complement, size, size_limit);
    // A pair of sums within the limits is left alone, since expand substitutes a single sum only.
    if (!c_sum) return 0;
    // The estimate of the complement can lie far below the truth (the
    // complement of an OR of XORs is exponential in their number): the
    // complement that the expansion substitutes is built under the limit the
    // estimate was held to, and the node stays, made soft, as soon as a part
    // of it passes that limit, as it would with the true size known. Built,
    // the complement counts in the cost as a cached one does. Nor is a
    // complement larger than the minimizer takes substituted: its readers
    // would keep it unminimized (the node that a sum's builder made for such
    // a complement stays one).
    if (t <= 10 && !ni.complement && needs_complement(v)) {
        int reached = 0;
        // The note names the cost limit where the complement is known to pass that too.
        int complement_limit = Sum_of_cubes::complement_lower_bound(c_sum, limit) > limit
                                   ? limit
                                   : std::min(limit, static_cast<int>(Sum_of_cubes::complement_cube_limit));
        // The result is stored in the node so that the second expansion_cost counts its real cubes
        // and expand substitutes it without building it again.
        ni.complement = Sum_of_cubes::bounded_complement(c_sum, complement_limit, &reached);
        if (!ni.complement) return make_soft(v, cost, complement_limit, reached, size, size_limit);
        cost = expansion_cost(v);
        if (cost > limit) return make_soft(v, cost, limit, complement, size, size_limit);
    }
    expand(v, cost);
    return 1;
}

// Keeps v as real logic: its equation stays with the owner and only its graph node goes, which
// frees its readers to become candidates.
int Simplify_RTL::make_soft(int v, int cost, int limit, int complement, int size, int size_limit) {
    Node_info& ni = info[static_cast<size_t>(v)];
    Variable_symbol* x = ni.variable;
    if (soft_attribute) x->set_attribute(soft_attribute, Attribute_one(soft_attribute), 0);
    // The polarity is fixed only when the complement is what passed the limit, and never over a
    // polarity the signal already has.
    if (complement > limit && polarity_attribute && !x->attribute_value("polarity")) {
        int keep = polarity_attribute->attribute_int("pl_keep");
        if (keep >= 0 && polarity_attribute->type)
            if (Expr_node* value = polarity_attribute->type->make_value(keep, nullptr, 1))
                x->set_attribute(polarity_attribute, value, 0);
    }
    Report_file << "Note:  Virtual signal " << x->name() << " with ( cost: " << cost << " or cost_inv: " << complement
                << ")  > " << limit << " or with size: " << size << " > " << size_limit
                << " has been made a (soft) node.\n";
    if (Opt_yv > 0) print_equation(ni.signal);
    Report_file.flush();
    remove_node(v);
    ++soft;
    return 1;
}

void Simplify_RTL::expand(int v, int cost) {
    Node_info& vi = info[static_cast<size_t>(v)];
    int w = vi.signal;
    Sum_of_cubes* c = As_sum(cover(w));
    const char* name = vi.variable->name();
    Show_progress("Expanding virtual '%s'", name ? name : "");
    // The complement is needed for negative literals only; computed at most
    // once for this node.
    Sum_of_cubes* cache = vi.complement;
    gslist_iterator<Dont_care> dcs(*owner->dont_care_list);
    while (Dont_care* d = dcs.next()) {
        // The don't-cares of the list are rewritten before the readers, because minimizing a
        // reader below may use the list, which should no longer mention w.
        if (!d->uses_variable(w)) continue;
        d->set_expr(Substituted(static_cast<Sum_of_cubes*>(d->expression()), w, c, &cache, 1));
    }
    Variable_symbol* literal = c->target_variable(0, nullptr);
    // An instance port is connected to a signal and cannot take a sum. If the cover offers no such
    // signal or is constant, the port goes on reading w, so the logic of v has to survive.
    int instance_refused = 0;
    for (int e = graph->first_in[v]; e; e = graph->next_in[e]) {
        const Node_info& ui = info[graph->source[e]];
        int u = ui.signal;
        int level;
        // The fl option overrides everything; otherwise the reader's own opt_level attribute wins
        // over the global level.
        if (Opt_fl_value > 0) {
            level = 2;
        } else {
            int a = ui.variable ? ui.variable->attribute_int("opt_level") : -1;
            level = a < 0 ? Opt_level : a;
        }
        changed.add(u);
        Sum_of_cubes* d = dont_care_cover(u);
        if (d) {
            Set support;
            d->add_support(&support);
            if (support.contains(w)) {
                // The reader's own don't-care cover is rewritten first, so that the minimization
                // below does not bring w back into the new cover.
                d = Substituted(d, w, c, &cache, 1);
                owner->set_dont_care_set(u, d);
            }
        }
        const char* uname = ui.variable ? ui.variable->name() : nullptr;
        Expr_node* ucover = cover(u);
        Sum_of_cubes *left, *right;
        if (Sum_of_cubes* us = As_sum(ucover)) {
            Sum_of_cubes* r = us->substitute(w, c, &cache);
            // Readers without a don't-care cover are only rebuilt here. They are in the changed
            // set, and substitution_run minimizes them once after all expansions.
            if (d && level > 1)
                Sum_of_cubes::minimize_equation(r, uname, d, owner->dont_care_list);
            else
                r->rebuild();
            Set_cover(owner, u, r);
        } else if (Two_sums(ucover, &left, &right)) {
            Sum_of_cubes* sides[2] = {left->substitute(w, c, &cache), right->substitute(w, c, &cache)};
            for (Sum_of_cubes* s : sides) {
                if (level <= 0) continue;
                if (d && level > 1)
                    Sum_of_cubes::minimize_equation(s, uname, d, owner->dont_care_list);
                else
                    s->rebuild();
            }
            Set_cover_sides(static_cast<Binary_expr*>(ucover), sides[0], sides[1]);
        }
        if (Port_map* p = owner->primitive_instance(u)) {
            For_each_port_signal(signal_map, p, [&](int k, Variable_symbol*, Variable_symbol*, int x) {
                if (x != w) return;
                if (literal && !c->is_zero() && !c->is_one())
                    p->set_port_actual(k, literal);
                else
                    instance_refused = 1;
            });
        }
    }
    // The substitutions may have built the complement; storing it back hands it to the destructor
    // for release.
    vi.complement = cache;
    if (Opt_yv > 0) {
        Report_file << "Note:  Virtual equation for '" << (name ? name : "") << "' has been expanded (cost = " << cost
                    << "):\n";
        if (Opt_yv > 1) print_equation(w);
        Report_file.flush();
    }
    // A port of the design or a signal still read by an instance keeps its logic and only leaves
    // the graph. Otherwise the equation goes, so it had to be printed above.
    if (vi.bound_port || instance_refused)
        remove_node(v);
    else
        delete_logic(v, 0);
    ++expanded;
}

// ---- runs ----

void Simplify_RTL::substitution_run() {
    Show_progress("Substituting virtual equations.");
    int pass = 1;
    candidate_passes(pass);
    // Virtual nodes still waiting after the passes may be reading each other in a ring, where none
    // can become a candidate first.
    if (!remaining.is_empty()) {
        graph->cycle_nodes(cycle);
        // Restarts from the lowest member each time, since the passes run inside the loop take
        // settled nodes out of the cycle set.
        for (int c = cycle.next_member(-1); c >= 0; c = cycle.next_member(-1)) {
            Node_info& ci = info[static_cast<size_t>(c)];
            if (!ci.is_virtual) {
                cycle.remove(c);
                continue;
            }
            if (Opt_yv > 1) {
                Report_file << "Note: Virtual signal "
                            << (ci.variable && ci.variable->name() ? ci.variable->name() : "")
                            << " Creating a cycle.\n";
                Report_file.flush();
            }
            remaining.remove(c);
            cycle.remove(c);
            // Readers are examined before c loses its virtual mark, because the test expects c to
            // be counted. If X and Y read each other, X becomes an ordinary node and Y, which now
            // reads no virtual signal, can be expanded into it.
            for (int e = graph->first_in[c]; e; e = graph->next_in[e]) reexamine_candidate(graph->source[e]);
            ci.is_virtual = 0;
            candidate_passes(pass);
        }
    }
    if (Opt_fl_value == 0 && Opt_level < 2) return;
    for (int s = changed.next_member(-1); s >= 0; s = changed.next_member(s)) {
        Sum_of_cubes* sum = As_sum(cover(s));
        if (!sum) continue;
        Variable_symbol* v = signal_map->variable_at(s);
        int level = v ? v->attribute_int("opt_level") : -1;
        if (Opt_fl_value != 0 || level < 0 || level > 1) {
            // A cover with a don't-care set was already minimized against it in expand, so only
            // the others are done here.
            if (!dont_care_cover(s)) Sum_of_cubes::minimize_equation(sum, v ? v->name() : nullptr, nullptr, nullptr);
        } else {
            sum->rebuild();
        }
    }
}

void Simplify_RTL::unused_node_passes(const char* label) {
    // Deleting a node can leave the signals it read without a reader, and remove_node adds those
    // to the set. In a chain the deletions follow one another; a signal with a lower number waits
    // for the next pass.
    for (int pass = 1, deleted = 1; deleted; ++pass) {
        deleted = 0;
        if (Opt_yv > 0) Report_file << "\n" << label << " - pass " << pass << ":\n\n";
        for (int n = unread.next_member(-1); n >= 0; n = unread.next_member(n)) {
            if (info[static_cast<size_t>(n)].bound_port) {
                unread.remove(n);
            } else {
                delete_logic(n, 1);
                deleted = 1;
            }
        }
    }
}

// ---- the synthesizer's steps ----

void To_RTL::simplify_circuit() {
    if (Opt_level == 0) return;
    Report_file << "\n" << Dashes58 << "\nCircuit simplification\n" << Dashes58 << "\n";
    Show_progress("Circuit simplification");
    // Mode 1 lets don't-care covers count as readers, since substitution rewrites them too.
    Simplify_RTL s(this, rtl_arch, rtl_process, signal_map, soft_attribute, synthesis_off_attribute, equations,
                   primitive_instances, assignments, 1);
    if (Opt_v_value > 0) {
        s.substitution_run();
        Report_file << "\n"
                    << Dashes58 << "\nCircuit simplification results:\n\n\tExpanded " << s.expanded
                    << " signals.\n\tTurned " << s.soft << " signals into soft nodes.\n";
        if (Opt_v_value > 10)
            Report_file << "\tMaximum expansion cost was set at infinity.\n";
        else
            Report_file << "\tMaximum expansion cost was set at " << Opt_v_value << ".\n";
    } else {
        Report_file << "Skipping virtual substitution\n";
    }
    Report_file << Dashes58 << "\n";
    Report_file.flush();
}

void To_RTL::run_simplify_passes(const char* label) {
    // Mode 0 builds the graph from equations and instances only, so don't-care covers do not keep
    // otherwise unread logic alive.
    Simplify_RTL s(this, rtl_arch, rtl_process, signal_map, soft_attribute, synthesis_off_attribute, equations,
                   primitive_instances, assignments, 0);
    s.unused_node_passes(label);
}
