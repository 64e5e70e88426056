// Boolean translation: an expression of the elaborated design rewritten over
// single bits with AND, OR, NOT, XOR and the node operator only.  Vectors
// become aggregates of bits, least significant first, optionally followed by
// an "others" element (the value of every higher bit) and by "_optional"
// elements (bits that exist only where the target is wide enough, such as
// the carry out of an addition).
//
// Where arithmetic, comparison or a shared subexpression would make one
// expression too large, the translation declares an internal signal (carries
// "IC<n>", borrows "IB<n>", nodes "ND<n>", or the shared subexpression's own
// signal) and hands its assignment to the visitor as combinational logic.
#pragma once

#include <iosfwd>

#include "design/expr_node.h"
#include "foundation/frame/text_msg.h"

class To_pld;
class Variable_symbol;
class Vsymbol;

class Bool_expr : public Expr_node {
    ZYRA_PERSISTENT(Bool_expr)
public:
    Bool_expr() = default;
    // Converts the expression (null gives a null result).  With reduce 0 a
    // vector result is reduced to one bit by OR-ing its bits (conditions);
    // with 1 it stays a vector (values).
    Bool_expr(To_pld* visitor, Expr_node* expression, int reduce);
    // The value of an assignment to the enumerated object `target`: the
    // values of its type (literals, other objects) take its codes.
    Bool_expr(To_pld* visitor, Expr_node* expression, int reduce, Variable_symbol* target);
    ~Bool_expr() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // The converted expression.
    std::ostream& print_vhdl(std::ostream& os, int bare) const override;

    Expr_node* result = nullptr;  // one reference, or null
};

// The bit of the boolean literal false (0) or true (1) that the object is,
// else -1: the boolean literals are the constants '0' and '1' wherever a
// bit is read.
int Boolean_literal_bit(const Variable_symbol* x);

// A predefined attribute in a value ('length of a vector, 'high of a
// subtype, ...) is a constant of elaboration: its value (one reference), or
// null where it is no attribute or stays symbolic ('event).
Expr_node* Attribute_constant(const Expr_node* e);

// The type of the value that an element of an array or a field of a
// record names (t(i), r.n, m(i)(j)), else null.
Vsymbol* Element_read_type(const Expr_node* e);

// The range an integer object was declared with, low to high: false for
// another type and for the bare type integer, whose values reach past the
// range the design model gives it.
bool Declared_integer_range(Variable_symbol* x, int& low, int& high);

// The run's counters of "IC", "IB" and "ND" vectors start again at 0.
void Reset_bool_expr_state();
// Enrols Bool_expr (once).
void Register_bool_expr_class();

extern Text_msg Bool_E500;  // operator without a boolean form: operator
extern Text_msg Bool_E510;  // relational operator on a vector and a bit: operator
extern Text_msg Bool_E511;  // logical operand that names no object
extern Text_msg Bool_E512;  // expression class without a boolean form: text (fatal)
extern Text_msg Bool_E513;  // logical operand of a type that is not bit-like: object
extern Text_msg Bool_E514;  // multiplier, divisor or modulus not a static power of two
extern Text_msg Bool_E515;  // registered, never raised
extern Text_msg Bool_E522;  // addition or subtraction of operands that are not both vectors
#define BOOL_E500_TEXT "The operator '%s' has no boolean form."
#define BOOL_E510_TEXT "The operator '%s' cannot compare these operands bit by bit."
#define BOOL_E511_TEXT "The operand of a logical operator must be a bit, a boolean or a bit vector."
#define BOOL_E512_TEXT "Internal error: the expression '%s' has no boolean form."
#define BOOL_E513_TEXT "The object '%s' is not of a bit type and cannot be an operand of a logical operator."
#define BOOL_E514_TEXT "Only multiplication and division by a static power of two are supported."
#define BOOL_E515_TEXT "The expression cannot be converted to boolean form."
#define BOOL_E522_TEXT "Both operands of an addition or subtraction must be vectors."
