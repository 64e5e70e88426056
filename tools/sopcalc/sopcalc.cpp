// sopcalc: runs one operation of the two-level logic on equations written as
// VHDL expressions, for tests and for looking at results by hand.
//
//     sopcalc [-pla DIR] [-blif DIR] OPERATION EQUATION... (README.md lists them)
//
// Every name in an equation becomes a bit signal, numbered in the order the
// names first appear.  Each sum taking part is printed with its label, in
// the sum-of-products form and as VHDL; with -pla each also goes to
// DIR/LABEL.pla over all signals.  Status 0, 1 when the operation finds no
// result (no XOR split), 2 on a usage error or an equation that cannot be read.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "logic/factor.h"
#include "logic/mux.h"
#include "logic/sum_of_cubes.h"
#include "tools/mkvif/recipe.h"

namespace {
// Holds the one symbol table and symbol map that an operation's sums are built on, and the list of
// sums to print. Equations go through parse(), which declares their names first; results are
// queued by show() and written by finish(), after the last name has been declared. Keep to that
// order, since the PLA header lists every signal of the map. map points at the table inside the
// same object, so a copied Calc would still refer to the first one's table: pass it by reference.
struct Calc {
    Symbol_table table;
    Symbol_map map;
    Vsymbol* bit = nullptr;
    std::string pla_dir;
    // Label and sum in printing order. The pointers are kept, not the contents, so a sum altered
    // after show() is printed in its altered form.
    std::vector<std::pair<std::string, const Sum_of_cubes*>> shown;

    Calc() {
        bit = new Vsymbol(Safe_strdup("bit"), Kind_type, nullptr);
        bit->code = Code_bit;
        table.bit_type = bit;
        map.table = &table;
    }

    // Does not look for an existing signal of that name, so callers check the table first. The
    // get_index call is made for its effect: it gives the signal its number at once, which keeps
    // the numbering in order of declaration.
    Variable_symbol* declare(const std::string& name) {
        Variable_symbol* v = new Variable_symbol(Safe_strdup(name.c_str()), Kind_signal, bit, nullptr, 0, 0);
        table.append(v);
        map.get_index(v);
        return v;
    }

    // Declares every name of the text that is no operator word.
    void declare_names(const std::string& text) {
        static const char* const words[] = {"and", "or", "not", "xor", "nand", "nor", "xnor"};
        for (size_t i = 0; i < text.size();) {
            // A character literal is stepped over whole, so the letter in 'Z' does not become a
            // signal.
            if (text[i] == '\'' && i + 2 < text.size() && text[i + 2] == '\'') {
                i += 3;
                continue;
            }
            // Only a letter starts a name; digits and underscores count only after one.
            if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            std::string name = text.substr(i, j - i);
            i = j;
            bool keyword = false;
            for (const char* w : words) keyword = keyword || name == w;
            // A name met before keeps its signal and number, which is how several equations of one
            // command come to share their variables.
            if (keyword || table.lookup(name.c_str())) continue;
            declare(name);
        }
    }

    // The names are declared before the expression is parsed, because the parser is given the
    // table to find them in. The expression is released once its terms are in the sum. Callers
    // keep the returned sum without deleting it.
    Sum_of_cubes* parse(const std::string& text) {
        declare_names(text);
        Expr_node* e = Parse_recipe_expression(&table, text, "equation");
        Sum_of_cubes* s = new Sum_of_cubes(&map, e);
        s->add_expr(e, nullptr, 0);
        e->release();
        return s;
    }

    void show(const std::string& label, const Sum_of_cubes* s) { shown.emplace_back(label, s); }

    // All signals are declared by now: every PLA has every column.
    int finish() {
        // The first PLA that cannot be written ends the loop with status 2; sums further down the
        // list are then not printed.
        for (auto& [label, s] : shown) {
            std::cout << label << ":\n";
            s->print_sop(std::cout) << "\n";
            s->print_vhdl(std::cout, 0) << "\n";
            if (!pla_dir.empty() && !write_pla(label, s)) return 2;
        }
        return 0;
    }

    // Column i of each row stands for the signal numbered i. For the equation "b and a" the header
    // therefore reads ".ilb b a", in order of appearance and not of the alphabet. The label serves
    // as both file name and output name. The directory must exist already, as opening the stream
    // does not create it.
    bool write_pla(const std::string& label, const Sum_of_cubes* s) {
        std::string path = pla_dir + "/" + label + ".pla";
        std::ofstream out(path);
        out << ".i " << map.count() << "\n.o 1\n.ilb";
        for (unsigned i = 0; i < map.count(); ++i) out << ' ' << map.variable_at(static_cast<int>(i))->name();
        out << "\n.ob " << label << "\n.p " << s->cube_count() << "\n";
        s->write_pla_rows(out, &map, nullptr, nullptr);
        out << ".e\n";
        // Closed before the test, so that an error in flushing the last bytes also counts as a
        // failed write.
        out.close();
        if (!out) std::cerr << "sopcalc: cannot write '" << path << "'\n";
        return static_cast<bool>(out);
    }
};

// The equations as one BLIF network: every variable that is neither an
// output nor a node is an input; `nodes` (variable index, equation) become
// internal nodes.
bool Write_blif(const std::string& path, const Symbol_map& map, const std::vector<int>& outputs,
                const std::vector<std::pair<int, const Sum_of_cubes*>>& nodes) {
    // Indexed by variable number, so every node's variable must lie within the map that is passed,
    // even when that map is shorter than the one the equations were built on.
    std::vector<bool> driven(map.count(), false);
    for (auto& [v, eq] : nodes) driven[v] = true;
    std::ofstream out(path);
    out << ".model factored\n.inputs";
    for (int i = 0; i < static_cast<int>(map.count()); ++i)
        if (!driven[i]) out << ' ' << map.variable_at(i)->name();
    out << "\n.outputs";
    for (int v : outputs) out << ' ' << map.variable_at(v)->name();
    out << '\n';
    for (auto& [v, eq] : nodes) {
        Set support;
        bool one = false;
        // A single cube that is constant 1 makes the whole sum 1, whatever the other cubes say.
        for (int i = 0; i < eq->cube_count(); ++i) one = one || (eq->cube(i) && eq->cube(i)->is_one());
        // berkeley-abc refuses a cover that is a tautology: the constant 1 has no inputs.
        if (!one) eq->add_support(&support);
        // Inputs are listed in ascending variable number, and the rows below walk the support in
        // the same order, so column and name agree.
        out << ".names";
        for (int m = support.next_member(-1); m >= 0; m = support.next_member(m))
            out << ' ' << map.variable_at(m)->name();
        out << ' ' << map.variable_at(v)->name() << '\n';
        // With the support a, b the cube "a and not b" becomes "10 1" and the cube "a" alone "1-
        // 1". For the constant 1 the support is empty and the row is just "1". A sum without cubes
        // writes no row, which BLIF reads as constant 0.
        for (int i = 0; i < eq->cube_count(); ++i) {
            const Cubic_term* c = eq->cube(i);
            if (!c || c->is_zero() || (one && !c->is_one())) continue;
            for (int m = support.next_member(-1); m >= 0; m = support.next_member(m))
                out << (c->positive.contains(m) ? '1' : c->negative.contains(m) ? '0' : '-');
            out << (support.is_empty() ? "1\n" : " 1\n");
        }
    }
    out << ".end\n";
    out.close();
    if (!out) std::cerr << "sopcalc: cannot write '" << path << "'\n";
    return static_cast<bool>(out);
}

// factorize MIN F...: the equations define y1, y2 ... (numbered first, so the
// table holds more variables than there are equations).
int Factorize(Calc& c, const std::vector<std::string>& args, const std::string& blif_dir) {
    // args[0] is MIN and the rest are equations; Run has checked that there is at least one.
    int minimum = std::atoi(args[0].c_str());
    size_t n = args.size() - 1;
    std::vector<int> outputs;
    for (size_t k = 1; k <= n; ++k) {
        std::string name = "y" + std::to_string(k);
        if (c.table.lookup(name.c_str())) {
            std::cerr << "sopcalc: '" << name << "' names an output\n";
            return 2;
        }
        // Declared before any equation is parsed, so the outputs take the numbers 0 to n-1. The
        // range test below and the BLIF node numbers rely on this.
        outputs.push_back(c.map.get_index(c.declare(name)));
    }
    Object_array equations;
    std::vector<std::pair<int, const Sum_of_cubes*>> before;
    for (size_t k = 0; k < n; ++k) {
        Sum_of_cubes* f = c.parse(args[k + 1]);
        Set support;
        f->add_support(&support);
        // The lowest member of the support is enough to tell, as the outputs hold the lowest
        // numbers. With two equations y1 is 0 and y2 is 1, so "y2 and a" has the support 1, 2 and
        // is refused, while y3 would be an ordinary input.
        if (support.next_member(-1) >= 0 && support.next_member(-1) < static_cast<int>(n)) {
            std::cerr << "sopcalc: an equation uses an output name y1 to y" << n << "\n";
            return 2;
        }
        equations[k] = f;
        // A clone, because the factoring is handed the equations themselves and the input network
        // must show them as they were given.
        before.emplace_back(outputs[k], static_cast<Sum_of_cubes*>(f->clone()));
    }
    Factor_cubes factoring(&c.map, &equations, minimum, nullptr);
    Clear_progress();
    std::vector<std::pair<int, const Sum_of_cubes*>> after;
    std::cout << "extractions " << factoring.extractions << "\n";
    Variable_symbol* v = nullptr;
    Sum_of_cubes* eq = nullptr;
    // first_new is the number of the first variable the factoring added, negative when it added
    // none. The loop runs upward from there until factor_equation finds no further one, and i
    // doubles as the node number for the BLIF file.
    for (int i = factoring.first_new; i >= 0 && factoring.factor_equation(i, &v, &eq); ++i) {
        c.show(v->name(), eq);
        after.emplace_back(i, eq);
    }
    // The equations are read back from the array the factoring worked on, and come after the new
    // nodes in the printout.
    for (size_t k = 0; k < n; ++k) {
        const Sum_of_cubes* f = static_cast<Sum_of_cubes*>(equations[k]);
        c.show(c.map.variable_at(outputs[k])->name(), f);
        after.emplace_back(outputs[k], f);
    }
    if (!blif_dir.empty()) {
        // The input network sees the new variables as unused inputs: drop
        // them from both by listing the same inputs.
        Symbol_map inputs_only;
        // Appending in number order keeps each variable's number, so the node numbers in `before`
        // remain valid in the shorter map. In the factored network the new variables are driven by
        // nodes, and thus are not listed as inputs there either.
        for (int i = 0; i < (factoring.first_new < 0 ? static_cast<int>(c.map.count()) : factoring.first_new); ++i)
            inputs_only.append(c.map.variable_at(i));
        if (!Write_blif(blif_dir + "/input.blif", inputs_only, outputs, before) ||
            !Write_blif(blif_dir + "/factored.blif", c.map, outputs, after))
            return 2;
    }
    return c.finish();
}

const char* const usage =
    "usage: sopcalc [-pla DIR] [-blif DIR] [-o LEVEL] OPERATION EQUATION...\n"
    "  sop F | complement F | product F G | xor F | split F | estimate F\n"
    "  divide F CUBE | factor F THRESHOLD | substitute F NAME VALUE | minimize F [DC] | disjoint F\n"
    "  factorize MIN F... | mux F\n";

// Each branch computes its sums and queues them, and the common finish() at the end prints them.
// Numbers such as the estimate are written at once and so appear above the sums. A branch that
// returns early must call finish() itself if its sums are to be seen.
int Run(int argc, char** argv) {
    Calc c;
    std::string blif_dir;
    int i = 1;
    // Options come in pairs and only before the operation. An unknown option, or one with no value
    // after it, leaves i on a word starting with '-', which the next test turns into the usage
    // message.
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        std::string option = argv[i];
        if (option == "-pla")
            c.pla_dir = argv[i + 1];
        else if (option == "-blif")
            blif_dir = argv[i + 1];
        else if (option == "-o")
            Opt_level = std::atoi(argv[i + 1]);
        else
            break;
    }
    if (i >= argc || argv[i][0] == '-') {
        std::cerr << usage;
        return 2;
    }
    std::string op = argv[i++];
    std::vector<std::string> args(argv + i, argv + argc);
    // Counts the arguments after the operation. A wrong count fails the branch's condition and
    // falls through to the last else, so it ends in the usage message just like an unknown
    // operation.
    auto need = [&](size_t low, size_t high) { return args.size() >= low && args.size() <= high; };
    try {
        if (op == "factorize" && args.size() >= 2) {
            return Factorize(c, args, blif_dir);
        } else if (op == "mux" && need(1, 1)) {
            Sum_of_cubes* f = c.parse(args[0]);
            c.show("f", f);
            Mux_equation* m = Sum_of_cubes::detect_mux(f);
            if (!m) {
                // Printed here so that f comes before the message, since this branch returns
                // without reaching the common finish().
                c.finish();
                std::cout << "no mux\n";
                return 1;
            }
            m->print(std::cout);
        } else if (op == "sop" && need(1, 1)) {
            c.show("f", c.parse(args[0]));
        } else if (op == "complement" && need(1, 1)) {
            Sum_of_cubes* f = c.parse(args[0]);
            c.show("f", f);
            c.show("nf", Sum_of_cubes::complement(f, nullptr, nullptr));
        } else if (op == "product" && need(2, 2)) {
            Sum_of_cubes *f = c.parse(args[0]), *g = c.parse(args[1]);
            Sum_of_cubes* p = new Sum_of_cubes(&c.map, nullptr);
            p->set_product(f, g);
            c.show("f", f);
            c.show("g", g);
            c.show("p", p);
        } else if (op == "xor" && need(1, 1)) {
            Sum_of_cubes *f = c.parse(args[0]), *a = nullptr, *b = nullptr;
            c.show("f", f);
            if (!Sum_of_cubes::xor_split(f, &a, &b)) {
                c.finish();
                std::cout << "no XOR split\n";
                return 1;
            }
            c.show("a", a);
            c.show("b", b);
        } else if (op == "split" && need(1, 1)) {
            Sum_of_cubes *f = c.parse(args[0]), *p = nullptr, *q = nullptr;
            c.show("f", f);
            int estimate = f->split(&p, &q);
            std::cout << "estimate " << estimate << "\n";
            // p stays null when split() delivers no parts; then only the estimate and f are
            // printed.
            if (p) {
                c.show("p", p);
                c.show("q", q);
            }
        } else if (op == "estimate" && need(1, 1)) {
            Sum_of_cubes* f = c.parse(args[0]);
            c.show("f", f);
            std::cout << "estimate " << f->estimate_inverse_size() << "\n";
        } else if (op == "divide" && need(2, 2)) {
            Sum_of_cubes *f = c.parse(args[0]), *t = c.parse(args[1]), *r = nullptr;
            // "a and not b" is one cube and passes; "a or b" is two and is refused, as the
            // division below takes cube 0 alone.
            if (t->cube_count() != 1) {
                std::cerr << "sopcalc: the divisor must be one cube\n";
                return 2;
            }
            Sum_of_cubes* q = f->divide_by_cube(*t->cube(0), &r);
            c.show("f", f);
            c.show("t", t);
            c.show("q", q);
            c.show("r", r);
        } else if (op == "factor" && need(2, 2)) {
            Sum_of_cubes *f = c.parse(args[0]), *r = nullptr;
            Sum_of_cubes* t = new Sum_of_cubes(&c.map, nullptr);
            Cubic_term* cube = new Cubic_term;
            int value = 0;
            Sum_of_cubes* q = f->factor_best_cube(cube, &r, std::atoi(args[1].c_str()), &value);
            // The chosen cube is wrapped in a sum of its own because show() takes sums only. It is
            // appended after the call that fills it in.
            t->append_cube(cube);
            std::cout << "value " << value << "\n";
            c.show("f", f);
            c.show("t", t);
            c.show("q", q);
            c.show("r", r);
        } else if (op == "substitute" && need(3, 3)) {
            Sum_of_cubes *f = c.parse(args[0]), *value = c.parse(args[2]), *cache = nullptr;
            // NAME may be a signal that neither equation uses; it is then declared here and
            // numbered last. The lookup below fails when the argument is not exactly one name, for
            // instance "1" or "and".
            c.declare_names(args[1]);
            Variable_symbol* x = c.map.find_by_name(args[1].c_str());
            if (!x) {
                std::cerr << "sopcalc: no signal '" << args[1] << "'\n";
                return 2;
            }
            c.show("f", f);
            c.show("v", value);
            c.show("s", f->substitute(c.map.get_index(x), value, &cache));
        } else if ((op == "minimize" && need(1, 2)) || (op == "disjoint" && need(1, 1))) {
            Sum_of_cubes* f = c.parse(args[0]);
            Sum_of_cubes* dc = args.size() > 1 ? c.parse(args[1]) : nullptr;
            // minimize() changes the sum it is called on, so it works on a clone and f is still
            // printed as entered. For disjoint, dc is null, since that operation admits a single
            // argument.
            Sum_of_cubes* m = static_cast<Sum_of_cubes*>(f->clone());
            if (!m->minimize(dc, nullptr, op == "disjoint")) {
                std::cerr << "sopcalc: the minimizer failed\n";
                return 2;
            }
            c.show("f", f);
            if (dc) c.show("dc", dc);
            c.show("m", m);
        } else {
            std::cerr << usage;
            return 2;
        }
    } catch (const Recipe_error& e) {
        std::cerr << "sopcalc: " << e.what() << "\n";
        return 2;
    }
    return c.finish();
}
}  // namespace

// The sums belong to the program until it ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Run); }
