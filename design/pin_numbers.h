// Pin numbers from a "pin_numbers" attribute text: "name:value" pairs that
// give ports (or their elements and fields) their node numbers, and the
// default node number of the ports of an object that names a part.
#pragma once

#include "foundation/frame/text_msg.h"

class Symbol_table;
class Tree_node;
class Vsymbol;

// The node number of a port that the part's pin list leaves free; it may
// repeat and is never overwritten by a pin list.
constexpr int Free_part_node = 3201;

// Applies the pairs of `text` to the ports of `object` (an entity, component
// or port list).  Errors are reported at `node` and the scan goes on, except
// after a malformed pair (E1100).
void Apply_pin_numbers(Symbol_table* table, Vsymbol* object, const char* text, const Tree_node* node);
// Initialises the object's members, then gives every scalar port element
// without a node number the free part node.
void Mark_part_ports(Symbol_table* table, Vsymbol* object, const Tree_node* node);
