// Operator-module sharing: arithmetic and relational operator calls that a
// generated operator module implements (Component_subst requests) share one
// module when they are equal.  An architecture keeps one Mod_gen_hash_table;
// requests of the same operator class with equal operands and the same
// "goal" land on one entry, and a request whose exact operator was already
// requested there reuses that request's output signal.  Otherwise a new
// output signal "<function>_MODGEN_<n>" is declared, as wide as the
// operands and the operator make the result.
//
// The output signals are declared after the table's `declarations` entry
// (the architecture's declarative region), which then moves to the signal
// just declared; the table's insertion point is restored afterwards.
#pragma once

#include <cstdint>

#include "foundation/frame/hash.h"
#include "foundation/frame/text_msg.h"

class Component_subst;
class Sym_entry;
class Symbol_table;
class Tree_node_list;

// The class of an operator token: the relational operators are one class
// ('<'); every other token is its own.
int Operator_class(int op);

class Mod_gen_hashitem : public Hash_item {
public:
    // A list holding one reference to the request.
    Mod_gen_hashitem(int op_class, Component_subst* request);
    ~Mod_gen_hashitem() override;
    Mod_gen_hashitem(const Mod_gen_hashitem&) = delete;
    Mod_gen_hashitem& operator=(const Mod_gen_hashitem&) = delete;

    unsigned hash() const override;
    int equals(const Hash_item* other) const override;

    // The first request, which stands for the entry.
    Component_subst* first() const;

    int32_t op_class;
    Tree_node_list* requests;  // of Component_subst, one reference each
};

class Mod_gen_hash_table : public Hash_table {
public:
    static const int Bucket_count = 103;

    // Output signals go into `table` after `declarations` (null: at the
    // table's insertion point).
    Mod_gen_hash_table(Symbol_table* table, Sym_entry* declarations);

    // Evaluates the request's operands (with the evaluation level), files it
    // with its equals and sets its output signal: shared or new.
    void share(Component_subst* request, int level);
    // The request list of the next entry, bucket by bucket; null at the end.
    Tree_node_list* next_module(Hash_table_iterator& position) const;

    Symbol_table* table;
    Sym_entry* declarations;
};

// The run's counter of "<function>_MODGEN_<n>" names starts again at 0.
void Reset_modgen_counter();

extern Text_msg Modgen_W522;  // constant operand cut: operator, width kept

#define MODGEN_W522_TEXT "The constant operand of '%s' is wider than the other operand and is cut to %d bits."
