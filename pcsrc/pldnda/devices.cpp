// The fixed-table device classes and the global-signal machinery that all
// device classes share.
#include "pcsrc/pldnda/devices.h"

#include <iostream>
#include <set>
#include <vector>

#include "foundation/frame/report.h"
#include "foundation/store/store_registration.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/node_messages.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"

// Describes device pins by tables and ties global reset, preset, clock and output-enable signals
// to the nodes that lack terms of their own. Constructors that take a block number expand compact
// pin rows into one static table per class, which node matching then uses. Most classes look for a
// global source at a fixed pin, put it into the shared Pld_globals and let the connecting
// functions walk the nodes, so qualifiers and the current device must be set before those calls.
// The 703 and 704 instead trace their sources through the netlist in find_globals, which has to
// run before connect_globals.
Metaclass Pld_77q65::class_record;
Metaclass Pld_871::class_record;
Metaclass Pld_885::class_record;
Metaclass Pld_888::class_record;
Metaclass Pld_899::class_record;
Metaclass Pld_880::class_record;
Metaclass Pld_703::class_record;
Metaclass Pld_704::class_record;

Global_signals Pld_globals;

namespace {

// One bit for each primitive type, so type 3 gives 8. The type must lie in 0 to 31 for the shift
// to be defined.
uint32_t T(int type) { return uint32_t(1) << type; }

// In_out is the two bits of In and Out together. None is 4 rather than 0, which keeps a listed pin
// without a direction distinct from the 0 that pin_entry returns for a pin outside the table.
enum Direction { In = 1, Out = 2, In_out = 3, None = 4 };

const uint32_t A = Default_pin_mask;                 // pin, q, cmo, cmi, di
const uint32_t A_d = Default_pin_mask | (1u << 17);  // ... and d
const uint32_t All_types = 0xFFFFFFFFu;

// Registers and buffers of the 871, 888 and 899 macrocells.
const uint32_t R = T(PT_DLTCH) | T(PT_DFF) | T(PT_XDFF) | T(PT_JKFF) | T(PT_BUF) | T(PT_BUFOE) | T(PT_SRL) |
                   T(PT_SRFF) | T(PT_DSRFF) | T(PT_TFF);
// The same for the 703 and 704, with OEBUF in place of BUFOE.
const uint32_t S = T(PT_DLTCH) | T(PT_DFF) | T(PT_XDFF) | T(PT_JKFF) | T(PT_BUF) | T(PT_SRL) | T(PT_SRFF) |
                   T(PT_DSRFF) | T(PT_TFF) | T(PT_OEBUF);

// One row stands for the pins first to last, both included, that share the same properties. Pins
// are numbered from 1.
struct Pin_range {
    int first, last;
    int direction;
    uint32_t attributes;
    uint32_t types;
};

// The tables, rewritten from these rows on every construction.
const Pin_range Rows_77q65[] = {
    {1, 11, In, A, T(PT_BUF)},
    {12, 12, None, A, 0},
    {13, 13, In, A, T(PT_BUF)},
    {14, 23, In_out, A, T(PT_DFF) | T(PT_BUF) | T(PT_BUFOE) | T(PT_TFF) | T(PT_MC_77Q65)},
    {24, 24, None, A, 0},
    // The two virtual pins of the global reset and preset terms.
    {25, 26, In_out, 0, 0},
};

const Pin_range Rows_871[] = {
    {1, 2, In, A, T(PT_BUF)},
    {3, 10, In_out, A, R | T(PT_MC_871)},
    {11, 11, In, A, T(PT_BUF)},
    {12, 12, None, A, 0},
    {13, 13, In, A, T(PT_BUF)},
    {14, 14, In_out, A, T(PT_BUF)},
    {15, 21, In_out, A, R | T(PT_MC_871)},
    {22, 22, In, A, R | T(PT_MC_871)},
    {23, 23, None, A, T(PT_BUF)},
    {24, 24, In, A, 0},
};

const Pin_range Rows_888[] = {
    {1, 2, In, A, T(PT_BUF)},   {3, 7, In_out, A, R | T(PT_MC_888)},
    {8, 8, None, A, 0},         {9, 11, In_out, A, R | T(PT_MC_888)},
    {12, 17, In, A, T(PT_BUF)}, {18, 20, In_out, A, R | T(PT_MC_888)},
    {21, 22, None, A, 0},       {23, 27, In_out, A, R | T(PT_MC_888)},
    {28, 28, In, A, T(PT_BUF)},
};

// Extends the common register set R, so a type added to R is also accepted here and in the 871 and
// 888 rows.
const uint32_t Cell_899 = R | T(PT_MC_895) | T(PT_IDFF) | T(PT_XBUF) | T(PT_OEBUF);
const Pin_range Rows_899[] = {
    {1, 2, In, A, T(PT_BUF)},     {3, 6, In_out, A, Cell_899},   {7, 8, None, A, 0},
    {9, 12, In_out, A, Cell_899}, {13, 16, In, A, T(PT_BUF)},    {17, 20, In_out, A, Cell_899},
    {21, 22, None, A, 0},         {23, 26, In_out, A, Cell_899}, {27, 28, In, A, T(PT_BUF)},
};

const uint32_t Io_885 = T(PT_DFF) | T(PT_XDFF) | T(PT_BUFOE) | T(PT_IOMC_885) | T(PT_IR_885) | T(PT_IDFF);
const Pin_range Rows_885[] = {
    {1, 2, In, A, T(PT_BUF)},
    {3, 7, In, A_d, T(PT_BUF) | T(PT_IR_885)},
    {8, 8, None, 0, 0},
    {9, 14, In, A_d, T(PT_BUF) | T(PT_IR_885)},
    {15, 20, In_out, A_d, Io_885},
    {21, 22, None, 0, 0},
    {23, 28, In_out, A_d, Io_885},
    {29, 30, Out, A, T(PT_BUF)},
    {31, 34, In_out, A_d, T(PT_DFF) | T(PT_XDFF) | T(PT_BUFOE) | T(PT_BR_885)},
    {35, 40, In, A, T(PT_BUF)},
};

const uint32_t Io_880 = T(PT_DFF) | T(PT_XDFF) | T(PT_BUFOE) | T(PT_MC_880) | T(PT_IR_880);
const Pin_range Rows_880[] = {
    {1, 2, In, A, T(PT_BUF)},
    {3, 7, In, A_d, T(PT_BUF) | T(PT_IR_880)},
    {8, 8, None, 0, 0},
    {9, 14, In, A_d, T(PT_BUF) | T(PT_IR_880)},
    {15, 20, In_out, A_d, Io_880},
    {21, 22, None, A, 0},
    {23, 28, In_out, A_d, Io_880},
    {29, 30, Out, A, T(PT_BUF)},
    {31, 34, In_out, A, T(PT_DFF) | T(PT_XDFF) | T(PT_BUFOE) | T(PT_BR_880)},
    {35, 40, In, A, T(PT_BUF)},
};

const Pin_range Rows_703[] = {
    {1, 6, In, A, T(PT_BUF) | T(PT_OEBUF)},
    {7, 8, None, A, 0},
    {9, 14, In, A, T(PT_BUF) | T(PT_OEBUF)},
    {15, 17, In_out, A, S},
    {18, 19, Out, A, S},
    {20, 22, None, A, 0},
    {23, 25, Out, A, S},
    {26, 28, In, A, S},
};

const uint32_t In_704 = T(PT_BUF) | T(PT_OEBUF);
const Pin_range Rows_704[] = {
    {1, 1, None, A, 0},   {2, 7, In, A, In_704},   {8, 8, In, A, 0},     {9, 10, In, A, In_704},
    {11, 12, None, A, 0}, {13, 13, In, A, In_704}, {14, 14, None, A, 0}, {15, 19, In, A, In_704},
    {20, 20, None, A, 0}, {21, 21, Out, A, S},     {22, 22, Out, A, 0},  {23, 27, Out, A, S},
    {28, 30, None, A, 0}, {31, 34, Out, A, S},     {35, 36, None, A, 0}, {37, 42, Out, A, S},
    {43, 43, None, A, 0}, {44, 44, In, A, In_704},
};

// One table per class, shared by the devices of that class. A change made through one device is
// seen by the others.
Pin_record Table_77q65[26], Table_871[24], Table_885[40], Table_888[28], Table_899[28], Table_880[40], Table_703[28],
    Table_704[44];

template <size_t N, size_t M>
void Fill(Pin_record (&table)[N], const Pin_range (&rows)[M]) {
    // Pin p lands in entry p - 1, so a row {3, 10, ...} fills entries 2 to 9. Rows must stay
    // within 1 to N, as the index is not checked, and a pin that no row names keeps its old entry.
    for (const Pin_range& r : rows)
        for (int p = r.first; p <= r.last; ++p) table[p - 1] = Pin_record{r.direction, r.attributes, r.types, 0};
}

// The first node of the device on the pin, or null.
Nodea* Node_at_pin(Pld* device, int pin) {
    gslist_iterator<Object> it(device->nodes);
    while (Object* o = it.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        if (n->pin == pin) return n;
    }
    return nullptr;
}

// Copies the pointers in list order, so the loops that connect or retype nodes hold no list
// iterator while they do it.
std::vector<Nodea*> Nodes_of(Pld* device) {
    std::vector<Nodea*> v;
    gslist_iterator<Object> it(device->nodes);
    while (Object* o = it.next()) v.push_back(static_cast<Nodea*>(o));
    return v;
}

// Overwrites the single shared connection, so the Connect_global call that uses it must come
// before the next Set_connection.
void Set_connection(int node_ref, int att_ref, int qualifier, uint32_t mask, int low, int high) {
    Pld_globals.connection = Global_connection{node_ref, att_ref, qualifier, mask, low, high};
}

void No_source_warning(const char* kind, Nodea* n) {
    // A null name is replaced by an empty string, since streaming a null char pointer is
    // undefined.
    std::cerr << "\nVHSYN: Warning: No " << kind << " node found\n"
              << "VHSYN: trying to setup initialization\n"
              << "VHSYN: to initialize " << (n->node_name ? n->node_name : "") << "\n";
}

}  // namespace

// ---------------------------------------------------------------- globals

void Connect_global(Pld* device, Global_filter filter) {
    // The connection is taken from the shared state that Set_connection filled, and what gets
    // connected depends on the filter: Filter_plain tests neither type nor pin, the others test
    // the type mask, and Filter_ranged tests the pin range as well.
    const Global_connection& c = Pld_globals.connection;
    for (Nodea* n : Nodes_of(device)) {
        // A node that already has terms for this qualifier keeps them; the global signal is a
        // default, not an override.
        if (!n->allows_qualifier(c.qualifier) || n->has_cubes(c.qualifier)) continue;
        if (filter != Filter_plain && !(c.type_mask & T(n->prim_type))) continue;
        // Pin 0 passes the range test, so nodes without a pin are connected too. With the range 15
        // to 28, a node on pin 14 is skipped while one on pin 0 is not.
        if (filter == Filter_ranged && n->pin != 0 && (n->pin < c.pin_low || n->pin > c.pin_high)) continue;
        device->connect(c.node_ref, c.att_ref, n->node_ref, c.qualifier, false);
    }
}

// Gives nodes with a requested start value their link to the global reset or preset. It takes no
// arguments: current_device and both sources must have been set in Pld_globals beforehand.
void Connect_initial_value() {
    Pld* device = Pld_globals.current_device;
    const Global_source& reset = Pld_globals.reset_source;
    const Global_source& preset = Pld_globals.preset_source;
    for (Nodea* n : Nodes_of(device)) {
        if (!n->allows_qualifier(Q_ap) && !n->allows_qualifier(Q_ar) && !n->allows_qualifier(Q_sp) &&
            !n->allows_qualifier(Q_sr))
            continue;
        // A value of -1 means that there is nothing to connect, and a real node reference at this
        // stage is fatal. What goes on is therefore a value below -1, such as -2.
        if (n->init_node_ref == -1) continue;
        if (n->init_node_ref >= 0) Node_fatal("Internal error: reset node should have been connected earlier\n");
        // A nonzero start value asks for preset and zero asks for reset. A preset source with
        // node_ref 0 counts as not found and leads to a warning instead of a link.
        if (n->init_value != 0) {
            if (preset.node_ref != 0)
                device->connect(preset.node_ref, preset.att_ref, n->node_ref, preset.qualifier, false);
            else
                No_source_warning("preset", n);
        } else {
            if (reset.node_ref == 0) No_source_warning("reset", n);
            device->connect(reset.node_ref, reset.att_ref, n->node_ref, reset.qualifier, false);
        }
    }
}

// Turns a register into an input register without touching the cubes that read it. They refer to a
// column number, so renaming the column from q to qi redirects them at once.
void Make_input_register(Pld* device, Nodea* n, int type) {
    n->prim_type = type;
    // It keeps its own clock: the clock terms become the input clock's.
    n->cubes.replace_key(Q_c - First_input_qualifier, Q_ci - First_input_qualifier);
    // Flag 0 keeps the inverted bits, so readers see the same polarity as before.
    device->get_domain(2)->rename_column(n->node_ref, Q_q, n->node_ref, Q_qi, 0);
}

// ---------------------------------------------------------------- fixed tables

Fixed_table_pld::Fixed_table_pld(int block_number, const char* device_name, int id, int32_t* pin_map,
                                 const char* package, Pin_record* table, int rows, int last_device_pin, int keep_above)
    : Pld(block_number, device_name, id, 0, pin_map, package),
      table_(table),
      rows_(rows),
      last_device_pin_(last_device_pin),
      keep_above_(keep_above) {
    // The 885 and 880 constructors set this to 1 after this base constructor has run.
    type_d = 0;
}

// Narrower than the table for some devices: the 885 has 40 rows but 28 device pins, so pin 29 has
// an entry and is still no device pin.
bool Fixed_table_pld::is_device_pin(int pin) { return pin >= 1 && pin <= last_device_pin_; }

// Returns the direction, or 0 for a missing table or a pin outside the rows. No Direction has the
// value 0.
int Fixed_table_pld::pin_entry(int pin) { return table_ && pin >= 1 && pin <= rows_ ? table_[pin - 1].direction : 0; }

// A limit of 0 turns this off, so no node is kept. A limit of 28 keeps nodes on pin 29 and above.
bool Fixed_table_pld::keep_node(Nodea* node) { return keep_above_ > 0 && node->pin > keep_above_; }

void Fixed_table_pld::match_node(Domain* domain, Nodea* node) {
    // Matching is repeated on the same node until a call reports that it did nothing more.
    while (Template_match(domain, this, node, table_, rows_)) {}
}

void Fixed_table_pld::global_at_pin(int pin, Global_source& source, Global_filter filter, uint32_t mask, int low,
                                    int high) {
    // The caller must have set source.qualifier already, since it is passed on below. Without a
    // node on the pin the function returns early and the source keeps its previous values.
    Nodea* n = Node_at_pin(this, pin);
    if (!n) return;
    source.node_ref = n->node_ref;
    source.att_ref = Primitive_att_ref(n->prim_type);
    Set_connection(source.node_ref, source.att_ref, source.qualifier, mask, low, high);
    Connect_global(this, filter);
    // Done after connecting: the node has served as the source and gives up its pin, so a later
    // search for that pin no longer finds it.
    n->is_virtual = 1;
    n->pin = 0;
}

void Fixed_table_pld::input_registers(int type) {
    // A DFF on pins 1 to 28 without any d terms has no logic in front of it, which is what marks
    // it as an input register.
    for (Nodea* n : Nodes_of(this))
        if (n->prim_type == PT_DFF && n->pin >= 1 && n->pin <= 28 && !n->has_cubes(Q_d))
            Make_input_register(this, n, type);
}

void Fixed_table_pld::global_clock(uint32_t mask) {
    Nodea* clock = Node_at_pin(this, 2);
    // Pin 2 is preferred as the clock. If it has no node, the first node on pin 3 that allows cmo
    // terms is taken, and without either one nothing is connected.
    if (!clock) {
        for (Nodea* n : Nodes_of(this))
            if (n->pin == 3 && n->allows_qualifier(Q_cmo)) {
                clock = n;
                break;
            }
    }
    if (!clock) return;
    // Goes to the input clock ci of the types in the mask, on pins 3 to 28 or without a pin.
    Set_connection(clock->node_ref, Primitive_att_ref(clock->prim_type), Q_ci, mask, 3, 28);
    Connect_global(this, Filter_ranged);
}

// TABLE must be the array itself, not a pointer, or the sizeof division would give a wrong row
// count. The base constructor just receives the table's address, so filling it afterwards in the
// body is early enough.
#define FIXED_TABLE_CONSTRUCTORS(X, ID, TABLE, ROWS, LAST, KEEP)                                                  \
    X::X() : Fixed_table_pld(TABLE, sizeof TABLE / sizeof TABLE[0], LAST, KEEP) {}                                \
    X::X(int block_number, const char* device_name, int32_t* pin_map, const char* package)                        \
        : Fixed_table_pld(block_number, device_name, ID, pin_map, package, TABLE, sizeof TABLE / sizeof TABLE[0], \
                          LAST, KEEP) {                                                                           \
        Fill(TABLE, ROWS);                                                                                        \
    }

// The last two arguments are the highest device pin and the limit for keep_node. For the 77q65
// both are 24, so the virtual pins 25 and 26 are no device pins, yet nodes placed on them are
// kept.
FIXED_TABLE_CONSTRUCTORS(Pld_77q65, Device_77q65, Table_77q65, Rows_77q65, 24, 24)
FIXED_TABLE_CONSTRUCTORS(Pld_871, Device_871, Table_871, Rows_871, 24, 0)
FIXED_TABLE_CONSTRUCTORS(Pld_888, Device_888, Table_888, Rows_888, 28, 28)
FIXED_TABLE_CONSTRUCTORS(Pld_899, Device_899, Table_899, Rows_899, 28, 0)

Pld_885::Pld_885() : Fixed_table_pld(Table_885, 40, 28, 28) {}
// Written out instead of using the macro because type_d has to be changed in the body, after the
// base constructor has cleared it.
Pld_885::Pld_885(int block_number, const char* device_name, int32_t* pin_map, const char* package)
    : Fixed_table_pld(block_number, device_name, Device_885, pin_map, package, Table_885, 40, 28, 28) {
    Fill(Table_885, Rows_885);
    type_d = 1;
}

Pld_880::Pld_880() : Fixed_table_pld(Table_880, 40, 28, 28) {}
Pld_880::Pld_880(int block_number, const char* device_name, int32_t* pin_map, const char* package)
    : Fixed_table_pld(block_number, device_name, Device_880, pin_map, package, Table_880, 40, 28, 28) {
    Fill(Table_880, Rows_880);
    type_d = 1;
}

void Pld_77q65::connect_globals() {
    get_domain(2);
    // The qualifiers go in first because global_at_pin reads them from the sources: reset acts
    // through ar and preset through sp.
    Pld_globals.reset_source.qualifier = Q_ar;
    Pld_globals.preset_source.qualifier = Q_sp;
    global_at_pin(25, Pld_globals.reset_source, Filter_plain, All_types, 0, 0);
    global_at_pin(26, Pld_globals.preset_source, Filter_plain, All_types, 0, 0);
    // Connect_initial_value finds its device here, and it runs last so that both sources are
    // already filled in.
    Pld_globals.current_device = this;
    Connect_initial_value();
}

void Pld_888::connect_globals() {
    get_domain(2);
    Pld_globals.reset_source.qualifier = Q_ar;
    // Pin 29 lies beyond the 28 table rows. A node there survives because the limit of 28 makes
    // keep_node accept it.
    global_at_pin(29, Pld_globals.reset_source, Filter_plain, All_types, 0, 0);
    Pld_globals.current_device = this;
    Connect_initial_value();
}

void Fixed_table_pld::register_family_globals(int input_register, uint32_t clock_types, Global_filter filter) {
    get_domain(2);
    Pld_globals.reset_source.qualifier = Q_sr;
    Pld_globals.preset_source.qualifier = Q_sp;
    // Must precede global_clock. It moves a register's own clock terms to ci, and Connect_global
    // then passes that node over; in the other order the global clock would be connected first.
    input_registers(input_register);
    global_clock(clock_types);
    // The type mask and the range 15 to 28 take effect for the 885, which passes Filter_ranged.
    // The 880 passes Filter_plain, which ignores both.
    global_at_pin(29, Pld_globals.reset_source, filter, All_types, 15, 28);
    global_at_pin(30, Pld_globals.preset_source, filter, All_types, 15, 28);
}

void Pld_885::connect_globals() {
    register_family_globals(PT_IR_885, T(PT_IOMC_885) | T(PT_IR_885) | T(PT_IDFF), Filter_ranged);
    Pld_globals.current_device = this;
    Connect_initial_value();
}

void Pld_880::connect_globals() {
    // No pin range for reset and preset, and no initial-value pass.
    register_family_globals(PT_IR_880, T(PT_MC_880) | T(PT_IR_880) | T(PT_IDFF), Filter_plain);
}

// ---------------------------------------------------------------- 703 and 704

namespace {

// One bit per qualifier number. A source node carries these bits in global_mask, which makes
// connect_globals pass it over.
const int32_t Global_qualifiers = (1 << Q_ap) | (1 << Q_ar) | (1 << Q_oe);

void Drop_global_lists(Nodea* n) {
    n->drop_qualifier(Q_ar);
    n->drop_qualifier(Q_ap);
    n->drop_qualifier(Q_oe);
}

}  // namespace

Searching_pld::Searching_pld(Pin_record* table, int rows, int last_device_pin, int reset_pin, int oe_pin_a,
                             int oe_pin_b, bool skip_float)
    : Fixed_table_pld(table, rows, last_device_pin, 0),
      reset_pin_(reset_pin),
      oe_pin_a_(oe_pin_a),
      oe_pin_b_(oe_pin_b),
      skip_float_(skip_float) {}

Searching_pld::Searching_pld(int block_number, const char* device_name, int id, int32_t* pin_map, const char* package,
                             Pin_record* table, int rows, int last_device_pin, int reset_pin, int oe_pin_a,
                             int oe_pin_b, bool skip_float)
    : Fixed_table_pld(block_number, device_name, id, pin_map, package, table, rows, last_device_pin, 0),
      reset_pin_(reset_pin),
      oe_pin_a_(oe_pin_a),
      oe_pin_b_(oe_pin_b),
      skip_float_(skip_float) {}

bool Searching_pld::is_source(Nodea* node) const { return node->node_ref == reset_node || node->node_ref == oe_node; }

// Finds the reset and output-enable sources by starting at their pins and following the signal
// from node to node. The results stay in the device for is_source and connect_globals.
void Searching_pld::find_globals() {
    get_domain(2);
    struct Search {
        // -999 marks a source that has not been found; the tests here and in connect_globals
        // compare against it.
        int32_t node_ref = -999;
        int32_t att_ref = -999;
        std::set<Nodea*> adopted;  // each node becomes the source at most once
        // Makes the node the current source, replacing the previous one, and strips its own ar, ap
        // and oe terms. It returns false for a node adopted before, which bounds the search even
        // when nodes refer to each other in a ring.
        bool adopt(Nodea* n) {
            if (!adopted.insert(n).second) return false;
            node_ref = n->node_ref;
            att_ref = Primitive_att_ref(n->prim_type);
            n->global_mask |= Global_qualifiers;
            Drop_global_lists(n);
            return true;
        }
    } reset, oe;
    std::vector<Nodea*> nodes = Nodes_of(this);
    for (Nodea* n : nodes) {
        if (skip_float_ && (n->flags & NF_FLOAT)) continue;
        if (n->pin == reset_pin_) reset.adopt(n);
        // The two oe pins are equal in rank: if nodes sit on both, the later one in the list
        // replaces the earlier.
        if (n->pin == oe_pin_a_ || n->pin == oe_pin_b_) oe.adopt(n);
    }
    // Follows buffers and other logic behind the pin. If B reads the reset node A, B becomes the
    // source, and if C then reads B, C does. Passes repeat because a reader may stand earlier in
    // the list than its source.
    for (bool changed = true; changed;) {
        changed = false;
        for (Nodea* n : nodes) {
            if (n->node_ref == reset.node_ref || n->node_ref == oe.node_ref) continue;
            for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
                // Reading the signal as ap or ar is its final use as a reset, so that does not
                // move the source on. The next line treats oe the same way.
                if (q != Q_ap && q != Q_ar && n->references(q, reset.node_ref) && reset.adopt(n)) changed = true;
                if (q != Q_oe && n->references(q, oe.node_ref) && oe.adopt(n)) changed = true;
            }
        }
    }
    reset_node = reset.node_ref;
    reset_att = reset.att_ref;
    oe_node = oe.node_ref;
    oe_att = oe.att_ref;
    if (reset_node == -999) missing_reset();
    if (oe_node == -999) missing_oe();
}

void Searching_pld::connect_globals() {
    get_domain(2);
    if (reset_node == -999) return;
    for (Nodea* n : Nodes_of(this)) {
        // Both qualifiers are required because the start value decides between them: nonzero
        // connects the reset to ap, zero to ar.
        if (!n->allows_qualifier(Q_ap) || !n->allows_qualifier(Q_ar)) continue;
        // Terms on either qualifier mean that the node has its own control, and mask bits mean
        // that it is a global source itself. Both are left as they are.
        if (n->has_cubes(Q_ap) || n->has_cubes(Q_ar) || (n->global_mask & ((1 << Q_ap) | (1 << Q_ar)))) continue;
        connect(reset_node, reset_att, n->node_ref, n->init_value != 0 ? Q_ap : Q_ar, true);
    }
    if (oe_node != -999) {
        for (Nodea* n : Nodes_of(this)) {
            if (!n->allows_qualifier(Q_oe) || n->has_cubes(Q_oe) || (n->global_mask & (1 << Q_oe))) continue;
            connect(oe_node, oe_att, n->node_ref, Q_oe, false);
        }
    }
    // Runs after the connecting loops, so a source node that allows the qualifier ends without ar,
    // ap or oe terms. The lookup result is tested because the node may not be found.
    Nodea* r = find_node(reset_node);
    if (r && r->allows_qualifier(Q_ar)) Drop_global_lists(r);
    Nodea* e = find_node(oe_node);
    if (e && e->allows_qualifier(Q_oe)) Drop_global_lists(e);
}

// The reset comes in on pin 1 and oe on pin 27. The base class compares two oe pins, so a device
// with one passes it twice.
Pld_703::Pld_703() : Searching_pld(Table_703, 28, 28, 1, 27, 27, true) {}
Pld_703::Pld_703(int block_number, const char* device_name, int32_t* pin_map, const char* package)
    : Searching_pld(block_number, device_name, Device_703, pin_map, package, Table_703, 28, 28, 1, 27, 27, true) {
    Fill(Table_703, Rows_703);
    Matcher.marker_703 = 1;
}

bool Pld_703::keep_node(Nodea* node) {
    // Tested first, so a floating node is dropped even when it sits on a global pin or is a
    // source.
    if (node->flags & NF_FLOAT) return false;
    return node->pin > 28 || node->pin == 1 || node->pin == 27 || is_source(node);
}

void Pld_703::missing_reset() {
    if (!Report_file.is_open()) return;
    Report_file << "didn't find reset signal\n";
    Report_file.flush();
}

void Pld_703::missing_oe() { std::cerr << "didn't find oe signal\n"; }

// The reset is on pin 2, oe on pin 3 or 4, and floating nodes take part in the pin search.
Pld_704::Pld_704() : Searching_pld(Table_704, 44, 46, 2, 3, 4, false) {}
Pld_704::Pld_704(int block_number, const char* device_name, int32_t* pin_map, const char* package)
    : Searching_pld(block_number, device_name, Device_704, pin_map, package, Table_704, 44, 46, 2, 3, 4, false) {
    Fill(Table_704, Rows_704);
}

// The global pins and the traced sources are kept along with nodes beyond the 44 table rows, so
// that they remain available when connect_globals looks them up.
bool Pld_704::keep_node(Nodea* node) {
    return node->pin > 44 || node->pin == 2 || node->pin == 3 || node->pin == 4 || is_source(node);
}

void Pld_704::missing_reset() { std::cerr << "VHSYN: warning! didn't find global reset signal\n"; }

void Pld_704::missing_oe() { std::cerr << "VHSYN: warning! didn't find global oe signal\n"; }

// ---------------------------------------------------------------- tables and registration

const Pin_record* Fixed_pin_table(int device_id, int& rows) {
    // The row counts must match the array sizes, since the caller has no other bound. An unknown
    // id gives null and 0 rows. Entries get their values when a device of the class is constructed
    // with a block number.
    switch (device_id) {
        case Device_77q65:
            rows = 26;
            return Table_77q65;
        case Device_871:
            rows = 24;
            return Table_871;
        case Device_885:
            rows = 40;
            return Table_885;
        case Device_888:
            rows = 28;
            return Table_888;
        case Device_899:
            rows = 28;
            return Table_899;
        case Device_880:
            rows = 40;
            return Table_880;
        case Device_703:
            rows = 28;
            return Table_703;
        case Device_704:
            rows = 44;
            return Table_704;
        default:
            rows = 0;
            return nullptr;
    }
}

// The parent link names Pld directly, although these classes reach it through Fixed_table_pld or
// Searching_pld. What those layers hold as table address and pin numbers depends on the class
// alone, and the default constructors supply it.
void Register_device_classes() {
    Enroll_class<Pld_77q65>("Pld_77q65");
    Enroll_parent<Pld_77q65, Pld>();
    Enroll_class<Pld_871>("Pld_871");
    Enroll_parent<Pld_871, Pld>();
    Enroll_class<Pld_885>("Pld_885");
    Enroll_parent<Pld_885, Pld>();
    Enroll_class<Pld_880>("Pld_880");
    Enroll_parent<Pld_880, Pld>();
    Enroll_class<Pld_888>("Pld_888");
    Enroll_parent<Pld_888, Pld>();
    Enroll_class<Pld_899>("Pld_899");
    Enroll_parent<Pld_899, Pld>();
    Enroll_class<Pld_703>("Pld_703");
    Enroll_parent<Pld_703, Pld>();
    Enroll_class<Pld_704>("Pld_704");
    Enroll_parent<Pld_704, Pld>();
    Enroll_class<Pld_table_driven>("Pld_table_driven");
    Enroll_parent<Pld_table_driven, Pld>();
}
