// The network: signals, nets, gate entry and substitution, pads of ports,
// component instances and the simplification steps.
#include <strings.h>

#include <cstring>

#include "design/port_map.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/use_clauses.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "fpga/qdf.h"
#include "fpga/qdf_state.h"
#include "logic/sum_of_cubes.h"

// Builds and edits a netlist: component instances and synthesized cells become gates, and a
// connected pin is recorded both in its gate and in the net of its signal. Arrays indexed by
// signal give the net, pad gate, inverter and replacement. Signals found to be equal have their
// nets tied by an alias, so code works with the representative until merge_aliased_nets moves the
// connections to the end of the chain. A port reaches the inner gates through a pad cell, made on
// first use by input_source or make_output_pad.
Qdf_state Qdf_module;

// A message text goes into its object here and again into the calls that report it, so a call's
// arguments must fit the format of the shared macro.
Text_msg Qdf_E1320("E1320", QDF_E1320_TEXT);
Text_msg Qdf_W1320("W1320", QDF_W1320_TEXT);
Text_msg Qdf_E1321("E1321", QDF_E1321_TEXT);
Text_msg Qdf_E1322("E1322", QDF_E1322_TEXT);
Text_msg Qdf_E1323("E1323", QDF_E1323_TEXT);
Text_msg Qdf_E1325("E1325", QDF_E1325_TEXT);
Text_msg Qdf_E1326("E1326", QDF_E1326_TEXT);
Text_msg Qdf_E1327("E1327", QDF_E1327_TEXT);
Text_msg Qdf_E1328("E1328", QDF_E1328_TEXT);
Text_msg Qdf_E1331("E1331", QDF_E1331_TEXT);
Text_msg Qdf_E1333("E1333", QDF_E1333_TEXT);
Text_msg Qdf_E1334("E1334", QDF_E1334_TEXT);

// Assigning a fresh state also puts signal_counter back to its initial value, so the numbers in
// generated names start over.
void Reset_qdf_state() { Qdf_module = Qdf_state(); }

namespace {

// Gates of the substitution table; the network owns the gates.
class QDF_hashitem : public Hash_item {
public:
    explicit QDF_hashitem(QDF_gate* gate) : gate(gate) {}
    unsigned hash() const override { return gate->hash(); }
    // The cast is unchecked, so gate_hash must hold nothing but QDF_hashitem entries.
    int equals(const Hash_item* other) const override {
        return gate->equals(static_cast<const QDF_hashitem*>(other)->gate);
    }
    QDF_gate* gate;
};

bool Is_port(const Variable_symbol* s) { return s && s->kind == Kind_port; }

}  // namespace

std::string Qdf_with_name(const char* format, const char* name) {
    // The formats hold one "%s"; the name is put in as text, never as a format.
    std::string f(format);
    // The first mark alone is replaced: "%s_IN" with the name "clk" gives "clk_IN". A format
    // without a mark comes back unchanged.
    size_t at = f.find("%s");
    return at == std::string::npos ? f : f.substr(0, at) + name + f.substr(at + 2);
}

QDF::QDF(Symbol_map* variables, const std::vector<std::string>& clock_pins,
         const std::vector<std::string>& high_drive_pins, int express_wires, int second_library)
    : symbol_table(variables->table),
      variables(variables),
      clock_pins(clock_pins),
      high_drive_pins(high_drive_pins),
      clock_pin_count(int(clock_pins.size())),
      high_drive_pin_count(int(high_drive_pins.size())),
      express_wires(express_wires),
      gate_hash(517),
      second_library(second_library) {
    // new_signal needs symbol_table, which the initializer list has set by now. If the design has
    // a "vcc" of its own, this signal gets another name, so the supplies must be compared by
    // pointer and not by name.
    vcc = new_signal("vcc");
    gnd = new_signal("gnd");
    index_of(vcc);
    index_of(gnd);
}

QDF::~QDF() {
    // Gates and nets taken out of use are marked dead and stay in these arrays, so they are freed
    // here as well. Empty slots are null, which delete accepts.
    for (QDF_gate* g : gates) delete g;
    for (QDF_net* n : nets) delete n;
    for (QDF_hdpins* h : hd_pins) delete h;
}

// Declares a bit signal named after a template. A "%d" takes the running number, so "_QT%d" with
// the counter at 7 gives "_QT7", and the next call gives "_QT8".
Variable_symbol* QDF::new_signal(const char* name_template) {
    std::string name(name_template);
    size_t percent = name.find('%');
    if (percent != std::string::npos && percent + 1 < name.size() && name[percent + 1] == 'd')
        name = name.substr(0, percent) + std::to_string(Qdf_module.signal_counter++) + name.substr(percent + 2);
    // A generated signal never takes over a name the design has.
    if (name_taken(name)) {
        // The suffix is put on the base name each time: if "x" is taken, "xzyr1" is tried, then
        // "xzyr2", until a name is free.
        std::string base = name;
        for (int n = 1; name_taken(name); ++n) name = base + "zyr" + std::to_string(n);
    }
    Variable_symbol* s = symbol_table->declare_variable(Safe_strdup(name.c_str()), Kind_signal, symbol_table->bit_type,
                                                        nullptr, 0, 1, 0);
    // Remembered so that input_from_pad can tell a signal of the network from a design signal of
    // the same name.
    made_.insert(s);
    // A run is an unbroken stretch of generated signals at the end of the symbol table. run_names_
    // holds their names and before_run_ is the entry just ahead of them, which lets name_taken
    // skip the walk over the run.
    if (s && symbol_table->current == s) {
        if (!run_last_ || s->prev != run_last_) {
            // Something else was declared since: a new run begins here.
            run_names_.clear();
            before_run_ = s->prev;
        }
        run_last_ = s;
        run_names_.insert(name);
    }
    return s;
}

// While the table still ends in the current run, a name is looked for in the set of run names and
// then among the entries before the run. The full lookup there is made when may_be_visible_from
// cannot rule the name out.
bool QDF::name_taken(const std::string& name) {
    // Every walk of the table passed over all the signals made so far, which
    // made a netlist of n cells take n^2 steps.
    if (run_last_ && before_run_ && symbol_table->current == run_last_)
        return run_names_.count(name) ||
               (may_be_visible_from(name, before_run_) && symbol_table->lookup(name.c_str(), before_run_));
    // Outside a run, or with nothing before it, the whole table has to be searched.
    return symbol_table->lookup(name.c_str()) != nullptr;
}

// A filter in front of the costly lookup: false means that no entry from start backwards can
// supply the name, true means that the lookup must decide. It may say true too often, but a wrong
// false would let a generated signal take over a design name.
bool QDF::may_be_visible_from(const std::string& name, Sym_entry* start) {
    if (start != indexed_from_) {
        // A later start follows the one indexed: only the entries between are new.
        Sym_entry* e = start;
        while (e && e != indexed_from_) e = e->prev;
        // The indexed entry was not met on the way back from start, so the index describes another
        // stretch and is built again from nothing. The first call takes this path too.
        if (!e) {
            earlier_names_.clear();
            earlier_reaching_.clear();
            earlier_open_ = false;
        }
        // Plain names go into a set. Scopes and use clauses through which further names may be
        // reached are listed and asked one by one, and a Use_also makes the answer true for any
        // name.
        for (Sym_entry* n = start; n && n != e; n = n->prev) {
            Start_scope* scope = Cast_to<Start_scope>(n);
            if (Cast_to<Use_also>(n))
                earlier_open_ = true;
            else if (scope ? scope->continued || scope->second
                           : Cast_to<Use_sym_table>(n) || Cast_to<Use_all>(n) || Cast_to<Use_item>(n))
                earlier_reaching_.push_back(n);
            else if (Sym_named_entry* named = Cast_to<Sym_named_entry>(n))
                if (named->name()) earlier_names_.insert(named->name());
        }
        // Set after the walk, so that the next call indexes just the entries declared since this
        // one.
        indexed_from_ = start;
    }
    if (earlier_open_ || earlier_names_.count(name)) return true;
    int hash = static_cast<int>(Name_hash(name.c_str()));
    for (Sym_entry* r : earlier_reaching_) {
        Sym_entry* next = nullptr;
        if (r->match(name.c_str(), 0, next, nullptr, hash)) return true;
    }
    return false;
}

int QDF::index_of(Variable_symbol* signal) { return variables->get_index(signal); }

// Gives the array entry of a signal, growing the array with nulls as needed. The reference is good
// only until the same array grows again, so it must not be kept across calls that may index
// another signal.
template <class T>
T*& QDF::slot(std::vector<T*>& array, Variable_symbol* signal) {
    size_t i = size_t(index_of(signal));
    if (i >= array.size()) array.resize(i + 1, nullptr);
    return array[i];
}

// Null when the signal has no net yet. The array may still grow, so a loop over nets that calls
// this cannot hold iterators.
QDF_net* QDF::existing_net(Variable_symbol* signal) { return slot(nets, signal); }

// Makes the net on first request. net_count goes up here and comes down when a net is merged or
// removed.
QDF_net* QDF::net_of(Variable_symbol* signal) {
    QDF_net*& n = slot(nets, signal);
    if (!n) {
        n = new QDF_net(signal);
        ++net_count;
    }
    return n;
}

// Follows the aliases to the signal that stands for this one. A signal without a net stands for
// itself.
Variable_symbol* QDF::representative(Variable_symbol* signal) {
    QDF_net* n = existing_net(signal);
    return n ? n->representative()->signal : signal;
}

QDF_gate* QDF::pad_gate_of(Variable_symbol* signal) { return slot(pad_gate, signal); }
void QDF::set_pad_gate(Variable_symbol* signal, QDF_gate* gate) { slot(pad_gate, signal) = gate; }
QDF_gate* QDF::inverter_of(Variable_symbol* signal) { return slot(inverter, signal); }
void QDF::set_replacement(Variable_symbol* signal, Variable_symbol* r) {
    size_t i = size_t(index_of(signal));
    if (i >= replacement.size()) replacement.resize(i + 1, nullptr);
    replacement[i] = r;
}

QDF_gate* QDF::new_gate(Qdf_cell cell, const char* name) {
    return new QDF_gate(symbol_table, Qdf_cell_component(symbol_table, cell), name);
}

// Enters a gate and connects its pins. Returns 0 if an equal gate was there already: g is then
// deleted, and the caller must not touch it again. A nonzero no_substitution skips the table
// altogether, so such a gate is neither replaced nor offered as a match for later ones.
int QDF::add_gate(QDF_gate* g, int no_substitution) {
    if (Opt_fl_value != 0 && !no_substitution) {
        QDF_hashitem* item = new QDF_hashitem(g);
        QDF_hashitem* found = static_cast<QDF_hashitem*>(gate_hash.insert(item));
        if (found != item) {
            substitute_gate(g, found->gate);
            return 0;
        }
    }
    gates.push_back(g);
    // Pads are left out of primitive_count and take no "fixed_ff" placement.
    const bool pad = Is_pad_position(g->kind);
    for (int i = 0; i < g->pin_count(); ++i) {
        Variable_symbol* s = g->pin_at(i);
        if (!s) continue;
        Variable_symbol* f = g->formal(i);
        net_of(s)->connect(g, f->name());
        // Past this test there is an output pin of an unplaced gate that is not a pad, the one
        // case in which the signal's "fixed_ff" attribute may set the location.
        if (pad || !g->location.empty() || g->is_input(i) || Opt_fn) continue;
        char* value = nullptr;
        if (!s->attribute_value("fixed_ff", &value) || !value) continue;
        // The same kinds as Is_register in fpga/qdf_pads.cpp; the two lists must stay in step.
        const bool register_gate = g->kind == 1 || g->kind == 8 || g->kind == 36 || g->kind == 37 || g->kind == 38;
        if (register_gate && (strcasecmp(f->name(), "q") == 0 || strcasecmp(f->name(), "qz") == 0))
            g->location = value;
        else
            Warning(Qdf_W1320, QDF_W1320_TEXT, s->name(), value);
        Safe_free(value);
    }
    ++gate_count;
    if (!pad) ++primitive_count;
    return 1;
}

// Lets the entered gate e take over the outputs of g, which is not yet connected to any net.
// Inputs need no work, because g is dropped before its pins reach the nets.
void QDF::substitute_gate(QDF_gate* g, QDF_gate* e) {
    if (Report_file.is_open())
        Report_file << "Substituting equivalent gate '" << e->name << "' for '" << g->name << "'.\n";
    ++substitution_count;
    for (int i = 0; i < g->pin_count(); ++i) {
        Variable_symbol* s = g->pin_at(i);
        if (!s || !g->is_output(i)) continue;
        if (Variable_symbol* t = e->pin_at(i)) {
            // Both gates drive this output, so the signal of g becomes another name for that of e.
            alias(s, t);
        } else {
            // e has left this output open, so it starts to drive the signal of g itself.
            if (i >= e->pin_count()) e->pins.resize(size_t(i) + 1, nullptr);
            e->pins[size_t(i)] = s;
            net_of(s)->connect(e, e->formal(i)->name());
        }
    }
    delete g;
}

// Changes one pin and keeps gate and nets in agreement: the old net forgets the pin before the new
// one records it. A null s leaves the pin open.
void QDF::reconnect_pin(QDF_gate* g, int i, Variable_symbol* s) {
    if (g->pin_at(i) == s) return;
    const char* formal = g->formal(i)->name();
    if (Variable_symbol* old = g->pin_at(i))
        if (QDF_net* n = existing_net(old)) n->disconnect(g, formal);
    if (i >= g->pin_count()) g->pins.resize(size_t(i) + 1, nullptr);
    g->pins[size_t(i)] = s;
    if (s) net_of(s)->connect(g, formal);
}

// Ties the net of a to that of b and leaves the connections where they are; merge_aliased_nets
// moves them later. The test keeps a net from becoming its own alias.
Variable_symbol* QDF::alias(Variable_symbol* a, Variable_symbol* b) {
    if (a != b) net_of(a)->alias = net_of(b);
    return a;
}

// ---- ports and pads ----

int QDF::is_clock_pin(const char* pin) const {
    for (int i = 0; i < clock_pin_count; ++i)
        if (strcasecmp(clock_pins[size_t(i)].c_str(), pin) == 0) return 1;
    return 0;
}

int QDF::is_high_drive_pin(const char* pin) const {
    for (int i = 0; i < high_drive_pin_count; ++i)
        if (strcasecmp(high_drive_pins[size_t(i)].c_str(), pin) == 0) return 1;
    return 0;
}

namespace {
// Up to four names of letters and digits separated by single commas, as
// the pin list of a port gives them.
std::vector<std::string> Pin_names(const char* text) {
    // "A1,B2" gives two names. "A1, B2" gives just "A1", since the blank after the comma is no
    // name character and ends the list. A fifth name is not read.
    std::vector<std::string> names;
    const char* p = text;
    while (names.size() < 4) {
        const char* start = p;
        while (std::isalnum(static_cast<unsigned char>(*p))) ++p;
        if (p == start) break;
        names.emplace_back(start, p);
        if (*p != ',') break;
        ++p;
    }
    return names;
}
}  // namespace

// Finds the signal inner gates should read for v. In order: a replacement set by the pad
// generation, the signal itself if it is no port, the input value of an existing pad, and last a
// new input pad with its "_IN" signal.
Variable_symbol* QDF::input_source(Variable_symbol* v) {
    Variable_symbol* r = representative(v);
    size_t ri = size_t(index_of(r));
    if (ri < replacement.size() && replacement[ri]) return replacement[ri];
    if (!Is_port(r)) return r;
    if (QDF_gate* p = pad_gate_of(r)) {
        // A pad without an input value serves as output so far, so the value is taken from what
        // drives it.
        Variable_symbol* z = p->pin_at(Iz_pin_index(p->kind));
        return z ? z : input_from_pad(p, r);
    }
    Variable_symbol* x = new_signal(Qdf_with_name("%s_IN", r->name()).c_str());
    const char* numbers = r->pin_numbers();
    if (!numbers) {
        make_input_pad(r, x, nullptr);
        return x;
    }
    // Ports with pin numbers: a single ordinary pin becomes the pad's location. Several pins are
    // accepted if each is a clock or high-drive pin and at most one is a clock pin.
    std::vector<std::string> names = Pin_names(numbers);
    if (names.empty()) Fatal(Qdf_E1325, QDF_E1325_TEXT, numbers);
    int clocks = 0;
    bool all_special = true;
    for (const std::string& n : names) {
        if (is_clock_pin(n.c_str())) ++clocks;
        if (!is_clock_pin(n.c_str()) && !is_high_drive_pin(n.c_str())) all_special = false;
    }
    if (names.size() > 1 && !all_special) Fatal(Qdf_E1327, QDF_E1327_TEXT, numbers);
    if (clocks > 1) Fatal(Qdf_E1323, QDF_E1323_TEXT, numbers);
    if (all_special) {
        // The pad gets no location yet. The record in hd_pins lets make_high_drive_pin_pads
        // replace it by dedicated pads once the loads are known.
        QDF_gate* pad = make_input_pad(r, x, nullptr);
        hd_pins.push_back(new QDF_hdpins{r, x, pad, names});
    } else {
        make_input_pad(r, x, names[0].c_str());
    }
    return x;
}

// The pins are entered in the order ie, i1, i2, input value, port. With ie on gnd the cell does
// not drive the port, and Input_only later tests for this.
QDF_gate* QDF::make_input_pad(Variable_symbol* r, Variable_symbol* x, const char* location) {
    QDF_gate* g = new_gate(Cell_tgbicell, Qdf_with_name("%s_IOPAD", r->name()).c_str());
    for (Variable_symbol* s : {gnd, gnd, vcc, x, r}) g->add_pin(s);
    g->set_location(location);
    add_gate(g, 1);
    // Port and inner signal both lead to the pad, so either can be used to find it.
    set_pad_gate(r, g);
    set_pad_gate(x, g);
    return g;
}

// Reads back the value an output pad drives. make_output_pad puts it on pin 2, or inverted on pin
// 1 with pin 2 on gnd, and the second form needs an inverter here.
Variable_symbol* QDF::input_from_pad(QDF_gate* p, Variable_symbol* r) {
    if (Variable_symbol* s = p->pin_at(2))
        if (s != gnd) return s;
    Variable_symbol* y = p->pin_at(1);
    // With pin 2 on gnd and pin 1 open or on vcc there is no signal to read back.
    if (!y || y == vcc) Fatal(Qdf_E1326, QDF_E1326_TEXT, r->name());
    const std::string name = Qdf_with_name("%s_IN", r->name());
    // Only the input signal that the network made is taken again.
    Variable_symbol* existing = Cast_to<Variable_symbol>(symbol_table->lookup(name.c_str()));
    if (existing && was_made_here(existing)) return existing;
    Variable_symbol* in = new_signal(name.c_str());
    make_inverter(in, y, 0);
    return in;
}

// Drives port r from o, inverted if f is set. If r already has a pad because it was read first,
// that pad is converted, so the port does not get a second one.
void QDF::make_output_pad(Variable_symbol* r, Variable_symbol* o, int f) {
    if (QDF_gate* p = pad_gate_of(r)) {
        convert_pad_to_output(p, r, o, f);
        return;
    }
    QDF_gate* g = new_gate(Cell_tgbicell, Qdf_with_name("%s_IOPAD", r->name()).c_str());
    for (Variable_symbol* s : {vcc, f ? o : vcc, f ? gnd : o, static_cast<Variable_symbol*>(nullptr), r}) g->add_pin(s);
    g->set_location_from_port(r);
    add_gate(g, 1);
    set_pad_gate(r, g);
}

// Expects a pad as make_input_pad leaves it, with gnd on pin 1 and vcc on pin 2. Any other state
// means the port is driven already and is reported.
void QDF::convert_pad_to_output(QDF_gate* p, Variable_symbol* r, Variable_symbol* o, int f) {
    if (p->pin_at(1) != gnd || p->pin_at(2) != vcc) {
        Error_at(0, 0, Qdf_E1331, QDF_E1331_TEXT, r->name());
        return;
    }
    reconnect_pin(p, 0, vcc);
    // Readers of the port use x. The pad stops driving x, which is then fed straight from o:
    // through an inverter if f is set, otherwise as an alias.
    Variable_symbol* x = p->pin_at(3);
    if (x) {
        if (QDF_net* n = existing_net(x)) n->disconnect(p, p->formal(3)->name());
        p->pins[3] = nullptr;
    }
    if (f) {
        reconnect_pin(p, 1, o);
        reconnect_pin(p, 2, gnd);
        if (x) make_inverter(x, o, 0);
    } else {
        reconnect_pin(p, 1, vcc);
        reconnect_pin(p, 2, o);
        if (x) alias(x, o);
    }
}

// A signal takes one wire however many pads drive it: once its pad gate is an input or clock pad,
// the wire has been counted. Callers must therefore count before they call set_pad_gate.
void QDF::count_express_wire(Variable_symbol* s) {
    QDF_gate* p = pad_gate_of(s);
    if (!p || (p->kind != Position_input_pad && p->kind != Position_clock_pad)) ++express_wires_used;
}

// A pad cell of the pad generation: entered, and the pad cell of its
// signals; its input values take express wires, the clock network none.
void QDF::enter_pad(QDF_gate* g, const char* location, Variable_symbol* pad, Variable_symbol* ic, Variable_symbol* iz,
                    Variable_symbol* ini) {
    g->set_location(location);
    add_gate(g, 1);
    set_pad_gate(pad, g);
    if (ic) set_pad_gate(ic, g);
    for (Variable_symbol* s : {iz, ini})
        if (s) {
            count_express_wire(s);
            set_pad_gate(s, g);
        }
}

QDF_gate* QDF::make_inpad(Variable_symbol* pad, Variable_symbol* iz, Variable_symbol* ini, const char* location,
                          const char* gate_name) {
    QDF_gate* g = new_gate(Cell_tgincell, gate_name ? gate_name : Qdf_with_name("%s_INPAD", pad->name()).c_str());
    for (Variable_symbol* s : {pad, ini, iz}) g->add_pin(s);
    enter_pad(g, location, pad, nullptr, iz, ini);
    ++inpad_count;
    return g;
}

QDF_gate* QDF::make_ckpad(Variable_symbol* pad, Variable_symbol* ic, Variable_symbol* iz, Variable_symbol* ini,
                          const char* location) {
    QDF_gate* g = new_gate(Cell_tgckcell, Qdf_with_name("%s_CKPAD", pad->name()).c_str());
    for (Variable_symbol* s : {pad, ini, iz, ic}) g->add_pin(s);
    enter_pad(g, location, pad, ic, iz, ini);
    ++ckpad_count;
    return g;
}

// The pins follow the cell's order of data, set, reset, clock, output, which differs from the
// order of the parameters.
QDF_gate* QDF::make_dsrff(Variable_symbol* data, Variable_symbol* clock, Variable_symbol* reset, Variable_symbol* set,
                          Variable_symbol* output) {
    QDF_gate* g = new_gate(Cell_dsrff, output->name());
    for (Variable_symbol* s : {data, set, reset, clock, output}) g->add_pin(s);
    add_gate(g, 1);
    ++synthesized_count;
    return g;
}

// ---- component instances ----

void QDF::instantiate(Port_map* m, int a) {
    QDF_gate* g = new QDF_gate(symbol_table, m->component, m->label ? m->label : nullptr);
    int dont_touch = Synth_atts::name_index("dont_touch");
    // The attribute counts when its bit is set in the mask and its value is not zero.
    if (dont_touch >= 0 && (m->atts.present & (1u << dont_touch)) && m->atts.values && m->atts.values[dont_touch])
        g->pack = 1;
    // Kept aside because add_gate may delete g, and the kind is still needed afterwards.
    const int k = g->kind;
    for (int i = 0; i < m->port_count(); ++i) {
        Variable_symbol* formal = nullptr;
        Expr_node* actual = nullptr;
        m->get_port_assoc(i, &formal, &actual);
        Variable_symbol* s = actual ? actual->target_variable(0, nullptr) : nullptr;
        const int mode = formal ? formal->mode_token() : Mode_in;
        if (!s || s == symbol_table->open_symbol) {
            // An open input is tied to gnd, while an open pin of another mode stays unconnected.
            g->add_pin(mode == Mode_in ? gnd : nullptr);
            continue;
        }
        if (!Is_pad_position(k) && a == 0 && formal &&
            (strcasecmp(formal->name(), "q") == 0 || strcasecmp(formal->name(), "qz") == 0) &&
            strcasecmp(s->name(), g->name.c_str()) != 0)
            g->set_name(s->name());
        if (Is_port(s)) {
            // The pad pin is joined to the port itself. Other pins must not touch a port directly:
            // outputs go through an "_OUT" signal and its pad, inputs through input_source.
            if (i == Pad_pin_index(k)) {
                g->set_name(a ? (std::string(s->name()) + "_HD" + std::to_string(a)).c_str()
                              : Qdf_with_name(Pad_name_format(k), s->name()).c_str());
            } else if (mode == Mode_out) {
                // The members of a pad group (or wired fragments) drive one
                // signal together: where that signal is a port, they share
                // its output signal and pad. A second pad for each member
                // would meet the first one's output pad (E1331) and stop a
                // sound design.
                Variable_symbol*& shared = group_output_[s];
                if (a != 0 && shared) {
                    g->add_pin(shared);
                    continue;
                }
                Variable_symbol* out = new_signal(Qdf_with_name("%s_OUT", s->name()).c_str());
                out->copy_attributes(s, 0);
                g->add_pin(out);
                make_output_pad(s, out, 0);
                if (a != 0) shared = out;
                continue;
            } else if (mode == Mode_in) {
                g->add_pin(input_source(s));
                continue;
            }
        }
        g->add_pin(s);
    }
    // Pads, "dont_touch" gates and group members must stay separate gates even when they are equal
    // to others.
    add_gate(g, Is_pad_position(k) || g->pack || a != 0);
    if (!Is_pad_position(k)) return;
    if (k == Position_input_pad) ++inpad_count;
    if (k == Position_clock_pad) ++ckpad_count;
    Variable_symbol* p = g->pin_at(Pad_pin_index(k));
    if (!p) return;
    if (!Is_port(p)) Error_at(0, 0, Qdf_E1334, QDF_E1334_TEXT, p->name());
    set_pad_gate(p, g);
    for (Variable_symbol* s : {g->pin_at(Iz_pin_index(k)), g->pin_at(Ini_pin_index(k))})
        if (s && s != gnd) {
            // Counted before the pad gate is set, since afterwards the signal would look as if its
            // wire had been counted.
            if (k != Position_bidirectional_pad) count_express_wire(s);
            set_pad_gate(s, g);
        }
    g->set_location_from_port(p);
}

// ---- and cells and inverters ----

QDF_gate* QDF::make_and(Variable_symbol* s1, int f1, Variable_symbol* s2, int f2, Variable_symbol* o, int no_entry) {
    QDF_gate* g = new_gate(Cell_and4i2, o->name());
    for (auto [s, f] : {std::pair{s1, f1}, std::pair{s2, f2}}) {
        Variable_symbol* r = representative(s);
        g->add_pin(f ? vcc : r);
        g->add_pin(f ? r : gnd);
    }
    g->add_pin(o);
    if (!no_entry) enter_synthesized(g);
    return g;
}

void QDF::enter_synthesized(QDF_gate* g) {
    add_gate(g, 1);
    ++synthesized_count;
}

void QDF::make_inverter(Variable_symbol* t, Variable_symbol* s, int single) {
    // The second input is a constant vcc, which leaves t as the inverse of s. The gate is not
    // entered yet, because it may still be replaced below.
    QDF_gate* g = make_and(s, 1, vcc, 0, t, 1);
    // With single set, a signal that has a pad gets one shared inverter: the new gate is deleted
    // and t becomes an alias of the first one's output. The pad generation relies on finding this
    // inverter.
    if (single && inverter_of(s) && pad_gate_of(s)) {
        substitute_gate(g, inverter_of(s));
        return;
    }
    enter_synthesized(g);
    if (single) slot(inverter, s) = g;
}

// ---- simplification ----

void QDF::merge_aliased_nets() {
    for (QDF_net* n : nets) {
        if (!n || !n->alias) continue;
        // A chain that comes back (to n, or to a net it passed) ends at the
        // net before the repeat, which loses its alias.
        std::unordered_set<QDF_net*> seen{n};
        QDF_net* target = n->alias;
        while (target->alias && !seen.count(target->alias)) {
            seen.insert(target);
            target = target->alias;
        }
        // On a chain with an end this changes nothing. For n to a and back to n, the walk stops at
        // a, which loses its alias and becomes the target.
        target->alias = nullptr;
        for (const QDF_connection& c : n->connections) target->connections.push_back(c);
        n->connections.clear();
        --net_count;
    }
}

// Drops nets that no live gate reads and that have fewer than two live pins, such as an unused
// output. Supplies and ports stay, and so does a "q" output of a gate marked pack.
void QDF::remove_unneeded_nets() {
    for (QDF_net* n : nets) {
        if (!n || !n->alive || n->alias) continue;
        if (n->signal == vcc || n->signal == gnd || Is_port(n->signal)) continue;
        int counted = 0;
        bool keep = false;
        for (const QDF_connection& c : n->connections) {
            if (!c.gate->alive) continue;
            ++counted;
            Variable_symbol* f = c.gate->formal_named(c.pin.c_str());
            // Any pin whose mode is not out counts as a reader.
            if ((f && f->mode_token() != Mode_out) || (c.gate->pack && (c.pin[0] == 'q' || c.pin[0] == 'Q')))
                keep = true;
        }
        if (keep || counted >= 2) continue;
        if (Opt_yv > 0 && Report_file.is_open()) Report_file << "Removing un-needed node " << n->signal->name() << "\n";
        n->alive = 0;
        --net_count;
    }
}

// Tells whether the equation is small enough, with tighter limits when Opt_yg is set. A product of
// four plain literals passes with the limit of 7 and fails with 3.
int QDF_net::is_small() const {
    if (!equation) return 0;
    const int limit = Opt_yg != 0 ? 3 : 7;
    const bool area = Opt_yg != 0;
    const int terms = equation->cube_count();
    if (terms == 1) {
        const Cubic_term* t = equation->cube(0);
        return t->positive.count() <= limit && t->negative.count() <= limit;
    }
    Set* support = equation->support();
    const int v = support ? support->count() : 0;
    delete support;
    // Up to three signals pass with any number of terms, or with at most two when area counts. The
    // exclusive or of three signals has four terms, so it passes in the first case alone.
    if (v <= 3 && (!area || terms <= 2)) return 1;
    int n = 0, p = 0;
    for (int i = 0; i < terms; ++i) {
        const Cubic_term* t = equation->cube(i);
        // What remains must be a sum of single literals. Without the area option up to 6 plain and
        // 7 inverted ones are allowed, with it 3 of each.
        if (t->literal_count() > 1) return 0;
        if (t->negative.count() == 1) ++n;
        if (t->positive.count() == 1) ++p;
        if (p > (area ? limit : 6) || n > limit) return 0;
    }
    return 1;
}
