// The RTL primitive library: the components of the package rtlpkg that
// synthesis instantiates for registers, latches, three-state buffers and
// mux cells, and the primitive signatures that say which qualifier of a
// device node each port of a primitive feeds.
//
// A primitive component carries the attribute "atomic_rtl", whose value,
// an enumeration literal of rtlpkg, names the primitive by its position.
#pragma once

#include <initializer_list>
#include <vector>

#include "foundation/frame/text_msg.h"

class Expr_node;
class Port_map;
class Port_map_vhsyn;
class Symbol_table;
class Vsymbol;

// Positions of the "atomic_rtl" type that the library builds itself.
enum Atomic_rtl_position {
    Atomic_dff = 1,
    Atomic_bufoe = 5,
    Atomic_dsrff = 8,
    Atomic_dsrlch = 26,
    Atomic_tgfrag_m = 35,
    Atomic_signature_count = 29,  // positions 0 to 28 have a signature
    Atomic_position_count = 40,   // 40 itself means "no primitive"
};

// One port of a primitive: its name and mode (Mode_in, Mode_out,
// Mode_inout); a table ends with an entry without a name.
struct Primitive_port {
    const char* name;
    int mode;
};

extern const Primitive_port Dff_ports[];
extern const Primitive_port Dsrff_ports[];
extern const Primitive_port Bufoe_ports[];
extern const Primitive_port Dsrlch_ports[];
extern const Primitive_port Tgfrag_m_ports[];

// The component of that name when the table has one; else declares it,
// with its ports in table order (type bit) and the attribute "atomic_rtl"
// at the position.  A table without an enumeration-typed "atomic_rtl"
// attribute, or whose type has no literal at the position, ends the run
// with E448 - unless the literal is optional: the FPGA's logic cells sit at
// the "no primitive" position, which a design's type need not name, and are
// then declared without the attribute.
Vsymbol* Declare_primitive_component(const char* name, Symbol_table* table, int position, const Primitive_port* ports,
                                     bool literal_optional = false);

// The cached component of one of the five primitives for the table,
// declared on first use.
Vsymbol* Primitive_component(const char* name, Symbol_table* table, int position, const Primitive_port* ports);
// Forgets the cached components (a new run, or a test).
void Reset_primitive_components();

// An instance of the component labelled so, with the actuals by position
// (their references taken over).  Level 1: the ports are not type-checked
// against the signals, which may be std_logic where the ports are bit.
// Defined in pcsrc/tortl/to_rtl.cpp.
Port_map_vhsyn* Positional_instance(Symbol_table* table, const char* label, Vsymbol* component,
                                    std::initializer_list<Expr_node*> actuals);

// The static integer value of the instance's generic (index from 0): -1
// when the instance has no such generic, 0 when its actual is not static.
int Generic_value(const Port_map* instance, int index);

// How one generic changes a signature's qualifier list: either the
// inversion marker (its value 1 inverts the node's output), or slot rules:
// a value n (1 or 2) sets entry `port` (from 1) to values[n - 1].
struct Slot_rule {
    int port;
    int values[2];
    int count;
};
struct Generic_rule {
    bool inversion = false;
    std::vector<Slot_rule> slots;
};

// Qualifier values: 5 to 26 an input qualifier of the node, 1 to 4 an
// output attribute (qi, pin, q, cmo), 0 an unused port, 1000 and 1001 a
// port passed over.
enum { Port_passed_over = 1000, Port_passed_over_2 = 1001 };

struct Primitive_signature {
    std::vector<int> base;
    std::vector<Generic_rule> generics;  // by generic number - 1

    int length() const { return static_cast<int>(base.size()); }
    // Fills output (room for length() + 1 entries) with the instance's
    // qualifier list and a terminating 0; returns the length.  A generic of
    // value 0, or of a value its rule has no entry for, changes nothing.
    static int qualifiers(const Primitive_signature* signature, const Port_map* instance, int* output);
    // 1 when the generic with the inversion marker has the value 1.
    static int output_inverted(const Primitive_signature* signature, const Port_map* instance);
};

// The signature of a position (0 to 28), else null.
const Primitive_signature* Primitive_signature_at(int position);
// The primitive cell type of the node model for a position (0 to 39; none
// beyond 28), else 0 (none).
int Primitive_cell_type_at(int position);
// The primitive's name at a position ("DFF", "TG_frag_m", ...), or null.
const char* Primitive_name_at(int position);

extern Text_msg Primitives_E448;  // a standard symbol that synthesis needs is missing: name
#define PRIMITIVES_E448_TEXT "The design lacks the standard symbol '%s' that synthesis needs."
