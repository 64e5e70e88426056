// The encoding of a state machine's state variable: the variable becomes a
// bit vector (the state vector "<name>SBV"), every state a code, a test of
// the vector against the code and a decode signal.  One State_var_info per
// state variable and hierarchy instance; the RTL synthesizer keeps them in
// its state-machine table (To_RTL::state_machines) for the whole run.
//
// Codes are texts of literals: b"010" for sequential codes, "0100" (between
// double quotes) for the others.  Character k of a code, the letter b and
// the quotes not counted, is element k of the state vector.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/frame/text_msg.h"
#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Aong;
class Array_variable;
class Expr_node;
class Literal_expr;
class Object_array;
class Symbol_table;
class Tree_node;
class Variable_symbol;
class Vsymbol;

enum State_encoding {
    Encoding_sequential = 0,
    Encoding_one_hot_zero = 1,
    Encoding_one_hot_one = 2,
    Encoding_gray = 3,
    Encoding_user = 300,
};

class State_var_info : public Dobject {
    ZYRA_PERSISTENT_NO_FIELDS(State_var_info)
public:
    State_var_info() = default;
    // Chooses the encoding (from the attributes of `encoded_as` and of the
    // variable's type; `encoded_as` is the variable where null), makes the
    // vectors, codes and tests and, unless quiet, writes the encoding to the
    // report file.  Bad user codes are fatal (E449, E450, E474); a code given
    // twice is kept in `repeated` for the synthesizer's error E490.
    State_var_info(Symbol_table* table, Variable_symbol* variable, Variable_symbol* next_variable,
                   int32_t instance_number, Aong* graph, int quiet, Variable_symbol* encoded_as = nullptr);
    ~State_var_info() override;
    State_var_info(const State_var_info&) = delete;
    State_var_info& operator=(const State_var_info&) = delete;

    // The literal's place among the codes: its position, one less for
    // one-hot zero-state; -1 without a static position (and for the zero
    // state of one-hot zero-state).
    int state_index(Variable_symbol* literal) const;
    // The stored test of the literal, or for index -1 a new comparison of
    // the variable with the literal; one reference, the caller's.
    Expr_node* state_test(Variable_symbol* literal) const;
    // The stored code literal, or null for index -1.
    Literal_expr* state_code(Variable_symbol* literal) const;
    // The code stored for the literal's position (the zero state of one-hot
    // zero-state included), or null without a static position.
    Literal_expr* code_at(Variable_symbol* literal) const;
    const char* encoding_name() const;
    int is_one_hot() const { return encoding == Encoding_one_hot_zero || encoding == Encoding_one_hot_one; }
    // The number of states (literals of the type).
    int state_count() const { return states; }
    // The code's digits (no letter b, no quotes).
    static std::string code_digits(const Literal_expr* code);

    Variable_symbol* state_variable = nullptr;
    Variable_symbol* next_variable = nullptr;
    Aong* graph = nullptr;
    int32_t encoding = Encoding_sequential;
    int32_t done = 0;
    uint32_t instance_number = 0;
    int32_t width = 0;
    Array_variable* state_vector = nullptr;
    Array_variable* next_vector = nullptr;
    Object_array* codes = nullptr;  // Literal_expr by position, one reference each
    Object_array* tests = nullptr;  // Expr_node by position, one reference each
    // The "enum_encoding" attribute that gave user codes, else null; the
    // positions of the first two literals given the same code, else -1.
    const Tree_node* encoding_source = nullptr;
    int32_t repeated[2] = {-1, -1};

private:
    int position_of(Variable_symbol* literal) const;
    void make_one_hot_tests();
    // One-hot encodings: each element's compare with '0' and with '1' (one
    // reference each), from which a state's test is made when asked; its
    // place in `tests` stays null. Empty for the other encodings.
    std::vector<Expr_node*> element_tests[2];
    Vsymbol* chain_type = nullptr;
    int states = 1;
    // The literals' positions, made at the first look-up: a walk of the
    // literals for each look-up grew with the square of the states.
    mutable std::unordered_map<const Variable_symbol*, int> positions;
};

// The encoding that the attributes choose for an object of the variable's
// type: "state_encoding" of the type, else of `coded`; "enum_encoding" of
// the type, else of `coded`, overrides it (user codes, its text in *codes
// and its value's node in *node where given).
int Chosen_encoding(Variable_symbol* variable, Variable_symbol* coded, std::string* codes, Expr_node** node);

// Registers the class record "State_var_info" (once).
void Register_state_encoding_classes();

// Bits needed for the value (its highest set bit plus one), at least 1:
// the width of the sequential codes of value + 1 states.
int Bits_for(int value);

extern Text_msg State_E449;  // a code holds a character other than '0' and '1'
extern Text_msg State_E450;  // a code shorter than the width: length, width
extern Text_msg State_E474;  // a code of another length than the first: code
extern Text_msg State_E490;  // two literals given the same code: literal, literal, code
extern Text_msg State_W507;  // a state never entered from another: literal, variable
extern Text_msg State_W508;  // a state never left to another: literal, variable
extern Text_msg State_W509;  // a next-state object's own encoding ignored: next object, state object
#define STATE_E449_TEXT "A state code may hold only the characters '0' and '1'."
#define STATE_E450_TEXT "The state code has %d characters; the encoding needs %d."
#define STATE_E474_TEXT "The state code \"%s\" differs in length from the first code."
#define STATE_E490_TEXT "The literals '%s' and '%s' have the same state code \"%s\"."
#define STATE_W507_TEXT "The state '%s' of '%s' is never entered from another state."
#define STATE_W508_TEXT "The state '%s' of '%s' is never left for another state."
#define STATE_W509_TEXT                                                                              \
    "The encoding attribute of the next-state object '%s' is ignored: it takes the encoding of the " \
    "state object '%s'."
