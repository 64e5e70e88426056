// Pin lists applied to the ports of an entity, and the free node number
// that the ports of a part get.
#include <gtest/gtest.h>

#include <string>

#include "design/composite_variables.h"
#include "design/entity_ports.h"
#include "design/member_lists.h"
#include "design/pin_numbers.h"
#include "design/tests/design_test_util.h"

namespace {

// Applies pin lists such as "clk:12 d:13" to the ports of one small entity and checks the node
// numbers and the reported codes. apply runs one list and returns its messages, Codes reduces them
// to their codes, and object finds the port or element whose number is then compared. The numbers
// live in the entity's objects and stay from one application to the next, so a test either resets
// them or builds on them.
struct Pins : Table_fixture {
    Port_syms* ent = nullptr;
    void SetUp() override {
        Table_fixture::SetUp();
        Set_primary_symbol_table(&t);
        t.add_symbol(New_symbol("pin_numbers", Kind_attribute));
        Vsymbol* rec = Declare_record(t, "rec", {{"f", bit}, {"g", bit}});
        // The ports cover the shapes a pin name can address: plain scalars, an array element, a
        // bit of an integer and a record field.
        ent = Declare_entity(
            t, "ent", {{"clk", bit}, {"d", bit}, {"e", bit}, {"v", bits(3, 0)}, {"n", subtype(0, 3)}, {"r", rec}});
    }
    void TearDown() override {
        if (Primary_symbol_table() == &t) Set_primary_symbol_table(nullptr);
        Reset_pin_number_attribute();
        Table_fixture::TearDown();
    }
    // A port, or one of the selected elements that the cases use.
    Variable_symbol* object(const std::string& name) {
        // Position 2 counted from the left bound 3 is index 1.
        if (name == "v(1)") return Cast_to<Array_variable>(object("v"))->element(2);  // 3 downto 0
        // The bit vector is made here if the integer has none yet.
        if (name == "n_IBV(1)") return t.integer_bit_vector(object("n"))->element(1);
        if (name == "r.g") return Cast_to<Record_variable>(object("r"))->field("g", nullptr, nullptr);
        return Cast_to<Variable_symbol>(t.lookup(name.c_str()));
    }
    // The messages of one application, code and arguments as printed.
    std::string apply(const char* text) {
        Error_count = 0;
        return Messages_of([&] { Apply_pin_numbers(&t, ent, text, nullptr); });
    }
    // Turns "(E1100) ..." into "E1100 ". Each code is followed by a blank, so two reports of the
    // same code read "E1105 E1105 ".
    static std::string Codes(const std::string& text) {
        std::string found;
        for (size_t at = text.find("(E"); at != std::string::npos; at = text.find("(E", at + 1))
            found += text.substr(at + 1, text.find(')', at) - at - 1) + " ";
        return found;
    }
};

TEST_F(Pins, PinListsAndTheirErrors) {
    // The cases also fix where the scan goes on. After E1100 the rest of the list is dropped, so e
    // or d stays at -1, while pairs already applied keep their numbers. After an unknown port, a
    // bad index or a second colon the next pair is still applied. A number used a second time is
    // refused for the second port, except 3201.
    struct Case {
        const char* name;
        const char* text;
        const char* codes;
        const char* object;  // checked after the application, or null
        int node;
        const char* shown;  // a piece of the message text, or null
    } cases[] = {
        {"plain pairs, blanks and control characters", "\t CLK:12\n d:13 ", "", "clk", 12, nullptr},
        {"second pair also applied", " clk:12 d:13", "", "d", 13, nullptr},
        {"letter value gives node 0", "clk:A7", "", "clk", 0, nullptr},
        {"no colon", "clk:4 d13 eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee:5", "E1100 ", "clk", 4,
         "'d13 eeeeeeeeeeeeeeeeeeeeeeeee'"},
        {"no colon ends the scan", "d13 e:5", "E1100 ", "e", -1, nullptr},
        {"value starts with another character", "clk:-4 d:5", "E1100 ", "d", -1, "'clk:-4 d:5'"},
        {"number used twice, second use", "clk:7 d:7", "E1108 ", "d", -1, "number 7 is used"},
        {"3201 may repeat", "clk:3201 d:3201", "", "d", 3201, nullptr},
        {"unknown port", "x:5 d:6", "E1101 ", "d", 6, "'x' is no port of 'ent'"},
        {"missing )", "v(2:5", "E1103 ", nullptr, 0, nullptr},
        {"index into a scalar", "clk(1):5", "E1104 ", "clk", -1, nullptr},
        {"index out of range", "v(4):5 v(x):6", "E1105 E1105 ", nullptr, 0, "index 4 is out of range in 'v(4)'"},
        {"array element", "v(1):9", "", "v(1)", 9, nullptr},
        {"integer bit through its bit vector", "n(1):8", "", "n_IBV(1)", 8, nullptr},
        {"record field", "r.g:11", "", "r.g", 11, nullptr},
        {"field of a non-record", "clk.f:5", "E1106 ", "clk", -1, nullptr},
        {"whole composite has no node", "v:5", "E1102 ", nullptr, 0, nullptr},
        {"colon inside the value", "clk:1:2 d:3", "E1110 ", "d", 3, "'clk' contains"},
    };
    for (const Case& c : cases) {
        // A port that already has a number keeps it, so the numbers left by the previous case are
        // put back to -1, which means none.
        for (const char* name : {"clk", "d", "e", "v(1)", "n_IBV(1)", "r.g"}) {
            if (Variable_symbol* v = object(name)) v->node_number = -1;
        }
        std::string messages = apply(c.text);
        EXPECT_EQ(Codes(messages), c.codes) << c.name << "\n" << messages;
        if (c.shown) {
            EXPECT_NE(messages.find(c.shown), std::string::npos) << c.name << "\n" << messages;
        }
        if (c.object) {
            Variable_symbol* v = object(c.object);
            ASSERT_NE(v, nullptr) << c.name;
            EXPECT_EQ(v->node_number, c.node) << c.name;
        }
    }
}

TEST_F(Pins, ValueTextIsKeptAndSetNumbersStay) {
    Variable_symbol* clk = object("clk");
    Variable_symbol* d = object("d");
    EXPECT_EQ(apply("clk:A7 d:3201"), "");
    EXPECT_STREQ(clk->pin_numbers(), "A7");
    // The 3201 that may repeat in a list is this free node number.
    EXPECT_EQ(d->node_number, Free_part_node);
    // A node number other than the free one stays; the free one is replaced.
    EXPECT_EQ(apply("clk:5 d:6"), "");
    // The 0 that came from "A7" counts as a number that was set, so neither it nor its text
    // changes, and no message tells of the skipped pair. The free node gives way to 6, together
    // with its text.
    EXPECT_EQ(clk->node_number, 0);
    EXPECT_STREQ(clk->pin_numbers(), "A7");
    EXPECT_EQ(d->node_number, 6);
    EXPECT_STREQ(d->pin_numbers(), "6");
}

TEST_F(Pins, PartPortsWithoutANumberGetTheFreeNode) {
    EXPECT_EQ(apply("clk:5 v(2):6"), "");
    // Works on scalar elements, not on whole ports: v(2) keeps its 6 while the other three
    // elements of v get 3201. The integer n gets the number on the two elements of its bit vector.
    Mark_part_ports(&t, ent, nullptr);
    Entity_iterator it(&t, ent, nullptr, 0);
    std::string text;
    Variable_symbol *element, *port;
    while (it.next(element, port))
        text += std::string(element->name()) + "=" + std::to_string(element->node_number) + " ";
    EXPECT_EQ(text,
              "clk=5 d=3201 e=3201 v(3)=3201 v(2)=6 v(1)=3201 v(0)=3201 n_IBV(0)=3201 n_IBV(1)=3201 r.f=3201 "
              "r.g=3201 ");
}

}  // namespace
