// Buffer generation: nets that carry more loads than their max_load are
// split by copying their driving logic, copying their driving register, or
// by trees of buffers, chosen per net by its buffer_gen value.
#include <memory>
#include <string>
#include <vector>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/sets/bitset.h"
#include "fpga/qdf.h"
#include "fpga/qdf_state.h"
#include "logic/sum_of_cubes.h"

namespace {

int Ceiling(int a, int b) { return (a + b - 1) / b; }

void Report_buffers(int max_load, int fanout, int made, int buffer_gen, const char* signal) {
    if (made == 0 || !Report_file.is_open()) return;
    Report_file << "[max_load = " << Qdf_two_digits(max_load) << ", fanout = " << Qdf_two_digits(fanout) << "] Created "
                << made << " buffers [" << Buffer_kind_name(buffer_gen) << "] for '" << signal << "'\n";
}

// The pad generation edits the network without renewing every statistic:
// one whose net or driver it removed describes nothing any more.
bool Describes_live_net(const QDF_netstat* s) {
    return s->net && s->net->alive && !s->net->alias && s->driver && s->driver->alive;
}

// Some entry other than the driver's own still has pins: a copy or buffer
// made now takes at least that entry, so every round moves a load.
bool Has_movable_load(const QDF_netstat* s, const QDF_gate* driver) {
    for (const QDF_gatecount& e : s->loads)
        if (e.count > 0 && e.gate != driver) return true;
    return false;
}

bool Is_data_entry(const QDF_gatecount& e) { return e.data || (e.gate && e.gate->kind == Position_bidirectional_pad); }

// The pin count of the one gate that holds every load to move (the
// driver's own pins and, when they stay, the data loads aside), or 0 when
// the loads to move are on several gates or none.
int Indivisible_load(const QDF_netstat* s, const QDF_gate* driver, bool data_stay) {
    const QDF_gatecount* only = nullptr;
    for (const QDF_gatecount& e : s->loads) {
        if (e.count <= 0 || e.gate == driver || (data_stay && Is_data_entry(e))) continue;
        if (only) return 0;
        only = &e;
    }
    return only ? only->count : 0;
}

std::string Numbered(const char* name, int n) { return std::string(name) + "_B" + std::to_string(n); }

// Moves load groups of S's net to the net `to`, whose load starts at
// `start`, while that load is below `fill`. The driver's own entry is
// emptied (its count added to own); once a group has moved, one larger
// than the room left under max_load M ends the filling. Answers the load
// moved.
int Fill(QDF* q, QDF_netstat* S, QDF_net* to, int start, int fill, int M, int* own = nullptr) {
    int load = start;
    while (load < fill) {
        QDF_gatecount* e = S->pick_load_group(M - load);
        if (!e) break;
        if (e->gate == S->driver) {
            if (own) *own += e->count;
            e->count = 0;
            continue;
        }
        if (load > start && e->count > M - load) break;
        q->move_connections(S->net, to, e->gate, nullptr);
        load += e->count;
        e->count = 0;
    }
    return load - start;
}

}  // namespace

const char* Buffer_kind_name(int buffer_gen) {
    switch (buffer_gen) {
        case 1:
        case 2:
            return "Normal   ";
        case 3:
            return "Split    ";
        case 4:
            return "Duplicate";
        case 5:
            return "Register ";
        default:
            return "*None*   ";
    }
}

// ---- load measures ----

int QDF_netstat::self_loads() const {
    int n = 0;
    for (const QDF_gatecount& e : loads)
        if (driver && e.gate == driver) n += e.count;
    return n;
}

int QDF_netstat::data_loads() const {
    if (driver && Is_pad_position(driver->kind)) return 0;
    int n = 0;
    for (const QDF_gatecount& e : loads)
        if (Is_data_entry(e)) n += e.count;
    return n;
}

int QDF_netstat::take_data_loads() {
    if (driver && Is_pad_position(driver->kind)) return 0;
    int n = 0;
    for (QDF_gatecount& e : loads)
        if (Is_data_entry(e)) {
            n += e.count;
            e.count = 0;
        }
    return n;
}

QDF_gatecount* QDF_netstat::pick_load_group(int limit) {
    QDF_gatecount *fitting = nullptr, *largest = nullptr;
    for (QDF_gatecount& e : loads) {
        if (e.count <= 0) continue;
        if (e.count <= limit && (!fitting || e.count > fitting->count)) fitting = &e;
        if (!largest || e.count > largest->count) largest = &e;
    }
    return fitting ? fitting : largest;
}

// ---- gathering the inputs of duplicated logic ----

namespace {
// One input of the logic to duplicate (its representative signal): 1 when
// it is the net itself (feedback); otherwise its statistic, from the list or
// new (listed when the net has a driver), is remembered once. vcc and gnd
// count for nothing.
int Gather_input(QDF* q, Variable_symbol* signal, QDF_net* net, std::vector<QDF_netstat*>& stats) {
    if (signal == q->vcc || signal == q->gnd) return 0;
    if (signal == net->signal) return 1;
    QDF_netstat* s = q->stat_of(signal);
    if (!s) {
        auto made = std::make_unique<QDF_netstat>(q->net_of(signal)->representative());
        made->update(q, 0);
        if (!made->driver) return 0;
        s = made.get();
        q->net_stats.push_back(std::move(made));
    } else {
        s->update(q, 0);
    }
    for (QDF_netstat* known : stats)
        if (known == s) return 0;
    stats.push_back(s);
    return 0;
}
}  // namespace

int QDF::collect_input_statistics(QDF_gate* gate, QDF_net* net, std::vector<QDF_netstat*>& stats) {
    int feedback = 0;
    for (int i = 0; i < gate->pin_count(); ++i)
        if (gate->pin_at(i) && gate->is_input(i))
            feedback += Gather_input(this, representative(gate->pin_at(i)), net, stats);
    return feedback;
}

int QDF::collect_support_statistics(const Sum_of_cubes* equation, QDF_net* net, std::vector<QDF_netstat*>& stats) {
    int feedback = 0;
    std::unique_ptr<Set> support(equation->support());
    for (int i = support ? support->next_member(-1) : -1; i >= 0; i = support->next_member(i))
        if (Variable_symbol* v = variables->variable_at(i))
            feedback += Gather_input(this, representative(input_source(v)), net, stats);
    return feedback;
}

// ---- the three remedies ----

void QDF::duplicate_logic() {
    for (size_t at = 0; at < net_stats.size(); ++at) {
        QDF_netstat* S = net_stats[at].get();
        const int total = S->total();
        int M = S->max_load;
        if (S->done || total <= M || S->buffer_gen == 0 || !Describes_live_net(S)) continue;
        QDF_gate* G = S->driver;
        if (Is_pad_position(G->kind) || G->kind == 1 || G->kind == 8 || G->kind == 36) continue;
        // A net without a driver, or max_load 0 from a port, has no loads to split.
        if (M < 1) continue;
        bool recorded_inverter = false;
        for (QDF_gate* i : inverter)
            if (i == G) recorded_inverter = true;
        Sum_of_cubes* equation = recorded_inverter ? nullptr : S->net->equation;
        const bool small =
            equation ? S->net->is_small() != 0
                     : !S->net->equation && (G->kind == Position_fragment_a || G->kind == Position_fragment_b);
        if (!(S->buffer_gen == 4 || (S->buffer_gen == 1 && (recorded_inverter || small)))) continue;

        const int groups = M == 1 ? total : Ceiling(total, M);
        int P = Ceiling(total, groups);
        std::vector<QDF_netstat*> inputs;
        const int F = equation ? collect_support_statistics(equation, S->net, inputs)
                               : collect_input_statistics(G, S->net, inputs);
        Variable_symbol* signal = S->net->signal;
        if (F >= M && M > 1) {
            if (S->buffer_gen == 1) continue;
            M = P = F + 1;
            Warning(Qdf_W1358, QDF_W1358_TEXT, signal->name(), int(S->max_load), F + 1);
        }
        // A copy starts with its own feedback loads: with F at P or more it
        // could take none, and the loop below would never end.
        int left = total;
        int made = 0;
        while (F < P && left > P && Has_movable_load(S, G)) {
            Variable_symbol* copy = new_signal(Numbered(signal->name(), made).c_str());
            if (equation) {
                Qdf_signal r = build_sum(equation, (std::string(copy->name()) + "_QT%d").c_str(), copy);
                if (r.inverted)
                    make_inverter(copy, r.signal, 0);
                else if (r.signal != copy)
                    make_and(r.signal, 0, vcc, 0, copy, 0);
            } else {
                QDF_gate* g = new QDF_gate(*G, copy->name());
                for (int i = 0; i < G->pin_count(); ++i) {
                    Variable_symbol* s = G->pin_at(i);
                    Variable_symbol* r = s ? representative(s) : nullptr;
                    g->add_pin(r == signal ? copy : G->is_input(i) ? r : nullptr);
                }
                g->pack = G->pack;
                // Entered as it is: a substitution by an equal gate would
                // drop the loads moved to the copy.
                add_gate(g, 1);
            }
            const int moved = Fill(this, S, net_of(copy), F, P, M);
            left -= moved;
            ++made;
            if (moved == 0) break;
        }
        S->done = 1;
        Report_buffers(M, total, made, 4, signal->name());
        for (QDF_netstat* s : inputs) s->update(this, 0);
    }
}

void QDF::duplicate_registers() {
    for (size_t at = 0; at < net_stats.size(); ++at) {
        QDF_netstat* S = net_stats[at].get();
        const int total = S->total();
        const int M = S->max_load;
        if (S->done || M >= total || S->buffer_gen != 5 || !Describes_live_net(S)) continue;
        QDF_gate* R = S->driver;
        if (R->kind != 1 && R->kind != 8 && R->kind != 36 && R->kind != 37) continue;
        Variable_symbol* signal = S->net->signal;
        if (M <= 1) {
            Warning(Qdf_W1359, QDF_W1359_TEXT, signal->name());
            continue;
        }
        int D = total - S->self_loads();
        const int groups = D > 0 ? Ceiling(D, M) : 1;
        const int P = D > 0 ? Ceiling(D, groups) : 0;
        auto or_gnd = [this](Variable_symbol* s) { return s ? representative(s) : gnd; };
        Variable_symbol* reset = or_gnd(R->reset_signal());
        Variable_symbol* set = or_gnd(R->set_signal());
        Variable_symbol* clock = or_gnd(R->clock_signal());
        Variable_symbol* data = R->data_signal() ? representative(R->data_signal()) : nullptr;
        if (data == signal) continue;
        int made = 0;
        if (!data && R->kind == 37) {
            data = new_signal(Numbered(signal->name(), 0).c_str());
            R->set_pin("oz", data);
            net_of(data)->connect(R, "oz");
            made = 1;
        } else if (!data) {
            data = gnd;
        }
        const int first = made;
        while (D > P && Has_movable_load(S, R)) {
            Variable_symbol* copy = new_signal(Numbered(data->name(), made).c_str());
            make_dsrff(data, clock, reset, set, copy);
            const int moved = Fill(this, S, net_of(copy), 0, P, M);
            D -= moved;
            ++made;
            if (moved == 0) break;
        }
        S->done = 1;
        Report_buffers(M, total, made - first, 5, signal->name());
    }
}

void QDF::make_buffer_trees() {
    for (size_t at = 0; at < net_stats.size(); ++at) {
        QDF_netstat* S = net_stats[at].get();
        const int kind = S->buffer_gen;
        if (S->done || kind < 1 || kind > 3 || S->total() <= S->max_load || !Describes_live_net(S)) continue;
        if (S->driver->kind == Position_input_pad || S->driver->kind == Position_clock_pad) continue;
        Variable_symbol* signal = S->net->signal;
        if (S->max_load <= 1) {
            Warning(Qdf_W1359, QDF_W1359_TEXT, signal->name());
            continue;
        }
        int number = 0;
        for (;;) {
            const int M = S->max_load;
            QDF_gate* driver = S->driver;
            const int data = S->data_loads();
            // The loads of one gate move together: where the loads to move
            // are one gate's pins and more than max_load, a buffer would
            // carry them all again, and its net would be buffered once more
            // for ever. Such a net keeps its loads, with a warning.
            if (const int pins = Indivisible_load(S, driver, data > 0 && data <= M / 2); pins > M) {
                Warning(Qdf_W1353, QDF_W1353_TEXT, signal->name(), pins, M);
                S->done = 1;
                break;
            }
            const int K = data <= M / 2 ? S->take_data_loads() : 0;
            int L = S->total() - K - S->self_loads();
            const int groups = L > M ? Ceiling(L, M) : 1;
            int B = L > 0 ? Ceiling(L, groups) : 0;
            if (kind == 3 || B > M) B = M;
            int own = 0;
            int made = 0;
            while (L > 0 && (kind != 3 || L + K + own > M) && Has_movable_load(S, driver)) {
                Variable_symbol* buffer = new_signal(Numbered(signal->name(), number++).c_str());
                make_and(signal, 0, vcc, 0, buffer, 0);
                ++made;
                QDF_net* to = net_of(buffer);
                const int moved = Fill(this, S, to, 0, B, M, &own);
                L -= moved;
                auto b = std::make_unique<QDF_netstat>(to);
                b->update(this, 0);
                if (b->total() > b->max_load) {
                    if (!buffer->attributes || buffer->attribute_int("buffer_gen") < 0) b->buffer_gen = kind;
                    net_stats.push_back(std::move(b));
                }
                if (moved == 0) break;
            }
            S->done = 1;
            Report_buffers(M, S->total(), made, kind, signal->name());
            if (made <= M) break;
            // The buffers overload the driver in turn: one more level on a
            // fresh count of the net.
            auto fresh = std::make_unique<QDF_netstat>(S->net);
            fresh->update(this, 0);
            for (auto& other : net_stats)
                if (other->linked == S) other->linked = fresh.get();
            S = fresh.get();
            net_stats[at] = std::move(fresh);
        }
    }
}

void QDF::generate_buffers() {
    duplicate_logic();
    duplicate_registers();
    make_buffer_trees();
}
