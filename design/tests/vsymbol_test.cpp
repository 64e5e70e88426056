// Symbols: user attributes, the base behaviour of their operations, values
// by position and the predefined attributes, and their persistent form.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "design/tests/design_test_util.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"

namespace {

// An integer subtype with a range of its own.
class Range_type_stub : public Vsymbol {
public:
    // The name goes to the base as a Safe_strdup copy, so a string literal may be passed. left may
    // be greater than right: 7 and 0 make a descending range.
    Range_type_stub(const char* name, Vsymbol* integer, int left, int right)
        : Vsymbol(Safe_strdup(name), Kind_subtype, integer), left_(left), right_(right) {}
    // Only dimension 1 exists. For another one the result is -1 and left and right keep what the
    // caller had in them; the E130 check on dimension 2 further down needs this failure.
    int range(int& left, int& right, int dimension) override {
        if (dimension != 1) return -1;
        left = left_;
        right = right_;
        return 1;
    }
    // Equal bounds count as ascending, so 3 and 3 give 1. The dimension is not looked at.
    int direction(int) override { return left_ <= right_ ? 1 : -1; }
    // Checks an integer against the range (the value itself is the result).
    int static_value(Expr_node* expr, int& value, int already_evaluated) override {
        // With already_evaluated set, expr is not touched and value must hold the integer on
        // entry. Otherwise a null expr, or one that yields no integer, ends here with 0.
        if (!already_evaluated && (!expr || !expr->int_value(&value))) return 0;
        // The bounds are sorted because left is the greater one in a descending range: for 7 and 0
        // the test is 0 <= value <= 7. An integer outside the range stays in value; only the
        // result tells that it failed.
        return value >= std::min(left_, right_) && value <= std::max(left_, right_);
    }

private:
    int left_, right_;
};

// gtest builds a new fixture for each test, so attributes, types and node numbers that one test
// changes on these symbols do not reach the next one.
struct Symbols : testing::Test {
    // Has to stay ahead of the symbols below: members are initialised in the order of declaration,
    // and the user attributes and both ranges take w.integer.
    Design_world w;
    // The predefined attributes are given a Code_ value and no type; the user attributes further
    // down get the integer type and no code.
    Vsymbol* left_att = New_symbol("left", Kind_attribute, nullptr, Code_left);
    Vsymbol* right_att = New_symbol("right", Kind_attribute, nullptr, Code_right);
    Vsymbol* high_att = New_symbol("high", Kind_attribute, nullptr, Code_high);
    Vsymbol* low_att = New_symbol("low", Kind_attribute, nullptr, Code_low);
    Vsymbol* length_att = New_symbol("length", Kind_attribute, nullptr, Code_length);
    Vsymbol* succ_att = New_symbol("succ", Kind_attribute, nullptr, Code_succ);
    Vsymbol* pred_att = New_symbol("pred", Kind_attribute, nullptr, Code_pred);
    Vsymbol* rightof_att = New_symbol("rightof", Kind_attribute, nullptr, Code_rightof);
    Vsymbol* leftof_att = New_symbol("leftof", Kind_attribute, nullptr, Code_leftof);
    Vsymbol* pos_att = New_symbol("pos", Kind_attribute, nullptr, Code_pos);
    Vsymbol* val_att = New_symbol("val", Kind_attribute, nullptr, Code_val);
    Vsymbol* base_att = New_symbol("base", Kind_attribute, nullptr, Code_base);
    Vsymbol* event_att = New_symbol("event", Kind_attribute, nullptr, Code_event);
    Vsymbol* pin_numbers = New_symbol("pin_numbers", Kind_attribute, w.integer);
    Vsymbol* node_num = New_symbol("node_num", Kind_attribute, w.integer);
    Vsymbol* goal = New_symbol("goal", Kind_attribute, w.integer);
    // The two ranges hold the same values 0..7 in opposite order, so a result that depends on the
    // direction differs between them while high and low agree.
    Range_type_stub* down = new Range_type_stub("down", w.integer, 7, 0);
    Range_type_stub* up = new Range_type_stub("up", w.integer, 0, 7);

    // Error_count is a global counter. Tests compare it with exact numbers, so errors left by an
    // earlier test would break them.
    void SetUp() override { Error_count = 0; }
    void TearDown() override {
        // The casts are needed because a braced list in a range-for must have one element type.
        // The symbols of w are not listed: w is destroyed with the fixture, after TearDown.
        for (Vsymbol* s : {left_att, right_att, high_att, low_att, length_att, succ_att, pred_att, rightof_att,
                           leftof_att, pos_att, val_att, base_att, event_att, pin_numbers, node_num, goal,
                           static_cast<Vsymbol*>(down), static_cast<Vsymbol*>(up)})
            delete s;
        Error_count = 0;
    }
};

TEST_F(Symbols, SetReplaceAndRemoveAttributes) {
    Vsymbol* s = w.a;
    Expr_node* seven = Int(7);
    s->set_attribute(goal, seven, 0);
    EXPECT_EQ(s->attribute_value("goal"), seven);
    Expr_node* eight = Int(8);
    s->set_attribute(goal, eight, 0);  // replaces and releases the old value
    EXPECT_EQ(s->attribute_value("goal"), eight);
    EXPECT_EQ(s->attribute_int("goal"), 8);
    // set_attribute takes over one reference of the value it is given. The symbol holds the only
    // one here, so a second is made to give away: the count goes from 1 to 2 and back to 1.
    eight->acquire();
    s->set_attribute(goal, eight, 0);  // the same node again: one reference stays
    EXPECT_EQ(eight->use_count, 1);
    s->set_attribute(goal, nullptr, 0);
    EXPECT_EQ(s->attribute_value("goal"), nullptr);
    s->set_attribute(goal, nullptr, 0);  // absent: nothing
    // -1 stands for an absent attribute as well as for a value that is not static, and it looks
    // like a stored -1. Only attribute_value tells these apart.
    EXPECT_EQ(s->attribute_int("goal"), -1);
    s->set_attribute(goal, Ref(w.b), 0);  // not static
    EXPECT_EQ(s->attribute_int("goal"), -1);
    std::ostringstream list;
    s->print_attribute_list(list);
    EXPECT_EQ(list.str(), "goal\t= b\n");
    std::ostringstream none;
    w.c->print_attribute_list(none);
    // A symbol without attributes prints this marker line, not an empty text.
    EXPECT_EQ(none.str(), "(null attributes)\n");
}

TEST_F(Symbols, AttributeValueAsText) {
    w.a->set_attribute(goal, Agg(Chr('1'), Chr('0')), 0);
    char* text = nullptr;
    // ASSERT ends the test on a missing attribute, before the null text could be compared. The
    // text joins the characters of the aggregate without quotes and belongs to the caller, who
    // frees it.
    ASSERT_NE(w.a->attribute_value("goal", &text), nullptr);
    EXPECT_STREQ(text, "10");
    Safe_free(text);
    // Cleared so that the last check proves something: a failed lookup must leave the pointer as
    // it was.
    text = nullptr;
    EXPECT_EQ(w.a->attribute_value("absent", &text), nullptr);
    EXPECT_EQ(text, nullptr);
}

TEST_F(Symbols, CopyingAttributesLeavesPinNumbersBehind) {
    w.a->set_attribute(pin_numbers, Text("\"12\""), 0);
    w.a->set_attribute(goal, Int(3), 0);
    w.a->set_attribute(node_num, Int(4), 0);
    w.b->set_attribute(node_num, Int(9), 0);
    w.c->copy_attributes(w.a, 0);
    EXPECT_EQ(w.c->attribute_value("pin_numbers"), nullptr);
    EXPECT_EQ(w.c->attribute_value("goal"), w.a->attribute_value("goal"));  // shared
    // One reference is held by w.a and one by w.c: the copy shares the expression node instead of
    // cloning it, so changing the node in place would show on both symbols.
    EXPECT_EQ(w.a->attribute_value("goal")->use_count, 2);
    // Only what w.b lacks is taken over: its own node_num of 9 is not replaced by the 4 of w.a,
    // goal arrives with 3, and pin_numbers is left out here too.
    w.b->copy_missing_attributes(w.a, 0);
    EXPECT_EQ(w.b->node_number, 9);  // an object takes "node_num" as its node number
    EXPECT_EQ(w.b->attribute_int("goal"), 3);
    EXPECT_EQ(w.b->attribute_value("pin_numbers"), nullptr);
}

TEST_F(Symbols, AttributeValuesPrintedAsVhdl) {
    w.a->set_attribute(goal, Int(3), 0);
    // Removing an attribute that was never set leaves no trace, so the output below has one
    // specification only.
    w.a->set_attribute(node_num, nullptr, 0);
    std::ostringstream os;
    w.a->print_attribute_specs(os);
    EXPECT_EQ(os.str(), "ATTRIBUTE goal of a:SIGNAL IS 3;\n");
    left_att->set_attribute(goal, Int(3), 0);  // an attribute declaration has no entity class
    std::ostringstream nothing;
    left_att->print_attribute_specs(nothing);
    EXPECT_EQ(nothing.str(), "");
    // VHDL has no entity class for ports, which are signals, so a port shares the word of
    // Kind_signal.
    EXPECT_STREQ(Kind_word(Kind_port), "SIGNAL");
    EXPECT_STREQ(Kind_word(Kind_subtype), "SUBTYPE");
    // A kind without an entity class gives a null pointer, not an empty string, so a caller has to
    // test the result before printing it.
    EXPECT_EQ(Kind_word(Kind_generic), nullptr);
    EXPECT_EQ(Kind_word(Kind_enum_literal), nullptr);
}

TEST_F(Symbols, BaseBehaviour) {
    int left = 0, right = 0;
    // The result tells whether the bounds can be used: 1 for a static range, as here, and 0 for a
    // type without one, as for bit below.
    EXPECT_EQ(w.integer->range(left, right, 1), 1);
    EXPECT_EQ(left, -1073741823);
    EXPECT_EQ(right, 1073741823);
    // Not a size: integer gives -1 although its range is static, and bit, without a range, gives
    // 0. A bounded range gives its real count, for down 7 - 0 + 1 = 8.
    EXPECT_EQ(w.integer->value_count(), -1);
    EXPECT_EQ(w.integer->direction(1), 1);
    EXPECT_EQ(w.integer->scalar_direction(), 1);
    EXPECT_EQ(w.integer->is_discrete(), 1);
    EXPECT_EQ(w.bit->range(left, right, 1), 0);
    EXPECT_EQ(w.bit->value_count(), 0);
    EXPECT_EQ(w.bit->is_discrete(), 0);
    EXPECT_EQ(down->value_count(), 8);
    // base_type climbs from the subtype to the type it was made from; integer is its own base,
    // which ends the climb.
    EXPECT_EQ(down->base_type(), w.integer);
    EXPECT_EQ(w.integer->base_type(), w.integer);
    EXPECT_EQ(w.n->direction(1), 1);  // through its type
    std::ostringstream os;
    w.a->print(os);
    // The number is the kind, 366 for Kind_signal and 378 for Kind_type below. The name after
    // "Subtype:" is that of the symbol's type, or NULL if it has none.
    EXPECT_EQ(os.str(), "a\tType:  366  Subtype:  bit");
    std::ostringstream bare;
    w.bit->print(bare);
    EXPECT_EQ(bare.str(), "bit\tType:  378  Subtype:  NULL");
}

TEST_F(Symbols, SameTypeByIdentityCodeOrResolution) {
    // A second symbol with the code of bit but another name and address, so only the code can make
    // the two the same type.
    Vsymbol* bit2 = New_symbol("bit2", Kind_type, nullptr, Code_bit);
    Vsymbol* r1 = New_symbol("resolved", Kind_function);
    Vsymbol* s1 = New_symbol("s1", Kind_subtype, w.bit_vector);
    Vsymbol* s2 = New_symbol("s2", Kind_subtype, w.bit_vector);
    Vsymbol* s3 = New_symbol("s3", Kind_subtype, w.integer);
    // s1 and s2 agree in type and resolution function. s3 shares the function but is made from
    // integer, which shows that the function alone is not enough.
    s1->resolution = s2->resolution = s3->resolution = r1;
    EXPECT_EQ(w.bit->same_type(w.bit), 1);
    EXPECT_EQ(w.bit->same_type(bit2), 1);
    EXPECT_EQ(w.bit->accepts_type(w.boolean), 0);
    EXPECT_EQ(w.bit_vector->same_type(w.bit_vector), 1);
    EXPECT_EQ(s1->same_type(s2), 1);
    EXPECT_EQ(s1->same_type(s3), 0);
    EXPECT_EQ(s1->same_type(nullptr), 0);
    for (Vsymbol* s : {bit2, r1, s1, s2, s3}) delete s;
}

TEST_F(Symbols, StaticValueOfTheIntegerType) {
    int v = 0;
    Expr_node* four = Int(4);
    EXPECT_EQ(w.integer->static_value(four, v, 0), 1);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(four->use_count, 1);  // a copy was evaluated and released
    four->release();
    testing::internal::CaptureStdout();
    Expr_node* sig = Ref(w.a);
    // A failure returns 0 and also reports, so a caller should not report it once more. The
    // messages go to standard output, hence the capture.
    EXPECT_EQ(w.integer->static_value(sig, v, 0), 0);  // E44
    EXPECT_EQ(w.bit->static_value(sig, v, 0), 0);      // E66
    sig->release();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E44)"), std::string::npos);
    EXPECT_NE(out.find("(E66) 'bit'"), std::string::npos);
    EXPECT_NE(out.find("(E89) 'a'"), std::string::npos);  // full evaluation: a signal without value
    // E44, E66 and E89 count once each over the two calls.
    EXPECT_EQ(Error_count, 3);
}

TEST_F(Symbols, BoundsOfAscendingAndDescendingRanges) {
    // left and right follow the way the range is written, high and low follow the values: for 7
    // down to 0 left equals high, for 0 to 7 left equals low.
    EXPECT_EQ(Attribute_text(down, left_att), "7");
    EXPECT_EQ(Attribute_text(down, right_att), "0");
    EXPECT_EQ(Attribute_text(down, high_att), "7");
    EXPECT_EQ(Attribute_text(down, low_att), "0");
    EXPECT_EQ(Attribute_text(up, high_att), "7");
    EXPECT_EQ(Attribute_text(up, low_att), "0");
    EXPECT_EQ(Attribute_text(w.bit, left_att), "null");  // no static range
    // left_value hands out a reference that the caller has to release.
    Expr_node* left = down->left_value();
    EXPECT_EQ(Vhdl(left), "7");
    left->release();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Attribute_text(up, left_att, Int(2)), "0");  // E130, the bounds delivered stay
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E130) Dimension 2 does not exist for attribute 'left'"), std::string::npos);
}

TEST_F(Symbols, StepsAlongTheRange) {
    EXPECT_EQ(Attribute_text(up, succ_att, Int(3)), "4");
    EXPECT_EQ(Attribute_text(up, pred_att, Int(3)), "2");
    // rightof follows the direction while succ and pred follow the position, so the two agree on
    // an ascending range: both give 4 for 3.
    EXPECT_EQ(Attribute_text(up, rightof_att, Int(3)), "4");
    EXPECT_EQ(Attribute_text(down, rightof_att, Int(3)), "2");  // a descending range moves down
    EXPECT_EQ(Attribute_text(down, leftof_att, Int(3)), "4");
    EXPECT_EQ(Attribute_text(up, pos_att, Int(5)), "5");
    EXPECT_EQ(Attribute_text(up, val_att, Int(6)), "6");
    EXPECT_EQ(Error_count, 0);
    testing::internal::CaptureStdout();
    // 7 + 1 = 8 is outside 0..7. The result is still an expression, so the error shows only in the
    // message and the count, not in a null result.
    EXPECT_EQ(Attribute_text(up, succ_att, Int(7)), "0");  // past the last value: E148 and 0
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E148) The position 8 lies outside"), std::string::npos);
    EXPECT_EQ(Error_count, 1);
}

TEST_F(Symbols, OtherPredefinedAndUserAttributes) {
    EXPECT_EQ(Attribute_text(down, base_att), "integer");
    EXPECT_EQ(Attribute_text(w.a, event_att), "a'event");
    // A user attribute set with the predefined symbol itself wins.
    down->set_attribute(left_att, Int(42), 0);
    EXPECT_EQ(Attribute_text(down, left_att), "42");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Attribute_text(down, length_att), "null");  // no array: E167
    // Both calls give null, but only the one on down reports, which is why the error count ends at
    // 1.
    EXPECT_EQ(Attribute_text(w.a, length_att), "null");   // no static range: nothing to say
    EXPECT_NE(testing::internal::GetCapturedStdout().find("(E167) 'down'"), std::string::npos);
    EXPECT_EQ(Error_count, 1);
}

TEST_F(Symbols, PortStateValues) {
    Symbol_table table;
    Vsymbol* state_type = Declare_enumeration(table, "port_state", {"s0", "s1", "s2", "s3"});
    Vsymbol* port_state = New_symbol("port_state_att", Kind_attribute, state_type, Code_port_state_att);
    Variable_symbol* open = New_object("open", Kind_port, nullptr);
    open->code = Code_open;
    Variable_symbol* port = New_object("p", Kind_port, w.bit);
    Variable_symbol* sig = New_object("s", Kind_signal, w.bit);
    EXPECT_EQ(Attribute_text(open, port_state), "s2");
    // A port with neither a node number nor a value cannot be decided yet, so the attribute stays
    // in the text unevaluated. A plain signal in the same condition gets s3 at once.
    EXPECT_EQ(Attribute_text(port, port_state), "p'port_state_att");  // left to synthesis
    EXPECT_EQ(Attribute_text(sig, port_state), "s3");
    port->node_number = 5;
    EXPECT_EQ(Attribute_text(port, port_state), "s3");
    port->value = Chr('1');
    // The node number is still 5, so this also fixes the precedence: a constant value gives s1
    // before the node number can give s3.
    EXPECT_EQ(Attribute_text(port, port_state), "s1");
    // The attribute's type must own the states.
    port_state->type = w.integer;
    // integer has no literals s0 to s3 to choose from, so the result is null even though the
    // port's state is known.
    EXPECT_EQ(Attribute_text(port, port_state), "null");
    for (Vsymbol* s :
         {static_cast<Vsymbol*>(open), static_cast<Vsymbol*>(port), static_cast<Vsymbol*>(sig), port_state})
        delete s;
}

TEST_F(Symbols, MappingChainsEndOrAreCircular) {
    Variable_symbol* x = New_object("x", Kind_signal, w.bit);
    Variable_symbol* y = New_object("y", Kind_signal, w.bit);
    Variable_symbol* z = New_object("z", Kind_signal, w.bit);
    // An object without a mapping gives null, not itself, so callers must keep the original object
    // in that case.
    EXPECT_EQ(x->final_mapped_to(), nullptr);
    x->mapped_to = y;
    y->mapped_to = z;
    EXPECT_EQ(x->final_mapped_to(), z);
    z->mapped_to = z;
    testing::internal::CaptureStderr();
    // The chain x, y, z, z has no end. The walk gives up with a warning and returns the object it
    // started from.
    EXPECT_EQ(x->final_mapped_to(), x);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nWarning: circular mapped_to reference on z\n ..approximating ...\n");
    // Now x leads to y, y to z and z back to x, so no object maps to itself. A test of each object
    // against its own mapping would not stop here.
    z->mapped_to = x;  // a longer circle ends too
    testing::internal::CaptureStderr();
    EXPECT_EQ(y->final_mapped_to(), y);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("circular mapped_to"), std::string::npos);
    for (Vsymbol* s : {x, y, z}) delete s;
}

TEST_F(Symbols, AttributesAndObjectsRoundTrip) {
    std::string path = Temp_name("symbols.vif");
    Dobject_list* list = new Dobject_list;
    Vsymbol* t = New_symbol("t", Kind_subtype, w.bit, Code_std_logic);
    // f, bit and the signal a are not in the list. They are written only because t refers to them,
    // and come back as separate objects.
    t->resolution = w.f;
    t->set_attribute(goal, Int(5), 0);
    t->set_attribute(node_num, Ref(w.a), 0);
    list->append(t);
    Variable_symbol* v = New_object("v", Kind_constant, t, Int(3));
    // The value differs from the initial value 3 on purpose, so that swapping the two fields in
    // the file format would be noticed.
    v->value = Int(4);
    v->transactions = new Dobject_list;
    Sim_value* tr = new Sim_value;
    tr->value = Chr('1');
    tr->time = 9;
    v->transactions->append(tr);
    list->append(v);
    Write_root(list, path);
    Dobject_list* back = Cast_to<Dobject_list>(Read_root(path));
    ASSERT_NE(back, nullptr);
    Vsymbol* bt = Cast_to<Vsymbol>(static_cast<Object*>(back->first()));
    Variable_symbol* bv = Cast_to<Variable_symbol>(static_cast<Object*>(back->last()));
    ASSERT_TRUE(bt && bv);
    EXPECT_STREQ(bt->name(), "t");
    EXPECT_EQ(bt->hash, t->hash);
    EXPECT_EQ(bt->kind, Kind_subtype);
    EXPECT_EQ(bt->code, Code_std_logic);
    EXPECT_STREQ(bt->type->name(), "bit");
    EXPECT_STREQ(bt->resolution->name(), "f");
    EXPECT_EQ(bt->attribute_int("goal"), 5);
    EXPECT_EQ(Vhdl(bt->attribute_value("node_num")), "a");
    // v and the list both refer to t, yet it is read as one object: the references are restored by
    // identity, not as a copy for each use.
    EXPECT_EQ(bv->type, bt);
    int k = 0;
    EXPECT_EQ(bv->static_int_value(k), 1);
    EXPECT_EQ(k, 4);
    EXPECT_EQ(Vhdl(bv->initial_value), "3");
    Sim_value* btr = Cast_to<Sim_value>(static_cast<Object*>(bv->transactions->first()));
    ASSERT_NE(btr, nullptr);
    EXPECT_EQ(btr->time, 9);
    EXPECT_EQ(Vhdl(btr->value), "'1'");
    // The objects that the symbols referred to were read as copies.
    delete Cast_to<Var_expr>(bt->attribute_value("node_num"))->variable();
    Attributes_iterator it(bt);
    Vsymbol* attribute;
    Expr_node* value;
    Vsymbol* integer_copy = nullptr;
    while (it.next(attribute, value)) {
        // Both attributes share one copy of integer, so it is only remembered here and deleted
        // once after the loop; deleting it inside would free it twice.
        integer_copy = attribute->type;
        delete attribute;
    }
    delete integer_copy;
    // The copies of bit and f are reached through bt, so they must go before the list that holds
    // it.
    delete bt->type;
    delete bt->resolution;
    delete back;
    delete list;
}

}  // namespace
