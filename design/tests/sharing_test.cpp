// Shared nodes of an architecture: common subexpressions ("CSE<n>") and
// shared operator modules ("<function>_MODGEN_<n>").
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "design/cse.h"
#include "design/design_classes.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/options.h"

namespace {

struct Sharing : Table_fixture {
    Variable_symbol *b = nullptr, *c = nullptr, *n = nullptr, *v = nullptr;
    int saved_level = Opt_cse_level;
    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        Reset_cse_counter();
        Opt_cse_level = 1;
        b = declare("b", bit);
        c = declare("c", bit);
        n = declare("n", subtype(0, 15));
        v = declare("v", bits(3, 0));
    }
    void TearDown() override {
        Opt_cse_level = saved_level;
        Table_fixture::TearDown();
    }
    Variable_symbol* declare(const char* name, Vsymbol* type) {
        return t.declare_variable(Safe_strdup(name), Kind_signal, type, nullptr, 0, 0, 0);
    }
};

TEST_F(Sharing, EqualOperationsShareOneNodeAndItsTemporary) {
    Cse cse(&t);
    Expr_node* first = cse.share(Bin(Op_and, Ref(b), Ref(c)));
    Cse_node* node = Cast_to<Cse_node>(first);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->temporary, nullptr);
    EXPECT_EQ(Vhdl(first), "(b AND c)");

    Expr_node* second = cse.share(Bin(Op_and, Ref(b), Ref(c)));
    EXPECT_EQ(second, first);
    ASSERT_NE(node->temporary, nullptr);
    EXPECT_STREQ(node->temporary->name(), "CSE0");
    EXPECT_EQ(node->temporary->type, bit);
    EXPECT_EQ(node->temporary->kind, Kind_signal);
    EXPECT_EQ(t.lookup("CSE0"), node->temporary);
    EXPECT_EQ(Vhdl(first), "CSE0");
    EXPECT_EQ(node->typecheck(&t, -1, nullptr), bit);

    // The shared node inside a larger operation: the operand is replaced.
    Expr_node* outer = cse.share(Un(Op_not, Bin(Op_and, Ref(b), Ref(c))));
    EXPECT_EQ(Vhdl(outer), "NOT(CSE0)");
    Expr_node* inner = Cast_to<Cse_node>(outer)->expression;
    EXPECT_EQ(Cast_to<Unary_expr>(inner)->operand, first);

    // The next temporary of the run is numbered one higher.
    Expr_node* x1 = cse.share(Bin(Op_or, Ref(b), Ref(c)));
    Expr_node* x2 = cse.share(Bin(Op_or, Ref(b), Ref(c)));
    EXPECT_EQ(Vhdl(x2), "CSE1");

    // Cloning gives the inner expression; evaluation at mode 0 the node.
    Expr_node* copy = first->clone();
    EXPECT_EQ(Cast_to<Cse_node>(copy), nullptr);
    EXPECT_EQ(Vhdl(copy), "(b AND c)");
    EXPECT_EQ(first->evaluate(nullptr, 0), first);
    for (Expr_node* e : {first, second, outer, x1, x2, copy}) e->release();
}

TEST_F(Sharing, TheSameExpressionTwiceMakesNoTemporary) {
    Cse cse(&t);
    Expr_node* e = Bin(Op_and, Ref(b), Ref(c));
    e->acquire();
    Expr_node* r1 = cse.share(e);
    e->acquire();
    Expr_node* r2 = cse.share(e);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(Cast_to<Cse_node>(r1)->temporary, nullptr);
    EXPECT_EQ(t.lookup("CSE0"), nullptr);
    // A node without a temporary shares as its expression.
    r1->acquire();
    Expr_node* r3 = cse.share(r1);
    EXPECT_EQ(r3, r1);
    for (Expr_node* x : {e, r1, r2, r3}) x->release();
}

TEST_F(Sharing, IntegerLiteralsMergeFromLevelTwo) {
    Cse cse(&t);
    Expr_node* a1 = cse.share(Int(5));
    Expr_node* a2 = cse.share(Int(5));
    EXPECT_NE(a1, a2);
    Opt_cse_level = 2;
    Expr_node* b1 = cse.share(Int(5));
    Expr_node* b2 = cse.share(Int(5));
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(Cast_to<Cse_node>(b1), nullptr);  // not wrapped
    Expr_node* t1 = cse.share(Text("5"));
    Expr_node* t2 = cse.share(Text("5"));
    EXPECT_NE(t1, t2);  // literal texts stay apart
    for (Expr_node* x : {a1, a2, b1, b2, t1, t2}) x->release();
}

TEST_F(Sharing, TemporariesOnlyForBitsBooleansAndZeroBasedIntegers) {
    Variable_symbol* m = declare("m", subtype(1, 15));
    Variable_symbol* i = declare("i", integer);
    Variable_symbol* w = declare("w", bits(3, 0));
    struct Case {
        Variable_symbol* left;
        Variable_symbol* right;
        int op;
        const char* printed;  // the second sharing's text
    };
    Case cases[] = {
        {n, n, '+', "CSE0"},          // 0 TO 15: a temporary of a new 0 TO 15 subtype
        {m, m, '+', "(m + m)"},       // 1 TO 15: none
        {i, i, '+', "(i + i)"},       // integer itself: none
        {v, w, Op_and, "(v AND w)"},  // an array: none
    };
    for (const Case& k : cases) {
        Cse cse(&t);
        Expr_node* r1 = cse.share(Bin(k.op, Ref(k.left), Ref(k.right)));
        Expr_node* r2 = cse.share(Bin(k.op, Ref(k.left), Ref(k.right)));
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(Vhdl(r2), k.printed);
        r1->release();
        r2->release();
    }
    Variable_symbol* cse0 = Cast_to<Variable_symbol>(t.lookup("CSE0"));
    ASSERT_NE(cse0, nullptr);
    int left = -1, right = -1;
    EXPECT_EQ(cse0->type->range(left, right, 1), 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 15);
    EXPECT_EQ(cse0->type->base_type(), integer);
}

TEST_F(Sharing, CseNodesReadBack) {
    Expr_node* r1;
    Expr_node* r2;
    {
        // The file keeps the counts it is given: written once the hash has
        // let go, the node's are r1's and r2's.
        Cse cse(&t);
        r1 = cse.share(Bin(Op_and, Ref(b), Ref(c)));
        r2 = cse.share(Bin(Op_and, Ref(b), Ref(c)));
    }
    Object_array root;
    root.append(&t);
    root.append(r1);
    std::string path = Temp_name("cse.vif");
    Write_root(&root, path);
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(back, nullptr);
    Symbol_table* table = Cast_to<Symbol_table>((*back)[0]);
    Cse_node* node = Cast_to<Cse_node>((*back)[1]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->temporary, table->lookup("CSE0"));
    EXPECT_EQ(Vhdl(node), "CSE0");
    EXPECT_EQ(Vhdl(node->expression), "(b AND c)");
    EXPECT_EQ(node->use_count, 2);
    node->release();
    node->release();
    delete table;
    delete back;
    r1->release();
    r2->release();
}

}  // namespace
