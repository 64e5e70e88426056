// Netlists for tests, built from a small text:
//
//   device K810 [class]                  the device name (default K810) and
//                                        its class: 77q65, 871, 885, 888, 899,
//                                        880, 703, 704, table (default: Pld)
//   node <name> <TYPE> [pin] [options]   options: pol  virtual  flags=A,B
//                                        text=<pin text>  lab=<lab>
//   <name>[.<qualifier>] = <sum>         no qualifier: cmi
//   init <name> <value> [<source>[.<att>]]
//
// A sum is terms joined by '|'; a term is "1", "0" or literals joined by
// '&'; a literal is [!]<name>[.<att>], the att defaulting to the main output
// of the node's type.  Nodes are numbered 1, 2, ... in order; Domain 2 is
// built after the last node line, and every sum is added with
// Nodea::add_cube, so counts are those of a netlist the synthesizer built.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/devices.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"
#include "tests/support/delete_block.h"

namespace netlist {

inline int Type_number(const std::string& name) {
    for (int t = 0; t < Primitive_type_count; ++t)
        if (name == Primitive_types[t].name) return t;
    ADD_FAILURE() << "no type " << name;
    return 0;
}

inline int Qualifier_number(const std::string& name) {
    for (int q = 1; q <= Last_qualifier; ++q)
        if (name == Qualifier_table_name(q)) return q;
    ADD_FAILURE() << "no qualifier " << name;
    return 0;
}

// A device of the class named as the fixture's device line names it.
inline Pld* Make_device(const std::string& kind, const std::string& name) {
    const char* n = name.c_str();
    if (kind.empty()) return new Pld(1, n, 49, 0, nullptr, nullptr);
    if (kind == "77q65") return new Pld_77q65(1, n, nullptr, nullptr);
    if (kind == "871") return new Pld_871(1, n, nullptr, nullptr);
    if (kind == "885") return new Pld_885(1, n, nullptr, nullptr);
    if (kind == "888") return new Pld_888(1, n, nullptr, nullptr);
    if (kind == "899") return new Pld_899(1, n, nullptr, nullptr);
    if (kind == "880") return new Pld_880(1, n, nullptr, nullptr);
    if (kind == "703") return new Pld_703(1, n, nullptr, nullptr);
    if (kind == "704") return new Pld_704(1, n, nullptr, nullptr);
    if (kind == "table") return new Pld_table_driven(1, n, nullptr, nullptr);
    ADD_FAILURE() << "no device class " << kind;
    return new Pld(1, n, 49, 0, nullptr, nullptr);
}

inline int Flag_bits(const std::string& list) {
    int bits = 0;
    std::stringstream ss(list);
    std::string f;
    while (std::getline(ss, f, ','))
        for (int b = 0; b < Node_flag_count; ++b)
            if (f == Node_flag_names[b]) bits |= 1 << b;
    return bits;
}

// One product term as the fixture wrote it: (column, negative) literals.
struct Term {
    std::vector<std::pair<int, bool>> literals;
    bool zero = false;
};

struct Netlist {
    Netlist() = default;
    Netlist(const Netlist&) = delete;
    Netlist& operator=(const Netlist&) = delete;
    // Frees the device, its nodes (also those taken out), its Domains and
    // every cube the fixture made or a node still holds.
    ~Netlist() {
        std::set<Nodea*> all;
        for (auto& [name, n] : node) all.insert(n);
        Delete_block(pld, all, std::set<Cube*>(made.begin(), made.end()));
    }
    Pld* pld = nullptr;
    std::vector<Cube*> made;
    std::map<std::string, Inout_node*> node;
    // The sums as written, by (node name, qualifier).
    std::map<std::pair<std::string, int>, std::vector<Term>> sums;
    Domain* columns() const { return pld->get_domain(2); }
    int column(const std::string& name, int att) const {
        Nodea* n = node.at(name);
        return columns()->find_column(n->node_ref, att);
    }
};

// A node's sum for a qualifier as text: terms joined by '|', literals
// "[!]<name>.<att>" joined by '&' ("0" for a constant-0 term, "1" for an
// empty one); "-" when the node has no list for it.
inline std::string Sum_text(Nodea* n, int q) {
    if (!n->has_qualifier_list(q)) return "-";
    Domain* d = n->get_domain(2);
    std::string text;
    gslist_iterator<Object> it(*n->cube_list(q));
    while (Object* o = it.next()) {
        Cube* c = static_cast<Cube*>(o);
        std::string term;
        for (int i = 0; i < d->group_size && !c->is_constant_zero(); ++i) {
            if (!c->is_literal(i)) continue;
            Nodea* src = n->owner->find_node(d->node_ref[size_t(i)]);
            term += std::string(term.empty() ? "" : "&") + (c->in_false(i) ? "!" : "") + (src ? src->node_name : "?") +
                    "." + Qualifier_table_name(d->att_ref[size_t(i)]);
        }
        if (c->is_constant_zero()) term = "0";
        if (term.empty()) term = "1";
        text += (text.empty() ? "" : "|") + term;
    }
    return text;
}

inline std::string Trim(std::string s) {
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "<name>[.<qual>]" split at the first '.'.
inline std::pair<std::string, std::string> Split_name(const std::string& s) {
    size_t dot = s.find('.');
    if (dot == std::string::npos) return {s, ""};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

inline std::unique_ptr<Netlist> Build(const std::string& text) {
    Init_primitive_types();
    auto owner = std::make_unique<Netlist>();
    Netlist& net = *owner;
    std::string device = "K810", kind;
    std::vector<std::string> lines;
    {
        std::stringstream ss(text);
        std::string l;
        while (std::getline(ss, l)) {
            l = Trim(l);
            if (!l.empty()) lines.push_back(l);
        }
    }
    for (const std::string& l : lines)
        if (l.rfind("device ", 0) == 0) {
            std::stringstream ss(l.substr(7));
            ss >> device >> kind;
        }
    net.pld = Make_device(kind, device);
    int ref = 0;
    for (const std::string& l : lines) {
        if (l.rfind("node ", 0) != 0) continue;
        std::stringstream ss(l.substr(5));
        std::string name, type, word;
        ss >> name >> type;
        int pin = 0, pol = 0, flags = 0;
        char virt = 0;
        std::string pin_text, lab;
        while (ss >> word) {
            if (word == "pol")
                pol = 1;
            else if (word == "virtual")
                virt = 1;
            else if (word.rfind("flags=", 0) == 0)
                flags = Flag_bits(word.substr(6));
            else if (word.rfind("text=", 0) == 0)
                pin_text = word.substr(5);
            else if (word.rfind("lab=", 0) == 0)
                lab = word.substr(4);
            else
                pin = std::stoi(word);
        }
        auto* n = new Inout_node(++ref, name.c_str(), net.pld, pol, pin, Type_number(type), virt, flags,
                                 pin_text.empty() ? nullptr : pin_text.c_str());
        std::snprintf(n->lab, sizeof n->lab, "%s", lab.c_str());
        net.pld->nodes.append(n);
        net.node[name] = n;
    }
    Domain* d = net.pld->build_domain();
    for (const std::string& l : lines) {
        if (l.rfind("init ", 0) == 0) {
            std::stringstream ss(l.substr(5));
            std::string name, source;
            int value = 0;
            ss >> name >> value >> source;
            int src = -1, att = 0;
            if (!source.empty()) {
                auto [s, a] = Split_name(source);
                src = net.node.at(s)->node_ref;
                if (!a.empty()) att = Qualifier_number(a);
            }
            net.node.at(name)->set_initializer(value, src, att);
            continue;
        }
        size_t eq = l.find('=');
        if (l.rfind("node ", 0) == 0 || l.rfind("device ", 0) == 0 || eq == std::string::npos) continue;
        auto [target, qual] = Split_name(Trim(l.substr(0, eq)));
        int q = qual.empty() ? Q_cmi : Qualifier_number(qual);
        Inout_node* t = net.node.at(target);
        std::vector<Term>& sum = net.sums[{target, q}];
        std::stringstream terms(l.substr(eq + 1));
        std::string term_text;
        while (std::getline(terms, term_text, '|')) {
            term_text = Trim(term_text);
            Term term;
            Cube* c = new Cube(d, d->group_size);
            net.made.push_back(c);
            if (term_text == "0") {
                c->true_set->add(0);
                c->false_set->add(0);
                term.zero = true;
            } else if (term_text != "1") {
                std::stringstream lits(term_text);
                std::string lit;
                while (std::getline(lits, lit, '&')) {
                    lit = Trim(lit);
                    bool neg = lit[0] == '!';
                    if (neg) lit = lit.substr(1);
                    auto [s, a] = Split_name(lit);
                    Nodea* src = net.node.at(s);
                    int att = a.empty() ? Primitive_att_ref(src->prim_type) : Qualifier_number(a);
                    int col = d->find_column(src->node_ref, att);
                    EXPECT_GE(col, 0) << lit;
                    (neg ? c->false_set : c->true_set)->add(col);
                    term.literals.push_back({col, neg});
                }
            }
            sum.push_back(term);
            t->add_cube(q, c);
        }
    }
    return owner;
}

}  // namespace netlist
