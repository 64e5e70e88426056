// Wildcard pattern matcher.
#include "foundation/store/wildcard.h"

#include <cstring>

#include "foundation/sets/bitset.h"
#include "foundation/store/digraph.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Pattern_matcher::class_record;

// The prototype and the objects made for reading hold no automaton: reading fills it.
Object* Pattern_matcher::create_empty() { return new Pattern_matcher(Empty_tag()); }

// Node and edge numbers of 0 mean "none" throughout: edge lists end at 0, and an accepting entry
// of 0 marks an ordinary node.
Pattern_matcher::Pattern_matcher() : automaton(new Digraph(2, 2)), accepting(new Int_array), labels(new String_array) {
    start = automaton->new_node();
}

Pattern_matcher::~Pattern_matcher() {
    delete automaton;
    delete accepting;
    delete labels;
}

// Folds ASCII letters alone, whatever the locale; other values pass unchanged.
static int Fold(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The tests run left to right and stop at the first mismatch, so a short string is not read past
// its terminator. Text may follow the "]", which is why match_from also checks label[5].
static bool Is_class(const char* p) { return p[0] == '[' && p[1] && p[2] == '-' && p[3] && p[4] == ']'; }

int Pattern_matcher::add_pattern(const char* pattern) {
    // A matcher read from a damaged file may lack its parts.
    if (!automaton) automaton = new Digraph(2, 2);
    if (!accepting) accepting = new Int_array;
    if (!labels) labels = new String_array;
    if (!automaton->is_live(start)) start = automaton->new_node();
    // The count goes up before compile, which stores it as the number the new accepting node
    // stands for. A repeated pattern gets a number and accepting node of its own.
    ++pattern_count;
    compile(start, pattern ? pattern : "");
    return pattern_count;
}

// Walks the edges that earlier patterns left for as long as the tokens agree, then adds nodes for
// the rest. After "abc", the pattern "abd" reuses the edges "a" and "b" and adds just "d" and its
// accepting node.
void Pattern_matcher::compile(int node, const char* rest) {
    for (;;) {
        // The accepting node hangs behind a null-labelled edge instead of being the last token's
        // node, so that node can still be extended: "ab" and "abc" share it.
        if (!*rest) {
            int m = automaton->new_node();
            (*accepting)[m] = pattern_count;
            int e = automaton->add_edge(node, m);
            labels->set(e, nullptr);
            return;
        }
        // Follow an edge labelled with the next token (shared prefixes).  The
        // token, not any label that prefixes the rest, decides: a literal '['
        // of one pattern must not swallow the class "[a-b]" of another.
        size_t n = Is_class(rest) ? 5 : 1;
        int next = 0;
        for (int e = automaton->first_out[node]; e; e = automaton->next_out[e]) {
            const char* label = (*labels)[e];
            // Following the "?" loop of a "*" node would lead back to the same node, and "*?"
            // would then also match an empty rest.
            if (!label || automaton->target[e] == node) continue;
            if (std::strlen(label) == n && std::strncmp(label, rest, n) == 0) {
                next = automaton->target[e];
                break;
            }
        }
        if (next) {
            node = next;
            rest += n;
            continue;
        }
        char token[6] = {0};
        std::memcpy(token, rest, n);
        int m = automaton->new_node();
        int e = automaton->add_edge(node, m);
        labels->set(e, token);
        // The "*" edge itself takes no character; the loop on its target node takes as many as
        // needed, one at a time.
        if (token[0] == '*' && n == 1) {
            int loop = automaton->add_edge(m, m);
            labels->set(loop, "?");
        }
        node = m;
        rest += n;
    }
}

void Pattern_matcher::match(const char* name, Set* set) {
    result = set;
    if (!set) return;
    set->fill(0);
    if (automaton && accepting && labels && automaton->is_live(start)) match_from(start, name ? name : "", 0);
}

// Tries each edge that fits, so one name can reach several accepting nodes. For "a*b" and "axb":
// "a" is taken, "*" takes nothing, its loop takes "x", "b" follows, and the null edge is open
// because the name is used up.
void Pattern_matcher::match_from(int node, const char* s, int depth) {
    // A damaged automaton may loop on labels that consume nothing.
    if (depth > 10000) return;
    int accepts = (*accepting)[node];
    if (accepts > 0) {
        if (accepts <= Set::max_member) result->add(accepts);
        return;
    }
    if (accepts < 0) return;
    for (int e = automaton->first_out[node]; e; e = automaton->next_out[e]) {
        const char* label = (*labels)[e];
        int to = automaton->target[e];
        if (!label) {
            if (!*s) match_from(to, s, depth + 1);
        } else if (label[0] == '*' && !label[1]) {
            match_from(to, s, depth + 1);
        } else if (label[0] == '?' && !label[1]) {
            if (*s) match_from(to, s + 1, depth + 1);
        } else if (Is_class(label) && !label[5]) {
            if (!*s) continue;
            int c = static_cast<unsigned char>(*s);
            int lo = static_cast<unsigned char>(label[1]), hi = static_cast<unsigned char>(label[3]);
            // The second test compares folded values: for "[a-f]" and 'C', 67 lies outside 97 to
            // 102, but the folded 99 lies inside.
            if ((c >= lo && c <= hi) || (Fold(c) >= Fold(lo) && Fold(c) <= Fold(hi))) match_from(to, s + 1, depth + 1);
        } else {
            if (*s &&
                (*s == label[0] || Fold(static_cast<unsigned char>(*s)) == Fold(static_cast<unsigned char>(label[0]))))
                match_from(to, s + 1, depth + 1);
        }
    }
}

void Pattern_matcher::write_poly(Poly_write* w) const {
    Digraph::write_ptr(w, automaton);
    w->write_long(start);
    w->write_long(pattern_count);
    String_array::write_ptr(w, labels);
    Int_array::write_ptr(w, accepting);
}

// The reads must keep the order of write_poly: automaton, start, count, labels, accepting. The
// result set is not part of the file.
void Pattern_matcher::read_poly(Poly_read* r) {
    delete automaton;
    delete labels;
    delete accepting;
    Digraph::read_ptr(r, automaton);
    r->read_long(start);
    r->read_long(pattern_count);
    String_array::read_ptr(r, labels);
    Int_array::read_ptr(r, accepting);
    result = nullptr;
}

void Pattern_matcher::write_ptr(Poly_write* w, const Pattern_matcher* m) { Write_object_pointer(w, m); }
void Pattern_matcher::read_ptr(Poly_read* r, Pattern_matcher*& m) { Read_object_pointer(r, m); }
