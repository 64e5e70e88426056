// Type checking of expressions on demand: typecheck computes and stores a
// node's type, reporting misuse of objects and operators when a symbol
// table is given; is_compatible answers whether a node can take a type.
// Without a table no compatibility checks are made and nothing is reported
// (evaluation asks that way).
#include "design/typecheck.h"
#include "design/symbol_names.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/call_exprs.h"
#include "design/evaluation.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"
#include "foundation/frame/text_utils.h"

// The error calls pass the text macro a second time as the format, where the printf attribute
// applies, so a text and the arguments of its calls must change together.
Text_msg Type_E600("E600", TYPE_E600_TEXT);
Text_msg Type_E601("E601", TYPE_E601_TEXT);
Text_msg Type_E602("E602", TYPE_E602_TEXT);
Text_msg Type_E603("E603", TYPE_E603_TEXT);
Text_msg Type_E608("E608", TYPE_E608_TEXT);
Text_msg Type_E609("E609", TYPE_E609_TEXT);
Text_msg Type_E615("E615", TYPE_E615_TEXT);
Text_msg Type_E617("E617", TYPE_E617_TEXT);
Text_msg Type_E618("E618", TYPE_E618_TEXT);
Text_msg Type_E619("E619", TYPE_E619_TEXT);
Text_msg Type_E623("E623", TYPE_E623_TEXT);
Text_msg Type_E624("E624", TYPE_E624_TEXT);

// A type's own code wins over that of its base type, so a subtype without a code answers as its
// base. The result 0 covers both a null type and one for which no code is found.
int Code_of(Vsymbol* t) {
    if (!t) return 0;
    if (t->code) return t->code;
    Vsymbol* b = t->base_type();
    return b ? b->code : 0;
}

// Boolean is included so that the logical operators accept it; a caller that wants bit values
// proper has to exclude it, as Literal_expr::typecheck does.
bool Bit_like(int code) {
    return code == Code_bit || code == Code_x01z || code == Code_std_ulogic || code == Code_std_logic ||
           code == Code_boolean;
}

namespace {

// Passes null through, so callers can chain it onto a typecheck result without testing first.
Vsymbol* Base(Vsymbol* t) { return t ? t->base_type() : nullptr; }

// std_ulogic and std_logic count as one.
int Logic_code(int code) { return code == Code_std_logic ? Code_std_ulogic : code; }

// Null for a null type and for one that is no array, which lets callers use it as the array test
// too.
Vsymbol* Element_type(Vsymbol* t) {
    Vsymbol* element = nullptr;
    return t && t->as_array_type(&element) ? element : nullptr;
}

bool Is_enumeration(Vsymbol* t) { return Cast_to<Enumeration_type>(t) != nullptr; }

// The enumeration type holds the literal symbol.
bool Holds_literal(Vsymbol* enumeration, Vsymbol* literal) {
    // The lookup goes by spelling, but the symbol found must be the very one given: a literal of
    // the same name from another enumeration does not count.
    Enumeration_type* e = Cast_to<Enumeration_type>(enumeration);
    if (!e || !literal || !literal->name()) return false;
    return e->find_member(literal->name(), nullptr) == literal;
}

// Without a table the range has no index type and is returned as created; with one, callers get
// what intern returns, not necessarily the object made here.
Vsymbol* Interned_range(Symbol_table* table, int left, int direction, int right) {
    Vsymbol* r = new Range_type(left, direction, right, table ? table->integer_type : nullptr);
    return table ? table->intern(r) : r;
}

// Falls back to the unconstrained base when constrain yields nothing, so the result is null only
// for a null base.
Vsymbol* Constrained(Symbol_table* table, Vsymbol* base, int left, int direction, int right) {
    if (!base) return nullptr;
    Vsymbol* range = Interned_range(table, left, direction, right);
    Vsymbol* result = base->constrain(table, range);
    return result ? result : base;
}

// The direction of an array operand's first index range (1 TO, -1 DOWNTO).
int Array_direction(Vsymbol* t) {
    // Bounds such as 7 and 0 settle the direction as -1. Equal, ascending or unavailable bounds
    // leave it to the type's own direction, where anything but -1 counts as TO.
    Array_type* a = t ? t->as_array_type() : nullptr;
    if (!a) return 1;
    int left = 0, right = 0;
    if (a->index_range(left, right) && left > right) return -1;
    return t->direction(1) == -1 ? -1 : 1;
}

// The length of an array operand: its range's length when the directions
// agree, else 0; 1 for an element.
int Operand_length(Vsymbol* t) {
    Array_type* a = t ? t->as_array_type() : nullptr;
    if (!a) return 1;
    int left = 0, right = 0;
    if (t->range(left, right, 1) != 1) return 0;
    int d = left > right ? -1 : left < right ? 1 : Array_direction(t);
    if (left != right && d != Array_direction(t)) return 0;
    // Widened before subtracting, because the difference of two int bounds may not fit an int.
    // Bounds 7 and 0 give 7 + 1 = 8.
    return static_cast<int>(std::llabs(static_cast<long long>(right) - left) + 1);
}

Vsymbol* Concatenation_type(Symbol_table* table, Vsymbol* l, Vsymbol* r, Vsymbol* expected, Expr_node* ln,
                            Expr_node* rn) {
    // Finds the array type first, then gives it a range as long as both operands together. A null
    // result means the operands do not fit; nothing is reported here on that account, since
    // Binary_expr::typecheck turns null into its E601 message.
    Array_type* la = l ? l->as_array_type() : nullptr;
    Array_type* ra = r ? r->as_array_type() : nullptr;
    Vsymbol* base = nullptr;
    int direction = 1;
    if (!la && !ra) {
        // Two single elements do not name an array type themselves, so it comes from the context,
        // or failing that from the left element: bit gives the bit vector type, character the
        // string type, and anything else fails.
        Vsymbol* e = expected;
        if (!e) {
            int code = Code_of(l);
            e = code == Code_bit         ? (table ? table->bit_vector_type : nullptr)
                : code == Code_character ? (table ? table->string_type : nullptr)
                                         : nullptr;
        }
        Vsymbol* element = Element_type(e);
        if (!e || !element) return nullptr;
        if (table &&
            (!Types_compatible(table, element, l, nullptr, ln) || !Types_compatible(table, element, r, nullptr, rn)))
            return nullptr;
        base = Base(e);
        direction = Array_direction(e);
    } else {
        // At least one side is an array here, and array is the left one when both are. It supplies
        // the base type and the direction of the result.
        Vsymbol* array = la ? l : r;
        Vsymbol* other = la ? r : l;
        Array_type* aa = la ? la : ra;
        Array_type* oa = la ? ra : nullptr;
        base = aa->base_array ? aa->base_array : aa;
        direction = Array_direction(array);
        if (oa || (other && other->as_array_type())) {
            // The nodes are swapped along with the types: when the right operand is the array, it
            // goes first with rn and the left operand follows with ln.
            if (table && !Types_compatible(table, array, other, la ? ln : rn, la ? rn : ln)) return nullptr;
            Array_type* other_array = other->as_array_type();
            // An array with own_length set leaves the result without a new range; the test on aa
            // below does the same for the first array.
            if (other_array && other_array->own_length) return base;
        } else if (table && !Types_compatible(table, Element_type(array), other, nullptr, la ? rn : ln)) {
            return nullptr;
        }
        // A string-coded result gives way to the array type the context expects, so that character
        // operands can form another array type.
        if (expected && expected->as_array_type() && Code_of(base) == Code_string) base = expected;
        if (aa->own_length) return base;
    }
    int n = Operand_length(l), m = Operand_length(r);
    // Lengths 8 and 1 give last = 8, hence 8 DOWNTO 0 or 0 TO 8 depending on the direction.
    int last = n + m - 1;
    return direction == -1 ? Constrained(table, base, last, Direction_downto, 0)
                           : Constrained(table, base, 0, Direction_to, last);
}

// Asks the base type, so a subtype with a code of its own still counts as an integer when its base
// does.
bool Integer_coded(Vsymbol* t) { return t && Code_of(Base(t)) == Code_integer; }

}  // namespace

// The result is -1 for a null type or when the first dimension has no bounds to offer, so two
// unknown lengths compare as equal. Unlike Operand_length, this does not count a non-array as one
// element.
int Array_length(Vsymbol* type) {
    int left = 0, right = 0;
    if (!type || type->range(left, right, 1) != 1) return -1;
    return static_cast<int>(std::llabs(static_cast<long long>(right) - left) + 1);
}

// Equal base types settle the matter; otherwise each node is asked whether it can take the other
// side's base type, which is how literals and aggregates adapt. Passing a null node rules that out
// for its side. Asking can have effects: a character literal may bind its symbol, and a string
// literal or aggregate may report errors.
int Types_compatible(Symbol_table* table, Vsymbol* a, Vsymbol* b, Expr_node* node_a, Expr_node* node_b) {
    if (!a || !b) return 0;
    Vsymbol *ba = Base(a), *bb = Base(b);
    if (ba && bb && ba->same_type(bb)) return 1;
    if (node_a && node_a->is_compatible(table, bb)) return 1;
    if (node_b && node_b->is_compatible(table, ba)) return 1;
    return 0;
}

void Check_element(Symbol_table* table, Vsymbol* element_type, Expr_node* node) {
    if (!node) return;
    // The value is checked as being read (-1), with the element type as its context. A value whose
    // type stays unknown is passed over silently, as there is nothing to compare.
    Vsymbol* t = node->typecheck(table, -1, element_type);
    if (!t || !element_type) return;
    if (Types_compatible(table, element_type, t, nullptr, node) || element_type->accepts_type(t)) return;
    Tree_node::error(node, Type_E619, TYPE_E619_TEXT, Symbol_name(t), Symbol_name(element_type));
}

// A first type that is no array counts as matching, and then neither length is stored, so callers
// should not rely on the outputs in that case.
int Same_length(Vsymbol* a, Vsymbol* b, int* length_a, int* length_b) {
    if (!a || !a->as_array_type()) return 1;
    int la = Array_length(a), lb = Array_length(b);
    if (length_a) *length_a = la;
    if (length_b) *length_b = lb;
    return la == lb;
}

// ---- is_compatible ----

int Sym_expr::is_compatible(Symbol_table* table, Vsymbol* given) {
    // The general test comes first here and in the overrides below; what follows it widens the
    // answer for one kind of expression.
    if (Expr_node::is_compatible(table, given)) return 1;
    if (!symbol || !given) return 0;
    if (symbol->kind == Kind_enum_literal && Holds_literal(given, symbol)) return 1;
    // The null literal has a type code of its own and fits any access type.
    return symbol->code == Code_null_type && Cast_to<Access_type>(given) ? 1 : 0;
}

int Var_expr::is_compatible(Symbol_table* table, Vsymbol* given) {
    if (Expr_node::is_compatible(table, given)) return 1;
    if (!type || !given) return 0;
    // Compares the base of the node's type with the given type as it stands, so callers should
    // pass a base type, as Types_compatible does.
    if (Base(type) && Base(type)->same_type(given)) return 1;
    return symbol && symbol->kind == Kind_enum_literal && Holds_literal(given, symbol) ? 1 : 0;
}

int Char_literal_expr::is_compatible(Symbol_table* table, Vsymbol* given) {
    if (Expr_node::is_compatible(table, given)) return 1;
    Enumeration_type* e = Cast_to<Enumeration_type>(given);
    if (!e) return 0;
    // Enumerations hold character literals under their quoted spelling, so the character 0 is
    // looked up as '0' with both apostrophes.
    char name[4] = {'\'', static_cast<char>(character), '\'', 0};
    Sym_entry* literal = e->find_member(name, nullptr);
    Vsymbol* s = Cast_to<Vsymbol>(literal);
    if (!s) return 0;
    // A match also binds the node to the literal found, so a later match in another enumeration
    // rebinds it.
    symbol = s;
    return 1;
}

int Literal_expr::is_compatible(Symbol_table* table, Vsymbol* given) {
    if (Expr_node::is_compatible(table, given)) return 1;
    // Text that does not start with a double quote is a number and cannot become an array.
    if (!text || text[0] != '"' || !given) return 0;
    Vsymbol* element = Element_type(given);
    while (element && element->kind == Kind_subtype && element->type) element = element->type;
    if (!element || !Is_enumeration(element)) return 0;
    // Character elements take any text, so the lookup of single characters is skipped.
    if (Code_of(element) == Code_character) return 1;
    // Each character up to the closing quote must be a literal of the element type. For "01Z" the
    // names '0', '1' and 'Z' are looked up in turn; the first one missing is reported here and
    // ends the search.
    for (const char* p = text + 1; *p && *p != '"'; ++p) {
        char name[4] = {'\'', *p, '\'', 0};
        if (!Cast_to<Enumeration_type>(element)->find_member(name, nullptr)) {
            Tree_node::error(this, Type_E603, TYPE_E603_TEXT, *p);
            return 0;
        }
    }
    return 1;
}

int Binary_expr::is_compatible(Symbol_table* table, Vsymbol* given) {
    if (Expr_node::is_compatible(table, given)) return 1;
    // A concatenation takes the given type when both halves do. Both are asked about the whole
    // type, not its element type.
    return op == Op_concat && operand && right && operand->is_compatible(table, given) &&
                   right->is_compatible(table, given)
               ? 1
               : 0;
}

int Aggregate_expr::is_compatible(Symbol_table* table, Vsymbol* given) {
    if (Expr_node::is_compatible(table, given)) return 1;
    if (!given) return 0;
    Vsymbol* element = nullptr;
    if (given->as_array_type(&element)) {
        // The answer is 1 even if some value does not fit: Check_element has reported that value
        // already, and a 0 would make the caller complain about the aggregate as well.
        Aggregate_iterator it(this);
        while (Expr_node* v = it.next()) Check_element(table, element, v);
        return 1;
    }
    Record_type* record = Cast_to<Record_type>(Base(given));
    if (!record) return 0;
    // Positional values take the fields in order; a named value its field.
    int position = 0;
    // The iterator sets association for a named value and leaves it null for a positional one,
    // which selects the branch below.
    Aggregate_iterator it(this);
    Binary_expr* association = nullptr;
    while (Expr_node* v = it.next(&association)) {
        Vsymbol* field = nullptr;
        if (association) {
            Sym_expr* choice = Cast_to<Sym_expr>(association->operand);
            const char* name = choice && choice->symbol ? choice->symbol->name() : nullptr;
            // A choice that is not a plain symbol names no field, so its value goes unchecked.
            if (!name) continue;
            field = Cast_to<Vsymbol>(record->find_member(name, nullptr));
        } else {
            // Restarts at the first field for each value: at position 2 the loop makes three calls
            // and stops on the third field. Named values do not advance position, and a value
            // beyond the last field finds null and is skipped below.
            Member_iterator members(record, 1);
            for (int i = 0; i <= position; ++i) field = members.next();
            ++position;
        }
        if (field) Check_element(table, field->type, v);
    }
    return 1;
}

// ---- typecheck ----

Vsymbol* Sym_expr::typecheck(Symbol_table*, int, Vsymbol*) { return symbol; }

Vsymbol* Range_expr::typecheck(Symbol_table* table, int, Vsymbol* expected) {
    if (type) return type;
    Range_type* range = Cast_to<Range_type>(symbol);
    // A symbol that is no range, such as a type name used as a range, is itself the answer.
    if (!range) return symbol;
    // The context's base type is recorded before the bounds are examined, since both are compared
    // with it through parent.
    if (expected) range->type = Base(expected);
    Vsymbol* parent = range->type;
    Expr_node *left = nullptr, *right = nullptr;
    range->bound_exprs(left, right);
    for (Expr_node* bound : {left, right}) {
        if (!bound) continue;
        Vsymbol* t = bound->typecheck(table, 0, expected);
        // On a mismatch type stays null, so a later call checks and reports the range again.
        if (table && t && parent && !Types_compatible(table, t, parent, bound, nullptr)) {
            Tree_node::error(this, Type_E617, TYPE_E617_TEXT);
            return nullptr;
        }
    }
    type = parent;
    return type;
}

Vsymbol* Var_expr::typecheck(Symbol_table*, int access, Vsymbol* expected) {
    Variable_symbol* v = variable();
    // The access checks come before the stored type is returned, so a variable typed earlier is
    // still checked on each new use. An access of -1 is a read, which mode OUT forbids; 1 is a
    // write, which constants and mode IN forbid; 0 asks for neither check.
    if (v) {
        int mode = v->mode_token();
        const char* name = Symbol_name(v);
        if (mode == Mode_linkage && access != 0) Tree_node::error(this, Type_E618, TYPE_E618_TEXT, name);
        if (access == -1 && mode == Mode_out) Tree_node::error(this, Type_E608, TYPE_E608_TEXT, name);
        if (access == 1) {
            if (v->kind == Kind_constant)
                Tree_node::error(this, Type_E615, TYPE_E615_TEXT, name);
            else if (mode == Mode_in)
                Tree_node::error(this, Type_E609, TYPE_E609_TEXT, name);
        }
    }
    if (type) return type;
    if (!v) return nullptr;
    type = v->effective_type();
    // A literal shared by several enumerations takes the expected one, provided that one holds
    // this same symbol. The choice is stored, so the first context decides.
    if (expected && v->kind == Kind_enum_literal && Is_enumeration(expected) && expected != type &&
        Holds_literal(expected, v))
        type = expected;
    return type;
}

Vsymbol* Char_literal_expr::typecheck(Symbol_table* table, int, Vsymbol*) {
    // A character literal starts out as type character whatever the context; operators that want a
    // bit ask is_compatible afterwards.
    if (table && !type) type = table->character_type;
    return type;
}

Vsymbol* Literal_expr::typecheck(Symbol_table* table, int, Vsymbol* expected) {
    // A stored type is final unless both a table and an expected type are given, in which case the
    // literal is typed anew for that context.
    if (type && (!expected || !table)) return type;
    // A literal without text holds an integer value.
    if (!text) {
        if (table) type = table->integer_type;
        return type;
    }
    if (!table) return type;
    // An abstract literal kept as text ("16#FF#") is an integer.
    int value = 0;
    if (text[0] != '"' && Parse_abstract_literal(text, &value)) return type = table->integer_type;
    Vsymbol* base = table->string_type;
    Vsymbol* element = Element_type(expected);
    int code = Code_of(element);
    // A context whose elements are bit-like, boolean excepted, replaces string as the base type of
    // the literal.
    if (element && code != Code_boolean && Bit_like(code)) {
        base = Base(expected);
        // Called for its report of characters the element type lacks; the answer is not used, and
        // the literal gets its type either way.
        is_compatible(table, base);
    }
    // The two quotes do not count: "0101" is six characters long and becomes 1 TO 4, while an
    // empty literal becomes 1 TO 0.
    int length = static_cast<int>(std::strlen(text)) - 2;
    type = Constrained(table, base, 1, Direction_to, length);
    return type;
}

Vsymbol* Unary_expr::typecheck(Symbol_table* table, int access, Vsymbol*) {
    if (type) return type;
    if (!operand) return nullptr;
    Vsymbol* t = operand->typecheck(table, access, nullptr);
    // Stored ahead of the operator check for the sake of calls without a table; a failed check
    // clears it again at the end.
    type = t;
    if (!table || !t) return t;
    int code = Code_of(t);
    switch (op) {
        case Op_plus:
        case Op_minus:
        case Op_abs:
            if (Integer_coded(t)) return type;
            break;
        case Op_not:
            // A character literal such as '1' is typed as character at first, so it is retried as
            // a bit before NOT is refused.
            if (code == Code_character && table->bit_type && operand->is_compatible(table, table->bit_type))
                return type = table->bit_type;
            if (Bit_like(code) || code == Code_aggregate_type || Bit_like(Code_of(Element_type(t)))) return type;
            break;
        case Op_signal_marker:
            return type;
        default:
            break;
    }
    Tree_node::error(this, Type_E602, TYPE_E602_TEXT, Symbol_name(t), Operator_text(op));
    type = nullptr;
    return nullptr;
}

namespace {

// Relies on the logical operators lying next to each other in the token numbering, from Op_nand to
// Op_xnor; a token inserted between them would count as logical.
bool Is_logical(int op) { return op >= Op_nand && op <= Op_xnor; }

bool Is_aggregate_type(Vsymbol* t) { return Code_of(t) == Code_aggregate_type; }

// Logical operands: matching bit-like scalars, or bit-like arrays of one
// length (the aggregate type counts as a bit vector of any length).
Vsymbol* Logical_type(Binary_expr* node, Symbol_table* table, Vsymbol* l, Vsymbol* r, bool* failed) {
    // Character literals are first turned into bits where they can be, so that the code comparison
    // below sees '1' and a bit operand as equal.
    Vsymbol* bit = table->bit_type;
    if (bit && Code_of(l) == Code_character && node->operand->is_compatible(table, bit)) l = bit;
    if (bit && Code_of(r) == Code_character && node->right->is_compatible(table, bit)) r = bit;
    int lc = Code_of(l), rc = Code_of(r);
    if (Bit_like(lc) && Logic_code(lc) == Logic_code(rc)) return l;
    int le = Is_aggregate_type(l) ? Code_bit : Code_of(Element_type(l));
    int re = Is_aggregate_type(r) ? Code_bit : Code_of(Element_type(r));
    // Both sides must be arrays or aggregates from here on; a scalar paired with an array fails.
    if (!(Is_aggregate_type(l) || Element_type(l)) || !(Is_aggregate_type(r) || Element_type(r))) return nullptr;
    if (!Bit_like(le) || Logic_code(le) != Logic_code(re)) return nullptr;
    if (!Is_aggregate_type(l) && !Is_aggregate_type(r)) {
        int nl = Array_length(l), nr = Array_length(r);
        if (nl != nr) {
            // Lengths 8 and 4, for example, are reported here with both numbers, and failed keeps
            // the caller from adding the general operand message.
            Tree_node::error(node, Type_E600, TYPE_E600_TEXT, nl, nr, Operator_text(node->op));
            *failed = true;
            return nullptr;
        }
    }
    // Prefers the side with a real array type, since the aggregate type carries no bounds.
    return Is_aggregate_type(l) ? r : l;
}

}  // namespace

Vsymbol* Binary_expr::typecheck(Symbol_table* table, int access, Vsymbol* expected) {
    if (type) return type;
    if (!operand || !right) return nullptr;
    // The expected type is handed down where operands share the result's type. For a comparison it
    // would be boolean, which says nothing about the operands.
    Vsymbol* passed = Is_logical(op) || op == Op_concat ? expected : nullptr;
    Vsymbol* l = operand->typecheck(table, access, passed);
    Vsymbol* r = right->typecheck(table, access, passed);
    // An operand without a type ends the check silently.
    if (!l || !r) return nullptr;
    // Provisional, for calls without a table; with one, the checks below replace it, by null on
    // failure.
    type = l;
    if (!table) return type;
    Vsymbol* result = nullptr;
    bool failed = false;
    switch (op) {
        case Op_concat:
            result = Concatenation_type(table, l, r, expected, operand, right);
            break;
        case Op_multiply:
        case Op_plus:
        case Op_minus:
        case Op_divide:
        case Op_power:
        case Op_mod:
        case Op_rem:
            if (Integer_coded(l) && Integer_coded(r)) result = l;
            break;
        case Op_less:
        case Op_greater:
        case Op_less_equal:
        case Op_greater_equal:
            if (Types_compatible(table, l, r, operand, right)) {
                // Ordering works on scalars or on arrays of them, so an array is judged by its
                // element type, which must be an integer or an enumeration; aggregates pass as
                // they are.
                Vsymbol* t = Element_type(l) ? Element_type(l) : l;
                Vsymbol* b = Base(t);
                if (Integer_coded(t) || Is_aggregate_type(l) || Is_aggregate_type(b) || Is_enumeration(b))
                    result = table->boolean_type;
            }
            break;
        case Op_equal:
        case Op_not_equal:
            if (Types_compatible(table, l, r, operand, right)) result = table->boolean_type;
            break;
        case Op_sll:
        case Op_srl:
        case Op_sla:
        case Op_sra:
        case Op_rol:
        case Op_ror: {
            // Shifts and rotates report their own errors and keep the left operand's type even
            // then, bypassing the general message below. They want an integer on the right and a
            // one-dimensional array of bit or boolean on the left.
            if (!Integer_coded(r)) Tree_node::error(this, Type_E623, TYPE_E623_TEXT, Operator_text(op));
            Array_type* a = l->as_array_type();
            int ec = Code_of(Element_type(l));
            if (!a || a->dims != 1 || (ec != Code_bit && ec != Code_boolean))
                Tree_node::error(this, Type_E624, TYPE_E624_TEXT, Operator_text(op));
            return type = l;
        }
        default:
            if (Is_logical(op)) result = Logical_type(this, table, l, r, &failed);
            break;
    }
    if (!result && !failed)
        Tree_node::error(this, Type_E601, TYPE_E601_TEXT, Symbol_name(l), Symbol_name(r), Operator_text(op));
    type = result;
    return result;
}

Vsymbol* Aggregate_expr::typecheck(Symbol_table* table, int, Vsymbol*) {
    if (type) return type;
    if (symbol) return type = symbol->effective_type();
    // The values are not examined here: the aggregate type is a placeholder that is_compatible
    // later measures against a concrete array or record. Without a table nothing is stored, so the
    // next call tries again.
    return type = table ? table->aggregate_type : nullptr;
}

Vsymbol* Array_elem_expr::typecheck(Symbol_table* table, int access, Vsymbol*) {
    if (type) return type;
    if (!prefix) return nullptr;
    Vsymbol* t = prefix->typecheck(table, access, nullptr);
    Aggregate_expr* indices = Cast_to<Aggregate_expr>(index);
    // An aggregate as index holds several indices, each removing one array level: with two, the
    // loop ends at the element of the element. It ends with null as soon as a level is no array.
    int count = indices ? indices->element_count() : 1;
    for (int i = 0; i < count && t; ++i) t = Element_type(t);
    return type = t;
}

Vsymbol* Record_field_expr::typecheck(Symbol_table* table, int access, Vsymbol*) {
    if (type) return type;
    if (!prefix) return nullptr;
    Vsymbol* t = prefix->typecheck(table, access, nullptr);
    // A prefix of access type is followed to the type it designates, so fields can be selected
    // through a pointer directly.
    if (Access_type* a = Cast_to<Access_type>(Base(t))) t = a->type;
    if (!t) return nullptr;
    // Selecting "all" means the designated object itself, so the type reached above is the answer.
    if (field && std::strcmp(field, "all") == 0) return type = t;
    Record_type* record = Cast_to<Record_type>(Base(t));
    if (!record || !field) return nullptr;
    Vsymbol* member = Cast_to<Vsymbol>(record->find_member(field, nullptr));
    return type = member ? member->type : nullptr;
}

Vsymbol* Attribute_name_expr::typecheck(Symbol_table* table, int access, Vsymbol*) {
    if (type) return type;
    if (!attribute) return nullptr;
    Vsymbol* own = Base(attribute);
    if (!table || !prefix) return type = own;
    // Checked with access 0, because asking for an attribute is not a read of the object and must
    // not trip the mode checks.
    Vsymbol* prefix_base = Base(prefix->typecheck(table, 0, nullptr));
    switch (attribute->code) {
        case Code_event:
            return type = table->boolean_type;
        case Code_last_value:
        case Code_base:
        case Code_val:
        case Code_succ:
        case Code_pred:
        case Code_rightof:
        case Code_leftof:
            return type = prefix_base;
        case Code_left:
        case Code_right:
        case Code_high:
        case Code_low: {
            // A bound of a scalar type has that type itself; a bound of an array has the index
            // type of the chosen dimension.
            if (!prefix_base || !prefix_base->as_array_type()) return type = prefix_base;
            int dimension = 1;
            if (argument) {
                // The argument is evaluated on a clone so that the node in the tree stays as it
                // was written. An argument of 2 selects the second dimension; one that yields no
                // integer, or one below 1, leaves dimension 1.
                Expr_node* copy = argument->clone();
                Expr_node* value = copy->evaluate(nullptr, 0);
                int d = 0;
                if (value->int_value(&d) && d >= 1) dimension = d;
                // Evaluation may return the clone itself or another node, so the value is released
                // separately only when it differs, after its number has been taken.
                if (value != copy) value->release();
                copy->release();
            }
            return type = Base(Index_type_of_dimension(prefix_base, dimension));
        }
        default:
            return type = own;
    }
}

Vsymbol* Function_call::typecheck(Symbol_table* table, int access, Vsymbol* expected) {
    if (type) return type;
    if (!function) return nullptr;
    // A call is treated as an operator only if it has an operator token and its function carries
    // no_op = 1; otherwise the function's declared type is the answer.
    if (op == 0 || function->attribute_int("no_op") != 1) return type = function->type;
    // The call stands for the predefined operator.
    Tree_node_iterator it(arguments);
    Expr_node* first = nullptr;
    Expr_node* second = nullptr;
    int count = 0;
    while (Tree_node* n = it.next()) {
        Expr_node* e = Cast_to<Expr_node>(n);
        // A named argument arrives as an association, whose right side is the actual value.
        if (Binary_expr* a = As_association(e)) e = a->right;
        if (count == 0)
            first = e;
        else if (count == 1)
            second = e;
        ++count;
    }
    if (!first) return nullptr;
    first->acquire();
    Unary_expr* stand_in;
    if (second) {
        second->acquire();
        stand_in = new Binary_expr(op, first, second);
    } else {
        stand_in = new Unary_expr(op, first);
    }
    // Puts any operand error at the call, not at the current source position the constructor would
    // use.
    stand_in->set_position(this);
    type = stand_in->typecheck(table, access, expected);
    stand_in->release();
    return type;
}

Vsymbol* Component_subst::typecheck(Symbol_table* table, int access, Vsymbol* expected) {
    // The type of result comes first, even over a type stored by an earlier call.
    if (result && result->type) return type = result->type;
    if (type) return type;
    Port_syms* component = Cast_to<Port_syms>(function);
    Field_list* ports = component ? component->port_list() : nullptr;
    // The walk runs to the end, leaving the last port, whose type stands for the whole expression;
    // with no ports the type is null.
    Vsymbol* last = nullptr;
    if (ports) {
        Member_iterator members(ports, 1);
        while (Vsymbol* m = members.next()) last = m;
    }
    return type = last ? last->type : nullptr;
}

// The type mark alone decides, here and in a type conversion; the operand is not checked at this
// point.
Vsymbol* Qualified_expression::typecheck(Symbol_table*, int, Vsymbol*) { return type_mark; }

Vsymbol* Type_conversion::typecheck(Symbol_table*, int, Vsymbol*) { return type_mark; }

Vsymbol* Allocate_expr::typecheck(Symbol_table*, int, Vsymbol*) {
    if (type) return type;
    if (!type_mark) return nullptr;
    // The access type is named after what it points to: a type mark called node gives ptr_to_node.
    std::string name = std::string("ptr_to_") + Symbol_name(type_mark);
    // Without a scope nothing would own the new type.
    if (!scope) return nullptr;
    // The name is copied because the local string ends with this call, while the type lives on in
    // the scope.
    return type = scope->intern(new Access_type(Safe_strdup(name.c_str()), type_mark));
}
