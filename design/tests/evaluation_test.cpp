// Evaluation: folding of literals, names and operations, the literal parser,
// the bit-string formatter, substitution, symbol maps and static
// expressions; and ghdl computing what our folding computed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "design/evaluation.h"
#include "design/symbol_map.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/report.h"

namespace {

// The error and warning counters are globals that folding raises, so each test of this fixture
// starts from zero and leaves zero behind. That lets a test state exact totals, such as the four
// errors DivisionByZeroKeepsTheExpression expects.
struct Evaluation : testing::Test {
    Design_world w;
    void SetUp() override {
        Error_count = 0;
        Warning_count = 0;
    }
    void TearDown() override {
        Error_count = 0;
        Warning_count = 0;
    }
};

// The evaluated expression printed as VHDL, with the messages it gave; the
// expression is released.
std::string Fold(Expr_node* e, int mode = 0, std::string* messages = nullptr) {
    // Fold uses up the caller's reference to e. A caller that needs the expression afterwards must
    // acquire it first or print it beforehand, as the division and handler tests do.
    std::string text;
    std::string out = Messages_of([&] {
        Expr_node* r = e->evaluate(nullptr, mode);
        text = r ? Vhdl(r) : "null";
        // Evaluation may hand back the same node, and then the release of e below is the only one
        // due; releasing both would drop a reference too many. The text is taken first because r
        // may be gone afterwards.
        if (r && r != e) r->release();
    });
    e->release();
    if (messages) *messages = out;
    return text;
}

TEST_F(Evaluation, IntegerFoldingTable) {
    // Overflow keeps the low 32 bits and reports E400. 46341 * -46341 is -2147488281, and adding
    // 4294967296 gives 2147479015; 3 ** 21 is 10460353203, which less twice 4294967296 leaves
    // 1870418611. -65536 * 32768 is exactly -2147483648, so it fits and gives no message.
    struct Case {
        // MOD takes the sign of its right operand and REM that of its left, so -7 with 2 gives 1
        // and -1. The logical operators work on all 32 bits: 12 nand 10 is the complement of 8,
        // which is -9.
        int op, p, q;
        const char* result;
        const char* message;  // the code the case reports, or ""
    } cases[] = {
        {Op_mod, -7, 2, "1", ""},
        {Op_rem, -7, 2, "-1", ""},
        {Op_mod, 7, -2, "-1", ""},
        {Op_rem, 7, -2, "1", ""},
        {Op_mod, -7, -2, "-1", ""},
        {Op_divide, -7, 2, "-3", ""},
        {Op_divide, INT32_MIN, -1, "-2147483648", "(E400) -2147483648 / -1 overflows"},  // wraps, never traps
        {Op_mod, INT32_MIN, -1, "0", ""},
        {Op_rem, INT32_MIN, -1, "0", ""},
        {Op_plus, INT32_MAX, 1, "-2147483648", "(E400) 2147483647 + 1 overflows"},
        {Op_plus, INT32_MIN, -1, "2147483647", "(E400)"},
        {Op_plus, INT32_MAX, 0, "2147483647", ""},
        {Op_minus, INT32_MIN, 1, "2147483647", "(E400)"},
        {Op_minus, -1, INT32_MAX, "-2147483648", ""},
        {Op_multiply, 1073741824, 4, "0", "(E400)"},
        {Op_multiply, -65536, 32768, "-2147483648", ""},
        {Op_multiply, 46341, -46341, "2147479015", "(E400)"},
        {Op_multiply, 65536, 65536, "0", "(E400)"},
        {Op_minus, 3, 5, "-2", ""},
        {Op_power, 2, 31, "-2147483648", "(E400) 2 ** 31 overflows"},
        {Op_power, 2, 32, "0", "(E400)"},
        {Op_power, 3, 21, "1870418611", "(E400)"},  // wraps to a positive value
        {Op_power, -3, 21, "-1870418611", "(E400)"},
        {Op_power, -1, 2000000000, "1", ""},
        {Op_power, 0, 40, "0", ""},
        {Op_power, 2, 30, "1073741824", ""},
        {Op_power, 3, 0, "1", ""},
        {Op_power, 2, -1, "1", "(E98)"},
        {Op_power, -2, 31, "-2147483648", ""},  // a negative base: no E400
        {Op_and, 12, 10, "8", ""},
        {Op_or, 12, 10, "14", ""},
        {Op_xor, 12, 10, "6", ""},
        {Op_nand, 12, 10, "-9", ""},
        {Op_xnor, 12, 10, "-7", ""},
        {Op_less, 3, 4, "'1'", ""},
        {Op_greater_equal, 3, 4, "'0'", ""},
    };
    for (const Case& c : cases) {
        std::string messages;
        EXPECT_EQ(Fold(Bin(c.op, Int(c.p), Int(c.q)), 0, &messages), c.result) << c.p << " " << c.op << " " << c.q;
        Error_count = 0;  // each case on its own, far from the error limit
        if (*c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        else
            EXPECT_EQ(messages, "") << c.p << " " << c.op << " " << c.q;
    }
    // Negating the most negative value overflows; negating the most
    // positive one does not.
    struct Unary_case {
        int op, v;
        const char* message;
    } unary[] = {{Op_minus, INT32_MIN, "(E400) -(-2147483648) overflows"},
                 {Op_abs, INT32_MIN, "(E400) abs (-2147483648) overflows"},
                 {Op_minus, INT32_MAX, ""},
                 {Op_abs, -INT32_MAX, ""}};
    for (const Unary_case& c : unary) {
        std::string messages;
        Fold(Un(c.op, Int(c.v)), 0, &messages);
        Error_count = 0;
        if (*c.message)
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        else
            EXPECT_EQ(messages, "") << c.op << " " << c.v;
    }
    // Squaring gives what repeated multiplication modulo 2^32 gives.
    for (int base : {3, -5, 7, 1 << 16, -1})
        for (int e = 0; e < 70; ++e) {
            // Unsigned arithmetic wraps by definition, where overflowing int would be undefined.
            // Base 65536 reaches 0 at exponent 2, since 2 ** 32 has no low bits left, and -5
            // becomes 4294967291, whose products agree with the signed ones modulo 2 ** 32.
            uint32_t expected = 1;
            for (int i = 0; i < e; ++i) expected *= static_cast<uint32_t>(base);
            EXPECT_EQ(Int_power(base, e), static_cast<int>(expected)) << base << " ** " << e;
        }
    EXPECT_EQ(Int_power(7, -3), 1);
    Int_power(3, 2000000000);  // 31 squarings, not two billion steps
}

TEST_F(Evaluation, DivisionByZeroKeepsTheExpression) {
    for (int op : {Op_divide, Op_mod, Op_rem}) {
        std::string messages;
        Expr_node* e = Bin(op, Int(7), Int(0));
        // Fold releases one reference and the comparison still prints e, so a second one keeps the
        // node alive until the release at the end of the loop body.
        e->acquire();
        EXPECT_EQ(Fold(e, 0, &messages), Vhdl(e));
        EXPECT_NE(messages.find("(E87)"), std::string::npos);
        e->release();
    }
    // Inside a larger expression the unfolded part stays in place.
    EXPECT_EQ(Fold(Bin(Op_plus, Int(1), Bin(Op_divide, Int(7), Bin(Op_minus, Int(2), Int(2))))), "(1 + (7 / 0))");
    // Fold does not reset the count, so the loop's three errors and the nested division's one add
    // up. There 2 - 2 folds to 0 first, which makes the division one by zero.
    EXPECT_EQ(Error_count, 4);
}

TEST_F(Evaluation, UnaryAndBitFolding) {
    EXPECT_EQ(Fold(Un(Op_minus, Int(5))), "-5");
    EXPECT_EQ(Fold(Un(Op_abs, Int(-5))), "5");
    EXPECT_EQ(Fold(Un(Op_not, Chr('1'))), "'0'");
    EXPECT_EQ(Fold(Un(Op_not, Un(Op_not, Ref(w.a)))), "a");
    EXPECT_EQ(Fold(Bin(Op_nand, Chr('1'), Chr('1'))), "'0'");
    EXPECT_EQ(Fold(Bin(Op_nor, Chr('0'), Chr('0'))), "'1'");
    EXPECT_EQ(Fold(Bin(Op_xnor, Chr('1'), Chr('0'))), "'0'");
    // One static bit decides or passes the other operand through.
    EXPECT_EQ(Fold(Bin(Op_and, Chr('0'), Ref(w.a))), "'0'");
    EXPECT_EQ(Fold(Bin(Op_or, Chr('1'), Ref(w.a))), "'1'");
    EXPECT_EQ(Fold(Bin(Op_and, Ref(w.a), Chr('0'))), "'0'");
    EXPECT_EQ(Fold(Bin(Op_and, Ref(w.a), Chr('1'))), "a");
    EXPECT_EQ(Fold(Bin(Op_xor, Ref(w.a), Chr('1'))), "NOT(a)");
    EXPECT_EQ(Fold(Bin(Op_xor, Ref(w.a), Chr('0'))), "a");
    // Comparing a bit with '1' gives the bit itself and with '0' its inversion, so here a boolean
    // result is represented by a bit expression.
    EXPECT_EQ(Fold(Bin(Op_equal, Ref(w.a), Chr('1'))), "a");
    EXPECT_EQ(Fold(Bin(Op_equal, Ref(w.a), Chr('0'))), "NOT(a)");
    EXPECT_EQ(Fold(Bin(Op_or, Ref(w.a), Ref(w.b))), "(a OR b)");
    EXPECT_EQ(Error_count, 0);
}

TEST_F(Evaluation, LiteralParser) {
    struct Case {
        const char* text;
        // The value counts only where ok is 1. 2#1010_1010# is 128 + 32 + 8 + 2 = 170 with the
        // underscore skipped, and 4294967297 is 2 ** 32 + 1, of which only the low 32 bits remain,
        // 1. 'A' gives its character code, whereas '7' gives the digit's own value.
        int ok, value;
    } cases[] = {
        {"16#FF#", 1, 255}, {"2#1010_1010#", 1, 170}, {"1_000", 1, 1000}, {"2E3", 1, 2000}, {"2e3", 1, 2000},
        {"1E+2", 1, 100},   {"1E-3", 1, 1},           {"'A'", 1, 65},     {"'7'", 1, 7},    {"42", 1, 42},
        {"8#17#E1", 1, 15}, {"4294967297", 1, 1},     {"abc", 0, 0},      {"\"01\"", 0, 0},
    };
    for (const Case& c : cases) {
        int v = -99;
        EXPECT_EQ(Parse_abstract_literal(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Longer than any work buffer: still read whole.
    std::string long_text = "1" + std::string(400, '_') + "2";
    int v = 0;
    EXPECT_EQ(Parse_abstract_literal(long_text.c_str(), &v), 1);
    EXPECT_EQ(v, 12);
}

TEST_F(Evaluation, LiteralsEvaluate) {
    // An abstract literal stays itself (its value is read where needed).
    EXPECT_EQ(Fold(Bin(Op_plus, Text("16#FF#"), Int(1))), "256");
    // Strings become aggregates of characters, which print as strings; a
    // bit string's digits stand for their bits in its base.
    struct Case {
        const char* text;
        // Each digit yields as many elements as its base has bits: X"0F" gives 2 * 4 = 8, and O"5"
        // gives 3, printed as 101. The underscore in B"1_0" yields none.
        int count;
        const char* printed;
    } cases[] = {{"\"01Z1\"", 4, "\"01Z1\""},
                 {"X\"0F\"", 8, "\"00001111\""},
                 {"B\"1_0\"", 2, "\"10\""},
                 {"O\"5\"", 3, "\"101\""},
                 {"B\"1Z\"", 2, "\"1Z\""}};  // no digit of the base: the character
    for (const Case& c : cases) {
        Expr_node* e = Text(c.text);
        Expr_node* r = e->evaluate(nullptr, 0);
        Aggregate_expr* g = Cast_to<Aggregate_expr>(r);
        ASSERT_NE(g, nullptr) << c.text;
        EXPECT_EQ(g->element_count(), c.count) << c.text;
        EXPECT_EQ(Vhdl(g), c.printed);
        r->release();
        e->release();
    }
    // A physical literal: 5 ns where ns is 1000 (ps).
    Variable_symbol* ns = New_object("ns", Kind_constant, nullptr, Int(1000));
    EXPECT_EQ(Fold(new Literal_expr(5, ns)), "5000");
    delete ns;
    std::string messages;
    EXPECT_EQ(Fold(Text("foo"), 1, &messages), "foo");
    EXPECT_NE(messages.find("(E94) 'foo'"), std::string::npos);
}

TEST_F(Evaluation, BitStrings) {
    struct Case {
        // The width wanted is digits, and 0 asks for as many as the value needs, at least one. At
        // most 16 digits come out: 0x1FFFF has 17 bits and prints 16 ones, and a width of 20 is
        // cut to 16.
        int value, digits;
        const char* text;
    } cases[] = {
        {5, 8, "b\"00000101\""},          {0, 0, "b\"0\""}, {5, 0, "b\"101\""}, {0x1FFFF, 0, "b\"1111111111111111\""},
        {1, 20, "b\"0000000000000001\""},
    };
    for (const Case& c : cases) {
        char buffer[32];
        Format_bit_string(c.value, buffer, c.digits);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST_F(Evaluation, NamesGiveTheirValues) {
    Variable_symbol* k = New_object("k", Kind_constant, w.integer, Int(6));
    Variable_symbol* one = New_object("one", Kind_constant, w.bit, Chr('1'));
    one->initialize(nullptr);  // a constant's value comes from its initial value
    EXPECT_EQ(Fold(Bin(Op_multiply, Ref(k), Int(7))), "42");
    EXPECT_EQ(Fold(Bin(Op_and, Ref(w.a), Ref(one))), "a");
    // A signal holding a value gives it in full evaluation only.
    w.a->set_value(Ref(w.b), nullptr, 0);
    EXPECT_EQ(Fold(Ref(w.a), 0), "a");
    EXPECT_EQ(Fold(Ref(w.a), 1), "b");
    // The last check below needs a without a value, so both the value and the mapping are taken
    // off again before it.
    w.a->set_value(nullptr, nullptr, 0);
    // A mapped object stands for the end of its chain.
    w.a->set_mapped_to(w.b, 0);
    EXPECT_EQ(Fold(Ref(w.a)), "b");
    w.a->set_mapped_to(nullptr, 0);
    std::string messages;
    Fold(Ref(w.a), 1, &messages);
    EXPECT_NE(messages.find("(E89) 'a'"), std::string::npos);
    delete k;
    delete one;
}

// Two static values compared fold to the boolean: integer literals as
// written (with their text), and an enumeration constant, which reads as
// its literal, not as an object of its own; a signal stays a signal.
struct Static_comparisons : Table_fixture {};

TEST_F(Static_comparisons, FoldToTheBoolean) {
    EXPECT_EQ(Fold(Bin(Op_equal, Text("5"), Text("5"))), "'1'");
    // One side is text and the other a number, a pair that compare_static leaves undecided with
    // -1; evaluation still folds it by value.
    EXPECT_EQ(Fold(Bin(Op_not_equal, Text("5"), Int(5))), "'0'");
    EXPECT_EQ(Fold(Bin(Op_less, Int(6), Text("5"))), "'0'");
    EXPECT_EQ(Fold(Bin(Op_greater_equal, Text("16#10#"), Text("15"))), "'1'");
    Enumeration_type* col = Declare_enumeration(t, "col", {"red", "green", "blue"});
    // Positions count from 0 in the order declared: red 0, green 1, blue 2. So kc < green below
    // compares 2 with 1 and folds to '0'.
    Variable_symbol* blue = col->member(2);
    Variable_symbol* kc = t.declare_variable(Safe_strdup("kc"), Kind_constant, col, Ref(blue), 0, 1, 0);
    Variable_symbol* s = t.declare_variable(Safe_strdup("s"), Kind_signal, col, nullptr, 0, 1, 0);
    kc->initialize(nullptr);
    EXPECT_EQ(Fold(Ref(kc)), "blue");
    EXPECT_EQ(Fold(Bin(Op_equal, Ref(kc), Ref(blue))), "'1'");
    EXPECT_EQ(Fold(Bin(Op_not_equal, Ref(col->member(0)), Ref(kc))), "'1'");
    EXPECT_EQ(Fold(Bin(Op_less, Ref(kc), Ref(col->member(1)))), "'0'");
    // The signal s has no static value, so the comparison stays, but its other operand is still
    // folded from kc to blue.
    EXPECT_EQ(Fold(Bin(Op_equal, Ref(s), Ref(kc))), "(s = blue)");
    EXPECT_EQ(Error_count, 0);
}

TEST_F(Evaluation, CallsGoThroughTheHandler) {
    struct Handler : Handle_function {
        // The sum is returned unfolded. Since the test expects 4, the call has to evaluate what
        // the handler gives it.
        Expr_node* call(Function_call*, int, int) override { return Bin(Op_plus, Int(2), Int(2)); }
        Expr_node* component(Component_subst*, int, int) override { return Chr('1'); }
    } handler;
    Function_call* f = Call(w.f, Int(1));
    Expr_node* r = f->evaluate(&handler, 0);
    EXPECT_EQ(Vhdl(r), "4");
    r->release();
    Component_subst* c = new Component_subst(w.f, new Tree_node_list, Op_plus);
    r = c->evaluate(&handler, 0);
    EXPECT_EQ(Vhdl(r), "'1'");
    r->release();
    std::string messages, text = Vhdl(c);
    EXPECT_EQ(Fold(c, 0, &messages), text);  // no handler: the call stays
    EXPECT_NE(messages.find("(E101) Function 'f'"), std::string::npos) << messages;
    f->release();
}

TEST_F(Evaluation, Substitution) {
    struct Swap : Var_handler {
        Variable_symbol *from, *to;
        Variable_symbol* map_variable(Variable_symbol* v) override { return v == from ? to : v; }
    } swap;
    swap.from = w.a;
    swap.to = w.c;
    Expr_node* e = Bin(Op_and, Un(Op_not, Ref(w.a)), Agg(Ref(w.b), Assoc(Int(0), Ref(w.a))));
    Expr_node* r = e->substitute(&swap);
    EXPECT_EQ(r, e);
    EXPECT_EQ(Vhdl(e), "(NOT(c) AND  (b, 0 => c) )");
    e->release();
}

// A map whose numbers go into bit sets refuses a number past its last one:
// an error counted and the run's end thrown; the numbers it has stay.
TEST_F(Evaluation, SymbolMapLastNumber) {
    Symbol_map map(nullptr);
    map.last_number = 1;
    EXPECT_EQ(map.get_index(w.a), 0);
    EXPECT_EQ(map.get_index(nullptr), 1);
    int errors = Error_count;
    EXPECT_THROW(map.get_index(w.b), Error_run_end);
    // Null already holds number 1, yet it is refused here: a null asks for a new number instead of
    // finding the old one.
    EXPECT_THROW(map.get_index(nullptr), Error_run_end);
    EXPECT_EQ(Error_count, errors + 2);
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(map.get_index(w.a), 0);
    map.last_number = -1;
    EXPECT_EQ(map.get_index(w.b), 2);
    Error_count = errors;
}

TEST_F(Evaluation, SymbolMapNumbers) {
    Symbol_map first(nullptr), second(nullptr);
    EXPECT_EQ(first.get_index(w.a), 0);
    EXPECT_EQ(first.get_index(w.b), 1);
    EXPECT_EQ(first.get_index(w.a), 0);
    EXPECT_EQ(first.count(), 2u);
    // Numbering b in the second map makes the first lose track of it: asked again, the first
    // appends b as entry 2 beside entry 1. Two maps therefore cannot be filled alternately from
    // the same symbols without duplicates.
    EXPECT_EQ(second.get_index(w.b), 0);
    EXPECT_EQ(first.get_index(w.b), 2);  // renumbered by the second map
    EXPECT_EQ(first.get_index(nullptr), 3);
    EXPECT_EQ(first.find_by_name("b"), w.b);
    EXPECT_EQ(first.find_by_name("B"), nullptr);
    // Persistence: the variables come back, the table does not.
    Variable_symbol x(Safe_strdup("x"), Kind_signal, nullptr, nullptr, 0, 0);
    Variable_symbol y(Safe_strdup("y"), Kind_signal, nullptr, nullptr, 0, 0);
    // Here first only serves as an address: kept needs a table pointer that is not null, so that
    // the null after reading shows that the table does not come back. It must not be used as a
    // symbol table.
    Symbol_map kept(reinterpret_cast<Symbol_table*>(&first));
    kept.get_index(&x);
    kept.get_index(&y);
    kept.get_index(nullptr);
    std::string path = Temp_name("map.vif");
    Write_root(&kept, path);
    Symbol_map* read = Cast_to<Symbol_map>(Read_root(path));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->count(), 3u);
    EXPECT_EQ(read->table, nullptr);
    EXPECT_STREQ(read->variable_at(1)->name(), "y");
    EXPECT_EQ(read->variable_at(2), nullptr);
    delete read->variable_at(0);
    delete read->variable_at(1);
    delete read;
}

Expr_node* Operator_call(Vsymbol* f, Expr_node* a, Expr_node* b) {
    Tree_node_list* args = new Tree_node_list;
    args->append(a);
    args->append(b);
    return new Function_call(f, args, Op_plus);
}

TEST_F(Evaluation, StaticExpressions) {
    Variable_symbol* four = New_object("four", Kind_constant, w.integer, Int(4));
    // A constant is only as static as its initial value: this one starts from the signal a and is
    // expected not to be static, while four is.
    Variable_symbol* copy = New_object("copy", Kind_constant, w.bit, Ref(w.a));
    Variable_symbol* g = New_object("g", Kind_generic, w.integer);
    // The name includes the quotes, as VHDL writes an operator symbol. A call of it is static when
    // its arguments are, while the call of w.f with the static argument 1 is not.
    Vsymbol* plus = New_symbol("\"+\"", Kind_function);
    struct Case {
        Expr_node* e;
        int is_static;
    } cases[] = {
        {Ref(four), 1},
        {Ref(copy), 0},
        {Ref(g), 1},
        {Ref(w.a), 0},
        {Int(3), 1},
        {Bin(Op_plus, Ref(g), Int(1)), 1},
        {Bin(Op_plus, Ref(w.n), Int(1)), 0},
        {Agg(Int(1), Assoc(Int(2), Ref(four))), 1},
        {Agg(Int(1), Ref(w.a)), 0},
        {Call(w.f, Int(1)), 0},
        {Operator_call(plus, Int(1), Int(2)), 1},
        {Operator_call(plus, Int(1), Ref(w.a)), 0},
        {new Sym_expr(w.integer, nullptr), 1},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.e->is_static(), c.is_static) << Vhdl(c.e);
        c.e->release();
    }
    for (Vsymbol* s : {static_cast<Vsymbol*>(four), static_cast<Vsymbol*>(copy), static_cast<Vsymbol*>(g), plus})
        delete s;
}

// ---- ghdl computes what the folding computed ----

struct Generator {
    // A fixed seed draws the same expressions on each run of one build. C++ leaves the evaluation
    // order of call arguments open, so another compiler may build different trees.
    std::mt19937 rng{20261214};
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Small operands keep every intermediate value inside VHDL's integer
    // range, where ghdl checks overflow.
    Expr_node* leaf() { return pick(4) ? Int(pick(41) - 20) : Text(pick(2) ? "1_2" : "16#1F#"); }
    Expr_node* make(int depth) {
        if (depth == 0) return leaf();
        switch (pick(9)) {
            case 0:
                return Un(Op_minus, make(depth - 1));
            case 1:
                return Un(Op_abs, make(depth - 1));
            case 2:
                // Base -5 to 5 and exponent 0 to 3 keep the power between -125 and 125 and avoid a
                // negative exponent, which folding reports with E98.
                return Bin(Op_power, Int(pick(11) - 5), Int(pick(4)));
            default: {
                static const int ops[] = {Op_plus, Op_minus, Op_multiply, Op_divide, Op_mod, Op_rem};
                return Bin(ops[pick(6)], make(depth - 1), make(depth - 1));
            }
        }
    }
};

TEST_F(Evaluation, GhdlComputesWhatWeFolded) {
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    Generator g;
    std::ostringstream checks;
    int count = 0;
    while (count < 300) {
        Expr_node* e = g.make(1 + g.pick(3));
        std::string text = Vhdl(e);
        int value = 0;
        bool folded = false;
        Messages_of([&] {
            Expr_node* r = e->evaluate(nullptr, 0);
            // The root is an operator, since the depth is at least 1, so a fully folded expression
            // comes back as another node. Any counted error, overflow included, also drops the
            // expression and keeps it out of the ghdl run.
            folded = r != e && Error_count == 0 && r->static_int(&value);
            if (r != e) r->release();
        });
        e->release();
        Error_count = 0;
        if (!folded) continue;  // division by zero somewhere
        // One check reads like: assert (3 + 4) = 7 report "case 0: (3 + 4)" severity failure. The
        // generated texts contain no quotes, so they can stand inside the report string.
        checks << "    assert " << text << " = " << value << " report \"case " << count << ": " << text
               << "\" severity failure;\n";
        ++count;
    }
    Temp_dir dir("ghdl_fold");
    Write_file(dir.file("fold.vhd"),
               "entity fold_tb is end fold_tb;\narchitecture check of fold_tb is\nbegin\n"
               "  process begin\n" +
                   checks.str() + "    wait;\n  end process;\nend check;\n");
    // The steps analyse, elaborate and run the design, and && stops at the first that fails. A
    // failed assertion of severity failure ends the simulation with a nonzero status, and the log
    // then says which case it was.
    int status =
        std::system(("cd " + dir.path() +
                     " && ghdl -a --std=93c fold.vhd >ghdl.log 2>&1 && ghdl -e --std=93c fold_tb >>ghdl.log 2>&1"
                     " && ghdl -r --std=93c fold_tb >>ghdl.log 2>&1")
                        .c_str());
    EXPECT_EQ(status, 0) << Read_file(dir.file("ghdl.log"));
}

}  // namespace
