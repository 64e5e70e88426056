// Array types: the index type of the first dimension, the element type (for
// a multi-dimensional array, the array type of the remaining dimensions), the
// unconstrained array that a constrained one derives from, and slices.
#pragma once

#include <cstdint>

#include "design/vsymbol.h"

class Array_type : public Vsymbol {
    ZYRA_PERSISTENT(Array_type)
public:
    Array_type() = default;
    // Takes over the name; without one the type is named
    // "(index) of 'element'".  An Index_list_type index is spread over the
    // dimensions: its first constraint indexes this array, the rest an
    // interned element array (the list is then deleted).
    Array_type(char* name, Vsymbol* index, Vsymbol* element, Symbol_table* table, int own_length, Array_type* base);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    Vsymbol* base_type() override;
    int is_discrete() override { return 0; }
    int range(int& left, int& right, int dimension) override;
    int direction(int dimension) override;
    // The number of distinct array values, -1 above 32767.
    int value_count() override;
    int static_value(Expr_node* expr, int& value, int already_evaluated) override;
    // A constrained array type, interned; error E127 when the number of
    // index constraints does not match the dimensions.
    Vsymbol* constrain(Symbol_table* table, Vsymbol* constraint) override;
    int same_type(Vsymbol* other) override;
    int accepts_type(Vsymbol* other) override;
    // The bounds of the first dimension.
    virtual int index_range(int& left, int& right);  // slot 27

    // The interned slice type "name(range)" of this array.
    Vsymbol* slice(Symbol_table* table, Vsymbol* range_constraint);
    // A copy whose every dimension has a literal range; null when a range is
    // not static.
    Vsymbol* literal_copy(Symbol_table* table);

    Vsymbol* index = nullptr;  // index type of dimension 1
    int16_t dims = 1;
    Array_type* base_array = nullptr;  // itself when it constrains none
    int32_t own_length = 0;            // objects carry their own used length
};

class Slice_type : public Array_type {
    ZYRA_PERSISTENT_NO_FIELDS(Slice_type)
public:
    Slice_type() = default;
    Slice_type(char* name, Vsymbol* index, Vsymbol* element, Symbol_table* table, Array_type* base)
        : Array_type(name, index, element, table, 0, base) {}

    // The range of the base type of the sliced array's index.
    int index_range(int& left, int& right) override;
};

// The index type of a dimension (from 1) of an array type, or null.
Vsymbol* Index_type_of_dimension(Vsymbol* array, int dimension);
