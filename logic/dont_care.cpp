/*
 * Keeps each don't-care condition either as a live sum of cubes or packed as short member lists,
 * and finds the conditions that matter to one minimization. pack() reads the support from the sum,
 * copies the cubes into lists and lets the sum go; expression() builds the sum again and
 * unpacked_done() drops it. The list's index maps a variable to the positions of the entries that
 * read it, and is used only while its generation and both list ends still match. A condition that
 * cannot be packed stays live.
 */
#include "logic/dont_care.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>

#include "foundation/sets/bitset.h"
#include "logic/sum_of_cubes.h"

unsigned long Dont_care::generation = 0;

Dont_care::Dont_care(Expr_node* e) { pack(e); }

Dont_care::~Dont_care() {
    ++generation;
    delete wide_support;
    if (made) made->release();
    if (shell) shell->release();
}

// Runs while the sum is still held, since pack() may release it right afterwards. Anything but a
// Sum_of_cubes leaves an empty support.
void Dont_care::compute_support(const Expr_node* e) {
    support.clear();
    delete wide_support;
    wide_support = nullptr;
    if (!e || e->metaclass() != &Sum_of_cubes::class_record) return;
    Set members;
    static_cast<const Sum_of_cubes*>(e)->add_support(&members);
    // A set with a fill byte has no last member, so it is kept whole instead of being listed.
    if (members.fill_byte) {
        wide_support = new Set(members);
        return;
    }
    for (int m = members.next_member(-1); m >= 0; m = members.next_member(m)) support.push_back(m);
}

void Dont_care::pack(Expr_node* e) {
    compute_support(e);
    cubes.clear();
    if (shell) shell->release();
    shell = nullptr;
    // From here on, an early return leaves the condition live in made, with the reference that was
    // taken over.
    made = e;
    if (!e || e->metaclass() != &Sum_of_cubes::class_record || wide_support) return;
    const Sum_of_cubes* sum = static_cast<const Sum_of_cubes*>(e);
    // Only plain cubes are packed: a null entry or a set that holds every
    // number past its bytes stays as it is.
    for (int i = 0; i < sum->cube_count(); ++i) {
        const Cubic_term* c = sum->cube(i);
        if (!c || c->positive.fill_byte || c->negative.fill_byte) {
            cubes.clear();
            return;
        }
    }
    auto pack_set = [](const Set& from, Packed_set& to) {
        to.highest = from.highest;
        to.fill = from.fill_byte;
        // Every bit of the stored bytes, those past the highest number too.
        for (int i = 0; i < from.length; ++i) {
            // Eight clear bytes at a time: most of a cube's bytes are.
            uint64_t word = 0;
            // i += 7 and the loop's own step together pass eight bytes; the length test keeps the
            // copy inside the stored bytes.
            if (i + 8 <= from.length && (std::memcpy(&word, from.data + i, 8), word == 0)) {
                i += 7;
                continue;
            }
            // Clears the lowest set bit each round: byte 1 holding 5 gives members 8 and 10.
            for (unsigned b = from.data[i]; b; b &= b - 1)
                to.members.push_back(static_cast<int16_t>(8 * i + __builtin_ctz(b)));
        }
    };
    cubes.resize(static_cast<size_t>(sum->cube_count()));
    for (int i = 0; i < sum->cube_count(); ++i) {
        Packed_cube& to = cubes[static_cast<size_t>(i)];
        to.present = true;
        pack_set(sum->cube(i)->positive, to.positive);
        pack_set(sum->cube(i)->negative, to.negative);
    }
    shell = new Sum_of_cubes(sum->table, sum);
    made = nullptr;
    // Released last, because the cubes and the shell above are both read from it.
    e->release();
}

// The reference stays with this object, so the caller must not release the result; a second call
// before unpacked_done() returns the same sum.
Expr_node* Dont_care::expression() const {
    if (made || !shell) return made;
    auto unpack_set = [](const Packed_set& from, Set& to) {
        to.fill_byte = 0;
        to.resize(from.highest);
        for (int16_t m : from.members) to.data[m >> 3] = static_cast<uint8_t>(to.data[m >> 3] | (1u << (m & 7)));
        to.fill_byte = from.fill;
    };
    Sum_of_cubes* sum = new Sum_of_cubes(shell->table, shell);
    for (const Packed_cube& c : cubes) {
        Cubic_term* t = new Cubic_term();
        unpack_set(c.positive, t->positive);
        unpack_set(c.negative, t->negative);
        sum->append_cube(t);
    }
    made = sum;
    return made;
}

// Without a shell the live sum is the only form of the condition, so it is kept.
void Dont_care::unpacked_done() const {
    if (!shell || !made) return;
    made->release();
    made = nullptr;
}

int Dont_care::cube_count() const {
    if (shell && !made) return static_cast<int>(cubes.size());
    return made && made->metaclass() == &Sum_of_cubes::class_record
               ? static_cast<const Sum_of_cubes*>(made)->cube_count()
               : 0;
}

// The binary search relies on compute_support() listing the members in rising order.
int Dont_care::uses_variable(int index) const {
    if (wide_support) return wide_support->contains(index);
    return std::binary_search(support.begin(), support.end(), index) ? 1 : 0;
}

void Dont_care::set_expr(Sum_of_cubes* sum) {
    ++generation;
    // The new condition may be the one held made (one more reference).
    Expr_node* old = made;
    // pack() overwrites made without releasing it, so the old reference is set aside first and
    // dropped only after packing.
    made = nullptr;
    pack(sum);
    if (old) old->release();
}

int Dont_care::meets(const Set* set) const {
    if (!set) return 0;
    if (wide_support) return wide_support->intersects(*set);
    for (int m : support)
        if (set->contains(m)) return 1;
    return 0;
}

Set* Dont_care::add_support_to(Set* set) const {
    if (wide_support) return set->union_with(*wide_support);
    for (int m : support) set->add(m);
    return set;
}

void Dont_care_list::clear(int delete_entries) {
    while (!is_empty()) {
        Dont_care* d = remove_first();
        if (delete_entries) delete d;
    }
}

bool Dont_care_list::index_current() const {
    return index.generation == Dont_care::generation && index.first == first() && index.last == last();
}

void Dont_care_list::index_entry(Dont_care* d) const {
    const int position = static_cast<int>(index.entries.size());
    index.entries.push_back(d);
    const std::vector<int>* members = d->support_members();
    if (!members) {
        // One support without an end rules out lookups, so take_meeting() walks the list instead.
        index.plain = false;
        return;
    }
    for (int m : *members) index.readers[m].push_back(position);
}

int Dont_care_list::append(Dont_care* d) {
    // Asked before the append, which moves the list's end and would make a good index look stale.
    // A stale index is left for refresh_index() to rebuild.
    const bool current = index_current();
    const int status = Dont_care_ptrgslist::append(d);
    if (current && status == 0) {
        index_entry(d);
        index.first = first();
        index.last = last();
    }
    return status;
}

void Dont_care_list::refresh_index() const {
    if (index_current()) return;
    index.generation = Dont_care::generation;
    index.first = first();
    index.last = last();
    index.plain = true;
    index.entries.clear();
    index.readers.clear();
    gslist_iterator<Dont_care> it(*this);
    while (Dont_care* d = it.next()) index_entry(d);
}

// With v = {1} and supports {2,3}, {1,2}, {2,4}, position 1 is queued first; it adds 2, which
// queues position 2, which adds 4. Position 0 is passed over although it reads 2, because it comes
// earlier.
void Dont_care_list::take_meeting(Set& v, Dont_care_ptrgslist& taken) const {
    refresh_index();
    if (!index.plain || v.fill_byte) {
        gslist_iterator<Dont_care> it(*this);
        while (Dont_care* d = it.next())
            if (d->meets(&v)) {
                d->add_support_to(&v);
                taken.append(d);
            }
        return;
    }
    // An entry is taken when it meets v as it stands once the entries
    // before it are taken: the candidates go in order of position, and a
    // variable that an entry adds makes candidates only of those after it.
    std::priority_queue<int, std::vector<int>, std::greater<int>> waiting;
    // Keeps an entry that shares several variables with v from being queued, and so taken, twice.
    std::vector<char> queued(index.entries.size(), 0);
    auto note = [&](int variable, int after) {
        auto found = index.readers.find(variable);
        if (found == index.readers.end()) return;
        for (int p : found->second)
            if (p > after && !queued[static_cast<size_t>(p)]) {
                queued[static_cast<size_t>(p)] = 1;
                waiting.push(p);
            }
    };
    for (int m = v.next_member(-1); m >= 0; m = v.next_member(m)) note(m, -1);
    while (!waiting.empty()) {
        const int p = waiting.top();
        waiting.pop();
        Dont_care* d = index.entries[static_cast<size_t>(p)];
        for (int m : *d->support_members())
            if (!v.contains(m)) {
                v.add(m);
                note(m, p);
            }
        taken.append(d);
    }
}
