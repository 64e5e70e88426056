#include "design/variable_symbol.h"

#include <iostream>

#include "design/expr_node.h"
#include "design/node_reading.h"
#include "design/tokens.h"
#include "foundation/frame/text_msg.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Variable_symbol::class_record;
Metaclass Sim_value::class_record;

#define E103_TEXT "'%s' is not an array: it cannot be indexed."
static Text_msg E103_msg("E103", E103_TEXT);

// The design file holds indices into these tables; everything else uses the tokens.
static const int Mode_tokens[] = {0, Mode_in, Mode_out, Mode_inout, Mode_buffer, Mode_linkage};
static const int Signal_kind_tokens[] = {0, Signal_kind_bus, Signal_kind_register};

template <int N>
static uint8_t Index_of(const int (&table)[N], int token) {
    for (int i = 1; i < N; ++i)
        if (table[i] == token) return static_cast<uint8_t>(i);
    return 0;
}

template <int N>
static int Token_at(const int (&table)[N], int index) {
    return index >= 0 && index < N ? table[index] : 0;
}

Variable_symbol::Variable_symbol(char* name, int kind, Vsymbol* type, Expr_node* initial_value, int mode,
                                 int signal_kind)
    : Vsymbol(name, kind, type),
      initial_value(initial_value),
      mode_index(Index_of(Mode_tokens, mode)),
      signal_kind_index(Index_of(Signal_kind_tokens, signal_kind)) {}

Variable_symbol::~Variable_symbol() {
    if (!Poly_read::is_pending(value)) Release_node(value);
    if (!Poly_read::is_pending(initial_value)) Release_node(initial_value);
    delete transactions;
}

void Variable_symbol::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, value);
    Expr_node::write_ptr(w, initial_value);
    Variable_symbol::write_ptr(w, mapped_to);
    w->write_short(node_number);
    w->write_long(map_index);
    Dobject_list::write_ptr(w, transactions);
    w->write_short(flags);
    w->write_byte(mode_index);
    w->write_byte(signal_kind_index);
}

void Variable_symbol::read_poly(Poly_read* r) {
    Read_held_node(r, this, value);
    Read_held_node(r, this, initial_value);
    Variable_symbol::read_ptr(r, mapped_to);
    r->read_short(node_number);
    r->read_long(map_index);
    Read_owned_pointer(r, this, transactions);
    r->read_short(flags);
    mode_index = static_cast<uint8_t>(r->read_byte());
    signal_kind_index = static_cast<uint8_t>(r->read_byte());
}

void Variable_symbol::write_ptr(Poly_write* w, const Variable_symbol* symbol) { Write_object_pointer(w, symbol); }
void Variable_symbol::read_ptr(Poly_read* r, Variable_symbol*& symbol) { Read_object_pointer(r, symbol); }

int Variable_symbol::static_int_value(int& v) {
    v = 0;
    if (kind != Kind_constant && kind != Kind_generic) return 0;
    if (value) return value->int_value(&v);
    if (initial_value) return initial_value->int_value(&v);
    return 0;
}

int Variable_symbol::bit_value() {
    if ((kind == Kind_constant || kind == Kind_enum_literal) && value) return value->bit_value();
    return -1;
}

Variable_symbol* Variable_symbol::element_at(Expr_node* index) {
    const char* n = name();
    Tree_node::error(index, E103_msg, E103_TEXT, n ? n : "");
    return nullptr;
}

// A chain that comes back to an object already passed is circular, whatever
// its length: the object is then used as if it were not mapped.
Variable_symbol* Variable_symbol::final_mapped_to() {
    if (!mapped_to) return nullptr;
    Variable_symbol* v = mapped_to;
    Variable_symbol* slow = mapped_to;  // half the speed: v meets it on a cycle
    bool move_slow = false;
    while (v->mapped_to) {
        bool circular = v->mapped_to == v;
        if (!circular) {
            v = v->mapped_to;
            if (move_slow) slow = slow->mapped_to;
            move_slow = !move_slow;
            circular = v == slow;
        }
        if (circular) {
            const char* n = v->name();
            std::cerr << "\nWarning: circular mapped_to reference on " << (n ? n : "") << "\n ..approximating ...\n";
            std::cerr.flush();
            return this;
        }
    }
    return v;
}

int Variable_symbol::mode_token() const { return Token_at(Mode_tokens, mode_index); }

int Variable_symbol::signal_kind_token() const { return Token_at(Signal_kind_tokens, signal_kind_index); }

// ---- Sim_value ----

Sim_value::~Sim_value() {
    if (!Poly_read::is_pending(value)) Release_node(value);
}

void Sim_value::write_poly(Poly_write* w) const {
    Expr_node::write_ptr(w, value);
    w->write_long(time);
}

void Sim_value::read_poly(Poly_read* r) {
    Read_held_node(r, this, value);
    r->read_long(time);
}
