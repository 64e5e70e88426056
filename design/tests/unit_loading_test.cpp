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

    // A unit named `name` whose table declares the entity, with a stand-in
    // architecture in its device-level list, written under the version and
    // listed in "work".
    std::string library_unit(const char* name, const char* entity, const char* version) {
        Symbol_table* table = new Symbol_table;
        table->primary = 1;
        table->add_symbol(New_symbol(entity, Kind_entity), 1);
        Design_unit unit(table, Safe_strdup(name));
        unit.device_archs->append(new Tree_node);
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
        static_cast<Tree_node*>(unit.device_archs->remove_first())->release();
        std::string cmd = Build_dir() + "/tools/bin/libbuild '" + home + "/wlib' -f '" + path + "' entity:" + entity;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return home + "/wlib/" + name + ".vif";
    }
};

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

}  // namespace
