// The QDIF netlist writer: the design part against a byte fixture written
// from the format's description, the file's header for the options and
// devices, the library copy, the failures; then networks mapped from random
// covers, written, turned into BLIF by qdif2blif through the library in the
// netlist, and proven equal to the covers by berkeley-abc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "design/operator_exprs.h"
#include "foundation/frame/output_files.h"
#include "fpga/fpga_device.h"
#include "fpga/qdif_writer.h"
#include "fpga/tests/qdf_fixture.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

struct Writer : Qdf_fixture {
    std::string design_part() const {
        std::ostringstream out;
        q->write_qdif(out);
        return out.str();
    }
    std::vector<std::string> lines_of(const std::string& text) const {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The installation's lib/lc835 under a temporary VANTREL_DIR.
    void stage_libraries(const Temp_dir& dir, const std::string& first, const std::string& second) {
        std::string lib = dir.path() + "/lib";
        ASSERT_EQ(system(("mkdir -p '" + lib + "/lc835'").c_str()), 0);
        ASSERT_TRUE(Write_file(lib + "/lc835/zyra.qdf", first));
        ASSERT_TRUE(Write_file(lib + "/lc835/zyra2.qdf", second));
        setenv("VANTREL_DIR", dir.path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VANTREL_DIR");
        Qdf_fixture::TearDown();
    }
};

Fpga_device K837(int temperature = 'C') {
    Fpga_device d;
    d.speed_grade = '0';
    d.package_letter = 'J';
    d.temperature = temperature;
    return d;
}

}  // namespace

// Gates in entry order, a gate with location and pack and one with
// neither; a merged net and removed nets are not written, the merged net's
// terminals follow those of the net that took them over, and a dead gate
// is left out of both lists.
TEST_F(Writer, DesignPartMatchesTheFixture) {
    Variable_symbol *a = v('a'), *b = v('b'), *c = v('c'), *x = v('m'), *u = v('n'), *w = v('o');
    QDF_gate* g1 = q->make_and(a, 0, b, 1, u, 0);  // U: a & !b
    QDF_gate* g2 = q->make_and(x, 0, c, 0, w, 0);  // O: m & c
    g2->location = "IO7";
    g2->pack = 1;
    QDF_gate* g3 = q->make_and(c, 0, a, 0, v('p'), 0);  // P: taken out below
    q->alias(x, u);                                     // m merges into n
    g3->alive = 0;
    q->merge_aliased_nets();
    q->remove_unneeded_nets();
    (void)g1;
    const std::string want =
        "logical QDIF\n"
        "\tgates 3\n"
        "\tnets 7\n"
        "\tgate N master AND4I2 end\n"
        "\tgate O master AND4I2 cell IO7 pack end\n"
        "\tnet A\n"
        "\t\tgate N term A1 end\n"
        "\tend\n"
        "\tnet B\n"
        "\t\tgate N term A2I end\n"
        "\tend\n"
        "\tnet C\n"
        "\t\tgate O term A2 end\n"
        "\tend\n"
        "\tnet N\n"
        "\t\tgate N term Q end\n"
        "\t\tgate O term A1 end\n"
        "\tend\n"
        "\tnet O\n"
        "\t\tgate O term Q end\n"
        "\tend\n"
        "\tnet VCC\n"
        "\t\tgate N term A2 end\n"
        "\tend\n"
        "\tnet GND\n"
        "\t\tgate N term A1I end\n"
        "\t\tgate O term A1I end\n"
        "\t\tgate O term A2I end\n"
        "\tend\n"
        "end\n";
    EXPECT_EQ(design_part(), want);
}

TEST_F(Writer, StructuralVhdlOfTheLiveGatesAndNets) {
    q->make_and(v('a'), 0, v('b'), 1, v('n'), 0);
    QDF_gate* dead = q->make_and(v('n'), 0, v('c'), 0, v('o'), 0);
    dead->alive = 0;
    std::ostringstream out;
    q->write_vhdl(out);
    EXPECT_EQ(out.str(),
              "ARCHITECTURE arch OF netlist IS\n"
              "\tSIGNAL A:BIT;\n\tSIGNAL B:BIT;\n\tSIGNAL C:BIT;\n\tSIGNAL N:BIT;\n\tSIGNAL O:BIT;\n"
              "\tSIGNAL VCC:BIT;\n\tSIGNAL GND:BIT;\n"
              "BEGIN\n\n-- Arch Netlist\n--\tcomponents 2\n--\tsignals 7\n"
              "L_0_N:and4i2\n\tPORT MAP(a1=>a, a1i=>gnd, a2=>vcc, a2i=>b, q=>n);\n"
              "\nEND arch;\n");
}

// The header of each option and device case; the library follows it byte
// for byte (a library of exactly one copy block), then the design part.
TEST_F(Writer, HeaderOptionsAndTheLibraryCopy) {
    struct Case {
        int yg, fu, temperature, speed, second;
        const char *goal, *unused, *mode, *die, *package;
    };
    const Case cases[] = {
        {0, 2, 'C', '0', 0, "Speed", "Z", "Commercial", "p3x12a", "pl68"},
        {1, 1, 'I', '1', 0, "Area", "1", "Industrial", "p3x12a", "pf100"},
        {0, 0, 'M', '2', 0, "Speed", "0", "Military", "p3x12a", "pl68"},
        {0, 2, 'X', '0', 1, "Speed", "Z", "Commercial", "tg7550", "pq208"},
    };
    Temp_dir dir;
    std::string first(10000, 'x'), second = "# the second library\n";
    for (size_t i = 0; i < first.size(); i += 100) first[i] = '\n';
    stage_libraries(dir, first, second);
    q->make_and(v('a'), 0, v('b'), 0, v('c'), 0);
    for (const Case& c : cases) {
        Opt_yg = c.yg;
        Opt_fu_mode = c.fu;
        Fpga_device d = K837(c.temperature);
        d.speed_grade = c.speed;
        d.second_library = c.second;
        d.die = c.die;
        d.package = c.package;
        const std::string path = dir.file("top.qdf");
        Write_qdif_file(path.c_str(), d, *q);
        ASSERT_TRUE(Output_replacements_commit());
        const std::string text = Read_file(path);
        std::vector<std::string> lines = lines_of(text);
        ASSERT_GE(lines.size(), 17u);
        const std::vector<std::string> want = {"#",
                                               "#\tQDIF created directly by Zyra vers. 4 IR x66a",
                                               "#",
                                               "QDIF 3",
                                               std::string("file ") + c.die,
                                               std::string("package ") + c.package,
                                               "tools",
                                               "  logic optimizer 0",
                                               std::string("    option Goal string ") + c.goal,
                                               "  router 0",
                                               std::string("    option UnusedIO string ") + c.unused,
                                               "  delay modeler 0",
                                               std::string("    option Mode string ") + c.mode,
                                               std::string("    option SpeedGrade string ") + char(c.speed),
                                               "end"};
        EXPECT_EQ(lines[0], want[0]);
        EXPECT_EQ(lines[1], want[1]);
        EXPECT_TRUE(std::regex_match(lines[2], std::regex("#\t(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 1-3][0-9] "
                                                          "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
            << lines[2];
        for (size_t k = 2; k < want.size(); ++k) EXPECT_EQ(lines[k + 1], want[k]) << c.die << " line " << k + 2;
        size_t header = 0;
        for (int k = 0; k < 16; ++k) header = text.find('\n', header) + 1;
        const std::string& library = c.second ? second : first;
        EXPECT_EQ(text.substr(header, library.size()), library);
        EXPECT_EQ(text.substr(header + library.size()), design_part());
    }
}

TEST_F(Writer, LibraryPathUnderVantrelDirAndAlongPath) {
    setenv("VANTREL_DIR", "/opt/zyra", 1);
    EXPECT_EQ(Qdif_library_path(0), "/opt/zyra/lib/lc835/zyra.qdf");
    EXPECT_EQ(Qdif_library_path(1), "/opt/zyra/lib/lc835/zyra2.qdf");
    unsetenv("VANTREL_DIR");
    Temp_dir dir;
    dir.write("zyra2.qdf", "x");
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + old_path).c_str(), 1);
    EXPECT_EQ(Qdif_library_path(1), dir.file("zyra2.qdf"));
    setenv("PATH", old_path.c_str(), 1);
}

// A missing library is found before the netlist file is made: no file.
// A netlist file that cannot be made, and a library that cannot be read
// to its end (a directory), end the run and leave no file.
TEST_F(Writer, FailuresLeaveNoNetlistFile) {
    Temp_dir dir;
    setenv("VANTREL_DIR", dir.path().c_str(), 1);
    const std::string path = dir.file("top.qdf");
    EXPECT_FATAL(Write_qdif_file(path.c_str(), K837(), *q), "\\(E1332\\).*lib/lc835/zyra.qdf");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    stage_libraries(dir, "library\n", "");
    EXPECT_FATAL(Write_qdif_file(dir.file("no/top.qdf").c_str(), K837(), *q), "\\(E1336\\).*no/top.qdf");
    ASSERT_EQ(
        system(("rm '" + dir.path() + "/lib/lc835/zyra.qdf' && mkdir '" + dir.path() + "/lib/lc835/zyra.qdf'").c_str()),
        0);
    EXPECT_FATAL(Write_qdif_file(path.c_str(), K837(), *q), "\\(E1332\\)");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(Writer_messages, MessageFileHasTheTexts) {
    std::vector<std::string> problems = Msg_file_problems(Msg_file_path());
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(Qdif_E1336.registered());
}

namespace {

// The reference model of a set of targets: one BLIF node per cover over the
// inputs A, B, ... (upper case, as the netlist names nets).
struct Reference {
    std::vector<std::string> inputs, outputs, nodes;
    // A constant cover is written without inputs (abc refuses a cover of
    // no rows, or one that is a tautology, over inputs).
    void cover(Symbol_map& map, const std::vector<Variable_symbol*>& vars, const std::string& name,
               const Sum_of_cubes* s) {
        std::string rows;
        for (int i = 0; i < s->cube_count(); ++i) {
            const Cubic_term* c = s->cube(i);
            for (Variable_symbol* v : vars) {
                const int k = map.get_index(v);
                rows += c->positive.contains(k) ? '1' : c->negative.contains(k) ? '0' : '-';
            }
            rows += " 1\n";
        }
        int ones = 0;
        const unsigned all = 1u << vars.size();
        for (unsigned bits = 0; bits < all; ++bits)
            ones += Qdf_fixture::Cover_value(s, [&](int k) {
                for (size_t i = 0; i < vars.size(); ++i)
                    if (map.get_index(vars[i]) == k) return int((bits >> i) & 1);
                return 0;
            });
        std::string node = ".names";
        if (ones == 0 || ones == int(all)) {
            node += " " + name + "\n" + (ones ? "1\n" : "");
        } else {
            for (Variable_symbol* v : vars) node += " " + Upper_name(v);
            node += " " + name + "\n" + rows;
        }
        outputs.push_back(name);
        nodes.push_back(node);
    }
    std::string text() const {
        std::string t = ".model reference\n.inputs";
        for (const std::string& i : inputs) t += " " + i;
        t += "\n.outputs";
        for (const std::string& o : outputs) t += " " + o;
        t += "\n";
        for (const std::string& n : nodes) t += n;
        return t + ".end\n";
    }
    static std::string Upper_name(Variable_symbol* v) {
        std::string s = v->name();
        for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
};

// berkeley-abc's verdicts on the pairs, in order: 1 equivalent, 0 not.
std::vector<int> Abc_verdicts(const Temp_dir& dir, const std::vector<std::string>& stems) {
    std::string commands;
    for (const std::string& s : stems) commands += "cec " + s + ".qdf.blif " + s + ".ref.blif; ";
    const std::string out = dir.file("abc.out");
    EXPECT_EQ(system(("cd '" + dir.path() + "' && berkeley-abc -c '" + commands + "' > abc.out 2>&1").c_str()), 0);
    std::vector<int> verdicts;
    std::istringstream in(Read_file(out));
    for (std::string line; std::getline(in, line);) {
        if (line.find("Networks are equivalent") != std::string::npos) verdicts.push_back(1);
        if (line.find("NOT EQUIVALENT") != std::string::npos) verdicts.push_back(0);
    }
    if (verdicts.size() != stems.size()) ADD_FAILURE() << Read_file(out);
    return verdicts;
}

}  // namespace

// Random covers on output ports and exclusive-ors of literals, written with
// the installed library and proven by abc; one reference with a changed
// cover shows that the comparison can fail.
TEST_F(Writer, NetlistsProvenEqualToTheirCoversByAbc) {
    setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
    Temp_dir dir;
    std::mt19937 rng(4103);
    std::vector<std::string> stems;
    std::string jobs;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        fresh();
        const int n = 3 + round % 6;
        std::vector<Variable_symbol*> in(vars.begin(), vars.begin() + n);
        Reference ref;
        for (Variable_symbol* v : in) ref.inputs.push_back(Reference::Upper_name(v));
        for (int target = 0; target < 2; ++target) {
            Sum_of_cubes* s = new Sum_of_cubes(map_, nullptr);
            for (int k = int(rng() % 6); k >= 0; --k) {
                Cubic_term* c = new Cubic_term;
                for (Variable_symbol* v : in) {
                    int r = int(rng() % 3);
                    if (r == 1) c->positive.add(map_->get_index(v));
                    if (r == 2) c->negative.add(map_->get_index(v));
                }
                s->append_cube(c);
            }
            Variable_symbol* y = signal(target ? "z" : "y", Kind_port);
            q->build_signal(y, s, 0);
            Sum_of_cubes* other = round == rounds - 1 && target ? sum("a b") : nullptr;
            ref.cover(*map_, in, target ? "Z" : "Y", other ? other : s);
            if (other) other->release();
            s->release();
        }
        // x = a' xor b (one of the four polarities by round).
        Sum_of_cubes* l = sum(round % 2 ? "a'" : "a");
        Sum_of_cubes* r = sum(round % 4 >= 2 ? "b'" : "b");
        l->acquire();
        r->acquire();
        Binary_expr* x = new Binary_expr(Op_xor, l, r);
        q->build_signal(signal("x", Kind_port), x, 0);
        Sum_of_cubes* both = sum(std::string(round % 2 ? "a'" : "a") + (round % 4 >= 2 ? " b" : " b'") + " + " +
                                 (round % 2 ? "a" : "a'") + (round % 4 >= 2 ? " b'" : " b"));
        ref.cover(*map_, in, "X", both);
        both->release();
        x->release();
        l->release();
        r->release();
        q->merge_aliased_nets();
        q->remove_unneeded_nets();
        const std::string stem = "n" + std::to_string(round);
        Write_qdif_file(dir.file(stem + ".qdf").c_str(), K837(), *q);
        ASSERT_TRUE(Output_replacements_commit());
        ASSERT_TRUE(Write_file(dir.file(stem + ".ref.blif"), ref.text()));
        std::string names;
        for (const std::string& i : ref.inputs) names += (names.empty() ? "" : ",") + i;
        jobs += " -i " + names + " '" + dir.file(stem + ".qdf") + "' '" + dir.file(stem + ".qdf.blif") + "'";
        stems.push_back(stem);
    }
    ASSERT_EQ(system(("'" + Build_dir() + "/tools/bin/qdif2blif'" + jobs).c_str()), 0);
    std::vector<int> verdicts = Abc_verdicts(dir, stems);
    ASSERT_EQ(verdicts.size(), stems.size());
    for (int i = 0; i < rounds - 1; ++i) EXPECT_EQ(verdicts[size_t(i)], 1) << stems[size_t(i)];
    EXPECT_EQ(verdicts.back(), 0);
}

// A register is a cut: its output net an input, its pins outputs named
// after that net.
TEST_F(Writer, RegistersAreCutPoints) {
    setenv("VANTREL_DIR", Stage_dir().c_str(), 1);
    Temp_dir dir;
    Sum_of_cubes* d = sum("a b' + c");
    q->build_signal(v('d'), d, 0);
    q->make_dsrff(v('d'), v('e'), q->gnd, v('f'), v('o'));
    Sum_of_cubes* y = sum("o a'");
    q->build_signal(signal("y", Kind_port), y, 0);
    q->merge_aliased_nets();
    q->remove_unneeded_nets();
    Write_qdif_file(dir.file("r.qdf").c_str(), K837(), *q);
    ASSERT_TRUE(Output_replacements_commit());
    ASSERT_EQ(system(("'" + Build_dir() + "/tools/bin/qdif2blif' '" + dir.file("r.qdf") + "' '" +
                      dir.file("r.qdf.blif") + "'")
                         .c_str()),
              0);
    Reference ref;
    std::vector<Variable_symbol*> in = {v('a'), v('b'), v('c'), v('e'), v('f'), v('o')};
    for (Variable_symbol* s : in) ref.inputs.push_back(Reference::Upper_name(s));
    ref.cover(*map_, in, "Y", y);
    ref.cover(*map_, in, "O.D", d);
    Sum_of_cubes *e = sum("e"), *f = sum("f"), *zero = sum("0");
    ref.cover(*map_, in, "O.CLK", e);
    ref.cover(*map_, in, "O.S", f);
    ref.cover(*map_, in, "O.R", zero);
    ASSERT_TRUE(Write_file(dir.file("r.ref.blif"), ref.text()));
    EXPECT_EQ(Abc_verdicts(dir, {"r"}), std::vector<int>{1});
    for (Sum_of_cubes* s : {d, y, e, f, zero}) s->release();
}

// qdif2blif refuses a gate whose master the copied library lacks, a term
// the master does not have, and a netlist without its design part.
TEST(Qdif2blif, RefusesWhatTheLibraryDoesNotDescribe) {
    Temp_dir dir;
    const std::string library = Read_file(Source_dir() + "/data/zyra.qdf");
    ASSERT_FALSE(library.empty());
    struct Case {
        std::string design, message;
    };
    const Case cases[] = {
        {"logical QDIF\n\tgates 1\n\tnets 0\n\tgate G master MUX8 end\nend\n", "the library has no master MUX8"},
        {"logical QDIF\n\tgates 1\n\tnets 1\n\tgate G master AND4I2 end\n\tnet A\n\t\tgate G term X9 end\n\tend\nend\n",
         "master AND4I2 has no term X9"},
        {"", "no 'logical QDIF' part"},
        {"logical QDIF\n\tgate G master AND4I2 end\n", "no 'end'"},
    };
    for (const Case& c : cases) {
        dir.write("bad.qdf", "#\nQDIF 3\nfile p3x12a\n" + library + c.design);
        const std::string command = "'" + Build_dir() + "/tools/bin/qdif2blif' '" + dir.file("bad.qdf") + "' '" +
                                    dir.file("bad.blif") + "' 2> '" + dir.file("err") + "'";
        EXPECT_EQ(WEXITSTATUS(system(command.c_str())), 1) << c.message;
        EXPECT_NE(Read_file(dir.file("err")).find(c.message), std::string::npos) << Read_file(dir.file("err"));
    }
}
