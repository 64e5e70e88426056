// Type checking of expressions: the types that operators, literals, names
// and calls give, and the E600-E624 checks on small fixtures.
#include <gtest/gtest.h>

#include <string>

#include "design/tests/design_test_util.h"
#include "design/typecheck.h"

namespace {

// Extends the table fixture with the predefined types that type checking looks up through the
// table: boolean, character, bit_vector, string and the aggregate type. A test declares its
// objects with object() and vec(), builds an expression, and passes it to check(), which turns the
// resulting type and the messages into one string to compare.
struct Typecheck : Table_fixture {
    Enumeration_type* boolean = nullptr;
    Enumeration_type* character = nullptr;
    Array_type* bit_vector = nullptr;
    Array_type* string = nullptr;
    Vsymbol* aggregate = nullptr;

    void SetUp() override {
        // The base fixture has to run first, since the declarations below use its table and its
        // bit and integer types.
        Table_fixture::SetUp();
        boolean = Declare_enumeration(t, "boolean", {"false", "true"});
        boolean->code = Code_boolean;
        t.boolean_type = boolean;
        // '0' and '1' are literals of both bit and character, while 'a' belongs to character
        // alone. The tests use this to see which type a literal gets.
        character = Declare_enumeration(t, "character", {"'0'", "'1'", "'a'"});
        character->code = Code_character;
        t.character_type = character;
        // The two array types start at different bounds, 0 for bit_vector and 1 for string, so a
        // test can tell whether bounds come from the array's index type or from the literal
        // itself.
        bit_vector = Cast_to<Array_type>(
            t.add_symbol(new Array_type(Safe_strdup("bit_vector"), subtype(0, 1000), bit, &t, 0, nullptr), 1));
        t.bit_vector_type = bit_vector;
        string = Cast_to<Array_type>(
            t.add_symbol(new Array_type(Safe_strdup("string"), subtype(1, 1000), character, &t, 0, nullptr), 1));
        string->code = Code_string;
        t.string_type = string;
        aggregate = t.add_symbol(New_symbol("aggregate", Kind_type, nullptr, Code_aggregate_type), 1);
        t.aggregate_type = aggregate;
    }

    // A subtype of bit_vector over the range.
    Vsymbol* vec(int left, int right) { return bit_vector->constrain(&t, range(left, right)); }

    Variable_symbol* object(const char* name, Vsymbol* type, int kind = Kind_signal, int mode = 0) {
        Variable_symbol* v = t.declare_variable(Safe_strdup(name), kind, type, nullptr, 0, 1, 0);
        // Mode 0 means that no mode was asked for, and the object keeps the one its declaration
        // gave it.
        if (mode) v->set_mode(mode);
        return v;
    }

    // The type's name (or "null") and the messages that checking gave; the
    // expression is released.
    std::string check(Expr_node* e, int access = -1, Vsymbol* expected = nullptr, Vsymbol** type = nullptr) {
        Vsymbol* result = nullptr;
        std::string out = Messages_of([&] { result = e->typecheck(&t, access, expected); });
        // The type belongs to the table and not to the expression, so it can still be used after
        // this release. An expression that is needed again must be checked directly or passed as a
        // clone.
        e->release();
        if (type) *type = result;
        // Messages follow the name after " | ", so comparing the result with a bare name such as
        // "bit" also checks that nothing was reported.
        return std::string(result ? (result->name() ? result->name() : "?") : "null") +
               (out.empty() ? "" : " | " + out);
    }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Access -1 reads the object, 1 writes it, and 0 asks for neither, so no mode check applies.
// Reading is refused for OUT and linkage, writing for IN and constants.
TEST_F(Typecheck, AccessChecksOnEveryCall) {
    Variable_symbol* out = object("o", bit, Kind_signal, Mode_out);
    Variable_symbol* in = object("i", bit, Kind_signal, Mode_in);
    Variable_symbol* link = object("l", bit, Kind_signal, Mode_linkage);
    Variable_symbol* k = object("k", bit, Kind_constant);
    // This expression is checked twice, so it cannot go through check(), which would release it
    // after the first round.
    Expr_node* read_out = Ref(out);
    // The type is stored after the first call; the check still fires.
    for (int round = 0; round < 2; ++round) {
        std::string messages = Messages_of([&] { EXPECT_EQ(read_out->typecheck(&t, -1, nullptr), bit); });
        EXPECT_TRUE(Has(messages, "(E608) The OUT port 'o' cannot be read.")) << messages;
    }
    read_out->release();
    struct Case {
        Variable_symbol* v;
        int access;
        const char* code;  // "" for none
    } cases[] = {{out, 1, ""}, {in, -1, ""},         {in, 1, "(E609)"}, {k, 1, "(E615)"},
                 {k, -1, ""},  {link, -1, "(E618)"}, {link, 0, ""},     {out, 0, ""}};
    for (const Case& c : cases) {
        std::string r = check(Ref(c.v), c.access);
        // A refused access needs only its code in the text. An allowed one must give exactly
        // "bit", which rules out any message.
        if (*c.code)
            EXPECT_TRUE(Has(r, c.code)) << c.v->name() << " " << c.access << ": " << r;
        else
            EXPECT_EQ(r, "bit") << c.v->name() << " " << c.access;
    }
}

TEST_F(Typecheck, Operators) {
    Variable_symbol* b = object("b", bit);
    Variable_symbol* n = object("n", integer);
    Variable_symbol* f = object("f", boolean);
    // x and z both have four elements but run in opposite directions, and y has three. Operands
    // are matched by length, so x fits z and not y.
    Variable_symbol* x = object("x", vec(0, 3));
    Variable_symbol* y = object("y", vec(0, 2));
    Variable_symbol* z = object("z", vec(3, 0));
    EXPECT_EQ(check(Bin(Op_and, Chr('1'), Ref(b))), "bit");  // '1' counts as bit
    EXPECT_EQ(check(Bin(Op_xor, Ref(f), Ref(f))), "boolean");
    // Of two arrays that fit, the left operand gives the result its type.
    EXPECT_EQ(check(Bin(Op_or, Ref(x), Ref(z))), x->type->name());
    EXPECT_EQ(check(Bin(Op_or, Agg(Ref(b), Ref(b)), Ref(y))), y->type->name());  // aggregate type: any length
    // Lengths that differ leave the expression without a type, here 4 against 3. Operands of
    // different types are the separate error E601.
    std::string r = check(Bin(Op_and, Ref(x), Ref(y)));
    EXPECT_TRUE(Has(r, "null | ") && Has(r, "(E600) Operands of 4 and 3 elements do not fit the operator 'AND'.")) << r;
    EXPECT_EQ(check(Bin(Op_plus, Ref(n), Int(1))), "integer");
    r = check(Bin(Op_plus, Ref(n), Ref(b)));
    EXPECT_TRUE(Has(r, "(E601) Operands of types 'integer' and 'bit' do not fit the operator '+'.")) << r;
    r = check(Bin(Op_and, Ref(b), Ref(f)));
    EXPECT_TRUE(Has(r, "(E601)")) << r;
    // Comparisons give boolean whatever the operands are, including two arrays that run in
    // opposite directions.
    EXPECT_EQ(check(Bin(Op_less, Ref(n), Int(3))), "boolean");
    EXPECT_EQ(check(Bin(Op_less, Ref(x), Ref(z))), "boolean");
    EXPECT_EQ(check(Bin(Op_equal, Ref(b), Chr('1'))), "boolean");
    EXPECT_EQ(check(Un(Op_minus, Ref(n))), "integer");
    EXPECT_EQ(check(Un(Op_not, Ref(x))), x->type->name());
    EXPECT_EQ(check(Un(Op_not, Chr('0'))), "bit");
    r = check(Un(Op_not, Ref(n)));
    EXPECT_TRUE(Has(r, "null | ") && Has(r, "(E602) An operand of type 'integer' does not fit the operator 'NOT'."))
        << r;
    EXPECT_TRUE(Has(check(Un(Op_minus, Ref(b))), "(E602)"));
    // Shifts keep the left type even after an error.
    EXPECT_EQ(check(Bin(Op_sll, Ref(x), Ref(n))), x->type->name());
    r = check(Bin(Op_srl, Ref(x), Ref(b)));
    EXPECT_TRUE(Has(r, std::string(x->type->name()) + " | ") && Has(r, "(E623) The amount of 'SRL' is not an integer."))
        << r;
    // The left operand is no array, which is E624, but the result is still its type, so the
    // surrounding expression can be checked further.
    r = check(Bin(Op_rol, Ref(n), Int(1)));
    EXPECT_TRUE(Has(r, "integer | ") && Has(r, "(E624)")) << r;
}

TEST_F(Typecheck, LiteralsAndConcatenation) {
    Vsymbol* type = nullptr;
    // The constrained type has a made-up name, so the returned text is ignored and the type itself
    // is examined through the last argument.
    check(Text("\"1010\""), -1, bit_vector, &type);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->base_type(), bit_vector);
    EXPECT_EQ(Array_length(type), 4);
    int left = 0, right = 0;
    type->range(left, right, 1);
    // A string literal counts from 1 to its length, even though bit_vector's own index starts at
    // 0: "1010" gives 1 to 4.
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 4);
    // An expected type that is no array gives no hint about the elements, so the literal falls
    // back to string.
    check(Text("\"1010\""), -1, integer, &type);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->base_type(), string);
    EXPECT_EQ(Array_length(type), 4);
    // 'a' is a literal of character but not of bit, so the expected element type decides that this
    // is an error.
    std::string r = check(Text("\"10a0\""), -1, bit_vector);
    EXPECT_TRUE(Has(r, "(E603) The character 'a' is no literal of the string's element type.")) << r;
    EXPECT_EQ(check(Int(5)), "integer");
    EXPECT_EQ(check(Text("16#FF#"), -1, bit_vector), "integer");  // an abstract literal kept as text
    EXPECT_EQ(check(Chr('a')), "character");

    Variable_symbol* x = object("x", vec(0, 3));
    Variable_symbol* z = object("z", vec(4, 7));
    Variable_symbol* d = object("d", vec(3, 0));
    Variable_symbol* b = object("b", bit);
    // The direction comes from an array operand. Ascending results count up from 0, as 4 and 4
    // elements give 0 to 7; descending ones count down to 0, as 4 and 4 give 7 downto 0. A single
    // element adds one: a bit before 3 downto 0 gives 4 downto 0. Two single elements have no
    // direction to take over and give 0 to 1.
    struct Case {
        Expr_node* e;
        int left, right;
    } cases[] = {{Bin(Op_concat, Ref(x), Ref(z)), 0, 7},
                 {Bin(Op_concat, Ref(d), Ref(d)), 7, 0},
                 {Bin(Op_concat, Ref(x), Ref(b)), 0, 4},
                 {Bin(Op_concat, Ref(b), Ref(d)), 4, 0},
                 {Bin(Op_concat, Ref(b), Ref(b)), 0, 1}};
    for (Case& c : cases) {
        // The text for failure messages has to be taken now, because check() releases the
        // expression.
        std::string text = Vhdl(c.e);
        r = check(c.e, -1, nullptr, &type);
        ASSERT_TRUE(type) << text << ": " << r;
        EXPECT_EQ(type->base_type(), bit_vector) << text;
        // Both bounds are set to a value no case expects, so a range() call that stores nothing
        // cannot pass with the bounds of the case before.
        left = right = -1;
        type->range(left, right, 1);
        EXPECT_EQ(left, c.left) << text;
        EXPECT_EQ(right, c.right) << text;
    }
}

TEST_F(Typecheck, ElementsRangesAndCalls) {
    Variable_symbol* n = object("n", integer);
    std::string r;
    // An integer element in a bit vector.
    Aggregate_expr* g = Agg(Chr('0'), Ref(n));
    // A wrong element is reported, yet the answer stays 1: the message is the only sign of the
    // mismatch.
    r = Messages_of([&] { EXPECT_EQ(g->is_compatible(&t, bit_vector), 1); });
    EXPECT_TRUE(Has(r, "(E619) An element of type 'integer' does not fit the element type 'bit'.")) << r;
    g->release();
    // A range bound that does not fit.
    Range_type* range = new Range_type(Int(0), Direction_to, Chr('a'), integer);
    t.add_symbol(range, 1);
    r = check(new Range_expr(range, nullptr), 0, integer);
    EXPECT_TRUE(Has(r, "null | ") && Has(r, "(E617)")) << r;
    // A call that stands for a predefined operator.
    Vsymbol* no_op = t.add_symbol(New_symbol("no_op", Kind_attribute, integer), 1);
    Vsymbol* f = t.add_symbol(New_symbol("\"and\"", Kind_function, integer), 1);
    Variable_symbol* b = object("b", bit);
    // op says which operator the call stands for, but it counts only when the function also
    // carries the "no_op" attribute. Without it the declared return type, integer, is the answer;
    // with it the operands are checked like '1' AND b and give bit.
    Function_call* call = Call(f, Ref(b), Chr('1'));
    call->op = Op_and;
    // A clone is checked first because check() releases its argument, and because a type stored by
    // this check must not answer the second one.
    EXPECT_EQ(check(call->clone()), "integer");  // no "no_op": the return type
    f->set_attribute(no_op, Int(1), 0);
    EXPECT_EQ(check(call), "bit");
    // Element and index types.
    Variable_symbol* x = object("x", vec(0, 3));
    // Indexing gives the element type of the array, not a subtype of one element.
    EXPECT_EQ(check(new Array_elem_expr(Ref(x), Int(1))), "bit");
}

}  // namespace
