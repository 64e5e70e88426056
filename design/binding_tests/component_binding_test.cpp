// Component instances of a design built from a recipe, bound to
// architectures: found in the design, loaded from library "work" by name or
// by signature, or from the library of the use clause through which the
// entity is visible; loaded once, then found.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/member_lists.h"
#include "design/port_map.h"
#include "design/source_position.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tests/staged_installation.h"
#include "design/tokens.h"
#include "design/use_clauses.h"
#include "design/vsymbol.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/source_names.h"
#include "tests/support/test_support.h"
#include "tools/mkvif/recipe.h"

namespace {

// u1 and u5 give the generic a value, so they are bound by signature: width 3 matches the
// specialised architecture that library_unit files, and width 5 matches nothing. u2 and u3 share a
// component, so that the second binding can show that nothing is loaded again. u4 names an entity
// that is filed only in olib.
const char* const Top_recipe =
    "design top\n"
    "entity top\nport a : in bit\nport b, c, d, e : out bit\nend top\n"
    "architecture rtl of top\n"
    "component cell\ngeneric width : integer := 2\nport x : in bit\nport y : out bit\nend cell\n"
    "component plain\nport x : in bit\nport y : out bit\nend plain\n"
    "component remote\nport x : in bit\nport y : out bit\nend remote\n"
    "begin\n"
    "u1 : cell generic map (width => 3) port map (x => a, y => b)\n"
    "u2 : plain port map (x => a, y => c)\n"
    "u3 : plain port map (x => a, y => d)\n"
    "u4 : remote port map (x => a, y => e)\n"
    "u5 : cell generic map (width => 5) port map (x => a, y => b)\n"
    "end rtl\n";

// A library unit of one entity with an architecture rtl.
std::string Library_recipe(const std::string& entity, bool generic) {
    // The design, its entity and the component in Top_recipe share one name, which is what lets an
    // instance find the unit by name.
    return "design " + entity + "\nentity " + entity + "\n" + (generic ? "generic width : integer := 2\n" : "") +
           "port x : in bit\nport y : out bit\nend " + entity + "\narchitecture rtl of " + entity +
           "\nbegin\ny <= x\nend rtl\n";
}

// Each test works inside its own temporary directory, and the fixture owns the top design, its
// source names and the entity symbols in `visible`. The libraries under home are filled first by
// library_unit; bind then loads from them into `top`.
struct Component_binding : testing::Test {
    std::unique_ptr<Temp_dir> temp;
    std::string home, old_cwd;
    Design_unit* top = nullptr;
    Source_names* top_names = nullptr;
    std::vector<Vsymbol*> visible;  // entities that use clauses name

    void SetUp() override {
        Register_design_classes();
        Use_staged_installation();
        Library_forget_device_library();
        char buf[PATH_MAX];
        old_cwd = getcwd(buf, sizeof buf) ? buf : ".";
        temp.reset(new Temp_dir("binding"));
        home = temp->path();
        // The directory must change first, since the mkdir calls and zyra.rc below use relative
        // paths.
        ASSERT_EQ(chdir(home.c_str()), 0);
        mkdir("wlib", 0700);
        mkdir("olib", 0700);
        // The logical names differ from the directory names: work is wlib and other is olib. So
        // library_unit takes "olib" while use() takes "other" for the same library.
        Write_file("zyra.rc", "work " + home + "/wlib\nother " + home + "/olib\n");
        Error_count = 0;
    }
    void TearDown() override {
        // The design goes before the symbols in `visible`, because the Use_items in its symbol
        // table point to them.
        delete top;
        delete top_names;
        for (Vsymbol* s : visible) delete s;
        The_design_sources().names = nullptr;
        Set_primary_symbol_table(nullptr);
        Leave_staged_installation();
        Error_count = 0;
        // Steps out of the temporary directory before `temp` lets go of it, so that a later test
        // does not start in a directory that is gone.
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        temp.reset();
    }

    // Builds the unit, files an architecture for each of its architecture
    // symbols, and, for a generic entity, one specialised for width 3; writes
    // it and lists it in the library.
    void library_unit(const char* library, const std::string& entity, bool generic) {
        Set_primary_symbol_table(nullptr);
        Design_unit* unit = Build_recipe_text(Library_recipe(entity, generic), entity + ".recipe");
        // The build leaves its names object in The_design_sources(); it is picked up here so that
        // it can be deleted after the unit that was built with it.
        Source_names* names = The_design_sources().names;
        Vsymbol* architecture = unit->symbols->lookup_of_kind("rtl", Kind_architecture);
        ASSERT_NE(architecture, nullptr);
        Arch* rtl = unit->add_arch(architecture, nullptr, nullptr);
        if (generic) {
            Arch* special = new Arch(unit, architecture);
            // The specialised architecture has the same symbol as rtl and points back to it; only
            // its signature, the single value 3, tells the two apart.
            special->generic_arch = rtl;
            int32_t three = 3;
            special->signature = new Arch_signature(1, &three);
            unit->generic_archs->append(special);
        }
        std::string path = home + "/" + entity + ".vif";
        Write_design_file(unit, path);
        delete unit;
        delete names;
        The_design_sources().names = nullptr;
        // For the generic cell this runs libbuild on wlib with -u and cell.vif, followed by
        // generic:cell:3:cell, which lists the width 3 form as well. A plain unit has no such last
        // argument.
        std::string cmd = Build_dir() + "/tools/bin/libbuild '" + home + "/" + library + "' -u '" + path + "'" +
                          (generic ? " generic:" + entity + ":3:" + entity : std::string());
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // The instance of that label in the top architecture's statements.
    Port_map* instance(const char* label) {
        Arch_subprog_body* body = top->find_body(scope());
        Tree_node_iterator it(body ? body->body : nullptr);
        while (Tree_node* node = it.next())
            if (Port_map* map = Cast_to<Port_map>(node))
                if (map->label && std::string(map->label) == label) return map;
        return nullptr;
    }
    Vsymbol* scope() { return top->symbols->lookup_of_kind("rtl", Kind_architecture); }

    // Makes an entity of the library visible before the top architecture,
    // as "USE lib.entity" does.
    void use(const char* library, const char* entity) {
        Parent_type* architecture = Cast_to<Parent_type>(scope());
        // The first call for a library inserts its symbol, so a second call, as for "remote" after
        // "plain", can use the same one.
        Vsymbol* library_symbol = top->symbols->lookup_of_kind(library, Kind_library);
        if (!library_symbol) {
            library_symbol = new Vsymbol(Safe_strdup(library), Kind_library, nullptr);
            top->symbols->insert_before(library_symbol, architecture->open_mark);
        }
        // The Use_item only refers to the entity symbol; `visible` keeps it until TearDown deletes
        // it.
        visible.push_back(new Vsymbol(Safe_strdup(entity), Kind_entity, nullptr));
        top->symbols->insert_before(new Use_item(library_symbol, visible.back()), architecture->open_mark);
    }

    struct Bound {
        Arch* arch;
        const char* entity;
        const char* architecture;
        std::string said;
    };
    // The pointers start as null, so a name that bind_component leaves alone reads as null.
    // Standard output is captured around the call because the "Using" line is how the test sees
    // whether a file was loaded, and from which library.
    Bound bind(Port_map* map) {
        Bound b{nullptr, nullptr, nullptr, ""};
        testing::internal::CaptureStdout();
        b.arch = top->bind_component(scope(), nullptr, map, 0, &b.entity, &b.architecture);
        b.said = testing::internal::GetCapturedStdout();
        return b;
    }
};

// The steps build on one another in a single design: u3 relies on the load made for u2, and u5 is
// compared with the component that u1 had before it was bound.
TEST_F(Component_binding, InstancesBindByNameSignatureAndUseClause) {
    library_unit("wlib", "cell", true);
    library_unit("wlib", "plain", false);
    library_unit("olib", "plain", false);
    library_unit("olib", "remote", false);
    Set_primary_symbol_table(nullptr);
    top = Build_recipe_text(Top_recipe, "top.recipe");
    top_names = The_design_sources().names;
    ASSERT_NE(scope(), nullptr);
    use("other", "plain");
    use("other", "remote");

    // By name from work, although "other" has the entity too; loaded once.
    Port_map* u2 = instance("u2");
    ASSERT_NE(u2, nullptr);
    // The component plain has no generics, so its instance has no signature and is looked up by
    // name.
    EXPECT_EQ(u2->signature, nullptr);
    Bound b = bind(u2);
    EXPECT_EQ(b.said, "Using '" + home + "/wlib/plain.vif'.\n");
    ASSERT_NE(b.arch, nullptr);
    EXPECT_STREQ(b.arch->name(), "rtl");
    EXPECT_STREQ(b.arch->get_entity()->name(), "plain");
    EXPECT_STREQ(b.entity, "plain");
    EXPECT_EQ(b.architecture, nullptr);
    Bound again = bind(instance("u3"));
    // Silence shows that no file was read, and the equal pointer below shows that both instances
    // share one Arch.
    EXPECT_EQ(again.said, "");
    EXPECT_EQ(again.arch, b.arch);

    // By signature: the specialised architecture, whose entity the instance
    // then instantiates.
    Port_map* u1 = instance("u1");
    ASSERT_NE(u1, nullptr);
    ASSERT_NE(u1->signature, nullptr);
    // Kept before binding, since a successful bind by signature replaces u1->component with the
    // entity; the check on u5 below still needs the component.
    Vsymbol* component = u1->component;
    EXPECT_EQ(component->kind, Kind_component);
    b = bind(u1);
    EXPECT_EQ(b.said, "Using '" + home + "/wlib/cell.vif'.\n");
    ASSERT_NE(b.arch, nullptr);
    ASSERT_NE(b.arch->signature, nullptr);
    EXPECT_TRUE(b.arch->signature->equals(u1->signature));
    EXPECT_EQ(u1->component, b.arch->get_entity());
    EXPECT_EQ(u1->component->kind, Kind_entity);
    // Once bound, the architecture is found in the design itself, with no library involved.
    EXPECT_EQ(top->find_instance_arch(scope(), nullptr, u1, &b.entity, &b.architecture), b.arch);
    // Another signature that no library holds: unbound, nothing said.
    Port_map* u5 = instance("u5");
    ASSERT_NE(u5, nullptr);
    b = bind(u5);
    EXPECT_EQ(b.arch, nullptr);
    EXPECT_EQ(b.said, "");
    // A failed search leaves the instance on its component, unlike u1 above.
    EXPECT_EQ(u5->component, component);

    // Only through the use clause: from library "other".
    b = bind(instance("u4"));
    EXPECT_EQ(b.said, "Using '" + home + "/olib/remote.vif'.\n");
    ASSERT_NE(b.arch, nullptr);
    EXPECT_STREQ(b.arch->get_entity()->name(), "remote");
    // The unbound u5 has not been counted as an error either.
    EXPECT_EQ(Error_count, 0);
}

}  // namespace
