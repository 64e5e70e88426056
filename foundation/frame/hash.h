// Small associative structures shared by the whole program: the string hash
// `hash` (ghsearch), the pointer/integer hash `Binary_hash`, the hash of
// self-describing items `Hash_table`, the binary max-heap `Heap` and the
// symbol-name hash `Name_hash`. Iteration order is part of their behaviour
// (bucket by bucket, each chain in insertion order): warnings, written files
// and chosen results follow it.
#pragma once

#include <cstdint>

#include "foundation/frame/containers.h"

// The default string hash of `hash`: the bucket is the weighted character sum
// ANDed with (bucket count - 1).
unsigned Ghsearch_hash(const char* key, int buckets);

// Hash of a symbol name for the symbol tables: 0 for null, else the
// shift-and-add sum of the bytes modulo 5311.
unsigned Name_hash(const char* name);

typedef unsigned (*Ghsearch_hash_function)(const char* key, int buckets);
typedef void (*Ghsearch_error_function)(int code, const char* message);

// Replaces the handler of null keys, missing keys and memory exhaustion;
// returns the previous one. The default writes "(code) message" to the
// standard error stream and ends the run with status 1.
Ghsearch_error_function Set_ghsearch_error_function(Ghsearch_error_function f);

// Chained hash from C-string keys to untyped values. The table copies the
// keys; with the keep flag clear it owns the values and releases them with
// Safe_free when their entries go.
class hash {
public:
    struct entry {
        entry* next;
        void* value;
        char key[1];  // the key's characters with their NUL follow
    };

    hash(int buckets, Ghsearch_hash_function f);
    hash(int buckets, int keep = 0);
    ~hash();

    // A new key goes at the end of its chain and null is returned; a present
    // key keeps its old value, which is returned, and the new one is not stored.
    void* insert(const char* key, void* value);
    void* find(const char* key) const;
    int replace(const char* key, void* value);
    int remove(const char* key);
    // Frees every entry and bucket array; the values too unless keep is set.
    void destroy(int keep);
    void print_stats() const;

    int bucket_count() const { return buckets_; }
    int bucket_of(const char* key) const;

private:
    friend class hash_iterator;
    void init(int buckets, Ghsearch_hash_function f, int keep);
    void release_value(void* value) const;

    entry** table_ = nullptr;
    int buckets_ = 0;
    Ghsearch_hash_function function_ = nullptr;
    int keep_ = 0;

    hash(const hash&) = delete;
    hash& operator=(const hash&) = delete;
};

// The table's other name.
typedef hash ghsearch;

class hash_iterator {
public:
    explicit hash_iterator(const hash& h) : table_(&h) {}
    // 1 with the next key and value, 0 at the end.
    int next(const char** key, void** value);

private:
    const hash* table_;
    int bucket_ = -1;
    hash::entry* current_ = nullptr;
};

// Typed view of a `hash` whose values are pointers to T.
template <class T>
class ptrghsearch : public hash {
public:
    explicit ptrghsearch(int buckets, int keep = 1) : hash(buckets, keep) {}
    ptrghsearch(int buckets, Ghsearch_hash_function f) : hash(buckets, f) {}
    T* insert(const char* key, T* value) { return static_cast<T*>(hash::insert(key, value)); }
    T* find(const char* key) const { return static_cast<T*>(hash::find(key)); }
};

// Chained hash keyed by a pointer or a 32-bit integer, compared as a number.
// Values are owned (released with Safe_free) unless the keep flag is set.
class Binary_hash {
public:
    struct entry {
        entry* next;
        void* value;
        uintptr_t key;
    };

    Binary_hash(int buckets, int keep);
    ~Binary_hash();

    void* insert(uintptr_t key, void* value);
    void* insert(const void* key, void* value) { return insert(reinterpret_cast<uintptr_t>(key), value); }
    void* find(uintptr_t key) const;
    void* find(const void* key) const { return find(reinterpret_cast<uintptr_t>(key)); }
    // Unlinks the entry and frees it and its value (unless keep); -1 when absent.
    int remove(uintptr_t key);
    int remove(const void* key) { return remove(reinterpret_cast<uintptr_t>(key)); }
    void destroy(int keep);

    int bucket_of(uintptr_t key) const;

private:
    friend class Binary_hash_iterator;
    entry** table_ = nullptr;
    int buckets_ = 0;
    int keep_ = 0;

    Binary_hash(const Binary_hash&) = delete;
    Binary_hash& operator=(const Binary_hash&) = delete;
};

class Binary_hash_iterator {
public:
    explicit Binary_hash_iterator(const Binary_hash& h) : table_(&h) {}
    int next(uintptr_t* key, void** value);

private:
    const Binary_hash* table_;
    int bucket_ = -1;
    Binary_hash::entry* current_ = nullptr;
};

// An item of a Hash_table: it hashes and compares itself. The items form
// the chains themselves.
class Hash_item {
public:
    virtual ~Hash_item() {}
    virtual unsigned hash() const { return 0; }
    virtual int equals(const Hash_item* other) const { return 0; }

    Hash_item* next_item = nullptr;
};

// Chained hash of polymorphic items; it owns the items it holds.
class Hash_table {
public:
    explicit Hash_table(int buckets);
    virtual ~Hash_table();

    // Stores the item at the end of its chain and returns it; when an equal item
    // is stored already, the new one is deleted and the stored one returned.
    Hash_item* insert(Hash_item* item);
    Hash_item* find(const Hash_item* probe) const;
    // Deletes the first stored item equal to the probe; 1 when found.
    int remove(const Hash_item* probe);

    int bucket_count() const { return buckets_; }

private:
    friend class Hash_table_iterator;
    Hash_item** table_;
    int buckets_;

    Hash_table(const Hash_table&) = delete;
    Hash_table& operator=(const Hash_table&) = delete;
};

class Hash_table_iterator {
public:
    explicit Hash_table_iterator(const Hash_table& t) : table_(&t) {}
    int next(Hash_item** item);

private:
    const Hash_table* table_;
    int bucket_ = -1;
    Hash_item* current_ = nullptr;
};

// An entry of a Heap. compare returns > 0 when this entry ranks above the
// other, 0 when they are equal.
class Heap_entry {
public:
    virtual ~Heap_entry() {}
    virtual int compare(const Heap_entry* other) const { return 0; }
};

// Binary max-heap of entry pointers (not owned). Index 0 is the top; the
// parent of index i is i / 2, so index 0 has the single child 1.
class Heap : public dynarr {
public:
    Heap();
    void push(Heap_entry* e);
    // The top entry, or null when the heap is empty.
    Heap_entry* pop();
    int size() const { return entries_; }

private:
    Heap_entry*& slot(long i) { return *static_cast<Heap_entry**>(element(i)); }
    int entries_ = 0;
};
