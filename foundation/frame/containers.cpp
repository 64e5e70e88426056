/*
 * Implements a growable array whose new elements start as zero bytes, a circular singly linked
 * list of untyped pointers with a reading and an editing iterator, and a small keyed table built
 * on the array. The list keeps a pointer to its last link, whose next is the first, so both ends
 * are reachable without a walk and an empty list is a null pointer. Array storage comes from
 * Safe_malloc and Safe_realloc, which end the run rather than return null. List links come from
 * nothrow new, and a failure there goes to the caller or to a replaceable error function.
 */
#include "foundation/frame/containers.h"

#include <climits>
#include <cstring>
#include <iostream>
#include <new>

#include "foundation/frame/allocator.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"

// ---------------------------------------------------------------- dynarr

dynarr::~dynarr() { Safe_free(data_); }

// The storage of one array stays below 2 GiB: a larger size means an index
// computed from garbage, and growing to it would only hide the fault.
void dynarr::check_index(long i) const {
    // With 8-byte elements the limit is 2147483647 / 8 = 268435455, so the highest index accepted
    // is 268435454.
    long limit = INT_MAX / (element_size_ > 0 ? element_size_ : 1);
    if (i < 0 || i >= limit) {
        Text_msg internal(nullptr);
        Fatal(internal, "Internal error:  array index %ld out of range", i);
    }
}

void dynarr::init(long count, int element_size) {
    Safe_free(data_);
    data_ = nullptr;
    // The array is already empty, and the new element size set, before check_index divides by that
    // size.
    count_ = 0;
    element_size_ = element_size;
    if (count > 0) {
        check_index(count - 1);
        data_ = Safe_malloc(static_cast<size_t>(count) * element_size_);
        memset(data_, 0, static_cast<size_t>(count) * element_size_);
        count_ = static_cast<unsigned>(count);
    }
}

// No spare capacity is recorded: the storage is requested at exactly n elements each time, and it
// may move, so pointers into the array do not survive a resize.
int dynarr::resize(long n) {
    if (n <= 0) {
        Safe_free(data_);
        data_ = nullptr;
        count_ = 0;
        return 0;
    }
    check_index(n - 1);
    size_t old_bytes = static_cast<size_t>(count_) * element_size_;
    size_t new_bytes = static_cast<size_t>(n) * element_size_;
    data_ = data_ ? Safe_realloc(data_, new_bytes) : Safe_malloc(new_bytes);
    // Growing from 3 to 5 elements of 8 bytes clears bytes 24 to 39; shrinking clears nothing.
    if (new_bytes > old_bytes) memset(static_cast<char*>(data_) + old_bytes, 0, new_bytes - old_bytes);
    count_ = static_cast<unsigned>(n);
    return 0;
}

int dynarr::remove(long i) {
    if (i < 0 || static_cast<unsigned long>(i) >= count_) return 0;
    if (static_cast<unsigned long>(i) + 1 < count_) {
        char* base = static_cast<char*>(data_);
        memmove(base + i * element_size_, base + (i + 1) * element_size_,
                static_cast<size_t>(count_ - i - 1) * element_size_);
    }
    // Removing the sole element resizes to 0, which frees the storage.
    resize(count_ - 1);
    return 1;
}

// Index 7 in an array of 3 raises the count to 8, with elements 3 to 7 zero. The returned pointer
// holds only until the next resize.
void* dynarr::grow_at(long i) {
    check_index(i);
    if (static_cast<unsigned long>(i) >= count_) resize(i + 1);
    return static_cast<char*>(data_) + static_cast<long>(element_size_) * i;
}

// With a 64-bit long, n must lie between 0 and 62.
long Power_of_two(int n) { return 1L << n; }

// ---------------------------------------------------------------- slist

void Default_container_error(int code, const char* message) {
    std::cerr << "(" << code << ") " << message << std::endl;
    Exit_program(1);
}

static Slist_error_function slist_error_function = Default_container_error;

// Returning the old function lets a caller restore it later. f must not be null, since Slist_error
// calls it unchecked.
Slist_error_function Set_slist_error_function(Slist_error_function f) {
    Slist_error_function previous = slist_error_function;
    slist_error_function = f;
    return previous;
}

void Slist_error(int code, const char* message) { slist_error_function(code, message); }

slist::link* slist::new_link(void* e) {
    link* l = new (std::nothrow) link;
    if (l) {
        l->next = nullptr;
        l->element = e;
    }
    return l;
}

slist::slist(void* first) {
    link* l = new_link(first);
    if (!l) {
        Slist_error(8, "slist - out of memory");
        return;
    }
    // A single link points to itself, which keeps the ring closed.
    l->next = l;
    last_ = l;
}

slist::~slist() { clear(0); }

int slist::insert(void* e) {
    link* l = new_link(e);
    if (!l) return -1;
    if (!last_) {
        l->next = l;
        last_ = l;
    } else {
        // The new link goes between last and first and so becomes the first; last_ stays put.
        l->next = last_->next;
        last_->next = l;
    }
    return 0;
}

int slist::append(void* e) {
    if (insert(e) != 0) return -1;
    // insert has put the new link right after the last one, so advancing last_ by one turns it
    // from first into last: A, B becomes C, A, B and then A, B, C.
    last_ = last_->next;
    return 0;
}

// A null position means the front. A position that is not in the list gives -1 and changes
// nothing.
int slist::insert_after(void* e, void* position) {
    if (!position) return insert(e);
    if (!last_) return -1;
    link* p = last_->next;
    for (;;) {
        if (p->element == position) break;
        // Tested after the comparison, so that the last link is examined too.
        if (p == last_) return -1;
        p = p->next;
    }
    link* l = new_link(e);
    if (!l) return -1;
    l->next = p->next;
    p->next = l;
    if (p == last_) last_ = l;
    return 0;
}

int slist::contains(void* e) const {
    if (!last_) return 0;
    // Starting at the last link and stepping before each comparison visits the links from first to
    // last.
    link* p = last_;
    do {
        p = p->next;
        if (p->element == e) return 1;
    } while (p != last_);
    return 0;
}

// Unlinks the first match only; later links with the same element stay.
int slist::remove(void* e) {
    if (!last_) return 0;
    link* prev = last_;
    link* p = last_->next;
    for (;;) {
        if (p->element == e) {
            // The link is its own predecessor only when it is alone.
            if (p == prev) {
                last_ = nullptr;
            } else {
                prev->next = p->next;
                if (p == last_) last_ = prev;
            }
            delete p;
            return 1;
        }
        if (p == last_) return 0;
        prev = p;
        p = p->next;
    }
}

void* slist::remove_first() {
    if (!last_) return nullptr;
    link* f = last_->next;
    void* e = f->element;
    if (f == last_)
        last_ = nullptr;
    else
        last_->next = f->next;
    delete f;
    return e;
}

void* slist::remove_last() {
    if (!last_) return nullptr;
    link* l = last_;
    void* e = l->element;
    if (l->next == l) {
        last_ = nullptr;
    } else {
        // Links have no back pointer, so finding the new last link takes a walk round the whole
        // ring.
        link* p = l->next;
        while (p->next != l) p = p->next;
        p->next = l->next;
        last_ = p;
    }
    delete l;
    return e;
}

void* slist::nth(long position) const {
    if (!last_ || position < 0) return nullptr;
    link* p = last_->next;
    for (long i = 0; i < position; i++) {
        if (p == last_) return nullptr;
        p = p->next;
    }
    return p->element;
}

long slist::length() const {
    if (!last_) return 0;
    long n = 0;
    link* p = last_;
    do {
        p = p->next;
        n++;
    } while (p != last_);
    return n;
}

void slist::clear(int free_elements) {
    if (!last_) return;
    link* p = last_->next;
    // Opening the ring gives the loop below a null to stop at.
    last_->next = nullptr;
    last_ = nullptr;
    while (p) {
        link* n = p->next;
        if (free_elements) Safe_free(p->element);
        delete p;
        p = n;
    }
}

void* slist_iterator::next() {
    if (!current_) return nullptr;
    void* e = current_->element;
    // The iterator already stands on the following link, so the link just handed out may be
    // removed.
    current_ = current_ == list_->last_ ? nullptr : current_->next;
    return e;
}

void* slist_edit_iterator::next() {
    if (!started_) {
        started_ = true;
        if (!list_->last_) return nullptr;
        // The predecessor of the first link is the last one; remove_current needs it to unlink.
        previous_ = list_->last_;
        current_ = list_->last_->next;
        return current_->element;
    }
    if (!current_ || current_ == list_->last_) {
        previous_ = current_ = nullptr;
        return nullptr;
    }
    previous_ = current_;
    current_ = current_->next;
    return current_->element;
}

void* slist_edit_iterator::set_current(void* e) {
    if (current_) current_->element = e;
    return e;
}

// Returns the element after the removed one, which is now current: a caller must use this result,
// because next() would step past it. Null means the end was reached.
void* slist_edit_iterator::remove_current(int free_element) {
    if (!current_) return nullptr;
    slist::link* gone = current_;
    // Noted before the link is deleted, since last_ must then move back to its predecessor.
    bool was_last = gone == list_->last_;
    if (free_element) Safe_free(gone->element);
    if (gone == previous_) {
        // the only link
        list_->last_ = nullptr;
        previous_ = current_ = nullptr;
        delete gone;
        return nullptr;
    }
    previous_->next = gone->next;
    delete gone;
    if (was_last) {
        list_->last_ = previous_;
        previous_ = current_ = nullptr;
        return nullptr;
    }
    current_ = previous_->next;
    return current_->element;
}

// ---------------------------------------------------------------- sparse

sparse::~sparse() { Safe_free(keys_); }

void* sparse::at(int16_t key) {
    long i = index_of(key);
    if (i >= 0) return elements_.element(i);
    // The old count is the index of the new entry in both parallel arrays, so elements_ and keys_
    // must grow together.
    long n = elements_.count();
    void* e = elements_.grow_at(n);
    keys_ = static_cast<int16_t*>(keys_ ? Safe_realloc(keys_, (n + 1) * sizeof(int16_t))
                                        : Safe_malloc((n + 1) * sizeof(int16_t)));
    keys_[n] = key;
    return e;
}

// A linear search in order of insertion; the index found also selects the element.
long sparse::index_of(int16_t key) const {
    long n = elements_.count();
    for (long i = 0; i < n; i++)
        if (keys_[i] == key) return i;
    return -1;
}

long sparse::replace_key(int16_t old_key, int16_t new_key) {
    long n = elements_.count();
    for (long i = 0; i < n; i++)
        if (keys_[i] == old_key) keys_[i] = new_key;
    return n;
}

int sparse_iterator::next() {
    if (position_ >= table_->count()) return -1;
    return table_->key_at(position_++);
}

void sparse_iterator::set_key(int16_t key) {
    if (position_ < table_->count()) table_->replace_key(table_->key_at(position_), key);
}
