// State encoding: the codes of every encoding checked code by code (the
// digit k of a code, letter b and quotes not counted, is element k of the
// state vector), the report, the unused codes as don't-cares, and the user
// codes that end the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/composite_variables.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tests/staged_installation.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "logic/cubic_term.h"
#include "logic/dont_care.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/state_encoding.h"
#include "pcsrc/tortl/tests/recipe_design.h"
#include "pcsrc/tortl/to_rtl.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/test_support.h"

namespace {

// Reads a small design whose signals each bring out one encoding case, then asks a To_RTL for the
// state vectors of those signals and compares the results. The fixture builds the design, the
// synthesizer and a report file afresh for each test. A request through state_variable makes a
// record in state_machines, and the tests read codes, widths and vectors back from it. Malformed
// enum_encoding strings sit beside good ones because a code list matters only once a variable of
// its type is requested.
const char* const Recipe = R"(design enc
type s5 is (s0, s1, s2, s3, s4)
type g4 is (g0, g1, g2, g3)
type t2 is (t0, t1)
type h5 is (h0, h1, h2, h3, h4)
type o3 is (o0, o1, o2)
type u3 is (u0, u1, u2)
type bad_length is (l0, l1, l2)
type bad_letter is (k0, k1, k2)
type too_few is (f0, f1, f2)
type short is (w0, w1)
type free is (e0, e1, e2)
subtype sg is g4
subtype su is u3
attribute state_encoding of g4 : type is 3
attribute state_encoding of h5 : type is 1
attribute state_encoding of o3 : type is 2
attribute enum_encoding of u3 : type is "0011 0101 1000"
attribute enum_encoding of bad_length : type is "001 0101 100"
attribute enum_encoding of bad_letter : type is "001 0a1 100"
attribute enum_encoding of too_few : type is "00 01"
attribute enum_encoding of short : type is "1 0"
entity enc
end enc
architecture rtl of enc
signal st5, nx5 : s5
signal stg : g4
signal st2 : t2
signal sth : h5
signal sto : o3
signal stu : u3
signal stl : bad_length
signal stk : bad_letter
signal stf : too_few
signal sts : short
signal ssg : sg
signal ssu : su
begin
end rtl
)";

struct Encoding_fixture : testing::Test {
    Temp_dir dir{"state_encoding"};
    Design_unit* unit = nullptr;
    To_RTL* synth = nullptr;

    void SetUp() override {
        Use_staged_installation();
        Register_vhsyn_statements();
        Register_synthesizer_classes();
        Register_state_encoding_classes();
        Reset_flattening_state();
        Error_count = 0;
        Opt_level = 2;
        unit = Read_vhsyn_design(Make_recipe_vif(dir, "enc", Recipe));
        // A failure here ends SetUp and skips the test body, but TearDown still runs, with synth
        // still null and the report file not yet opened.
        ASSERT_NE(unit, nullptr);
        synth = new To_RTL(unit, nullptr, 17, 0);
        Report_file.open(dir.file("enc.rpt"));
    }
    void TearDown() override {
        delete synth;
        if (Report_file.is_open()) Report_file.close();
        Leave_staged_installation();
        // These globals outlive the fixture, and one test lowers Opt_level to 1, so they are put
        // back for whatever runs next in the process.
        Opt_level = 2;
        Error_count = 0;
    }

    // The architecture's signals are in a closed region.
    Variable_symbol* object(const char* name) {
        return Cast_to<Variable_symbol>(unit->symbols->find_of_kind(name, Kind_signal));
    }
    std::string report() {
        // The file is read back separately from the stream that writes it, so text still in the
        // buffer would be missing and the length comparisons of the tests would be wrong.
        Report_file.flush();
        return Read_file(dir.file("enc.rpt"));
    }
    // Searches the existing records only and gives null when there is none. Unlike state_variable
    // it never makes a record, so it can show whether one was made.
    State_var_info* record_of(const char* name) {
        Variable_symbol* v = object(name);
        for (unsigned i = 0; i < synth->state_machines->count(); ++i) {
            State_var_info* info = static_cast<State_var_info*>((*synth->state_machines)[i]);
            if (info && info->state_variable == v) return info;
        }
        return nullptr;
    }
    std::vector<std::string> codes(const State_var_info* info) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < info->codes->count(); ++i)
            out.push_back(static_cast<Literal_expr*>((*info->codes)[i])->text);
        return out;
    }
    // Values of the don't-care terms: bit k from the literal of element k.
    std::set<unsigned> dont_care_values(const State_var_info* info) {
        // Each term must be one cube that holds every element of the vector in exactly one
        // polarity, that is, one complete code. Digit 0 is the lowest bit, so "110" gives 1 + 2 =
        // 3, not 6. The unused codes 101, 110 and 111 of st5 therefore come out as 5, 3 and 7.
        std::set<unsigned> values;
        std::vector<int> element(info->width);
        // Cubes refer to signals by index, so each vector element is first mapped to the index of
        // its local signal.
        for (int k = 0; k < info->width; ++k)
            element[k] = synth->index_of(synth->new_local_signal(info->state_vector->element(k), nullptr, nullptr, 0));
        slist_iterator it(*synth->dont_care_list);
        while (void* e = it.next()) {
            Sum_of_cubes* s = Cast_to<Sum_of_cubes>(static_cast<Dont_care*>(e)->expression());
            EXPECT_EQ(s->cube_count(), 1);
            const Cubic_term* c = s->cube(0);
            unsigned v = 0;
            for (int k = 0; k < info->width; ++k) {
                // The two tests must differ: an element in neither set would make the term cover
                // several codes, and one in both would make it cover none.
                EXPECT_NE(c->positive.contains(element[k]), c->negative.contains(element[k]));
                if (c->positive.contains(element[k])) v |= 1u << k;
            }
            values.insert(v);
        }
        return values;
    }
};

struct Encoding_case {
    const char* variable;
    const char* name;  // in the report
    int width;
    std::vector<std::string> codes;
    // For encodings that are not one-hot this is 2^width less the number of codes: five codes of 3
    // digits leave 3, three codes of 4 digits leave 13. One-hot rows expect 0 although many of
    // their patterns are unused.
    int dont_cares;
};

TEST_F(Encoding_fixture, EveryEncodingGivesItsCodesReportAndDontCares) {
    const Encoding_case cases[] = {
        {"st5", "sequential", 3, {"b\"000\"", "b\"001\"", "b\"010\"", "b\"011\"", "b\"100\""}, 3},
        {"stg", "gray", 2, {"\"00\"", "\"01\"", "\"11\"", "\"10\""}, 0},
        {"st2", "sequential", 1, {"b\"0\"", "b\"1\""}, 0},
        {"sth", "one-hot zero-state", 4, {"\"0000\"", "\"1000\"", "\"0100\"", "\"0010\"", "\"0001\""}, 0},
        {"sto", "one-hot one-state", 3, {"\"100\"", "\"010\"", "\"001\""}, 0},
        {"stu", "user codes", 4, {"\"0011\"", "\"0101\"", "\"1000\""}, 13},
        {"sts", "user codes", 1, {"\"1\"", "\"0\""}, 0},
        // A subtype's objects take their type's encoding.
        {"ssg", "gray", 2, {"\"00\"", "\"01\"", "\"11\"", "\"10\""}, 0},
        {"ssu", "user codes", 4, {"\"0011\"", "\"0101\"", "\"1000\""}, 13},
    };
    for (const Encoding_case& c : cases) {
        SCOPED_TRACE(c.variable);
        // The list gathers terms across requests; without emptying it, the terms of earlier rows
        // would be counted for this one.
        synth->dont_care_list->clear(1);
        // The report only grows, so its length before the request marks where the text of this row
        // begins.
        std::string before = report();
        Variable_symbol* vector = synth->state_variable(object(c.variable));
        State_var_info* info = record_of(c.variable);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(vector, info->state_vector);
        EXPECT_EQ(vector->name(), std::string(c.variable) + "SBV");
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(codes(info), c.codes);
        std::string text = report().substr(before.size());
        std::ostringstream expected;
        expected << "State variable '" << c.variable << "' is represented by a Bit_vector (0 to " << c.width - 1
                 << ").\nState encoding (" << c.name << ") for '" << c.variable << "' is:";
        for (size_t i = 0; i < c.codes.size(); ++i) {
            // The objects ssg and ssu have a subtype as their type, which must be stripped before
            // the cast to the list of literals.
            Variable_symbol* literal =
                static_cast<Field_list*>(Through_subtypes(object(c.variable)->type))->member(int(i));
            expected << "\n\t" << literal->name() << " :=\t" << c.codes[i] << ";";
        }
        expected << "\n";
        EXPECT_EQ(text, expected.str());
        // The unused codes, digit k as bit k.
        std::set<unsigned> used, unused;
        for (const std::string& code : c.codes) {
            // Digits taken from a null literal must be none, since a leading digit would move
            // every later one to a higher bit.
            std::string digits = State_var_info::code_digits(nullptr);
            for (char ch : code)
                if (ch == '0' || ch == '1') digits += ch;
            unsigned v = 0;
            for (size_t k = 0; k < digits.size(); ++k)
                if (digits[k] == '1') v |= 1u << k;
            used.insert(v);
        }
        // For a one-hot record the set stays empty, which requires that no don't-cares were made:
        // sto uses 3 of 8 patterns, yet the other 5 must not appear.
        if (!info->is_one_hot())
            for (unsigned v = 0; v < (1u << c.width); ++v)
                if (!used.count(v)) unused.insert(v);
        EXPECT_EQ(static_cast<int>(unused.size()), c.dont_cares);
        EXPECT_EQ(dont_care_values(info), unused);
        // A second request finds the record.
        EXPECT_EQ(synth->state_variable(object(c.variable)), vector);
        // An unchanged length shows that the second request did not write the encoding again.
        EXPECT_EQ(report().size(), before.size() + text.size());
    }
}

TEST_F(Encoding_fixture, NoDontCaresBelowLevelTwo) {
    // The synthesizer was built at level 2, so the level has to be consulted when the record is
    // made. At level 2 the same variable gives three terms.
    Opt_level = 1;
    synth->state_variable(object("st5"));
    EXPECT_EQ(synth->dont_care_list->length(), 0);
}

TEST_F(Encoding_fixture, LiteralsTestsAndCodes) {
    // No record yet: the literal's code is that of the first object of its
    // type, whose record is made for it.
    Variable_symbol* s2 = static_cast<Field_list*>(object("st5")->type)->member(2);
    Expr_node* code = synth->state_var_info(s2);
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(static_cast<Literal_expr*>(code)->text, "b\"010\"");
    code->release();
    // nx5 has the same type but is declared after st5, so it gets no record from this lookup.
    ASSERT_EQ(synth->state_machines->count(), 1u);
    EXPECT_EQ(record_of("st5")->state_variable, object("st5"));
    // A type that no object holds: the sequential codes, and no record.
    Field_list* free = static_cast<Field_list*>(unit->symbols->find_of_kind("free", Kind_type));
    ASSERT_NE(free, nullptr);
    code = synth->state_var_info(free->member(2));
    ASSERT_NE(code, nullptr);
    // Three literals need two digits, and position 2 in sequence is 10.
    EXPECT_STREQ(static_cast<Literal_expr*>(code)->text, "b\"10\"");
    code->release();
    EXPECT_EQ(synth->state_machines->count(), 1u);

    Expr_node* test = synth->literal_test(object("st5"), s2, nullptr);
    ASSERT_NE(test, nullptr);
    test->release();
    // The code obtained earlier has been released by now; asking again shows that the record can
    // still supply it.
    code = synth->state_var_info(s2);
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(static_cast<Literal_expr*>(code)->text, "b\"010\"");
    code->release();

    // One-hot zero-state: the codes follow the positions; the zero state
    // has no index (it decodes through its own signal) but reads as its
    // code, all zeros.
    Field_list* h5 = static_cast<Field_list*>(object("sth")->type);
    synth->state_variable(object("sth"));
    // Position i sets digit i - 1, as position 0 is the all-zero code: h1 gives 1000 and h4 gives
    // 0001.
    code = synth->state_var_info(h5->member(1));
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(static_cast<Literal_expr*>(code)->text, "\"1000\"");
    code->release();
    code = synth->state_var_info(h5->member(0));
    ASSERT_NE(code, nullptr);
    EXPECT_STREQ(static_cast<Literal_expr*>(code)->text, "\"0000\"");
    code->release();
    EXPECT_TRUE(object("sth")->is_one_hot_zero_state());
    State_var_info* info = record_of("sth");
    EXPECT_EQ(info->state_index(h5->member(0)), -1);
    // The index is the position less one, so h4 at position 4 has index 3, the last element of the
    // 4-digit vector.
    EXPECT_EQ(info->state_index(h5->member(4)), 3);
    // The decode signal of a one-hot state is its element of the vector.
    EXPECT_EQ(synth->map_enum_literal(object("sth"), h5->member(3), nullptr, nullptr), info->state_vector->element(2));
    // No single element of the vector is set in the zero state, so none can serve as its decode
    // and a separate signal is expected.
    Variable_symbol* zero_state = synth->map_enum_literal(object("sth"), h5->member(0), nullptr, nullptr);
    ASSERT_NE(zero_state, nullptr);
    EXPECT_STREQ(zero_state->name(), "sth_h0");

    // A sequential decode signal "<variable>_<literal>" holds the test.
    Variable_symbol* decode = synth->map_enum_literal(object("st5"), s2, nullptr, nullptr);
    ASSERT_NE(decode, nullptr);
    EXPECT_STREQ(decode->name(), "st5_s2");
    EXPECT_NE(decode->value, nullptr);
    // Asking again must give the same signal, not a second one of the same name.
    EXPECT_EQ(synth->map_enum_literal(object("st5"), s2, nullptr, nullptr), decode);
}

TEST_F(Encoding_fixture, AnotherNextStateVariableReplacesTheRecordSilently) {
    synth->state_variable(object("st5"));
    // Taken after the first request, so the encoding text is already in it and any further output
    // would show as a difference.
    std::string before = report();
    State_var_info* info = synth->find_state_var_info(object("st5"), object("nx5"), nullptr);
    EXPECT_EQ(info->next_variable, object("nx5"));
    ASSERT_NE(info->next_vector, nullptr);
    EXPECT_STREQ(info->next_vector->name(), "nx5SBV");
    // The count stays at one because the record with nx5 takes the place of the first; a pointer
    // to the earlier record should not be kept across such a call.
    EXPECT_EQ(synth->state_machines->count(), 1u);
    EXPECT_EQ(report(), before);
    // The same next-state variable again, or none: the same record.
    EXPECT_EQ(synth->find_state_var_info(object("st5"), object("nx5"), nullptr), info);
    EXPECT_EQ(synth->find_state_var_info(object("st5"), nullptr, nullptr), info);
}

using Encoding_death = Encoding_fixture;

TEST_F(Encoding_death, BadUserCodesEndTheRun) {
    // In this style the child process runs the test again from its start, SetUp included, instead
    // of continuing from a fork of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second code has four digits where the first has three, and the message must name that
    // code. Each fatal call ends only its child, so the next check still runs.
    EXPECT_FATAL(synth->state_variable(object("stl")), "E474.*0101");
    EXPECT_FATAL(synth->state_variable(object("stk")), "E449");
    // Two codes are given for three literals.
    EXPECT_FATAL(synth->state_variable(object("stf")), "E450");
}

}  // namespace

// No leak check: the designs read and the records of state variables stay for
// the rest of the run, as they do in vhsyn; a fatal message ends a death-test
// child holding them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
