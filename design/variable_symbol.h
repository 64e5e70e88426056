// Data objects of the design: constants, variables, signals, port signals,
// generics and enumeration literals, with the place where an object's value
// lives during elaboration: its current value, the transactions pending on a
// signal, the object it stands for after merging, its node number and its
// number in the design's symbol map.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "design/vsymbol.h"

class Symbol_table;
class Variable_symbol;

// Flag bits of a Variable_symbol.
enum Variable_flag : uint16_t {
    Var_synthesis_off = 0x0001,
    Var_state_candidate = 0x0002,
    Var_one_hot_zero = 0x0004,
    Var_explicit_node = 0x0008,
    Var_changed = 0x0010,
    Var_assigned = 0x0020,
    Var_permanent_mapping = 0x0080,
    Var_no_initial_value = 0x0100,
    Var_frame_mark = 0x0200,
    Var_evaluation_mark = 0x0400,
};

// Receives the values that set_value hands out instead of storing them:
// once for a scalar object, once per scalar element of a composite one.
// The setter takes over the reference to the value; the base releases it.
class Value_setter {
public:
    virtual ~Value_setter();
    virtual void set(Variable_symbol* target, Expr_node* value);  // slot 0
};

// Brings every scalar element of an object to a time; `next_time` becomes
// the smallest positive time of a transaction still pending.
class Sim_updater : public Value_setter {
public:
    explicit Sim_updater(int time) : time(time) {}
    void set(Variable_symbol* target, Expr_node* value) override;

    int32_t next_time = 0;
    int32_t time = 0;
};

class Variable_symbol : public Vsymbol {
    ZYRA_PERSISTENT(Variable_symbol)
public:
    Variable_symbol() = default;
    // Takes over the name and the reference to the initial value; the mode
    // and guarded-signal kind are tokens (0 for none).  An object of a user
    // enumeration type is a state candidate unless simulating.
    Variable_symbol(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode, int signal_kind);
    ~Variable_symbol() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Variable_symbol* symbol);
    static void read_ptr(Poly_read* r, Variable_symbol*& symbol);

    std::ostream& print(std::ostream& os) const override;
    int memory_size() const override;

    int range(int& left, int& right, int dimension) override;
    int direction(int dimension) override;
    // A constant appends its value (or a reference to itself); a constant
    // takes its value back from the list, any other object is initialised.
    void push_constant_value(Tree_node_list* list) override;
    void take_constant_value(Tree_node_iterator& values) override;
    int static_value(Expr_node* expr, int& value, int already_evaluated) override;
    int static_int_value(int& value) override;
    int bit_value() override;
    // "node_num", "pin_numbers" and "synthesis_off" act on the object.
    void set_attribute(Vsymbol* attribute, Expr_node* value, int flag) override;
    void print_declaration(std::ostream& os) override;
    // The start of an elaboration pass: the value from the initial value,
    // mappings and node numbers dropped unless permanent or explicit.
    void initialize(Handle_function* handler) override;

    virtual int copy_pin_data(Variable_symbol* other);         // slot 27
    virtual void set_flags(int bits, int on);                  // 28
    virtual int set_node_number(int number, int is_explicit);  // 29
    virtual int value_changed();                               // 30
    // Stores the value (its reference taken over), or hands it to the setter.
    virtual void set_value(Expr_node* value, Value_setter* setter, int use_default);  // 31
    virtual void set_mapped_to(Variable_symbol* target, int permanent);               // 32
    virtual void fix_initial_values();                                                // 33
    // The element that an index expression selects; a scalar object has none
    // (error E103 at the index).
    virtual Variable_symbol* element_at(Expr_node* index);  // 34
    // The value of that element (one reference), or null.
    virtual Expr_node* element_value_at(Expr_node* index);  // 35
    virtual Variable_symbol* element(int position);         // 36
    // A reference to the object as an aggregate of element references, or
    // the reference itself.
    virtual Expr_node* expand_reference(Expr_node* reference, Handle_function* handler);  // 37
    virtual int index_count();                                                            // 38
    virtual Vsymbol* effective_type();                                                    // 39

    void set_mode(int mode);
    int mode_token() const;
    int signal_kind_token() const;
    void set_synthesis_off(int on);
    int is_one_hot_zero_state() const { return (flags & Var_one_hot_zero) != 0; }
    void set_one_hot_zero_state() { flags |= Var_one_hot_zero; }
    void clear_state_flags() { flags &= static_cast<uint16_t>(~(Var_state_candidate | Var_one_hot_zero)); }
    // A state candidate and the literal is the first of its type.
    int is_first_literal(Variable_symbol* literal);

    // The text of the "pin_numbers" attribute (kept whole), or null.
    int set_pin_numbers(const char* text);
    const char* pin_numbers();

    // The end of the mapping chain, or null when the object is not mapped.
    Variable_symbol* final_mapped_to();
    // The literal of the object's enumeration type that an expression
    // denotes, or null.
    Variable_symbol* enum_literal_of(Expr_node* expr);
    // For an access-typed object: 1 and the object its value designates.
    int access_target(Variable_symbol*& target);

    // Pending transactions, ascending by time.
    void schedule(Expr_node* value, int time);
    Expr_node* value_at(int time);
    // Applies the transactions due by the time; the time of the next one (0
    // for none).
    int update(int time);
    void clear_transactions();

    // Bits of a two's-complement vector that holds every value of the range.
    int integer_bit_width();

    int get_res_parent();
    int set_res_parent();

    Expr_node* initial_value = nullptr;    // one reference
    Variable_symbol* mapped_to = nullptr;  // not owned
    int16_t node_number = -1;
    int32_t map_index = -1;
    Dobject_list* transactions = nullptr;  // of Sim_value, owned
    uint16_t flags = 0;
    uint8_t mode_index = 0;
    uint8_t signal_kind_index = 0;
    Expr_node* value = nullptr;  // one reference
};

// One pending transaction of a signal.
class Sim_value : public Dobject {
    ZYRA_PERSISTENT(Sim_value)
public:
    Sim_value() = default;
    // Takes over the reference to the value.
    Sim_value(Expr_node* value, int time) : value(value), time(time) {}
    Sim_value(const Sim_value&) = delete;
    Sim_value& operator=(const Sim_value&) = delete;
    ~Sim_value() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    Expr_node* value = nullptr;  // one reference
    int32_t time = 0;
};

// The pending transactions of an object in time order.
class Transaction_iterator {
public:
    explicit Transaction_iterator(const Variable_symbol* object);
    // 0 at the end; else 1 with the value (no reference added) and the time.
    int next(Expr_node*& value, int& time);

private:
    static const slist empty_;
    slist_iterator it_;
};

// The attribute symbol "pin_numbers" is looked up again in the next primary
// table (for tests that replace the table).
void Reset_pin_number_attribute();
