// Data objects: initialisation, transactions, attributes that act on the
// object, integer bit vectors; composite objects element by element with
// aggregate assignment and its messages; entity ports as scalar pins;
// component bindings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/config_specs.h"
#include "design/design_unit.h"
#include "design/entity_ports.h"
#include "design/range_types.h"
#include "design/tests/design_test_util.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/hash.h"
#include "foundation/frame/report.h"
#include "tests/support/expect_fatal.h"

namespace {

// Builds data objects in the symbol table t and compares their values, names and mappings with the
// expected ones, mostly as VHDL text. declare makes an object, an assignment or a scheduled
// transaction gives it a value, and Value or element_value reads it back; rejected input shows as
// message codes in the text that Messages_of returns. Ports, component bindings and block
// configurations are checked on the same table. The package pin tests have a fixture of their own
// that reads the staged device file. The primary symbol table, the shared device file and
// Error_count are global, so the fixtures reset what they touch.
struct Objects : Table_fixture {
    // The global pointer is cleared just when it points to this fixture's table, so it does not
    // outlive the test and a table set elsewhere stays. The pin number attribute is reset as well,
    // because a test may have put its pin_numbers symbol into t.
    void TearDown() override {
        if (Primary_symbol_table() == &t) Set_primary_symbol_table(nullptr);
        Reset_pin_number_attribute();
        Table_fixture::TearDown();
    }
    // The table gets a heap copy of the name, so callers may pass a literal or a temporary string.
    // The result need not be a new symbol: declaring the constant k a second time gives the first
    // one back, as DeferredCompositeConstantsAreCompleted shows.
    Variable_symbol* declare(const char* name, int kind, Vsymbol* type, Expr_node* initial = nullptr) {
        return t.declare_variable(Safe_strdup(name), kind, type, initial, 0, 0, 0);
    }
    // schedule adds its own reference to the value.
    static void Schedule(Variable_symbol* v, Expr_node* value, int time) {
        v->schedule(value, time);
        // Gives up the caller's reference, so a test can build the node within the call. A null
        // value, which cancels transactions, passes through here too.
        Release_node(value);
    }
    // The object's value as VHDL, "none" without one.
    static std::string Value(Variable_symbol* v) { return v && v->value ? Vhdl(v->value) : "none"; }
    // The choice is the bare word as a text node. A string literal made with Text carries its own
    // quotes, as in "\"12\"".
    Expr_node* Others(Expr_node* value) { return Assoc(Text("others"), value); }
};

// ---- scalar objects ----

TEST_F(Objects, IntegerBitWidths) {
    // Without negative values the width is that of the larger bound: 255 takes 8 bits, 256 takes
    // 9, and 0 to 0 still takes 1. A negative bound adds a bit to the width of the largest
    // magnitude: for -8 to 7 the 8 takes 4 bits, so 5, and -128 to 127 gives 9. The full integer
    // range stops at 32. The direction has no influence, as 7 downto 0 gives 3.
    struct Case {
        int left, right, width;
    } cases[] = {{0, 255, 8},       {-8, 7, 5}, {0, 0, 1},      {-1, 0, 2},
                 {0, 256, 9},       {7, 0, 3},  {-128, 127, 9}, {INT32_MIN, INT32_MAX, 32},
                 {0, INT32_MAX, 31}};
    for (const Case& c : cases) {
        // Made without declare, so the object is in no table and the loop deletes it itself.
        Variable_symbol* v =
            new Variable_symbol(Safe_strdup("n"), Kind_signal, subtype(c.left, c.right), nullptr, 0, 0);
        EXPECT_EQ(v->integer_bit_width(), c.width) << c.left << " to " << c.right;
        delete v;
    }
}

TEST_F(Objects, IntegerBitVectorsAreFoundAgainAndMappedLikeTheObject) {
    Variable_symbol* n = declare("n", Kind_signal, subtype(0, 15));
    Variable_symbol* m = declare("m", Kind_signal, subtype(0, 15));
    // The mapping is set before the bit vector exists, so making the vector has to carry it over
    // to the bits.
    n->set_mapped_to(m, 0);
    Array_variable* v = t.integer_bit_vector(n);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name(), "n_IBV");
    EXPECT_EQ(v->scope_end->next, n);  // just before the object, after its element scope
    // A second request gives the same vector and adds no other one to the table.
    EXPECT_EQ(t.integer_bit_vector(n), v);
    // Nobody asked for m_IBV: it was made along with n_IBV because n is mapped to m. The range 0
    // to 15 takes 4 bits, so element 3 is the last one of both vectors.
    Variable_symbol* mv = Cast_to<Variable_symbol>(t.lookup("m_IBV"));
    ASSERT_NE(mv, nullptr);
    EXPECT_EQ(v->mapped_to, mv);
    // Elements are mapped too, element by element.
    EXPECT_EQ(v->element(3)->final_mapped_to(), mv->element(3));
    EXPECT_STREQ(v->element(3)->name(), "n_IBV(3)");
}

TEST_F(Objects, InitializationKeepsWhatTheKindKeeps) {
    // The initial value is '1' wherever a case has one, while the type's leftmost value is '0', so
    // the result tells where a value came from. Signals named zero and one keep their initial
    // value, unlike s. Var_no_initial_value leaves a variable without a value whether or not it
    // was declared with one.
    struct Case {
        const char* name;
        int kind;
        uint16_t flags;
        bool has_initial;
        const char* value;
    } cases[] = {
        {"s", Kind_signal, 0, true, "none"},  // a signal loses its initial value
        {"zero", Kind_signal, 0, true, "'1'"},
        {"one", Kind_signal, 0, true, "'1'"},
        {"k", Kind_constant, 0, true, "'1'"},
        {"v", Kind_variable, 0, true, "'1'"},
        {"w", Kind_variable, Var_no_initial_value, true, "none"},
        {"x", Kind_variable, 0, false, "'0'"},  // the type's leftmost value
        {"y", Kind_variable, Var_no_initial_value, false, "none"},
        {"z", Kind_signal, 0, false, "none"},
    };
    for (const Case& c : cases) {
        Variable_symbol* v =
            new Variable_symbol(Safe_strdup(c.name), c.kind, bit, c.has_initial ? Chr('1') : nullptr, 0, 0);
        v->flags = c.flags;
        // The second argument 0 marks the number as not explicit, so initialize puts it back to
        // -1. The number 9 set further down with 1 stays.
        v->set_node_number(7, 0);
        v->initialize(nullptr);
        EXPECT_EQ(Value(v), c.value) << c.name;
        EXPECT_EQ(v->node_number, -1) << c.name;  // not explicit
        // Taking the initial value does not count as an assignment.
        EXPECT_EQ(v->flags & Var_assigned, 0) << c.name;
        delete v;
    }
    // An explicit node number and a permanent mapping survive.
    Variable_symbol* a = declare("a", Kind_signal, bit);
    Variable_symbol* b = declare("b", Kind_signal, bit);
    a->set_node_number(9, 1);
    a->set_mapped_to(b, 1);
    a->initialize(nullptr);
    EXPECT_EQ(a->node_number, 9);
    EXPECT_EQ(a->mapped_to, b);
}

TEST_F(Objects, Transactions) {
    Variable_symbol* s = declare("s", Kind_signal, bit);
    // Lists the pending transactions as time=value in the order of the iterator. Reading them does
    // not use them up, so the list can be taken between two schedules.
    auto times = [&] {
        std::string text;
        Transaction_iterator it(s);
        Expr_node* value;
        int time;
        while (it.next(value, time)) text += std::to_string(time) + "=" + Vhdl(value) + " ";
        return text;
    };
    Schedule(s, Chr('1'), 2);
    Schedule(s, Chr('0'), 5);
    Schedule(s, Chr('1'), 7);
    // A new transaction removes those at its own time and later, as VHDL does with transport
    // delay. The entries at 5 and 7 go, the one at 2 stays, and '1' at 5 is put at the end.
    Schedule(s, Chr('1'), 5);
    EXPECT_EQ(times(), "2='1' 5='1' ");
    // The value at time 4 is that of the latest transaction not after it, here the one at 2. At
    // time 1 nothing has been scheduled yet, which gives null.
    EXPECT_EQ(Vhdl(s->value_at(4)), "'1'");
    EXPECT_EQ(s->value_at(1), nullptr);
    Schedule(s, nullptr, 3);  // cancels only
    EXPECT_EQ(times(), "2='1' ");
    Schedule(s, Chr('0'), 7);
    // update applies what is due up to the given time and returns the time of the next pending
    // transaction. At 3 the '1' from time 2 takes effect and 7 is still to come; at 7 the last one
    // is applied and 0 says that none is left.
    EXPECT_EQ(s->update(3), 7);
    EXPECT_EQ(Value(s), "'1'");
    EXPECT_EQ(s->value_changed(), 1);
    EXPECT_EQ(s->update(7), 0);
    EXPECT_EQ(Value(s), "'0'");
    EXPECT_EQ(s->update(8), 0);
    // Nothing was due at 8, so the change reported by an earlier update is no longer reported.
    EXPECT_EQ(s->value_changed(), 0);
}

TEST_F(Objects, ACompositeReportsTheNearestPendingTime) {
    Array_variable* a = Cast_to<Array_variable>(declare("a", Kind_signal, bits(0, 2)));
    ASSERT_NE(a, nullptr);
    Schedule(a->element(0), Chr('1'), 4);
    Schedule(a->element(2), Chr('1'), 2);
    Schedule(a->element(2), Chr('0'), 6);
    // Nothing is due at 1, so the nearest time of the elements comes back: 2, from element 2.
    // Element 1 has no transaction, and the 0 that a scalar returns in that case must not win as
    // the smallest time.
    EXPECT_EQ(a->update(1), 2);
    // Applies the '1' of element 2. Its next time is now 6 and that of element 0 is 4, so 4 is
    // returned. One changed element is enough for the whole array to count as changed.
    EXPECT_EQ(a->update(2), 4);
    EXPECT_EQ(a->value_changed(), 1);
    EXPECT_EQ(Value(a->element(2)), "'1'");
}

TEST_F(Objects, AttributesThatActOnTheObject) {
    Set_primary_symbol_table(&t);
    Vsymbol* pin_numbers = t.add_symbol(New_symbol("pin_numbers", Kind_attribute));
    Vsymbol* node_num = t.add_symbol(New_symbol("node_num", Kind_attribute));
    Vsymbol* synthesis_off = t.add_symbol(New_symbol("synthesis_off", Kind_attribute, bit));
    Variable_symbol* a = declare("a", Kind_signal, bit);
    // The quotes belong to the string literal and are not part of the pin list. A list with a
    // single number also sets the node number, and marks it as explicit.
    a->set_attribute(pin_numbers, Text("\"12\""), 0);
    EXPECT_STREQ(a->pin_numbers(), "12");
    EXPECT_EQ(a->node_number, 12);
    EXPECT_NE(a->flags & Var_explicit_node, 0);
    // A long pin list is kept whole.
    a->set_attribute(pin_numbers, Text("\"3 4 5 6 7 8 9 10 11\""), 0);
    // The blanks between the numbers are dropped, so the nine numbers run together.
    EXPECT_STREQ(a->pin_numbers(), "34567891011");
    Variable_symbol* b = declare("b", Kind_signal, bit);
    // node_num acts on the object alone: it sets the node number and switches synthesis off as a
    // side effect.
    b->set_attribute(node_num, Int(40), 0);
    EXPECT_EQ(b->node_number, 40);
    EXPECT_EQ(b->attribute_value("node_num"), nullptr);  // not stored
    EXPECT_NE(b->flags & Var_synthesis_off, 0);
    Variable_symbol* c = declare("c", Kind_signal, bit);
    c->set_attribute(synthesis_off, Chr('1'), 0);
    EXPECT_NE(c->flags & Var_synthesis_off, 0);
    c->set_attribute(synthesis_off, Chr('0'), 0);
    EXPECT_EQ(c->flags & Var_synthesis_off, 0);
    // Returns the flag that came over with the pin text. It is the explicit mark that a got from
    // its first pin list.
    EXPECT_EQ(c->copy_pin_data(a), Var_explicit_node);
    EXPECT_STREQ(c->pin_numbers(), "34567891011");
    std::ostringstream os;
    c->print_declaration(os);
    // The first 18 characters hold the declaration line and the first two letters of the next one.
    // This shows that an attribute statement follows without fixing its text.
    EXPECT_EQ(os.str().substr(0, 18), "SIGNAL c : bit;\nAT");
}

TEST_F(Objects, CircularMappingIsCaught) {
    Variable_symbol* a = declare("a", Kind_signal, bit);
    Variable_symbol* b = declare("b", Kind_signal, bit);
    Variable_symbol* c = declare("c", Kind_signal, bit);
    a->set_mapped_to(b, 0);
    b->set_mapped_to(c, 0);
    EXPECT_EQ(a->final_mapped_to(), c);
    // Closes the ring a, b, c. Following the mappings must still come to an end: it reports the
    // ring and returns the object it started from.
    c->set_mapped_to(a, 0);
    // The capture has to start before the call that reports, and reading the captured text ends
    // it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(a->final_mapped_to(), a);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("circular mapped_to reference on"), std::string::npos);
}

// ---- arrays and records ----

TEST_F(Objects, ElementsAreMadeOnDemandAndNamedByIndex) {
    Array_variable* up = Cast_to<Array_variable>(declare("a", Kind_signal, bits(0, 7)));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->element_count(), 0);
    // Asking for position 5 also makes the positions before it, so the count goes from 0 to 6. A
    // position outside the array gives null and makes nothing.
    ASSERT_NE(up->element(5), nullptr);
    EXPECT_EQ(up->element_count(), 6);
    EXPECT_STREQ(up->element(0)->name(), "a(0)");
    EXPECT_EQ(up->element(8), nullptr);
    EXPECT_EQ(up->element(-1), nullptr);
    Array_variable* down = Cast_to<Array_variable>(declare("d", Kind_signal, bits(7, 0)));
    // Positions count from the left bound, so in 7 downto 0 position 0 is d(7) and position 7 is
    // d(0).
    EXPECT_STREQ(down->element(0)->name(), "d(7)");
    EXPECT_STREQ(down->element(7)->name(), "d(0)");
    // Element access by index: the index value, not the position.
    Expr_node* index = Int(6);
    // Index 6 lies one step from the left bound 7, which is position 1.
    EXPECT_EQ(down->element_at(index), down->element(1));
    index->release();
    std::string out = Messages_of([&] {
        // Two index values for an array with one dimension: E126 and no element.
        Expr_node* two = Agg(Int(1), Int(2));
        EXPECT_EQ(up->element_at(two), nullptr);
        two->release();
    });
    EXPECT_NE(out.find("(E126)"), std::string::npos);
}

TEST_F(Objects, AggregateAssignment) {
    struct Case {
        std::vector<Expr_node*> elements;
        const char* values;    // the four elements' values
        const char* messages;  // codes reported, in order
    };
    // Assigns one aggregate to a fresh array of four bits and compares the four values and the
    // reported codes. An element without a bit value shows as "-", so a partly failed assignment
    // can be told from one that wrote '0'.
    auto run = [&](Aggregate_expr* g, const char* values, const char* codes) {
        // The counter gives each run its own array name, so no value of an earlier run can show up
        // as a result. The temporary name lives until declare has copied it.
        static int n = 0;
        Array_variable* a =
            Cast_to<Array_variable>(declare(("a" + std::to_string(n++)).c_str(), Kind_variable, bits(0, 3)));
        std::string out = Messages_of([&] { a->set_value(g, nullptr, 0); });
        std::string got;
        for (int i = 0; i < 4; ++i) {
            Expr_node* v = a->element_value(i, nullptr);
            got += v && v->bit_value() >= 0 ? (v->bit_value() ? "1" : "0") : "-";
            Release_node(v);
        }
        EXPECT_EQ(got, values) << Vhdl(g);
        std::string seen;
        // Cuts the code out of each "(E71)": it starts behind the parenthesis and runs up to the
        // closing one. The E codes are collected first and the W codes after them, each group in
        // the order of the output.
        for (size_t p = out.find("(E"); p != std::string::npos; p = out.find("(E", p + 1))
            seen += out.substr(p + 1, out.find(')', p) - p - 1) + " ";
        for (size_t p = out.find("(W"); p != std::string::npos; p = out.find("(W", p + 1))
            seen += out.substr(p + 1, out.find(')', p) - p - 1) + " ";
        EXPECT_EQ(seen, codes) << out;
    };
    run(Agg(Assoc(Int(0), Chr('1')), Others(Chr('0'))), "1000", "");
    run(Agg(Chr('1'), Chr('0'), Chr('1'), Chr('1')), "1011", "");
    run(Agg(Assoc(Int(3), Chr('1')), Assoc(Int(1), Chr('1')), Others(Chr('0'))), "0101", "");
    // One choice may cover several elements: the range 1 to 2 sets both middle bits and others
    // fills the two outer ones.
    run(Agg(Assoc(new Range_expr(range(1, 2), nullptr), Chr('1')), Others(Chr('0'))), "0110", "");
    // A positional value after a named one is refused with E71. It sets nothing, so elements 0, 2
    // and 3 stay without a value, which E158 reports. Element 1 keeps its '1'.
    run(Agg(Assoc(Int(1), Chr('1')), Chr('0')), "-1--", "E71 E158 ");
    run(Agg(Chr('1'), Chr('0'), Chr('1')), "101-", "E158 ");
    // The fifth value has no element to go to. The first four are assigned all the same.
    run(Agg(Chr('1'), Chr('0'), Chr('1'), Chr('1'), Chr('0')), "1011", "E100 ");
    // An others choice with nothing left to cover is no error.
    run(Agg(Chr('1'), Chr('0'), Chr('1'), Chr('1'), Others(Chr('0'))), "1011", "");
    run(Agg(Chr('1'), Chr('0'), Chr('1'), Others(Chr('0'))), "1010", "");
    // A value that is no aggregate.
    Array_variable* a = Cast_to<Array_variable>(declare("x", Kind_variable, bits(0, 3)));
    std::string out = Messages_of([&] { a->set_value(Chr('1'), nullptr, 0); });
    EXPECT_NE(out.find("(E99)"), std::string::npos);
}

TEST_F(Objects, RecordsAssignFieldsByNameAndPosition) {
    t.open_scope(nullptr, nullptr);
    t.add_symbol(New_object("f", Kind_signal, bit));
    t.add_symbol(New_object("g", Kind_signal, subtype(0, 7)));
    Mark_sym_list *open, *close;
    // Takes the scope's symbols out as a list between two marks, from which the record type gets
    // its fields f and g.
    t.close_scope_as_list(open, close);
    Vsymbol* rec = t.add_symbol(new Record_type(Safe_strdup("rec"), open, close), 1);
    Record_variable* r = Cast_to<Record_variable>(declare("r", Kind_variable, rec));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->element_count(), 2);
    EXPECT_STREQ(r->element(1)->name(), "r.g");
    r->set_value(Agg(Chr('1'), Int(5)), nullptr, 0);
    EXPECT_EQ(Value(r->element(0)), "'1'");
    EXPECT_EQ(Value(r->element(1)), "5");
    // The symbol h is in no table and is no field of the record, and the test deletes it itself
    // once the message has been taken.
    Vsymbol* h = New_symbol("h", 0);
    std::string out = Messages_of([&] {
        r->set_value(
            Agg(Assoc(new Sym_expr(h, nullptr), Chr('0')), Assoc(new Sym_expr(t.lookup("g"), nullptr), Int(3))),
            nullptr, 0);
    });
    EXPECT_NE(out.find("(E74) 'h'"), std::string::npos) << out;
    delete h;
    EXPECT_EQ(Value(r->element(1)), "3");  // the other field is assigned
    // Three values for two fields give the same code as too many values for an array.
    out = Messages_of([&] { r->set_value(Agg(Chr('1'), Int(5), Int(6)), nullptr, 0); });
    EXPECT_NE(out.find("(E100)"), std::string::npos) << out;
}

TEST_F(Objects, SlicesAssignAndSelectThroughTheArray) {
    Array_variable* a = Cast_to<Array_variable>(declare("a", Kind_variable, bits(0, 3)));
    // Starts from "0000", so the "0110" read below shows that the slice wrote its two elements and
    // left the outer ones alone.
    a->set_value(Agg(Chr('0'), Chr('0'), Chr('0'), Chr('0')), nullptr, 0);
    Slice_variable s(Ref(a), range(1, 2));
    EXPECT_EQ(s.array(), a);
    EXPECT_EQ(s.kind, Kind_variable);
    s.set_value(Agg(Chr('1'), Chr('1')), nullptr, 0);
    std::string got;
    for (int i = 0; i < 4; ++i) {
        Expr_node* v = a->element_value(i, nullptr);
        got += v ? std::to_string(v->bit_value()) : "-";
        Release_node(v);
    }
    EXPECT_EQ(got, "0110");
    // element counts within the slice, so position 0 is the array's element 1. element_at takes
    // the array's own index, so index 2 means a(2) and not the third element of the slice.
    EXPECT_EQ(s.element(0), a->element(1));
    Expr_node* index = Int(2);
    EXPECT_EQ(s.element_at(index), a->element(2));
    index->release();
    Expr_node* ref = Ref(a);
    // The expansion is a node of its own, released apart from the reference it was made from.
    Expr_node* expanded = s.expand_reference(ref, nullptr);
    EXPECT_EQ(Vhdl(expanded), "\"11\"");  // the element references, evaluated to their values
    Release_node(expanded);
    ref->release();
    // Out of the array's range: E119.
    Slice_variable far(Ref(a), range(3, 5));
    std::string out = Messages_of([&] { far.set_value(Agg(Chr('1'), Chr('1'), Chr('1')), nullptr, 0); });
    EXPECT_NE(out.find("(E119)"), std::string::npos) << out;
    // A slice of a scalar: E120.
    Variable_symbol* b = declare("b", Kind_variable, bit);
    Slice_variable none(Ref(b), range(0, 1));
    // Asking for the array is what reports E120, and the answer is null.
    out = Messages_of([&] { EXPECT_EQ(none.array(), nullptr); });
    EXPECT_NE(out.find("(E120) 'b'"), std::string::npos) << out;
}

TEST_F(Objects, MappingACompositeToAScalarIsFatal) {
    Variable_symbol* a = declare("a", Kind_signal, bits(0, 3));
    Variable_symbol* s = declare("s", Kind_signal, bit);
    // Composites are mapped element by element, and a scalar has no elements to pair with, so this
    // ends the program with E111 instead of giving a message to go on from.
    EXPECT_FATAL(a->set_mapped_to(s, 0), "E111");
}

TEST_F(Objects, DeferredCompositeConstantsAreCompleted) {
    Variable_symbol* first = declare("k", Kind_constant, bits(0, 1));
    Variable_symbol* full = declare("k", Kind_constant, bits(0, 1), Agg(Chr('1'), Chr('0')));
    // The second declaration completes the first one and creates no other symbol, so pointers to k
    // taken before its value was known stay valid.
    EXPECT_EQ(full, first);
    ASSERT_NE(first->initial_value, nullptr);
    EXPECT_EQ(Vhdl(first->initial_value), "\"10\"");
    // The completed aggregate reaches the elements here, when the constant is initialised.
    first->initialize(nullptr);
    EXPECT_EQ(Value(first->element(0)), "'1'");
}

TEST_F(Objects, CompositesReadBackWithTheirElements) {
    Array_variable* a = Cast_to<Array_variable>(declare("a", Kind_signal, bits(3, 0)));
    // Elements are made on demand, so this call makes the four that the file is to contain.
    // Without it the array would be written with none.
    a->element(3);
    std::string path = Temp_name("objects.vif");
    Write_root(&t, path);
    Symbol_table* back = Cast_to<Symbol_table>(Read_root(path));
    ASSERT_NE(back, nullptr);
    Array_variable* a2 = Cast_to<Array_variable>(back->lookup("a"));
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->element_count(), 4);
    EXPECT_STREQ(a2->element(3)->name(), "a(0)");
    // The array read back belongs to the table that was read with it, not to t.
    EXPECT_EQ(a2->table, back);
    std::ostringstream mine, theirs;
    t.print(mine);
    back->print(theirs);
    EXPECT_EQ(theirs.str(), mine.str());
    delete back;
}

// ---- entity ports ----

TEST_F(Objects, EntityPortsAsScalarPins) {
    Vsymbol* rec = Declare_record(t, "rec", {{"f", bit}, {"g", bit}});
    // A record's vector field is handed out element by element too, nested
    // records field by field.
    Vsymbol* inner = Declare_record(t, "inner", {{"w", bits(1, 0)}, {"r", rec}});
    Port_syms* ent =
        Declare_entity(t, "ent", {{"clk", bit}, {"v", bits(3, 2)}, {"n", subtype(0, 3)}, {"r", rec}, {"q", inner}});
    // Writes each pair as element/port: the scalar that gets a pin and the port of the entity it
    // is part of, so q.r.f comes with q.
    auto walk = [&](int no_substitution) {
        Entity_iterator it(&t, ent, nullptr, no_substitution);
        std::string text;
        Variable_symbol *element, *port;
        while (it.next(element, port)) text += std::string(element->name()) + "/" + port->name() + " ";
        return text;
    };
    const std::string nested = "q.w(1)/q q.w(0)/q q.r.f/q q.r.g/q ";
    // The integer port n with the range 0 to 3 takes two bits and is replaced by the elements of
    // its bit vector. With no_substitution set, n itself is handed out, and the other ports stay
    // as they are.
    EXPECT_EQ(walk(0), "clk/clk v(3)/v v(2)/v n_IBV(0)/n n_IBV(1)/n r.f/r r.g/r " + nested);
    EXPECT_EQ(walk(1), "clk/clk v(3)/v v(2)/v n/n r.f/r r.g/r " + nested);
}

// ---- component bindings ----

TEST_F(Objects, ComponentBindings) {
    Vsymbol* comp = New_symbol("comp", Kind_component);
    Vsymbol* other = New_symbol("other", Kind_component);
    Config_spec_sym all(Safe_strdup("all"), comp, Safe_strdup("ent:rtl"), nullptr, nullptr);
    Config_spec_sym others(Safe_strdup("others"), comp, Safe_strdup("ent"), nullptr, nullptr);
    Config_spec_sym caps(Safe_strdup("ALL"), comp, Safe_strdup("ent"), nullptr, nullptr);
    // The scope is 2 for "all", 1 for "others" and 0 for anything else. The comparison minds the
    // case, so "ALL" is the label of one instance and applies to that label alone.
    EXPECT_EQ(all.scope, 2);
    EXPECT_EQ(others.scope, 1);
    EXPECT_EQ(caps.scope, 0);
    // The binding is split at the colon: "ent:rtl" gives entity ent and architecture rtl. Without
    // a colon the architecture name is null.
    EXPECT_STREQ(all.entity_name, "ent");
    EXPECT_STREQ(all.arch_name, "rtl");
    EXPECT_EQ(others.arch_name, nullptr);
    const char *e = nullptr, *a = nullptr;
    EXPECT_EQ(all.applies_to("u1", comp, e, a), 1);
    EXPECT_STREQ(a, "rtl");
    // The label would fit, but the specification belongs to another component.
    EXPECT_EQ(all.applies_to("u1", other, e, a), 0);
    EXPECT_EQ(caps.applies_to("u1", comp, e, a), 0);
    EXPECT_EQ(caps.applies_to("ALL", comp, e, a), 1);
    delete comp;
    delete other;
}

TEST_F(Objects, BlockConfigurationsCoverGenerateIndices) {
    Vsymbol* g = t.add_symbol(New_symbol("g", Kind_label));
    Vsymbol* other = t.add_symbol(New_symbol("h", Kind_label));
    Port_syms* conf = new Port_syms(Safe_strdup("conf"), nullptr, nullptr, Kind_configuration);
    t.add_symbol(conf);
    t.open_scope(nullptr, nullptr);
    Vsymbol* one_to_four = range(1, 4);
    Variable_symbol* n = New_object("n", Kind_signal, integer);
    // The order matters, because the first entry that fits is taken. Both the range 1 to 4 and the
    // single index 3 cover g(3).
    struct Spec {
        Vsymbol* block;
        Expr_node* index;
    } specs[] = {{other, nullptr},
                 {g, new Sym_expr(one_to_four, nullptr)},
                 {g, Int(3)},
                 {g, new Sym_expr(range(4, 7), nullptr)},
                 {g, Ref(n)}};
    std::vector<Vsymbol*> members;
    std::vector<Block_spec_sym*> owned;
    for (const Spec& sp : specs) {
        owned.push_back(new Block_spec_sym(sp.block, sp.index));
        // The member itself has no name; the block and its index are in the specification it
        // carries as its type.
        members.push_back(t.add_symbol(new Vsymbol(nullptr, Kind_configuration, owned.back()), 1));
    }
    Start_scope* start;
    End_scope* end;
    t.close_scope(start, end);
    // The marks give conf the closed scope, which is where the search finds its members.
    conf->set_marks(start, end);
    // Looks up a generated block by a label such as "g(3)" and returns the position of the found
    // member in specs, or -1. The label symbol is in no table and lasts for the search alone.
    auto found = [&](const char* instance) {
        Vsymbol* block = New_symbol(instance, Kind_label);
        Vsymbol* m = Find_block_configuration(conf, block);
        delete block;
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i] == m) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(Find_block_configuration(conf, other), members[0]);  // no index: the block itself
    EXPECT_EQ(found("g(3)"), 1);                                   // FOR g(1 TO 4)
    EXPECT_EQ(found("g(7)"), 3);                                   // FOR g(4 TO 7)
    EXPECT_EQ(found("g(9)"), -1);                                  // a non-static index never matches
    // A block without an index fits none of the entries for g, since those have an index.
    EXPECT_EQ(found("g"), -1);
    EXPECT_EQ(Find_block_configuration(nullptr, g), nullptr);
    // FOR g(3) matches g(3) when it comes first.
    conf->set_marks(members[1], end);
    EXPECT_EQ(found("g(3)"), 2);
    for (Block_spec_sym* b : owned) delete b;
    // Deleted after the specifications, because the index of the last one refers to n.
    delete n;
}

}  // namespace

namespace {

// ---- package pins, from the staged devices.dat ----

struct Package_pins : testing::Test {
    void SetUp() override {
        // The directory is set before the shared file is closed, so the next Shared_device_file
        // reads from the staged installation and not from a file that an earlier test left open.
        setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
        Close_shared_device_file();
        Error_count = 0;
    }
    void TearDown() override {
        Close_shared_device_file();
        unsetenv("VANTREL_DIR");
        Error_count = 0;
    }
};

TEST_F(Package_pins, OrderCodesSelectThePinout) {
    Device_file& file = Shared_device_file();
    hash* pins = nullptr;
    // The part's name picks the section and the order code picks the pinout. On success the caller
    // gets the table in pins and deletes it.
    ASSERT_EQ(read_package_pinout(file, "k826", "KV2K826-66JC", pins), 1);
    EXPECT_EQ(Package_pin(pins, "1"), 1);
    EXPECT_EQ(Package_pin(pins, "23"), 23);  // a continuation line
    EXPECT_EQ(Package_pin(pins, "38"), 38);
    // An unknown pin name gives 0, so 0 cannot stand for a pin.
    EXPECT_EQ(Package_pin(pins, "absent"), 0);
    delete pins;
    ASSERT_EQ(read_package_pinout(file, "k16v8d", "K16V8D-10P", pins), 1);  // case ignored
    EXPECT_EQ(Package_pin(pins, "vcc"), 20);
    delete pins;
    EXPECT_EQ(Error_count, 0);
    // The code may stop before its last letters, as in "kv2k826-143j" or "KV2K826", but must not
    // go on past them, and the text before the part's name cannot be left out.
    struct Case {
        const char* code;
        int listed;
    } cases[] = {{"kv2k826-143jc", 1}, {"kv2k826-143j", 1}, {"KV2K826", 1}, {"kv2k826-143jcx", 0}, {"k826-10jc", 0}};
    for (const Case& c : cases) {
        // The check is made from the part's section, so the file is put there again for each code.
        ASSERT_EQ(file.seek_section("k826", 0), 1);
        std::string out = Messages_of([&] { EXPECT_EQ(Check_order_code(file, "k826", c.code), c.listed) << c.code; });
        // E1820 appears exactly when the code is not listed.
        EXPECT_EQ(out.find("(E1820)") != std::string::npos, !c.listed) << c.code << ": " << out;
    }
    // A listed code without a package letter gives no table and no message.
    Error_count = 0;
    std::string out = Messages_of([&] { EXPECT_EQ(read_package_pinout(file, "k826", "KV2K826", pins), 0); });
    // pins still held the address of the table deleted above, so null here shows that a failed
    // read sets it.
    EXPECT_EQ(pins, nullptr);
    EXPECT_EQ(out, "");
    // An unknown order code: E1820 and no table.
    out = Messages_of([&] { EXPECT_EQ(read_package_pinout(file, "k826", "k826-99zz", pins), 0); });
    EXPECT_NE(out.find("(E1820) Unknown order code 'k826-99zz' for 'k826'."), std::string::npos) << out;
}

}  // namespace
