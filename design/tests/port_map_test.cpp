// Component instances: association lists in design files, binding to an
// entity's lists, conversions through the caller's callbacks, signatures,
// the instance's printers and its design-file form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/assoc_list.h"
#include "design/composite_variables.h"
#include "design/config_specs.h"
#include "design/design_classes.h"
#include "design/port_map.h"
#include "design/synth_atts.h"
#include "design/tests/design_test_util.h"
#include "design/tests/staged_installation.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/store/pcontainers.h"

namespace {

// Builds component instances in a small symbol table, binds them to entities and checks the
// mappings, messages, signatures, printed text and what survives writing and reading. unit
// declares a component or an entity from Interface rows, Elements packs the actuals, and instance
// makes the Port_map and returns its messages. Binding then writes the generics' values and the
// ports' mappings into the entity's own lists. Names and numbers of generated objects come from
// counters, so the fixture resets these before each test.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Appends the nodes in argument order, because the comma operator works from left to right. The
// caller gets the list with one reference, to be released by itself or by instance.
template <class... E>
Tree_node_list* Elements(E... e) {
    Tree_node_list* list = new Tree_node_list;
    (list->append(e), ...);
    return list;
}

struct Interface {
    const char* name;
    Vsymbol* type;
    int mode;  // 0 for a generic
    Expr_node* initial;
};

// SetUp adds what the plain table does not have: the object open, a four-valued std_ulogic and the
// atomic_rtl attribute that marks primitives.
struct Instances : Table_fixture {
    Vsymbol* std_ulogic = nullptr;
    Vsymbol* atomic_rtl = nullptr;

    // Instances collect their synthesis attributes, whose names come from
    // the staged installation's devices.dat.
    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        Use_staged_installation();
        t.open_symbol = object("open", bit, Kind_constant);
        std_ulogic = Declare_enumeration(t, "std_ulogic", {"'U'", "'X'", "'0'", "'1'"});
        std_ulogic->code = Code_std_ulogic;
        atomic_rtl = t.add_symbol(New_symbol("atomic_rtl", Kind_attribute, integer), 1);
        // The tests expect fixed names and numbers, such as x_f_0 and instance number 1. Left-over
        // counters would make these depend on which tests ran before in the same process.
        Reset_assoc_counters();
        Reset_statement_state();
    }
    void TearDown() override {
        Leave_staged_installation();
        Table_fixture::TearDown();
    }

    // The mode is set when it is not 0, so a generic or a plain object keeps the one it was
    // declared with.
    Variable_symbol* object(const char* name, Vsymbol* type, int kind = Kind_signal, int mode = 0,
                            Expr_node* initial = nullptr) {
        Variable_symbol* v = t.declare_variable(Safe_strdup(name), kind, type, initial, 0, 1, 0);
        if (mode) v->set_mode(mode);
        return v;
    }

    // Declares the members in a scope of their own and closes that scope as a list between two
    // marks. The Field_list takes those marks and is appended to t, so it is written and read
    // along with the table. The kind of the list decides whether its members become ports or
    // generics.
    Field_list* list_of(int kind, std::initializer_list<Interface> members) {
        t.open_scope(nullptr, nullptr);
        for (const Interface& m : members)
            object(m.name, m.type, kind == Kind_port_list ? Kind_port : Kind_generic, m.mode, m.initial);
        Mark_sym_list *open, *close;
        t.close_scope_as_list(open, close);
        Field_list* list = new Field_list(nullptr, open, close, kind, nullptr);
        t.append(list);
        return list;
    }

    // An entity (or component) with its generic list (when any generics are
    // given) and port list, as the analyser declares them.
    Port_syms* unit(const char* name, int kind, std::initializer_list<Interface> generics,
                    std::initializer_list<Interface> ports) {
        Port_syms* owner = new Port_syms(Safe_strdup(name), nullptr, nullptr, kind);
        t.add_symbol(owner, 1);
        // One scope encloses both lists. The unit itself was added before it was opened and so
        // stands in the surrounding scope, where its marks then point to what lies inside.
        t.open_scope(nullptr, nullptr);
        // Without generics the member is left as it was, so such a unit has no generic list at
        // all, instead of an empty one.
        if (generics.size()) owner->generic_list_member = list_of(Kind_generic_list, generics);
        owner->port_list_member = list_of(Kind_port_list, ports);
        Start_scope* start;
        End_scope* end;
        t.close_scope(start, end);
        owner->set_marks(start, end);
        // Comes last, when both lists are in place.
        owner->name_lists();
        return owner;
    }

    // An instance built with its messages; the actuals are released.
    Port_map* instance(const char* label, Vsymbol* component, Tree_node_list* ports, Tree_node_list* generics,
                       std::string* messages) {
        Port_map* map = nullptr;
        Error_count = 0;
        *messages = Messages_of([&] {
            map = new Port_map(&t, label ? Safe_strdup(label) : nullptr, component, ports, generics, nullptr, 0,
                               nullptr, nullptr);
        });
        // The instance holds its own references to what it needs, so the lists can go here, and a
        // test can build them within the call. generics may be null.
        Release_node(ports);
        Release_node(generics);
        return map;
    }
};

// ---- association lists in design files ----

TEST_F(Instances, AssociationListReadsBackWithItsFormalsAndValues) {
    Variable_symbol* a = object("a", bit);
    Variable_symbol* b = object("b", bit);
    Field_list* formals = list_of(
        Kind_port_list, {{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_in, Chr('1')}, {"z", bit, Mode_out, nullptr}});
    // The first element goes to x by position and the second names z. No element is given for y,
    // so it takes its default '1', which is why the list has three entries for two elements.
    Tree_node_list* elements = Elements(Ref(a), Assoc(Ref(formals->member(2)), Ref(b)));
    Assoc_list* list = new Assoc_list(&t, formals, elements, 1, nullptr, nullptr);
    elements->release();
    std::ostringstream before;
    list->print(before);
    EXPECT_EQ(before.str(), "Association list\nx => a\ny => '1'\nz => b\n");

    std::string path = Temp_name("assoc.vif");
    {
        Object_array root;
        // The table goes into the file with the list, so that the formals the list refers to are
        // found again on reading. The order of the two gives the positions 0 and 1 used below.
        root.append(&t);
        root.append(list);
        Write_root(&root, path);
    }
    delete list;
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(back, nullptr);
    Symbol_table* table = Cast_to<Symbol_table>(static_cast<Object*>((*back)[0]));
    Assoc_list* read = Cast_to<Assoc_list>(static_cast<Object*>((*back)[1]));
    ASSERT_NE(read, nullptr);
    std::ostringstream after;
    read->print(after);
    EXPECT_EQ(after.str(), before.str());
    EXPECT_EQ(read->count(), 3);
    EXPECT_EQ(Vhdl(read->value_at(1)), "'1'");
    Expr_node* actual;
    EXPECT_NE(read->find("z", &actual), nullptr);
    EXPECT_EQ(actual->named_variable()->kind, Kind_signal);
    // The formal list is the one in the table read with it.
    EXPECT_EQ(table->lookup("a")->kind, Kind_signal);
    // The root array does not own its entries, so the list, the table and the array are deleted
    // one by one.
    delete read;
    delete table;
    delete back;
}

// A list whose arrays do not fit its formals, or hold something other than
// expressions, or share an array, is refused (fatal E26).
TEST_F(Instances, DamagedAssociationListsAreRefused) {
    Field_list* formals = list_of(Kind_port_list, {{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_in, nullptr}});
    Variable_symbol* a = object("a", bit);
    std::string path = Temp_name("assoc-bad.vif");
    struct Case {
        const char* what;
        int shape;
    };
    for (Case c : {Case{"short array", 0}, Case{"symbol as entry", 1}, Case{"shared array", 2}}) {
        // Filled by hand, since the constructor that binds elements to formals would not produce
        // these shapes. Two formals call for two entries in each array: shape 0 gives the actuals
        // one, shape 1 puts a symbol where an expression belongs, and shape 2 uses one array for
        // both.
        Assoc_list* list = new Assoc_list;
        list->formals = formals;
        list->actuals = new Object_array;
        list->values = c.shape == 2 ? list->actuals : new Object_array;
        list->actuals->append(Ref(a));
        if (c.shape != 0) list->actuals->append(c.shape == 1 ? static_cast<Object*>(a) : nullptr);
        if (c.shape != 2) {
            list->values->append(nullptr);
            list->values->append(nullptr);
        }
        {
            Object_array root;
            root.append(&t);
            root.append(list);
            Write_root(&root, path);
        }
        // The read runs in a child process, because a fatal message ends it. The death test
        // matches stderr alone, so stdout is sent there first. If the read came back, the exit
        // code would be 0 instead of 255 and the case would fail.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                Read_root(path);
                std::exit(0);
            },
            testing::ExitedWithCode(255), "E26")
            << c.what;
        // Takes the damage out again before the delete: the shared array must not be given up
        // twice, and the symbol belongs to t and not to this list.
        if (c.shape == 2) list->values = nullptr;
        if (c.shape == 1) (*list->actuals)[1] = nullptr;
        delete list;
    }
}

TEST_F(Instances, DamagedCopiesOfAnInstanceFileEndCleanly) {
    Port_syms* comp = unit("c", Kind_component, {{"w", integer, 0, Int(4)}}, {{"x", bit, Mode_in, nullptr}});
    Variable_symbol* a = object("a", bit);
    std::string m;
    // The instance has a generic and a port, so the file holds both lists and a signature that
    // damage can hit.
    Port_map* map = instance("u1", comp, Elements(Ref(a)), Elements(Int(8)), &m);
    std::string path = Temp_name("instance.vif"), damaged = Temp_name("instance-damaged.vif");
    {
        Object_array root;
        root.append(&t);
        root.append(map);
        Write_root(&root, path);
    }
    map->release();
    std::vector<int> unclean = Unclean_damaged_rounds(path, damaged, 100, 11, [](const std::string& file) {
        Object_array* root = Cast_to<Object_array>(Read_root(file));
        // A damaged file may still read as something, but not as the expected pair. That is a
        // clean end too, so the callback just returns.
        if (!root || root->count() < 2) return;
        std::ostringstream os;
        if (Port_map* read = Cast_to<Port_map>(static_cast<Object*>((*root)[1]))) {
            // Printing goes through the lists and the component that were read, so a wrong
            // reference shows up here even when the reading itself passed.
            read->print(os);
            read->print_vhdl(os);
            read->release();
        }
    });
    EXPECT_EQ(unclean, std::vector<int>{}) << "rounds whose damaged copy ended otherwise";
}

// ---- binding to an entity ----

TEST_F(Instances, BindingGivesGenericsValuesAndMapsPorts) {
    Port_syms* comp = unit("c", Kind_component, {{"w", integer, 0, nullptr}},
                           {{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_out, nullptr}});
    Port_syms* ent = unit("e", Kind_entity, {{"w", integer, 0, nullptr}},
                          {{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_out, nullptr}});
    Variable_symbol* a = object("a", bit);
    Variable_symbol* b = object("b", bit);
    std::string m;
    // The generic is given as an expression, not as a literal, so the binding has to evaluate 3 +
    // 4.
    Port_map* map = instance("u1", comp, Elements(Ref(a), Ref(b)), Elements(Bin(Op_plus, Int(3), Int(4))), &m);
    EXPECT_EQ(m, "");
    m = Messages_of([&] { map->bind_to_entity(ent, nullptr, nullptr); });
    EXPECT_EQ(m, "");
    // The results are in the entity's own lists: the generic w holds 7, and the ports point to the
    // objects that the instance was given, not to the component's formals.
    Variable_symbol* w = ent->generic_list()->member(0);
    ASSERT_NE(w->value, nullptr);
    EXPECT_EQ(Vhdl(w->value), "7");
    EXPECT_EQ(ent->port_list()->member(0)->mapped_to, a);
    EXPECT_EQ(ent->port_list()->member(1)->mapped_to, b);
    map->release();
}

TEST_F(Instances, BindingReportsWhatDoesNotFit) {
    struct Case {
        const char* what;
        Interface entity_port;
        bool atomic;
        const char* expected;  // nullptr: no message
    };
    // The component has the port x of type bit in mode IN, and each row changes the entity's side.
    // The last two rows share their input, since a port x against a port q gives two messages: x
    // is missing in the entity and q in the component. Each row looks for one of them.
    Case cases[] = {
        {"mode",
         {"x", bit, Mode_out, nullptr},
         false,
         "(E419) The formal 'x' and the port 'x' of the entity have different modes."},
        {"type",
         {"x", integer, Mode_in, nullptr},
         false,
         "(E426) Component 'c': the formal 'x' of type 'bit' does not fit the entity's type 'integer'."},
        {"bit formal of a primitive over std_ulogic", {"x", nullptr, Mode_in, nullptr}, true, nullptr},
        {"bit formal over std_ulogic", {"x", nullptr, Mode_in, nullptr}, false, "(E426)"},
        {"formal missing", {"q", bit, Mode_in, nullptr}, false, "(E441) The formal 'x' is not declared in"},
        {"member missing",
         {"q", bit, Mode_in, nullptr},
         false,
         "(E456) 'q' of the entity is not declared in component 'c'."},
    };
    // Taken by reference, because a row without a type gets std_ulogic written into it.
    for (Case& c : cases) {
        if (!c.entity_port.type) c.entity_port.type = std_ulogic;
        Port_syms* comp = unit("c", Kind_component, {}, {{"x", bit, Mode_in, nullptr}});
        // The value is 0, so it is the presence of the attribute that counts. It lets a bit formal
        // go with a std_ulogic port, which gives E426 in the row without it.
        if (c.atomic) comp->set_attribute(atomic_rtl, Int(0), 0);
        Port_syms* ent = unit("e", Kind_entity, {}, {c.entity_port});
        std::string m;
        Port_map* map = instance("u1", comp, Elements(Ref(object("a", bit))), nullptr, &m);
        // The actual fits the component, so making the instance is silent. What does not fit the
        // entity comes out in the binding.
        EXPECT_EQ(m, "") << c.what;
        m = Messages_of([&] { map->bind_to_entity(ent, nullptr, nullptr); });
        if (c.expected)
            EXPECT_TRUE(Has(m, c.expected)) << c.what << ": " << m;
        else
            EXPECT_EQ(m, "") << c.what;
        map->release();
    }
}

TEST_F(Instances, FormalSetterMapsObjectsAndStoresValues) {
    Variable_symbol* a = object("a", bit);
    // The second literal of bit, which is '1'. Literals are variable symbols too, so the setter
    // has to tell them from objects by more than their class.
    Variable_symbol* literal = Cast_to<Enumeration_type>(bit)->member(1);
    Variable_symbol* in = object("i", bit, Kind_port, Mode_in);
    Variable_symbol* out = object("o", bit, Kind_port, Mode_out);
    Formal_agg_setter setter;
    setter.set(in, Ref(a));
    // An object becomes the target of a mapping, so the formal follows it and stores no value of
    // its own.
    EXPECT_EQ(in->mapped_to, a);
    // An enumeration literal is a value, not an object to map to.
    setter.set(in, new Var_expr(literal, nullptr));
    EXPECT_EQ(Vhdl(in->value), "'1'");
    out->set_value(Chr('0'), nullptr, 0);  // assigned already
    setter.set(out, Chr('1'));
    // The value a formal was assigned before wins: the setter leaves '0' in place and does not
    // overwrite it with '1'.
    EXPECT_EQ(Vhdl(out->value), "'0'");
}

TEST_F(Instances, EntityWithGenericsBoundToAComponentWithoutGenerics) {
    Port_syms* comp = unit("c", Kind_component, {}, {{"x", bit, Mode_in, nullptr}});
    Port_syms* ent = unit("e", Kind_entity, {{"w", integer, 0, Int(2)}}, {{"x", bit, Mode_in, nullptr}});
    std::string m;
    Port_map* map = instance("u1", comp, Elements(Ref(object("a", bit))), nullptr, &m);
    // A number that differs from the default, to show that reporting E475 leaves the instance's
    // column as it was.
    map->column = 7;
    m = Messages_of([&] { map->bind_to_entity(ent, nullptr, nullptr); });
    EXPECT_TRUE(Has(m, "(E475) Component 'c' declares no generics")) << m;
    EXPECT_EQ(map->column, 7);
    map->release();
}

// ---- conversions through the caller's callbacks ----

struct Recorder : Assoc_callback {
    std::vector<std::string> seen;
    // Notes the call and its target as "target <= call" and elaborates nothing. After the null
    // result the list goes on with the target object as the actual.
    Expr_node* elaborate(Expr_node* call, int, Expr_node* target) override {
        seen.push_back(Vhdl(target) + " <= " + Vhdl(call));
        return nullptr;
    }
};

TEST_F(Instances, ConversionsGoThroughTheCallbacks) {
    Vsymbol* f = t.add_symbol(New_symbol("f", Kind_function, bit), 1);
    Variable_symbol* s = object("s", bit);
    Variable_symbol* q = object("q", bit);
    Field_list* formals = list_of(Kind_port_list, {{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_out, nullptr}});
    // One recorder for each side, so a call that reaches the wrong callback is seen. In the
    // constructor the one for formals comes before the one for actuals.
    Recorder actual_side, formal_side;
    // Two conversions in opposite directions. For the IN port x, s goes through f into the new
    // object x_f_0, which becomes the actual. For the OUT port y, the port drives the new object
    // y_f_0, and f takes that on to q. The new names are made of the formal, the function and a
    // number.
    Tree_node_list* elements = Elements(Assoc(Ref(formals->member(0)), Call(f, Assoc(nullptr, Ref(s)))),
                                        Assoc(Call(f, Assoc(nullptr, Ref(formals->member(1)))), Ref(q)));
    Error_count = 0;
    Assoc_list* list = nullptr;
    std::string m = Messages_of([&] { list = new Assoc_list(&t, formals, elements, 1, &formal_side, &actual_side); });
    elements->release();
    EXPECT_EQ(m, "");
    EXPECT_EQ(actual_side.seen, std::vector<std::string>{"x_f_0 <= f ( s ) "});
    EXPECT_EQ(formal_side.seen, std::vector<std::string>{"q <= f ( y_f_0 ) "});
    Variable_symbol* formal;
    Expr_node* actual;
    list->get(0, &formal, &actual);
    // The actual is the new object that stands between s and the formal.
    EXPECT_EQ(Vhdl(actual), "x_f_0");
    EXPECT_EQ(Vhdl(list->value_at(0)), "s");  // the value is the converted object
    list->get(1, &formal, &actual);
    EXPECT_EQ(Vhdl(actual), "y_f_0");
    delete list;

    // A conversion of an IN formal.
    elements = Elements(Assoc(Call(f, Assoc(nullptr, Ref(formals->member(0)))), Ref(q)));
    m = Messages_of([&] { list = new Assoc_list(&t, formals, elements, 1, &formal_side, &actual_side); });
    elements->release();
    EXPECT_TRUE(Has(m, "(E141) The IN formal 'x' cannot be converted.")) << m;
    delete list;
}

// ---- signatures ----

TEST_F(Instances, SignaturesOfGenericValues) {
    Port_syms* comp = unit("c", Kind_component, {{"w", integer, 0, nullptr}, {"v", bit, 0, Chr('0')}},
                           {{"x", bit, Mode_in, nullptr}});
    Variable_symbol* a = object("a", bit);
    Variable_symbol* n = object("n", integer);
    std::string m;
    Port_map* one = instance("u1", comp, Elements(Ref(a)), Elements(Int(4)), &m);
    // Written differently from u1, with 1 + 3 for w and '0' spelled out for v, but the values come
    // to the same 4 and 0, so both instances can be served by one architecture.
    Port_map* two = instance("u2", comp, Elements(Ref(a)), Elements(Bin(Op_plus, Int(1), Int(3)), Chr('0')), &m);
    Port_map* other = instance("u3", comp, Elements(Ref(a)), Elements(Int(5)), &m);
    Port_map* signal = instance("u4", comp, Elements(Ref(a)), Elements(Ref(n)), &m);
    ASSERT_NE(one->signature, nullptr);
    // One number for each generic in the order of declaration: w is 4, and v has no actual, so its
    // default '0' counts with its position 0 in the type.
    EXPECT_EQ(std::vector<int32_t>(one->signature->values, one->signature->values + one->signature->count),
              (std::vector<int32_t>{4, 0}));
    EXPECT_TRUE(one->signature->equals(two->signature));
    EXPECT_FALSE(one->signature->equals(other->signature));
    // The signal n has no value that is fixed at this stage. A signature with such an entry equals
    // no other, not even itself, so two instances are not taken as alike when their values are
    // unknown.
    EXPECT_EQ(signal->signature->values[0], Arch_signature::No_value);
    EXPECT_FALSE(signal->signature->equals(signal->signature));
    EXPECT_EQ(one->instance_number + 1, two->instance_number);

    Port_syms* plain = unit("p", Kind_component, {}, {{"x", bit, Mode_in, nullptr}});
    Port_map* none = instance(nullptr, plain, Elements(Ref(a)), nullptr, &m);
    // Without generics, and with ports of fixed types, there is nothing to tell instances apart
    // by, so no signature is made.
    EXPECT_EQ(none->is_generic, 0);
    EXPECT_EQ(none->signature, nullptr);
    // Hands the signature over: the instance no longer has it and the caller deletes it.
    Arch_signature* taken = one->take_signature();
    EXPECT_EQ(one->signature, nullptr);
    delete taken;
    for (Port_map* p : {one, two, other, signal, none}) p->release();
}

TEST_F(Instances, SignaturesOfOwnLengthPorts) {
    Array_type* own =
        Cast_to<Array_type>(t.add_symbol(new Array_type(Safe_strdup("vec"), subtype(0, 1000), bit, &t, 1, nullptr), 1));
    Port_syms* comp = unit("c", Kind_component, {}, {{"x", own, Mode_in, nullptr}, {"y", bit, Mode_in, nullptr}});
    // The port's type leaves the length to the actual, which here runs from 5 downto 2.
    Variable_symbol* down = object("d", own->constrain(&t, range(5, 2)));
    std::string m;
    Port_map* map = instance("u1", comp, Elements(Ref(down), Ref(object("a", bit))), nullptr, &m);
    EXPECT_EQ(m, "");
    // The component has no generics, yet there is a signature. It starts with the bounds 5 and 2
    // of the actual, not with the 0 to 1000 that the type's index allows.
    ASSERT_NE(map->signature, nullptr);
    EXPECT_EQ(std::vector<int32_t>(map->signature->values, map->signature->values + map->signature->count),
              (std::vector<int32_t>{5, 2, -1}));
    map->release();
}

// ---- the instance as a statement ----

TEST_F(Instances, ReadAndWrittenObjectsFollowTheModes) {
    Port_syms* comp =
        unit("c", Kind_component, {},
             {{"i", bit, Mode_in, nullptr}, {"o", bit, Mode_out, nullptr}, {"b", bit, Mode_inout, nullptr}});
    Variable_symbol* a = object("a", bit);
    Variable_symbol* b = object("b", bit);
    Variable_symbol* c = object("c", bit);
    std::string m;
    Port_map* map = instance("u1", comp, Elements(Ref(a), Ref(b), Ref(c)), nullptr, &m);
    Object_array read, written;
    map->collect_read_variables(&read);
    map->collect_written_variables(&written);
    auto names = [](Object_array& set) {
        std::string s;
        for (unsigned i = 0; i < set.count(); ++i) s += Cast_to<Vsymbol>(static_cast<Object*>(set[i]))->name();
        return s;
    };
    // Objects are collected in port order: an IN port reads its actual, an OUT port writes it and
    // an INOUT port does both, so c appears in both sets.
    EXPECT_EQ(names(read), "ac");
    EXPECT_EQ(names(written), "bc");
    map->release();
}

TEST_F(Instances, PrintsAsVhdl) {
    Port_syms* plain = unit("p", Kind_component, {}, {{"x", bit, Mode_in, nullptr}, {"y", bit, Mode_out, nullptr}});
    Port_syms* gen = unit("g", Kind_component, {{"w", integer, 0, nullptr}}, {{"x", bit, Mode_in, nullptr}});
    Variable_symbol* a = object("a", bit);
    Variable_symbol* b = object("b", bit);
    std::string m;
    Port_map* bare = instance(nullptr, plain, Elements(Ref(a), Ref(b)), nullptr, &m);
    Port_map* labelled = instance("u2", gen, Elements(Ref(a)), Elements(Int(3)), &m);
    std::ostringstream os;
    bare->print_vhdl(os);
    labelled->print_vhdl(os);
    // Without a label the text begins with the component's name. The generic map is left out when
    // there are no generics, and otherwise stands before the port map.
    EXPECT_EQ(os.str(), "p\n\tPORT MAP(x=>a, y=>b)\n;\n\nu2:g\n\tGENERIC MAP(w=>3)\n\tPORT MAP(x=>a)\n;\n\n");
    std::ostringstream debug;
    labelled->print(debug);
    EXPECT_EQ(debug.str(),
              "Port_map - Component instantiation of g\nAssociation list\nx => a\n\ngeneric map Association list\n"
              "w => 3\n\n");
    // With the architecture elaborated for its signature.
    Arch specialised;
    specialised.symbol = t.add_symbol(New_symbol("g_rtl_1", Kind_architecture), 1);
    labelled->generic_arch = &specialised;
    std::ostringstream with_arch;
    labelled->print(with_arch);
    EXPECT_EQ(with_arch.str(), debug.str() + "Generic architecture:  g_rtl_1\n");
    // The copy prints the same maps under the new label and keeps the instance number. It gets no
    // signature, since that has a single owner.
    Port_map* copy = Port_map::copy_with_label(labelled, Safe_strdup("u3"));
    std::ostringstream copied;
    copy->print_vhdl(copied);
    EXPECT_EQ(copied.str(), "u3:g\n\tGENERIC MAP(w=>3)\n\tPORT MAP(x=>a)\n;\n\n");
    EXPECT_EQ(copy->signature, nullptr);
    EXPECT_EQ(copy->instance_number, labelled->instance_number);
    for (Port_map* p : {bare, labelled, copy}) p->release();
}

TEST_F(Instances, ReadBackWithoutWorkingFlags) {
    Port_syms* gen = unit("g", Kind_component, {{"w", integer, 0, nullptr}}, {{"x", bit, Mode_in, nullptr}});
    std::string m;
    Port_map* map = instance("u1", gen, Elements(Ref(object("a", bit))), Elements(Int(3)), &m);
    // Both flags are set before writing, so the zeros after reading show that they are not taken
    // over from the file.
    map->names_searched = 1;
    map->rtlpkg_bound = 1;
    std::string path = Temp_name("instance.vif");
    {
        Object_array root;
        root.append(&t);
        root.append(map);
        Write_root(&root, path);
    }
    // The text is taken before the instance is released, to be compared with that of the one read
    // back.
    std::ostringstream before;
    map->print_vhdl(before);
    map->release();
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    Symbol_table* table = Cast_to<Symbol_table>(static_cast<Object*>((*back)[0]));
    Port_map* read = Cast_to<Port_map>(static_cast<Object*>((*back)[1]));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->names_searched, 0);
    EXPECT_EQ(read->rtlpkg_bound, 0);
    EXPECT_EQ(read->is_generic, 1);
    EXPECT_STREQ(read->label, "u1");
    // The number comes from the file. The fixture reset the counter, so the single instance of
    // this test had 1.
    EXPECT_EQ(read->instance_number, 1);
    ASSERT_NE(read->signature, nullptr);
    EXPECT_EQ(read->signature->count, 1);
    EXPECT_EQ(read->signature->values[0], 3);
    // Read back, the instance is a labelled statement and prints through
    // the statement's operation.
    Statement* statement = Cast_to<Hier_statement>(static_cast<Object*>((*back)[1]));
    // The pointer is the same one seen through its base class, so the call below reaches the
    // instance's own printer.
    ASSERT_EQ(statement, read);
    std::ostringstream after;
    statement->print_vhdl(after);
    EXPECT_EQ(after.str(), before.str());
    read->release();
    delete table;
    delete back;
}

TEST_F(Instances, ConfigurationSpecificationNamesTheBinding) {
    Port_syms* comp = unit("c", Kind_component, {}, {{"x", bit, Mode_in, nullptr}});
    Port_syms* arch = new Port_syms(Safe_strdup("rtl"), nullptr, nullptr, Kind_architecture);
    t.add_symbol(arch);
    t.open_scope(nullptr, nullptr);
    // The specification stands in the scope of the architecture rtl and names the label u2, so u1
    // is left to its default binding.
    t.add_symbol(new Config_spec_sym(Safe_strdup("u2"), comp, Safe_strdup("other:fast"), nullptr, nullptr), 1);
    Start_scope* start;
    End_scope* end;
    t.close_scope(start, end);
    arch->set_marks(start, end);
    std::string m;
    Port_map* u1 = instance("u1", comp, Elements(Ref(object("a", bit))), nullptr, &m);
    Port_map* u2 = instance("u2", comp, Elements(Ref(object("b", bit))), nullptr, &m);
    const char *entity, *architecture;
    // No specification fits u1, so the entity takes the component's name and the architecture
    // stays open as null.
    u1->binding_names(arch, nullptr, &entity, &architecture);
    EXPECT_STREQ(entity, "c");
    EXPECT_EQ(architecture, nullptr);
    // The architecture may come as either of the two arguments. Here it is the second, and its
    // specification for u2 is found all the same and split into entity and architecture.
    u2->binding_names(nullptr, arch, &entity, &architecture);
    EXPECT_STREQ(entity, "other");
    EXPECT_STREQ(architecture, "fast");
    // The instance remembers the specification that decided its binding.
    EXPECT_NE(u2->config_spec, nullptr);
    u1->release();
    u2->release();
}

}  // namespace
