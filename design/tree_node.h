// Base of every design node: a source position, a use count shared by all
// holders, and persistence.
//
// Nodes form a graph shared by reference counting.  A new node carries one
// reference for its creator; whoever stores a node pointer holds one
// reference (acquire() before storing a node you did not create); release()
// gives one back and destroys the node with the last one.  Constructors that
// receive sub-nodes take over the caller's references.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Text_msg;
class Variable_symbol;

class Tree_node : public Dobject {
    ZYRA_PERSISTENT(Tree_node)
public:
    // Use count 1 at the current source position.
    Tree_node();
    // Use count 1 at the position of `from` (the current one when null).
    explicit Tree_node(const Tree_node* from);
    Tree_node(const Tree_node&) = delete;
    Tree_node& operator=(const Tree_node&) = delete;
    ~Tree_node() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Tree_node* node);
    static void read_ptr(Poly_read* r, Tree_node*& node);

    std::ostream& print(std::ostream& os) const override;            // slot 4: dump at indent 0
    virtual std::ostream& dump(std::ostream& os, int indent) const;  // slot 8
    virtual Variable_symbol* named_variable() const;                 // slot 9

    // Copies line, column and file number of `from` (the current position
    // when null); the use count stays.  Returns this node.
    Tree_node* set_position(const Tree_node* from);

    // A count at the top of its range never moves again: the node is then
    // held for the rest of the run rather than freed while still in use.
    static constexpr uint16_t Sticky_count = 0xFFFF;
    void acquire() {
        if (use_count != Sticky_count) ++use_count;
    }
    // Gives back one reference; destroys the node with the last one and
    // returns null then, else returns the node.
    Tree_node* release();

    // Messages at the node's source position (the current one for a null
    // node), followed by the call trace; the fatal one ends the run.  These
    // four are defined in design/node_messages.cpp.
    static void error(const Tree_node* node, Text_msg& msg, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void warning(const Tree_node* node, Text_msg& msg, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    [[noreturn]] static void fatal(const Tree_node* node, Text_msg& msg, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // Reports the object's pending error log at the node's position.
    static void report_error_log(const Tree_node* node, Object* holder);

    uint16_t use_count = 1;
    uint16_t line = 0;
    uint8_t column = 0;
    uint16_t file_number = 0;
};

// Stores `node` in `slot`, releasing what the slot held unless it is the same
// node.  The reference that `node` carries passes to the slot.
template <class T>
T* Replace_node_ref(T* node, T*& slot) {
    if (node != slot) {
        if (slot) slot->release();
        slot = node;
    }
    return node;
}

// Releases a node that may be null.
template <class T>
void Release_node(T* node) {
    if (node) node->release();
}

// n tab characters (none for n <= 0).
void Write_indent(std::ostream& os, int n);
