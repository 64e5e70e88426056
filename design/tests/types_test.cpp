// Scalar and array types, and the symbols that own member lists:
// enumerations, records, ports and units.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/range_types.h"
#include "design/source_position.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/report.h"

namespace {

// Adds three attribute symbols to the table fixture's bit and integer types, for tests that ask
// types and objects for their length, successor or left bound. The other symbols are mostly built
// in the fixture's table through helpers such as range() and bits(), and the tests then look at
// bounds, counts, identity and printed text.
struct Types : Table_fixture {
    // The code selects what an attribute computes. The symbols stay outside the table, so the
    // destructor has to delete them.
    Vsymbol* length_att = New_symbol("length", Kind_attribute, nullptr, Code_length);
    Vsymbol* succ_att = New_symbol("succ", Kind_attribute, nullptr, Code_succ);
    Vsymbol* left_att = New_symbol("left", Kind_attribute, nullptr, Code_left);

    ~Types() override {
        for (Vsymbol* s : {length_att, succ_att, left_att}) delete s;
    }
};

// ---- ranges ----

TEST_F(Types, RangeBoundsDirectionsAndPositions) {
    // A position is the distance from the left bound along the range's direction: 5 in 7 downto 0
    // is 7 - 5 = 2, and -4 in -4 to 3 is 0. A range of a single value counts as ascending.
    struct Case {
        int left, right, direction, count, value, position;
    } cases[] = {
        {7, 0, -1, 8, 5, 2},
        {0, 7, 1, 8, 5, 5},
        {-4, 3, 1, 8, -4, 0},
        {3, 3, 1, 1, 3, 0},
    };
    for (const Case& c : cases) {
        Vsymbol* r = range(c.left, c.right);
        // The bounds start at 99, which no case uses, so values that were never stored show up.
        int left = 99, right = 99, v = 0;
        EXPECT_EQ(r->range(left, right, 1), 1);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(r->direction(1), c.direction);
        EXPECT_EQ(r->scalar_direction(), c.direction);
        EXPECT_EQ(r->value_count(), c.count);
        Expr_node* e = Int(c.value);
        EXPECT_EQ(r->static_value(e, v, 0), 1);
        EXPECT_EQ(v, c.position);
        e->release();
    }
    // Dimension 2 of a scalar: the bounds are stored, the answer is -1.
    Vsymbol* down = range(7, 0);
    int left = 0, right = 0;
    // The return value tells whether the dimension exists, but the bounds are filled in
    // regardless, so a caller has to test the result and not the bounds.
    EXPECT_EQ(down->range(left, right, 2), -1);
    EXPECT_EQ(left, 7);
    EXPECT_EQ(down->direction(2), 0);
    std::ostringstream os;
    down->print(os);
    EXPECT_NE(os.str().find("\nRange_type:  7 DOWNTO 0\n"), std::string::npos);
    // Outside the range: E80 with the value's text and the range's name.
    int v = 0;
    Expr_node* nine = Int(9);
    std::string out = Messages_of([&] { EXPECT_EQ(down->static_value(nine, v, 0), 0); });
    EXPECT_NE(out.find("(E80) The value 9 lies outside the range 7 downto 0."), std::string::npos) << out;
    // With no expression, the value to test is passed in v itself. -1 lies outside 7 downto 0, so
    // it is refused and appears in the message.
    v = -1;
    out = Messages_of([&] { EXPECT_EQ(down->static_value(nullptr, v, 1), 0); });
    EXPECT_NE(out.find("The value -1 lies outside"), std::string::npos) << out;
    EXPECT_EQ(Error_count, 2);
    nine->release();
    // The integer subtype of a range gives positions within it.
    Vsymbol* sub = integer->constrain(&t, down);
    EXPECT_STREQ(sub->name(), "integer (7 downto 0)");
    EXPECT_EQ(sub->base_type(), integer);
    Expr_node* six = Int(6);
    EXPECT_EQ(sub->static_value(six, v, 0), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(sub->static_value_in_range(six, v), 1);
    EXPECT_EQ(v, 6);  // the base type's value
    EXPECT_EQ(sub->direction(1), -1);
    six->release();
}

// Bounds that miss each other by one, such as 5 TO 4, are the usual way to write an empty range
// and stay silent. A gap of two or more, as in 5 TO 3, gives W45.
TEST_F(Types, NullRangesWarnOnceAtTheirFirstEvaluation) {
    struct Case {
        int left, token, right;
        const char* warning;
    } cases[] = {
        {5, Direction_to, 3, "(W45) The range 5 TO 3 is null."},
        {5, Direction_to, 4, nullptr},
        {3, Direction_downto, 5, "(W45) The range 3 DOWNTO 5 is null."},
        {3, Direction_downto, 4, nullptr},
        {5, Direction_to, 5, nullptr},
    };
    for (const Case& c : cases) {
        // The range is built directly and not through the table, so every case starts with one
        // that has not been evaluated yet. It also means the test must delete it.
        Range_type* r = new Range_type(Int(c.left), c.token, Int(c.right), integer);
        Warning_count = 0;
        int left, right;
        std::string out = Messages_of([&] {
            // Evaluated twice on purpose: the first call stores the bounds and warns, the second
            // answers from the stored bounds and must not warn again.
            r->range(left, right, 1);
            r->range(left, right, 1);
        });
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(Warning_count, c.warning ? 1 : 0) << c.left << " " << c.right;
        if (c.warning) {
            EXPECT_NE(out.find(c.warning), std::string::npos) << out;
        }
        delete r;
    }
}

TEST_F(Types, BoundExpressionsAreEvaluatedAgainAfterInitialize) {
    // The generic serves as a bound whose value can change between evaluations.
    Variable_symbol* g = Cast_to<Variable_symbol>(t.add_symbol(New_object("g", Kind_generic, integer, Int(3))));
    Range_type* r = Cast_to<Range_type>(t.intern(new Range_type(Ref(g), Direction_downto, Int(0), integer)));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name(), "g downto 0");
    int left, right;
    r->range(left, right, 1);
    EXPECT_EQ(left, 3);
    g->value = Int(5);
    // The bounds were stored by the first call, so the new value of g goes unnoticed and the left
    // bound is still 3.
    r->range(left, right, 1);
    EXPECT_EQ(left, 3);
    // initialize() drops the stored bounds, so the next range() call evaluates the expressions
    // again and finds 5. Code that changes a generic's value has to do this for ranges that depend
    // on it.
    r->initialize(nullptr);
    r->range(left, right, 1);
    EXPECT_EQ(left, 5);
    // The bounds travel as two literals.
    Tree_node_list* values = new Tree_node_list;
    // The left bound goes first, then the right. take_constant_value reads them back through the
    // iterator in the same order, so the two methods must change together.
    r->push_constant_value(values);
    EXPECT_EQ(values->length(), 2);
    Range_type* other = new Range_type(0, Direction_to, 0, integer);
    Tree_node_iterator it(values);
    other->take_constant_value(it);
    other->range(left, right, 1);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 0);
    Expr_node *l, *rr;
    // The original expressions are kept beside the evaluated bounds: the left one is still the
    // name g and not the 5 it gave.
    r->bound_exprs(l, rr);
    EXPECT_EQ(Vhdl(l), "g");
    values->release();
    delete other;
}

// ---- arrays ----

TEST_F(Types, ArrayValueCountsAndLength) {
    // An array of bits has two to the power of its length values: 8 elements give 256 and 14 give
    // 16384. From 15 elements on the count is given up and the answer is -1, which callers must
    // not take for a number of values.
    Array_type* byte = bits(7, 0);
    EXPECT_EQ(byte->value_count(), 256);
    EXPECT_EQ(bits(0, 15)->value_count(), -1);
    EXPECT_EQ(bits(0, 14)->value_count(), -1);
    EXPECT_EQ(bits(0, 13)->value_count(), 16384);
    EXPECT_EQ(Attribute_text(byte, length_att), "8");
    EXPECT_EQ(Attribute_text(bits(0, 7), length_att), "8");
    EXPECT_EQ(Attribute_text(byte, left_att), "7");
    EXPECT_EQ(byte->is_discrete(), 0);
    // An object of the type has the length too.
    Variable_symbol* v = New_object("v", Kind_signal, byte);
    EXPECT_EQ(Attribute_text(v, length_att), "8");
    delete v;
    // So has a subtype of it, whose bounds are the array's indices.
    Vsymbol* nib = New_symbol("nib", Kind_subtype, bits(3, 0));
    EXPECT_EQ(Attribute_text(nib, length_att), "4");
    EXPECT_EQ(Attribute_text(nib, left_att), "3");
    // Checked here because the successor of the last literal, further down, reports an error on
    // purpose.
    EXPECT_EQ(Error_count, 0);
    delete nib;
    // Values of an enumeration by position.
    Expr_node* one = bit->make_value(1, nullptr, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Vhdl(one), "'1'");
    one->release();
    // '1' is the last literal and has no successor. That is reported as E148, and the answer falls
    // back to 0.
    std::string out = Messages_of([&] { EXPECT_EQ(Attribute_text(bit, succ_att, Chr('1')), "0"); });
    EXPECT_NE(out.find("(E148)"), std::string::npos) << out;
    EXPECT_EQ(Attribute_text(bit, succ_att, Chr('0')), "'1'");
}

// The table keeps one symbol for each distinct text of an anonymous type, so equal types can be
// compared by pointer. The direction is part of the text, which is why 0 to 7 is another symbol
// than 7 downto 0.
TEST_F(Types, AnonymousArraysOfTheSameTextAreOneSymbol) {
    Array_type* a = bits(7, 0);
    Array_type* b = bits(7, 0);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a->name(), "(integer (7 downto 0)) of 'bit'");
    EXPECT_EQ(a->base_type(), a);
    EXPECT_NE(bits(0, 7), a);
}

TEST_F(Types, MultiDimensionalArraysAndTheirConstraints) {
    Index_list_type* list = new Index_list_type(nullptr);
    list->add_index(range(0, 3));
    list->add_index(range(7, 0));
    // The list is put into the table first, and the array's constructor then takes its ranges over
    // and removes it. Afterwards the table must hold the array and no index list.
    t.append(list);
    Array_type* grid =
        Cast_to<Array_type>(t.add_symbol(new Array_type(Safe_strdup("grid"), list, bit, &t, 0, nullptr)));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->dims, 2);
    EXPECT_EQ(t.holds(grid), 1);
    for (Sym_entry* e = t.head; e; e = e->next) EXPECT_EQ(Cast_to<Index_list_type>(e), nullptr);  // consumed
    int left, right;
    EXPECT_EQ(grid->range(left, right, 1), 1);
    EXPECT_EQ(right, 3);
    EXPECT_EQ(grid->range(left, right, 2), 1);
    EXPECT_EQ(left, 7);
    EXPECT_EQ(grid->direction(2), -1);
    // Beyond the last dimension the calls answer -1, 0 and null instead of failing, so a loop over
    // dimensions can stop on them.
    EXPECT_EQ(grid->range(left, right, 3), -1);
    EXPECT_EQ(grid->direction(3), 0);
    EXPECT_EQ(Index_type_of_dimension(grid, 2), range(7, 0));
    EXPECT_EQ(Index_type_of_dimension(grid, 3), nullptr);
    Vsymbol* element = nullptr;
    // For several dimensions the element is what remains after the first index: an array over the
    // second range, not a bit.
    EXPECT_EQ(grid->as_array_type(&element), grid);
    EXPECT_STREQ(element->name(), "(7 downto 0) of 'bit'");
    // 4 times 8 elements are 32 bits, too many for a count.
    EXPECT_EQ(grid->value_count(), -1);
    // One range for two dimensions: E127, the type stays unconstrained.
    std::string out = Messages_of([&] { EXPECT_EQ(grid->constrain(&t, range(1, 2)), grid); });
    EXPECT_NE(out.find("(E127) 1 index ranges given for an array of 2 dimensions."), std::string::npos) << out;
    // Two ranges for two dimensions.
    Index_list_type* two = new Index_list_type(nullptr);
    two->add_index(range(1, 2));
    two->add_index(range(5, 4));
    t.append(two);
    Array_type* small = Cast_to<Array_type>(grid->constrain(&t, two));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->dims, 2);
    EXPECT_EQ(small->base_type(), grid);
    EXPECT_EQ(small->range(left, right, 2), 1);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 4);
    // Both ranges hold two values, so there are 4 bits and 2 to the power of 4 = 16 values.
    EXPECT_EQ(small->value_count(), 16);
    for (Sym_entry* e = t.head; e; e = e->next) EXPECT_EQ(Cast_to<Index_list_type>(e), nullptr);
    // Three ranges for two dimensions.
    Index_list_type* three = new Index_list_type(nullptr);
    for (int i = 0; i < 3; ++i) three->add_index(range(0, i));
    // A refused list is not consumed. It still belongs to the test, which deletes it below, while
    // the accepted list above went to the array.
    out = Messages_of([&] { EXPECT_EQ(grid->constrain(&t, three), grid); });
    EXPECT_NE(out.find("(E127) 3 index ranges given for an array of 2 dimensions."), std::string::npos) << out;
    delete three;
    EXPECT_EQ(Error_count, 2);
}

TEST_F(Types, ConstrainedArraysAndSlices) {
    // Its index is the integer type itself and not a range, so this is the unconstrained array
    // that the others are made from.
    Vsymbol* bit_vector = t.add_symbol(new Array_type(Safe_strdup("bit_vector"), integer, bit, &t, 0, nullptr));
    Array_type* bv = Cast_to<Array_type>(bit_vector);
    Array_type* byte = Cast_to<Array_type>(bv->constrain(&t, range(7, 0)));
    ASSERT_NE(byte, nullptr);
    EXPECT_STREQ(byte->name(), "bit_vector(7 downto 0)");
    EXPECT_STREQ(byte->index->name(), "integer (7 downto 0)");
    // The base type skips the constraint, and the slice further down skips both the slice and the
    // constraint. Two arrays made from bit_vector therefore meet at the same base.
    EXPECT_EQ(byte->base_type(), bv);
    // Constraining by the same range again finds the existing symbol, so constrained types can be
    // compared by pointer too.
    EXPECT_EQ(bv->constrain(&t, range(7, 0)), byte);
    EXPECT_EQ(byte->same_type(bv), 0);  // the names differ
    // accepts_type is the looser test: the constrained array takes the unconstrained one although
    // same_type tells them apart.
    EXPECT_EQ(byte->accepts_type(bv), 1);
    EXPECT_EQ(bv->same_type(bv), 1);
    EXPECT_EQ(Attribute_text(byte, length_att), "8");
    Slice_type* nibble = Cast_to<Slice_type>(byte->slice(&t, range(3, 0)));
    ASSERT_NE(nibble, nullptr);
    EXPECT_STREQ(nibble->name(), "bit_vector(7 downto 0)(3 downto 0)");
    EXPECT_EQ(nibble->base_type(), bv);
    int left, right;
    // range() gives the slice's own bounds, 3 downto 0, while index_range() gives those of the
    // index type below it. For the slice that is integer, for the plain constrained array its 7
    // downto 0.
    EXPECT_EQ(nibble->range(left, right, 1), 1);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(nibble->index_range(left, right), 1);  // the sliced array's index base
    EXPECT_EQ(right, 1073741823);
    EXPECT_EQ(byte->index_range(left, right), 1);
    EXPECT_EQ(left, 7);
    // The copy's index is the bare range with literal bounds, no longer a subtype of integer. An
    // index without static bounds cannot be copied this way and gives null.
    Array_type* copy = Cast_to<Array_type>(byte->literal_copy(&t));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->index->name(), "7 downto 0");
    Vsymbol* opaque = t.add_symbol(New_symbol("opaque", Kind_type));
    Array_type* by_opaque = new Array_type(Safe_strdup("by_opaque"), opaque, bit, &t, 0, nullptr);
    t.add_symbol(by_opaque);
    EXPECT_EQ(by_opaque->literal_copy(&t), nullptr);  // no static range
}

TEST_F(Types, ScalarConstraintsAndAccessTypes) {
    // A subtype hands the constraint to its type; an index list is E128.
    Vsymbol* natural = t.add_symbol(New_symbol("natural", Kind_subtype, integer));
    Vsymbol* r = range(0, 9);
    Vsymbol* sub = natural->constrain(&t, r);
    EXPECT_STREQ(sub->name(), "integer (0 to 9)");
    // Constraining also sets the type of the range, which had none of its own. The named type
    // built from r below relies on this to find integer.
    EXPECT_EQ(r->type, integer);
    Index_list_type* list = new Index_list_type(Safe_strdup("list"));
    t.append(list);
    std::string out = Messages_of([&] { integer->constrain(&t, list); });
    EXPECT_NE(out.find("(E128)"), std::string::npos) << out;
    // Constraining a type by itself leaves its chain of types alone.
    integer->constrain(&t, integer);
    // A type that pointed to itself here would make every walk along the chain of types endless.
    EXPECT_EQ(integer->type, nullptr);
    // Built from a range alone, the symbol is a type and not a subtype, and takes both its bounds
    // and its parent type from that range.
    Constrained_type* named = new Constrained_type(Safe_strdup("digit"), r, &t);
    t.add_symbol(named);
    EXPECT_EQ(named->kind, Kind_type);
    EXPECT_EQ(named->type, integer);
    int left, right;
    EXPECT_EQ(named->range(left, right, 1), 1);
    EXPECT_EQ(right, 9);

    Access_type* p = new Access_type(Safe_strdup("p"), sub);
    Access_type* q = new Access_type(Safe_strdup("q"), integer);
    Access_type* s = new Access_type(Safe_strdup("s"), bit);
    t.add_symbol(p);
    t.add_symbol(q);
    t.add_symbol(s);
    // An access type is its own base and does not pass through to what it designates. same_type
    // compares the base types of the designated types, so access to integer (0 to 9) equals access
    // to integer but not integer itself.
    EXPECT_EQ(p->base_type(), p);
    EXPECT_EQ(p->same_type(q), 1);  // both designate integers
    EXPECT_EQ(p->same_type(s), 0);
    EXPECT_EQ(p->same_type(integer), 0);
    // The bounds do pass through: they are those of the designated type, 0 to 9.
    EXPECT_EQ(p->range(left, right, 1), 1);
    EXPECT_EQ(right, 9);
}

TEST_F(Types, DeclaredObjectsAndBitVectors) {
    Vsymbol* a = t.add_symbol(New_symbol("a", Kind_signal));
    t.add_symbol(New_symbol("b", Kind_signal));
    // The last argument is the symbol after which the vector is placed, so it lands between a and
    // b although both were declared before it.
    Array_variable* v = t.declare_bit_vector("a_IBV", 4, Kind_signal, Mode_out, a);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(a->next, v);
    EXPECT_EQ(v->mode_token(), Mode_out);
    Array_type* array = v->type->as_array_type();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(t.current, array);  // the types go at the insertion point, which comes back
    EXPECT_STREQ(array->name(), "(integer (0 to 3)) of 'bit'");
    EXPECT_EQ(array->value_count(), 16);
    EXPECT_EQ(Attribute_text(v, length_att), "4");
    EXPECT_EQ(t.declare_bit_vector("b_IBV", 4, Kind_signal, 0, v)->type, array);  // the same type
    // Kind 0, and signals inside a port list, take the region's kind.
    t.open_scope(Kind_port, nullptr, nullptr);
    // The signal kind asked for gives way to that of the enclosing port list.
    Variable_symbol* p = t.declare_variable(Safe_strdup("p"), Kind_signal, bit, nullptr, Mode_in, 0, 0);
    EXPECT_EQ(p->kind, Kind_port);
    t.open_scope(Kind_variable, nullptr, nullptr);
    Variable_symbol* x = t.declare_variable(Safe_strdup("x"), 0, bit, nullptr, 0, 0, 0);
    EXPECT_EQ(x->kind, Kind_variable);
    EXPECT_EQ(t.lookup("x"), x);
}

// ---- member lists ----

TEST_F(Types, FindMemberCountsEveryEntry) {
    t.open_scope(nullptr, nullptr);
    // An entry without a name still takes up a place in the index that find_member returns, though
    // the member iterator passes over it.
    t.append(new Sym_named_entry(nullptr));
    t.add_symbol(New_object("a", Kind_signal, bit));
    t.open_scope(nullptr, nullptr);
    t.add_symbol(New_object("hidden", Kind_signal, bit));
    t.close_scope_simple();
    Vsymbol* b = t.add_symbol(New_object("b", Kind_signal, bit));
    Start_scope* s;
    End_scope* e;
    // The two marks enclose the region. Types built on them own no copy of the members but see the
    // entries between the marks.
    t.close_scope(s, e);
    Parent_type* unit = new Parent_type(Safe_strdup("unit"), s, e, 0, nullptr);
    t.add_symbol(unit);
    EXPECT_EQ(unit->kind, Kind_type);
    int index = -1;
    EXPECT_EQ(unit->find_member("b", &index), b);
    EXPECT_EQ(index, 5);  // unnamed, a, start, hidden, end, then b
    EXPECT_EQ(unit->find_member("none", &index), nullptr);
    // When nothing is found, the index is the number of entries passed, here all 6, so null and
    // not the index tells that the name is missing.
    EXPECT_EQ(index, 6);
    EXPECT_EQ(unit->is_member(b), b);
    // The unit was added behind the close mark and so lies outside its own region.
    EXPECT_EQ(unit->is_member(unit), nullptr);
    std::vector<std::string> all, outer;
    for (int skip : {0, 1}) {
        // With skip set, the iterator steps over nested scopes, and "hidden" is left out.
        Member_iterator it(unit, skip);
        while (Vsymbol* m = it.next()) (skip ? outer : all).push_back(m->name());
    }
    EXPECT_EQ(all, (std::vector<std::string>{"a", "hidden", "b"}));
    EXPECT_EQ(outer, (std::vector<std::string>{"a", "b"}));
    // The list stands on the same marks but counts only named members outside nested scopes, so b
    // has position 1 here and not 5. Positions from the two classes must not be mixed.
    Field_list* list = new Field_list(Safe_strdup("list"), s, e, 0, nullptr);
    t.add_symbol(list);
    EXPECT_EQ(list->value_count(), 2);
    EXPECT_EQ(list->member_index("b"), 1);
    EXPECT_EQ(list->member_index("hidden"), -1);
    EXPECT_EQ(list->member(2), nullptr);
    EXPECT_EQ(list->member(-1), nullptr);
    // Members added later go before the close mark.
    Vsymbol* c = unit->add_member(&t, New_object("c", Kind_signal, bit));
    EXPECT_EQ(c->next, e);
    Vsymbol* d = list->append_member(&t, New_object("d", Kind_signal, bit));
    // The field list keeps its own record of its members. c was added through the unit and is
    // unknown to the list although it stands in the same region, so d follows b at position 2.
    // Members the list should know must be added through append_member.
    EXPECT_EQ(list->member(2), d);
    std::ostringstream os;
    list->print(os);
    EXPECT_NE(os.str().find("List of:\n\ta\n\tb\n\td\n"), std::string::npos) << os.str();
    os.str("");
    unit->print(os);
    EXPECT_NE(os.str().find("Parent type of:\n\t<Start scope>\n\t\n\ta\n"), std::string::npos) << os.str();
}

TEST_F(Types, EnumerationPositions) {
    std::vector<std::string> chars;
    // The literals are added in the order of their character codes, so position and code agree:
    // 'A' is 65. Code 127 gets the name del, without quotes.
    for (int c = 0; c < 128; ++c) chars.push_back(c == 127 ? "del" : "'" + std::string(1, char(c)) + "'");
    t.open_scope(nullptr, nullptr);
    for (const std::string& c : chars) t.add_symbol(New_object(c.c_str(), Kind_enum_literal, nullptr), 1);
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    Enumeration_type* character = new Enumeration_type(Safe_strdup("character"), open, close);
    t.add_symbol(character);
    character->code = Code_character;
    Enumeration_type* boolean = Declare_enumeration(t, "boolean", {"false", "true"});
    // The code is what lets boolean take '1' as a value, as none of its literals has that name.
    boolean->code = Code_boolean;
    Enumeration_type* color = Declare_enumeration(t, "color", {"red", "green", "blue"});
    struct Case {
        Enumeration_type* type;
        Expr_node* expr;
        int ok, position;
    } cases[] = {
        {character, Chr('A'), 1, 65},
        {bit, Chr('1'), 1, 1},
        {boolean, Chr('1'), 1, 1},  // no literal is named '1': the bit value
        {boolean, Ref(Cast_to<Variable_symbol>(boolean->member(1))), 1, 1},
        {color, Ref(color->member(2)), 1, 2},
        {bit, Int(1), 1, 1},  // a digit names the character literal
        {color, Chr('1'), 0, 0},
        {color, Int(12), 0, 0},
    };
    for (const Case& c : cases) {
        int v = -1;
        // Each case is judged by its own count: no error for an accepted value, exactly one for a
        // refused one.
        Error_count = 0;
        std::string out = Messages_of([&] { EXPECT_EQ(c.type->static_value(c.expr, v, 0), c.ok) << Vhdl(c.expr); });
        if (c.ok) {
            EXPECT_EQ(v, c.position) << Vhdl(c.expr);
        }
        EXPECT_EQ(Error_count, c.ok ? 0 : 1);
        if (!c.ok) {
            EXPECT_NE(out.find("(E77) '" + Vhdl(c.expr) + "' is not a literal of enumeration type 'color'."),
                      std::string::npos)
                << out;
        }
        c.expr->release();
    }
    // A signal whose value designates a literal.
    Variable_symbol* state = New_object("state", Kind_signal, color);
    state->value = Ref(color->member(1));
    // static_value follows the signal to its value and finds green at position 1. literal_of looks
    // only at the expression itself, which must name a literal directly, and so returns null for
    // the same signal.
    Expr_node* ref = Ref(state);
    int v = -1;
    EXPECT_EQ(color->static_value(ref, v, 0), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(color->literal_of(ref), nullptr);  // the signal is no literal
    Expr_node* blue = Ref(color->member(2));
    EXPECT_EQ(color->literal_of(blue), color->member(2));
    Expr_node* one = Chr('1');
    EXPECT_EQ(bit->literal_of(one), bit->member(1));
    EXPECT_EQ(color->literal_of(one), nullptr);
    // The references are released before the signal they refer to is deleted.
    for (Expr_node* e : {ref, blue, one}) e->release();
    delete state;
    int left, right;
    EXPECT_EQ(color->range(left, right, 1), 1);
    EXPECT_EQ(right, 2);
    EXPECT_EQ(color->range(left, right, 2), -1);
    EXPECT_EQ(color->value_count(), 3);
    EXPECT_EQ(color->is_discrete(), 1);
    // The constructor or the declaration must link every literal back to its enumeration, since a
    // reference to a literal gets its type from there.
    EXPECT_EQ(color->member(0)->type, color);
}

// The types compared are separate symbols with the same name, so only their contents can tell them
// apart: the literals' names for enumerations, the fields' names and types for records.
TEST_F(Types, SameTypeOfEnumerationsAndRecords) {
    Enumeration_type* a = Declare_enumeration(t, "e", {"x", "y"});
    Enumeration_type* b = Declare_enumeration(t, "e", {"x", "y"});
    Enumeration_type* c = Declare_enumeration(t, "e", {"x", "z"});
    EXPECT_EQ(a->same_type(b), 1);
    EXPECT_EQ(a->same_type(c), 0);
    // Builds a record named r with a fixed first field, so the records differ in their second
    // field alone.
    auto record = [&](const char* second_field, Vsymbol* second_type) {
        t.open_scope(nullptr, nullptr);
        t.add_symbol(New_object("f", Kind_signal, bit));
        t.add_symbol(New_object(second_field, Kind_signal, second_type));
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        return Cast_to<Record_type>(t.add_symbol(new Record_type(Safe_strdup("r"), open, close), 1));
    };
    Record_type* r1 = record("g", integer);
    // Field types are compared by base type: an integer limited to 0 to 3 matches a plain integer,
    // while bit in r4 does not.
    Record_type* r2 = record("g", integer->constrain(&t, range(0, 3)));  // the same base type
    Record_type* r3 = record("h", integer);
    Record_type* r4 = record("g", bit);
    EXPECT_EQ(r1->same_type(r2), 1);
    EXPECT_EQ(r1->same_type(r3), 0);
    EXPECT_EQ(r1->same_type(r4), 0);
    EXPECT_EQ(r1->same_type(a), 0);
}

TEST_F(Types, PortsMakeTheirRegionAndList) {
    // The entity starts without a region. The first add_port has to create the scope marks, the
    // list marks and the port list as well as add the port.
    Port_syms* ent = new Port_syms(Safe_strdup("ent"), nullptr, nullptr, Kind_entity);
    t.add_symbol(ent);
    // A symbol behind the entity shows whether the region is inserted in its place and whether the
    // insertion point returns to the end.
    Vsymbol* after = t.add_symbol(New_symbol("after", Kind_signal));
    EXPECT_EQ(ent->port_list(), nullptr);
    Vsymbol* a = ent->add_port(&t, New_object("a", Kind_port, bit));
    Field_list* ports = ent->port_list();
    ASSERT_NE(ports, nullptr);
    EXPECT_STREQ(ports->name(), "'ent' port list");
    EXPECT_EQ(ports->kind, Kind_port_list);
    EXPECT_EQ(ports->member(0), a);
    EXPECT_NE(Cast_to<Start_scope>(ent->open_mark), nullptr);
    EXPECT_NE(Cast_to<End_scope>(ent->close_mark), nullptr);
    // The second port reuses the region and the list, so pointers to the list stay valid as ports
    // are added.
    Vsymbol* b = ent->add_port(&t, New_object("b", Kind_port, bit));
    EXPECT_EQ(ports->member(1), b);
    EXPECT_EQ(ent->port_list(), ports);
    EXPECT_EQ(t.current, after);
    EXPECT_EQ(ent->generic_list(), nullptr);
    EXPECT_EQ(ent->port_list_with_own_length(), nullptr);
    // The full order matters: ports stand between the list marks, the list symbol follows its
    // closing mark, and the scope marks enclose it all directly behind the entity.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"integer", "<Mark_sym_list>", "'0'", "'1'", "<Mark_sym_list>", "bit",
                                                  "ent", "<Start scope>", "<Mark_sym_list>", "a", "b",
                                                  "<Mark_sym_list>", "'ent' port list", "<End scope>", "after"}));
    // A port of an array type whose objects carry their own length.
    Array_type* flexible =
        Cast_to<Array_type>(t.add_symbol(new Array_type(Safe_strdup("flex"), integer, bit, &t, 1, nullptr)));
    ent->add_port(&t, New_object("c", Kind_port, flexible));
    // One port whose type has own_length set is enough to make the whole list the answer; with bit
    // ports alone it was null.
    EXPECT_EQ(ent->port_list_with_own_length(), ports);
    // A component whose region exists but holds no port list yet.
    t.open_scope(nullptr, nullptr);
    Start_scope* s;
    End_scope* e;
    t.close_scope(s, e);
    Port_syms* comp = new Port_syms(Safe_strdup("comp"), s, e, Kind_component);
    t.add_symbol(comp);
    // Here the scope marks already exist, so add_port must place the list between them and not
    // open a second region.
    comp->add_port(&t, New_object("x", Kind_port, bit));
    ASSERT_NE(comp->port_list(), nullptr);
    EXPECT_EQ(comp->port_list()->member_count(), 1);
    EXPECT_EQ(comp->is_member(comp->port_list()), comp->port_list());
}

TEST_F(Types, MemberValuesTravelAsLists) {
    t.open_scope(nullptr, nullptr);
    Range_type* width = Cast_to<Range_type>(t.add_symbol(new Range_type(0, Direction_to, 3, integer)));
    Range_type* depth = Cast_to<Range_type>(t.add_symbol(new Range_type(0, Direction_to, 1, integer)));
    t.add_symbol(New_symbol("plain", Kind_constant));
    Start_scope* s;
    End_scope* e;
    t.close_scope(s, e);
    Parent_type* generics = new Parent_type(Safe_strdup("generics"), s, e, Kind_generic_list, nullptr);
    t.add_symbol(generics);
    Tree_node_list* values = new Tree_node_list;
    // A member with values adds its name followed by its two bounds, so two ranges give 2 * 3 = 6
    // entries. The constant has no values and leaves no name behind.
    generics->collect_member_values(values);
    std::ostringstream os;
    values->dump(os, -1);
    EXPECT_EQ(values->length(), 6) << os.str();  // no name for the member without values
    // Both bounds are spoiled so the test can see which of them the list restores.
    width->left = 9;
    depth->left = 9;
    // Only depth is named: width is initialised, depth takes its values.
    Tree_node_list* only_depth = new Tree_node_list;
    for (long i = 3; i < 6; ++i) {
        // The nodes are shared by two lists, and append takes over a reference, so each node is
        // acquired first. Entries 3 to 5 are the name and bounds of depth.
        values->nth(i)->acquire();
        only_depth->append(values->nth(i));
    }
    generics->take_member_values(only_depth);
    // Not evaluated means that width will work out its bounds again from its expressions when next
    // asked. depth counts as evaluated because its bounds came from the list.
    EXPECT_EQ(width->evaluated, 0);
    EXPECT_EQ(depth->left, 0);
    EXPECT_EQ(depth->evaluated, 1);
    values->release();
    only_depth->release();
    // An enumeration declared at the end of the region.
    Sym_entry* saved = t.current;
    // The declaration goes to the end of the region, just before its close mark, and the table's
    // insertion point is put back for the caller.
    Vsymbol* states = generics->declare_enumeration(&t, "states");
    EXPECT_EQ(t.current, saved);
    EXPECT_EQ(generics->find_member("states", nullptr), states);
    EXPECT_EQ(states->next, e);
    EXPECT_NE(Cast_to<Mark_sym_list>(states->prev), nullptr);  // its empty list of literals
}

// ---- persistent form ----

TEST_F(Types, EveryTypeRoundTrips) {
    // A file offset left by another test would shift the file numbers of everything read back.
    Reset_design_sources();
    Index_list_type* list = new Index_list_type(Safe_strdup("dims"));
    list->add_index(range(0, 3));
    list->add_index(range(1, 2));
    t.append(list);
    t.add_symbol(new Array_type(Safe_strdup("grid"), list, bit, &t, 1, nullptr));
    // The first index list is consumed by the array. This one stays in the table, so the class
    // itself is written and read as well.
    Index_list_type* kept = new Index_list_type(Safe_strdup("kept"));
    kept->add_index(range(5, 6));
    t.append(kept);
    Array_type* byte = bits(7, 0);
    // The slice is not kept here, as the call also enters it in the table.
    byte->slice(&t, range(3, 0));
    t.add_symbol(new Access_type(Safe_strdup("ptr"), byte));
    // One bound is a literal and the other refers to a symbol, so a reference from an expression
    // into the table has to survive too.
    t.add_symbol(new Range_type(Int(2), Direction_to, Ref(Cast_to<Variable_symbol>(bit->member(1))), bit));
    Port_syms* ent = new Port_syms(Safe_strdup("ent"), nullptr, nullptr, Kind_entity);
    t.add_symbol(ent);
    ent->add_port(&t, New_object("a", Kind_port, bit));
    t.open_scope(nullptr, nullptr);
    t.add_symbol(New_object("f", Kind_signal, byte));
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    t.add_symbol(new Record_type(Safe_strdup("rec"), open, close));
    std::string path = Temp_name("types.vif");
    Write_root(&t, path);
    Symbol_table* back = Cast_to<Symbol_table>(Read_root(path));
    ASSERT_NE(back, nullptr);
    std::ostringstream mine, theirs;
    t.print(mine);
    back->print(theirs);
    // Comparing the printed tables covers every entry and its order at once. The lookups below
    // check links and fields that the text might not show.
    EXPECT_EQ(theirs.str(), mine.str());
    Port_syms* ent_back = Cast_to<Port_syms>(back->lookup("ent"));
    ASSERT_NE(ent_back, nullptr);
    ASSERT_NE(ent_back->port_list(), nullptr);
    EXPECT_STREQ(ent_back->port_list()->member(0)->name(), "a");
    Index_list_type* kept_back = Cast_to<Index_list_type>(back->lookup("kept"));
    ASSERT_NE(kept_back, nullptr);
    EXPECT_EQ(kept_back->index_count(), 1);
    Array_type* grid = Cast_to<Array_type>(back->lookup("grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->dims, 2);
    EXPECT_EQ(grid->own_length, 1);
    Enumeration_type* bit_back = Cast_to<Enumeration_type>(back->lookup("bit"));
    ASSERT_NE(bit_back, nullptr);
    // The literal must point to the enumeration that was read with it and not to the one in the
    // fixture's table.
    EXPECT_EQ(bit_back->member(1)->type, bit_back);
    // The table that was read belongs to the test, unlike t, which belongs to the fixture.
    delete back;
}

}  // namespace
