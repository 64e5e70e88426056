#include "pcsrc/vhsyn/bool_expr.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/cse.h"
#include "design/evaluation.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/sym_entry.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "design/vector_forms.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/store_registration.h"
#include "logic/cubic_term.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/vhsyn/to_pld.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

Text_msg Bool_E500("E500", BOOL_E500_TEXT);
Text_msg Bool_E510("E510", BOOL_E510_TEXT);
Text_msg Bool_E511("E511", BOOL_E511_TEXT);
Text_msg Bool_E512("E512", BOOL_E512_TEXT);
Text_msg Bool_E513("E513", BOOL_E513_TEXT);
Text_msg Bool_E514("E514", BOOL_E514_TEXT);
Text_msg Bool_E515("E515", BOOL_E515_TEXT);
Text_msg Bool_E522("E522", BOOL_E522_TEXT);

Metaclass Bool_expr::class_record;

namespace {

// The run-wide numbers of the internal vectors.
struct Bool_state {
    int carries = 0;  // "IC<n>"
    int borrows = 0;  // "IB<n>"
    int nodes = 0;    // "ND<n>"
    // The constants whose values were held to their ranges.
    std::unordered_set<const Variable_symbol*> checked;
};
Bool_state bool_state;

Expr_node* Own(Expr_node* e) {
    if (e) e->acquire();
    return e;
}

// Constant folding of a node whose reference is taken over.
Expr_node* Eval(Expr_node* e) {
    if (!e) return nullptr;
    Expr_node* r = e->evaluate(nullptr, 0);
    if (r != e) e->release();
    return r;
}

int Bit_of(const Expr_node* e) { return e ? e->bit_value() : -1; }
int Is_constant(const Expr_node* e) {
    int v = 0;
    int b = Bit_of(e);
    return b == 0 || b == 1 || (e && e->int_value(&v));
}
int Names_object(const Expr_node* e) {
    const Var_expr* v = Cast_to<Var_expr>(e);
    return v && v->variable();
}

int Std_logic_code(int code) { return code == Code_std_ulogic || code == Code_std_logic; }

// One element of a vector in the making: its value (one reference) and its
// choice.
enum Elem_kind { Plain, Others, Optional };
struct Elem {
    Expr_node* value;
    int kind;
};

// The elements of a vector; releases what it still holds.
struct Vec {
    std::vector<Elem> elems;
    Vec() = default;
    Vec(const Vec&) = delete;
    Vec& operator=(const Vec&) = delete;
    ~Vec() {
        for (Elem& e : elems) Release_node(e.value);
    }
    void add(Expr_node* value, int kind) { elems.push_back({value, kind}); }
    // The bit positions (every element but "others").
    std::vector<const Elem*> positions() const {
        std::vector<const Elem*> p;
        for (const Elem& e : elems)
            if (e.kind != Others) p.push_back(&e);
        return p;
    }
    // The value of the "others" element, or null.
    Expr_node* extension() const {
        for (const Elem& e : elems)
            if (e.kind == Others) return e.value;
        return nullptr;
    }
};

void Split(const Aggregate_expr* a, Vec& out) {
    for (int i = 0; i < a->element_count(); ++i) {
        Expr_node* el = a->element(i);
        if (!el) continue;
        const Binary_expr* as = As_association(el);
        Expr_node* choice = as ? as->operand : nullptr;
        Expr_node* value = as ? as->right : el;
        int kind = Is_others_choice(choice) ? Others : Is_optional_choice(choice) ? Optional : Plain;
        out.add(Own(value), kind);
    }
}

// The value of a converted integer whose every bit is a constant (least
// significant first, the extension its sign); false for any other.
bool Constant_integer(Expr_node* e, long long& value) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
    if (!a) return false;
    Vec v;
    Split(a, v);
    std::vector<const Elem*> p = v.positions();
    if (p.size() > 62) return false;
    long long x = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        int b = Bit_of(p[k]->value);
        if (b != 0 && b != 1) return false;
        if (b) x |= 1LL << k;
    }
    int sign = v.extension() ? Bit_of(v.extension()) : 0;
    if (sign != 0 && sign != 1) return false;
    value = sign ? x - (1LL << p.size()) : x;
    return true;
}

// An integer operation on constants whose value lies outside 32 bits is
// error E400, as the design model's folding says it: the bits would
// compute it exactly, a value no integer holds (big + 1 - big is 1 only
// past the integer range).
void Check_integer_fold(int op, long long p, long long q, const Tree_node* at) {
    // An operand past 32 bits is the value of an overflow said already
    // (big + big in big + big + big): the fault is said once, at the
    // operation whose operands the source gives.
    if (p < INT32_MIN || p > INT32_MAX || q < INT32_MIN || q > INT32_MAX) return;
    long long v = op == Op_plus ? p + q : op == Op_minus ? p - q : p * q;
    if (v >= INT32_MIN && v <= INT32_MAX) return;
    std::string text = std::to_string(p) + " " + Operator_text(op) + " " + std::to_string(q);
    Tree_node::error(at, Eval_E400, EVAL_E400_TEXT, text.c_str());
}

// Later declarations and look-ups from the table's current point see the
// vector: the point moves past its element scope.
void Declared_here(Symbol_table* symbols, Array_variable* vector) {
    if (vector && vector->scope_end) symbols->current = vector->scope_end;
}

// The product terms of a bit's sum of products and of its complement as
// the bit is written (AND, OR, NOT, XOR over objects), before any
// minimization, held at a ceiling.  A term shared by several reads is
// walked once.
struct Sop_size {
    uint64_t on, off;
    uint64_t larger() const { return on > off ? on : off; }
};
const uint64_t Sop_size_ceiling = uint64_t(1) << 40;
uint64_t Size_sum(uint64_t a, uint64_t b) { return std::min(a + b, Sop_size_ceiling); }
uint64_t Size_product(uint64_t a, uint64_t b) {
    if (!a || !b) return 0;
    return a > Sop_size_ceiling / b ? Sop_size_ceiling : a * b;
}
Sop_size Size_of(const Expr_node* root) {
    std::unordered_map<const Expr_node*, Sop_size> sizes;
    // An operand chain as deep as the expression is walked without
    // recursion.
    std::vector<std::pair<const Expr_node*, bool>> todo{{root, false}};
    // An XOR written out, (NOT A OR NOT B) AND (A OR B), counts as the XOR
    // of A and B: the bound of its AND and ORs would square what the
    // minimizer gives.
    auto written_xor = [](const Expr_node* e, const Expr_node*& a, const Expr_node*& b) {
        const Binary_expr* x = Cast_to<Binary_expr>(e);
        if (!x || x->op != Op_and) return false;
        const Binary_expr* low = Cast_to<Binary_expr>(x->operand);
        const Binary_expr* high = Cast_to<Binary_expr>(x->right);
        if (!low || !high || low->op != Op_or || high->op != Op_or) return false;
        auto complements = [](const Expr_node* p, const Expr_node* q) {
            const Unary_expr* n = Cast_to<Unary_expr>(p);
            const Unary_expr* m = Cast_to<Unary_expr>(q);
            return (n && !Cast_to<Binary_expr>(p) && n->op == Op_not && n->operand == q) ||
                   (m && !Cast_to<Binary_expr>(q) && m->op == Op_not && m->operand == p);
        };
        if (!complements(low->operand, high->operand) || !complements(low->right, high->right)) return false;
        a = high->operand;
        b = high->right;
        return a && b;
    };
    auto operands = [&](const Expr_node* e, const Expr_node*& a, const Expr_node*& b, int& op) {
        a = b = nullptr;
        op = 0;
        if (written_xor(e, a, b)) {
            op = Op_xor;
        } else if (const Binary_expr* x = Cast_to<Binary_expr>(e)) {
            if (x->op == Op_and || x->op == Op_or || x->op == Op_xor) {
                op = x->op;
                a = x->operand;
                b = x->right;
            }
        } else if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
            if (u->op == Op_not) {
                op = Op_not;
                a = u->operand;
            }
        }
        return a != nullptr && (b != nullptr || op == Op_not);
    };
    while (!todo.empty()) {
        const Expr_node* e = todo.back().first;
        if (sizes.count(e)) {
            todo.pop_back();
            continue;
        }
        const Expr_node *a, *b;
        int op;
        bool inner = operands(e, a, b, op);
        if (inner && !todo.back().second) {
            todo.back().second = true;
            if (!sizes.count(a)) todo.push_back({a, false});
            if (b && !sizes.count(b)) todo.push_back({b, false});
            continue;
        }
        todo.pop_back();
        Sop_size s{1, 1};
        int bit = Bit_of(e);
        if (bit == 0) {
            s = {0, 1};
        } else if (bit == 1) {
            s = {1, 0};
        } else if (inner) {
            Sop_size x = sizes[a];
            Sop_size y = b ? sizes[b] : Sop_size{1, 1};
            if (op == Op_not)
                s = {x.off, x.on};
            else if (op == Op_and)
                s = {Size_product(x.on, y.on), Size_sum(x.off, y.off)};
            else if (op == Op_or)
                s = {Size_sum(x.on, y.on), Size_product(x.off, y.off)};
            else
                s = {Size_sum(Size_product(x.on, y.off), Size_product(x.off, y.on)),
                     Size_sum(Size_product(x.on, y.on), Size_product(x.off, y.off))};
        }
        sizes[e] = s;
    }
    return sizes[root];
}

// An operand bit of an adder larger than this becomes a node: each sum bit
// XORs its operands, so that sums and differences read by another one
// would double their products with each operand.  Sums of four operands
// stay whole.
const uint64_t Adder_operand_limit = 64;
// A carry (or borrow) larger than this becomes a signal even beside a
// constant bit: the carries of an operand added to a constant AND the
// operand's bits together, which grows with the power of the width when
// those bits are sums.  A counter keeps its carries whole up to 4,096 bits,
// and a sum of two operands plus a carry in through seven positions.
const uint64_t Carry_limit = 4096;

// Two vectors walked in parallel: position k of each side, or the side's
// extension ('0' when it has none) once it has run out.
struct Parallel_walk {
    Vec left, right;
    std::vector<const Elem*> lp, rp;
    Expr_node* zero;
    Expr_node* le;
    Expr_node* re;
    size_t n;
    bool extended;  // both sides have an extension
    Parallel_walk(const Aggregate_expr* a, const Aggregate_expr* b, Expr_node* zero_bit) : zero(zero_bit) {
        Split(a, left);
        Split(b, right);
        lp = left.positions();
        rp = right.positions();
        le = left.extension() ? left.extension() : zero;
        re = right.extension() ? right.extension() : zero;
        n = lp.size() > rp.size() ? lp.size() : rp.size();
        extended = left.extension() && right.extension();
    }
    ~Parallel_walk() { zero->release(); }
    Parallel_walk(const Parallel_walk&) = delete;
    Parallel_walk& operator=(const Parallel_walk&) = delete;
    const Elem* l_at(size_t k) const { return k < lp.size() ? lp[k] : nullptr; }
    const Elem* r_at(size_t k) const { return k < rp.size() ? rp[k] : nullptr; }
    Expr_node* x(size_t k) const { return k < lp.size() ? lp[k]->value : le; }
    Expr_node* y(size_t k) const { return k < rp.size() ? rp[k]->value : re; }
};

// Whether position k of a parallel walk exists only where the target is
// wide enough: optional on both sides, or on one side with the other run
// out (a carry out that meets nothing).  A sum or difference takes that
// position's optionality, so that `a + b - b` is taken modulo its target
// as `a + b` is, whatever the order of its terms.
bool optional_at(const Parallel_walk& w, size_t k) {
    const Elem* a = w.l_at(k);
    const Elem* b = w.r_at(k);
    bool ao = a && a->kind == Optional, bo = b && b->kind == Optional;
    return (ao && bo) || (ao && !b) || (bo && !a);
}

// Whether an expression as written has an integer value, whose bits the
// translation lists least significant first.  Any other vector value (an
// array object, a string literal, an aggregate, an operation on arrays)
// lists its leftmost element first, and in arithmetic and ordering the
// leftmost element is the most significant whatever the index direction.
bool Integer_valued(const Expr_node* e) {
    if (!e) return false;
    if (const Literal_expr* l = Cast_to<Literal_expr>(e)) {
        int v = 0;
        return !l->text || l->int_value(&v);
    }
    if (const Var_expr* r = Cast_to<Var_expr>(e)) {
        Variable_symbol* x = r->variable();
        Vsymbol* base = x ? x->base_type() : nullptr;
        return base && base->code == Code_integer;
    }
    if (const Binary_expr* b = Cast_to<Binary_expr>(e)) {
        bool numeric = b->op == Op_plus || b->op == Op_minus || b->op == Op_multiply || b->op == Op_divide ||
                       b->op == Op_mod || b->op == Op_rem;
        // The design model selects an element by a signal index as an OR
        // of (index = v) AND element terms, typed with the element type.
        bool selection = b->op == Op_and || b->op == Op_or;
        if (selection) {
            Vsymbol* base = b->type ? b->type->base_type() : nullptr;
            return base && base->code == Code_integer;
        }
        return numeric && Integer_valued(b->operand) && Integer_valued(b->right);
    }
    if (const Unary_expr* u = Cast_to<Unary_expr>(e)) return u->op == Op_minus && Integer_valued(u->operand);
    if (const Cse_node* c = Cast_to<Cse_node>(e)) return Integer_valued(c->expression);
    // An element of an array or a field of a record is a value of the
    // element's or field's own type: an integer one is a number, as an
    // integer object is, whatever the array's element order.
    if (Vsymbol* t = Element_read_type(e)) {
        Vsymbol* base = t->base_type();
        return base && base->code == Code_integer;
    }
    if (Cast_to<Attribute_name_expr>(e)) {
        Expr_node* value = Attribute_constant(e);
        bool integer = Integer_valued(value);
        Release_node(value);
        return integer;
    }
    return false;
}

// The operand of a negation, -X or 0 - X with the integer literal 0, as
// written; else null.
Expr_node* Negated_operand(Expr_node* e) {
    Unary_expr* u = Cast_to<Unary_expr>(e);
    if (!u || u->op != Op_minus) return nullptr;
    if (!u->is_binary()) return u->operand;
    Binary_expr* b = static_cast<Binary_expr*>(u);
    const Literal_expr* zero = Cast_to<Literal_expr>(b->operand);
    int v = -1;
    return zero && Integer_valued(zero) && zero->int_value(&v) && v == 0 ? b->right : nullptr;
}

// The operand that a negation of a negation (-(-X), 0 - (0 - X) and the
// mixed forms) gives back as it is, a value not static (a static one goes
// the long way, whose folding says where it passes the integers); else
// null. Each negation is a subtractor whose result is one position wider:
// a nesting of them grew with the square of its depth and beyond.
Expr_node* Double_negation_operand(Expr_node* e) {
    Expr_node* inner = Negated_operand(e);
    Expr_node* x = inner ? Negated_operand(inner) : nullptr;
    return x && !x->is_static() ? x : nullptr;
}

// The bit positions of a converted vector (0 for a bit).
size_t Width(const Expr_node* e) {
    const Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
    if (!a) return 0;
    Vec v;
    Split(a, v);
    return v.positions().size();
}

// Whether a converted vector has an "others" element (an extension).
bool Extended(const Aggregate_expr* a) {
    Vec v;
    Split(a, v);
    return v.extension() != nullptr;
}

// The enumeration type of a type of the design's own (not bit, boolean,
// character or std_logic, whose literals are bits), else null.
Enumeration_type* Enumeration_of(Vsymbol* type) {
    if (!type) return nullptr;
    Vsymbol* base = type->base_type();
    Enumeration_type* e = Cast_to<Enumeration_type>(base ? base : type);
    return e && e->code == 0 ? e : nullptr;
}

// An object that the encoding of state machines gives codes of its own.
bool State_object(const Variable_symbol* x) {
    return x && (x->flags & Var_state_candidate) && !(x->kind == Kind_constant && x->value);
}

// A record, or an array whose elements are enumerated or such composites:
// an assignment to it gives each element its own codes.
bool Coded_composite(Variable_symbol* x) {
    if (Cast_to<Record_variable>(x)) return true;
    Array_variable* array = Cast_to<Array_variable>(x);
    Variable_symbol* first = array ? array->element(0) : nullptr;
    return first && ((State_object(first) && Enumeration_of(first->type)) || Coded_composite(first));
}

// The enumeration type of an operand's value, else null.
Enumeration_type* Enumeration_operand(Expr_node* e) {
    if (!e) return nullptr;
    if (Variable_symbol* v = e->named_variable()) return Enumeration_of(v->type);
    if (Vsymbol* t = Element_read_type(e)) return Enumeration_of(t);
    return Enumeration_of(e->type);
}

// The object whose codes an element or field read holds: the one it
// names, or for a signal index (o(k), m(k).c) the array's first element,
// as an array's elements share their encoding.  Null where none is known.
Variable_symbol* Read_object(Expr_node* e, int depth = 0) {
    if (!e || depth > 1000) return nullptr;
    if (Var_expr* r = Cast_to<Var_expr>(e)) return r->variable();
    if (!Cast_to<Record_field_expr>(e) && !Cast_to<Array_elem_expr>(e)) return nullptr;
    if (Variable_symbol* x = e->target_variable(0, nullptr)) return x;
    if (Array_elem_expr* a = Cast_to<Array_elem_expr>(e)) {
        Array_variable* array = Cast_to<Array_variable>(Read_object(a->prefix, depth + 1));
        return array ? array->element(0) : nullptr;
    }
    Record_field_expr* f = Cast_to<Record_field_expr>(e);
    Record_variable* record = Cast_to<Record_variable>(Read_object(f->prefix, depth + 1));
    Record_type* fields = record ? record->record_type() : nullptr;
    int k = fields && f->field ? fields->member_index(f->field) : -1;
    return k >= 0 ? record->element(k) : nullptr;
}

// The state objects of the type that an expression reads by name, in the
// order the conversion meets them.
void State_objects(Expr_node* e, Enumeration_type* type, std::vector<Variable_symbol*>& out) {
    if (!e) return;
    Variable_symbol* x = nullptr;
    if (Cast_to<Var_expr>(e) || Cast_to<Record_field_expr>(e) || Cast_to<Array_elem_expr>(e)) x = Read_object(e);
    if (x) {
        if (State_object(x) && Enumeration_of(x->type) == type && std::find(out.begin(), out.end(), x) == out.end())
            out.push_back(x);
        return;
    }
    if (Binary_expr* b = Cast_to<Binary_expr>(e)) {
        State_objects(b->operand, type, out);
        State_objects(b->right, type, out);
    } else if (Unary_expr* u = Cast_to<Unary_expr>(e)) {
        State_objects(u->operand, type, out);
    } else if (Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) {
        for (int i = 0; i < a->element_count(); ++i) State_objects(a->element(i), type, out);
    } else if (Cse_node* c = Cast_to<Cse_node>(e)) {
        State_objects(c->expression, type, out);
    }
}

// The digits of a code literal (no letter b, no quotes).
std::string Code_digits(const Expr_node* code) {
    const Literal_expr* l = Cast_to<Literal_expr>(code);
    std::string digits;
    for (const char* p = l ? l->text : nullptr; p && *p; ++p)
        if (*p == '0' || *p == '1') digits += *p;
    return digits;
}

// The positions of an enumeration's literals as codes, most significant
// digit first, as wide as the last position needs.
std::vector<std::string> Position_codes(Enumeration_type* type) {
    int n = type->member_count();
    int width = 1;
    while (width < 31 && ((n - 1) >> width) != 0) ++width;
    std::vector<std::string> codes;
    for (int i = 0; i < n; ++i) {
        std::string code;
        for (int k = width - 1; k >= 0; --k) code += ((i >> k) & 1) ? '1' : '0';
        codes.push_back(code);
    }
    return codes;
}

// Whether every literal has a code of one width; with `distinct`, no two
// the same; with `increasing`, each also larger than the one before it
// (its leftmost digit the most significant), so that the codes compare as
// the positions do.
bool Codes_usable(const std::vector<std::string>& codes, bool distinct, bool increasing) {
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i].empty() || codes[i].size() != codes[0].size()) return false;
        for (size_t j = 0; distinct && j < i; ++j)
            if (codes[j] == codes[i]) return false;
        if (increasing && i > 0 && !(codes[i - 1] < codes[i])) return false;
    }
    return !codes.empty();
}

}  // namespace

int Boolean_literal_bit(const Variable_symbol* x) {
    if (!x || x->kind != Kind_enum_literal || Code_of(x->type) != Code_boolean) return -1;
    const char* name = x->name();
    if (!name) return -1;
    if (!std::strcmp(name, "false")) return 0;
    if (!std::strcmp(name, "true")) return 1;
    return -1;
}

Vsymbol* Element_read_type(const Expr_node* e) {
    if (!Cast_to<Array_elem_expr>(e) && !Cast_to<Record_field_expr>(e)) return nullptr;
    if (e->type) return e->type;
    // Typed on a copy: the read itself stays as the design file holds it.
    Expr_node* copy = e->clone();
    Vsymbol* t = copy->typecheck(nullptr, 0, nullptr);
    copy->release();
    return t;
}

Expr_node* Attribute_constant(const Expr_node* e) {
    if (!Cast_to<Attribute_name_expr>(e)) return nullptr;
    Expr_node* copy = e->clone();
    Expr_node* value = copy->evaluate(nullptr, 0);
    copy->release();
    if (value == copy) return nullptr;
    if (Cast_to<Attribute_name_expr>(value)) {
        value->release();
        return nullptr;
    }
    return value;
}

void Reset_bool_expr_state() { bool_state = Bool_state(); }

bool Declared_integer_range(Variable_symbol* x, int& low, int& high) {
    Vsymbol* base = x ? x->base_type() : nullptr;
    int l = 0, r = 0;
    if (!base || base->code != Code_integer || !x->type || x->type->code == Code_integer || x->range(l, r, 1) != 1)
        return false;
    low = std::min(l, r);
    high = std::max(l, r);
    return true;
}

namespace {

// A constant, or a variable never assigned, which reads as its initial
// value: the values it was given are all it holds.
bool Holds_its_given_value(const Variable_symbol* x) {
    return x && (x->kind == Kind_constant || (x->kind == Kind_variable && !(x->flags & Var_assigned)));
}

// Such an object holds the values it was given: an integer element or field
// outside its own range (a table element of 9 where the elements run 0 to
// 7) is refused naming it, as VHDL's elaboration refuses it, rather than
// read as the low bits of its code.  Each object once, element by element
// (an array's elements are made as a read of the whole would make them).
void Check_constant_ranges(Variable_symbol* x) {
    if (!Holds_its_given_value(x) || !bool_state.checked.insert(x).second) return;
    if (Array_variable* array = Cast_to<Array_variable>(x)) {
        for (int i = 0; Variable_symbol* element = array->element(i); ++i) Check_constant_ranges(element);
        return;
    }
    if (Composite_variable* composite = Cast_to<Composite_variable>(x)) {
        for (int i = 0; i < composite->element_count(); ++i) Check_constant_ranges(composite->element(i));
        return;
    }
    Expr_node* value = x->value ? x->value : x->initial_value;
    int v = 0, low = 0, high = 0;
    if (value && value->int_value(&v) && Declared_integer_range(x, low, high) && (v < low || v > high))
        Tree_node::error(value, To_pld_E489, TO_PLD_E489_TEXT, x->name() ? x->name() : "", low, high);
}

// The constant (or variable never assigned) that an element read selects
// from (t of t(i), tab of tab(i).n), or null.
Variable_symbol* Selected_constant(Expr_node* e) {
    Variable_symbol* x = Selected_object(e);
    return Holds_its_given_value(x) ? x : nullptr;
}

}  // namespace

// The state of one conversion.
struct To_bool_info {
    To_pld* visitor = nullptr;
    Symbol_table* symbols = nullptr;
    Vsymbol* result_type = nullptr;
    std::vector<Variable_symbol*> stack;  // objects whose value is being substituted
    Binary_hash* cache = nullptr;         // node to its assignment (one reference each)

    // Nodes that evaluating leaves as they are (each a result of evaluate),
    // with a reference each while the conversion runs: a new node over them
    // is folded alone. The written-out XOR reads both operands twice, so a
    // chain of n XORs folded by walking its operands would be walked 2^n
    // times.
    std::unordered_set<const Expr_node*> settled;
    std::vector<Expr_node*> settled_nodes;

    // What a node read from several places converted to, with its type (a
    // reference to each node and result, given up with the settled nodes'):
    // the next-state sum of a machine reads each state's term at every bit
    // of its code, and converting it again at each read grew with the
    // square of the code's width.
    struct Converted {
        Expr_node* result;
        Vsymbol* type;
    };
    struct Converted_key_hash {
        size_t operator()(const std::pair<const Expr_node*, const Variable_symbol*>& k) const {
            return std::hash<const void*>()(k.first) ^ (std::hash<const void*>()(k.second) << 1);
        }
    };
    std::unordered_map<std::pair<const Expr_node*, const Variable_symbol*>, Converted, Converted_key_hash> converted;

    // NOT (NOT X) as X itself, with a reference: the general folding gives a
    // copy of X, and a chain of XNORs, each reading the link before negated,
    // would copy every earlier link at each link.
    static Expr_node* Double_negation(const Unary_expr* e) {
        if (e->op != Op_not) return nullptr;
        const Unary_expr* inner = Cast_to<Unary_expr>(e->operand);
        if (!inner || inner->is_binary() || inner->op != Op_not || !inner->operand) return nullptr;
        if (inner->operand->type != e->type) return nullptr;
        return Own(inner->operand);
    }
    // Constant folding of a node whose reference is taken over, as Eval, with
    // the walk stopped at settled nodes.
    Expr_node* settle(Expr_node* e) {
        if (!e || settled.count(e)) return e;
        Expr_node* r;
        if (e->is_binary() && settled.count(static_cast<Binary_expr*>(e)->left()) &&
            settled.count(static_cast<Binary_expr*>(e)->right))
            r = static_cast<Binary_expr*>(e)->fold_evaluated(nullptr, 0);
        else if (e->is_unary() && !e->is_binary() && settled.count(static_cast<Unary_expr*>(e)->operand)) {
            r = Double_negation(static_cast<Unary_expr*>(e));
            if (!r) r = static_cast<Unary_expr*>(e)->fold_evaluated();
        } else
            r = e->evaluate(nullptr, 0);
        if (r != e) e->release();
        if (r && settled.insert(r).second) settled_nodes.push_back(Own(r));
        return r;
    }
    // The settled nodes' references go before the result is looked at (a
    // result held elsewhere would be copied).
    void release_settled() {
        for (Expr_node* e : settled_nodes) e->release();
        settled_nodes.clear();
        settled.clear();
        for (auto& c : converted) {
            const_cast<Expr_node*>(c.first.first)->release();
            Release_node(c.second.result);
        }
        converted.clear();
    }

    ~To_bool_info() {
        release_settled();
        if (!cache) return;
        Binary_hash_iterator it(*cache);
        uintptr_t key = 0;
        void* value = nullptr;
        while (it.next(&key, &value)) static_cast<Tree_node*>(value)->release();
        delete cache;
    }

    Simple_assignment_statement* cached(const Expr_node* node) const {
        return cache ? static_cast<Simple_assignment_statement*>(cache->find(node)) : nullptr;
    }
    void store(const Expr_node* node, Simple_assignment_statement* assignment) {
        if (!cache) cache = new Binary_hash(43, 1);
        assignment->acquire();
        cache->insert(node, assignment);
    }

    // Values of an enumeration: with `encoding`, those of its type take that
    // object's codes (an assignment to it, a comparison with it); with
    // `positions`, those of that type are their positions.  Objects and
    // literals of another encoding are decoded into them.
    Variable_symbol* encoding = nullptr;
    Enumeration_type* positions = nullptr;

    Vsymbol* bit_type() const { return symbols ? symbols->bit_type : nullptr; }
    Vsymbol* vector_type() const { return symbols ? symbols->bit_vector_type : nullptr; }

    Expr_node* bit(int b, const Tree_node* at) {
        Expr_node* e = new Char_literal_expr(b ? '1' : '0', at);
        e->type = bit_type();
        return e;
    }
    // The vector of '0's of any length.
    Aggregate_expr* zeros(const Tree_node* at) {
        Vec zero;
        zero.add(bit(0, at), Others);
        return build(zero, at);
    }
    Expr_node* op2(int op, Expr_node* l, Expr_node* r) {
        Expr_node* e = new Binary_expr(op, l, r);
        e->type = bit_type();
        return e;
    }
    Expr_node* op1(int op, Expr_node* x) {
        Expr_node* e = new Unary_expr(op, x);
        e->type = bit_type();
        return e;
    }
    Aggregate_expr* build(Vec& v, const Tree_node* at) {
        Aggregate_expr* a = new Aggregate_expr(at, nullptr);
        a->type = vector_type();
        for (Elem& e : v.elems) {
            if (e.kind == Others)
                a->add_others(e.value);
            else if (e.kind == Optional)
                a->add_optional(e.value);
            else
                a->add_element(e.value, nullptr);
            e.value = nullptr;
        }
        v.elems.clear();
        return a;
    }

    Expr_node* convert(Expr_node* e);
    // An array value's aggregate (leftmost first) as least significant
    // first, and back at a width; both take over the reference.
    Expr_node* lsb_first(Expr_node* v, const Tree_node* at);
    Expr_node* array_order(Expr_node* v, size_t width, const Tree_node* at);
    // The conversion as a node of its own (a copy when unchanged), folded.
    Expr_node* converted_copy(Expr_node* e) {
        Expr_node* value = convert(e);
        if (value && value == e) {
            value->release();
            value = e->clone();
        }
        return Eval(value);
    }
    Expr_node* object(Var_expr* ref);
    Expr_node* object_of(Variable_symbol* x, const Tree_node* at, int flags);
    Expr_node* element(Array_elem_expr* e);
    Expr_node* field_selection(Record_field_expr* f);
    Expr_node* record_equality(Binary_expr* e);
    Expr_node* array_equality(Binary_expr* e);
    Expr_node* parts_equal(Binary_expr* e, std::vector<Expr_node*>& l, std::vector<Expr_node*>& r, bool read,
                           bool empty_equal);
    Expr_node* shared(Cse_node* node);
    Expr_node* unary(Unary_expr* e);
    Expr_node* binary(Binary_expr* e);
    Expr_node* operands(Binary_expr* e);
    Expr_node* literal(Literal_expr* e);
    Expr_node* aggregate(Aggregate_expr* e);
    Expr_node* element_literals(Expr_node* e);
    Expr_node* index_refused(Array_elem_expr* e);
    Expr_node* left_by_error(Expr_node* e);
    Expr_node* initial_elements(Array_variable* array, Expr_node* elements);
    Expr_node* sum(Sum_of_cubes* e);
    Expr_node* node_operator(Unary_expr* e);
    // A one-bit "ND" signal assigned the value (whose reference it takes
    // over), its assignment cached under the key when there is one; the
    // value itself when no signal could be declared.
    Expr_node* node_signal(Expr_node* value, const Tree_node* at, const Expr_node* key);
    Expr_node* shift(Binary_expr* e);
    Expr_node* low_bits_set(const Vec& v, size_t n, const Tree_node* at);
    Expr_node* vector_form(Binary_expr* e);
    int same_length_order(int op, Expr_node*& l, Expr_node*& r, const Tree_node* at);
    Expr_node* equality(Expr_node* l, Expr_node* r);
    std::vector<std::string> codes_of(Variable_symbol* object, Enumeration_type* type);
    std::vector<std::string> wanted_codes(Enumeration_type* type);
    Expr_node* enumeration_object(Variable_symbol* x, const Tree_node* at);
    Expr_node* enumeration_literal(Variable_symbol* x, const Tree_node* at);
    Expr_node* enumeration_compare(Binary_expr* e, Enumeration_type* type);
    Expr_node* extensions_differ(Expr_node* l, Expr_node* r, const Tree_node* at);
    Expr_node* relational(int op, Expr_node* l, Expr_node* r, const Tree_node* at);
    Expr_node* compare(int op, Aggregate_expr* a, Aggregate_expr* b, const Tree_node* at);
    Expr_node* arithmetic(int op, Expr_node* l, Expr_node* r, const Tree_node* at);
    Expr_node* xor_rule(Expr_node* l, Expr_node* r, const Tree_node* at);
    int check(Expr_node* operand, Vsymbol* type);

    // One position of an element-wise operation, folded; Xor_written is
    // XOR written out as (NOT L OR NOT R) AND (L OR R). Each operand is
    // evaluated once and what is built over them is folded alone: a chain
    // of n ORs is built one pair at a time, and folding the whole of each
    // new pair walked the chain n^2/2 times.
    static const int Xor_written = -1;
    Expr_node* pair(int op, Expr_node* l, Expr_node* r) {
        Expr_node* sl = settle(Own(l));
        Expr_node* sr = settle(Own(r));
        if (op != Xor_written) return settle(op2(op, sl, sr));
        Expr_node* low = settle(op2(Op_or, settle(op1(Op_not, Own(sl))), settle(op1(Op_not, Own(sr)))));
        return settle(op2(Op_and, low, settle(op2(Op_or, sl, sr))));
    }
    // Element-wise forms; every operand is borrowed and the result is new.
    Expr_node* each2(int op, Expr_node* l, Expr_node* r, const Tree_node* at);
    Expr_node* each1(int op, Expr_node* x, const Tree_node* at);
    Expr_node* fold(int op, Expr_node* x);
    Simple_assignment_statement* submit(Variable_symbol* target, Expr_node* value, const Tree_node* at);
};

Expr_node* To_bool_info::convert(Expr_node* e) {
    if (!e) return nullptr;
    if (Binary_expr* b = Cast_to<Binary_expr>(e)) {
        // Only where nothing else steers the conversion (no value being
        // substituted, no enumeration read by its positions) and no message
        // was said (a repeat says it again).
        bool shared = e->use_count > 1 && stack.empty() && !positions;
        if (shared) {
            auto found = converted.find({e, encoding});
            if (found != converted.end()) {
                result_type = found->second.type;
                return Own(found->second.result);
            }
        }
        int errors = Error_count, warnings = Warning_count;
        Variable_symbol* before = encoding;
        Expr_node* r = binary(b);
        if (shared && r && errors == Error_count && warnings == Warning_count && before == encoding) {
            e->acquire();
            converted.emplace(std::make_pair(e, before), Converted{Own(r), result_type});
        }
        return r;
    }
    if (Unary_expr* u = Cast_to<Unary_expr>(e)) return unary(u);
    if (Var_expr* v = Cast_to<Var_expr>(e)) return object(v);
    if (Sum_of_cubes* s = Cast_to<Sum_of_cubes>(e)) return sum(s);
    if (Literal_expr* l = Cast_to<Literal_expr>(e)) return literal(l);
    if (Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) return aggregate(a);
    if (Cse_node* c = Cast_to<Cse_node>(e)) return shared(c);
    if (Array_elem_expr* a = Cast_to<Array_elem_expr>(e))
        if (Expr_node* r = element(a)) return r;
    // A record's fields are objects of their own ("r.f"), among the
    // record's flattened bits as an array's elements are: a field read
    // converts as a reference to that object.
    if (Record_field_expr* f = Cast_to<Record_field_expr>(e)) {
        if (Variable_symbol* x = f->target_variable(0, nullptr)) return object_of(x, f, 0);
        if (Expr_node* selected = field_selection(f)) {
            Expr_node* r = convert(selected);
            selected->release();
            return r;
        }
    }
    if (Cast_to<Attribute_name_expr>(e))
        if (Expr_node* value = Attribute_constant(e)) {
            Expr_node* r = convert(value);
            value->release();
            return r;
        }
    if (Char_literal_expr* c = Cast_to<Char_literal_expr>(e)) {
        Variable_symbol* literal = Cast_to<Variable_symbol>(c->symbol);
        // A literal typed as a bit ('0' or '1' of bit, std_ulogic, ...) is
        // the constant; another enumeration's literal is a state.
        int value = c->bit_value();
        if (literal && literal->kind == Kind_enum_literal && value != 0 && value != 1) return object_of(literal, c, 0);
        result_type = bit_type();
        return Own(c);
    }
    // What an error already said left without a form (a field of no
    // record, an index over too wide a range, 'succ of no literal) gets
    // none here either: zero stands in, and the run ends as the error run
    // it is. The internal error is for a form that nothing has explained.
    if (Error_count > 0) return left_by_error(e);
    char text[100];
    e->to_text(text, sizeof text);
    Tree_node::fatal(e, Bool_E512, BOOL_E512_TEXT, text);
}

Expr_node* To_bool_info::lsb_first(Expr_node* v, const Tree_node* at) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(v);
    if (!a) return v;
    Vec in, out;
    Split(a, in);
    v->release();
    for (size_t k = in.elems.size(); k-- > 0;)
        if (in.elems[k].kind != Others) {
            out.add(in.elems[k].value, in.elems[k].kind);
            in.elems[k].value = nullptr;
        }
    for (Elem& e : in.elems)
        if (e.kind == Others && e.value) {
            out.add(e.value, Others);
            e.value = nullptr;
        }
    return build(out, at);
}

// An array result is as wide as its widest array operand (the carry out is
// dropped, a narrower value extended), its leftmost element the most
// significant.
Expr_node* To_bool_info::array_order(Expr_node* v, size_t width, const Tree_node* at) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(v);
    if (!a) return v;
    Vec in, out;
    Split(a, in);
    v->release();
    std::vector<const Elem*> p = in.positions();
    Expr_node* ext = in.extension();
    for (size_t k = width; k-- > 0;) {
        Expr_node* bit_k = k < p.size() ? p[k]->value : ext;
        out.add(bit_k ? Own(bit_k) : bit(0, at), Plain);
    }
    return build(out, at);
}

// ---- objects ----

// An element named in a value, as a design file may hold it unevaluated
// (q(0) of a vector port): a static index names the element object, which
// the object rules take; any other index becomes the design model's
// selection over the index range.  Null when neither gives anything.
Expr_node* To_bool_info::element(Array_elem_expr* e) {
    if (Variable_symbol* x = e->target_variable(0, nullptr)) return object_of(x, e, 0);
    Expr_node* copy = e->clone();
    Expr_node* selected = copy->evaluate(nullptr, 0);
    Check_constant_ranges(Selected_constant(e));
    if (selected == copy) {
        copy->release();
        return index_refused(e);
    }
    copy->release();
    Expr_node* r = Cast_to<Array_elem_expr>(selected) ? nullptr : convert(selected);
    selected->release();
    return r;
}

// An element read whose static index the evaluation has refused (E80, a
// value outside the index range, and the E400 of an overflow before it)
// selects nothing: zero stands in for it, so that the run ends as the
// error run it is rather than in an abort on the read.  Null (the abort)
// where no error was said.
Expr_node* To_bool_info::index_refused(Array_elem_expr* e) {
    if (!e->index || !e->index->is_static() || Error_count == 0) return nullptr;
    return left_by_error(e);
}

// Zero in the form of the expression's type: a bit, else a vector.
Expr_node* To_bool_info::left_by_error(Expr_node* e) {
    Vsymbol* type = e->type;
    if (!type) {
        Expr_node* copy = e->clone();
        type = copy->typecheck(nullptr, 0, nullptr);
        copy->release();
    }
    if (Bit_like(Code_of(type))) {
        result_type = bit_type();
        return bit(0, e);
    }
    result_type = vector_type();
    return zeros(e);
}

// A field of a record that a signal index selects (m(i).b, tab(i).n): the
// design model selects such an element as the aggregate of each field's
// selection, in field order, and the field is taken from it.  Null where
// the prefix gives no such aggregate.
Expr_node* To_bool_info::field_selection(Record_field_expr* f) {
    Record_type* record = Cast_to<Record_type>(Through_subtypes(Element_read_type(f->prefix)));
    int k = record && f->field ? record->member_index(f->field) : -1;
    if (k < 0) return nullptr;
    Expr_node* whole = nullptr;
    Record_field_expr* inner = Cast_to<Record_field_expr>(f->prefix);
    if (inner && !inner->target_variable(0, nullptr)) {
        whole = field_selection(inner);
    } else {
        Expr_node* copy = f->prefix->clone();
        whole = copy->evaluate(nullptr, 0);
        Check_constant_ranges(Selected_constant(f->prefix));
        if (whole == copy) whole = Own(copy);
        copy->release();
    }
    Aggregate_expr* fields = Cast_to<Aggregate_expr>(whole);
    Expr_node* r = nullptr;
    for (int i = 0, position = 0; fields && !r && i < fields->element_count(); ++i) {
        Expr_node* el = fields->element(i);
        Binary_expr* as = As_association(el);
        Sym_expr* name = as ? Cast_to<Sym_expr>(as->operand) : nullptr;
        if (!as && position++ == k)
            r = Own(el);
        else if (name && name->symbol && name->symbol->name() && record->member_index(name->symbol->name()) == k)
            r = Own(as->right);
    }
    Release_node(whole);
    return r;
}

namespace {

// The record type of an operand of '=': a record object's, an element's
// or field's that a signal index selects (tab(i)), or an aggregate's own;
// null for any other operand.
Record_type* Record_operand_type(Expr_node* e) {
    Variable_symbol* x = e ? e->target_variable(0, nullptr) : nullptr;
    if (Cast_to<Record_variable>(x)) return Cast_to<Record_type>(Through_subtypes(x->type));
    if (Vsymbol* element = Element_read_type(e)) return Cast_to<Record_type>(Through_subtypes(element));
    Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
    return a ? Cast_to<Record_type>(Through_subtypes(a->type)) : nullptr;
}

// The fields of a record operand of '=' as expressions of their own, in
// field order: the fields of a record object, each field of a record that
// a signal index selects (tab(i).n, tab(i).b), or the values of a record
// aggregate, positional or named, of its own type or else of the other
// operand's (an aggregate compared with a record takes the record's
// type).  False for any other operand.
bool Record_fields(Expr_node* e, Record_type* other, std::vector<Expr_node*>& out) {
    Variable_symbol* x = e ? e->target_variable(0, nullptr) : nullptr;
    Record_type* selected = x ? nullptr : Cast_to<Record_type>(Through_subtypes(Element_read_type(e)));
    for (int i = 0; selected && i < selected->member_count(); ++i) {
        Variable_symbol* field = selected->member(i);
        if (!field || !field->name()) return false;
        Expr_node* read = new Record_field_expr(e->clone(), Safe_strdup(field->name()));
        read->set_position(e);
        read->type = field->type;
        out.push_back(read);
    }
    if (selected) return !out.empty();
    if (Record_variable* record = Cast_to<Record_variable>(x)) {
        for (int i = 0; i < record->element_count(); ++i) {
            Variable_symbol* field = record->element(i);
            if (!field) return false;
            Expr_node* ref = new Var_expr(field, e, 0);
            ref->type = field->type;
            out.push_back(ref);
        }
        return !out.empty();
    }
    Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
    Record_type* record = a ? Cast_to<Record_type>(Through_subtypes(a->type)) : nullptr;
    std::vector<Expr_node*> values;
    if (!a || !Record_field_values(a, record ? record : other, values)) return false;
    for (Expr_node* v : values) out.push_back(Own(v));
    return true;
}

// The array type of an operand of '=' whose elements are composites
// (vectors, records) and whose positions are static: an array object's, an
// element's or field's that a selection reads (tab(i) of a table of rows),
// or an aggregate's own; null for any other operand.
Vsymbol* Composite_array_type(Expr_node* e) {
    Variable_symbol* x = e ? e->target_variable(0, nullptr) : nullptr;
    Vsymbol* type = x ? x->type : Element_read_type(e);
    if (!type)
        if (Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) type = a->type;
    Array_type* array = Cast_to<Array_type>(Through_subtypes(type));
    Vsymbol* element = array ? Through_subtypes(array->type) : nullptr;
    int left = 0, right = 0;
    if (!element || array->dims != 1 || type->range(left, right, 1) != 1) return nullptr;
    return Cast_to<Array_type>(element) || Cast_to<Record_type>(element) ? type : nullptr;
}

// The elements of an array operand of '=' as expressions of their own, in
// index order: a name's elements as reads of it (tab(i)(0), tab(i)(1)), an
// aggregate's values in the positions the type gives them.  False where
// the operand gives no such list.
bool Array_elements(Expr_node* e, Vsymbol* type, std::vector<Expr_node*>& out) {
    int left = 0, right = 0;
    type->range(left, right, 1);
    int step = type->direction(1) == -1 ? -1 : 1;
    long long n = (static_cast<long long>(right) - left) * step + 1;
    if (n < 0) n = 0;
    if (Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) {
        Expr_node* placed = Positional_form(a, type);
        Aggregate_expr* values = Cast_to<Aggregate_expr>(placed);
        bool whole = values && values->element_count() == n;
        for (int i = 0; whole && i < values->element_count(); ++i) {
            Expr_node* v = values->element_value(i);
            whole = v && !As_association(values->element(i));
            if (whole) out.push_back(Own(v));
        }
        placed->release();
        return whole;
    }
    if (!Cast_to<Var_expr>(e) && !Cast_to<Array_elem_expr>(e) && !Cast_to<Record_field_expr>(e)) return false;
    Vsymbol* index = Index_type_of_dimension(type, 1);
    Array_type* array = Cast_to<Array_type>(Through_subtypes(type));
    for (long long i = 0; i < n; ++i) {
        int v = left + static_cast<int>(i) * step;
        Expr_node* at = index ? index->make_value(v, e, 1) : nullptr;
        if (!at) at = new Literal_expr(v, static_cast<const Tree_node*>(e));
        Expr_node* read = new Array_elem_expr(e->clone(), at);
        read->set_position(e);
        read->type = array->type;
        out.push_back(read);
    }
    return true;
}

}  // namespace

// Two arrays whose elements are composites are equal where each element
// equals its counterpart, each by its own type's rule (a vector element by
// element, a record field by field), as VHDL compares arrays: the
// element-wise forms would leave each element's comparison a vector, which
// has no boolean form.
Expr_node* To_bool_info::array_equality(Binary_expr* e) {
    Vsymbol* type = Composite_array_type(e->operand);
    if (!type) type = Composite_array_type(e->right);
    if (!type) return nullptr;
    std::vector<Expr_node*> l, r;
    bool read = Array_elements(e->operand, type, l) && Array_elements(e->right, type, r) && l.size() == r.size();
    // Two null arrays are equal.
    return parts_equal(e, l, r, read, read && l.empty());
}

// Two records are equal where each field equals its counterpart, each by
// its own type's rule (an integer by value, an array element by element, a
// record field by field): as VHDL compares records.  The element-wise
// forms would walk the fields' own vectors as single elements.
Expr_node* To_bool_info::record_equality(Binary_expr* e) {
    std::vector<Expr_node*> l, r;
    Record_type* type = Record_operand_type(e->operand);
    if (!type) type = Record_operand_type(e->right);
    bool read = type && Record_fields(e->operand, type, l) && Record_fields(e->right, type, r) && l.size() == r.size();
    return parts_equal(e, l, r, read, false);
}

// The parts of two composites read pairwise (their references taken over),
// equal where each pair is: the AND of their equalities, converted; null
// where they were not read (or there are none, unless EMPTY_EQUAL).
Expr_node* To_bool_info::parts_equal(Binary_expr* e, std::vector<Expr_node*>& l, std::vector<Expr_node*>& r, bool read,
                                     bool empty_equal) {
    Expr_node* all = nullptr;
    if (read) {
        for (size_t i = 0; i < l.size(); ++i) {
            Binary_expr* same = new Binary_expr(Op_equal, Own(l[i]), Own(r[i]));
            same->set_position(e);
            same->type = symbols ? symbols->boolean_type : nullptr;
            all = all ? op2(Op_and, all, same) : same;
        }
        if (empty_equal) all = bit(1, e);
    }
    for (Expr_node* x : l) x->release();
    for (Expr_node* x : r) x->release();
    if (!all) return nullptr;
    Expr_node* c = convert(all);
    all->release();
    result_type = bit_type();
    return c;
}

Expr_node* To_bool_info::object_of(Variable_symbol* x, const Tree_node* at, int flags) {
    Var_expr* ref = new Var_expr(x, at, flags);
    Expr_node* r = object(ref);
    ref->release();
    return r;
}

Expr_node* To_bool_info::object(Var_expr* ref) {
    Variable_symbol* x = ref->variable();
    if (!x) return Own(ref);
    Check_constant_ranges(x);
    result_type = symbols && x == symbols->open_symbol ? bit_type() : x->type;
    // A constant of an enumeration type is its value (a literal, whose
    // code the literal rules give), not a state object of its own.
    int state = (x->flags & Var_state_candidate) != 0 && !(x->kind == Kind_constant && x->value);
    Var_expr* own = nullptr;  // the reference remade for the end of the mapping chain
    if (!state) {
        Variable_symbol* end = x->final_mapped_to();
        if (end && end != x) {
            x = end;
            own = new Var_expr(x, ref, ref->flags);
            ref = own;
        }
    }
    Expr_node* result = nullptr;
    // A composite read whole is the aggregate of its elements (a record's
    // fields in order, nested composites as aggregates of their own), which
    // a composite target distributes element by element.
    if (Cast_to<Array_variable>(x) || Cast_to<Record_variable>(x)) {
        result = x->expand_reference(ref, nullptr);
        if (result == ref) {
            result = Own(ref);
        } else if (Array_variable* array = Cast_to<Array_variable>(x)) {
            Expr_node* elements = initial_elements(array, result);
            result->release();
            result = element_literals(elements);
            elements->release();
        } else if (Cast_to<Record_variable>(x)) {
            // Fields of any type (an integer's bits, a nested record's).
            Expr_node* fields = result;
            result = convert(fields);
            fields->release();
            result_type = x->type;
        }
        Release_node(own);
        return result;
    }
    Expr_node* value = nullptr;  // borrowed, or `left` when made here
    Expr_node* left = nullptr;
    if (!(x->flags & Var_no_initial_value) && !state) {
        value = x->value;
        if (!value && x->kind == Kind_variable && !(x->flags & Var_assigned)) {
            value = x->initial_value;
            if (!value && x->type) value = left = x->type->left_value();
        }
    }
    if (!value || (ref->flags && x->kind != Kind_variable)) {
        Vsymbol* base = x->base_type();
        if (base && base->code == Code_integer && symbols) {
            Array_variable* bits = symbols->integer_bit_vector(x);
            if (bits) {
                Vec v;
                int first = 0, last = -1;
                bits->range(first, last, 1);
                int n = last - first + 1;
                for (int i = 0; i < n; ++i)
                    if (Variable_symbol* e = bits->element(i)) v.add(new Var_expr(e, ref, 0), Plain);
                int l = 0, r = 0;
                int signed_range = x->range(l, r, 1) == 1 && (l < 0 || r < 0);
                if (signed_range && !v.elems.empty())
                    v.add(Own(v.elems.back().value), Others);
                else
                    v.add(bit(0, ref), Others);
                result = build(v, ref);
                result_type = vector_type();
            }
        } else if (x->kind == Kind_enum_literal) {
            const char* name = x->name();
            if (Std_logic_code(Code_of(x->type)) && name && name[0] == '\'' && (name[1] == 'H' || name[1] == 'L'))
                result = bit(name[1] == 'H', ref);
            // false and true are constants as '0' and '1' are: left as
            // references they reach the sum of products as objects that
            // have no form there (busy <= false).
            else if (Boolean_literal_bit(x) >= 0)
                result = bit(Boolean_literal_bit(x), ref);
            // So are '0' and '1' of a bit type named as objects: the left
            // value of bit, which a variable never assigned reads as.
            else if (Bit_like(Code_of(x->type)) && name && (!std::strcmp(name, "'0'") || !std::strcmp(name, "'1'")))
                result = bit(name[1] == '1', ref);
            else if (Expr_node* code = enumeration_literal(x, ref))
                result = code;
            else if (Expr_node* code = visitor->state_var_info(x)) {
                result = convert(code);
                code->release();
            }
        } else if (state) {
            if (Expr_node* decoded = enumeration_object(x, ref)) {
                result = decoded;
            } else {
                Variable_symbol* other = visitor->state_variable(x);
                if (other && other != x) result = object_of(other, ref, ref->flags);
            }
        }
        if (!result) result = Own(ref);
    } else {
        bool on_stack = false;
        for (Variable_symbol* s : stack) on_stack = on_stack || s == x;
        if (on_stack) {
            result = new Var_expr(x, ref, 1);
            result->type = x->type;
        } else {
            stack.push_back(x);
            result = convert(value);
            stack.pop_back();
        }
    }
    Release_node(left);
    Release_node(own);
    return result;
}

// ---- generated signals ----

namespace {

// The values that an assignment would give the scalar elements of an
// object, collected without giving them.
struct Element_values : Value_setter {
    std::map<Variable_symbol*, Expr_node*> values;  // one reference each
    ~Element_values() override {
        for (auto& v : values) Release_node(v.second);
    }
    void set(Variable_symbol* target, Expr_node* value) override {
        Expr_node*& slot = values[target];
        Release_node(slot);
        slot = value;
    }
};

}  // namespace

// A VARIABLE array that has never been given a value reads as its initial
// value, as a scalar one does: the elements of `elements` (the array's
// element references, leftmost first) take the values that its initial
// value gives them.  Its elements were made with its type's left value.
Expr_node* To_bool_info::initial_elements(Array_variable* array, Expr_node* elements) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(elements);
    if (!a || array->kind != Kind_variable || array->value || !array->initial_value ||
        (array->flags & (Var_assigned | Var_no_initial_value)) || array->is_unconstrained())
        return Own(elements);
    Element_values initial;
    array->set_value(Eval(array->initial_value->clone()), &initial, 0);
    Aggregate_expr* made = new Aggregate_expr(a, a->symbol);
    made->type = a->type;
    for (int i = 0; i < a->element_count(); ++i) {
        Expr_node* el = a->element(i);
        if (!el) continue;
        Binary_expr* as = As_association(el);
        Expr_node* value = as ? as->right : el;
        auto found = initial.values.find(array->element(i));
        if (!as && found != initial.values.end() && found->second) value = found->second;
        made->add_element(Own(value), as ? Own(as->operand) : nullptr);
    }
    return made;
}

namespace {

// A new aggregate like `a` that holds its first n elements (shared), for a
// walk that changes an element from the n-th on.
Aggregate_expr* Head_of(Aggregate_expr* a, int n) {
    Aggregate_expr* made = new Aggregate_expr(a, a->symbol);
    made->type = a->type;
    for (int j = 0; j < n; ++j) {
        Expr_node* prev = a->element(j);
        if (!prev) continue;
        Binary_expr* pa = As_association(prev);
        made->add_element(Own(pa ? pa->right : prev), pa ? Own(pa->operand) : nullptr);
    }
    return made;
}

}  // namespace

// An array's elements that read as literals (a variable's initial value or
// its type's left value, a constant assigned to it) become the bits that a
// scalar object of that value reads as: a literal named as an object has no
// sum-of-products form.  References to objects stay as they are.
Expr_node* To_bool_info::element_literals(Expr_node* e) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
    if (!a) {
        const Var_expr* ref = Cast_to<Var_expr>(e);
        const Variable_symbol* literal = ref ? ref->variable() : nullptr;
        if (!literal || literal->kind != Kind_enum_literal) return Own(e);
        Vsymbol* saved = result_type;
        Expr_node* bit = convert(e);
        result_type = saved;
        if (Cast_to<Char_literal_expr>(bit)) return bit;
        Release_node(bit);
        return Own(e);
    }
    Aggregate_expr* made = nullptr;
    int n = a->element_count();
    for (int i = 0; i < n; ++i) {
        Expr_node* el = a->element(i);
        if (!el) continue;
        Binary_expr* as = As_association(el);
        Expr_node* value = as ? as->right : el;
        Expr_node* v = element_literals(value);
        if (v != value && !made) made = Head_of(a, i);
        if (made)
            made->add_element(v, as ? Own(as->operand) : nullptr);
        else
            Release_node(v);
    }
    return made ? made : Own(e);
}

Simple_assignment_statement* To_bool_info::submit(Variable_symbol* target, Expr_node* value, const Tree_node* at) {
    Var_expr* t = new Var_expr(target, at, 0);
    t->type = target->type;
    Simple_assignment_vhsyn* a = new Simple_assignment_vhsyn(t, value);
    a->set_position(at);
    return a;
}

Expr_node* To_bool_info::shared(Cse_node* node) {
    Variable_symbol* s = node->temporary;
    if (!s) return convert(node->expression);
    result_type = s->type;
    if (Simple_assignment_statement* a = cached(node)) {
        Variable_symbol* target = a->target ? a->target->named_variable() : nullptr;
        if (target) return object_of(target, node, 0);
    }
    Variable_symbol* f = visitor->new_local_signal(s, nullptr, nullptr, 0);
    uint16_t mark = f && f->map_index >= 0 ? static_cast<uint16_t>(f->map_index + 1) : 0xFFFF;
    if (f && node->word == mark) return object_of(f, node, 0);
    Expr_node* value = converted_copy(node->expression);
    if (!value) return nullptr;
    if (Is_constant(value) || Names_object(value)) return value;
    Simple_assignment_statement* a = submit(s, value, node);
    store(node, a);
    node->word = mark;
    ++visitor->generated_nesting;
    visitor->submit_assignment(a, s);
    --visitor->generated_nesting;
    a->release();
    result_type = s->type;
    return object_of(s, node, 0);
}

Expr_node* To_bool_info::node_operator(Unary_expr* e) {
    if (Simple_assignment_statement* a = cached(e)) {
        result_type = bit_type();
        Expr_node* t = a->target->clone();
        return t;
    }
    Expr_node* value = converted_copy(e->operand);
    if (!value) return nullptr;
    if (Is_constant(value) || Names_object(value)) return value;
    Expr_node* r = node_signal(value, e, e);
    if (r != value) result_type = bit_type();
    return r;
}

Expr_node* To_bool_info::node_signal(Expr_node* value, const Tree_node* at, const Expr_node* key) {
    char name[32];
    std::snprintf(name, sizeof name, "ND%d", bool_state.nodes++);
    Array_variable* vector = symbols->declare_bit_vector(name, 1, Kind_signal, 0, symbols->current);
    Declared_here(symbols, vector);
    Variable_symbol* element = vector ? vector->element(0) : nullptr;
    if (!element) return value;
    Simple_assignment_statement* a = submit(element, value, at);
    if (key) store(key, a);
    visitor->submit_assignment(a, element);
    a->release();
    Expr_node* r = new Var_expr(element, at, 0);
    r->type = element->type;
    return r;
}

// ---- literals, aggregates, sums ----

Expr_node* To_bool_info::literal(Literal_expr* e) {
    int v = 0;
    if (!e->text || e->int_value(&v)) {
        if (!e->text) v = e->value;
        unsigned magnitude = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
        int n = 0;
        for (int i = 0; i <= 30; ++i)
            if (magnitude & (1u << i)) n = i + 1;
        Vec bits;
        for (int i = 0; i < n; ++i) bits.add(bit((static_cast<unsigned>(v) >> i) & 1u, e), Plain);
        bits.add(bit(v < 0, e), Others);
        result_type = vector_type();
        return build(bits, e);
    }
    Expr_node* value = e->clone();
    value = Eval(value);
    if (Cast_to<Literal_expr>(value)) return value;  // nothing more to be had
    Expr_node* r = convert(value);
    value->release();
    return r;
}

Expr_node* To_bool_info::aggregate(Aggregate_expr* e) {
    Aggregate_expr* made = nullptr;
    Vsymbol* type = nullptr;
    int n = e->element_count();
    // The values of a composite given to a composite take the encodings of
    // the target's own elements: a record's fields by their names or
    // places, an array's elements those of its first (an array's elements
    // share their encoding).
    Variable_symbol* saved = encoding;
    Record_variable* record = Cast_to<Record_variable>(encoding);
    Record_type* fields = record ? record->record_type() : nullptr;
    if (fields && (e->type ? Through_subtypes(e->type) != fields : n != fields->member_count())) record = nullptr;
    Array_variable* array = Coded_composite(encoding) ? Cast_to<Array_variable>(encoding) : nullptr;
    if (!record && (!array || (e->type && !e->type->as_array_type(nullptr)))) encoding = nullptr;
    Variable_symbol* whole = encoding;
    for (int i = 0, position = 0; i < n; ++i) {
        Expr_node* el = e->element(i);
        if (!el) continue;
        Binary_expr* as = As_association(el);
        Expr_node* value = as ? as->right : el;
        Expr_node* choice = as ? as->operand : nullptr;
        if (record) {
            Sym_expr* name = choice ? Cast_to<Sym_expr>(choice) : nullptr;
            int k = !as ? position++ : name && name->symbol ? fields->member_index(name->symbol->name()) : -1;
            encoding = k >= 0 ? record->element(k) : nullptr;
        } else if (array) {
            encoding = array->element(0);
        }
        Expr_node* v = convert(value);
        encoding = whole;
        if (!type) type = result_type;
        Expr_node* c = nullptr;
        if (choice && !Cast_to<Literal_expr>(choice) && !Cast_to<Sym_expr>(choice)) c = convert(choice);
        bool changed = v != value || (c && c != choice);
        if (changed && !made) made = Head_of(e, i);
        if (made) {
            Expr_node* cc = c ? c : Own(choice);
            if (cc)
                made->add_element(v, cc);
            else
                made->add_element(v, nullptr);
            v = nullptr;
            c = nullptr;
        }
        Release_node(v);
        Release_node(c);
    }
    encoding = saved;
    result_type = e->type ? e->type : vector_type();
    if (made) return made;
    return Own(e);
}

Expr_node* To_bool_info::sum(Sum_of_cubes* e) {
    Expr_node* acc = nullptr;
    for (int i = 0; i < e->cube_count(); ++i) {
        Cubic_term* cube = e->cube(i);
        if (!cube) continue;
        Expr_node* term = cube->to_expr(e->table, e);
        Expr_node* c = convert(term);
        Release_node(term);
        if (!c) continue;
        acc = acc ? op2(Op_or, acc, c) : c;
        // Rebuilt over the same table so that the OR stays small.
        Sum_of_cubes* rebuilt = new Sum_of_cubes(e->table, e);
        rebuilt->add_expr(acc, nullptr, 0);
        acc->release();
        acc = rebuilt->expand();
        if (acc == rebuilt)
            acc = rebuilt;
        else
            rebuilt->release();
    }
    result_type = bit_type();
    return acc ? acc : bit(0, e);
}

// ---- operators ----

int To_bool_info::check(Expr_node* operand, Vsymbol* type) {
    if (Cast_to<Aggregate_expr>(operand)) return 2;
    int code = Code_of(type);
    if (Bit_like(code)) return 1;
    Vsymbol* element = nullptr;
    if (type && type->as_array_type(&element) && Bit_like(Code_of(element))) return 2;
    if (Variable_symbol* v = operand ? operand->named_variable() : nullptr) {
        const char* name = v->name();
        if (name && (!std::strcmp(name, "'0'") || !std::strcmp(name, "'1'"))) return 1;
        Tree_node::error(operand, Bool_E513, BOOL_E513_TEXT, name ? name : "");
        return 0;
    }
    Tree_node::error(operand, Bool_E511, BOOL_E511_TEXT);
    return 0;
}

Expr_node* To_bool_info::each2(int op, Expr_node* l, Expr_node* r, const Tree_node* at) {
    Aggregate_expr* la = Cast_to<Aggregate_expr>(l);
    Aggregate_expr* ra = Cast_to<Aggregate_expr>(r);
    if (!la && !ra) return pair(op, l, r);
    Vec out;
    if (la && ra) {
        Parallel_walk w(la, ra, bit(0, at));
        for (size_t k = 0; k < w.n; ++k) {
            out.add(pair(op, w.x(k), w.y(k)), optional_at(w, k) ? Optional : Plain);
        }
        // Two numbers (each with an extension: an integer's) give a number:
        // the selection of an integer element ORs its values' bits, and the
        // higher bits are those of the extensions.
        if (w.extended) out.add(pair(op, w.le, w.re), Others);
    } else {
        Vec v;
        Split(la ? la : ra, v);
        Expr_node* scalar = la ? r : l;
        for (Elem& e : v.elems) {
            out.add(la ? pair(op, e.value, scalar) : pair(op, scalar, e.value), e.kind);
        }
    }
    return build(out, at);
}

Expr_node* To_bool_info::each1(int op, Expr_node* x, const Tree_node* at) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(x);
    if (!a) return settle(op1(op, Own(x)));
    Vec v, out;
    Split(a, v);
    for (Elem& e : v.elems) out.add(settle(op1(op, Own(e.value))), e.kind);
    return build(out, at);
}

Expr_node* To_bool_info::fold(int op, Expr_node* x) {
    Aggregate_expr* a = Cast_to<Aggregate_expr>(x);
    if (!a) return Own(x);
    Vec v;
    Split(a, v);
    Expr_node* acc = nullptr;
    bool evaluated = false;
    for (Elem& e : v.elems) {
        if (e.kind == Others) break;
        if (!acc) {
            acc = Own(e.value);
            continue;
        }
        // Only the new node is folded: the chain below it was folded at the
        // step before, and evaluating it again at every step made a fold of
        // N elements cost the square of N.
        if (!evaluated) acc = Eval(acc);
        evaluated = true;
        int b = Bit_of(acc);
        if ((op == Op_or && b == 1) || (op == Op_and && b == 0)) {
            acc = Eval(op2(op, acc, Own(e.value)));
            continue;
        }
        Binary_expr* node = static_cast<Binary_expr*>(op2(op, acc, Eval(Own(e.value))));
        Expr_node* r = node->fold_evaluated(nullptr, 0);
        if (r != node) node->release();
        acc = r;
    }
    return acc;
}

Expr_node* To_bool_info::xor_rule(Expr_node* l, Expr_node* r, const Tree_node* at) {
    result_type = bit_type();
    if (Opt_xor_mode) {
        if (Cast_to<Aggregate_expr>(l) || Cast_to<Aggregate_expr>(r)) {
            Expr_node* each = each2(Op_xor, l, r, at);
            Expr_node* c = convert(each);
            each->release();
            return c;
        }
        int lb = Bit_of(l), rb = Bit_of(r);
        if (lb == 0 || lb == 1) return lb ? Eval(op1(Op_not, Own(r))) : Own(r);
        if (rb == 0 || rb == 1) return rb ? Eval(op1(Op_not, Own(l))) : Own(l);
        if (Expr_node* s = visitor->expr_signal(l, r)) return s;
    }
    // Written out position by position, so that a position where one side
    // has run out compares against that side's extension.
    return each2(Xor_written, l, r, at);
}

Expr_node* To_bool_info::unary(Unary_expr* e) {
    if (e->op == Op_signal_marker) return node_operator(e);
    // -(-X) is X, exactly: the subtractors would give X's bits back.
    if (Expr_node* x = Double_negation_operand(e)) return convert(x);
    Expr_node* x = convert(e->operand);
    if (!x) return Own(e);
    Vsymbol* type = result_type;
    if (e->op == Op_minus) {
        bool array = !Integer_valued(e->operand);
        size_t width = array ? Width(x) : 0;
        if (array) x = lsb_first(x, e);
        Expr_node* z = zeros(e);
        Expr_node* r = arithmetic(Op_minus, z, x, e);
        z->release();
        x->release();
        return array ? array_order(r, width, e) : r;
    }
    if (e->op == Op_not) {
        if (!check(x, type)) result_type = bit_type();
        Expr_node* r = each1(Op_not, x, e);
        x->release();
        return r;
    }
    // Zero stands in for the operation that has no boolean form: the run
    // has said its error and writes nothing, but the operation left in the
    // equation would end it in an abort, and its operand in errors of its
    // own (a value outside the target's range).
    Tree_node::error(e, Bool_E500, BOOL_E500_TEXT, Operator_text(e->op));
    x->release();
    result_type = vector_type();
    return zeros(e);
}

Expr_node* To_bool_info::equality(Expr_node* l, Expr_node* r) {
    if (!l || !r) return nullptr;
    Variable_symbol* named = l->named_variable();
    if (!named && !Cast_to<Char_literal_expr>(l)) return nullptr;
    if (State_object(named)) {
        if (Variable_symbol* literal = named->enum_literal_of(r)) {
            Variable_symbol* bit_signal = visitor->map_enum_literal(named, literal, nullptr, nullptr);
            if (bit_signal) {
                Expr_node* c = object_of(bit_signal, l, 0);
                result_type = bit_type();
                return c;
            }
        }
    }
    for (Expr_node* side : {l, r}) {
        int character = 0;
        Vsymbol* type = nullptr;
        if (Char_literal_expr* c = Cast_to<Char_literal_expr>(side)) {
            character = c->character;
            type = c->symbol ? c->symbol->type : c->type;
        } else if (Variable_symbol* v = side->named_variable()) {
            const char* name = v->name();
            if (v->kind == Kind_enum_literal && name && name[0] == '\'') {
                character = name[1];
                type = v->type;
            }
        }
        if (Std_logic_code(Code_of(type)) &&
            (character == '-' || character == 'X' || character == 'U' || character == 'W')) {
            result_type = symbols ? symbols->boolean_type : nullptr;
            return bit(0, l);
        }
    }
    return nullptr;
}

// ---- enumerations of several encodings ----

// The object's code of each literal of the type; empty where one has none.
std::vector<std::string> To_bool_info::codes_of(Variable_symbol* object, Enumeration_type* type) {
    std::vector<std::string> codes;
    for (int i = 0; i < type->member_count(); ++i) {
        Expr_node* code = visitor->literal_code(object, type->member(i));
        std::string digits = Code_digits(code);
        Release_node(code);
        if (digits.empty()) return {};
        codes.push_back(digits);
    }
    return codes;
}

// The codes that values of the type take here: their positions, the
// codes of the object they are compared with or given to, or none (each
// object its own, each literal the code its type's first record gives it).
std::vector<std::string> To_bool_info::wanted_codes(Enumeration_type* type) {
    if (positions == type) return Position_codes(type);
    if (encoding && Enumeration_of(encoding->type) == type) return codes_of(encoding, type);
    return {};
}

// An object of another encoding than the one wanted: each digit of the
// wanted code is the OR of the object's decodes of the literals whose
// code has a '1' there (leftmost digit first, as a state vector lists
// its elements).  Null where its own vector already holds the codes.
Expr_node* To_bool_info::enumeration_object(Variable_symbol* x, const Tree_node* at) {
    Enumeration_type* type = Enumeration_of(x->type);
    if (!type || x == encoding) return nullptr;
    std::vector<std::string> want = wanted_codes(type);
    if (!Codes_usable(want, false, false) || codes_of(x, type) == want) return nullptr;
    Vec digits;
    for (size_t k = 0; k < want[0].size(); ++k) {
        Expr_node* any = bit(0, at);
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i][k] != '1') continue;
            Variable_symbol* decode = visitor->map_enum_literal(x, type->member(static_cast<int>(i)), nullptr, nullptr);
            if (decode) any = Eval(op2(Op_or, any, object_of(decode, at, 0)));
        }
        digits.add(any, Plain);
    }
    result_type = vector_type();
    return build(digits, at);
}

// A literal of the type as the wanted code; null where none is wanted.
Expr_node* To_bool_info::enumeration_literal(Variable_symbol* x, const Tree_node* at) {
    Enumeration_type* type = Enumeration_of(x->type);
    if (!type) return nullptr;
    std::vector<std::string> want = wanted_codes(type);
    size_t position = want.size();
    for (int i = 0; i < type->member_count(); ++i)
        if (type->member(i) == x) position = static_cast<size_t>(i);
    if (position >= want.size()) return nullptr;
    // The literal that the first record gives it where it is that code.
    Expr_node* code = visitor->state_var_info(x);
    if (!code || Code_digits(code) != want[position]) {
        Release_node(code);
        code = new Literal_expr(Safe_strdup(("\"" + want[position] + "\"").c_str()), at);
    }
    Expr_node* r = convert(code);
    code->release();
    result_type = vector_type();
    return r;
}

// A comparison of values of an enumeration: VHDL orders them by position,
// and each object holds its own encoding's codes.  Both sides take the
// codes of the first object they read where those are distinct and, for
// an order, increase with the position; else their positions.  An
// equality of literals alone keeps their codes.
Expr_node* To_bool_info::enumeration_compare(Binary_expr* e, Enumeration_type* type) {
    std::vector<Variable_symbol*> objects;
    State_objects(e->operand, type, objects);
    State_objects(e->right, type, objects);
    bool ordering = e->op != Op_equal && e->op != Op_not_equal;
    Variable_symbol* saved_encoding = encoding;
    Enumeration_type* saved_positions = positions;
    encoding = nullptr;
    positions = nullptr;
    if (!objects.empty() && Codes_usable(codes_of(objects[0], type), true, ordering))
        encoding = objects[0];
    else if (!objects.empty() || ordering)
        positions = type;
    Expr_node* r = operands(e);
    encoding = saved_encoding;
    positions = saved_positions;
    return r;
}

// Whether the extensions of two converted vectors differ ('0' standing in
// for a vector without one): null where both are the same constant.
Expr_node* To_bool_info::extensions_differ(Expr_node* l, Expr_node* r, const Tree_node* at) {
    Aggregate_expr* la = Cast_to<Aggregate_expr>(l);
    Aggregate_expr* ra = Cast_to<Aggregate_expr>(r);
    if (!la && !ra) return nullptr;
    Vec lv, rv;
    if (la) Split(la, lv);
    if (ra) Split(ra, rv);
    Expr_node* zero = bit(0, at);
    Expr_node* le = lv.extension() ? lv.extension() : zero;
    Expr_node* re = rv.extension() ? rv.extension() : zero;
    int lb = Bit_of(le), rb = Bit_of(re);
    Expr_node* differ = nullptr;
    if (lb < 0 || lb != rb) differ = xor_rule(le, re, at);
    zero->release();
    return differ;
}

Expr_node* To_bool_info::binary(Binary_expr* e) {
    int op = e->op;
    if (Expr_node* x = Double_negation_operand(e)) return convert(x);
    if (op == Op_multiply || op == Op_divide || op == Op_mod || op == Op_rem) return shift(e);
    if (op == Op_concat || Is_shift(op)) return vector_form(e);
    if (op == Op_equal || op == Op_not_equal) {
        if (Expr_node* fields = record_equality(e)) return op == Op_equal ? fields : Eval(op1(Op_not, fields));
        if (Expr_node* elements = array_equality(e)) return op == Op_equal ? elements : Eval(op1(Op_not, elements));
        if (Expr_node* special = equality(e->operand, e->right)) {
            if (op == Op_equal) return special;
            Expr_node* n = op1(Op_not, special);
            return n;
        }
    }
    if (Is_relational(op)) {
        Enumeration_type* type = Enumeration_operand(e->operand);
        if (!type) type = Enumeration_operand(e->right);
        if (type) return enumeration_compare(e, type);
    }
    return operands(e);
}

// The binary rules past the special cases: both operands converted.
Expr_node* To_bool_info::operands(Binary_expr* e) {
    int op = e->op;
    Expr_node* l = convert(e->operand);
    Vsymbol* lt = result_type;
    Expr_node* r = convert(e->right);
    Vsymbol* rt = result_type;
    if (!l || !r) {
        Release_node(l);
        Release_node(r);
        return Own(e);
    }
    result_type = lt;
    // Arithmetic and ordering take an array operand's leftmost element as
    // the most significant: such operands are turned least significant
    // first, and an arithmetic result back.  Equality too, so that an array
    // and an integer compare by value; two arrays of different lengths
    // compare as arrays (same_length_order).
    bool li = Integer_valued(e->operand), ri = Integer_valued(e->right);
    if (Is_relational(op) && !li && !ri) {
        Aggregate_expr* la = Cast_to<Aggregate_expr>(l);
        Aggregate_expr* ra = Cast_to<Aggregate_expr>(r);
        if (la && ra && !Extended(la) && !Extended(ra) && Width(la) != Width(ra)) {
            Tree_node::warning(la, Eval_W163, EVAL_W163_TEXT, static_cast<int>(Width(la)), static_cast<int>(Width(ra)),
                               Operator_text(op));
            if (op == Op_equal || op == Op_not_equal) {
                l->release();
                r->release();
                result_type = bit_type();
                return bit(op == Op_not_equal, e);
            }
            op = same_length_order(op, l, r, e);
        }
    }
    bool numeric = op == Op_plus || op == Op_minus || Is_relational(op);
    size_t width = 0;
    if (numeric && !li) {
        width = Width(l);
        l = lsb_first(l, e);
    }
    if (numeric && !ri) {
        width = std::max(width, Width(r));
        r = lsb_first(r, e);
    }
    Expr_node* result = nullptr;
    switch (op) {
        case Op_plus:
        case Op_minus: {
            long long p = 0, q = 0;
            if (li && ri && Constant_integer(l, p) && Constant_integer(r, q)) Check_integer_fold(op, p, q, e);
            result = arithmetic(op, l, r, e);
            if (!li || !ri) result = array_order(result, width, e);
            break;
        }
        case Op_equal:
        case Op_not_equal: {
            Expr_node* special = equality(l, r);
            if (special) {
                result = op == Op_equal ? special : op1(Op_not, special);
                break;
            }
            Expr_node* x = xor_rule(l, r, e);
            Expr_node* any = fold(Op_or, x);
            x->release();
            // Two numbers differ too where only their extensions do: the
            // fold stops at the "others" element, so a value that can be
            // negative would equal a non-negative one of the same low bits
            // (-1 and 7 of three bits).
            if (li || ri)
                if (Expr_node* signs = extensions_differ(l, r, e)) any = any ? Eval(op2(Op_or, any, signs)) : signs;
            if (!any) any = bit(0, e);
            result = op == Op_equal ? Eval(op1(Op_not, any)) : any;
            result_type = bit_type();
            break;
        }
        case Op_nand:
        case Op_nor: {
            check(l, lt);
            check(r, rt);
            Expr_node* inner = each2(op == Op_nand ? Op_and : Op_or, l, r, e);
            result = each1(Op_not, inner, e);
            inner->release();
            result_type = bit_type();
            break;
        }
        case Op_and:
        case Op_or: {
            int a = check(l, lt);
            int b = check(r, rt);
            if (!a || !b) result_type = bit_type();
            result = each2(op, l, r, e);
            break;
        }
        case Op_xor:
        case Op_xnor: {
            check(l, lt);
            check(r, rt);
            result = xor_rule(l, r, e);
            if (op == Op_xnor) {
                Expr_node* x = result;
                result = each1(Op_not, x, e);
                x->release();
            }
            result_type = bit_type();
            break;
        }
        default:
            check(l, lt);
            check(r, rt);
            result_type = bit_type();
            result = relational(op, l, r, e);
            break;
    }
    l->release();
    r->release();
    return result;
}

Expr_node* To_bool_info::relational(int op, Expr_node* l, Expr_node* r, const Tree_node* at) {
    Aggregate_expr* la = Cast_to<Aggregate_expr>(l);
    Aggregate_expr* ra = Cast_to<Aggregate_expr>(r);
    bool ordering = op == Op_less || op == Op_greater || op == Op_less_equal || op == Op_greater_equal;
    if (la && ra && ordering) {
        Expr_node* c = compare(op, la, ra, at);
        Expr_node* r2 = convert(c);
        c->release();
        result_type = bit_type();
        return r2;
    }
    if (la || ra) Tree_node::error(at, Bool_E510, BOOL_E510_TEXT, Operator_text(op));
    switch (op) {
        case Op_less:
            return Eval(op2(Op_and, op1(Op_not, Own(l)), Own(r)));
        case Op_greater:
            return Eval(op2(Op_and, Own(l), op1(Op_not, Own(r))));
        case Op_less_equal:
            return Eval(op2(Op_or, op1(Op_not, Own(l)), Own(r)));
        case Op_greater_equal:
            return Eval(op2(Op_or, Own(l), op1(Op_not, Own(r))));
        default: {
            // Zero stands in, as for a unary operator without a boolean
            // form: a bit, or a vector where a vector was met.
            Tree_node::error(at, Bool_E500, BOOL_E500_TEXT, Operator_text(op));
            if (!la && !ra) return bit(0, at);
            result_type = vector_type();
            return zeros(at);
        }
    }
}

// A < B over the bit positions from the least significant: the less-than
// and equality of the higher positions come first.  Terms over two varying
// bits are wrapped in the node operator so that the chain stays linear.
Expr_node* To_bool_info::compare(int op, Aggregate_expr* a, Aggregate_expr* b, const Tree_node* at) {
    if (op == Op_greater || op == Op_greater_equal) std::swap(a, b);
    Parallel_walk w(a, b, bit(0, at));
    // Past both sides: a negative A against a non-negative B is less.
    Expr_node* lt = Eval(op2(Op_greater, Own(w.le), Own(w.re)));
    Expr_node* eq = Eval(op2(Op_equal, Own(w.le), Own(w.re)));
    for (size_t k = w.n; k-- > 0;) {
        Expr_node* x = w.x(k);
        Expr_node* y = w.y(k);
        Expr_node* less = Eval(op2(Op_less, Own(x), Own(y)));
        Expr_node* same = Eval(op2(Op_equal, Own(x), Own(y)));
        Expr_node* nlt = Eval(op2(Op_or, lt, Eval(op2(Op_and, Own(eq), less))));
        Expr_node* neq = Eval(op2(Op_and, eq, same));
        if (!Is_constant(x) && !Is_constant(y)) {
            nlt = op1(Op_signal_marker, nlt);
            neq = op1(Op_signal_marker, neq);
        }
        lt = nlt;
        eq = neq;
    }
    if (op == Op_less_equal || op == Op_greater_equal) return Eval(op2(Op_or, lt, eq));
    eq->release();
    return lt;
}

Expr_node* To_bool_info::arithmetic(int op, Expr_node* l, Expr_node* r, const Tree_node* at) {
    Aggregate_expr* la = Cast_to<Aggregate_expr>(l);
    Aggregate_expr* ra = Cast_to<Aggregate_expr>(r);
    if (!la || !ra) {
        Tree_node::error(at, Bool_E522, BOOL_E522_TEXT);
        return Own(l);
    }
    bool add = op == Op_plus;
    Parallel_walk w(la, ra, bit(0, at));
    size_t n = w.n;
    char name[32];
    std::snprintf(name, sizeof name, add ? "IC%d" : "IB%d", add ? bool_state.carries++ : bool_state.borrows++);
    Array_variable* vector = symbols->declare_bit_vector(name, static_cast<int>(n), Kind_signal, 0, symbols->current);
    Declared_here(symbols, vector);
    // Operands whose extension may be '1' (signed) take two more positions
    // over their extension bits: the second gives the sign of the result.
    bool extended = Bit_of(w.le) != 0 || Bit_of(w.re) != 0;
    size_t steps = extended ? n + 2 : n;
    Vec out;
    // Operand bits too large to be XORed whole, each made a node once (an
    // extension stands at every position past its side's bits).
    std::unordered_map<Expr_node*, Expr_node*> nodes;
    auto bounded = [&](Expr_node* v) {
        if (Is_constant(v) || Names_object(v)) return v;
        auto found = nodes.find(v);
        if (found != nodes.end()) return found->second;
        Expr_node* r = Size_of(v).larger() > Adder_operand_limit ? node_signal(Own(v), at, nullptr) : v;
        nodes.emplace(v, r);
        return r;
    };
    Expr_node* c = bit(0, at);  // carry or borrow
    for (size_t k = 0; k < steps; ++k) {
        Expr_node* x = bounded(w.x(k));
        Expr_node* y = bounded(w.y(k));
        Expr_node* s = Eval(op2(Op_xor, op2(Op_xor, Own(x), Own(y)), Own(c)));
        Expr_node* next;
        if (add)
            next = op2(Op_or, op2(Op_and, Own(c), op2(Op_or, Own(x), Own(y))), op2(Op_and, Own(x), Own(y)));
        else
            next = op2(Op_or, op2(Op_and, Own(c), op2(Op_or, op1(Op_not, Own(x)), Own(y))),
                       op2(Op_and, op1(Op_not, Own(x)), Own(y)));
        next = Eval(next);
        // Beside a constant bit the carry is kept as logic only while it
        // stays small: a chain of them ANDs every operand bit below.
        bool signal = !Is_constant(x) && !Is_constant(y);
        if (k < n && vector && !Is_constant(next) && !Names_object(next) &&
            (signal || Size_of(next).larger() > Carry_limit)) {
            Variable_symbol* element = vector->element(static_cast<int>(k));
            if (element) {
                Simple_assignment_statement* a = submit(element, next, at);
                visitor->submit_assignment(a, element);
                a->release();
                next = new Var_expr(element, at, 0);
                next->type = element->type;
            }
        }
        c->release();
        c = next;
        // The first of the two further positions exists only where the
        // target is wider than the operands, as the carry out of unsigned
        // operands does: a sum into a target as wide as its operands is
        // taken modulo the target, signed or not.
        if (extended && k == n + 1) {
            out.add(s, Others);
        } else {
            out.add(s, (extended && k == n) || (k < n && optional_at(w, k)) ? Optional : Plain);
        }
    }
    if (!extended) {
        if (add) {
            out.add(c, Optional);
            out.add(bit(0, at), Others);
        } else {
            out.add(c, Others);
        }
    } else {
        c->release();
    }
    for (auto& made_node : nodes)
        if (made_node.second != made_node.first) made_node.second->release();
    Aggregate_expr* made = build(out, at);
    Expr_node* result = aggregate(made);
    made->release();
    result_type = vector_type();
    return result;
}

// Whether any of the n lowest bits of a vector is 1 (the extension stands
// for the bits past its positions), folded.
Expr_node* To_bool_info::low_bits_set(const Vec& v, size_t n, const Tree_node* at) {
    std::vector<const Elem*> p = v.positions();
    Expr_node* any = bit(0, at);
    for (size_t k = 0; k < n && k < p.size(); ++k) any = Eval(op2(Op_or, any, Own(p[k]->value)));
    if (p.size() < n && v.extension()) any = Eval(op2(Op_or, any, Own(v.extension())));
    return any;
}

Expr_node* To_bool_info::shift(Binary_expr* e) {
    int op = e->op;
    int amount = 0;
    Expr_node* vector_operand = nullptr;
    Expr_node* rv = e->right ? Eval(e->right->clone()) : nullptr;
    if (rv && rv->int_value(&amount)) {
        vector_operand = e->operand;
    } else if (op == Op_multiply && e->operand) {
        Expr_node* lv = Eval(e->operand->clone());
        if (lv->int_value(&amount)) vector_operand = e->right;
        lv->release();
    }
    Release_node(rv);
    Expr_node* v = vector_operand ? convert(vector_operand) : nullptr;
    Aggregate_expr* a = Cast_to<Aggregate_expr>(v);
    int n = -1;
    for (int i = 0; i <= 30; ++i)
        if (amount == (1 << i)) n = i;
    if (!a || n < 0) {
        Tree_node::error(e, Bool_E514, BOOL_E514_TEXT);
        // The result is L as converted, not as written: a sum or an
        // operator left in it has no sum of products, and the run that has
        // said its error would end in an abort on it.
        Expr_node* l = vector_operand == e->operand && v ? v : (Release_node(v), convert(e->operand));
        result_type = nullptr;
        return l ? l : Own(e->operand);
    }
    bool array = !Integer_valued(vector_operand);
    long long constant = 0;
    if (op == Op_multiply && !array && Constant_integer(a, constant)) {
        if (vector_operand == e->operand)
            Check_integer_fold(op, constant, amount, e);
        else
            Check_integer_fold(op, amount, constant, e);
    }
    size_t width = Width(a);
    if (array) {
        v = lsb_first(v, e);
        a = Cast_to<Aggregate_expr>(v);
    }
    Vec in, out;
    Split(a, in);
    v->release();
    // A vector whose extension may be '1' is signed. VHDL's quotient of a
    // negative dividend truncates toward zero and its remainder keeps the
    // dividend's sign: both need to know whether a low bit that the divisor
    // cuts off is set.
    Expr_node* sign = in.extension();
    bool rounds = (op == Op_divide || op == Op_rem) && sign && Bit_of(sign) != 0 && n > 0;
    Expr_node* cut_off = rounds ? low_bits_set(in, static_cast<size_t>(n), e) : nullptr;
    Expr_node* negative_cut = cut_off ? Eval(op2(Op_and, Own(sign), cut_off)) : nullptr;
    if (op == Op_multiply) {
        for (int i = 0; i < n; ++i) out.add(bit(0, e), Plain);
        for (Elem& el : in.elems) {
            out.add(el.value, el.kind);
            el.value = nullptr;
        }
    } else if (op == Op_divide) {
        Expr_node* others = nullptr;
        size_t k = 0;
        for (; k < in.elems.size() && k < static_cast<size_t>(n); ++k)
            if (in.elems[k].kind == Others) others = in.elems[k].value;
        for (; k < in.elems.size(); ++k) {
            out.add(in.elems[k].value, in.elems[k].kind);
            in.elems[k].value = nullptr;
        }
        if (out.elems.empty() && others) out.add(Own(others), Others);
        // Dropping the low bits alone rounds a negative quotient toward
        // minus infinity (-7 / 2 would be -4): a negative dividend with a
        // low bit set takes one more, so that it truncates toward zero.
        if (negative_cut && Bit_of(negative_cut) != 0) {
            Aggregate_expr* dropped = build(out, e);
            Vec one;
            one.add(Own(negative_cut), Plain);
            one.add(bit(0, e), Others);
            Aggregate_expr* increment = build(one, e);
            Expr_node* quotient = arithmetic(Op_plus, dropped, increment, e);
            dropped->release();
            increment->release();
            negative_cut->release();
            return array ? array_order(quotient, width, e) : quotient;
        }
    } else {
        Expr_node* others = nullptr;
        int taken = 0;
        for (Elem& el : in.elems) {
            if (taken == n) break;
            if (el.kind == Others) {
                others = el.value;
                break;
            }
            out.add(Own(el.value), Plain);
            ++taken;
        }
        // A dividend of fewer bits than the divisor's power is its own
        // remainder, and where it cannot be negative its own modulus: its
        // bits and its extension, as narrow as it is, so that a target as
        // narrow as the dividend takes it (a mod 16 of 0 to 7 is a).
        if (others && taken < n && (op == Op_rem || Bit_of(others) == 0)) {
            out.add(Own(others), Others);
        } else {
            for (; others && taken < n; ++taken) out.add(Own(others), Plain);
            // MOD by a positive divisor is never negative; REM keeps the sign
            // of the dividend (-7 rem 4 is -3, not 1): a negative dividend
            // with a low bit set has its remainder's higher bits all 1.
            Expr_node* high = op == Op_rem && negative_cut ? Own(negative_cut) : bit(0, e);
            out.add(high, Others);
        }
    }
    Release_node(negative_cut);
    result_type = vector_type();
    // An array times a natural is twice as wide; a quotient or remainder as wide.
    Expr_node* made = build(out, e);
    return array ? array_order(made, op == Op_multiply ? 2 * width : width, e) : made;
}

// Concatenation, shifts and rotates of arrays: the design model's vector
// forms over the converted operands, whose aggregates list the leftmost
// element first as the design model's do.  They are taken here, operator by
// operator, rather than by evaluating each value whole before the
// translation: evaluation spreads every other operation on an array over
// its elements, which would make `q + 1` of a bit_vector a sum per element.
// The amount of a shift is the static value of its right operand as written.
Expr_node* To_bool_info::vector_form(Binary_expr* e) {
    int op = e->op;
    Expr_node* l = convert(e->operand);
    Expr_node* r = op == Op_concat ? convert(e->right) : e->right ? Eval(e->right->clone()) : nullptr;
    if (!l || !r) {
        Release_node(l);
        Release_node(r);
        return Own(e);
    }
    Binary_expr* node = new Binary_expr(op, l, r);
    node->set_position(e);
    node->type = vector_type();
    Expr_node* v = op == Op_concat ? Concatenation(node) : Vector_binary(node, nullptr, 0);
    if (v == node) {
        // A shift of no array: nothing to rearrange.  Zero stands in for it,
        // as for an operator without a boolean form.
        Tree_node::error(e, Bool_E500, BOOL_E500_TEXT, Operator_text(op));
        result_type = bit_type();
        node->release();
        return bit(0, e);
    }
    node->release();
    result_type = vector_type();
    return v;
}

// Arrays of different lengths compare as VHDL compares arrays, as the
// design model's vector forms have it, not as numbers: '=' is false and
// "/=" true (after a warning), and the order runs from the left, an array
// that begins the longer one being less.  That order is the order of
// numbers once the shorter array is filled with '0' at its right end to the
// longer one's length, taken as less or equal where the shorter one is on
// the left of '<' and as less where it is on the right (the filled array
// equals the other only where it began it): the translation's own
// comparison then serves, at the cost of a compare of equal lengths.
// Returns the operator to compare the filled operands with.
int To_bool_info::same_length_order(int op, Expr_node*& l, Expr_node*& r, const Tree_node* at) {
    bool left_shorter = Width(l) < Width(r);
    Expr_node*& shorter = left_shorter ? l : r;
    size_t fill = left_shorter ? Width(r) - Width(l) : Width(l) - Width(r);
    Vec v;
    Split(Cast_to<Aggregate_expr>(shorter), v);
    for (size_t k = 0; k < fill; ++k) v.add(bit(0, at), Plain);
    shorter->release();
    shorter = build(v, at);
    bool less = op == Op_less || op == Op_less_equal;
    if (left_shorter) return less ? Op_less_equal : Op_greater;
    return less ? Op_less : Op_greater_equal;
}

// ---- Bool_expr ----

Bool_expr::Bool_expr(To_pld* visitor, Expr_node* expression, int reduce)
    : Bool_expr(visitor, expression, reduce, nullptr) {}

Bool_expr::Bool_expr(To_pld* visitor, Expr_node* expression, int reduce, Variable_symbol* target)
    : Expr_node(expression) {
    if (!expression) return;
    To_bool_info info;
    info.visitor = visitor;
    if ((State_object(target) && Enumeration_of(target->type)) || Coded_composite(target)) info.encoding = target;
    info.symbols = visitor ? visitor->symbols : nullptr;
    Expr_node* r = info.convert(expression);
    info.release_settled();
    if (r && r != expression &&
        (r->line != expression->line || r->column != expression->column || r->file_number != expression->file_number)) {
        if (r->use_count > 1) {
            Expr_node* copy = r->clone();
            r->release();
            r = copy;
        }
        r->set_position(expression);
    }
    if (!reduce && Cast_to<Aggregate_expr>(r)) {
        Expr_node* any = info.fold(Op_or, r);
        r->release();
        r = any ? any : info.bit(0, expression);
    }
    result = r;
    type = r ? r->type : nullptr;
}

Bool_expr::~Bool_expr() {
    if (!Poly_read::is_pending(result)) Release_node(result);
}

void Bool_expr::write_poly(Poly_write* w) const { Expr_node::write_ptr(w, result); }

void Bool_expr::read_poly(Poly_read* r) { Read_held_node(r, this, result); }

std::ostream& Bool_expr::print_vhdl(std::ostream& os, int bare) const {
    if (result && !Poly_read::is_pending(result)) return result->print_vhdl(os, bare);
    return os;
}

void Register_bool_expr_class() {
    static bool done = false;
    if (done) return;
    done = true;
    Enroll_class<Bool_expr>("Bool_expr");
    Enroll_parent<Bool_expr, Expr_node>();
}
