// Blocks and the device base.
//
// A Block owns the nodes and column spaces of a device-level netlist and
// offers the lookups the node model needs.  Pld is a Block for one target
// device: device and package names, pin map, the attributes of all nodes,
// and the six device operations that device classes override and that the
// PLA writer calls while it maps the netlist onto the device.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <unordered_map>
#include <vector>

#include "foundation/sets/object.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registry.h"

class Domain;
class Nodea;

class Block : public Object {
    ZYRA_PERSISTENT(Block)
public:
    Block() = default;
    Block(int block_number, const char* name, int device_id);
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() override;

    // Device operations (slots 8 to 13).  A plain Block has no device: asking
    // it about pins is fatal E3027.
    virtual bool is_device_pin(int pin);
    virtual int pin_entry(int pin);
    virtual bool keep_node(Nodea* node);
    virtual void find_globals();
    virtual void connect_globals();
    virtual void match_node(Domain* domain, Nodea* node);

    // Builds the main column space, Domain 2, from the nodes and appends it.
    Domain* build_domain();
    // Adds to the target's list for the qualifier a one-literal cube reading
    // the column (node_ref, att_ref) of Domain 2.
    void connect(int node_ref, int att_ref, int target_node_ref, int qualifier, bool negative);
    // The first Domain of the number; none is fatal E3016.
    Domain* get_domain(int n) const;
    // The first Domain of the number, or null.
    Domain* find_domain(int n) const;
    Nodea* find_node(int node_ref) const;
    Nodea* node_of_column(int column) const;
    // While the node list stands still (template matching), find_node reads
    // an index of the list's first node for each reference instead of
    // walking the list; whoever changes the list meanwhile ends the index.
    void index_nodes();
    void end_node_index();

    // From here on the block owns the netlist made for it: every node,
    // Domain and cube whose owner (or whose Domain's owner) is this block
    // is recorded as it is made, and deleting the block deletes each of
    // them once, those taken out of the node list or off a cube list too.
    // Off unless asked for: whoever builds a netlist without it frees it.
    void keep_netlist() { keeps_netlist = true; }
    // Notes a netlist object made for the block (nothing unless kept).
    void record_made(Object* made) {
        if (keeps_netlist) made_objects.push_back(made);
    }

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int32_t spare_count = 0;  // stored with the block, filled by nothing
    int32_t* spare_values = nullptr;
    Object_list spare_list;  // stored and emptied with the block, filled by nothing
    int32_t flag_union = 0;  // union of the flags of all nodes
    int32_t all_flags = 0;   // attribute bits of every node
    int32_t device_id = 0;
    Object_list domains;
    Object_list nodes;  // in creation order
    char* name = nullptr;
    int32_t block_number = 0;

private:
    // The lists that name them go first, then every recorded object.
    void delete_netlist();

    bool keeps_netlist = false;
    std::vector<Object*> made_objects;  // owned while keeps_netlist
    bool node_index_on = false;
    std::unordered_map<int32_t, Nodea*> node_index;
};

class Pld : public Block {
    ZYRA_PERSISTENT(Pld)
public:
    Pld() = default;
    Pld(int block_number, const char* device_name, int device_id, int all_flags, int32_t* pin_map, const char* package);
    ~Pld() override;

    bool is_device_pin(int pin) override;

    // Calls match_node with Domain 2 for every node whose pin is 0 or more.
    void match_templates();
    void add_string(const char* text);
    // ".type " and the letters of the set type flags.
    void write_type(std::ostream& os) const;

    // Maps the netlist onto the device and writes the PLA file to the open
    // stream; the caller checks the stream.  Defined in the PLA writer's
    // library, pcsrc/pld2pla/pla_writer.cpp, not here: the node model links
    // without the writer, and tortl, whose output step calls this, links
    // pld2pla for it.
    void write_pla(std::ostream& out, const char* title, bool skip_mapping);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    int32_t type_f = 1;
    int32_t type_r = 0;
    int32_t type_d = 1;
    int32_t* pin_map = nullptr;  // not owned; entry per pin number
    int8_t default_oe = 0;
    char* device_name = nullptr;
    char* package = nullptr;
    char* reserved_pins = nullptr;
    Object_list strings;
};

// Process-wide state of the device mapping, shared by the node model, the
// template matcher and the PLA writer.
struct Mapping_state {
    // Nodes found unneeded (by the release cascade or the writer's removal
    // passes), waiting to be taken out of their block and reported.
    Object_list removed_nodes;
    // Set by the template matcher when it changed the netlist.
    int templates_changed = 0;
    // Empties the list (the nodes stay) and clears the flag.
    void reset();
};
extern Mapping_state Pld_mapping;

// Registers the node-model classes with the class registry in their fixed
// order; done at start-up, and harmless to call again.
void Register_pld_classes();
