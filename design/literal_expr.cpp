#include "design/literal_expr.h"

#include <cctype>
#include <cstring>

#include "design/evaluation.h"
#include "design/node_reading.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Literal_expr::class_record;

Literal_expr::Literal_expr(int value, Vsymbol* unit) : value(value), unit(unit) {}

Literal_expr::Literal_expr(int value, const Tree_node* position) : Expr_node(position), value(value) {
    if (const Literal_expr* from = Cast_to<Literal_expr>(position)) unit = from->unit;
}

Literal_expr::Literal_expr(char* text, const Tree_node* position) : Expr_node(position), text(text) {}

Literal_expr::~Literal_expr() { Safe_free(text); }

void Literal_expr::write_poly(Poly_write* w) const {
    w->write_string(text);
    w->write_long(value);
    Vsymbol::write_ptr(w, unit);
}

namespace {

// A string or bit-string literal as the design file holds it: its quoted
// part closed at the text's end. A text cut short (by a NUL in what was
// written) would print as a literal never closed.
bool Whole_literal(const char* text) {
    const char* quote = std::strchr(text, '"');
    if (!quote) return true;
    for (const char* c = text; c < quote; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return true;  // no literal of that form
    size_t n = std::strlen(quote);
    return n >= 2 && quote[n - 1] == '"';
}

}  // namespace

void Literal_expr::read_poly(Poly_read* r) {
    Safe_free(text);
    r->read_string(text);
    r->read_long(value);
    Vsymbol::read_ptr(r, unit);
    if (text && !Whole_literal(text)) Refuse_design_file();
}

int Literal_expr::memory_size() const {
    int size = metaclass()->size;
    if (text) size += static_cast<int>(std::strlen(text)) + 1;
    if (unit && !Poly_read::is_pending(unit)) size += unit->memory_size();
    return size;
}

int Literal_expr::int_value(int* v) const {
    if (text) return Parse_abstract_literal(text, v);
    *v = value;
    return 1;
}
