// Every class of the store is registered although this program refers to
// none of their modules: registration does not depend on what the linker
// happens to pull out of the static library.
#include <gtest/gtest.h>

#include "foundation/store/store_registry.h"
#include "tests/support/msg_file_check.h"

TEST(StoreRegistry, EveryStoreClassIsRegistered) {
    const char* names[] = {"Poly_head",    "Set",         "String",       "String_array",
                           "Object_array", "Object_list", "Dobject_list", "Int_array",
                           "Sortable",     "Sorted_list", "Digraph",      "Pattern_matcher",
                           "Error_log",    "Error_mgr",   "Source_names"};
    for (const char* name : names) {
        Metaclass* m = Metaclass_find(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_STREQ(m->name, name);
        EXPECT_EQ(Metaclass_by_number(m->class_number), m);
        Object* fresh = Metaclass_clone_prototype(m);
        EXPECT_EQ(fresh->metaclass(), m) << name;
        delete fresh;
    }
    EXPECT_EQ(Metaclass_find("No_such_class"), nullptr);
    EXPECT_GE(Metaclass_registered_count(), 15);
}

// Every message code of the store has a fitting text in vhdl.msg; a missing
// one would draw the "not read" warning in every run.
TEST(StoreRegistry, MessageFileHasTheStoreTexts) {
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
    for (const char* code : {"E7", "E11", "E16", "E17", "E23", "E29", "E38", "E50", "E65", "E1400", "E1401", "W1400"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
}
