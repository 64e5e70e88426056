// The FPGA synthesizer: translation, the checks of signals with several
// drivers, the network building with its statistics, and the outputs.
#include "fpga/to_qdf.h"

#include <strings.h>

#include <fstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registration.h"
#include "fpga/qdf.h"
#include "fpga/qdif_writer.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/synrun/run_lists.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/rtl_primitives.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"

// Turns a design into a QDF network for the chosen device and writes that network as a netlist and
// as structural VHDL. translate runs the synthesis inherited from To_RTL, gives complex xor
// operands signals of their own and lets build_network fill the network. resolve_multiple_drivers
// and its two checks leave their verdict as flags in a signal's Multi_drivers record;
// build_network picks the way to place the drivers from those flags, so the checks have to come
// before it. The write methods read the finished network, the device selected in the constructor
// and the design unit's name.
Metaclass To_QDF::class_record;

// The Error_at calls below pass the same text macro beside each of these objects, so a number and
// its text have to change together.
Text_msg Qdf_E1337("E1337", QDF_E1337_TEXT);
Text_msg Qdf_E1338("E1338", QDF_E1338_TEXT);
Text_msg Qdf_E1339("E1339", QDF_E1339_TEXT);
Text_msg Qdf_E1360("E1360", QDF_E1360_TEXT);
Text_msg Qdf_E1361("E1361", QDF_E1361_TEXT);
Text_msg Qdf_E1362("E1362", QDF_E1362_TEXT);
Text_msg Qdf_E1363("E1363", QDF_E1363_TEXT);
Text_msg Qdf_E1364("E1364", QDF_E1364_TEXT);
Text_msg Qdf_E1365("E1365", QDF_E1365_TEXT);
Text_msg Qdf_E1369("E1369", QDF_E1369_TEXT);

// The device must be selected before its special pins are read, since Read_special_pins works on
// the record Select_fpga_device has filled. build_network later takes the clock pins, the
// high-drive pins and the library choice from that record.
To_QDF::To_QDF(Design_unit* unit, Arch* source, int device_code, int option)
    : To_RTL(unit, source, device_code, option) {
    Select_fpga_device(device, device_code, order_code);
    Read_special_pins(device);
}

// The synthesizer owns the network; build_network deletes an earlier one in the same way before
// making another.
To_QDF::~To_QDF() {
    delete network;
    network = nullptr;
}

To_QDF* New_To_QDF(Design_unit* unit, Arch* source, int device_code, int option) {
    return new To_QDF(unit, source, device_code, option);
}

// May be called repeatedly: the static flag lets only the first call enroll. The base classes are
// registered first, so To_RTL is there when it is named as the parent.
void Register_qdf_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    Register_synthesizer_classes();
    Enroll_class<To_QDF>("To_QDF");
    Enroll_parent<To_QDF, To_RTL>();
}

namespace {

// Turns a null symbol or a null name into an empty text, so that messages and name comparisons
// need no check of their own.
const char* Name_of(const Vsymbol* s) { return s && s->name() ? s->name() : ""; }

Expr_node* Ref(Variable_symbol* v) { return new Var_expr(v, nullptr); }

// The variable an operand denotes: a sum of one positive literal, or what
// the expression names as its target.
Variable_symbol* Operand_variable(Expr_node* operand) {
    // A null result for a non-null operand tells split_xor_operands that the operand is more than
    // a plain signal and needs one of its own.
    return operand ? operand->target_variable(0, nullptr) : nullptr;
}

}  // namespace

// ---- translation ----

void To_QDF::translate() {
    // A design that cannot be recorded, or errors counted after synthesis, end the translation
    // with no network built; write checks for that case. The xor operands are split before
    // factor_for_cells, so the equations added by the split are already present when it runs. Its
    // mux count goes into the report of build_network.
    if (!record_design()) return;
    synthesize();
    if (Error_count > 0) return;
    split_xor_operands();
    const int mux_cells = factor_for_cells();
    if (design_unit) design_unit->add_arch(rtl_arch ? rtl_arch->symbol : nullptr, rtl_arch, nullptr);
    if (split_and_list) write_size_listing();
    build_network(mux_cells);
}

// Leaves each visited xor with a plain signal on both sides. For x = (a b) xor c the left side is
// no single variable, so a signal named xL gets the equation a b and the xor becomes xL xor c; c
// already denotes a variable and stays. The count is read once before the loop, so signals
// numbered past it by the split are not visited.
void To_QDF::split_xor_operands() {
    const int n = signal_count();
    for (int i = 0; i < n; ++i) {
        Simple_assignment_vhsyn* statement = assignment(i);
        Binary_expr* x = statement ? Cast_to<Binary_expr>(statement->value) : nullptr;
        if (!x) continue;
        Variable_symbol* target = statement->target ? statement->target->target_variable(0, nullptr) : signal_at(i);
        for (int side = 0; side < 2; ++side) {
            Expr_node* operand = side == 0 ? x->left() : x->right;
            if (!operand || Operand_variable(operand)) continue;
            // The name is put together as text; a taken name gets a suffix
            // from new_local_signal as any generated signal does.
            const std::string name = std::string(Name_of(target)) + (side == 0 ? "L" : "R");
            Variable_symbol* declared = new Variable_symbol(Safe_strdup(name.c_str()), Kind_signal,
                                                            symbols ? symbols->bit_type : nullptr, nullptr, 0, 0);
            if (symbols) symbols->add_symbol(declared, 1);
            // The signal returned here, not the declared one, is used from now on, because its
            // name may have gained a suffix.
            Variable_symbol* signal = new_local_signal(declared, nullptr, nullptr, 0);
            const int index = index_of(signal);
            // The new equation needs its own reference to the operand, as the xor's side is
            // replaced a few lines further down.
            operand->acquire();
            add_equation(operand, signal, index, nullptr);
            // A sum of one cube with one positive literal is the form Operand_variable recognizes,
            // so the replaced side now counts as a plain signal.
            Sum_of_cubes* literal = new Sum_of_cubes(signal_map, operand);
            Cubic_term* cube = new Cubic_term;
            cube->positive.add(index);
            literal->append_cube(cube);
            if (side == 0)
                x->set_operand(literal);
            else
                x->set_right(literal);
        }
    }
}

// ---- drivers ----

Port_map_vhsyn* To_QDF::make_tristate_buffer(const char* label, Variable_symbol* x, Variable_symbol* oe,
                                             Variable_symbol* y, Variable_symbol* yfb) {
    // The actuals are bound by position, so their order (oe, one, x, yfb, y) must match the port
    // order of the component from Declare_tgbicell. The constant is looked up by name when the
    // symbol table has no one_constant set.
    Vsymbol* component = Declare_tgbicell(symbols);
    Variable_symbol* one = symbols->one_constant;
    if (!one) one = Cast_to<Variable_symbol>(symbols->lookup("one"));
    return Positional_instance(symbols, label, component, {Ref(oe), Ref(one), Ref(x), Ref(yfb), Ref(y)});
}

// Tries the legal forms in turn: tristate drivers if Opt_yt is set, then a pad group, then a wired
// pair. Equations mixed with instances on one signal are refused. Only a 0 from check_pad_drivers,
// meaning no pads at all, leads on to the wired check; 1 has settled the signal and -1 has already
// reported an error.
void To_QDF::resolve_multiple_drivers(int v) {
    Multi_drivers* record = drivers_of(v);
    if (!record || (record->assignment_count() == 0 && record->instance_count() == 0)) return;
    if (Opt_yt && resolve_tristate_drivers(v)) return;
    if (record->assignment_count() > 0 && record->instance_count() > 0) {
        Error_at(0, 0, Tortl_E447, TORTL_E447_TEXT, Name_of(signal_at(v)));
        return;
    }
    if (check_pad_drivers(v) == 0) check_wired_drivers(v);
}

// Returns 1 for an accepted pad group, 0 if no driver is a pad, and -1 after an error. Codes 30
// and 32 count as pads, 32 also as a clock pad, and 31 may not share a signal.
int To_QDF::check_pad_drivers(int v) {
    Multi_drivers* record = drivers_of(v);
    if (!record || record->instance_count() == 0) return 0;
    const char* name = Name_of(signal_at(v));
    int pads = 0, clock_pads = 0, others = 0;
    for (int k = 0; k < record->instance_count(); ++k) {
        Port_map* instance = record->instance(k);
        Vsymbol* component = instance->component;
        const int c = atomic_rtl_code(symbols, component, instance);
        if (c == 31) {
            Error_at(0, 0, Qdf_E1337, QDF_E1337_TEXT, name);
            return -1;
        }
        const bool pad = c == 30 || c == 32;
        // Catches a mix in either order: a pad after another kind of driver, or another kind after
        // a pad.
        if ((pad && others) || (!pad && pads)) {
            Error_at(0, 0, Qdf_E1338, QDF_E1338_TEXT, Name_of(component), name);
            return -1;
        }
        if (pad) {
            ++pads;
            if (c == 32) ++clock_pads;
        } else {
            ++others;
        }
    }
    if (pads == 0) return 0;
    // With the second library a signal may have one pad only; otherwise up to four are allowed, at
    // most one of them a clock pad.
    if (device.second_library && pads > 1) {
        Error_at(0, 0, Qdf_E1369, QDF_E1369_TEXT, name);
        return -1;
    }
    if (clock_pads > 1) {
        Error_at(0, 0, Qdf_E1339, QDF_E1339_TEXT, name);
        return -1;
    }
    if (pads > 4) {
        Error_at(0, 0, Qdf_E1360, QDF_E1360_TEXT, name);
        return -1;
    }
    // Four pads pass silently only if one is a clock pad. Without one the message is given, but
    // the group is still flagged and accepted, unlike in the cases above.
    if (pads == 4 && clock_pads == 0) Error_at(0, 0, Qdf_E1364, QDF_E1364_TEXT, name);
    record->flags |= Drivers_pad_group;
    return 1;
}

// Expects a record holding either equations or instances, not both, which resolve_multiple_drivers
// has ensured. Paired drivers must be alike, since both drive the same signal: equal equations, or
// fragments with the same connections.
int To_QDF::check_wired_drivers(int v) {
    Multi_drivers* record = drivers_of(v);
    const char* name = Name_of(signal_at(v));
    const int equations = record->assignment_count(), instances = record->instance_count();
    if (equations > 2 || instances > 2) {
        Error_at(0, 0, Qdf_E1361, QDF_E1361_TEXT, equations + instances, name);
        return -1;
    }
    if (equations > 0) {
        Sum_of_cubes* first = nullptr;
        bool good = true;
        for (int k = 0; k < equations && good; ++k) {
            Simple_assignment_vhsyn* statement = record->assignment(k);
            Sum_of_cubes* sum = statement ? Cast_to<Sum_of_cubes>(statement->value) : nullptr;
            if (!sum) {
                good = false;
            } else if (k == 0) {
                // The first equation must be a single product with at most three positive and
                // three negative literals: a b c d' e' f' passes, a b c d does not. The second
                // only has to equal the first, which carries the limit over to it.
                const Cubic_term* term = sum->cube_count() == 1 ? sum->cube(0) : nullptr;
                good = term && term->positive.count() <= 3 && term->negative.count() <= 3;
                first = sum;
            } else {
                good = sum->equals(first);
            }
        }
        if (!good) {
            Error_at(0, 0, Qdf_E1362, QDF_E1362_TEXT, name);
            return -1;
        }
        record->flags |= Drivers_wired_equation;
        return 1;
    }
    Port_map* a = record->instance(0);
    Port_map* b = record->instance(1);
    for (Port_map* m : {a, b}) {
        Vsymbol* component = m ? m->component : nullptr;
        // A missing instance gets -1, which is neither accepted code, and so ends in the same
        // error.
        const int c = m ? atomic_rtl_code(symbols, component, m) : -1;
        if (c != 33 && c != 34) {
            Error_at(0, 0, Qdf_E1365, QDF_E1365_TEXT, name);
            return -1;
        }
    }
    // For each port of the first fragment tied to a variable, the second must have a port of the
    // same name, in any letter case, tied to the same variable symbol. Ports without a formal or
    // without a variable are passed over.
    for (int i = 0; i < a->port_count(); ++i) {
        Variable_symbol* formal = nullptr;
        Expr_node* actual = nullptr;
        a->get_port_assoc(i, &formal, &actual);
        Variable_symbol* s = actual ? actual->target_variable(0, nullptr) : nullptr;
        if (!s || !formal) continue;
        bool matched = false;
        for (int j = 0; j < b->port_count() && !matched; ++j) {
            Variable_symbol* other_formal = nullptr;
            Expr_node* other_actual = nullptr;
            b->get_port_assoc(j, &other_formal, &other_actual);
            matched = other_formal && strcasecmp(Name_of(other_formal), Name_of(formal)) == 0 && other_actual &&
                      other_actual->target_variable(0, nullptr) == s;
        }
        if (!matched) {
            Error_at(0, 0, Qdf_E1363, QDF_E1363_TEXT, name);
            return -1;
        }
    }
    record->flags |= Drivers_wired_fragments;
    return 1;
}

// ---- the network ----

namespace {

// Takes the instance out of the primitive-instance table, wherever it is.
void Clear_instance_entry(To_RTL& s, Port_map* instance) {
    // The reference is taken whether or not an entry is found, so the caller owes exactly one
    // release per call.
    for (int j = 0; j < s.signal_count(); ++j)
        if (s.primitive_instance(j) == instance) {
            instance->acquire();  // the network's use outlives the entry
            s.set_primitive_instance(j, nullptr);
            return;
        }
    instance->acquire();
}

}  // namespace

// Places pad groups first, then single pads, wired fragments, the remaining instances, and last
// the equations. Cleared table entries and the done marks keep an instance from being placed
// twice. Afterwards the nets are cleaned up, pads and buffers are generated, and the counts go to
// the report if one is open.
void To_QDF::build_network(int mux_cells) {
    delete network;
    // The network numbers its own signals on from the synthesizer's; those
    // go into no bit set (its products are lists of literals), so the limit
    // of the synthesis before it does not bind them.
    signal_map->last_number = -1;
    network = new QDF(signal_map, device.clock_pins, device.high_drive_pins,
                      Express_wires_available(device_code, Opt_ye), device.second_library);
    Show_progress("Building QDF network.");
    const int n = signal_count();
    std::vector<char> done(size_t(n), 0);
    std::vector<Port_map*> kept;  // instances taken out of the table, one reference each
    // The instance drivers of the signals whose record has the flag, each
    // with its driver number; answers whether the signal had the flag.
    auto instantiate_drivers = [&](int i, int flag) {
        Multi_drivers* record = drivers_of(i);
        if (!record || !(record->flags & flag)) return false;
        for (int k = 0; k < record->instance_count(); ++k) {
            Port_map* m = record->instance(k);
            Clear_instance_entry(*this, m);
            kept.push_back(m);
            // Drivers sharing a signal are numbered from 1, so a pair gets 1 and 2; a sole driver
            // is passed 0 in the loops below.
            network->instantiate(m, k + 1);
        }
        return true;
    };

    for (int i = 0; i < n; ++i)
        if (instantiate_drivers(i, Drivers_pad_group)) done[size_t(i)] = 1;
    for (int i = 0; i < n; ++i) {
        Port_map* m = primitive_instance(i);
        if (!m) continue;
        Vsymbol* component = m->component;
        const int c = atomic_rtl_code(symbols, component, m);
        if (c < 30 || c > 32) continue;
        network->instantiate(m, 0);
        done[size_t(i)] = 1;
    }
    // No done mark is needed here: the entries of these instances have been cleared, so the next
    // loop does not find them. A signal uses one express wire, however many fragments drive it.
    for (int i = 0; i < n; ++i)
        if (instantiate_drivers(i, Drivers_wired_fragments)) ++network->express_wires_used;
    for (int i = 0; i < n; ++i)
        if (!done[size_t(i)])
            if (Port_map* m = primitive_instance(i)) network->instantiate(m, 0);
    // An ordinary equation is built as driver 0. Only signals without one are looked up for a
    // wired pair, whose equal equations are built as drivers 1 and 2 and together count as one
    // express wire.
    for (int i = 0; i < n; ++i) {
        if (Simple_assignment_vhsyn* statement = assignment(i)) {
            Variable_symbol* target = statement->target ? statement->target->target_variable(0, nullptr) : signal_at(i);
            network->build_signal(target, statement->value, 0);
            continue;
        }
        Multi_drivers* record = drivers_of(i);
        if (!record || !(record->flags & Drivers_wired_equation)) continue;
        for (int k = 0; k < record->assignment_count(); ++k) {
            Simple_assignment_vhsyn* statement = record->assignment(k);
            Variable_symbol* target = statement->target ? statement->target->target_variable(0, nullptr) : signal_at(i);
            network->build_signal(target, statement->value, k + 1);
        }
        ++network->express_wires_used;
    }
    // Gives back the references taken by Clear_instance_entry, now that the instances have all
    // been placed.
    for (Port_map* m : kept) m->release();

    Show_progress("Simplifying QDF network.");
    network->merge_aliased_nets();
    Show_progress("Removing empty nets.");
    network->remove_unneeded_nets();
    Show_progress("Generating pads and buffers.");
    network->generate_pads_and_buffers();
    Clear_progress();
    Clear_progress();

    if (!Report_file.is_open()) return;
    // The primitive count p is the total, from which synthesized cells and muxes are subtracted to
    // get the instantiated ones. With p = 50, s = 30 and m = 5 the report shows 35 synthesized, 15
    // instantiated and 70 percent. The percentage is cut to a whole number and left out when p is
    // 0, which would divide by zero.
    const int s = network->synthesized_count, p = network->primitive_count, m = mux_cells;
    Report_file << "\n"
                << "Primitives synthesized:  " << Format_string("%5d", m + s) << "\n"
                << "Primitives instantiated: " << Format_string("%5d", p - s - m) << "\n"
                << "------------------------------\n"
                << "Total primitives:        " << Format_string("%5d", p) << "\n";
    if (p != 0) Report_file << "Percentage synthesized:  " << Format_string("%5d", (m + s) * 100 / p) << "%\n";
    Report_file << "\n"
                << "Muxes detected:          " << Format_string("%5d", m) << "\n";
}

// ---- outputs ----

void To_QDF::write(int listing) {
    To_RTL::write(listing);
    // After errors under VANTREL_DEBUG translation may have stopped before
    // the network: no netlist then.
    if (!network || !design_unit || !design_unit->name) return;
    // The netlist goes to the current directory under the source's name.
    const std::string file = Rtl_output_name(design_unit->name, "qdf");
    // A library file that is missing ends the run in this call, before a netlist file is made.
    Write_qdif_file(file.c_str(), device, *network);
}

// Writes the entity ahead of the architecture that write_blf adds, and nothing if either the
// architecture or the entity is absent.
void To_QDF::write_blf_header(std::ostream& out) {
    if (!rtl_arch || !rtl_entity) return;
    write_vhdl_entity(0, rtl_arch, rtl_entity, out);
}

// Unlike write, this goes ahead without a network: the file then holds the heading and the entity
// but no architecture body.
void To_QDF::write_blf() {
    if (!design_unit || !design_unit->name) return;
    const std::string file = Rtl_output_name(design_unit->name, "blf");
    std::ofstream out(file);
    out << "--\n--\t-- VHDL created directly by Zyra vers. " << Version_text << "\n--\t" << Qdif_date_text() << "\n--\n"
        << "--\tfile " << device.die << "\n--\tpackage " << device.package << "\n"
        << "--\tZyra synthesis, Zyra vers. " << Version_text << "\n"
        << "USE work.vantrel.all;\nUSE work.rtlpkg.all;\n";
    write_blf_header(out);
    if (network) network->write_vhdl(out);
}
