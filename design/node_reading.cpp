#include "design/node_reading.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/expr_messages.h"
#include "design/expr_node.h"
#include "design/range_types.h"
#include "design/symbol_table.h"
#include "design/tree_node_list.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "foundation/store/pcontainers.h"

namespace {

struct Held_slot {
    const Object* holder;
    void* const* slot;
    Held_slot_reader read;
};

struct Owned_slot {
    const Object* owner;
    void* const* slot;
    Held_slot_reader read;
};

struct Node_array_slot {
    const Object* holder;
    Object_array* const* slot;
};

struct Reading_state {
    std::vector<Held_slot> slots;
    std::vector<const Tree_node_list*> lists;
    std::vector<const Aggregate_expr*> aggregates;
    std::vector<Node_array_slot> node_arrays;
    std::vector<std::pair<const Object*, const Object*>> owned;  // (owner, owned)
    std::vector<Owned_slot> owned_slots;
    std::vector<const General_symbol_table*> tables;
    std::vector<const Vsymbol*> symbols;
    std::vector<std::pair<const Object*, Settle_check>> checks;
    std::vector<std::pair<const Object*, const Tree_node*>> embedded;
};

Reading_state reading;

// Refuses a graph (each object with the objects it leads to) in which a
// walk can come back to where it started.
template <class Map>
void Refuse_cycles(const Map& edges) {
    enum { Unseen, Open, Done };
    std::unordered_map<const void*, int> state;
    for (auto& start : edges) {
        if (state[start.first] != Unseen) continue;
        std::vector<std::pair<const void*, size_t>> path{{start.first, 0}};
        state[start.first] = Open;
        while (!path.empty()) {
            const void* node = path.back().first;
            size_t& next = path.back().second;
            auto found = edges.find(static_cast<typename Map::key_type>(node));
            if (found == edges.end() || next == found->second.size()) {
                state[node] = Done;
                path.pop_back();
                continue;
            }
            const void* child = found->second[next++];
            int& s = state[child];
            if (s == Open) Refuse_design_file();
            if (s == Unseen) {
                s = Open;
                path.push_back({child, 0});
            }
        }
    }
}

// Operations on types follow a symbol's type, constraint and index (and an
// index list's constraints) recursively: no symbol may lead back to itself
// that way.  Comparing types goes on from a resolution function only when
// that has a resolution function of its own (a resolution function's type
// is the resolved type, which is no circle).
void Check_type_links(const std::vector<const Vsymbol*>& symbols) {
    std::unordered_map<const Vsymbol*, std::vector<const Vsymbol*>> links;
    auto link = [&](const Vsymbol* from, const Object* to) {
        const Vsymbol* s = Cast_to<Vsymbol>(to);
        if (s && !Poly_read::is_pending(to)) links[from].push_back(s);
    };
    for (const Vsymbol* s : symbols) {
        link(s, s->type);
        const Vsymbol* r = Cast_to<Vsymbol>(s->resolution);
        if (r && !Poly_read::is_pending(s->resolution) && r->resolution) link(s, r);
        if (const Constrained_type* c = Cast_to<Constrained_type>(s)) link(s, c->constraint);
        if (const Array_type* a = Cast_to<Array_type>(s)) link(s, a->index);
        if (const Index_list_type* l = Cast_to<Index_list_type>(s)) {
            if (!l->indexes) continue;
            slist_iterator it(*l->indexes);
            while (void* e = it.next()) link(s, static_cast<const Object*>(e));
        }
    }
    Refuse_cycles(links);
}

// Every owned object has one owner, and no chain of owners comes back to
// where it started.
void Check_owners(const Reading_state& read) {
    std::unordered_map<const Object*, const Object*> owner_of;
    auto claim = [&](const Object* owner, const Object* owned) {
        if (!owned || Poly_read::is_pending(owned)) return;
        if (owned == owner || !owner_of.emplace(owned, owner).second) Refuse_design_file();
    };
    for (const auto& o : read.owned) claim(o.first, o.second);
    for (const Owned_slot& s : read.owned_slots) {
        if (!*s.slot) continue;
        const Object* owned = s.read(s.slot);
        claim(s.owner, owned);
        if (const Dobject_list* list = Cast_to<Dobject_list>(owned)) {
            slist_iterator it(*list);
            while (void* e = it.next()) claim(list, static_cast<const Object*>(e));
        }
    }
    std::unordered_map<const Object*, std::vector<const Object*>> owners;
    for (const auto& o : owner_of) owners[o.first].push_back(o.second);
    Refuse_cycles(owners);
}

// The expressions nested past the limit, each at its outermost node (one
// that no expression past the limit holds), in the order of their places:
// the walks over an expression recurse once per level, and one far deeper
// would end the run on the stack's end.  The depth of a node counts the
// expressions on its deepest chain of holdings (an argument list or a
// statement between two adds nothing).  Measured here without recursion,
// before any walk meets them.
std::vector<const Tree_node*> Too_deep_expressions(
    const std::unordered_map<Tree_node*, long>& holders,
    const std::unordered_map<const Tree_node*, std::vector<Tree_node*>>& held) {
    std::unordered_map<const Tree_node*, int> depth;
    const std::vector<Tree_node*> none;
    auto held_by = [&](const Tree_node* node) -> const std::vector<Tree_node*>& {
        auto found = held.find(node);
        return found == held.end() ? none : found->second;
    };
    auto measure = [&](const Tree_node* start) {
        if (depth.count(start)) return;
        std::vector<std::pair<const Tree_node*, size_t>> path{{start, 0}};
        while (!path.empty()) {
            const Tree_node* node = path.back().first;
            const std::vector<Tree_node*>& parts = held_by(node);
            size_t next = path.back().second;
            if (next < parts.size()) {
                ++path.back().second;
                if (!depth.count(parts[next])) path.push_back({parts[next], 0});
                continue;
            }
            int d = 0;
            for (const Tree_node* part : parts) d = std::max(d, depth[part]);
            depth[node] = d + (Cast_to<Expr_node>(node) ? 1 : 0);
            path.pop_back();
        }
    };
    for (const auto& h : holders) measure(h.first);
    for (const auto& h : held) measure(h.first);
    auto deep = [&](const Tree_node* node) {
        return depth[node] > Max_expression_depth && Cast_to<Expr_node>(node) != nullptr;
    };
    // What a deep expression holds is inside it.
    std::unordered_set<const Tree_node*> inside;
    std::vector<const Tree_node*> to_see;
    for (const auto& d : depth)
        if (deep(d.first))
            for (const Tree_node* part : held_by(d.first)) to_see.push_back(part);
    while (!to_see.empty()) {
        const Tree_node* node = to_see.back();
        to_see.pop_back();
        if (!inside.insert(node).second) continue;
        for (const Tree_node* part : held_by(node)) to_see.push_back(part);
    }
    std::vector<const Tree_node*> outermost;
    for (const auto& d : depth)
        if (deep(d.first) && !inside.count(d.first)) outermost.push_back(d.first);
    std::sort(outermost.begin(), outermost.end(), [](const Tree_node* a, const Tree_node* b) {
        return std::make_tuple(a->file_number, a->line, a->column) <
               std::make_tuple(b->file_number, b->line, b->column);
    });
    return outermost;
}

}  // namespace

void Refuse_design_file() {
    static Text_msg fallback(nullptr);
    Text_msg* msg = Find_text_msg("E26");
    Fatal(msg ? *msg : fallback, "Design file: invalid entry.");
}

void Note_owned_object(const Object* owner, const Object* owned) { reading.owned.emplace_back(owner, owned); }

void Note_owned_slot(const Object* owner, void* const* slot, Held_slot_reader read) {
    reading.owned_slots.push_back(Owned_slot{owner, slot, read});
}

void Note_read_table(const General_symbol_table* table) { reading.tables.push_back(table); }

void Note_read_symbol(const Vsymbol* symbol) { reading.symbols.push_back(symbol); }

void Note_held_slot(const Object* holder, void* const* slot, Held_slot_reader read) {
    reading.slots.push_back(Held_slot{holder, slot, read});
}

void Note_read_list(const Tree_node_list* list) { reading.lists.push_back(list); }

void Note_read_aggregate(const Aggregate_expr* aggregate) { reading.aggregates.push_back(aggregate); }

void Note_read_node_array(const Object* holder, Object_array* const* slot) {
    reading.node_arrays.push_back(Node_array_slot{holder, slot});
}

void Note_embedded_node(const Object* holder, const Tree_node* node) { reading.embedded.emplace_back(holder, node); }

void Forget_read_nodes() { reading = Reading_state(); }

void Note_settle_check(const Object* object, Settle_check check) { reading.checks.emplace_back(object, check); }

int Settle_read_nodes() {
    std::unordered_map<Tree_node*, long> holders;
    std::unordered_map<const Tree_node*, std::vector<Tree_node*>> held;  // node -> the nodes it holds
    auto hold = [&](const Object* holder, Object* object) {
        Tree_node* node = Cast_to<Tree_node>(object);
        if (!node || Poly_read::is_pending(object)) return;
        ++holders[node];
        if (const Tree_node* h = Cast_to<Tree_node>(holder)) held[h].push_back(node);
    };
    for (const Held_slot& s : reading.slots)
        if (*s.slot) hold(s.holder, s.read(s.slot));
    for (const Tree_node_list* list : reading.lists) {
        slist_iterator it(list->nodes);
        while (void* e = it.next()) {
            // A list holds nodes only: anything else (an aggregate's element
            // array, a table) has an owner that may free it under the list.
            Object* object = static_cast<Object*>(e);
            if (!Poly_read::is_pending(object) && !Cast_to<Tree_node>(object)) Refuse_design_file();
            hold(list, object);
        }
    }
    std::unordered_map<const Object_array*, const Aggregate_expr*> arrays;
    for (const Aggregate_expr* g : reading.aggregates) {
        if (!g->elements) continue;
        // An element array belongs to one aggregate only.
        if (!arrays.emplace(g->elements, g).second) Refuse_design_file();
        for (int i = 0; i < g->element_count(); ++i) hold(g, g->element(i));
    }
    for (const Node_array_slot& s : reading.node_arrays) {
        Object_array* a = *s.slot;
        if (!a || Poly_read::is_pending(a)) continue;
        if (!arrays.emplace(a, nullptr).second) Refuse_design_file();
        for (size_t i = 0; i < a->count(); ++i) hold(s.holder, static_cast<Object*>((*a)[i]));
    }
    // A node held in place is freed with its holder, whatever else names it.
    for (const auto& e : reading.embedded) {
        if (holders.count(const_cast<Tree_node*>(e.second))) Refuse_design_file();
        if (const Tree_node* h = Cast_to<Tree_node>(e.first)) held[h].push_back(const_cast<Tree_node*>(e.second));
    }
    // A check may note owned objects: the list can grow while it runs.
    for (size_t i = 0; i < reading.checks.size(); ++i) reading.checks[i].second(reading.checks[i].first);
    Check_owners(reading);
    Check_type_links(reading.symbols);
    for (const General_symbol_table* table : reading.tables)
        if (!Scope_marks_consistent(table)) Refuse_design_file();
    Forget_read_nodes();

    for (auto& h : holders) {
        Tree_node* node = h.first;
        long n = h.second < Tree_node::Sticky_count ? h.second : Tree_node::Sticky_count;
        if (node->use_count < n) node->use_count = static_cast<uint16_t>(n);
    }

    // No node may hold itself, directly or through others.
    Refuse_cycles(held);

    std::vector<const Tree_node*> deep = Too_deep_expressions(holders, held);
    for (const Tree_node* node : deep) Tree_node::error(node, Expr_E484, EXPR_E484_TEXT, Max_expression_depth);
    return static_cast<int>(deep.size());
}
