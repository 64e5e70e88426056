// The VHDL text of declarations, of type references and of the forms of
// statements that need a VHDL construct of their own: what the model and
// vifdump print must be VHDL that other tools read.
#pragma once

#include <iosfwd>

class Expr_node;
class Vsymbol;

// The type as a subtype indication: its name when it has a declared one,
// else the constrained base ("bit_vector(3 downto 0)", "integer RANGE 0 to
// 15"); an anonymous array of bits as "bit_vector(...)".
void Print_subtype_indication(std::ostream& os, Vsymbol* type);

// The declaration of a type, subtype, attribute or component; nothing for
// other symbols and for types without a declared name.
void Print_symbol_declaration(std::ostream& os, Vsymbol* symbol);

// A type, subtype or attribute declaration (printed before the objects of
// a region).
bool Is_type_or_attribute(const Vsymbol* symbol);

// A COMPONENT declaration with the generics and ports of a component or
// an entity.
void Print_component_declaration(std::ostream& os, Vsymbol* owner);

// One interface clause ("\tPORT(" or "\tGENERIC(") of an entity's or
// component's objects of one kind; nothing when it has none.
void Print_interface_clause(std::ostream& os, Vsymbol* owner, const char* word, bool generics);

// Whether a member of a region is the "%s_IBV" bit vector that synthesis
// made for the integer object declared right after it (not a declaration of
// the design's own).
bool Is_integer_companion(Vsymbol* member, Vsymbol* next);

// The clock edge of a clocked clause: "c'event AND c = '1'" for a clock
// signal c, "c'event AND (c = '0')" for a clock condition on c.
void Print_clock_edge(std::ostream& os, Expr_node* clock);
