// Fatal messages of the node model; defined with the blocks, in
// pcsrc/pldnda/block.cpp.
#pragma once

#include "foundation/frame/text_msg.h"

extern Text_msg E3013_msg;  // an operation a node class does not offer
extern Text_msg E3016_msg;  // no column space of that number
extern Text_msg E3027_msg;  // inconsistent netlist (qualifier, count, column, node)
extern Text_msg E3029_msg;  // more node outputs than the bit sets hold: the outputs, the limit
#define E3029_TEXT "The design's PLD netlist needs %d node outputs, past vhsyn's limit of %d."

// E3027 with its built-in text; the run ends.
[[noreturn]] void Node_internal_error();
// A fatal message without code ("Abort:  " and the text); the run ends.
[[noreturn]] void Node_fatal(const char* text);

class Metaclass;
class Object_list;
// Every element of a list read from a design file is of the class (or
// still waiting for its object); another class is fatal E3027.
void Check_list_class(const Object_list& list, const Metaclass& record);
