// A don't-care condition of the design: a sum of cubes whose minterms may be
// taken as either value when equations are minimized, and the variables it
// mentions.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/frame/containers.h"

class Expr_node;
class Set;
class Sum_of_cubes;

class Dont_care {
public:
    // Takes over the caller's reference to the sum.
    explicit Dont_care(Expr_node* expression);
    ~Dont_care();
    Dont_care(const Dont_care&) = delete;
    Dont_care& operator=(const Dont_care&) = delete;

    int uses_variable(int index) const;
    // Replaces the condition (taking over the caller's reference).
    void set_expr(Sum_of_cubes* sum);
    int meets(const Set* set) const;
    Set* add_support_to(Set* set) const;
    // The condition (always a Sum_of_cubes), made again from the packed form
    // when it is held packed; it stays made until unpacked_done().
    Expr_node* expression() const;
    // The condition made by expression() is not needed any more: it is
    // held packed again.
    void unpacked_done() const;
    int cube_count() const;
    // The variables the condition reads, rising; null when it is held as a
    // set that holds every number past its bytes.
    const std::vector<int>* support_members() const { return wide_support ? nullptr : &support; }

    // Counts every change of an entry's condition and every entry deleted,
    // so that an index over the entries knows when it is out of date.
    static unsigned long generation;

private:
    // A bit set as its members: the numbers of its set bits, its highest
    // number and its fill byte, from which the same bytes are made again.
    struct Packed_set {
        int16_t highest = -1;
        uint8_t fill = 0;
        std::vector<int16_t> members;
    };
    struct Packed_cube {
        bool present = false;  // a null entry of the sum
        Packed_set positive, negative;
    };
    // The design's don't-cares are many, and the bit sets of their cubes
    // and supports store every number below their highest member: held
    // made, their bytes grow with each one's place among the signals (the
    // square of an enumeration array's length). Held packed, each costs
    // what it reads.
    void pack(Expr_node* e);
    void compute_support(const Expr_node* e);
    mutable Expr_node* made = nullptr;  // one reference held; null while packed
    Sum_of_cubes* shell = nullptr;      // the sum without its cubes: its table and position
    std::vector<Packed_cube> cubes;
    std::vector<int> support;
    Set* wide_support = nullptr;  // owned; the support of a condition held made only
};

typedef gslist<Dont_care> Dont_care_ptrgslist;

// A list of don't-cares; it owns its entries only when cleared with deletion.
class Dont_care_list : public Dont_care_ptrgslist {
public:
    void clear(int delete_entries);
    // Appends the entry to the list and to its index (entries appended
    // through the plain list are found too, by walking it all again).
    int append(Dont_care* d);
    // The entries to take into a minimization whose variables are `v`, in
    // the list's order: each entry whose support meets v together with the
    // supports of the entries taken before it. The supports taken are
    // added to v. Found through an index of the entries by the variables
    // they read, so that the design's many small don't-cares are not all
    // tested at each equation.
    void take_meeting(Set& v, Dont_care_ptrgslist& taken) const;

private:
    struct Index {
        unsigned long generation = ~0ul;
        const void* first = nullptr;
        const void* last = nullptr;
        bool plain = false;  // every support a finite set
        std::vector<Dont_care*> entries;
        std::unordered_map<int, std::vector<int>> readers;  // variable -> entry positions, rising
    };
    mutable Index index;
    bool index_current() const;
    void refresh_index() const;
    void index_entry(Dont_care* d) const;
};
