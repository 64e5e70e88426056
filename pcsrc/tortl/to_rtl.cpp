#include "pcsrc/tortl/to_rtl.h"

#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/store_registration.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

Metaclass To_RTL::class_record;

To_RTL::To_RTL(Design_unit* unit, Arch* source, int code, int option_argument)
    : To_pld(unit, source, "R_T_L"), device_code(code), option(option_argument) {}

void To_RTL::resolve_multiple_drivers(int) {}

void Register_synthesizer_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    Enroll_class<To_pld>("To_pld");
    Enroll_class<To_RTL>("To_RTL");
    Enroll_parent<To_RTL, To_pld>();
    Register_bool_expr_class();  // converted expressions can be written with the design
}

To_RTL* New_To_RTL(Design_unit* unit, Arch* source, int device_code, int option) {
    return new To_RTL(unit, source, device_code, option);
}

namespace {

// The instance of the primitive with the actuals by position (their
// references taken over).
Port_map_vhsyn* Primitive_instance(Symbol_table* symbols, const char* label, const char* name, int position,
                                   const Primitive_port* ports, std::initializer_list<Expr_node*> actuals) {
    Vsymbol* component = Primitive_component(name, symbols, position, ports);
    Tree_node_list* associations = new Tree_node_list;
    // Positional associations: the design model's association lists take a
    // bare actual for one (an association node names its formal).
    for (Expr_node* actual : actuals) associations->append(actual);
    // Level 1: the port list is not type-checked against the signals, which
    // may be std_logic where the primitive's ports are bit.
    Port_map_vhsyn* instance =
        new Port_map_vhsyn(symbols, Safe_strdup(label), component, associations, nullptr, nullptr, 1, nullptr, nullptr);
    associations->release();
    return instance;
}

Expr_node* Ref(Variable_symbol* v) { return new Var_expr(v, nullptr); }

}  // namespace

Port_map_vhsyn* To_RTL::make_flipflop_instance(const char* label, Expr_node* d, Expr_node* set, Expr_node* reset,
                                               Expr_node* clock, Expr_node* q) {
    if (!set && !reset) return Primitive_instance(symbols, label, "dff", Atomic_dff, Dff_ports, {d, clock, q});
    Variable_symbol* zero = symbols->zero_constant;
    if (!zero) zero = Cast_to<Variable_symbol>(symbols->lookup("zero"));
    if (!zero) Fatal(Primitives_E448, PRIMITIVES_E448_TEXT, "zero");
    if (!set) set = Ref(zero);
    if (!reset) reset = Ref(zero);
    return Primitive_instance(symbols, label, "dsrff", Atomic_dsrff, Dsrff_ports, {d, set, reset, clock, q});
}

Port_map_vhsyn* To_RTL::make_tristate_buffer(const char* label, Variable_symbol* x, Variable_symbol* oe,
                                             Variable_symbol* y, Variable_symbol* yfb) {
    return Primitive_instance(symbols, label, "bufoe", Atomic_bufoe, Bufoe_ports, {Ref(x), Ref(oe), Ref(y), Ref(yfb)});
}

Port_map_vhsyn* To_RTL::make_latch_instance(const char* label, Variable_symbol* d, Variable_symbol* s,
                                            Variable_symbol* r, Variable_symbol* e, Variable_symbol* q) {
    return Primitive_instance(symbols, label, "dsrlch", Atomic_dsrlch, Dsrlch_ports,
                              {Ref(d), Ref(s), Ref(r), Ref(e), Ref(q)});
}

Port_map_vhsyn* To_RTL::make_mux_cell_instance(const char* label, Variable_symbol* const signals[12]) {
    auto r = [&](int i) { return Ref(signals[i]); };
    return Primitive_instance(symbols, label, "tgfrag_m", Atomic_tgfrag_m, Tgfrag_m_ports,
                              {r(0), r(1), r(2), r(3), r(4), r(5), r(6), r(7), r(8), r(9), r(10), r(11)});
}
