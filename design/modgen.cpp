/*
 * Groups operator calls that one generated module can serve and gives them result signals. share
 * folds a request's operands, then files it in a hash entry beside requests of the same operator
 * class and operands. If an earlier one there has the same operator, its signal is reused;
 * otherwise a signal is declared with the type that Output_type derives from the operand widths.
 * next_module hands out the request lists entry by entry. The number in the signal names runs on
 * across tables until Reset_modgen_counter.
 */
#include "design/modgen.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "foundation/frame/text_utils.h"

Text_msg Modgen_W522("W522", MODGEN_W522_TEXT);

namespace {

struct Modgen_state {
    int modules = 0;  // "<function>_MODGEN_<n>" names made in the run
};
Modgen_state modgen_state;

// Widths at or above this keep the declared result type.
const int Width_limit = 32000;

// The actual of an argument: the right side of formal => actual, else the
// argument itself.
Expr_node* Actual_of(Tree_node* argument) {
    Expr_node* e = Cast_to<Expr_node>(argument);
    if (Binary_expr* a = As_association(e)) return a->right;
    return e;
}

Expr_node* Operand(const Component_subst* request, int i) {
    return request && request->arguments ? Actual_of(request->arguments->nth(i)) : nullptr;
}

int Operand_count(const Component_subst* request) {
    return request && request->arguments ? static_cast<int>(request->arguments->length()) : 0;
}

// Replaces each actual of the request by what `change` makes of it (a node
// carrying one reference, or the actual itself).
template <class F>
void Replace_actuals(Component_subst* request, F change) {
    Tree_node_list* list = request->arguments;
    if (!list) return;
    // Elements leave at the front and return at the back, so n turns restore the order: (a, b)
    // becomes (b, a') and then (a', b'). The count is fixed first because the list refills during
    // the loop.
    long n = list->nodes.length();
    for (long i = 0; i < n; ++i) {
        Object* element = static_cast<Object*>(list->nodes.remove_first());
        Expr_node* e = Cast_to<Expr_node>(element);
        if (Binary_expr* a = As_association(e)) {
            // In formal => actual just the right side is exchanged; the association stays the
            // list's element.
            if (a->right) Replace_node_ref(change(static_cast<int>(i), a->right), a->right);
        } else if (e) {
            Expr_node* made = change(static_cast<int>(i), e);
            // remove_first passed the list's reference to this loop. An unchanged actual carries
            // it back into the list, a replaced one gives it up here.
            if (made != e) e->release();
            element = made;
        }
        list->nodes.append(element);
    }
}

// The "goal" of a request's second variable; -1 when absent, not static or
// without a second variable.
int Goal(const Component_subst* request) {
    return request && request->second ? request->second->attribute_int("goal") : -1;
}

// Bits up to the highest set one (bits 0 to 30); -1 for none.
int Bit_width(long long value) {
    // 5 has bit 2 as its highest and gives 3. Zero gives -1, which Output_type takes as no known
    // width.
    for (int bit = 30; bit >= 0; --bit)
        if ((value >> bit) & 1) return bit + 1;
    return -1;
}

struct Operand_width {
    Expr_node* expr = nullptr;
    Vsymbol* type = nullptr;  // null when there is no usable type
    int width = -1;
    bool constant = false;
    int value = 0;
};

Operand_width Width_of(Expr_node* e) {
    Operand_width w;
    w.expr = e;
    if (!e) return w;
    // Access 0: the operands were checked when the call was; no second message.
    Vsymbol* t = e->typecheck(nullptr, 0, nullptr);
    // An aggregate type gives no usable width, so it is dropped and the element count serves
    // below.
    if (t && t->code == Code_aggregate_type) t = nullptr;
    w.type = t;
    Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(e);
    if (Array_type* array = t ? t->as_array_type() : nullptr) {
        int left = 0, right = 0, known = 0;
        // An unconstrained array object carries its own length.
        if (array->own_length)
            if (Variable_symbol* v = e->target_variable(0, nullptr)) known = v->range(left, right, 1) == 1;
        if (!known) known = array->range(left, right, 1) == 1;
        // 7 downto 0 gives 8. Widening before the subtraction keeps extreme bounds from
        // overflowing an int.
        long long length = known ? std::llabs(static_cast<long long>(right) - left) + 1 : -1;
        // For an aggregate, an unknown or very long range gives way to the number of elements it
        // really has.
        if ((length > 1000 || length < 0) && aggregate) length = aggregate->element_count();
        w.width = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    } else if (t && Code_of(t) == Code_integer) {
        long long span = 0;
        int value = 0, left = 0, right = 0;
        if (e->int_value(&value)) {
            w.constant = true;
            w.value = value;
            // The constant counts as its 32-bit pattern, so -8 comes out 31 bits wide, the most
            // that Bit_width returns.
            span = static_cast<uint32_t>(value);
        } else if (t->range(left, right, 1) == 1) {
            // The distance between the bounds is measured: 0 to 255 gives 255, hence 8 bits.
            span = std::llabs(static_cast<long long>(right) - left);
        }
        w.width = Bit_width(span);
    } else if (!t && aggregate) {
        w.width = aggregate->element_count();
    }
    return w;
}

// A constant operand takes the other operand's width; a wider one is cut
// to its low bits (W522).
void Fit_constant(Component_subst* request, int index, Operand_width& c, int other_width) {
    if (!c.constant) return;
    // 300 needs 9 bits; beside an 8-bit operand it becomes 300 & 255 = 44. A narrower constant
    // keeps its value and just counts as wide as the other operand.
    if (c.width > other_width) {
        Tree_node::warning(request, Modgen_W522, MODGEN_W522_TEXT, Operator_text(request->op), other_width);
        // Shifting a 32-bit value by 32 or more is undefined, so the mask is built for smaller
        // widths.
        if (other_width < 32) {
            int cut = static_cast<int>(static_cast<uint32_t>(c.value) & ((1u << other_width) - 1));
            Literal_expr* literal = new Literal_expr(cut, static_cast<const Tree_node*>(c.expr));
            literal->type = c.type;
            Replace_actuals(request, [&](int i, Expr_node* actual) -> Expr_node* {
                if (i != index) return actual;
                // Replace_actuals expects a node carrying a reference for the list; the one from
                // new is dropped after the call.
                literal->acquire();
                return literal;
            });
            literal->release();
        }
    }
    c.width = other_width;
}

// The type of the output signal: the function's result type, narrowed to
// the width that the operands and the operator give.
Vsymbol* Output_type(Component_subst* request, Symbol_table* table) {
    Port_syms* function = Cast_to<Port_syms>(request->function);
    Field_list* ports = function ? function->port_list() : nullptr;
    int count = ports ? ports->member_count() : 0;
    // The function's last port stands for its result.
    Variable_symbol* last = count > 0 ? ports->member(count - 1) : nullptr;
    Vsymbol* result = last ? last->type : nullptr;
    if (!result || Code_of(result) == Code_boolean) return result;

    Operand_width w1 = Width_of(Operand(request, 0));
    Operand_width w2 = Width_of(Operand(request, 1));
    Array_type* array = result->as_array_type();
    bool integer = !array && Code_of(result) == Code_integer;
    // Narrowing is for arrays whose objects carry their own length and for integers; other result
    // types stand as declared.
    if ((array && !array->own_length) || (!array && !integer) || (integer && !w1.type)) return result;
    if (integer && !w2.type) return w1.type;
    if (w1.width >= Width_limit || w2.width >= Width_limit || (w1.width == -1 && w2.width == -1)) return result;
    // With one width unknown, the operand whose width is known gives the type.
    if (w2.width == -1) return w1.type ? w1.type : result;
    if (w1.width == -1) return w2.type ? w2.type : result;

    // Both widths are known from here on. If the first operand is a constant it takes the second's
    // width, and the second call then finds nothing to cut.
    Fit_constant(request, 0, w1, w2.width);
    Fit_constant(request, 1, w2, w1.width);

    int w;
    // Two 8-bit factors give 16 bits, 8 bits divided by 3 give 5, and mod and rem take the
    // divisor's width. Other operators take the wider operand's.
    switch (request->op) {
        case Op_multiply:
            w = w1.width + w2.width;
            break;
        case Op_divide:
            w = w1.width - w2.width;
            break;
        case Op_mod:
        case Op_rem:
            w = w2.width;
            break;
        default:
            w = w1.width > w2.width ? w1.width : w2.width;
    }
    // An operand type of the right width is reused before a new one is built. Constants are passed
    // over, since their width was borrowed in Fit_constant and their type does not reflect it.
    if (w == w1.width && !w1.constant && w1.type) return w1.type;
    if (w == w2.width && !w2.constant && w2.type) return w2.type;
    // A divisor wider than the dividend leaves no width of its own.
    if (w <= 0 || !table || !table->integer_type) return result;
    Vsymbol* range;
    if (array) {
        // Width 8 gives 7 downto 0.
        range = new Range_type(w - 1, Direction_downto, 0, table->integer_type);
    } else {
        // Width 8 gives 0 to 255. From 31 bits on the bound is INT_MAX, as 2^31 - 1 is the largest
        // int.
        long long high = w >= 31 ? INT_MAX : (1LL << w) - 1;
        range = new Range_type(0, Direction_to, static_cast<int>(high), table->integer_type);
    }
    // The entry that intern returns is used from here on, not the range just made.
    range = table->intern(range);
    Vsymbol* base = result->base_type();
    return base ? base->constrain(table, range) : result;
}

}  // namespace

// Numbering starts at 1 again, so later names can repeat those made before the call.
void Reset_modgen_counter() { modgen_state = Modgen_state(); }

// All six comparisons fall into the class Op_less, so a < b and a = b can share an entry; share
// still keeps their signals apart.
int Operator_class(int op) {
    switch (op) {
        case Op_equal:
        case Op_greater:
        case Op_not_equal:
        case Op_less_equal:
        case Op_greater_equal:
            return Op_less;
        default:
            return op;
    }
}

Mod_gen_hashitem::Mod_gen_hashitem(int op_class, Component_subst* request)
    : op_class(op_class), requests(new Tree_node_list) {
    if (request) {
        // The list releases what it holds, so it needs a reference of its own. A null request
        // leaves the item empty, and an empty item equals nothing.
        request->acquire();
        requests->append(request);
    }
}

Mod_gen_hashitem::~Mod_gen_hashitem() { requests->release(); }

// This request stands for the whole entry in hash and equals; later ones join after comparing
// equal to it.
Component_subst* Mod_gen_hashitem::first() const { return Cast_to<Component_subst>(requests->nth(0)); }

unsigned Mod_gen_hashitem::hash() const {
    Component_subst* r = first();
    unsigned h = static_cast<unsigned>(Goal(r)) + static_cast<unsigned>(op_class) * 256u + 1u;
    // A sum ignores operand order, so a - b and b - a hash alike; equals compares place by place
    // and tells them apart.
    for (int i = 0; i < Operand_count(r); ++i)
        if (Expr_node* e = Operand(r, i)) h += e->hash_value();
    return h;
}

int Mod_gen_hashitem::equals(const Hash_item* other_item) const {
    const Mod_gen_hashitem* other = dynamic_cast<const Mod_gen_hashitem*>(other_item);
    Component_subst* mine = first();
    Component_subst* theirs = other ? other->first() : nullptr;
    if (!mine || !theirs || Operator_class(theirs->op) != op_class) return 0;
    int g1 = Goal(mine), g2 = Goal(theirs);
    if ((g1 == -1 ? 1 : g1) != (g2 == -1 ? 1 : g2)) return 0;
    int n = Operand_count(mine) < Operand_count(theirs) ? Operand_count(mine) : Operand_count(theirs);
    for (int i = 0; i < n; ++i) {
        Expr_node* a = Operand(mine, i);
        Expr_node* b = Operand(theirs, i);
        // The same node on both sides, or none on both, agrees without a deeper comparison.
        if (a == b) continue;
        if (!a || !b || !a->equals(b)) return 0;
    }
    return 1;
}

Mod_gen_hash_table::Mod_gen_hash_table(Symbol_table* table, Sym_entry* declarations)
    : Hash_table(Bucket_count), table(table), declarations(declarations) {}

void Mod_gen_hash_table::share(Component_subst* request, int level) {
    if (!request) return;
    // Folding must come before filing, because hash and equals look at the operands: 2 + 3 can
    // then match 5.
    Replace_actuals(request, [&](int, Expr_node* actual) { return actual->evaluate(nullptr, level); });

    Mod_gen_hashitem* made = new Mod_gen_hashitem(Operator_class(request->op), request);
    Mod_gen_hashitem* entry = static_cast<Mod_gen_hashitem*>(insert(made));
    Variable_symbol* output = nullptr;
    // A pointer other than made means that an equal entry was already filed, and the request joins
    // it.
    if (entry != made) {
        Tree_node_iterator it(entry->requests);
        while (Tree_node* node = it.next()) {
            Component_subst* earlier = Cast_to<Component_subst>(node);
            // Filed already, wherever in the list: a request is held once.
            if (earlier == request) return;
            // An entry can mix operators of one class, so the signal must come from a request with
            // the very same op. The loop runs on after a match to see whether this request is
            // already filed.
            if (earlier && !output && earlier->op == request->op) output = earlier->result;
        }
        request->acquire();
        entry->requests->append(request);
    }
    // Without a table nothing can be declared, and the result stays null unless an earlier request
    // supplied a signal.
    if (!output && table) {
        const char* function = request->function && request->function->name() ? request->function->name() : "";
        char number[24];
        std::snprintf(number, sizeof number, "_MODGEN_%d", ++modgen_state.modules);
        char* name = Safe_strdup((std::string(function) + number).c_str());
        Sym_entry* saved = table->current;
        if (declarations) table->current = declarations;
        Vsymbol* type = Output_type(request, table);
        output = table->declare_variable(name, Kind_signal, type, nullptr, 0, 1, 0);
        // The insertion point moves along with the table's current entry, so the next signal is
        // declared from there. The caller's own place is then restored.
        if (declarations) declarations = table->current;
        table->current = saved;
    }
    request->result = output;
}

// The caller holds the position, so repeated calls walk the table until null. The list still
// belongs to its entry; no reference is added for the caller.
Tree_node_list* Mod_gen_hash_table::next_module(Hash_table_iterator& position) const {
    Hash_item* item = nullptr;
    while (position.next(&item))
        if (Mod_gen_hashitem* entry = dynamic_cast<Mod_gen_hashitem*>(item)) return entry->requests;
    return nullptr;
}
