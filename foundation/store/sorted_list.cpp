// Sorted lists.
#include "foundation/store/sorted_list.h"

#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Sortable::class_record;
Metaclass Sorted_list::class_record;

int Sortable::compare(const Sortable*) const { return not_comparable; }

void Sortable::write_ptr(Poly_write* w, const Sortable* s) { Write_object_pointer(w, s); }
void Sortable::read_ptr(Poly_read* r, Sortable*& s) { Read_object_pointer(r, s); }

// Elements are passed while e compares equal to or after them, so 5 goes into 3, 5, 8 behind the
// existing 5: the answers are 1, 0, -1.
int Sorted_list::insert(Sortable* e) {
    Object* element = e;
    if (is_empty()) return append(element);
    link* previous = nullptr;
    // The list is a ring: last_->next is the first link.
    link* current = last_->next;
    int answer = 0;
    for (;;) {
        // The cast is untested, so the list may hold nothing but Sortables.
        answer = e->compare(static_cast<const Sortable*>(static_cast<Object*>(current->element)));
        if (answer != 0 && answer != 1) break;
        previous = current;
        if (current == last_) break;
        current = current->next;
    }
    // Tested before any insertion, since previous may already be set when a later element proves
    // not comparable.
    if (answer == Sortable::not_comparable) return 0;
    if (!previous) return slist::insert(element);
    if (previous == last_) return append(element);
    link* l = new_link(element);
    if (!l) return -1;
    l->next = previous->next;
    previous->next = l;
    return 0;
}

void Sorted_list::write_ptr(Poly_write* w, const Sorted_list* l) { Write_object_pointer(w, l); }
void Sorted_list::read_ptr(Poly_read* r, Sorted_list*& l) { Read_object_pointer(r, l); }
