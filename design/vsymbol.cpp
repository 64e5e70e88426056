/*
 * Implements the default behaviour of a named symbol, where many questions pass along the chain of
 * type links until a symbol can answer, with the predefined integer code as the built-in end case.
 * The methods are virtual, so a question asked of an object reaches the rules of its type's own
 * class. User attributes form a list of Attribute entries, each holding one reference to its
 * value; set_attribute edits that list, while the lookups, copies and printers walk it. Type and
 * resolution links are not owned, so deleting a symbol deletes only its attributes.
 */
#include "design/vsymbol.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

#include "design/expr_node.h"
#include "design/node_reading.h"
#include "design/range_types.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/vhdl_declarations.h"
#include "design/vsymbol_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Vsymbol::class_record;
Metaclass Attribute::class_record;

Vsymbol::Vsymbol(char* name, int kind, Vsymbol* type)
    : Sym_named_entry(name), kind(static_cast<int16_t>(kind)), type(type) {}

Vsymbol::~Vsymbol() { delete attributes; }

void Vsymbol::write_poly(Poly_write* w) const {
    // read_poly takes the fields back in this same order, so a change to one must be made in the
    // other.
    w->write_short(kind);
    w->write_short(code);
    Vsymbol::write_ptr(w, type);
    Dobject_list::write_ptr(w, attributes);
    Vsymbol::write_ptr(w, resolution);
}

void Vsymbol::read_poly(Poly_read* r) {
    r->read_short(kind);
    r->read_short(code);
    Vsymbol::read_ptr(r, type);
    Read_owned_pointer(r, this, attributes);
    Vsymbol::read_ptr(r, resolution);
    Note_read_symbol(this);
}

void Vsymbol::write_ptr(Poly_write* w, const Vsymbol* symbol) { Write_object_pointer(w, symbol); }
void Vsymbol::read_ptr(Poly_read* r, Vsymbol*& symbol) { Read_object_pointer(r, symbol); }

std::ostream& Vsymbol::print(std::ostream& os) const {
    // Tells a missing type ("NULL") from a type without a name (empty text).
    const char* type_name = type ? type->name() : nullptr;
    Sym_entry::print(os) << "\tType:  " << kind << "  Subtype:  " << (type ? (type_name ? type_name : "") : "NULL");
    if (Log_level) os << "\nMemory used:  " << memory_size();
    return os;
}

Vsymbol* Vsymbol::base_type() { return type ? type->base_type() : this; }

int Vsymbol::is_discrete() {
    // A symbol with a type leaves the answer to it, so its own code counts only at the end of the
    // chain.
    if (type) return type->is_discrete();
    return code == Code_integer;
}

// The integer range of the analyser's integer type.
static const int Integer_low = -1073741823;
// Both bounds are 2 to the power 30, less 1, in size, so the distance between them, 2147483646,
// still fits a 32-bit signed integer.
static const int Integer_high = 1073741823;

int Vsymbol::range(int& left, int& right, int) {
    // The integer code is tested before the type link, so a symbol with that code gets the full
    // range even when it has a type. Otherwise the type is asked for its first dimension, whatever
    // dimension the caller named.
    if (code == Code_integer) {
        left = Integer_low;
        right = Integer_high;
        return 1;
    }
    return type ? type->range(left, right, 1) : 0;
}

int Vsymbol::direction(int) {
    if (code == Code_integer) return 1;
    return type ? type->direction(1) : 0;
}

void Vsymbol::push_constant_value(Tree_node_list*) {}

// No value is taken from the iterator, so the following symbols still find theirs in place.
void Vsymbol::take_constant_value(Tree_node_iterator&) { initialize(nullptr); }

int Vsymbol::value_count() {
    int left = 0, right = 0;
    if (range(left, right, 1) != 1) return 0;
    // The distance is taken without regard to direction: 3 downto 0 gives |0 - 3| + 1 = 4. A range
    // 0 to 32767 has 32768 values and so returns -1.
    long count = std::labs(static_cast<long>(right) - left) + 1;
    return count > 32767 ? -1 : static_cast<int>(count);
}

int Vsymbol::scalar_direction() { return code == Code_integer; }

int Vsymbol::static_value(Expr_node* expr, int& value, int already_evaluated) {
    if (type) return type->static_value(expr, value, already_evaluated);
    if (code == Code_integer) {
        // An expression already evaluated is accepted as it is, and value keeps what the caller
        // had in it.
        if (already_evaluated) return 1;
        if (!expr) return 0;
        Expr_node* copy = expr->clone();
        Expr_node* folded = copy->evaluate(nullptr, 1);
        int ok = folded->static_int(&value);
        // Evaluation may return the clone or a different node. Both are released here, but the
        // clone only once, since just the integer is kept.
        if (folded != copy) folded->release();
        copy->release();
        return ok;
    }
    // Reached only without a type and without the integer code: no rule here can give a position.
    // The class name stands in for a missing symbol name in the message.
    const char* n = name();
    Tree_node::error(expr, Vsymbol_E66, VSYMBOL_E66_TEXT, n ? n : metaclass()->name);
    return 0;
}

int Vsymbol::static_int_value(int& value) {
    value = 0;
    return 0;
}

int Vsymbol::bit_value() { return -1; }

void Vsymbol::set_attribute(Vsymbol* attribute, Expr_node* value, int) {
    if (!attributes) attributes = new Dobject_list;
    // Entries are matched by the attribute symbol itself, not by its name. The first match ends
    // the search, so setting an attribute twice replaces the value and does not add an entry.
    slist_edit_iterator it(*attributes);
    while (void* e = it.next()) {
        Attribute* a = Cast_to<Attribute>(static_cast<Object*>(e));
        if (!a || a->attribute != attribute) continue;
        if (value) {
            // The holder's old reference goes even when the same node comes back.
            Expr_node* old = a->value;
            a->value = value;
            Release_node(old);
        } else {
            // The entry leaves the list before it is deleted, and its destructor then releases the
            // value.
            it.remove_current(0);
            delete a;
        }
        return;
    }
    // Reached when no entry matched: removing an absent attribute adds nothing.
    if (value) attributes->append(new Attribute(attribute, value));
}

void Vsymbol::print_declaration(std::ostream& os) { Print_symbol_declaration(os, this); }

void Vsymbol::initialize(Handle_function*) {}

// 1 when `s` is this symbol or lies on its chain of types.
static bool On_type_chain(Vsymbol* start, const Vsymbol* s) {
    // The step limit ends the walk even when the chain already runs in a circle.
    int steps = 0;
    for (Vsymbol* t = start; t && steps < 10000; t = t->type, ++steps)
        if (t == s) return true;
    return false;
}

Vsymbol* Vsymbol::constrain(Symbol_table* table, Vsymbol* constraint) {
    // A subtype passes the constraint on to its type, so the result is built on the first symbol
    // of the chain that is not such a subtype.
    if (kind == Kind_subtype && type) return type->constrain(table, constraint);
    // The error does not stop the work; a constrained type is still made, so the caller has a
    // symbol to go on with.
    if (Cast_to<Index_list_type>(constraint)) Tree_node::error(nullptr, Vsymbol_E128, VSYMBOL_E128_TEXT);
    Vsymbol* base = constraint;
    while (base && base->kind == Kind_subtype && base->type) base = base->type;
    // The constraint's values are values of this type; a constraint that is
    // this type or one of its own types keeps its type, so that no chain of
    // types runs in a circle.
    if (base && !On_type_chain(this, base)) base->type = this;
    if (!table) table = Primary_symbol_table();
    Vsymbol* made = new Constrained_type(this, base);
    // Interning may hand back an equal type made earlier, so callers must use the returned symbol.
    // With no table at all the new type is returned as it is.
    return table ? table->intern(made) : made;
}

int Vsymbol::same_type(Vsymbol* other) {
    if (other == this) return 1;
    if (!other) return 0;
    // Two separate symbols with the same nonzero predefined code count as one type. Code 0 means
    // no predefined code and proves nothing.
    if (code != 0 && code == other->code) return 1;
    // Resolved subtypes match when their resolution functions match and their types do too, either
    // as the same link or by the same test one step down the chain.
    if (resolution && other->resolution && resolution->same_type(other->resolution)) {
        if (type == other->type) return 1;
        return type && type->same_type(other->type);
    }
    return 0;
}

int Vsymbol::accepts_type(Vsymbol* other) { return same_type(other); }

// ---- user attributes ----

// The first attribute whose attribute symbol has the name.
static Attribute* Named_attribute(const Vsymbol* symbol, const char* attribute_name) {
    if (!symbol->attributes || !attribute_name) return nullptr;
    slist_iterator it(*symbol->attributes);
    while (void* e = it.next()) {
        Attribute* a = Cast_to<Attribute>(static_cast<Object*>(e));
        const char* n = a && a->attribute ? a->attribute->name() : nullptr;
        // The comparison is case-sensitive and goes by name, unlike set_attribute, so two
        // attribute symbols with the same name both fit and the earlier entry wins.
        if (n && std::strcmp(n, attribute_name) == 0) return a;
    }
    return nullptr;
}

Expr_node* Vsymbol::attribute_value(const char* attribute_name, char** text) {
    Attribute* a = Named_attribute(this, attribute_name);
    if (!a) return nullptr;
    // The text is written only when the attribute is found with a value, so the caller should set
    // it to null beforehand. Evaluation works on a clone; the node returned is the stored one,
    // without an extra reference for the caller.
    if (text && a->value) {
        Expr_node* copy = a->value->clone();
        Expr_node* folded = copy->evaluate(nullptr, 0);
        std::ostringstream os;
        folded->print_vhdl(os, 1);
        *text = Safe_strdup(os.str().c_str());
        if (folded != copy) folded->release();
        copy->release();
    }
    return a->value;
}

int Vsymbol::attribute_int(const char* attribute_name) {
    Attribute* a = Named_attribute(this, attribute_name);
    int v = 0;
    // The attribute's own type decides how the value is read, so an enumeration can give a
    // position. The attribute symbol needs no null test, because Named_attribute returns only
    // entries that have one.
    if (!a || !a->value || !a->attribute->type || !a->attribute->type->static_value(a->value, v, 0)) return -1;
    return v;
}

// Every attribute of `other` but "pin_numbers", or only those that this
// symbol cannot evaluate; the values are shared.
static void Copy_attributes(Vsymbol* to, Vsymbol* from, int flag, bool only_missing) {
    Attributes_iterator it(from);
    Vsymbol* attribute;
    Expr_node* value;
    while (it.next(attribute, value)) {
        const char* n = attribute ? attribute->name() : nullptr;
        if (n && std::strcmp(n, "pin_numbers") == 0) continue;
        if (only_missing) {
            // The test asks for an evaluated value, so a predefined attribute that this symbol can
            // answer also counts as present. The result carries a reference, which is released at
            // once.
            if (Expr_node* mine = to->evaluate_attribute(attribute, nullptr, nullptr)) {
                mine->release();
                continue;
            }
        }
        // set_attribute takes over a reference, so one is added first; without it both symbols
        // would release the same reference.
        if (value) value->acquire();
        to->set_attribute(attribute, value, flag);
    }
}

void Vsymbol::copy_attributes(Vsymbol* other, int flag) { Copy_attributes(this, other, flag, false); }

void Vsymbol::copy_missing_attributes(Vsymbol* other, int flag) { Copy_attributes(this, other, flag, true); }

void Vsymbol::print_attribute_list(std::ostream& os) {
    if (!attributes) {
        os << "(null attributes)\n";
        return;
    }
    Attributes_iterator it(this);
    Vsymbol* attribute;
    Expr_node* value;
    while (it.next(attribute, value)) {
        const char* n = attribute ? attribute->name() : nullptr;
        os << (n ? n : "") << "\t= ";
        if (value)
            value->print_vhdl(os, 0);
        else
            os << "NULL";
        os << "\n";
    }
}

void Vsymbol::print_attribute_specs(std::ostream& os, bool string_literals) {
    // A kind without an entity-class word cannot appear in a specification, so nothing is printed
    // for it.
    const char* word = Kind_word(kind);
    if (!word) return;
    Attributes_iterator it(this);
    Vsymbol* attribute;
    Expr_node* value;
    while (it.next(attribute, value)) {
        if (!value) continue;
        const char* n = attribute ? attribute->name() : nullptr;
        const char* mine = name();
        os << "ATTRIBUTE " << (n ? n : "") << " of " << (mine ? mine : "") << ":" << word << " IS ";
        // A string attribute holding the integer 12 is written as "12" in quotes. A value that
        // already starts with a quote falls through and is printed unchanged.
        if (string_literals && attribute && attribute->type && attribute->type->code == Code_string) {
            std::ostringstream text;
            value->print_vhdl(text, 0);
            const std::string shown = text.str();
            if (shown.empty() || shown[0] != '"') {
                os << '"';
                // A quote inside a VHDL string literal is written twice, so a"b becomes "a""b".
                for (char c : shown) os << (c == '"' ? "\"\"" : std::string(1, c));
                os << "\";\n";
                continue;
            }
        }
        value->print_vhdl(os, 0);
        os << ";\n";
    }
}

// ---- Attribute ----

Attribute::~Attribute() {
    // A value still pending in the store is not a node yet, so it is not released.
    if (!Poly_read::is_pending(value)) Release_node(value);
}

void Attribute::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, attribute);
    Expr_node::write_ptr(w, value);
}

void Attribute::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, attribute);
    Read_held_node(r, this, value);
}

// ---- Attributes_iterator ----

const slist Attributes_iterator::empty_;

// A symbol that is null or has no list walks the shared empty list, so callers need no test of
// their own. The cast gives both choices one type, which lets the iterator start on the list
// itself and not on a copy.
Attributes_iterator::Attributes_iterator(const Vsymbol* symbol)
    : it_(symbol && symbol->attributes ? static_cast<const slist&>(*symbol->attributes) : empty_) {}

int Attributes_iterator::next(Vsymbol*& attribute, Expr_node*& value) {
    while (void* e = it_.next()) {
        // Entries of another class are skipped. At the end both outputs keep their earlier
        // contents, so they may be used only after a 1.
        if (Attribute* a = Cast_to<Attribute>(static_cast<Object*>(e))) {
            attribute = a->attribute;
            value = a->value;
            return 1;
        }
    }
    return 0;
}

// ---- kind words ----

const char* Kind_word(int kind) {
    switch (kind) {
        case Kind_entity:
            return "ENTITY";
        case Kind_signal:
            return "SIGNAL";
        case Kind_variable:
            return "VARIABLE";
        case Kind_constant:
            return "CONSTANT";
        case Kind_architecture:
            return "ARCHITECTURE";
        case Kind_group:
            return "GROUP";
        case Kind_port:
            // A port is a signal in VHDL and has no entity class of its own, so its specifications
            // say SIGNAL.
            return "SIGNAL";
        case Kind_type:
            return "TYPE";
        case Kind_subtype:
            return "SUBTYPE";
        case Kind_function:
            return "FUNCTION";
        case Kind_procedure:
            return "PROCEDURE";
        case Kind_component:
            return "COMPONENT";
        case Kind_label:
            return "LABEL";
        case Kind_package:
            return "PACKAGE";
        default:
            return nullptr;
    }
}
