// The two untyped containers behind nearly every collection of the program:
// `dynarr`, an array of fixed-size elements that grows to index + 1 whenever
// an index beyond its end is touched (new elements zero-filled), and `slist`,
// a circular singly linked list of element pointers. Typed instances
// (gdynarr<T>, gslist<T>, gstack<T>, gsparse<T>) only add typed access.
// Also: `sparse` (elements under 16-bit keys) and three integer helpers.
#pragma once

#include <cstdint>

// Untyped growable array. Element access with an index at or beyond the end
// grows the array to exactly index + 1 elements. A negative index, or one so
// large that the array could not hold it, is a fatal internal error.
class dynarr {
public:
    explicit dynarr(int element_size = 1) : element_size_(element_size) {}
    ~dynarr();

    // Sets the element size and allocates count zero-filled elements (no
    // storage for 0). Any storage held before is released.
    void init(long count, int element_size);
    // n = 0 frees the storage; otherwise reallocates to n elements, new ones
    // zeroed. Returns 0.
    int resize(long n);
    // 0 when i is not an element; otherwise removes it, moving the later ones
    // down, and returns 1.
    int remove(long i);
    // Address of element i; grows the array to i + 1 elements when needed.
    void* grow_at(long i);
    // Element access: the element when i < count, otherwise grow_at(i).
    void* element(long i) {
        if (i >= 0 && static_cast<unsigned long>(i) < count_)
            return static_cast<char*>(data_) + static_cast<long>(element_size_) * i;
        return grow_at(i);
    }

    unsigned count() const { return count_; }
    int element_size() const { return element_size_; }
    void* data() const { return data_; }

protected:
    int element_size_;
    void* data_ = nullptr;
    unsigned count_ = 0;

private:
    void check_index(long i) const;
    dynarr(const dynarr&) = delete;
    dynarr& operator=(const dynarr&) = delete;
};

// Typed array over dynarr; T must be trivially copyable, and zero bytes must
// be its empty value. The destructor frees the storage, not what the
// elements point to.
template <class T>
class gdynarr : public dynarr {
public:
    gdynarr() : dynarr(sizeof(T)) {}
    explicit gdynarr(long count) : dynarr(sizeof(T)) { init(count, sizeof(T)); }
    T& operator[](long i) { return *static_cast<T*>(element(i)); }
    T& at(long i) { return *static_cast<T*>(element(i)); }
    // Appends one element (grows by one) and returns its slot.
    T& append(const T& v) {
        T& slot = at(count());
        slot = v;
        return slot;
    }
};

// Circular singly linked list of untyped element pointers: the list holds the
// last link, whose next is the first. It owns its links, never its elements.
class slist {
public:
    struct link {
        link* next;
        void* element;
    };

    slist() {}
    explicit slist(void* first);
    ~slist();

    int insert(void* e);                        // at the front; 0, or -1 when no link
    int append(void* e);                        // at the end; 0, or -1
    int insert_after(void* e, void* position);  // after the first link holding position (null: front); -1 when absent
    int contains(void* e) const;
    int remove(void* e);  // unlinks the first link holding e; 1 when found
    void* remove_first();
    void* remove_last();
    void* nth(long position) const;
    // Frees every link; with a nonzero flag the memory of every element too
    // (released as raw memory with Safe_free, no destructor runs).
    void clear(int free_elements);

    int is_empty() const { return last_ == nullptr; }
    long length() const;
    void* first() const { return last_ ? last_->next->element : nullptr; }
    void* last() const { return last_ ? last_->element : nullptr; }

protected:
    friend class slist_iterator;
    friend class slist_edit_iterator;
    link* new_link(void* e);
    link* last_ = nullptr;

private:
    slist(const slist&) = delete;
    slist& operator=(const slist&) = delete;
};

class slist_iterator {
public:
    explicit slist_iterator(const slist& l) : list_(&l), current_(l.last_ ? l.last_->next : nullptr) {}
    // The current element, moving on; null once the last link has been passed.
    void* next();

private:
    const slist* list_;
    slist::link* current_;
};

class slist_edit_iterator {
public:
    explicit slist_edit_iterator(slist& l) : list_(&l) {}
    // The next element (the first one on the first call), null at the end.
    void* next();
    void* set_current(void* e);
    // Unlinks the current link (freeing its element with a nonzero flag) and
    // returns the next element, null at the end.
    void* remove_current(int free_element);

private:
    slist* list_;
    slist::link* previous_ = nullptr;
    slist::link* current_ = nullptr;
    bool started_ = false;
};

typedef void (*Slist_error_function)(int code, const char* message);
// Replaces the handler of failed link allocations; returns the previous one.
// The default writes "(code) message" to the standard error stream and ends
// the run with status 1.
Slist_error_function Set_slist_error_function(Slist_error_function f);
// The default handler, shared with the string hash.
void Default_container_error(int code, const char* message);
// Reports through the current list error handler.
void Slist_error(int code, const char* message);

// Typed list of T pointers.
template <class T>
class gslist : public slist {
public:
    gslist() {}
    explicit gslist(T* first) : slist(first) {}
    int insert(T* e) { return slist::insert(e); }
    int append(T* e) { return slist::append(e); }
    int insert_after(T* e, T* position) { return slist::insert_after(e, position); }
    int contains(T* e) const { return slist::contains(e); }
    int remove(T* e) { return slist::remove(e); }
    T* remove_first() { return static_cast<T*>(slist::remove_first()); }
    T* remove_last() { return static_cast<T*>(slist::remove_last()); }
    T* nth(long i) const { return static_cast<T*>(slist::nth(i)); }
    T* first() const { return static_cast<T*>(slist::first()); }
    T* last() const { return static_cast<T*>(slist::last()); }
};

template <class T>
class gslist_iterator : public slist_iterator {
public:
    explicit gslist_iterator(const slist& l) : slist_iterator(l) {}
    T* next() { return static_cast<T*>(slist_iterator::next()); }
};

// A stack on a list: push puts in front, pop takes the front.
template <class T>
class gstack : public slist {
public:
    int push(T* e) { return slist::insert(e); }
    T* pop() { return static_cast<T*>(slist::remove_first()); }
    T* top() const { return static_cast<T*>(slist::first()); }
};

// Elements stored under signed 16-bit keys, found by linear search. The key
// -999 marks a removed entry, which keeps its place.
class sparse {
public:
    static constexpr int16_t removed_key = -999;

    explicit sparse(int element_size) : elements_(element_size) {}
    ~sparse();

    // The element of the key; a new key appends a zero-filled element.
    void* at(int16_t key);
    long index_of(int16_t key) const;  // first position, or -1
    // Every occurrence of the old key becomes the new one; returns the count.
    long replace_key(int16_t old_key, int16_t new_key);

    long count() const { return elements_.count(); }
    int16_t key_at(long i) const { return keys_[i]; }
    void* element_at(long i) { return elements_.element(i); }

private:
    dynarr elements_;
    int16_t* keys_ = nullptr;

    sparse(const sparse&) = delete;
    sparse& operator=(const sparse&) = delete;
};

class sparse_iterator {
public:
    explicit sparse_iterator(sparse& s) : table_(&s) {}
    // The next key in element order, -1 after the last.
    int next();
    // Renames the key at the iterator's position (the next one to be returned).
    void set_key(int16_t key);
    void remove() { set_key(sparse::removed_key); }

private:
    sparse* table_;
    long position_ = 0;
};

template <class T>
class gsparse : public sparse {
public:
    gsparse() : sparse(sizeof(T)) {}
    T& operator[](int16_t key) { return *static_cast<T*>(at(key)); }
};

// 2 raised to n, for n >= 0.
long Power_of_two(int n);
