// Expressions as VHDL text.  The printer knows no precedence: every binary
// operation and every unary operand is parenthesized, so the text parses
// with the meaning of the tree.
#include <ostream>

#include "design/aggregate_expr.h"
#include "design/call_exprs.h"
#include "design/literal_expr.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/type_exprs.h"
#include "design/variable_symbol.h"
#include "design/vsymbol.h"

namespace {

// The one-character operators, each its own text.
struct Char_texts {
    char texts[256][2];
    Char_texts() {
        for (int i = 0; i < 256; ++i) {
            texts[i][0] = static_cast<char>(i);
            texts[i][1] = 0;
        }
    }
};

std::ostream& Name_of(std::ostream& os, const Vsymbol* symbol) {
    const char* name = symbol ? symbol->name() : nullptr;
    return os << (name ? name : "");
}

std::ostream& Sub(std::ostream& os, const Expr_node* node) {
    if (!node) return os << "NULL";
    return node->print_vhdl(os, 0);
}

// A sign or ABS binds looser than the operators around it would suggest
// ("a + -(b)" and "ABS(a) ** 2" are no VHDL, "-(a) ** 2" means -(a ** 2)),
// and so does the sign of a negative number: as the operand of a binary
// operation they are parenthesized.
std::ostream& Operand(std::ostream& os, const Expr_node* node) {
    bool wrap = false;
    const Unary_expr* u = node && node->is_unary() ? Cast_to<Unary_expr>(node) : nullptr;
    if (u) {
        wrap = u->op == Op_plus || u->op == Op_minus || u->op == Op_abs;
    } else if (const Literal_expr* l = Cast_to<Literal_expr>(node)) {
        wrap = !l->text && l->value < 0;
    }
    if (!wrap) return Sub(os, node);
    return Sub(os << '(', node) << ')';
}

// An element of an aggregate or an argument of a call: a named association
// as "choice => value", with no parentheses that would make it a nested
// aggregate; a positional one as its value.
std::ostream& Element(std::ostream& os, const Expr_node* e) {
    if (const Binary_expr* a = As_association(e)) {
        if (a->left()) Sub(os, a->left()) << " => ";
        return Sub(os, a->right);
    }
    return Sub(os, e);
}

// A slice (the design file carries a(7 downto 4) as the aggregate of its
// elements, leftmost first) prints as one: an aggregate has no type of its
// own, and as the operand of an overloaded operator ("=", "&") it is no VHDL
// that an analyser reads.  Every element must index one array by a static
// integer, one after the other in the array's own direction.  Returns 0,
// having printed nothing, for any other aggregate.
int Print_slice(std::ostream& os, const Aggregate_expr* aggregate) {
    int n = aggregate->element_count();
    const Array_elem_expr* first = n > 0 ? Cast_to<Array_elem_expr>(aggregate->element(0)) : nullptr;
    Variable_symbol* array = first && first->prefix ? first->prefix->named_variable() : nullptr;
    int left = 0, right = 0, from = 0, to = 0;
    if (!array || !array->range(left, right, 1) || !first->index || !first->index->int_value(&from)) return 0;
    int step = left <= right ? 1 : -1;
    for (int i = 1; i < n; ++i) {
        const Array_elem_expr* e = Cast_to<Array_elem_expr>(aggregate->element(i));
        int at = 0;
        if (!e || !e->prefix || !e->prefix->equals(first->prefix) || !e->index || !e->index->int_value(&at) ||
            at != from + i * step)
            return 0;
    }
    to = from + (n - 1) * step;
    Sub(os, first->prefix) << '(' << from << (step > 0 ? " to " : " downto ") << to << ')';
    return 1;
}

}  // namespace

const char* Operator_text(int op) {
    switch (op) {
        case Op_none:
            return "";
        case Op_arrow_le:
        case Op_less_equal:
            return "<=";
        case Op_association:
            return "=>";
        case Op_assign:
            return ":=";
        case Op_nand:
            return "NAND";
        case Op_nor:
            return "NOR";
        case Op_and:
            return "AND";
        case Op_or:
            return "OR";
        case Op_xor:
            return "XOR";
        case Op_xnor:
            return "XNOR";
        case Op_sll:
            return "SLL";
        case Op_srl:
            return "SRL";
        case Op_sla:
            return "SLA";
        case Op_sra:
            return "SRA";
        case Op_rol:
            return "ROL";
        case Op_ror:
            return "ROR";
        case Op_not_equal:
            return "/=";
        case Op_greater_equal:
            return ">=";
        case Op_not:
            return "NOT";
        case Op_abs:
            return "ABS";
        case Op_power:
            return "**";
        case Op_mod:
            return "MOD";
        case Op_rem:
            return "REM";
        case Op_after:
            return "AFTER";
        default:
            break;
    }
    static const Char_texts one_char;
    return one_char.texts[op & 0xFF];
}

std::ostream& Sym_expr::print_vhdl(std::ostream& os, int) const { return Name_of(os, symbol); }

std::ostream& Char_literal_expr::print_vhdl(std::ostream& os, int bare) const {
    char c = static_cast<char>(character);
    if (bare) return os << c;
    return os << '\'' << c << '\'';
}

std::ostream& Literal_expr::print_vhdl(std::ostream& os, int) const {
    if (text)
        os << text;
    else
        os << value;
    if (unit) Name_of(os << ' ', unit);
    return os;
}

std::ostream& Unary_expr::print_vhdl(std::ostream& os, int) const {
    if (op == Op_signal_marker) return Sub(os, operand);
    os << Operator_text(op) << '(';
    return Sub(os, operand) << ')';
}

std::ostream& Binary_expr::print_vhdl(std::ostream& os, int) const {
    if (!operand) return Sub(os, right);
    os << '(';
    Operand(os, operand) << ' ' << Operator_text(op) << ' ';
    return Operand(os, right) << ')';
}

std::ostream& Aggregate_expr::print_vhdl(std::ostream& os, int bare) const {
    int n = element_count();
    bool string_form = true;
    for (int i = 0; i < n && string_form; ++i) string_form = Cast_to<Char_literal_expr>(element(i)) != nullptr;
    if (string_form) {
        if (!bare) os << '"';
        for (int i = 0; i < n; ++i) os << static_cast<char>(Cast_to<Char_literal_expr>(element(i))->character);
        if (!bare) os << '"';
        return os;
    }
    if (Print_slice(os, this)) return os;
    os << " (";
    for (int i = 0; i < n; ++i) {
        if (i) os << ", ";
        Element(os, element(i));
    }
    return os << ") ";
}

std::ostream& Array_elem_expr::print_vhdl(std::ostream& os, int) const {
    Sub(os, prefix) << '(';
    return Sub(os, index) << ')';
}

std::ostream& Record_field_expr::print_vhdl(std::ostream& os, int) const {
    return Sub(os, prefix) << '.' << (field ? field : "");
}

std::ostream& Attribute_name_expr::print_vhdl(std::ostream& os, int) const {
    Name_of(Sub(os, prefix) << '\'', attribute);
    if (argument) Sub(os << " (", argument) << ')';
    return os;
}

std::ostream& Function_call::print_vhdl(std::ostream& os, int) const {
    Name_of(os, function) << " ( ";
    Tree_node_iterator it(arguments);
    bool first = true;
    while (Tree_node* node = it.next()) {
        if (!first) os << ", ";
        first = false;
        if (const Expr_node* e = Cast_to<Expr_node>(node))
            Element(os, e);
        else
            node->dump(os, -1);
    }
    return os << " ) ";
}

std::ostream& Qualified_expression::print_vhdl(std::ostream& os, int) const {
    Name_of(os, type_mark) << "' ( ";
    return Sub(os, operand) << " ) ";
}

std::ostream& Type_conversion::print_vhdl(std::ostream& os, int) const {
    Name_of(os, type_mark) << " ( ";
    return Sub(os, operand) << " ) ";
}
