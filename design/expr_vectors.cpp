// Vector forms of evaluation: operations spread over the elements of
// aggregates, bit-vector comparisons as boolean formulas, shifts and
// rotates, concatenation, and the selection of an array element by an
// index that is not static (a sum of products over the index range).
// Synthesis turns vector expressions into bit equations through these.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/call_exprs.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/evaluation.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "design/vector_forms.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"

namespace {

int array_element_counter = 0;  // names "arrayelem_%d"

Expr_node* Shared(Expr_node* node) {
    node->acquire();
    return node;
}

Expr_node* Typed(Expr_node* node, Vsymbol* type) {
    node->type = type;
    return node;
}

Expr_node* Bit(int bit, const Tree_node* position, Vsymbol* type) {
    return Typed(new Char_literal_expr(bit ? '1' : '0', position), type);
}

// The positional values of an aggregate (a named element is fatal E35).
// A record aggregate is read field by field, its named associations at
// their fields: a table of records written with names is ordinary VHDL,
// and the walks over its elements (a selection by a signal index) would
// otherwise end the run on it.
std::vector<Expr_node*> Positional_values(const Aggregate_expr* aggregate) {
    std::vector<Expr_node*> values;
    if (Record_field_values(aggregate, Cast_to<Record_type>(Through_subtypes(aggregate->type)), values)) return values;
    Aggregate_iterator it(aggregate);
    while (Expr_node* v = it.next_positional()) values.push_back(v);
    return values;
}

// The record type of an aggregate's own, else null.
Record_type* Record_aggregate_type(const Aggregate_expr* aggregate) {
    return Cast_to<Record_type>(Through_subtypes(aggregate->type));
}

// One side of the ordering walk: an "others" association supplies its value
// for every remaining position.
struct Ordering_side {
    explicit Ordering_side(const Aggregate_expr* a) : it(a) {}
    Aggregate_iterator it;
    Expr_node* others = nullptr;
    Expr_node* next() {
        if (others) return others;
        Binary_expr* association = nullptr;
        Expr_node* v = it.next(&association);
        if (v && association && Is_others_choice(association->operand)) others = v;
        return v;
    }
};

// lt (and eq) of bit vectors P and Q, leftmost element most significant.
Expr_node* Ordering_formula(const Aggregate_expr* p_list, const Aggregate_expr* q_list, bool or_equal,
                            const Tree_node* position, Vsymbol* type) {
    Ordering_side ps(p_list), qs(q_list);
    Expr_node *lt = nullptr, *eq = nullptr;
    bool p_ran_out = false, q_ran_out = false;
    for (int i = 0;; ++i) {
        Expr_node* p = ps.next();
        Expr_node* q = qs.next();
        if (!p || !q) {
            p_ran_out = !p && q && !qs.others;
            q_ran_out = p && !q && !ps.others;
            break;
        }
        int pb = p->bit_value(), qb = q->bit_value();
        bool p_known = pb == 0 || pb == 1, q_known = qb == 0 || qb == 1;
        Expr_node* lt_i;
        if (p_known && q_known)
            lt_i = Bit(pb < qb, position, type);
        else if (!p_known && !q_known)
            lt_i = new Binary_expr(Op_less, Shared(p), Shared(q), type);
        else if (q_known)
            lt_i = qb ? Typed(new Unary_expr(Op_not, Shared(p)), type) : Bit(0, position, type);
        else
            lt_i = pb ? Bit(0, position, type) : Shared(q);
        Expr_node* eq_i = new Binary_expr(Op_equal, Shared(p), Shared(q), type);
        if (i == 0) {
            lt = lt_i;
            eq = eq_i;
        } else {
            eq->acquire();
            lt = new Binary_expr(Op_or, lt, new Binary_expr(Op_and, eq, lt_i, type), type);
            eq = new Binary_expr(Op_and, eq, eq_i, type);
            if (!p_known && !q_known) {
                lt = new Unary_expr(Op_signal_marker, lt);
                eq = new Unary_expr(Op_signal_marker, eq);
            }
        }
        // Both sides supplied by "others": every further position repeats.
        if (ps.others && qs.others) break;
    }
    // A P that is longer than Q and begins with it is greater, as VHDL
    // orders arrays: P <= Q is then lt alone, not lt OR eq.
    bool with_eq = p_ran_out || (or_equal && !q_ran_out);
    if (!lt) return Bit(with_eq ? 1 : 0, position, type);
    if (with_eq) return new Binary_expr(Op_or, lt, eq, type);
    eq->release();
    return lt;
}

// The leftmost value of the element type of an aggregate's type, a
// character literal of the type as that literal ('0' of bit), which
// synthesis reads as a constant.  A type whose leftmost value is no bit
// ('U' of std_ulogic) fills with '0', as its package's shifts do: 'U' has
// no logic to synthesize.
Expr_node* Fill_value(const Aggregate_expr* aggregate, const Tree_node* position) {
    Vsymbol* element = nullptr;
    if (aggregate->type) aggregate->type->as_array_type(&element);
    Expr_node* fill = element ? element->left_value() : nullptr;
    const Variable_symbol* literal = fill ? fill->named_variable() : nullptr;
    const char* name = literal && literal->kind == Kind_enum_literal ? literal->name() : nullptr;
    if (name && name[0] == '\'' && name[1] && name[2] == '\'') {
        fill->release();
        fill = new Char_literal_expr(name[1], position);
    }
    if (fill && Cast_to<Char_literal_expr>(fill) && fill->bit_value() != 0 && fill->bit_value() != 1) {
        fill->release();
        fill = nullptr;
    }
    if (!fill) fill = new Char_literal_expr('0', position);
    if (!fill->type) fill->type = element;
    return fill;
}

Aggregate_expr* Shifted(Aggregate_expr* source, int op, Expr_node* amount_node) {
    int amount = 0;
    amount_node->static_int(&amount);
    std::vector<Expr_node*> values = Positional_values(source);
    int n = static_cast<int>(values.size());
    Aggregate_expr* result = new Aggregate_expr(source, source->symbol);
    result->type = source->type;
    if (n == 0) return result;
    // Amounts are reduced first so that no index arithmetic overflows.
    long long k = amount;
    if (op == Op_srl || op == Op_sra || op == Op_ror) k = -k;
    // An arithmetic shift repeats the element at the end it moves away
    // from: the last one when the elements move left (k > 0), the first one
    // when they move right.  So SLA by a negative amount is SRA by its
    // magnitude and the other way round, as VHDL defines them; a fill
    // chosen by the operator alone would give the wrong bits there.
    Expr_node* fill = nullptr;
    if (op == Op_sll || op == Op_srl)
        fill = Fill_value(source, source);
    else if (op == Op_sla || op == Op_sra)
        fill = Shared(k > 0 ? values[n - 1] : values[0]);
    for (int i = 0; i < n; ++i) {
        Expr_node* v;
        if (op == Op_rol || op == Op_ror) {
            long long j = ((i + k) % n + n) % n;
            v = values[static_cast<size_t>(j)];
        } else {
            long long j = i + k;
            v = j >= 0 && j < n ? values[static_cast<size_t>(j)] : fill;
        }
        result->add_element(Shared(v), nullptr);
    }
    if (fill) fill->release();
    return result;
}

}  // namespace

bool Is_relational(int op) {
    return op == Op_less || op == Op_equal || op == Op_greater || op == Op_not_equal || op == Op_less_equal ||
           op == Op_greater_equal;
}

bool Is_shift(int op) { return op >= Op_sll && op <= Op_ror; }

void Reset_array_element_counter() { array_element_counter = 0; }

Expr_node* Aggregate_expr::reduce(int op) {
    Aggregate_iterator it(this);
    Expr_node* chain = it.next_positional();
    if (!chain) return nullptr;
    chain->acquire();
    while (Expr_node* v = it.next_positional()) chain = new Binary_expr(op, chain, Shared(v), type);
    return chain;
}

Expr_node* Vector_unary(Unary_expr* node) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(node->operand);
    if (!a) return node;
    Aggregate_expr* result = new Aggregate_expr(a, a->symbol);
    result->type = a->type;
    for (Expr_node* v : Positional_values(a)) result->add_element(new Unary_expr(node->op, Shared(v)), nullptr);
    return result;
}

Expr_node* Vector_binary(Binary_expr* node, Handle_function* handler, int mode) {
    int op = node->op;
    Expr_node *a = node->operand, *b = node->right;
    if (op == Op_concat) return Concatenation(node);
    Aggregate_expr* left = Cast_to<Aggregate_expr>(a);
    Aggregate_expr* right = Cast_to<Aggregate_expr>(b);
    if (!left && !right) return node;
    if (left && right) {
        // A record aggregate written with names or "others" takes the record
        // type of the other side where it has none of its own (a literal
        // compared with a table's record): its fields are then in place, and
        // the positional walk below never meets a name.
        Vsymbol* record = Record_aggregate_type(left)    ? left->type
                          : Record_aggregate_type(right) ? right->type
                                                         : nullptr;
        if (record) {
            Expr_node* l = Positional_form(left, record);
            Expr_node* r = Positional_form(right, record);
            if (l != left || r != right) {
                Binary_expr* placed = new Binary_expr(op, l, r, node->type);
                placed->set_position(node);
                Expr_node* result = Vector_binary(placed, handler, mode);
                if (result != placed) placed->release();
                return result;
            }
            l->release();
            r->release();
        }
        Vsymbol* type = node->typecheck(nullptr, 0, nullptr);
        int n = left->element_count(), m = right->element_count();
        if (n != m) {
            if (Is_relational(op)) {
                Tree_node::warning(left, Eval_W163, EVAL_W163_TEXT, n, m, Operator_text(op));
                if (op == Op_equal) return Bit(0, node, type);
                if (op == Op_not_equal) return Bit(1, node, type);
            } else {
                Tree_node::error(left, Eval_E110, EVAL_E110_TEXT, n, m);
            }
        }
        if (op == Op_less) return Ordering_formula(left, right, false, node, type);
        if (op == Op_greater) return Ordering_formula(right, left, false, node, type);
        if (op == Op_less_equal) return Ordering_formula(left, right, true, node, type);
        if (op == Op_greater_equal) return Ordering_formula(right, left, true, node, type);
        if (n == 0 && op == Op_equal) return Bit(1, node, type);
        if (n == 0 && op == Op_not_equal) return Bit(0, node, type);
        Aggregate_expr* result = new Aggregate_expr(node, left->symbol ? left->symbol : right->symbol);
        result->type = type;
        std::vector<Expr_node*> p = Positional_values(left), q = Positional_values(right);
        for (size_t i = 0; i < p.size() && i < q.size(); ++i) {
            Expr_node* e = new Binary_expr(op, Shared(p[i]), Shared(q[i]), type);
            Expr_node* v = e->evaluate(handler, mode);
            if (v != e) e->release();
            result->add_element(v, nullptr);
        }
        if (op != Op_equal && op != Op_not_equal) return result;
        Expr_node* chain = result->reduce(op == Op_equal ? Op_and : Op_or);
        result->release();
        return chain ? chain : Bit(op == Op_equal, node, type);
    }
    Aggregate_expr* aggregate = left ? left : right;
    if (left && Is_shift(op)) return Shifted(left, op, b);
    Aggregate_expr* result = new Aggregate_expr(aggregate, left ? left->symbol : right->symbol);
    result->type = aggregate->type;
    Vsymbol* element_type = nullptr;
    for (Expr_node* v : Positional_values(aggregate)) {
        Expr_node* e = left ? new Binary_expr(op, Shared(v), Shared(b)) : new Binary_expr(op, Shared(a), Shared(v));
        // Every element takes the first element's type.
        if (!element_type) element_type = v->type;
        e->type = element_type;
        result->add_element(e, nullptr);
    }
    return result;
}

Expr_node* Concatenation(Binary_expr* node) {
    Expr_node *a = node->operand, *b = node->right;
    Aggregate_expr* left = Cast_to<Aggregate_expr>(a);
    Aggregate_expr* right = Cast_to<Aggregate_expr>(b);
    if ((left && left->symbol && left->symbol->index_count() > 1) ||
        (right && right->symbol && right->symbol->index_count() > 1)) {
        char ta[100], tb[100];
        Tree_node::error(a, Eval_E129, EVAL_E129_TEXT, a->to_text(ta, sizeof ta), b->to_text(tb, sizeof tb));
        return new Aggregate_expr(a, nullptr);
    }
    Aggregate_expr* result;
    if (left) {
        result = Cast_to<Aggregate_expr>(left->clone());
    } else {
        result = new Aggregate_expr(a, right ? right->symbol : nullptr);
        result->add_element(Shared(a), nullptr);
    }
    if (right) {
        Aggregate_iterator it(right);
        Binary_expr* association = nullptr;
        while (Expr_node* v = it.next(&association))
            result->add_element(Shared(v), association ? Shared(association->operand) : nullptr);
    } else {
        result->add_element(Shared(b), nullptr);
    }
    if (node->type) result->type = node->type;
    return result;
}

// ---- element selection ----

namespace {

bool Static_index(Expr_node* index) {
    int v = 0;
    if (index->int_value(&v)) return true;
    if (Cast_to<Char_literal_expr>(index)) return true;
    Variable_symbol* named = index->named_variable();
    return named && named->kind == Kind_enum_literal;
}

Expr_node* Select(Array_elem_expr* node, Variable_symbol* variable, Expr_node* index);

// The value v of an index type as an expression.
Expr_node* Index_value(Vsymbol* index_type, int v, const Tree_node* position) {
    Expr_node* e = index_type ? index_type->make_value(v, position, 1) : nullptr;
    return e ? e : new Literal_expr(v, position);
}

// The state variable that a non-static index names when the constant is
// that state's encoding constant: the codes of a state are its bit vector.
Variable_symbol* Encoded_state(Array_variable* constant, Expr_node* index, int& width) {
    if (constant->kind != Kind_constant) return nullptr;
    Variable_symbol* state = index->target_variable(0, nullptr);
    if (!state) return nullptr;
    return encoding_constant(state, width) == constant ? state : nullptr;
}

Expr_node* Select(Array_elem_expr* node, Variable_symbol* variable, Expr_node* index) {
    Aggregate_expr* indices = Cast_to<Aggregate_expr>(index);
    int count = indices ? indices->element_count() : 1;
    if (count != variable->index_count()) return variable->element_value_at(index);
    Expr_node* first = indices ? indices->element_value(0) : index;
    if (!first) return variable->element_value_at(index);
    // The indices after the first, as an aggregate when several remain.
    Expr_node* rest = nullptr;
    if (indices && count > 2) {
        Aggregate_expr* more = new Aggregate_expr(indices, nullptr);
        for (int i = 1; i < count; ++i) more->add_element(Shared(indices->element_value(i)), nullptr);
        rest = more;
    } else if (indices && count == 2) {
        rest = Shared(indices->element_value(1));
    }
    Vsymbol* element_type = nullptr;
    Array_type* array = variable->type ? variable->type->as_array_type(&element_type) : nullptr;
    Expr_node* result = nullptr;
    if (Static_index(first) || !array) {
        if (rest && array) {
            Variable_symbol* element = variable->element_at(first);
            result = element ? Select(node, element, rest) : nullptr;
        } else {
            result = variable->element_value_at(index);
        }
    } else if (Array_variable* av = Cast_to<Array_variable>(variable)) {
        int width = 0;
        if (Variable_symbol* state = rest ? nullptr : Encoded_state(av, first, width)) {
            Symbol_table* table = av->table ? av->table : Primary_symbol_table();
            if (Array_variable* bits = table ? make_sbv_variable(table, state, width) : nullptr)
                return new Var_expr(bits, node);
        }
        Vsymbol* index_type = Index_type_of_dimension(array, 1);
        int left = 0, right = 0;
        if (index_type && index_type->range(left, right, 1) == 1) {
            long long distance = std::llabs(static_cast<long long>(right) - left);
            if (distance > 200) {
                Tree_node::error(node, Eval_E157, EVAL_E157_TEXT, av->name(), static_cast<int>(distance));
            } else {
                int step = index_type->direction(1) == -1 ? -1 : 1;
                if ((step == 1 && left > right) || (step == -1 && left < right)) distance = -1;  // null range
                for (long long i = 0; i <= distance; ++i) {
                    int v = left + static_cast<int>(i) * step;
                    Expr_node* element;
                    if (rest) {
                        Expr_node* at = Index_value(index_type, v, node);
                        Variable_symbol* inner = av->element_at(at);
                        at->release();
                        element = inner ? Select(node, inner, rest) : nullptr;
                        if (!element) continue;
                    } else {
                        element = new Array_elem_expr(new Var_expr(av, node), Index_value(index_type, v, node));
                        element->type = element_type;
                    }
                    Expr_node* test =
                        new Binary_expr(Op_equal, Shared(first), Index_value(index_type, v, node), element_type);
                    Expr_node* term = new Binary_expr(Op_and, test, element, element_type);
                    result = result ? new Binary_expr(Op_or, result, term, element_type) : term;
                }
            }
        }
    }
    if (rest) rest->release();
    return result;
}

}  // namespace

Expr_node* Array_elem_expr::evaluate(Handle_function* handler, int) {
    if (!prefix || !index) return this;
    Variable_symbol* variable = prefix->target_variable(0, handler);
    if (!variable) {
        Expr_node* copy = prefix->clone();
        Expr_node* value = copy->evaluate(handler, 0);
        Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(value);
        variable = aggregate && aggregate->symbol ? aggregate->symbol : value->target_variable(1, handler);
        if (value != copy) value->release();
        copy->release();
    }
    if (!variable) return this;
    if (!(variable->flags & Var_permanent_mapping) && variable->mapped_to)
        if (Variable_symbol* end = variable->final_mapped_to()) variable = end;
    Expr_node* copy = index->clone();
    Expr_node* at = copy->evaluate(handler, 0);
    if (at != copy) copy->release();
    Expr_node* selected = Select(this, variable, at);
    at->release();
    if (!selected) return this;
    Expr_node* result = selected->evaluate(handler, 0);
    if (result != selected) selected->release();
    if (result->use_count == 1 && result != this) result->set_position(this);
    Vsymbol* element_type = nullptr;
    if (variable->type) variable->type->as_array_type(&element_type);
    Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(result);
    Array_variable* av = Cast_to<Array_variable>(variable);
    if (aggregate && av && av->table && element_type && element_type->as_array_type())
        Hold_array_value(aggregate, element_type, av->table);
    return result;
}

void Hold_array_value(Aggregate_expr* aggregate, Vsymbol* type, Symbol_table* table) {
    char name[32];
    std::snprintf(name, sizeof name, "arrayelem_%d", array_element_counter++);
    Variable_symbol* holder = table->declare_variable(Safe_strdup(name), Kind_variable, type, nullptr, 0, 1, 0);
    if (holder) {
        aggregate->acquire();
        holder->set_value(aggregate, nullptr, 0);
        aggregate->symbol = holder;
    }
}
