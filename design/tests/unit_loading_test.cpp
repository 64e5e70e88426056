// Design units: architectures filed and found by name and signature, and
// units loaded on demand from design libraries made by tools/libbuild (the
// search, the version check, the note naming the file, the merge into the
// design's unit with its subprogram bodies, damaged files refused).
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/source_position.h"
#include "design/tests/design_test_util.h"
#include "design/use_clauses.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/options.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/source_names.h"

namespace {

// An architecture symbol of the entity with an empty region, added to the table.
Vsymbol* Declare_architecture(Symbol_table& t, const char* name, Vsymbol* entity) {
    t.General_symbol_table::open_scope(nullptr, nullptr);
    Start_scope* start;
    End_scope* end;
    t.close_scope(start, end);
    return t.add_symbol(new Parent_type(Safe_strdup(name), start, end, Kind_architecture, entity), 1);
}

Arch_signature* Signature(std::initializer_list<int32_t> values) {
    std::vector<int32_t> v(values);
    return new Arch_signature(static_cast<int>(v.size()), v.data());
}

// The architectures of a unit used here: "top" of the device K165, "rtl" and
// "fast" of cell, and a specialisation of cell's rtl for the values 3 and 1.
struct Cell_archs {
    Arch *top, *rtl, *fast, *special;
    explicit Cell_archs(Design_unit& unit) {
        Symbol_table& t = *unit.symbols;
        Vsymbol* device = t.add_symbol(New_symbol("K165", Kind_entity), 1);
        Vsymbol* cell = t.lookup_of_kind("cell", Kind_entity);
        if (!cell) cell = t.add_symbol(New_symbol("cell", Kind_entity), 1);
        int device_level = -1;
        top = unit.add_arch(Declare_architecture(t, "top", device), nullptr, &device_level);
        EXPECT_EQ(device_level, 1);
        rtl = unit.add_arch(Declare_architecture(t, "rtl", cell), nullptr, &device_level);
        EXPECT_EQ(device_level, 0);
        fast = unit.add_arch(Declare_architecture(t, "fast", cell), nullptr, nullptr);
        special = new Arch(&unit, rtl->symbol);
        special->generic_arch = rtl;
        special->signature = Signature({3, 1});
        unit.generic_archs->append(special);
    }
};

struct Unit_loading : testing::Test {
    std::unique_ptr<Temp_dir> temp;
    std::string home, old_cwd;

    void SetUp() override {
        Register_design_classes();
        char buf[PATH_MAX];
        old_cwd = getcwd(buf, sizeof buf) ? buf : ".";
        temp.reset(new Temp_dir("unit_loading"));
        home = temp->path();
        ASSERT_EQ(chdir(home.c_str()), 0);
        // Filing an architecture asks devices.dat whether its entity names a device.
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
        Close_shared_device_file();
        Library_forget_device_library();
        Reset_design_sources();
        Set_primary_symbol_table(nullptr);
        Error_count = 0;
        mkdir((home + "/wlib").c_str(), 0700);
        Write_file("zyra.rc", "work " + home + "/wlib\n");
    }
    void TearDown() override {
        unsetenv("VANTREL_DIR");
        Close_shared_device_file();
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        temp.reset();
        Set_primary_symbol_table(nullptr);
        Reset_design_sources();
        Error_count = 0;
    }

    // A unit named `name` whose table declares the entity, filled further by
    // `fill`, written under the version with the source names given (the
    // table writes the current ones) and listed in "work".
    template <class F>
    std::string library_unit(const char* name, const char* entity, const char* version,
                             std::initializer_list<const char*> sources, F fill) {
        Source_names* caller = The_design_sources().names;
        Source_names names;
        for (const char* source : sources) names.add(source);
        The_design_sources().names = &names;
        Symbol_table* table = new Symbol_table;
        table->primary = 1;
        table->add_symbol(New_symbol(entity, Kind_entity), 1);
        Design_unit unit(table, Safe_strdup(name));
        fill(unit);
        Poly_head header("analyser", version, "library unit");
        std::string path = home + "/" + name + ".vif";
        Tree_node_list* first = new Tree_node_list;
        {
            Poly_write w(path.c_str(), &header);
            w.write_object(first);
            w.end_group();
            w.write_object(unit.bodies);
            w.end_group();
            w.write_object(&unit);
        }
        first->release();
        The_design_sources().names = caller;
        std::string cmd = Build_dir() + "/tools/bin/libbuild '" + home + "/wlib' -f '" + path + "' entity:" + entity;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return home + "/wlib/" + name + ".vif";
    }
    // With an architecture "rtl" of the entity.
    std::string library_unit(const char* name, const char* entity, const char* version) {
        return library_unit(name, entity, version, {"cells.vhd"}, [&](Design_unit& unit) {
            unit.add_arch(Declare_architecture(*unit.symbols, "rtl", unit.symbols->lookup(entity)), nullptr, nullptr);
        });
    }
    void add_keys(const std::string& items) {
        std::string cmd = Build_dir() + "/tools/bin/libbuild '" + home + "/wlib' " + items;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
};

// A function without parameters, added to the table.
Field_list* Declare_function(Symbol_table& t, const char* name) {
    t.open_scope(nullptr, nullptr);
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    Field_list* f = new Field_list(Safe_strdup(name), open, close, Kind_function, nullptr);
    t.add_symbol(f, 1);
    return f;
}

// The body of a subprogram, from the source file of that number.
Arch_subprog_body* Body(Vsymbol* subprogram, int file_number) {
    Arch_subprog_body* body = new Arch_subprog_body(subprogram, new Tree_node_list);
    body->file_number = static_cast<uint16_t>(file_number);
    return body;
}

TEST_F(Unit_loading, ArchitecturesAreFiledFoundByNameAndSignatureAndPrinted) {
    Design_unit unit(new Symbol_table, Safe_strdup("top"));
    Cell_archs a(unit);
    EXPECT_EQ(unit.get_device_arch(0), a.top);
    EXPECT_EQ(unit.get_device_arch(1), nullptr);
    EXPECT_EQ(unit.get_component_arch(0), a.rtl);
    EXPECT_EQ(unit.get_component_arch(1), a.fast);
    EXPECT_EQ(unit.get_component_arch(2), nullptr);
    EXPECT_EQ(unit.get_generic_arch(0), a.special);
    EXPECT_EQ(unit.get_generic_arch(-1), nullptr);
    EXPECT_EQ(a.rtl->unit, &unit);

    struct By_name {
        const char *entity, *architecture;
        Arch* expected;
    } names[] = {{"cell", nullptr, a.rtl},   {"cell", "fast", a.fast},  {"K165", nullptr, a.top},
                 {"CELL", nullptr, nullptr}, {"cell", "slow", nullptr}, {"cell", "top", nullptr}};
    for (const By_name& n : names)
        EXPECT_EQ(unit.find_arch(n.entity, n.architecture), n.expected)
            << n.entity << " " << (n.architecture ? n.architecture : "-");

    struct By_signature {
        const char *entity, *architecture;
        std::initializer_list<int32_t> values;
        Arch* expected;
    } signatures[] = {{"cell", nullptr, {3, 1}, a.special}, {"cell", "rtl", {3, 1}, a.special},
                      {"cell", "fast", {3, 1}, nullptr},    {"cell", nullptr, {3, 2}, nullptr},
                      {"cell", nullptr, {3, -1}, nullptr},  {"cell", nullptr, {3}, nullptr},
                      {"K165", nullptr, {3, 1}, nullptr}};
    for (const By_signature& g : signatures) {
        std::unique_ptr<Arch_signature> probe(Signature(g.values));
        EXPECT_EQ(unit.find_generic_arch(g.entity, g.architecture, probe.get()), g.expected)
            << g.entity << " " << (g.architecture ? g.architecture : "-") << " " << g.values.size();
    }
    // A specialisation whose own values are not static equals nothing.
    a.special->signature->values[1] = Arch_signature::No_value;
    std::unique_ptr<Arch_signature> same(Signature({3, -1}));
    EXPECT_EQ(unit.find_generic_arch("cell", nullptr, same.get()), nullptr);

    std::ostringstream printed;
    unit.print_archs(printed);
    std::string text = printed.str(), rule = std::string(51, '-') + "\n";
    size_t top = text.find("Architecture top of K165\n"), rtl = text.find("Architecture rtl of cell\n"),
           fast = text.find("Architecture fast of cell\n");
    EXPECT_TRUE(top == 0 && top < rtl && rtl < fast && fast != std::string::npos) << text;
    int rules = 0;
    for (size_t at = text.find(rule); at != std::string::npos; at = text.find(rule, at + 1)) ++rules;
    EXPECT_EQ(rules, 4) << text;
    EXPECT_EQ(text.substr(text.size() - rule.size()), rule);
}

TEST_F(Unit_loading, UnitOfWorkIsLoadedOnDemandNotedAndMerged) {
    std::string file =
        library_unit("cells", "cell", "R4.05", {"cells.vhd"}, [](Design_unit& unit) { Cell_archs archs(unit); });
    add_keys("-f '" + home + "/cells.vif' entity:K165 generic:cell:3.1:cell");
    Source_names* names = new Source_names;
    names->add("top.vhd");
    The_design_sources().names = names;
    Design_unit top(new Symbol_table, Safe_strdup("top"));
    Arch* rtl = nullptr;
    std::string out = Messages_of([&] { rtl = top.load_library_arch("work", "cell", nullptr, 0, nullptr); });
    EXPECT_EQ(out, "Using '" + file + "'.\n");
    EXPECT_EQ(Error_count, 0);
    ASSERT_NE(rtl, nullptr);
    EXPECT_STREQ(rtl->name(), "rtl");
    EXPECT_EQ(rtl->unit, &top);
    // The caller's source names stay current.
    EXPECT_EQ(The_design_sources().names, names);
    // Held now: found without a second reading; the library's device-level
    // architecture is a component here.
    EXPECT_EQ(top.find_arch("cell", nullptr), rtl);
    EXPECT_EQ(top.get_device_arch(0), nullptr);
    Arch* device = top.find_arch("K165", nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(top.get_component_arch(0), device);
    std::unique_ptr<Arch_signature> three(Signature({3, 1}));
    Arch* special = top.find_generic_arch("cell", nullptr, three.get());
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->generic_arch, rtl);
    // The library's table is kept under the unit's name, in a closed region.
    Use_sym_table* use = nullptr;
    for (Sym_entry* e = top.symbols->head; e; e = e->next)
        if (Use_sym_table* u = Cast_to<Use_sym_table>(e)) use = u;
    ASSERT_NE(use, nullptr);
    EXPECT_STREQ(use->name(), "cells");
    std::vector<std::string> entries = Names(*use->table);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "cell"), entries.end());

    // By signature the search finds the unit through its signature key.
    Arch* again = nullptr;
    out = Messages_of([&] { again = top.load_library_arch("work", "cell", nullptr, 0, three.get()); });
    EXPECT_EQ(out, "Using '" + file + "'.\n");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, special);
    EXPECT_TRUE(again->signature && again->signature->equals(three.get()));
    std::unique_ptr<Arch_signature> other(Signature({4, 1}));
    out = Messages_of([&] { EXPECT_EQ(top.load_library_arch("work", "cell", nullptr, 0, other.get()), nullptr); });
    EXPECT_EQ(out, "");
    // A file that holds the entity but not the architecture named: merged
    // all the same, nothing returned.
    out = Messages_of([&] { EXPECT_EQ(top.load_library_arch("work", "cell", "slow", 0, nullptr), nullptr); });
    EXPECT_EQ(out, "Using '" + file + "'.\n");
    EXPECT_EQ(Error_count, 0);
    delete names;
    The_design_sources().names = nullptr;
}

// Another version, a truncated file and a file whose third group holds no
// design unit: an error naming the file, no architecture, nothing merged.
TEST_F(Unit_loading, OtherVersionsAndDamagedFilesStayUnbound) {
    std::string old = library_unit("old", "oldcell", "R4.04");
    std::string cut = library_unit("cut", "cutcell", "R4.05");
    std::vector<uint8_t> bytes = Read_bytes(cut);
    bytes.resize(bytes.size() - 3);
    Write_file(cut, bytes);
    std::string odd = home + "/odd.vif";
    Write_file_without_unit(odd);
    add_keys("-f '" + odd + "' entity:oddcell");
    odd = home + "/wlib/odd.vif";
    struct Case {
        const char* entity;
        std::string expected;
    };
    for (const Case& c :
         {Case{"oldcell", "(E360) '" + old + "' is no design file of program version R4.05.\n"},
          Case{"cutcell", "(E360) '" + cut + "'"},
          Case{"oddcell", "(E361) The design file '" + odd + "' cannot be read.\n"}, Case{"nowhere", ""}}) {
        Error_count = 0;
        Design_unit top(new Symbol_table, Safe_strdup("top"));
        Arch* arch = nullptr;
        std::string out = Messages_of([&] { arch = top.load_library_arch("work", c.entity, nullptr, 0, nullptr); });
        EXPECT_EQ(arch, nullptr) << c.entity;
        EXPECT_EQ(top.symbols->head, nullptr) << c.entity;
        EXPECT_EQ(Error_count, c.expected.empty() ? 0 : 1) << c.entity;
        if (c.expected.empty())
            EXPECT_EQ(out, "") << c.entity;
        else
            EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        // A version refused is not used.
        EXPECT_EQ(out.find("Using") == std::string::npos, c.expected.find("E361") == std::string::npos) << out;
    }
    // The table of names the loader started for a design without one.
    delete The_design_sources().names;
    The_design_sources().names = nullptr;
}

// Damaged copies of a library file: every load ends with the unit merged, an
// error, or a fatal message about the file, never otherwise.
TEST_F(Unit_loading, DamagedLibraryFilesEndCleanly) {
    std::string file = library_unit("cells", "cell", "R4.05", {"cells.vhd"}, [](Design_unit& unit) {
        Cell_archs archs(unit);
        unit.bodies->append(new Arch_subprog_body(archs.rtl->symbol, new Tree_node_list));
    });
    std::string good = home + "/good.vif";
    Write_file(good, Read_bytes(file));
    std::vector<int> unclean = Unclean_damaged_rounds(good, file, 60, 20, [](const std::string&) {
        Design_unit top(new Symbol_table, Safe_strdup("top"));
        top.load_library_arch("work", "cell", nullptr, 0, nullptr);
        std::ostringstream printed;
        top.print_archs(printed);
        top.print(printed);
    });
    EXPECT_TRUE(unclean.empty()) << unclean.size() << " unclean rounds, the first " << unclean[0];
}

// A library body of a subprogram that the design holds from a source file of
// the same name is dropped; one from a file of another name joins the
// design's bodies; the first element that is no body ends the walk.  The
// library's file numbers index its own names, which land after the design's.
TEST_F(Unit_loading, LibraryBodiesJoinUnlessTheSameSourceFileHoldsThem) {
    library_unit("funcs", "fcell", "R4.05", {"pkg.vhd", "other.vhd"}, [](Design_unit& unit) {
        Vsymbol* f = Declare_function(*unit.symbols, "f");
        Vsymbol* g = Declare_function(*unit.symbols, "g");
        Vsymbol* h = Declare_function(*unit.symbols, "h");
        unit.bodies->append(Body(f, 0));
        unit.bodies->append(Body(g, 1));
        unit.bodies->append(new Tree_node_list);
        unit.bodies->append(Body(h, 1));
    });
    Source_names* names = new Source_names;
    for (const char* source : {"top.vhd", "pkg.vhd", "mine.vhd"}) names->add(source);
    The_design_sources().names = names;
    Design_unit top(new Symbol_table, Safe_strdup("top"));
    Vsymbol* f = Declare_function(*top.symbols, "f");
    Vsymbol* g = Declare_function(*top.symbols, "g");
    Arch_subprog_body* own_f = Body(f, 1);
    Arch_subprog_body* own_g = Body(g, 2);
    top.bodies->append(own_f);
    top.bodies->append(own_g);

    Tree_node_list* bodies = nullptr;
    Design_unit* lib = nullptr;
    Messages_of([&] { lib = Design_unit::read_library_unit("work", "fcell", 0, nullptr, &bodies); });
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(names->count(), 5);
    top.merge_library_unit(lib, bodies);

    ASSERT_EQ(top.bodies->length(), 3);
    EXPECT_EQ(top.bodies->nth(0), own_f);
    EXPECT_EQ(top.bodies->nth(1), own_g);
    Arch_subprog_body* joined = Cast_to<Arch_subprog_body>(top.bodies->nth(2));
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined->symbol->name(), "g");
    EXPECT_STREQ(Source_file_name(joined->file_number), "other.vhd");
    // The very symbol first, then a symbol of the same name and profile.
    EXPECT_EQ(top.find_body(g), own_g);
    EXPECT_EQ(top.find_body(joined->symbol), joined);
    EXPECT_EQ(top.find_body(top.symbols->lookup("f")), own_f);
    Vsymbol* other_f = New_symbol("f", Kind_procedure);
    EXPECT_EQ(top.find_body(other_f), nullptr);
    delete other_f;
    EXPECT_EQ(top.find_body(nullptr), nullptr);
    top.bodies->release();
    top.bodies = nullptr;
    delete names;
    The_design_sources().names = nullptr;
}

Text_msg Test_E9002("E9002", "Late message at '%s'.");

// A design read without source names: its nodes carry file number 0, which
// names no file, so messages at them name the design.  A library merged
// afterwards keeps its names for its own nodes and lends none to the
// design's nodes or to nodes made later.
TEST_F(Unit_loading, LibraryNamesStayOffAUnitWithoutSourceNames) {
    library_unit("funcs", "fcell", "R4.05", {"rtlpkg.recipe"},
                 [](Design_unit& unit) { unit.bodies->append(Body(Declare_function(*unit.symbols, "f"), 0)); });
    ASSERT_EQ(The_design_sources().names, nullptr);
    Design_unit top(new Symbol_table, Safe_strdup("top"));
    Arch_subprog_body* own = Body(Declare_function(*top.symbols, "g"), 0);
    own->line = 12;
    top.bodies->append(own);

    Tree_node_list* bodies = nullptr;
    Design_unit* lib = nullptr;
    Messages_of([&] { lib = Design_unit::read_library_unit("work", "fcell", 0, nullptr, &bodies); });
    ASSERT_NE(lib, nullptr);
    top.merge_library_unit(lib, bodies);
    ASSERT_EQ(top.bodies->length(), 2);
    EXPECT_STREQ(Source_file_name(top.bodies->nth(1)->file_number), "rtlpkg.recipe");
    EXPECT_EQ(Source_file_name(own->file_number), nullptr);
    Tree_node later;
    EXPECT_EQ(Source_file_name(later.file_number), nullptr);

    Set_source_name("design");
    std::string out = Messages_of([&] { Tree_node::error(own, Test_E9002, "Late message at '%s'.", "g"); });
    Set_source_name(nullptr);
    EXPECT_EQ(out, "design (line 12, col 0):  (E9002) Late message at 'g'.\n");
    top.bodies->release();
    top.bodies = nullptr;
    delete The_design_sources().names;
    The_design_sources().names = nullptr;
}

}  // namespace
