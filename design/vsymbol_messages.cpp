/*
 * Defines the message objects that pair a short code such as "E128" with its text macro; reporting
 * code like Vsymbol::constrain passes the object together with the same macro, so code and text
 * stay matched.
 */
#include "design/vsymbol_messages.h"

Text_msg Vsymbol_E13("E13", VSYMBOL_E13_TEXT);
Text_msg Vsymbol_W45("W45", VSYMBOL_W45_TEXT);
Text_msg Vsymbol_E66("E66", VSYMBOL_E66_TEXT);
Text_msg Vsymbol_E77("E77", VSYMBOL_E77_TEXT);
Text_msg Vsymbol_E80("E80", VSYMBOL_E80_TEXT);
Text_msg Vsymbol_E127("E127", VSYMBOL_E127_TEXT);
Text_msg Vsymbol_E128("E128", VSYMBOL_E128_TEXT);
Text_msg Vsymbol_E130("E130", VSYMBOL_E130_TEXT);
Text_msg Vsymbol_E147("E147", VSYMBOL_E147_TEXT);
Text_msg Vsymbol_E148("E148", VSYMBOL_E148_TEXT);
Text_msg Vsymbol_E167("E167", VSYMBOL_E167_TEXT);

Text_msg Table_E33("E33", TABLE_E33_TEXT);
Text_msg Table_E12("E12", TABLE_E12_TEXT);
Text_msg Table_E52("E52", TABLE_E52_TEXT);
