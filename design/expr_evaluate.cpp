// Evaluation during elaboration: names of constants and of objects with
// known values give way to those values, static operations are folded; and
// substitution of one set of variables for another.  The vector forms
// (operations spread over aggregates, concatenation, element selection)
// are the business of the vector evaluation and are left unfolded here.
//
// evaluate returns the node itself (no reference added) or a new node that
// carries one reference for the caller.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/call_exprs.h"
#include "design/composite_variables.h"
#include "design/evaluation.h"
#include "design/expr_messages.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vector_forms.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"

Text_msg Eval_E87("E87", EVAL_E87_TEXT);
Text_msg Eval_E88("E88", EVAL_E88_TEXT);
Text_msg Eval_E89("E89", EVAL_E89_TEXT);
Text_msg Eval_E94("E94", EVAL_E94_TEXT);
Text_msg Eval_E98("E98", EVAL_E98_TEXT);
Text_msg Eval_E101("E101", EVAL_E101_TEXT);
Text_msg Eval_E110("E110", EVAL_E110_TEXT);
Text_msg Eval_E129("E129", EVAL_E129_TEXT);
Text_msg Eval_E157("E157", EVAL_E157_TEXT);
Text_msg Eval_E161("E161", EVAL_E161_TEXT);
Text_msg Eval_W163("W163", EVAL_W163_TEXT);
Text_msg Eval_E400("E400", EVAL_E400_TEXT);

namespace {

struct Evaluation_state {
    int allocated = 0;  // objects made for allocators
};
Evaluation_state evaluation;

const char* Name_or_empty(const Vsymbol* s) {
    const char* n = s ? s->name() : nullptr;
    return n ? n : "";
}

// Evaluates the node in a slot and stores the result there.
void Evaluate_in_place(Expr_node*& slot, Handle_function* handler, int mode) {
    if (slot) Replace_node_ref(slot->evaluate(handler, mode), slot);
}

Expr_node* Bit_literal(int bit, const Tree_node* position, Vsymbol* type) {
    Expr_node* e = new Char_literal_expr(bit ? '1' : '0', position);
    e->type = type;
    return e;
}

Literal_expr* Integer_literal(int value, const Tree_node* position, Vsymbol* type) {
    Literal_expr* e = new Literal_expr(value, position);
    e->type = type;
    return e;
}

// Whether the node is the wrapped value of an overflow already said.
bool Wrapped(const Expr_node* e) {
    const Literal_expr* l = Cast_to<Literal_expr>(e);
    return l && l->wrapped;
}

// The node with one more reference: for results that are existing nodes.
Expr_node* Shared(Expr_node* node) {
    node->acquire();
    return node;
}

Expr_node* Negation(Expr_node* x, Vsymbol* type) {
    Expr_node* e = new Unary_expr(Op_not, Shared(x));
    e->type = type;
    return e;
}

// 32-bit operations that wrap instead of trapping.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Subtract(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Multiply(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Negate(int32_t a) { return Wrap(0u - static_cast<uint32_t>(a)); }
// Whether the exact value of an operation lies outside 32 bits: the
// operations above then wrap, and a wrapped value read as an index or a
// bound would be a wrong value that no one is told of.
bool Outside_32_bits(long long v) { return v < INT32_MIN || v > INT32_MAX; }
bool Power_overflows(int32_t p, int32_t q) {
    if (q <= 0 || p == 0 || p == 1 || p == -1) return false;
    long long v = 1;
    for (int32_t i = 0; i < q; ++i) {
        v *= p;
        if (Outside_32_bits(v)) return true;
    }
    return false;
}
// Division by -1 is negation (the most negative value stays itself).
int32_t Divide(int32_t a, int32_t b) { return b == -1 ? Negate(a) : a / b; }
int32_t Remainder(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int32_t Modulo(int32_t a, int32_t b) {
    int32_t r = Remainder(a, b);
    return r != 0 && ((r < 0) != (b < 0)) ? r + b : r;
}

}  // namespace

void Reset_evaluation_state() { evaluation = Evaluation_state(); }

Var_handler::~Var_handler() = default;

Variable_symbol* Var_handler::map_variable(Variable_symbol* variable) { return variable; }

// ---- literals ----

// The characters of a string literal; a bit-string literal's digits stand
// for their bits in its base (underscores dropped).
static Aggregate_expr* Literal_characters(const Literal_expr* literal) {
    const char* text = literal->text;
    const char* open = text[0] == '"' ? text : text + 1;
    int bits_per_digit = 0;
    if (open != text) {
        char base = text[0];
        if (base == 'b' || base == 'B') bits_per_digit = 1;
        if (base == 'o' || base == 'O') bits_per_digit = 3;
        if (base == 'x' || base == 'X') bits_per_digit = 4;
    }
    std::string body(open + 1);
    if (!body.empty()) body.pop_back();  // the last character of the text, the closing quote
    Aggregate_expr* aggregate = new Aggregate_expr(literal, nullptr);
    auto add = [&](char c) {
        aggregate->add_element(new Char_literal_expr(static_cast<unsigned char>(c), literal), nullptr);
    };
    for (char c : body) {
        if (bits_per_digit == 0) {
            add(c);
            continue;
        }
        if (c == '_') continue;
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // A character that is no digit of the base stays itself (one
        // element), as in a string.
        if (digit < 0 || digit >= (1 << bits_per_digit)) {
            add(c);
            continue;
        }
        for (int b = bits_per_digit - 1; b >= 0; --b) add((digit >> b) & 1 ? '1' : '0');
    }
    return aggregate;
}

Expr_node* Literal_expr::evaluate(Handle_function*, int mode) {
    int v = 0;
    if (int_value(&v)) {
        Variable_symbol* physical = Cast_to<Variable_symbol>(unit);
        if (!physical) return this;
        Expr_node* unit_value = physical->value ? physical->value : physical->initial_value;
        if (unit_value) {
            Expr_node* copy = unit_value->clone();
            Expr_node* folded = copy->evaluate(nullptr, 0);
            int scale = 0;
            int ok = folded->static_int(&scale);
            if (folded != copy) folded->release();
            copy->release();
            if (!ok) return this;
            v = Multiply(v, scale);
        }
        Literal_expr* result = new Literal_expr(v, static_cast<const Tree_node*>(this));
        result->unit = nullptr;
        return result;
    }
    if (text && (text[0] == '"' || (text[0] && text[1] == '"'))) return Literal_characters(this);
    if (mode) Tree_node::error(this, Eval_E94, EVAL_E94_TEXT, text ? text : "");
    return this;
}

// ---- names ----

Expr_node* Var_expr::evaluate(Handle_function* handler, int mode) {
    Variable_symbol* v = variable();
    if (!v) return this;
    int n = 0;
    if (v->static_int_value(n)) return new Literal_expr(n, static_cast<const Tree_node*>(this));
    int bit = v->bit_value();
    if (bit == 0 || bit == 1) return new Char_literal_expr(bit ? '1' : '0', this);
    if (Variable_symbol* end = v->final_mapped_to()) {
        if (end != v) {
            Expr_node* ref = new Var_expr(end, this, flags);
            Expr_node* result = ref->evaluate(handler, mode);
            if (result != ref) ref->release();
            return result;
        }
    }
    // A constant of an enumeration type reads as its value wherever it is
    // read (a literal), not as a state object of its own.
    if ((v->flags & Var_state_candidate) && !(v->kind == Kind_constant && v->value)) return this;
    Expr_node* expanded = v->expand_reference(this, handler);
    if (expanded != this) return expanded;
    return value_of_variable(v, handler, mode);
}

Expr_node* Var_expr::value_of_variable(Variable_symbol* v, Handle_function* handler, int mode) {
    if (flags) return this;
    if (v->value) {
        Expr_node* current = v->value;
        Expr_node* result = current->evaluate(handler, mode);
        // Held here while the object takes it: a composite object's
        // assignment gives the value back.
        Shared(result);
        if (result != current) v->set_value(Shared(result), nullptr, 0);
        if (result != current) result->release();
        int n = 0;
        if (result->int_value(&n)) {
            Expr_node* literal = new Literal_expr(n, static_cast<const Tree_node*>(result));
            result->release();
            return literal;
        }
        int bit = result->bit_value();
        if (bit == 0 || bit == 1) {
            Expr_node* literal = new Char_literal_expr(bit ? '1' : '0', result);
            result->release();
            return literal;
        }
        if (mode || (v->kind != Kind_signal && v->kind != Kind_port)) return result;
        result->release();
        return this;
    }
    if (v->kind == Kind_variable && (v->flags & (Var_no_initial_value | Var_evaluation_mark))) {
        Expr_node* ref = new Var_expr(v, this, 1);
        Expr_node* result = ref->evaluate(handler, mode);
        if (result != ref) ref->release();
        return result;
    }
    if (v->kind == Kind_constant) {
        Expr_node* left = v->type ? v->type->left_value() : nullptr;
        return left ? left : this;
    }
    if (mode && v->kind != Kind_variable && v->kind != Kind_generic && v->kind != Kind_enum_literal)
        Tree_node::error(this, Eval_E89, EVAL_E89_TEXT, Name_or_empty(v));
    return this;
}

Expr_node* Sym_expr::next_value(Expr_node* previous) {
    if (!symbol) return nullptr;
    if (!previous) return symbol->left_value();
    return symbol->offset_value(previous, symbol->direction(1) == -1 ? -1 : 1, 1);
}

// ---- operators ----

Expr_node* Unary_expr::evaluate(Handle_function* handler, int mode) {
    Evaluate_in_place(operand, handler, mode);
    return fold_evaluated();
}

Expr_node* Unary_expr::fold_evaluated() {
    if (!operand) return this;
    if (Cast_to<Aggregate_expr>(operand)) return Vector_unary(this);
    int bit = operand->bit_value();
    int v = 0;
    bool is_bit = bit == 0 || bit == 1;
    bool wrapped = false;
    if (is_bit) {
        v = bit;
    } else if (!operand->int_value(&v)) {
        if (op == Op_not)
            if (Unary_expr* inner = Cast_to<Unary_expr>(operand))
                if (!inner->is_binary() && inner->op == Op_not && inner->operand) {
                    Expr_node* e = inner->operand->clone();
                    e->type = type;
                    return e;
                }
        return this;
    }
    switch (op) {
        case Op_plus:
        case Op_signal_marker:
            break;
        case Op_not:
            v = v == 0 ? 1 : 0;
            break;
        case Op_abs:
        case Op_minus:
            if (v == INT32_MIN && !is_bit) {
                if (!Wrapped(operand))
                    Tree_node::error(this, Eval_E400, EVAL_E400_TEXT,
                                     (std::string(op == Op_abs ? "abs " : "-") + "(-2147483648)").c_str());
                wrapped = true;
            }
            if (op == Op_minus || v < 0) v = Negate(v);
            break;
        default:
            Tree_node::error(this, Eval_E88, EVAL_E88_TEXT, Operator_text(op));
            return this;
    }
    if (is_bit) return Bit_literal(v != 0, this, type);
    Literal_expr* result = Integer_literal(v, this, type);
    result->wrapped = wrapped || Wrapped(operand);
    return result;
}

// The folding of two static values; 0 when the operation cannot be folded
// (the node stays), with the message the operation calls for.
static void Overflow(Binary_expr* node, int op, int32_t p, int32_t q) {
    std::string text = std::to_string(p) + " " + Operator_text(op) + " " + std::to_string(q);
    Tree_node::error(node, Eval_E400, EVAL_E400_TEXT, text.c_str());
}

// An operation whose value lies outside 32 bits is error E400 (said by the
// caller: `wrapped` is set); its wrapped value stands, as a power's does.
static int Fold(Binary_expr* node, int op, int32_t p, int32_t q, bool bits, int32_t& result, bool& wrapped) {
    switch (op) {
        case Op_multiply:
            if (Outside_32_bits(static_cast<long long>(p) * q)) wrapped = true;
            result = Multiply(p, q);
            return 1;
        case Op_plus:
            if (Outside_32_bits(static_cast<long long>(p) + q)) wrapped = true;
            result = Add(p, q);
            return 1;
        case Op_minus:
            if (Outside_32_bits(static_cast<long long>(p) - q)) wrapped = true;
            result = Subtract(p, q);
            return 1;
        case Op_divide:
        case Op_mod:
        case Op_rem:
            if (q == 0) {
                // The expression stays as it was: no value replaces it.
                Tree_node::error(node, Eval_E87, EVAL_E87_TEXT);
                return 0;
            }
            if (op == Op_divide && p == INT32_MIN && q == -1) wrapped = true;
            result = op == Op_divide ? Divide(p, q) : op == Op_mod ? Modulo(p, q) : Remainder(p, q);
            return 1;
        case Op_nand:
            result = bits ? !(p & q & 1) : ~(p & q);
            return 1;
        case Op_nor:
            result = bits ? !((p | q) & 1) : ~(p | q);
            return 1;
        case Op_and:
            result = bits ? (p & q & 1) : (p & q);
            return 1;
        case Op_or:
            result = bits ? ((p | q) & 1) : (p | q);
            return 1;
        case Op_xor:
            result = bits ? ((p ^ q) & 1) : (p ^ q);
            return 1;
        case Op_xnor:
            result = bits ? !((p ^ q) & 1) : ~(p ^ q);
            return 1;
        case Op_power:
            if (q < 0) {
                Tree_node::error(node, Eval_E98, EVAL_E98_TEXT, q);
                result = 1;
                return 1;
            }
            if (Power_overflows(p, q)) wrapped = true;
            result = Int_power(p, q);
            return 1;
        case Op_after:
            return 0;
        default:
            Tree_node::error(node, Eval_E88, EVAL_E88_TEXT, Operator_text(op));
            return 0;
    }
}

static bool Names_state_variable(const Expr_node* x) {
    Variable_symbol* v = x->named_variable();
    return v && (v->flags & Var_state_candidate);
}

Expr_node* Binary_expr::evaluate(Handle_function* handler, int mode) {
    // An association is evaluated through its aggregate, part by part.
    if (op == Op_association) return this;
    Evaluate_in_place(operand, handler, mode);
    if (Expr_node* decided = left_decides()) return decided;
    Evaluate_in_place(right, handler, mode);
    return fold_evaluated(handler, mode);
}

Expr_node* Binary_expr::left_decides() {
    if (!operand) return nullptr;
    int bit = operand->bit_value();
    if (op == Op_and && bit == 0) return new Char_literal_expr('0', this);
    if (op == Op_or && bit == 1) return new Char_literal_expr('1', this);
    return nullptr;
}

Expr_node* Binary_expr::fold_evaluated(Handle_function* handler, int mode) {
    if (op == Op_association) return this;
    if (Expr_node* decided = left_decides()) return decided;
    if (!operand || !right) return this;
    if (op == Op_concat) return Concatenation(this);
    int decided = operand->compare_static(right, op);
    if (decided == 0 || decided == 1) return Bit_literal(decided, this, type);
    if (Cast_to<Aggregate_expr>(operand) || Cast_to<Aggregate_expr>(right)) return Vector_binary(this, handler, mode);
    int a_bit = operand->bit_value(), b_bit = right->bit_value();
    bool a_static = a_bit == 0 || a_bit == 1, b_static = b_bit == 0 || b_bit == 1;
    if (a_static != b_static) {
        int v = a_static ? a_bit : b_bit;
        Expr_node* x = a_static ? right : operand;
        Expr_node* result = nullptr;
        switch (op) {
            case Op_equal:
                if (!Names_state_variable(x)) result = v ? Shared(x) : Negation(x, type);
                break;
            case Op_and:
                result = v ? Shared(x) : Bit_literal(0, this, nullptr);
                break;
            case Op_or:
                result = v ? Bit_literal(1, this, type) : Shared(x);
                break;
            case Op_xor:
                result = v ? Negation(x, type) : Shared(x);
                break;
            case Op_xnor:
                result = v ? Shared(x) : Negation(x, type);
                break;
            default:
                break;
        }
        if (result) {
            if (result == x && type) x->type = type;
            return result;
        }
    }
    int32_t p = 0, q = 0;
    bool bits = a_static && b_static;
    if (bits) {
        p = a_bit;
        q = b_bit;
    } else if (!operand->int_value(&p) || !right->int_value(&q)) {
        return this;
    }
    // Two static integers compared are the boolean, whether or not a
    // literal keeps its text (which the comparison of literals leaves
    // undecided): a comparison of two static values folds.
    if (Is_relational(op)) {
        const Literal_expr* l = Cast_to<Literal_expr>(operand);
        const Literal_expr* r = Cast_to<Literal_expr>(right);
        if (l && r && l->unit != r->unit) return this;
        return Bit_literal(Decide(p, q, op) == 1, this, type);
    }
    int32_t folded = 0;
    bool wrapped = false;
    if (!Fold(this, op, p, q, bits, folded, wrapped)) return this;
    // An operand that is the wrapped value of an overflow already said
    // carries no fault of its own: the operation on it says nothing more.
    bool said = Wrapped(operand) || Wrapped(right);
    if (wrapped && !said) Overflow(this, op, p, q);
    if (bits) return Bit_literal(folded != 0, this, type);
    Literal_expr* result = Integer_literal(folded, operand, type);
    if (Literal_expr* left = Cast_to<Literal_expr>(operand)) result->unit = left->unit;
    result->wrapped = wrapped || said;
    return result;
}

Expr_node* Aggregate_expr::evaluate(Handle_function* handler, int mode) {
    for (int i = 0; i < element_count(); ++i) {
        Expr_node* e = element(i);
        if (!e) continue;
        if (Binary_expr* a = As_association(e)) {
            if (a->operand && !Cast_to<Sym_expr>(a->operand) && !Cast_to<Literal_expr>(a->operand))
                Evaluate_in_place(a->operand, handler, 0);
            Evaluate_in_place(a->right, handler, mode);
        } else {
            Expr_node* v = e->evaluate(handler, mode);
            if (v != e) set_element_value(i, v);
        }
    }
    return this;
}

// ---- other names ----

Variable_symbol* Selected_object(Expr_node* e) {
    for (int steps = 0; e && steps < 1000; ++steps) {
        if (Array_elem_expr* a = Cast_to<Array_elem_expr>(e))
            e = a->prefix;
        else if (Record_field_expr* f = Cast_to<Record_field_expr>(e))
            e = f->prefix;
        else
            return e->target_variable(0, nullptr);
    }
    return nullptr;
}

namespace {

// A composite field of a record that no object holds, as a signal index
// selects it (tab(i).c): the selection gives the record as the aggregate of
// each field's selection, and the field is that aggregate's own, its
// positions in place. An array field is held by an object of its own, so
// that its elements select as an object's do (tab(i).c(0)). Null where the
// prefix gives no such aggregate; a scalar field stays the name, which
// boolean translation reads.
Expr_node* Selected_field(Record_field_expr* f, Handle_function* handler, int mode) {
    Expr_node* typed = f->prefix->clone();
    Record_type* record = Cast_to<Record_type>(Through_subtypes(typed->typecheck(nullptr, 0, nullptr)));
    typed->release();
    int k = record && f->field ? record->member_index(f->field) : -1;
    Variable_symbol* member = k >= 0 ? record->member(k) : nullptr;
    Vsymbol* type = member ? member->type : nullptr;
    Vsymbol* base = Through_subtypes(type);
    bool array = base && Cast_to<Array_type>(base);
    if (!array && !Cast_to<Record_type>(base)) return nullptr;
    Expr_node* copy = f->prefix->clone();
    Expr_node* whole = copy->evaluate(handler, 0);
    std::vector<Expr_node*> values;
    Aggregate_expr* fields = Cast_to<Aggregate_expr>(whole);
    Expr_node* result = nullptr;
    if (fields && Record_field_values(fields, record, values) && k < static_cast<int>(values.size())) {
        Expr_node* value = values[static_cast<size_t>(k)];
        Expr_node* evaluated = value->evaluate(handler, mode);
        if (evaluated == value) value->acquire();
        result = Positional_form(evaluated, type);
        evaluated->release();
    }
    if (whole != copy) whole->release();
    copy->release();
    Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(result);
    if (!aggregate) {
        Release_node(result);
        return nullptr;
    }
    if (aggregate->use_count > 1) {  // held elsewhere too: typed and held as a copy
        Aggregate_expr* own = Cast_to<Aggregate_expr>(aggregate->clone());
        aggregate->release();
        if (!own) return nullptr;
        aggregate = own;
    }
    aggregate->type = type;
    aggregate->symbol = nullptr;
    if (array) {
        Array_variable* from = Cast_to<Array_variable>(Selected_object(f->prefix));
        Symbol_table* table = from && from->table ? from->table : Primary_symbol_table();
        if (table) Hold_array_value(aggregate, type, table);
    }
    return aggregate;
}

}  // namespace

Expr_node* Record_field_expr::evaluate(Handle_function* handler, int mode) {
    Variable_symbol* field_variable = target_variable(0, handler);
    if (!field_variable) {
        Expr_node* selected =
            prefix && !prefix->target_variable(0, nullptr) ? Selected_field(this, handler, mode) : nullptr;
        return selected ? selected : this;
    }
    Expr_node* ref = new Var_expr(field_variable, this);
    Expr_node* result = ref->evaluate(handler, mode);
    if (result != ref) ref->release();
    return result;
}

Expr_node* Attribute_name_expr::resolve(Handle_function* handler) {
    Vsymbol* subject = prefix ? prefix->target_variable(0, handler) : nullptr;
    if (!subject && prefix) {
        Expr_node* copy = prefix->clone();
        Expr_node* folded = copy->evaluate(handler, 0);
        subject = folded->target_variable(0, handler);
        if (!subject) {
            if (Sym_expr* s = Cast_to<Sym_expr>(folded)) subject = s->symbol;
            if (Aggregate_expr* g = Cast_to<Aggregate_expr>(folded)) subject = g->symbol;
        }
        if (folded != copy) folded->release();
        copy->release();
    }
    if (!subject) {
        Tree_node::error(this, Expr_E9, EXPR_E9_TEXT, Name_or_empty(attribute));
        return this;
    }
    if (Variable_symbol* v = Cast_to<Variable_symbol>(subject))
        if (!(v->flags & Var_permanent_mapping))
            if (Variable_symbol* end = v->final_mapped_to()) subject = end;
    Expr_node* result = subject->evaluate_attribute(attribute, argument, this);
    if (!result) return this;
    if (result->line == 0) result->set_position(this);
    return result;
}

Expr_node* Attribute_name_expr::evaluate(Handle_function* handler, int) { return resolve(handler); }

// The handler's replacement of a call, evaluated in turn and placed at the
// call; without a handler the call stays (E101).
static Expr_node* Handled_call(Function_call* call, Handle_function* handler, int mode, Component_subst* component) {
    if (!handler) {
        Tree_node::error(call, Eval_E101, EVAL_E101_TEXT, Name_or_empty(call->function));
        return call;
    }
    Expr_node* replacement = component ? handler->component(component, mode, 0) : handler->call(call, mode, 0);
    if (!replacement || replacement == call) return call;
    Expr_node* result = replacement->evaluate(handler, mode);
    if (result != replacement) replacement->release();
    result->set_position(call);
    return result;
}

Expr_node* Function_call::evaluate(Handle_function* handler, int mode) {
    return Handled_call(this, handler, mode, nullptr);
}

Expr_node* Component_subst::evaluate(Handle_function* handler, int mode) {
    return Handled_call(this, handler, mode, this);
}

// The operand's value under a type mark.
static Expr_node* Marked_value(Expr_node* operand, Vsymbol* type_mark, Handle_function* handler, int mode) {
    Expr_node* result = operand->evaluate(handler, mode);
    if (result == operand) Shared(result);
    result->type = type_mark;
    return result;
}

Expr_node* Qualified_expression::evaluate(Handle_function* handler, int mode) {
    return operand ? Marked_value(operand, type_mark, handler, mode) : this;
}

Expr_node* Type_conversion::evaluate(Handle_function* handler, int mode) {
    return operand ? Marked_value(operand, type_mark, handler, mode) : this;
}

Expr_node* Allocate_expr::evaluate(Handle_function* handler, int mode) {
    if (operand) {
        Expr_node* copy = operand->clone();
        Expr_node* result = copy->evaluate(handler, mode);
        if (result != copy) copy->release();
        return result;
    }
    if (!scope || !type_mark) return this;
    Vsymbol* base = type_mark->base_type();
    std::string name = std::string(Name_or_empty(base)) + "_" + std::to_string(evaluation.allocated++);
    Variable_symbol* object =
        scope->declare_variable(Safe_strdup(name.c_str()), Kind_variable, type_mark, nullptr, 0, 0, 0);
    if (!object) return this;
    return new Var_expr(object, this);
}

// ---- substitution ----

Expr_node* Var_expr::substitute(Var_handler* mapper) {
    Variable_symbol* v = variable();
    if (!v || !mapper) return this;
    Variable_symbol* mapped = mapper->map_variable(v);
    if (!mapped || mapped == v) return this;
    return new Var_expr(mapped, this, 0);
}

Expr_node* Unary_expr::substitute(Var_handler* mapper) {
    if (operand) Replace_node_ref(operand->substitute(mapper), operand);
    return this;
}

Expr_node* Binary_expr::substitute(Var_handler* mapper) {
    if (operand) Replace_node_ref(operand->substitute(mapper), operand);
    if (right) Replace_node_ref(right->substitute(mapper), right);
    return this;
}

Expr_node* Aggregate_expr::substitute(Var_handler* mapper) {
    for (int i = 0; i < element_count(); ++i) {
        Expr_node* v = element_value(i);
        if (!v) continue;
        Expr_node* s = v->substitute(mapper);
        if (s != v) set_element_value(i, s);
    }
    return this;
}
