// Checks that mapping a netlist onto its device keeps what the netlist
// computes: the function of every device pin and of every register input,
// by exhaustive evaluation before and after.
//
// Free inputs are the values of input pins and the outputs of registers.
// A node on a pin either drives it (a buffer with data terms, a tri-state
// buffer whose enable is not constant 0, a register with data terms) or the
// pin is an input; a register on a pin without data terms latches the pin.
// Reading a node's pin output reads the pin's value; a node's polarity
// inverts only what it drives onto its pin; a column's inverted bit inverts
// every literal that reads it.
//
// Registers are followed through merges and renames by the columns of
// Domain 2: a column that named output (N, a) before and names (N', a')
// after says that the two are one signal, complemented when the column's
// inverted bit changed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "pcsrc/pldnda/block.h"
#include "pcsrc/pldnda/columns.h"
#include "pcsrc/pldnda/nodes.h"
#include "pcsrc/pldnda/primitives.h"

namespace fold {

// A free input: the value of a pin, a register output, or the output of a
// node that reads itself without a register in between.
struct Key {
    int kind;  // 0 pin, 1 register output, 2 combinatorial loop
    const Nodea* node;
    int att;
    int pin;
    bool operator<(const Key& o) const {
        return std::tie(kind, node, att, pin) < std::tie(o.kind, o.node, o.att, o.pin);
    }
};

using Table = std::vector<bool>;  // one value per assignment of the variables

inline bool Is_buffer(int type) { return type == PT_BUF || type == PT_BUFOE || type == PT_XBUF || type == PT_OEBUF; }
inline bool Is_input_register(int type) { return type == PT_IR_885 || type == PT_IR_880 || type == PT_IDFF; }
// Outputs that hold a register's state.
inline bool Is_register_output(const Nodea* n, int att) {
    if (Is_buffer(n->prim_type)) return false;
    return att == Q_qi || (att == Q_q && !Is_input_register(n->prim_type));
}

// Inputs through which a register takes its data, in the matcher's order.
const int Data_qualifiers[] = {Q_d_x2, Q_d, Q_j, Q_k, Q_s, Q_t, Q_r, Q_di};

struct Functions {
    std::vector<Key> vars;
    // pin -> (enable, value)
    std::map<int, std::pair<Table, Table>> pins;
    // register output -> input role -> function
    std::map<Key, std::map<std::string, Table>> registers;
    // Column i of Domain 2 as it stood: node, attribute, inverted bit, and
    // whether it was a register output.
    std::vector<std::tuple<const Nodea*, int, bool, bool>> columns;
};

class Evaluator {
public:
    explicit Evaluator(Pld* device) : dev_(device), d_(device->get_domain(2)) {
        gslist_iterator<Object> it(device->nodes);
        while (Object* o = it.next()) nodes_.push_back(static_cast<Nodea*>(o));
    }

    Functions evaluate() {
        Functions f;
        // The first walk finds the variables; it evaluates every term.
        discovering_ = true;
        assignment_ = 0;
        walk(nullptr);
        discovering_ = false;
        f.vars = vars_;
        EXPECT_LE(vars_.size(), 16u) << "fixture too large for exhaustive evaluation";
        if (vars_.size() > 16) return f;
        for (uint32_t a = 0; a < (1u << vars_.size()); ++a) {
            assignment_ = a;
            walk(&f);
        }
        for (int i = 0; i < d_->group_size; ++i) {
            Nodea* n = find(d_->node_ref[size_t(i)]);
            int att = d_->att_ref[size_t(i)];
            f.columns.emplace_back(n, att, d_->is_inverted(i), n && Is_register_output(n, att));
        }
        return f;
    }

private:
    void walk(Functions* f) {
        std::set<int> pins;
        for (Nodea* n : nodes_)
            if (n->pin >= 1 && n->pin <= 3199) pins.insert(n->pin);
        for (int p : pins) {
            Nodea* drv = driver(p);
            if (!drv) continue;
            bool enable = drv->has_cubes(Q_oe) ? sum(drv, Q_oe) : true;
            bool value = raw(drv) != (drv->polarity != 0);
            if (f) {
                auto& e = f->pins[p];
                e.first.push_back(enable);
                e.second.push_back(enable && value);
            }
        }
        for (Nodea* n : nodes_) {
            for (int att : {Q_qi, Q_q}) {
                if (!n->allows_qualifier(att) || !Is_register_output(n, att)) continue;
                std::map<std::string, bool> roles = inputs(n, att);
                if (!f) continue;
                auto& r = f->registers[Key{1, n, att, 0}];
                for (auto& [role, v] : roles) r[role].push_back(v);
            }
        }
    }

    Nodea* find(int node_ref) const {
        for (Nodea* n : nodes_)
            if (n->node_ref == node_ref) return n;
        return nullptr;
    }

    bool var(const Key& k) {
        for (size_t i = 0; i < vars_.size(); ++i)
            if (!(vars_[i] < k) && !(k < vars_[i])) return assignment_ >> i & 1;
        if (!discovering_) ADD_FAILURE() << "a variable that the first walk missed";
        vars_.push_back(k);
        return false;
    }

    bool has_data(Nodea* n) {
        for (int q : Data_qualifiers)
            if (q != Q_di && n->has_qualifier_list(q) && n->has_cubes(q)) return true;
        return false;
    }

    // Every cube of the enable is constant 0 (no cube at all included).
    bool enable_zero(Nodea* n) {
        if (!n->has_qualifier_list(Q_oe)) return true;
        gslist_iterator<Object> it(*n->cube_list(Q_oe));
        while (Object* o = it.next())
            if (!static_cast<Cube*>(o)->is_constant_zero()) return false;
        return true;
    }

    Nodea* driver(int pin) {
        for (Nodea* n : nodes_) {
            if (n->pin != pin) continue;
            int t = n->prim_type;
            if ((t == PT_BUF || t == PT_XBUF) && n->has_cubes(Q_cmi)) return n;
            if ((t == PT_BUFOE || t == PT_OEBUF) && !enable_zero(n)) return n;
            if (!Is_buffer(t) && !Is_input_register(t) && has_data(n)) return n;
        }
        return nullptr;
    }

    // What the node drives onto its pin, before its polarity.
    bool raw(Nodea* n) { return Is_buffer(n->prim_type) ? sum(n, Q_cmi) : var(Key{1, n, Q_q, 0}); }

    bool pin_value(int pin) {
        Nodea* d = driver(pin);
        if (!d) return var(Key{0, nullptr, 0, pin});
        auto step = std::make_pair(static_cast<const Nodea*>(d), int(Q_pin));
        if (active_.count(step)) return var(Key{2, d, Q_pin, 0});
        active_.insert(step);
        bool v = raw(d);
        active_.erase(step);
        return v;
    }

    bool output(Nodea* n, int att) {
        if (Is_register_output(n, att)) return var(Key{1, n, att, 0});
        if (att == Q_pin) return pin_value(n->pin);
        if (att == Q_cmo && Is_buffer(n->prim_type)) {
            if (n->pin >= 1 && driver(n->pin) != n) return pin_value(n->pin);
            auto step = std::make_pair(static_cast<const Nodea*>(n), att);
            if (active_.count(step)) return var(Key{2, n, att, 0});
            active_.insert(step);
            bool v = sum(n, Q_cmi);
            active_.erase(step);
            return v;
        }
        ADD_FAILURE() << "no model of output " << att << " of " << n->node_name;
        return false;
    }

    bool literal(int column, bool negative) {
        Nodea* n = find(d_->node_ref[size_t(column)]);
        if (!n) {
            ADD_FAILURE() << "a literal reads a node that is gone (column " << column << ")";
            return false;
        }
        return output(n, d_->att_ref[size_t(column)]) != (d_->is_inverted(column) != negative);
    }

    bool sum(Nodea* n, int q) {
        if (!n->has_qualifier_list(q)) return false;
        bool any = false;
        gslist_iterator<Object> it(*n->cube_list(q));
        while (Object* o = it.next()) {
            Cube* c = static_cast<Cube*>(o);
            bool term = !c->is_constant_zero();
            for (int i = 0; i < d_->group_size; ++i)
                if (c->is_literal(i)) term = literal(i, c->in_false(i)) && term;
            any = any || term;
        }
        return any;
    }

    // The inputs of one register output by role.
    std::map<std::string, bool> inputs(Nodea* n, int att) {
        std::map<std::string, bool> roles;
        bool data = false;
        if (att == Q_qi) {
            const std::pair<int, const char*> qi_roles[] = {
                {Q_ci, "clk"}, {Q_di, "data"}, {Q_api, "ap"}, {Q_ari, "ar"}};
            for (auto [q, role] : qi_roles)
                if (n->has_qualifier_list(q) && n->has_cubes(q)) roles[role] = sum(n, q);
            data = roles.count("data") != 0;
        } else {
            int data_q = 0;
            for (int q : Data_qualifiers)
                if (q != Q_di && n->has_qualifier_list(q) && n->has_cubes(q)) {
                    data_q = q;
                    break;
                }
            for (int q = First_input_qualifier; q <= Last_qualifier; ++q) {
                if (q == Q_cmi || q == Q_oe || q == Q_ci || q == Q_di || q == Q_api || q == Q_ari) continue;
                if (!n->has_qualifier_list(q) || !n->has_cubes(q)) continue;
                std::string role = q == data_q ? "data" : q == Q_c ? "clk" : Qualifier_table_name(q);
                roles[role] = sum(n, q);
            }
            data = data_q != 0;
        }
        // A register on a pin without data terms latches the pin.
        if (!data && n->pin >= 1) roles["data"] = pin_value(n->pin);
        return roles;
    }

    Pld* dev_;
    Domain* d_;
    std::vector<Nodea*> nodes_;
    std::vector<Key> vars_;
    uint32_t assignment_ = 0;
    bool discovering_ = false;
    std::set<std::pair<const Nodea*, int>> active_;
};

inline Functions Evaluate(Pld* device) { return Evaluator(device).evaluate(); }

inline std::string Describe(const Key& k) {
    if (k.kind == 0) return "pin " + std::to_string(k.pin);
    std::string name = k.node && k.node->node_name ? k.node->node_name : "?";
    return (k.kind == 1 ? "register " : "loop ") + name + "." + Qualifier_table_name(k.att);
}

// Compares the functions of the netlist before mapping with those of the
// device now.
inline void Check_same_functions(const Functions& before, Pld* device) {
    const Functions after = Evaluate(device);
    // Registers of before, followed through the columns to those of after.
    std::map<Key, std::pair<Key, bool>> follow;
    ASSERT_EQ(before.columns.size(), after.columns.size());
    for (size_t i = 0; i < before.columns.size(); ++i) {
        auto [bn, ba, binv, breg] = before.columns[i];
        auto [an, aa, ainv, areg] = after.columns[i];
        if (!breg || !areg) continue;
        Key from{1, bn, ba, 0}, to{1, an, aa, 0};
        std::pair<Key, bool> target{to, binv != ainv};
        auto [at, added] = follow.insert({from, target});
        if (!added && (at->second.first < to || to < at->second.first || at->second.second != target.second))
            ADD_FAILURE() << Describe(from) << " becomes two different signals";
    }
    // One assignment of these gives values to both sides.
    std::vector<Key> vars = after.vars;
    auto index_of = [&](const Key& k) {
        for (size_t i = 0; i < vars.size(); ++i)
            if (!(vars[i] < k) && !(k < vars[i])) return i;
        vars.push_back(k);
        return vars.size() - 1;
    };
    std::vector<std::pair<size_t, bool>> source;  // before var -> (var, inverted)
    for (const Key& k : before.vars) {
        auto f = follow.find(k);
        source.push_back(f != follow.end() ? std::make_pair(index_of(f->second.first), f->second.second)
                                           : std::make_pair(index_of(k), false));
    }
    ASSERT_LE(vars.size(), 18u);

    auto before_index = [&](uint32_t a) {
        uint32_t b = 0;
        for (size_t i = 0; i < source.size(); ++i)
            if ((a >> source[i].first & 1) != uint32_t(source[i].second)) b |= 1u << i;
        return b;
    };
    auto after_index = [&](uint32_t a) { return a & ((1u << after.vars.size()) - 1); };

    std::set<int> pins;
    for (auto& p : before.pins) pins.insert(p.first);
    for (auto& p : after.pins) pins.insert(p.first);
    for (int p : pins) {
        auto b = before.pins.find(p), a = after.pins.find(p);
        if (b == before.pins.end() || a == after.pins.end()) {
            ADD_FAILURE() << "pin " << p << (b == before.pins.end() ? " is driven only after" : " is no longer driven");
            continue;
        }
        for (uint32_t x = 0; x < (1u << vars.size()); ++x) {
            uint32_t bi = before_index(x), ai = after_index(x);
            if (b->second.first[bi] != a->second.first[ai] || b->second.second[bi] != a->second.second[ai]) {
                ADD_FAILURE() << "pin " << p << " differs at assignment " << x;
                break;
            }
        }
    }
    for (auto& [key, roles] : before.registers) {
        auto f = follow.find(key);
        if (f == follow.end()) continue;
        auto a = after.registers.find(f->second.first);
        if (a == after.registers.end()) continue;
        std::set<std::string> names;
        for (auto& r : roles) names.insert(r.first);
        for (auto& r : a->second) names.insert(r.first);
        for (const std::string& role : names) {
            auto br = roles.find(role), ar = a->second.find(role);
            if (br == roles.end() || ar == a->second.end()) {
                ADD_FAILURE() << Describe(key) << ": input " << role << " only on one side";
                continue;
            }
            // A register that now holds the complement takes the complement.
            bool flip = role == "data" && f->second.second;
            for (uint32_t x = 0; x < (1u << vars.size()); ++x) {
                if (br->second[before_index(x)] != (ar->second[after_index(x)] != flip)) {
                    ADD_FAILURE() << Describe(key) << ": input " << role << " differs at assignment " << x;
                    break;
                }
            }
        }
    }
}

}  // namespace fold
