// Reads back the sections of a written PLA file and checks them against the
// sums a netlist fixture wrote, by whole truth tables.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pcsrc/pldnda/tests/netlist_fixture.h"

namespace oracle {

// Splits PLA text into sections word by word and recomputes each output from its rows, to compare
// it with the terms the fixture recorded for that node and qualifier. Sections supplies the input
// names and rows; Column_name turns a recorded column number into the name the file uses, which
// ties a literal to one bit of the input value being tried. Columns are looked up at checking
// time, so the check has to run after the writer, once the mapping has settled nodes and
// qualifiers.
struct Section {
    std::vector<std::string> inputs, outputs;
    std::vector<std::pair<std::string, std::string>> rows;
    // Stays -1 when a section has no .p line, which no row count can equal.
    long declared_rows = -1;
};

// The sections of a file, from its first ".i" line on.
inline std::vector<Section> Sections(const std::string& text) {
    std::vector<Section> out;
    size_t start = text.find("\n.i ");
    if (start == std::string::npos) return out;
    std::stringstream ss(text.substr(start));
    std::string w;
    Section s;
    std::string mode;
    while (ss >> w) {
        if (w == ".i" || w == ".o" || w == ".type" || w == ".phase") {
            // The operand is dropped here, so that it is not taken for a name or a row.
            ss >> w;
            mode.clear();
        } else if (w == ".ilb" || w == ".ob") {
            mode = w;
        } else if (w == ".p") {
            ss >> s.declared_rows;
            // From here on words come in pairs: "11 01" is one row with inputs 11 and outputs 01.
            mode = ".p";
        } else if (w == ".e") {
            out.push_back(s);
            s = Section();
            mode.clear();
        } else if (mode == ".ilb") {
            s.inputs.push_back(w);
        } else if (mode == ".ob") {
            s.outputs.push_back(w);
        } else if (mode == ".p") {
            std::string o;
            ss >> o;
            s.rows.push_back({w, o});
        }
    }
    return out;
}

// The name the file gives a column of Domain 2, as it stands after writing.
inline std::string Column_name(Pld* pld, int column) {
    Domain* d = pld->get_domain(2);
    Nodea* n = pld->find_node(d->node_ref[column]);
    if (!n) return "?";
    std::string name = n->node_name;
    switch (d->att_ref[column]) {
        case Q_qi:
            return name + ".qi";
        case Q_pin:
            return name + ".pin";
        case Q_q:
            return name + ".q";
        default:
            return n->allows_qualifier(Q_pin) ? name + ".cmb" : name;
    }
}

// Every output of every section computes, over all values of the section's
// inputs, the sum the fixture gave it (inverted columns read with the
// opposite sense).
inline void Check_truth_tables(const netlist::Netlist& net, const std::string& text) {
    Domain* d = net.columns();
    for (const Section& s : Sections(text)) {
        EXPECT_EQ(static_cast<long>(s.rows.size()), s.declared_rows);
        std::map<std::string, int> var;
        for (size_t i = 0; i < s.inputs.size(); ++i) var[s.inputs[i]] = static_cast<int>(i);
        // Bounds the work: at most 2^14 = 16384 input values are tried for each output.
        ASSERT_LE(s.inputs.size(), 14u);
        for (size_t k = 0; k < s.outputs.size(); ++k) {
            auto [node, qual] = netlist::Split_name(s.outputs[k]);
            int q = qual.empty() ? Q_cmi : netlist::Qualifier_number(qual);
            auto it = net.sums.find({node, q});
            // A register turned into an input register is written with .ci, while the fixture
            // recorded its clock under .c.
            if (it == net.sums.end() && q == Q_ci) it = net.sums.find({node, Q_c});
            ASSERT_NE(it, net.sums.end()) << s.outputs[k];
            for (unsigned long a = 0; a < (1ul << s.inputs.size()); ++a) {
                bool written = false;
                for (const auto& [in, o] : s.rows) {
                    if (o[k] != '1') continue;
                    // A row with '?' matches no input value; constant 0 and contradictory terms
                    // are written that way.
                    bool match = in.find('?') == std::string::npos;
                    for (size_t i = 0; match && i < in.size(); ++i)
                        if (in[i] != '-' && (in[i] == '1') != bool(a >> i & 1)) match = false;
                    written = written || match;
                }
                bool expected = false;
                for (const netlist::Term& t : it->second) {
                    if (t.zero) continue;
                    bool v = true;
                    for (auto [col, neg] : t.literals) {
                        auto name = var.find(Column_name(net.pld, col));
                        if (name == var.end()) {
                            ADD_FAILURE() << "no input for column " << col << " in " << s.outputs[k];
                            return;
                        }
                        bool x = a >> name->second & 1;
                        // For !a on an inverted column, !neg is false and is_inverted true; they
                        // differ, so the literal holds when x is 1.
                        v = v && (x == (!neg != d->is_inverted(col)));
                    }
                    expected = expected || v;
                }
                ASSERT_EQ(written, expected) << s.outputs[k] << " at input values " << a;
            }
        }
    }
}

}  // namespace oracle
