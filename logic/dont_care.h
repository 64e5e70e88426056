// A don't-care condition of the design: a sum of cubes whose minterms may be
// taken as either value when equations are minimized, and the variables it
// mentions.
#pragma once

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

    Expr_node* expression = nullptr;  // one reference held; always a Sum_of_cubes
    Set* support = nullptr;           // owned

    // Counts every change of an entry's condition and every entry deleted,
    // so that an index over the entries knows when it is out of date.
    static unsigned long generation;

private:
    void compute_support();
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
