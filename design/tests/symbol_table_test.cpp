// Symbol tables: scopes and the backward walk, the lookups built on it, use
// clauses, adding and interning symbols, and the persistent form with the
// refusal of damaged tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/array_types.h"
#include "design/range_types.h"
#include "design/source_position.h"
#include "design/tests/design_test_util.h"
#include "design/use_clauses.h"
#include "foundation/frame/report.h"
#include "foundation/store/source_names.h"
#include "foundation/store/store_registration.h"
#include "tests/support/expect_fatal.h"

namespace {

// Every test gets its own empty table. Error_count is global to the program, so it is zeroed
// before and after each test; otherwise a count left by one test would break the exact counts
// another one checks.
struct Tables : testing::Test {
    Symbol_table t;

    void SetUp() override { Error_count = 0; }
    void TearDown() override { Error_count = 0; }

    // Returns what add_symbol returns, which is the symbol the table kept. That need not be the
    // new one: a full constant declaration yields the earlier deferred symbol.
    Vsymbol* add(const char* name, int kind = Kind_signal) { return t.add_symbol(New_symbol(name, kind)); }
};

TEST_F(Tables, ClosedRegionsAreSkippedAndOuterNamesSeenFromInside) {
    Vsymbol* x = add("x");
    Start_scope* start = t.open_scope(nullptr, nullptr);
    Vsymbol* y = add("y");
    EXPECT_EQ(t.lookup("x"), x);  // declared before the region
    EXPECT_EQ(t.lookup("y"), y);
    EXPECT_EQ(t.lookup_local("x"), nullptr);  // the region's start ends a local walk
    Vsymbol* inner_x = add("x");
    EXPECT_EQ(t.lookup("x"), inner_x);
    EXPECT_EQ(t.innermost_scope(), start);
    EXPECT_EQ(Enclosing_scope_start(y), start);
    // Closing links the two marks to each other. A later backward walk that meets the End_scope
    // can then jump to its Start_scope and go on before it, which is why "y" is no longer found
    // below.
    End_scope* end = t.close_scope_simple();
    EXPECT_EQ(end->start, start);
    EXPECT_EQ(start->end, end);
    EXPECT_EQ(t.innermost_scope(), nullptr);
    Vsymbol* z = add("z");
    EXPECT_EQ(t.lookup("y"), nullptr);
    EXPECT_EQ(t.lookup("x"), x);
    EXPECT_EQ(Enclosing_scope_start(z), nullptr);  // the closed region is passed over
    EXPECT_EQ(Enclosing_scope_start(x), nullptr);  // the first entry
    // find_of_kind walks every entry, closed regions included.
    EXPECT_EQ(t.find_of_kind("y", Kind_signal), y);
    EXPECT_EQ(t.find_of_kind("y", Kind_constant), nullptr);
    EXPECT_EQ(t.lookup_of_kind("x", Kind_signal), x);
    EXPECT_EQ(t.lookup_of_kind("x", Kind_constant), nullptr);
    // The list keeps every entry in the order added, closed regions and their marks included. With
    // the second argument 1 only the entries outside the closed region are listed.
    EXPECT_EQ(Names(t), (std::vector<std::string>{"x", "<Start scope>", "y", "x", "<End scope>", "z"}));
    EXPECT_EQ(Names(t, 1), (std::vector<std::string>{"x", "z"}));
}

TEST_F(Tables, ContinuedAndSecondRegions) {
    Vsymbol* g = add("g");
    add("ent", Kind_entity);
    // This form also sets default_kind for the region. The later open_scope with -1 names no new
    // kind, and Kind_port is still in force there.
    t.open_scope(Kind_port, nullptr, nullptr);
    EXPECT_EQ(t.default_kind, Kind_port);
    Vsymbol* p = add("p", Kind_port);
    Vsymbol* q = add("q", Kind_port);
    End_scope* entity_end = t.close_scope_simple();
    Vsymbol* between = add("between");
    // The architecture's region continues the entity's.
    t.open_scope(-1, entity_end, nullptr);
    EXPECT_EQ(t.default_kind, Kind_port);
    Vsymbol* s = add("s");
    // The entity's declarations belong to the architecture's region.
    std::string out = Messages_of([&] { add("q"); });
    EXPECT_NE(out.find("(E52) 'q'"), std::string::npos);
    EXPECT_EQ(Error_count, 1);
    // The lambda above dropped the pointer returned for the second "q", so it is fetched as the
    // current entry. This also shows that a symbol refused with E52 is still put in the list.
    Vsymbol* own_q = Cast_to<Vsymbol>(t.current);
    EXPECT_EQ(t.lookup_local("p"), p);
    EXPECT_EQ(t.lookup_local("s"), s);
    EXPECT_EQ(t.lookup_local("q"), own_q);  // declared inside wins
    // "between" was added after the entity's end and before the architecture's start. A local walk
    // jumps from the architecture's start straight to the entity's end, so it misses this entry,
    // while a full lookup finds it.
    EXPECT_EQ(t.lookup_local("between"), nullptr);
    EXPECT_EQ(t.lookup_local("g"), nullptr);
    EXPECT_EQ(t.lookup("between"), between);
    EXPECT_EQ(t.lookup("g"), g);
    Visible_entry_iterator visible(t.current);
    std::vector<std::string> seen;
    while (Sym_entry* e = visible.next()) seen.push_back(e->name());
    // The order of a full walk: the architecture's own "q" and "s", then the continued entity
    // region backwards, then what stands before the architecture's start. When that last part
    // reaches the entity's region again it is skipped as closed, so "p" and the entity's "q"
    // appear only once.
    EXPECT_EQ(seen, (std::vector<std::string>{"q", "s", "q", "p", "between", "ent", "g"}));
    End_scope* arch_end = t.close_scope_simple();
    EXPECT_EQ(t.lookup("s"), nullptr);
    // A region with a second region searches that one after itself.
    t.open_scope(nullptr, arch_end);
    EXPECT_EQ(t.lookup("s"), s);
    // The second region serves full lookups only. A region given as the first argument, as
    // entity_end was above, counts as part of the new region and is searched by local walks too.
    EXPECT_EQ(t.lookup_local("s"), nullptr);
    t.close_scope_simple();
    (void)q;
}

TEST_F(Tables, RedeclarationsInOneRegion) {
    // The kinds of two declarations of the same name, in the order they are added, and whether the
    // second one must report E52.
    struct Case {
        int first, second;
        bool e52;
    } cases[] = {
        {Kind_signal, Kind_signal, true},        {Kind_signal, Kind_constant, true},
        {Kind_component, Kind_component, false}, {Kind_architecture, Kind_architecture, false},
        {Kind_signal, Kind_attribute, false},    {Kind_attribute, Kind_signal, false},
        {Kind_attribute, Kind_attribute, true},
    };
    // A fresh table for each pair keeps the earlier "a" symbols out of the check, and Error_count
    // is zeroed after the first add so that only the second declaration is counted.
    for (const Case& c : cases) {
        Symbol_table table;
        Vsymbol* a = table.add_symbol(New_symbol("a", c.first));
        Error_count = 0;
        std::string out = Messages_of([&] { table.add_symbol(New_symbol("a", c.second)); });
        EXPECT_EQ(Error_count, c.e52 ? 1 : 0) << c.first << " " << c.second;
        if (c.e52) {
            EXPECT_NE(out.find("(E52) 'a' is already declared in this region."), std::string::npos) << out;
        }
        // Both stay listed; an object or type wins over an attribute declaration.
        EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "a"}));
        Vsymbol* found = table.lookup("a");
        // The result is an attribute declaration only if there is nothing else of that name. For
        // signal then attribute, the backward walk meets the attribute first but must go on to the
        // signal.
        EXPECT_EQ(found->kind == Kind_attribute, c.first == Kind_attribute && c.second == Kind_attribute);
        if (c.second == Kind_attribute && c.first != Kind_attribute) {
            EXPECT_EQ(found, a);
        }
    }
    // A clash only counts inside the region; the check can be skipped.
    Error_count = 0;
    add("b");
    t.open_scope(nullptr, nullptr);
    // The outer "b" lies in another region, so this one hides it without an error.
    add("b");
    // This "b" does repeat a name of the same region. The last argument 1 turns the check off, and
    // the count stays 0.
    t.add_symbol(New_symbol("b", Kind_signal), 1);
    EXPECT_EQ(Error_count, 0);
    t.close_scope_simple();
}

// An attribute declaration is only a fallback: a lookup remembers it and returns it when the rest
// of the walk finds no other symbol of that name.
TEST_F(Tables, AttributeDeclarationsGiveWayToOtherSymbols) {
    Vsymbol* only = add("goal", Kind_attribute);
    EXPECT_EQ(t.lookup("goal"), only);
    Vsymbol* sig = add("goal", Kind_signal);
    EXPECT_EQ(t.lookup("goal"), sig);
    Vsymbol* attr = add("keep", Kind_attribute);
    // The name begins with "keep" but is not equal to it. The lookup of "keep" must still give the
    // attribute, so whole names are compared.
    Vsymbol* keep_signal = add("keep_signal");
    EXPECT_EQ(t.lookup("keep"), attr);
    t.open_scope(nullptr, nullptr);
    add("goal", Kind_attribute);  // declared last, inside a region
    // The preference for other symbols reaches across regions: the attribute is nearer, yet the
    // signal outside the region is returned.
    EXPECT_EQ(t.lookup("goal"), sig);
    t.close_scope_simple();
    // A null name is allowed and finds nothing.
    EXPECT_EQ(t.lookup(nullptr), nullptr);
    (void)keep_signal;
}

// A constant without a value followed by one of the same name with a value is a completion, not a
// redeclaration. The value moves into the first symbol, so pointers already taken to it stay valid
// and see the value 5.
TEST_F(Tables, DeferredConstantIsCompleted) {
    Variable_symbol* deferred = New_object("c", Kind_constant, nullptr);
    EXPECT_EQ(t.add_symbol(deferred), deferred);
    Variable_symbol* full = New_object("c", Kind_constant, nullptr, Int(5));
    // The call returns the first symbol, not its argument. Callers must go on with the returned
    // pointer, since the second symbol does not enter the list.
    EXPECT_EQ(t.add_symbol(full), deferred);
    EXPECT_EQ(Error_count, 0);
    ASSERT_NE(deferred->initial_value, nullptr);
    EXPECT_EQ(Vhdl(deferred->initial_value), "5");
    // One use means that the deferred symbol is the sole holder of the value after the transfer.
    EXPECT_EQ(deferred->initial_value->use_count, 1);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"c"}));
}

// Enumeration literals are declared in a region of their own but must be seen outside it. Closing
// as a list puts Mark_sym_list entries where the scope marks would stand, and walks do not jump
// over those.
TEST_F(Tables, ScopeClosedAsListStaysVisible) {
    t.open_scope(nullptr, nullptr);
    Vsymbol* red = add("red", Kind_enum_literal);
    add("green", Kind_enum_literal);
    Mark_sym_list *open, *close;
    t.close_scope_as_list(open, close);
    EXPECT_EQ(open->next, red);
    EXPECT_EQ(close->prev->name(), std::string("green"));
    EXPECT_EQ(t.lookup("red"), red);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"<Mark_sym_list>", "red", "green", "<Mark_sym_list>"}));
}

TEST_F(Tables, ClosingWithoutAnOpenScopeIsFatal) { EXPECT_FATAL(t.close_scope_simple(), "no open scope to close"); }

TEST_F(Tables, PrintIndentsRegions) {
    t.append(new Sym_named_entry(Safe_strdup("x")));
    t.open_scope(nullptr, nullptr);
    t.append(new Sym_named_entry(nullptr));
    t.open_scope(nullptr, nullptr);
    t.append(new Sym_named_entry(Safe_strdup("y")));
    std::ostringstream os;
    t.print(os);
    // Both scope marks are printed at the depth of the region they bound, one tab for each level,
    // and an entry with a null name is printed as "<unnamed>". Regions still open need no end mark
    // to be printed.
    EXPECT_EQ(os.str(), "x\n\t<Start scope>\n\t<unnamed>\n\t\t<Start scope>\n\t\ty\n");
    t.close_scope_simple();
    t.close_scope_simple();
    t.append(new Sym_named_entry(Safe_strdup("z")));
    os.str("");
    t.print(os);
    EXPECT_EQ(os.str(),
              "x\n\t<Start scope>\n\t<unnamed>\n\t\t<Start scope>\n\t\ty\n\t\t<End scope>\n\t<End scope>\nz\n");
    EXPECT_GT(t.memory_size(), 0);
}

TEST_F(Tables, InsertUnlinkAndCurrent) {
    Vsymbol* a = add("a");
    Vsymbol* c = add("c");
    Vsymbol* b = New_symbol("b", Kind_signal);
    // Inserting in the middle leaves current alone; only removing the current entry or appending
    // moves it.
    t.insert_after(b, a);
    EXPECT_EQ(t.current, c);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "b", "c"}));
    t.unlink(c);
    // Removing the last entry moves both current and tail back to its predecessor, so neither is
    // left pointing at an entry outside the list.
    EXPECT_EQ(t.current, b);
    EXPECT_EQ(t.tail, b);
    t.unlink(c);  // not in the list: nothing happens
    t.current = a;
    // Appending goes after current, not after tail. With current set back to "a", "c" lands
    // between "a" and "b".
    t.append(c);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"a", "c", "b"}));
    t.unlink(a);
    EXPECT_EQ(t.head, c);
    EXPECT_EQ(t.holds(b), 1);
    EXPECT_EQ(t.holds(a), 0);
    // An unlinked entry no longer belongs to the table, so the test has to delete it. "c" was put
    // back and goes with the table.
    delete a;
}

// Interning gives one shared object for equal types, so types can be compared by pointer. The
// second "0 to 7" yields the first object and adds no entry; "7 downto 0" covers the same values
// but differs in direction and bounds, so it gets its own entry.
TEST_F(Tables, InternSharesEqualTypes) {
    Vsymbol* integer = add("integer", Kind_type);
    integer->code = Code_integer;
    t.integer_type = integer;
    Vsymbol* r1 = t.intern(new Range_type(0, Direction_to, 7, integer));
    // The table takes over the new object in either case. After the call only the returned pointer
    // may be used.
    Vsymbol* r2 = t.intern(new Range_type(0, Direction_to, 7, integer));
    EXPECT_EQ(r1, r2);
    EXPECT_STREQ(r1->name(), "0 to 7");
    Vsymbol* r3 = t.intern(new Range_type(7, Direction_downto, 0, integer));
    EXPECT_NE(r3, r1);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"integer", "0 to 7", "7 downto 0"}));
}

TEST_F(Tables, UsesIeeeAndPackageMembers) {
    EXPECT_EQ(t.uses_ieee(nullptr), 0);
    // The name alone is not enough: a signal called "ieee" leaves the answer at 0, and only an
    // entry of Kind_library changes it.
    add("ieee", Kind_signal);
    EXPECT_EQ(t.uses_ieee(nullptr), 0);
    // The check is skipped because "ieee" is already declared as a signal in this region.
    t.add_symbol(New_symbol("ieee", Kind_library), 1);
    EXPECT_EQ(t.uses_ieee(nullptr), 1);
    EXPECT_EQ(t.ieee_used, 1);
    // No primitive_package has been set in this table, so there is nowhere to search and the
    // result is null.
    EXPECT_EQ(t.find_package_member("and2"), nullptr);
}

// Table `used` holds a package with primitives; `t` includes it.
TEST_F(Tables, IncludedTablesAndTheirPrimitivePackage) {
    Symbol_table* used = new Symbol_table;
    Vsymbol* integer = used->add_symbol(New_symbol("integer", Kind_type, nullptr, Code_integer));
    Vsymbol* atomic = used->add_symbol(New_symbol("atomic_rtl", Kind_attribute, integer));
    used->open_scope(nullptr, nullptr);
    Vsymbol* and2 = used->add_symbol(New_symbol("and2", Kind_component));
    Start_scope* s;
    End_scope* e;
    // Hands back both marks of the closed region. The Parent_type takes them as the bounds of its
    // members, which is how "and2" can be found through the package later.
    used->close_scope(s, e);
    Parent_type* rtl = new Parent_type(Safe_strdup("rtlpkg"), s, e, Kind_package, nullptr);
    used->add_symbol(rtl);
    used->primitive_package = rtl;
    Vsymbol* hidden = add("hidden");
    Parent_type* own = new Parent_type(Safe_strdup("own"), nullptr, nullptr, Kind_package, nullptr);
    t.add_symbol(own);
    t.primitive_package = own;
    t.open_scope(nullptr, nullptr);
    t.add_table_use("rtlpkg", used);
    EXPECT_EQ(t.primitive_package, own);  // this table's package has no static "atomic_rtl"
    EXPECT_EQ(t.lookup("rtlpkg"), rtl);
    EXPECT_EQ(t.lookup_local("rtlpkg"), rtl);  // a whole table is searched by local walks too
    EXPECT_EQ(t.lookup("hidden"), hidden);
    EXPECT_EQ(t.lookup("and2"), nullptr);  // inside the package's closed region
    // With this attribute set on the table's own package, the next included table may replace it.
    // The first add_table_use, made before the attribute was there, left the package in place.
    own->set_attribute(atomic, Int(1), 0);
    Symbol_table* again = new Symbol_table;
    // "again" only points to the package; the package itself is an entry of `used`.
    again->primitive_package = rtl;
    t.add_table_use("again", again);
    EXPECT_EQ(t.primitive_package, rtl);
    // The search goes into the region of the primitive package itself, so it finds "and2" where
    // the plain lookup above had to skip the closed region.
    EXPECT_EQ(t.find_package_member("and2"), and2);
    t.close_scope_simple();
}

// ---- use clauses ----

struct Use_clauses : Tables {
    // Gives the clauses their name, such as "lib.pkg.all". It is a member of the fixture and is
    // not added to the table.
    Sym_named_entry unit{Safe_strdup("lib.pkg")};
    Vsymbol* pkg_c = nullptr;
    Vsymbol* pkg_d = nullptr;
    // The end mark is what a clause is given: the walk enters the package there and runs backwards
    // to its start.
    End_scope* pkg_end = nullptr;

    // A package region declaring c and d.
    void SetUp() override {
        Tables::SetUp();
        t.open_scope(nullptr, nullptr);
        pkg_c = add("c");
        pkg_d = add("d");
        pkg_end = t.close_scope_simple();
    }
};

TEST_F(Use_clauses, UseAllIsHiddenByLaterDeclarations) {
    Vsymbol* before = add("d");
    t.append(new Use_all(&unit, pkg_end));
    EXPECT_STREQ(t.current->name(), "lib.pkg.all");
    EXPECT_EQ(t.lookup("c"), pkg_c);
    // Walking back from the end, the clause is met before the older "d" and so the package's
    // symbol wins. A "c" added after the clause is met even earlier and hides the package's one.
    EXPECT_EQ(t.lookup("d"), pkg_d);  // the clause comes after the declaration
    Vsymbol* after = add("c");
    EXPECT_EQ(t.lookup("c"), after);
    EXPECT_EQ(t.lookup_local("d"), before);  // local walks never look through the clause
    std::ostringstream os;
    t.print(os);
    EXPECT_NE(os.str().find("USE lib.pkg.all\n"), std::string::npos);
}

TEST_F(Use_clauses, UseAlsoSearchesWhatPrecedesItFirst) {
    Vsymbol* before = add("d");
    t.append(new Use_also(&unit, pkg_end));
    // The reverse of Use_all: the walk first finishes with the entries before the clause and
    // searches the package only if they gave nothing. "d" therefore comes from the table and "c"
    // from the package.
    EXPECT_EQ(t.lookup("d"), before);
    EXPECT_EQ(t.lookup("c"), pkg_c);
    EXPECT_EQ(t.lookup_local("c"), nullptr);
}

TEST_F(Use_clauses, FiltersLearnTheLibraryOfTheClause) {
    t.append(new Use_all(&unit, pkg_end));
    Token_compare signals(Kind_signal);
    EXPECT_EQ(t.lookup_from("c", nullptr, &signals), pkg_c);
    // The filter receives the part of the unit's name before the first dot, "lib" of "lib.pkg",
    // when a match comes through the clause. Without a match the prefix stays null, as the
    // constant filter shows.
    EXPECT_STREQ(signals.prefix, "lib");
    Token_compare constants(Kind_constant);
    EXPECT_EQ(t.lookup_from("c", nullptr, &constants), nullptr);
    EXPECT_EQ(constants.prefix, nullptr);
    // A library name of any length.
    std::string long_library(80, 'l');
    Sym_named_entry long_unit(Safe_strdup((long_library + ".p").c_str()));
    Vsymbol* item = New_symbol("item", Kind_constant);
    // Use_item makes one symbol visible instead of a whole region. Like the other clauses it is
    // ignored by local walks and obeys the kind filter.
    t.append(new Use_item(&long_unit, item));
    EXPECT_STREQ(t.current->name(), (long_library + ".p.item").c_str());
    EXPECT_EQ(t.lookup("item"), item);
    EXPECT_EQ(t.lookup_local("item"), nullptr);
    EXPECT_EQ(t.lookup_from("item", nullptr, &constants), item);
    EXPECT_EQ(constants.prefix, long_library);
    EXPECT_EQ(t.lookup_from("item", nullptr, &signals), nullptr);
    // The clause only refers to the symbol, which was never added to a table, so the test must
    // delete it itself, after the last lookup that can reach it.
    delete item;
}

// ---- persistent form ----

// A table with every kind of entry, the standard symbols and source names.
struct Sample_table {
    Symbol_table* table = new Symbol_table;
    Source_names* names = new Source_names("ZYRA_NO_SUCH_ANCHOR");

    Sample_table() {
        Symbol_table& t = *table;
        names->add("top.vhd");
        names->add("pkg.vhd");
        t.primary = 1;
        t.bit_type = Declare_enumeration(t, "bit", {"'0'", "'1'"});
        t.bit_type->code = Code_bit;
        t.integer_type = t.add_symbol(New_symbol("integer", Kind_type, nullptr, Code_integer));
        t.open_symbol = Cast_to<Variable_symbol>(t.add_symbol(New_object("open", Kind_port, nullptr)));
        // The bounds 7 downto 0 give the "byte" array eight elements of "bit", hence the 2 to the
        // power of 8 = 256 values checked after reading.
        Vsymbol* range = t.intern(new Range_type(Int(7), Direction_downto, Int(0), t.integer_type));
        Vsymbol* index = t.integer_type->constrain(&t, range);
        t.intern(new Array_type(Safe_strdup("byte"), index, t.bit_type, &t, 1, nullptr));
        t.add_symbol(New_symbol("ent", Kind_entity));
        t.open_scope(nullptr, nullptr);
        t.add_symbol(New_object("p", Kind_port, t.bit_type));
        End_scope* entity_end = t.close_scope_simple();
        // Continues the entity's region, so a local lookup of "p" from inside this one must still
        // work after the table has been written and read.
        t.open_scope(entity_end, nullptr);
        t.open_scope(nullptr, nullptr);
        t.add_symbol(New_object("s0", Kind_enum_literal, nullptr));
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        t.add_symbol(new Enumeration_type(Safe_strdup("state"), open, close));
        Symbol_table* other = new Symbol_table;
        other->add_symbol(New_symbol("far", Kind_constant));
        t.add_table_use("other", other);
        // This entry dies when the constructor returns, while the clauses live on in the table.
        // They therefore must not keep a pointer to it and need their own copy of the name.
        Sym_named_entry unit(Safe_strdup("work.p"));
        t.append(new Use_all(&unit, entity_end));
        t.append(new Use_also(&unit, entity_end));
        t.append(new Use_item(&unit, t.bit_type));
        t.close_scope_simple();
        // The last entry is thus a Start_scope without an end, with the End_scope before it and
        // the Use_item before that. The round trip test steps back from tail by this order.
        t.open_scope(nullptr, nullptr);  // left open
    }
    ~Sample_table() {
        delete table;
        delete names;
    }
};

// The printed form serves as the measure of equality for two tables, since their entries are
// different objects at different addresses.
std::string Printed(const Object* o) {
    std::ostringstream os;
    o->print(os);
    return os.str();
}

TEST(TablePersistence, RoundTripKeepsEntriesRegionsAndStandardSymbols) {
    Reset_design_sources();
    Set_primary_symbol_table(nullptr);
    Sample_table sample;
    The_design_sources().names = sample.names;
    // A node after the table: its file number moves by the names known before.
    Expr_node* node = Int(1);
    // File 1 is "pkg.vhd" in the sample's names, which count from 0. Three names are known before
    // reading, so the number must become 1 + 3 = 4.
    node->file_number = 1;
    Object_array root;
    root[0] = sample.table;
    root[1] = node;
    std::string path = Temp_name("table.vif");
    Write_root(&root, path);
    node->release();

    Source_names earlier("ZYRA_NO_SUCH_ANCHOR");
    for (const char* n : {"a.vhd", "b.vhd", "c.vhd"}) earlier.add(n);
    The_design_sources().names = &earlier;
    // The reader reports its progress only when logging is on, so the level is raised just for
    // this read and the output captured.
    Log_level = 1;
    testing::internal::CaptureStdout();
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    std::string log = testing::internal::GetCapturedStdout();
    Log_level = 0;
    ASSERT_NE(back, nullptr);
    EXPECT_NE(log.find("Before reading in symbol table"), std::string::npos) << log;
    // The count takes in scope marks, list marks and use clauses as well as symbols, so a change
    // to the entries made in Sample_table changes this number.
    EXPECT_NE(log.find("After reading in 25 symbols"), std::string::npos) << log;
    Symbol_table* t = Cast_to<Symbol_table>((*back)[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Printed(t), Printed(sample.table));
    EXPECT_EQ(t->current, t->tail);
    // Although the last region was written while open, reading does not rebuild the stack of open
    // scopes or the default kind. A table that was read is for lookups, not for closing that
    // region.
    EXPECT_TRUE(t->scope_stack.empty());
    EXPECT_EQ(t->default_kind, 0);
    // The sample was written with primary set, and reading such a table installs it as the primary
    // one.
    EXPECT_EQ(Primary_symbol_table(), t);
    EXPECT_EQ(The_design_sources().file_offset, 3);
    ASSERT_NE(The_design_sources().names, &earlier);
    // The names read from the file form a new object with its own numbering from 0; file_offset
    // says how far it is shifted against the names known before.
    EXPECT_STREQ(The_design_sources().names->file_name(1), "pkg.vhd");
    EXPECT_EQ(Cast_to<Tree_node>((*back)[1])->file_number, 4);
    EXPECT_STREQ(t->bit_type->name(), "bit");
    EXPECT_STREQ(t->open_symbol->name(), "open");
    // A standard symbol that was not set when the table was written comes back as null.
    EXPECT_EQ(t->boolean_type, nullptr);
    // The regions and clauses work as before.
    EXPECT_EQ(Cast_to<Vsymbol>(t->lookup_from("far", t->tail->prev)), nullptr);  // the closing mark
    Sym_entry* inside = t->tail->prev->prev;                                     // the Use_item
    EXPECT_STREQ(inside->name(), "work.p.bit");
    // Started from an entry inside the region, the walk does see the other table. Started from the
    // closing mark, as above, it jumps over the region.
    EXPECT_STREQ(t->lookup_from("far", inside)->name(), "far");
    EXPECT_STREQ(t->lookup_local("p", inside)->name(), "p");
    Array_type* byte = Cast_to<Array_type>(t->lookup("byte"));
    ASSERT_NE(byte, nullptr);
    int left, right;
    EXPECT_EQ(byte->range(left, right, 1), 1);
    EXPECT_EQ(left, 7);
    EXPECT_EQ(byte->own_length, 1);
    EXPECT_EQ(byte->value_count(), 256);

    // The pointer is kept because the reset below clears the global one. These names were created
    // by reading, so the test deletes them; `earlier` lives on the stack.
    Source_names* read_names = The_design_sources().names;
    Cast_to<Tree_node>((*back)[1])->release();
    delete t;
    delete back;
    delete read_names;
    Reset_design_sources();
    EXPECT_EQ(Primary_symbol_table(), nullptr);  // a deleted table is no longer primary
}

// Damaged copies of a table: reading, looking names up from every entry,
// printing and deleting what was read either works or stops with a fatal
// message (status 255), never anything else, and never hangs.
TEST(TablePersistence, DamagedTablesEndCleanly) {
    Reset_design_sources();
    std::string path = Temp_name("whole_table.vif"), damaged = Temp_name("damaged_table.vif");
    {
        Sample_table sample;
        The_design_sources().names = sample.names;
        Write_root(sample.table, path);
        // Must come before the end of this block, where the sample deletes the names that the
        // global design sources still point to.
        Reset_design_sources();
    }
    // Each round passes a damaged copy of the file to the function, and the result lists the
    // rounds that neither finished nor stopped with a fatal message.
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 300, 17, [](const std::string& file) {
        Symbol_table* t = Cast_to<Symbol_table>(Read_root(file));
        // Damage may leave something that is not a table at the root. Ending here without an error
        // counts as a proper end.
        if (!t) return;
        std::ostringstream os;
        t->print(os);
        // Lookups start from every entry, not just the last, so that the jumps between scope
        // marks, continued regions and clauses are followed from each place where damage could
        // have bent them.
        for (Sym_entry* e = t->head; e; e = e->next)
            for (const char* n : {"far", "p", "bit", "s0", "'1'", "none"}) {
                t->lookup_from(n, e);
                t->lookup_local(n, e);
            }
        for (const char* n : {"far", "p", "bit", "state", "none"}) {
            t->lookup(n);
            t->find_of_kind(n, Kind_port);
        }
        // Deleting is part of what is tested: a wrong link or an entry owned twice may show up
        // only here.
        delete t;
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

TEST(TablePersistence, EmptyTableReadsEmpty) {
    Reset_design_sources();
    Symbol_table empty;
    std::string path = Temp_name("empty_table.vif");
    Write_root(&empty, path);
    Symbol_table* back = Cast_to<Symbol_table>(Read_root(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->head, nullptr);
    EXPECT_EQ(back->tail, nullptr);
    EXPECT_EQ(back->current, nullptr);
    EXPECT_EQ(back->primary, 0);
    delete back;
}

// A list whose first entry refers forward to an object written later; read
// as a symbol table it meets an entry that is not yet read.
class Forward_list : public Object {
    ZYRA_PERSISTENT(Forward_list)
public:
    Object* later = nullptr;
    void write_poly(Poly_write* w) const {
        w->write_reference(later, nullptr);
        // Ends the list after its single entry.
        w->write_byte(Tag_null);
    }
    // Empty because the object is never read back as this class: the translation has the reader
    // build a General_symbol_table from its bytes.
    void read_poly(Poly_read*) {}
};
Metaclass Forward_list::class_record;

TEST(TablePersistence, DamagedTablesAreRefused) {
    Reset_design_sources();
    // The class has to be known to the persistence code by name before an object of it can be
    // written.
    Enroll_class<Forward_list>("Forward_list");
    std::string path = Temp_name("damaged_table.vif");
    {
        Forward_list forward;
        Sym_named_entry entry(Safe_strdup("e"));
        // `forward` is element 0 and `entry` element 1 of the root, so the reference is written
        // before the entry itself.
        forward.later = &entry;
        Object_array root;
        root[0] = &forward;
        root[1] = &entry;
        Write_root(&root, path);
    }
    Poly_translate* translation = nullptr;
    // Records of the first class are read as the second, which makes the table reader meet the
    // forward reference.
    Add_poly_translation(translation, &Forward_list::class_record, &General_symbol_table::class_record);
    EXPECT_FATAL(
        {
            Poly_read r(path.c_str());
            r.check(nullptr);
            r.set_translation(translation);
            r.read_group();
        },
        "\\(E33\\).*not yet read");
    delete translation;

    // One entry listed by two tables.
    {
        Symbol_table a, b;
        Sym_named_entry* shared = new Sym_named_entry(Safe_strdup("shared"));
        a.append(shared);
        // Set by hand, because append would change the links of an entry that already stands in
        // the list of `a`.
        b.head = b.tail = b.current = shared;
        Object_array root;
        root[0] = &a;
        root[1] = &b;
        Write_root(&root, path);
        // Empties `b` again before both tables are destroyed, or the shared entry would be deleted
        // twice.
        b.head = b.tail = b.current = nullptr;
    }
    EXPECT_FATAL(Read_root(path), "\\(E26\\)");

    // An End_scope before its Start_scope.
    {
        Symbol_table t;
        Start_scope* s = t.open_scope(nullptr, nullptr);
        End_scope* e = t.close_scope_simple();
        t.unlink(e);
        // Puts the end mark in front of its own start while the two still point to each other. A
        // backward walk jumping from end to start would then move forward and could go round for
        // ever, so reading has to refuse this.
        t.insert_before(e, s);
        Write_root(&t, path);
    }
    EXPECT_FATAL(Read_root(path), "\\(E26\\)");

    // A table that owns itself through a use clause.
    {
        Symbol_table t;
        Use_sym_table* use = new Use_sym_table(Safe_strdup("me"), &t);
        t.append(use);
        Write_root(&t, path);
        // Breaks the circle after writing; otherwise destroying the table would delete the clause,
        // which would in turn delete the table.
        use->table = nullptr;
    }
    EXPECT_FATAL(Read_root(path), "\\(E26\\)");
}

}  // namespace
