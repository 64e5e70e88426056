// Qualifier names and the primitive cell type table.
#include "pcsrc/pldnda/primitives.h"

#include <ostream>

#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/report.h"

// Holds the table of cell types and answers questions about it by testing bits in each type's
// required and allowed masks, where bit q stands for qualifier q. The table is filled once at
// start-up and again whenever Init_primitive_types is called. Most lookups go through
// Primitive_entry, which ends the run on a bad type number. Qualifier names come from the device
// keyword table instead.
static Text_msg E3028_msg("E3028", "Internal error: no primitive cell type or qualifier %d.");

Primitive_type Primitive_types[Primitive_type_count];

void Init_primitive_types() {
    // Row order matters twice: a row's position is its type number, and Primitive_type_of returns
    // the first row that fits. In the DFF row, 0x21008 has bits 3, 12 and 17, so q, c and d are
    // required. NONE requires every bit and allows none; its value needs the cast because it does
    // not fit a signed 32-bit integer.
    static const Primitive_type table[Primitive_type_count] = {
        {static_cast<int32_t>(0xFFFFFFFF), 0, 0, 0, "NONE"},
        {0x21008, 0x83F80E, 1, 1, "DLTCH"},
        {0x21008, 0x3F00C, 1, 2, "DFF"},
        {0x10C8, 0x81F0CC, 1, 3, "XDFF"},
        {0xC1008, 0x8DF00E, 1, 4, "JKFF"},
        {0x30, 0x30, 0, 5, "BUF"},
        {0x800034, 0x800034, 0, 6, "BUFOE"},
        {0x500008, 0x500008, 1, 7, "SRL"},
        {0x501008, 0x51B00C, 1, 8, "SRFF"},
        {0x21008, 0x82700C, 1, 9, "DSRFF"},
        {0x201008, 0xA1F00C, 1, 10, "TFF"},
        {0x2100E, 0x83D01E, 0, 11, "MC_77Q65"},
        {0x221030, 0xA2503E, 0, 12, "MC_871"},
        {0x21008, 0x39008, 0, 13, "BR_885"},
        {0x8010CA, 0x8190DE, 0, 14, "IOMC_885"},
        {0x1000402, 0x7000402, 0, 15, "IR_885"},
        {0x103C, 0x807BFE, 0, 16, "MC_895"},
        {0x1038, 0x80503C, 0, 17, "MC_888"},
        {0x21038, 0x39038, 0, 18, "BR_880"},
        {0x1038, 0x8193FE, 0, 19, "MC_880"},
        {0x1000432, 0x1000432, 0, 20, "IR_880"},
        {0x1000402, 0x1000402, 1, 21, "IDFF"},
        {0x310, 0x310, 1, 22, "XBUF"},
        {0x800030, 0x800030, 1, 23, "OEBUF"},
        {0x26808, 0x26808, 1, 24, "DSRLCH"},
        {0x205808, 0x205808, 1, 25, "TSRFF"},
    };
    for (int i = 0; i < Primitive_type_count; ++i) Primitive_types[i] = table[i];
}

// The table is usable before the synthesizer's first call (tests, design
// files read back), so it is filled once at start-up as well.
namespace {
// The constructor fills the table during static initialisation. C++ sets no order between source
// files, so static objects elsewhere cannot count on a filled table in their own constructors.
struct Primitive_table_start {
    Primitive_table_start() { Init_primitive_types(); }
} primitive_table_start;
}  // namespace

const Primitive_type& Primitive_entry(int type) {
    if (type < 0 || type >= Primitive_type_count)
        Fatal(E3028_msg, "Internal error: no primitive cell type or qualifier %d.", type);
    return Primitive_types[type];
}

const char* Primitive_type_name(int type) { return Primitive_entry(type).name; }

bool Primitive_allows(int type, int q) {
    // The range of q is tested first, as a shift by 32 or more is undefined. For such a q the
    // answer is false and the type number is not checked at all.
    return q >= 0 && q < 32 && (Primitive_entry(type).allowed & Qualifier_bit(q)) != 0;
}

bool Primitive_requires(int type, int q) {
    return q >= 0 && q < 32 && (Primitive_entry(type).required & Qualifier_bit(q)) != 0;
}

bool Primitive_has_output_cell(int type) { return Primitive_allows(type, Q_q) || Primitive_allows(type, Q_cmo); }

// A row fits when the mask has all its required bits and nothing outside its allowed ones. Mask
// 0x30 (cmo, cmi) gives 5, BUF. With oe added, 0x800030 is too much for BUF and lacks the pin bit
// that BUFOE requires, so the search goes on to 23, OEBUF.
int Primitive_type_of(int32_t mask) {
    for (int i = 1; i < Primitive_type_count; ++i) {
        const Primitive_type& t = Primitive_types[i];
        if ((t.required & mask) == t.required && (mask & ~t.allowed) == 0) return i;
    }
    return 0;
}

int Primitive_att_ref(int type) {
    switch (type) {
        case PT_BUF:
        case PT_XBUF:
        case PT_OEBUF:
            return Q_cmo;
        case PT_BUFOE:
        case PT_MC_77Q65:
        case PT_MC_871:
        case PT_IOMC_885:
        case PT_MC_895:
        case PT_MC_888:
        case PT_MC_880:
            return Q_pin;
        case PT_IR_885:
        case PT_IR_880:
        case PT_IDFF:
            return Q_qi;
        default:
            // The types listed above are all in the table, so only the remaining numbers need the
            // range check. Type 0 fails it too, as it has no output.
            if (type < 1 || type >= Primitive_type_count)
                Fatal(E3028_msg, "Internal error: no primitive cell type or qualifier %d.", type);
            return Q_q;
    }
}

const char* Qualifier_table_name(int q) {
    // The keyword table must hold qualifier q at position q - 1, and the value stored there is
    // compared as well, so a table in another order ends the run instead of giving a wrong name.
    if (q < 1 || q > Device_pin_keywords.count() || Device_pin_keywords.entry(q - 1).value != q)
        Fatal(E3028_msg, "Internal error: no primitive cell type or qualifier %d.", q);
    return Device_pin_keywords.entry(q - 1).text.c_str();
}

const char* Qualifier_name(int q) {
    // The lookup comes first, so a bad number is fatal here too, before the empty names are
    // considered.
    const char* name = Qualifier_table_name(q);
    return q == Q_cmo || q == Q_cmi ? "" : name;
}

void Dump_qualifier_set(std::ostream& os, int32_t mask) {
    os << "dumping qualifier set\n";
    for (int q = 0; q <= Last_qualifier; ++q) {
        if (!(mask & Qualifier_bit(q))) continue;
        // Bit 0 stands for no qualifier and needs its own text, since a table lookup of 0 would
        // end the run.
        if (q == 0)
            os << "NULL??";
        else if (q == Q_cmo)
            os << "cmbo";
        else if (q == Q_cmi)
            os << "cmb";
        else
            os << Qualifier_table_name(q);
        os << ' ';
    }
    os << "\n";
}

void Dump_device_set(std::ostream& os, int32_t type_mask) {
    os << "dumping device set\n";
    for (int t = 0; t <= PT_MC_895; ++t) {
        // Type numbers use the same bit positions as qualifiers do, so bit 2 prints DFF.
        if (!(type_mask & Qualifier_bit(t))) continue;
        os << (t == 0 ? "NULL" : Primitive_types[t].name) << ' ';
    }
    os << "\n";
}
