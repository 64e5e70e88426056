/*
 * Defines the message records for assignments, element access and mappings, each built from its
 * code and the text macro of the same number, so the two must be changed together.
 */
#include "design/variable_messages.h"

Text_msg Var_E71("E71", VAR_E71_TEXT);
Text_msg Var_E74("E74", VAR_E74_TEXT);
Text_msg Var_E99("E99", VAR_E99_TEXT);
Text_msg Var_E100("E100", VAR_E100_TEXT);
Text_msg Var_E103("E103", VAR_E103_TEXT);
Text_msg Var_E104("E104", VAR_E104_TEXT);
Text_msg Var_E111("E111", VAR_E111_TEXT);
Text_msg Var_E119("E119", VAR_E119_TEXT);
Text_msg Var_E120("E120", VAR_E120_TEXT);
Text_msg Var_E126("E126", VAR_E126_TEXT);
Text_msg Var_E137("E137", VAR_E137_TEXT);
Text_msg Var_W156("W156", VAR_W156_TEXT);
Text_msg Var_E158("E158", VAR_E158_TEXT);
Text_msg Var_E159("E159", VAR_E159_TEXT);
