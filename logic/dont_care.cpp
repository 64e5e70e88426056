#include "logic/dont_care.h"

#include <functional>
#include <queue>

#include "foundation/sets/bitset.h"
#include "logic/sum_of_cubes.h"

unsigned long Dont_care::generation = 0;

Dont_care::Dont_care(Expr_node* e) : expression(e) { compute_support(); }

Dont_care::~Dont_care() {
    ++generation;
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
    ++generation;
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

bool Dont_care_list::index_current() const {
    return index.generation == Dont_care::generation && index.first == first() && index.last == last();
}

void Dont_care_list::index_entry(Dont_care* d) const {
    const int position = static_cast<int>(index.entries.size());
    index.entries.push_back(d);
    if (!d->support) return;
    if (d->support->fill_byte) index.plain = false;
    for (int m = d->support->next_member(-1); m >= 0; m = d->support->next_member(m))
        index.readers[m].push_back(position);
}

int Dont_care_list::append(Dont_care* d) {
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
        for (int m = d->support->next_member(-1); m >= 0; m = d->support->next_member(m))
            if (!v.contains(m)) {
                v.add(m);
                note(m, p);
            }
        taken.append(d);
    }
}
