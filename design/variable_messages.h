// Message records of objects and composite objects: assignments, element
// access and mappings.
#pragma once

#include "foundation/frame/text_msg.h"

extern Text_msg Var_E71;   // positional element after a named one
extern Text_msg Var_E74;   // no such record field: field, record name, type name
extern Text_msg Var_E99;   // value for a composite is no aggregate
extern Text_msg Var_E100;  // too many elements: given, object name, expected
extern Text_msg Var_E103;  // indexing a scalar object: its name
extern Text_msg Var_E104;  // record choice that is no field name
extern Text_msg Var_E111;  // composite mapped to a non-composite (fatal): target name, class name
extern Text_msg Var_E119;  // range outside the array: given left, right, array name, its left, right
extern Text_msg Var_E120;  // slice of a non-array: the prefix's text
extern Text_msg Var_E126;  // wrong number of indices: given, dimensions
extern Text_msg Var_E137;  // "others" for an unconstrained array: its name
extern Text_msg Var_W156;  // ranges in opposite directions
extern Text_msg Var_E158;  // too few elements: given, object name, expected
extern Text_msg Var_E159;  // "others" past the element limit: elements, object name, limit

#define VAR_E71_TEXT "A positional element follows a named association."
#define VAR_E74_TEXT "'%s' is no field of record '%s' of type '%s'."
#define VAR_E99_TEXT "The value given to a composite object is no aggregate."
#define VAR_E100_TEXT "%d elements given for '%s', which holds %d."
#define VAR_E103_TEXT "'%s' is not an array: it cannot be indexed."
#define VAR_E104_TEXT "A choice of a record aggregate must name a field."
#define VAR_E111_TEXT "Internal error: '%s' is no composite object, a %s cannot be mapped to it."
#define VAR_E119_TEXT "The range %d to %d lies outside array '%s' (%d to %d)."
#define VAR_E120_TEXT "'%s' is not an array: it cannot be sliced."
#define VAR_E126_TEXT "%d indices given for an array of %d dimensions."
#define VAR_E137_TEXT "'others' cannot stand for the elements of unconstrained array '%s'."
#define VAR_W156_TEXT "The ranges of the assignment run in opposite directions: nothing is assigned."
#define VAR_E158_TEXT "%d elements given for '%s', which needs %d."
#define VAR_E159_TEXT "'others' cannot stand for the %d elements of '%s': at most %d."
