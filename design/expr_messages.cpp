/*
 * Constructs one global record per expression message, pairing its code with the text macro from
 * the header.
 */
#include "design/expr_messages.h"

Text_msg Expr_E9("E9", EXPR_E9_TEXT);
Text_msg Expr_E35("E35", EXPR_E35_TEXT);
Text_msg Expr_E43("E43", EXPR_E43_TEXT);
Text_msg Expr_E44("E44", EXPR_E44_TEXT);
Text_msg Expr_E93("E93", EXPR_E93_TEXT);
Text_msg Expr_E102("E102", EXPR_E102_TEXT);
Text_msg Expr_E152("E152", EXPR_E152_TEXT);
Text_msg Expr_E484("E484", EXPR_E484_TEXT);
