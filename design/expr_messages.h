// Message records of the expression classes, shared by their modules.
#pragma once

#include "foundation/frame/text_msg.h"

extern Text_msg Expr_E9;    // attribute of a prefix that names no object: attribute name
extern Text_msg Expr_E35;   // named association where only positional elements are allowed
extern Text_msg Expr_E43;   // record selection from a non-record: object name
extern Text_msg Expr_E44;   // not a static integer
extern Text_msg Expr_E93;   // no copy operation for the class: class name
extern Text_msg Expr_E102;  // expression names no object
extern Text_msg Expr_E152;  // access variable designates no object: its name
extern Text_msg Expr_E484;  // an expression nests too deep: the limit

// The texts of record, which the call sites give as well.
#define EXPR_E9_TEXT "Attribute '%s' is taken of an expression that names no object."
#define EXPR_E35_TEXT "A named association stands where only positional elements are allowed."
#define EXPR_E43_TEXT "'%s' is not a record: no field can be selected from it."
#define EXPR_E44_TEXT "The expression is not a static integer."
#define EXPR_E93_TEXT "Internal error: expressions of class %s cannot be copied."
#define EXPR_E102_TEXT "The expression does not name an object."
#define EXPR_E152_TEXT "Access variable '%s' designates no object."
#define EXPR_E484_TEXT "An expression nests more than %d levels deep."
