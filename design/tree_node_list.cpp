/*
 * Keeps the reference counts of a shared node list right across copying, destruction and storage.
 * A copy acquires each node before appending it, and the destructor gives one reference back per
 * element, both walking with Tree_node_iterator, which treats a null list as empty. A list that
 * has just been read announces itself through Note_read_list.
 */
#include "design/tree_node_list.h"

#include <ostream>

#include "design/node_reading.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Tree_node_list::class_record;
const Object_list Tree_node_iterator::empty_;

Tree_node_list::Tree_node_list(const Tree_node_list* source) : Tree_node() {
    Tree_node_iterator it(source);
    while (Tree_node* node = it.next()) {
        node->acquire();
        append(node);
    }
}

Tree_node_list::~Tree_node_list() {
    Tree_node_iterator it(this);
    while (Tree_node* node = it.next())
        if (!Poly_read::is_pending(node)) node->release();
    // The links go only after the walk above, which still follows them to reach each node.
    nodes.slist::clear(0);
}

void Tree_node_list::write_poly(Poly_write* w) const { w->write_object(&nodes); }

void Tree_node_list::read_poly(Poly_read* r) {
    r->read_embedded(&nodes);
    Note_read_list(this);
}

void Tree_node_list::write_ptr(Poly_write* w, const Tree_node_list* list) { Write_object_pointer(w, list); }
void Tree_node_list::read_ptr(Poly_read* r, Tree_node_list*& list) { Read_object_pointer(r, list); }

int Tree_node_list::memory_size() const {
    // The embedded list's own header is part of this node already.
    return metaclass()->size + nodes.memory_size() - nodes.metaclass()->size;
}

std::ostream& Tree_node_list::dump(std::ostream& os, int indent) const {
    Tree_node_iterator it(this);
    bool first = true;
    while (Tree_node* node = it.next()) {
        if (indent < 0 && !first) os << ", ";
        first = false;
        node->dump(os, indent);
    }
    return os;
}
