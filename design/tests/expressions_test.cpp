// Expression classes: persistent form, printing as VHDL, aggregates, and
// the names an expression designates.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "design/node_reading.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/tests/store_test_util.h"

namespace {

// ---- persistent form ----

// Every expression class, with symbols of every kind they refer to.
struct All_classes {
    // Holds the symbols that keep() appends. The destructor frees them by deleting this list, so a
    // symbol made here must not be deleted elsewhere.
    Dobject_list* symbols = new Dobject_list;
    Tree_node_list* exprs = new Tree_node_list;
    Symbol_table* scope = new Symbol_table;  // of the allocator
    Object_array root;

    // Puts a new symbol on the owning list and hands the same pointer back, so a symbol can be
    // created, registered and used in one expression.
    Vsymbol* keep(Vsymbol* s) {
        symbols->append(s);
        return s;
    }

    // The order of the array below is part of the contract: the round-trip test picks nodes by
    // position (2 shared, 5 the literal with a unit, 7 the AND, 8 the aggregate, 12 the call, 13
    // the substitution, 15 the allocator). A class added in the middle shifts those indexes, so
    // append at the end or adjust them.
    All_classes() {
        Vsymbol* bit = keep(New_symbol("bit", Kind_type, nullptr, Code_bit));
        Vsymbol* integer = keep(New_symbol("integer", Kind_type, nullptr, Code_integer));
        Vsymbol* bits = keep(New_symbol("bit_vector", Kind_type));
        Vsymbol* ns = keep(New_symbol("ns", Kind_constant));
        Vsymbol* left = keep(New_symbol("left", Kind_attribute, nullptr, Code_left));
        Vsymbol* mark = keep(New_symbol("mark", Kind_attribute, integer));
        Vsymbol* f = keep(New_symbol("f", Kind_function, bit));
        // Closes a cycle: f has type bit and bit is resolved by f. Writing and reading must
        // therefore cope with a symbol that is reached again while it is still being processed.
        bit->resolution = f;
        Variable_symbol* a = new Variable_symbol(Safe_strdup("a"), Kind_port, bit, Chr('0'), Mode_out, Signal_kind_bus);
        keep(a);
        a->node_number = 12;
        // 70000 is above 65535, so a field or encoding cut to 16 bits would not bring it back.
        a->map_index = 70000;
        a->flags = Var_no_initial_value;
        a->set_attribute(mark, Int(7), 0);
        Variable_symbol* r = New_object("r", Kind_signal, bit);
        keep(r);

        Expr_node* shared = new Var_expr(a, nullptr, 0x100);
        Expr_node* and_node = Bin(Op_and, shared, Chr('0'));
        // The node has two holders: the AND took the reference from new, and this one is for the
        // list it is appended to below. Without it the two releases in the destructor would free
        // the node too early.
        shared->acquire();
        and_node->type = bit;
        and_node->line = 12;
        and_node->column = 4;
        and_node->file_number = 1;
        // The aggregate names a as its symbol, which gives the reader another path to the same
        // symbol object besides the Var_expr nodes.
        Aggregate_expr* agg = new Aggregate_expr(nullptr, a);
        agg->add_element(Chr('0'), nullptr);
        agg->add_others(Chr('1'));
        Function_call* call = Call(f, Assoc(nullptr, Ref(a)), Assoc(Ref(r), Int(2)));
        call->op = Op_and;
        Component_subst* subst = new Component_subst(f, new Tree_node_list, 0);
        subst->result = a;
        subst->second = r;
        Expr_node* all[] = {
            new Sym_expr(bit, nullptr),
            new Range_expr(integer, nullptr),
            shared,
            Chr('1'),
            Text("16#FF#"),
            new Literal_expr(10, ns),
            Un(Op_not, Ref(a)),
            and_node,
            agg,
            new Record_field_expr(Ref(r), Safe_strdup("f1")),
            new Array_elem_expr(Ref(a), Int(3)),
            new Attribute_name_expr(Ref(a), left, Int(1)),
            call,
            subst,
            new Qualified_expression(bits, Agg(Chr('0'), Chr('1'))),
            new Allocate_expr(scope, bits, Int(0)),
            new Type_conversion(integer, Ref(a)),
        };
        for (Expr_node* e : all) exprs->append(e);
        // The slots are fixed: 0 symbols, 1 expressions, 2 scope. The tests that read the file
        // back cast each slot to that class.
        root[0] = symbols;
        root[1] = exprs;
        root[2] = scope;
    }
    // Nodes refer to symbols and one refers to the scope, so the nodes are released before either
    // of them goes.
    ~All_classes() {
        exprs->release();
        delete symbols;
        delete scope;
    }
};

// Writes the same content at level 0 and at level 6 to one path, then compares node by node with
// the original, which stays alive for the comparison. What was read is owned by the test and is
// freed at the end of each pass.
TEST(ExpressionPersistence, EveryClassRoundTripsPlainAndCompressed) {
    std::string path = Temp_name("exprs.vif");
    for (int level : {0, 6}) {
        All_classes original;
        Write_root(&original.root, path, level);
        Object_array* back = Cast_to<Object_array>(Read_root(path));
        ASSERT_NE(back, nullptr);
        Dobject_list* symbols = Cast_to<Dobject_list>((*back)[0]);
        Tree_node_list* exprs = Cast_to<Tree_node_list>((*back)[1]);
        // An ASSERT leaves the test at once, so the lines below can use these pointers without
        // checking them again.
        ASSERT_TRUE(symbols && exprs);
        ASSERT_EQ(exprs->length(), original.exprs->length());
        for (long i = 0; i < exprs->length(); ++i) {
            Expr_node* mine = Cast_to<Expr_node>(original.exprs->nth(i));
            Expr_node* theirs = Cast_to<Expr_node>(exprs->nth(i));
            ASSERT_NE(theirs, nullptr) << i;
            EXPECT_EQ(theirs->metaclass(), mine->metaclass()) << i;
            EXPECT_EQ(Vhdl(theirs), Vhdl(mine)) << i;
            // The counts must come back equal to the number of holders, otherwise the releases at
            // the end of the pass would free a node too early or leave it behind.
            EXPECT_EQ(theirs->use_count, mine->use_count) << i;
        }
        // Fields that the text does not show.
        Var_expr* shared = Cast_to<Var_expr>(exprs->nth(2));
        Binary_expr* and_node = Cast_to<Binary_expr>(exprs->nth(7));
        ASSERT_TRUE(shared && and_node);
        EXPECT_EQ(shared->flags, 0x100);
        // Compares pointers, not text: the list entry and the operand must be one object after
        // reading. Two equal copies would print the same and pass the loop above.
        EXPECT_EQ(and_node->left(), shared);
        EXPECT_EQ(shared->use_count, 2);
        EXPECT_STREQ(and_node->type->name(), "bit");
        EXPECT_EQ(and_node->line, 12);
        EXPECT_EQ(and_node->column, 4);
        EXPECT_EQ(and_node->file_number, 1);
        // This pointer is the reference for the identity checks below: the aggregate's symbol and
        // the substitution's result must be this very object, which shows that a symbol with
        // several users is read once.
        Variable_symbol* a = shared->variable();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind, Kind_port);
        EXPECT_EQ(a->type->code, Code_bit);
        EXPECT_STREQ(a->type->resolution->name(), "f");
        EXPECT_EQ(a->node_number, 12);
        EXPECT_EQ(a->map_index, 70000);
        EXPECT_EQ(a->flags, Var_no_initial_value);
        EXPECT_EQ(a->mode_token(), Mode_out);
        EXPECT_EQ(a->signal_kind_token(), Signal_kind_bus);
        EXPECT_EQ(Vhdl(a->initial_value), "'0'");
        EXPECT_EQ(Vhdl(a->attribute_value("mark")), "7");
        Aggregate_expr* agg = Cast_to<Aggregate_expr>(exprs->nth(8));
        EXPECT_EQ(agg->symbol, a);
        EXPECT_EQ(Cast_to<Literal_expr>(exprs->nth(5))->unit->kind, Kind_constant);
        Function_call* call = Cast_to<Function_call>(exprs->nth(12));
        EXPECT_EQ(call->op, Op_and);
        Component_subst* subst = Cast_to<Component_subst>(exprs->nth(13));
        EXPECT_EQ(subst->result, a);
        EXPECT_STREQ(subst->second->name(), "r");
        Symbol_table* scope = Cast_to<Symbol_table>((*back)[2]);
        ASSERT_NE(scope, nullptr);
        // The allocator's scope must be the object in slot 2, not a second table read for the node
        // alone.
        EXPECT_EQ(Cast_to<Allocate_expr>(exprs->nth(15))->scope, scope);
        // Same order as in the All_classes destructor: nodes first, then the symbols and the scope
        // they refer to, and last the array that named them.
        exprs->release();
        delete symbols;
        delete scope;
        delete back;
    }
}

// Damaged copies of a file of every class: reading, printing and releasing
// what was read either works or stops with a fatal message (status 255),
// never anything else.
TEST(ExpressionPersistence, DamagedFilesEndCleanly) {
    std::string path = Temp_name("whole.vif"), damaged = Temp_name("damaged.vif");
    {
        // The inner block destroys the original once the file is written, so the rounds below work
        // from the file alone.
        All_classes original;
        Write_root(&original.root, path);
    }
    // The helper returns the numbers of the rounds that ended in a way not allowed, so an empty
    // vector is success and a failure prints which rounds to look at. The callback gets the name
    // of the damaged copy.
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 7, [](const std::string& file) {
        Object_array* root = Cast_to<Object_array>(Read_root(file));
        std::ostringstream os;
        // Damage may change the root's class or that of slot 1, so both casts can give null, and
        // then there is nothing to print or release.
        Tree_node_list* exprs = root ? Cast_to<Tree_node_list>((*root)[1]) : nullptr;
        if (exprs) {
            // Printing walks the links between the nodes and releasing uses their counts, so
            // damage that reading let through shows up here.
            exprs->dump(os, 0);
            exprs->release();
        }
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

// A file whose counts are below the number of holders is settled to the
// holders; one whose nodes hold themselves is refused.
TEST(ExpressionPersistence, ReadCountsAreSettled) {
    // NOT(x) and (x AND x) share x, whose count in the file says 1.
    Fixture f;
    f.raw({0x01}).str("Tree_node_list").raw({0x00, 0x01, 0x00, 0x00, 0x00, 0x01});
    f.raw({0x01}).str("Object_list").raw({0x01, 0x02});
    f.raw({0x01}).str("Unary_expr").raw({0x02, 0x03, 0x00, 0x00, 0x00, 0x01, 0x04, 0x21, 0x55, 0x03, 0x05});
    f.raw({0x01})
        .str("Binary_expr")
        .raw({0x03, 0x04, 0x00, 0x00, 0x00, 0x01, 0x04, 0x21, 0x47, 0x03, 0x05, 0x03, 0x05});
    f.raw({0x04});  // end of the list; x follows on its own
    f.raw({0x01}).str("Char_literal_expr").raw({0x04, 0x05, 0x00, 0x00, 0x00, 0x01, 0x04, 0x04, 'x'});
    f.raw({0x1A}).finish(0x05, 7, 6);
    std::string path = Temp_name("counts.vif");
    Write_file(path, f.b);
    Tree_node_list* list = Cast_to<Tree_node_list>(Read_root(path));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->length(), 2);
    Unary_expr* u = Cast_to<Unary_expr>(list->nth(0));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Vhdl(Cast_to<Expr_node>(list->nth(1))), "('x' AND 'x')");
    // One holder is the NOT, and the AND holds x twice, as left and as right operand: 1 + 2 = 3,
    // whatever the file said.
    EXPECT_EQ(u->operand->use_count, 3);
    // Drops all three references to x. With the count of 1 from the file, the first release would
    // free x while the AND still pointed at it.
    list->release();

    // The operand of NOT(...) is the node itself.
    Fixture loop;
    loop.raw({0x01}).str("Unary_expr").raw({0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x04, 0x21, 0x55, 0x03, 0x01});
    loop.raw({0x1A}).finish(0x01, 3, 2);
    Write_file(path, loop.b);
    // The message is matched as a regular expression, hence the escaped parentheses.
    EXPECT_FATAL(Read_root(path), "\\(E26\\) Design file: invalid entry");
}

TEST(ExpressionPersistence, AListHoldsNodesOnly) {
    // A list of 'x' and an array: the array may be an aggregate's elements,
    // which the aggregate frees while the list still names it.
    Fixture f;
    f.raw({0x01}).str("Tree_node_list").raw({0x00, 0x01, 0x00, 0x00, 0x00, 0x01});
    f.raw({0x01}).str("Object_list").raw({0x01, 0x02});
    f.raw({0x01}).str("Char_literal_expr").raw({0x02, 0x03, 0x00, 0x00, 0x00, 0x01, 0x04, 0x04, 'x'});
    f.raw({0x01}).str("Object_array").raw({0x03, 0x04, 0x00});
    f.raw({0x04});  // end of the list
    f.raw({0x1A}).finish(0x04, 6, 5);
    std::string path = Temp_name("list_of_array.vif");
    Write_file(path, f.b);
    EXPECT_FATAL(Read_root(path), "\\(E26\\) Design file: invalid entry");
}

// Expressions nested past the limit that every walk over them can take are
// refused as they are read, each once at its outermost node: a chain of
// NOTs one level past the limit, a call whose argument list (no level of
// its own) holds a chain at the limit, a chain past it inside two more
// NOTs, a chain shared by a parent past the limit and one at it; a chain at
// the limit passes.
TEST(ExpressionPersistence, NestingPastTheLimitIsRefusedOnceAsRead) {
    // The leaf counts as the first level, so the loop adds levels - 1 NOTs: chain(3, x) is
    // NOT(NOT(x)). Thus chain(limit, ...) is exactly at the limit and chain(limit + 1, ...) one
    // past it.
    auto chain = [](int levels, Expr_node* leaf) {
        Expr_node* e = leaf;
        for (int i = 1; i < levels; ++i) e = Un(Op_not, e);
        return e;
    };
    const int limit = Max_expression_depth;
    Tree_node_list* roots = new Tree_node_list;
    roots->append(chain(limit + 1, Chr('1')));
    roots->append(chain(limit, Chr('1')));
    Tree_node_list* arguments = new Tree_node_list;
    arguments->append(chain(limit, Chr('1')));
    // The call adds one level above its argument: limit + 1 in all, so it is refused. If the list
    // counted as a level too, the sum would be limit + 2.
    roots->append(new Function_call(nullptr, arguments, 0));
    // This is limit + 3 levels deep, and three nested nodes in it are past the limit. It must
    // still add only one to the count of refusals.
    roots->append(Un(Op_not, Un(Op_not, chain(limit + 1, Chr('1')))));
    Expr_node* shared = chain(limit - 1, Chr('1'));
    // Two parents will hold this chain, so it needs a second reference before they are built.
    shared->acquire();
    // limit - 1 levels plus two NOTs is limit + 1, which is refused. The next root puts a single
    // NOT over the same chain, reaches exactly the limit and must pass, although its operand is
    // also part of a refused expression.
    roots->append(Un(Op_not, Un(Op_not, shared)));
    roots->append(Un(Op_not, shared));
    std::string path = Temp_name("deep.vif");
    Write_root(roots, path);
    roots->release();
    // Error_count is global, so it is cleared before the count is taken and again at the end,
    // where the next test would otherwise start with these errors.
    Error_count = 0;
    int refused = 0;
    Object* read = nullptr;
    std::string said = Messages_of([&] {
        {
            // The reader lives in its own block and is gone before Settle_read_nodes runs. That
            // call does the depth check over what was read and returns how many expressions it
            // refused.
            Poly_read r(path.c_str());
            r.check(nullptr);
            read = r.read_group();
        }
        refused = Settle_read_nodes();
    });
    Release_node(Cast_to<Tree_node_list>(read));
    // Of the six roots, the first, third, fourth and fifth are too deep; the second and the sixth
    // are at the limit.
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(Error_count, 4);
    std::string message = "(E484) An expression nests more than " + std::to_string(limit) + " levels deep.";
    int found = 0;
    // Searching again from k + 1 counts each occurrence, so a message repeated for an inner node
    // would raise the number above 4.
    for (size_t k = said.find(message); k != std::string::npos; k = said.find(message, k + 1)) ++found;
    EXPECT_EQ(found, 4) << said;
    Error_count = 0;
}

// A Binary_expr written by hand from the format: the Tree_node fields, the
// type, the operator, the left operand, the right operand; the operands in
// place, the second with a class number already introduced.
TEST(ExpressionPersistence, HandWrittenBinaryExpressionReads) {
    Fixture f;
    f.raw({0x01}).str("Binary_expr").raw({0x00, 0x01});
    f.raw({0x28, 0x07, 0x02, 0x01}).raw({0x04}).raw({0x21, 0x48});  // line 40, col 7, file 2, count 1; no type; OR
    f.raw({0x01}).str("Char_literal_expr").raw({0x01, 0x02, 0x28, 0x08, 0x02, 0x01, 0x04, 0x04, '1'});
    f.raw({0x02, 0x01, 0x03, 0x28, 0x0D, 0x02, 0x01, 0x04, 0x04, '0'});
    f.raw({0x1A}).finish(0x02, 5, 3);
    std::string path = Temp_name("binary.vif");
    Write_file(path, f.b);
    Binary_expr* e = Cast_to<Binary_expr>(Read_root(path));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Vhdl(e), "('1' OR '0')");
    EXPECT_EQ(e->line, 40);
    EXPECT_EQ(e->column, 7);
    EXPECT_EQ(e->file_number, 2);
    // Column 13 is the 0x0D in the right operand's bytes. The left operand has column 8, so
    // mixed-up operands would show here as well as in the text.
    EXPECT_EQ(e->right->column, 13);
    // The file gives the node a count of 1, so this release is the last one, and a null result
    // says that the node is gone.
    EXPECT_EQ(e->release(), nullptr);
}

// A Var_expr writes its flags after the symbol of its base; an aggregate
// writes its element array before its symbol.
TEST(ExpressionPersistence, OwnFieldsFollowTheBaseFields) {
    Design_world w;
    std::string path = Temp_name("order.vif");
    Aggregate_expr* g = new Aggregate_expr(nullptr, w.a);
    g->add_element(new Var_expr(w.b, nullptr, 0x1234), nullptr);
    Write_root(g, path);
    g->release();
    // Class names are looked up directly in the bytes, and the offsets count single bytes, so this
    // needs an uncompressed file and small line, column, file and count values.
    Bytes b = Read_bytes(path);
    std::string text(b.begin(), b.end());
    size_t agg = text.find("Aggregate_expr");
    ASSERT_NE(agg, std::string::npos);
    // The name has 14 characters, so the fields start 14 + 1 + 2 = 17 bytes after its first
    // letter.
    size_t fields = agg + std::string("Aggregate_expr").size() + 1 + 2;  // NUL, class and object numbers
    // Tree_node fields (4 one-byte values), no type, then the element array
    // as a reference to object 2 and the symbol as a reference to object 3.
    EXPECT_EQ(b[fields + 4], 0x04);
    EXPECT_EQ(b[fields + 5], 0x03);
    EXPECT_EQ(b[fields + 6], 0x02);
    EXPECT_EQ(b[fields + 7], 0x03);
    EXPECT_EQ(b[fields + 8], 0x03);
    size_t var = text.find("Var_expr");
    ASSERT_NE(var, std::string::npos);
    // After the name come the four Tree_node bytes (0 to 3), one byte for the missing type (4),
    // the two-byte reference to the symbol (5 and 6), and then the flags from 7 on. Flags written
    // before the symbol would stand at 5.
    size_t vf = var + std::string("Var_expr").size() + 1 + 2;
    EXPECT_EQ(b[vf + 5], 0x03);  // the symbol: a reference
    // The high byte 0x12 is stored with 0x40 added, which gives 0x52; the low byte 0x34 follows
    // unchanged.
    EXPECT_EQ(b[vf + 7], 0x52);  // flags 0x1234 in two bytes
    EXPECT_EQ(b[vf + 8], 0x34);
}

// ---- printing ----

TEST(ExpressionPrinting, TheForms) {
    Design_world w;
    // One expression with its expected texts. The loop at the end of the test releases e, so each
    // entry needs a node of its own.
    struct Case {
        Expr_node* e;
        const char* text;
        // The text expected from Vhdl(e, 1), which leaves out the quotes around a character or
        // string. Null means that the two forms are the same.
        const char* bare;
    };
    // An aggregate made only of character literals prints as a string, any other as a
    // parenthesised list. A unary operator brackets its operand itself, so minus of -3 is -(-3)
    // with one pair, while the same -3 inside a binary expression needs its own pair. NOT gets no
    // extra pair there.
    Case cases[] = {
        {Un(Op_not, Bin(Op_or, Ref(w.a), Ref(w.b))), "NOT((a OR b))", nullptr},
        {Agg(Chr('0'), Chr('1')), "\"01\"", "01"},
        {Agg(), "\"\"", ""},
        {Agg(Ref(w.a), Ref(w.b)), " (a, b) ", nullptr},
        {Text("16#FF#"), "16#FF#", nullptr},
        {new Literal_expr(5, w.ns), "5 ns", nullptr},
        {Bin(Op_concat, Ref(w.a), Ref(w.b)), "(a & b)", nullptr},
        {Chr('1'), "'1'", "1"},
        {Un(Op_minus, Ref(w.n)), "-(n)", nullptr},
        {Un(Op_abs, Ref(w.n)), "ABS(n)", nullptr},
        {Un(Op_signal_marker, Ref(w.a)), "a", nullptr},
        {Bin(Op_not_equal, Ref(w.n), Int(3)), "(n /= 3)", nullptr},
        {Bin(Op_power, Ref(w.n), Int(2)), "(n ** 2)", nullptr},
        // A sign, ABS or negative number as an operand keeps its own parentheses.
        {Bin(Op_plus, Ref(w.n), Un(Op_minus, Ref(w.n))), "(n + (-(n)))", nullptr},
        {Bin(Op_power, Un(Op_abs, Ref(w.n)), Int(2)), "((ABS(n)) ** 2)", nullptr},
        {Bin(Op_multiply, Int(-3), Ref(w.n)), "((-3) * n)", nullptr},
        {Bin(Op_and, Ref(w.a), Un(Op_not, Ref(w.b))), "(a AND NOT(b))", nullptr},
        {Un(Op_minus, Int(-3)), "-(-3)", nullptr},
        {Bin(Op_after, Ref(w.a), new Literal_expr(5, w.ns)), "(a AFTER 5 ns)", nullptr},
        {Assoc(Text("others"), Chr('0')), "(others => '0')", nullptr},
        {Assoc(nullptr, Chr('0')), "'0'", nullptr},
        {Call(w.f, Assoc(nullptr, Ref(w.a)), Assoc(Ref(w.b), Chr('1'))), "f ( a, b => '1' ) ", nullptr},
        {Agg(Assoc(Int(0), Ref(w.a)), Assoc(Text("others"), Chr('0'))), " (0 => a, others => '0') ", nullptr},
        {new Array_elem_expr(Ref(w.a), Agg(Int(1), Int(2))), "a( (1, 2) )", nullptr},
        {new Record_field_expr(Ref(w.a), Safe_strdup("f")), "a.f", nullptr},
        {new Record_field_expr(nullptr, Safe_strdup("all")), "NULL.all", nullptr},
        {new Attribute_name_expr(Ref(w.a), w.f, nullptr), "a'f", nullptr},
        {new Attribute_name_expr(Ref(w.a), w.f, Int(2)), "a'f (2)", nullptr},
        {new Qualified_expression(w.bit_vector, Agg(Chr('1'))), "bit_vector' ( \"1\" ) ", nullptr},
        {new Allocate_expr(nullptr, w.bit_vector, Agg(Chr('1'))), "bit_vector' ( \"1\" ) ", nullptr},
        {new Type_conversion(w.integer, Ref(w.n)), "integer ( n ) ", nullptr},
        {new Sym_expr(w.bit, nullptr), "bit", nullptr},
        {new Expr_node, "<*** Unknown Expr_node ***>", nullptr},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Vhdl(c.e), c.text);
        // Runs for all the cases, so a form without quotes is also checked to stay unchanged in
        // the bare mode.
        EXPECT_EQ(Vhdl(c.e, 1), c.bare ? c.bare : c.text) << c.text;
        c.e->release();
    }
}

TEST(ExpressionPrinting, OperatorTexts) {
    // The codes up to 62 are the character codes of the operators themselves; the longer texts
    // have codes above 255. Different codes may share a text: 266 and 338 both give <=, and 38 and
    // 0x126 both give &.
    std::vector<std::pair<int, std::string>> texts = {
        {0, ""},      {38, "&"},    {42, "*"},    {43, "+"},     {45, "-"},      {47, "/"},     {60, "<"},
        {61, "="},    {62, ">"},    {266, "<="},  {267, "=>"},   {288, ":="},    {325, "NAND"}, {326, "NOR"},
        {327, "AND"}, {328, "OR"},  {329, "XOR"}, {330, "XNOR"}, {331, "SLL"},   {332, "SRL"},  {333, "SLA"},
        {334, "SRA"}, {335, "ROL"}, {336, "ROR"}, {337, "/="},   {338, "<="},    {339, ">="},   {341, "NOT"},
        {342, "ABS"}, {343, "**"},  {344, "MOD"}, {345, "REM"},  {359, "AFTER"}, {0x126, "&"}};
    for (auto& t : texts) EXPECT_EQ(Operator_text(t.first), t.second) << t.first;
    // Each one-character text stays valid after later calls.
    const char* plus = Operator_text(43);
    // If the one-character texts shared a single buffer, this call would turn the + fetched before
    // into a -.
    Operator_text(45);
    EXPECT_STREQ(plus, "+");
    Char_literal_expr q('Z', nullptr);
    // Four bytes are just enough: two quotes, the character and the terminating NUL.
    char buffer[4];
    EXPECT_STREQ(q.quoted_text(buffer), "'Z'");
}

// ---- aggregates ----

TEST(Aggregates, ElementsValuesAndStrings) {
    Design_world w;
    Aggregate_expr* s = Agg(Chr('0'), Chr('1'), Chr('1'));
    // The caller owns the returned string and has to give it to Safe_free.
    char* text = s->string_value();
    EXPECT_STREQ(text, "011");
    Safe_free(text);
    // The second argument is a choice, which makes this a named element. An aggregate with such an
    // element has no string value, so the next call gives null although all the values are
    // characters.
    s->add_element(Chr('0'), Ref(w.n));
    EXPECT_EQ(s->string_value(), nullptr);
    EXPECT_EQ(s->element_count(), 4);
    s->release();

    Aggregate_expr* empty = Agg();
    text = empty->string_value();
    EXPECT_STREQ(text, "");
    Safe_free(text);
    empty->release();

    Aggregate_expr* g = new Aggregate_expr(nullptr, nullptr);
    g->add_element(Ref(w.a), nullptr);
    g->add_others(Ref(w.b));
    g->add_optional(Chr('0'));
    EXPECT_EQ(g->element_count(), 3);
    // The others and _optional entries are defaults and are left out, so only a counts: 1 of 3.
    EXPECT_EQ(g->count_without_defaults(), 1);
    // An index below zero or at the element count gives null instead of reading outside the array.
    EXPECT_EQ(g->element_value(-1), nullptr);
    EXPECT_EQ(g->element_value(3), nullptr);
    // element_value looks through the association to its value, while element(1) below returns the
    // association itself, with the choice on its left.
    EXPECT_EQ(Vhdl(g->element_value(1)), "b");
    EXPECT_TRUE(Is_others_choice(As_association(g->element(1))->left()));
    EXPECT_TRUE(Is_optional_choice(As_association(g->element(2))->left()));
    g->set_element_value(1, Chr('1'));  // inside the association
    EXPECT_EQ(Vhdl(g), " (a, others => '1', _optional => '0') ");
    Expr_node* same = g->element(0);
    g->set_element_value(0, same);  // the same node: nothing changes
    // Storing a node in the place it already has must leave its count alone. Releasing the old
    // value first would free the node about to be stored.
    EXPECT_EQ(same->use_count, 1);
    // Index 5 in an array of three makes it six long. The places skipped, 3 and 4, hold null, so
    // code that walks the elements has to expect gaps.
    g->set_element_value(5, Chr('Z'));  // grows the array
    EXPECT_EQ(g->element_count(), 6);
    EXPECT_EQ(g->element(4), nullptr);

    // next() returns the value in both cases; assoc tells them apart. It is null for a plain
    // element and the association for a named one.
    Aggregate_iterator it(g);
    Binary_expr* assoc = nullptr;
    EXPECT_EQ(it.next(&assoc), same);
    EXPECT_EQ(assoc, nullptr);
    EXPECT_EQ(Vhdl(it.next(&assoc)), "'1'");
    EXPECT_NE(assoc, nullptr);

    // Removes the element, moves the others down (6 becomes 5) and passes the aggregate's
    // reference to the caller, who must release it.
    Expr_node* first = g->take_first();
    EXPECT_EQ(first, same);
    EXPECT_EQ(g->element_count(), 5);
    Expr_node* others_value = g->take_first();  // from an association: one reference for the caller
    EXPECT_EQ(Vhdl(others_value), "'1'");
    EXPECT_EQ(others_value->use_count, 1);
    first->release();
    others_value->release();
    g->release();
}

TEST(Aggregates, BuiltFromANodeListItTakesTheElementsAndReleasesTheList) {
    Design_world w;
    Tree_node_list* list = new Tree_node_list;
    list->line = 9;
    Expr_node* x = Ref(w.a);
    list->append(x);
    // Raises the list's count to 2. The constructor drops one, so the list survives at 1 and can
    // be inspected.
    list->acquire();  // keep the list to watch it
    Aggregate_expr* g = new Aggregate_expr(list);
    EXPECT_EQ(g->line, 9);
    EXPECT_EQ(list->use_count, 1);
    // The aggregate takes a reference of its own for each element, so x is held by the list and by
    // the aggregate until the list goes.
    EXPECT_EQ(x->use_count, 2);
    list->release();
    EXPECT_EQ(x->use_count, 1);
    EXPECT_EQ(g->element(0), x);
    g->release();
}

TEST(Aggregates, ChoiceWordsAndTheNullValue) {
    Design_world w;
    Vsymbol* null_type = New_symbol("null", Kind_type, nullptr, Code_null_type);
    Expr_node* null_value = new Sym_expr(null_type, nullptr);
    Expr_node* others = Text("others");
    Expr_node* optional = Text("_optional");
    Expr_node* other_text = Text("Others");
    EXPECT_TRUE(Is_null_expr(null_value));
    EXPECT_FALSE(Is_null_expr(others));
    EXPECT_TRUE(Is_others_choice(others));
    // The choice word is compared with its case: Others is ordinary text.
    EXPECT_FALSE(Is_others_choice(other_text));
    EXPECT_TRUE(Is_optional_choice(optional));
    EXPECT_FALSE(Is_optional_choice(null_value));
    for (Expr_node* e : {null_value, others, optional, other_text}) e->release();
    delete null_type;
}

// The first next_positional() takes '0'. The second meets 3 => '1', an association with a choice,
// which is fatal because the caller cannot handle names.
TEST(AggregatesDeath, NamedAssociationWhereOnlyPositionalIsAllowed) {
    EXPECT_FATAL(
        {
            Aggregate_expr* g = Agg(Chr('0'));
            g->add_element(Chr('1'), Int(3));
            Aggregate_iterator it(g);
            it.next_positional();
            it.next_positional();
        },
        "Abort:  \\(E35\\)");
}

// ---- what a name designates ----

// Replaces every call by a reference to one object.
struct Replacing_handler : Handle_function {
    // While this is null the handler returns the node it was given, which callers take as no
    // replacement.
    Variable_symbol* target = nullptr;
    // Counts requests of both kinds, so a test can tell whether an answer came from the handler or
    // from the node itself.
    int calls = 0;
    Expr_node* call(Function_call* node, int, int) override {
        ++calls;
        return target ? Ref(target) : node;
    }
    Expr_node* component(Component_subst* node, int, int) override {
        ++calls;
        return target ? Ref(target) : node;
    }
};

TEST(Names, NamedAndTargetVariables) {
    Design_world w;
    Expr_node* ref = Ref(w.a);
    EXPECT_EQ(ref->named_variable(), w.a);
    // The first argument selects whether a failure is reported: at the end of this test the same
    // literal gives E102 with 1 and nothing with 0. The second is the handler for calls, and may
    // be null.
    EXPECT_EQ(ref->target_variable(1, nullptr), w.a);
    ref->release();
    // An aggregate with a single positional element stands for that element. A choice, as in 0 =>
    // b below, takes this away, but an association without a choice still counts as positional.
    Aggregate_expr* one = Agg(Ref(w.b));
    EXPECT_EQ(one->named_variable(), w.b);
    EXPECT_EQ(one->target_variable(0, nullptr), w.b);
    one->release();
    Aggregate_expr* named = Agg(Assoc(Int(0), Ref(w.b)));
    EXPECT_EQ(named->named_variable(), nullptr);
    named->release();
    Aggregate_expr* positional = Agg(Assoc(nullptr, Ref(w.b)));
    EXPECT_EQ(positional->named_variable(), w.b);
    positional->release();

    // v(i) with an index that is not static: null and no message.
    Error_count = 0;
    Expr_node* elem = new Array_elem_expr(Ref(w.a), Ref(w.n));
    EXPECT_EQ(elem->target_variable(1, nullptr), nullptr);
    EXPECT_EQ(Error_count, 0);
    elem->release();

    Variable_symbol* literal = New_object("'1'", Kind_enum_literal, w.bit);
    Expr_node* c = new Char_literal_expr('1', literal, nullptr);
    EXPECT_EQ(c->target_variable(1, nullptr), literal);
    c->release();
    delete literal;

    // The message goes to standard output, so it is captured to look for its number.
    testing::internal::CaptureStdout();
    Expr_node* lit = Int(4);
    EXPECT_EQ(lit->target_variable(1, nullptr), nullptr);  // E102
    EXPECT_EQ(lit->target_variable(0, nullptr), nullptr);
    lit->release();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(E102)"), std::string::npos);
    // Two failed lookups but one error, since the second was asked not to report.
    EXPECT_EQ(Error_count, 1);
    Error_count = 0;
}

TEST(Names, CallsAskTheHandler) {
    Design_world w;
    Replacing_handler h;
    Function_call* call = Call(w.f, Assoc(nullptr, Ref(w.a)));
    // The handler is asked (first call) but returns the node unchanged, so no variable is found
    // and the lookup does not ask again.
    EXPECT_EQ(call->target_variable(0, &h), nullptr);  // the call stays itself
    h.target = w.b;
    EXPECT_EQ(call->target_variable(0, &h), w.b);
    Expr_node* actual = nullptr;
    // Looks at the argument, not at what the call stands for: the result is a although the
    // handler's target is b, and the handler is not asked.
    EXPECT_EQ(call->single_actual_variable(&actual), w.a);
    EXPECT_EQ(Vhdl(actual), "a");
    call->release();

    Component_subst* subst = new Component_subst(w.f, new Tree_node_list, 0);
    subst->result = w.c;
    // A substitution that already has its result answers from it. The count below is still 2, from
    // the two lookups on the call above.
    EXPECT_EQ(subst->target_variable(0, &h), w.c);
    EXPECT_EQ(h.calls, 2);
    Expr_node* copy = subst->clone();
    EXPECT_EQ(copy->target_variable(0, &h), w.b);  // the copy has no result: the handler again
    EXPECT_EQ(h.calls, 3);
    copy->release();
    subst->release();
}

TEST(Names, KindsValuesAndDelays) {
    Design_world w;
    Variable_symbol* bus = new Variable_symbol(Safe_strdup("s"), Kind_signal, w.bit, nullptr, 0, Signal_kind_bus);
    // An element has no kind of its own; both queries below are answered from the signal it
    // indexes.
    Expr_node* elem = new Array_elem_expr(Ref(bus), Int(0));
    EXPECT_EQ(elem->signal_kind(), Signal_kind_bus);
    EXPECT_EQ(elem->symbol_kind(), Kind_signal);
    elem->release();
    delete bus;

    Variable_symbol* k = New_object("k", Kind_constant, w.integer, Int(4));
    Expr_node* kref = Ref(k);
    int v = -1;
    EXPECT_EQ(kref->int_value(&v), 1);
    EXPECT_EQ(v, 4);
    // The value is looked up in the constant at each query, so the existing reference kref sees
    // the change.
    k->value = Chr('1');
    EXPECT_EQ(kref->bit_value(), 1);
    Expr_node* sref = Ref(w.a);  // a signal has no static value
    EXPECT_EQ(sref->int_value(&v), 0);
    // -1 means that there is no bit value, which keeps it apart from the valid results 0 and 1.
    EXPECT_EQ(sref->bit_value(), -1);
    kref->release();
    sref->release();
    delete k;

    Vsymbol* ulogic = New_symbol("std_ulogic", Kind_type, nullptr, Code_std_ulogic);
    Vsymbol* h = New_symbol("'H'", Kind_enum_literal, ulogic);
    Vsymbol* five = New_symbol("'5'", Kind_enum_literal, w.integer);
    // The literal's symbol decides how the character is read. 'H' counts as 1 only with the
    // std_ulogic symbol; '0' is 0 without a symbol, but not a bit when its symbol has type
    // integer.
    Char_literal_expr high('H', h, nullptr), plain_high('H', nullptr), zero('0', nullptr), odd('0', five, nullptr);
    EXPECT_EQ(high.bit_value(), 1);
    EXPECT_EQ(plain_high.bit_value(), -1);
    EXPECT_EQ(zero.bit_value(), 0);
    EXPECT_EQ(odd.bit_value(), -1);
    delete h;
    delete five;
    delete ulogic;

    Expr_node* delayed = Bin(Op_after, Ref(w.a), new Literal_expr(5, w.ns));
    // Starts at -1, which neither call below stores, so both 5 and the later 0 show that
    // split_after wrote the delay.
    int delay = -1;
    EXPECT_EQ(Vhdl(delayed->split_after(&delay)), "a");
    EXPECT_EQ(delay, 5);
    Expr_node* plain = Ref(w.a);
    // Without AFTER the node itself comes back and the delay is set to 0, so a value left from an
    // earlier call cannot be taken for this one's.
    EXPECT_EQ(plain->split_after(&delay), plain);
    EXPECT_EQ(delay, 0);
    plain->release();
    delayed->release();
}

}  // namespace
