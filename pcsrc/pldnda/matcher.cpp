// The template matcher: the stack machine, the pin checks, the buffer
// bypass and the typed rules.
#include "pcsrc/pldnda/matcher.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/node_messages.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"

namespace {

Text_msg E3025_msg("E3025", "Internal error: unexpected entry on the template matcher's stack.");

[[noreturn]] void Wrong_entry() {
    Fatal(E3025_msg, "Internal error: unexpected entry on the template matcher's stack.");
}

// An index outside 0 to 31 gives an empty mask, so it matches no pin record and the shift stays
// defined.
uint32_t Bit(int n) { return n >= 0 && n < 32 ? uint32_t(1) << n : 0; }

// Inputs through which a register takes its data: d.x2, d, j, k, s, t, r, di.
const uint32_t Data_qualifier_mask = 0x17e0085;

}  // namespace

Matcher_state Matcher;

// The stack is left without a Domain or device until the next Template_match sets them.
// Template_match does not touch marker_703 but this clears it, so a call after a Pld_703 has been
// constructed loses the mark.
void Matcher_state::reset() {
    stack.reset(nullptr, nullptr);
    table = nullptr;
    rows = 0;
    consistent = 1;
    stop = 0;
    marker_703 = 0;
}

// ---------------------------------------------------------------- the stack

void argStack::reset(Domain* domain, Pld* device) {
    domain_ = domain;
    device_ = device;
    // Both vectors keep their storage from one match to the next; only top_frame_ and top_stack_
    // say what is live, so nothing may be read beyond them.
    if (frames_.empty()) frames_.push_back(0);
    frames_[0] = 0;
    top_frame_ = 1;
    top_stack_ = 0;
}

void argStack::push(const Stack_entry& e) {
    if (entries_.size() <= top_stack_) entries_.resize(top_stack_ + 1);
    entries_[top_stack_++] = e;
}

void argStack::push_mark(int value) {
    Stack_entry e;
    e.kind = Kind_mark;
    e.value = value;
    push(e);
}

void argStack::push_literal(int column, bool negative) {
    Stack_entry e;
    e.kind = Kind_literal;
    e.negative = negative ? 1 : 0;
    e.value = column;
    push(e);
}

void argStack::push_output(int node_ref, int att_ref) {
    Stack_entry e;
    e.kind = Kind_output;
    e.value = node_ref;
    e.att_ref = att_ref;
    push(e);
}

void argStack::push_node(Nodea* node) {
    if (!node) Node_fatal("couldn't find referenced node in pattern matcher");
    Stack_entry e;
    e.kind = Kind_node;
    e.pointer = node;
    push(e);
}

void argStack::push_cube(Cube* cube) {
    Stack_entry e;
    e.kind = Kind_cube;
    e.pointer = cube;
    push(e);
}

void argStack::push_list(Object_list* list, int qualifier) {
    Stack_entry e;
    e.kind = Kind_list;
    e.pointer = list;
    e.value = qualifier;
    push(e);
}

// A frame stores only its start and ends where the next one starts, or at top_stack_ for the last.
// With starts 0, 1, 3 and top_stack_ 4, the sizes are 1, 2 and 1.
int argStack::frame_size(int k) const {
    if (k < 0 || size_t(k) >= top_frame_) Node_fatal("internal pattern matching error\n");
    size_t end = size_t(k) + 1 < top_frame_ ? size_t(frames_[size_t(k) + 1]) : top_stack_;
    return static_cast<int>(end - size_t(frames_[size_t(k)]));
}

// An index past the frame ends the run just as a wrong kind does, so a rule must test frame_size
// before it reads an entry that may be absent.
const Stack_entry& argStack::entry(int k, int e, int kind) const {
    if (e < 0 || e >= frame_size(k)) Wrong_entry();
    const Stack_entry& en = entries_[size_t(frames_[size_t(k)]) + size_t(e)];
    if (en.kind != kind) Wrong_entry();
    return en;
}

// The new frame goes on top of the stack whatever k is. A rule that counts on a fixed frame number
// must therefore truncate to that number before it expands a second entry of the same frame.
void argStack::expand(int k, int e, int kind) {
    // This has to be a copy: the pushes below may grow entries_ and move the entry it was read
    // from.
    const Stack_entry piece = entry(k, e, kind);
    if (frames_.size() <= top_frame_) frames_.resize(top_frame_ + 1);
    frames_[top_frame_++] = static_cast<int32_t>(top_stack_);
    switch (kind) {
        case Kind_mark:
            break;
        case Kind_literal:
            push_output(domain_->node_ref[size_t(piece.value)], domain_->att_ref[size_t(piece.value)]);
            break;
        case Kind_output:
            push_node(device_->find_node(piece.value));
            break;
        case Kind_node: {
            Nodea* n = static_cast<Nodea*>(piece.pointer);
            // The lists come in ascending qualifier order and only for qualifiers the node allows.
            // The rules address them by position, for example the data list of a tri-state buffer
            // as entry 0 and its enable as entry 1.
            for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
                if (n->allows_qualifier(q)) push_list(n->cube_list(q), q);
            break;
        }
        case Kind_cube: {
            Cube* c = static_cast<Cube*>(piece.pointer);
            Domain* d = c->pDom ? c->pDom : domain_;
            // The flag describes only the cube expanded last, so it must be read before another
            // cube is expanded. An empty frame with the flag set is the constant 1; with the flag
            // cleared the term is the constant 0.
            Matcher.consistent = 1;
            // Only the columns the term holds, in index order: a walk of the
            // whole Domain for every term grows with the square of the design.
            for (int i = c->next_column(-1, d->group_size); i >= 0; i = c->next_column(i, d->group_size)) {
                // A column held with both signs is no literal: it pushes no entry and only clears
                // the flag, so the frame size counts true literals alone.
                if (c->is_literal(i))
                    push_literal(i, c->in_false(i));
                else
                    Matcher.consistent = 0;
            }
            break;
        }
        case Kind_list: {
            gslist_iterator<Object> it(*static_cast<Object_list*>(piece.pointer));
            while (Object* o = it.next()) push_cube(static_cast<Cube*>(o));
            break;
        }
        default:
            Wrong_entry();
    }
}

// Dropping frame k also gives back its entries, because top_stack_ returns to the frame's start. A
// k above the top is reported and filled up with empty frames: with three frames, truncate(5) adds
// empty frames 3 and 4.
void argStack::truncate(int k) {
    if (k < 0) k = 0;
    if (top_frame_ > size_t(k)) {
        top_stack_ = size_t(frames_[size_t(k)]);
    } else if (top_frame_ < size_t(k)) {
        std::cerr << "VHSYN: internal stack error \n";
        // The frames taken over are empty ones at the top.
        if (frames_.size() < size_t(k)) frames_.resize(size_t(k), static_cast<int32_t>(top_stack_));
        for (size_t f = top_frame_; f < size_t(k); ++f) frames_[f] = static_cast<int32_t>(top_stack_);
    }
    top_frame_ = size_t(k);
}

void argStack::dump(std::ostream& os) const {
    os << "stack_state := \n";
    for (size_t k = 0; k < top_frame_; ++k) os << " slot[" << k << "]" << frames_[k] << "\n";
    os << " top stack = " << top_stack_ << "\n";
    os << " top frame = " << top_frame_ << "\n";
}

int argStack::column(int k, int e) const { return entry(k, e, Kind_literal).value; }
bool argStack::negative(int k, int e) const { return entry(k, e, Kind_literal).negative != 0; }
int argStack::ref_cnt(int k, int e) const { return domain_->ref_cnt[size_t(column(k, e))]; }
Nodea* argStack::node(int k, int e) const { return static_cast<Nodea*>(entry(k, e, Kind_node).pointer); }
Cube* argStack::cube(int k, int e) const { return static_cast<Cube*>(entry(k, e, Kind_cube).pointer); }
Object_list* argStack::list(int k, int e) const { return static_cast<Object_list*>(entry(k, e, Kind_list).pointer); }
int argStack::qualifier(int k, int e) const { return entry(k, e, Kind_list).value; }
int argStack::att_ref(int k, int e) const { return entry(k, e, Kind_output).att_ref; }
int argStack::node_ref(int k, int e) const { return entry(k, e, Kind_output).value; }

int argStack::cell_type(int k, int e) const {
    Nodea* n = node(k, e);
    return n->is_virtual ? n->prim_type : 0;
}

// ---------------------------------------------------------------- checks

namespace {

// All the rules share this one stack, so the frame numbers in a helper continue from what its
// caller has expanded.
argStack& S = Matcher.stack;

// Columns of the node that some literal or link still reads.
int Used_columns(Nodea* n) {
    // Pin_forbids_fold may run while the stack has no Domain, as after Matcher.reset(); the node's
    // own Domain 2 serves then.
    Domain* d = S.domain() ? S.domain() : n->get_domain(2);
    int count = 0;
    for (int i : d->columns_of(n->node_ref))
        if (d->ref_cnt[size_t(i)] != 0) ++count;
    return count;
}

// On the 703 and 704 the output pins of these ranges share a source column
// only with themselves.
bool Output_pin_range(Pld* device, int pin) {
    if (device->device_id == Device_703) return pin >= 18 && pin <= 25;
    if (device->device_id == Device_704) return pin >= 21 && pin <= 42;
    return false;
}

// The node takes the other's pin and pin text; the other is left without.
void Take_pin(Nodea* to, Nodea* from) {
    // The text changes owner: the receiver's old string is freed first, and the giver's pointer is
    // cleared below so that two nodes never hold the same string.
    to->pin = from->pin;
    Safe_free(to->pin_text);
    to->pin_text = from->pin_text;
    from->pin = 0;
    from->pin_text = nullptr;
}

void Swap_names(Nodea* a, Nodea* b) { std::swap(a->node_name, b->node_name); }

// Folding a node into itself would only lose its own polarity.
void Merge(Nodea* into, Nodea* other) {
    // The call has a direction: the first node is the one that stays in use and receives the
    // other.
    if (into != other) into->merge(other);
}

// The output through which the node now stands for a pin: its pin output,
// else its combinatorial output, else q.
int Pin_output(Nodea* n) {
    if (n->allows_qualifier(Q_pin)) return Q_pin;
    if (n->allows_qualifier(Q_cmo)) return Q_cmo;
    return Q_q;
}

}  // namespace

bool Pin_forbids_fold(Nodea* node, Nodea* pin_node, int a) {
    // A floating pin has no table record to consult, so only the default mask decides, before the
    // pin number is looked at.
    if (pin_node->flags & NF_FLOAT) return (Default_pin_mask & Bit(a)) == 0;
    // Without a table, or with a pin outside it, nothing is forbidden.
    if (pin_node->pin < 1 || pin_node->pin > Matcher.rows || !Matcher.table) return false;
    // Pins count from 1 and records from 0, so pin 15 is record 14.
    const Device_pin_record& r = Matcher.table[pin_node->pin - 1];
    // Direction bit 0 is set for in (1) and in_out (3). On any other pin, once the 703 mark is
    // set, a node with more than one column still in use cannot move there.
    if (Matcher.marker_703 && (r.direction & 1) == 0 && Used_columns(node) > 1) return true;
    if ((r.primitive_mask & Bit(node->prim_type)) == 0) return true;
    return (r.attribute_mask & Bit(a)) == 0;
}

// The work is done in the frames above k, which stay on the stack at return. After a result of 3,
// frame k + 5 holds the node that drives the buffer, and Input_register_rule reads it from there.
int Classify_pin_buffer(int k) {
    Nodea* y = S.node(k, 0);
    if (y->pin <= 0 || S.cell_type(k, 0) != PT_BUFOE) return 2;
    S.expand(k, 0, Kind_node);
    // The positions used below depend on this order: data is entry 0 and enable is entry 1.
    if (S.frame_size(k + 1) != 2 || S.qualifier(k + 1, 0) != Q_cmi || S.qualifier(k + 1, 1) != Q_oe) Wrong_entry();
    S.expand(k + 1, 1, Kind_list);
    if (S.frame_size(k + 2) == 1) {
        S.expand(k + 2, 0, Kind_cube);
        // A single enable term that contradicts itself is the constant 0: the buffer never drives
        // its pin, whatever its data is.
        if (!Matcher.consistent) return 0;
    }
    // The enable's frames must go first, so that the data list lands in frame k + 2 as the
    // following lines expect.
    S.truncate(k + 2);
    S.expand(k + 1, 0, Kind_list);
    if (S.frame_size(k + 2) != 1) return 1;
    S.expand(k + 2, 0, Kind_cube);
    if (S.frame_size(k + 3) != 1 || S.negative(k + 3, 0)) return 1;
    S.expand(k + 3, 0, Kind_literal);
    int att = S.att_ref(k + 4, 0);
    if (att != Q_q && att != Q_cmo) return 1;
    S.expand(k + 4, 0, Kind_output);
    int type = S.node(k + 5, 0)->prim_type;
    return type == PT_XDFF || type == PT_IOMC_885 ? 3 : 2;
}

// ---------------------------------------------------------------- bypass

namespace {

// What a bypass offers the literal: a value p (the literal is constant) or a
// new column with the polarity p to read it with.
struct Bypass {
    bool has_p = false;
    int p = 0;
    bool has_column = false;
    int column = 0;
};

// The literal of frame 3 (read as frame 4) in X's list for qualifier a.
Bypass Bypass_buffer(Nodea* x, int a) {
    // Returned unfilled, this tells Bypass_pass to leave the term as it is.
    Bypass b;
    if (S.att_ref(4, 0) != Q_cmo) return b;
    S.expand(4, 0, Kind_output);
    if (S.cell_type(5, 0) != PT_BUF) return b;
    Nodea* y = S.node(5, 0);
    Domain* d = S.domain();
    // These are read from frame 3 up front; the frames expanded later lie above it and do not
    // disturb it.
    int c = S.column(3, 0);
    bool negative = S.negative(3, 0);

    // A register fed straight from an input pin takes the pin.
    if (y->pin > 0 && d->ref_cnt[size_t(c)] == 1 && x->pin == 0 && (Bit(a) & Data_qualifier_mask) &&
        (!Pin_forbids_fold(x, y, a) || x->prim_type == y->prim_type)) {
        // If the column's inversion and the literal's sign agree, they cancel. Otherwise one
        // inversion is left over, and since the data term is about to disappear it moves to the
        // register's own output column.
        if (d->is_inverted(c) != negative) {
            int own = Primitive_att_ref(x->prim_type);
            d->rename_column(x->node_ref, own, x->node_ref, own, 1);
        }
        Take_pin(x, y);
        Swap_names(x, y);
        // The pin now supplies the data, so the list that read the buffer is emptied. The cube in
        // frame 2 belonged to that list, and the unfilled result returned below keeps Bypass_pass
        // from editing it.
        x->cube_list(a)->clear(0);
        Merge(x, y);
        return b;
    }

    S.expand(5, 0, Kind_node);
    if (S.frame_size(6) != 1) return b;
    S.expand(6, 0, Kind_list);
    if (S.frame_size(7) != 1) return b;
    S.expand(7, 0, Kind_cube);
    int literals = S.frame_size(8);
    if (literals == 0) {
        // A term without literals is a constant: 1 if consistent, else 0. Read through a negative
        // literal it flips, so a buffer of constant 1 gives p = 0.
        int value = Matcher.consistent ? 1 : 0;
        b.has_p = true;
        b.p = negative ? !value : value;
        return b;
    }
    // A product of several signals cannot stand in for one literal.
    if (literals > 1) return b;
    int s = S.column(8, 0);
    if (Output_pin_range(S.device(), x->pin) && d->ref_cnt[size_t(s)] > 1) return b;
    b.has_p = true;
    // Two inversions cancel: a negative literal that reads a buffer of a negative literal becomes
    // positive (p = 0), and only differing signs give p = 1.
    b.p = negative != S.negative(8, 0) ? 1 : 0;
    b.has_column = true;
    b.column = s;
    Merge(x, y);
    return b;
}

// Every single-literal term of X that reads a virtual buffer reads what the
// buffer reads.  Returns whether the last list tried changed.
int Bypass_pass(Nodea* x) {
    // Frame 0 holds X, frame 1 its lists and frame 2 the cubes of the list in hand. Bypass_buffer
    // relies on the literal being in frame 3 and its output in frame 4.
    S.push_node(x);
    S.expand(0, 0, Kind_node);
    int result = 0;
    std::vector<int> reached;  // columns one list's literal has read
    // The index moves on only when there is no further buffer to follow, so a chain is shortened
    // one buffer at a time: if X reads B1 and B1 reads B2, the first try makes X read B2's column
    // and the next looks through B2.
    for (int i = 0; i < S.frame_size(1);) {
        int change = 0;
        bool again = false;
        S.expand(1, i, Kind_list);
        int a = S.qualifier(1, i);
        if (S.frame_size(2) == 1) {
            S.expand(2, 0, Kind_cube);
            if (S.frame_size(3) == 1) {
                Cube* cube = S.cube(2, 0);
                int c = S.column(3, 0);
                bool negative = S.negative(3, 0);
                S.expand(3, 0, Kind_literal);
                Bypass b = Bypass_buffer(x, a);
                if (b.has_column && (b.column != c || b.p == 1)) {
                    cube->remove_literal(c);
                    cube->add_literal(b.column, b.p == 1);
                    change = 1;
                } else if (!b.has_column && b.has_p) {
                    if (b.p == 1) {
                        // A literal that is constantly 1 adds nothing to the product, so dropping
                        // it leaves a term that is constantly 1.
                        cube->remove_literal(c);
                    } else {
                        // Its own sign first, so that the use stays counted once.
                        cube->add_literal(c, negative);
                        // With both signs present the term is the constant 0, which a later expand
                        // reports by clearing Matcher.consistent.
                        cube->add_literal(c, !negative);
                    }
                    change = 1;
                }
                // This flag gathers changes over all the lists, while the return value keeps only
                // the last try.
                if (change) Pld_mapping.templates_changed = 1;
                // A chain of buffers that leads back to a column already read
                // would be followed for ever.
                reached.push_back(c);
                // Take buffers on columns 1 and 2 that read each other. The literal goes from 1 to
                // 2, then back to 1, which is already in the list, so the pass stops and
                // Template_match returns 0 without trying a typed rule.
                if (b.has_column && std::find(reached.begin(), reached.end(), b.column) != reached.end()) {
                    Matcher.stop = 1;
                    return 0;
                }
                again = b.has_column && change;
            }
        }
        result = change;
        // Only X's lists stay, so the next list, or the same one again, expands into frame 2.
        S.truncate(2);
        if (!again) {
            ++i;
            reached.clear();
        }
    }
    return result;
}

// ---------------------------------------------------------------- typed rules

const int Gave_up = -1;

// A register whose data is the pin of an input-only pin buffer moves onto
// that pin.
int Register_rule(Nodea* x) {
    // Only the first data input in qualifier order is examined; if it is not a single positive
    // literal, later ones are not tried.
    int i = 0, n = S.frame_size(1);
    while (i < n && !(Bit(S.qualifier(1, i)) & Data_qualifier_mask)) ++i;
    if (i == n) return Gave_up;
    int a = S.qualifier(1, i);
    S.expand(1, i, Kind_list);
    if (S.frame_size(2) != 1) return Gave_up;
    S.expand(2, 0, Kind_cube);
    if (S.frame_size(3) != 1 || S.negative(3, 0)) return Gave_up;
    S.expand(3, 0, Kind_literal);
    if (S.att_ref(4, 0) != Q_pin) return Gave_up;
    S.expand(4, 0, Kind_output);
    Nodea* y = S.node(5, 0);
    // The buffer in frame 5 must be input-only, since a driven pin still needs its own cell, and
    // the pin must accept X's cell type and a di input.
    if (Classify_pin_buffer(5) != 0 || Pin_forbids_fold(x, y, Q_di)) return Gave_up;
    int c = S.column(3, 0);
    x->release_qualifier(a);
    Merge(x, y);
    Take_pin(x, y);
    Swap_names(x, y);
    // Column c named the buffer's pin. It now names the output by which X stands for that pin, so
    // other literals on c still have a source.
    S.domain()->set_column(c, x->node_ref, Pin_output(x), 0);
    return 1;
}

// A buffer on a pin hands the pin to the node it reads.
int Buffer_rule(Nodea* x) {
    if (S.frame_size(1) != 1) return Gave_up;
    S.expand(1, 0, Kind_list);
    if (S.frame_size(2) != 1) return Gave_up;
    S.expand(2, 0, Kind_cube);
    if (!Matcher.consistent || S.frame_size(3) != 1) return Gave_up;
    S.expand(3, 0, Kind_literal);
    int e = S.att_ref(4, 0);
    S.expand(4, 0, Kind_output);
    Nodea* y = S.node(5, 0);
    bool negative = S.negative(3, 0);
    // The roles are reversed here: Y, the node being read, would take X's pin, and e is the output
    // that would drive it.
    if (Pin_forbids_fold(y, x, e)) return Gave_up;
    if (Output_pin_range(S.device(), x->pin) && S.ref_cnt(3, 0) > 1) return Gave_up;
    // There is no pin to hand over, so the nodes are only merged, and the caller gets the result
    // of the bypass pass.
    if (x->pin == 0) {
        Merge(y, x);
        return Gave_up;
    }
    // A node holds one pin, so a Y that already has its own leaves X in place as a second buffer.
    if (y->pin > 0) return Gave_up;
    Take_pin(y, x);
    Swap_names(x, y);
    Merge(y, x);
    x->release_qualifier(Q_cmi);
    // Whoever read the buffer now reads Y. A negative literal meant the pin carried the inverse of
    // Y, so the column is renamed with an inversion and Y's polarity is toggled; the exclusive or
    // lets two such folds cancel.
    S.domain()->rename_column(x->node_ref, Q_cmo, y->node_ref, e, negative ? 1 : 0);
    if (negative) y->polarity ^= 1;
    return 1;
}

// A tri-state buffer on a pin hands the pin and its enable to the buried
// node it reads.
int Tristate_rule(Nodea* x) {
    if (S.frame_size(1) != 2) return Gave_up;
    S.expand(1, 1, Kind_list);
    if (S.frame_size(2) != 1) return Gave_up;
    S.expand(2, 0, Kind_cube);
    // An enable of constant 0 means the buffer never drives, so its data input is released and it
    // keeps the pin.
    if (!Matcher.consistent && x->allows_qualifier(Q_cmi)) {
        x->release_qualifier(Q_cmi);
        return Gave_up;
    }
    // The enable's frames are dropped so that the data list takes frame 2.
    S.truncate(2);
    S.expand(1, 0, Kind_list);
    if (S.frame_size(2) != 1) return Gave_up;
    S.expand(2, 0, Kind_cube);
    if (S.frame_size(3) != 1) return Gave_up;
    bool negative = S.negative(3, 0);
    Pld* device = S.device();
    // A source column with several readers normally blocks the fold. The 703 and 704 allow it
    // outside their output pins: on a 703 a shared column passes at pin 12 but not at pin 20.
    bool shared_ok =
        (device->device_id == Device_703 || device->device_id == Device_704) && !Output_pin_range(device, x->pin);
    if (S.ref_cnt(3, 0) > 1 && !shared_ok) return Gave_up;
    S.expand(3, 0, Kind_literal);
    S.expand(4, 0, Kind_output);
    Nodea* y = S.node(5, 0);
    int type = S.cell_type(5, 0);
    // Y must be free to take over the pin: not an input register, without a pin, and without
    // enable terms that the copy below would clash with.
    if (type == PT_IR_885 || type == PT_IR_880 || y->pin >= 1 || y->has_cubes(Q_oe)) return Gave_up;
    Take_pin(y, x);
    Swap_names(x, y);
    Merge(y, x);
    // The pin's enable has to follow the pin, or Y would drive it under the wrong condition.
    y->copy_cubes(Q_oe, x, Q_oe);
    int f = y->allows_qualifier(Q_pin) ? Q_pin : y->allows_qualifier(Q_cmo) ? Q_cmo : Primitive_att_ref(y->prim_type);
    Domain* d = S.domain();
    // The buffer could be read through its data output or through its pin; both columns must move
    // to Y, or some readers would stay on the emptied buffer.
    d->rename_column(x->node_ref, Q_cmo, y->node_ref, f, negative ? 1 : 0);
    d->rename_column(x->node_ref, Q_pin, y->node_ref, f, negative ? 1 : 0);
    x->release_qualifier(Q_cmi);
    if (negative) y->polarity ^= 1;
    return 1;
}

// An input register folds into the I/O cell of the pin it reads.
int Input_register_rule(Nodea* x, int type) {
    // This is the position of the di list in frame 1, which depends on how many lower qualifiers
    // the cell type allows: entry 1 for the 885 register, entry 2 for the 880.
    int di = type == PT_IR_885 ? 1 : 2;
    if (S.frame_size(1) <= di) return Gave_up;
    S.expand(1, di, Kind_list);
    if (S.frame_size(2) != 1) return Gave_up;
    S.expand(2, 0, Kind_cube);
    // The input register must be the only reader of the pin's column.
    if (S.frame_size(3) != 1 || S.negative(3, 0) || S.ref_cnt(3, 0) != 1) return Gave_up;
    S.expand(3, 0, Kind_literal);
    if (S.att_ref(4, 0) != Q_pin) return Gave_up;
    S.expand(4, 0, Kind_output);
    Nodea* y = S.node(5, 0);
    int c = S.column(3, 0);
    Domain* d = S.domain();
    // The register already on the pin becomes the family's I/O cell in place. It receives the
    // input clock terms, and readers of X's qi are moved to it.
    if ((y->prim_type == PT_DFF || y->prim_type == PT_XDFF) && y->pin > 0) {
        y->prim_type = type == PT_IR_885 ? PT_IOMC_885 : PT_MC_880;
        y->copy_cubes(Q_ci, x, Q_ci);
        d->rename_column(x->node_ref, Q_qi, y->node_ref, Q_qi, 0);
        Merge(y, x);
        return Gave_up;
    }
    if (y->prim_type != PT_BUFOE) return Gave_up;
    int kind = Classify_pin_buffer(5);
    if (kind == 0 && !Pin_forbids_fold(x, y, Q_di)) {
        x->release_qualifier(Q_di);
        // The register stays and takes the pin: it receives the buffer.
        Merge(x, y);
        Take_pin(x, y);
        Swap_names(x, y);
        d->set_column(c, x->node_ref, Q_qi, 0);
        return 1;
    }
    if (kind != 3) return Gave_up;
    // Classify_pin_buffer started at frame 5, so its frame k + 5 is frame 10: the register Z that
    // drives the buffer.
    Nodea* z = S.node(10, 0);
    if (Pin_forbids_fold(z, y, Q_q)) return Gave_up;
    x->release_qualifier(Q_di);
    // Three nodes become one cell: Z keeps its register and takes the pin and enable from the
    // buffer Y and the input clock from X. Column c, once Y's pin, then names Z's pin output, and
    // X's qi becomes Z's.
    Merge(z, x);
    Merge(z, y);
    Take_pin(z, y);
    Swap_names(z, y);
    z->copy_cubes(Q_oe, y, Q_oe);
    z->copy_cubes(Q_ci, x, Q_ci);
    d->set_column(c, z->node_ref, Pin_output(z), 0);
    d->rename_column(x->node_ref, Q_qi, z->node_ref, Q_qi, 0);
    return 1;
}

int Typed_rule(Nodea* x) {
    // A node that is not virtual reads as type 0 here and is left alone by the rules.
    int type = S.cell_type(0, 0);
    switch (type) {
        case PT_DLTCH:
        case PT_DFF:
        case PT_XDFF:
        case PT_JKFF:
        case PT_DSRFF:
        case PT_TFF:
        case PT_IDFF:
            return Register_rule(x);
        case PT_BUF:
            return Buffer_rule(x);
        case PT_BUFOE:
        case PT_OEBUF:
            return Tristate_rule(x);
        case PT_IR_885:
        case PT_IR_880:
            return Input_register_rule(x, type);
        default:
            return Gave_up;
    }
}

}  // namespace

int Template_match(Domain* domain, Pld* device, Nodea* x, const Device_pin_record* table, int rows) {
    if (device->keep_node(x)) return 0;
    Matcher.table = table;
    Matcher.rows = table ? rows : 0;
    Matcher.stop = 0;
    S.reset(domain, device);
    int bypassed = Bypass_pass(x);
    if (Matcher.stop) return 0;
    // The bypass may have rewritten X's terms and left deeper frames behind, so the typed rules
    // start afresh with X in frame 0 and its lists in frame 1.
    S.reset(domain, device);
    S.push_node(x);
    S.expand(0, 0, Kind_node);
    int rule = Typed_rule(x);
    // Gave_up is -1, which a caller would take as a request to call again, so it is replaced by
    // the result of the bypass pass.
    return rule == Gave_up ? bypassed : rule;
}
