// Vector forms of evaluation (design/expr_vectors.cpp): what evaluate of a
// unary or binary operation gives when an operand is an aggregate, and
// concatenation.  Each returns the node itself or a new node carrying one
// reference for the caller.
#pragma once

class Aggregate_expr;
class Binary_expr;
class Expr_node;
class Handle_function;
class Symbol_table;
class Unary_expr;
class Vsymbol;

// The relational operators (=, /=, <, <=, >, >=) and the shifts and rotates
// (sll ... ror), whose operands evaluation takes as whole arrays.
bool Is_relational(int op);
bool Is_shift(int op);
// A relational operator between two static values: 1 true, 0 false, -1 for
// any other operator.
int Decide(long a, long b, int op);
// An aggregate operand: a new aggregate of the operation applied to each
// positional value (not evaluated further).
Expr_node* Vector_unary(Unary_expr* node);
// Operands already evaluated: element-wise operations, comparisons as
// formulas over the elements, shifts and rotates of an aggregate.
Expr_node* Vector_binary(Binary_expr* node, Handle_function* handler, int mode);
// a & b as one aggregate (error E129 for multi-dimensional arrays).
Expr_node* Concatenation(Binary_expr* node);
// An array value that no object holds, given one ("arrayelem_%d", a
// variable of the type declared in the table) as its symbol: an element
// of it is then selected as an element of that object.
void Hold_array_value(Aggregate_expr* aggregate, Vsymbol* type, Symbol_table* table);
// Restarts the numbering of "arrayelem_%d" objects (tests).
void Reset_array_element_counter();
