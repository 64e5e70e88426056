// vifdump: reads a design file through the real reader and prints its
// header, its trailer counts, and for every group its root and every object
// that the group defined, by number and class.
//
//     vifdump [-p] file.vif
//     vifdump --vhdl file.vif
//
// -p also prints each object with its print operation.  --vhdl reads the
// file as vhsyn does (the subprogram bodies, then the design unit) and
// prints its design units in declaration order through the design model's
// printers: entities and architectures as VHDL; a package, which has no
// printer, as a comment naming it.  Each unit gets the context clause that
// the design's predefined region stands for (std_logic_1164), and what the
// units use but the design declares outside them (the synthesis attributes,
// components declared outside any unit) goes into a package "vantrel" that
// comes first, as the installation's package of that name does for the
// post-synthesis model.  A damaged file stops with the reader's
// fatal message and status 255; a file whose third group holds no design
// unit gives status 1.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/array_types.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/port_map.h"
#include "design/range_types.h"
#include "design/statements.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "design/vhdl_declarations.h"
#include "design/vsymbol.h"
#include "foundation/frame/entry.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/store_registry.h"

namespace {

// The architecture that prints an architecture symbol: the unit's own, else
// one made for it (held by the unit) with the statements of its body.
Arch* Arch_for(Design_unit* unit, Vsymbol* symbol) {
    for (int list = 0; list < 3; ++list)
        for (int i = 0;; ++i) {
            Arch* arch = list == 0   ? unit->get_device_arch(i)
                         : list == 1 ? unit->get_component_arch(i)
                                     : unit->get_generic_arch(i);
            if (!arch) break;
            if (arch->symbol == symbol) return arch;
        }
    // Held with the components: filing it by its device would need the
    // installation's devices.dat just to print.
    Arch* arch = new Arch(unit, symbol);
    if (!unit->component_archs) unit->component_archs = new Dobject_list;
    unit->component_archs->append(arch);
    if (Arch_subprog_body* body = unit->find_body(symbol)) {
        Tree_node_iterator it(body->body);
        while (Tree_node* node = it.next()) {
            node->acquire();
            arch->statements->append(node);
        }
    }
    return arch;
}

// Names the context clause makes visible: STD.STANDARD and std_logic_1164.
bool Is_standard_type(const char* n) {
    static const char* const names[] = {
        "bit",        "boolean",           "integer",          "natural",        "positive",
        "bit_vector", "character",         "string",           "severity_level", "std_ulogic",
        "std_logic",  "std_ulogic_vector", "std_logic_vector", "real",           "time"};
    for (const char* s : names)
        if (n && std::strcmp(n, s) == 0) return true;
    return false;
}

// The declarations that the printed units use and no printed region holds,
// in order of first use.
struct Outside {
    std::set<const Vsymbol*> declared;  // members of the printed architectures
    std::vector<Vsymbol*> wanted;
    std::set<const Vsymbol*> seen;  // types looked at (a damaged file may loop)
    void want(Vsymbol* s) {
        if (s && !declared.count(s) && std::find(wanted.begin(), wanted.end(), s) == wanted.end()) wanted.push_back(s);
    }
    void attribute(Vsymbol* a) {
        if (!a || declared.count(a)) return;
        type(a->type);
        want(a);
    }
    // A type with the types it is made of before it; anonymous types stand
    // for their parts.
    void type(Vsymbol* t) {
        if (!t || declared.count(t) || Is_standard_type(t->name()) || !seen.insert(t).second) return;
        if (Array_type* a = t->as_array_type()) {
            if (a->base_array && a->base_array != a) type(a->base_array);
            type(a->type);
        } else if (Record_type* r = Cast_to<Record_type>(t)) {
            for (int i = 0; i < r->member_count(); ++i) type(r->member(i) ? r->member(i)->type : nullptr);
        } else if (t->kind == Kind_subtype || Cast_to<Constrained_type>(t)) {
            if (t->type != t) type(t->type);
        }
        if (t->kind == Kind_type || t->kind == Kind_subtype) want(t);
    }
    void statements(const Tree_node_list* list) {
        Tree_node_iterator it(list);
        while (Tree_node* node = it.next()) {
            Port_map* instance = Cast_to<Port_map>(node);
            if (instance && instance->component && !declared.count(instance->component)) {
                Member_iterator ports(instance->component, 1);
                while (Vsymbol* m = ports.next())
                    if (Cast_to<Variable_symbol>(m)) type(m->type);
                want(instance->component);
            }
            if (Block_statement* block = Cast_to<Block_statement>(node)) statements(block->body);
        }
    }
    void print(std::ostream& os) {
        for (Vsymbol* s : wanted) {
            if (s->kind == Kind_entity)
                Print_component_declaration(os, s);
            else
                Print_symbol_declaration(os, s);
        }
    }
};

const char* const Context_clause = "LIBRARY ieee;\nUSE ieee.std_logic_1164.all;\n";

int Print_vhdl(const char* name) {
    Poly_read* reader = new Poly_read(name);
    reader->check(nullptr);
    Object* bodies = Read_unit_group(reader, 1);
    Object* root = Read_unit_group(reader, 0);
    delete reader;
    Settle_read_nodes();
    Design_unit* unit = Cast_to<Design_unit>(root);
    if (!unit || !unit->symbols) {
        std::cerr << "vifdump: '" << name << "' holds no design unit\n";
        return 1;
    }
    unit->bodies = Cast_to<Tree_node_list>(bodies);
    // The units are printed from a list made first: printing an entity
    // without architecture adds one to the table.
    std::vector<Vsymbol*> units;
    Table_iterator it(unit->symbols, 1);
    while (Sym_entry* e = it.next())
        if (Vsymbol* s = Cast_to<Vsymbol>(e))
            if (s->kind == Kind_entity || s->kind == Kind_package || s->kind == Kind_architecture) units.push_back(s);
    Outside outside;
    for (Vsymbol* s : units) {
        if (s->kind != Kind_architecture) continue;
        Member_iterator members(s, 1);
        while (Vsymbol* m = members.next()) outside.declared.insert(m);
    }
    for (Vsymbol* s : units) {
        if (s->kind == Kind_entity) {
            Member_iterator ports(s, 1);
            while (Vsymbol* m = ports.next())
                if (Cast_to<Variable_symbol>(m)) outside.type(m->type);
            Attributes_iterator it(s);
            Vsymbol* attribute;
            Expr_node* value;
            while (it.next(attribute, value)) {
                const char* n = Symbol_name(attribute);
                if (value &&
                    (!std::strcmp(n, "part_name") || !std::strcmp(n, "pin_numbers") || !std::strcmp(n, "order_code")))
                    outside.attribute(attribute);
            }
        } else if (s->kind == Kind_architecture) {
            Member_iterator members(s, 1);
            while (Vsymbol* m = members.next()) {
                if (m->kind != Kind_signal && m->kind != Kind_variable && m->kind != Kind_constant) continue;
                outside.type(m->type);
                Attributes_iterator it(m);
                Vsymbol* attribute;
                Expr_node* value;
                while (it.next(attribute, value))
                    if (value) outside.attribute(attribute);
            }
            outside.statements(Arch_for(unit, s)->statements);
        }
    }
    std::string context = Context_clause;
    if (!outside.wanted.empty()) {
        std::cout << context << "PACKAGE vantrel IS\n";
        outside.print(std::cout);
        std::cout << "END vantrel;\n\n";
        context += "USE work.vantrel.all;\n";
    }
    for (Vsymbol* s : units) {
        if (s->kind == Kind_package) {
            std::cout << "-- PACKAGE " << (s->name() ? s->name() : "") << "\n\n";
        } else if (s->kind == Kind_architecture) {
            std::cout << context;
            Arch_for(unit, s)->print_vhdl(std::cout);
            std::cout << "\n";
        } else {
            // An entity prints through an architecture of it.
            Arch* arch = nullptr;
            for (Vsymbol* a : units)
                if (a->kind == Kind_architecture && a->type == s) {
                    arch = Arch_for(unit, a);
                    break;
                }
            if (!arch) arch = Arch::create_for_entity(unit, "vifdump", s);
            std::cout << context;
            arch->print_entity_vhdl(std::cout);
            std::cout << "\n";
        }
    }
    return 0;
}

}  // namespace

static int Dump_main(int argc, char** argv) {
    bool print_objects = false, vhdl = false;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0)
            print_objects = true;
        else if (std::strcmp(argv[i], "--vhdl") == 0)
            vhdl = true;
        else
            name = argv[i];
    }
    if (!name) {
        std::cerr << "usage: vifdump [-p] file.vif\n       vifdump --vhdl file.vif\n";
        return 2;
    }
    // Design files hold the design model's classes.
    Register_design_classes();
    if (vhdl) return Print_vhdl(name);
    Poly_read reader(name);
    reader.check(nullptr);
    std::cout << "File: " << name << (reader.compressed() ? " (compressed groups)" : "") << "\n";
    std::cout << "Trailer: objects " << reader.object_count() << ", classes " << reader.class_count() << ", header at "
              << reader.header_position << ", trailer at " << reader.trailer_position << "\n";
    reader.header->print(std::cout);
    std::set<int32_t> seen;
    std::vector<int32_t> numbers;
    reader.defined_numbers(numbers);
    seen.insert(numbers.begin(), numbers.end());
    for (int group = 1; reader.more_groups(); ++group) {
        Object* root = reader.read_group();
        std::vector<int> fresh;
        int root_number = 0;
        reader.defined_numbers(numbers);
        for (int32_t n : numbers) {
            Object* obj = reader.object_at(n);
            if (obj == root) root_number = n;
            if (seen.insert(n).second) fresh.push_back(n);
        }
        std::cout << "Group " << group << ": ";
        if (root)
            std::cout << "root #" << root_number << " " << root->metaclass()->name << "\n";
        else
            std::cout << "empty\n";
        for (int n : fresh) {
            Object* obj = reader.object_at(n);
            std::cout << "  #" << n << " " << obj->metaclass()->name << "\n";
            if (print_objects) {
                obj->print(std::cout);
                std::cout << "\n";
            }
        }
    }
    return 0;
}

// Objects read from a design file belong to the program for the whole run
// (their holders decide what they own), so a leak check at exit would only
// list them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Dump_main); }
