// Nodes of the device-level netlist: pins, registers, buffers and device
// macrocells.  Each node carries, for every input qualifier its cell type
// allows, a list of Cubes whose sum is that input's function; its outputs
// are columns of the block's column space (Domain 2).  Adding and releasing
// cubes keeps the columns' use counts, and releasing the last use of a node
// removes that node and, in turn, what only it used.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "foundation/frame/containers.h"
#include "foundation/sets/object.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registry.h"

class Block;
class Cube;
class Domain;

// Attribute bits of a node, each named after the PLA group it produces.
enum Node_flag : int32_t {
    NF_ACTIVEHIGH = 0x1,
    NF_ACTIVELOW = 0x2,
    NF_DIVIDEOR = 0x4,
    NF_DFORCE = 0x8,
    NF_DT_OPT = 0x10,
    NF_EXPANDER = 0x20,
    NF_FLOAT = 0x40,
    NF_KEEPXOR = 0x80,
    NF_NOMIN = 0x100,
    NF_TFORCE = 0x200,
    NF_USEPOL = 0x400,
    NF_ADJ_FB = 0x800,
    NF_KEEPPOL = 0x1000,
    NF_FACTOR = 0x2000,
    NF_MCELL = 0x4000,
    NF_SOFT = 0x8000,
    NF_MIN_SS = 0x10000,
};
const int Node_flag_count = 17;
// The PLA group names of the flag bits, bit 0 first.
extern const char* const Node_flag_names[Node_flag_count];

// Pin codes besides pin and node numbers 1 to 3199.
const int Pin_float = 3201;    // a pin that is to float
const int Pin_special = 3202;  // a node whose columns are special
const int Pin_removed = -999;  // the node has been removed
const int Max_pin_number = 3199;

// The synthesis attributes of one VHDL signal, as a node reads them.  The
// design model's symbol offers them; tests give a table.
class Signal_attributes {
public:
    virtual ~Signal_attributes();
    // Whether the signal has the attribute at all.
    virtual bool has_attribute(const char* name) const = 0;
    // The attribute's value as text; empty when absent.
    virtual std::string attribute_text(const char* name) const = 0;
    // The attribute's integer (or enumeration position) value; -1 when
    // absent or not static.
    virtual int attribute_int(const char* name) const = 0;
};

class Nodea : public Object {
    ZYRA_PERSISTENT(Nodea)
public:
    Nodea();
    Nodea(int node_ref, const char* name, Block* owner, int pin, int prim_type, char is_virtual, int flags,
          const char* pin_text);
    Nodea(const Nodea&) = delete;
    Nodea& operator=(const Nodea&) = delete;
    ~Nodea() override;

    virtual int allows_qualifier(int q) const;    // slot 8
    virtual void reserved_operation();            // slot 9
    virtual int has_qualifier_list(int q) const;  // slot 10
    virtual int has_cubes(int q) const;           // slot 11
    virtual void add_flags(int mask);             // slot 12

    // The list of q (5 to 26, else fatal E3027), made empty when absent.
    Object_list* cube_list(int q);
    int get_polarity() const { return polarity; }
    int initial_value() const { return init_value; }
    Domain* get_domain(int n) const;

    // Appends the cube to q, counting its literals; literals over special
    // columns are dropped, and a cube left with none of its literals is
    // not added.  q = 0 does nothing.
    void add_cube(int q, Cube* cube);
    // Adds every cube of other's list (shared, not copied).
    void copy_cubes(int q, Nodea* other, int other_q);
    // Gives up every use that the cubes of q make; a node whose last use
    // goes is removed unless it must stay.  The list ends empty.
    void release_qualifier(int q);
    // Releases q and takes its list away: afterwards the node has no list
    // for q at all.
    void drop_qualifier(int q);
    // Pin -999 and every qualifier released.
    void remove();
    void set_initializer(int value, int node_ref, int att_ref);
    void connect_initializer();
    // Folds other into this node (polarity, flags, lab, initialiser).
    void merge(Nodea* other);
    // Some literal of q's cubes reads an output of node_ref.
    bool references(int q, int node_ref) const;
    // The column of the one literal that q's cubes read; false when there is
    // none.  A second literal ends the run (status 1).
    bool single_source(int q, int& node_ref, int& att_ref) const;

    // Qualifiers 5 to 26 that have a non-empty list.
    bool has_any_cubes() const;
    // Whether some column of Domain 2 naming this node has a use.
    bool has_counted_column() const;
    // Nonzero pin, a type with an output cell and some non-empty list: such
    // a node is never removed as unneeded.
    bool is_driven_pin_cell() const;

    std::ostream& print(std::ostream& os) const override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int8_t init_value = 0;
    int32_t init_node_ref = -1;
    int32_t init_att_ref = 0;
    char lab[3] = {0, 0, 0};
    int32_t done_mask = 0;
    int32_t polarity = 0;
    int32_t flags = 0;
    int8_t is_virtual = 0;
    gsparse<Object_list*> cubes;  // keyed by qualifier - 5
    Block* owner = nullptr;
    int32_t pin = 0;
    char* node_name = nullptr;
    char* pin_text = nullptr;
    int32_t node_ref = 0;
    int32_t prim_type = 0;
    int32_t global_mask = 0;

protected:
    void print_body(std::ostream& os, const char* head, bool with_polarity) const;
    Object_list* existing_list(int q) const;
    std::vector<Cube*> placed_cubes(int q) const;
};

class Inout_node : public Nodea {
    ZYRA_PERSISTENT(Inout_node)
public:
    Inout_node() = default;
    Inout_node(int node_ref, const char* name, Block* owner, int polarity, int pin, int prim_type, char is_virtual,
               int flags, const char* pin_text);

    int allows_qualifier(int q) const override { return Nodea::allows_qualifier(q); }
    void reserved_operation() override;
    void add_flags(int mask) override { Nodea::add_flags(mask); }

    // Flags, lab and the virtual mark from the signal's attributes.
    void read_attributes(const Signal_attributes& atts);

    std::ostream& print(std::ostream& os) const override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
};

// Checks the qualifier of a list operation: 5 to 26, else fatal E3027.
void Check_input_qualifier(int q);
