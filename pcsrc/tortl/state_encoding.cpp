#include "pcsrc/tortl/state_encoding.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "design/aong.h"
#include "design/arch.h"
#include "design/composite_variables.h"
#include "design/compound_statements.h"
#include "design/evaluation.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_map.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/variable_symbol.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/options.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registration.h"
#include "logic/cubic_term.h"
#include "logic/dont_care.h"
#include "logic/sum_of_cubes.h"
#include "pcsrc/tortl/to_rtl.h"

Text_msg State_E449("E449");
Text_msg State_E450("E450");
Text_msg State_E474("E474");
Text_msg State_E490("E490", STATE_E490_TEXT);
Text_msg State_W507("W507");
Text_msg State_W508("W508");
Text_msg State_W509("W509", STATE_W509_TEXT);

Metaclass State_var_info::class_record;

int Bits_for(int value) {
    int bits = 1;
    while (bits < 31 && (value >> bits) != 0) ++bits;
    return bits;
}

void Register_state_encoding_classes() {
    static bool done = false;
    if (done) return;
    done = true;
    Enroll_class<State_var_info>("State_var_info");
}

namespace {

const char* Name_of(const Vsymbol* s) { return s && s->name() ? s->name() : ""; }

// The literals of an enumeration type, left to right; empty for any other type.
Enumeration_type* Enum_type_of(const Variable_symbol* v) {
    return v && v->type ? Cast_to<Enumeration_type>(Through_subtypes(v->type)) : nullptr;
}

// Reads the user codes of an "enum_encoding" text, one per call.
class Code_reader {
public:
    Code_reader(const char* text, const Tree_node* position) : p(text), position(position) {}

    // The next code, at least `minimum` characters long; every code of a
    // pass after the first must have the first's length.
    std::string next(int minimum) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '"') ++p;
        std::string code;
        while (*p && *p != ' ' && *p != '\t' && *p != '"') {
            if (*p != '0' && *p != '1') Tree_node::fatal(position, State_E449, STATE_E449_TEXT);
            code += *p++;
        }
        int length = static_cast<int>(code.size());
        if (length < minimum) Tree_node::fatal(position, State_E450, STATE_E450_TEXT, length, minimum);
        if (first_length < 0)
            first_length = length;
        else if (length != first_length)
            Tree_node::fatal(position, State_E474, STATE_E474_TEXT, code.c_str());
        if (*p == '"') ++p;
        return code;
    }

private:
    const char* p;
    const Tree_node* position;
    int first_length = -1;
};

// The code text of each element of an encoding constant, each followed by
// one blank.
std::string Constant_codes(Array_variable* constant, int states) {
    std::string text;
    for (int i = 0; i < states; ++i) {
        Variable_symbol* element = constant->element(i);
        Expr_node* value = element ? (element->value ? element->value : element->initial_value) : nullptr;
        if (value) {
            std::ostringstream os;
            value->print_vhdl(os, 1);
            text += os.str();
        }
        text += ' ';
    }
    return text;
}

}  // namespace

int Chosen_encoding(Variable_symbol* variable, Variable_symbol* coded, std::string* codes, Expr_node** node) {
    // A named subtype encodes as its type does, unless it says otherwise.
    int chosen = -1;
    Vsymbol* t = variable->type;
    for (int steps = 0; t && chosen < 0 && steps < 1000; ++steps, t = t->kind == Kind_subtype ? t->type : nullptr)
        chosen = t->attribute_int("state_encoding");
    if (chosen < 0) chosen = coded->attribute_int("state_encoding");
    int encoding = chosen >= 0 && chosen <= 3 ? chosen : Encoding_sequential;
    Expr_node* value = nullptr;
    if (char* user_text = get_enum_encoding(coded, &value)) {
        encoding = Encoding_user;
        if (codes) *codes = user_text;
        Safe_free(user_text);
    }
    if (node) *node = value;
    return encoding;
}

State_var_info::State_var_info(Symbol_table* table, Variable_symbol* variable, Variable_symbol* next, int32_t instance,
                               Aong* owner, int quiet, Variable_symbol* encoded_as)
    : state_variable(variable), next_variable(next), graph(owner), instance_number(instance) {
    Show_progress("Translating FSM for '%s'.", Name_of(variable));
    codes = new Object_array;
    tests = new Object_array;

    // A port of an instance connected to an object of its type reads and
    // drives that object's vector: it takes that object's encoding.
    Variable_symbol* coded = encoded_as ? encoded_as : variable;
    Variable_symbol* actual = variable->final_mapped_to();
    if (coded == variable && actual && actual != variable && (actual->flags & Var_state_candidate) &&
        actual->type == variable->type)
        coded = actual;
    Expr_node* encoding_node = nullptr;
    std::string user_text;
    encoding = Chosen_encoding(variable, coded, &user_text, &encoding_node);
    std::string codes_text;
    int constant_width = -1;
    if (encoding == Encoding_user) {
        encoding_source = encoding_node;
        if (std::isalpha(static_cast<unsigned char>(user_text[0]))) {
            int w = -1;
            Array_variable* constant = find_encoding_constant(coded, user_text.c_str(), encoding_node, w);
            // A code wider than an int counts gives no width of its own:
            // the codes' text gives it, as where no constant is named.
            constant_width = w >= 0 && w < INT_MAX ? w + 1 : -1;
            int left = 0, right = 0;
            int n = variable->type && variable->type->range(left, right, 1) == 1 ? right - left + 1 : 1;
            codes_text = Constant_codes(constant, n);
        } else {
            codes_text = user_text;
        }
    }

    int left = 0, right = 0;
    states = variable->type && variable->type->range(left, right, 1) == 1 && right >= left ? right - left + 1 : 1;

    if (encoding == Encoding_one_hot_one) {
        width = states;
    } else if (encoding == Encoding_one_hot_zero) {
        width = states - 1 > 0 ? states - 1 : 1;
        variable->set_one_hot_zero_state();
    } else {
        width = constant_width > 0 ? constant_width : Bits_for(states - 1);
    }
    if (encoding == Encoding_user) {
        Code_reader first(codes_text.c_str(), encoding_node);
        width = static_cast<int>(first.next(width).size());
    }

    state_vector = make_sbv_variable(table, variable, width);
    if (next) next_vector = make_sbv_variable(table, next, width);

    std::ostream& report = Report_file;
    if (!quiet) {
        report << "State variable '" << Name_of(variable) << "' is represented by a Bit_vector (0 to " << width - 1
               << ").\n";
        report << "State encoding (" << encoding_name() << ") for '" << Name_of(variable) << "' is:";
    }
    Enumeration_type* type = Enum_type_of(variable);
    Code_reader reader(codes_text.c_str(), encoding_node);
    std::unordered_map<std::string, int32_t> first_given;  // user codes: the first position of each
    for (int i = 0; i < states; ++i) {
        std::string code;
        switch (encoding) {
            case Encoding_one_hot_zero:
                code = "\"" + std::string(width, '0') + "\"";
                if (i > 0 && i - 1 < width) code[i] = '1';  // character i-1 after the quote
                break;
            case Encoding_one_hot_one:
                code = "\"" + std::string(width, '0') + "\"";
                if (i < width) code[i + 1] = '1';
                break;
            case Encoding_gray: {
                int g = i ^ (i >> 1);
                code = "\"";
                for (int k = width - 1; k >= 0; --k) code += ((g >> k) & 1) ? '1' : '0';
                code += "\"";
                break;
            }
            case Encoding_user:
                code = "\"" + reader.next(width) + "\"";
                break;
            default: {
                char buffer[40];
                Format_bit_string(i, buffer, width);
                code = buffer;
            }
        }
        Variable_symbol* literal = type && i < type->member_count() ? type->member(i) : nullptr;
        if (!quiet) report << "\n\t" << Name_of(literal) << " :=\t" << code << ";";
        Literal_expr* code_literal = new Literal_expr(Safe_strdup(code.c_str()), nullptr);
        if (encoding == Encoding_user && repeated[0] < 0) {
            auto given = first_given.emplace(code_digits(code_literal), i);
            if (!given.second) {
                repeated[0] = given.first->second;
                repeated[1] = i;
            }
        }
        codes->append(code_literal);
        Expr_node* test = nullptr;
        if (state_vector && !is_one_hot()) {
            code_literal->acquire();
            Expr_node* compare = new Binary_expr(Op_equal, new Var_expr(state_vector, nullptr), code_literal);
            test = compare->evaluate(nullptr, 0);
            if (test != compare) compare->release();
        }
        tests->append(test);
    }
    if (state_vector && is_one_hot()) make_one_hot_tests();
    if (!quiet) report << "\n";
    report.flush();
}

namespace {

// The compare of the vector with a code, evaluated: for a code of more than
// one element an AND chain, leftmost element at the bottom, of each
// element's own compare.
Expr_node* Code_compare(Array_variable* vector, Literal_expr* code) {
    Expr_node* compare = new Binary_expr(Op_equal, new Var_expr(vector, nullptr), code);
    Expr_node* test = compare->evaluate(nullptr, 0);
    if (test != compare) compare->release();
    return test;
}

}  // namespace

// Each one-hot code differs from the all-zero one in one element only, so
// the per-element compares are evaluated once against all zeros and once
// against all ones, and a state's test is put together from them when asked
// (the same chain the compare with its code evaluates to). The N tests of N
// states kept whole took memory in the square of N.
void State_var_info::make_one_hot_tests() {
    bool whole = width > 0;
    Expr_node* chains[2] = {nullptr, nullptr};
    for (int bit = 0; bit < 2 && whole; ++bit) {
        std::string code = "\"" + std::string(static_cast<size_t>(width), bit ? '1' : '0') + "\"";
        chains[bit] = Code_compare(state_vector, new Literal_expr(Safe_strdup(code.c_str()), nullptr));
        std::vector<Expr_node*>& leaves = element_tests[bit];
        leaves.assign(static_cast<size_t>(width), nullptr);
        Expr_node* n = chains[bit];
        for (int k = width - 1; k > 0 && whole; --k) {
            Binary_expr* b = Cast_to<Binary_expr>(n);
            const bool first = bit == 0 && k == width - 1;
            whole = b && b->op == Op_and && b->right && b->operand && (first || b->type == chain_type);
            if (!whole) break;
            if (first) chain_type = b->type;
            leaves[static_cast<size_t>(k)] = b->right;
            n = b->operand;
        }
        whole = whole && n;
        if (whole) leaves[0] = n;
    }
    for (int bit = 0; bit < 2; ++bit) {
        if (whole)
            for (Expr_node* leaf : element_tests[bit]) leaf->acquire();
        else
            element_tests[bit].clear();
        if (chains[bit]) chains[bit]->release();
    }
    if (whole) return;
    // Not the chain looked for: each test is kept whole.
    for (unsigned i = 0; i < codes->count() && i < tests->count(); ++i) {
        Literal_expr* code = static_cast<Literal_expr*>((*codes)[i]);
        code->acquire();
        (*tests)[i] = Code_compare(state_vector, code);
    }
}

State_var_info::~State_var_info() {
    for (std::vector<Expr_node*>& leaves : element_tests)
        for (Expr_node* leaf : leaves) leaf->release();
    for (Object_array* array : {codes, tests}) {
        if (!array) continue;
        for (unsigned i = 0; i < array->count(); ++i)
            if (Object* o = (*array)[i]) static_cast<Tree_node*>(o)->release();
        delete array;
    }
}

int State_var_info::position_of(Variable_symbol* literal) const {
    Enumeration_type* type = Enum_type_of(state_variable);
    if (!type || !literal) return -1;
    if (positions.empty())
        for (int i = type->member_count() - 1; i >= 0; --i) positions[type->member(i)] = i;
    auto found = positions.find(literal);
    return found == positions.end() ? -1 : found->second;
}

int State_var_info::state_index(Variable_symbol* literal) const {
    int position = position_of(literal);
    if (position < 0) return -1;
    return encoding == Encoding_one_hot_zero ? position - 1 : position;
}

Expr_node* State_var_info::state_test(Variable_symbol* literal) const {
    // Codes and tests are stored by position (the index is one less for
    // one-hot zero-state).  The zero state of one-hot zero-state tests its
    // all-zero code: compared with its own literal, its decode signal would
    // read itself and have no logic where it is read before the graph is
    // translated.
    int position = position_of(literal);
    if (state_index(literal) < 0 && !(encoding == Encoding_one_hot_zero && position == 0))
        return new Binary_expr(Op_equal, new Var_expr(state_variable, nullptr), new Var_expr(literal, nullptr));
    Expr_node* test =
        position < static_cast<int>(tests->count()) ? static_cast<Expr_node*>((*tests)[position]) : nullptr;
    if (test) {
        test->acquire();
        return test;
    }
    if (element_tests[0].empty() || position < 0 || position >= static_cast<int>(codes->count())) return nullptr;
    const std::string digits = code_digits(static_cast<Literal_expr*>((*codes)[position]));
    auto leaf = [&](size_t k) {
        Expr_node* e = element_tests[k < digits.size() && digits[k] == '1' ? 1 : 0][k];
        e->acquire();
        return e;
    };
    Expr_node* chain = leaf(0);
    for (size_t k = 1; k < element_tests[0].size(); ++k) chain = new Binary_expr(Op_and, chain, leaf(k), chain_type);
    return chain;
}

Literal_expr* State_var_info::state_code(Variable_symbol* literal) const {
    if (state_index(literal) < 0) return nullptr;
    int position = position_of(literal);
    return position < static_cast<int>(codes->count()) ? static_cast<Literal_expr*>((*codes)[position]) : nullptr;
}

Literal_expr* State_var_info::code_at(Variable_symbol* literal) const {
    int position = position_of(literal);
    return position >= 0 && position < static_cast<int>(codes->count()) ? static_cast<Literal_expr*>((*codes)[position])
                                                                        : nullptr;
}

const char* State_var_info::encoding_name() const {
    switch (encoding) {
        case Encoding_one_hot_zero:
            return "one-hot zero-state";
        case Encoding_one_hot_one:
            return "one-hot one-state";
        case Encoding_gray:
            return "gray";
        case Encoding_user:
            return "user codes";
        default:
            return "sequential";
    }
}

std::string State_var_info::code_digits(const Literal_expr* code) {
    std::string digits;
    const char* text = code ? code->text : nullptr;
    for (const char* p = text; p && *p; ++p)
        if (*p == '0' || *p == '1') digits += *p;
    return digits;
}
