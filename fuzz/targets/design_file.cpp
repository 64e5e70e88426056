// Design files (.vif, plain or with compressed groups): the trailer, the
// header and every group through the real reader, with the classes of the
// store, of the design model, of the two-level logic and of the PLD node
// model; the use counts of the nodes read settled as vhsyn settles them; each
// object printed, as vifdump prints them, and statements and architectures
// as VHDL; every symbol table read searched from each of its entries, as the
// design model searches it.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/source_position.h"
#include "design/statements.h"
#include "design/sym_entry.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "foundation/frame/entry.h"
#include "foundation/store/poly_read.h"
#include "fuzz/fuzz_target.h"
#include "logic/logic_classes.h"
#include "pcsrc/pldnda/block.h"

namespace {

// Lookups of names the table holds (and one it does not) from each entry,
// then from the table's insertion point.
void Search(General_symbol_table* table) {
    const int Most_entries = 300;
    std::vector<std::string> names = {"none"};
    int count = 0;
    for (Sym_entry* e = table->head; e && count < Most_entries; e = e->next, ++count)
        if (const char* name = e->name())
            if (names.size() < 8) names.push_back(name);
    count = 0;
    for (Sym_entry* e = table->head; e && count < Most_entries; e = e->next, ++count)
        for (const std::string& name : names) {
            table->lookup_from(name.c_str(), e);
            table->lookup_local(name.c_str(), e);
        }
    if (Symbol_table* t = Cast_to<Symbol_table>(static_cast<Object*>(table)))
        for (const std::string& name : names) {
            t->lookup(name.c_str());
            t->find_of_kind(name.c_str(), Kind_port);
        }
}

}  // namespace

ZYRA_FUZZ_TARGET(design_file) {
    Register_design_classes();
    Register_pld_classes();
    Register_logic_classes();
    Fuzz_forget_design();
    Fuzz_track_design();
    Fuzz_work_dir dir;
    const std::string path = dir.write("design.vif", data, size);
    Fuzz_enter_design_installation(dir);
    // The objects are left as the ending process leaves them until the
    // reader is gone (its file closed, its waiting pointers cleared); then
    // they go without destructors, whole designs too: releasing the roots of
    // a damaged file that reads whole walked into an object that was no
    // longer one (a list's member). Kept, every input's symbol tables stayed
    // in memory for the rest of the fuzzing run.
    Poly_read* reader = nullptr;
    int status = Fuzz_run([&] {
        reader = new Poly_read(path.c_str());
        reader->check(nullptr);
        std::ostringstream out;
        if (reader->header) reader->header->print(out);
        std::vector<int32_t> numbers;
        while (reader->more_groups()) {
            reader->read_group();
            reader->defined_numbers(numbers);
        }
        // The header goes with the reader; the nodes are used only once
        // their counts are settled.
        std::vector<Object*> objects;
        for (int32_t n : numbers)
            if (Object* object = reader->object_at(n))
                if (object != reader->header) objects.push_back(object);
        delete reader;
        reader = nullptr;
        Settle_read_nodes();
        for (Object* object : objects) object->print(out);
        for (Object* object : objects)
            if (auto* statement = Cast_to<Statement>(object)) statement->print_vhdl(out);
        for (Object* object : objects)
            if (auto* arch = Cast_to<Arch>(object)) {
                arch->print_entity_vhdl(out);
                arch->print_vhdl(out);
            }
        for (Object* object : objects)
            if (auto* table = Cast_to<General_symbol_table>(object)) Search(table);
    });
    delete reader;
    Fuzz_release_design();
    Fuzz_leave_design_installation();
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "design file run ended with status 0");
}
