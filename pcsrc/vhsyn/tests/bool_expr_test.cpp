// Boolean translation checked against integer arithmetic: every converted
// expression, with the carry, borrow and node assignments it hands to the
// visitor substituted, is evaluated on every input and compared with the
// value the VHDL operator gives.  Then the generated signals' numbering and
// the messages of expressions without a boolean form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/cse.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tests/staged_installation.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/devlib/devices_dat.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/source_names.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/vhsyn/bool_expr.h"
#include "pcsrc/vhsyn/to_pld.h"
#include "pcsrc/vhsyn/vhsyn_statements.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/msg_file_check.h"
#include "tests/support/test_support.h"

namespace {

// The objects of the expressions below; each expression is the value of an
// assignment in the recipe, built by mkvif and read back as vhsyn reads it.
const char* const Declarations = R"(design arith
type phase is (idle, run, stop)
signal a, b : bit_vector(0 to 3)
signal x, y : bit_vector(0 to 2)
signal c, d : bit
signal i, j : integer range -8 to 7
signal s : std_logic
signal st : phase
signal z : bit
entity arith
end arith
architecture rtl of arith
begin
process
)";

// Each text serves twice: SetUp writes it into the recipe as an assignment to z, and parse uses it
// as the key to the expression read back. A test can therefore only parse a text listed here. The
// position counts too, since the nth statement read is paired with the nth entry.
const char* const Expressions[] = {
    "a + b",       "a - b",    "x + a",    "a - x",    "a + 5",
    "a - 3",       "a < b",    "a <= b",   "a > x",    "x >= a",
    "a < 6",       "a = b",    "a /= x",   "a and b",  "a or x",
    "a xor b",     "a nand b", "a xnor b", "not a",    "a * 4",
    "2 * a",       "a / 2",    "a / 1",    "a mod 4",  "a rem 8",
    "(a + b) - x", "i + j",    "i - j",    "i < j",    "i >= j",
    "i + 3",       "-i",       "i = j",    "a + x",    "x < y",
    "5",           "-4",       "0",        "s = '-'",  "s /= 'X'",
    "x",           "c and d",  "c",        "c xor d",  "(c and not d) or (d and not c) or (c and d)",
    "a * 3",       "a / b",    "a + c",    "c - b",    "a < c",
    "a & b",       "c & d",    "abs c",    "st and c", "(5 * 3) or c",
    "a(2)",        "a(i)",     "a = x",    "x < a",    "a <= x",
    "x > a",       "a & x",    "a sll 1",  "a srl 2",  "a sla 1",
    "a sra 1",     "a rol 1",  "a ror 3",  "a rol 5",  "(a sll 1) xor b",
    "c sll 1",     "a sll i",  "i / 2",    "i / 4",    "i / 8",
    "i rem 2",     "i rem 4",  "i rem 8",  "i mod 4",
};

// Records each assignment handed over, with the generated-assignment
// nesting at the time.
class Recorder : public To_pld {
public:
    explicit Recorder(Design_unit* unit) : To_pld(unit, nullptr, "test") {}
    // Gives back the reference taken for each recorded value, so the values live exactly as long
    // as the recorder.
    ~Recorder() override {
        for (auto& a : assigned) a.value->release();
    }
    // Takes the place of the visitor's normal handling of an assignment: nothing is translated
    // further, and the value is held because the test reads it after the conversion has ended. The
    // nesting is copied now since it changes again later.
    Expr_node* visit_simple_assignment(Simple_assignment_statement* s, Variable_symbol* target) override {
        s->value->acquire();
        assigned.push_back({target, s->value, generated_nesting});
        return nullptr;
    }
    struct Assigned {
        Variable_symbol* target;
        Expr_node* value;
        int nesting;
    };
    // Kept in the order of arrival, which the ghdl test relies on when it prints them as
    // sequential assignments.
    std::vector<Assigned> assigned;
};

// Values of the input bits; the generated signals take the value of their
// recorded assignment.
struct Evaluator {
    std::map<Variable_symbol*, int> inputs;
    // The values are borrowed from a Recorder, which must outlive the evaluator.
    std::map<Variable_symbol*, Expr_node*> generated;
    // A failure does not stop the evaluation, which goes on with 0, so a result means something
    // only while this is empty. The tests check it for that reason.
    std::string failure;

    // Reduces the expression recursively: a constant first, then an input, then a generated signal
    // through its recorded value, then the operators. A variable found in neither map, or an
    // operator not handled, drops to the end and is reported by its printed text.
    int bit(const Expr_node* e) {
        if (!e) {
            failure = "null";
            return 0;
        }
        int b = e->bit_value();
        if (b == 0 || b == 1) return b;
        if (const Var_expr* v = Cast_to<Var_expr>(e)) {
            Variable_symbol* s = v->variable();
            auto in = inputs.find(s);
            if (in != inputs.end()) return in->second;
            auto g = generated.find(s);
            if (g != generated.end()) return bit(g->second);
        }
        if (const Binary_expr* x = Cast_to<Binary_expr>(e)) {
            // Both sides are evaluated before the operator is looked at, so there is no short
            // circuit and trouble in either side is noticed.
            int l = bit(x->left()), r = bit(x->right);
            switch (x->op) {
                case Op_and:
                    return l & r;
                case Op_or:
                    return l | r;
                case Op_xor:
                    return l ^ r;
                default:
                    break;
            }
        } else if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
            if (u->op == Op_not) return !bit(u->operand);
        }
        std::ostringstream os;
        e->print_vhdl(os, 0);
        failure = "not a bit expression: " + os.str();
        return 0;
    }

    // An aggregate as a two's-complement integer: its positions (plain and
    // optional) from the least significant, then "others" repeated.
    long vector(const Expr_node* e) {
        // A result that is no aggregate is a single bit, 0 or 1.
        const Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
        if (!a) return bit(e);
        long v = 0;
        int n = 0, ext = 0;
        for (int k = 0; k < a->element_count(); ++k) {
            const Expr_node* el = a->element(k);
            // A position may be a plain value or an association. Only the association whose choice
            // is "others" is the extension; any other one supplies an ordinary bit at the next
            // position.
            const Binary_expr* as = As_association(el);
            if (as && Is_others_choice(as->operand)) {
                ext = bit(as->right);
                continue;
            }
            v |= static_cast<long>(bit(as ? as->right : el)) << n;
            ++n;
        }
        // A set extension stands for ones in all higher positions, which is the same as
        // subtracting 2**n. ('1','0','1', others '0') gives 5, and ('0','0','1', others '1') gives
        // 4 - 8 = -4.
        return ext ? v - (1L << n) : v;
    }

    // An array value: its positions leftmost (most significant) first, and
    // how many there are.
    long array(const Expr_node* e, int* width) {
        const Aggregate_expr* a = Cast_to<Aggregate_expr>(e);
        *width = 0;
        // A single bit leaves the width at 0, which tells it apart from an array.
        if (!a) return bit(e);
        long v = 0;
        for (int k = 0; k < a->element_count(); ++k) {
            const Expr_node* el = a->element(k);
            const Binary_expr* as = As_association(el);
            if (as) {
                failure = "an array value has no choices";
                continue;
            }
            // The first position ends up most significant: '1','0','1' goes through 1 and 2 to 5,
            // with a width of 3. This is the opposite order to vector above.
            v = v << 1 | bit(el);
            ++*width;
        }
        return v;
    }
};

// Reads the staged design anew for each test, so the signals that one test's conversions declare
// in the symbol table do not shift the numbering in another.
struct Bool_translation : testing::Test {
    Temp_dir dir{"bool_expr"};
    Design_unit* unit = nullptr;
    Symbol_table* table = nullptr;
    Tree_node_list* bodies = nullptr;
    std::map<std::string, Expr_node*> values;  // by expression text, held by the read statements

    void SetUp() override {
        Use_staged_installation();
        Register_vhsyn_statements();
        // The classes must be registered before the file is read, and the generated-signal state
        // reset before anything is converted, because tests compare names such as IC0 literally.
        Register_bool_expr_class();
        Reset_bool_expr_state();
        // The error count and the xor option are global to the process, so they are set here and
        // again in TearDown.
        Error_count = 0;
        Opt_xor_mode = 0;
        std::string recipe = Declarations;
        for (const char* e : Expressions) recipe += std::string("z <= ") + e + "\n";
        recipe += "end process\nend rtl\n";
        std::string path = dir.write("arith.recipe", recipe);
        std::string vif = dir.file("arith.vif");
        std::string command = "'" + Build_dir() + "/tools/bin/mkvif' '" + path + "' '" + vif + "'";
        // The recipe is compiled by the real tool, and a failure ends the set-up at once, with the
        // command shown.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        {
            // The reader lives only in this block. The first group is read and dropped, the second
            // holds the bodies and the third the design unit, so the calls cannot be reordered.
            Poly_read r(vif.c_str());
            r.check(nullptr);
            r.set_translation(Vhsyn_translation());
            r.read_group();
            bodies = Cast_to<Tree_node_list>(r.read_group());
            unit = Cast_to<Design_unit>(r.read_group());
        }
        // Done once all groups are in and before any node is used.
        Settle_read_nodes();
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(bodies, nullptr);
        table = unit->symbols;
        Arch_subprog_body* body = Cast_to<Arch_subprog_body>(bodies->nth(0));
        ASSERT_NE(body, nullptr);
        Process_statement* process = Cast_to<Process_statement>(body->body->nth(0));
        ASSERT_NE(process, nullptr);
        // The pairing below goes by position, so a dropped or added statement has to be caught
        // before it shifts each text onto the wrong expression.
        ASSERT_EQ(process->body.length(), static_cast<long>(std::size(Expressions)));
        for (size_t n = 0; n < std::size(Expressions); ++n) {
            auto* a = Cast_to<Simple_assignment_statement>(process->body.nth(static_cast<long>(n)));
            ASSERT_NE(a, nullptr);
            // The map only borrows the value; the statement that was read owns it.
            values[Expressions[n]] = a->value;
        }
    }
    void TearDown() override {
        Leave_staged_installation();
        Error_count = 0;
        Opt_xor_mode = 0;
    }

    // The read expression of the text (one more reference).
    Expr_node* parse(const std::string& text) {
        // A text missing from Expressions throws, which gtest reports as a failure of the running
        // test instead of a crash on a null pointer.
        auto found = values.find(text);
        if (found == values.end()) throw std::runtime_error("no expression " + text);
        found->second->acquire();
        return found->second;
    }
    Variable_symbol* object(const char* name) { return Cast_to<Variable_symbol>(table->lookup(name)); }
    // The object must exist and have elements, as nothing is checked here.
    Variable_symbol* element(const char* name, int k) { return object(name)->element(k); }
};

// One expression with its operands and the integer function it must agree with. For arrays p and q
// are unsigned with the leftmost element most significant; for integers they are signed.
struct Case {
    const char* text;
    const char* left;   // vector or integer object
    const char* right;  // vector or integer object, or null
    bool is_signed;     // the objects are integers (their bit vectors)
    // When empty, the test sets the bits of x to zero and expects p + q.
    std::function<long(long, long)> expected;
    int width = 0;  // an array result's width, when not the widest operand's
};

// Keeps the low n bits, which also turns a negative value into its two's complement: Bits(~5, 4)
// is 10 and Bits(-1, 4) is 15. n must be smaller than the width of long.
long Bits(long v, int n) { return v & ((1L << n) - 1); }

// The expected functions work on whole integers and array results are cut to their width
// afterwards. For "a > x" with a = 1010 and x = 101, p >> 1 is 5 and q is 5: the first three
// elements agree and the longer array is the greater, so the answer is 1. For "a rol 1" with a =
// 1001, 9 << 1 | 9 >> 3 is 19, cut to 0011.
TEST_F(Bool_translation, ConvertedExpressionsAgreeWithIntegerArithmeticOnEveryInput) {
    const std::vector<Case> cases = {
        {"a + b", "a", "b", false, [](long p, long q) { return p + q; }},
        {"a - b", "a", "b", false, [](long p, long q) { return p - q; }},
        {"x + a", "x", "a", false, [](long p, long q) { return p + q; }},
        {"a - x", "a", "x", false, [](long p, long q) { return p - q; }},
        {"a + 5", "a", nullptr, false, [](long p, long) { return p + 5; }},
        {"a - 3", "a", nullptr, false, [](long p, long) { return p - 3; }},
        {"a < b", "a", "b", false, [](long p, long q) { return p < q; }},
        {"a <= b", "a", "b", false, [](long p, long q) { return p <= q; }},
        // Arrays of different lengths order as VHDL orders them: from the
        // left, an array that begins the longer one less.  a has four
        // elements, x three.
        {"a > x", "a", "x", false, [](long p, long q) { return p >> 1 >= q; }},
        {"x >= a", "x", "a", false, [](long p, long q) { return p > q >> 1; }},
        {"x < a", "x", "a", false, [](long p, long q) { return p <= q >> 1; }},
        {"a <= x", "a", "x", false, [](long p, long q) { return p >> 1 < q; }},
        {"x > a", "x", "a", false, [](long p, long q) { return p > q >> 1; }},
        {"a < 6", "a", nullptr, false, [](long p, long) { return p < 6; }},
        {"a = b", "a", "b", false, [](long p, long q) { return p == q; }},
        // and are never equal.
        {"a /= x", "a", "x", false, [](long, long) { return 1; }},
        {"a = x", "a", "x", false, [](long, long) { return 0; }},
        // Concatenation, shifts and rotates rearrange the elements.
        {"a & x", "a", "x", false, [](long p, long q) { return p << 3 | q; }, 7},
        {"a sll 1", "a", nullptr, false, [](long p, long) { return p << 1; }},
        {"a srl 2", "a", nullptr, false, [](long p, long) { return p >> 2; }},
        {"a sla 1", "a", nullptr, false, [](long p, long) { return p << 1 | (p & 1); }},
        {"a sra 1", "a", nullptr, false, [](long p, long) { return p >> 1 | (p & 8); }},
        {"a rol 1", "a", nullptr, false, [](long p, long) { return p << 1 | p >> 3; }},
        {"a ror 3", "a", nullptr, false, [](long p, long) { return p << 1 | p >> 3; }},
        {"a rol 5", "a", nullptr, false, [](long p, long) { return p << 1 | p >> 3; }},
        {"(a sll 1) xor b", "a", "b", false, [](long p, long q) { return (p << 1) ^ q; }},
        {"a and b", "a", "b", false, [](long p, long q) { return p & q; }},
        // Logical operators pair the elements from the left.
        {"a or x", "a", "x", false, [](long p, long q) { return p | q << 1; }},
        {"a xor b", "a", "b", false, [](long p, long q) { return p ^ q; }},
        {"a nand b", "a", "b", false, [](long p, long q) { return Bits(~(p & q), 4); }},
        {"a xnor b", "a", "b", false, [](long p, long q) { return Bits(~(p ^ q), 4); }},
        {"not a", "a", nullptr, false, [](long p, long) { return Bits(~p, 4); }},
        {"a * 4", "a", nullptr, false, [](long p, long) { return p * 4; }},
        {"2 * a", "a", nullptr, false, [](long p, long) { return p * 2; }},
        {"a / 2", "a", nullptr, false, [](long p, long) { return p / 2; }},
        {"a / 1", "a", nullptr, false, [](long p, long) { return p; }},
        {"a mod 4", "a", nullptr, false, [](long p, long) { return p % 4; }},
        {"a rem 8", "a", nullptr, false, [](long p, long) { return p % 8; }},
        {"(a + b) - x", "a", "b", false, nullptr},  // x is zero here: a + b
        {"i + j", "i", "j", true, [](long p, long q) { return p + q; }},
        {"i - j", "i", "j", true, [](long p, long q) { return p - q; }},
        {"i < j", "i", "j", true, [](long p, long q) { return p < q; }},
        {"i >= j", "i", "j", true, [](long p, long q) { return p >= q; }},
        {"i + 3", "i", nullptr, true, [](long p, long) { return p + 3; }},
        {"-i", "i", nullptr, true, [](long p, long) { return -p; }},
        {"i = j", "i", "j", true, [](long p, long q) { return p == q; }},
    };
    // With -xor the XOR of two varying bits stays an XOR (the base visitor
    // makes no XOR signal).
    for (int xor_mode = 0; xor_mode < 2; ++xor_mode)
        for (const Case& k : cases) {
            SCOPED_TRACE(k.text);
            SCOPED_TRACE(xor_mode ? "-xor" : "");
            Opt_xor_mode = xor_mode;
            // A new recorder for each case, so the assignments seen below come from this
            // conversion alone.
            Recorder visitor(unit);
            Expr_node* e = parse(k.text);
            Bool_expr converted(&visitor, e, 1);
            ASSERT_NE(converted.result, nullptr);
            EXPECT_EQ(Error_count, 0);

            // Lists the bit objects of an operand in index order. An integer has no elements of
            // its own, so its bit vector is used, and a null name adds nothing.
            auto bits_of = [&](const char* name, std::vector<Variable_symbol*>& out) {
                if (!name) return;
                Variable_symbol* o = object(name);
                Variable_symbol* v = k.is_signed ? table->integer_bit_vector(o) : o;
                int l = 0, r = 0;
                v->range(l, r, 1);
                for (int n = 0; n <= r - l; ++n) out.push_back(v->element(n));
            };
            std::vector<Variable_symbol*> left, right, zero;
            bits_of(k.left, left);
            bits_of(k.right, right);
            if (!k.expected) bits_of("x", zero);
            int inputs = static_cast<int>(left.size() + right.size());
            // w runs through the input combinations: its low bits are the left operand's elements
            // and the bits above them the right operand's. Two four-element operands give 256
            // rounds.
            for (int w = 0; w < (1 << inputs); ++w) {
                Evaluator ev;
                // The carries and other generated signals are evaluated through their recorded
                // values, so they follow the inputs of the current round.
                for (auto& a : visitor.assigned) ev.generated[a.target] = a.value;
                // An integer's bit vector counts from its least significant
                // bit; an array's leftmost element is its most significant.
                auto weight = [&](size_t n, size_t size) { return k.is_signed ? n : size - 1 - n; };
                long p = 0, q = 0;
                for (size_t n = 0; n < left.size(); ++n) {
                    // The bit goes to the element as it stands, and into p with that element's
                    // weight. With w = 1 element 0 is set, which makes p 8 for the array a but 1
                    // for the bit vector of a four-bit integer.
                    ev.inputs[left[n]] = (w >> n) & 1;
                    p |= static_cast<long>((w >> n) & 1) << weight(n, left.size());
                }
                for (size_t n = 0; n < right.size(); ++n) {
                    int b = (w >> (left.size() + n)) & 1;
                    ev.inputs[right[n]] = b;
                    q |= static_cast<long>(b) << weight(n, right.size());
                }
                for (Variable_symbol* z : zero) ev.inputs[z] = 0;
                if (k.is_signed) {
                    // Reads the top bit as the sign: in four bits, 8 becomes 8 - 16 = -8 and 15
                    // becomes -1.
                    if (p & (1L << (left.size() - 1))) p -= 1L << left.size();
                    if (!right.empty() && (q & (1L << (right.size() - 1)))) q -= 1L << right.size();
                }
                long want = k.expected ? k.expected(p, q) : p + q;
                long got = 0;
                if (k.is_signed) {
                    // An integer result is compared unmasked, since its extension gives it a
                    // definite sign and value.
                    got = ev.vector(converted.result);
                } else {
                    // An array result is as wide as the widest array
                    // operand (twice that for '*'), the carry dropped.
                    int width = 0;
                    got = ev.array(converted.result, &width);
                    // A comparison gives one bit instead of an aggregate, and its 0 or 1 is
                    // compared as it is.
                    if (Cast_to<Aggregate_expr>(converted.result)) {
                        size_t wide = k.width ? static_cast<size_t>(k.width) : std::max(left.size(), right.size());
                        // A product has twice the width, so 15 * 4 = 60 fits in the eight
                        // positions of "a * 4" and nothing is lost.
                        if (std::string(k.text).find('*') != std::string::npos) wide *= 2;
                        ASSERT_EQ(static_cast<size_t>(width), wide);
                        // Drops the carry or borrow as the result does: 15 + 1 becomes 0 and 0 - 1
                        // becomes 15 in four positions.
                        want = Bits(want, width);
                    }
                }
                // Checked before the value, so an expression that cannot be evaluated shows up by
                // its text and not as a wrong number.
                ASSERT_EQ(ev.failure, "");
                ASSERT_EQ(got, want) << "inputs " << p << ", " << q;
            }
            // Gives back only the reference that parse added; the statement that was read still
            // holds the expression.
            e->release();
        }
}

// A chain of XNORs, each link reading the link before negated twice, stays
// a graph of a few nodes per link with the chain's value: a copy of every
// earlier link at each link grew it as 2^n.
TEST_F(Bool_translation, XnorChainStaysAFewNodesPerLink) {
    // Eight input bits feed sixteen links, so bits come round again: link 8 uses a(0), the bit
    // that the chain starts with.
    Recorder visitor(unit);
    std::vector<Variable_symbol*> bits;
    for (const char* name : {"a", "b"})
        for (int k = 0; k < 4; ++k) bits.push_back(element(name, k));
    const int links = 16;
    Expr_node* chain = new Var_expr(bits[0], nullptr);
    for (int k = 1; k <= links; ++k)
        chain = new Binary_expr(Op_xnor, chain, new Var_expr(bits[static_cast<size_t>(k) % bits.size()], nullptr));
    chain->acquire();
    // The chain is built by hand and not read from a file, so its types are resolved here before
    // the conversion.
    chain->typecheck(table, -1, nullptr);
    Bool_expr converted(&visitor, chain, 1);
    chain->release();
    EXPECT_EQ(Error_count, 0);
    std::set<const Expr_node*> nodes;
    std::function<void(const Expr_node*)> walk = [&](const Expr_node* e) {
        // The set holds node addresses, so a shared node counts once and is entered once. The
        // limit of 100000 ends the walk early if the result has grown out of hand, and the size
        // check then fails instead of the test hanging.
        if (!e || !nodes.insert(e).second || nodes.size() > 100000) return;
        if (const Binary_expr* x = Cast_to<Binary_expr>(e)) {
            walk(x->left());
            walk(x->right);
        } else if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
            walk(u->operand);
        }
    };
    walk(converted.result);
    // Sixteen links allow fewer than 160 nodes, whereas doubling at each link would reach the
    // order of 2**16.
    EXPECT_LT(nodes.size(), static_cast<size_t>(10 * links));
    // Its value on every input, each node evaluated once.
    for (int w = 0; w < (1 << bits.size()); ++w) {
        // Results are remembered per node and per input. Without this a shared node would be
        // evaluated once for each path to it, which doubles with every link even though the graph
        // is small.
        std::map<const Expr_node*, int> known;
        std::function<int(const Expr_node*)> value = [&](const Expr_node* e) {
            auto seen = known.find(e);
            if (seen != known.end()) return seen->second;
            // Stays -1 for a node that is not an input bit, AND, OR or NOT. XOR is left out on
            // purpose: SetUp turned the xor option off, so one in the result is a failure.
            int v = -1;
            if (const Var_expr* x = Cast_to<Var_expr>(e)) {
                auto at = std::find(bits.begin(), bits.end(), x->variable());
                if (at != bits.end()) v = (w >> (at - bits.begin())) & 1;
            } else if (const Binary_expr* x = Cast_to<Binary_expr>(e)) {
                if (x->op == Op_and) v = value(x->left()) & value(x->right);
                if (x->op == Op_or) v = value(x->left()) | value(x->right);
            } else if (const Unary_expr* u = Cast_to<Unary_expr>(e)) {
                if (u->op == Op_not) v = !value(u->operand);
            }
            if (v < 0) ADD_FAILURE() << "not a bit expression";
            return known[e] = v;
        };
        // Recomputes the chain straight from the bits, starting from bit 0. With all inputs 0 the
        // value alternates 1, 0, 1 and so on, and is 0 after sixteen links.
        int want = w & 1;
        for (int k = 1; k <= links; ++k) want = !(want ^ ((w >> (k % static_cast<int>(bits.size()))) & 1));
        ASSERT_EQ(value(converted.result), want) << "inputs " << w;
    }
}

// The first addition declares IC0 as wide as the longer operand, with a
// carry signal at each position where both bits vary; the next IC1; a
// constant operand makes none.  Subtractions count IB, comparisons ND.
TEST_F(Bool_translation, GeneratedSignalsAreNumberedAndMadeOnlyWhereBothBitsVary) {
    // One recorder and one symbol table serve all the conversions here, so the numbers go on from
    // call to call and the order of the checks matters.
    Recorder visitor(unit);
    auto convert = [&](const char* text) {
        Expr_node* e = parse(text);
        // Marks where this conversion starts, so that only the names it adds are returned.
        size_t before = visitor.assigned.size();
        Bool_expr converted(&visitor, e, 1);
        e->release();
        std::vector<std::string> names;
        for (size_t n = before; n < visitor.assigned.size(); ++n) names.push_back(visitor.assigned[n].target->name());
        return names;
    };
    // All four positions of a and b vary, so each gets a carry signal.
    EXPECT_EQ(convert("a + b"), (std::vector<std::string>{"IC0(0)", "IC0(1)", "IC0(2)", "IC0(3)"}));
    Array_variable* ic0 = Cast_to<Array_variable>(object("IC0"));
    ASSERT_NE(ic0, nullptr);
    int l = 0, r = 0;
    ic0->range(l, r, 1);
    // The signal is declared in the symbol table as a vector, and its range is as wide as the
    // operands.
    EXPECT_EQ(r - l + 1, 4);
    // x has three bits: a's most significant position adds a constant.
    EXPECT_EQ(convert("a + x"), (std::vector<std::string>{"IC1(0)", "IC1(1)", "IC1(2)"}));
    // No carry is assigned, yet the vector IC2 is declared and its number used up.
    EXPECT_TRUE(convert("a + 5").empty());
    EXPECT_NE(object("IC2"), nullptr);
    // A subtraction starts its own count at IB0, untouched by the three additions before it.
    EXPECT_EQ(convert("a - b").size(), 4u);
    EXPECT_NE(object("IB0"), nullptr);
    std::vector<std::string> less = convert("x < y");
    ASSERT_FALSE(less.empty());
    // The exact number of node signals is left open; only their prefix and the first name are
    // fixed.
    for (const std::string& n : less) EXPECT_EQ(n.compare(0, 2, "ND"), 0) << n;
    EXPECT_EQ(less.front(), "ND0(0)");
    // These signals are handed over at nesting 0, unlike the temporary of a shared subexpression,
    // which comes at 1.
    for (auto& a : visitor.assigned) EXPECT_EQ(a.nesting, 0);
    // A comparison with a constant needs no node signals.
    EXPECT_TRUE(convert("a < 6").empty());
}

TEST_F(Bool_translation, LiteralsSpecialCasesAndReduction) {
    Recorder visitor(unit);
    // Prints the converted expression without the blanks around it, so that the spelling can be
    // compared exactly.
    auto text = [&](const char* source, int reduce) {
        Expr_node* e = parse(source);
        e->typecheck(table, -1, nullptr);  // resolves the std_logic literals
        Bool_expr converted(&visitor, e, reduce);
        e->release();
        std::ostringstream os;
        converted.print_vhdl(os, 0);
        std::string t = os.str();
        size_t first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    };
    // Positions run from the least significant bit, so 5 is 1, 0, 1 with zeros above.
    EXPECT_EQ(text("5", 1), "('1', '0', '1', others => '0')");
    // The bits 0, 0, 1 are worth 4, and the ones above subtract 8, which gives -4.
    EXPECT_EQ(text("-4", 1), "('0', '0', '1', others => '1')");
    // Zero needs no position of its own; the extension alone says it.
    EXPECT_EQ(text("0", 1), "(others => '0')");
    // '-' and 'X' of std_logic compare unequal to everything.
    EXPECT_EQ(text("s = '-'", 1), "'0'");
    EXPECT_EQ(text("s /= 'X'", 1), "NOT('0')");
    // A vector condition is the OR of its bits.
    Evaluator ev;
    Expr_node* e = parse("x");
    // A third argument of 0 asks for a condition. The vector x must then come out as one bit,
    // which the null cast below confirms.
    Bool_expr any(&visitor, e, 0);
    e->release();
    ASSERT_EQ(Cast_to<Aggregate_expr>(any.result), nullptr);
    // Only zero against not zero matters here, so the order in which the bits of w reach the
    // elements makes no difference.
    for (int w = 0; w < 8; ++w) {
        for (int n = 0; n < 3; ++n) ev.inputs[element("x", n)] = (w >> n) & 1;
        EXPECT_EQ(ev.bit(any.result), w != 0);
    }
    EXPECT_EQ(ev.failure, "");
    EXPECT_EQ(Error_count, 0);
}

TEST_F(Bool_translation, SelfReferenceStopsAndNodeOperatorIsCachedWithinOneConversion) {
    Recorder visitor(unit);
    // A value that refers to its own object: the inner reference stays.
    Variable_symbol* c = object("c");
    // c now has a value that mentions c. Converting c must put that value in its place once and
    // leave the inner c alone, or the substitution would not end.
    c->set_value(parse("c and d"), nullptr, 0);
    Expr_node* e = parse("c");
    {
        Bool_expr converted(&visitor, e, 1);
        std::ostringstream os;
        converted.print_vhdl(os, 0);
        EXPECT_EQ(os.str(), "(c AND d)");
    }
    e->release();
    // The value is removed so that the second half sees c as a plain input again.
    c->set_value(nullptr, nullptr, 0);

    // One node-operator expression used twice gives one ND signal.
    Expr_node* inner = parse("c xor d");
    Expr_node* node = new Unary_expr(Op_signal_marker, inner);
    node->acquire();
    // The same node object stands at two places, as node and (node or c), which is what lets the
    // second visit find the first one's result.
    Expr_node* both = new Binary_expr(Op_and, node, new Binary_expr(Op_or, node, parse("c")));
    Bool_expr converted(&visitor, both, 1);
    // A second assignment would mean that the marked expression had been converted twice.
    ASSERT_EQ(visitor.assigned.size(), 1u);
    EXPECT_STREQ(visitor.assigned[0].target->name(), "ND0(0)");
    both->release();
}

// A sum of products converts term by term into the same function.
TEST_F(Bool_translation, SumOfCubesConvertsToTheSameFunction) {
    Recorder visitor(unit);
    Symbol_map map(table);
    Sum_of_cubes* sum = new Sum_of_cubes(&map, nullptr);
    // The three products together are c or d, so the function is 0 only when both inputs are 0.
    // That is why the loop below expects w != 0.
    Expr_node* f = parse("(c and not d) or (d and not c) or (c and d)");
    sum->add_expr(f, nullptr, 0);
    // At least two cubes are needed, or the joining of terms would not be exercised.
    ASSERT_GE(sum->cube_count(), 2);
    Bool_expr converted(&visitor, sum, 1);
    Evaluator ev;
    for (int w = 0; w < 4; ++w) {
        // Bit 0 of w is c and bit 1 is d. With w = 1 only the first product, c and not d, is true.
        ev.inputs[object("c")] = w & 1;
        ev.inputs[object("d")] = w >> 1;
        EXPECT_EQ(ev.bit(converted.result), w != 0) << w;
    }
    EXPECT_EQ(ev.failure, "");
    f->release();
    sum->release();
}

TEST_F(Bool_translation, SharedSubexpressionGetsOneAssignmentWithTheNestingRaised) {
    Recorder visitor(unit);
    Cse cse(table);
    Expr_node* shared = parse("c and d");
    shared->typecheck(table, -1, nullptr);  // a bit operation gets a temporary
    // The clone is a separate object with the same content, so the check that both calls to share
    // return one node shows that equality and not identity decides.
    Expr_node* again = shared->clone();
    Expr_node* first = cse.share(shared);
    Expr_node* second = cse.share(again);
    ASSERT_EQ(first, second);
    Cse_node* node = Cast_to<Cse_node>(first);
    ASSERT_NE(node, nullptr);
    // The assignment is made to this temporary, so the case tests nothing without one.
    ASSERT_NE(node->temporary, nullptr);
    Expr_node* use = new Binary_expr(Op_or, first, second);
    Bool_expr converted(&visitor, use, 1);
    // The node is used on both sides of the OR, yet its value is handed over once.
    ASSERT_EQ(visitor.assigned.size(), 1u);
    EXPECT_EQ(visitor.assigned[0].target, node->temporary);
    // The recorder noted the nesting during the call, where it was raised to 1; after the
    // conversion the visitor must be back at 0.
    EXPECT_EQ(visitor.assigned[0].nesting, 1);
    EXPECT_EQ(visitor.generated_nesting, 0);
    use->release();
}

TEST_F(Bool_translation, ExpressionsWithoutBooleanFormReport) {
    struct Bad {
        const char* text;
        // Each code has to appear in the output, and their number must equal the error count, so
        // an additional message fails the case too.
        std::vector<const char*> codes;
    };
    // These sit next to forms that do convert in the tests above: "a * 4" has a boolean form and
    // "a * 3" has none, "a / 2" has one and "a / b" has none. The parentheses belong to the
    // searched text, so that (E44) does not match a longer code such as (E440).
    const std::vector<Bad> table_of_bad = {
        {"a * 3", {"(E514)"}},
        {"a / b", {"(E514)"}},
        {"a + c", {"(E522)"}},
        {"c - b", {"(E522)"}},
        {"a < c", {"(E510)"}},
        {"abs c", {"(E500)"}},
        {"c sll 1", {"(E500)"}},
        {"a sll i", {"(E44)"}},
        // The result of E514 is L converted: the bits of 5, a vector.
        {"st and c", {"(E513)"}},
        {"(5 * 3) or c", {"(E514)"}},
    };
    for (const Bad& bad : table_of_bad) {
        SCOPED_TRACE(bad.text);
        // The count is global, so each case starts again from zero.
        Error_count = 0;
        Recorder visitor(unit);
        Expr_node* e = parse(bad.text);
        // The messages go to the standard output, which is captured around the conversion only.
        testing::internal::CaptureStdout();
        {
            Bool_expr converted(&visitor, e, 1);
            // Even after an error the conversion leaves a result, so callers need not expect null.
            EXPECT_NE(converted.result, nullptr);
        }
        std::string out = testing::internal::GetCapturedStdout();
        for (const char* code : bad.codes) EXPECT_NE(out.find(code), std::string::npos) << out;
        EXPECT_EQ(Error_count, static_cast<int>(bad.codes.size())) << out;
        e->release();
    }
}

// An element named in a value: a static index gives the element object
// itself; any other index selects over the index range (0 outside it).
TEST_F(Bool_translation, ElementsConvertToTheirObjectsOrASelection) {
    Recorder visitor(unit);
    Expr_node* fixed = parse("a(2)");
    Bool_expr named(&visitor, fixed, 1);
    fixed->release();
    ASSERT_NE(named.result, nullptr);
    // The named object must be the element itself and not merely something with an equal value.
    EXPECT_EQ(named.result->named_variable(), element("a", 2));

    Expr_node* chosen = parse("a(i)");
    Bool_expr selection(&visitor, chosen, 1);
    chosen->release();
    ASSERT_NE(selection.result, nullptr);
    EXPECT_EQ(Error_count, 0);
    Variable_symbol* bits = table->integer_bit_vector(object("i"));
    int l = 0, r = 0;
    bits->range(l, r, 1);
    int width = r - l + 1;
    // The low four bits of w are the elements of a and the bits above them the index i. With a
    // four-bit index this makes 16 << 4 = 256 rounds.
    for (int w = 0; w < (16 << width); ++w) {
        Evaluator ev;
        for (auto& a : visitor.assigned) ev.generated[a.target] = a.value;
        for (int n = 0; n < 4; ++n) ev.inputs[element("a", n)] = (w >> n) & 1;
        for (int n = 0; n < width; ++n) ev.inputs[bits->element(n)] = (w >> (4 + n)) & 1;
        int index = w >> 4;
        // The upper half of the index patterns is negative: 15 becomes 15 - 16 = -1, which lies
        // outside the range of a.
        if (index & (1 << (width - 1))) index -= 1 << width;
        // With a = 0100 in w and i = 2 the bit picked is 1; an index such as -1 or 5 expects 0
        // whatever a holds.
        int want = index >= 0 && index <= 3 ? (w >> index) & 1 : 0;
        EXPECT_EQ(ev.bit(selection.result), want) << "a " << (w & 15) << ", i " << index;
        ASSERT_EQ(ev.failure, "");
    }
}

// A class that has no boolean form ends the run.
TEST_F(Bool_translation, UnknownExpressionClassIsFatal) {
    Recorder visitor(unit);
    // A range is an expression object without a value of its own, which makes it a class that the
    // conversion does not handle.
    Expr_node* odd = new Range_expr(table->bit_type, nullptr);
    EXPECT_FATAL(Bool_expr(&visitor, odd, 1), "E512");
    odd->release();
}

// ---- ghdl evaluates the operators and the converted bits ----

struct Ghdl_case {
    const char* text;
    const char* left;
    const char* right;  // or null
    bool is_signed;     // integers, through their bit vectors
    // Evaluated by ghdl and not by this program, so the expected value comes from an independent
    // reading of the language.
    const char* vhdl;   // the operator's value on the integers t_p and t_q
};

// "base(k)" names an element of the vector base.
bool Element_name(const std::string& name, std::string& base, int& index) {
    // "IC0(3)" gives the base "IC0" and the index 3, atoi stopping at the closing parenthesis. A
    // name without parentheses returns false and leaves both outputs as they were. An empty name
    // is caught by the first test, before back() is called on it.
    size_t open = name.find('(');
    if (open == std::string::npos || name.back() != ')') return false;
    base = name.substr(0, open);
    index = std::atoi(name.c_str() + open + 1);
    return true;
}

std::string Printed_vhdl(const Expr_node* e) {
    std::ostringstream os;
    e->print_vhdl(os, 0);
    return os.str();
}

// Writes one VHDL process that, for each case and each input value, sets the operand bits, runs
// the generated assignments, rebuilds the integer from the converted bits and asserts that it
// equals the operator's own value. Both xor modes go into the same process, so ghdl has to be run
// only once.
TEST_F(Bool_translation, GhdlAgreesWithTheConvertedBitsOnEveryInput) {
    // The test is skipped, not failed, on a machine without ghdl.
    if (std::system("command -v ghdl >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghdl is not installed";
    const std::vector<Ghdl_case> cases = {
        {"a + b", "a", "b", false, "t_p + t_q"},
        {"a - b", "a", "b", false, "t_p - t_q"},
        {"x + a", "x", "a", false, "t_p + t_q"},
        {"a - x", "a", "x", false, "t_p - t_q"},
        {"a + 5", "a", nullptr, false, "t_p + 5"},
        {"a - 3", "a", nullptr, false, "t_p - 3"},
        {"a < b", "a", "b", false, "boolean'pos(t_p < t_q)"},
        {"a <= b", "a", "b", false, "boolean'pos(t_p <= t_q)"},
        // Arrays of different lengths, and shifts, rotates and
        // concatenation, as VHDL's own operators on the bit vectors give them.
        {"a > x", "a", "x", false, "boolean'pos(a > x)"},
        {"x >= a", "x", "a", false, "boolean'pos(x >= a)"},
        {"x < a", "x", "a", false, "boolean'pos(x < a)"},
        {"a <= x", "a", "x", false, "boolean'pos(a <= x)"},
        {"x > a", "x", "a", false, "boolean'pos(x > a)"},
        {"a = x", "a", "x", false, "boolean'pos(a = x)"},
        {"a & x", "a", "x", false, "to_integer(unsigned(to_stdlogicvector(a & x)))"},
        {"a sll 1", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a sll 1)))"},
        {"a srl 2", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a srl 2)))"},
        {"a sla 1", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a sla 1)))"},
        {"a sra 1", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a sra 1)))"},
        {"a rol 1", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a rol 1)))"},
        {"a ror 3", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a ror 3)))"},
        {"a rol 5", "a", nullptr, false, "to_integer(unsigned(to_stdlogicvector(a rol 5)))"},
        {"(a sll 1) xor b", "a", "b", false, "to_integer(unsigned(to_stdlogicvector((a sll 1) xor b)))"},
        {"a < 6", "a", nullptr, false, "boolean'pos(t_p < 6)"},
        {"a = b", "a", "b", false, "boolean'pos(t_p = t_q)"},
        {"a /= x", "a", "x", false, "boolean'pos(a /= x)"},
        {"a and b", "a", "b", false, "to_integer(to_unsigned(t_p, 4) and to_unsigned(t_q, 4))"},
        // Logical operators pair the elements from the left.
        {"a or x", "a", "x", false, "to_integer(to_unsigned(t_p, 4) or to_unsigned(t_q * 2, 4))"},
        {"a xor b", "a", "b", false, "to_integer(to_unsigned(t_p, 4) xor to_unsigned(t_q, 4))"},
        {"a nand b", "a", "b", false, "to_integer(to_unsigned(t_p, 4) nand to_unsigned(t_q, 4))"},
        {"a xnor b", "a", "b", false, "to_integer(to_unsigned(t_p, 4) xnor to_unsigned(t_q, 4))"},
        {"not a", "a", nullptr, false, "to_integer(not to_unsigned(t_p, 4))"},
        {"a * 4", "a", nullptr, false, "t_p * 4"},
        {"2 * a", "a", nullptr, false, "2 * t_p"},
        {"a / 2", "a", nullptr, false, "t_p / 2"},
        {"a mod 4", "a", nullptr, false, "t_p mod 4"},
        {"a rem 8", "a", nullptr, false, "t_p rem 8"},
        {"i + j", "i", "j", true, "t_p + t_q"},
        {"i - j", "i", "j", true, "t_p - t_q"},
        {"i < j", "i", "j", true, "boolean'pos(t_p < t_q)"},
        {"i >= j", "i", "j", true, "boolean'pos(t_p >= t_q)"},
        {"i + 3", "i", nullptr, true, "t_p + 3"},
        {"-i", "i", nullptr, true, "-t_p"},
        {"i = j", "i", "j", true, "boolean'pos(t_p = t_q)"},
        // A signed quotient truncates toward zero, a remainder keeps the
        // dividend's sign, a modulus the divisor's.
        {"i / 2", "i", nullptr, true, "t_p / 2"},
        {"i / 4", "i", nullptr, true, "t_p / 4"},
        {"i / 8", "i", nullptr, true, "t_p / 8"},
        {"i rem 2", "i", nullptr, true, "t_p rem 2"},
        {"i rem 4", "i", nullptr, true, "t_p rem 4"},
        {"i rem 8", "i", nullptr, true, "t_p rem 8"},
        {"i mod 4", "i", nullptr, true, "t_p mod 4"},
    };
    std::map<std::string, int> vectors;  // every vector the checks name, by its highest index
    // Collected apart from the declarations, which have to come first in the process but are known
    // only when all cases have been gone through.
    std::ostringstream checks;
    for (int xor_mode = 0; xor_mode < 2; ++xor_mode)
        for (size_t n = 0; n < cases.size(); ++n) {
            const Ghdl_case& k = cases[n];
            SCOPED_TRACE(k.text);
            Opt_xor_mode = xor_mode;
            Recorder visitor(unit);
            Expr_node* e = parse(k.text);
            Bool_expr converted(&visitor, e, 1);
            e->release();
            ASSERT_NE(converted.result, nullptr);

            // The bits of an operand: its vector's name and width.
            auto operand = [&](const char* name, std::string& vector, int& width) {
                Variable_symbol* o = object(name);
                Variable_symbol* v = k.is_signed ? table->integer_bit_vector(o) : o;
                int l = 0, r = 0;
                v->range(l, r, 1);
                vector = v->name();
                width = r - l + 1;
                // Keeps the highest index seen, because several cases share a vector and it is
                // declared once for all of them.
                vectors[vector] = std::max(vectors[vector], width - 1);
            };
            std::string left, right;
            int lw = 0, rw = 0;
            operand(k.left, left, lw);
            if (k.right) operand(k.right, right, rw);
            // The loop bounds for an operand: four bits give "-8 to 7" for an integer and "0 to
            // 15" for an array.
            auto range = [&](int width) {
                return k.is_signed
                           ? std::to_string(-(1 << (width - 1))) + " to " + std::to_string((1 << (width - 1)) - 1)
                           : "0 to " + std::to_string((1 << width) - 1);
            };
            // An integer's bit vector counts from its least significant bit;
            // an array's leftmost element is its most significant.
            auto bits = [&](const std::string& vector, int width, const char* value) {
                // The weight of element t_k: its own index for an integer, or counted from the
                // right end for an array, where element 0 of four has the weight 2**3.
                std::string weight = k.is_signed ? "t_k" : "(" + std::to_string(width - 1) + " - t_k)";
                // Adding 2**width before the modulus turns a negative value into its bit pattern:
                // in four bits -3 becomes 13, which is 1101, while 5 becomes 21 and then 5 again.
                return "          t_u := (" + std::string(value) + " + " + std::to_string(1 << width) + ") mod " +
                       std::to_string(1 << width) + ";\n          for t_k in 0 to " + std::to_string(width - 1) +
                       " loop " + vector + "(t_k) := bit'val((t_u / 2**" + weight + ") mod 2); end loop;\n";
            };
            // Names of generated and input elements, declared as vectors.
            auto note_names = [&](const Expr_node* x) {
                Object_array names;
                x->collect_variables(&names);
                for (unsigned m = 0; m < names.count(); ++m) {
                    Variable_symbol* v = static_cast<Variable_symbol*>(names[m]);
                    std::string base;
                    int index = 0;
                    if (v && v->name() && Element_name(v->name(), base, index))
                        vectors[base] = std::max(vectors.count(base) ? vectors[base] : 0, index);
                }
            };
            checks << "      -- " << k.text << (xor_mode ? " (-xor)" : "") << "\n";
            checks << "      for t_p in " << range(lw) << " loop\n";
            // A case without a right operand still needs the inner loop, since the report prints
            // t_q; it then runs once with 0.
            checks << "        for t_q in " << (k.right ? range(rw) : std::string("0 to 0")) << " loop\n";
            checks << bits(left, lw, "t_p");
            if (k.right) checks << bits(right, rw, "t_q");
            // Printed in the order they were handed over. They are assignments to VHDL variables,
            // which take effect at once, so a later one can read what an earlier one has set.
            for (auto& a : visitor.assigned) {
                note_names(a.value);
                std::string base;
                int index = 0;
                // Only vectors are declared below, so a generated target that is not an element of
                // one could not be declared and stops the test here.
                ASSERT_TRUE(Element_name(a.target->name(), base, index)) << a.target->name();
                vectors[base] = std::max(vectors.count(base) ? vectors[base] : 0, index);
                checks << "          " << a.target->name() << " := " << Printed_vhdl(a.value) << ";\n";
            }
            // The converted value: an integer's plain and optional bits from
            // the least significant one, then the value of every higher bit;
            // an array's bits from the most significant, the value taken
            // modulo its width.
            checks << "          t_got := 0;\n";
            // True only for an array result. A comparison of two arrays gives a single bit and is
            // checked like an integer, without a modulus.
            bool array = !k.is_signed && Cast_to<Aggregate_expr>(converted.result);
            std::vector<const Expr_node*> plain;
            const Expr_node* others = nullptr;
            if (const Aggregate_expr* agg = Cast_to<Aggregate_expr>(converted.result)) {
                for (int m = 0; m < agg->element_count(); ++m) {
                    const Expr_node* el = agg->element(m);
                    const Binary_expr* as = As_association(el);
                    if (as && Is_others_choice(as->operand))
                        others = as->right;
                    else
                        plain.push_back(as ? as->right : el);
                }
            } else {
                // A single bit is treated as one position with the weight 1.
                plain.push_back(converted.result);
            }
            for (size_t m = 0; m < plain.size(); ++m) {
                note_names(plain[m]);
                // For four positions an array's first one counts 8 and its last one 1; an
                // integer's first one counts 1.
                long weight = array ? 1L << (plain.size() - 1 - m) : 1L << m;
                // The qualification fixes the type of the printed expression as bit, which a
                // literal such as '0' on its own would leave open.
                checks << "          if bit'(" << Printed_vhdl(plain[m]) << ") = '1' then t_got := t_got + " << weight
                       << "; end if;\n";
            }
            ASSERT_FALSE(array && others) << "an array value has no others";
            // The modulus makes the expected value fit the array's width. VHDL's mod takes the
            // sign of the divisor, so 0 - 1 gives 15 for four positions.
            std::string want =
                array ? "(" + std::string(k.vhdl) + ") mod " + std::to_string(1L << plain.size()) : k.vhdl;
            if (others) {
                note_names(others);
                // The extension is worth minus 2**n when set, as in Evaluator::vector: with three
                // plain positions it subtracts 8.
                checks << "          if bit'(" << Printed_vhdl(others) << ") = '1' then t_got := t_got - "
                       << (1L << plain.size()) << "; end if;\n";
            }
            // Severity failure ends the simulation at the first mismatch, so the final report is
            // reached only when all checks hold. The message names the case, the mode and both
            // inputs.
            checks << "          assert t_got = " << want << " report \"" << k.text << (xor_mode ? " -xor" : "")
                   << ": \" & integer'image(t_p) & \", \" & integer'image(t_q) & \" gives \" & integer'image(t_got)"
                      " severity failure;\n";
            checks << "        end loop;\n      end loop;\n";
        }
    std::ostringstream vhdl;
    vhdl << "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\nentity bool_tb is end bool_tb;\n"
            "architecture check of bool_tb is\nbegin\n  process\n"
            "    variable t_u, t_got : integer;\n";
    for (const auto& v : vectors) vhdl << "    variable " << v.first << " : bit_vector(0 to " << v.second << ");\n";
    // The closing wait keeps the process from starting over, which would leave the simulation
    // running without end.
    vhdl << "  begin\n" << checks.str() << "    report \"all agree\";\n    wait;\n  end process;\nend check;\n";
    Temp_dir ghdl_dir("ghdl_bool");
    Write_file(ghdl_dir.file("bool.vhd"), vhdl.str());
    // Analysis, elaboration and the run are chained with &&, so the status is that of the first
    // step to fail, and all three write to the one log.
    int status =
        std::system(("cd " + ghdl_dir.path() +
                     " && ghdl -a --std=93c bool.vhd >ghdl.log 2>&1 && ghdl -e --std=93c bool_tb >>ghdl.log 2>&1"
                     " && ghdl -r --std=93c bool_tb >>ghdl.log 2>&1")
                        .c_str());
    std::string log = Read_file(ghdl_dir.file("ghdl.log"));
    // A failure shows the log and the first 4000 characters of the generated source, as the whole
    // of it would be too long to read.
    EXPECT_EQ(status, 0) << log << "\n" << vhdl.str().substr(0, 4000);
    // Asked for besides the status, as proof that the process ran through to its last statement.
    EXPECT_NE(log.find("all agree"), std::string::npos) << log;
}

TEST(BoolTranslationMessageFile, EveryRegisteredCodeHasAFittingText) {
    ASSERT_NE(Bool_E500.code(), nullptr);
    // These codes are checked by name, so a code added to the conversion has to be added here as
    // well.
    for (const char* code : {"E500", "E510", "E511", "E512", "E513", "E514", "E515", "E522"})
        EXPECT_NE(Find_text_msg(code), nullptr) << code;
    // Each problem found in the message file becomes a failure of its own, so that one run lists
    // them all.
    for (const std::string& p : Msg_file_problems(Msg_file_path())) ADD_FAILURE() << p;
}

}  // namespace

// No leak check: the designs read stay for the rest of the run, as they do in vhsyn; a fatal
// message ends a death-test child holding them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
