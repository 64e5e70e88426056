// Configurations as the analyser stores them: a component binding
// (FOR label : component USE ENTITY lib.entity(arch) ...) is a
// Config_spec_sym; a block configuration (FOR block_label or FOR
// generate_label(index) ...) is a symbol of kind 365 whose type is a
// Block_spec_sym naming the block and, for a generate statement, the index
// or index range it covers.
#pragma once

#include <cstdint>

#include "design/vsymbol.h"

class Symbol_table;
class Tree_node_list;

class Config_spec_sym : public Vsymbol {
    ZYRA_PERSISTENT(Config_spec_sym)
public:
    // Which instances a binding covers: one label, OTHERS or ALL.
    enum Scope { One_label = 0, Others = 1, All = 2 };

    Config_spec_sym() = default;
    // The label's name and the binding text ("entity" or "entity:arch") are
    // taken over; the maps' references too.
    Config_spec_sym(char* label, Vsymbol* component, char* binding, Tree_node_list* generic_map,
                    Tree_node_list* port_map);
    ~Config_spec_sym() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    // 1 with the names to bind when the binding covers an instance of
    // the component with that label.
    int applies_to(const char* label, Vsymbol* instance_component, const char*& entity, const char*& architecture);

    int32_t scope = One_label;
    Vsymbol* component = nullptr;           // not owned
    char* entity_name = nullptr;            // owned
    char* arch_name = nullptr;              // owned, or null
    Tree_node_list* generic_map = nullptr;  // one reference
    Tree_node_list* port_map = nullptr;     // one reference
};

class Block_spec_sym : public Vsymbol {
    ZYRA_PERSISTENT(Block_spec_sym)
public:
    Block_spec_sym() = default;
    // Takes over the index's reference; `type` is the block symbol.
    Block_spec_sym(Vsymbol* block, Expr_node* index) : Vsymbol(nullptr, 0, block), index(index) {}
    ~Block_spec_sym() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Expr_node* index = nullptr;  // one reference, or null: the generate index or range covered
};

// The configuration of a unit among the table's outermost entries, or null.
Vsymbol* Find_configuration(Symbol_table* table, Vsymbol* unit);
// The block configuration of a block or generate instance ("g(3)") among
// the members of a configuration (or block configuration), or null.
Vsymbol* Find_block_configuration(Vsymbol* owner, Vsymbol* block);
