/*
 * Turns recipe text, one declaration or statement per line, into objects of the design model and
 * writes them as a design file. Build_recipe_text makes a new symbol table, fills it through
 * Declare_prelude and feeds the lines in order to one Builder, which cuts each line into tokens
 * with a Line_reader. What earlier lines left open (region, port list, process, clause, state
 * machine) decides how the next line is read. Errors travel as Recipe_error, while guards and
 * Builder::discard release what is half built. After the last line the design unit takes over the
 * table, the bodies and the architectures.
 */
#include "tools/mkvif/recipe.h"

#include <strings.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "design/aggregate_expr.h"
#include "design/aong.h"
#include "design/arch.h"
#include "design/arch_signature.h"
#include "design/array_types.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/design_unit.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/operator_exprs.h"
#include "design/pin_numbers.h"
#include "design/port_map.h"
#include "design/range_types.h"
#include "design/source_position.h"
#include "design/statements.h"
#include "design/sym_exprs.h"
#include "design/symbol_names.h"
#include "design/symbol_table.h"
#include "design/synth_atts.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/variable_symbol.h"
#include "design/vector_forms.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"
#include "foundation/store/source_names.h"

namespace {

// ---- the prelude ----

Vsymbol* Add(Symbol_table* t, const char* name, int kind, Vsymbol* type = nullptr, int code = 0) {
    // Callers get the symbol that add_symbol returns, not the one made here, and make later
    // changes, such as the resolution of std_logic, on that one. The code is narrowed to 16 bits.
    Vsymbol* s = new Vsymbol(Safe_strdup(name), kind, type);
    s->code = static_cast<int16_t>(code);
    return t->add_symbol(s, 1);
}

// The literals are gathered in a temporary scope, which closes into the pair of marks that the
// type is built from. The type is added after that, so it lands in the enclosing scope. The order
// of the vector is the order in which the literals are declared, so it must follow the positions
// the type is meant to have.
Enumeration_type* Enumeration(Symbol_table* t, const char* name, const std::vector<std::string>& literals) {
    t->open_scope(nullptr, nullptr);
    for (const std::string& l : literals)
        t->add_symbol(new Variable_symbol(Safe_strdup(l.c_str()), Kind_enum_literal, nullptr, nullptr, 0, 0), 1);
    Mark_sym_list *open, *close;
    t->close_scope_as_list(open, close);
    Enumeration_type* e = new Enumeration_type(Safe_strdup(name), open, close);
    e->kind = Kind_type;
    t->add_symbol(e, 1);
    return e;
}

// The quotes belong to the literal's name, so 65 gives the three characters 'A'. A value above 127
// becomes one byte, not a UTF-8 sequence.
std::string Quoted(int c) { return std::string("'") + static_cast<char>(c) + "'"; }

// The literals of "character" by position: the control names, the
// printable characters quoted, "del", c128 to c159, then the upper half.
std::vector<std::string> Character_literals() {
    // Indexed directly by the codes 0 to 31, so there must be exactly 32 names in this order.
    static const char* controls[] = {"nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs",  "ht",  "lf",
                                     "vt",  "ff",  "cr",  "so",  "si",  "dle", "dc1", "dc2", "dc3", "dc4", "nak",
                                     "syn", "etb", "can", "em",  "sub", "esc", "fsp", "gsp", "rsp", "usp"};
    std::vector<std::string> l;
    // The index in the result is the character's position: 65 gives 'A' in quotes, 127 gives del,
    // 128 gives c128 and 160 is a quoted byte again. Exactly one entry is pushed per round, which
    // keeps the 256 positions aligned.
    for (int c = 0; c < 256; ++c) {
        if (c < 32)
            l.push_back(controls[c]);
        else if (c == 127)
            l.push_back("del");
        else if (c >= 128 && c < 160)
            l.push_back("c" + std::to_string(c));
        else
            l.push_back(Quoted(c));
    }
    return l;
}

}  // namespace

// Fills a new table with the names a recipe may use without declaring them, and sets the table's
// own pointers to the types. The order is bound by use: natural needs integer, bit_vector needs
// natural and bit, std_logic needs std_ulogic and the function "resolved", string needs character.
// Build_recipe_text calls it before the first recipe line, so that every lookup made by the
// Builder already finds these names.
void Declare_prelude(Symbol_table* t) {
    Vsymbol* integer = Add(t, "integer", Kind_type, nullptr, Code_integer);
    t->integer_type = integer;
    Enumeration_type* bit = Enumeration(t, "bit", {"'0'", "'1'"});
    bit->code = Code_bit;
    t->bit_type = bit;
    Enumeration_type* boolean = Enumeration(t, "boolean", {"false", "true"});
    boolean->code = Code_boolean;
    t->boolean_type = boolean;
    // natural is integer constrained to 0 to 2147483647. The range goes through intern first, and
    // the symbol that intern returns is the one to use, not the new object.
    Vsymbol* natural_range = t->intern(new Range_type(0, Direction_to, 2147483647, integer));
    Vsymbol* natural = new Vsymbol(Safe_strdup("natural"), Kind_subtype, integer->constrain(t, natural_range));
    natural->code = Code_natural;
    t->natural_type = t->add_symbol(natural, 1);
    // The 1 is the same argument that type_declaration passes for an array written with "range
    // <>": the type leaves its length open, and a subtype such as bit_vector(7 downto 0) supplies
    // the bounds.
    Array_type* bit_vector = new Array_type(Safe_strdup("bit_vector"), natural, bit, t, 1, nullptr);
    bit_vector->kind = Kind_type;
    t->bit_vector_type = t->add_symbol(bit_vector, 1);
    Enumeration_type* x01z = Enumeration(t, "x01z", {"'X'", "'0'", "'1'", "'Z'"});
    x01z->code = Code_x01z;
    t->x01z_type = x01z;
    Enumeration_type* std_ulogic =
        Enumeration(t, "std_ulogic", {"'U'", "'X'", "'0'", "'1'", "'Z'", "'W'", "'L'", "'H'", "'-'"});
    std_ulogic->code = Code_std_ulogic;
    t->std_ulogic_type = std_ulogic;
    Vsymbol* resolved = Add(t, "resolved", Kind_function, std_ulogic, Code_resolved);
    Vsymbol* std_logic = Add(t, "std_logic", Kind_subtype, std_ulogic, Code_std_logic);
    std_logic->resolution = resolved;
    Enumeration_type* character = Enumeration(t, "character", Character_literals());
    character->code = Code_character;
    t->character_type = character;
    Array_type* string = new Array_type(Safe_strdup("string"), natural, character, t, 1, nullptr);
    string->kind = Kind_type;
    string->code = Code_string;
    t->string_type = t->add_symbol(string, 1);
    // Being a Variable_symbol, "open" is found by the normal lookup in an expression and becomes a
    // Var_expr, so a port map can name it as an actual without a syntax of its own.
    Variable_symbol* open = new Variable_symbol(Safe_strdup("open"), Kind_constant, nullptr, nullptr, 0, 0);
    open->code = Code_open;
    t->open_symbol = Cast_to<Variable_symbol>(t->add_symbol(open, 1));
    // The name holds a space, so no word of a recipe can ever reach this type by lookup.
    t->aggregate_type = Add(t, "aggregate type", Kind_type, nullptr, Code_aggregate_type);
    // The primitive kinds of the synthesis by position, then "not_rtl" (an
    // ordinary component) and "not_allowed"; the attribute "atomic_rtl" of
    // a component names its kind.
    std::vector<std::string> primitives = {
        "dltch",     "dff",       "xdff",      "jkff",      "buf",       "bufoe",      "srl",       "srff",
        "dsrff",     "dprff",     "dpcff",     "tff",       "mc_k77q65", "mc_k77qp65", "mc_k165",   "mc_k885",
        "ir_k885",   "mc_k888",   "mc_k880",   "ir_k880",   "mc_k895",   "mc_k895_b",  "fb_k895",   "idff",
        "xbuf",      "oebuf",     "dsrlch",    "tsrff",     "ir_k886",   "tg_pbc",     "tg_incell", "tg_bicell",
        "tg_ckcell", "tg_frag_a", "tg_frag_f", "tg_frag_m", "tg_frag_q", "tg_lcell",   "tg_macro",  "tg_clkbuf"};
    // The table above leaves out the common suffix: "dff" is declared as "dff_rtl". The 40 names
    // take positions 0 to 39, "not_rtl" takes 40 and "not_allowed" 41, so a name put in the middle
    // would shift the kinds behind it.
    for (std::string& name : primitives) name += "_rtl";
    primitives.push_back("not_rtl");
    primitives.push_back("not_allowed");
    t->atomic_rtl_type = Enumeration(t, "atomic_rtl", primitives);
    t->fileio_builtin_type = Add(t, "fileio_builtin", Kind_type);
    t->severity_level_type = Enumeration(t, "severity_level", {"note", "warning", "error", "failure"});
    Add(t, "null", Kind_type, nullptr, Code_null_type);
    // Signals, not constants: the synthesis ties ports of the primitives it
    // makes to them, and a port's actual must be a signal.
    t->zero_constant = Cast_to<Variable_symbol>(t->add_symbol(
        new Variable_symbol(Safe_strdup("zero"), Kind_signal, bit, new Char_literal_expr('0', nullptr), 0, 0), 1));
    t->one_constant = Cast_to<Variable_symbol>(t->add_symbol(
        new Variable_symbol(Safe_strdup("one"), Kind_signal, bit, new Char_literal_expr('1', nullptr), 0, 0), 1));
    // Their values stand in the file as an analyser's elaboration leaves
    // them: the synthesis reads a tied port's constant from the value.
    for (Variable_symbol* tie : {t->zero_constant, t->one_constant})
        if (tie && !tie->value) tie->value = tie->initial_value->clone();
    // The predefined attribute names.
    static const char* attributes[] = {"port_state_att", "event", "last_value", "left", "right", "high", "low",
                                       "length",         "base",  "pos",        "val",  "succ",  "pred", "rightof",
                                       "leftof"};
    // The codes follow the order of the array: "port_state_att" gets the first, "left" the first
    // plus 3 and "leftof" the first plus 14. Builder::primary tests for the range Code_left to
    // Code_leftof, so the array must stay in step with those constants.
    for (int i = 0; i < 15; ++i) Add(t, attributes[i], Kind_attribute, nullptr, Code_port_state_att + i);
    // The attribute declarations the system looks up by name.
    struct Declared {
        const char* name;
        Vsymbol* type;
    } declared[] = {{"pin_numbers", string},    {"node_num", integer},
                    {"synthesis_off", boolean}, {"part_name", string},
                    {"order_code", string},     {"enum_encoding", string},
                    {"no_op", integer},         {"goal", integer},
                    {"dont_touch", boolean},    {"atomic_rtl", t->atomic_rtl_type}};
    // The types matter later: Builder::attribute refuses a value that is not compatible with the
    // declared type. The entry for "atomic_rtl" reads the enumeration made further up, so this
    // table must come after it.
    for (const Declared& d : declared) Add(t, d.name, Kind_attribute, d.type);
    // The names have to be loaded before they are counted. A name that has been declared above
    // keeps its type; the others become integer attributes.
    Synth_atts::load_names();
    for (int i = 0; i < Synth_atts::name_count(); ++i) {
        const char* n = Synth_atts::name_at(i);
        if (!t->lookup_of_kind(n, Kind_attribute)) Add(t, n, Kind_attribute, integer);
    }
}

namespace {

// ---- the recipe reader ----

enum Token_kind { T_end, T_word, T_number, T_char, T_string, T_delimiter };

// The text of a character or string token keeps its outer quotes, and a number keeps its case and
// underscores. The end token carries the phrase "end of line" so that an error message can print
// it like any other token.
struct Token {
    Token_kind kind = T_end;
    std::string text;  // words lower-cased
};

// Whether a literal is an integer literal (decimal or based, with an
// exponent or not) whose value passes 2147483647, which the design model's
// integers cannot hold. A real literal, or one that is no literal, is not.
bool Integer_literal_too_large(const std::string& text) {
    // Underscores and case carry no value, so both are removed first: 16#FF_FF# is examined as
    // 16#ffff#.
    std::string t;
    for (char c : text)
        if (c != '_') t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t.find('.') != std::string::npos) return false;
    const long long limit = 2147483647;
    long long base = 10;
    size_t hash = t.find('#'), end = t.size();
    std::string digits = t, exponent;
    if (hash != std::string::npos) {
        size_t close = t.find('#', hash + 1);
        if (close == std::string::npos) return false;
        // In a based literal the base stands before the first '#': 16#ff# gives base 16 and digits
        // "ff", so 255. A base outside 2 to 16 makes it no literal, which this function does not
        // report as too large.
        base = std::atoll(t.substr(0, hash).c_str());
        if (base < 2 || base > 16) return false;
        digits = t.substr(hash + 1, close - hash - 1);
        end = close + 1;
        // After a based literal the exponent is looked for behind the closing '#' only, because an
        // 'e' between the marks is a hexadecimal digit.
        if (end < t.size() && t[end] == 'e') exponent = t.substr(end + 1);
    } else if (size_t e = t.find('e'); e != std::string::npos) {
        // In a decimal literal the first 'e' parts the digits from the exponent: 2e9 gives "2" and
        // "9".
        digits = t.substr(0, e);
        exponent = t.substr(e + 1);
    }
    long long value = 0;
    for (char c : digits) {
        // 99 stands for a character that is no digit; it exceeds every allowed base, so the next
        // line rejects it together with digits too large for the base.
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        if (d >= base) return false;
        value = value * base + d;
        // Testing after each digit keeps the value small enough for 64 bits, however long the
        // literal is. For 4294967296 the value is 429496729 after nine digits and passes the limit
        // with the tenth.
        if (value > limit) return true;
    }
    if (!exponent.empty() && exponent[0] == '+') exponent.erase(0, 1);
    // Zero must leave here, since multiplying it never reaches the limit and the loop below would
    // run as often as the exponent says.
    if (exponent.empty() || value == 0) return false;
    // A minus sign fails this test, so a literal with a negative exponent is not reported as too
    // large.
    for (char c : exponent)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // The value is at least 1 and the base at least 2, so this ends after at most 31 rounds,
    // whatever the exponent. 2e9 stays at 2000000000 and passes, while 3e9 goes over the limit.
    for (long long n = std::atoll(exponent.c_str()); n > 0; --n) {
        value *= base;
        if (value > limit) return true;
    }
    return false;
}

// Holds one recipe line as tokens with a reading position. The whole line is cut in the
// constructor, so a malformed token is reported before anything of that line has been carried out.
// The token list closes with a T_end token, which peek and take rely on: without it they would
// have no element to stop at.
class Line_reader {
public:
    Line_reader(const std::string& line, const std::string& where) : where_(where) { scan(line); }

    [[noreturn]] void fail(const std::string& what) const { throw Recipe_error(where_ + ": " + what); }
    // Looking past the end gives the end token again, so callers can look several tokens ahead
    // without checking the length of the line.
    const Token& peek(int ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    Token take() {
        Token t = peek();
        // The end token is never passed, so repeated calls at the end return it again.
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    bool at_end() const { return peek().kind == T_end; }
    // Words are stored in lower case, so the text asked for must be lower case too. The end token
    // is left out because its text is a phrase for messages and no syntax.
    bool is(const char* text) const {
        return peek().kind != T_end && peek().kind != T_string && peek().kind != T_char && peek().text == text;
    }
    bool accept(const char* text) {
        if (!is(text)) return false;
        take();
        return true;
    }
    void expect(const char* text) {
        if (!accept(text)) fail(std::string("'") + text + "' expected before '" + peek().text + "'");
    }
    std::string word() {
        if (peek().kind != T_word) fail("a name expected before '" + peek().text + "'");
        return take().text;
    }
    // Called when the syntax of a line is complete. Methods that declare something, such as
    // object, call it before they change the table, so that a stray word at the end leaves no
    // declaration behind.
    void done() {
        if (!at_end()) fail("unexpected '" + peek().text + "'");
    }

private:
    void scan(const std::string& s) {
        size_t i = 0;
        auto push = [&](Token_kind k, std::string text) { tokens_.push_back({k, std::move(text)}); };
        while (i < s.size()) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (std::isspace(c)) {
                ++i;
            } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
                break;  // a comment
            } else if (std::strchr("bBoOxX", c) && i + 1 < s.size() && s[i + 1] == '"') {
                // A base letter directly before a quote makes one token with it, X"1F" for
                // example. This is tested before words, since the letter would otherwise be read
                // as a name. The token ends at the next quote, with no doubling of quotes as in
                // plain strings.
                size_t end = s.find('"', i + 2);
                if (end == std::string::npos) fail("unterminated bit string");
                // When there is no NUL, find returns npos, which is larger than any position, so
                // the comparison is false.
                if (s.find('\0', i) < end) fail("a NUL character in a string");
                push(T_string, s.substr(i, end - i + 1));
                i = end + 1;
            } else if (std::isalpha(c)) {
                size_t start = i;
                while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
                std::string w = s.substr(start, i - start);
                // VHDL names ignore case. Folding them here lets all later comparisons and lookups
                // be exact.
                for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                push(T_word, w);
            } else if (std::isdigit(c)) {
                size_t start = i;
                while (i < s.size()) {
                    char ch = s[i];
                    // A sign belongs to the number right after an 'e', as long as no '#' has been
                    // read since the start of the token: 1e-3 is one token, 1-3 is three. Behind a
                    // '#' an 'e' may be a digit, so the sign is then left as an operator.
                    bool exponent_sign =
                        (ch == '+' || ch == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E') && s.find('#', start) > i;
                    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '#' || ch == '.' ||
                        exponent_sign)
                        ++i;
                    else
                        break;
                }
                push(T_number, s.substr(start, i - start));
            } else if (c == '\'' && i + 2 < s.size() && s[i + 2] == '\'' && !after_name()) {
                // The three characters are kept with their apostrophes, and primary takes the
                // middle one. The after_name test is needed for text such as x'('1'), where the
                // first apostrophe would otherwise pair with the one after the parenthesis and
                // give the literal '('.
                push(T_char, s.substr(i, 3));
                i += 3;
            } else if (c == '"') {
                std::string text = "\"";
                size_t k = i + 1;
                for (;; ++k) {
                    if (k >= s.size()) fail("unterminated string");
                    // The design file holds a text up to its first NUL: the
                    // string would be cut there, and never closed.
                    if (s[k] == '\0') fail("a NUL character in a string");
                    // Two quotes in a row stand for one quote inside the string. The token keeps
                    // its outer quotes but holds the inner one once, so "a""b" is stored as "a"b".
                    if (s[k] == '"') {
                        if (k + 1 < s.size() && s[k + 1] == '"') {
                            text += '"';
                            ++k;
                            continue;
                        }
                        break;
                    }
                    text += s[k];
                }
                push(T_string, text + "\"");
                i = k + 1;
            } else {
                // The two-character delimiters win over single ones, so "<=" is one token and not
                // '<' and '='. The check below looks at the first character alone, which is enough
                // because each pair begins with a character that is also accepted by itself.
                static const char* pairs[] = {"=>", "/=", "<=", ">=", "**", ":=", "<>"};
                std::string d(1, static_cast<char>(c));
                for (const char* p : pairs)
                    if (s.compare(i, 2, p) == 0) d = p;
                if (!std::strchr("()[],:;+-*/&<>=|'.", c)) fail(std::string("unexpected character '") + d + "'");
                push(T_delimiter, d);
                i += d.size();
            }
        }
        tokens_.push_back({T_end, "end of line"});
    }
    // An apostrophe after a name or ')' is an attribute tick; after a
    // reserved word it opens a character literal.
    bool after_name() const {
        // After these words an operand follows, so an apostrophe opens a literal, as in "is 'a'".
        // Any other word counts as a name, which makes the apostrophe in clk'event a tick.
        static const char* reserved[] = {"is",  "and", "or",  "nand", "nor", "xor", "xnor", "not", "abs",   "mod",
                                         "rem", "sll", "srl", "sla",  "sra", "rol", "ror",  "to",  "downto"};
        if (tokens_.empty()) return false;
        const Token& last = tokens_.back();
        if (last.text == ")") return true;
        if (last.kind != T_word) return false;
        for (const char* w : reserved)
            if (last.text == w) return false;
        return true;
    }

    std::string where_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

// Releases a node on the way out of a failing line.
struct Node_guard {
    // One owned reference. keep hands it to the caller and leaves null for the destructor. The
    // field may also be assigned directly, which primary does when it wraps the node in a larger
    // one.
    Expr_node* node;
    explicit Node_guard(Expr_node* n) : node(n) {}
    ~Node_guard() { Release_node(node); }
    Expr_node* keep() {
        Expr_node* n = node;
        node = nullptr;
        return n;
    }
};

// There is no keep here: the reference is given up when a line succeeds as well, so an object that
// goes on using the list must hold a reference of its own.
struct List_guard {
    Tree_node_list* list;
    explicit List_guard(Tree_node_list* l) : list(l) {}
    ~List_guard() { Release_node(list); }
};

// Builds the symbols and statements of one unit into a table that it does not own. regions_ is the
// stack of open entities, packages, components and architectures, and a non-null statements_ means
// that the statement part of an architecture is being read. The references in machine_, process_,
// statements_, bodies_ and archs_ belong to the Builder until they are appended or handed out by
// take_bodies and file_archs; discard releases what remains.
class Builder {
public:
    explicit Builder(Symbol_table* t) : t_(t) {}
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder() { discard(); }

    // Releases what a failing recipe leaves unfinished.
    void discard() {
        // The pointers are cleared as well as released, because discard runs twice after a
        // failure: Build_recipe_text calls it, deletes the table, and the destructor comes later
        // and must find nothing to do. clause_ is merely cleared, since the body of the process
        // already holds the clause.
        Release_node(machine_);
        machine_ = nullptr;
        Release_node(process_);
        Release_node(statements_);
        Release_node(bodies_);
        for (Recipe_arch& a : archs_) Release_node(a.statements);
        archs_.clear();
        process_ = nullptr;
        statements_ = nullptr;
        bodies_ = nullptr;
        clause_ = nullptr;
    }

    // Carries out one line. An empty line, or one with nothing but a comment, gives just the end
    // token and leaves all state as it was. The source position is set before anything is built,
    // and it uses the line number of the recipe file, not that of the unit.
    void line(const std::string& text, const std::string& where, int number) {
        Line_reader r(text, where);
        if (r.at_end()) return;
        The_design_sources().line = number;
        The_design_sources().column = 1;
        // From "begin" to the architecture's "end" the declaration keywords below are out of
        // reach; each line goes to statement_line.
        if (statements_) {
            statement_line(r);
            return;
        }
        std::string keyword = r.word();
        if (keyword == "begin") {
            if (regions_.empty() || regions_.back().owner->kind != Kind_architecture)
                r.fail("'begin' outside an architecture");
            r.done();
            close_list();
            statements_ = new Tree_node_list;
        } else if (keyword == "design") {
            if (!name_.empty()) r.fail("a second 'design' line in one unit");
            name_ = r.word();
            r.done();
        } else if (keyword == "entity") {
            if (!regions_.empty()) r.fail("an entity inside '" + std::string(regions_.back().owner->name()) + "'");
            begin_region(r, Kind_entity, nullptr);
        } else if (keyword == "package") {
            if (!regions_.empty()) r.fail("a package inside '" + std::string(regions_.back().owner->name()) + "'");
            begin_region(r, Kind_package, nullptr);
        } else if (keyword == "component") {
            // A component may stand at the outermost level, in an architecture or in a package,
            // but not in an entity or in another component.
            if (!regions_.empty() && regions_.back().owner->kind != Kind_architecture &&
                regions_.back().owner->kind != Kind_package)
                r.fail("a component inside '" + std::string(regions_.back().owner->name()) + "'");
            begin_region(r, Kind_component, nullptr);
        } else if (keyword == "architecture") {
            if (!regions_.empty())
                r.fail("an architecture inside '" + std::string(regions_.back().owner->name()) + "'");
            std::string name = r.word();
            r.expect("of");
            // The entity must have been declared on an earlier line. It is passed on as the type
            // of the architecture's symbol, where open_region finds it again.
            Vsymbol* entity = t_->lookup_of_kind(r.word().c_str(), Kind_entity);
            if (!entity) r.fail("no such entity");
            r.done();
            open_region(name, Kind_architecture, entity);
        } else if (keyword == "end") {
            while (!r.at_end()) r.take();
            // The words after "end" are dropped unread, so "end entity x" closes the innermost
            // region whatever it is called.
            end_region(r);
        } else if (keyword == "generic" || keyword == "port") {
            // Unlike the declarations below, this does not close an open list first: consecutive
            // port lines have to go into the same list, and interface decides when a new one
            // begins.
            interface(r, keyword == "port");
        } else if (keyword == "signal" || keyword == "constant" || keyword == "variable") {
            // Ends a generic or port list that is still open; otherwise the new object would be
            // declared inside the scope of that list.
            close_list();
            object(r, keyword == "signal" ? Kind_signal : keyword == "constant" ? Kind_constant : Kind_variable);
        } else if (keyword == "type") {
            close_list();
            type_declaration(r);
        } else if (keyword == "subtype") {
            close_list();
            std::string name = r.word();
            r.expect("is");
            Vsymbol* type = subtype_indication(r);
            r.done();
            declare_named(new Vsymbol(Safe_strdup(name.c_str()), Kind_subtype, type), r);
        } else if (keyword == "attribute") {
            close_list();
            attribute(r);
        } else {
            r.fail("unknown declaration '" + keyword + "'");
        }
    }

    // One whole expression of a text, in the table's current scope.
    Expr_node* parse_expression(const std::string& text, const std::string& where) {
        // The guard covers the check for leftover tokens, which may throw. On success the
        // reference passes to the caller.
        Line_reader r(text, where);
        Expr_node* e = expression(r);
        Node_guard guard(e);
        r.done();
        return guard.keep();
    }

    // Looking at the regions is enough to catch an unfinished process, clause or machine too:
    // "end" closes those first, so the region of their architecture would still be open.
    void finish(const std::string& where) {
        if (!regions_.empty())
            throw Recipe_error(where + ": 'end' missing for '" + regions_.back().owner->name() + "'");
    }

    // Files an architecture object for every architecture of the recipe, in
    // recipe order, with the unit (device-level when its entity names a
    // target device); each shares its statement list with its body.
    void file_archs(Design_unit* unit) {
        // Two passes are needed. An instance may name an entity whose architecture comes later in
        // the recipe, so all architectures are filed before any instance is looked at.
        std::vector<Arch*> filed;
        for (Recipe_arch& a : archs_) {
            Arch* arch = unit->add_arch(a.symbol, nullptr, nullptr);
            // The reference held by the recipe entry moves to the architecture object. Clearing
            // the entry keeps it from being released a second time.
            if (a.statements) Replace_node_ref(a.statements, arch->statements);
            a.statements = nullptr;
            filed.push_back(arch);
        }
        archs_.clear();
        for (Arch* arch : filed) specialise_for_instances(unit, arch);
    }

    // An instance with a generic map carries a signature and binds only to
    // an architecture specialised for it, which the analyser makes: one per
    // signature, of the architecture that the instance's entity has in this
    // unit, sharing its statements. Its generic values come from the
    // instance's map when it is bound, so it holds none of its own.
    static void specialise_for_instances(Design_unit* unit, Arch* arch) {
        Tree_node_iterator it(arch->statements);
        // Of the statements, just the instances with a signature and a named component matter
        // here; the rest are skipped.
        while (Tree_node* node = it.next()) {
            Port_map* instance = Cast_to<Port_map>(node);
            if (!instance || !instance->signature || !instance->component || !instance->component->name()) continue;
            const char* entity = instance->component->name();
            Arch* base = unit->find_arch(entity, nullptr);
            // Without a base the entity has no architecture in this unit, so there is nothing to
            // specialise. The second test keeps it to one per signature: two instances with the
            // generic value 8 share one architecture, and a third with 16 gets another.
            if (!base || unit->find_generic_arch(entity, nullptr, instance->signature)) continue;
            Arch* special = new Arch(unit, base->symbol);
            special->generic_arch = base;
            // It elaborates the base's statements.
            if (base->statements) {
                // Replace_node_ref takes over a reference, and the base keeps its own, so one more
                // is needed for sharing the list.
                base->statements->acquire();
                Replace_node_ref(base->statements, special->statements);
            }
            special->signature = new Arch_signature(instance->signature->count, instance->signature->values);
            // Appending to the unit's list is what lets find_generic_arch see this one when the
            // next instance with the same signature is examined.
            unit->generic_archs->append(special);
        }
    }

    // The bodies of the architectures with statements (one reference for the
    // caller), null when there are none.
    Tree_node_list* take_bodies() {
        Tree_node_list* b = bodies_;
        bodies_ = nullptr;
        return b;
    }

    // The name from the "design" line, empty when the unit has none; the design unit then gets a
    // null name.
    std::string name_;

private:
    // One open region together with the state of its generic and port lists. A list_kind of 0
    // means that no list is open.
    struct Region {
        Port_syms* owner;
        int list_kind = 0;  // the generic or port list being declared
        // These two stay set after the list is closed. They are how interface refuses a second run
        // of ports, and generics that come after ports.
        bool had_ports = false;
        bool had_generics = false;
    };

    void begin_region(Line_reader& r, int kind, Vsymbol* type) {
        std::string name = r.word();
        r.done();
        open_region(name, kind, type);
    }

    void open_region(const std::string& name, int kind, Vsymbol* type) {
        close_list();
        // The marks are null until end_region sets them. The symbol goes into the enclosing scope
        // before its own scope is opened, so the name is visible outside the region while its
        // contents are declared inside.
        Port_syms* owner = new Port_syms(Safe_strdup(name.c_str()), nullptr, nullptr, kind);
        owner->type = type;
        t_->add_symbol(owner);
        // An architecture sees the declarations of its entity.
        Parent_type* entity = kind == Kind_architecture ? Cast_to<Parent_type>(type) : nullptr;
        // Starting from the entity's closing mark makes its generics and ports visible to lookups
        // in the architecture; other regions pass null here.
        t_->open_scope(entity ? Cast_to<End_scope>(entity->close_mark) : nullptr, nullptr);
        regions_.push_back({owner});
    }

    void end_region(Line_reader& r) {
        if (regions_.empty()) r.fail("'end' without an entity or architecture");
        // An open port or generic list has a scope of its own inside the region, and it has to be
        // closed first for the scopes to end in the right order.
        close_list();
        // An architecture without statements (one with them is filed when
        // its statement part ends).
        if (regions_.back().owner->kind == Kind_architecture &&
            (archs_.empty() || archs_.back().symbol != regions_.back().owner))
            archs_.push_back({regions_.back().owner, nullptr});
        Start_scope* start;
        End_scope* end;
        // Closing the scope yields the two marks around the region's contents. The owner receives
        // them here, and a later architecture of an entity uses its closing mark to see those
        // contents.
        t_->close_scope(start, end);
        regions_.back().owner->set_marks(start, end);
        regions_.back().owner->name_lists();
        // The package of the synthesis primitives is the table's.
        Port_syms* owner = regions_.back().owner;
        if (owner->kind == Kind_package && owner->name() && std::string(owner->name()) == "rtlpkg")
            t_->primitive_package = owner;
        // Done at the end of the entity, when its ports are complete and its attribute lines have
        // been read.
        if (owner->kind == Kind_entity) apply_device_attributes(owner);
        regions_.pop_back();
    }

    // What the analyser does with an entity's device attributes: the ports
    // of a part without a node float (3201), then "pin_numbers" places them.
    void apply_device_attributes(Port_syms* entity) {
        if (Expr_node* part = entity->attribute_value("part_name")) Mark_part_ports(t_, entity, part);
        // attribute_value hands back a string that is to be freed here. It stays null when the
        // entity has no "pin_numbers", and then no pins are applied.
        char* text = nullptr;
        if (Expr_node* pins = entity->attribute_value("pin_numbers", &text))
            if (text) Apply_pin_numbers(t_, entity, text, pins);
        Safe_free(text);
    }

    // Turns the scope of the open generic or port list into a Field_list, adds that to the region
    // and notes it with the owner. It does nothing when no list is open, and it resets list_kind,
    // so it can be called before any declaration without asking first.
    void close_list() {
        if (regions_.empty() || !regions_.back().list_kind) return;
        Region& region = regions_.back();
        Mark_sym_list *open, *close;
        t_->close_scope_as_list(open, close);
        Field_list* list = new Field_list(nullptr, open, close, region.list_kind, nullptr);
        t_->append(list);
        if (region.list_kind == Kind_port_list)
            region.owner->port_list_member = list;
        else
            region.owner->generic_list_member = list;
        region.list_kind = 0;
    }

    void interface(Line_reader& r, bool is_port) {
        if (regions_.empty() ||
            (regions_.back().owner->kind != Kind_entity && regions_.back().owner->kind != Kind_component))
            r.fail(std::string(is_port ? "a port" : "a generic") + " outside an entity or component");
        Region& region = regions_.back();
        int list_kind = is_port ? Kind_port_list : Kind_generic_list;
        // The first line of a run opens the scope of the list, and the following lines of the same
        // kind add to it. A run ends when another declaration calls close_list: port, attribute,
        // port fails on the third line, because list_kind is 0 again while had_ports is still set.
        if (region.list_kind != list_kind) {
            close_list();
            if ((is_port && region.had_ports) || (!is_port && (region.had_generics || region.had_ports)))
                r.fail(is_port ? "the ports of an entity come in one run of lines"
                               : "the generics of an entity come in one run of lines, before its ports");
            t_->open_scope(nullptr, nullptr);
            region.list_kind = list_kind;
            (is_port ? region.had_ports : region.had_generics) = true;
        }
        object(r, is_port ? Kind_port : Kind_generic);
    }

    // NAME {, NAME} : [MODE] SUBTYPE [BUS|REGISTER] [:= EXPR]
    void object(Line_reader& r, int kind) {
        // All names of the line share one subtype and one initial value, so "a, b : in bit"
        // declares two ports of the same type.
        std::vector<std::string> names{r.word()};
        while (r.accept(",")) names.push_back(r.word());
        r.expect(":");
        int mode = 0;
        static const struct {
            const char* word;
            int token;
        } modes[] = {{"in", Mode_in},
                     {"out", Mode_out},
                     {"inout", Mode_inout},
                     {"buffer", Mode_buffer},
                     {"linkage", Mode_linkage}};
        if (kind == Kind_port) {
            for (const auto& m : modes)
                if (r.accept(m.word)) mode = m.token;
            // A port without a mode is an input, as in VHDL.
            if (!mode) mode = Mode_in;
        }
        Vsymbol* type = subtype_indication(r);
        int signal_kind = 0;
        if (r.accept("bus")) signal_kind = Signal_kind_bus;
        if (r.accept("register")) signal_kind = Signal_kind_register;
        Expr_node* initial = nullptr;
        if (r.accept(":=")) initial = expression(r);
        // Done before the symbols are declared, so that a character literal used as initial value
        // already stands for the literal of the declared type.
        Resolve_literal(initial, type);
        Node_guard guard(initial);
        r.done();
        for (const std::string& n : names) {
            // Each declared symbol gets a reference of its own; the guard gives back the one from
            // parsing when the line is finished.
            if (initial) initial->acquire();
            Variable_symbol* v =
                t_->declare_variable(Safe_strdup(n.c_str()), kind, type, initial, mode, 0, signal_kind);
            if (!v) r.fail("'" + n + "' cannot be declared");
            // The analyser writes a constant with its value (an array's
            // elements then take theirs from it).
            if (kind == Kind_constant && initial) v->initialize(nullptr);
        }
    }

    // Takes over the symbol: after a clash it is deleted here, and its name is copied first
    // because the message still needs it. The check covers the current scope alone, so a name from
    // an outer scope may be declared again.
    void declare_named(Vsymbol* symbol, Line_reader& r) {
        if (t_->find_local_clash(symbol)) {
            std::string n = symbol->name();
            delete symbol;
            r.fail("'" + n + "' is already declared here");
        }
        t_->add_symbol(symbol);
    }

    // Reads one of four forms, told apart by the word after "is": a list of literals, an integer
    // range, an array or a record. Each form is read to the end of the line before its type is
    // declared.
    void type_declaration(Line_reader& r) {
        std::string name = r.word();
        r.expect("is");
        if (r.accept("(")) {  // enumeration
            std::vector<std::string> literals;
            do {
                const Token& tk = r.peek();
                // Names and character literals may be mixed in one type. A character literal keeps
                // its quotes, so it cannot clash with a name.
                if (tk.kind != T_word && tk.kind != T_char) r.fail("an enumeration literal expected");
                literals.push_back(r.take().text);
            } while (r.accept(","));
            r.expect(")");
            r.done();
            Enumeration(t_, name.c_str(), literals);
        } else if (r.accept("range")) {
            int left, direction, right;
            range_bounds(r, left, direction, right);
            r.done();
            // An integer type written as "range 0 to 15" is a named constraint on the table's
            // integer type, so its values are those of integer.
            Vsymbol* range = t_->intern(new Range_type(left, direction, right, t_->integer_type));
            declare_named(new Constrained_type(Safe_strdup(name.c_str()), range, t_), r);
        } else if (r.accept("array")) {
            r.expect("(");
            Vsymbol* index = nullptr;
            int own_length = 0;
            // Three tokens must be seen before any is taken, because "(natural range <>)",
            // "(state)" and "(n to 7)" may all begin with a word.
            if (r.peek().kind == T_word && r.peek(1).text == "range" && r.peek(2).text == "<>") {
                index = named_type(r.word(), r);
                r.take();
                r.take();
                own_length = 1;
            } else if (r.peek().kind == T_word && r.peek(1).text == ")") {
                // Indexed by a whole discrete type (an enumeration).
                index = named_type(r.word(), r);
            } else {
                // Explicit bounds: the index is integer constrained to this range, so "array (3
                // downto 0)" keeps both its bounds and its direction.
                int left, direction, right;
                range_bounds(r, left, direction, right);
                index = t_->integer_type->constrain(
                    t_, t_->intern(new Range_type(left, direction, right, t_->integer_type)));
            }
            r.expect(")");
            r.expect("of");
            Vsymbol* element = subtype_indication(r);
            r.done();
            Array_type* array = new Array_type(Safe_strdup(name.c_str()), index, element, t_, own_length, nullptr);
            array->kind = Kind_type;
            declare_named(array, r);
        } else if (r.accept("record")) {
            // The fields are names only after a record's name, as the
            // analyser leaves them: a closed region, which no lookup of the
            // enclosing one enters (a field "y" hides no port "y").
            t_->open_scope(nullptr, nullptr);
            try {
                // The whole record stands on one line, with a semicolon after each field, as in
                // "record a : bit; b : bit; end record". A line that stops before "end" fails in
                // word.
                while (!r.accept("end")) {
                    std::string field = r.word();
                    r.expect(":");
                    Vsymbol* type = subtype_indication(r);
                    r.expect(";");
                    t_->add_symbol(new Variable_symbol(Safe_strdup(field.c_str()), Kind_signal, type, nullptr, 0, 0));
                }
                r.expect("record");
                r.done();
            } catch (...) {
                // The scope opened for the fields has to be closed on failure too; otherwise the
                // table would be left inside the record.
                t_->close_scope_simple();
                throw;
            }
            Start_scope* open;
            End_scope* close;
            t_->close_scope(open, close);
            Record_type* record = new Record_type(Safe_strdup(name.c_str()), open, close);
            record->kind = Kind_type;
            declare_named(record, r);
        } else {
            r.fail("a type definition expected");
        }
    }

    // attribute NAME : TYPE   or   attribute NAME of OBJECT [: CLASS] is EXPR
    void attribute(Line_reader& r) {
        // A colon after the name means a declaration, "of" means a value given to an object.
        std::string name = r.word();
        if (r.accept(":")) {
            Vsymbol* type = named_type(r.word(), r);
            r.done();
            declare_named(new Vsymbol(Safe_strdup(name.c_str()), Kind_attribute, type), r);
            return;
        }
        Vsymbol* declaration = t_->lookup_of_kind(name.c_str(), Kind_attribute);
        if (!declaration) r.fail("no attribute '" + name + "' is declared");
        r.expect("of");
        std::string subject_name = r.word();
        // The object is looked up from the current scope, so it must have been declared on an
        // earlier line and be visible here.
        Vsymbol* subject = t_->lookup(subject_name.c_str());
        if (!subject) r.fail("no such object '" + subject_name + "'");
        if (r.accept(":")) r.word();  // the entity class
        r.expect("is");
        Expr_node* value = expression(r);
        Node_guard guard(value);
        r.done();
        // The check comes before the value is attached, and the guard still owns the value when it
        // fails. An attribute declared without a type accepts any value.
        if (declaration->type && !value->is_compatible(t_, declaration->type))
            r.fail("the value of '" + name + "' must be of its type '" + Symbol_name(declaration->type) + "'");
        subject->set_attribute(declaration, guard.keep(), 0);
    }

    // NAME [range L TO|DOWNTO R | (L TO|DOWNTO R)]
    Vsymbol* subtype_indication(Line_reader& r) {
        // Reads a type name with an optional constraint. The word "range" takes bare bounds, while
        // a parenthesis needs its partner after them.
        Vsymbol* type = named_type(r.word(), r);
        bool ranged = r.accept("range");
        if (!ranged && !r.accept("(")) return type;
        int left, direction, right;
        range_bounds(r, left, direction, right);
        if (!ranged) r.expect(")");
        Vsymbol* range = t_->intern(new Range_type(left, direction, right, t_->integer_type));
        if (Array_type* array = type->as_array_type()) {
            if (ranged) r.fail("an array is constrained by an index range in parentheses");
            (void)array;
            // An array is constrained through its index: bit_vector(7 downto 0) first constrains
            // integer to 7 downto 0 and then bit_vector with the result. A scalar such as "integer
            // range 0 to 9" takes the range directly.
            return type->constrain(t_, t_->integer_type->constrain(t_, range));
        }
        return type->constrain(t_, range);
    }

    Vsymbol* named_type(const std::string& name, Line_reader& r) {
        Vsymbol* s = t_->lookup(name.c_str());
        if (!s || (s->kind != Kind_type && s->kind != Kind_subtype)) r.fail("no such type '" + name + "'");
        return s;
    }

    // Both bounds are folded to integers at once, so a bound may be computed, as in "8-1 downto
    // 0", but it must have a value known while the recipe is read.
    void range_bounds(Line_reader& r, int& left, int& direction, int& right) {
        left = static_integer(r);
        if (r.accept("to"))
            direction = Direction_to;
        else if (r.accept("downto"))
            direction = Direction_downto;
        else
            r.fail("'to' or 'downto' expected");
        right = static_integer(r);
    }

    int static_integer(Line_reader& r) {
        Expr_node* e = simple_expression(r);
        // evaluate may return the same node or another one. The value is copied out first; then a
        // different result is released, and the parsed expression once in either case.
        Expr_node* folded = e->evaluate(nullptr, 0);
        int v = 0;
        int ok = folded->int_value(&v);
        if (folded != e) folded->release();
        e->release();
        if (!ok) r.fail("a static integer expected");
        return v;
    }

    // ---- expressions, VHDL's precedence ----

    struct Operator_word {
        const char* text;
        int token;
    };
    using Level = Expr_node* (Builder::*)(Line_reader&);

    // One level of VHDL's precedence: operands of the next level joined by
    // the level's operators, left to right (`repeat`) or at most once; the
    // first operand may be read already.
    template <size_t N>
    Expr_node* level(Line_reader& r, const Operator_word (&ops)[N], Level next, bool repeat,
                     Expr_node* first = nullptr) {
        // simple_expression passes the first operand in, since it has already read it to put the
        // sign on it.
        Expr_node* left = first ? first : (this->*next)(r);
        for (;;) {
            int op = 0;
            for (const Operator_word& o : ops)
                if (r.is(o.text)) op = o.token;
            if (!op) return left;
            r.take();
            // Reading the right operand can throw, so the left one is guarded until both go into
            // the new node. With repeat the node becomes the left operand of the next round: a - b
            // - c gives (a - b) - c.
            Node_guard guard(left);
            Expr_node* right = (this->*next)(r);
            // Both orders are covered: in s = '1' the right side learns its type from s, and in
            // '1' = s the left side does.
            if (Is_relational(op)) {
                Resolve_literal(right, Type_met(left));
                Resolve_literal(left, Type_met(right));
            }
            left = new Binary_expr(op, guard.keep(), right);
            // Without repeat a second operator of the level is left unread, so a = b = c is
            // refused by whoever reads the next token.
            if (!repeat) return left;
        }
    }

    // The type of an object operand (an object, an element of an array
    // object, a literal already resolved), else null.
    static Vsymbol* Type_met(Expr_node* e) {
        if (Char_literal_expr* c = Cast_to<Char_literal_expr>(e)) return c->symbol ? c->symbol->type : nullptr;
        if (Var_expr* v = Cast_to<Var_expr>(e)) return v->variable() ? v->variable()->type : nullptr;
        // An element takes its type from the array it is picked from: for a signal v of type
        // bit_vector, v(3) gives bit. The call recurses through the prefix, so an array of arrays
        // works too. Any other expression gives null, and literals beside it stay unresolved.
        Array_elem_expr* a = Cast_to<Array_elem_expr>(e);
        Vsymbol* array = a ? Type_met(a->prefix) : nullptr;
        Vsymbol* element = nullptr;
        return array && array->as_array_type(&element) ? element : nullptr;
    }

    // A character literal names the literal of the enumeration type it
    // meets ('-' of std_ulogic beside a std_logic object), as the analyser
    // resolves it: a bare one is a value of no type, which synthesis can
    // neither compare nor read as a bit ('H').  Inside an aggregate it
    // meets the element type of an array, the field's type of a record
    // (('a', 'b') of an array of a character type).
    static void Resolve_literal(Expr_node* e, Vsymbol* type) {
        // Without an expression or a type there is nothing to resolve; both occur in normal use,
        // for instance an object without an initial value.
        Vsymbol* base = type ? type->base_type() : nullptr;
        if (!e || !base) return;
        if (Aggregate_expr* a = Cast_to<Aggregate_expr>(e)) {
            Vsymbol* element = nullptr;
            bool array = type->as_array_type(&element) != nullptr;
            Record_type* record = array ? nullptr : Cast_to<Record_type>(Through_subtypes(base));
            for (int i = 0; i < a->element_count(); ++i) {
                Expr_node* value = a->element(i);
                // In "choice => value" the literal to resolve is on the right side; the choice
                // itself is left alone.
                Binary_expr* association = As_association(value);
                if (association) value = association->right;
                if (array) {
                    Resolve_literal(value, element);
                } else if (record) {
                    // A named field gives its type; "others" none.
                    Variable_symbol* field = nullptr;
                    if (!association)
                        field = i < record->member_count() ? record->member(i) : nullptr;
                    else if (Var_expr* name = Cast_to<Var_expr>(association->operand))
                        field = name->variable();
                    if (field) Resolve_literal(value, field->type);
                }
            }
            return;
        }
        Char_literal_expr* c = Cast_to<Char_literal_expr>(e);
        // The answer of is_compatible is not used: the call is made so that the literal gets its
        // symbol. One that already has a symbol keeps it, so resolving twice does no harm.
        if (c && !c->symbol) c->is_compatible(nullptr, base);
    }

    // The lowest level of the precedence; each level below calls the next tighter one, down to
    // primary. So a + b = c and d reads as ((a + b) = c) and d. The logical operators share one
    // level and are joined from left to right, so a and b or c is (a and b) or c.
    Expr_node* expression(Line_reader& r) {
        static const Operator_word logical[] = {{"and", Op_and}, {"or", Op_or},   {"nand", Op_nand},
                                                {"nor", Op_nor}, {"xor", Op_xor}, {"xnor", Op_xnor}};
        return level(r, logical, &Builder::relation, true);
    }

    Expr_node* relation(Line_reader& r) {
        // "<=" is listed here as a comparison. That is why sequential must not read the target of
        // an assignment through this level.
        static const Operator_word relational[] = {{"=", Op_equal},   {"/=", Op_not_equal},
                                                   {"<", Op_less},    {"<=", Op_less_equal},
                                                   {">", Op_greater}, {">=", Op_greater_equal}};
        return level(r, relational, &Builder::shift, false);
    }

    Expr_node* shift(Line_reader& r) {
        static const Operator_word shifts[] = {{"sll", Op_sll}, {"srl", Op_srl}, {"sla", Op_sla},
                                               {"sra", Op_sra}, {"rol", Op_rol}, {"ror", Op_ror}};
        return level(r, shifts, &Builder::simple_expression, false);
    }

    // A sign applies to the first term only.
    Expr_node* simple_expression(Line_reader& r) {
        static const Operator_word adding[] = {{"+", Op_plus}, {"-", Op_minus}, {"&", Op_concat}};
        // The sign is applied after a whole term has been read: -a * b becomes -(a * b), while -a
        // + b becomes (-a) + b.
        int sign = r.accept("-") ? Op_minus : r.accept("+") ? Op_plus : 0;
        Expr_node* first = term(r);
        if (sign) first = new Unary_expr(sign, first);
        return level(r, adding, &Builder::term, true, first);
    }

    Expr_node* term(Line_reader& r) {
        static const Operator_word multiplying[] = {
            {"*", Op_multiply}, {"/", Op_divide}, {"mod", Op_mod}, {"rem", Op_rem}};
        return level(r, multiplying, &Builder::factor, true);
    }

    Expr_node* factor(Line_reader& r) {
        // abs and not bind tighter than any binary operator here and take a primary, so not a = b
        // means (not a) = b.
        if (r.accept("abs")) return new Unary_expr(Op_abs, primary(r));
        if (r.accept("not")) return new Unary_expr(Op_not, primary(r));
        Expr_node* left = primary(r);
        // "**" is read at most once, so 2 ** 3 ** 2 needs parentheses.
        if (!r.accept("**")) return left;
        Node_guard guard(left);
        Expr_node* right = primary(r);
        return new Binary_expr(Op_power, guard.keep(), right);
    }

    Expr_node* primary(Line_reader& r) {
        // tk refers into the token list, which does not change after the constructor, so it stays
        // valid when the token is taken.
        const Token& tk = r.peek();
        // The limit applies to the bare literal, because a sign is put on later as an operator:
        // -2147483648 is refused as well.
        if (tk.kind == T_number && Integer_literal_too_large(tk.text))
            r.fail("the integer literal '" + tk.text + "' is beyond 2147483647, the largest integer");
        if (tk.kind == T_number || tk.kind == T_string)
            return new Literal_expr(Safe_strdup(r.take().text.c_str()), nullptr);
        // text[1] is the character between the apostrophes. The cast keeps the codes 128 to 255
        // positive.
        if (tk.kind == T_char) return new Char_literal_expr(static_cast<unsigned char>(r.take().text[1]), nullptr);
        if (r.accept("(")) return parenthesized(r);
        if (tk.kind != T_word) r.fail("an expression expected before '" + tk.text + "'");
        std::string name = r.take().text;
        Vsymbol* s = t_->lookup(name.c_str());
        if (!s) r.fail("no such name '" + name + "'");
        Expr_node* e = nullptr;
        // Objects and enumeration literals are Variable_symbols and become Var_expr. Other names,
        // a type before an attribute for example, become Sym_expr.
        if (Variable_symbol* v = Cast_to<Variable_symbol>(s))
            e = new Var_expr(v, nullptr);
        else
            e = new Sym_expr(s, nullptr);
        Node_guard guard(e);
        // Each suffix wraps what has been read so far, so m(1)(2) takes element 2 of element 1.
        // keep empties the guard while the new node is made, and the assignment puts the new node
        // under guard again.
        for (;;) {
            if (r.accept("(")) {
                Expr_node* index = expression(r);
                // Whether a parenthesis holds an index or a slice shows only after its first
                // expression, so slice is handed the left bound already read.
                if (r.is("to") || r.is("downto")) {
                    guard.node = slice(r, guard.keep(), index);
                    continue;
                }
                r.expect(")");
                guard.node = new Array_elem_expr(guard.keep(), index);
            } else if (r.accept(".")) {
                guard.node = new Record_field_expr(guard.keep(), Safe_strdup(r.word().c_str()));
            } else if (r.is("'") && r.peek(1).kind == T_word) {
                r.take();
                std::string a = r.word();
                Vsymbol* attribute = t_->lookup_of_kind(a.c_str(), Kind_attribute);
                if (!attribute) r.fail("no attribute '" + a + "'");
                // A predefined attribute's parameter ('val(x), 'left(2))
                // is the attribute's argument, as the analyser keeps it.
                Expr_node* argument = nullptr;
                // Just the codes from Code_left to Code_leftof take a parameter. After another
                // attribute, such as 'event, a parenthesis is left to the loop and read as an
                // index.
                if (attribute->code >= Code_left && attribute->code <= Code_leftof && r.accept("(")) {
                    argument = expression(r);
                    Node_guard keep(argument);
                    r.expect(")");
                    keep.keep();
                }
                guard.node = new Attribute_name_expr(guard.keep(), attribute, argument);
            } else {
                return guard.keep();
            }
        }
    }

    // A static slice, a(2 downto 1), after its left bound: the aggregate of
    // its element references, leftmost first, as an array's value reads, so
    // the design file needs no class of its own for it.  The prefix's and
    // the bound's references are taken over.
    Expr_node* slice(Line_reader& r, Expr_node* prefix, Expr_node* left_bound) {
        // Both references passed in are owned from here on, so each is put under a guard before
        // anything that can fail.
        Node_guard keep_prefix(prefix);
        int left = 0;
        {
            Node_guard bound(left_bound);
            Expr_node* folded = left_bound->evaluate(nullptr, 0);
            int ok = folded->int_value(&left);
            if (folded != left_bound) folded->release();
            if (!ok) r.fail("a static integer expected");
        }
        // The comma expression yields -1 once "downto" has been found; expect throws when neither
        // word is there.
        int step = r.accept("to") ? 1 : (r.expect("downto"), -1);
        int right = static_integer(r);
        r.expect(")");
        // In 64 bits: the bounds of a slice or an array may lie 2^32 apart.
        if ((static_cast<long long>(right) - left) * step < 0) r.fail("a null slice");
        // The bounds are checked when the prefix leads to an array object whose range is known;
        // for other prefixes the check is skipped. An array of one element has no direction to
        // contradict.
        if (Array_variable* array = Cast_to<Array_variable>(prefix->target_variable(0, nullptr))) {
            int first = 0, last = 0;
            if (array->range(first, last, 1)) {
                int low = first < last ? first : last, high = first < last ? last : first;
                if (first != last && (static_cast<long long>(last) - first) * step < 0)
                    r.fail("a slice against the direction of its array");
                if (left < low || left > high || right < low || right > high) r.fail("a slice outside its array");
            }
        }
        // sequential compares this count before and after reading a target, which is how it
        // notices a slice there.
        ++slices_made_;
        Aggregate_expr* aggregate = new Aggregate_expr(nullptr, nullptr);
        Node_guard guard(aggregate);
        // The loop leaves after adding the right bound and never steps beyond it, so i cannot
        // overflow when that bound is the largest integer. a(2 downto 1) gives a(2), then a(1).
        for (int i = left;; i += step) {
            // Literals carry no sign, so -3 is written as a minus on 3. The magnitude needs 64
            // bits, because the smallest integer has no positive counterpart in 32.
            long long magnitude = i < 0 ? -static_cast<long long>(i) : i;
            Expr_node* index = new Literal_expr(Safe_strdup(std::to_string(magnitude).c_str()), nullptr);
            if (i < 0) index = new Unary_expr(Op_minus, index);
            // Each element reference needs a prefix of its own, so the prefix is cloned; the guard
            // releases the original.
            aggregate->add_element(new Array_elem_expr(prefix->clone(), index), nullptr);
            if (i == right) break;
        }
        return guard.keep();
    }

    // (expression) or an aggregate (element {, element}), an element
    // being [choice =>] expression.
    Expr_node* parenthesized(Line_reader& r) {
        // Starts with an aggregate in any case, because (a) and (a, b) cannot be told apart until
        // the first comma or closing parenthesis.
        Aggregate_expr* aggregate = new Aggregate_expr(nullptr, nullptr);
        Node_guard guard(aggregate);
        bool named = false;
        do {
            Expr_node* choice = nullptr;
            Expr_node* value = nullptr;
            if (r.accept("others")) {
                choice = new Literal_expr(Safe_strdup("others"), nullptr);
            } else if (Variable_symbol* field = field_choice(r)) {
                r.take();
                choice = new Var_expr(field, nullptr);
            } else {
                value = expression(r);
            }
            if (r.accept("=>")) {
                // What was read as a value turns out to be a choice, as in (3 => '1'). It is
                // guarded while the real value is read.
                if (!choice) choice = value;
                Node_guard choice_guard(choice);
                value = expression(r);
                aggregate->add_element(value, choice_guard.keep());
                named = true;
            } else {
                // Only "others" can arrive here, since field_choice answers just when "=>"
                // follows.
                if (choice) {
                    choice->release();
                    r.fail("'=>' expected after 'others'");
                }
                aggregate->add_element(value, nullptr);
            }
        } while (r.accept(","));
        r.expect(")");
        // A single element without a choice is a plain parenthesised expression. With a choice it
        // remains an aggregate, so (others => '0') is not reduced to '0'.
        if (aggregate->element_count() == 1 && !named) {
            Expr_node* only = aggregate->element(0);
            // The extra reference keeps the element alive when the guard releases the aggregate
            // around it.
            only->acquire();
            return only;  // the guard releases the aggregate
        }
        return guard.keep();
    }

    // A record aggregate's choice that names a field and nothing visible
    // (the fields are hidden outside their record): the field of that name
    // of the nearest record type before, which the choice names as the
    // analyser leaves it.
    Variable_symbol* field_choice(Line_reader& r) {
        // The arrow is looked for first, so a normal expression never gets here by its name. A
        // name that is visible goes through expression as usual.
        if (r.peek().kind != T_word || r.peek(1).text != "=>") return nullptr;
        const std::string& name = r.peek().text;
        if (t_->lookup(name.c_str())) return nullptr;
        // The search runs backwards from the newest entry, so of two record types with the same
        // field name the one declared last is taken.
        for (Sym_entry* e = t_->current; e; e = e->prev)
            if (Record_type* record = Cast_to<Record_type>(e))
                if (Variable_symbol* field = Cast_to<Variable_symbol>(record->find_member(name.c_str(), nullptr)))
                    return field;
        return nullptr;
    }

    // ---- statements ----

    // A line of an architecture's statement part: processes (`process
    // [LABEL] [(NAME, ...)]` ... `end process`), their clauses (`clause`,
    // `branch EXPR`, `clock EXPR` ... `end clause`) and sequential
    // statements; a signal assignment outside a process is a process of its
    // own, which prints as a concurrent assignment.
    void statement_line(Line_reader& r) {
        // An open machine receives each line, including its own "end", until machine_line clears
        // it.
        if (machine_) {
            machine_line(r);
            return;
        }
        if (r.accept("end")) {
            // "end" closes the innermost open construct: first the clause, then the process, then
            // the architecture. Changing the order of these tests would close an outer one too
            // early.
            if (clause_) {
                r.expect("clause");
                r.done();
                clause_ = nullptr;
            } else if (process_) {
                r.expect("process");
                r.done();
                // The process joins the list when it ends. Until then process_ is its sole owner,
                // which is why discard releases it.
                statements_->append(process_);
                process_ = nullptr;
            } else {
                while (!r.at_end()) r.take();
                if (!bodies_) bodies_ = new Tree_node_list;
                // The architecture object shares the list with the body.
                statements_->acquire();
                // Filed before end_region is called, which looks at the last entry and would
                // otherwise add the architecture again without statements. The list has two
                // holders from here on, this entry and the body, hence the extra reference above.
                archs_.push_back({regions_.back().owner, statements_});
                bodies_->append(new Arch_subprog_body(regions_.back().owner, statements_));
                statements_ = nullptr;
                end_region(r);
            }
            return;
        }
        if (r.accept("process")) {
            if (process_) r.fail("a process inside a process");
            std::string label = r.peek().kind == T_word ? r.word() : "";
            std::vector<Variable_symbol*> names;
            bool listed = r.accept("(");
            if (listed) {
                do names.push_back(signal_name(r));
                while (r.accept(","));
                r.expect(")");
            }
            r.done();
            // No parentheses means a null sensitivity list. The names are collected in a vector
            // first, so that a failing line has no Object_array to clean up.
            Object_array* sensitivity = listed ? new Object_array : nullptr;
            for (Variable_symbol* v : names) sensitivity->append(v);
            process_ =
                new Process_statement(label.empty() ? nullptr : Safe_strdup(label.c_str()), nullptr, sensitivity);
            return;
        }
        // Outside a process a word and a colon begin an instance; inside one the same text is read
        // as a statement.
        if (!process_ && r.peek().kind == T_word && r.peek(1).text == ":") {
            statements_->append(instance(r));
            return;
        }
        if (process_ && r.accept("machine")) {
            Variable_symbol* v = signal_name(r);
            Variable_symbol* next = r.accept("next") ? signal_name(r) : nullptr;
            r.done();
            // The states are the literals of this type, so the state object must be of an
            // enumeration, directly or through subtypes.
            machine_type_ = Cast_to<Enumeration_type>(v->type ? v->type->base_type() : nullptr);
            if (!machine_type_) r.fail("'" + std::string(v->name()) + "' is of no enumeration type");
            if (next && (!next->type || next->type->base_type() != machine_type_))
                r.fail("'" + std::string(next->name()) + "' is not of the type of '" + v->name() + "'");
            // Made after all checks of the line. Setting machine_ sends the following lines to
            // machine_line, and the null state_ forces the first of them to be a "state" line.
            machine_ = new Aong(t_);
            machine_variable_ = v;
            machine_next_ = next;
            state_ = nullptr;
            transition_ = nullptr;
            return;
        }
        if (!process_) {
            Statement* s = sequential(r);
            if (!Cast_to<Simple_assignment_statement>(s)) {
                s->release();
                r.fail("only a signal assignment stands outside a process");
            }
            // The cast picks the constructor that takes an aggregate; a bare null pointer would
            // fit the one with an Object_array as well.
            Process_statement* p = new Process_statement(nullptr, nullptr, static_cast<Aggregate_expr*>(nullptr));
            p->body.append(s);
            statements_->append(p);
            return;
        }
        if (r.accept("clause")) {
            if (clause_) r.fail("a clause inside a clause");
            r.done();
            clause_ = new Process_clause;
            // The clause is part of the process at once, so clause_ is merely a pointer to where
            // statements go and owns nothing.
            process_->body.append(clause_);
            return;
        }
        if (clause_ && r.accept("branch")) {
            if (clause_->clock) r.fail("a branch after the clock");
            Expr_node* condition = expression(r);
            Node_guard guard(condition);
            r.done();
            clause_->add_branch(guard.keep());
            return;
        }
        if (clause_ && r.accept("clock")) {
            // The clock's level stands for its edge: an 'event has no
            // boolean form that the synthesis could read.
            for (int k = 0; r.peek(k).kind != T_end; ++k)
                if (r.peek(k).text == "'" && r.peek(k + 1).text == "event")
                    r.fail("a clock is written as its active level, without 'event, as in \"clock clk = '1'\"");
            Expr_node* clock = expression(r);
            Node_guard guard(clock);
            r.done();
            if (clause_->clock) r.fail("a second clock");
            // The clock gets a branch of its own, without a condition and behind the conditional
            // ones. That is why a "branch" line after it is refused.
            clause_->add_branch(nullptr);
            clause_->set_clock(guard.keep());
            return;
        }
        // Whatever was not recognised above must be a sequential statement. It goes to the open
        // clause, or directly to the process when there is none.
        Statement* s = sequential(r);
        if (clause_)
            clause_->append(s);
        else
            process_->body.append(s);
    }

    // A line of a state machine: `state LITERAL` (the state the following
    // lines describe), `goto LITERAL [when EXPR]` (a transition from it),
    // sequential statements (the outputs of the last state or transition)
    // and `end machine`.
    void machine_line(Line_reader& r) {
        if (r.accept("end")) {
            r.expect("machine");
            r.done();
            // The clause or process owns the machine from here on. Clearing machine_ prevents a
            // second release and returns the next lines to statement_line.
            Aong* a = machine_;
            machine_ = nullptr;
            if (clause_)
                clause_->append(a);
            else
                process_->body.append(a);
            return;
        }
        if (r.accept("state")) {
            Variable_symbol* literal = state_literal(r);
            r.done();
            // A state may have been made earlier as the target of a "goto"; then that node is
            // found and described now. Clearing transition_ directs the following statements to
            // the state itself.
            state_ = machine_->find_or_add_state(machine_variable_, literal, machine_next_, nullptr);
            transition_ = nullptr;
            return;
        }
        if (r.accept("goto")) {
            if (!state_) r.fail("a transition before the first state");
            Variable_symbol* literal = state_literal(r);
            // Without "when" the condition is null and the transition is unconditional.
            Node_guard condition(r.accept("when") ? expression(r) : nullptr);
            r.done();
            State_node* to = machine_->find_or_add_state(machine_variable_, literal, machine_next_, nullptr);
            // The statements after this line become outputs of the transition, until the next
            // "goto" or "state". The state it leaves remains state_, so several "goto" lines can
            // follow one "state".
            transition_ = machine_->add_transition(condition.keep(), 0, state_, to);
            return;
        }
        if (!state_) r.fail("a statement before the first state");
        Statement* s = sequential(r);
        if (Simple_assignment_statement* a = Cast_to<Simple_assignment_statement>(s)) {
            Variable_symbol* object = a->target->target_variable(0, nullptr);
            const char* problem = nullptr;
            if (!object)
                problem = "an assignment to no object";
            else if (a->enable)
                problem = "a three-state assignment";
            else if (object == machine_variable_ || object == machine_next_)
                problem = "an assignment to the machine's state";
            if (problem) {
                // The statement is under no guard here, so it is released by hand before fail
                // throws.
                s->release();
                r.fail(std::string(problem) + " in a state machine");
            }
        }
        // The latest transition takes precedence over its state. The output list is made with the
        // first statement, so a node without outputs keeps none.
        Aong_node* node = transition_ ? static_cast<Aong_node*>(transition_) : state_;
        if (!node->outputs) node->set_outputs(new Tree_node_list);
        node->outputs->append(s);
    }

    Variable_symbol* state_literal(Line_reader& r) {
        // The literal is searched in the type of the machine and not through the symbol table, so
        // an object of the same name does not get in the way. word admits names alone, so a
        // character literal cannot be a state here.
        std::string name = r.word();
        for (int i = 0; i < machine_type_->member_count(); ++i)
            if (Variable_symbol* m = machine_type_->member(i))
                if (m->name() && name == m->name()) return m;
        r.fail("'" + name + "' is no literal of '" + machine_type_->name() + "'");
    }

    // LABEL : NAME [generic map (ASSOCIATION, ...)] [port map (ASSOCIATION,
    // ...)], an association being [FORMAL =>] EXPR.
    Port_map* instance(Line_reader& r) {
        std::string label = r.word();
        r.expect(":");
        std::string name = r.word();
        // A component is preferred to an entity of the same name.
        Vsymbol* unit = t_->lookup_of_kind(name.c_str(), Kind_component);
        if (!unit) unit = t_->lookup_of_kind(name.c_str(), Kind_entity);
        Port_syms* holder = Cast_to<Port_syms>(unit);
        if (!holder) r.fail("no component or entity '" + name + "'");
        Tree_node_list* generics = nullptr;
        // The port list exists even without a port map, whereas the generic list stays null when
        // there is no generic map. Both guards give up their references on return as well.
        Tree_node_list* ports = new Tree_node_list;
        List_guard generics_guard(nullptr), ports_guard(ports);
        if (r.accept("generic")) {
            r.expect("map");
            generics = new Tree_node_list;
            generics_guard.list = generics;
            associations(r, holder->generic_list(), generics);
        }
        if (r.accept("port")) {
            r.expect("map");
            associations(r, holder->port_list(), ports);
        }
        r.done();
        return new Port_map(t_, Safe_strdup(label.c_str()), holder, ports, generics, nullptr, 0, nullptr, nullptr);
    }

    void associations(Line_reader& r, Field_list* formals, Tree_node_list* list) {
        r.expect("(");
        do {
            Expr_node* formal = nullptr;
            if (r.peek().kind == T_word && r.peek(1).text == "=>") {
                std::string name = r.word();
                r.take();
                // The formal is searched in the component's own list, because formals are not
                // visible names where the instance stands. With no such list, any named
                // association is refused.
                int i = formals ? formals->member_index(name.c_str()) : -1;
                if (i < 0) r.fail("no formal '" + name + "'");
                formal = new Var_expr(formals->member(i), nullptr);
            }
            Node_guard formal_guard(formal);
            Expr_node* actual = expression(r);
            // A named association becomes a node with the formal on the left, while a positional
            // one is the bare actual. In (clk => c, d) the first element is an association and the
            // second just d.
            list->append(formal ? new Binary_expr(Op_association, formal_guard.keep(), actual) : actual);
        } while (r.accept(","));
        r.expect(")");
    }

    Variable_symbol* signal_name(Line_reader& r) {
        std::string name = r.word();
        // Any object passes, not signals alone: variables, constants and ports are
        // Variable_symbols too.
        Variable_symbol* v = Cast_to<Variable_symbol>(t_->lookup(name.c_str()));
        if (!v) r.fail("no such object '" + name + "'");
        return v;
    }

    // wait [until EXPR] [for EXPR] [on NAME, ...] | assert EXPR [report EXPR]
    // [severity EXPR] | null | TARGET <= EXPR [enable EXPR] | TARGET := EXPR
    Statement* sequential(Line_reader& r) {
        if (r.accept("wait")) {
            // The parts are optional but come in this order: until, for, on. The guards release
            // the earlier ones when a later part fails.
            Node_guard until(r.accept("until") ? expression(r) : nullptr);
            Node_guard for_time(r.accept("for") ? expression(r) : nullptr);
            Object_array* on = nullptr;
            if (r.accept("on")) {
                std::vector<Variable_symbol*> names{signal_name(r)};
                while (r.accept(",")) names.push_back(signal_name(r));
                on = new Object_array;
                for (Variable_symbol* v : names) on->append(v);
            }
            // The array has no guard. Since tokens are left, done is certain to throw, and the
            // array must be deleted before that.
            if (!r.at_end()) {
                delete on;
                r.done();
            }
            // Taken out once, because the statement gets this pointer in two places and a second
            // keep would return null.
            Expr_node* u = until.keep();
            return new Wait_statement(u, for_time.keep(), on, u);
        }
        if (r.accept("assert")) {
            Node_guard condition(expression(r));
            Node_guard report(r.accept("report") ? expression(r) : nullptr);
            Node_guard severity(r.accept("severity") ? expression(r) : nullptr);
            r.done();
            Expr_node* c = condition.keep();
            Expr_node* t = report.keep();
            return new Assert_statement(c, t, severity.keep());
        }
        if (r.accept("null")) {
            r.done();
            return new Null_statement;
        }
        int slices = slices_made_;
        // Read with primary and not with expression, which would take "<=" for a comparison and
        // consume the whole assignment.
        Node_guard target(primary(r));
        // A slice reads as the aggregate of its elements, which names no
        // object to assign.
        if (slices_made_ != slices) r.fail("a slice as a target");
        // Both forms give the same statement class. The flag serves to leave "enable" unread after
        // ":=", so that done refuses it there.
        bool variable = false;
        if (!r.accept("<=")) {
            r.expect(":=");
            variable = true;
        }
        Node_guard value(expression(r));
        Node_guard enable(nullptr);
        if (!variable && r.accept("enable")) enable.node = expression(r);
        r.done();
        // A character literal takes the type of the target, so '1' assigned to a std_logic signal
        // is the literal of std_ulogic and not a value without type.
        Resolve_literal(value.node, Type_met(target.node));
        Expr_node* t = target.keep();
        Expr_node* v = value.keep();
        Simple_assignment_statement* a = new Simple_assignment_statement(t, v, enable.keep());
        // An INOUT port that a three-state assignment drives carries the
        // design model's three-state flag (0x200), as the analyser gives it:
        // synthesis then reads the port back through its pin.
        if (a->enable)
            if (Variable_symbol* object = a->target->target_variable(0, nullptr))
                if (object->mode_token() == Mode_inout) object->flags |= Var_frame_mark;
        return a;
    }

    // The table must outlive the Builder's use of it; the Builder never deletes it.
    Symbol_table* t_;
    // The innermost region is last. The stack is at most two deep: a component in an architecture
    // or a package.
    std::vector<Region> regions_;
    Tree_node_list* statements_ = nullptr;  // of the architecture being read
    Process_statement* process_ = nullptr;  // open process
    Process_clause* clause_ = nullptr;      // its open clause
    Aong* machine_ = nullptr;               // open state machine, in the process
    int slices_made_ = 0;                   // slices read so far
    // These three are set by the "machine" line and have meaning while machine_ is open.
    Variable_symbol* machine_variable_ = nullptr;
    Variable_symbol* machine_next_ = nullptr;
    Enumeration_type* machine_type_ = nullptr;
    State_node* state_ = nullptr;            // the state or transition that
    Transition_node* transition_ = nullptr;  // the following outputs go to
    Tree_node_list* bodies_ = nullptr;
    struct Recipe_arch {
        Vsymbol* symbol;
        Tree_node_list* statements;  // one reference, null without a statement part
    };
    // In recipe order, one entry per architecture, until file_archs hands the statement lists on.
    std::vector<Recipe_arch> archs_;
};

}  // namespace

std::vector<Recipe_unit> Split_recipe_units(const std::string& text) {
    std::vector<Recipe_unit> units(1);
    units[0].first_line = 1;
    bool named = false;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Works on the raw text: the word must come first on its line, in any case, and end there
        // or at a space, so "designer" does not match.
        size_t at = line.find_first_not_of(" \t");
        bool design = at != std::string::npos && line.size() >= at + 6 &&
                      strncasecmp(line.c_str() + at, "design", 6) == 0 &&
                      (line.size() == at + 6 || std::isspace(static_cast<unsigned char>(line[at + 6])));
        if (design && named) units.push_back(Recipe_unit{std::string(), number});
        named = named || design;
        // getline drops the line end, so it is put back. The line count of each unit then agrees
        // with the file, which the numbers in error messages depend on.
        units.back().text += line + "\n";
    }
    return units;
}

// Builds one unit. Messages carry the name and the line of the whole recipe, counted from
// first_line. On failure all global state set here is put back and the exception goes on to the
// caller; on success the caller receives the unit, and the new source names stay in place.
Design_unit* Build_recipe_text(const std::string& text, const std::string& name, int first_line) {
    Source_names* previous = The_design_sources().names;
    Source_names* names = new Source_names(nullptr);
    names->add(name.c_str());
    The_design_sources().names = names;
    The_design_sources().file_offset = 0;
    std::unique_ptr<Symbol_table> table(new Symbol_table);
    table->primary = 1;
    Set_primary_symbol_table(table.get());
    Declare_prelude(table.get());
    Builder builder(table.get());
    std::istringstream in(text);
    std::string line;
    // One less than the first line, because the loop counts up before it uses the number.
    int number = first_line - 1;
    try {
        while (std::getline(in, line)) {
            ++number;
            // A line the design model reports an error on (a name declared
            // twice, an instance that does not bind) is refused, and so is
            // one after whose error it cannot go on (an "others" past its
            // limit of elements).
            int errors = Error_count;
            std::string where = name + ":" + std::to_string(number);
            bool ended = false;
            try {
                builder.line(line, where, number);
            } catch (const Error_run_end&) {
                // Noted and not thrown here, so that a run ended by the design model and a merely
                // counted error give the same message. A Recipe_error from the Builder passes
                // through unchanged.
                ended = true;
            }
            if (ended || Error_count != errors)
                throw Recipe_error(where + ": refused by the design model (the message above)");
        }
        builder.finish(name + ":" + std::to_string(number));
    } catch (...) {
        // The order matters: the nodes refer to symbols of the table, so they go first, and the
        // table must no longer be the primary one when it is deleted. The old source names are put
        // back before the new ones are deleted.
        builder.discard();
        Set_primary_symbol_table(nullptr);
        table.reset();
        The_design_sources().names = previous;
        delete names;
        throw;
    }
    // The unit and its architecture objects are made after the last line and belong to no line of
    // the recipe.
    The_design_sources().line = 0;
    The_design_sources().column = 0;
    // From here the unit owns the table. The Builder still points to it, which file_archs needs
    // for nothing but the symbols already found.
    Design_unit* unit =
        new Design_unit(table.release(), builder.name_.empty() ? nullptr : Safe_strdup(builder.name_.c_str()));
    if (Tree_node_list* bodies = builder.take_bodies()) Replace_node_ref(bodies, unit->bodies);
    // Comes last because the architecture objects are created by the unit and looked up in it.
    builder.file_archs(unit);
    return unit;
}

// A file that cannot be opened is an error, an empty one is not: its text is empty and builds a
// unit with nothing but the prelude.
std::string Read_recipe(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw Recipe_error(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// For a recipe of a single unit: the text is not split, so a second "design" line is refused by
// the Builder.
Design_unit* Build_recipe(const std::string& path) { return Build_recipe_text(Read_recipe(path), path); }

// Writes three groups in a fixed order: an empty list, the bodies and the unit. A reader that
// wants the unit takes the object of the third group. The bodies go before the unit, which shares
// their statement lists.
void Write_design_file(const Design_unit* unit, const std::string& path) {
    Poly_head header("mkvif", "R4.05", "built by mkvif");
    Tree_node_list* first = new Tree_node_list;
    {
        // The inner block destroys the writer before the empty list is released, so the writer
        // never outlives an object it was given.
        Poly_write w(path.c_str(), &header);
        w.write_object(first);
        w.end_group();
        w.write_object(unit->bodies);
        w.end_group();
        w.write_object(unit);
    }
    first->release();
}

// Parses with a temporary Builder over the caller's table, so names are found as seen from the
// table's current scope. The caller owns the reference returned.
Expr_node* Parse_recipe_expression(Symbol_table* table, const std::string& text, const std::string& where) {
    Builder builder(table);
    return builder.parse_expression(text, where);
}
