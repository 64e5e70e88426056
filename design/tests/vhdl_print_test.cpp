// Printed expressions are VHDL: a generated set of well-typed expressions of
// every class (no AFTER, no optional choices, no ranges) is printed, wrapped
// in an entity and analysed by ghdl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "design/tests/design_test_util.h"

namespace {

// Builds random, well-typed expression trees, prints each as an assignment and has ghdl analyse
// the resulting process. Generator::gen passes each request to the method for its type, and those
// call gen again for their operands until the depth runs out and leaf ends the branch. The names
// and types made by Generator must match the declarations in Prelude, or ghdl would reject the
// text for reasons that have nothing to do with printing. The order of Kind indexes the tables of
// types, signals and target variables; Kinds is their count.
enum Kind { Bit, Bool, Integer, Vector, Time, Record, Kinds };

// Owns the symbols that the generated expressions refer to, so the expressions have to be released
// before the generator goes away.
struct Generator {
    // The fixed seed makes a failure repeatable with the same build. Another library or compiler
    // may draw other trees, since the distribution's algorithm and the order in which call
    // arguments are evaluated are left open by C++.
    std::mt19937 rng{20240601};
    std::vector<Vsymbol*> owned;
    Vsymbol* type[Kinds] = {};
    std::vector<Variable_symbol*> signals[Kinds];
    Vsymbol *fb, *fi, *ns, *event, *length, *left, *high;

    Vsymbol* keep(Vsymbol* s) {
        owned.push_back(s);
        return s;
    }
    Generator() {
        // Both lists follow the order of Kind. With the index added, the prefixes give the signal
        // names b0, b1, c0 and so on that Prelude declares.
        const char* type_names[Kinds] = {"bit", "boolean", "integer", "bv4", "time", "rec"};
        const char* prefixes[Kinds] = {"b", "c", "n", "v", "t", "r"};
        for (int k = 0; k < Kinds; ++k) {
            type[k] = keep(New_symbol(type_names[k], Kind_type));
            for (int i = 0; i < 2; ++i) {
                std::string name = prefixes[k] + std::to_string(i);
                signals[k].push_back(
                    static_cast<Variable_symbol*>(keep(New_object(name.c_str(), Kind_signal, type[k]))));
            }
        }
        fb = keep(New_symbol("fb", Kind_function));
        fi = keep(New_symbol("fi", Kind_function));
        ns = keep(New_symbol("ns", Kind_constant));
        event = keep(New_symbol("event", Kind_attribute, nullptr, Code_event));
        length = keep(New_symbol("length", Kind_attribute, nullptr, Code_length));
        left = keep(New_symbol("left", Kind_attribute, nullptr, Code_left));
        high = keep(New_symbol("high", Kind_attribute, nullptr, Code_high));
    }
    ~Generator() {
        for (Vsymbol* s : owned) delete s;
    }

    // Gives 0 to n - 1, so a switch on pick(8) with cases 0 to 6 leaves 7 for its default. n must
    // be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    Expr_node* sig(Kind k) { return Ref(signals[k][pick(2)]); }
    Expr_node* bit_literal() { return Chr(pick(2) ? '1' : '0'); }

    // The depth falls by one per level, which bounds the recursion: gen(Bit, 2) calls bit(1),
    // whose operands come from gen(Bit, 1), then bit(0), and gen(Bit, 0) is a leaf.
    Expr_node* gen(Kind k, int depth) {
        if (depth <= 0) return leaf(k);
        switch (k) {
            case Bit:
                return bit(depth - 1);
            case Bool:
                return boolean(depth - 1);
            case Integer:
                return integer(depth - 1);
            case Vector:
                return vector(depth - 1);
            case Time:
                // Times grow only by adding a leaf on the right, so every operand of the sum is
                // itself a time.
                return pick(2) ? leaf(Time) : Bin(Op_plus, gen(Time, depth - 1), leaf(Time));
            default:
                return leaf(k);
        }
    }
    Expr_node* leaf(Kind k) {
        switch (k) {
            case Bit:
                return pick(2) ? sig(Bit) : bit_literal();
            case Integer:
                // The range is -30 to 69, so negative literals also turn up as operands, where the
                // printed form has to remain valid VHDL.
                return pick(2) ? sig(Integer) : Int(pick(100) - 30);
            case Time:
                return pick(2) ? sig(Time) : new Literal_expr(pick(50), ns);
            case Vector:
                // Four elements, the length of bv4; another length would not fit the type of the
                // signals and the target.
                return pick(2) ? sig(Vector) : Agg(bit_literal(), bit_literal(), bit_literal(), bit_literal());
            default:
                return sig(k);
        }
    }
    Expr_node* bit(int d) {
        static const int ops[] = {Op_and, Op_or, Op_xor, Op_nand, Op_nor, Op_xnor};
        switch (pick(8)) {
            case 0:
                return Un(Op_not, gen(Bit, d));
            case 1:
                return Bin(ops[pick(6)], gen(Bit, d), gen(Bit, d));
            case 2:
                // The index is 0 to 3, inside the 3 downto 0 of bv4.
                return new Array_elem_expr(sig(Vector), Int(pick(4)));
            case 3:
                return new Record_field_expr(sig(Record), Safe_strdup("f"));
            case 4:
                // The first argument is positional and the second named, the order VHDL demands
                // when both forms are mixed; y is the second parameter of fb in Prelude.
                return Call(fb, Assoc(nullptr, gen(Bit, d)), Assoc(Text("y"), gen(Bit, d)));
            case 5:
                return new Qualified_expression(type[Bit], gen(Bit, d));
            case 6:
                return Un(Op_signal_marker, gen(Bit, d));
            default:
                return leaf(Bit);
        }
    }
    Expr_node* boolean(int d) {
        static const int relations[] = {Op_less, Op_equal, Op_greater, Op_not_equal, Op_less_equal, Op_greater_equal};
        switch (pick(6)) {
            case 0:
                // The signal on the left settles the type. Two bare literals such as '0' = '1'
                // could be bit or character, and the analysis would find them ambiguous.
                return Bin(Op_equal, sig(Bit), gen(Bit, d));
            case 1:
                return Bin(relations[pick(6)], gen(Integer, d), gen(Integer, d));
            case 2:
                return Bin(Op_not_equal, sig(Vector), vector_operand(d));
            case 3:
                return Un(Op_not, gen(Bool, d));
            case 4:
                return Bin(pick(2) ? Op_and : Op_or, gen(Bool, d), gen(Bool, d));
            default:
                // 'event needs a signal as its prefix, so a generated expression cannot stand
                // here.
                return new Attribute_name_expr(sig(Bit), event, nullptr);
        }
    }
    Expr_node* integer(int d) {
        static const int ops[] = {Op_plus, Op_minus, Op_multiply, Op_mod, Op_rem};
        switch (pick(9)) {
            case 0:
                return Bin(ops[pick(5)], gen(Integer, d), gen(Integer, d));
            case 1:
                return Un(pick(2) ? Op_minus : Op_abs, gen(Integer, d));
            case 2:
                // The exponent is a fixed literal because VHDL allows no negative exponent for
                // integers.
                return Bin(Op_power, gen(Integer, d), Int(2));
            case 3:
                return new Attribute_name_expr(sig(Vector), pick(2) ? length : left, nullptr);
            case 4:
                // The same attribute form with its optional dimension given; 1 is the only
                // dimension a vector has.
                return new Attribute_name_expr(sig(Vector), high, Int(1));
            case 5:
                return new Type_conversion(type[Integer], gen(Integer, d));
            case 6:
                return Call(fi, Assoc(pick(2) ? Text("k") : nullptr, gen(Integer, d)));
            case 7:
                return new Record_field_expr(sig(Record), Safe_strdup("g"));
            default:
                return leaf(Integer);
        }
    }
    // An operand gives an aggregate or a string no type of its own: those
    // are qualified there, as a designer would write them.
    Expr_node* vector_operand(int d) {
        Expr_node* e = gen(Vector, d);
        if (Cast_to<Aggregate_expr>(e) || Cast_to<Literal_expr>(e)) return new Qualified_expression(type[Vector], e);
        return e;
    }
    Expr_node* vector(int d) {
        switch (pick(7)) {
            case 0:
                return Agg(gen(Bit, d), gen(Bit, d), gen(Bit, d), gen(Bit, d));
            case 1: {
                // One position is chosen by name and "others" fills the remaining three, so each
                // of the four is given exactly once.
                Aggregate_expr* g = Agg(Assoc(Int(pick(4)), gen(Bit, d)));
                g->add_others(gen(Bit, d));
                return g;
            }
            case 2:
                return Un(Op_not, vector_operand(d));
            case 3:
                return Bin(pick(2) ? Op_and : Op_xor, vector_operand(d), vector_operand(d));
            case 4:
                return new Qualified_expression(type[Vector], gen(Vector, d));
            case 5:
                return Bin(Op_sll, vector_operand(d), Int(pick(4)));
            default:
                // Both literals have four bits, as bv4 needs: X"A" stands for "1010". The quotes
                // are part of the text handed over.
                return Text(pick(2) ? "\"0110\"" : "X\"A\"");
        }
    }
};

// Ends inside the open process; the test appends the assignments and then the closing lines. There
// is a variable for each kind that is assigned, and none for records.
const std::string Prelude =
    "entity printed is end;\n"
    "architecture model of printed is\n"
    "  subtype bv4 is bit_vector(3 downto 0);\n"
    "  type rec is record f : bit; g : integer; end record;\n"
    "  signal b0, b1 : bit;\n  signal c0, c1 : boolean;\n  signal n0, n1 : integer;\n"
    "  signal v0, v1 : bv4;\n  signal t0, t1 : time;\n  signal r0, r1 : rec;\n"
    "  function fb (x : bit; y : bit) return bit is begin return x; end;\n"
    "  function fi (k : integer) return integer is begin return k; end;\n"
    "begin\n  process\n"
    "    variable vb : bit;\n    variable vc : boolean;\n    variable vn : integer;\n"
    "    variable vv : bv4;\n    variable vt : time;\n"
    "  begin\n";

TEST(VhdlPrinting, GeneratedExpressionsAnalyseWithGhdl) {
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    Generator g;
    // Indexed by Kind, in the order of its first five values.
    const char* targets[] = {"vb", "vc", "vn", "vv", "vt"};
    std::string body;
    // The kind repeats every 5 rounds and the depth every 4, so all 20 combinations come up, each
    // 300 / 20 = 15 times.
    for (int i = 0; i < 300; ++i) {
        Kind k = static_cast<Kind>(i % 5);
        Expr_node* e = g.gen(k, 1 + i % 4);
        std::string text = Vhdl(e);
        // A clone has to print the same text as its original and is released separately from it.
        Expr_node* copy = e->clone();
        EXPECT_EQ(Vhdl(copy), text);
        copy->release();
        e->release();
        body += std::string("    ") + targets[k] + " := " + text + ";\n";
    }
    Temp_dir dir("ghdl");
    dir.write("printed.vhd", Prelude + body + "    wait;\n  end process;\nend;\n");
    // The model is analysed but not run: syntax, names and types are what is tested, not the
    // values the expressions would have. ghdl's messages go to the log shown on failure.
    int status = std::system(("cd " + dir.path() + " && ghdl -a --std=93c printed.vhd >ghdl.log 2>&1").c_str());
    EXPECT_EQ(status, 0) << Read_file(dir.file("ghdl.log"));
}

}  // namespace
