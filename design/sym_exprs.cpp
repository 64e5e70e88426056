/*
 * Stores and reloads the fields of symbol-naming expressions and answers simple questions about
 * their values. Sym_expr holds the symbol pointer, and the variable and literal forms add their
 * own field and read and write it alone. Variable queries go through variable(), which yields null
 * for a symbol that is no object, so each one needs a fallback.
 */
#include "design/sym_exprs.h"

#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Sym_expr::class_record;
Metaclass Range_expr::class_record;
Metaclass Var_expr::class_record;
Metaclass Char_literal_expr::class_record;

// ---- Sym_expr ----

void Sym_expr::write_poly(Poly_write* w) const { Vsymbol::write_ptr(w, symbol); }

void Sym_expr::read_poly(Poly_read* r) { Vsymbol::read_ptr(r, symbol); }

int Sym_expr::symbol_kind() const { return symbol ? symbol->kind : 0; }

// ---- Var_expr ----

Var_expr::Var_expr(Variable_symbol* variable, const Tree_node* position, int flags)
    : Sym_expr(variable, position), flags(static_cast<uint16_t>(flags)) {}

void Var_expr::write_poly(Poly_write* w) const { w->write_short(flags); }

void Var_expr::read_poly(Poly_read* r) { r->read_short(flags); }

Variable_symbol* Var_expr::variable() const { return Cast_to<Variable_symbol>(symbol); }

Variable_symbol* Var_expr::named_variable() const { return variable(); }

// Clears *value first, so a symbol that is no object gives result 0 and *value 0.
int Var_expr::int_value(int* value) const {
    *value = 0;
    Variable_symbol* v = variable();
    return v ? v->static_int_value(*value) : 0;
}

int Var_expr::bit_value() const {
    Variable_symbol* v = variable();
    return v ? v->bit_value() : -1;
}

// A symbol that is no object is left to the base class, which gets report and handler unchanged.
Variable_symbol* Var_expr::target_variable(int report, Handle_function* handler) {
    if (Variable_symbol* v = variable()) return v;
    return Expr_node::target_variable(report, handler);
}

// ---- Char_literal_expr ----

Char_literal_expr::Char_literal_expr(int character, Vsymbol* symbol, const Tree_node* position)
    : Sym_expr(symbol, position), character(static_cast<uint8_t>(character)) {}

void Char_literal_expr::write_poly(Poly_write* w) const { w->write_byte(character); }

void Char_literal_expr::read_poly(Poly_read* r) { character = static_cast<uint8_t>(r->read_byte()); }

char* Char_literal_expr::quoted_text(char* buffer) const {
    buffer[0] = '\'';
    buffer[1] = static_cast<char>(character);
    buffer[2] = '\'';
    buffer[3] = 0;
    return buffer;
}

// An unresolved literal skips the type check and is judged by its character alone. The weak values
// count for Code_std_ulogic alone: 'H' gives 1 there, but -1 under Code_std_logic, while '1' gives
// 1 under both.
int Char_literal_expr::bit_value() const {
    int code = 0;
    if (symbol) {
        code = symbol->type ? symbol->type->code : 0;
        if (code != Code_bit && code != Code_std_ulogic && code != Code_std_logic && code != Code_x01z &&
            code != Code_boolean)
            return -1;
    }
    if (character == '0') return 0;
    if (character == '1') return 1;
    if (code == Code_std_ulogic) {
        if (character == 'L') return 0;
        if (character == 'H') return 1;
    }
    return -1;
}

Variable_symbol* Char_literal_expr::target_variable(int report, Handle_function* handler) {
    if (Variable_symbol* v = Cast_to<Variable_symbol>(symbol)) return v;
    return Expr_node::target_variable(report, handler);
}
