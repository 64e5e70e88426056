// Type checking of expressions: the helpers that association lists and
// statements share with the per-class typecheck and is_compatible, and the
// message records of the type-checking module.
#pragma once

#include "foundation/frame/text_msg.h"

class Expr_node;
class Symbol_table;
class Vsymbol;

// 1 when the base types are the same, or a node can take the other's base
// type; the nodes may be null.
int Types_compatible(Symbol_table* table, Vsymbol* a, Vsymbol* b, Expr_node* node_a, Expr_node* node_b);
// Type-checks the node for reading; error E619 when its type fits the
// element type neither way.
void Check_element(Symbol_table* table, Vsymbol* element_type, Expr_node* node);
// For an array type a: 1 when both types' ranges have the same length (-1
// for a range that is not static), the lengths stored; 1 for any other a.
int Same_length(Vsymbol* a, Vsymbol* b, int* length_a, int* length_b);
// The number of values of an array type's first range, -1 when not static.
int Array_length(Vsymbol* type);
// The predefined code of a type, else of its base type; 0 for none.
int Code_of(Vsymbol* type);
// 1 for the one-bit codes: bit, x01z, std_ulogic, std_logic and boolean.
bool Bit_like(int code);

extern Text_msg Type_E600;  // logical operands differ in length: left, right, operator
extern Text_msg Type_E601;  // operand types do not fit: left type, right type, operator
extern Text_msg Type_E602;  // operand type does not fit the unary operator: type, operator
extern Text_msg Type_E603;  // character not in the enumeration: character
extern Text_msg Type_E608;  // read of an OUT port: name
extern Text_msg Type_E609;  // write to an IN port: name
extern Text_msg Type_E615;  // write to a constant: name
extern Text_msg Type_E617;  // range bound does not fit the range type
extern Text_msg Type_E618;  // access to a LINKAGE port: name
extern Text_msg Type_E619;  // aggregate element type does not fit: value type, expected type
extern Text_msg Type_E623;  // shift amount not integer: operator
extern Text_msg Type_E624;  // shifted operand not a one-dimensional bit array: operator

#define TYPE_E600_TEXT "Operands of %d and %d elements do not fit the operator '%s'."
#define TYPE_E601_TEXT "Operands of types '%s' and '%s' do not fit the operator '%s'."
#define TYPE_E602_TEXT "An operand of type '%s' does not fit the operator '%s'."
#define TYPE_E603_TEXT "The character '%c' is no literal of the string's element type."
#define TYPE_E608_TEXT "The OUT port '%s' cannot be read."
#define TYPE_E609_TEXT "The IN port '%s' cannot be assigned."
#define TYPE_E615_TEXT "The constant '%s' cannot be assigned."
#define TYPE_E617_TEXT "A bound does not fit the type of the range."
#define TYPE_E618_TEXT "The LINKAGE port '%s' cannot be used here."
#define TYPE_E619_TEXT "An element of type '%s' does not fit the element type '%s'."
#define TYPE_E623_TEXT "The amount of '%s' is not an integer."
#define TYPE_E624_TEXT "'%s' needs a one-dimensional array of bits or booleans."
