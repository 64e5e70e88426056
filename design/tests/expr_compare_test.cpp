// Copying, static comparison, structural equality, hashing, logic-formula
// test, variable collection and expansion of expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/tests/design_test_util.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/tests/store_test_util.h"

namespace {

// An enumeration type whose literals have their positions in a table.
class Enum_type : public Vsymbol {
public:
    Enum_type() : Vsymbol(Safe_strdup("state"), Kind_type, nullptr) {}
    std::vector<const Vsymbol*> literals;
    // The return value says whether value was set. An expression that is no variable makes v null,
    // so the loop does not run, and a literal missing from the vector also ends in 0; the
    // CompareStatic table expects -1 for such a literal.
    int static_value(Expr_node* expr, int& value, int) override {
        const Var_expr* v = Cast_to<Var_expr>(expr);
        for (size_t i = 0; v && i < literals.size(); ++i)
            if (literals[i] == v->symbol) {
                value = static_cast<int>(i);
                return 1;
            }
        return 0;
    }
};

TEST(Clone, IsADeepCopyAtTheSamePositionAndType) {
    Design_world w;
    Expr_node* sum = Bin(Op_plus, Ref(w.n), Int(1));
    sum->type = w.integer;
    sum->line = 7;
    sum->column = 2;
    sum->file_number = 3;
    Binary_expr* copy = Cast_to<Binary_expr>(sum->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, sum);
    EXPECT_EQ(copy->use_count, 1);
    EXPECT_NE(copy->left(), Cast_to<Binary_expr>(sum)->left());
    EXPECT_NE(copy->right, Cast_to<Binary_expr>(sum)->right);
    EXPECT_EQ(copy->type, w.integer);
    EXPECT_EQ(copy->line, 7);
    EXPECT_EQ(copy->column, 2);
    EXPECT_EQ(copy->file_number, 3);
    // Releasing the original first shows that the copy holds nodes of its own: printing it
    // afterwards would otherwise touch released operands. The variable symbol n, by contrast, is
    // shared by both trees.
    sum->release();
    EXPECT_EQ(Vhdl(copy), "(n + 1)");
    EXPECT_EQ(Cast_to<Var_expr>(copy->left())->variable(), w.n);
    copy->release();
}

TEST(Clone, EveryClassCopiesItsFields) {
    Design_world w;
    Aggregate_expr* g = new Aggregate_expr(nullptr, w.a);
    g->add_element(Chr('1'), nullptr);
    g->add_others(Chr('0'));
    Component_subst* subst = new Component_subst(w.f, new Tree_node_list, 0);
    subst->arguments->append(Assoc(nullptr, Ref(w.a)));
    subst->result = w.b;
    subst->second = w.c;
    Expr_node* text_unit = new Literal_expr(Safe_strdup("2"), nullptr);
    Cast_to<Literal_expr>(text_unit)->unit = w.ns;
    Symbol_table scope;
    // Later checks pick entries by index: 2 is the Var_expr with flags 3, 3 the character literal,
    // 6 text_unit and 16 the Allocate_expr. A new entry belongs at the end, or those indices must
    // move along.
    Expr_node* all[] = {
        new Sym_expr(w.bit, nullptr),
        new Range_expr(w.integer, nullptr),
        new Var_expr(w.a, nullptr, 3),
        new Char_literal_expr('Z', w.a, nullptr),
        Text("\"10\""),
        new Literal_expr(5, w.ns),
        text_unit,
        Un(Op_not, Ref(w.a)),
        Bin(Op_and, nullptr, Ref(w.b)),
        g,
        new Array_elem_expr(Ref(w.a), Int(1)),
        new Record_field_expr(Ref(w.a), Safe_strdup("f")),
        new Attribute_name_expr(Ref(w.a), w.f, Int(2)),
        Call(w.f, Assoc(Ref(w.b), Chr('1'))),
        subst,
        new Qualified_expression(w.bit_vector, Agg(Chr('0'))),
        new Allocate_expr(&scope, w.bit_vector, nullptr),
        new Type_conversion(w.integer, Ref(w.n)),
    };
    for (Expr_node* e : all) {
        Expr_node* copy = e->clone();
        EXPECT_EQ(copy->metaclass(), e->metaclass()) << Vhdl(e);
        EXPECT_EQ(Vhdl(copy), Vhdl(e));
        EXPECT_EQ(copy->memory_size(), e->memory_size()) << Vhdl(e);
        copy->release();
    }
    // The printed text does not have to show every field, so flags, symbols, units and the scope
    // are compared one by one.
    Var_expr* v = Cast_to<Var_expr>(all[2]->clone());
    EXPECT_EQ(v->flags, 3);
    v->release();
    Char_literal_expr* c = Cast_to<Char_literal_expr>(all[3]->clone());
    EXPECT_EQ(c->symbol, w.a);
    c->release();
    Literal_expr* t = Cast_to<Literal_expr>(all[6]->clone());
    EXPECT_EQ(t->unit, w.ns);
    EXPECT_TRUE(t->equals(all[6]));
    t->release();
    Aggregate_expr* gc = Cast_to<Aggregate_expr>(g->clone());
    EXPECT_EQ(gc->symbol, w.a);
    EXPECT_EQ(gc->element_count(), 2);
    EXPECT_NE(gc->element(1), g->element(1));
    gc->release();
    Component_subst* sc = Cast_to<Component_subst>(subst->clone());
    // A cloned substitution starts without result and second, although the source has both.
    EXPECT_EQ(sc->result, nullptr);
    EXPECT_EQ(sc->second, nullptr);
    sc->release();
    Allocate_expr* ac = Cast_to<Allocate_expr>(all[16]->clone());
    EXPECT_EQ(ac->scope, &scope);
    ac->release();
    for (Expr_node* e : all) e->release();
}

TEST(CloneDeath, ClassWithoutCopyIsFatal) {
    // The base clone ends the run with E93 and the name of the class, so a node class must bring
    // its own clone before it is copied. The pattern is a regular expression, hence the escaped
    // parentheses.
    EXPECT_FATAL(
        {
            Expr_node unknown;
            unknown.clone();
        },
        "Abort:  \\(E93\\) .*Expr_node");
}

TEST(CompareStatic, Table) {
    Design_world w;
    Enum_type* state = new Enum_type;
    Variable_symbol* idle = New_object("idle", Kind_enum_literal, state);
    Variable_symbol* run = New_object("run", Kind_enum_literal, state);
    state->literals = {idle, run};
    // This symbol has the type state but is missing from its literals, so static_value gives it no
    // position.
    Variable_symbol* orphan = New_object("orphan", Kind_enum_literal, state);
    struct Case {
        Expr_node* a;
        Expr_node* b;
        int op;
        // 1 means the relation holds, 0 that it does not and -1 that it cannot be decided here. An
        // operator that is no comparison, such as Op_and, also gives -1.
        int result;
    };
    Expr_node* x = Ref(w.a);
    // One row uses x on both sides and the loop releases both sides, so x needs two references.
    x->acquire();
    // Operands are compared as they stand: text is not parsed and operations are not folded, so
    // "5" against 5 and 1 + 2 against 3 stay undecided. The character 0xE9 counts as 233 and is
    // therefore greater than '1', which is 49.
    Case cases[] = {
        {Ref(idle), Ref(idle), Op_equal, 1},
        {Ref(idle), Ref(idle), Op_not_equal, 0},
        {Ref(idle), Ref(idle), Op_less, 0},
        {Ref(idle), Ref(run), Op_less, 1},
        {Ref(run), Ref(idle), Op_greater_equal, 1},
        {Ref(idle), Ref(run), Op_and, -1},
        {Ref(idle), Ref(orphan), Op_less, -1},  // no position
        {x, x, Op_equal, 1},                    // the same signal
        {Ref(w.a), Ref(w.b), Op_equal, -1},     // signals are no literals
        {Ref(idle), Chr('0'), Op_equal, -1},
        {Chr('0'), Chr('1'), Op_less, 1},
        {Chr('1'), Chr('1'), Op_less_equal, 1},
        {Chr(0xE9), Chr('1'), Op_greater, 1},  // unsigned bytes
        {Chr('0'), Int(0), Op_equal, -1},
        {Int(5), Int(5), Op_equal, 1},
        {Int(5), Int(-3), Op_greater, 1},
        {Int(5), Int(7), Op_not_equal, 1},
        {Int(5), new Literal_expr(5, w.ns), Op_equal, -1},
        {Text("5"), Int(5), Op_equal, -1},
        {Bin(Op_plus, Int(1), Int(2)), Int(3), Op_equal, -1},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.a->compare_static(c.b, c.op), c.result) << Vhdl(c.a) << " " << c.op << " " << Vhdl(c.b);
        c.a->release();
        c.b->release();
    }
    delete orphan;
    delete idle;
    delete run;
    delete state;
}

TEST(Equals, TableAndHashesOfEqualNodes) {
    Design_world w;
    Expr_node* shared = Ref(w.a);
    struct Case {
        Expr_node* a;
        Expr_node* b;
        // 0 means not known to be equal, which is less than proven different: two conversions of n
        // to integer, or two aggregates with 0 => a, also give 0. Operand order counts, so a AND b
        // does not equal b AND a.
        int equal;
    };
    // Two trees of one row take a reference each and the test keeps the third, which the last line
    // releases; a null result there confirms that nobody else held one.
    shared->acquire();
    shared->acquire();
    Case cases[] = {
        {Ref(w.a), new Var_expr(w.a, nullptr, 1), 1},  // flags do not count
        {Ref(w.a), Ref(w.b), 0},
        {new Char_literal_expr('1', w.a, nullptr), Chr('1'), 1},  // symbols do not count
        {Chr('1'), Chr('0'), 0},
        {Int(5), Int(5), 1},
        {Int(5), new Literal_expr(5, w.ns), 0},
        {Text("16#FF#"), Text("16#FF#"), 1},
        {Text("16#FF#"), Text("16#ff#"), 0},
        {Text("5"), Int(5), 0},
        {new Sym_expr(w.bit, nullptr), new Sym_expr(w.bit, nullptr), 0},
        {Un(Op_not, Ref(w.a)), Un(Op_not, Ref(w.a)), 1},
        {Un(Op_not, Ref(w.a)), Un(Op_minus, Ref(w.a)), 0},
        {Un(Op_minus, Ref(w.a)), Bin(Op_minus, Ref(w.a), Ref(w.b)), 0},
        {Bin(Op_minus, Ref(w.a), Ref(w.b)), Un(Op_minus, Ref(w.a)), 0},
        {Bin(Op_and, Ref(w.a), Ref(w.b)), Bin(Op_and, Ref(w.a), Ref(w.b)), 1},
        {Bin(Op_and, Ref(w.a), Ref(w.b)), Bin(Op_and, Ref(w.b), Ref(w.a)), 0},
        {Bin(Op_and, nullptr, Ref(w.b)), Bin(Op_and, nullptr, Ref(w.b)), 1},
        {Bin(Op_and, shared, new Sym_expr(w.bit, nullptr)), Bin(Op_and, shared, new Sym_expr(w.bit, nullptr)), 0},
        {Un(Op_not, new Sym_expr(w.bit, nullptr)), Un(Op_not, new Sym_expr(w.bit, nullptr)), 0},
        {Agg(Ref(w.a), Ref(w.b)), Agg(Ref(w.a), Ref(w.b)), 1},
        {Agg(Ref(w.a), Ref(w.b)), Agg(Ref(w.a)), 0},
        {Agg(Assoc(Int(0), Ref(w.a))), Agg(Assoc(Int(0), Ref(w.a))), 0},
        {Agg(Assoc(nullptr, Ref(w.a))), Agg(Ref(w.a)), 0},
        {Call(w.f, Assoc(nullptr, Ref(w.a))), Call(w.f, Assoc(nullptr, Ref(w.a))), 1},
        {Call(w.f, Assoc(nullptr, Ref(w.a))), Call(w.f, Assoc(nullptr, Ref(w.a)), Assoc(nullptr, Ref(w.b))), 0},
        {Call(w.f, Assoc(nullptr, Ref(w.a))), Call(w.f, Assoc(nullptr, Ref(w.b))), 0},
        {new Array_elem_expr(Ref(w.a), Int(0)), new Array_elem_expr(Ref(w.a), Int(0)), 0},
        {new Type_conversion(w.integer, Ref(w.n)), new Type_conversion(w.integer, Ref(w.n)), 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.a->equals(c.b), c.equal) << Vhdl(c.a) << " vs " << Vhdl(c.b);
        // Calls hash by the addresses of their associations (Hash.Values).
        if (c.equal && !Cast_to<Function_call>(c.a)) {
            // Equal nodes must hash alike, or a hashed lookup would miss a node it already has.
            EXPECT_EQ(c.a->hash_value(), c.b->hash_value()) << Vhdl(c.a);
        }
        c.a->release();
        c.b->release();
    }
    // A node equals itself except for the classes that never compare.
    Expr_node* same[] = {Ref(w.a), Chr('1'), Int(2), Agg(Ref(w.a)), Call(w.f)};
    for (Expr_node* e : same) {
        EXPECT_EQ(e->equals(e), 1) << Vhdl(e);
        e->release();
    }
    Expr_node* sym = new Sym_expr(w.bit, nullptr);
    // Even the same node compares unequal here, so a check for identical pointers cannot be put in
    // front of equals for all classes.
    EXPECT_EQ(sym->equals(sym), 0);
    sym->release();
    EXPECT_EQ(shared->release(), nullptr);
}

TEST(Equals, ComponentSubstitutionsCompareByResult) {
    Design_world w;
    // The function is w.f throughout and only result and arg vary, so the expectations below
    // separate the effect of the result from that of the arguments.
    auto subst = [&](Variable_symbol* result, Variable_symbol* arg) {
        Component_subst* s = new Component_subst(w.f, new Tree_node_list, 0);
        s->arguments->append(Assoc(nullptr, Ref(arg)));
        s->result = result;
        return s;
    };
    Component_subst* ra = subst(w.a, w.a);
    Component_subst* ra2 = subst(w.a, w.b);
    Component_subst* rb = subst(w.b, w.a);
    Component_subst* none = subst(nullptr, w.a);
    EXPECT_TRUE(ra->equals(ra2));   // same result, arguments apart
    EXPECT_FALSE(ra->equals(rb));   // results apart, arguments alike
    EXPECT_TRUE(ra->equals(none));  // one without result: the call rule
    EXPECT_EQ(ra->hash_value(), ra2->hash_value());
    EXPECT_EQ(ra->hash_value(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.a)));
    for (Component_subst* s : {ra, ra2, rb, none}) s->release();
}

TEST(Hash, Values) {
    Design_world w;
    Expr_node* ref = Ref(w.a);
    uint32_t a_hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.a));
    uint32_t ns_hash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.ns));
    EXPECT_EQ(ref->hash_value(), a_hash);
    Expr_node* c = Chr(0xE9);
    EXPECT_EQ(c->hash_value(), 0xE9u);
    Expr_node* five_ns = new Literal_expr(5, w.ns);
    EXPECT_EQ(five_ns->hash_value(), ns_hash + 5);
    Expr_node* text = Text("A\xE9");
    // The first of the two characters counts double and 0xE9 is taken as signed, which is -23, so
    // the sum is 2 * 65 - 23 = 107. The character literal above hashes the same byte as 233.
    EXPECT_EQ(text->hash_value(), 2u * 'A' + static_cast<uint32_t>(-0x17));
    Expr_node* not_a = Un(Op_not, Ref(w.a));
    EXPECT_EQ(not_a->hash_value(), 341 + a_hash);
    Expr_node* bare = Un(Op_not, nullptr);
    EXPECT_EQ(bare->hash_value(), 341u);
    Expr_node* sum = Bin(Op_plus, Ref(w.a), Chr('1'));
    EXPECT_EQ(sum->hash_value(), 43 + a_hash + '1');
    Expr_node* agg = Agg(Chr('1'), Assoc(nullptr, Chr('0')));
    // An association without a formal adds 267 to the hash of its value, here 48 for '0'; with 49
    // for '1' the aggregate comes to 364.
    EXPECT_EQ(agg->hash_value(), '1' + (267u + '0'));
    Function_call* call = Call(w.f, Assoc(nullptr, Ref(w.a)));
    call->op = 7;
    // The argument enters by the address of its association and not by its content, so two equal
    // calls generally hash differently.
    EXPECT_EQ(call->hash_value(), 7 + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.f)) +
                                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(call->arguments->nth(0))));
    Expr_node* other = new Type_conversion(w.integer, Ref(w.n));
    EXPECT_EQ(other->hash_value(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(other)));
    for (Expr_node* e : {ref, c, five_ns, text, not_a, bare, sum, agg, static_cast<Expr_node*>(call), other})
        e->release();
}

TEST(LogicFormula, BitsAndBooleansUnderNotAndOr) {
    Design_world w;
    struct Case {
        Expr_node* e;
        // An AND or OR qualifies only if both operands do: a AND n fails because of n. XOR fails
        // even with two bits, and so does the literal 'Z', while '0' and '1' pass.
        int result;
    };
    Case cases[] = {
        {Ref(w.a), 1},
        {Ref(w.c), 1},
        {Ref(w.n), 0},
        {Chr('1'), 1},
        {Chr('Z'), 0},
        {Un(Op_not, Ref(w.a)), 1},
        {Un(Op_minus, Ref(w.a)), 0},
        {Bin(Op_and, Ref(w.a), Un(Op_not, Ref(w.c))), 1},
        {Bin(Op_or, Ref(w.a), Chr('0')), 1},
        {Bin(Op_xor, Ref(w.a), Ref(w.b)), 0},
        {Bin(Op_and, Ref(w.a), Ref(w.n)), 0},
        {Int(1), 0},
        {Agg(Ref(w.a)), 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.e->is_bit_or_boolean(), c.result) << Vhdl(c.e);
        c.e->release();
    }
}

TEST(CollectVariables, InTreeOrderWithRepeats) {
    Design_world w;
    // Traced in order: NOT gives a, the aggregate b and then c from the association's value, the
    // array element n and its index a, the call b, and the record field a. The call's formal c and
    // the n inside the type conversion are not collected.
    Expr_node* e = Bin(Op_and, Un(Op_not, Ref(w.a)),
                       Agg(Ref(w.b), Assoc(Int(0), Ref(w.c)), new Array_elem_expr(Ref(w.n), Ref(w.a)),
                           Call(w.f, Assoc(Ref(w.c), Ref(w.b))), new Record_field_expr(Ref(w.a), Safe_strdup("x")),
                           new Type_conversion(w.integer, Ref(w.n))));
    Object_array list;
    e->collect_variables(&list);
    std::vector<std::string> names;
    for (unsigned i = 0; i < list.count(); ++i) names.push_back(Cast_to<Vsymbol>(list[i])->name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "n", "a", "b", "a"}));
    e->release();
}

// A node whose expansion is another node.
class Expanding : public Expr_node {
public:
    // The reference is handed out by expand without another acquire, so whoever expands the node
    // takes it over. It is null until a test sets it.
    Expr_node* replacement = nullptr;
    Expr_node* expand() override { return replacement; }
};

TEST(Expand, XorReplacesItsOperands) {
    Design_world w;
    Expanding* left = new Expanding;
    left->replacement = Ref(w.a);
    Expr_node* right = Ref(w.b);
    Binary_expr* x = Cast_to<Binary_expr>(Bin(Op_xor, left, right));
    // The second reference keeps left readable after the XOR has dropped its own; the count then
    // falls from 2 to 1.
    left->acquire();
    EXPECT_EQ(x->expand(), x);
    EXPECT_EQ(Vhdl(x), "(a XOR b)");
    EXPECT_EQ(x->right, right);
    EXPECT_EQ(left->use_count, 1);  // the replaced operand was released
    left->release();
    Expanding* other = new Expanding;
    other->replacement = Ref(w.a);
    Expr_node* o = Bin(Op_or, other, Ref(w.b));
    EXPECT_EQ(o->expand(), o);
    EXPECT_EQ(Cast_to<Binary_expr>(o)->left(), other);  // only XOR expands
    // The OR never took the replacement, so its reference is still the test's to release. In the
    // XOR case it passed to x and goes with it.
    other->replacement->release();
    o->release();
    x->release();
}

}  // namespace
