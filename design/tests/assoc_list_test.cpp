// Association lists: positional and named elements, defaults and "open",
// partial formals, conversions, and the mode, type and length checks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "design/assoc_list.h"
#include "design/composite_variables.h"
#include "design/tests/design_test_util.h"

namespace {

// Fixture for lists built against a small port list. It adds the "open" constant and the no_op
// attribute to the standard table, and helpers that declare objects, gather ports into formals and
// collect a build's messages.
struct Association_lists : Table_fixture {
    Vsymbol* no_op = nullptr;

    void SetUp() override {
        Table_fixture::SetUp();
        t.open_symbol = object("open", bit, Kind_constant);
        no_op = t.add_symbol(New_symbol("no_op", Kind_attribute, integer), 1);
        // The counter behind the temporaries' names outlives a test; starting it again lets
        // PartialFormals expect tmp000 whatever ran before.
        Reset_assoc_counters();
    }

    Variable_symbol* object(const char* name, Vsymbol* type, int kind = Kind_signal, int mode = 0,
                            Expr_node* initial = nullptr) {
        Variable_symbol* v = t.declare_variable(Safe_strdup(name), kind, type, initial, 0, 1, 0);
        if (mode) v->set_mode(mode);
        return v;
    }

    struct Port {
        const char* name;
        Vsymbol* type;
        int mode;
        Expr_node* initial;
    };
    // The ports are declared in a scope of their own that is closed into a list, so they keep the
    // order of the braces: member(0) is the first port. The expected messages quote the name 'u1'.
    Field_list* ports(std::initializer_list<Port> list) {
        t.open_scope(nullptr, nullptr);
        for (const Port& p : list) object(p.name, p.type, Kind_port, p.mode, p.initial);
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        return Cast_to<Field_list>(
            t.add_symbol(new Field_list(Safe_strdup("u1"), open, close, Kind_port_list, nullptr), 1));
    }

    // The list built (level 1) and the messages it gave; the elements are
    // released.
    Assoc_list* build(Field_list* formals, Tree_node_list* elements, std::string* messages, int level = 1) {
        Assoc_list* list = nullptr;
        Error_count = 0;  // many lists in one test stay below the error limit
        *messages = Messages_of([&] { list = new Assoc_list(&t, formals, elements, level, nullptr, nullptr); });
        // The tests read the actuals after this release, so the list has to keep its own hold on
        // the expressions it takes over.
        elements->release();
        return list;
    }

    static std::string actual_text(Assoc_list* list, int i) {
        Variable_symbol* f;
        Expr_node* a;
        list->get(i, &f, &a);
        return a ? Vhdl(a) : "null";
    }
};

// The fold appends from left to right, so the argument order is the positional order; without
// arguments the list is empty, as DefaultsAndOpen needs.
template <class... E>
Tree_node_list* Elements(E... e) {
    Tree_node_list* list = new Tree_node_list;
    (list->append(e), ...);
    return list;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Association_lists, PositionalAndNamed) {
    Variable_symbol* a = object("a", bit);
    Variable_symbol* b = object("b", bit);
    Field_list* formals =
        ports({{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_in, nullptr}, {"z", bit, Mode_out, nullptr}});
    std::string m;
    // Three formals meet four actuals: the last, b, finds no formal, yet the first three are still
    // associated.
    Assoc_list* list = build(formals, Elements(Ref(a), Ref(b), Ref(a), Ref(b)), &m);
    EXPECT_TRUE(Has(m, "(E79) 'u1' has fewer formals than actuals: 'b' has none.")) << m;
    EXPECT_EQ(actual_text(list, 0), "a");
    EXPECT_EQ(actual_text(list, 2), "a");
    delete list;
    // A positional element after a named one is skipped; later named ones count.
    Variable_symbol* y = formals->member(1);
    Variable_symbol* z = formals->member(2);
    // Traced in order: y takes b, the positional a is skipped, z takes a, and the second y
    // replaces b with a. x stays without an actual, which gives E117 and prints as open below.
    list = build(formals, Elements(Assoc(Ref(y), Ref(b)), Ref(a), Assoc(Ref(z), Ref(a)), Assoc(Ref(y), Ref(a))), &m);
    EXPECT_TRUE(Has(m, "(E78) A positional association follows a named one.")) << m;
    EXPECT_TRUE(Has(m, "(E51) The formal 'y' is associated twice.")) << m;
    EXPECT_TRUE(Has(m, "(E117) The formal 'x' of 'u1' is not associated and has no default.")) << m;
    EXPECT_EQ(actual_text(list, 1), "a");
    EXPECT_EQ(actual_text(list, 2), "a");
    Expr_node* actual = nullptr;
    EXPECT_EQ(list->find("z", &actual), z);
    EXPECT_EQ(Vhdl(actual), "a");
    EXPECT_EQ(list->find("w", &actual), nullptr);
    // The pointer still held z's actual from the search before, so the null shows that a failed
    // find clears it.
    EXPECT_EQ(actual, nullptr);
    std::ostringstream os;
    list->print(os);
    EXPECT_EQ(os.str(), "Association list\nx => open\ny => a\nz => a\n");
    // The copy lives to the end of the test, past the deletion of the list it was made from, so it
    // must not depend on that list.
    Assoc_list copy(*list);
    EXPECT_EQ(actual_text(&copy, 1), "a");
    delete list;
    // An unknown name.
    Variable_symbol* w = object("w", bit);
    list = build(formals, Elements(Assoc(Ref(w), Ref(a))), &m);
    EXPECT_TRUE(Has(m, "(E47) 'w' is no formal of this list.")) << m;
    delete list;
}

TEST_F(Association_lists, DefaultsAndOpen) {
    Variable_symbol* a = object("a", bit);
    Field_list* formals = ports({{"i", bit, Mode_in, Chr('1')},
                                 {"o", bit, Mode_out, nullptr},
                                 {"j", bit, Mode_in, nullptr},
                                 {"io", bit, Mode_inout, nullptr}});
    std::string m;
    Assoc_list* list = build(formals, Elements(), &m);
    // IN with a default: actual and value; OUT: "open" quietly; IN without
    // default: E117; INOUT: its type's default.
    EXPECT_EQ(actual_text(list, 0), "'1'");
    EXPECT_EQ(Vhdl(list->value_at(0)), "'1'");
    EXPECT_EQ(actual_text(list, 1), "open");
    EXPECT_TRUE(Has(m, "(E117) The formal 'j' of 'u1'")) << m;
    // The quotes belong to the search: a bare o would also match 'io' and ordinary words.
    EXPECT_FALSE(Has(m, "'o'")) << m;
    EXPECT_EQ(actual_text(list, 3), "'0'");
    delete list;
    // A non-IN formal whose actual names nothing.
    list = build(formals, Elements(Ref(a), Ref(a), Ref(a), Chr('1')), &m, 0);
    // The fourth actual goes to io, whose mode INOUT needs something to drive. The outer quotes
    // are the message's own, around the literal '1'. This list is built at level 0, the others at
    // level 1.
    EXPECT_TRUE(Has(m, "(E123) The actual ''1'' names no object the formal can drive.")) << m;
    delete list;
}

TEST_F(Association_lists, ChecksAndConversions) {
    Variable_symbol* a = object("a", bit);
    Variable_symbol* n = object("n", integer);
    Variable_symbol* in_port = object("pin", bit, Kind_port, Mode_in);
    Variable_symbol* k = object("k", bit, Kind_constant);
    Variable_symbol* v4 = object("v4", bits(0, 3));
    Field_list* formals =
        ports({{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_out, nullptr}, {"w", bits(0, 2), Mode_in, nullptr}});
    std::string m;
    // One build reports all three mismatches, so a failed check does not stop the later ones: an
    // integer for a bit, an IN port for an OUT formal, and the 4 elements of bits(0, 3) against
    // the 3 of bits(0, 2).
    Assoc_list* list = build(formals, Elements(Ref(n), Ref(in_port), Ref(v4)), &m);
    EXPECT_TRUE(Has(m, "(E70) The actual 'n' of type 'integer' does not fit the formal 'x' of type 'bit'.")) << m;
    EXPECT_TRUE(Has(m, "(E61) The formal 'y' of mode OUT cannot be associated with 'pin' of mode IN in 'u1'.")) << m;
    EXPECT_TRUE(Has(m, "(E150) The actual 'v4' has 4 elements; the formal 'w' has 3.")) << m;
    delete list;
    // Port maps take signals only; a one-argument call stands for its argument.
    Vsymbol* f = t.add_symbol(New_symbol("to_bit", Kind_function, bit), 1);
    list = build(formals, Elements(Ref(k), Call(f, Ref(a))), &m);
    EXPECT_TRUE(Has(m, "(E122) The actual 'k' of a port map is not a signal.")) << m;
    EXPECT_TRUE(Has(m, "(E139) The actual of the OUT formal 'y' cannot be a conversion.")) << m;
    EXPECT_EQ(actual_text(list, 1), "a");
    delete list;
    // With no_op on the function the call is no longer replaced by its argument: E122 now quotes
    // the whole call, including the space it prints at its end.
    f->set_attribute(no_op, Int(0), 0);
    list = build(formals, Elements(Ref(a), Call(f, Ref(a))), &m);
    EXPECT_TRUE(Has(m, "(E122) The actual 'to_bit ( a ) ' of a port map is not a signal.")) << m;
    delete list;
    // The predefined "open" as an actual leaves the port unconnected.
    ASSERT_NE(t.open_symbol, nullptr);
    list = build(formals, Elements(Ref(a), Ref(t.open_symbol)), &m);
    // The symbol is a constant like k, which gave E122 above, so the missing message shows that
    // "open" is exempt from the signal check.
    EXPECT_FALSE(Has(m, "E122")) << m;
    EXPECT_EQ(actual_text(list, 1), "open");
    delete list;
}

TEST_F(Association_lists, PartialFormals) {
    Variable_symbol* a = object("a", bit);
    Variable_symbol* b = object("b", bit);
    Field_list* formals = ports({{"p", bits(0, 1), Mode_in, nullptr}, {"q", bits(0, 1), Mode_in, nullptr}});
    Variable_symbol* p = formals->member(0);
    Variable_symbol* q = formals->member(1);
    std::string m;
    // p gets both elements, one association each, and they come together as one aggregate (a, b).
    // q gets only element 1, so q(0) is reported.
    Assoc_list* list = build(
        formals,
        Elements(Assoc(new Array_elem_expr(Ref(p), Int(0)), Ref(a)), Assoc(new Array_elem_expr(Ref(p), Int(1)), Ref(b)),
                 Assoc(new Array_elem_expr(Ref(q), Int(1)), Ref(a))),
        &m);
    EXPECT_EQ(Trimmed(actual_text(list, 0)), "(a, b)");
    EXPECT_TRUE(Has(m, "(E133) The element 'q(0)' of a formal associated in part has no actual.")) << m;
    // The run-wide counter numbers the temporaries 000 and 001.
    EXPECT_NE(t.lookup("tmp000_p"), nullptr);
    EXPECT_NE(t.lookup("tmp001_q"), nullptr);
    delete list;
}

}  // namespace
