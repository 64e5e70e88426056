// Names and modes as messages and printers show them.
#pragma once

#include "design/tokens.h"
#include "design/variable_symbol.h"

// The symbol's name, "" for none.
inline const char* Symbol_name(const Vsymbol* s) {
    const char* n = s ? s->name() : nullptr;
    return n ? n : "";
}

// The mode of a port; one without a mode of its own reads as IN.
inline int Port_mode(const Variable_symbol* v) {
    int m = v ? v->mode_token() : 0;
    return m ? m : Mode_in;
}
