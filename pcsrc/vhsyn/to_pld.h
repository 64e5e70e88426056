// The elaboration visitor of vhsyn: the base of the synthesizers (To_RTL,
// and the FPGA synthesizer derived from it).  The synthesis statement
// classes hand themselves to its visit operations through accept.
//
// The virtual operations keep the order that the synthesizers override
// them in: translate, write, the expression and state hooks, then the
// visits.  Their base bodies are the plain cases (nothing made, the object
// itself, no signal); the walk over blocks, processes and instances is
// still to come, and its visits do nothing yet.
#pragma once

#include <cstdint>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Aong;
class Arch;
class Assert_statement;
class Block_statement;
class Design_unit;
class Expr_node;
class Object_array;
class Port_map;
class Process_clause;
class Process_statement;
class Simple_assignment_statement;
class State_node;
class Symbol_table;
class Tree_node;
class Variable_symbol;
class Vsymbol;
class Wait_statement;

class To_pld : public Dobject {
    ZYRA_PERSISTENT_NO_FIELDS(To_pld)
public:
    To_pld() = default;
    // The design, the architecture to elaborate and the name that messages
    // give the visitor ("<unknown>" when null).  The symbol table is the
    // design's.
    To_pld(Design_unit* unit, Arch* source, const char* name);
    To_pld(const To_pld&) = delete;
    To_pld& operator=(const To_pld&) = delete;
    ~To_pld() override;  // 7

    virtual void translate();                                                                     // 8
    virtual void write(int listing);                                                              // 9
    virtual Variable_symbol* map_enum_literal(Variable_symbol* object, Variable_symbol* literal,  //
                                              State_node* state, Aong* graph);                    // 10
    virtual Expr_node* literal_test(Variable_symbol* object, Variable_symbol* literal,            //
                                    const Tree_node* position);                                   // 11
    virtual Expr_node* expr_signal(Expr_node* left, Expr_node* right);                            // 12
    virtual int reuse_equivalent_component(Port_map* instance, Arch* bound);                      // 13
    virtual Variable_symbol* state_variable(Variable_symbol* object);                             // 14
    virtual Expr_node* state_var_info(Variable_symbol* literal);                                  // 15
    virtual int signal_index_with_name(Variable_symbol* object, const char* name);                // 16
    virtual void visit_block(Block_statement* block);                                             // 17
    virtual void visit_process_clause(Process_clause* clause);                                    // 18
    virtual void visit_process(Process_statement* process);                                       // 19
    virtual void build_signal_equation(Object_array* conditions, int index, int polarity);        // 20
    virtual void visit_aong(Aong* graph);                                                         // 21
    virtual void visit_port_map(Port_map* instance);                                              // 22
    virtual void visit_rtl_primitive(Port_map* instance, int code);                               // 23
    virtual Expr_node* visit_simple_assignment(Simple_assignment_statement* statement,            //
                                               Variable_symbol* target);                          // 24
    virtual void visit_wait(Wait_statement* wait);                                                // 25
    virtual void visit_assert(Assert_statement* assertion);                                       // 26

    // Hands an assignment made for a generated signal to
    // visit_simple_assignment as combinational logic.
    Expr_node* submit_assignment(Simple_assignment_statement* assignment, Variable_symbol* target);
    // The flattened signal of an object, or a signal of the given name.
    Variable_symbol* new_local_signal(Variable_symbol* object, const char* name, Vsymbol* type, int kind);

    Design_unit* design_unit = nullptr;
    Symbol_table* symbols = nullptr;  // the design unit's
    Arch* source_arch = nullptr;
    char* name = nullptr;  // owned copy
    uint8_t generated_nesting = 0;
};
