// Nodes read from a design file keep the use counts that the file gives.  A
// damaged file can give a node fewer uses than it has holders, so that
// releasing the holders would free it while in use, or let a node hold
// itself through others, so that walking it would never end.  The readers of
// holding references note them here; after a group has been read,
// Settle_read_nodes raises every count to at least the number of holders
// and refuses a file whose nodes hold themselves (fatal E26).
#pragma once

#include "foundation/sets/object.h"
#include "foundation/store/poly_read.h"

class Aggregate_expr;
class General_symbol_table;
class Object_array;
class Vsymbol;
class Tree_node_list;

typedef Object* (*Held_slot_reader)(void* const* slot);
void Note_held_slot(const Object* holder, void* const* slot, Held_slot_reader read);
void Note_read_list(const Tree_node_list* list);
void Note_read_aggregate(const Aggregate_expr* aggregate);
// An array read into the slot whose entries each hold one use of their node;
// like an aggregate's element array, it belongs to that one holder.
void Note_read_node_array(const Object* holder, Object_array* const* slot);

// Reads a reference into a slot that holds one use of the node.
template <class T>
void Read_held_node(Poly_read* r, const Object* holder, T*& slot) {
    Read_object_pointer(r, slot);
    Note_held_slot(holder, reinterpret_cast<void* const*>(&slot),
                   [](void* const* s) -> Object* { return static_cast<T*>(*s); });
}

// A node held in place inside `holder`: no reference may name it.
class Tree_node;
void Note_embedded_node(const Object* holder, const Tree_node* node);

// Objects that one holder owns and deletes (symbol-table entries, a table
// of a use clause, owned lists and arrays) have exactly one owner and never
// own themselves through others; settling refuses a file that breaks that.
// The elements of an owned Dobject_list are owned by the list.
void Note_owned_object(const Object* owner, const Object* owned);
void Note_owned_slot(const Object* owner, void* const* slot, Held_slot_reader read);

template <class T>
void Read_owned_pointer(Poly_read* r, const Object* owner, T*& slot) {
    Read_object_pointer(r, slot);
    Note_owned_slot(owner, reinterpret_cast<void* const*>(&slot),
                    [](void* const* s) -> Object* { return static_cast<T*>(*s); });
}

// A check of a read object that must wait until the file is settled (its
// parts may still be pending while it is read); it runs before the owners are
// checked, so it may note owned objects, or refuse the file.
typedef void (*Settle_check)(const Object* object);
void Note_settle_check(const Object* object, Settle_check check);

// A table read: its scope marks are checked when the file is settled.
void Note_read_table(const General_symbol_table* table);
// A symbol read: its chain of types must not lead back to itself.
void Note_read_symbol(const Vsymbol* symbol);

// Fatal E26 for a damaged design file.
[[noreturn]] void Refuse_design_file();

// Checks and settles everything noted since the last call.  An expression
// nested past Max_expression_depth is error E484 at its outermost node;
// the count of those said is returned (0 for a file that every walk takes).
int Settle_read_nodes();
// Forgets what was noted (a reader that stops early).
void Forget_read_nodes();
