/*
 * Writes type, subtype, attribute and component declarations of a design as VHDL text on a stream.
 * Declarations go through Print_symbol_declaration, which picks a printer by the symbol's kind;
 * the types named inside them go through Print_subtype_indication, which prefers a plain name and
 * otherwise rebuilds a constrained form. Component declarations take their generics and ports from
 * two passes over the same member list. Print_clock_edge separately turns a clock expression into
 * an edge condition. The functions keep no state between calls.
 */
#include "design/vhdl_declarations.h"

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "design/arch.h"
#include "design/array_types.h"
#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/range_types.h"
#include "design/sym_exprs.h"
#include "design/symbol_names.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"

namespace {

// Types made while elaborating are named by a text of their parts
// ("bit_vector(integer (3 downto 0))"), which is no VHDL name.
bool Is_identifier(const char* n) {
    // The cast is needed because isalpha is undefined for negative char values; an empty name
    // fails here too, as its terminator is no letter.
    if (!n || !std::isalpha(static_cast<unsigned char>(*n))) return false;
    for (; *n; ++n)
        if (!std::isalnum(static_cast<unsigned char>(*n)) && *n != '_') return false;
    return true;
}

// The range of an index or scalar constraint: "3 downto 0", or the name of
// a type used as the range (an enumeration index).  The depth bounds a
// chain of constraints that a damaged file may close into a loop.
void Print_range(std::ostream& os, Vsymbol* constraint, int depth = 0) {
    Constrained_type* c = Cast_to<Constrained_type>(constraint);
    // Constraints at depths 0 to 15 are followed; at depth 16 the recursion stops and the symbol's
    // name is normally printed instead.
    if (c && depth < 16) {
        Print_range(os, c->constraint, depth + 1);
    } else if (Range_type* r = Cast_to<Range_type>(constraint)) {
        // A named range prints as its name; an unnamed one with left 3, right 0 and a negative dir
        // gives "3 downto 0".
        if (r->name())
            os << r->name();
        else
            os << r->left << (r->dir < 0 ? " downto " : " to ") << r->right;
    } else {
        os << Symbol_name(constraint);
    }
}

// The predefined unconstrained array of an element type, for arrays that
// synthesis makes without naming one.
const char* Vector_of(Vsymbol* element) {
    const char* n = Symbol_name(element);
    if (std::strcmp(n, "bit") == 0) return "bit_vector";
    if (std::strcmp(n, "std_ulogic") == 0) return "std_ulogic_vector";
    if (std::strcmp(n, "std_logic") == 0) return "std_logic_vector";
    if (std::strcmp(n, "character") == 0) return "string";
    // Null tells the caller that no predefined vector fits, so it must fall back to the type's own
    // name.
    return nullptr;
}

void Print_enumeration(std::ostream& os, Enumeration_type* e) {
    os << "TYPE " << e->name() << " IS (";
    for (int i = 0; i < e->member_count(); ++i) os << (i ? ", " : "") << Symbol_name(e->member(i));
    os << ");\n";
}

void Print_record(std::ostream& os, Record_type* r) {
    os << "TYPE " << r->name() << " IS RECORD\n";
    for (int i = 0; i < r->member_count(); ++i) {
        Variable_symbol* f = r->member(i);
        os << "\t" << Symbol_name(f) << " : ";
        // A missing field passes a null type, for which Print_subtype_indication writes nothing.
        Print_subtype_indication(os, f ? f->type : nullptr);
        os << ";\n";
    }
    os << "END RECORD;\n";
}

void Print_array(std::ostream& os, Array_type* a) {
    os << "TYPE " << a->name() << " IS ARRAY (";
    // With own_length set the array is declared unconstrained, as in "ARRAY (integer RANGE <>) OF
    // bit"; otherwise its index range is written out.
    if (a->own_length) {
        os << Symbol_name(a->index) << " RANGE <>";
    } else {
        Print_range(os, a->index);
    }
    os << ") OF ";
    Print_subtype_indication(os, a->type);
    os << ";\n";
}

// The name that an edge is taken of: a clock signal itself, or the signal
// side of a condition that compares it with a literal.
const Expr_node* Edge_signal(const Expr_node* e) {
    // Tested first, so that a character literal is refused even if it would also pass one of the
    // casts below.
    if (Cast_to<Char_literal_expr>(e)) return nullptr;
    if (Cast_to<Sym_expr>(e) || Cast_to<Array_elem_expr>(e)) return e;
    return nullptr;
}

bool Is_relation(int op) {
    return op == Op_equal || op == Op_not_equal || op == Op_less || op == Op_less_equal || op == Op_greater ||
           op == Op_greater_equal;
}

}  // namespace

void Print_subtype_indication(std::ostream& os, Vsymbol* type) {
    if (!type) return;
    // A usable name ends the work here, so a named type is referred to and never expanded; only
    // types with made-up names reach the forms below.
    if (Is_identifier(type->name())) {
        os << type->name();
        return;
    }
    if (Constrained_type* c = Cast_to<Constrained_type>(type)) {
        // Needs a base type with a real name, giving for example "integer RANGE 0 to 7"; without
        // one, the symbol's name at the end is used.
        if (c->type && Is_identifier(c->type->name())) {
            os << c->type->name() << " RANGE ";
            Print_range(os, c->constraint);
            return;
        }
    } else if (Array_type* a = type->as_array_type()) {
        // The array's own base is preferred over a predefined vector; an array that is its own
        // base has none to offer. An unnamed array of bit indexed 3 downto 0 thus becomes
        // "bit_vector(3 downto 0)".
        const char* base = a->base_array && a->base_array != a && Is_identifier(a->base_array->name())
                               ? a->base_array->name()
                               : Vector_of(a->type);
        if (base && a->dims == 1) {
            os << base << "(";
            Print_range(os, a->index);
            os << ")";
            return;
        }
    }
    os << Symbol_name(type);
}

void Print_symbol_declaration(std::ostream& os, Vsymbol* symbol) {
    // Symbols with made-up names are skipped silently, since they can't be declared in VHDL; their
    // uses are spelled out by Print_subtype_indication.
    if (!symbol || !Is_identifier(symbol->name())) return;
    switch (symbol->kind) {
        case Kind_attribute:
            if (!symbol->type) return;
            os << "ATTRIBUTE " << symbol->name() << " : ";
            Print_subtype_indication(os, symbol->type);
            os << ";\n";
            return;
        case Kind_subtype:
            os << "SUBTYPE " << symbol->name() << " IS ";
            Print_subtype_indication(os, symbol->type);
            os << ";\n";
            return;
        case Kind_component:
            Print_component_declaration(os, symbol);
            return;
        case Kind_type:
            if (Enumeration_type* e = Cast_to<Enumeration_type>(symbol)) {
                Print_enumeration(os, e);
            } else if (Record_type* r = Cast_to<Record_type>(symbol)) {
                Print_record(os, r);
            } else if (Array_type* a = Cast_to<Array_type>(symbol)) {
                Print_array(os, a);
            } else if (Constrained_type* c = Cast_to<Constrained_type>(symbol)) {
                os << "TYPE " << symbol->name() << " IS RANGE ";
                Print_range(os, c->constraint);
                os << ";\n";
            }
            return;
        default:
            return;
    }
}

void Print_component_declaration(std::ostream& os, Vsymbol* owner) {
    os << "COMPONENT " << Symbol_name(owner) << "\n";
    // VHDL requires the generic clause before the port clause; either one vanishes when it has no
    // entries.
    Print_interface_clause(os, owner, "\tGENERIC(", true);
    Print_interface_clause(os, owner, "\tPORT(", false);
    os << "END COMPONENT;\n";
}

// Narrower than what Print_symbol_declaration can print: components are not included.
bool Is_type_or_attribute(const Vsymbol* symbol) {
    return symbol && (symbol->kind == Kind_type || symbol->kind == Kind_subtype || symbol->kind == Kind_attribute);
}

void Print_interface_clause(std::ostream& os, Vsymbol* owner, const char* word, bool generics) {
    int printed = 0;
    Member_iterator members(owner, 1);
    Vsymbol* m = members.next();
    while (m) {
        // Reads one member ahead, because a companion is recognised only by the name of the member
        // that follows it.
        Vsymbol* next = members.next();
        Variable_symbol* v = Cast_to<Variable_symbol>(m);
        // With generics false, every variable that is not a generic counts as a port.
        if (v && (v->kind == Kind_generic) == generics && !Is_integer_companion(m, next)) {
            // The separator goes before each entry, so the last has no trailing semicolon, which
            // VHDL forbids; the first entry writes the opening word instead.
            os << (printed++ ? ";" : word) << "\n\t\t" << Symbol_name(v) << " : " << Mode_word(v->mode_token());
            Print_subtype_indication(os, v->type);
            if (generics && v->initial_value) v->initial_value->print_vhdl(os << " := ", 0);
        }
        m = next;
    }
    // With no entry printed the clause was never opened, so nothing is closed.
    if (printed) os << "\n\t);\n";
}

// True for a member named after its successor plus "_IBV", such as "count_IBV" directly before
// "count"; both must be variables, and the order matters.
bool Is_integer_companion(Vsymbol* member, Vsymbol* next) {
    const char* n = member ? member->name() : nullptr;
    const char* object = next ? next->name() : nullptr;
    if (!n || !object || !Cast_to<Variable_symbol>(member) || !Cast_to<Variable_symbol>(next)) return false;
    size_t length = std::strlen(object);
    // The prefix must match first: that proves n has at least length characters, so n + length
    // stays inside the string.
    return std::strncmp(n, object, length) == 0 && std::strcmp(n + length, "_IBV") == 0;
}

void Print_clock_edge(std::ostream& os, Expr_node* clock) {
    // A bare signal clk is taken as a rising edge: "clk'event AND clk = '1'".
    if (const Expr_node* s = Edge_signal(clock)) {
        os << s << "'event AND " << s << " = '1'";
        return;
    }
    if (Binary_expr* b = Cast_to<Binary_expr>(clock)) {
        const Expr_node* s = b->left() ? Edge_signal(b->left()) : nullptr;
        // The signal may stand on the right, as in '1' = clk, so the right side is tried when the
        // left yields none.
        if (!s && b->left()) s = Edge_signal(b->right);
        if (s && Is_relation(b->op)) {
            // The comparison already states the level, so it is printed whole after the event test
            // without a further "= '1'".
            os << s << "'event AND " << clock;
            return;
        }
    } else if (Unary_expr* u = Cast_to<Unary_expr>(clock)) {
        // For a negated signal the event is taken of the operand, while the level test keeps the
        // whole negation, so it holds when the signal is '0'.
        if (const Expr_node* s = u->op == Op_not ? Edge_signal(u->operand) : nullptr) {
            os << s << "'event AND " << clock << " = '1'";
            return;
        }
    }
    // No single signal to take the edge of: the clause's own form.
    os << clock << "'event AND " << clock << " = '1'";
}
