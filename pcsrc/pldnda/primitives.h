// Qualifiers and primitive cell types of the device-level netlist.
//
// A qualifier names one terminal of a cell: 1 to 4 are outputs (they form
// the columns of a block's column space), 5 to 26 are inputs (each carries a
// sum of product terms on the node).  A primitive cell type says which
// qualifiers a node may carry and which it must carry; masks hold bit q for
// qualifier q.
#pragma once

#include <cstdint>
#include <iosfwd>

enum Qualifier {
    Q_qi = 1,
    Q_pin,
    Q_q,
    Q_cmo,
    Q_cmi,
    Q_d_x1,
    Q_d_x2,
    Q_x1,
    Q_x2,
    Q_ci,
    Q_lh,
    Q_c,
    Q_ap,
    Q_ar,
    Q_sp,
    Q_sr,
    Q_d,
    Q_j,
    Q_k,
    Q_s,
    Q_t,
    Q_r,
    Q_oe,
    Q_di,
    Q_api,
    Q_ari
};
const int First_input_qualifier = Q_cmi;
const int Last_qualifier = Q_ari;

// ci, lh, c, ap, ar, sp, sr, oe, api, ari: one PLA section covers all nodes.
const int32_t Control_qualifier_mask = 0x681fc00;

inline int32_t Qualifier_bit(int q) { return static_cast<int32_t>(1u << q); }
inline bool Is_control_qualifier(int q) { return q > 0 && q < 32 && (Control_qualifier_mask & Qualifier_bit(q)); }

enum Primitive_type_number {
    PT_NONE,
    PT_DLTCH,
    PT_DFF,
    PT_XDFF,
    PT_JKFF,
    PT_BUF,
    PT_BUFOE,
    PT_SRL,
    PT_SRFF,
    PT_DSRFF,
    PT_TFF,
    PT_MC_77Q65,
    PT_MC_871,
    PT_BR_885,
    PT_IOMC_885,
    PT_IR_885,
    PT_MC_895,
    PT_MC_888,
    PT_BR_880,
    PT_MC_880,
    PT_IR_880,
    PT_IDFF,
    PT_XBUF,
    PT_OEBUF,
    PT_DSRLCH,
    PT_TSRFF
};
const int Primitive_type_count = 26;

struct Primitive_type {
    int32_t required;  // qualifiers a node of the type must carry
    int32_t allowed;   // qualifiers it may carry
    int32_t flags;     // read by nothing
    int32_t number;    // the entry's own index
    const char* name;
};

// The table, filled by Init_primitive_types; process-wide.
extern Primitive_type Primitive_types[Primitive_type_count];

void Init_primitive_types();

// Entry of a type number; a number outside the table is fatal E3028.
const Primitive_type& Primitive_entry(int type);
const char* Primitive_type_name(int type);
bool Primitive_allows(int type, int q);
bool Primitive_requires(int type, int q);
// A type has an output cell when it allows q or cmo.
bool Primitive_has_output_cell(int type);
// The first type, in table order, whose required mask lies inside the mask
// and whose allowed mask holds it; 0 when none.
int Primitive_type_of(int32_t qualifier_mask);
// The output attribute through which a cell of the type is read; type 0 or
// above 25 is fatal E3028.
int Primitive_att_ref(int type);

// The qualifier's name from the devices.dat keyword table ("qi" ... "ari");
// a number the table does not carry is fatal E3028.
const char* Qualifier_table_name(int q);
// The same for PLA signal names: cmo and cmi have the empty name.
const char* Qualifier_name(int q);

// Debug dumps (nothing calls them).
void Dump_qualifier_set(std::ostream& os, int32_t mask);
void Dump_device_set(std::ostream& os, int32_t type_mask);
