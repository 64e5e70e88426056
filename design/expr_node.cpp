/*
 * Gives an expression class its fallback behaviour until it overrides an operation: no static
 * value, no named variable, equal to nothing, and rewrites that hand back the node itself.
 * Printing, dumping and to_text run through the virtual print_vhdl, and static_int through
 * int_value, so overriding those two changes the helpers as well. The free function at the end
 * measures nesting with its own stack, so it can judge expressions too deep for recursive walks.
 */
#include "design/expr_node.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/call_exprs.h"
#include "design/cse.h"
#include "design/expr_messages.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Expr_node::class_record;

void Expr_node::write_poly(Poly_write* w) const { Vsymbol::write_ptr(w, type); }

void Expr_node::read_poly(Poly_read* r) { Vsymbol::read_ptr(r, type); }

void Expr_node::write_ptr(Poly_write* w, const Expr_node* node) { Write_object_pointer(w, node); }
void Expr_node::read_ptr(Poly_read* r, Expr_node*& node) { Read_object_pointer(r, node); }

std::ostream& Expr_node::print(std::ostream& os) const { return print_vhdl(os, 0); }

std::ostream& Expr_node::dump(std::ostream& os, int indent) const {
    Write_indent(os, indent);
    print_vhdl(os, 0);
    if (indent >= 0) os << '\n';
    return os;
}

Variable_symbol* Expr_node::named_variable() const { return nullptr; }

std::ostream& Expr_node::print_vhdl(std::ostream& os, int) const { return os << "<*** Unknown Expr_node ***>"; }

int Expr_node::is_unary() const { return 0; }

int Expr_node::is_binary() const { return 0; }

int Expr_node::int_value(int* value) const {
    *value = 0;
    return 0;
}

int Expr_node::bit_value() const { return -1; }

Expr_node* Expr_node::clone() const {
    // Nothing is returned after this call, so fatal must not come back. The text formats the class
    // name with %s, hence the question mark for a null name.
    Tree_node::fatal(this, Expr_E93, EXPR_E93_TEXT, metaclass()->name ? metaclass()->name : "?");
}

int Expr_node::is_bit_or_boolean() const { return 0; }

int Expr_node::compare_static(const Expr_node*, int) const { return -1; }

int Expr_node::equals(const Expr_node*) const { return 0; }

// Distinct nodes are never equal here, so the address serves as the hash, cut to 32 bits. A class
// that overrides equals must override this too, or equal nodes would hash differently.
uint32_t Expr_node::hash_value() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

Vsymbol* Expr_node::typecheck(Symbol_table*, int, Vsymbol*) { return type; }

int Expr_node::is_compatible(Symbol_table* table, Vsymbol* given) {
    // An untyped node is checked first, with no expected type; the base typecheck sets nothing, so
    // such a node then counts as incompatible.
    if (!type) typecheck(table, 0, nullptr);
    if (!type) return 0;
    return type->same_type(given);
}

int Expr_node::is_static() const { return 0; }

Variable_symbol* Expr_node::target_variable(int report, Handle_function*) {
    if (report > 0) Tree_node::error(this, Expr_E102, EXPR_E102_TEXT);
    return nullptr;
}

int Expr_node::symbol_kind() const { return 0; }

int Expr_node::signal_kind() const {
    Variable_symbol* v = named_variable();
    return v ? v->signal_kind_token() : 0;
}

Expr_node* Expr_node::split_after(int* delay) {
    *delay = 0;
    return this;
}

void Expr_node::collect_variables(Object_array*) const {}

Expr_node* Expr_node::evaluate(Handle_function*, int) { return this; }

Expr_node* Expr_node::substitute(Var_handler*) { return this; }

Expr_node* Expr_node::expand() { return this; }

char* Expr_node::to_text(char* buffer, int n) const {
    if (!buffer || n <= 0) return buffer;
    std::ostringstream os;
    print_vhdl(os, 0);
    std::string text = os.str();
    // One byte is kept for the NUL: with n = 5 a text of 5 characters is cut to 4 and buffer[4]
    // becomes 0.
    size_t kept = text.size() < static_cast<size_t>(n - 1) ? text.size() : static_cast<size_t>(n - 1);
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = 0;
    if (kept > 0 && buffer[kept - 1] == '\n') buffer[kept - 1] = 0;
    buffer[n - 1] = 0;
    return buffer;
}

void Expr_node::print_debug(const Object* obj) {
    std::cout << obj;
    std::cout.flush();
}

int Expr_node::static_int(int* value) const {
    if (int_value(value)) return 1;
    Tree_node::error(this, Expr_E44, EXPR_E44_TEXT);
    *value = 0;
    return 0;
}

namespace {

// The operands of an expression node, in any order.
void Operands(const Expr_node* e, std::vector<const Expr_node*>& out) {
    out.clear();
    // Binary_expr derives from Unary_expr, so this one cast catches both and is_binary guards the
    // downcast. Null operands may be listed, and a class named in no branch counts as a leaf.
    if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
        out.push_back(u->operand);
        if (u->is_binary()) out.push_back(static_cast<const Binary_expr*>(u)->right);
    } else if (const Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) {
        for (int i = 0; i < a->element_count(); ++i) out.push_back(a->element(i));
    } else if (const Function_call* f = Cast_to<Function_call>(e)) {
        Tree_node_iterator it(f->arguments);
        while (Tree_node* node = it.next()) out.push_back(Cast_to<Expr_node>(node));
    } else if (const Array_elem_expr* x = Cast_to<Array_elem_expr>(e)) {
        out.push_back(x->prefix);
        out.push_back(x->index);
    } else if (const Record_field_expr* r = Cast_to<Record_field_expr>(e)) {
        out.push_back(r->prefix);
    } else if (const Attribute_name_expr* n = Cast_to<Attribute_name_expr>(e)) {
        out.push_back(n->prefix);
        out.push_back(n->argument);
    } else if (const Qualified_expression* q = Cast_to<Qualified_expression>(e)) {
        out.push_back(q->operand);
    } else if (const Type_conversion* t = Cast_to<Type_conversion>(e)) {
        out.push_back(t->operand);
    } else if (const Cse_node* c = Cast_to<Cse_node>(e)) {
        out.push_back(c->expression);
    }
}

}  // namespace

int Expression_depth(const Expr_node* root, int limit) {
    if (!root) return 0;
    // Depth first over an explicit stack of frames, each with its operands
    // still to see (in one shared pool) and its deepest operand so far.  Only
    // a node held more than once can be met again: its depth alone is kept,
    // as a hash for every node of every statement would cost more than the
    // walk.  The stack stops at the limit, so a damaged graph that leads
    // back into itself ends there too.
    struct Frame {
        const Expr_node* node;
        // Indexes rather than pointers, since the pool may reallocate as it grows. The top frame's
        // operands run from first to the end of the pool.
        size_t first, next;
        int deepest;
    };
    std::vector<Frame> frames;
    std::vector<const Expr_node*> pool, operands;
    std::unordered_map<const Expr_node*, int> shared;
    auto enter = [&](const Expr_node* e) {
        Operands(e, operands);
        frames.push_back({e, pool.size(), pool.size(), 0});
        pool.insert(pool.end(), operands.begin(), operands.end());
    };
    enter(root);
    while (true) {
        // This reference may dangle once enter pushes a frame, so the loop restarts after that
        // call.
        Frame& top = frames.back();
        if (top.next < pool.size()) {
            const Expr_node* o = pool[top.next++];
            if (!o) continue;
            if (o->use_count > 1) {
                auto known = shared.find(o);
                if (known != shared.end()) {
                    // This adds a whole subtree without growing the stack, so the final result can
                    // pass the limit by more than 1.
                    top.deepest = std::max(top.deepest, known->second);
                    continue;
                }
            }
            // With limit 3 and a chain of four nodes, three frames are open when the fourth is
            // met, and 4 is returned.
            if (static_cast<int>(frames.size()) >= limit) return limit + 1;
            enter(o);
            continue;
        }
        // A leaf has deepest 0 and gets 1; in (a OR b) OR c the inner operator gets 2 and the
        // outer 3.
        int d = top.deepest + 1;
        const Expr_node* e = top.node;
        // Dropping the finished operands makes the parent's the tail of the pool again. The node
        // and depth were copied out because pop_back destroys the frame.
        pool.resize(top.first);
        frames.pop_back();
        // Stored only once finished, so a node still on the stack is not found in the map and is
        // entered again.
        if (e->use_count > 1) shared[e] = d;
        if (frames.empty()) return d;
        frames.back().deepest = std::max(frames.back().deepest, d);
    }
}
