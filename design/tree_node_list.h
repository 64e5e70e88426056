// A persistent, shared list of design nodes: the bodies of a design file,
// statement lists, argument and association lists, generic value lists.
// Every element holds one reference to its node; a holder that appends a
// node hands over one reference.
#pragma once

#include "design/tree_node.h"
#include "foundation/store/pcontainers.h"

class Tree_node_list : public Tree_node {
    ZYRA_PERSISTENT(Tree_node_list)
public:
    Tree_node_list() = default;
    // A new list at the current source position sharing the source's nodes
    // (one more reference each).
    explicit Tree_node_list(const Tree_node_list* source);
    ~Tree_node_list() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Tree_node_list* list);
    static void read_ptr(Poly_read* r, Tree_node_list*& list);

    int memory_size() const override;
    // Each element's dump in order; a negative indent prints the list on one
    // line with ", " between the elements.
    std::ostream& dump(std::ostream& os, int indent) const override;

    // Appends the node, taking over one reference.
    void append(Tree_node* node) { nodes.append(node); }
    long length() const { return nodes.length(); }
    // Element i, or null past the end.
    Tree_node* nth(long i) const { return Cast_to<Tree_node>(nodes.nth(i)); }

    Object_list nodes;
};

// Walks the nodes of a list in order; null at the end.  An element of a
// damaged file that is no node is passed over.
class Tree_node_iterator {
public:
    explicit Tree_node_iterator(const Tree_node_list* list) : it_(list ? list->nodes : empty_) {}
    Tree_node* next() {
        while (void* e = it_.next())
            if (Tree_node* node = Cast_to<Tree_node>(static_cast<Object*>(e))) return node;
        return nullptr;
    }

private:
    static const Object_list empty_;
    slist_iterator it_;
};
