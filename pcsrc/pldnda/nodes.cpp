// Device nodes: cube lists with use counts, the release cascade, the
// initialiser link, merging and the synthesis attributes.
#include "pcsrc/pldnda/nodes.h"

#include <cstring>
#include <initializer_list>
#include <iostream>
#include <vector>

#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/node_messages.h"
#include "pcsrc/pldnda/primitives.h"

// Keeps the cube lists of a node in step with the use counts of the columns that the cubes read.
// add_cube raises a count in Domain 2 for each literal, release_qualifier lowers it again, and a
// node that loses its last use is removed, which releases its own lists in turn. The lists sit in
// a sparse array keyed by qualifier, and prim_type decides which qualifiers a node may have. An
// initialiser waits as a reference in the node until connect_initializer turns it into a
// connection. A list changed without these methods leaves the counts wrong.
Metaclass Nodea::class_record;
Metaclass Inout_node::class_record;

// The position in the table is the bit number, so the order must follow Node_flag: NF_TFORCE is
// 0x200, bit 9, and entry 9 is TFORCE.
const char* const Node_flag_names[Node_flag_count] = {
    "ACTIVEHIGH", "ACTIVELOW", "DIVIDEOR", "DFORCE",  "DT-OPT", "EXPANDER", "FLOAT", "KEEPXOR", "NOMIN",
    "TFORCE",     "USEPOL",    "ADJ_FB",   "KEEPPOL", "FACTOR", "MCELL",    "SOFT",  "MIN_SS"};

Signal_attributes::~Signal_attributes() = default;

void Check_input_qualifier(int q) {
    if (q < First_input_qualifier || q > Last_qualifier) Node_internal_error();
}

// Qualifier 5 (cmi) gets key 0 and qualifier 26 (ari) key 21. The range is not checked here.
static int16_t List_key(int q) { return static_cast<int16_t>(q - First_input_qualifier); }

// ---------------------------------------------------------------- construction

Nodea::Nodea() = default;

// The strings are duplicated, so the node owns its copies and the destructor frees them.
Nodea::Nodea(int ref, const char* name, Block* owner_block, int pin_number, int type, char virt, int flag_bits,
             const char* text)
    : polarity(0),
      flags(flag_bits),
      is_virtual(static_cast<int8_t>(virt)),
      owner(owner_block),
      pin(pin_number),
      node_name(Safe_strdup(name)),
      pin_text(Safe_strdup(text)),
      node_ref(ref),
      prim_type(type) {
    // Each allowed input starts with an empty list; a DFF (allowed mask 0x3F00C) gets six, for
    // qualifiers 12 to 17. The allows_qualifier call runs the Nodea version even for an
    // Inout_node, because the derived part does not exist yet.
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
        if (allows_qualifier(q)) cube_list(q);
    if (owner) {
        owner->flag_union |= flags;
        // The block sees the node before a derived constructor body has run, so the polarity of an
        // Inout_node is still 0 at this point.
        owner->record_made(this);
    }
}

Nodea::~Nodea() {
    // The node owns the list objects. A slot emptied by drop_qualifier holds null, which delete
    // accepts.
    for (long i = 0; i < cubes.count(); ++i) delete *static_cast<Object_list**>(cubes.element_at(i));
    Safe_free(node_name);
    Safe_free(pin_text);
}

Inout_node::Inout_node(int ref, const char* name, Block* owner_block, int pol, int pin_number, int type, char virt,
                       int flag_bits, const char* text)
    : Nodea(ref, name, owner_block, pin_number, type, virt, flag_bits, text) {
    polarity = pol;
}

// ---------------------------------------------------------------- lists

int Nodea::allows_qualifier(int q) const { return Primitive_allows(prim_type, q); }

void Nodea::reserved_operation() { Fatal(E3013_msg, "Internal error: node operation not available for this node."); }

void Inout_node::reserved_operation() { Node_internal_error(); }

// Looks the key up without making an entry, unlike cube_list, so const queries leave the array as
// it is. Null means that the node has no list for q, which is different from an empty list.
Object_list* Nodea::existing_list(int q) const {
    long i = cubes.index_of(List_key(q));
    if (i < 0) return nullptr;
    return *static_cast<Object_list**>(const_cast<gsparse<Object_list*>&>(cubes).element_at(i));
}

int Nodea::has_qualifier_list(int q) const {
    Check_input_qualifier(q);
    return existing_list(q) != nullptr;
}

int Nodea::has_cubes(int q) const {
    Check_input_qualifier(q);
    Object_list* l = existing_list(q);
    return l && !l->is_empty();
}

Object_list* Nodea::cube_list(int q) {
    Check_input_qualifier(q);
    // The reference points into the sparse array, so storing the new list through it also fills
    // the slot for later lookups.
    Object_list*& slot = cubes[List_key(q)];
    if (!slot) slot = new Object_list;
    return slot;
}

bool Nodea::has_any_cubes() const {
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
        if (has_cubes(q)) return true;
    return false;
}

// A node can have several output columns, one for each output attribute, and one with a positive
// count is enough. A node without a block or without Domain 2 counts as unused.
bool Nodea::has_counted_column() const {
    Domain* d = owner ? owner->get_domain(2) : nullptr;
    if (!d) return false;
    for (int i : d->columns_of(node_ref))
        if (d->ref_cnt[i] > 0) return true;
    return false;
}

bool Nodea::is_driven_pin_cell() const { return pin != 0 && Primitive_has_output_cell(prim_type) && has_any_cubes(); }

void Nodea::add_flags(int mask) {
    // Bits are only ever added here. The block's flag_union is raised along with them, so that it
    // covers what its nodes carry.
    flags |= mask;
    if (owner) owner->flag_union |= mask;
}

Domain* Nodea::get_domain(int n) const {
    if (!owner) Node_internal_error();
    return owner->get_domain(n);
}

// ---------------------------------------------------------------- cubes

void Nodea::add_cube(int q, Cube* cube) {
    if (q == 0) return;
    Check_input_qualifier(q);
    Domain* d2 = get_domain(2);
    // A cube without a column space of its own is read in Domain 2. The counts are kept in Domain
    // 2 in either case.
    Domain* d = cube->pDom ? cube->pDom : d2;
    int kept = 0, dropped = 0;
    for (int i = cube->next_column(-1, d->group_size); i >= 0; i = cube->next_column(i, d->group_size)) {
        if (!cube->is_literal(i)) continue;
        // The use is counted before the test for a special column, so a literal that is dropped
        // from the cube still leaves its column counted.
        d2->raise_count(i);
        if (d2->is_special(i)) {
            cube->remove_literal(i);
            ++dropped;
        } else {
            ++kept;
        }
    }
    // Only a cube that lost all its literals is left out. One that had none to begin with has
    // dropped == 0 and is still appended.
    if (dropped > 0 && kept == 0) return;
    cube_list(q)->append(cube);
}

void Nodea::copy_cubes(int q, Nodea* other, int other_q) {
    if (q == 0 || other_q == 0 || !other || !other->has_cubes(other_q)) return;
    // The list is walked from a copy: adding to this node's own list (other
    // may be this node) must not disturb the walk.
    std::vector<Cube*> list;
    gslist_iterator<Object> it(*other->cube_list(other_q));
    while (Object* o = it.next()) list.push_back(static_cast<Cube*>(o));
    // The same Cube object ends up on both lists, and each add_cube counts its literals once more,
    // so every list that holds the cube gives up its own uses on release.
    for (Cube* c : list) add_cube(q, c);
}

// Undoes the counting of add_cube and follows the nodes that fall out of use. If the cubes of q
// read B and C with counts 1 and 3, these become 0 and 2: C stays, while B, if nothing keeps it,
// is removed and its own cubes are released the same way. The cubes are not deleted here, since
// copy_cubes may have put them on another list too.
void Nodea::release_qualifier(int q) {
    Check_input_qualifier(q);
    Object_list* l = existing_list(q);
    if (!l) return;
    // Taken off the node first: a cascade that comes back to this node (a
    // removed node whose cubes read it) then finds the list empty instead of
    // giving up the same uses twice.
    std::vector<Cube*> list;
    while (!l->is_empty()) list.push_back(static_cast<Cube*>(l->remove_first()));
    Domain* d2 = get_domain(2);
    for (Cube* cube : list) {
        Domain* d = cube->pDom ? cube->pDom : d2;
        for (int i = cube->next_column(-1, d->group_size); i >= 0; i = cube->next_column(i, d->group_size)) {
            if (!cube->is_literal(i)) continue;
            // A positive count means that some other use of the column remains, so neither the
            // column nor its node is touched.
            if (d2->lower_count(i) > 0) continue;
            cube->clear_column(i);
            Nodea* n = owner->find_node(d2->node_ref[i]);
            if (!n || owner->keep_node(n)) break;
            // A node with a pin whose type has a q or cmo output stays, even when nothing reads it
            // any more.
            if (n->pin != 0 && (n->allows_qualifier(Q_q) || n->allows_qualifier(Q_cmo))) continue;
            // Another output column of the node may still be in use. The test for Pin_removed
            // stops the cascade from removing a node twice when nodes read each other.
            if (n->has_counted_column() || n->pin == Pin_removed) continue;
            n->remove();
            // The append comes after remove() returns, so nodes that fell further down the cascade
            // stand earlier in removed_nodes. The node object itself is not deleted.
            Pld_mapping.removed_nodes.append(n);
        }
    }
}

// The release must come first, because it needs the list to find the uses to give up.
void Nodea::drop_qualifier(int q) {
    release_qualifier(q);
    long i = cubes.index_of(List_key(q));
    if (i < 0) return;
    delete *static_cast<Object_list**>(cubes.element_at(i));
    *static_cast<Object_list**>(cubes.element_at(i)) = nullptr;
    // The entry stays in the array under the removed key, so a lookup of q no longer finds it and
    // cube_list would make a fresh list.
    cubes.replace_key(List_key(q), sparse::removed_key);
}

void Nodea::remove() {
    // The pin is marked before any list is released, so a cascade that returns to this node sees
    // it as already removed.
    pin = Pin_removed;
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
        if (allows_qualifier(q)) release_qualifier(q);
}

// The cubes of q that have a column space, in list order.
std::vector<Cube*> Nodea::placed_cubes(int q) const {
    std::vector<Cube*> v;
    Object_list* l = existing_list(q);
    if (!l) return v;
    gslist_iterator<Object> it(*l);
    while (Object* o = it.next())
        if (static_cast<Cube*>(o)->pDom) v.push_back(static_cast<Cube*>(o));
    return v;
}

bool Nodea::references(int q, int ref) const {
    if (!allows_qualifier(q)) return false;
    for (Cube* cube : placed_cubes(q)) {
        Domain* d = cube->pDom;
        for (int i = cube->next_column(-1, d->group_size); i >= 0; i = cube->next_column(i, d->group_size)) {
            // A contradictory column ends the walk of this cube only; the next cube is still
            // examined.
            if (cube->is_contradictory(i)) break;
            if (cube->is_literal(i) && d->node_ref[i] == ref) return true;
        }
    }
    return false;
}

// Literals are counted over all the cubes together, so two cubes with one literal each also end
// the run. ref and att are left unchanged when the result is false.
bool Nodea::single_source(int q, int& ref, int& att) const {
    bool found = false;
    for (Cube* cube : placed_cubes(q)) {
        Domain* d = cube->pDom;
        for (int i = 0; i < d->group_size; ++i) {
            if (!cube->is_literal(i)) continue;
            if (found) {
                std::cerr << "VHSYN: Internal error: multiple connections where only one was expected.\n"
                          << "nodeto:" << (node_name ? node_name : "") << ",att:" << att << ",nodefrom:" << ref << "\n";
                Exit_program(1);
            }
            found = true;
            ref = d->node_ref[i];
            att = d->att_ref[i];
        }
    }
    return found;
}

// ---------------------------------------------------------------- initialiser

void Nodea::set_initializer(int value, int ref, int att) {
    init_value = static_cast<int8_t>(value);
    // -999 marks an initialiser with a value but no source node, while -1 means no initialiser at
    // all; merge relies on the difference.
    init_node_ref = -999;
    init_att_ref = -1;
    if (ref < 0) return;
    init_node_ref = ref;
    Nodea* source = owner ? owner->find_node(ref) : nullptr;
    if (!source) {
        std::cerr << "node_ref: " << ref << "\n";
        Node_fatal("can't find node for node_ref");
    }
    // Without a usable attribute the source is read through the default output of its type: cmo
    // (4) for a BUF, q (3) for a DFF.
    init_att_ref = att >= 1 ? att : Primitive_att_ref(source->prim_type);
    Domain* d2 = get_domain(2);
    int column = d2->find_column(init_node_ref, init_att_ref);
    if (column < 0) Node_internal_error();
    // Holds the source column in use while the initialiser is pending, since no cube reads it yet.
    // connect_initializer gives this use back.
    d2->raise_count(column);
    connect_initializer();
}

// A nonzero value goes to the ap input and zero to ar. If the type does not allow the matching
// input, the initialiser stays pending in the node.
void Nodea::connect_initializer() {
    int q;
    if (init_value != 0 && allows_qualifier(Q_ap))
        q = Q_ap;
    else if (init_value == 0 && allows_qualifier(Q_ar))
        q = Q_ar;
    else
        return;
    // A value-only initialiser names no output to connect.
    if (init_node_ref < 0) return;
    owner->connect(init_node_ref, init_att_ref, node_ref, q, false);
    Domain* d2 = get_domain(2);
    int column = d2->find_column(init_node_ref, init_att_ref);
    if (column < 0) Node_internal_error();
    // The pending use is given up only after the connection is made, so the column keeps its count
    // throughout.
    d2->lower_count(column);
    // Back to the field defaults, which merge reads as no initialiser.
    init_value = 0;
    init_node_ref = -1;
    init_att_ref = 0;
}

// ---------------------------------------------------------------- merging

void Nodea::merge(Nodea* other) {
    // Polarities combine by exclusive or, so two inversions cancel: 1 and 1 give 0.
    polarity ^= other->polarity;
    other->polarity = 0;

    flags |= other->flags;
    if ((flags & NF_ACTIVEHIGH) && (flags & NF_ACTIVELOW)) Node_fatal("signal can't be both active low and high");
    if ((flags & NF_USEPOL) && (flags & NF_KEEPPOL)) Node_fatal("signal polarity can't be both opt'd and left alone");
    int ff = flags & (NF_DFORCE | NF_TFORCE | NF_DT_OPT);
    // ff & (ff - 1) clears the lowest set bit, so a nonzero rest means more than one flip-flop
    // choice. DFORCE with TFORCE is 0x208, which leaves 0x200; both are then replaced by DT_OPT
    // and the run goes on.
    if (ff != 0 && (ff & (ff - 1)) != 0) {
        std::cerr << "incompatible flip flop type attributes.";
        flags = (flags & ~(NF_DFORCE | NF_TFORCE)) | NF_DT_OPT;
    }

    if (lab[0] && other->lab[0]) {
        // Two different names are only warned about, and this node keeps its own.
        if (std::strcmp(lab, other->lab) != 0)
            std::cerr << "\nwarning: attempt to force incompatible lab assignments ignored\n";
    } else if (other->lab[0]) {
        std::memcpy(lab, other->lab, sizeof lab);
    }

    // From here on other has an initialiser, either with a source or with a value only (-999).
    if (other->init_node_ref == -1) return;
    if (init_node_ref == -1) {
        // The pending use of the source column moves over with these fields, so it is not raised
        // again; connect_initializer lowers it if it can connect.
        init_value = other->init_value;
        init_node_ref = other->init_node_ref;
        init_att_ref = other->init_att_ref;
        other->init_value = 0;
        other->init_node_ref = -1;
        other->init_att_ref = 0;
        connect_initializer();
    } else if (init_node_ref != other->init_node_ref) {
        std::cerr << "\nVHSYN: while processing " << (node_name ? node_name : "") << "\n";
        Node_fatal("incompatible initializers were found\n");
    }
    other->init_node_ref = -1;
}

// ---------------------------------------------------------------- attributes

// The flag that an attribute's value selects (flags[value]; 0 for none);
// absent is none, a value beyond the table ends the run with the message.
static int Attribute_flag(const Signal_attributes& atts, const char* name, std::initializer_list<int> flags,
                          const char* message) {
    // For polarity, 0 selects KEEPPOL, 1 selects USEPOL, 2 selects nothing and 3 ends the run.
    int value = atts.attribute_int(name);
    if (value == -1) return 0;
    if (value < 0 || value >= static_cast<int>(flags.size())) Node_fatal(message);
    return flags.begin()[value];
}

void Inout_node::read_attributes(const Signal_attributes& atts) {
    if (atts.has_attribute("lab_force")) {
        std::string text = atts.attribute_text("lab_force");
        // The lab field holds two characters; a longer name cannot be a LAB.
        if (text.size() > 2) {
            std::cerr << "\nwarning: lab_force '" << text << "' ignored: more than 2 characters\n";
        } else {
            // Clearing all three bytes first keeps a zero after at most two characters, which the
            // strcmp in merge needs.
            std::memset(lab, 0, sizeof lab);
            std::memcpy(lab, text.data(), text.size());
        }
    }
    int f = 0;
    // An absent attribute reads as -1, so only an explicit level of 0 sets NF_NOMIN.
    if (atts.attribute_int("opt_level") == 0) f |= NF_NOMIN;
    if (atts.has_attribute("synthesis_off")) is_virtual = 0;
    if (atts.has_attribute("force")) f |= NF_FACTOR;
    if (atts.has_attribute("mcell")) f |= NF_MCELL;
    if (atts.has_attribute("soft")) f |= NF_SOFT;

    f |= Attribute_flag(atts, "ff_type", {NF_DFORCE, NF_TFORCE, NF_DT_OPT, 0}, "illegal flip-flop attrib. val\n");
    // f keeps growing and is passed whole each time. Repeating bits does no harm, because
    // add_flags only ors them in.
    add_flags(f);
    f |= Attribute_flag(atts, "polarity", {NF_KEEPPOL, NF_USEPOL, 0}, "illegal polarity attrib. val\n");
    add_flags(f);
    f |= Attribute_flag(atts, "sum_split", {0, NF_MIN_SS}, "illegal sum_split val\n");
    add_flags(f);
}

// ---------------------------------------------------------------- dump

void Nodea::print_body(std::ostream& os, const char* head, bool with_polarity) const {
    os << head;
    os << " node_ref: " << node_ref << " node_name: " << (node_name ? node_name : "");
    if (with_polarity) os << " polarity: " << polarity << "\n";
    if (pin != 0) os << " Assigned pin or phys. node: " << pin;
    os << " Block#: ";
    if (owner)
        os << owner->block_number;
    else
        os << "none";
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
        if (!allows_qualifier(q)) continue;
        // The heading appears for every allowed qualifier, even when its list is missing.
        os << "\nnodenet: " << q << "\n";
        if (Object_list* l = existing_list(q)) l->print(os);
    }
    os << "End Nodea.\n";
}

std::ostream& Nodea::print(std::ostream& os) const {
    print_body(os, "Begin Nodea:\n", false);
    return os;
}

std::ostream& Inout_node::print(std::ostream& os) const {
    print_body(os, "Begin Inout_node\n", true);
    return os;
}

// ---------------------------------------------------------------- persistence

void Nodea::write_poly(Poly_write* w) const {
    // The order must match read_poly. Flags, polarity, lab, initialiser and pin text are not
    // written here.
    w->write_long(node_ref);
    w->write_string(node_name);
    Write_object_pointer(w, owner);
    w->write_long(pin);
    w->write_long(prim_type);
}

void Nodea::read_poly(Poly_read* r) {
    r->read_long(node_ref);
    // The node owns its name, so the old one is freed before the read replaces it.
    Safe_free(node_name);
    r->read_string(node_name);
    Read_object_pointer(r, owner);
    r->read_long(pin);
    r->read_long(prim_type);
    // The type indexes the cell table.
    Primitive_entry(prim_type);
}

void Inout_node::write_poly(Poly_write* w) const {
    // Every allowed qualifier has its list in the file, so a list that a
    // type change left missing is made (empty) first.
    Inout_node* self = const_cast<Inout_node*>(this);
    // No qualifier numbers are written; the reader works out which list is which from the allowed
    // mask of the type. A change to a mask in the primitive table therefore changes the file
    // layout.
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
        if (allows_qualifier(q)) w->write_object(self->cube_list(q));
}

void Inout_node::read_poly(Poly_read* r) {
    // prim_type must already hold the stored type, because it decides how many lists are read and
    // for which qualifiers.
    for (int q = First_input_qualifier; q <= Last_qualifier; ++q)
        if (allows_qualifier(q)) {
            r->read_embedded(cube_list(q));
            Check_list_class(*cube_list(q), Cube::class_record);
        }
}
