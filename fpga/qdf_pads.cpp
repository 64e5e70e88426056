// Load statistics of the nets, the resource report, and the pads of heavily
// loaded inputs: dedicated clock pads and high-drive input pads, within the
// device's clock pads, input pads and express wires.
#include <strings.h>

#include <cstring>
#include <string>

#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "fpga/qdf_state.h"

// Counts what loads each net and moves heavily loaded port inputs from ordinary pads to clock pads
// and high-drive input pads. generate_pads_and_buffers runs the stage: it builds a QDF_netstat per
// net of interest, links a pad's net with the output net of its inverter, then serves ports placed
// on special pins, ports that ask for pads, and heavily loaded ports. These steps draw on the same
// counters of clock pads, input pads and express wires, so their order decides who gets them.
// Gates and nets that are replaced are marked dead, not deleted.
#define W1340_TEXT "Port '%s' asks for a clock pad, but its pad is not input-only."
#define W1341_TEXT "Port '%s' got no clock pad: all %d clock pads are used."
#define W1342_TEXT "Port '%s' keeps its input pad."
#define W1343_TEXT "Port '%s' asks for high-drive pads, but its pad is not input-only."
#define W1344_TEXT "Port '%s' got no high-drive pad: no pads are left."
#define W1345_TEXT "Port '%s' got no high-drive pad: no express wire is left."
#define W1346_TEXT "Port '%s' asked for %d high-drive pads and got %d."
#define W1347_TEXT "More than one high-drive pad was made for a port; its loads are split between them."
#define W1350_TEXT "The clock pad of port '%s' carries no input for the %d high-drive pads asked for."
#define W1351_TEXT "Pad generation: unused message."
#define W1352_TEXT "Pad generation: unused message."
#define W1354_TEXT "No clock pad could be made for '%s' on clock pin '%s'."
#define E1355_TEXT "Port '%s' placed on pins '%s' has no load statistic."
#define E1356_TEXT "Port '%s' is placed on more than three pins without exactly one usable clock pin."
#define W1357_TEXT "Net '%s' has loads and no driver."
#define W1367_TEXT "Only one high-drive pad per port is possible on this device."
#define W1368_TEXT "A port placed on several pins gets one pad on this device."

// The macros go into these objects and again into the calls, so a change of a format must be
// matched by the arguments at the place of the call.
Text_msg Qdf_W1340("W1340", W1340_TEXT);
Text_msg Qdf_W1341("W1341", W1341_TEXT);
Text_msg Qdf_W1342("W1342", W1342_TEXT);
Text_msg Qdf_W1343("W1343", W1343_TEXT);
Text_msg Qdf_W1344("W1344", W1344_TEXT);
Text_msg Qdf_W1345("W1345", W1345_TEXT);
Text_msg Qdf_W1346("W1346", W1346_TEXT);
Text_msg Qdf_W1347("W1347", W1347_TEXT);
Text_msg Qdf_W1350("W1350", W1350_TEXT);
Text_msg Qdf_W1351("W1351", W1351_TEXT);
Text_msg Qdf_W1352("W1352", W1352_TEXT);
// Buffer trees: a net whose loads to move are one gate's pins, too many for
// its max_load (fpga/qdf_buffers.cpp).
Text_msg Qdf_W1353("W1353", QDF_W1353_TEXT);
Text_msg Qdf_W1354("W1354", W1354_TEXT);
Text_msg Qdf_E1355("E1355", E1355_TEXT);
Text_msg Qdf_E1356("E1356", E1356_TEXT);
Text_msg Qdf_W1357("W1357", W1357_TEXT);
Text_msg Qdf_W1358("W1358", QDF_W1358_TEXT);
Text_msg Qdf_W1359("W1359", QDF_W1359_TEXT);
Text_msg Qdf_W1367("W1367", W1367_TEXT);
Text_msg Qdf_W1368("W1368", W1368_TEXT);

namespace {

// The latch primitive dsrlch.
constexpr int Latch_position = 26;

// add_gate in fpga/qdf_network.cpp tests for the same kinds when it places registers.
bool Is_register(int kind) { return kind == 1 || kind == 8 || kind == 36 || kind == 37 || kind == 38; }

// Pin names are compared without regard to case.
bool Pin_is(const std::string& pin, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (strcasecmp(pin.c_str(), n) == 0) return true;
    return false;
}

// Port "clk" and number 2 give "clk_HD2", the form that instantiate uses for group members.
std::string Hd_name(const char* port, int n) { return std::string(port) + "_HD" + std::to_string(n); }

const std::string Dashes(58, '-');

std::string D2(int n) { return Qdf_two_digits(n); }

}  // namespace

// Pads to two places so that report columns line up: 7 becomes " 7", 12 stays as it is, and longer
// numbers widen the column.
std::string Qdf_two_digits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? " " + s : s;
}

// ---- statistics ----

QDF_netstat::QDF_netstat(QDF_net* net) : net(net), max_load(short(Opt_ym)) {}

// Null unless update found a bidirectional pad as driver, so callers check source first.
Variable_symbol* QDF_netstat::port() const { return source ? source->signal : nullptr; }

// Keeps one entry per gate with the number of its pins on the net. The data flag is that of the
// pin added last.
void QDF_netstat::add_load(QDF_gate* gate, int data) {
    for (QDF_gatecount& e : loads)
        if (e.gate == gate) {
            ++e.count;
            e.data = short(data);
            return;
        }
    loads.push_back(QDF_gatecount{gate, short(gate ? 1 : 0), short(data)});
}

void QDF_netstat::add_counts(int& clock, int& set_reset, int& other) const {
    // Visits this statistic and then its linked one, once each. The sums are added to the caller's
    // values, which must start at zero.
    for (const QDF_netstat* s = this; s; s = s == this ? linked : nullptr) {
        clock += s->clock_loads;
        set_reset += s->set_reset_loads;
        other += s->other_loads;
    }
}

// Counts the loads of the net afresh and finds its driver. A net that doesn't fit, for example one
// with two drivers, ends with its three counts at zero. A nonzero flag allows a net without a
// driver.
void QDF_netstat::update(QDF* qdf, int flag) {
    // An aliased or dead net keeps the figures of the last update.
    if (!net || net->alias || !net->alive) return;
    driver = nullptr;
    data_load = 0;
    clock_loads = set_reset_loads = other_loads = 0;
    loads.clear();
    // Clears the counts but leaves driver and loads as they stand at that moment.
    auto fail = [this] { clock_loads = set_reset_loads = other_loads = 0; };
    auto drive = [this](QDF_gate* g) {
        if (driver) return false;
        driver = g;
        return true;
    };
    for (const QDF_connection& c : net->connections) {
        QDF_gate* g = c.gate;
        if (!g->alive) continue;
        const std::string& pin = c.pin;
        const int k = g->kind;
        if (Is_pad_position(k)) {
            Variable_symbol* ip = g->pin_at(Pad_pin_index(k));
            QDF_net* ip_net = ip ? qdf->existing_net(ip) : nullptr;
            Variable_symbol* terminal = ip_net ? ip_net->representative()->signal : ip;
            // This is the net of the port itself, outside the pad, and has no loads to share out.
            if (!terminal || terminal == net->signal) return fail();
            if (k != Position_bidirectional_pad) {
                if (driver || !g->location.empty()) return fail();
                driver = g;
            } else if (Pin_is(pin, {"ie", "i1", "i2"})) {
                // A bidirectional pad reads the net through these pins, so it is a load like any
                // other.
                add_load(g, 0);
                ++other_loads;
            } else {
                if (!drive(g)) return fail();
                // The net carries a port's input value. source is the net of that port, and the
                // passes below pass over statistics without one.
                source = qdf->net_of(terminal)->representative();
            }
            continue;
        }
        if (k == 39) return fail();
        if (Is_register(k)) {
            if (Pin_is(pin, {"q", "qz"})) {
                if (!drive(g)) return fail();
                continue;
            }
            // Clock, data and set/reset pins are counted apart, because a clock pad can serve
            // clock and set/reset pins without an express wire but needs one for the rest.
            if (Pin_is(pin, {"clk", "qc"})) {
                add_load(g, 0);
                ++clock_loads;
                continue;
            }
            if (Pin_is(pin, {"d", "qd"})) {
                add_load(g, 1);
                ++other_loads;
                data_load = 1;
                continue;
            }
            if (Pin_is(pin, {"r", "s", "qr", "qs"})) {
                add_load(g, 0);
                ++set_reset_loads;
                continue;
            }
        }
        // The network's own combinational cells have no position when the
        // design's "atomic_rtl" type lists none for them; the latch a
        // design instantiates drives its q as a register does.
        if ((Is_register(k) || k == Position_none || k < 0 || k == Latch_position) && Pin_is(pin, {"q"})) {
            if (!drive(g)) return fail();
            continue;
        }
        // Output pins of the logic cells. Any pin not recognized by now is counted as an ordinary
        // load.
        if (Pin_is(pin, {"oz", "az", "fz", "nz"})) {
            if (!drive(g)) return fail();
            continue;
        }
        add_load(g, 0);
        ++other_loads;
    }
    if (!driver && flag == 0) {
        if (total() > 0) Warning(Qdf_W1357, W1357_TEXT, net->signal->name());
        return fail();
    }
    if (source && source->signal->attributes) {
        Variable_symbol* p = source->signal;
        int v = p->attribute_int("max_load");
        // A max_load of 0 is accepted from the port but not from the net. The net is read second,
        // so its values win over those of the port.
        if (v >= 0) max_load = short(v);
        if ((v = p->attribute_int("pad_gen")) >= 0) pad_gen = v;
        if ((v = p->attribute_int("buffer_gen")) >= 0) buffer_gen = v;
    }
    if (net->signal->attributes) {
        int v = net->signal->attribute_int("max_load");
        if (v > 0) max_load = short(v);
        if ((v = net->signal->attribute_int("buffer_gen")) >= 0) buffer_gen = v;
    }
}

// ---- editing the network ----

void QDF::kill_gate(QDF_gate* g) {
    if (!g || !g->alive) return;
    g->alive = 0;
    --gate_count;
}

void QDF::kill_net(QDF_net* n) {
    if (!n || !n->alive) return;
    n->alive = 0;
    --net_count;
}

// Searches by the representative net, as statistics are made for nets without an alias. Null if
// the net was not listed.
QDF_netstat* QDF::stat_of(Variable_symbol* signal) {
    QDF_net* n = existing_net(signal);
    if (!n) return nullptr;
    n = n->representative();
    for (auto& s : net_stats)
        if (s->net == n) return s.get();
    return nullptr;
}

// Moves pins from one net to another, limited to the gate only if that is given, and leaving out
// except. The gate's pin and the net's list change together. The two nets must differ, because the
// list of from is replaced by what was kept. Returns the number of pins moved.
int QDF::move_connections(QDF_net* from, QDF_net* to, QDF_gate* only, QDF_gate* except) {
    int moved = 0;
    std::vector<QDF_connection> kept;
    for (const QDF_connection& c : from->connections) {
        if ((only && c.gate != only) || c.gate == except) {
            kept.push_back(c);
            continue;
        }
        to->connect(c.gate, c.pin.c_str());
        c.gate->set_pin(c.pin.c_str(), to->signal);
        ++moved;
    }
    from->connections = kept;
    return moved;
}

// Moves the loads that are neither clock nor set/reset pins. The driver and the new pad stay too,
// since they feed the net and do not load it.
int QDF::move_data_loads(QDF_netstat* stat, QDF_net* to, QDF_gate* new_pad) {
    int moved = 0;
    std::vector<QDF_connection> kept;
    for (const QDF_connection& c : stat->net->connections) {
        QDF_gate* g = c.gate;
        if (g == new_pad || g == stat->driver ||
            (Is_register(g->kind) && Pin_is(c.pin, {"clk", "qc", "r", "s", "qr", "qs"}))) {
            kept.push_back(c);
            continue;
        }
        to->connect(g, c.pin.c_str());
        g->set_pin(c.pin.c_str(), to->signal);
        ++moved;
    }
    stat->net->connections = kept;
    return moved;
}

// ---- clock and high-drive pads ----

namespace {
// The pins on a net besides the pad's own that belong to live gates: the
// inverter a clock pad replaces is dead but keeps its connections.
int Live_loads(const QDF_net* net, const QDF_gate* pad) {
    int n = 0;
    for (const QDF_connection& c : net->connections)
        if (c.gate != pad && c.gate->alive) ++n;
    return n;
}
}  // namespace

// Replaces the pad of S by a clock pad. Clock and set/reset pins stay on the net of S, which the
// clock output drives. Other loads go to the outputs iz and ini, the second being inverted and
// able to stand in for the inverter of L. Returns null, with nothing changed, if an express wire
// is needed and none is left.
QDF_gate* QDF::make_clock_pad(QDF_netstat* S, int express_allowed, const char* pin) {
    const int cs = S->clock_loads + S->set_reset_loads;
    // The inverter of L reads the net of S, so it is one of these loads.
    const int o = S->other_loads;
    QDF_netstat* L = S->linked;
    const int d = L ? L->total() : 0;
    if (o + d != 0 && express_wires_used >= express_wires) return nullptr;
    // Use both outputs, at the price of two express wires. With a max_load of 8, 12 direct and 10
    // inverted loads qualify if two wires are free.
    const bool e =
        d > 0 && express_allowed && d > S->max_load && S->max_load < o && express_wires - express_wires_used >= 2;
    // Use the inverted output alone when the inverted loads are at least as many. With 3 direct
    // loads, one being the inverter, and 5 inverted ones, ini drives the 5 and feeds the inverter,
    // whose output drives the remaining 2.
    const bool via = !e && d > 0 && d >= o;
    Variable_symbol* port = S->port();
    Variable_symbol* iz = e || (!via && o > 0) ? new_signal(Qdf_with_name("%s_IZ", port->name()).c_str()) : nullptr;
    Variable_symbol* ini = e || via ? new_signal(Qdf_with_name("%s_INI", port->name()).c_str()) : nullptr;
    // Without clock or set/reset loads the clock output is left open.
    QDF_gate* pad = make_ckpad(port, cs > 0 ? S->net->signal : nullptr, iz, ini, pin);
    QDF_net* ini_net = ini ? net_of(ini) : nullptr;
    if (e || via) {
        // The loads of the inverter move to ini. If the inverter may stay in use, its output pin
        // stays on its net.
        move_connections(L->net, ini_net, nullptr, via ? L->driver : nullptr);
        // Either iz takes over the direct loads, or the inverter was the sole one. In both cases
        // nothing needs the inverter any longer.
        if (e || o == 1) {
            kill_net(L->net);
            kill_gate(L->driver);
            L->done = 1;
        }
        // Recorded so that a later input_source on the old signal returns the one that now carries
        // its value.
        set_replacement(L->net->signal, ini);
    }
    if (iz) set_replacement(S->net->signal, iz);
    // The inverter stays but changes its role: it now reads ini and so gives the uninverted value
    // for the direct loads. Its input has to move first, or the next call would take it to its own
    // output net.
    if (via && !L->done) {
        move_connections(S->net, ini_net, L->driver, nullptr);
        move_data_loads(S, L->net, pad);
        L->update(this, 0);
        set_replacement(S->net->signal, L->net->signal);
    } else if (iz) {
        move_data_loads(S, net_of(iz), pad);
    }
    // The ordinary pad is retired after the new one has taken over the port.
    kill_gate(S->driver);
    S->driver = pad;
    if (cs == 0) kill_net(S->net);
    if (Report_file.is_open()) {
        Report_file << "Created CLKPAD for signal '" << port->name() << "'\n"
                    << "    Above signal drives " << D2(S->clock_loads) << " Clocks, " << D2(S->set_reset_loads)
                    << " Set/Resets."
                    << " Total = " << D2(cs) << "\n";
        if (iz || ini) {
            Report_file << "    And ";
            if (iz) Report_file << " " << D2(Live_loads(net_of(iz), pad)) << " other inputs (active high)";
            if (iz && ini) Report_file << ",";
            if (ini) Report_file << " " << D2(Live_loads(ini_net, pad)) << " other inputs (active low)";
            Report_file << ".\n";
        }
        if (iz && ini)
            Report_file << "    Above signal consumed 2 express wires\n";
        else if (iz || ini)
            Report_file << "    Above signal consumed 1 express wire\n";
    }
    return pad;
}

namespace {

// S carries fewer loads than the inverter's output net of its linked L: the
// two nets change loads, so the pads drive the larger group directly (their
// ini output on S's net) and the inverter the smaller one.
void Exchange_loads(QDF* q, QDF_netstat* S, QDF_netstat* L) {
    // The loads of S wait on a temporary net, so that the two groups do not mix while they change
    // places.
    Variable_symbol* temp = q->new_signal("_QT%d");
    QDF_net* t = q->net_of(temp);
    // The inverter's input stays on S. The old pad moves along and is counted, so k is 1 when S
    // had no load besides the inverter.
    const int k = q->move_connections(S->net, t, nullptr, L->driver);
    q->move_connections(L->net, S->net, nullptr, L->driver);
    if (k <= 1) {
        q->kill_net(L->net);
        q->kill_gate(L->driver);
        L->done = 1;
    } else {
        // The inverter now reads the inverted value on S, so its output L carries the plain one
        // for the former loads of S. The old pad is left behind on the temporary net.
        q->move_connections(t, L->net, nullptr, S->driver);
        L->update(q, 0);
        q->set_replacement(S->net->signal, L->net->signal);
    }
    q->set_replacement(L->net->signal, S->net->signal);
    q->kill_net(t);
}

}  // namespace

// Gives the port one to four pads in parallel that share an input signal. pad_gen 4, 5 and 6 ask
// for 2, 3 and 4 pads, other values for one.
void QDF::make_hd_pads(QDF_netstat* S, int pad_gen) {
    const int wanted = pad_gen == 4 ? 2 : pad_gen == 5 ? 3 : pad_gen == 6 ? 4 : 1;
    Variable_symbol* port = S->port();
    QDF_gate* ck = nullptr;
    // A clock pad serves as the first pad if one is free and either four are wanted, the input
    // pads are used up, or clock and set/reset loads exceed max_load.
    if (ckpad_count < clock_pin_count &&
        (wanted == 4 || inpad_count >= high_drive_pin_count || S->max_load < S->clock_loads + S->set_reset_loads)) {
        // Two outputs are allowed only for a single pad. With more pads, the others join the one
        // output that is in use.
        ck = make_clock_pad(S, pad_gen == 3 && express_wires_used < express_wires, nullptr);
        if (ck && wanted == 1) return;
    }
    Variable_symbol *iz = nullptr, *ini = nullptr;
    if (ck) {
        iz = ck->pin_at(Iz_pin_index(ck->kind));
        ini = ck->pin_at(Ini_pin_index(ck->kind));
        if (!iz && !ini) {
            Warning(Qdf_W1350, W1350_TEXT, port->name(), wanted);
            return;
        }
    } else if (S->linked && S->total() < S->linked->total()) {
        Exchange_loads(this, S, S->linked);
        ini = S->net->signal;
    } else {
        iz = S->net->signal;
    }
    // Counted before the pads are made. The flag 1 is needed because after Exchange_loads the net
    // has no driver.
    QDF_netstat counted(net_of(ini ? ini : iz)->representative());
    counted.update(this, 1);
    int made = ck ? 1 : 0;
    QDF_gate* last = nullptr;
    // At most three input pads are made here, so four are reached only together with a clock pad:
    // pad_gen 6 gives one clock pad and three input pads.
    for (int attempt = 1; attempt <= 3 && made < wanted; ++attempt) {
        if (express_wires_used >= express_wires) continue;
        last = make_inpad(port, iz, ini, nullptr, wanted >= 2 ? Hd_name(port->name(), attempt).c_str() : nullptr);
        ++made;
    }
    if (made > 0 && Report_file.is_open()) {
        Report_file << "Created HD" << made << "PAD" << (ini ? "i" : " ") << " for signal '" << port->name() << "'\n"
                    << "    Above signal drives " << D2(counted.clock_loads) << " Clocks, "
                    << D2(counted.set_reset_loads) << " Set/Resets, " << D2(counted.other_loads) << " other inputs."
                    << " Total = " << D2(counted.total()) << "\n";
    }
    if (made != wanted) Warning(Qdf_W1346, W1346_TEXT, port->name(), wanted, made);
    // The note about split loads appears once until the state is reset, not once per port.
    if (made >= 2 && !Qdf_module.many_hd_pads_noted) {
        Qdf_module.many_hd_pads_noted = 1;
        Note(Qdf_W1347, W1347_TEXT);
    }
    // With a clock pad, make_clock_pad has already retired the old pad.
    if (last && !ck) {
        kill_gate(S->driver);
        S->driver = last;
    }
}

// Replaces the provisional pads of ports that input_source recorded in hd_pins. A first loop
// checks the pin lists and sums up the wires to hold back; the second makes the pads at the given
// pins.
void QDF::make_high_drive_pin_pads() {
    auto pin_count = [this](const QDF_hdpins* h) {
        const int p = int(h->pins.size());
        return second_library && p > 1 ? 1 : p;
    };
    int reserve = 0;
    for (QDF_hdpins* h : hd_pins) {
        int p = int(h->pins.size());
        if (second_library && p > 1) {
            Warning(Qdf_W1368, W1368_TEXT);
            p = 1;
        }
        int m = 0;
        if (p > 1) {
            // A clock pin needs no express wire if the net has just clock and set/reset loads.
            QDF_netstat* s = stat_of(h->input);
            for (const std::string& pin : h->pins)
                if (is_clock_pin(pin.c_str()) && s && s->other_loads == 0) ++m;
        }
        // Four pins are accepted only with exactly one such clock pin.
        if (p > 3 && m != 1) Fatal(Qdf_E1356, E1356_TEXT, h->port->name());
        reserve += p - m;
    }
    int free_wires = express_wires - express_wires_used - reserve;
    for (QDF_hdpins* h : hd_pins) {
        const int p = pin_count(h);
        QDF_netstat* S = stat_of(h->input);
        if (!S) {
            std::string list;
            for (const std::string& pin : h->pins) list += (list.empty() ? "" : ",") + pin;
            Fatal(Qdf_E1355, E1355_TEXT, h->port->name(), list.c_str());
        }
        // Keeps the later passes from giving this port further pads. S is used without another
        // test, so the code counts on Fatal not returning.
        S->done = 1;
        QDF_netstat* L = S->linked;
        int c = -1;
        for (int i = 0; i < p && c < 0; ++i)
            if (is_clock_pin(h->pins[size_t(i)].c_str())) c = i;
        // Both outputs of the clock pad are considered only if the port has more pins and the
        // direct as well as the inverted loads exceed max_load.
        const int express =
            free_wires > 0 && p > 1 && c >= 0 && S->other_loads > S->max_load && L && L->total() > S->max_load;
        QDF_gate* ck = nullptr;
        if (c >= 0) {
            ck = S->source ? make_clock_pad(S, express, h->pins[size_t(c)].c_str()) : nullptr;
            if (!ck) {
                Warning(Qdf_W1354, W1354_TEXT, h->input->name(), h->pins[size_t(c)].c_str());
                continue;
            }
            ++free_wires;
            if (p == 1) continue;
        }
        Variable_symbol *iz = nullptr, *ini = nullptr;
        if (ck) {
            iz = ck->pin_at(Iz_pin_index(ck->kind));
            ini = ck->pin_at(Ini_pin_index(ck->kind));
        } else if (L && S->total() < L->total()) {
            Exchange_loads(this, S, L);
            ini = S->net->signal;
        } else {
            iz = S->net->signal;
        }
        // The pins left over get input pads at their own places, all driving the same signal. The
        // clock pin has its pad already.
        for (int i = 0; i < p; ++i)
            if (i != c)
                make_inpad(h->port, iz, ini, h->pins[size_t(i)].c_str(),
                           p >= 2 ? Hd_name(h->port->name(), i).c_str() : nullptr);
        // Without a clock pin nothing has retired the provisional pad yet.
        if (c < 0) kill_gate(h->pad);
    }
}

// ---- candidates and the passes ----

QDF_netstat* QDF::best_clock_pad_candidate() {
    QDF_netstat* best = nullptr;
    int bc = 0, bs = 0, bo = 0;
    for (auto& p : net_stats) {
        QDF_netstat* s = p.get();
        if (!s->selected || s->done || s->clock_loads + s->set_reset_loads == 0) continue;
        int c = 0, r = 0, o = 0;
        s->add_counts(c, r, o);
        if (!best || c > bc || (c == bc && (r > bs || (r == bs && o > bo)))) {
            best = s;
            bc = c, bs = r, bo = o;
        }
    }
    return best;
}

QDF_netstat* QDF::best_hd_pad_candidate() {
    QDF_netstat* best = nullptr;
    int most = 0;
    for (auto& p : net_stats) {
        QDF_netstat* s = p.get();
        if (!s->selected) continue;
        int load = s->total();
        // A port counts by its larger group, as that is the one the pads will drive directly.
        if (s->linked && s->linked->total() > load) load = s->linked->total();
        if (!best || load > most) {
            best = s;
            most = load;
        }
    }
    return best;
}

namespace {
// The pad of a port's input is input-only: its enable carries gnd.
bool Input_only(QDF* q, QDF_gate* pad) {
    Variable_symbol* ie = pad->pin_at(Ie_pin_index);
    return !ie || ie == q->gnd;
}
}  // namespace

void QDF::make_forced_clock_pads() {
    for (auto& p : net_stats) {
        QDF_netstat* s = p.get();
        s->selected = 0;
        // Takes ports with a pad_gen of 2 that are still on an ordinary pad. Ports with pin
        // numbers are left out, since their place is fixed.
        if (!s->source || s->done || s->pad_gen != 2 || s->port()->pin_numbers() || !s->driver ||
            s->driver->kind != Position_bidirectional_pad)
            continue;
        if (!Input_only(this, s->driver))
            Warning(Qdf_W1340, W1340_TEXT, s->port()->name());
        else
            s->selected = 1;
    }
    while (ckpad_count < clock_pin_count) {
        QDF_netstat* s = best_clock_pad_candidate();
        if (!s) break;
        // Cleared before the attempt, so that the loop ends even if no pad can be made. What is
        // still selected afterwards found no clock pad free.
        s->selected = 0;
        if (make_clock_pad(s, 1, nullptr)) s->done = 1;
    }
    for (auto& p : net_stats)
        if (p->selected) {
            Warning(Qdf_W1341, W1341_TEXT, p->port()->name(), clock_pin_count);
            Note(Qdf_W1342, W1342_TEXT, p->port()->name());
        }
}

void QDF::make_forced_hd_pads() {
    for (auto& p : net_stats) {
        QDF_netstat* s = p.get();
        s->selected = 0;
        if (!s->source || s->done || s->pad_gen < 3 || s->pad_gen > 6 || s->port()->pin_numbers() || !s->driver ||
            s->driver->kind != Position_bidirectional_pad)
            continue;
        if (!Input_only(this, s->driver)) {
            Warning(Qdf_W1343, W1343_TEXT, s->port()->name());
            continue;
        }
        // This library allows one high-drive pad per port, so a request for more is lowered to 3,
        // the value for a single pad.
        if (second_library && s->pad_gen != 3) {
            Warning(Qdf_W1367, W1367_TEXT);
            s->pad_gen = 3;
        }
        s->selected = 1;
    }
    // Clock and input pads form one pool here, because make_hd_pads may use either. With 4
    // high-drive and 2 clock pins, 1 clock pad and 3 input pads made, 2 are left.
    auto free_pads = [this] { return high_drive_pin_count + clock_pin_count - ckpad_count - inpad_count; };
    int r = free_pads();
    while (r > 0 && express_wires_used < express_wires) {
        QDF_netstat* s = best_hd_pad_candidate();
        if (!s) break;
        s->selected = 0;
        make_hd_pads(s, s->pad_gen);
        r = free_pads();
        s->done = 1;
    }
    for (auto& p : net_stats)
        if (p->selected && !p->done) {
            // The loop stopped for lack of pads or of wires; r tells which of the two to report.
            if (r <= 0)
                Warning(Qdf_W1344, W1344_TEXT, p->port()->name());
            else
                Warning(Qdf_W1345, W1345_TEXT, p->port()->name());
        }
}

// Serves ports with a pad_gen of 1 whose direct or inverted loads reach max_load. The pass for
// clocks runs first; the other then takes what is left, heaviest first.
void QDF::make_automatic_pads(int clock_pass) {
    const bool no_wire = express_wires_used >= express_wires;
    // Nothing can be gained when no clock pad is left and an input pad is barred for lack of a pad
    // or a wire.
    if (ckpad_count >= clock_pin_count && (inpad_count >= high_drive_pin_count || no_wire)) return;
    for (auto& p : net_stats) {
        QDF_netstat* s = p.get();
        s->selected = 0;
        if (!s->source || s->done || s->pad_gen != 1) continue;
        if (s->total() < s->max_load && !(s->linked && s->linked->total() >= s->max_load)) continue;
        if (!s->driver || s->driver->kind != Position_bidirectional_pad || !s->driver->location.empty()) continue;
        if (!Input_only(this, s->driver)) continue;
        s->selected = 1;
    }
    auto free_pads = [this] { return high_drive_pin_count + clock_pin_count - ckpad_count - inpad_count; };
    while (free_pads() > 0 && express_wires_used < express_wires) {
        QDF_netstat* s = clock_pass ? best_clock_pad_candidate() : best_hd_pad_candidate();
        if (!s) break;
        s->selected = 0;
        if (clock_pass) {
            // The candidate is dropped for this pass without being marked done, so the second pass
            // can still give it an input pad.
            if (ckpad_count >= clock_pin_count) continue;
            if (!make_clock_pad(s, 1, nullptr)) {
                if (express_wires_used >= express_wires) continue;
                make_hd_pads(s, 3);
            }
        } else {
            make_hd_pads(s, 3);
        }
        s->done = 1;
    }
}

// ---- the stage ----

void QDF::generate_pads_and_buffers() {
    if (!Opt_yp && !Opt_yb) return;
    auto lines = [](int wires, int clocks, int inputs) {
        if (!Report_file.is_open()) return;
        Report_file << "    Express Wires = " << wires << "\n"
                    << "    Clock PADS    = " << clocks << "\n"
                    << "    Input PADS    = " << inputs << "\n";
    };
    auto banner = [](const char* title) {
        if (Report_file.is_open()) Report_file << "\n" << Dashes << "\n" << title << Dashes << "\n";
    };
    if (Report_file.is_open()) Report_file << "\nMax resources.\n\n";
    lines(express_wires, clock_pin_count, high_drive_pin_count);
    if (Report_file.is_open()) Report_file << "\nCritical resources used by design before PAD generation.\n\n";
    lines(express_wires_used, ckpad_count, inpad_count);
    banner("Begin PAD Generation.\n");

    // Counted by index because update may look up signals that make the array of nets grow.
    for (size_t i = 0; i < nets.size(); ++i) {
        QDF_net* n = nets[i];
        if (!n || n->alias || n->signal == vcc || n->signal == gnd) continue;
        auto s = std::make_unique<QDF_netstat>(n);
        s->update(this, 0);
        // Keeps nets that have loads and come from a port, feed register data, or exceed their
        // max_load.
        if (s->total() > 0 && (s->source || s->data_load || s->total() > s->max_load))
            net_stats.push_back(std::move(s));
    }
    // The loop below appends statistics for inverter outputs. They need no link of their own, so
    // it stops at the old size.
    const size_t listed = net_stats.size();
    for (size_t i = 0; i < listed; ++i) {
        QDF_netstat* s = net_stats[i].get();
        if (!s->driver || s->driver->kind != Position_bidirectional_pad) continue;
        QDF_gate* inv = inverter_of(s->net->signal);
        if (!inv) continue;
        for (auto& o : net_stats)
            if (o->driver == inv) s->linked = o.get();
        // No listed statistic has the inverter as driver, for instance because its output net is
        // too lightly loaded. One is made here, so that the pads can weigh both groups.
        if (s->linked) continue;
        Variable_symbol* out = inv->pin("q");
        if (!out) continue;
        auto l = std::make_unique<QDF_netstat>(net_of(out)->representative());
        l->update(this, 0);
        // The link stays good while the list grows, since the list holds owning pointers and the
        // statistics themselves do not move.
        s->linked = l.get();
        net_stats.push_back(std::move(l));
    }

    // Runs even without Opt_yp, as these ports have pads without a location until their pins are
    // assigned here.
    make_high_drive_pin_pads();
    if (Opt_yp) {
        // Ports that ask for pads come before those chosen by load, so that an automatic choice
        // cannot use up what was requested.
        make_forced_clock_pads();
        make_forced_hd_pads();
        make_automatic_pads(1);
        make_automatic_pads(0);
    }
    if (Report_file.is_open()) Report_file << "\nInput/Clock PAD resources unused\n\n";
    lines(express_wires - express_wires_used, clock_pin_count - ckpad_count, high_drive_pin_count - inpad_count);
    banner("Begin Buffer Generation.\n");
    if (Opt_yb) generate_buffers();
}
