// Configuration rules: patterns over names that set attributes on the
// symbols declared after them, option words, the notes in the report file,
// and their design-file form.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "design/config_patterns.h"
#include "design/design_classes.h"
#include "design/tests/design_test_util.h"
#include "foundation/frame/options.h"
#include "foundation/store/pcontainers.h"

namespace {

// Fixture with one rule set, two integer attributes for rules to set, and the report file, which
// the tests read back to see the notes.
struct Config_rules : Table_fixture {
    Config_patterns* rules = new Config_patterns;
    Vsymbol* goal = nullptr;
    Vsymbol* mark = nullptr;
    std::string report = Temp_name("rules.rpt");

    void SetUp() override {
        Table_fixture::SetUp();
        Register_design_classes();
        goal = t.add_symbol(New_symbol("goal", Kind_attribute, integer), 1);
        mark = t.add_symbol(New_symbol("mark", Kind_attribute, integer), 1);
        Report_file.open(report);
    }
    // The table must let go of the rules before they are deleted, because t is destroyed only
    // after TearDown. Resetting the options undoes what option words such as -o3 set for the whole
    // process.
    void TearDown() override {
        if (Report_file.is_open()) Report_file.close();
        t.config_rules = nullptr;
        delete rules;
        Reset_options();
        Table_fixture::TearDown();
    }
    // The report file is still open here, so the flush is needed for the file to hold the latest
    // notes.
    std::string notes() {
        Report_file.flush();
        return Read_file(report);
    }
    Variable_symbol* declare(const char* name, int kind) {
        return t.declare_variable(Safe_strdup(name), kind, bit, nullptr, 0, 1, 0);
    }
    static std::string attribute(Vsymbol* s, const char* name) {
        Expr_node* v = s->attribute_value(name);
        return v ? Vhdl(v) : "none";
    }
};

TEST_F(Config_rules, PathPatternsMatchFlattenedNamesOfTheirKind) {
    struct Case {
        const char* pattern;
        int kind;
        const char* name;
        int symbol_kind;
        bool applies;
    };
    // With '/' turned into '_', 'top/u1/q*' is compared as top_u1_q*: it fits TOP_U1_Q3 without
    // regard to case but not top_u2_q3. Kind 0 reaches signals and ports but not labels; a
    // Kind_label rule matches a label's name without its ':'.
    const Case cases[] = {
        {"top/u1/q*", 0, "TOP_U1_Q3", Kind_signal, true},
        {"top/u1/q*", 0, "top_u2_q3", Kind_signal, false},
        {"top/u.1/q", 0, "top_u_1_q", Kind_signal, true},  // odd characters after a '/' become '_'
        {"data_", 0, "data", Kind_signal, true},           // a trailing '_' goes, even without a path
        {"clk", 0, "clk", Kind_port, true},                // ports are signals to the rules
        {"u1", Kind_label, "u1:", Kind_label, true},
        {"u1", Kind_label, "u1", Kind_signal, false},
        {"u1", 0, "u1:", Kind_label, false},
    };
    for (const Case& c : cases) {
        // A fresh rule set for each case keeps one pattern from setting goal on another case's
        // symbol.
        Config_patterns* r = new Config_patterns;
        r->add_rule(goal, c.pattern, Int(5), c.kind);
        Variable_symbol* s = declare(c.name, c.symbol_kind);
        r->apply_rules(s);
        EXPECT_EQ(attribute(s, "goal"), c.applies ? "5" : "none") << c.pattern << " on " << c.name;
        delete r;
    }
}

TEST_F(Config_rules, RulesApplyInOrderAndAreNoted) {
    // For ab, 'a*' sets goal to 1, '*b' sets mark to 2, and 'ab' then replaces goal with 3. The
    // last fitting rule wins, but the replaced value keeps its note.
    rules->add_rule(goal, "a*", Int(1), 0);
    rules->add_rule(mark, "*b", Int(2), 0);
    rules->add_rule(goal, "ab", Int(3), 0);
    t.config_rules = rules;
    Variable_symbol* ab = declare("ab", Kind_signal);  // offered to the rules as it is declared
    EXPECT_EQ(attribute(ab, "goal"), "3");
    EXPECT_EQ(attribute(ab, "mark"), "2");
    EXPECT_EQ(notes(),
              "Note:  Using config. rule 'a*' to set attribute 'goal' on 'ab'.\n"
              "Note:  Using config. rule '*b' to set attribute 'mark' on 'ab'.\n"
              "Note:  Using config. rule 'ab' to set attribute 'goal' on 'ab'.\n");
}

TEST_F(Config_rules, OptionWordsActAsCommandLineOptionsExceptLibraryPaths) {
    // The 120 words fill the option list, whose count ends at Max_options.
    for (int i = 0; i < 120; ++i) rules->add_option(i == 0 ? "-o3" : i == 1 ? "-i/elsewhere" : "-q");
    EXPECT_EQ(rules->option_count, Config_patterns::Max_options);
    t.config_rules = rules;
    std::string m = Messages_of([&] { t.apply_config_options(); });
    EXPECT_EQ(Opt_level, 3);
    EXPECT_EQ(Opt_library_path_count, 0);
    EXPECT_NE(m.find("(W486) The design's option '-i/elsewhere' is ignored"), std::string::npos) << m;
    std::string n = notes();
    // The word -i/elsewhere was added second, yet the note goes from -o3 straight to -q: the
    // ignored word is left out of it.
    size_t note = n.find("Note:  Using config. options '-o3 -q -q ");
    ASSERT_NE(note, std::string::npos) << n;
    EXPECT_EQ(n.find("-i", note), std::string::npos) << n;
    Warning_count = 0;
}

TEST_F(Config_rules, ReadBackFromADesignFile) {
    rules->add_rule(goal, "top/s*", Int(7), 0);
    rules->add_option("-o1");
    std::string path = Temp_name("rules.vif");
    {
        Object_array root;
        root.append(&t);
        root.append(rules);
        Write_root(&root, path);
    }
    Object_array* back = Cast_to<Object_array>(Read_root(path));
    ASSERT_NE(back, nullptr);
    Symbol_table* table = Cast_to<Symbol_table>(static_cast<Object*>((*back)[0]));
    Config_patterns* read = Cast_to<Config_patterns>(static_cast<Object*>((*back)[1]));
    ASSERT_NE(read, nullptr);
    // Slot 0 does not hold an added word: the single -o1 sits at index 1 and makes the count 2.
    EXPECT_EQ(read->option_count, 2);
    EXPECT_STREQ(read->options[1], "-o1");
    Variable_symbol* s = table->declare_variable(Safe_strdup("top_sum"), Kind_signal, nullptr, nullptr, 0, 1, 0);
    read->apply_rules(s);
    // The lookup goes by name, since the symbols read back are other objects than the fixture's
    // own goal.
    EXPECT_EQ(attribute(s, "goal"), "7");
    delete read;
    delete table;
    delete back;
}

}  // namespace
