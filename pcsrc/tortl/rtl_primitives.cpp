/*
 * Builds component declarations for hardware primitives in a design's symbol table, and tells from
 * an instance's generics what role each of its ports plays. The declaring half turns a
 * null-terminated port list into a component symbol and remembers it per position for the table
 * last used. The describing half is a constant table, indexed by position, that holds a name, a
 * cell type and a signature. A signature starts from base qualifiers, which the generic values of
 * a given instance then overwrite.
 */
#include "pcsrc/tortl/rtl_primitives.h"

#include <cstring>

#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/sym_entry.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "pcsrc/pldnda/primitives.h"

Text_msg Primitives_E448("E448", PRIMITIVES_E448_TEXT);

// A null name ends each of these lists. The order is the order in which the ports are declared, so
// it also fixes their positions: y of bufoe at index 2 is what Pin_formal_position relies on.
const Primitive_port Dff_ports[] = {{"d", Mode_in}, {"clk", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Dsrff_ports[] = {{"d", Mode_in},   {"s", Mode_in},  {"r", Mode_in},
                                      {"clk", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Bufoe_ports[] = {
    {"x", Mode_in}, {"oe", Mode_in}, {"y", Mode_inout}, {"yfb", Mode_out}, {nullptr, 0}};
const Primitive_port Dsrlch_ports[] = {{"d", Mode_in}, {"s", Mode_in},  {"r", Mode_in},
                                       {"e", Mode_in}, {"q", Mode_out}, {nullptr, 0}};
const Primitive_port Tgfrag_m_ports[] = {{"os", Mode_in}, {"nsi", Mode_in}, {"b1", Mode_in},  {"b2", Mode_in},
                                         {"c1", Mode_in}, {"c2", Mode_in},  {"d1", Mode_in},  {"d2", Mode_in},
                                         {"e1", Mode_in}, {"e2", Mode_in},  {"oz", Mode_out}, {"nz", Mode_out},
                                         {nullptr, 0}};

// The position picks the enumeration literal of atomic_rtl that marks the component. A missing
// literal is fatal unless literal_optional is set, and then the component simply carries no
// attribute. A missing bit type is always fatal, since every port is declared with it.
Vsymbol* Declare_primitive_component(const char* name, Symbol_table* table, int position, const Primitive_port* ports,
                                     bool literal_optional) {
    // A component found by name is returned as it stands; its ports are not compared with the list
    // given.
    if (Vsymbol* existing = table->find_of_kind(name, Kind_component)) return existing;
    // The literal first: a table that cannot name the primitive gets nothing.
    Vsymbol* attribute = table->find_of_kind("atomic_rtl", Kind_attribute);
    Field_list* literals = attribute ? Cast_to<Field_list>(attribute->type) : nullptr;
    Variable_symbol* literal = literals ? literals->member(position) : nullptr;
    if (!literal && !literal_optional) Fatal(Primitives_E448, PRIMITIVES_E448_TEXT, "atomic_rtl");
    if (!table->bit_type) Fatal(Primitives_E448, PRIMITIVES_E448_TEXT, "bit");

    Port_syms* component = new Port_syms(Safe_strdup(name), nullptr, nullptr, Kind_component);
    table->add_symbol(component, 1);
    // Two scopes are opened: the inner one collects the ports and is closed into a list, and the
    // outer one holds that list and yields the component's start and end marks. The closes below
    // must therefore keep this order.
    table->open_scope(nullptr, nullptr);
    table->open_scope(nullptr, nullptr);
    for (const Primitive_port* p = ports; p->name; ++p)
        table->declare_variable(Safe_strdup(p->name), Kind_port, table->bit_type, nullptr, p->mode, 0, 0);
    Mark_sym_list *open, *close;
    table->close_scope_as_list(open, close);
    Field_list* list = new Field_list(nullptr, open, close, Kind_port_list, nullptr);
    table->add_symbol(list, 1);
    component->port_list_member = list;
    Start_scope* start;
    End_scope* end;
    table->close_scope(start, end);
    component->set_marks(start, end);
    component->name_lists();
    if (literal) component->set_attribute(attribute, new Var_expr(literal, nullptr), 0);
    return component;
}

namespace {

// A remembered component is good only for the table it was declared in, so the two are kept
// together.
struct Cached_component {
    Symbol_table* table = nullptr;
    Vsymbol* component = nullptr;
};
// One per primitive that synthesis builds, by its position.
Cached_component Cache[Atomic_position_count];

}  // namespace

// The position indexes the cache directly and must lie from 0 to Atomic_position_count - 1.
Vsymbol* Primitive_component(const char* name, Symbol_table* table, int position, const Primitive_port* ports) {
    Cached_component& c = Cache[position];
    if (!c.component || c.table != table) {
        c.component = Declare_primitive_component(name, table, position, ports);
        c.table = table;
    }
    return c.component;
}

// The cache compares tables by address alone, and a new table may get the address of a deleted
// one. Clearing the entries keeps a stale component from being returned then.
void Reset_primitive_components() {
    for (Cached_component& c : Cache) c = Cached_component();
}

// Gives -1 when the instance has no generic at this index, and 0 when the generic exists without
// an actual. An actual may itself be -1, so a caller that must tell the cases apart has to look at
// the formal.
int Generic_value(const Port_map* instance, int index) {
    Variable_symbol* formal = nullptr;
    Expr_node* actual = nullptr;
    instance->get_generic_assoc(index, &formal, &actual);
    if (!formal) return -1;
    int value = 0;
    if (actual) actual->int_value(&value);
    return value;
}

// ---- the signature table ----

namespace {

Generic_rule Inversion() {
    Generic_rule g;
    g.inversion = true;
    return g;
}

Generic_rule Slots(std::initializer_list<Slot_rule> rules) {
    Generic_rule g;
    g.slots = rules;
    return g;
}

// Ports count from 1 here. The generic's value selects the qualifier: 1 takes the first, 2 the
// second, and a value above the count changes nothing.
Slot_rule One(int port, int value) { return Slot_rule{port, {value, 0}, 1}; }
Slot_rule Two(int port, int first, int second) { return Slot_rule{port, {first, second}, 2}; }

struct Signature_entry {
    const char* name;
    int cell_type;
    Primitive_signature signature;
};

// An entry's place in this list is its position, so inserting or reordering entries shifts what
// every lookup below returns. The list must hold at least as many entries as the position limits
// those lookups test. Cell types are not unique: DSRFF, DPRFF and DPCFF share one and differ in
// their set and reset qualifiers.
std::vector<Signature_entry> Build_signatures() {
    const int P = Port_passed_over, P2 = Port_passed_over_2;
    std::vector<Signature_entry> t;
    auto add = [&](const char* name, int type, std::vector<int> base, std::vector<Generic_rule> generics = {}) {
        t.push_back(Signature_entry{name, type, Primitive_signature{std::move(base), std::move(generics)}});
    };
    add("DLTCH", PT_DLTCH, {Q_d, Q_lh, Q_q});
    add("DFF", PT_DFF, {Q_d, Q_c, Q_q});
    add("XDFF", PT_XDFF, {Q_d_x1, Q_d_x2, Q_c, Q_q});
    add("JKFF", PT_JKFF, {Q_j, Q_k, Q_c, Q_q});
    add("BUF", PT_BUF, {Q_cmi, Q_cmo});
    add("BUFOE", PT_BUFOE, {Q_cmi, Q_oe, Q_cmo, Q_pin});
    add("SRL", PT_SRL, {Q_s, Q_r, Q_q});
    add("SRFF", PT_SRFF, {Q_s, Q_r, Q_c, Q_q});
    add("DSRFF", PT_DSRFF, {Q_d, Q_ap, Q_ar, Q_c, Q_q});
    add("DPRFF", PT_DSRFF, {Q_d, Q_sp, Q_ar, Q_c, Q_q});
    add("DPCFF", PT_DSRFF, {Q_d, Q_sp, Q_sr, Q_c, Q_q});
    add("TFF", PT_TFF, {Q_t, Q_c, Q_q});
    add("MC_K77Q65", PT_MC_77Q65, {Q_d, Q_oe, Q_c, Q_cmo, Q_q}, {Inversion()});
    add("MC_K77QP65", PT_MC_77Q65, {Q_d, Q_oe, Q_c, Q_cmo, Q_q}, {Inversion()});
    add("MC_K165", PT_MC_871, {Q_d, Q_c, Q_oe, Q_ar, Q_q, Q_cmo},
        {Slots({One(1, Q_t)}), Slots({One(1, Q_cmi)}), Inversion(), Slots({One(5, Q_cmo)})});
    add("MC_K885", PT_IOMC_885, {Q_d_x1, Q_d_x2, Q_c, Q_ci, Q_oe, Q_q, Q_qi, Q_cmo});
    // With the generic at 1 the ports read Q_di, Q_lh, Q_qi; at 2 they read Q_cmi, 0, Q_cmo; at 0
    // the base stays.
    add("IR_K885", PT_IR_885, {Q_di, Q_ci, Q_qi}, {Slots({Two(1, Q_di, Q_cmi), Two(2, Q_lh, 0), Two(3, Q_qi, Q_cmo)})});
    add("MC_K888", PT_MC_888, {Q_d, Q_c, Q_oe, Q_ar, P, Q_q, Q_cmo},
        {Slots({One(1, Q_t)}), Slots({One(1, Q_cmi)}), Inversion(), Slots({Two(5, P, P2), Two(6, Q_cmo, Q_q)})});
    add("MC_K880", PT_MC_880, {Q_x1, Q_x2, Q_c, Q_ci, Q_oe, Q_q, Q_qi, Q_cmo, Q_pin},
        {Slots({One(1, Q_d_x1), One(2, Q_d_x2), One(3, Q_c)})});
    add("IR_K880", PT_IR_880, {Q_di, Q_ci, Q_qi});
    add("MC_K895", PT_MC_895, {Q_d_x1, Q_d_x2, Q_ap, Q_ar, Q_c, Q_oe, Q_cmo, Q_q, Q_pin},
        {Slots({Two(1, Q_d_x1, Q_x1), Two(2, Q_d_x2, Q_x2), Two(5, Q_lh, 0), Two(8, Q_cmo, Q_cmo)})});
    add("MC_K895_B", PT_MC_895, {Q_d_x1, Q_d_x2, Q_ap, Q_ar, Q_c, Q_q},
        {Slots({Two(1, Q_d_x1, Q_x1), Two(2, Q_d_x2, Q_x2), Two(5, Q_lh, 0), Two(6, Q_cmo, Q_cmo)})});
    add("FB_K895", PT_BUF, {Q_cmi, Q_cmo});
    add("IDFF", PT_IDFF, {Q_di, Q_ci, Q_qi});
    add("XBUF", PT_XBUF, {Q_x1, Q_x2, Q_cmo});
    add("OEBUF", PT_OEBUF, {Q_cmi, Q_oe, Q_cmo});
    add("DSRLCH", PT_DSRLCH, {Q_d, Q_ap, Q_ar, Q_lh, Q_q});
    add("TSRFF", PT_TSRFF, {Q_t, Q_ap, Q_ar, Q_c, Q_q});
    add("IR_K886", PT_IR_885, {Q_di, Q_api, Q_ari, Q_ci, Q_qi});
    for (const char* fpga : {"TG_pbc", "TG_incell", "TG_bicell", "TG_ckcell", "TG_frag_a", "TG_frag_f", "TG_frag_m",
                             "TG_frag_q", "TG_lcell", "TG_macro", "TG_clkbuf"})
        add(fpga, PT_NONE, {});
    return t;
}

// Built on the first call and never changed afterwards, so pointers into it stay valid.
const std::vector<Signature_entry>& Signatures() {
    static const std::vector<Signature_entry> table = Build_signatures();
    return table;
}

}  // namespace

const Primitive_signature* Primitive_signature_at(int position) {
    return position >= 0 && position < Atomic_signature_count ? &Signatures()[position].signature : nullptr;
}

int Primitive_cell_type_at(int position) {
    return position >= 0 && position < Atomic_position_count ? Signatures()[position].cell_type : PT_NONE;
}

const char* Primitive_name_at(int position) {
    return position >= 0 && position < Atomic_position_count ? Signatures()[position].name : nullptr;
}

// The output needs room for length() + 1 values, because a 0 is stored after the last port. A rule
// can also put a 0 in the middle, so the returned length is the reliable count. For MC_K165 with
// its first two generics at 1, port 1 goes from Q_d to Q_t and then to Q_cmi.
int Primitive_signature::qualifiers(const Primitive_signature* signature, const Port_map* instance, int* output) {
    int length = signature->length();
    for (int i = 0; i < length; ++i) output[i] = signature->base[i];
    output[length] = 0;
    if (signature->generics.empty()) return length;
    // Every generic the instance has, in order; later rules overwrite
    // earlier ones.
    for (int g = 0; g < static_cast<int>(signature->generics.size()); ++g) {
        int n = Generic_value(instance, g);
        // Only a missing formal ends the loop; a generic whose value really is -1 matches no slot
        // rule and the next one is still read.
        if (n == -1) {
            Variable_symbol* formal = nullptr;
            Expr_node* actual = nullptr;
            instance->get_generic_assoc(g, &formal, &actual);
            if (!formal) break;
        }
        const Generic_rule& rule = signature->generics[g];
        if (n == 0 || rule.inversion) continue;
        for (const Slot_rule& s : rule.slots)
            if (n >= 1 && n <= s.count && s.port >= 1 && s.port <= length) output[s.port - 1] = s.values[n - 1];
    }
    return length;
}

// The first inversion rule decides, at the index it has among the generics: 2 for MC_K165, 0 for
// MC_K77Q65. Only the value 1 means inverted, so an absent generic counts as not inverted.
int Primitive_signature::output_inverted(const Primitive_signature* signature, const Port_map* instance) {
    for (int g = 0; g < static_cast<int>(signature->generics.size()); ++g)
        if (signature->generics[g].inversion) return Generic_value(instance, g) == 1;
    return 0;
}
