// Keyed index file engine: blocks, header, free list, handles, page cache,
// front-coded pages and the B-tree operations.
//
// Pages are decoded into a list of full keys (and child numbers in inner
// pages), changed, and encoded again. Every entry stores the bytes it shares
// with the previous key of its page as a count, so the encoding of a list of
// keys is unique and matches what an in-place edit would produce.
//
// An error deep inside an operation throws Index_failure; each public entry
// catches it, leaves the code in errno and returns 0.
#include "foundation/devlib/keyed_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int Block_size = 256;
constexpr int Format_number = 4;
constexpr uint32_t Root_page = 2;
constexpr int Max_depth = 40;  // far beyond any real tree; stops cycles
constexpr long Buffer_header_bytes = 32;

struct Index_failure {
    int code;
};

[[noreturn]] void fail(int code) { throw Index_failure{code}; }

// ---------------------------------------------------------------- pages

struct Page_image {
    uint8_t flags = 1;               // bit 0 leaf, bit 1 reset after a failed check
    std::vector<std::string> keys;   // full keys in page order
    std::vector<uint32_t> children;  // inner pages: keys.size() + 1 children
    bool leaf() const { return flags & 1; }
    int count() const { return int(keys.size()); }
};

uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

size_t shared_prefix(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size()), i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Encodes a page; `offsets` (when given) receives the offset of every entry
// and, last, of the end marker.
std::vector<uint8_t> encode(const Page_image& img, std::vector<int>* offsets = nullptr) {
    std::vector<uint8_t> out(4, 0);
    out[2] = img.flags;
    const bool leaf = img.leaf();
    auto put_child = [&](uint32_t c) {
        uint8_t b[4];
        put32(b, c);
        out.insert(out.end(), b, b + 4);
    };
    if (offsets) offsets->clear();
    const std::string* prev = nullptr;
    for (int i = 0; i < img.count(); ++i) {
        if (!leaf) put_child(img.children[i]);
        if (offsets) offsets->push_back(int(out.size()));
        const std::string& k = img.keys[i];
        size_t p = prev ? shared_prefix(*prev, k) : 0;
        size_t n = k.size() - p;
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(p));
        out.insert(out.end(), k.begin() + p, k.end());
        out.push_back(uint8_t(n));
        prev = &k;
    }
    if (!leaf) put_child(img.children[img.count()]);
    if (offsets) offsets->push_back(int(out.size()));
    out.push_back(0);
    out[0] = uint8_t(out.size() >> 8);
    out[1] = uint8_t(out.size());
    return out;
}

size_t encoded_size(const Page_image& img) { return encode(img).size(); }

// Decodes a page read from the file, checking it on the way: the used length
// fits the page, every entry's lengths agree and stay within the key limit,
// no entry shares more bytes than the previous key has, and the walk ends on
// a zero byte exactly at the last used byte.
bool decode(const uint8_t* b, size_t page_size, Page_image& img) {
    img = Page_image();
    size_t u = size_t(b[0]) << 8 | b[1];
    img.flags = b[2];
    const bool leaf = img.flags & 1;
    const size_t child_bytes = leaf ? 0 : 4;
    if (u > page_size || u < 5 + child_bytes || b[3] != 0) return false;
    size_t x = 4;
    std::string prev;
    for (;;) {
        if (!leaf) {
            if (x + 4 > u) return false;
            img.children.push_back(get32(b + x));
            x += 4;
        }
        if (x >= u) return false;
        size_t n = b[x];
        if (n == 0) break;
        if (x + n + 3 > u - 1) return false;  // the entry must end before the end marker
        size_t p = b[x + 1];
        if (b[x + 2 + n] != n || p > prev.size() || p + n > 255) return false;
        std::string key = prev.substr(0, p);
        key.append(reinterpret_cast<const char*>(b + x + 2), n);
        img.keys.push_back(key);
        prev = std::move(key);
        x += n + 3;
    }
    return x == u - 1;
}

// First entry that begins with `key` or is greater than it; count() when none.
int search_page(const Page_image& img, const std::string& key, bool& found) {
    found = false;
    for (int i = 0; i < img.count(); ++i) {
        const std::string& e = img.keys[i];
        if (e.compare(0, key.size(), key) == 0) {
            found = true;
            return i;
        }
        if (e > key) return i;  // std::string orders bytes as unsigned char
    }
    return img.count();
}

int child_index(const Page_image& parent, uint32_t child) {
    for (size_t j = 0; j < parent.children.size(); ++j)
        if (parent.children[j] == child) return int(j);
    fail(Index_err_bad_page);
}

// ---------------------------------------------------------------- handles and cache

enum : unsigned {
    Positioned = 1,
    Leaf_current = 2,
    At_end_marker = 4,
    Page_was_reset = 8,
};

struct Index_state {
    int number = 0;
    int fd = -1;
    int factor = 4;
    int open_count = 0;
    int split = 50;
    bool read_only = false;
    uint32_t cur_page = 0;
    int cur_index = 0;
    int key_length = 0;
    int read_offset = 0;
    unsigned flags = 0;
    uint8_t table[Block_size] = {};
    uint32_t highest = Root_page;
    std::vector<uint32_t> path, dirty, fresh, freed;
    long charged = 0;     // bytes of the record and its lists counted against the budget
    long list_slots = 0;  // list entries paid for

    size_t page_size() const { return size_t(factor) * Block_size; }
};

struct Page_buffer {
    uint8_t flags = 0;  // bit 0 dirty
    int handle = 0;
    uint32_t page = 0;
    long cost = 0;
    std::vector<uint8_t> data;
};

std::vector<std::unique_ptr<Index_state>> handles;  // slot i is handle 1301 + i
std::list<Page_buffer> cache;                       // front: most recently used
std::map<std::pair<int, uint32_t>, std::list<Page_buffer>::iterator> cache_map;
long budget = Index_default_budget;
long bytes_in_use = 0;

void evict_one() {
    for (auto it = cache.end(); it != cache.begin();) {
        --it;
        if (!(it->flags & 1)) {
            bytes_in_use -= it->cost;
            cache_map.erase({it->handle, it->page});
            cache.erase(it);
            return;
        }
    }
    fail(Index_err_no_memory);
}

void obtain(long n) {
    while (budget < bytes_in_use + n) evict_one();
    bytes_in_use += n;
}

void release(long n) { bytes_in_use -= n; }

Index_state& state_of(int handle) {
    long slot = long(handle) - Index_first_handle;
    if (slot < 0 || slot >= long(handles.size()) || !handles[slot]) fail(Index_err_bad_handle);
    return *handles[slot];
}

// Lists grow three entries at a time; the growth counts against the budget.
void list_push(Index_state& st, std::vector<uint32_t>& list, uint32_t v) {
    long used = long(st.path.size() + st.dirty.size() + st.fresh.size() + st.freed.size());
    if (used >= st.list_slots) {
        obtain(3 * 4);
        st.charged += 3 * 4;
        st.list_slots += 3;
    }
    list.push_back(v);
}

void drop_page(int handle, uint32_t page) {
    auto m = cache_map.find({handle, page});
    if (m == cache_map.end()) return;
    release(m->second->cost);
    cache.erase(m->second);
    cache_map.erase(m);
}

void drop_handle_pages(int handle) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->handle == handle) {
            release(it->cost);
            cache_map.erase({it->handle, it->page});
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// A new buffer of the page size at the most recently used end.
Page_buffer& new_buffer(Index_state& st, uint32_t page) {
    drop_page(st.number, page);
    long cost = Buffer_header_bytes + long(st.page_size());
    obtain(cost);
    for (;;) {
        try {
            Page_buffer b;
            b.handle = st.number;
            b.page = page;
            b.cost = cost;
            b.data.assign(st.page_size(), 0);
            cache.push_front(std::move(b));
            break;
        } catch (const std::bad_alloc&) {
            evict_one();
        }
    }
    cache_map[{st.number, page}] = cache.begin();
    return cache.front();
}

void read_exact(int fd, void* buf, size_t n, off_t at, int short_code) {
    ssize_t r = pread(fd, buf, n, at);
    if (r < 0) fail(errno ? errno : EIO);
    if (size_t(r) != n) fail(short_code);
}

void write_exact(int fd, const void* buf, size_t n, off_t at) {
    ssize_t r = pwrite(fd, buf, n, at);
    if (r < 0) fail(errno ? errno : EIO);
    if (size_t(r) != n) fail(EIO);
}

void check_child(const Index_state& st, uint32_t child) {
    if (child < Root_page || child > st.highest || (child - Root_page) % uint32_t(st.factor) != 0)
        fail(Index_err_bad_page);
}

// Every access to a page goes through here. A damaged page is reported and
// left as it is in the file: resetting it would throw its keys away.
Page_image load_page(Index_state& st, uint32_t page) {
    Page_buffer* buf;
    auto m = cache_map.find({st.number, page});
    bool from_file = false;
    if (m != cache_map.end()) {
        cache.splice(cache.begin(), cache, m->second);
        buf = &cache.front();
    } else {
        buf = &new_buffer(st, page);
        try {
            read_exact(st.fd, buf->data.data(), st.page_size(), off_t(page) * Block_size, Index_err_bad_page);
        } catch (...) {
            drop_page(st.number, page);
            throw;
        }
        from_file = true;
    }
    Page_image img;
    bool ok = decode(buf->data.data(), st.page_size(), img);
    if (from_file && (img.flags & 2)) st.flags |= Page_was_reset;
    if (!ok) {
        drop_page(st.number, page);
        fail(Index_err_bad_page);
    }
    return img;
}

void mark_dirty(Index_state& st, uint32_t page) {
    auto it = std::find(st.dirty.begin(), st.dirty.end(), page);
    if (it != st.dirty.end()) st.dirty.erase(it);
    list_push(st, st.dirty, page);
}

void store_page(Index_state& st, uint32_t page, const Page_image& img) {
    std::vector<uint8_t> bytes = encode(img);
    if (bytes.size() > st.page_size()) fail(Index_err_key_length);  // cannot happen: splits keep pages within size
    auto m = cache_map.find({st.number, page});
    Page_buffer* buf;
    if (m != cache_map.end()) {
        cache.splice(cache.begin(), cache, m->second);
        buf = &cache.front();
    } else {
        buf = &new_buffer(st, page);
    }
    std::fill(buf->data.begin(), buf->data.end(), 0);
    std::copy(bytes.begin(), bytes.end(), buf->data.begin());
    buf->flags |= 1;
    mark_dirty(st, page);
}

// ---------------------------------------------------------------- header and free list

struct Header {
    int format, factor;
    uint32_t free_count, free_head, highest;
};

Header read_header(Index_state& st) {
    uint8_t b[15];
    read_exact(st.fd, b, 15, 0, Index_err_format);
    Header h;
    h.format = b[0] << 8 | b[1];
    h.factor = b[2];
    h.free_count = get32(b + 3);
    h.free_head = get32(b + 7);
    h.highest = get32(b + 11);
    st.highest = h.highest;
    return h;
}

void write_header(Index_state& st, const Header& h) {
    uint8_t b[15];
    b[0] = uint8_t(h.format >> 8);
    b[1] = uint8_t(h.format);
    b[2] = uint8_t(h.factor);
    put32(b + 3, h.free_count);
    put32(b + 7, h.free_head);
    put32(b + 11, h.highest);
    write_exact(st.fd, b, 15, 0);
    st.highest = h.highest;
}

uint32_t allocate_page(Index_state& st) {
    Header h = read_header(st);
    uint32_t page;
    if (h.free_count != 0) {
        page = h.free_head;
        check_child(st, page);
        // The root is never free: handing it out would overwrite every key.
        if (page == Root_page) fail(Index_err_bad_page);
        uint8_t stub[6];
        read_exact(st.fd, stub, 6, off_t(page) * Block_size, Index_err_bad_page);
        h.free_head = get32(stub + 2);
        h.free_count--;
    } else {
        // A highest page below the root would place the new page over the
        // header, the table or the root.
        if (h.highest < Root_page || (h.highest - Root_page) % uint32_t(st.factor) != 0) fail(Index_err_bad_page);
        page = h.highest + uint32_t(st.factor);
        h.highest = page;
    }
    write_header(st, h);
    list_push(st, st.fresh, page);
    Page_buffer& b = new_buffer(st, page);
    b.flags |= 1;
    mark_dirty(st, page);
    return page;
}

void free_page(Index_state& st, uint32_t page) { list_push(st, st.freed, page); }

void release_page(Index_state& st, uint32_t page) {
    Header h = read_header(st);
    uint8_t stub[6] = {0, 0, 0, 0, 0, 0};
    if (page == h.highest) {
        h.highest -= uint32_t(st.factor);
    } else {
        h.free_count++;
        put32(stub + 2, h.free_head);
        h.free_head = page;
    }
    write_exact(st.fd, stub, 6, off_t(page) * Block_size);
    write_header(st, h);
    drop_page(st.number, page);
}

int flush(Index_state& st) {
    for (uint32_t page : st.dirty) {
        auto m = cache_map.find({st.number, page});
        if (m == cache_map.end()) fail(Index_err_missing_dirty);
        write_exact(st.fd, m->second->data.data(), st.page_size(), off_t(page) * Block_size);
        m->second->flags &= ~1;
    }
    for (uint32_t page : st.freed) release_page(st, page);
    st.dirty.clear();
    st.fresh.clear();
    st.freed.clear();
    for (auto& b : cache)
        if (b.handle == st.number) b.flags &= ~1;
    return 1;
}

// ---------------------------------------------------------------- positions

void set_position(Index_state& st, uint32_t page, const Page_image& img, int index) {
    st.cur_page = page;
    st.cur_index = index;
    st.read_offset = 0;
    st.flags |= Positioned;
    if (img.leaf())
        st.flags |= Leaf_current;
    else
        st.flags &= ~Leaf_current;
    if (index >= img.count()) {
        st.flags |= At_end_marker;
        st.key_length = 0;
    } else {
        st.flags &= ~At_end_marker;
        st.key_length = int(img.keys[index].size());
    }
}

void require_position(const Index_state& st) {
    if (!(st.flags & Positioned)) fail(Index_err_no_current);
}

struct Leaf_spot {
    uint32_t page;
    Page_image img;
    int index;
    bool found;
};

// Descends from `page` (whose ancestors are already in the path) to a leaf.
Leaf_spot descend(Index_state& st, uint32_t page, const std::string& key) {
    for (int depth = 0;; ++depth) {
        if (depth > Max_depth || st.path.size() > size_t(Max_depth)) fail(Index_err_bad_page);
        Page_image img = load_page(st, page);
        bool found;
        int i = search_page(img, key, found);
        if (img.leaf()) return Leaf_spot{page, std::move(img), i, found};
        list_push(st, st.path, page);
        uint32_t child = img.children[i];
        check_child(st, child);
        page = child;
    }
}

Leaf_spot descend_from_root(Index_state& st, const std::string& key) {
    st.path.clear();
    return descend(st, Root_page, key);
}

// Descends through first (or last) children to a leaf.
uint32_t descend_edge(Index_state& st, uint32_t page, bool first, Page_image& img) {
    for (int depth = 0;; ++depth) {
        if (depth > Max_depth || st.path.size() > size_t(Max_depth)) fail(Index_err_bad_page);
        img = load_page(st, page);
        if (img.leaf()) return page;
        list_push(st, st.path, page);
        uint32_t child = first ? img.children.front() : img.children.back();
        check_child(st, child);
        page = child;
    }
}

int step_next(Index_state& st) {
    require_position(st);
    if (st.flags & At_end_marker) return 0;
    for (int guard = 0;; ++guard) {
        if (guard > 1000000) fail(Index_err_bad_page);
        Page_image img = load_page(st, st.cur_page);
        int i = st.cur_index + 1;
        if (i < img.count() || st.path.empty()) {
            set_position(st, st.cur_page, img, std::min(i, img.count()));
            return st.key_length;
        }
        // Up to the first ancestor with a subtree after the one just left.
        uint32_t child = st.cur_page;
        size_t level = st.path.size();
        bool moved = false;
        while (level > 0) {
            uint32_t parent = st.path[level - 1];
            Page_image pimg = load_page(st, parent);
            int j = child_index(pimg, child);
            if (j < pimg.count()) {
                st.path.resize(level);
                uint32_t next = pimg.children[j + 1];
                check_child(st, next);
                Page_image leaf;
                uint32_t lp = descend_edge(st, next, true, leaf);
                set_position(st, lp, leaf, 0);
                if (leaf.count() > 0) return st.key_length;
                st.cur_index = -1;  // an empty leaf inside the tree: keep walking
                moved = true;
                break;
            }
            child = parent;
            --level;
        }
        if (moved) continue;
        img = load_page(st, st.cur_page);
        set_position(st, st.cur_page, img, img.count());
        return 0;
    }
}

int step_previous(Index_state& st) {
    require_position(st);
    for (int guard = 0;; ++guard) {
        if (guard > 1000000) fail(Index_err_bad_page);
        Page_image img = load_page(st, st.cur_page);
        int i = std::min(st.cur_index, img.count()) - 1;
        if (i >= 0) {
            set_position(st, st.cur_page, img, i);
            return st.key_length;
        }
        uint32_t child = st.cur_page;
        size_t level = st.path.size();
        bool moved = false;
        while (level > 0) {
            uint32_t parent = st.path[level - 1];
            Page_image pimg = load_page(st, parent);
            int j = child_index(pimg, child);
            if (j > 0) {
                st.path.resize(level);
                uint32_t prev = pimg.children[j - 1];
                check_child(st, prev);
                Page_image leaf;
                uint32_t lp = descend_edge(st, prev, false, leaf);
                set_position(st, lp, leaf, leaf.count());
                moved = true;
                break;
            }
            child = parent;
            --level;
        }
        if (!moved) {
            // Before the first key: the position stays where it was.
            load_page(st, st.cur_page);
            return 0;
        }
    }
}

// Positions on the first key that begins with `key` or, failing that, on the
// first greater key; returns its length, negated when it does not begin with
// `key`, 0 when no key follows.
int find(Index_state& st, const std::string& key) {
    bool done = false;
    Leaf_spot spot;
    if ((st.flags & Positioned) && st.cur_page != 0) {
        std::vector<uint32_t> path = st.path;
        uint32_t page = st.cur_page;
        while (!path.empty()) {
            Page_image img = load_page(st, page);
            bool found;
            int i = search_page(img, key, found);
            if (i > 0 && i < img.count()) {
                st.path = path;
                if (img.leaf()) {
                    spot = Leaf_spot{page, std::move(img), i, found};
                } else {
                    list_push(st, st.path, page);
                    check_child(st, img.children[i]);
                    spot = descend(st, img.children[i], key);
                }
                done = true;
                break;
            }
            page = path.back();
            path.pop_back();
        }
    }
    if (!done) spot = descend_from_root(st, key);
    set_position(st, spot.page, spot.img, spot.index);
    if (spot.index < spot.img.count()) return spot.found ? st.key_length : -st.key_length;
    // Past the end of this leaf: the answer is the next key in order.
    st.flags &= ~At_end_marker;
    st.cur_index = spot.img.count() - 1;
    int len = step_next(st);
    if (len == 0) return 0;
    Page_image img = load_page(st, st.cur_page);
    const std::string& e = img.keys[st.cur_index];
    return e.compare(0, key.size(), key) == 0 ? len : -len;
}

// ---------------------------------------------------------------- insertion

// Splits an overflowing page image into two that fit; the separator is the
// last key of the left part (in an inner page it moves up).
void split_image(const Index_state& st, const Page_image& img, Page_image& left, Page_image& right,
                 std::string& separator) {
    std::vector<int> offsets;
    std::vector<uint8_t> bytes = encode(img, &offsets);
    const size_t u = bytes.size();
    const int count = img.count();
    auto build = [&](int si) {
        left = Page_image();
        right = Page_image();
        left.flags = right.flags = uint8_t(img.flags & ~2);
        const int l = si - 1;
        if (img.leaf()) {
            left.keys.assign(img.keys.begin(), img.keys.begin() + si);
        } else {
            left.keys.assign(img.keys.begin(), img.keys.begin() + l);
            left.children.assign(img.children.begin(), img.children.begin() + l + 1);
            right.children.assign(img.children.begin() + si, img.children.end());
        }
        right.keys.assign(img.keys.begin() + si, img.keys.end());
        separator = img.keys[l];
    };
    auto fits = [&](int si) {
        build(si);
        return encoded_size(left) <= st.page_size() && encoded_size(right) <= st.page_size();
    };
    // The entry where the split falls: the first that starts beyond the split
    // percentage of the used bytes.
    size_t limit = u * size_t(st.split) / 100;
    int si = count;
    for (int i = 0; i < count; ++i)
        if (size_t(offsets[i]) > limit) {
            si = i;
            break;
        }
    if (si >= count) si = count - 1;
    if (si < 1) si = 1;
    // Keys are limited so that some split point always leaves both halves within
    // the page; take the nearest one to the chosen point.
    for (int d = 0; d < count; ++d) {
        if (si - d >= 1 && fits(si - d)) return;
        if (si + d <= count - 1 && fits(si + d)) return;
    }
    fail(Index_err_key_length);
}

// Inserts `key` at `index` of the page at the end of the path walk; in an inner
// page the key is a separator with its left and right pages, replacing the
// child at `index`. Splits upward as needed.
void insert_into(Index_state& st, uint32_t page, Page_image img, int index, std::string key, uint32_t left_child,
                 uint32_t right_child) {
    for (;;) {
        img.keys.insert(img.keys.begin() + index, key);
        if (!img.leaf()) {
            img.children[index] = right_child;
            img.children.insert(img.children.begin() + index, left_child);
        }
        if (encoded_size(img) <= st.page_size()) {
            store_page(st, page, img);
            return;
        }
        Page_image left, right;
        std::string separator;
        split_image(st, img, left, right, separator);
        uint32_t lp = allocate_page(st);
        uint32_t rp = allocate_page(st);
        store_page(st, lp, left);
        store_page(st, rp, right);
        if (page == Root_page || st.path.empty()) {
            // The root stays at its block: it becomes an inner page over the halves.
            Page_image root;
            root.flags = 0;
            root.keys.push_back(separator);
            root.children = {lp, rp};
            store_page(st, Root_page, root);
            return;
        }
        free_page(st, page);
        uint32_t parent = st.path.back();
        st.path.pop_back();
        img = load_page(st, parent);
        index = child_index(img, page);
        page = parent;
        key = std::move(separator);
        left_child = lp;
        right_child = rp;
    }
}

int insert(Index_state& st, const std::string& key) {
    Leaf_spot spot = descend_from_root(st, key);
    if (spot.index < spot.img.count() && spot.img.keys[spot.index] == key) {
        set_position(st, spot.page, spot.img, spot.index);
        fail(Index_err_duplicate);
    }
    Page_image img = spot.img;
    img.keys.insert(img.keys.begin() + spot.index, key);
    if (encoded_size(img) <= st.page_size()) {
        store_page(st, spot.page, img);
        set_position(st, spot.page, img, spot.index);
        return 1;
    }
    // The leaf overflows: split upward, then find the new key again.
    insert_into(st, spot.page, std::move(spot.img), spot.index, key, 0, 0);
    Leaf_spot again = descend_from_root(st, key);
    set_position(st, again.page, again.img, again.index);
    return 1;
}

// ---------------------------------------------------------------- deletion

int remove_current(Index_state& st) {
    require_position(st);
    if (st.flags & At_end_marker) fail(Index_err_no_current);
    uint32_t page = st.cur_page;
    Page_image img = load_page(st, page);
    if (st.cur_index >= img.count()) fail(Index_err_no_current);
    std::string gone = img.keys[st.cur_index];
    img.keys.erase(img.keys.begin() + st.cur_index);
    if (img.count() > 0 || page == Root_page || st.path.empty()) {
        store_page(st, page, img);
        set_position(st, page, img, st.cur_index);
        return 1;
    }
    // The page is empty: free it and unlink it from its parents.
    free_page(st, page);
    uint32_t child = page;
    size_t level = st.path.size();
    for (;;) {
        uint32_t parent = st.path[level - 1];
        Page_image pimg = load_page(st, parent);
        int j = child_index(pimg, child);
        if (pimg.count() == 0) {
            if (parent == Root_page || level == 1) {
                Page_image root;  // an empty leaf
                store_page(st, Root_page, root);
                st.path.clear();
                st.flags &= ~(Positioned | At_end_marker);
                st.cur_page = 0;
                return 1;
            }
            free_page(st, parent);
            child = parent;
            --level;
            continue;
        }
        if (j < pimg.count()) {
            pimg.keys.erase(pimg.keys.begin() + j);
            pimg.children.erase(pimg.children.begin() + j);
        } else {
            pimg.keys.pop_back();
            pimg.children.pop_back();
        }
        store_page(st, parent, pimg);
        break;
    }
    // Stand on the key that followed the one deleted.
    st.flags &= ~(Positioned | At_end_marker);
    find(st, gone);
    return 1;
}

// ---------------------------------------------------------------- entry points

template <class F>
int guarded(F&& body) {
    try {
        return body();
    } catch (const Index_failure& f) {
        errno = f.code;
        return 0;
    } catch (const std::bad_alloc&) {
        errno = Index_err_no_memory;
        return 0;
    }
}

int new_handle_slot() {
    for (size_t i = 0; i < handles.size(); ++i)
        if (!handles[i]) return int(i);
    handles.emplace_back();
    return int(handles.size() - 1);
}

void free_handle(Index_state& st) {
    int slot = st.number - Index_first_handle;
    release(st.charged);
    handles[slot].reset();
}

void write_table(Index_state& st, const char* table) {
    size_t len = table ? std::strlen(table) : 0;
    if (len > 255) fail(Index_err_table);
    uint8_t block[Block_size] = {};
    block[0] = uint8_t(len);
    if (len) std::memcpy(block + 1, table, len);
    write_exact(st.fd, block, Block_size, Block_size);
    std::memcpy(st.table, block, Block_size);
}

}  // namespace

int Index_max_key_length(int page_factor) {
    // Any two entries with their full keys, in an inner page, must fit one page,
    // so that an overflowing page can always be split in two.
    int page = page_factor * Block_size;
    return std::min(255, (page - 23) / 2);
}

int Index_open(const char* file_name, int read_only) {
    int slot = -1;
    int fd = -1;
    int rc = guarded([&] {
        slot = new_handle_slot();
        auto st = std::make_unique<Index_state>();
        st->number = Index_first_handle + slot;
        st->read_only = read_only != 0;
        long record = long(sizeof(Index_state));
        obtain(record);
        st->charged = record;
        handles[slot] = std::move(st);
        Index_state& s = *handles[slot];
        fd = ::open(file_name, (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (fd < 0) fail(errno);
        s.fd = fd;
        Header h = read_header(s);
        if (h.format != Format_number || h.factor < 1 || h.factor > 8) fail(Index_err_format);
        s.factor = h.factor;
        read_exact(fd, s.table, Block_size, Block_size, Index_err_format);
        return s.number;
    });
    if (rc == 0 && slot >= 0) {
        int saved = errno;
        if (fd >= 0) ::close(fd);
        if (slot < int(handles.size()) && handles[slot]) free_handle(*handles[slot]);
        errno = saved;
    }
    return rc;
}

int Index_create(const char* file_name, int mode, const char* table, int page_factor) {
    if (page_factor < 1 || page_factor > 8) page_factor = 4;
    if (table && std::strlen(table) > 255) {
        errno = Index_err_table;
        return 0;
    }
    int fd = ::open(file_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return 0;
    uint8_t block[Block_size];
    bool ok = true;
    auto put = [&](uint32_t n) {
        if (ok && pwrite(fd, block, Block_size, off_t(n) * Block_size) != Block_size) ok = false;
    };
    std::memset(block, 0, sizeof block);
    block[1] = Format_number;
    block[2] = uint8_t(page_factor);
    put32(block + 11, Root_page);
    put(0);
    std::memset(block, 0, sizeof block);
    if (table) {
        block[0] = uint8_t(std::strlen(table));
        std::memcpy(block + 1, table, block[0]);
    }
    put(1);
    std::memset(block, 0, sizeof block);
    const uint8_t empty_leaf[5] = {0, 5, 1, 0, 0};
    std::memcpy(block, empty_leaf, 5);
    put(2);
    std::memset(block, 0, sizeof block);
    put(uint32_t(page_factor) + 2);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(file_name);
        errno = saved ? saved : EIO;
        return 0;
    }
    return Index_open(file_name, 0);
}

int Index_close(int handle) {
    Index_state* st = nullptr;
    int rc = guarded([&] {
        st = &state_of(handle);
        return flush(*st);
    });
    if (!st) return 0;
    int saved = errno;
    drop_handle_pages(handle);
    if (st->open_count == 0) {
        ::close(st->fd);
        free_handle(*st);
    } else {
        st->open_count--;
    }
    errno = saved;
    return rc;
}

int Index_dup(int handle) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        st.open_count++;
        return handle;
    });
}

int Index_flush(int handle) {
    return guarded([&] { return flush(state_of(handle)); });
}

int Index_set_split(int handle, int percentage) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        if (percentage >= 25 && percentage <= 75) st.split = percentage;
        return 1;
    });
}

long Index_set_budget(long bytes) {
    budget = bytes;
    return budget;
}

int Index_set_table(int handle, const char* table) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        write_table(st, table);
        return 1;
    });
}

int Index_to_codes(int handle, char* key, int n) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        int len = st.table[0];
        if (len == 0) return n;
        for (int i = 0; i < n; ++i) {
            const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(st.table + 1, key[i], size_t(len)));
            if (!hit) {
                errno = Index_err_table;
                return i;
            }
            key[i] = char(hit - (st.table + 1));
        }
        return n;
    });
}

int Index_from_codes(int handle, char* codes, int n) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        int len = st.table[0];
        if (len == 0) return n;
        for (int i = 0; i < n; ++i) {
            uint8_t c = uint8_t(codes[i]);
            if (c >= len) {
                errno = Index_err_table;
                return i;
            }
            codes[i] = char(st.table[1 + c]);
        }
        return n;
    });
}

int Index_find(int handle, const char* key, int k) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        if (k <= 0 || k > 255) fail(Index_err_key_length);
        errno = 0;
        return find(st, std::string(key, size_t(k)));
    });
}

int Index_next(int handle) {
    return guarded([&] { return step_next(state_of(handle)); });
}

int Index_previous(int handle) {
    return guarded([&] { return step_previous(state_of(handle)); });
}

int Index_key_length(int handle) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        require_position(st);
        st.read_offset = 0;
        return st.key_length;
    });
}

int Index_read(int handle, char* buffer, int n) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        require_position(st);
        if (st.flags & At_end_marker) return 0;
        Page_image img = load_page(st, st.cur_page);
        if (st.cur_index >= img.count()) fail(Index_err_no_current);
        const std::string& key = img.keys[st.cur_index];
        int avail = int(key.size()) - st.read_offset;
        int count = std::max(0, std::min(n, avail));
        if (count > 0) std::memcpy(buffer, key.data() + st.read_offset, size_t(count));
        st.read_offset += count;
        return count;
    });
}

int Index_insert(int handle, const char* key, int k) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        if (k <= 0 || k > Index_max_key_length(st.factor)) fail(Index_err_key_length);
        if (st.read_only) fail(EBADF);
        return insert(st, std::string(key, size_t(k)));
    });
}

int Index_delete(int handle) {
    return guarded([&] {
        Index_state& st = state_of(handle);
        require_position(st);
        if (st.read_only) fail(EBADF);
        return remove_current(st);
    });
}
