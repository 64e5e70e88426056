// Evaluation during elaboration: the callbacks that evaluation and
// substitution use, the literal parser, the bit-string formatter, integer
// powers, and the message records of the evaluation module.
#pragma once

#include "foundation/frame/text_msg.h"

class Expr_node;
class Variable_symbol;

// The callbacks, Reset_evaluation_state and the messages are defined with
// evaluation, in design/expr_evaluate.cpp.
//
// Gives the variable to use in place of another when expressions are
// rewritten; the base keeps every variable.
class Var_handler {
public:
    virtual ~Var_handler();
    virtual Variable_symbol* map_variable(Variable_symbol* variable);  // slot 0
};

// The literal parser, the formatter and the powers: design/literal_values.cpp.
//
// The integer value of an abstract literal text ("1_000", "16#FF#", "2E3",
// "'A'"): 1 and the value, or 0 when the text is none.  Values wrap modulo
// 2^32.
int Parse_abstract_literal(const char* text, int* value);

// "b\"...\"": the low 16 bits of the value in binary, leading zeros dropped
// but at least `min_digits` digits (and one), at most 16; the buffer holds at
// least 20 bytes.
void Format_bit_string(int value, char* buffer, int min_digits);

// base ** exponent modulo 2^32 (1 for an exponent of 0 or less).
int Int_power(int base, int exponent);

// Forgets the counter that names the objects of allocators (tests).
void Reset_evaluation_state();

// The object that a name reads from through its indexes and fields (tab of
// tab(i).c, r of r.f(2)), else null: design/expr_evaluate.cpp.
Variable_symbol* Selected_object(Expr_node* e);

extern Text_msg Eval_E87;   // division by zero
extern Text_msg Eval_E88;   // operator that cannot be folded: operator text
extern Text_msg Eval_E89;   // name without value: name
extern Text_msg Eval_E94;   // literal neither abstract nor string: text
extern Text_msg Eval_E98;   // negative exponent: exponent
extern Text_msg Eval_E101;  // function call without handler: function name
extern Text_msg Eval_E110;  // operand lengths differ: left count, right count
extern Text_msg Eval_E129;  // concatenation of a multi-dimensional array: both texts
extern Text_msg Eval_E157;  // non-static index over too many values: name, distance
extern Text_msg Eval_E161;  // reported by no operation
extern Text_msg Eval_W163;  // compared vectors differ in length: left count, right count, operator
extern Text_msg Eval_E400;  // an operation overflows: its text ("2 ** 31")

#define EVAL_E87_TEXT "Division by zero."
#define EVAL_E88_TEXT "The operator '%s' cannot be folded."
#define EVAL_E89_TEXT "'%s' has no value here."
#define EVAL_E94_TEXT "'%s' is neither an abstract literal nor a string."
#define EVAL_E98_TEXT "The exponent %d is negative."
#define EVAL_E101_TEXT "Function '%s' cannot be evaluated here."
#define EVAL_E110_TEXT "The operands have %d and %d elements."
#define EVAL_E129_TEXT "'%s' and '%s' cannot be concatenated: the array has more than one dimension."
#define EVAL_E157_TEXT "The index of '%s' is not static and spans a distance of %d: more than 200 values."
#define EVAL_E161_TEXT "Internal error: the expression cannot be evaluated."
#define EVAL_W163_TEXT "Vectors of %d and %d elements are compared with '%s'."
#define EVAL_E400_TEXT "%s overflows the integer range."
