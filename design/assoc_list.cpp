// Association lists: building, completing and checking the generic and
// port maps of instances.
#include "design/assoc_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "design/aggregate_expr.h"
#include "design/array_types.h"
#include "design/call_exprs.h"
#include "design/composite_variables.h"
#include "design/literal_expr.h"
#include "design/member_lists.h"
#include "design/name_exprs.h"
#include "design/node_reading.h"
#include "design/operator_exprs.h"
#include "design/sym_exprs.h"
#include "design/symbol_names.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node_list.h"
#include "design/typecheck.h"
#include "design/variable_symbol.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/pcontainers.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

// Turns the association elements of an instance into two parallel arrays with one slot per formal:
// the actual expression and the value the formal takes. The constructor sizes the arrays with
// nulls, a Builder places the elements one after another, and a second pass over the formals fills
// in aggregates of parts, defaults and "open". Nodes are reference counted and an entry owns one
// reference, so a node that serves as both actual and value is acquired twice. The remaining
// members look entries up, copy them, and write and read them through the persistent store.
Text_msg Assoc_E47("E47", ASSOC_E47_TEXT);
// The error calls pass the message object together with the same text macro, so a change to a
// text's placeholders must be matched by the arguments of its calls.
Text_msg Assoc_E51("E51", ASSOC_E51_TEXT);
Text_msg Assoc_E61("E61", ASSOC_E61_TEXT);
Text_msg Assoc_E70("E70", ASSOC_E70_TEXT);
Text_msg Assoc_E78("E78", ASSOC_E78_TEXT);
Text_msg Assoc_E79("E79", ASSOC_E79_TEXT);
Text_msg Assoc_E117("E117", ASSOC_E117_TEXT);
Text_msg Assoc_E122("E122", ASSOC_E122_TEXT);
Text_msg Assoc_E123("E123", ASSOC_E123_TEXT);
Text_msg Assoc_E131("E131", ASSOC_E131_TEXT);
Text_msg Assoc_E132("E132", ASSOC_E132_TEXT);
Text_msg Assoc_E133("E133", ASSOC_E133_TEXT);
Text_msg Assoc_E139("E139", ASSOC_E139_TEXT);
Text_msg Assoc_E141("E141", ASSOC_E141_TEXT);
Text_msg Assoc_E150("E150", ASSOC_E150_TEXT);

Metaclass Assoc_list::class_record;

Assoc_callback::~Assoc_callback() = default;

namespace {

int temporary_counter = 0;  // "tmp%03d_%s", never reset in a run
int actual_counter = 0;     // "%s_%s_%d" of conversions on the actual side
int formal_counter = 0;     // and on the formal side

// Holds the text of an expression for an error call, cut to the buffer's size; a null expression
// gives an empty text. The object must outlive the call that uses its buffer.
struct Text_of {
    explicit Text_of(const Expr_node* e) {
        if (e)
            e->to_text(text, sizeof text);
        else
            text[0] = 0;
    }
    char text[100];
};

const char* Mode_word(int mode) {
    switch (mode) {
        case Mode_in:
            return "IN";
        case Mode_out:
            return "OUT";
        case Mode_buffer:
            return "BUFFER";
        case Mode_linkage:
            return "LINKAGE";
        default:
            return "INOUT";
    }
}

// A missing actual counts as open. Otherwise the test is identity with the table's open symbol, so
// in a table without one a non-null actual does not count as open.
bool Names_open(Symbol_table* table, Expr_node* actual) {
    if (!actual) return true;
    Variable_symbol* v = actual->named_variable();
    return v && table->open_symbol && v == table->open_symbol;
}

// A one-argument call whose argument names a variable.
Variable_symbol* Conversion_argument(Expr_node* actual) {
    Function_call* call = Cast_to<Function_call>(actual);
    // A Component_subst is turned away even if the cast to Function_call succeeds.
    if (!call || Cast_to<Component_subst>(actual)) return nullptr;
    Tree_node_iterator it(call->arguments);
    Tree_node* only = it.next();
    // The second next() must find nothing: f(a) passes, while f() and f(a, b) give null.
    if (!only || it.next()) return nullptr;
    Expr_node* argument = Cast_to<Expr_node>(only);
    // The argument may be wrapped in an association; its right side is then the expression to look
    // at, and it may be null.
    if (Binary_expr* a = As_association(argument)) argument = a->right;
    return argument ? argument->named_variable() : nullptr;
}

}  // namespace

// Names start again at tmp000_ and _0 afterwards, so a table that still holds earlier temporaries
// can be asked for the same name twice.
void Reset_assoc_counters() {
    temporary_counter = 0;
    actual_counter = 0;
    formal_counter = 0;
}

// The construction's working state.
struct Assoc_list::Builder {
    Assoc_list& list;
    Symbol_table* table;
    // 0 accepts any kind of actual, nonzero demands a signal, a port or "open", and above 1
    // check() does nothing.
    int level;
    Assoc_callback* formal_callback;
    Assoc_callback* actual_callback;
    Object_array temporaries;                // Var_expr of a partial formal's temporary, or null
    std::set<const Variable_symbol*> given;  // elements that an association gave a value
    // Index of the last positional formal; it is incremented before use, so the first positional
    // element takes formal 0.
    int position = -1;
    bool named_seen = false;

    // The index is not checked here; callers pass one below list.count().
    Variable_symbol* formal(int i) const { return list.formals->member(i); }
    const char* list_name() const { return Symbol_name(list.formals); }

    // What elaborating an actual found: a conversion call's argument
    // variable, and the temporary that a callback's conversion made.
    struct Elaborated {
        // One reference, which passes to whoever stores the result.
        Expr_node* actual = nullptr;
        // Set for either kind of conversion. Without a temporary beside it, the conversion is
        // represented by its argument itself.
        Variable_symbol* argument = nullptr;
        Variable_symbol* temporary = nullptr;
    };

    // "%s_%s_%d": a conversion's temporary, declared in the table.
    Variable_symbol* conversion_temporary(const char* object, const Vsymbol* function, int& counter, int kind,
                                          Vsymbol* type) {
        // Object "clk", function "f" and counter 4 give "clk_f_4" and leave the counter at 5. The
        // name is duplicated because the local string ends with this method.
        std::string name = std::string(object) + "_" + Symbol_name(function) + "_" + std::to_string(counter++);
        return table->declare_variable(Safe_strdup(name.c_str()), kind, type, nullptr, 0, 1, 0);
    }

    // Hands the assignment of the call to the target to a callback; what the
    // callback returns is its own business once handed back.
    static void run_callback(Assoc_callback* callback, Expr_node* call, Variable_symbol* target, const Tree_node* at) {
        // The reference to the target is held just for the duration of the call; a callback that
        // wants to keep it must acquire it.
        Var_expr* reference = new Var_expr(target, at);
        Release_node(callback->elaborate(call, 0, reference));
        reference->release();
    }

    // A one-argument call of a port map's actual taken as a conversion.
    Variable_symbol* convert_actual(Expr_node* actual, Variable_symbol* formal, Elaborated& out) {
        Variable_symbol* argument = Conversion_argument(actual);
        Function_call* call = Cast_to<Function_call>(actual);
        // A non-null argument implies that the cast to Function_call succeeded, so the argument
        // has to be tested before call is followed. A null result makes elaborate_actual report
        // E122.
        if (!argument || !call->function) return nullptr;
        // Without a callback the call stands for its argument, unless the
        // function says it is no plain conversion ("no_op" = 0).
        if (!actual_callback) {
            if (call->function->attribute_int("no_op") == 0) return nullptr;
            out.argument = argument;
            return argument;
        }
        // The temporary takes the function's result type but the argument's kind, because
        // elaborate_actual still requires a signal or a port of whatever comes back.
        Variable_symbol* t = conversion_temporary(formal ? Symbol_name(formal) : Symbol_name(argument), call->function,
                                                  actual_counter, argument->kind, call->function->type);
        if (!t) return nullptr;
        run_callback(actual_callback, actual, t, actual);
        out.argument = argument;
        out.temporary = t;
        return t;
    }

    // The actual as the expression the formal is associated with.
    Elaborated elaborate_actual(Expr_node* actual, Variable_symbol* formal) {
        Elaborated out;
        // At level 0 this result is used as it is, null included; the conversion and kind tests
        // below belong to port maps.
        Variable_symbol* v = actual->target_variable(0, nullptr);
        if (level != 0) {
            if (!v) v = convert_actual(actual, formal, out);
            // "open" leaves the port unconnected, which a port map may do.
            bool open = v && Names_open(table, actual);
            if (v && !open && v->kind != Kind_signal && v->kind != Kind_port) v = nullptr;
            // After E122 v is null, so the work goes on with a copy of the actual and the formal
            // still gets an entry.
            if (!v) {
                Text_of text(actual);
                Tree_node::error(actual, Assoc_E122, ASSOC_E122_TEXT, text.text);
            }
        }
        if (v) {
            // A name mapped to another object is replaced by the object at the end of that
            // mapping, so the list refers to the final one.
            if (Variable_symbol* end = v->final_mapped_to()) v = end;
            // A slice is not turned into a plain variable reference; it takes the evaluated copy
            // below.
            if (!Cast_to<Slice_variable>(v)) {
                out.actual = new Var_expr(v, actual);
                return out;
            }
        }
        // The element keeps its own node and the list gets a clone. A copy whose bit_value() is
        // other than -1 is stored without evaluation, unless a slice was found.
        Expr_node* copy = actual->clone();
        if (copy->bit_value() == -1 || (v && Cast_to<Slice_variable>(v))) {
            Expr_node* value = copy->evaluate(nullptr, 0);
            // evaluate() may hand back the node it was called on; releasing that one would drop
            // the reference about to be stored.
            if (value != copy) copy->release();
            copy = value;
        }
        out.actual = copy;
        return out;
    }

    // f(formal) => actual with a callback: the formal's value goes to the
    // actual through f, by way of a temporary of the formal's class and
    // type that becomes the association's actual.
    void convert_formal(Function_call* call, Variable_symbol* formal, Elaborated& e) {
        // For f(formal) => g(x) with both callbacks, g has already made a temporary t. It is used
        // again here, and f(t) is assigned to x.
        Variable_symbol* t = e.temporary;
        if (!t) {
            // A port formal gets a signal as its temporary; other kinds carry over unchanged.
            int kind = formal->kind == Kind_port ? static_cast<int>(Kind_signal) : formal->kind;
            t = conversion_temporary(Symbol_name(formal), call->function, formal_counter, kind, formal->type);
            if (!t) return;
        }
        // The argument is given the association form with no formal name, which is how a
        // positional argument looks to Conversion_argument.
        Tree_node_list* arguments = new Tree_node_list;
        arguments->append(new Binary_expr(Op_association, nullptr, new Var_expr(t, call)));
        Function_call* on_temporary = new Function_call(call->function, arguments, call->op);
        // With the actual's own temporary, the converted value goes to the
        // object the actual converted.
        Variable_symbol* target = e.temporary ? e.argument : e.actual->named_variable();
        if (target) run_callback(formal_callback, on_temporary, target, call);
        on_temporary->release();
        // A temporary made here displaces the original actual, which by now is reachable through
        // the assignment given to the callback. A temporary from the actual side already became
        // e.actual in elaborate_actual.
        if (t != e.temporary) Replace_node_ref(static_cast<Expr_node*>(new Var_expr(t, e.actual)), e.actual);
    }

    void check(int i, Expr_node* actual, bool conversion, bool formal_conversion) {
        if (level > 1) return;
        Variable_symbol* f = formal(i);
        int mode = Port_mode(f);
        Vsymbol* actual_type = actual->typecheck(table, 0, nullptr);
        Vsymbol* formal_type = f->type;
        Text_of text(actual);
        Array_type* formal_array = formal_type ? formal_type->as_array_type() : nullptr;
        // Lengths are compared only for a formal array without own_length and an actual that is an
        // array too. A negative length on either side drops the comparison; an actual of 4 for a
        // formal of 8 gives E150 with 4 and 8.
        if (formal_array && !formal_array->own_length && actual_type && actual_type->as_array_type()) {
            int fl = Array_length(formal_type), al = Array_length(actual_type);
            if (fl >= 0 && al >= 0 && fl != al)
                Tree_node::error(actual, Assoc_E150, ASSOC_E150_TEXT, text.text, al, Symbol_name(f), fl);
        }
        // One type check serves every mode: the actual is read, written or both.
        if (actual_type && formal_type && !Types_compatible(table, formal_type, actual_type, nullptr, actual))
            Tree_node::error(actual, Assoc_E70, ASSOC_E70_TEXT, text.text, Symbol_name(actual_type), Symbol_name(f),
                             Symbol_name(formal_type));
        if (conversion && mode == Mode_out) Tree_node::error(actual, Assoc_E139, ASSOC_E139_TEXT, Symbol_name(f));
        if (formal_conversion && mode == Mode_in) Tree_node::error(actual, Assoc_E141, ASSOC_E141_TEXT, Symbol_name(f));
        Variable_symbol* v = actual->named_variable();
        // The mode test below is for ports and for actuals that name nothing; a signal or other
        // named object has no mode to compare.
        if (v && v->kind != Kind_port) return;
        // An expression that names nothing can just be read, so it counts as IN: it fits an IN
        // formal and gives E61 for an OUT one.
        int actual_mode = v ? Port_mode(v) : Mode_in;
        // An INOUT port fits formals of mode IN, OUT, INOUT and LINKAGE. A BUFFER port fits
        // BUFFER, IN and LINKAGE, and an IN port fits IN and LINKAGE.
        bool accepted = actual_mode == mode || mode == Mode_linkage ||
                        (actual_mode == Mode_inout && (mode == Mode_in || mode == Mode_out)) ||
                        (mode == Mode_in && actual_mode == Mode_buffer);
        if (!accepted)
            Tree_node::error(actual, Assoc_E61, ASSOC_E61_TEXT, Symbol_name(f), Mode_word(mode),
                             v ? Symbol_name(v) : text.text, Mode_word(actual_mode), list_name());
    }

    void store(int i, const Elaborated& e, bool formal_conversion, const Tree_node* at) {
        // The duplicate is reported and then stored all the same, so the later association
        // replaces the earlier one.
        if (list.actual_entry(i)) Tree_node::error(at, Assoc_E51, ASSOC_E51_TEXT, Symbol_name(formal(i)));
        check(i, e.actual, e.argument != nullptr, formal_conversion);
        list.set_actual(i, e.actual);
        // With a temporary the two arrays differ: the actual is the temporary, the value is the
        // variable that the conversion was applied to.
        if (e.temporary) {
            list.set_value(i, new Var_expr(e.argument, e.actual));
        } else {
            // Actual and value are the same node here, and set_value takes over a reference of its
            // own.
            e.actual->acquire();
            list.set_value(i, e.actual);
        }
    }

    // formal(i) => actual or formal.field => actual: the element of the
    // formal's temporary takes the actual.
    void associate_partial(int k, Expr_node* formal_part, Expr_node* elaborated) {
        // The first part associated with formal k creates the temporary; later parts of the same
        // formal find it here and add to it.
        Var_expr* temporary = Cast_to<Var_expr>(static_cast<Object*>(temporaries.at(k)));
        if (!temporary) {
            Variable_symbol* f = formal(k);
            char number[16];
            // The remainder keeps the number at three digits, 999 being followed by 000. The
            // prefix thus stays seven characters long, as in "tmp004_", and temporary_aggregate
            // counts on that length.
            std::snprintf(number, sizeof number, "%03d", temporary_counter++ % 1000);
            std::string name = std::string("tmp") + number + "_" + Symbol_name(f);
            Variable_symbol* t = table->declare_variable(Safe_strdup(name.c_str()), Kind_variable, f->type, nullptr,
                                                         f->mode_token(), 1, 0);
            temporary = new Var_expr(t, formal_part);
            temporaries.at(k) = temporary;
        }
        Variable_symbol* holder = temporary->variable();
        Variable_symbol* element = nullptr;
        if (Array_elem_expr* e = Cast_to<Array_elem_expr>(formal_part)) {
            element = holder ? holder->element_at(e->index) : nullptr;
        } else if (Record_field_expr* r = Cast_to<Record_field_expr>(formal_part)) {
            Record_variable* record = Cast_to<Record_variable>(holder);
            element = record ? record->field(r->field, formal_part, nullptr) : nullptr;
        }
        // Nothing takes the actual on this path, so its reference is released here; otherwise it
        // goes along with set_value. The element also stays out of the given set.
        if (!element) {
            elaborated->release();
            return;
        }
        element->set_value(elaborated, nullptr, 0);
        given.insert(element);
    }

    void associate(Expr_node* element) {
        Binary_expr* association = As_association(element);
        Expr_node* actual = association ? association->right : element;
        // An association without an actual is dropped before named_seen is set, and its formal is
        // left to complete().
        if (!actual) return;
        if (!association) {
            if (named_seen) {
                Tree_node::error(element, Assoc_E78, ASSOC_E78_TEXT);
                return;
            }
            // With two formals the third positional element raises position to 2 and gets E79, as
            // does each further one.
            if (++position >= list.count()) {
                Text_of text(actual);
                Tree_node::error(element, Assoc_E79, ASSOC_E79_TEXT, list_name(), text.text);
                return;
            }
            store(position, elaborate_actual(actual, formal(position)), false, element);
            return;
        }
        // Set before the formal is looked up, so a positional element after a named one with an
        // unknown formal still gets E78.
        named_seen = true;
        Expr_node* formal_part = association->operand;
        Expr_node* prefix = nullptr;
        // A prefix marks an association in part: it supplies the name to look up, and at the end
        // it selects associate_partial instead of store.
        if (Array_elem_expr* e = Cast_to<Array_elem_expr>(formal_part)) prefix = e->prefix;
        if (Record_field_expr* r = Cast_to<Record_field_expr>(formal_part)) prefix = r->prefix;
        // f(formal) => actual: a conversion on the formal side, taken only
        // when the caller can elaborate it.
        Function_call* conversion = nullptr;
        const Vsymbol* named = nullptr;
        if (Variable_symbol* argument = formal_callback ? Conversion_argument(formal_part) : nullptr) {
            conversion = Cast_to<Function_call>(formal_part);
            named = argument;
        } else if (Sym_expr* s = Cast_to<Sym_expr>(prefix ? prefix : formal_part)) {
            named = s->symbol;
        }
        // The formal is found by name, not by symbol identity, so the symbol in the element may be
        // a different one of the same name.
        int index = named && named->name() ? list.formals->member_index(named->name()) : -1;
        if (index < 0 || index >= list.count()) {
            Text_of text(formal_part);
            Tree_node::error(element, Assoc_E47, ASSOC_E47_TEXT, text.text);
            return;
        }
        // This comes after the lookup because elaboration can declare temporaries and run
        // callbacks, which an unknown formal must not cause.
        Elaborated e = elaborate_actual(actual, formal(index));
        if (conversion) convert_formal(conversion, formal(index), e);
        // A part bypasses store() and with it check(). A formal associated both whole and in part
        // is noticed later, in complete().
        if (prefix)
            associate_partial(index, formal_part, e.actual);
        else
            store(index, e, conversion != nullptr, element);
    }

    // The temporary's element values as an aggregate, nested composites
    // one level at a time; null after E132.
    Aggregate_expr* temporary_aggregate(Variable_symbol* holder, const Tree_node* at) {
        Array_variable* array = Cast_to<Array_variable>(holder);
        if (array && array->is_unconstrained()) {
            Tree_node::error(at, Assoc_E132, ASSOC_E132_TEXT);
            return nullptr;
        }
        Composite_variable* composite = Cast_to<Composite_variable>(holder);
        Aggregate_expr* result = new Aggregate_expr(at, nullptr);
        // Array elements are made on demand: the range says how many there are.
        int n = composite ? composite->element_count() : 0;
        if (array) {
            int left = 0, right = 0;
            // Bounds 7 and 0 give |0 - 7| + 1 = 8, and so do 0 and 7. The subtraction is done in
            // long long because the difference of two ints can overflow. When range() does not
            // return 1 the array counts as empty.
            n = array->range(left, right, 1) == 1
                    ? static_cast<int>(std::llabs(static_cast<long long>(right) - left) + 1)
                    : 0;
        }
        for (int i = 0; i < n; ++i) {
            Variable_symbol* e = holder->element(i);
            if (!e) continue;
            Expr_node* v = nullptr;
            if (Cast_to<Composite_variable>(e)) {
                v = temporary_aggregate(e, at);
            } else if (e->value && given.count(e)) {
                v = e->value;
                // The element keeps its value, so the aggregate needs a reference of its own.
                v->acquire();
            } else {
                // Skips the seven characters of the "tmp004_" prefix so that the message shows the
                // formal's own name. The length test keeps the pointer inside a shorter name.
                const char* name = Symbol_name(e);
                Tree_node::error(at, Assoc_E133, ASSOC_E133_TEXT, std::strlen(name) > 7 ? name + 7 : "");
            }
            // An element without a value still takes its place, as "open", so the ones after it
            // keep their index. complete() then treats the aggregate as open.
            if (!v) v = new Var_expr(table->open_symbol, at);
            result->add_element(v, nullptr);
        }
        return result;
    }

    Expr_node* type_default(Vsymbol* type, Expr_node* actual) {
        if (!type) return nullptr;
        Aggregate_expr* shape = Cast_to<Aggregate_expr>(actual);
        Vsymbol* element = nullptr;
        // An aggregate actual gets a default of the same shape: for one of four entries the
        // element type's left value is asked for four times. complete() can then match the two by
        // index.
        if (shape && type->as_array_type(&element) && element) {
            Aggregate_expr* result = new Aggregate_expr(actual, nullptr);
            for (int i = 0; i < shape->element_count(); ++i) {
                Expr_node* d = element->left_value();
                if (d) result->add_element(d, nullptr);
            }
            return result;
        }
        return type->left_value();
    }

    void complete(int i) {
        Variable_symbol* f = formal(i);
        int mode = Port_mode(f);
        Var_expr* temporary = Cast_to<Var_expr>(static_cast<Object*>(temporaries.at(i)));
        if (temporary) {
            // On E131 the whole actual stays and the parts are not used.
            if (list.actual_entry(i)) {
                Tree_node::error(temporary, Assoc_E131, ASSOC_E131_TEXT, Symbol_name(f));
            } else if (Aggregate_expr* whole = temporary_aggregate(temporary->variable(), temporary)) {
                list.set_actual(i, whole);
                // The aggregate fills both arrays, hence the second reference.
                if (!list.value_at(i)) {
                    whole->acquire();
                    list.set_value(i, whole);
                }
            }
        }
        Expr_node* actual = list.actual_entry(i);
        // A formal that nothing was associated with gets "open" as its actual, while its value
        // stays null unless a default is found below. Without an open symbol in the table the
        // actual stays null, which Names_open treats alike.
        if (!actual && table->open_symbol) {
            list.set_actual(i, new Var_expr(table->open_symbol, nullptr));
            actual = list.actual_entry(i);
        }
        Aggregate_expr* aggregate = Cast_to<Aggregate_expr>(actual);
        bool open = Names_open(table, actual);
        // One open entry is enough to make the whole aggregate count as open.
        if (aggregate)
            for (int k = 0; k < aggregate->element_count() && !open; ++k)
                open = Names_open(table, aggregate->element_value(k));
        // An OUT formal may stay open; other modes need a value here.
        if (mode != Mode_out && open) {
            Expr_node* value = nullptr;
            // The formal's own initial value comes first, whatever the mode. The type's left value
            // is the fallback for modes other than IN, so an open IN formal without an initial
            // value ends in E117.
            if (f->initial_value)
                value = f->initial_value->clone();
            else if (mode != Mode_in)
                value = type_default(f->type, actual);
            if (value && value->bit_value() == -1) {
                Expr_node* evaluated = value->evaluate(nullptr, 0);
                if (evaluated != value) value->release();
                value = evaluated;
            }
            if (!value) {
                Tree_node::error(actual, Assoc_E117, ASSOC_E117_TEXT, Symbol_name(f), list_name());
                return;
            }
            Aggregate_expr* value_aggregate = Cast_to<Aggregate_expr>(value);
            // Entries that were given replace the default's at the same index: default (0, 0, 0)
            // with actual (a, open, c) gives (a, 0, c).
            if (aggregate && value_aggregate)
                for (int k = 0; k < aggregate->element_count(); ++k) {
                    // This local hides the Builder's set of the same name.
                    Expr_node* given = aggregate->element_value(k);
                    if (given && !Names_open(table, given)) {
                        // The old aggregate may be destroyed when set_actual replaces it below, so
                        // an entry moved into the new one needs its own reference, and the merge
                        // has to come before that replacement.
                        given->acquire();
                        value_aggregate->set_element_value(k, given);
                    }
                }
            list.set_actual(i, value);
            value->acquire();
            list.set_value(i, value);
            return;
        }
        // A formal that is not IN needs an object to drive. Open actuals and aggregates are
        // exempt; an expression such as a literal gets E123.
        if (actual && !open && !aggregate && !actual->named_variable() && mode != Mode_in) {
            Text_of text(actual);
            Tree_node::error(actual, Assoc_E123, ASSOC_E123_TEXT, text.text);
        }
    }
};

Assoc_list::Assoc_list(Symbol_table* table, Field_list* formal_list, Tree_node_list* elements, int level,
                       Assoc_callback* formal_callback, Assoc_callback* actual_callback)
    : formals(formal_list), actuals(new Object_array), values(new Object_array) {
    // Opening a scope and closing it at once yields marks with nothing between them, and thus a
    // port list without members. The list is added to the table, as formals is not owned here.
    if (!formals) {
        table->open_scope(nullptr, nullptr);
        Mark_sym_list *open, *close;
        table->close_scope_as_list(open, close);
        formals =
            Cast_to<Field_list>(table->add_symbol(new Field_list(nullptr, open, close, Kind_port_list, nullptr), 1));
    }
    int n = count();
    // The slots must exist before the Builder starts, because set_value stores without a range
    // check.
    for (int i = 0; i < n; ++i) {
        actuals->append(nullptr);
        values->append(nullptr);
    }
    Builder b{*this, table, level, formal_callback, actual_callback, {}, {}};
    for (int i = 0; i < n; ++i) b.temporaries.append(nullptr);
    Tree_node_iterator it(elements);
    while (Tree_node* e = it.next())
        if (Expr_node* element = Cast_to<Expr_node>(e)) b.associate(element);
    // Defaults wait until the last element is placed: a formal may be named late, and one
    // associated in part is complete only when its parts have been collected.
    for (int i = 0; i < n; ++i) b.complete(i);
    // These references belong to the Builder alone. The temporary variables themselves were
    // declared in the table and are not removed here.
    for (int i = 0; i < n; ++i)
        if (Expr_node* t = Cast_to<Expr_node>(static_cast<Object*>(b.temporaries.at(i)))) t->release();
}

// Actual and value are cloned separately, so an entry whose two sides shared one node in the
// source has two nodes in the copy.
Assoc_list::Assoc_list(const Assoc_list& source)
    : Object(), formals(source.formals), actuals(new Object_array), values(new Object_array) {
    for (int i = 0; i < count(); ++i) {
        Expr_node* a = source.actual_entry(i);
        Expr_node* v = source.value_at(i);
        actuals->append(a ? a->clone() : nullptr);
        values->append(v ? v->clone() : nullptr);
    }
}

Assoc_list::~Assoc_list() {
    // The arrays hold plain pointers, so the entries are released before the arrays go. A node
    // shared by both arrays has two references and is released twice. A list without formals has a
    // count of 0 and skips the loop.
    for (int i = count() - 1; i >= 0; --i) {
        if (Expr_node* a = actual_entry(i)) a->release();
        if (Expr_node* v = value_at(i)) v->release();
    }
    delete actuals;
    delete values;
}

void Assoc_list::write_poly(Poly_write* w) const {
    // read_poly must take the three members in this same order.
    Write_object_pointer(w, formals);
    Object_array::write_ptr(w, actuals);
    Object_array::write_ptr(w, values);
}

namespace {

// Once the file is settled: every entry is an expression or null, and both
// arrays have an entry for each formal, as the list's operations expect.
void Check_read_list(const Object* object) {
    const Assoc_list* list = static_cast<const Assoc_list*>(object);
    // The number of formals cannot be asked for while the list itself is pending, so nothing can
    // be compared yet.
    if (Poly_read::is_pending(list->formals)) return;
    int n = list->count();
    for (const Object_array* a : {list->actuals, list->values}) {
        if (Poly_read::is_pending(a)) continue;
        // A missing array or one of another length is refused; set_value, for one, indexes without
        // a check.
        if (!a || static_cast<int>(a->count()) != n) Refuse_design_file();
        for (int i = 0; i < n; ++i) {
            // The slot is read directly because actual_entry and value_at turn an object of
            // another class into null, which would hide the very case tested for.
            Object* e = static_cast<Object**>(a->data())[i];
            if (e && !Poly_read::is_pending(e) && !Cast_to<Expr_node>(e)) Refuse_design_file();
        }
    }
}

}  // namespace

void Assoc_list::read_poly(Poly_read* r) {
    Read_object_pointer(r, formals);
    Read_owned_pointer(r, this, actuals);
    Read_owned_pointer(r, this, values);
    Note_read_node_array(this, &actuals);
    Note_read_node_array(this, &values);
    // The check is registered instead of run here, since the pointers just read may still be
    // pending.
    Note_settle_check(this, Check_read_list);
}

void Assoc_list::write_ptr(Poly_write* w, const Assoc_list* list) { Write_object_pointer(w, list); }
void Assoc_list::read_ptr(Poly_read* r, Assoc_list*& list) { Read_object_pointer(r, list); }

int Assoc_list::count() const { return formals ? formals->member_count() : 0; }

// An index out of range, a missing array and an empty slot all give null, so a caller cannot tell
// them apart. The result is borrowed.
Expr_node* Assoc_list::actual_entry(int index) const {
    if (!actuals || index < 0 || index >= static_cast<int>(actuals->count())) return nullptr;
    return Cast_to<Expr_node>(static_cast<Object*>(actuals->at(index)));
}

Expr_node* Assoc_list::value_at(int index) const {
    if (!values || index < 0 || index >= static_cast<int>(values->count())) return nullptr;
    return Cast_to<Expr_node>(static_cast<Object*>(values->at(index)));
}

// The reference is taken over even when the index is out of range: it is released then, and the
// caller has nothing to clean up.
void Assoc_list::set_actual(int index, Expr_node* actual) {
    if (index < 0 || index >= static_cast<int>(actuals->count())) {
        if (actual) actual->release();
        return;
    }
    // The old node is released last, so the slot does not point at a destroyed node in between.
    Expr_node* old = actual_entry(index);
    actuals->at(index) = actual;
    if (old) old->release();
}

void Assoc_list::set_value(int index, Expr_node* value) {
    Expr_node* old = value_at(index);
    // Unlike set_actual there is no range check; the index must be an existing slot.
    values->at(index) = value;
    if (old) old->release();
}

// Both results are written even when the return is 0, and the actual is lent without a new
// reference.
int Assoc_list::get(int index, Variable_symbol** formal, Expr_node** actual) const {
    *formal = index >= 0 && index < count() ? formals->member(index) : nullptr;
    *actual = actual_entry(index);
    return *formal && *actual;
}

// An unknown name and a formal without an actual both return null. A formal left open is found if
// the table had an open symbol, with the reference to that symbol as its actual.
Variable_symbol* Assoc_list::find(const char* name, Expr_node** actual) const {
    *actual = nullptr;
    int index = name && formals ? formals->member_index(name) : -1;
    if (index < 0 || index >= count()) return nullptr;
    *actual = actual_entry(index);
    return *actual ? formals->member(index) : nullptr;
}

Variable_symbol* Assoc_list::find(const Vsymbol* symbol, Expr_node** actual) const {
    // The match goes by name, so a symbol from another list finds the formal of the same name
    // here; a null symbol finds nothing.
    return find(symbol ? symbol->name() : nullptr, actual);
}

std::ostream& Assoc_list::print(std::ostream& os) const {
    os << "Association list\n";
    Assoc_list_iterator it(this);
    Variable_symbol* formal;
    Expr_node* actual;
    // Formals without an actual do not appear in the output.
    while (it.next(&formal, &actual)) {
        os << Symbol_name(formal) << " => ";
        actual->print(os);
        os << "\n";
    }
    return os;
}

int Assoc_list_iterator::next(Variable_symbol** formal, Expr_node** actual) {
    // The index moves on before the entry is judged, so incomplete entries are passed over, and
    // calls after the end keep returning 0.
    while (index_ < list_->count())
        if (list_->get(index_++, formal, actual)) return 1;
    *formal = nullptr;
    *actual = nullptr;
    return 0;
}
