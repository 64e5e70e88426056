// The outputs of the RTL synthesizer: the console listing of the RTL design,
// the post-synthesis VHDL model (".vh2"), the PLA file that the device
// object's writer fills, and the equation-size listing (".bl1").
//
// Every output goes to the current directory under the file name of the
// design's source name: a name read from a design file picks no directory.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "design/arch.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/filenames.h"
#include "foundation/frame/options.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/muxsyn/mux_state.h"
#include "pcsrc/pldnda/block.h"
#include "pcsrc/synrun/run_lists.h"
#include "pcsrc/tortl/latch_synth.h"
#include "pcsrc/tortl/rtl_outputs.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/flattening.h"

namespace {

const char* Source_name_of(const To_RTL* rtl) {
    return rtl->design_unit && rtl->design_unit->name ? rtl->design_unit->name : "";
}

void Close_debug_file(std::ofstream& file, const std::string& name) {
    if (!file.is_open()) return;
    Output_stream_check(file, name);
    file.close();
}

}  // namespace

void Close_rtl_debug_files() {
    Close_debug_file(Latch_module.trace_file, Latch_module.trace_name);
    Close_debug_file(Mux_module.verification, Mux_module.verification_name);
}

void To_RTL::write(int listing) {
    if (listing) {
        std::cout << "\n--Conversion to RTL:\n\n";
        if (rtl_arch) {
            rtl_arch->print_entity_vhdl(std::cout) << "\n";
            rtl_arch->print_vhdl(std::cout);
        }
        std::cout.flush();
    }
    if (Opt_vhdl_model && rtl_entity && rtl_arch) write_vh2(rtl_entity, rtl_arch);
    if (!device) return;

    std::string name = Rtl_output_name(Source_name_of(this), "pla");
    Show_progress("Writing '%s'", name.c_str());
    // A PLA file cut short would pass for a design: the file is written
    // aside and replaces the older one only at the end of a run that
    // succeeded (foundation/frame/output_files.h).
    std::ofstream out;
    Output_stream_open(out, name);
    device->write_pla(out, name.c_str(), skip_device_mapping != 0);
    Output_stream_check(out, name);
    out.close();
}

namespace {

// The model is VHDL that a simulator must take as it stands, with the
// installed packages vantrel and rtlpkg (lib/common/vhdl). Every design
// unit gets the context clause, since a context clause holds for one unit
// only.
const char* const Model_context = "USE work.vantrel.all;\nUSE work.rtlpkg.all;\n";

std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The type of a port element as the model's architecture sees it.
enum Port_kind { Port_bit, Port_logic, Port_boolean, Port_other };

Port_kind Kind_of_port(Variable_symbol* port) {
    Vsymbol* type = port ? port->type : nullptr;
    for (int depth = 0; type && depth < 20; ++depth) {
        switch (type->code) {
            case Code_bit:
                return Port_bit;
            case Code_std_ulogic:
            case Code_std_logic:
            case Code_x01z:
                return Port_logic;
            case Code_boolean:
                return Port_boolean;
            default:
                break;
        }
        if (type->type == type) break;
        type = type->type;
    }
    return Port_other;
}

// The name of a port's type as every unit of the model sees it: a subtype
// that the design declares itself is not part of the synthesized design, so
// the port takes the nearest type of its chain that VHDL or vantrel
// declares (a subtype of std_logic is std_logic).
std::string Visible_type_name(Vsymbol* type) {
    static const std::set<std::string> visible = {
        "bit",     "boolean",          "std_logic",        "std_ulogic", "x01z",
        "integer", "natural",          "positive",         "character",  "bit_vector",
        "string",  "std_logic_vector", "std_ulogic_vector"};
    const char* own = type && type->name() ? type->name() : "";
    for (Vsymbol* t = type; t; t = t->type == t ? nullptr : t->type)
        if (t->name() && visible.count(Lower(t->name()))) return t->name();
    return own;
}

// The pin formal of a pad or three-state cell: its position in the port
// list (rtlpkg's bufoe: y; the FPGA's bidirectional pad tgbicell: ip).
// The installed VHDL declares that formal std_logic, so that the model
// shows a disabled output as 'Z' and reads a bidirectional pin's outside
// value.
int Pin_formal_position(const char* component) {
    const std::string name = Lower(component);
    if (name == "bufoe") return 2;
    if (name == "tgbicell") return 4;
    return -1;
}

Variable_symbol* Actual_object(Port_map* instance, int position) {
    Variable_symbol* formal = nullptr;
    Expr_node* actual = nullptr;
    if (!instance->get_port_assoc(position, &formal, &actual) || !actual) return nullptr;
    return actual->named_variable();
}

// The objects (ports) on the pin of a three-state buffer or pad.
std::set<Variable_symbol*> Three_state_pins(Arch* arch) {
    std::set<Variable_symbol*> pins;
    Arch_iterator statements(arch);
    while (Statement* s = statements.next()) {
        Port_map* instance = Cast_to<Port_map>(s);
        const int position = instance ? Pin_formal_position(Symbol_name(instance->component)) : -1;
        if (position >= 0)
            if (Variable_symbol* pin = Actual_object(instance, position)) pins.insert(pin);
    }
    return pins;
}

// Whether a component of rtlpkg (its name in lower case) is a register or
// a latch.
bool Is_storage(const std::string& component) {
    return component == "dff" || component == "dsrff" || component == "dsrlch";
}

// The objects that a register or latch of rtlpkg reads straight: the
// actuals of its inputs.
std::set<Variable_symbol*> Storage_inputs(Arch* arch) {
    std::set<Variable_symbol*> read;
    Arch_iterator statements(arch);
    while (Statement* s = statements.next()) {
        Port_map* instance = Cast_to<Port_map>(s);
        if (!instance || !Is_storage(Lower(Symbol_name(instance->component)))) continue;
        for (int i = 0; i < instance->port_count(); ++i) {
            Variable_symbol* formal = nullptr;
            Expr_node* actual = nullptr;
            if (instance->get_port_assoc(i, &formal, &actual) && formal && actual && formal->mode_token() == Mode_in)
                if (Variable_symbol* object = actual->named_variable()) read.insert(object);
        }
    }
    return read;
}

// The attributes that the installed package vantrel declares, by name,
// with the name of their type (data/vantrel.vhd).
const std::map<std::string, std::string>& Vantrel_attributes() {
    static const std::map<std::string, std::string> declared = {
        {"pin_numbers", "string"},    {"node_num", "integer"},  {"synthesis_off", "boolean"},
        {"part_name", "string"},      {"order_code", "string"}, {"enum_encoding", "string"},
        {"no_op", "integer"},         {"goal", "integer"},      {"dont_touch", "boolean"},
        {"atomic_rtl", "atomic_rtl"}, {"opt_level", "integer"}, {"state_encoding", "integer"},
        {"no_factor", "integer"},     {"pin_avoid", "string"},  {"polarity", "integer"},
        {"ff_type", "integer"},       {"soft", "bit"},          {"mcell", "integer"},
        {"lab_force", "string"},      {"sum_split", "integer"}, {"no_latch", "integer"},
        {"fixed_ff", "integer"},      {"max_load", "integer"},  {"pad_gen", "integer"},
        {"buffer_gen", "integer"}};
    return declared;
}

// An attribute that the entity, a port or a signal of the architecture
// carries and that vantrel does not declare (one of the design's own, or
// one the design declares with another type) is declared in the entity,
// where the architecture sees it too: the design's declaration itself is
// not part of the synthesized design. Only a type that every unit sees can
// be named.
void Declare_outside_attributes(Arch* arch, const std::vector<Vsymbol*>& specified, std::ostream& os) {
    static const std::set<std::string> visible = {"integer", "natural",   "positive",   "string",    "boolean",
                                                  "bit",     "character", "bit_vector", "std_logic", "std_ulogic"};
    std::vector<Vsymbol*> carriers = specified;
    Member_iterator members(arch ? arch->symbol : nullptr, 1);
    while (Vsymbol* m = members.next()) carriers.push_back(m);
    std::set<std::string> done;
    for (Vsymbol* carrier : carriers) {
        Attributes_iterator it(carrier);
        Vsymbol* attribute;
        Expr_node* value;
        while (it.next(attribute, value)) {
            if (!value || !attribute || !attribute->name() || !attribute->type || !attribute->type->name()) continue;
            const std::string name = Lower(attribute->name()), type = Lower(attribute->type->name());
            if (!done.insert(name).second || !visible.count(type)) continue;
            auto known = Vantrel_attributes().find(name);
            if (known != Vantrel_attributes().end() && known->second == type) continue;
            os << "ATTRIBUTE " << attribute->name() << " : " << attribute->type->name() << ";\n";
        }
    }
}

// What the model changes of the architecture while it is printed, and
// gives back afterwards: the architecture's view of ports of another type
// than bit (each renamed to an internal signal that the port converts
// to or from) and instance labels that name a declared object.
class Model_view {
public:
    Model_view(Symbol_table* symbols, Arch* arch, Port_syms* ports) {
        // Every name the architecture's region and the entity declare.
        Member_iterator members(arch ? arch->symbol : nullptr, 1);
        while (Vsymbol* m = members.next()) taken_.insert(Lower(m->name()));
        if (arch) taken_.insert(Lower(Symbol_name(arch->get_entity())));
        for (const char* package : {"vantrel", "rtlpkg"}) taken_.insert(package);
        std::vector<Variable_symbol*> elements;
        {
            Entity_iterator it(symbols, ports, nullptr, 0);
            Variable_symbol* element = nullptr;
            Variable_symbol* port = nullptr;
            while (it.next(element, port)) {
                elements.push_back(element);
                taken_.insert(Lower(element->name()));
            }
        }
        std::vector<Port_map*> instances;
        Arch_iterator statements(arch);
        while (Statement* s = statements.next()) {
            Port_map* instance = Cast_to<Port_map>(s);
            if (!instance) continue;
            instances.push_back(instance);
            taken_.insert(Lower(Symbol_name(instance->component)));
        }
        const std::set<Variable_symbol*> pins = Three_state_pins(arch);
        const std::set<Variable_symbol*> stored = Storage_inputs(arch);
        for (Variable_symbol* element : elements)
            convert(element, pins.count(element) != 0, stored.count(element) != 0);
        // A label is declared in the architecture beside its signals: one
        // that names a signal, a port or a component (the synthesis labels a
        // register or a buffer after the signal it drives) gets a suffix.
        std::set<std::string> labels;
        for (Port_map* instance : instances) {
            if (!instance->label) continue;
            std::string label = instance->label;
            if (taken_.count(Lower(label.c_str())) || labels.count(Lower(label.c_str()))) {
                relabelled_.emplace_back(instance, instance->label);
                label = fresh(label + "_inst");
                instance->label = Safe_strdup(label.c_str());
            }
            labels.insert(Lower(label.c_str()));
        }
    }

    ~Model_view() {
        for (auto& r : renamed_) r.first->set_name(Safe_strdup(r.second.c_str()));
        for (auto& r : relabelled_) {
            Safe_free(r.first->label);
            r.first->label = r.second;
        }
    }

    // Declarations of the internal signals, before the architecture's BEGIN.
    const std::string& declarations() const { return declarations_; }
    // The conversions at the ports, the first statements after it.
    const std::string& conversions() const { return conversions_; }

    // The printed architecture with its registers and latches reading the
    // copies of the inputs that have one (convert): the port maps that
    // follow a label of dff, dsrff or dsrlch ("\tPORT MAP(d=>d, clk=>clk,
    // q=>q)"), whose actuals are plain names.
    std::string storage_reads(const std::string& text) const {
        if (copies_.empty()) return text;
        const std::string head = "\tPORT MAP(";
        std::istringstream lines(text);
        std::string out, line, previous;
        while (std::getline(lines, line)) {
            const size_t colon = previous.find(':');
            const std::string component = colon == std::string::npos ? previous : previous.substr(colon + 1);
            if (Is_storage(Lower(component.c_str())) && line.compare(0, head.size(), head) == 0) {
                std::string mapped = head;
                size_t at = head.size();
                while (at < line.size()) {
                    size_t end = line.find_first_of(",)", at);
                    if (end == std::string::npos) end = line.size();
                    std::string association = line.substr(at, end - at);
                    const size_t arrow = association.find("=>");
                    if (arrow != std::string::npos) {
                        auto copy = copies_.find(association.substr(arrow + 2));
                        if (copy != copies_.end()) association = association.substr(0, arrow + 2) + copy->second;
                    }
                    mapped += association + (end < line.size() ? line.substr(end, 1) : "");
                    at = end + 1;
                }
                line = mapped;
            }
            out += line + "\n";
            previous = line;
        }
        if (!text.empty() && text.back() != '\n') out.pop_back();
        return out;
    }

private:
    std::string fresh(const std::string& wish) {
        std::string name = wish;
        for (int n = 1; taken_.count(Lower(name.c_str())); ++n) name = wish + std::to_string(n);
        taken_.insert(Lower(name.c_str()));
        return name;
    }

    // A port whose type is not the architecture's bit: the equations and
    // primitives read and drive an internal signal of type bit, which the
    // port converts to or from (a std_logic 'H' reads '1', 'L' and the
    // other values '0', as synthesis reads them). An input of bit that a
    // register or latch reads straight reaches it through an internal
    // copy: rtlpkg's registers take the first transaction of their clock
    // at time 0 for the clock's settling, not an edge, and the copy's
    // settling comes before a testbench's edge at time 0, as that of a
    // clock the model computes does. Data, set and reset read straight
    // come through a copy as well, so that data a testbench drives a
    // delta after the edge still come after it. Logic reads the port
    // itself: a clock it computes settles in one step, as before (through
    // the copies it would rise a delta after settling where its inputs
    // start at 1). A port on the pin of a three-state or pad cell connects
    // to it directly when it is std_logic or bit, and through an internal
    // std_logic signal when it is boolean.
    void convert(Variable_symbol* port, bool pin, bool stored) {
        const Port_kind kind = Kind_of_port(port);
        const std::string name = port->name() ? port->name() : "";
        const int mode = port->mode_token();
        if (pin) {
            // A bit port here is std_logic in the entity (write_vhdl_entity).
            if (kind == Port_logic || kind == Port_bit) return;
            const std::string inner = rename(port, "_pin");
            const std::string high = inner + " = '1' OR " + inner + " = 'H'";
            declarations_ += "SIGNAL " + inner + " : std_logic;\n";
            if (mode != Mode_in)
                conversions_ +=
                    name + " <= " + (kind == Port_boolean ? high : "'1' WHEN " + high + " ELSE '0'") + ";\n\n";
            return;
        }
        if (kind == Port_bit) {
            if (mode != Mode_in || !stored) return;
            const std::string copy = fresh(name + "_bit");
            declarations_ += "SIGNAL " + copy + " : bit;\n";
            conversions_ += copy + " <= " + name + ";\n\n";
            copies_[name] = copy;
            return;
        }
        if (kind == Port_other) return;
        const std::string inner = rename(port, "_bit");
        declarations_ += "SIGNAL " + inner + " : bit;\n";
        if (mode == Mode_in) {
            if (kind == Port_boolean)
                conversions_ += inner + " <= '1' WHEN " + name + " ELSE '0';\n\n";
            else
                conversions_ += inner + " <= '1' WHEN " + name + " = '1' OR " + name + " = 'H' ELSE '0';\n\n";
        } else if (kind == Port_boolean) {
            conversions_ += name + " <= " + inner + " = '1';\n\n";
        } else {
            conversions_ += name + " <= '1' WHEN " + inner + " = '1' ELSE '0';\n\n";
        }
    }

    std::string rename(Variable_symbol* port, const char* suffix) {
        const std::string name = port->name() ? port->name() : "";
        const std::string inner = fresh(name + suffix);
        renamed_.emplace_back(port, name);
        port->set_name(Safe_strdup(inner.c_str()));
        return inner;
    }

    std::set<std::string> taken_;
    std::map<std::string, std::string> copies_;  // an input's name, its copy's
    std::vector<std::pair<Variable_symbol*, std::string>> renamed_;
    std::vector<std::pair<Port_map*, char*>> relabelled_;  // the original labels
    std::string declarations_, conversions_;
};

}  // namespace

void To_RTL::write_vh2(Port_syms* entity, Arch* arch) {
    const char* source = Source_name_of(this);
    std::string name = Rtl_output_name(source, "vh2");
    Show_progress("Writing '%s'", name.c_str());
    std::ofstream out;
    Output_stream_open(out, name);

    std::time_t now = std::time(nullptr);
    char date[32] = "";
    // ctime's 24-character form.
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", std::localtime(&now));
    out << "--\n--\tConversion of " << source << " to vh2:\n--\n";
    out << "--\tVantrel Semiconductor - ZYRA2 Version " << Version_text << "\n";
    out << "--\t" << date << "\n--\n\n";
    out << Model_context;
    write_vhdl_entity(0, arch, entity, out);
    const std::string dashes(56, '-');
    out << dashes << "\n";
    {
        // The ports and labels as the architecture must name them; the
        // entity above and the component below keep the design's names.
        Model_view view(symbols, arch, entity);
        std::ostringstream body;
        arch->print_vhdl(body);
        std::string text = view.storage_reads(body.str());
        const std::string begin = "\nBEGIN\n\n";
        const size_t at = text.find(begin);
        if (at != std::string::npos) {
            text.insert(at + begin.size(), view.conversions());
            text.insert(at + 1, view.declarations());
        }
        out << Model_context << text;
    }
    out << dashes << "\n";
    out << Model_context;
    out << "PACKAGE " << Path_change_extension(name.c_str(), nullptr) << "_RTL_PKG IS \n";
    write_vhdl_entity(1, arch, entity, out);
    out << "END;\n";
    Output_stream_check(out, name);
    out.close();
}

void To_RTL::write_vhdl_entity(int component, Arch* arch, Port_syms* ports, std::ostream& os) {
    Vsymbol* entity = arch ? arch->get_entity() : nullptr;
    const char* name = entity && entity->name() ? entity->name() : "";
    if (component)
        os << "COMPONENT " << name << "\n";
    else
        os << "ENTITY " << name << " IS\n";
    os << "\tPORT(";
    {
        // A three-state port of bit, which cannot hold 'Z', is std_logic,
        // as the design's own assignments of 'Z' to it mean.
        const std::set<Variable_symbol*> pins = Three_state_pins(arch);
        Entity_iterator it(symbols, ports, nullptr, 0);
        Variable_symbol* element = nullptr;
        Variable_symbol* port = nullptr;
        for (int n = 0; it.next(element, port); ++n) {
            if (n > 0) os << ";";
            std::string legal = Legalize_name(element->name());
            if (legal != element->name()) element->set_name(Safe_strdup(legal.c_str()));
            os << "\n\t\t" << legal << " : " << Mode_word(element->mode_token());
            os << (pins.count(element) && Kind_of_port(element) == Port_bit ? std::string("std_logic")
                                                                            : Visible_type_name(element->type));
        }
    }
    os << "\n\t);\n";
    // A component declaration takes no ATTRIBUTE lines in VHDL: the
    // entity carries them.
    if (!component) {
        std::vector<Vsymbol*> specified = {entity};
        {
            Entity_iterator it(symbols, ports, nullptr, 0);
            Variable_symbol* element = nullptr;
            Variable_symbol* port = nullptr;
            while (it.next(element, port)) specified.push_back(element);
        }
        Declare_outside_attributes(arch, specified, os);
        // A pin number given by the package pinout is stored as an integer;
        // "pin_numbers" is a string attribute.
        for (Vsymbol* symbol : specified)
            if (symbol) symbol->print_attribute_specs(os, true);
    }
    if (component)
        os << "END COMPONENT;\n";
    else
        os << "END " << name << ";\n";
}

void To_RTL::write_equation_sizes(std::ostream& os) {
    long n = equations ? equations->count() : 0;
    for (long i = 0; i < n; ++i) {
        Sum_of_cubes* sum = Cast_to<Sum_of_cubes>((*equations)[i]);
        if (!sum) continue;
        Variable_symbol* signal = signal_map->variable_at(static_cast<int>(i));
        char line[64];
        std::snprintf(line, sizeof line, "\t\t:size:size_inv = \t%d:%d \n", sum->cube_count(),
                      sum->estimate_inverse_size());
        os << (signal ? signal->name() : "") << line;
    }
    for (long i = 0; i < n; ++i) {
        Expr_node* equation = Cast_to<Expr_node>((*equations)[i]);
        if (!equation) continue;
        Variable_symbol* signal = signal_map->variable_at(static_cast<int>(i));
        os << (signal ? signal->name() : "") << " = ";
        if (Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(equation))
            sum->print_sop(os, signal_map);
        else
            equation->print_vhdl(os, 0);
        os << ";\n";
        os.flush();
    }
}
