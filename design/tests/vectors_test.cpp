// Vector forms of evaluation: comparisons of bit vectors checked against
// integer comparison over every pair of values, shifts and rotates against
// ghdl's own operators, element-wise operations, concatenation, and element selection by an
// index that is not static.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "design/composite_variables.h"
#include "design/evaluation.h"
#include "design/tests/design_test_util.h"
#include "design/vector_forms.h"

namespace {

// Builds expression trees over the fixture's symbols, evaluates them, and checks the result as
// printed text, as bit values or as formula shape. Most tests go through Evaluated, which uses up
// the tree it is given; others call Vector_binary, Concatenation or Positional_form directly, so
// that the returned object can be examined before it is released. Expression nodes are reference
// counted: a test gives up each share it holds exactly once, and a result may be the very node
// that was evaluated. Symbols made by New_object and not handed to a table are deleted by hand,
// after the expressions that refer to them.
struct Vectors : Table_fixture {
    Design_world w;
};

// Evaluates, prints and releases.
std::string Evaluated(Expr_node* e, std::string* messages = nullptr) {
    std::string text;
    std::string out = Messages_of([&] {
        // evaluate may return the node itself, another node or null. The text is taken while the
        // result is still alive, and only a result that differs from e is released here, since e's
        // own share is given up after the capture. The caller must not touch e again.
        Expr_node* r = e->evaluate(nullptr, 0);
        text = r ? Trimmed(Vhdl(r)) : "null";
        if (r && r != e) r->release();
    });
    e->release();
    // The captured messages replace what the string held, so a test may use one string for several
    // calls and see just those of the last one.
    if (messages) *messages = out;
    return text;
}

// A node built around an expression gives up that share when it is released. The extra share taken
// here lets the same aggregate go into several nodes in turn while the caller keeps its own.
Expr_node* Shared_ref(Expr_node* e) {
    e->acquire();
    return e;
}

// Walks down the operand of each node and, for binary nodes, the right side too; the cast to
// Unary_expr therefore has to succeed for binary nodes as well, whose left side is operand. A node
// of another class counts 0 and is not entered. For ((x OR y) OR z), counting Op_or gives 1 + 1 =
// 2.
int Count_ops(const Expr_node* e, int op) {
    const Unary_expr* u = Cast_to<Unary_expr>(e);
    if (!u) return 0;
    int n = u->op == op ? 1 : 0;
    n += Count_ops(u->operand, op);
    if (const Binary_expr* b = Cast_to<Binary_expr>(e)) n += Count_ops(b->right, op);
    return n;
}

// Vectors of n and m bits compared on every pair of values as VHDL compares
// arrays: element by element from the left, a vector that begins a longer
// one less, and vectors of different lengths never equal (for equal lengths
// the order of the values as numbers).  Equal lengths up to six bits,
// different ones up to four.
TEST_F(Vectors, ComparisonsAgreeWithVhdlsOrder) {
    const int ops[] = {Op_less, Op_greater, Op_less_equal, Op_greater_equal, Op_equal, Op_not_equal};
    for (int n = 1; n <= 6; ++n)
        for (int m = 1; m <= 6; ++m) {
            // Six bits against six already take 64 x 64 = 4096 pairs for each operator; with the
            // cap, different lengths need at most 8 x 16 = 128.
            if (n != m && (n > 4 || m > 4)) continue;
            std::vector<Variable_symbol*> ps, qs;
            Aggregate_expr* p = Agg();
            Aggregate_expr* q = Agg();
            for (int i = 0; i < n; ++i) {
                ps.push_back(New_object(("p" + std::to_string(i)).c_str(), Kind_signal, w.bit));
                p->add_element(Ref(ps.back()), nullptr);
            }
            for (int i = 0; i < m; ++i) {
                qs.push_back(New_object(("q" + std::to_string(i)).c_str(), Kind_signal, w.bit));
                q->add_element(Ref(qs.back()), nullptr);
            }
            for (int op : ops) {
                // The formula is built over unknown bits.
                for (Variable_symbol* v : ps) v->set_value(nullptr, nullptr, 0);
                for (Variable_symbol* v : qs) v->set_value(nullptr, nullptr, 0);
                // p and q serve all six operators, so each node gets shares of its own and its
                // release leaves the aggregates alive.
                Binary_expr* node = new Binary_expr(op, Shared_ref(p), Shared_ref(q), w.boolean);
                Expr_node* formula = nullptr;
                Messages_of([&] { formula = Vector_binary(node, nullptr, 0); });
                // The result has to be a formula of its own: formula and node are both released at
                // the end of the round, which would release one share twice if they were the same.
                ASSERT_NE(formula, node);
                for (int x = 0; x < (1 << n); ++x)
                    for (int y = 0; y < (1 << m); ++y) {
                        // Leftmost element first; strings of '0' and '1'
                        // order as VHDL orders arrays.
                        std::string px, qy;
                        // Bit n - 1 - i of x becomes element i, so the highest bit is the leftmost
                        // element: n = 3 and x = 6 give "110".
                        for (int i = 0; i < n; ++i) px += (x >> (n - 1 - i)) & 1 ? '1' : '0';
                        for (int i = 0; i < m; ++i) qy += (y >> (m - 1 - i)) & 1 ? '1' : '0';
                        for (int i = 0; i < n; ++i) ps[i]->set_value(Chr(px[i]), nullptr, 0);
                        for (int i = 0; i < m; ++i) qs[i]->set_value(Chr(qy[i]), nullptr, 0);
                        // std::string puts a prefix before the longer string and calls strings of
                        // different lengths unequal: "01" < "010" is true, "01" == "010" is false.
                        // That makes it a model of the array order that does not depend on the
                        // code under test.
                        bool expected = op == Op_less            ? px < qy
                                        : op == Op_greater       ? px > qy
                                        : op == Op_less_equal    ? px <= qy
                                        : op == Op_greater_equal ? px >= qy
                                        : op == Op_equal         ? px == qy
                                                                 : px != qy;
                        // A clone is evaluated because the formula is needed again for the next
                        // pair of values, with the signals set anew.
                        Expr_node* copy = formula->clone();
                        Expr_node* value = copy->evaluate(nullptr, 1);
                        ASSERT_EQ(value->bit_value(), expected ? 1 : 0)
                            << px << " " << Operator_text(op) << " " << qy << ": " << Vhdl(formula);
                        if (value != copy) value->release();
                        copy->release();
                    }
                formula->release();
                node->release();
            }
            // The aggregates refer to the signals, so the last shares go before the symbols are
            // deleted.
            p->release();
            q->release();
            for (Variable_symbol* v : ps) delete v;
            for (Variable_symbol* v : qs) delete v;
        }
}

// Pins down the formula for a two-element '<'. The first elements decide when they differ; the
// second ones count only where the first are equal.
TEST_F(Vectors, OrderingFormulaShape) {
    // P = ('1', a), Q = ('0', b): the first term is '0', its equality is
    // built unfolded, and both running formulas are marked at the second.
    Binary_expr* node = new Binary_expr(Op_less, Agg(Chr('1'), Ref(w.a)), Agg(Chr('0'), Ref(w.b)), w.boolean);
    Expr_node* f = Vector_binary(node, nullptr, 0);
    Unary_expr* marker = Cast_to<Unary_expr>(f);
    // The cast accepts binary nodes too, so is_binary must be false before operand can be read as
    // the whole marked formula.
    ASSERT_TRUE(marker && !marker->is_binary());
    EXPECT_EQ(marker->op, Op_signal_marker);
    // '1' < '0' has been folded to '0', while '1' = '0' stands as built. The second term is a < b
    // guarded by that equality.
    EXPECT_EQ(Vhdl(marker->operand), "('0' OR (('1' = '0') AND (a < b)))");
    f->release();
    node->release();
}

// In the first case each pair of elements is folded but the ANDs between them are not: '1' = '1'
// gives '1', a = '1' gives a, '0' = '0' gives '1', and b = a stays as it is.
TEST_F(Vectors, ElementWiseOperations) {
    std::string messages;
    // Equality of two 4-bit aggregates: the AND of the element comparisons,
    // folded where possible.
    EXPECT_EQ(Evaluated(Bin(Op_equal, Agg(Chr('1'), Ref(w.a), Chr('0'), Ref(w.b)),
                            Agg(Chr('1'), Chr('1'), Chr('0'), Ref(w.a)))),
              "((('1' AND a) AND '1') AND (b = a))");
    EXPECT_EQ(Evaluated(Bin(Op_not_equal, Agg(Ref(w.a), Ref(w.b)), Agg(Ref(w.b), Ref(w.a)))), "((a /= b) OR (b /= a))");
    // Different lengths make equality a constant '0' whatever the elements hold, and the warning
    // names both lengths.
    EXPECT_EQ(Evaluated(Bin(Op_equal, Agg(Chr('1'), Chr('0'), Chr('1'), Chr('1')), Agg(Chr('1'), Chr('0'), Chr('0'))),
                        &messages),
              "'0'");
    EXPECT_NE(messages.find("(W163) Vectors of 4 and 3 elements are compared with '='"), std::string::npos) << messages;
    // The result has the shorter length. a AND '1' folds to a, b AND a stays, '1' AND b folds to
    // b, and the fourth element on the left has no partner and drops out.
    EXPECT_EQ(Evaluated(Bin(Op_and, Agg(Ref(w.a), Ref(w.b), Chr('1'), Ref(w.a)), Agg(Chr('1'), Ref(w.a), Ref(w.b))),
                        &messages),
              "(a, (b AND a), b)");
    EXPECT_NE(messages.find("(E110) The operands have 4 and 3 elements."), std::string::npos) << messages;
    EXPECT_EQ(Evaluated(Un(Op_not, Agg(Ref(w.a), Ref(w.b)))), "(NOT(a), NOT(b))");
    // A scalar operand is combined with each element and stays on its own side of the operator, as
    // the next case shows with c on the left.
    EXPECT_EQ(Evaluated(Bin(Op_xor, Agg(Ref(w.a), Ref(w.b)), Ref(w.c))), "((a XOR c), (b XOR c))");
    EXPECT_EQ(Evaluated(Bin(Op_or, Ref(w.c), Agg(Ref(w.a), Ref(w.b)))), "((c OR a), (c OR b))");
    Aggregate_expr* g = Agg(Ref(w.a), Ref(w.b), Ref(w.c));
    // reduce chains the elements from the left and returns an expression to be released apart from
    // the aggregate. With no elements there is nothing to chain and it returns null.
    Expr_node* chain = g->reduce(Op_xor);
    EXPECT_EQ(Vhdl(chain), "((a XOR b) XOR c)");
    chain->release();
    g->release();
    Aggregate_expr* empty = Agg();
    EXPECT_EQ(empty->reduce(Op_and), nullptr);
    empty->release();
}

// Every shift and rotate of 0 to 4 elements by -6 to 6, checked element by
// element against ghdl's own operators on every value of the elements, on
// vectors of both directions (the operators count positions from the left
// whatever the direction).
TEST_F(Vectors, ShiftsAndRotatesAgreeWithGhdl) {
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    // Each source gets this four-element type whatever its length; the number of elements comes
    // from those added below.
    Array_type* bits4 = bits(0, 3);
    const char* names[] = {"a", "b", "c", "n"};
    // Must keep step with names: the evaluated elements are printed into the testbench, where ghdl
    // reads them as the process variables of the same name.
    Variable_symbol* elements[] = {w.a, w.b, w.c, w.n};
    std::ostringstream checks;
    // The amounts go beyond the length on both sides, so shifting everything out, rotating by more
    // than a full turn, negative amounts and the empty vector all occur. The operators are stepped
    // through by number from Op_sll to Op_ror, which needs their values to be consecutive.
    for (int n = 0; n <= 4; ++n)
        for (int op = Op_sll; op <= Op_ror; ++op)
            for (int amount = -6; amount <= 6; ++amount) {
                Aggregate_expr* source = Agg();
                source->type = bits4;
                for (int i = 0; i < n; ++i) source->add_element(Ref(elements[i]), nullptr);
                Expr_node* e = Bin(op, source, Int(amount));
                Expr_node* r = nullptr;
                Messages_of([&] { r = e->evaluate(nullptr, 0); });
                Aggregate_expr* got = Cast_to<Aggregate_expr>(r);
                std::string what =
                    std::string(Operator_text(op)) + " " + std::to_string(amount) + " of " + std::to_string(n);
                // A wrong count is recorded without ending the test, and that case adds nothing to
                // the testbench, so the remaining cases are still checked.
                if (!got || got->element_count() != n) {
                    ADD_FAILURE() << what << " gives " << (r ? Vhdl(r) : "null");
                } else {
                    std::string sources[] = {"up" + std::to_string(n), "down" + std::to_string(n)};
                    for (int d = 0; d < 2; ++d) {
                        checks << "      t_" << sources[d] << " := " << sources[d] << " " << Operator_text(op) << " "
                               << amount << ";\n";
                        // Element i counts from the left, which is index i of the "to" vector and
                        // index n - 1 - i of the "downto" one. For n = 4 the first element is
                        // up4(0) and down4(3).
                        for (int i = 0; i < n; ++i)
                            checks << "      assert t_" << sources[d] << "(" << (d ? n - 1 - i : i)
                                   << ") = " << Trimmed(Vhdl(got->element(i))) << " report \"" << what << " ("
                                   << sources[d] << "), element " << i << "\" severity failure;\n";
                    }
                }
                if (r && r != e) r->release();
                e->release();
            }
    std::ostringstream vhdl;
    vhdl << "entity shifts_tb is end shifts_tb;\narchitecture check of shifts_tb is\nbegin\n  process\n"
            "    variable a, b, c, n : bit;\n";
    // For n = 0 the bounds become 0 to -1 and -1 downto 0, which are null ranges in VHDL, so the
    // empty vectors are declared and shifted like the others.
    for (int n = 0; n <= 4; ++n)
        vhdl << "    variable up" << n << ", t_up" << n << " : bit_vector(0 to " << n - 1 << ");\n"
             << "    variable down" << n << ", t_down" << n << " : bit_vector(" << n - 1 << " downto 0);\n";
    vhdl << "  begin\n    for t_u in 0 to 15 loop\n";
    // Bit i of t_u goes to variable i. At t_u = 6, a is '0', b and c are '1' and n is '0'; the 16
    // rounds cover every combination.
    for (int i = 0; i < 4; ++i) vhdl << "      " << names[i] << " := bit'val((t_u / " << (1 << i) << ") mod 2);\n";
    // The sources hold a, b, c, n from the left.
    for (int n = 1; n <= 4; ++n)
        for (int i = 0; i < n; ++i)
            vhdl << "      up" << n << "(" << i << ") := " << names[i] << "; down" << n << "(" << n - 1 - i
                 << ") := " << names[i] << ";\n";
    // The checks stand inside the loop and the report after it. A failed assertion of severity
    // failure stops the simulation, so "all agree" appears only when each round has passed.
    vhdl << checks.str() << "    end loop;\n    report \"all agree\";\n    wait;\n  end process;\nend check;\n";
    Temp_dir dir("ghdl_shifts");
    Write_file(dir.file("shifts.vhd"), vhdl.str());
    // The steps are joined by &&, so the first one that fails gives the status. The first starts
    // the log afresh and the others append to it, which keeps the failing step's output for the
    // message.
    int status =
        std::system(("cd " + dir.path() +
                     " && ghdl -a --std=93c shifts.vhd >ghdl.log 2>&1 && ghdl -e --std=93c shifts_tb >>ghdl.log 2>&1"
                     " && ghdl -r --std=93c shifts_tb >>ghdl.log 2>&1")
                        .c_str());
    std::string log = Read_file(dir.file("ghdl.log"));
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("all agree"), std::string::npos) << log;
}

// The leftmost value of std_ulogic, 'U', has no logic: its shifts fill with
// '0', as its package's do; bit's fills with its own '0'.
TEST_F(Vectors, ShiftsFillWithABit) {
    // 'U' is declared first to be the leftmost value, the one a plain reading of the VHDL shift
    // rule would fill with.
    Enumeration_type* logic = Declare_enumeration(t, "std_ulogic", {"'U'", "'X'", "'0'", "'1'"});
    Array_type* nine = Cast_to<Array_type>(t.intern(new Array_type(nullptr, subtype(0, 1), logic, &t, 0, nullptr)));
    for (Array_type* type : {nine, bits(0, 1)}) {
        Aggregate_expr* source = Agg(Ref(w.a), Ref(w.b));
        source->type = type;
        EXPECT_EQ(Evaluated(Bin(Op_sll, source, Int(1))), "(b, '0')");
        // The source is built again because Evaluated released the first one together with its
        // expression.
        source = Agg(Ref(w.a), Ref(w.b));
        source->type = type;
        EXPECT_EQ(Evaluated(Bin(Op_srl, source, Int(1))), "('0', a)");
    }
}

TEST_F(Vectors, Concatenation) {
    EXPECT_EQ(Evaluated(Bin(Op_concat, Agg(Ref(w.a), Ref(w.b)), Ref(w.c))), "(a, b, c)");
    Variable_symbol* v = New_object("v", Kind_signal, w.bit_vector);
    Aggregate_expr* right = Agg(Ref(w.b), Ref(w.c));
    // Concatenation is called directly here to see which symbol the joined aggregate carries: the
    // left operand has none to give, and the right one's is passed on.
    right->symbol = v;
    Expr_node* node = Bin(Op_concat, Ref(w.a), right);
    Expr_node* r = Concatenation(Cast_to<Binary_expr>(node));
    // The operands are released before the result is read, so the result has to hold its elements
    // by shares of its own.
    node->release();
    Aggregate_expr* joined = Cast_to<Aggregate_expr>(r);
    ASSERT_TRUE(joined);
    EXPECT_EQ(Trimmed(Vhdl(joined)), "(a, b, c)");
    EXPECT_EQ(joined->symbol, v);
    r->release();
    delete v;
    // An "others" element at the end of the right operand stays last in the joined aggregate,
    // after the positional elements.
    EXPECT_EQ(Evaluated(Bin(Op_concat, Agg(Ref(w.a)), Agg(Ref(w.b), Assoc(Text("others"), Chr('0'))))),
              "(a, b, others => '0')");
}

TEST_F(Vectors, NonStaticIndexSelection) {
    // A signal without a value keeps the index from being static, so the selection has to be
    // spelled out as a choice over the whole range.
    Variable_symbol* i = t.declare_variable(Safe_strdup("i"), Kind_signal, subtype(0, 255), nullptr, 0, 1, 0);
    // The distance between the bounds decides: 0 to 200 is 200 apart and unfolds into 201 terms, 0
    // to 201 is 201 apart and is refused. The two cases stand on either side of the limit, and 5
    // to 5 is the smallest range.
    struct Case {
        int left, right;
        int terms;  // -1: E157
    } cases[] = {{0, 7, 8}, {7, 0, 8}, {0, 200, 201}, {0, 201, -1}, {5, 5, 1}};
    for (const Case& c : cases) {
        // The bounds are part of the name because the variables stay in the table for the rest of
        // the test; 0 to 7 and 7 down to 0 become v0_7 and v7_0.
        std::string name = "v" + std::to_string(c.left) + "_" + std::to_string(c.right);
        Variable_symbol* v =
            t.declare_variable(Safe_strdup(name.c_str()), Kind_signal, bits(c.left, c.right), nullptr, 0, 1, 0);
        ASSERT_TRUE(Cast_to<Array_variable>(v));
        Expr_node* node = new Array_elem_expr(Ref(v), Ref(i));
        std::string messages;
        Expr_node* r = nullptr;
        messages = Messages_of([&] { r = node->evaluate(nullptr, 0); });
        // A refused selection comes back as the node itself, so there is no second result to
        // release in this branch.
        if (c.terms < 0) {
            EXPECT_EQ(r, node);
            EXPECT_NE(messages.find("(E157) The index of '" + name + "' is not static and spans a distance of 201"),
                      std::string::npos)
                << messages;
        } else {
            ASSERT_NE(r, node) << messages;
            // Each element gives one AND of an index test and the element, and the terms are
            // joined by one OR fewer: 8 elements need 8 ANDs and 7 ORs, a single one needs no OR.
            EXPECT_EQ(Count_ops(r, Op_or) + 1, c.terms);
            EXPECT_EQ(Count_ops(r, Op_and), c.terms);
            std::string text = Vhdl(r);
            // The leftmost value of the range comes first.
            std::string first =
                "((i = " + std::to_string(c.left) + ") AND " + name + "(" + std::to_string(c.left) + "))";
            EXPECT_NE(text.find(first), std::string::npos) << text.substr(0, 200);
            r->release();
        }
        node->release();
    }
}

// An aggregate written with choices in the positions its type gives them,
// leftmost first: "others", names of either direction, a range, one and
// two levels deep; where the choices do not give each position once, or
// nothing is chosen, the value itself.
TEST_F(Vectors, PositionalForms) {
    Array_type* down = bits(3, 0);
    Array_type* up = bits(0, 3);
    Array_type* rows = Cast_to<Array_type>(t.intern(new Array_type(nullptr, subtype(0, 1), down, &t, 0, nullptr)));
    auto others = [](Expr_node* v) { return Assoc(Text("others"), v); };
    auto span = [&](int l, int r) { return new Range_expr(range(l, r), nullptr); };
    // The direction of the type decides where a choice lands. Index 1 is third from the left in 3
    // downto 0, giving "0010", but second in 0 to 3, giving "0100".
    struct Case {
        const char* what;
        Vsymbol* type;
        Aggregate_expr* value;
        const char* positional;  // null: the value itself
    } cases[] = {
        {"others", down, Agg(others(Chr('1'))), "\"1111\""},
        {"a name, downto", down, Agg(Assoc(Int(1), Chr('1')), others(Chr('0'))), "\"0010\""},
        {"a name, to", up, Agg(Assoc(Int(1), Chr('1')), others(Chr('0'))), "\"0100\""},
        {"by position, then others", down, Agg(Chr('1'), Ref(w.a), others(Chr('0'))), "('1', a, '0', '0')"},
        {"a range", down, Agg(Assoc(span(2, 1), Ref(w.b)), others(Chr('0'))), "('0', b, b, '0')"},
        {"two levels", rows,
         Agg(Assoc(Int(0), Agg(others(Chr('1')))), others(Agg(Assoc(Int(3), Chr('1')), others(Chr('0'))))),
         "(\"1111\", \"1000\")"},
        {"a position left open", down, Agg(Assoc(Int(3), Chr('1')), Assoc(Int(2), Chr('0'))), nullptr},
        {"a position chosen twice", down, Agg(Assoc(Int(3), Chr('1')), Assoc(Int(3), Chr('0')), others(Chr('0'))),
         nullptr},
        {"a choice outside the range", down, Agg(Assoc(Int(4), Chr('1')), others(Chr('0'))), nullptr},
        {"too many positions", down, Agg(Chr('1'), Chr('1'), Chr('1'), Chr('1'), Chr('1')), nullptr},
        {"positions only", down, Agg(Chr('1'), Chr('0'), Chr('0'), Chr('1')), nullptr},
    };
    for (const Case& c : cases) {
        // The text is kept so that the end of the loop can show that the conversion built a new
        // aggregate and did not rewrite the one it was given.
        std::string before = Trimmed(Vhdl(c.value));
        Expr_node* r = nullptr;
        // No message is expected even where the choices do not fit; Positional_form then just
        // hands back the value.
        EXPECT_EQ(Messages_of([&] { r = Positional_form(c.value, c.type); }), "") << c.what;
        if (c.positional) {
            EXPECT_NE(r, c.value) << c.what;
            EXPECT_EQ(Trimmed(Vhdl(r)), c.positional) << c.what;
        } else {
            EXPECT_EQ(r, c.value) << c.what;
        }
        EXPECT_EQ(Trimmed(Vhdl(c.value)), before) << c.what << ": the value as written stays";
        // Released even when r is the value itself: Positional_form returns a share of its own in
        // both cases, unlike evaluate, whose result is released only if it differs.
        r->release();
        c.value->release();
    }
}

// A constant table's element written with choices reads with its
// positions in place, by a static and by a signal index.
TEST_F(Vectors, TableElementsWithChoices) {
    Array_type* table =
        Cast_to<Array_type>(t.intern(new Array_type(nullptr, subtype(0, 3), bits(3, 0), &t, 0, nullptr)));
    // Row 3 sets index 0, the rightmost of 3 downto 0, and so reads "0001"; the other rows are all
    // ones.
    Expr_node* value = Agg(Assoc(Int(3), Agg(Assoc(Int(0), Chr('1')), Assoc(Text("others"), Chr('0')))),
                           Assoc(Text("others"), Agg(Assoc(Text("others"), Chr('1')))));
    Variable_symbol* k = t.declare_variable(Safe_strdup("k"), Kind_constant, table, value, 0, 1, 0);
    ASSERT_TRUE(Cast_to<Array_variable>(k));
    // The value already went into declare_variable, so set_value is given a second share to keep.
    value->acquire();
    k->set_value(value, nullptr, 0);
    EXPECT_EQ(Evaluated(new Array_elem_expr(Ref(k), Int(3))), "\"0001\"");
    EXPECT_EQ(Evaluated(new Array_elem_expr(Ref(k), Int(1))), "\"1111\"");
    // By a signal index, every term's element is a vector of four.
    Variable_symbol* i = t.declare_variable(Safe_strdup("i"), Kind_signal, subtype(0, 3), nullptr, 0, 1, 0);
    std::string messages;
    std::string text = Evaluated(new Array_elem_expr(Ref(k), Ref(i)), &messages);
    EXPECT_EQ(messages, "");
    // The elements combined under a signal index must already be in positional form; a leftover
    // choice would show as "others" in the text.
    EXPECT_EQ(text.find("others"), std::string::npos) << text;
}

}  // namespace
