/*
 * Holds component bindings and block configurations as symbols, and finds the configuration that
 * fits a unit, a block or a generate instance. A binding splits its text into entity and
 * architecture when it is built, and later answers whether it covers a given instance. The block
 * lookup tries the block symbol itself, then the label and number in the instance's name, folding
 * the stored index to see whether it covers that number.
 */
#include "design/config_specs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "design/expr_node.h"
#include "design/member_lists.h"
#include "design/node_reading.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Config_spec_sym::class_record;
Metaclass Block_spec_sym::class_record;

// ---- Config_spec_sym ----

Config_spec_sym::Config_spec_sym(char* label, Vsymbol* component, char* binding, Tree_node_list* generic_map,
                                 Tree_node_list* port_map)
    : Vsymbol(label, Kind_configuration_spec, nullptr),
      component(component),
      generic_map(generic_map),
      port_map(port_map) {
    // The comparison is exact; another label, or none, leaves the scope at One_label.
    if (label && std::strcmp(label, "others") == 0) scope = Others;
    if (label && std::strcmp(label, "all") == 0) scope = All;
    // "lib.ent:rtl" gives the entity "lib.ent" and the architecture "rtl" as new copies, so the
    // binding text is freed. Without a colon the text itself becomes entity_name and arch_name
    // stays null.
    const char* colon = binding ? std::strchr(binding, ':') : nullptr;
    if (colon) {
        entity_name = Safe_strdup(std::string(binding, static_cast<size_t>(colon - binding)).c_str());
        arch_name = Safe_strdup(colon + 1);
        Safe_free(binding);
    } else {
        entity_name = binding;
    }
}

Config_spec_sym::~Config_spec_sym() {
    Safe_free(entity_name);
    Safe_free(arch_name);
    // A map that is still pending is not a node yet and must not be released.
    if (!Poly_read::is_pending(generic_map)) Release_node(generic_map);
    if (!Poly_read::is_pending(port_map)) Release_node(port_map);
}

void Config_spec_sym::write_poly(Poly_write* w) const {
    w->write_long(scope);
    Vsymbol::write_ptr(w, component);
    w->write_string(entity_name);
    w->write_string(arch_name);
    Tree_node_list::write_ptr(w, generic_map);
    Tree_node_list::write_ptr(w, port_map);
}

void Config_spec_sym::read_poly(Poly_read* r) {
    r->read_long(scope);
    Vsymbol::read_ptr(r, component);
    Safe_free(entity_name);
    r->read_string(entity_name);
    Safe_free(arch_name);
    r->read_string(arch_name);
    Read_held_node(r, this, generic_map);
    Read_held_node(r, this, port_map);
}

int Config_spec_sym::applies_to(const char* label, Vsymbol* instance_component, const char*& entity,
                                const char*& architecture) {
    // Components are compared by address. OTHERS and ALL accept any label here, so choosing
    // between several bindings is left to the caller. The names are set only on success and stay
    // owned by this symbol; the architecture may be null.
    if (instance_component != component) return 0;
    const char* own = name();
    if (scope == One_label && !(label && own && std::strcmp(label, own) == 0)) return 0;
    entity = entity_name;
    architecture = arch_name;
    return 1;
}

// ---- Block_spec_sym ----

Block_spec_sym::~Block_spec_sym() {
    if (!Poly_read::is_pending(index)) Release_node(index);
}

void Block_spec_sym::write_poly(Poly_write* w) const { Expr_node::write_ptr(w, index); }

void Block_spec_sym::read_poly(Poly_read* r) { Read_held_node(r, this, index); }

// ---- lookups ----

Vsymbol* Find_configuration(Symbol_table* table, Vsymbol* unit) {
    Table_iterator it(table, 1);
    while (Sym_entry* e = it.next()) {
        Vsymbol* s = Cast_to<Vsymbol>(e);
        // The unit is two steps away: the configuration's type, then the type of that symbol. The
        // first match wins.
        if (s && s->kind == Kind_configuration && s->type && s->type->type == unit) return s;
    }
    return nullptr;
}

// "label(number)": the label and the number of a generate instance's name.
static bool Split_instance_name(const char* text, std::string& label, long& number) {
    const char* open = text ? std::strchr(text, '(') : nullptr;
    // "g(3)" gives "g" and 3. A null text, a name without '(', "(3)" and "g(x)" are refused.
    if (!open || open == text) return false;
    char* end = nullptr;
    number = std::strtol(open + 1, &end, 10);
    if (end == open + 1) return false;
    label.assign(text, open);
    return true;
}

Vsymbol* Find_block_configuration(Vsymbol* owner, Vsymbol* block) {
    if (!owner || !block) return nullptr;
    Member_iterator members(owner, 1);
    while (Vsymbol* member = members.next()) {
        if (member->kind != Kind_configuration) continue;
        Block_spec_sym* spec = Cast_to<Block_spec_sym>(member->type);
        if (!spec) continue;
        // Without an index, the same block symbol is enough. Otherwise the name must split into
        // label and number, and a plain block name moves on to the next member.
        if (!spec->index && spec->type == block) return member;
        std::string label;
        long number = 0;
        if (!Split_instance_name(block->name(), label, number)) continue;
        const char* configured = spec->type ? spec->type->name() : nullptr;
        if (!configured || label != configured) continue;
        // The label matches and there is no index, so every number is covered.
        if (!spec->index) return member;
        // Folding works on a clone, so the stored index is unchanged for later lookups.
        Expr_node* copy = spec->index->clone();
        Expr_node* folded = copy->evaluate(nullptr, 0);
        int low = 0, high = 0, v = 0;
        bool covered = false;
        if (folded->int_value(&v)) {
            low = high = v;
            covered = true;
        } else if (Sym_expr* s = Cast_to<Sym_expr>(folded)) {
            // A name of a range; an object without a static value is no
            // range and covers nothing.
            covered = s->symbol && !Cast_to<Variable_symbol>(s->symbol) && s->symbol->range(low, high, 1) == 1;
        }
        // The result may be the copy itself or another node, and the test prevents a second
        // release of the same one. The bounds are already held as integers, so both nodes can go
        // before the comparison.
        if (folded != copy) folded->release();
        copy->release();
        // The bounds may come in either order: 7 and 0 cover number 3, as the minimum is 0 and the
        // maximum 7. A single value 3 sets both bounds to 3 and fits only number 3.
        if (covered && number >= std::min(low, high) && number <= std::max(low, high)) return member;
    }
    return nullptr;
}
