// Blocks, the device base, and the registration of the node-model classes.
#include "pcsrc/pldnda/block.h"

#include <ostream>
#include <unordered_set>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_registration.h"
#include "foundation/store/vstring.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/node_messages.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"

// Holds a device-level netlist as a list of nodes plus numbered column spaces, and lets it be
// built, searched, wired, stored and deleted. Nodes come first; build_domain then turns each
// qualifier a node allows into a column of Domain 2, and connect, node_of_column and
// match_templates end fatally until that Domain exists. A Pld adds the target device's data and
// runs the template matcher over the nodes under a temporary index. Nodes waiting for removal sit
// in the process-wide Pld_mapping, shared by all blocks, so deleting a block has to sort out its
// own.
Metaclass Block::class_record;
Metaclass Pld::class_record;

Text_msg E3013_msg("E3013", "Internal error: node operation not available for this node.");
Text_msg E3016_msg("E3016", "Internal error: column space %d not found.");
Text_msg E3027_msg("E3027", "Internal error: device netlist inconsistent.");
Text_msg E3029_msg("E3029", E3029_TEXT);
static Text_msg Node_fatal_msg(nullptr);

void Node_internal_error() { Fatal(E3027_msg, "Internal error: device netlist inconsistent."); }

// The text goes through "%s", so a percent sign inside it is printed and not taken as a format
// directive.
void Node_fatal(const char* text) { Fatal(Node_fatal_msg, "%s", text); }

Mapping_state Pld_mapping;

void Mapping_state::reset() {
    removed_nodes.clear(0);
    templates_changed = 0;
}

// ---------------------------------------------------------------- Block

void Check_list_class(const Object_list& list, const Metaclass& record) {
    // An entry the reader still holds as pending is passed over; any other entry must cast to the
    // given class or the run ends with E3027.
    gslist_iterator<Object> it(list);
    while (Object* o = it.next())
        if (!Poly_read::is_pending(o) && !Metaclass_cast(&record, o)) Node_internal_error();
}

Block::Block(int number, const char* block_name, int id)
    : device_id(id), name(Safe_strdup(block_name)), block_number(number) {}

Block::~Block() {
    if (keeps_netlist) delete_netlist();
    delete[] spare_values;
    Safe_free(name);
}

void Block::delete_netlist() {
    // A run that a fatal message ended may leave some of them waiting for
    // removal.
    if (!Pld_mapping.removed_nodes.is_empty()) {
        // The waiting list may also name objects of other blocks. It is drained completely, and
        // those not made for this block are put back in their old order, so no entry is left
        // pointing at an object deleted below.
        std::unordered_set<Object*> made(made_objects.begin(), made_objects.end());
        std::vector<Object*> waiting;
        while (Object* o = Pld_mapping.removed_nodes.remove_first())
            if (!made.count(o)) waiting.push_back(o);
        for (Object* o : waiting) Pld_mapping.removed_nodes.append(o);
    }
    // Both lists are emptied before the objects go, so that neither names a deleted one. The
    // deletion runs from made_objects and therefore also reaches nodes that had already left the
    // node list.
    nodes.clear(0);
    domains.clear(0);
    for (Object* o : made_objects) delete o;
    made_objects.clear();
}

bool Block::is_device_pin(int) { Node_internal_error(); }

int Block::pin_entry(int) { return 3; }

bool Block::keep_node(Nodea*) { return false; }

void Block::find_globals() {}

void Block::connect_globals() {}

void Block::match_node(Domain*, Nodea*) {}

Domain* Block::find_domain(int n) const {
    gslist_iterator<Object> it(domains);
    while (Object* o = it.next()) {
        Domain* d = static_cast<Domain*>(o);
        if (d->domain_ref == n) return d;
    }
    return nullptr;
}

Domain* Block::get_domain(int n) const {
    Domain* d = find_domain(n);
    if (!d) Fatal(E3016_msg, "Internal error: column space %d not found.", n);
    return d;
}

// Both ways of searching give the first node in list order that has the reference, or null.
Nodea* Block::find_node(int ref) const {
    if (node_index_on) {
        auto at = node_index.find(ref);
        return at == node_index.end() ? nullptr : at->second;
    }
    gslist_iterator<Object> it(nodes);
    while (Object* o = it.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        if (n->node_ref == ref) return n;
    }
    return nullptr;
}

void Block::index_nodes() {
    node_index.clear();
    gslist_iterator<Object> it(nodes);
    while (Object* o = it.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        // emplace leaves an existing entry alone, so for a repeated reference the first node
        // stays, just as the list walk would find it.
        node_index.emplace(n->node_ref, n);
    }
    node_index_on = true;
}

void Block::end_node_index() {
    node_index_on = false;
    node_index.clear();
}

// Valid columns run from 0 to group_size - 1; any other number gives null.
Nodea* Block::node_of_column(int column) const {
    Domain* d = get_domain(2);
    if (column < 0 || column >= d->group_size) return nullptr;
    return find_node(d->node_ref[column]);
}

// Works in two passes, because the Domain needs its column count when it is made: the first
// counts, the second fills. Both must apply the same allows_qualifier test over the same range, or
// the arrays and the count disagree. With a first node allowing three qualifiers and a second
// allowing two, the count is 5; the first gets columns 0 to 2, the second 3 and 4.
Domain* Block::build_domain() {
    int columns = 0;
    gslist_iterator<Object> first(nodes);
    while (Object* o = first.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        // A floating node is given pin 1 before its qualifiers are asked for, so both passes see
        // the same pin. NF_FLOAT keeps the fact that the pin was not assigned.
        if (n->pin == Pin_float) {
            n->pin = 1;
            n->add_flags(NF_FLOAT);
        }
        for (int j = Q_qi; j <= Q_cmo; ++j)
            if (n->allows_qualifier(j)) ++columns;
    }
    // A column is a member of the product terms' bit sets: past their last
    // member the run could only abort.
    if (columns > Set::max_member + 1) {
        // Members start at 0, so max_member + 1 columns still fit: were max_member 99, 100 columns
        // would pass and 101 would be reported.
        Error_at(0, 0, E3029_msg, E3029_TEXT, columns, Set::max_member + 1);
        End_error_run();
    }
    Domain* d = new Domain(this, 2, columns, nullptr, nullptr, nullptr, nullptr);
    domains.append(d);
    int c = 0;
    gslist_iterator<Object> second(nodes);
    while (Object* o = second.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        for (int j = Q_qi; j <= Q_cmo; ++j) {
            if (!n->allows_qualifier(j)) continue;
            d->node_ref[c] = n->node_ref;
            d->att_ref[c] = j;
            d->ref_cnt[c] = 0;
            d->special[c] = n->pin == Pin_special ? Special_column : 0;
            ++c;
        }
    }
    // The arrays were written directly, so the Domain is told of the change once all columns are
    // in place.
    d->columns_changed();
    return d;
}

// An attribute or qualifier of 0 means there is nothing to connect. For column 4, the new cube
// holds member 4 in true_set, or in false_set when negative, and is appended to the target's list
// as a further product term.
void Block::connect(int ref, int att, int target, int qualifier, bool negative) {
    if (att == 0 || qualifier == 0) return;
    Domain* d = get_domain(2);
    int column = d->find_column(ref, att);
    if (column < 0) Node_internal_error();
    // A special column gets no cube and no count; the request is dropped without a message.
    if (d->is_special(column)) return;
    // The target is looked up before the cube is made and the count raised, so a missing target
    // changes nothing before the fatal message.
    Nodea* n = find_node(target);
    if (!n) Node_internal_error();
    Cube* cube = new Cube(d, d->group_size);
    (negative ? cube->false_set : cube->true_set)->add(column);
    // The count goes up once for the one literal just added.
    d->raise_count(column);
    n->cube_list(qualifier)->append(cube);
}

// The order here is the stored format and must match read_poly step for step, including
// spare_count, which is written twice.
void Block::write_poly(Poly_write* w) const {
    w->write_long(block_number);
    w->write_string(name);
    w->write_long(spare_count);
    w->write_long(spare_count);
    w->write_long(device_id);
    for (int i = 0; i < spare_count; ++i) w->write_long(spare_values[i]);
    w->write_object(&domains);
    w->write_object(&nodes);
    w->write_object(&spare_list);
}

void Block::read_poly(Poly_read* r) {
    r->read_long(block_number);
    Safe_free(name);
    r->read_string(name);
    r->read_long(spare_count);
    // The second stored count overwrites the first, and it is the one that sizes the array.
    r->read_long(spare_count);
    r->read_long(device_id);
    // A negative count is taken as 0, and check_count sees the value before any memory is
    // allocated for it.
    if (spare_count < 0) spare_count = 0;
    r->check_count(spare_count);
    delete[] spare_values;
    spare_values = spare_count ? new int32_t[spare_count] : nullptr;
    for (int i = 0; i < spare_count; ++i) r->read_long(spare_values[i]);
    r->read_embedded(&domains);
    r->read_embedded(&nodes);
    r->read_embedded(&spare_list);
    // A damaged file must not slip another class into the lists that the
    // node model walks as Domains and nodes.
    Check_list_class(domains, Domain::class_record);
    Check_list_class(nodes, Nodea::class_record);
}

// ---------------------------------------------------------------- Pld

Pld::Pld(int number, const char* device, int id, int all, int32_t* map, const char* package_name)
    : Block(number, device, id), pin_map(map), device_name(Safe_strdup(device)), package(Safe_strdup(package_name)) {
    // all_flags belongs to Block, so it cannot stand in the initializer list.
    all_flags = all;
}

Pld::~Pld() {
    // Nothing may reach the device once it is gone.
    if (Pld_globals.current_device == this) Pld_globals.current_device = nullptr;
    if (Matcher.stack.device() == this) {
        Matcher.stack.reset(nullptr, nullptr);
        Matcher.table = nullptr;  // a table-driven device's own pins
        Matcher.rows = 0;
    }
    Safe_free(device_name);
    Safe_free(package);
    Safe_free(reserved_pins);
}

bool Pld::is_device_pin(int) { return true; }

void Pld::match_templates() {
    // Walked from a copy: the matcher may merge nodes and change the list.
    std::vector<Nodea*> list;
    gslist_iterator<Object> it(nodes);
    while (Object* o = it.next()) list.push_back(static_cast<Nodea*>(o));
    Domain* d = get_domain(2);
    // The matcher looks a node up for every literal it follows; matching
    // only merges nodes and leaves the list as it is.
    struct Index_scope {
        // The destructor ends the index on every way out of the function, so find_node cannot go
        // on using it after the list changes.
        Block* block;
        ~Index_scope() { block->end_node_index(); }
    } scope{this};
    index_nodes();
    // Nodes with a negative pin are not matched.
    for (Nodea* n : list)
        if (n->pin >= 0) match_node(d, n);
}

void Pld::add_string(const char* text) { strings.append(new String(text)); }

// With the default flags, f and d set and r clear, the line reads ".type fd".
void Pld::write_type(std::ostream& os) const {
    os << ".type ";
    if (type_f) os << 'f';
    if (type_d) os << 'd';
    if (type_r) os << 'r';
    os << "\n";
}

// Stored in the order f, r, d, unlike the f, d, r of the printed line; read_poly relies on it.
void Pld::write_poly(Poly_write* w) const {
    w->write_long(type_f);
    w->write_long(type_r);
    w->write_long(type_d);
}

void Pld::read_poly(Poly_read* r) {
    r->read_long(type_f);
    r->read_long(type_r);
    r->read_long(type_d);
}

// ---------------------------------------------------------------- registration

void Register_store_classes();

void Register_pld_classes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made during registration returns at once.
    done = true;
    Register_store_classes();
    Enroll_class<Domain>("Domain");
    Enroll_class<Gate>("Gate");
    Enroll_class<Cube>("Cube");
    // Each parent link is made after both of its classes are enrolled.
    Enroll_parent<Cube, Gate>();
    Enroll_class<Nodea>("Nodea");
    Enroll_class<Inout_node>("Inout_node");
    Enroll_parent<Inout_node, Nodea>();
    Enroll_class<Block>("Block");
    Enroll_class<Pld>("Pld");
    Enroll_parent<Pld, Block>();
    Register_device_classes();
}

namespace {
// Constructing this object runs the registration during static initialization; the flag inside the
// function makes later calls do nothing.
struct Pld_registration {
    Pld_registration() { Register_pld_classes(); }
} registration;
}  // namespace
