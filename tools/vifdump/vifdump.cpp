// vifdump: reads a design file through the real reader and prints its
// header, its trailer counts, and for every group its root and every object
// that the group defined, by number and class.
//
//     vifdump [-p] file.vif
//     vifdump --vhdl file.vif
//
// -p also prints each object with its print operation.  --vhdl reads the
// file as vhsyn does (the subprogram bodies, then the design unit) and
// prints its design units in declaration order through the design model's
// printers: entities and architectures as VHDL; a package, which has no
// printer, as a comment naming it.  Each unit gets the context clause that
// the design's predefined region stands for (std_logic_1164), and what the
// units use but the design declares outside them (the synthesis attributes,
// components declared outside any unit) goes into a package "vantrel" that
// comes first, as the installation's package of that name does for the
// post-synthesis model.  Where the printers' text is not VHDL that ghdl
// reads, the view differs from them: an architecture's variable (which the
// design never assigns) prints as a constant of its value, and an aggregate
// of bits that is a record's prints by position, not as a string; and the
// initial values of signals and ports, which they leave out, are written
// in (the registers of them start there).  A
// damaged file stops with the reader's
// fatal message and status 255; a file whose third group holds no design
// unit gives status 1.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/arch.h"
#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/port_map.h"
#include "design/range_types.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "design/vhdl_declarations.h"
#include "design/vsymbol.h"
#include "foundation/frame/entry.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/store_registry.h"

namespace {

// The architecture that prints an architecture symbol: the unit's own, else
// one made for it (held by the unit) with the statements of its body.
Arch* Arch_for(Design_unit* unit, Vsymbol* symbol) {
    for (int list = 0; list < 3; ++list)
        for (int i = 0;; ++i) {
            Arch* arch = list == 0   ? unit->get_device_arch(i)
                         : list == 1 ? unit->get_component_arch(i)
                                     : unit->get_generic_arch(i);
            if (!arch) break;
            if (arch->symbol == symbol) return arch;
        }
    // Held with the components: filing it by its device would need the
    // installation's devices.dat just to print.
    Arch* arch = new Arch(unit, symbol);
    if (!unit->component_archs) unit->component_archs = new Dobject_list;
    unit->component_archs->append(arch);
    if (Arch_subprog_body* body = unit->find_body(symbol)) {
        Tree_node_iterator it(body->body);
        while (Tree_node* node = it.next()) {
            node->acquire();
            arch->statements->append(node);
        }
    }
    return arch;
}

// Names the context clause makes visible: STD.STANDARD and std_logic_1164.
bool Is_standard_type(const char* n) {
    static const char* const names[] = {
        "bit",        "boolean",           "integer",          "natural",        "positive",
        "bit_vector", "character",         "string",           "severity_level", "std_ulogic",
        "std_logic",  "std_ulogic_vector", "std_logic_vector", "real",           "time"};
    for (const char* s : names)
        if (n && std::strcmp(n, s) == 0) return true;
    return false;
}

// The declarations that the printed units use and no printed region holds,
// in order of first use.
struct Outside {
    std::set<const Vsymbol*> declared;  // members of the printed architectures
    std::vector<Vsymbol*> wanted;
    std::set<const Vsymbol*> seen;  // types looked at (a damaged file may loop)
    void want(Vsymbol* s) {
        if (s && !declared.count(s) && std::find(wanted.begin(), wanted.end(), s) == wanted.end()) wanted.push_back(s);
    }
    void attribute(Vsymbol* a) {
        if (!a || declared.count(a)) return;
        type(a->type);
        want(a);
    }
    // A type with the types it is made of before it; anonymous types stand
    // for their parts. A type the architecture declares is looked into too:
    // its fields, elements and base may be declared outside.
    void type(Vsymbol* t) {
        if (!t || Is_standard_type(t->name()) || !seen.insert(t).second) return;
        if (Array_type* a = t->as_array_type()) {
            if (a->base_array && a->base_array != a) type(a->base_array);
            type(a->type);
        } else if (Record_type* r = Cast_to<Record_type>(t)) {
            for (int i = 0; i < r->member_count(); ++i) type(r->member(i) ? r->member(i)->type : nullptr);
        } else if (t->kind == Kind_subtype || Cast_to<Constrained_type>(t)) {
            if (t->type != t) type(t->type);
        }
        if (t->kind == Kind_type || t->kind == Kind_subtype) want(t);
    }
    void statements(const Tree_node_list* list) {
        Tree_node_iterator it(list);
        while (Tree_node* node = it.next()) {
            Port_map* instance = Cast_to<Port_map>(node);
            if (instance && instance->component && !declared.count(instance->component)) {
                Member_iterator ports(instance->component, 1);
                while (Vsymbol* m = ports.next())
                    if (Cast_to<Variable_symbol>(m)) type(m->type);
                want(instance->component);
            }
            if (Block_statement* block = Cast_to<Block_statement>(node)) statements(block->body);
        }
    }
    void print(std::ostream& os) {
        for (Vsymbol* s : wanted) {
            if (s->kind == Kind_entity)
                Print_component_declaration(os, s);
            else
                Print_symbol_declaration(os, s);
        }
    }
};

// The type of a name (an object, its element or field); null for any
// other expression, whose type the design file need not carry.
Vsymbol* Type_of_name(Expr_node* e) {
    if (Cast_to<Var_expr>(e) || Cast_to<Array_elem_expr>(e) || Cast_to<Record_field_expr>(e))
        return e->typecheck(nullptr, 0, nullptr);
    return e ? e->type : nullptr;
}

// An aggregate of character literals prints as a string, which VHDL reads
// only as an array: one that stands for a record (r = ('1', '0')) keeps its
// elements apart, each made a positional association, which prints as its
// value. The design file gives an aggregate no type: it is the type its
// context gives it (T), passed on to the aggregates inside it.
void Record_by_position(Expr_node* e, Vsymbol* t, int depth = 0) {
    Aggregate_expr* g = Cast_to<Aggregate_expr>(e);
    Vsymbol* base = Through_subtypes(t);
    if (!g || !base || depth > 100) return;
    int n = g->element_count();
    Record_type* record = Cast_to<Record_type>(base);
    Array_type* array = base->as_array_type();
    bool string_form = n > 0;
    for (int i = 0; i < n && string_form; ++i) string_form = Cast_to<Char_literal_expr>(g->element(i)) != nullptr;
    if (record && string_form)
        for (int i = 0; i < n; ++i) {
            Expr_node* value = g->element(i);
            value->acquire();
            g->set_element(i, new Binary_expr(Op_association, nullptr, value, value->type));
        }
    for (int i = 0; i < n; ++i) {
        Expr_node* value = g->element_value(i);
        if (array) {
            Record_by_position(value, array->type, depth + 1);
        } else if (record) {
            // By position, or by the field's name.
            Binary_expr* named = As_association(g->element(i));
            Sym_expr* choice = named ? Cast_to<Sym_expr>(named->left()) : nullptr;
            int field = !named || !named->left() ? i : choice ? record->member_index(Symbol_name(choice->symbol)) : -1;
            Variable_symbol* member = field >= 0 ? record->member(field) : nullptr;
            if (member) Record_by_position(value, member->type, depth + 1);
        }
    }
}

// Every aggregate whose context gives it a type: an object's initial value,
// an assignment's value, an operand of "=" or "/=" beside a name.
void Records_by_position(const std::vector<Object*>& read) {
    for (Object* o : read) {
        if (Variable_symbol* v = Cast_to<Variable_symbol>(o)) {
            Record_by_position(v->initial_value, v->type);
        } else if (Simple_assignment_statement* a = Cast_to<Simple_assignment_statement>(o)) {
            if (a->target) Record_by_position(a->value, Type_of_name(a->target));
        } else if (Binary_expr* b = Cast_to<Binary_expr>(o)) {
            if ((b->op != Op_equal && b->op != Op_not_equal) || !b->left() || !b->right) continue;
            Record_by_position(b->left(), Type_of_name(b->right));
            Record_by_position(b->right, Type_of_name(b->left()));
        }
    }
}

// The value of an object of type T that has none given: the type's
// leftmost value, element by element and field by field; null where it has
// none (an unconstrained array, a type without a range).
Expr_node* Leftmost_value(Vsymbol* t, int depth = 0) {
    Vsymbol* base = Through_subtypes(t);
    if (!base || depth > 100) return nullptr;
    if (Array_type* array = base->as_array_type()) {
        int left = 0, right = 0;
        Expr_node* element =
            array->own_length || array->range(left, right, 1) != 1 ? nullptr : Leftmost_value(array->type, depth + 1);
        if (!element) return nullptr;
        Aggregate_expr* value = new Aggregate_expr(nullptr, nullptr);
        value->add_others(element);
        return value;
    }
    if (Record_type* record = Cast_to<Record_type>(base)) {
        Aggregate_expr* value = new Aggregate_expr(nullptr, nullptr);
        for (int i = 0; i < record->member_count(); ++i) {
            Variable_symbol* field = record->member(i);
            Expr_node* v = field ? Leftmost_value(field->type, depth + 1) : nullptr;
            if (!v) {
                value->release();
                return nullptr;
            }
            value->add_element(v, new Sym_expr(field, nullptr));
        }
        return value;
    }
    return t->left_value();
}

// A variable of an architecture is no VHDL (a shared one must be of a
// protected type, and ghdl's synthesis fails on one of another). The design
// never assigns it (synthesis refuses that), so it reads as the constant of
// its initial value, or of its type's leftmost value without one.
void Variables_as_constants(Vsymbol* architecture) {
    Member_iterator members(architecture, 1);
    while (Vsymbol* m = members.next()) {
        Variable_symbol* v = Cast_to<Variable_symbol>(m);
        if (!v || v->kind != Kind_variable) continue;
        if (!v->initial_value) v->initial_value = Leftmost_value(v->type);
        if (v->initial_value) v->kind = Kind_constant;
    }
}

// Whether a value of the type holds std_logic ('U' before it is given one).
bool Holds_std_logic(Vsymbol* t, int depth = 0) {
    Vsymbol* base = Through_subtypes(t);
    if (!base || depth > 100) return false;
    if (Array_type* array = base->as_array_type()) return Holds_std_logic(array->type, depth + 1);
    if (Record_type* record = Cast_to<Record_type>(base)) {
        for (int i = 0; i < record->member_count(); ++i)
            if (record->member(i) && Holds_std_logic(record->member(i)->type, depth + 1)) return true;
        return false;
    }
    int code = Code_of(t);
    return code == Code_std_ulogic || code == Code_std_logic || code == Code_resolved || code == Code_x01z;
}

// A signal's or a port's own initial value, which the printers leave out
// of its declaration, written into the printed text: VHDL starts the object
// there, and so does vhsyn's register of it. A signal without one gets its
// type's leftmost value written out (the same VHDL), so that a synthesis
// that leaves an implicit initial value out (ghdl's) still starts its
// register there; std_logic's 'U' is left implicit. Each declaration is
// found as the printers print it: a signal's line "SIGNAL s : T;", a
// port's "\n\t\tp : MODE T" up to its ";" or line end.
std::string With_initial_values(Vsymbol* region, std::string text, bool ports) {
    Member_iterator members(region, 1);
    while (Vsymbol* m = members.next()) {
        Variable_symbol* v = Cast_to<Variable_symbol>(m);
        if (!v || v->kind != (ports ? Kind_port : Kind_signal)) continue;
        if (!v->initial_value && (ports || Holds_std_logic(v->type))) continue;
        Expr_node* initial = v->initial_value ? v->initial_value : Leftmost_value(v->type);
        if (!initial) continue;
        std::ostringstream declaration, value;
        if (ports) {
            declaration << "\n\t\t" << Symbol_name(v) << " : " << Mode_word(v->mode_token());
            Print_subtype_indication(declaration, v->type);
        } else {
            v->print_declaration(declaration);
        }
        std::string d = declaration.str();
        if (!ports) d = d.substr(0, d.find(";\n"));
        size_t at = text.find(d);
        at = at == std::string::npos ? at : at + d.size();
        if (at != std::string::npos && (!ports || at == text.size() || text[at] == ';' || text[at] == '\n')) {
            initial->print_vhdl(value << " := ", 0);
            text.insert(at, value.str());
        }
        if (initial != v->initial_value) initial->release();
    }
    return text;
}

const char* const Context_clause = "LIBRARY ieee;\nUSE ieee.std_logic_1164.all;\n";

int Print_vhdl(const char* name) {
    Poly_read* reader = new Poly_read(name);
    reader->check(nullptr);
    Object* bodies = Read_unit_group(reader, 1);
    Object* root = Read_unit_group(reader, 0);
    std::vector<int32_t> numbers;
    std::vector<Object*> read;
    reader->defined_numbers(numbers);
    // The reader owns the file's header object and frees it with itself.
    for (int32_t n : numbers)
        if (Object* o = reader->object_at(n); o && o != reader->header) read.push_back(o);
    delete reader;
    Settle_read_nodes();
    Records_by_position(read);
    Design_unit* unit = Cast_to<Design_unit>(root);
    if (!unit || !unit->symbols) {
        std::cerr << "vifdump: '" << name << "' holds no design unit\n";
        return 1;
    }
    unit->bodies = Cast_to<Tree_node_list>(bodies);
    // The units are printed from a list made first: printing an entity
    // without architecture adds one to the table.
    std::vector<Vsymbol*> units;
    Table_iterator it(unit->symbols, 1);
    while (Sym_entry* e = it.next())
        if (Vsymbol* s = Cast_to<Vsymbol>(e))
            if (s->kind == Kind_entity || s->kind == Kind_package || s->kind == Kind_architecture) units.push_back(s);
    Outside outside;
    for (Vsymbol* s : units) {
        if (s->kind != Kind_architecture) continue;
        Variables_as_constants(s);
        Member_iterator members(s, 1);
        while (Vsymbol* m = members.next()) outside.declared.insert(m);
    }
    for (Vsymbol* s : units) {
        if (s->kind == Kind_entity) {
            Member_iterator ports(s, 1);
            while (Vsymbol* m = ports.next())
                if (Cast_to<Variable_symbol>(m)) outside.type(m->type);
            Attributes_iterator it(s);
            Vsymbol* attribute;
            Expr_node* value;
            while (it.next(attribute, value)) {
                const char* n = Symbol_name(attribute);
                if (value &&
                    (!std::strcmp(n, "part_name") || !std::strcmp(n, "pin_numbers") || !std::strcmp(n, "order_code")))
                    outside.attribute(attribute);
            }
        } else if (s->kind == Kind_architecture) {
            Member_iterator members(s, 1);
            while (Vsymbol* m = members.next()) {
                if (m->kind != Kind_signal && m->kind != Kind_variable && m->kind != Kind_constant) continue;
                outside.type(m->type);
                Attributes_iterator it(m);
                Vsymbol* attribute;
                Expr_node* value;
                while (it.next(attribute, value))
                    if (value) outside.attribute(attribute);
            }
            outside.statements(Arch_for(unit, s)->statements);
        }
    }
    std::string context = Context_clause;
    if (!outside.wanted.empty()) {
        std::cout << context << "PACKAGE vantrel IS\n";
        outside.print(std::cout);
        std::cout << "END vantrel;\n\n";
        context += "USE work.vantrel.all;\n";
    }
    for (Vsymbol* s : units) {
        if (s->kind == Kind_package) {
            std::cout << "-- PACKAGE " << (s->name() ? s->name() : "") << "\n\n";
        } else if (s->kind == Kind_architecture) {
            std::cout << context;
            std::ostringstream printed;
            Arch_for(unit, s)->print_vhdl(printed);
            std::cout << With_initial_values(s, printed.str(), false) << "\n";
        } else {
            // An entity prints through an architecture of it.
            Arch* arch = nullptr;
            for (Vsymbol* a : units)
                if (a->kind == Kind_architecture && a->type == s) {
                    arch = Arch_for(unit, a);
                    break;
                }
            if (!arch) arch = Arch::create_for_entity(unit, "vifdump", s);
            std::cout << context;
            std::ostringstream printed;
            arch->print_entity_vhdl(printed);
            std::cout << With_initial_values(s, printed.str(), true) << "\n";
        }
    }
    return 0;
}

}  // namespace

static int Dump_main(int argc, char** argv) {
    bool print_objects = false, vhdl = false;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0)
            print_objects = true;
        else if (std::strcmp(argv[i], "--vhdl") == 0)
            vhdl = true;
        else
            name = argv[i];
    }
    if (!name) {
        std::cerr << "usage: vifdump [-p] file.vif\n       vifdump --vhdl file.vif\n";
        return 2;
    }
    // Design files hold the design model's classes.
    Register_design_classes();
    if (vhdl) return Print_vhdl(name);
    Poly_read reader(name);
    reader.check(nullptr);
    std::cout << "File: " << name << (reader.compressed() ? " (compressed groups)" : "") << "\n";
    std::cout << "Trailer: objects " << reader.object_count() << ", classes " << reader.class_count() << ", header at "
              << reader.header_position << ", trailer at " << reader.trailer_position << "\n";
    reader.header->print(std::cout);
    std::set<int32_t> seen;
    std::vector<int32_t> numbers;
    reader.defined_numbers(numbers);
    seen.insert(numbers.begin(), numbers.end());
    for (int group = 1; reader.more_groups(); ++group) {
        Object* root = reader.read_group();
        std::vector<int> fresh;
        int root_number = 0;
        reader.defined_numbers(numbers);
        for (int32_t n : numbers) {
            Object* obj = reader.object_at(n);
            if (obj == root) root_number = n;
            if (seen.insert(n).second) fresh.push_back(n);
        }
        std::cout << "Group " << group << ": ";
        if (root)
            std::cout << "root #" << root_number << " " << root->metaclass()->name << "\n";
        else
            std::cout << "empty\n";
        for (int n : fresh) {
            Object* obj = reader.object_at(n);
            std::cout << "  #" << n << " " << obj->metaclass()->name << "\n";
            if (print_objects) {
                obj->print(std::cout);
                std::cout << "\n";
            }
        }
    }
    return 0;
}

// Objects read from a design file belong to the program for the whole run
// (their holders decide what they own), so a leak check at exit would only
// list them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Dump_main); }
