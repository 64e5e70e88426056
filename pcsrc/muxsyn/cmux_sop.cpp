/*
 * Keeps a sum of products as a table of byte rows, converts it from and to Sum_of_cubes, and
 * estimates its cost in cells. New rows come from one allocation helper and enter the array
 * through one append helper, so the list owns each row and frees it on removal. Row width follows
 * the column count, and spare room behind it lets columns be added mostly in place. Comparisons
 * look at the columns alone, not at the padding. The last part searches a registry of factor
 * records, each holding a reference to its definition.
 */
#include "pcsrc/muxsyn/cmux_sop.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "design/symbol_map.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/store/pcontainers.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/mux_state.h"

// ---- Cmux_sop: storage ----

Cmux_sop::Cmux_sop(const Cmux_sop& other) : Dobject() { copy_from(other); }

// Only the column count of the other list is used, not its cubes. With k = 2, cube 2 gets negative
// in the first new column and positive in the second, as 2 is binary 10 read from the low bit. The
// rows differ from each other as long as n is at most 2 to the power k.
Cmux_sop::Cmux_sop(const Cmux_sop& other, int k, int n) : Dobject() {
    column_count = other.column_count + k;
    set_cube_size();
    for (int i = 0; i < n; ++i) {
        uint8_t* c = new_cube();
        std::memset(c, 0, cube_size);
        for (int j = 0; j < k; ++j) c[other.column_count + j] = ((i >> j) & 1) ? Cube_positive : Cube_negative;
        append_buffer(c);
    }
}

Cmux_sop::~Cmux_sop() { clear(); }

// The capacity goes back to 0 with the rows: it is a promise about existing buffers, and copy_from
// allocates later ones at cube_size alone.
void Cmux_sop::clear() {
    for (int i = 0; i < cube_count; ++i) Safe_free(cubes[i]);
    Safe_free(cubes);
    cubes = nullptr;
    cube_count = 0;
    cube_capacity = 0;
}

// Appends to what is there, so the list must be empty and its capacity 0, as after construction or
// clear(). Spare capacity of the source is not taken over.
void Cmux_sop::copy_from(const Cmux_sop& other) {
    column_count = other.column_count;
    cube_size = other.cube_size;
    for (int i = 0; i < other.cube_count; ++i) {
        uint8_t* c = static_cast<uint8_t*>(Safe_malloc(cube_size));
        std::memcpy(c, other.cubes[i], cube_size);
        append_buffer(c);
    }
}

void Cmux_sop::assign(const Cmux_sop& other) {
    // Without this test clear() would free the very rows that are to be copied.
    if (&other == this) return;
    clear();
    copy_from(other);
}

void Cmux_sop::set_cube_size() {
    // Rounds up to a multiple of 4: 5 columns give 8 & ~3 = 8 bytes, 4 columns give 7 & ~3 = 4. No
    // columns give 0, which the next line raises to 4.
    cube_size = (column_count + 3) & ~3;
    if (cube_size < 4) cube_size = 4;
}

uint8_t* Cmux_sop::new_cube() {
    set_cube_size();
    // A new row gets the full capacity even when cube_size is smaller, because add_column writes
    // into that room without checking rows one by one.
    return static_cast<uint8_t*>(Safe_malloc(std::max(cube_size, cube_capacity)));
}

// Takes over the buffer, which clear() or remove_cube() later frees.
void Cmux_sop::append_buffer(uint8_t* c) {
    cubes = static_cast<uint8_t**>(Safe_realloc(cubes, sizeof(uint8_t*) * (cube_count + 1)));
    cubes[cube_count++] = c;
}

// Rows move only when the new size exceeds the room they all have. Going from 4 to 5 columns needs
// 8 bytes and reallocates to 8; the ninth column needs 12 and reallocates to 16; the thirteenth
// needs 16 and stays in place.
void Cmux_sop::add_column() {
    int old_size = cube_size;
    ++column_count;
    set_cube_size();
    // The capacity is 0 until the first growth, so the old cube size then stands for the room.
    const int room = std::max(old_size, cube_capacity);
    if (cube_size > room) {
        // Grown by doubling: reallocating every cube at each fourth column
        // made a list that gains a column per factor cost the cube of its
        // width.
        const int grown = std::max(cube_size, 2 * room);
        for (int i = 0; i < cube_count; ++i) {
            uint8_t* c = static_cast<uint8_t*>(Safe_malloc(grown));
            std::memcpy(c, cubes[i], old_size);
            std::memset(c + old_size, 0, grown - old_size);
            Safe_free(cubes[i]);
            cubes[i] = c;
        }
        cube_capacity = grown;
    }
    // Needed even without a reallocation: spare bytes past the former cube size may never have
    // been initialised.
    for (int i = 0; i < cube_count; ++i) cubes[i][column_count - 1] = Cube_absent;
}

void Cmux_sop::append_cube(const Cmux_sop& other, int i) {
    // Must come before new_cube(), which derives the row size from the column count.
    if (!cubes && cube_count == 0) column_count = other.column_count;
    uint8_t* c = new_cube();
    // Columns this list has beyond the other's stay absent.
    int n = column_count < other.column_count ? column_count : other.column_count;
    // Clearing first makes the columns past n absent. Columns that only the other list has are
    // dropped.
    std::memset(c, 0, cube_size);
    std::memcpy(c, other.cubes[i], n);
    append_buffer(c);
}

void Cmux_sop::append_all(const Cmux_sop& other) {
    // Counted first: the other list may be this one.
    int n = other.cube_count;
    for (int i = 0; i < n; ++i) append_cube(other, i);
}

void Cmux_sop::remove_cube(int i) {
    if (i < 0 || i >= cube_count) return;
    Safe_free(cubes[i]);
    // Shifting down, rather than moving the last cube into the gap, keeps the cube order on which
    // first-match scans depend.
    for (int j = i + 1; j < cube_count; ++j) cubes[j - 1] = cubes[j];
    // An emptied list gives up its array as well, and append_cube takes a null array as leave to
    // adopt another column count.
    if (--cube_count == 0) {
        Safe_free(cubes);
        cubes = nullptr;
    }
}

// Duplicates are paired off one by one: if this list holds a cube twice and the other holds it
// once, one copy stays.
void Cmux_sop::remove_matching(const Cmux_sop& other) {
    for (int i = 0; i < other.cube_count; ++i)
        for (int j = 0; j < cube_count; ++j)
            if (cube_equals(other, i, j)) {
                remove_cube(j);
                break;
            }
}

void Cmux_sop::drop_empty_cubes() {
    // Runs downwards because a removal shifts only the cubes above i, which have been tested
    // already.
    for (int i = cube_count - 1; i >= 0; --i)
        if (literal_count(i) == 0) remove_cube(i);
}

void Cmux_sop::clear_column(int column) {
    for (int i = 0; i < cube_count; ++i) cubes[i][column] = Cube_absent;
}

// An absent literal stays absent here, whereas Opposite_literal turns it into a positive one.
void Cmux_sop::flip_literal(int i, int column) {
    uint8_t& b = cubes[i][column];
    if (b == Cube_negative)
        b = Cube_positive;
    else if (b == Cube_positive)
        b = Cube_negative;
}

void Cmux_sop::flip_column(int column) {
    for (int i = 0; i < cube_count; ++i) flip_literal(i, column);
}

// ---- Cmux_sop: queries ----

int Cmux_sop::column_used(int column) const {
    for (int i = 0; i < cube_count; ++i)
        if (cubes[i][column] != Cube_absent) return 1;
    return 0;
}

int Cmux_sop::column_binate(int column) const {
    int seen = 0;
    // The literal codes work as bits: negative 1 and positive 2 combine to 3 only when both
    // polarities occur in the column.
    for (int i = 0; i < cube_count; ++i) seen |= cubes[i][column];
    return seen == 3;
}

int Cmux_sop::used_column_count() const {
    int n = 0;
    for (int j = 0; j < column_count; ++j) n += column_used(j);
    return n;
}

int Cmux_sop::literal_count(int i) const {
    if (i < 0 || i >= cube_count) return 0;
    int n = 0;
    for (int j = 0; j < column_count; ++j) n += cubes[i][j] != Cube_absent;
    return n;
}

namespace {

// Two cubes are disjoint when some column is negative in one and positive in the other (1 | 2 =
// 3), so that their product is 0. An absent literal never gives 3.
int Bytes_disjoint(const uint8_t* a, const uint8_t* b, int columns) {
    for (int j = 0; j < columns; ++j)
        if ((a[j] | b[j]) == 3) return 1;
    return 0;
}

}  // namespace

int Cmux_sop::cubes_disjoint(int i, int j) const { return Bytes_disjoint(cubes[i], cubes[j], column_count); }

// The width is this list's column count, so the other's rows must be at least that long.
int Cmux_sop::cube_disjoint_with(const Cmux_sop& other, int i, int j) const {
    return Bytes_disjoint(other.cubes[i], cubes[j], column_count);
}

// A list of no cubes or one cube counts as disjoint.
int Cmux_sop::all_disjoint() const {
    for (int i = 0; i < cube_count; ++i)
        for (int j = i + 1; j < cube_count; ++j)
            if (!cubes_disjoint(i, j)) return 0;
    return 1;
}

// Each literal of a must occur in b with the same polarity. For a = x and b = x * !y the result is
// 1, with the roles swapped it is 0. A cube without literals is implied by every cube.
int Cmux_sop::cube_contains(const Cmux_sop& other, int i, int j) const {
    const uint8_t* a = other.cubes[i];
    const uint8_t* b = cubes[j];
    for (int k = 0; k < column_count; ++k)
        if (a[k] != Cube_absent && a[k] != b[k]) return 0;
    return 1;
}

int Cmux_sop::cube_equals(const Cmux_sop& other, int i, int j) const {
    return std::memcmp(other.cubes[i], cubes[j], column_count) == 0;
}

int Cmux_sop::cubes_equal(int i, int j) const { return std::memcmp(cubes[i], cubes[j], column_count) == 0; }

// Columns a and b are left out of the comparison; an index that is no column, such as -1, leaves
// out nothing.
int Cmux_sop::cubes_equal_except(int i, int j, int a, int b) const {
    for (int k = 0; k < column_count; ++k)
        if (k != a && k != b && cubes[i][k] != cubes[j][k]) return 0;
    return 1;
}

int Cmux_sop::equals(const Cmux_sop* other) const {
    if (!other || other->cube_count != cube_count || other->column_count != column_count) return 0;
    for (int j = 0; j < cube_count; ++j) {
        int found = 0;
        for (int i = 0; i < other->cube_count && !found; ++i) found = cube_equals(*other, i, j);
        if (!found) return 0;
    }
    return 1;
}

// ---- Cmux_sop: conversions and printing ----

int* Cmux_sop::from_sum(const Sum_of_cubes* sum, int* map, int columns) {
    // Earlier rows are freed before the width changes, so no row of the old size stays in the
    // list.
    clear();
    column_count = columns;
    set_cube_size();
    // The columns of each variable, so that a cube is filled from its own
    // literals: testing every column of every cube made a wide sum's table
    // cost its width once per cube over again.
    std::vector<int> first, next(static_cast<size_t>(columns > 0 ? columns : 0), -1);
    // Builds a chain of columns per variable: first holds its lowest column, next leads to the
    // following one. Walking the columns downwards makes the chains ascend. For the map 5, 3, 5
    // variable 5 gets column 0, then column 2.
    for (int j = columns - 1; j >= 0; --j) {
        int v = map[j];
        // A column without a variable joins no chain and so stays absent in every cube.
        if (v < 0) continue;
        if (v >= static_cast<int>(first.size())) first.resize(static_cast<size_t>(v) + 1, -1);
        next[static_cast<size_t>(j)] = first[static_cast<size_t>(v)];
        first[static_cast<size_t>(v)] = j;
    }
    auto each_column = [&](const Set& literals, auto&& mark) {
        // Variables past the end of first have no column, so the walk stops at the first such
        // member; this relies on next_member running upwards.
        for (int m = literals.next_member(-1); m >= 0 && m < static_cast<int>(first.size());
             m = literals.next_member(m))
            for (int j = first[static_cast<size_t>(m)]; j >= 0; j = next[static_cast<size_t>(j)]) mark(j);
    };
    for (int t = 0; t < sum->cube_count(); ++t) {
        const Cubic_term* term = sum->cube(t);
        uint8_t* c = new_cube();
        std::memset(c, 0, cube_size);
        // A null term still yields a row, all absent, so that cube t of the list stands for term t
        // of the sum.
        if (term) {
            // A variable in both sets of the cube is taken as positive.
            each_column(term->positive, [&](int j) { c[j] = Cube_positive; });
            each_column(term->negative, [&](int j) {
                if (c[j] != Cube_positive) c[j] = Cube_negative;
            });
        }
        append_buffer(c);
    }
    return map;
}

int* Cmux_sop::from_sum_support(const Sum_of_cubes* sum) {
    std::vector<int> order;
    std::vector<char> seen;
    // Gives each variable one column, at its first occurrence; seen grows on demand because the
    // highest index is not known beforehand.
    auto note = [&](int v) {
        if (v >= static_cast<int>(seen.size())) seen.resize(v + 1, 0);
        if (!seen[v]) {
            seen[v] = 1;
            order.push_back(v);
        }
    };
    // Within a term the positive literals come before the negative ones: a first term with
    // positive 4 and negative 2 starts the map with 4, 2.
    for (int t = 0; t < sum->cube_count(); ++t) {
        const Cubic_term* term = sum->cube(t);
        if (!term) continue;
        for (int m = term->positive.next_member(-1); m >= 0; m = term->positive.next_member(m)) note(m);
        for (int m = term->negative.next_member(-1); m >= 0; m = term->negative.next_member(m)) note(m);
    }
    // Terms without literals leave no row here, since from_sum is not reached.
    if (order.empty()) {
        clear();
        column_count = 0;
        set_cube_size();
        return nullptr;
    }
    // The map outlives this call, so it cannot stay in the vector; from_sum hands the same pointer
    // back.
    int* map = static_cast<int*>(Safe_malloc(sizeof(int) * order.size()));
    for (size_t j = 0; j < order.size(); ++j) map[j] = order[j];
    return from_sum(sum, map, static_cast<int>(order.size()));
}

Sum_of_cubes* Cmux_sop::to_sum(const int* map, Symbol_map* table) {
    // Changes this list too: cube indices taken before the call may no longer hold.
    drop_empty_cubes();
    Sum_of_cubes* sum = new Sum_of_cubes(table, nullptr);
    int variables = table ? static_cast<int>(table->count()) : 0;
    for (int i = 0; i < cube_count; ++i) {
        Cubic_term* term = new Cubic_term(variables, 1);
        for (int j = 0; j < column_count; ++j) {
            // Literals in a column without a variable are left out of the term, but the term
            // itself is still appended.
            if (map[j] < 0) continue;
            if (cubes[i][j] == Cube_negative) term->negative.add(map[j]);
            if (cubes[i][j] == Cube_positive) term->positive.add(map[j]);
        }
        sum->append_cube(term);
    }
    return sum;
}

void Cmux_sop::print(std::ostream& os, const int* map, const Symbol_map* table) const {
    os << "  (\n";
    for (int i = 0; i < cube_count; ++i) {
        os << (i == 0 ? "      ( " : "    + ( ");
        int literals = 0;
        for (int j = 0; j < column_count; ++j) {
            uint8_t b = cubes[i][j];
            if (b == Cube_absent) continue;
            if (literals++) os << "* ";
            if (b == Cube_negative) os << "!";
            // Without a table the map is not read, and each literal prints as "?".
            const Variable_symbol* v = table ? table->variable_at(map[j]) : nullptr;
            os << (v ? v->name() : "?") << " ";
        }
        if (!literals) os << "0";
        os << ")\n";
    }
    if (cube_count == 0) os << "      (1)\n";
    os << "  );\n";
    os.flush();
}

// ---- Density ordering ----

int Density_cubes::compare(const Sortable* other) const {
    int k = static_cast<const Density_cubes*>(other)->key;
    return k < key ? -1 : k > key ? 1 : 0;
}

void Cmux_sop::sort_by_density() {
    if (!cubes) return;
    std::vector<int>& weight = Mux_module.density_weights;
    // The weights live in shared scratch storage that only grows here; the loop below rewrites
    // each entry this call uses, so leftovers of a wider list do no harm.
    if (static_cast<int>(weight.size()) < column_count) weight.resize(column_count);
    for (int j = 0; j < column_count; ++j) {
        int positive = 0, negative = 0;
        for (int i = 0; i < cube_count; ++i) {
            positive += cubes[i][j] == Cube_positive;
            negative += cubes[i][j] == Cube_negative;
        }
        // The smaller count measures balance: 3 positive and 2 negative literals weigh 2, a column
        // of one polarity weighs 0.
        weight[j] = positive < negative ? positive : negative;
    }
    // A cube's key: the weights of its literal columns summed, so cubes on
    // the most balanced (select-like) columns come first.
    Sorted_list order;
    for (int i = 0; i < cube_count; ++i) {
        int key = 0;
        for (int j = 0; j < column_count; ++j)
            if (cubes[i][j] != Cube_absent) key += weight[j];
        // The wrapper borrows the row, so the array can be overwritten below while the list still
        // holds the pointers.
        order.insert(new Density_cubes(cubes[i], key));
    }
    int i = 0;
    slist_iterator it(order);
    while (void* e = it.next()) {
        // The cast goes through Object because the list hands out its elements as untyped pointers
        // to that base. Deleting the wrapper leaves the row alive.
        Density_cubes* d = static_cast<Density_cubes*>(static_cast<Object*>(e));
        cubes[i++] = d->cube;
        delete d;
    }
}

// ---- Cost estimates ----

int Cmux_sop::small_cube_class(int i) const {
    // For the whole list a single cube is judged like any other, by falling through with index 0.
    if (i == -1) {
        if (cube_count > 1) return 0;
        if (cube_count == 0) return 1;
        i = 0;
    }
    int p = 0, n = 0;
    for (int j = 0; j < column_count; ++j) {
        p += cubes[i][j] == Cube_positive;
        n += cubes[i][j] == Cube_negative;
        if (p > 1 || n > 1) return 0;
    }
    // At most one literal of each polarity is left here, so the sum is 0, 1 or 2; a cube without
    // literals is put in class 1.
    return p + n == 0 ? 1 : p + n;
}

int Cmux_sop::cube_cost(int i) const {
    if (cube_count == 0) return 0;
    int p = 0, n = 0;
    for (int j = 0; j < column_count; ++j) {
        p += cubes[i][j] == Cube_positive;
        n += cubes[i][j] == Cube_negative;
    }
    // One cell takes up to 3 and 3 literals, two up to 4 and 4, three up to
    // 7 and 7; wider cubes take blocks of 7 and 7 for 3 cells each.
    int accumulator = 0;
    // For 9 positive and 2 negative literals the first round takes 3 cells and leaves 2 and -5,
    // which fit one more: 4 in all. A negative remainder simply passes the limits. The return
    // after the loop is reached only by a cube without literals.
    while (p > 0 || n > 0) {
        if (p <= 3 && n <= 3) return accumulator + 1;
        if (p <= 4 && n <= 4) return accumulator + 2;
        if (p <= 7 && n <= 7) return accumulator + 3;
        p -= 7;
        n -= 7;
        accumulator += 3;
    }
    return accumulator;
}

int Cmux_sop::cost() const {
    if (cube_count == 0) return 0;
    int pairs = 0, singles = 0, big = 0, partial = 0, total = 0;
    for (int i = 0; i < cube_count; ++i) {
        switch (small_cube_class(i)) {
            case 2:
                ++pairs;
                break;
            case 1:
                ++singles;
                break;
            default: {
                int c = cube_cost(i);
                ++big;
                // Each full block of 3 cells adds 2 to the total here, and any remainder counts as
                // one partial: a cube cost of 4 adds 2 and one partial.
                total += 2 * (c / 3);
                if (c % 3) ++partial;
            }
        }
    }
    // An odd partial is evened out with a pair. For x * !y plus a * b * c, one pair and one
    // partial become no pair and two partials, and the estimate ends at 2.
    if (partial % 2 == 1 && pairs > 0) {
        --pairs;
        --big;
        ++partial;
    }
    total += partial;
    // Every two partials take one pair and one wide cube off the counts, neither going below 0.
    int h = partial / 2;
    pairs = h >= pairs ? 0 : pairs - h;
    big = big - h < 0 ? 0 : big - h;
    total += pairs / 2;
    // From here on single literals and the remaining wide cubes are counted together. Two single
    // literals cost 1, seven cost 2 + 1 = 3 and eight cost 2 + 2 = 4, while one alone costs
    // nothing.
    big += singles;
    total += 2 * (big / 7);
    if (big > 7)
        total += 2;
    else if (big >= 2)
        total += 1;
    return total;
}

// ---- Factor records ----

Cmux_factor::Cmux_factor(int signal, int key1, int key2, Sum_of_cubes* definition)
    : signal(signal), key1(key1), key2(key2), definition(definition) {
    // Paired with the release in the destructor; copying is disabled, so one record accounts for
    // exactly one reference.
    if (definition) definition->acquire();
}

Cmux_factor::~Cmux_factor() {
    if (definition) definition->release();
}

namespace {

// A null registry counts as empty, which keeps the lookup loops from ever reaching Registry_record
// with null.
int Registry_count(const Object_array* registry) { return registry ? static_cast<int>(registry->count()) : 0; }

Cmux_factor* Registry_record(const Object_array* registry, int i) {
    return static_cast<Cmux_factor*>(static_cast<Object**>(registry->data())[i]);
}

// Every term of s matched, in order, with the first unmatched equal term of d.
int Same_terms_any_order(const Sum_of_cubes* s, const Sum_of_cubes* d) {
    // Both sums must have the same number of terms, since this count also indexes d; the caller
    // compares the counts first.
    int n = s->cube_count();
    std::vector<char> matched(n, 0);
    for (int i = 0; i < n; ++i) {
        int found = 0;
        for (int j = 0; j < n && !found; ++j) {
            // A term of d is used up once matched, so x + x does not match x + y. A null term in s
            // matches nothing and makes the result 0.
            if (matched[j] || !s->cube(i) || !s->cube(i)->equals(d->cube(j))) continue;
            matched[j] = 1;
            found = 1;
        }
        if (!found) return 0;
    }
    return 1;
}

}  // namespace

int Find_factor_by_pair(const Object_array* registry, int a, int b) {
    for (int i = 0; i < Registry_count(registry); ++i) {
        const Cmux_factor* f = Registry_record(registry, i);
        if ((f->key1 == a && f->key2 == b) || (f->key1 == b && f->key2 == a)) return f->signal;
    }
    return -1;
}

int Find_factor_by_signal(const Object_array* registry, int s, Sum_of_cubes** definition) {
    for (int i = 0; i < Registry_count(registry); ++i) {
        const Cmux_factor* f = Registry_record(registry, i);
        if (f->signal != s) continue;
        // The definition is lent without an extra reference; a caller that keeps it beyond the
        // record's life must acquire its own.
        if (definition) *definition = f->definition;
        return s;
    }
    if (definition) *definition = nullptr;
    return -1;
}

int Find_factor_by_sum(const Object_array* registry, const Sum_of_cubes* sum) {
    if (!sum) return -1;
    // The direct comparison covers the whole registry before any reordering is tried, so a later
    // record that is equal outright wins over an earlier one with its terms in another order.
    for (int i = 0; i < Registry_count(registry); ++i) {
        const Cmux_factor* f = Registry_record(registry, i);
        if (f->definition && f->definition->equals(sum)) return f->signal;
    }
    for (int i = 0; i < Registry_count(registry); ++i) {
        const Cmux_factor* f = Registry_record(registry, i);
        if (f->definition && f->definition->cube_count() == sum->cube_count() &&
            Same_terms_any_order(sum, f->definition))
            return f->signal;
    }
    return -1;
}

void Free_factor_registry(Object_array* registry) {
    if (!registry) return;
    // Each record releases its definition as it goes; the registry itself is deleted last because
    // the loop still reads it.
    for (int i = 0; i < Registry_count(registry); ++i) delete Registry_record(registry, i);
    delete registry;
}
