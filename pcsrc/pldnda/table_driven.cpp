// The table-driven device: pins from the device's "setup" section of
// devices.dat, global signals from its "globals" section.
#include <cctype>
#include <cstring>
#include <iostream>
#include <string>

#include "foundation/frame/entry.h"
#include "foundation/frame/text_utils.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/matcher.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"

Metaclass Pld_table_driven::class_record;

namespace {

// Input-register types: their pins also offer the register's combinatorial
// output.
const uint32_t Input_register_types = (1u << PT_IR_885) | (1u << PT_IR_880) | (1u << PT_IDFF);

[[noreturn]] void Not_understood(const std::string& line) {
    std::cerr << "VHSYN: didn't understand pin_flag command: " << line << "\n";
    Exit_program(1);
}

// A decimal number at the cursor (after blanks); a line without one is not
// a command of this section.
long Number(const char*& cursor, const std::string& line) {
    const char* s = Skip_blanks(cursor);
    if (!std::isdigit(static_cast<unsigned char>(*s))) Not_understood(line);
    long value = 0;
    cursor = Parse_number(s, &value);
    return value;
}

int32_t Keyword(const char*& cursor) {
    cursor = Skip_blanks(cursor);
    return Parse_pin_keyword(cursor);
}

// One "global", "global_ty" or "global_pr_ty" command: the source is the
// first node on the pin that the number names, FLOAT nodes aside.
void Global_command(Pld_table_driven* device, int command, const char* args, const std::string& line) {
    const char* s = args;
    int32_t att = Keyword(s);
    if (att < Q_qi || att > Q_cmo) Not_understood(line);
    long pin = Number(s, line);
    int32_t target = Keyword(s);
    if (target < First_input_qualifier || target > Last_qualifier) Not_understood(line);
    uint32_t mask = 0;
    long low = 0, high = 0;
    Global_filter filter = Filter_plain;
    if (command == Cmd_global_pr_ty) {
        low = Number(s, line);
        high = Number(s, line);
        filter = Filter_ranged;
    }
    if (command != Cmd_global) {
        mask = Parse_primitive_mask(s);
        if (command == Cmd_global_ty) filter = Filter_typed;
    }
    Nodea* source = nullptr;
    gslist_iterator<Object> it(device->nodes);
    while (Object* o = it.next()) {
        Nodea* n = static_cast<Nodea*>(o);
        if (n->pin == pin && !(n->flags & NF_FLOAT)) {
            source = n;
            break;
        }
    }
    // A pin without a node, or a node without that output, drives nothing.
    if (!source || device->get_domain(2)->find_column(source->node_ref, att) < 0) return;
    Pld_globals.connection = Global_connection{source->node_ref, att, target, mask, int32_t(low), int32_t(high)};
    Connect_global(device, filter);
}

}  // namespace

Pld_table_driven::Pld_table_driven(int block_number, const char* device_name, int32_t* pin_map, const char* package)
    : Pld(block_number, device_name, Device_table_driven, 0, pin_map, package) {
    type_d = 0;
    Device_file& file = Shared_device_file();
    file.seek_section(device_name, 0);
    Read_pin_flags(file, pin_count, pins);
    for (Pin_record& p : pins)
        if (p.primitive_mask & Input_register_types) p.attribute_mask |= (1u << 0) | (1u << Q_cmo);
}

bool Pld_table_driven::is_device_pin(int pin) { return pin >= 1 && pin <= pin_count; }

int Pld_table_driven::pin_entry(int pin) { return pin >= 1 && pin <= pin_count ? pins[size_t(pin - 1)].direction : 0; }

bool Pld_table_driven::keep_node(Nodea* node) { return node->pin > pin_count; }

void Pld_table_driven::connect_globals() { Read_globals_section(this); }

void Pld_table_driven::match_node(Domain* domain, Nodea* node) {
    while (Template_match(domain, this, node, pins.data(), pin_count)) {}
}

void Read_globals_section(Pld_table_driven* device) {
    Device_file& file = Shared_device_file();
    // The reader may have been moved to another section since the pins
    // were read.
    file.seek_section(device->device_name, 0);
    file.enter_section("globals", 0);
    std::string line;
    while (file.next_section_line(line, 0)) {
        const char* s = Skip_blanks(line.c_str());
        int32_t command = Device_commands.value(s);
        const char* colon = std::strchr(line.c_str(), ':');
        const char* args = Skip_blanks(colon ? colon + 1 : s);
        switch (command) {
            case Cmd_begin_setup:
            case Cmd_from:
            case Cmd_on:
            case Cmd_count:
            case Cmd_end_attributes:
            case Cmd_define_component:
                std::cerr << "VHSYN: inappropriate command for this section\n"
                          << "VHSYN: saw: " << line << "\n";
                break;
            case Cmd_end_chip:
            case Cmd_end_file:
            case Cmd_end_globals:
                Device_setup_complete = 1;
                file.leave_section(0);
                return;
            case Cmd_global:
            case Cmd_global_ty:
            case Cmd_global_pr_ty:
                Global_command(device, command, args, line);
                break;
            case Cmd_clk_width:
                break;
            default:
                Not_understood(line);
        }
    }
    file.leave_section(0);
}
