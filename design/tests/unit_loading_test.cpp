// Design units loaded from design libraries made by tools/libbuild: the
// search, the version check, the note naming the file, and the merge into
// the design's unit.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/source_position.h"
#include "design/tests/design_test_util.h"
#include "design/use_clauses.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/options.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/source_names.h"

namespace {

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
        unsetenv("VANTREL_DIR");
        Library_forget_device_library();
        Reset_design_sources();
        Set_primary_symbol_table(nullptr);
        Error_count = 0;
        mkdir((home + "/wlib").c_str(), 0700);
        Write_file("zyra.rc", "work " + home + "/wlib\n");
    }
    void TearDown() override {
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
    // With a stand-in architecture in its device-level list.
    std::string library_unit(const char* name, const char* entity, const char* version) {
        return library_unit(name, entity, version, {"cells.vhd"}, [](Design_unit& unit) {
            unit.device_archs->append(new Tree_node);
        });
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

TEST_F(Unit_loading, UnitOfWorkIsReadNotedAndMerged) {
    std::string file = library_unit("cells", "cell", "R4.05");
    Source_names* names = new Source_names;
    names->add("top.vhd");
    The_design_sources().names = names;
    Design_unit top(new Symbol_table, Safe_strdup("top"));
    Tree_node_list* bodies = nullptr;
    Design_unit* lib = nullptr;
    std::string out = Messages_of([&] { lib = Design_unit::read_library_unit("work", "cell", 0, nullptr, &bodies); });
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(out, "Using '" + file + "'.\n");
    EXPECT_EQ(Error_count, 0);
    EXPECT_STREQ(lib->name, "cells");
    ASSERT_NE(bodies, nullptr);
    // The caller's source names stay current.
    EXPECT_EQ(The_design_sources().names, names);

    top.merge_library_unit(lib, bodies);
    // The library's device-level architecture is a component here.
    EXPECT_EQ(top.device_archs->first(), nullptr);
    ASSERT_NE(top.component_archs->first(), nullptr);
    EXPECT_NE(Cast_to<Tree_node>(static_cast<Object*>(top.component_archs->first())), nullptr);
    // The library's table is kept under the unit's name, in a closed region.
    Use_sym_table* use = nullptr;
    for (Sym_entry* e = top.symbols->head; e; e = e->next)
        if (Use_sym_table* u = Cast_to<Use_sym_table>(e)) use = u;
    ASSERT_NE(use, nullptr);
    EXPECT_STREQ(use->name(), "cells");
    std::vector<std::string> entries = Names(*use->table);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "cell"), entries.end());
    static_cast<Tree_node*>(top.component_archs->remove_first())->release();
    delete names;
    The_design_sources().names = nullptr;
}

TEST_F(Unit_loading, OtherVersionsAndDamagedFilesStayUnbound) {
    std::string old = library_unit("old", "oldcell", "R4.04");
    std::string cut = library_unit("cut", "cutcell", "R4.05");
    std::vector<uint8_t> bytes = Read_bytes(cut);
    bytes.resize(bytes.size() - 3);
    Write_file(cut, bytes);
    struct Case {
        const char* entity;
        std::string expected;
    };
    for (const Case& c : {Case{"oldcell", "(E360) '" + old + "' is no design file of program version R4.05."},
                          Case{"cutcell", "(E360) '" + cut + "'"}, Case{"nowhere", ""}}) {
        Error_count = 0;
        Tree_node_list* bodies = nullptr;
        Design_unit* lib = nullptr;
        std::string out =
            Messages_of([&] { lib = Design_unit::read_library_unit("work", c.entity, 0, nullptr, &bodies); });
        EXPECT_EQ(lib, nullptr) << c.entity;
        EXPECT_EQ(bodies, nullptr) << c.entity;
        if (c.expected.empty())
            EXPECT_EQ(out, "") << c.entity;
        else
            EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        EXPECT_EQ(out.find("Using"), std::string::npos) << out;
    }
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

}  // namespace
