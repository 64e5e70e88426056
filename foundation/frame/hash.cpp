/*
 * Maps string, integer and self-comparing keys to chains of entries, and keeps ranked entries in
 * an array heap. Insertion and removal walk a chain through a pointer to the link itself, so one
 * assignment appends or unlinks at any place, the bucket slot included. hash and Binary_hash share
 * the template helpers that allocate, free and iterate, while Hash_table links its items directly.
 * An iterator holds the entry it returned last, so that entry must stay in the table until the
 * next step.
 */
#include "foundation/frame/hash.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"

// ---------------------------------------------------------------- hash functions

static const unsigned ghsearch_weights[26] = {7092, 5393, 1741, 4217, 8537, 3043, 5931, 9660, 5143,
                                              1161, 3498, 1563, 4308, 6730, 2102, 1535, 7973, 3797,
                                              6688, 2813, 9165, 3116, 9907, 1224, 5662, 2614};

// Weights exist for the printable codes 32 to 128; other codes weigh 0.
static unsigned ghsearch_weight(int c) {
    // The 26 weights repeat over the range: 'A' is 65, (65 - 32) % 26 = 7, weight 9660. The test
    // must come first, as a code below 32 would give a negative index.
    if (c < 32 || c > 128) return 0;
    return ghsearch_weights[(c - 32) % 26];
}

// For "AB" and 16 buckets the sum is 9660 + 0 * 65 + 5143 + 1 * 66 = 14869, and 14869 & 15 = 5.
// The mask reaches every bucket only when the count is a power of two: with 10 buckets it is 9,
// which yields just 0, 1, 8 and 9.
unsigned Ghsearch_hash(const char* key, int buckets) {
    uint32_t sum = 0;
    // Position 0 is the first character of the key.
    size_t n = strlen(key);
    for (size_t p = n; p-- > 0;) {
        // The cast makes bytes above 127 negative whatever the sign of plain char; they weigh 0
        // and their product wraps modulo 2^32.
        int c = static_cast<signed char>(key[p]);
        sum += ghsearch_weight(c) + static_cast<uint32_t>(p) * static_cast<uint32_t>(c);
    }
    return sum & static_cast<uint32_t>(buckets - 1);
}

unsigned Name_hash(const char* name) {
    if (!name) return 0;
    uint32_t h = 0;
    // Bytes count as unsigned here and the sum wraps modulo 2^32 before the remainder is taken.
    // "AB" gives 2 * 65 + 66 = 196.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) h = 2 * h + *p;
    return h % 5311;
}

static Ghsearch_error_function ghsearch_error = Default_container_error;

// The handler is one static variable, so a change affects every hash at once; keep the returned
// function to restore it.
Ghsearch_error_function Set_ghsearch_error_function(Ghsearch_error_function f) {
    Ghsearch_error_function previous = ghsearch_error;
    ghsearch_error = f;
    return previous;
}

// ---------------------------------------------------------------- chained tables

// hash and Binary_hash keep the same chains of malloc'd entries (next, value,
// key); these run over either kind.
namespace {

template <class Entry>
Entry** new_buckets(int buckets) {
    Entry** table = static_cast<Entry**>(Safe_malloc(sizeof(Entry*) * buckets));
    // Walks stop at a null link, so the zeroing is what makes every chain empty.
    memset(table, 0, sizeof(Entry*) * buckets);
    return table;
}

// Frees every entry and the bucket array; the values too unless keep is set.
template <class Entry>
void free_buckets(Entry**& table, int& buckets, int keep) {
    // A null table was freed earlier; this lets the destructor run after an explicit destroy.
    if (!table) return;
    for (int b = 0; b < buckets; b++) {
        Entry* e = table[b];
        while (e) {
            // The link must be read before the entry holding it is freed.
            Entry* n = e->next;
            if (!keep) Safe_free(e->value);
            Safe_free(e);
            e = n;
        }
    }
    Safe_free(table);
    // Both references are the owner's members. With 0 buckets an iterator ends at once, but
    // bucket_of would divide by zero, so no key may be inserted or looked up after destroy.
    table = nullptr;
    buckets = 0;
}

// The entry after current in bucket order (the first when current is null and
// bucket is -1); null once the table is through.
template <class Entry>
Entry* next_entry(Entry* const* table, int buckets, int& bucket, Entry* current) {
    if (current) current = current->next;
    while (!current) {
        // Bucket and current are the whole iteration state; empty buckets are passed over here,
        // and a call after the end returns null again.
        if (++bucket >= buckets) return nullptr;
        current = table[bucket];
    }
    return current;
}

}  // namespace

// ---------------------------------------------------------------- hash (ghsearch)

void hash::init(int buckets, Ghsearch_hash_function f, int keep) {
    // bucket_of divides by the count, so it must be at least 1.
    if (buckets < 1) buckets = 1;
    buckets_ = buckets;
    function_ = f;
    keep_ = keep;
    table_ = new_buckets<entry>(buckets);
}

hash::hash(int buckets, Ghsearch_hash_function f) { init(buckets, f, 0); }

hash::hash(int buckets, int keep) { init(buckets, Ghsearch_hash, keep); }

hash::~hash() { destroy(keep_); }

int hash::bucket_of(const char* key) const {
    unsigned b = function_(key, buckets_);
    // A hash function must stay inside the table whatever it computes.
    return static_cast<int>(b % static_cast<unsigned>(buckets_));
}

void hash::release_value(void* value) const {
    if (!keep_) Safe_free(value);
}

// Null means a newly stored key, but also a present key whose value is null, or a failure whose
// handler returned. When the key was present, the new value stays with the caller.
void* hash::insert(const char* key, void* value) {
    if (!key) {
        ghsearch_error(0, "ghsearch - insert called with null pointer");
        return nullptr;
    }
    entry** at = &table_[bucket_of(key)];
    for (; *at; at = &(*at)->next)
        if (strcmp((*at)->key, key) == 0) return (*at)->value;
    size_t n = strlen(key);
    // offsetof leaves out the declared one-character array, so n + 1 covers the key and its NUL:
    // "AB" takes 3 bytes after the fixed fields.
    entry* e = static_cast<entry*>(Safe_malloc(offsetof(entry, key) + n + 1));
    if (!e) {
        ghsearch_error(8, "ghsearch - not enough memory");
        return nullptr;
    }
    e->next = nullptr;
    e->value = value;
    memcpy(e->key, key, n + 1);
    *at = e;
    return nullptr;
}

void* hash::find(const char* key) const {
    if (!key) return nullptr;
    for (entry* e = table_[bucket_of(key)]; e; e = e->next)
        if (strcmp(e->key, key) == 0) return e->value;
    return nullptr;
}

// Returns 0 on every path; a missing key shows only through the error handler.
int hash::replace(const char* key, void* value) {
    if (!key) {
        ghsearch_error(0, "ghsearch - replace called with null pointer");
        return 0;
    }
    for (entry* e = table_[bucket_of(key)]; e; e = e->next)
        if (strcmp(e->key, key) == 0) {
            // Storing the same pointer again must not free it, or the entry would keep a released
            // value.
            if (e->value != value) release_value(e->value);
            e->value = value;
            return 0;
        }
    ghsearch_error(0, "ghsearch - key does not exist");
    return 0;
}

int hash::remove(const char* key) {
    if (!key) {
        ghsearch_error(0, "ghsearch - remove called with null pointer");
        return -1;
    }
    for (entry** at = &table_[bucket_of(key)]; *at; at = &(*at)->next)
        if (strcmp((*at)->key, key) == 0) {
            entry* e = *at;
            *at = e->next;
            release_value(e->value);
            Safe_free(e);
            return 0;
        }
    // An absent key is an ordinary result here and, unlike in replace, does not reach the error
    // handler.
    return -1;
}

void hash::destroy(int keep) { free_buckets(table_, buckets_, keep); }

void hash::print_stats() const {
    int lengths[21] = {0};
    for (int b = 0; b < buckets_; b++) {
        int n = 0;
        for (entry* e = table_[b]; e; e = e->next) n++;
        // Longer chains have their keys listed but are not counted, since lengths ends at 20.
        if (n <= 20) lengths[n]++;
        if (n == 0) continue;
        Con_printf("%4d - ", b);
        for (entry* e = table_[b]; e; e = e->next) Con_printf("%s ", e->key);
        Con_printf("\n");
    }
    for (int n = 0; n <= 20; n++) Con_printf("%4d %4d\n", n, lengths[n]);
}

int hash_iterator::next(const char** key, void** value) {
    current_ = next_entry(table_->table_, table_->buckets_, bucket_, current_);
    if (!current_) return 0;
    if (key) *key = current_->key;
    if (value) *value = current_->value;
    return 1;
}

// ---------------------------------------------------------------- Binary_hash

Binary_hash::Binary_hash(int buckets, int keep) : buckets_(buckets < 1 ? 1 : buckets), keep_(keep) {
    // The member is used because only it has been raised to at least 1.
    table_ = new_buckets<entry>(buckets_);
}

Binary_hash::~Binary_hash() { destroy(keep_); }

int Binary_hash::bucket_of(uintptr_t key) const {
    // Only the low 32 bits choose the bucket, while the chains compare whole keys: with 64-bit
    // pointers, 5 and 2^32 + 5 share a bucket yet stay separate entries.
    return static_cast<int>(static_cast<uint32_t>(key) % static_cast<uint32_t>(buckets_));
}

void* Binary_hash::insert(uintptr_t key, void* value) {
    entry** at = &table_[bucket_of(key)];
    for (; *at; at = &(*at)->next)
        if ((*at)->key == key) return (*at)->value;
    entry* e = static_cast<entry*>(Safe_malloc(sizeof(entry)));
    e->next = nullptr;
    e->value = value;
    e->key = key;
    *at = e;
    return nullptr;
}

void* Binary_hash::find(uintptr_t key) const {
    for (entry* e = table_[bucket_of(key)]; e; e = e->next)
        if (e->key == key) return e->value;
    return nullptr;
}

int Binary_hash::remove(uintptr_t key) {
    for (entry** at = &table_[bucket_of(key)]; *at; at = &(*at)->next)
        if ((*at)->key == key) {
            entry* e = *at;
            *at = e->next;
            if (!keep_) Safe_free(e->value);
            Safe_free(e);
            return 0;
        }
    return -1;
}

void Binary_hash::destroy(int keep) { free_buckets(table_, buckets_, keep); }

int Binary_hash_iterator::next(uintptr_t* key, void** value) {
    current_ = next_entry(table_->table_, table_->buckets_, bucket_, current_);
    if (!current_) return 0;
    if (key) *key = current_->key;
    if (value) *value = current_->value;
    return 1;
}

// ---------------------------------------------------------------- Hash_table

Hash_table::Hash_table(int buckets) : buckets_(buckets < 1 ? 1 : buckets) { table_ = new Hash_item*[buckets_](); }

Hash_table::~Hash_table() {
    for (int b = 0; b < buckets_; b++) {
        Hash_item* i = table_[b];
        while (i) {
            Hash_item* n = i->next_item;
            delete i;
            i = n;
        }
    }
    delete[] table_;
}

// The item may be deleted here, so callers must go on with the returned pointer. Items that are
// equal must also give the same hash(), or the duplicate is sought in the wrong chain.
Hash_item* Hash_table::insert(Hash_item* item) {
    Hash_item** at = &table_[item->hash() % static_cast<unsigned>(buckets_)];
    for (; *at; at = &(*at)->next_item)
        if ((*at)->equals(item)) {
            Hash_item* stored = *at;
            // If the match is the very item passed in, deleting it would leave a dangling link in
            // the chain.
            if (stored != item) delete item;
            return stored;
        }
    item->next_item = nullptr;
    *at = item;
    return item;
}

Hash_item* Hash_table::find(const Hash_item* probe) const {
    for (Hash_item* i = table_[probe->hash() % static_cast<unsigned>(buckets_)]; i; i = i->next_item)
        if (i->equals(probe)) return i;
    return nullptr;
}

int Hash_table::remove(const Hash_item* probe) {
    for (Hash_item** at = &table_[probe->hash() % static_cast<unsigned>(buckets_)]; *at; at = &(*at)->next_item)
        if ((*at)->equals(probe)) {
            Hash_item* gone = *at;
            *at = gone->next_item;
            // Unlinking comes first because deletion destroys next_item. A probe that is itself
            // the stored item is gone afterwards.
            delete gone;
            return 1;
        }
    return 0;
}

int Hash_table_iterator::next(Hash_item** item) {
    if (current_) current_ = current_->next_item;
    while (!current_) {
        if (++bucket_ >= table_->buckets_) return 0;
        current_ = table_->table_[bucket_];
    }
    if (item) *item = current_;
    return 1;
}

// ---------------------------------------------------------------- Heap

Heap::Heap() : dynarr(sizeof(Heap_entry*)) { init(10, sizeof(Heap_entry*)); }

// Appends the entry and swaps it upward while it outranks its parent. Pushing ranks 5, 3, 8 puts 8
// at index 2; it passes 3 at index 1, then 5 at index 0, leaving 8, 5, 3.
void Heap::push(Heap_entry* e) {
    long i = entries_++;
    slot(i) = e;
    while (i != 0) {
        long p = i / 2;
        if (slot(p)->compare(slot(i)) >= 0) break;
        Heap_entry* t = slot(p);
        slot(p) = slot(i);
        slot(i) = t;
        i = p;
    }
}

Heap_entry* Heap::pop() {
    if (entries_ == 0) return nullptr;
    Heap_entry* top = slot(0);
    entries_--;
    // The last entry fills the top and sinks. From 8, 5, 3 the 3 moves to index 0 and swaps with
    // 5, leaving 5, 3. With a single entry this copies the slot onto itself and the next line
    // clears it.
    slot(0) = slot(entries_);
    slot(entries_) = nullptr;
    long b = 0, i = 1;
    while (i < entries_) {
        // Index 1 has no sibling; later siblings are the pairs 2 and 3, 4 and 5, so an even index
        // looks at its right neighbour and the higher-ranked child is compared.
        if (i % 2 == 0 && i + 1 < entries_ && slot(i)->compare(slot(i + 1)) < 0) i = i + 1;
        if (slot(b)->compare(slot(i)) >= 0) break;
        Heap_entry* t = slot(b);
        slot(b) = slot(i);
        slot(i) = t;
        b = i;
        i = 2 * b;
    }
    return top;
}
