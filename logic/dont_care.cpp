#include "logic/dont_care.h"

#include "foundation/sets/bitset.h"
#include "logic/sum_of_cubes.h"

Dont_care::Dont_care(Expr_node* e) : expression(e) { compute_support(); }

Dont_care::~Dont_care() {
    delete support;
    if (expression) expression->release();
}

void Dont_care::compute_support() {
    support = new Set;
    if (expression && expression->metaclass() == &Sum_of_cubes::class_record)
        static_cast<Sum_of_cubes*>(expression)->add_support(support);
}

int Dont_care::uses_variable(int index) const { return support ? support->contains(index) : 0; }

void Dont_care::set_expr(Sum_of_cubes* sum) {
    delete support;
    support = nullptr;
    if (expression) expression->release();
    expression = sum;
    compute_support();
}

int Dont_care::meets(const Set* set) const { return support && set && support->intersects(*set); }

Set* Dont_care::add_support_to(Set* set) const {
    if (support) set->union_with(*support);
    return set;
}

void Dont_care_list::clear(int delete_entries) {
    while (!is_empty()) {
        Dont_care* d = remove_first();
        if (delete_entries) delete d;
    }
}
