// The PLA reader and every writer, through the minimizer's entry.
#include <cstdint>

#include "run_fixture.h"

namespace {

// Random PLA text in the writer's own format for the given type letters.
std::string random_pla(const std::string& type, uint32_t seed, int inputs, int outputs, int rows) {
    // The step wraps modulo 2^32, so a given seed yields the same text on every platform. Bits 16
    // to 30 are returned because the low bits of such a generator repeat after short periods. The
    // seed is the function's own copy, so the caller's variable does not move.
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::string text;
    // Plain f gets neither a .type line nor the .end trailer; it closes with .e instead. The echo
    // test compares bytes, so these forms must match the writer's exactly.
    if (type != "f") text += ".type " + type + "\n";
    text += ".i " + std::to_string(inputs) + "\n.o " + std::to_string(outputs) + "\n";
    std::string body;
    int n = 0;
    // Each type letter contributes its own block of rows, in letter order: "fdr" with 2 rows gives
    // six rows and .p 6.
    for (char t : type) {
        // The mark names the set a row belongs to: 1 for f, 2 for d, 0 for r. In the mixed types
        // an output that is not marked is '~', so a d row with two outputs can read "2~".
        char on = type == "f" ? '1' : t == 'f' ? '1' : t == 'd' ? '2' : '0';
        char off = type == "f" ? '0' : '~';
        for (int k = 0; k < rows; k++) {
            std::string r;
            for (int v = 0; v < inputs; v++) r += "01-"[rnd() % 3];
            r += ' ';
            std::string o;
            for (int i = 0; i < outputs; i++) o += rnd() & 1 ? on : off;
            // A row without a mark would put no output in its set, so the first output is forced
            // on. This needs at least one output.
            if (o.find(on) == std::string::npos) o[0] = on;
            body += r + o + "\n";
            n++;
        }
    }
    // The count precedes the rows in the text but is known only after they are built, which is why
    // body is kept apart until here.
    text += ".p " + std::to_string(n) + "\n" + body + (type == "f" ? ".e\n" : ".end\n");
    return text;
}

TEST(PlaTest, EchoRoundTripsEveryPlainType) {
    uint32_t seed = 7;
    // These are the seven non-empty choices of f, d and r, with the letters in that fixed order.
    for (std::string type : {"f", "d", "r", "fd", "fr", "dr", "fdr"}) {
        for (int k = 0; k < 3; k++) {
            // Adding 101 gives each run a new seed, starting at 108. The shape grows with k: at k
            // = 2 there are 5 inputs, 3 outputs and 6 rows per letter, so fdr has 18 rows.
            std::string pla = random_pla(type, seed += 101, 3 + k, 1 + k, 2 + 2 * k);
            Run_result r = run_minimizer({"-Decho", "-o", type}, pla);
            EXPECT_EQ(r.status, 0) << r.stderr_text;
            EXPECT_EQ(r.out, pla) << "type " << type;
        }
    }
}

TEST(PlaTest, ReaderCubesAndDeclarations) {
    // .i/.o and an equal .mv declaration give the same cube.
    Run_result a = run_minimizer({"-Decho"}, ".i 2\n.o 1\n1- 1\n.e\n");
    // Three variables, two of them binary, leave one variable with a single part, which acts as
    // the output; the writer then chooses the .i/.o form for both inputs.
    Run_result b = run_minimizer({"-Decho"}, ".mv 3 2 1\n1- 1\n.e\n");
    EXPECT_EQ(a.out, ".i 2\n.o 1\n.p 1\n1- 1\n.e\n");
    EXPECT_EQ(a.out, b.out);
    // Under type fd, '-' goes to the don't-care set and '1' to the ON-set.
    Run_result fd = run_minimizer({"-Decho", "-o", "fd"}, ".type fd\n.i 3\n.o 2\n1-0 -1\n");
    // One input row becomes two: output 1 gives the ON-set row "~1", and output 0 gives the
    // don't-care row "2~", written after it. The .p and .end lines appear although the input had
    // neither.
    EXPECT_EQ(fd.out, ".type fd\n.i 3\n.o 2\n.p 2\n1-0 ~1\n1-0 2~\n.end\n");
    // Labels, comments, continuation lines, unknown keywords.
    Run_result l = run_minimizer({"-Decho"}, "# c\n.i 2\n.o 1\n.ilb a b\n.ob f\n.foo bar\n1\n0 1\n");
    // The term split as "1" and "0 1" is joined into "10 1". The unknown keyword is echoed to the
    // process's stdout, not to the output stream, and its argument is dropped.
    EXPECT_EQ(l.out, ".i 2\n.o 1\n.ilb a b\n.ob f\n.p 1\n10 1\n.e\n");
    EXPECT_EQ(l.stdout_text, ".foo ");
    EXPECT_EQ(l.stderr_text, "product term(s) span more than one line (warning only)\n");
}

TEST(PlaTest, ReaderMessages) {
    // In this table a fatal input ends with an "espresso: " line and status 1, while a mere
    // warning leaves status 0. A PLA whose rows are absent or all ignored is fatal too, as the .i
    // 0 case shows by printing both messages.
    struct Case {
        std::string input;
        int status;
        std::string err;
    } cases[] = {
        {".o 2\n", 1, "espresso: .o cannot appear before .i\n"},
        {".i 2\n.i 3\n.o 1\n11 1\n", 0, "extra .i ignored\n"},
        {".i 2\n.o 1\n.o 2\n11 1\n", 0, "extra .o ignored\n"},
        {".i 2\n.o 1\n1x 1\n01 1\n.e\n", 0, "(warning): input line #3 ignored\n"},
        {".i 2\n.mv 3 2 1\n", 1, "espresso: cannot mix .i and .mv\n"},
        {".mv 3 -1 2\n", 1, "espresso: num_binary_vars (second field of .mv) cannot be negative\n"},
        {".mv 2 3\n", 1, "espresso: num_vars (1st field of .mv) must exceed num_binary_vars (2nd field of .mv)\n"},
        {".i x\n", 1, "espresso: error reading .i\n"},
        {".ilb a\n", 1, "espresso: PLA size must be declared before .ilb or .ob\n"},
        {".i 1\n.o 1\n.type q\n", 1, "espresso: unknown type in .type command\n"},
        {".i 1\n.o 2\n.phase 1x\n", 1, "espresso: only 0 or 1 allowed in phase description\n"},
        {".i 1\n.o 1\n.label v=1\n", 1, "espresso: Error reading labels\n"},
        {".i 99999\n", 1, "espresso: cube size is silly, error in .i/.o or .mv\n"},
        {".i 0\n.o 0\nx\n.e\n", 1, "(warning): input line #3 ignored\nespresso: Unable to find PLA\n"},
        // Kiss mode merges the outputs into a multiple-valued next state.
        {".i 2\n.o 1\n.kiss\n10 1\n", 1,
         " with .kiss option, the second to last\nvariable must be multiple-valued.\nespresso: Unable to find PLA\n"},
        // A variable in two pairs, or paired with itself, is refused.
        {".i 3\n.o 1\n.pair 2 (0 1) (0 1)\n111 1\n", 1, "espresso: can pair a variable only once\n"},
        {".i 3\n.o 1\n.pair 2 (0 1) (1 2)\n111 1\n", 1, "espresso: can pair a variable only once\n"},
        {".i 2\n.o 1\n.pair 1 (0 0)\n11 1\n", 1, "espresso: can pair a variable only once\n"},
        {"", 1, "espresso: Unable to find PLA\n"},
        {".i 2\n.o 1\n.e\n", 1, "espresso: Unable to find PLA\n"},
    };
    for (auto& c : cases) {
        Run_result r = run_minimizer({"-Decho"}, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        // The whole text is compared, so an additional warning fails the case as surely as a
        // missing one. The input is printed because the cases have no names.
        EXPECT_EQ(r.stderr_text, c.err) << c.input;
    }
}

TEST(PlaTest, PhasePairAndSymbolicDeclarationsReshapeThePla) {
    // With .phase 0 the output is complemented: the row 11 means a AND b, whose complement is NOT
    // a OR NOT b, hence the two rows 0- and -0.
    struct {
        std::string decl, out;
    } cases[] = {
        {".phase 0\n", ".i 2\n.o 1\n#.phase 0\n.p 2\n0- 1\n-0 1\n.e\n"},
        {".pair 1 (0 1)\n",
         ".mv 2 0 4 1\n.ob v2.0\n.label var=0 v0+v1 v0+v1.bar v0.bar+v1 v0.bar+v1.bar\n.p 1\n 1000 1\n.e\n"},
        {".symbolic 0 1 ; a b ;\n", ".mv 2 0 4 1\n.label var=0 a b X2 X3\n.p 1\n 0001 1\n.e\n"},
    };
    for (auto& c : cases) {
        // The declaration must stand between the sizes and the row it reshapes. Both .pair and
        // .symbolic fuse the two inputs into one four-valued variable: 11 becomes part 0 for the
        // pair, but value 3, thus 0001, for the symbolic one, whose two unnamed values get the
        // labels X2 and X3.
        Run_result r = run_minimizer({"-Decho"}, ".i 2\n.o 1\n" + c.decl + "11 1\n");
        EXPECT_EQ(r.status, 0) << c.decl;
        EXPECT_EQ(r.out, c.out) << c.decl;
    }
}

TEST(PlaTest, PleasureWriter) {
    Run_result r = run_minimizer({"-Decho", "-o", "pleasure"}, ".i 2\n.o 1\n.ilb a b\n.ob f\n10 1\n.e\n");
    EXPECT_EQ(r.status, 0);
    // Each input takes two columns, complement first: a = 1 gives "~1" and b = 0 gives "1~", so 10
    // is written ~11~. This writer prints to the process's stdout, so r.out is not the place to
    // look.
    EXPECT_EQ(r.stdout_text,
              ".option unmerged\n.label a.bar a b.bar b f\n.group (a.bar a) (b.bar b)\n.p 1\n~11~ 1\n.end\n");
    // Made-up labels, and the .label line continued before column 76.
    r = run_minimizer({"-Decho", "-o", "pleasure"}, ".i 12\n.o 1\n------------ 1\n.e\n");
    std::string first = r.stdout_text.substr(r.stdout_text.find(".label"));
    first = first.substr(0, first.find('\n'));
    EXPECT_EQ(first.substr(0, 19), ".label v0.bar v0 v1");
    // The bound is 76 columns plus the two characters of the continuation mark. Twelve inputs need
    // 24 labels, far more than one line can hold.
    EXPECT_LE(first.size(), 78u);
    EXPECT_EQ(first.substr(first.size() - 2), " \\");
}

TEST(PlaTest, EquationWriter) {
    Run_result r = run_minimizer({"-Decho", "-o", "eqntott"}, ".i 2\n.o 2\n.ilb a b\n.ob f g\n10 10\n0- 11\n.e\n");
    EXPECT_EQ(r.status, 0);
    // The row 10 10 adds a&!b to f alone, while 0- 11 adds !a to both outputs; a '-' input leaves
    // no literal.
    EXPECT_EQ(r.stdout_text, "f = (a&!b) | (!a);\n\ng = (!a);\n\n");
    // The second variable has three parts, so it cannot be written as a plain or negated name. The
    // next input has two binary variables and nothing after them to serve as output.
    r = run_minimizer({"-Decho", "-o", "eqn"}, ".mv 3 1 3 1\n1 010 1\n.e\n");
    EXPECT_EQ(r.stderr_text, "espresso: Must have binary-valued function for EQNTOTT output mode\n");
    r = run_minimizer({"-Decho", "-o", "eqn"}, ".mv 2 2\n10\n.e\n");
    EXPECT_EQ(r.stderr_text, "espresso: Cannot have no-output function for EQNTOTT output mode\n");
    // Long equations break before column 72.
    std::string rows;
    // The break depends on echo keeping duplicate rows, since each one becomes another term of the
    // same equation.
    for (int k = 0; k < 12; k++) rows += "1-0-1 1\n";
    r = run_minimizer({"-Decho", "-o", "eqn"}, ".i 5\n.o 1\n" + rows);
    EXPECT_NE(r.stdout_text.find("\n    "), std::string::npos);
    // q - p is a line's length without its newline.
    for (size_t p = 0, q; (q = r.stdout_text.find('\n', p)) != std::string::npos; p = q + 1) EXPECT_LE(q - p, 72u);
}

TEST(PlaTest, KissWriter) {
    Run_result r =
        run_minimizer({"-Decho", "-o", "kiss"}, ".type fd\n.mv 3 1 3 2\n.label var=1 s0 s1 s2\n1 010 1-\n0 111 ~1\n");
    EXPECT_EQ(r.status, 0);
    // Part 1 of the state variable is written as its label s1, and a full 111 as '-'. The first
    // row's "1-" splits into an ON-set row at the top and a don't-care row at the end.
    EXPECT_EQ(r.out, "1 s1 1~\n0 - ~1\n1 s1 ~2\n");
}

TEST(PlaTest, PartlyLabelledVariablesReadBack) {
    // Kiss mode leaves the merged outputs without labels: the .ob line
    // names them all, and the written PLA reads back unchanged.
    Run_result r = run_minimizer({"-Decho"}, ".mv 4 1 -3 -3 2\n.kiss\n0 s0 s1 10\n1 s1 s0 01\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              ".mv 3 1 3 5\n.ob s0 s1 v2.2 v2.3 v2.4\n.label var=1 s0 s1 v1.2\n.p 2\n0 100 01010\n1 010 10001\n.e\n");
    Run_result again = run_minimizer({"-Decho"}, r.out);
    EXPECT_EQ(again.stderr_text, "");
    EXPECT_EQ(again.out, r.out);
}

TEST(PlaTest, ConstraintWriters) {
    std::string pla =
        ".mv 3 0 4 3 1\n.label var=0 a b c d\n1100 100 1\n1100 100 1\n1000 100 1\n1111 100 1\n0110 100 1\n";
    Run_result r = run_minimizer({"-Decho", "-o", "cons"}, pla);
    EXPECT_EQ(r.status, 0);
    // Equal groups add up: 1100 occurs twice, giving weight 2 for parts 0 and 1. The single part
    // 1000 and the full 1111 restrict nothing and make the unconstrained weight 2. In variable 1
    // all five rows hold one part, so no group is listed.
    EXPECT_EQ(r.out,
              "# Symbolic constraints for variable 0 (Numeric form)\n# unconstrained weight = 2\nnum_codes=4\n"
              "weight=2:  0 1\nweight=1:  1 2\n"
              "# Symbolic constraints for variable 1 (Numeric form)\n# unconstrained weight = 5\nnum_codes=3\n");
    r = run_minimizer({"-Decho", "-o", "scons"}, pla);
    EXPECT_EQ(r.out,
              "# Symbolic constraints for variable 0 (Symbolic form)\n#   w=2: ( a b )\n#   w=1: ( b c )\n"
              "# Symbolic constraints for variable 1 (Symbolic form)\n");
    // With the f bit the PLA follows the listing.
    r = run_minimizer({"-Decho", "-o", "fc"}, pla);
    EXPECT_NE(r.out.find(".mv 3 0 4 3 1\n"), std::string::npos);
}

TEST(PlaTest, OffSetIsTheComplement) {
    // Every minterm of each output is in exactly one of F and the written R.
    Run_result r = run_minimizer({"-Decho", "-o", "fr"}, ".i 3\n.o 2\n1-0 10\n01- 11\n.e\n");
    // Output 0 is on for 1-0 and 01-, so its OFF-set is 00- and 1-1. Output 1 is on for 01- alone,
    // so 1-- is off as well; that row overlaps 1-0 in the inputs but speaks only for output 1.
    EXPECT_EQ(r.out, ".type fr\n.i 3\n.o 2\n.p 5\n1-0 1~\n01- 11\n00- 00\n1-1 00\n1-- ~0\n.end\n");
}

TEST(PlaTest, SummaryDescribesThePla) {
    Run_result r = run_minimizer({"-s", "-Decho"}, ".i 3\n.o 2\n1-0 10\n01- 11\n.e\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.stdout_text.find("# PLA is ISTREAM with 3 inputs and 2 outputs\n"), std::string::npos);
    // The inputs have two literals in each of two rows, in=4; the outputs have 1 + 2 ones, out=3;
    // the total is 7.
    EXPECT_NE(r.stdout_text.find("# ON-set cost is  c=2(2) in=4 out=3 tot=7\n"), std::string::npos);
}

}  // namespace
