#include "design/node_reading.h"

#include <unordered_map>
#include <vector>

#include "design/aggregate_expr.h"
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

struct Reading_state {
    std::vector<Held_slot> slots;
    std::vector<const Tree_node_list*> lists;
    std::vector<const Aggregate_expr*> aggregates;
};

Reading_state reading;

[[noreturn]] void Damaged_file() {
    static Text_msg fallback(nullptr);
    Text_msg* msg = Find_text_msg("E26");
    Fatal(msg ? *msg : fallback, "Design file: invalid entry.");
}

}  // namespace

void Note_held_slot(const Object* holder, void* const* slot, Held_slot_reader read) {
    reading.slots.push_back(Held_slot{holder, slot, read});
}

void Note_read_list(const Tree_node_list* list) { reading.lists.push_back(list); }

void Note_read_aggregate(const Aggregate_expr* aggregate) { reading.aggregates.push_back(aggregate); }

void Forget_read_nodes() { reading = Reading_state(); }

void Settle_read_nodes() {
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
        while (void* e = it.next()) hold(list, static_cast<Object*>(e));
    }
    std::unordered_map<const Object_array*, const Aggregate_expr*> arrays;
    for (const Aggregate_expr* g : reading.aggregates) {
        if (!g->elements) continue;
        // An element array belongs to one aggregate only.
        if (!arrays.emplace(g->elements, g).second) Damaged_file();
        for (int i = 0; i < g->element_count(); ++i) hold(g, g->element(i));
    }
    Forget_read_nodes();

    for (auto& h : holders) {
        Tree_node* node = h.first;
        long n = h.second < Tree_node::Sticky_count ? h.second : Tree_node::Sticky_count;
        if (node->use_count < n) node->use_count = static_cast<uint16_t>(n);
    }

    // No node may hold itself, directly or through others.
    enum { Unseen, Open, Done };
    std::unordered_map<const Tree_node*, int> state;
    for (auto& start : held) {
        if (state[start.first] != Unseen) continue;
        std::vector<std::pair<const Tree_node*, size_t>> path{{start.first, 0}};
        state[start.first] = Open;
        while (!path.empty()) {
            const Tree_node* node = path.back().first;
            size_t& next = path.back().second;
            auto found = held.find(node);
            if (found == held.end() || next == found->second.size()) {
                state[node] = Done;
                path.pop_back();
                continue;
            }
            const Tree_node* child = found->second[next++];
            int& s = state[child];
            if (s == Open) Damaged_file();
            if (s == Unseen) {
                s = Open;
                path.push_back({child, 0});
            }
        }
    }
}
