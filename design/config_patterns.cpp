/*
 * Keeps wildcard rules that give matching symbols an attribute value, and option words that are
 * handed to the command-line scanner. The parts of a rule sit in parallel arrays, indexed by the
 * number the inherited matcher gives its pattern: matching a name yields a set of numbers, and the
 * arrays supply kind, attribute and value for each. After reading, the array pointers can still be
 * pending, so the destructor and the rule application test for that first.
 */
#include "design/config_patterns.h"

#include <cctype>
#include <cstring>
#include <string>

#include "design/expr_node.h"
#include "design/node_reading.h"
#include "design/symbol_names.h"
#include "design/tokens.h"
#include "design/tree_node.h"
#include "design/vsymbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/sets/bitset.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Config_patterns::class_record;
Text_msg Config_W486("W486", CONFIG_W486_TEXT);

namespace {

// Ports are signals to the rules.
int Rule_kind(int kind) { return kind == Kind_port || kind == 0 ? Kind_signal : kind; }

// A hierarchical path "top/u1/q*" names the flattened signal "top_u1_q*".
std::string Normalised(const char* pattern, int kind) {
    // Works on a copy cut to 199 characters, and a null pattern counts as empty. Odd characters
    // before the first '/' stay as they are, so "a.b/c.d" becomes "a.b_c_d".
    std::string p = pattern ? pattern : "";
    if (p.size() > 199) p.resize(199);
    bool after_slash = false;
    for (char& c : p) {
        if (c == '/') {
            c = '_';
            after_slash = true;
        } else if (after_slash && !std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("*?[]-", c)) {
            c = '_';
        }
    }
    // One trailing '_' goes, so "top/u1/" ends as "top_u1". The ':' is added after the cut and the
    // trimming, so a label's pattern still ends with it.
    if (!p.empty() && p.back() == '_') p.pop_back();
    if (kind == Kind_label) p += ':';
    return p;
}

// Once the file is settled: the rule tables hold attribute symbols and
// nodes, and the option words fit their places.
void Check_read_rules(const Object* object) {
    // Null entries and entries still pending pass; an entry of another class refuses the whole
    // file.
    const Config_patterns* rules = static_cast<const Config_patterns*>(object);
    if (rules->attributes && !Poly_read::is_pending(rules->attributes))
        for (unsigned i = 0; i < rules->attributes->count(); ++i) {
            Object* a = static_cast<Object**>(rules->attributes->data())[i];
            if (a && !Poly_read::is_pending(a) && !Cast_to<Vsymbol>(a)) Refuse_design_file();
        }
    if (rules->values && !Poly_read::is_pending(rules->values))
        for (unsigned i = 0; i < rules->values->count(); ++i) {
            Object* v = static_cast<Object**>(rules->values->data())[i];
            if (v && !Poly_read::is_pending(v) && !Cast_to<Tree_node>(v)) Refuse_design_file();
        }
}

// A pointer read from a file may still be a pending mark and not an object. It is then treated as
// null, so that it is neither followed nor deleted.
template <class T>
T* Present(T* object) {
    return object && !Poly_read::is_pending(object) ? object : nullptr;
}

}  // namespace

Config_patterns::Config_patterns()
    : rule_texts(new String_array), attributes(new Object_array), values(new Object_array), kinds(new Int_array) {}

Config_patterns::~Config_patterns() {
    delete Present(rule_texts);
    if (Object_array* v = Present(values)) {
        // The table holds one reference on each value and gives it back before the array goes.
        // Attribute symbols are not owned, so only their array is deleted.
        for (unsigned i = 0; i < v->count(); ++i)
            if (Tree_node* node = Cast_to<Tree_node>(static_cast<Object*>((*v)[i]))) node->release();
        delete v;
    }
    delete Present(attributes);
    delete Present(kinds);
    for (char*& word : options) {
        Safe_free(word);
        word = nullptr;
    }
}

void Config_patterns::write_poly(Poly_write* w) const {
    String_array::write_ptr(w, rule_texts);
    Object_array::write_ptr(w, attributes);
    Object_array::write_ptr(w, values);
    Int_array::write_ptr(w, kinds);
    // The count includes the empty place 0, so without options it is 1, followed by one null word.
    // The read must take the fields in this same order.
    w->write_long(option_count);
    for (int i = 0; i < option_count; ++i) w->write_string(options[i]);
}

void Config_patterns::read_poly(Poly_read* r) {
    // The constructor has already made these arrays, and the reads below overwrite the pointers,
    // so without the deletes they would leak.
    delete rule_texts;
    delete attributes;
    delete values;
    delete kinds;
    Read_owned_pointer(r, this, rule_texts);
    Read_owned_pointer(r, this, attributes);
    Read_owned_pointer(r, this, values);
    Read_owned_pointer(r, this, kinds);
    Note_read_node_array(this, &values);
    Note_settle_check(this, Check_read_rules);
    for (char*& word : options) {
        Safe_free(word);
        word = nullptr;
    }
    r->read_long(option_count);
    // The count comes from the file and indexes a fixed array, so it is checked before the loop.
    if (option_count < 0 || option_count > Max_options) Refuse_design_file();
    for (int i = 0; i < option_count; ++i) {
        r->read_string(options[i]);
        if (options[i] && std::strlen(options[i]) > static_cast<size_t>(Max_option_length)) Refuse_design_file();
    }
}

void Config_patterns::write_ptr(Poly_write* w, const Config_patterns* rules) { Write_object_pointer(w, rules); }
void Config_patterns::read_ptr(Poly_read* r, Config_patterns*& rules) { Read_object_pointer(r, rules); }

int Config_patterns::add_rule(Vsymbol* attribute, const char* pattern, Tree_node* value, int kind) {
    int number = add_pattern(Normalised(pattern, kind).c_str());
    rule_texts->set(number, pattern);
    (*attributes)[number] = attribute;
    // The number may already hold a value, whose reference is given back before the new value
    // takes the place.
    if (Tree_node* old = Cast_to<Tree_node>(static_cast<Object*>((*values)[number]))) old->release();
    (*values)[number] = value;
    (*kinds)[number] = Rule_kind(kind);
    return number;
}

void Config_patterns::apply_rules(Vsymbol* symbol) {
    const char* name = symbol ? symbol->name() : nullptr;
    if (!name) return;
    Set matched;
    match(name, &matched);
    result = nullptr;
    Object_array* v = Present(values);
    Object_array* a = Present(attributes);
    Int_array* k = Present(kinds);
    String_array* texts = Present(rule_texts);
    if (!v || !a || !k) return;
    for (int n = matched.next_member(0); n >= 0; n = matched.next_member(n)) {
        // Both sides go through Rule_kind: a rule added with kind 0 is stored as Kind_signal, and
        // a port is looked up as Kind_signal, so the two meet.
        if (n >= static_cast<int>(k->count()) || (*k)[n] != Rule_kind(symbol->kind)) continue;
        Tree_node* value =
            n < static_cast<int>(v->count()) ? Cast_to<Tree_node>(static_cast<Object*>((*v)[n])) : nullptr;
        Vsymbol* attribute =
            n < static_cast<int>(a->count()) ? Cast_to<Vsymbol>(static_cast<Object*>((*a)[n])) : nullptr;
        Expr_node* expression = Cast_to<Expr_node>(value);
        if (!attribute || !expression) continue;
        // The table keeps its own reference for later matches; the added one goes with the value
        // to the symbol.
        expression->acquire();
        symbol->set_attribute(attribute, expression, 0);
        const char* text = texts && n < static_cast<int>(texts->count()) ? (*texts)[n] : nullptr;
        Report_file << "Note:  Using config. rule '" << (text ? text : "") << "' to set attribute '"
                    << Symbol_name(attribute) << "' on '" << name << "'.\n";
    }
}

void Config_patterns::add_option(const char* word) {
    // Words beyond the limit are dropped without a message. Place 0 counts as used, so at most 99
    // words fit.
    if (option_count >= Max_options || !word) return;
    options[option_count++] = Safe_strdup(word);
}

void Config_patterns::apply_options() {
    if (option_count < 2) return;
    // Library paths come from the command line only: a design must not send
    // the library search elsewhere.
    char* words[Max_options] = {};
    // Place 0 stays null, where an argument vector has the program name, and the accepted words
    // are packed from place 1. They are borrowed from options, not copied.
    int count = 1;
    std::string noted;
    for (int i = 1; i < option_count; ++i) {
        if (!options[i]) continue;
        if (Option_letter(options[i], nullptr) == 'i') {
            Warning(Config_W486, CONFIG_W486_TEXT, options[i]);
            continue;
        }
        words[count++] = options[i];
        noted += (noted.empty() ? "" : " ") + std::string(options[i]);
    }
    // If no word was accepted, count is still 1 and the scanner is not called.
    if (count < 2) return;
    Scan_command_line(count, words);
    Report_file << "Note:  Using config. options '" << noted << "'.\n";
}
