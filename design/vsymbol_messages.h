// Message records of symbols, their values and the types built on them.
#pragma once

#include "foundation/frame/text_msg.h"

extern Text_msg Vsymbol_E13;   // damaged symbol table
extern Text_msg Vsymbol_W45;   // null range: left text, "TO" or "DOWNTO", right text
extern Text_msg Vsymbol_E66;   // no static value in this symbol: symbol or class name
extern Text_msg Vsymbol_E77;   // no literal of the enumeration: text, enumeration name
extern Text_msg Vsymbol_E80;   // value outside the range: value text, range name
extern Text_msg Vsymbol_E127;  // wrong number of index ranges: ranges given, dimensions
extern Text_msg Vsymbol_E128;  // an index list constrains a scalar
extern Text_msg Vsymbol_E130;  // no such dimension: dimension, attribute name
extern Text_msg Vsymbol_E147;  // no value by position in this type: type name
extern Text_msg Vsymbol_E148;  // position outside the range: the value
extern Text_msg Vsymbol_E167;  // 'length of a non-array: symbol name

#define VSYMBOL_E13_TEXT "Internal error: the symbol table is damaged."
#define VSYMBOL_W45_TEXT "The range %s %s %s is null."
#define VSYMBOL_E66_TEXT "'%s' gives no static value here."
#define VSYMBOL_E77_TEXT "'%s' is not a literal of enumeration type '%s'."
#define VSYMBOL_E80_TEXT "The value %s lies outside the range %s."
#define VSYMBOL_E127_TEXT "%d index ranges given for an array of %d dimensions."
#define VSYMBOL_E128_TEXT "An index constraint cannot constrain this type."
#define VSYMBOL_E130_TEXT "Dimension %d does not exist for attribute '%s'."
#define VSYMBOL_E147_TEXT "Values of type '%s' cannot be made from a position."
#define VSYMBOL_E148_TEXT "The position %d lies outside the range of the type."
#define VSYMBOL_E167_TEXT "'%s' is not an array: it has no length."

// Message records of the symbol table.
extern Text_msg Table_E33;  // design file: an entry of the list is not yet read (fatal)
extern Text_msg Table_E12;  // closing a scope when none is open (fatal)
extern Text_msg Table_E52;  // a clashing declaration: the name

#define TABLE_E33_TEXT "Design file: the symbol table lists an entry that is not yet read."
#define TABLE_E12_TEXT "Internal error: no open scope to close."
#define TABLE_E52_TEXT "'%s' is already declared in this region."
