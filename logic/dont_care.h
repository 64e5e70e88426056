// A don't-care condition of the design: a sum of cubes whose minterms may be
// taken as either value when equations are minimized, and the variables it
// mentions.
#pragma once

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

private:
    void compute_support();
};

typedef gslist<Dont_care> Dont_care_ptrgslist;

// A list of don't-cares; it owns its entries only when cleared with deletion.
class Dont_care_list : public Dont_care_ptrgslist {
public:
    void clear(int delete_entries);
};
