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
// printer, as a comment naming it.  A damaged file stops with the reader's
// fatal message and status 255; a file whose third group holds no design
// unit gives status 1.
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "design/arch.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/vsymbol.h"
#include "foundation/frame/entry.h"
#include "foundation/store/store_registry.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"

namespace {

// The architecture that prints an architecture symbol: the unit's own, else
// one made for it (held by the unit) with the statements of its body.
Arch* Arch_for(Design_unit* unit, Vsymbol* symbol) {
    for (int list = 0; list < 3; ++list)
        for (int i = 0;; ++i) {
            Arch* arch = list == 0 ? unit->get_device_arch(i)
                                   : list == 1 ? unit->get_component_arch(i) : unit->get_generic_arch(i);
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
    for (Vsymbol* s : units) {
        if (s->kind == Kind_package) {
            std::cout << "-- PACKAGE " << (s->name() ? s->name() : "") << "\n\n";
        } else if (s->kind == Kind_architecture) {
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
    std::cout << "Trailer: objects " << reader.object_count() << ", classes " << reader.class_count()
              << ", header at " << reader.header_position << ", trailer at " << reader.trailer_position << "\n";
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
