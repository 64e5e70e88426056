// The logic of equations as cells: and4i2 trees for product terms, the
// complement of an and4i2 tree for sums of several terms, xor cells for
// exclusive-or, and6i3 cells for the drivers of wired equations.
#include <algorithm>
#include <string>
#include <vector>

#include "design/operator_exprs.h"
#include "design/symbol_map.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/report.h"
#include "fpga/qdf.h"
#include "logic/sum_of_cubes.h"

namespace {

// Turns equations into cells and hands each partial result upward as a signal with an inverted
// flag. An inversion is thus not built where it arises but passed on as an inverted input of the
// next and or xor cell; build_signal settles what is left, in the output pad or an inverter. From
// there control goes to build_expression, which chooses build_sum or build_xor, and on through
// build_cube to build_product, which calls itself on halves. Drivers of wired equations go to
// build_wired_cube instead. A target signal, where given, is handed down so that the last cell can
// drive it directly.
bool Is_port(const Variable_symbol* s) { return s && s->kind == Kind_port; }

// The template with its first "%d" replaced by the number, as text.
std::string With_number(const std::string& name_template, int n) {
    size_t at = name_template.find("%d");
    return at == std::string::npos ? name_template
                                   : name_template.substr(0, at) + std::to_string(n) + name_template.substr(at + 2);
}

using Literal = Qdf_literal;

// Both fields take part, so x and !x count as different literals and Product_of drops only true
// repeats.
bool Before(const Literal& a, const Literal& b) {
    return a.index != b.index ? a.index < b.index : a.negative < b.negative;
}

// The literals of a term in ascending variable index.
std::vector<Literal> Literals_of(const Cubic_term& term) {
    std::vector<Literal> out;
    for (int i = term.positive.next_member(-1); i >= 0; i = term.positive.next_member(i)) out.push_back({i, 0});
    for (int i = term.negative.next_member(-1); i >= 0; i = term.negative.next_member(i)) out.push_back({i, 1});
    std::sort(out.begin(), out.end(), Before);
    return out;
}

// The product term of the literals in the order and with the repeats gone
// that a term made of them would give.
std::vector<Literal> Product_of(std::vector<Literal> literals) {
    std::sort(literals.begin(), literals.end(), Before);
    literals.erase(std::unique(literals.begin(), literals.end(),
                               [](const Literal& a, const Literal& b) { return !Before(a, b) && !Before(b, a); }),
                   literals.end());
    return literals;
}

int Count_of(const std::vector<Literal>& literals, int negative) {
    return static_cast<int>(std::count_if(literals.begin(), literals.end(),
                                          [negative](const Literal& l) { return l.negative == negative; }));
}

[[noreturn]] void Fatal_at_expression(const Expr_node* e, Text_msg& msg, const char* text, const char* argument) {
    Tree_node::fatal(e, msg, text, argument);
}

}  // namespace

void QDF::build_signal(Variable_symbol* t, Expr_node* e, int driver) {
    const std::string name_template = std::string(t->name()) + "_QT%d";
    Variable_symbol* o = t;
    // A port gets its logic on a separate _OUT signal, and make_output_pad then joins that result
    // to the port.
    if (Is_port(t)) {
        o = new_signal((std::string(t->name()) + "_OUT").c_str());
        o->copy_attributes(t, 0);
    }
    Qdf_signal r = driver ? build_wired_cube(e, With_number(name_template, driver).c_str(), o)
                          : build_expression(e, name_template.c_str(), o);
    if (Is_port(t)) {
        make_output_pad(t, r.signal, r.inverted);
    } else if (r.inverted) {
        Sum_of_cubes* s = Cast_to<Sum_of_cubes>(e);
        // The last argument is true for a nonconstant sum of one cube, where an inverted result
        // means a lone complemented literal.
        make_inverter(o, r.signal, s && s->cube_count() == 1 && !s->is_zero() && !s->is_one());
    } else {
        alias(o, r.signal);
    }
}

Qdf_signal QDF::build_expression(Expr_node* e, const char* name_template, Variable_symbol* target) {
    if (Sum_of_cubes* s = Cast_to<Sum_of_cubes>(e)) return build_sum(s, name_template, target);
    Binary_expr* b = Cast_to<Binary_expr>(e);
    if (b && b->op == Op_xor) return build_xor(b, name_template, target);
    char text[201] = "";
    if (e) e->to_text(text, 200);
    Fatal_at_expression(e, Qdf_E1328, QDF_E1328_TEXT, text);
}

Qdf_signal QDF::build_sum(Sum_of_cubes* sum, const char* name_template, Variable_symbol* t) {
    if (sum->is_zero() || sum->is_one()) {
        Variable_symbol* c = sum->is_zero() ? gnd : vcc;
        if (!t) return {c, 0};
        alias(t, c);
        return {t, 0};
    }
    if (sum->cube_count() == 1) {
        const Cubic_term* p = sum->cube(0);
        // A lone positive literal is left out, since build_product then only makes t an alias of
        // that signal's source.
        if (t && !(p->positive.count() == 1 && p->negative.is_empty())) net_of(t)->equation = sum;
        return build_cube(*p, name_template, t);
    }
    if (t) net_of(t)->equation = sum;
    // The product drives a new signal, not t, because it is the complement of the sum. For a*b + c
    // it computes w = !s*!c, where s is a*b, and the answer is w with the inverted flag set.
    Variable_symbol* w = new_signal(name_template);
    // The sum is the complement of the product of its complemented terms.
    // That product is over the network's own signals, which can number past
    // the members a term's bit sets hold: it is kept as a list of literals.
    std::vector<Literal> q;
    for (int i = 0; i < sum->cube_count(); ++i) {
        Qdf_signal r = build_cube(*sum->cube(i), name_template, nullptr);
        // The flag is turned round to complement the term: one that comes back inverted, such as a
        // lone !a, enters as plain a.
        q.push_back({index_of(r.signal), r.inverted ? 0 : 1});
    }
    Qdf_signal g = build_product(Product_of(q), name_template, w);
    return {g.signal, !g.inverted};
}

Qdf_signal QDF::build_cube(const Cubic_term& term, const char* name_template, Variable_symbol* t) {
    return build_product(Literals_of(term), name_template, t);
}

Qdf_signal QDF::build_product(const std::vector<Literal>& literals, const char* name_template, Variable_symbol* t) {
    const int n = int(literals.size());
    if (n == 0) return {vcc, 0};
    if (n == 1) {
        Variable_symbol* s = input_source(variables->variable_at(literals[0].index));
        // The flag is set even when a target was given: t is not driven here, so the caller must
        // go by the returned pair.
        if (literals[0].negative) return {s, 1};
        if (!t) return {s, 0};
        alias(t, s);
        return {t, 0};
    }
    Variable_symbol* o = t ? t : new_signal(name_template);
    if (n == 2) {
        make_and(input_source(variables->variable_at(literals[0].index)), literals[0].negative,
                 input_source(variables->variable_at(literals[1].index)), literals[1].negative, o, 0);
        return {o, 0};
    }
    // Halving makes a balanced tree: five literals split into two and three and take four make_and
    // calls. A half that is a lone complemented literal comes back inverted and is passed on as an
    // inverted input.
    if (Count_of(literals, 0) <= 7 && Count_of(literals, 1) <= 7) {
        const std::vector<Literal> a(literals.begin(), literals.begin() + n / 2),
            b(literals.begin() + n / 2, literals.end());
        Qdf_signal ra = build_product(a, name_template, nullptr);
        Qdf_signal rb = build_product(b, name_template, nullptr);
        make_and(ra.signal, ra.inverted, rb.signal, rb.inverted, o, 0);
        return {o, 0};
    }
    // Wide terms: rounds of groups of at most 7 true and 7 inverted items.
    std::vector<Qdf_signal> items;
    for (int negative = 0; negative < 2; ++negative)
        for (const Literal& l : literals)
            if (l.negative == negative) items.push_back({variables->variable_at(l.index), negative});
    // With 16 true and 4 inverted items the first round takes 7 + 4, 7 and 2, and the second joins
    // the three results. The first group of a round takes at least two items, so each round leaves
    // fewer.
    while (items.size() > 1) {
        std::vector<Qdf_signal> next;
        std::vector<char> used(items.size(), 0);
        size_t left = items.size();
        while (left > 0) {
            std::vector<Literal> group;
            size_t taken = 0;
            for (int negative = 0; negative < 2; ++negative) {
                int count = 0;
                for (size_t i = 0; i < items.size() && count < 7; ++i)
                    if (!used[i] && items[i].inverted == negative) {
                        used[i] = 1;
                        ++count;
                        group.push_back({index_of(items[i].signal), negative});
                    }
                taken += size_t(count);
            }
            // Only a round that fits in one group finishes the product, so only that group may
            // drive o; the others get no target.
            const bool whole = next.empty() && taken == items.size();
            left -= taken;
            next.push_back(build_product(Product_of(group), name_template, whole ? o : nullptr));
        }
        items = next;
    }
    return items[0];
}

Qdf_signal QDF::build_xor(Binary_expr* x, const char* name_template, Variable_symbol* t) {
    Variable_symbol* o = t ? t : new_signal(name_template);
    Qdf_signal l = build_expression(x->left(), name_template, nullptr);
    Qdf_signal r = build_expression(x->right, name_template, nullptr);
    Qdf_cell cell = Cell_xor2;
    if (l.inverted && r.inverted) {
        cell = Cell_xor2i2;
    } else if (l.inverted || r.inverted) {
        cell = Cell_xor2i1;
        // Xor2i1 inverts its a pins but not pin b, so the inverted operand has to be the left one:
        // for x xor !y, y goes to a1i and a2i and x to b. Swapping the operands does not change an
        // exclusive-or.
        if (r.inverted) std::swap(l, r);
    }
    QDF_gate* g = new_gate(cell, o->name());
    // The pins follow the port order a1, a2, b, q, with the left signal on both a pins.
    for (Variable_symbol* s : {representative(l.signal), representative(l.signal), representative(r.signal), o})
        g->add_pin(s);
    enter_synthesized(g);
    return {o, 0};
}

Qdf_signal QDF::build_wired_cube(Expr_node* e, const char* gate_name, Variable_symbol* o) {
    Sum_of_cubes* sum = Cast_to<Sum_of_cubes>(e);
    if (!sum) Fatal_at_expression(e, Qdf_E1320, QDF_E1320_TEXT, o->name());
    if (sum->is_zero() || sum->is_one()) {
        alias(o, sum->is_zero() ? gnd : vcc);
        return {o, 0};
    }
    if (sum->cube_count() > 1) Fatal_at_expression(e, Qdf_E1321, QDF_E1321_TEXT, o->name());
    const Cubic_term* p = sum->cube(0);
    // One and6i3 has three true and three inverted inputs, and no further cell is built for a
    // wired driver.
    if (p->positive.count() > 3 || p->negative.count() > 3)
        Fatal_at_expression(e, Qdf_E1322, QDF_E1322_TEXT, o->name());
    QDF_gate* g = new_gate(Cell_and6i3, gate_name);
    int pos = p->positive.next_member(-1), neg = p->negative.next_member(-1);
    // Unused inputs are tied so that they do not affect the product: a*!b puts a on a1 and b on
    // a1i, then vcc, gnd, vcc, gnd on the rest.
    for (int k = 0; k < 3; ++k) {
        g->add_pin(pos >= 0 ? input_source(variables->variable_at(pos)) : vcc);
        g->add_pin(neg >= 0 ? input_source(variables->variable_at(neg)) : gnd);
        // Calling next_member with -1 would start over from the first literal, so a side that has
        // run out must stay at -1.
        if (pos >= 0) pos = p->positive.next_member(pos);
        if (neg >= 0) neg = p->negative.next_member(neg);
    }
    g->add_pin(o);
    enter_synthesized(g);
    return {o, 0};
}
