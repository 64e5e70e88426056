// The PLA writer of vhsyn: maps the node model onto the device (globals,
// unneeded nodes, template matching, input registers, a recount of the
// outputs really read) and writes the header directives and one PLA
// section per input qualifier.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/vstring.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/node_messages.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"
#include "pcsrc/synrun/run_lists.h"

namespace {

// One writer runs at a time; its state lives here for the run.
struct Writer_state {
    Pld* device = nullptr;
    std::ostream* out = nullptr;
    Domain* columns = nullptr;  // Domain 2
    bool removed = false;       // the removal pass removed a node
    bool notes = true;          // removed nodes are reported
    std::string line;           // node-list line being collected
    bool pin_numbers = true;
    // Nodes by reference, the first of the block's list for each (what
    // Block::find_node gives), built once the node list stands still.
    std::unordered_map<int32_t, Nodea*> by_ref;
    // Sections: the columns whose count the last one raised (cleared by the
    // next one in place of the whole Domain), the input position of each
    // column, and the first column that has a node (-2: not looked for yet).
    bool counts_clear = false;
    std::vector<int> raised;
    std::vector<int> position;
    int first_node_column = -2;
    void reset() { *this = Writer_state(); }
};
Writer_state W;

void Index_nodes() {
    W.by_ref.clear();
    gslist_iterator<Object> it(W.device->nodes);
    while (Object* o = it.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        W.by_ref.emplace(n->node_ref, n);
    }
}

Nodea* Node_of(int32_t ref) {
    auto at = W.by_ref.find(ref);
    return at == W.by_ref.end() ? nullptr : at->second;
}

std::vector<Nodea*> Node_snapshot() {
    std::vector<Nodea*> v;
    gslist_iterator<Object> it(W.device->nodes);
    while (Object* o = it.next()) v.push_back(static_cast<Nodea*>(o));
    return v;
}

std::vector<Cube*> Cubes_of(Nodea* n, int q) {
    std::vector<Cube*> v;
    if (!n->has_qualifier_list(q)) return v;
    gslist_iterator<Object> it(*n->cube_list(q));
    while (Object* o = it.next()) v.push_back(static_cast<Cube*>(o));
    return v;
}

// ---------------------------------------------------------------- removal

// Takes the nodes on the removed-node list out of the block, reports each
// once, and empties the list.
void Take_out_removed() {
    std::set<Nodea*> seen;
    while (Object* o = Pld_mapping.removed_nodes.remove_first()) {
        Nodea* n = static_cast<Nodea*>(o);
        if (!seen.insert(n).second) continue;
        W.device->nodes.remove(n);
        if (W.notes && Opt_yv > 0 && n->node_name && Report_file.is_open()) {
            Report_file << "Note:  Removed unneeded node '" << n->node_name << "'.\n";
            Report_file.flush();
        }
    }
}

void Removal_pass() {
    for (Nodea* n : Node_snapshot()) {
        if (W.device->keep_node(n) || n->has_counted_column() || n->is_driven_pin_cell()) continue;
        n->remove();
        Pld_mapping.removed_nodes.append(n);
        W.removed = true;
    }
}

// ---------------------------------------------------------------- sections

bool All_constant_zero(Nodea* n, int q) {
    for (Cube* c : Cubes_of(n, q))
        if (!c->is_constant_zero()) return false;
    return true;
}

// The outputs of the section of q that covers all nodes.
std::vector<Nodea*> All_node_outputs(int q) {
    std::vector<Nodea*> v;
    for (Nodea* n : Node_snapshot()) {
        if (!n->has_cubes(q) || n->pin == Pin_special) continue;
        if (Is_control_qualifier(q) && !Primitive_requires(n->prim_type, q) && All_constant_zero(n, q)) continue;
        v.push_back(n);
    }
    return v;
}

// Marks, from the nodes that drive pins, every output that is really read.
void Recount() {
    Domain* d = W.columns;
    d->clear_counts();
    Index_nodes();
    std::vector<std::pair<Nodea*, int>> work;  // (node, qualifier or 0 for all)
    std::set<Nodea*> followed;
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
        for (Nodea* n : All_node_outputs(q))
            if (n->pin != 0 && Primitive_has_output_cell(n->prim_type)) work.push_back({n, q});
    while (!work.empty()) {
        auto [n, only] = work.back();
        work.pop_back();
        for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
            if (only ? q != only : !n->has_cubes(q)) continue;
            for (Cube* c : Cubes_of(n, q)) {
                for (int i = c->next_column(-1, d->group_size); i >= 0; i = c->next_column(i, d->group_size)) {
                    if (c->is_contradictory(i)) break;
                    if (d->ref_cnt[i] != 0) continue;
                    d->ref_cnt[i] = 1;
                    Nodea* source = Node_of(d->node_ref[i]);
                    if (source && followed.insert(source).second) work.push_back({source, 0});
                }
            }
        }
    }
}

void Input_registers() {
    for (Nodea* n : Node_snapshot()) {
        if (n->prim_type != PT_DFF || !W.device->is_device_pin(n->pin) || n->has_cubes(Q_d)) continue;
        Make_input_register(W.device, n, PT_IDFF);
    }
}

void Final_removal() {
    for (Nodea* n : Node_snapshot())
        if (!n->has_counted_column() && !n->is_driven_pin_cell()) Pld_mapping.removed_nodes.append(n);
    Take_out_removed();
}

void Map_device(bool skip_mapping) {
    Pld* dev = W.device;
    dev->find_globals();
    if (!skip_mapping) {
        Removal_pass();
        Take_out_removed();
    }
    dev->flag_union = 0;
    for (Nodea* n : Node_snapshot()) dev->flag_union |= n->flags;
    if (!skip_mapping) {
        do {
            Pld_mapping.templates_changed = 0;
            dev->match_templates();
            do {
                Pld_mapping.removed_nodes.clear(0);
                W.removed = false;
                Removal_pass();
                Take_out_removed();
            } while (W.removed);
        } while (Pld_mapping.templates_changed);
    }
    Input_registers();
    dev->connect_globals();
    Recount();
    Final_removal();
    if (dev->nodes.is_empty()) std::cerr << "Warning: pla file empty!\n";
}

// ---------------------------------------------------------------- names

// The name of an input column: qi, pin and q take their qualifier as
// suffix; cmo is the bare name, except beside a pin output, where the bare
// name would read as the pin, so it is marked "cmb".
struct Column_name {
    std::string name;
    std::string suffix;
};

Column_name Input_name(int column) {
    Domain* d = W.columns;
    Nodea* n = Node_of(d->node_ref[column]);
    if (!n) Node_fatal("pnode");
    Column_name c{n->node_name ? n->node_name : "", ""};
    int att = d->att_ref[column];
    if (att == Q_cmo)
        c.suffix = n->allows_qualifier(Q_pin) ? "cmb" : "";
    else
        c.suffix = Qualifier_name(att);
    return c;
}

Column_name Output_name(Nodea* n, int q) { return {n->node_name ? n->node_name : "", Qualifier_name(q)}; }

// The ".ilb" and ".ob" lines: names wrapped before column 80.
void Write_name_line(const char* directive, const std::vector<Column_name>& names) {
    std::ostream& os = *W.out;
    os << directive;
    size_t running = 5;
    for (const Column_name& c : names) {
        size_t s = c.suffix.size();
        if (c.name.size() + running + s + 2 >= 80) {
            os << "\n";
            running = 0;
        }
        os << c.name;
        if (s) os << '.' << c.suffix;
        os << ' ';
        running += c.name.size() + (s ? s + 1 : 0) + 1;
    }
    os << "\n";
}

// ---------------------------------------------------------------- one section

// A section costs what its own terms hold: only the columns it raised are
// counted, positioned and cleared again, so that writing every section
// stays linear in the design.
void Raise(Domain* d, int column) {
    if (d->ref_cnt[column] == 0) W.raised.push_back(column);
    d->raise_count(column);
}

void Write_section(int q, Nodea* single) {
    std::vector<Nodea*> outputs = single ? std::vector<Nodea*>{single} : All_node_outputs(q);
    Domain* d = W.columns;
    if (!W.counts_clear) {
        d->clear_counts();
        W.position.assign(d->group_size, -1);
        W.counts_clear = true;
    }
    for (int i : W.raised) {
        d->ref_cnt[i] = 0;
        W.position[i] = -1;
    }
    W.raised.clear();
    for (Nodea* n : outputs) {
        for (Cube* c : Cubes_of(n, q)) {
            if (c->has_no_literals() || c->is_constant_zero()) {
                // A constant row still needs one input column.
                if (W.first_node_column == -2) {
                    W.first_node_column = -1;
                    for (int i = 0; i < d->group_size && W.first_node_column < 0; ++i)
                        if (Node_of(d->node_ref[i])) W.first_node_column = i;
                }
                if (W.first_node_column >= 0) Raise(d, W.first_node_column);
            } else {
                for (int i = c->next_column(-1, d->group_size); i >= 0; i = c->next_column(i, d->group_size))
                    Raise(d, i);
            }
        }
    }

    // Input positions: counted columns that are not special, one position per
    // node output (renamed columns can name the same output twice).
    std::sort(W.raised.begin(), W.raised.end());
    std::vector<int>& position = W.position;
    std::map<std::pair<int32_t, int32_t>, int> output_position;
    std::vector<Column_name> inputs;
    for (int i : W.raised) {
        if (d->ref_cnt[i] <= 0 || d->is_special(i)) continue;
        auto [at, added] = output_position.insert({{d->node_ref[i], d->att_ref[i]}, static_cast<int>(inputs.size())});
        position[i] = at->second;
        if (added) inputs.push_back(Input_name(i));
    }
    if (inputs.empty() || outputs.empty()) return;

    std::ostream& os = *W.out;
    size_t ni = inputs.size(), no = outputs.size();
    os << ".i " << ni << "\n";
    os << ".o " << no << "\n";
    Write_name_line(".ilb ", inputs);
    std::vector<Column_name> output_names;
    for (Nodea* n : outputs) output_names.push_back(Output_name(n, q));
    Write_name_line(".ob ", output_names);
    os << ".phase  " << std::string(no, '1') << "\n";
    os << ".type f\n";

    // Rows, a pending one merged with the next when their input parts are
    // equal; the count goes in front of them.
    std::string rows, pending_in, pending_out;
    long count = 0;
    auto flush = [&]() {
        rows += pending_in + " " + pending_out + "\n";
        ++count;
    };
    bool have_pending = false;
    for (size_t k = 0; k < no; ++k) {
        for (Cube* c : Cubes_of(outputs[k], q)) {
            std::string in(ni, '-');
            bool zero = c->is_constant_zero();
            for (int i = c->next_column(-1, d->group_size); i >= 0 && !zero; i = c->next_column(i, d->group_size)) {
                if (!c->is_literal(i) || position[i] < 0) continue;
                char ch = c->in_true(i) != d->is_inverted(i) ? '1' : '0';
                char& slot = in[position[i]];
                if (slot != '-' && slot != ch) zero = true;
                slot = ch;
            }
            if (zero) in.assign(ni, '?');
            if (have_pending && in == pending_in) {
                pending_out[k] = '1';
                continue;
            }
            if (have_pending) flush();
            pending_in = in;
            pending_out.assign(no, '0');
            pending_out[k] = '1';
            have_pending = true;
        }
    }
    if (have_pending) flush();
    std::string p = std::to_string(count);
    os << ".p " << p << std::string(p.size() < 10 ? 10 - p.size() : 0, ' ') << "\n";
    os << rows;
    os << ".e\n";
}

// ---------------------------------------------------------------- header

// One entry of a node list; entries are separated by two blanks and the
// line is cut before column 80.
void List_entry(Nodea* n) {
    std::ostream& os = *W.out;
    const char* name = n->node_name ? n->node_name : "";
    if (std::strlen(name) + W.line.size() + 4 >= 80) {
        os << W.line << "\n";
        W.line.clear();
    }
    W.line += name;
    if (n->polarity) W.line += '-';
    if (W.pin_numbers && n->pin >= 1 && n->pin <= Max_pin_number && !(n->flags & NF_FLOAT)) {
        W.line += ':';
        if (n->pin_text)
            W.line += n->pin_text;
        else if (W.device->pin_map)
            W.line += std::to_string(W.device->pin_map[n->pin]);
        else
            W.line += std::to_string(n->pin);
    }
    W.line += "  ";
    if (W.line.size() > 64) {
        os << W.line << "\n";
        W.line.clear();
    }
}

void Node_list(const char* directive, const std::vector<Nodea*>& list, bool pin_numbers) {
    if (list.empty()) return;
    std::ostream& os = *W.out;
    os << directive << list.size() << ' ';
    W.line.clear();
    W.pin_numbers = pin_numbers;
    for (Nodea* n : list) List_entry(n);
    if (!W.line.empty()) os << W.line << "\n";
    W.line.clear();
}

void Node_lists() {
    Pld* dev = W.device;
    std::vector<Nodea*> virtuals, buried, pins;
    for (Nodea* n : Node_snapshot()) {
        bool device_pin = dev->is_device_pin(n->pin);
        // A physical node number places the node: later tools may not
        // dissolve it.
        if (!device_pin && n->pin >= 1 && n->pin <= Max_pin_number) n->is_virtual = 0;
        if (device_pin)
            pins.push_back(n);
        else if (n->is_virtual && n->polarity == 0)
            virtuals.push_back(n);
        else
            buried.push_back(n);
    }
    Node_list("#$ VIRTUAL ", virtuals, false);
    Node_list("\n#$ NODES ", buried, !Opt_fn);
    Node_list("\n#$ NODE_PINS ", pins, !Opt_ff);
}

void Word_lines() {
    std::ostream& os = *W.out;
    gslist_iterator<Object> g(Group_all_list);
    while (Object* o = g.next()) {
        const char* t = static_cast<String*>(o)->text;
        os << "#$ GROUP " << (t ? t : "") << " ALL\n";
    }
    gslist_iterator<Object> c(Command_list);
    while (Object* o = c.next()) {
        const char* t = static_cast<String*>(o)->text;
        os << "#$ COMMAND " << (t ? t : "") << "\n";
    }
}

void Lab_lines() {
    for (Nodea* n : Node_snapshot())
        if (n->lab[0]) *W.out << "#$ GROUP USELAB_" << n->lab << " 1 " << (n->node_name ? n->node_name : "") << "\n";
}

void Attribute_groups() {
    std::ostream& os = *W.out;
    Pld* dev = W.device;
    for (int b = 0; b < Node_flag_count; ++b) {
        int32_t bit = 1 << b;
        const char* group = Node_flag_names[b];
        if (dev->all_flags & bit) {
            os << "#$ GROUP " << group << " ALL\n";
            continue;
        }
        if (!(dev->flag_union & bit)) continue;
        std::vector<Nodea*> members;
        for (Nodea* n : Node_snapshot())
            if ((n->flags & bit) && !(bit == NF_FLOAT && n->is_virtual)) members.push_back(n);
        if (members.empty()) continue;
        os << "#$ GROUP " << group << ' ' << members.size() << ' ';
        size_t running = std::strlen(group) + 14;
        for (Nodea* n : members) {
            const char* name = n->node_name ? n->node_name : "";
            size_t len = std::strlen(name);
            if (len + running + 1 > 75) {
                os << "\n";
                running = 0;
            }
            os << name << ' ';
            running += len + 1;
        }
        os << "\n";
    }
}

void Reserved_pins() {
    const char* text = W.device->reserved_pins;
    if (!text) return;
    std::vector<std::string> tokens;
    std::string t;
    for (const char* p = text;; ++p) {
        if (*p == 0 || std::strchr(" \t\n:\r", *p)) {
            if (!t.empty()) tokens.push_back(t);
            t.clear();
            if (*p == 0) break;
        } else {
            t += *p;
        }
    }
    if (tokens.empty()) return;
    std::ostream& os = *W.out;
    os << "#$ GROUP RESERVE_PINS " << tokens.size();
    for (const std::string& s : tokens) os << ' ' << s;
    os << "\n";
}

}  // namespace

void Pld::write_pla(std::ostream& out, const char* title, bool skip_mapping) {
    W.reset();
    // A fatal message that ends the run here must not leave the writer
    // pointing at a device that its synthesizer deletes.
    struct Forget_device {
        ~Forget_device() { W.reset(); }
    } forget;
    W.device = this;
    W.out = &out;
    W.notes = !skip_mapping;
    const char* module = Source_name();
    out << "#$ TITLE " << (title ? title : "") << "\n";
    out << "#$ TOOL zyra" << Version_text << "\n";
    out << "#$ DEVICE " << (device_name ? device_name : "") << "\n";
    out << "#$ MODULE " << (module ? module : "") << "\n";
    if (package) out << "#$ PACKAGE " << package << "\n";
    Reserved_pins();

    W.columns = get_domain(2);
    Map_device(skip_mapping);

    Node_lists();
    Word_lines();
    Lab_lines();
    Attribute_groups();

    // The node list stands still from here on.
    Index_nodes();
    for (Nodea* n : Node_snapshot()) n->done_mask = 0;
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
        if (Is_control_qualifier(q)) {
            Write_section(q, nullptr);
            continue;
        }
        for (Nodea* n : Node_snapshot())
            if (n->allows_qualifier(q) || n->has_qualifier_list(q)) Write_section(q, n);
    }
}
