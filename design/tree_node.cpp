#include "design/tree_node.h"

#include <ostream>

#include "design/design_classes.h"
#include "design/source_position.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Tree_node::class_record;

Tree_node::Tree_node() { set_position(nullptr); }

Tree_node::Tree_node(const Tree_node* from) { set_position(from); }

Tree_node::~Tree_node() = default;

Tree_node* Tree_node::set_position(const Tree_node* from) {
    if (from) {
        line = from->line;
        column = from->column;
        file_number = from->file_number;
    } else {
        const Design_sources& s = The_design_sources();
        line = static_cast<uint16_t>(s.line);
        column = static_cast<uint8_t>(s.column);
        file_number = static_cast<uint16_t>(Current_file_number());
    }
    return this;
}

Tree_node* Tree_node::release() {
    // A count of 0 comes only from a damaged file: nobody could give the
    // reference back correctly, so the node is kept like a sticky one.
    if (use_count == Sticky_count || use_count == 0) return this;
    if (--use_count != 0) return this;
    delete this;
    return nullptr;
}

void Tree_node::write_poly(Poly_write* w) const {
    w->write_short(line);
    w->write_byte(column);
    w->write_short(file_number);
    w->write_short(use_count);
}

void Tree_node::read_poly(Poly_read* r) {
    r->read_short(line);
    column = static_cast<uint8_t>(r->read_byte());
    r->read_short(file_number);
    file_number = static_cast<uint16_t>(file_number + The_design_sources().file_offset);
    r->read_short(use_count);
}

void Tree_node::write_ptr(Poly_write* w, const Tree_node* node) { Write_object_pointer(w, node); }
void Tree_node::read_ptr(Poly_read* r, Tree_node*& node) { Read_object_pointer(r, node); }

std::ostream& Tree_node::print(std::ostream& os) const { return dump(os, 0); }

std::ostream& Tree_node::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    return os << "<class Tree_node>";
}

Variable_symbol* Tree_node::named_variable() const { return nullptr; }

void Write_indent(std::ostream& os, int n) {
    for (int i = 0; i < n; ++i) os << '\t';
}

// Every program that uses design nodes registers the design classes at
// start-up, before any design file is read.
namespace {
struct Registration {
    Registration() { Register_design_classes(); }
} registration;
}  // namespace
