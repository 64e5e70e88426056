// Column spaces and product terms.
#include "pcsrc/pldnda/columns.h"

#include <algorithm>
#include <ostream>

#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/node_messages.h"

// Keeps the column lists that cubes index into, and keeps the use counts in step with the
// literals. A Cube stores column numbers in two sets and reaches its Domain through the pDom it
// inherits from Gate; adding or removing a literal passes through the Domain's checked counters.
// Lookups by node go through an index that is built on demand and has to agree with node_ref. The
// write_poly and read_poly pairs depend on the same field order on both sides.
Metaclass Domain::class_record;
Metaclass Gate::class_record;
Metaclass Cube::class_record;

// ---------------------------------------------------------------- Domain

Domain::Domain(Block* owner_block, int ref, int size, const int* nodes, const int* atts, const int* counts,
               const char* specials)
    : group_size(size), owner(owner_block), domain_ref(ref) {
    // A block without any output has nothing to write; that is not a netlist.
    if (size < 1) Node_internal_error();
    node_ref.assign(size, 0);
    att_ref.assign(size, 0);
    ref_cnt.assign(size, 0);
    special.assign(size, 0);
    for (int i = 0; i < size; ++i) {
        if (nodes) node_ref[i] = nodes[i];
        if (atts) att_ref[i] = atts[i];
        if (counts) ref_cnt[i] = counts[i];
        if (specials) special[i] = static_cast<uint8_t>(specials[i]);
    }
    // The set is sized by its highest column number, not by a count, hence size - 1.
    inverted_columns.resize(size - 1);
    if (owner) owner->record_made(this);
}

// The index lists a node's columns in ascending order, so the first match is also the lowest one.
int Domain::find_column(int node, int att) const {
    for (int i : columns_of(node))
        if (att_ref[i] == att) return i;
    return -1;
}

// Builds the whole index on the first call and reuses it afterwards. The result refers to the
// index itself, so a later set_column can change it under the caller; a node without columns gets
// a shared empty list.
const std::vector<int>& Domain::columns_of(int32_t node) const {
    static const std::vector<int> none;
    if (!ref_index_built) {
        ref_index.clear();
        for (int i = 0; i < group_size; ++i) ref_index[node_ref[i]].push_back(i);
        ref_index_built = true;
    }
    auto at = ref_index.find(node);
    return at == ref_index.end() ? none : at->second;
}

void Domain::set_column(int column, int new_node_ref, int new_att_ref, int flag) {
    check_column(column);
    // Without a built index there is nothing to move, since the next lookup builds it from
    // node_ref. With one, this must run before node_ref is overwritten, because the old value
    // names the list to leave. Both lists stay sorted, which the binary searches rely on.
    if (ref_index_built && node_ref[column] != new_node_ref) {
        std::vector<int>& from = ref_index[node_ref[column]];
        from.erase(std::lower_bound(from.begin(), from.end(), column));
        std::vector<int>& to = ref_index[new_node_ref];
        to.insert(std::lower_bound(to.begin(), to.end(), column), column);
    }
    node_ref[column] = new_node_ref;
    att_ref[column] = new_att_ref;
    // Flag 1 toggles rather than sets, so two such calls restore the inverted bit.
    if (flag != 1) return;
    if (inverted_columns.contains(column))
        inverted_columns.remove(column);
    else
        inverted_columns.add(column);
}

void Domain::rename_column(int node, int att, int new_node_ref, int new_att_ref, int flag) {
    // A copy: set_column moves the renamed columns in the index.
    std::vector<int> columns = columns_of(node);
    // The list covers the node's columns for whatever att_ref they have, so the pair is tested
    // again here.
    for (int i : columns)
        if (node_ref[i] == node && att_ref[i] == att) set_column(i, new_node_ref, new_att_ref, flag);
}

void Domain::check_column(int column) const {
    if (column < 0 || column >= group_size) Node_internal_error();
}

void Domain::raise_count(int column) {
    check_column(column);
    ++ref_cnt[column];
}

int Domain::lower_count(int column) {
    check_column(column);
    if (--ref_cnt[column] < 0) Node_internal_error();
    return ref_cnt[column];
}

void Domain::clear_counts() { std::fill(ref_cnt.begin(), ref_cnt.end(), 0); }

std::ostream& Domain::print(std::ostream& os) const {
    os << "Begin Domain:\n";
    os << "group_size: " << group_size << " domain_ref: " << domain_ref << "\n";
    // The break follows column 0 and then each multiple of 16: column 0 stands alone, then come 1
    // to 16, then 17 to 32.
    auto block = [&](const char* title, auto value) {
        os << title;
        for (int i = 0; i < group_size; ++i) {
            os << value(i) << ' ';
            if (i % 16 == 0) os << "\n";
        }
    };
    block("node_ref:\n", [&](int i) { return node_ref[i]; });
    block("att_ref:\n", [&](int i) { return att_ref[i]; });
    block("ref_cnt:\n", [&](int i) { return ref_cnt[i]; });
    // Widened because a uint8_t would be streamed as a character.
    block("special:\n", [&](int i) { return static_cast<unsigned>(special[i]); });
    return os << "End Domain.\n";
}

// The order here is the order read_poly expects. The node index is left out, as it can be rebuilt
// from node_ref.
void Domain::write_poly(Poly_write* w) const {
    w->write_long(domain_ref);
    w->write_long(group_size);
    Write_object_pointer(w, owner);
    for (int32_t v : node_ref) w->write_long(v);
    for (int32_t v : att_ref) w->write_long(v);
    for (int32_t v : ref_cnt) w->write_long(v);
    for (uint8_t v : special) w->write_byte(v);
    // Held by value, so stored in place where the reader expects it.
    w->write_object(&inverted_columns);
}

void Domain::read_poly(Poly_read* r) {
    r->read_long(domain_ref);
    r->read_long(group_size);
    // Both checks come before the arrays are sized from the stored count.
    if (group_size < 1) Node_internal_error();
    r->check_count(group_size);
    Read_object_pointer(r, owner);
    node_ref.assign(group_size, 0);
    att_ref.assign(group_size, 0);
    ref_cnt.assign(group_size, 0);
    special.assign(group_size, 0);
    for (int32_t& v : node_ref) r->read_long(v);
    for (int32_t& v : att_ref) r->read_long(v);
    for (int32_t& v : ref_cnt) r->read_long(v);
    for (uint8_t& v : special) v = static_cast<uint8_t>(r->read_byte());
    r->read_embedded(&inverted_columns);
    // node_ref was filled directly, so an index built earlier no longer describes it.
    columns_changed();
}

// ---------------------------------------------------------------- Gate

std::ostream& Gate::print(std::ostream& os) const {
    os << "Begin Gate:\n";
    os << "pDom: ";
    if (pDom)
        pDom->print(os);
    else
        os << "NULL";
    os << "\n";
    os << "inverted: " << inverted << "\n";
    return os << "End Gate.\n";
}

void Gate::write_poly(Poly_write* w) const {
    Write_object_pointer(w, pDom);
    w->write_long(inverted);
}

void Gate::read_poly(Poly_read* r) {
    Read_object_pointer(r, pDom);
    r->read_long(inverted);
}

// ---------------------------------------------------------------- Cube

// A cube over a block's Domain is part of that block's netlist.
static void Record_cube(Cube* cube) {
    if (cube->pDom && cube->pDom->owner) cube->pDom->owner->record_made(cube);
}

Cube::Cube(Domain* domain, Set* t, Set* f) : Gate(domain), true_set(t), false_set(f) { Record_cube(this); }

Cube::Cube(Domain* domain, int n) : Gate(domain), true_set(new Set(n - 1)), false_set(new Set(n - 1)) {
    Record_cube(this);
}

// The cube owns both sets. A pointer that the reader still reports as pending is not deleted.
Cube::~Cube() {
    if (!Poly_read::is_pending(true_set)) delete true_set;
    if (!Poly_read::is_pending(false_set)) delete false_set;
}

// Without a Domain the bound comes from the sets: highest members 7 and 3 give 8, and no sets at
// all give 0.
int Cube::column_limit() const {
    if (pDom) return pDom->group_size;
    int h = -1;
    if (true_set) h = std::max<int>(h, true_set->highest);
    if (false_set) h = std::max<int>(h, false_set->highest);
    return h + 1;
}

void Cube::add_literal(int column, bool negative) {
    if (column < 0) return;
    // Tested before the set changes, since is_literal reads the sets. A column already positive
    // that is added as negative is not counted again.
    if (!is_literal(column) && pDom) pDom->raise_count(column);
    Set*& s = negative ? false_set : true_set;
    if (!s) s = new Set(column);
    s->add(column);
}

void Cube::remove_literal(int column) {
    if (column < 0) return;
    // The count has to be settled while the sets still show whether the column was a literal.
    if (is_literal(column) && pDom) pDom->lower_count(column);
    clear_column(column);
}

// Leaves the use counts alone; a caller that needs them right uses remove_literal.
void Cube::clear_column(int column) {
    if (true_set) true_set->remove(column);
    if (false_set) false_set->remove(column);
}

int Cube::next_column(int after, int limit) const {
    // The stored bytes are walked; a set whose fill byte is set holds every
    // column beyond them, so its columns are tried one by one.
    auto next = [&](const Set* s) {
        if (!s) return -1;
        if (!s->fill_byte) return s->next_member(after);
        for (int m = after + 1; m < limit; ++m)
            if (s->contains(m)) return m;
        return -1;
    };
    int a = next(true_set), b = next(false_set);
    // Takes the nearer of the two candidates, where -1 means none. With true set {2, 9}, false set
    // {5}, after 2 and limit 10, the candidates are 9 and 5 and the result is 5; with limit 5 it
    // is -1.
    int m = a < 0 ? b : b < 0 ? a : std::min(a, b);
    return m < limit ? m : -1;
}

bool Cube::has_no_literals() const { return next_column(-1, column_limit()) < 0; }

bool Cube::is_constant_zero() const {
    int n = column_limit();
    for (int i = next_column(-1, n); i >= 0; i = next_column(i, n))
        if (is_contradictory(i)) return true;
    return false;
}

std::ostream& Cube::print(std::ostream& os) const {
    os << "Begin Cube:\n";
    os << "\nTrue set: ";
    if (true_set) true_set->print_members(os);
    os << "\nFalse set: ";
    if (false_set) false_set->print_members(os);
    os << "\n";
    Gate::print(os);
    return os << "End Cube.\n";
}

// Writes just the two sets; pDom and inverted are written by Gate::write_poly.
void Cube::write_poly(Poly_write* w) const {
    Set::write_ptr(w, true_set);
    Set::write_ptr(w, false_set);
}

void Cube::read_poly(Poly_read* r) {
    Set::read_ptr(r, true_set);
    Set::read_ptr(r, false_set);
}
