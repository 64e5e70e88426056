/*
 * Builds array types and derives others from them: constrained arrays, slices and copies with
 * literal bounds. A multi-dimensional array is a chain in which each Array_type holds one index
 * and, in type, the array of the remaining dimensions, so queries by dimension answer for their
 * own index or recurse into type. New types pass through the symbol table's intern, and the code
 * must go on with the pointer that returns, not the one it made. Derived types are handed
 * base_array, so they still lead to the array they came from.
 */
#include "design/array_types.h"

#include <cstring>
#include <ostream>
#include <string>

#include "design/range_types.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/tree_node.h"
#include "design/vsymbol_messages.h"
#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Array_type::class_record;
Metaclass Slice_type::class_record;

namespace {

// Without a table the new symbol itself is the result, so it is not shared.
Vsymbol* Intern(Symbol_table* table, Vsymbol* made) { return table ? table->intern(made) : made; }

const char* Name_or_empty(const Vsymbol* s) {
    const char* n = s ? s->name() : nullptr;
    return n ? n : "";
}

// "array(constraint)": constrained arrays and slices.
char* Constrained_array_name(const Vsymbol* array, const Vsymbol* constraint) {
    return Safe_strdup((std::string(Name_or_empty(array)) + "(" + Name_or_empty(constraint) + ")").c_str());
}

}  // namespace

Array_type::Array_type(char* name, Vsymbol* index_type, Vsymbol* element, Symbol_table* table, int own,
                       Array_type* base)
    : Vsymbol(name, Kind_type, element), base_array(base ? base : this), own_length(own) {
    if (Index_list_type* list = Cast_to<Index_list_type>(index_type)) {
        index = list->take_first();
        if (list->index_count() > 0) {
            // take_first has shortened the list, so the nested constructor sees only the remaining
            // indexes. For three indexes the innermost array has dims 1, the next 2 and this one
            // 3.
            Vsymbol* rest = Intern(table, new Array_type(nullptr, list, element, table, 0, nullptr));
            type = rest;
            Array_type* rest_array = Cast_to<Array_type>(rest);
            dims = static_cast<int16_t>(rest_array ? rest_array->dims + 1 : 2);
        } else {
            // The level that takes the last index disposes of the list, which must leave the table
            // before it is deleted.
            if (table) table->unlink(list);
            delete list;
        }
    } else {
        index = index_type;
    }
    const char* i = index ? index->name() : nullptr;
    const char* e = type ? type->name() : nullptr;
    if (!name_text && i && e) set_name(Safe_strdup((std::string("(") + i + ") of '" + e + "'").c_str()));
}

void Array_type::write_poly(Poly_write* w) const {
    Vsymbol::write_ptr(w, index);
    w->write_short(dims);
    Write_object_pointer(w, base_array);
    w->write_long(own_length);
}

void Array_type::read_poly(Poly_read* r) {
    Vsymbol::read_ptr(r, index);
    r->read_short(dims);
    Read_object_pointer(r, base_array);
    r->read_long(own_length);
}

std::ostream& Array_type::print(std::ostream& os) const {
    Vsymbol::print(os) << "\nArray_type:  " << index << "\n";
    return os;
}

Vsymbol* Array_type::base_type() { return base_array ? base_array : this; }

int Array_type::range(int& left, int& right, int dimension) {
    // A dimension outside 1 to dims still gets the first dimension's bounds, but the result is -1,
    // so callers must look at the result and not just the bounds. Without an index the result is 0
    // and the bounds stay untouched.
    if (dimension < 2 || dimension > dims) {
        if (!index) return 0;
        int known = index->range(left, right, 1);
        return dimension == 1 ? known : -1;
    }
    // Dimension 3 of this array is dimension 2 of its element array, and so on down the chain.
    Array_type* element = Cast_to<Array_type>(type);
    return element ? element->range(left, right, dimension - 1) : 0;
}

int Array_type::direction(int dimension) {
    if (dimension == 1) return index ? index->direction(1) : 0;
    // Unlike range, a dimension outside the array gives plain 0 here.
    if (dimension < 1 || dimension > dims) return 0;
    Array_type* element = Cast_to<Array_type>(type);
    return element ? element->direction(dimension - 1) : 0;
}

int Array_type::index_range(int& left, int& right) { return range(left, right, 1); }

int Slice_type::index_range(int& left, int& right) {
    return index && index->type ? index->type->range(left, right, 1) : 0;
}

int Array_type::value_count() {
    if (!index || !type) return 0;
    int a = index->value_count();
    int b = type->value_count();
    // Zero is tested before the negative results, so it wins when one side is 0 and the other -1.
    if (a == 0 || b == 0) return 0;
    if (a < 0 || b < 0) return -1;
    // Each of the a positions can hold b element values, so the count is b multiplied by itself a
    // times: 4 positions of a two-valued element give 16, while 15 positions reach 32768 and give
    // -1. Testing inside the loop stops the product long before it could overflow.
    long long count = 1;
    for (int i = 0; i < a; ++i) {
        count *= b;
        if (count > 32767) return -1;
    }
    return static_cast<int>(count);
}

int Array_type::static_value(Expr_node* expr, int& value, int already_evaluated) {
    return index ? index->static_value(expr, value, already_evaluated) : 0;
}

Vsymbol* Array_type::constrain(Symbol_table* table, Vsymbol* constraint) {
    if (!table) table = Primary_symbol_table();
    Index_list_type* list = Cast_to<Index_list_type>(constraint);
    // A lone constraint on a one-dimensional array gives a name made of this array and the
    // constraint; the list path below leaves the naming to the constructor.
    if (dims == 1 && !list) {
        Vsymbol* constrained_index = Intern(table, new Constrained_type(index, constraint));
        return Intern(table, new Array_type(Constrained_array_name(this, constraint), constrained_index, type, table, 0,
                                            base_array));
    }
    int given = list ? list->index_count() : 0;
    if (list && given == dims) {
        Vsymbol* first = list->take_first();
        Vsymbol* element = type;
        if (list->index_count() > 0) {
            // The element array has one dimension fewer and the list one constraint fewer, so the
            // counts match again at the next level. The level that empties the list deletes it.
            element = type ? type->constrain(table, list) : nullptr;
        } else {
            if (table) table->unlink(list);
            delete list;
        }
        Vsymbol* constrained_index = index ? index->constrain(table, first) : first;
        Array_type* made = new Array_type(nullptr, constrained_index, element, table, 0, base_array);
        // The constructor was given a single index, not a list, and left dims at 1. The real
        // number must be set before interning, since Intern may return a different object.
        made->dims = dims;
        return Intern(table, made);
    }
    // A constraint that is not a list counts as 1, so a single range on a two-dimensional array
    // reports 1 against 2. The caller gets this type back unchanged, not null.
    Tree_node::error(nullptr, Vsymbol_E127, VSYMBOL_E127_TEXT, list ? given : 1, static_cast<int>(dims));
    return this;
}

// Distinct type objects still match when their names are equal, or both missing, and their element
// types match.
int Array_type::same_type(Vsymbol* other) {
    if (Vsymbol::same_type(other)) return 1;
    Array_type* array = Cast_to<Array_type>(other);
    if (!array || !array->type || !type) return 0;
    const char* mine = name();
    const char* theirs = array->name();
    bool same_name = mine && theirs ? std::strcmp(mine, theirs) == 0 : mine == theirs;
    return same_name && array->type->same_type(type);
}

// Looser than same_type: names are not compared, so arrays with different index ranges are
// accepted as long as their elements agree.
int Array_type::accepts_type(Vsymbol* other) {
    if (Vsymbol::same_type(other)) return 1;
    Array_type* array = Cast_to<Array_type>(other);
    return array && array->type && type && array->type->same_type(type);
}

Vsymbol* Array_type::slice(Symbol_table* table, Vsymbol* range_constraint) {
    if (!table) table = Primary_symbol_table();
    Vsymbol* slice_index = Intern(table, new Constrained_type(index, range_constraint));
    return Intern(table,
                  new Slice_type(Constrained_array_name(this, range_constraint), slice_index, type, table, base_array));
}

Vsymbol* Array_type::literal_copy(Symbol_table* table) {
    int left, right;
    // Only a result of exactly 1 counts as known bounds; both 0 and -1 end the copy.
    if (!index || index->range(left, right, 1) != 1) return nullptr;
    Vsymbol* element = type;
    // An array element is copied as well, whether it is a further dimension or an element type in
    // its own right, so a single range that is not static at any depth makes the whole result
    // null.
    if (Array_type* inner = Cast_to<Array_type>(type)) {
        element = inner->literal_copy(table);
        if (!element) return nullptr;
    }
    // Any direction other than -1, including an unknown 0, is written as an ascending range.
    int token = index->direction(1) == -1 ? Direction_downto : Direction_to;
    Vsymbol* literal_range = Intern(table, new Range_type(left, token, right, index->base_type()));
    Array_type* copy = new Array_type(nullptr, literal_range, element, table, own_length, base_array);
    copy->dims = dims;
    return Intern(table, copy);
}

Vsymbol* Index_type_of_dimension(Vsymbol* array, int dimension) {
    Array_type* a = Cast_to<Array_type>(array);
    if (!a || dimension < 1) return nullptr;
    // Follows the element types without consulting dims, so for a one-dimensional array of arrays
    // dimension 2 gives the element's index type.
    return dimension == 1 ? a->index : Index_type_of_dimension(a->type, dimension - 1);
}

Array_type* Vsymbol::as_array_type(Vsymbol** element) {
    Array_type* a = Cast_to<Array_type>(this);
    // Set to null for a symbol that is no array, so the caller never reads a stale element.
    if (element) *element = a ? a->type : nullptr;
    return a;
}
