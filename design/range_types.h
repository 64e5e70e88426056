// Scalar type symbols: integer ranges (L TO R, L DOWNTO R), types with a
// range constraint, the index constraints of a multi-dimensional array
// before they are distributed, and access types.
//
// Types made during elaboration have no declared name: they are named by a
// canonical text of their parts and added with Symbol_table::intern, so that
// every use of the same constrained type shares one symbol.
#pragma once

#include <cstdint>

#include "design/tokens.h"
#include "design/vsymbol.h"

class Object_list;

class Range_type : public Vsymbol {
    ZYRA_PERSISTENT(Range_type)
public:
    Range_type() = default;
    // Static bounds; named "7 downto 0".  The direction is a token (TO,
    // DOWNTO, or 0 for none).
    Range_type(int left, int direction_token, int right, Vsymbol* parent_type);
    // Bounds as expressions (their references taken over), evaluated at the
    // first use; named by their texts.
    Range_type(Expr_node* left, int direction_token, Expr_node* right, Vsymbol* parent_type);
    ~Range_type() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    int range(int& left, int& right, int dimension) override;
    int direction(int dimension) override;
    void push_constant_value(Tree_node_list* list) override;
    void take_constant_value(Tree_node_iterator& values) override;
    int scalar_direction() override;
    // The position of the value from the left bound (error E80 outside).
    int static_value(Expr_node* expr, int& value, int already_evaluated) override;
    // The bounds are evaluated again at the next use.
    void initialize(Handle_function* handler) override;

    void bound_exprs(Expr_node*& left_bound, Expr_node*& right_bound) const;

    Expr_node* left_expr = nullptr;   // one reference, or null
    Expr_node* right_expr = nullptr;  // one reference, or null
    int32_t left = 0;
    int32_t right = 0;
    int16_t dir = 0;  // 1 TO, -1 DOWNTO, 0 none
    int16_t evaluated = 0;

private:
    void evaluate_bounds();
};

// A type with a range constraint: `type` is the constrained type's base.
class Constrained_type : public Vsymbol {
    ZYRA_PERSISTENT(Constrained_type)
public:
    Constrained_type() = default;
    // Named "T (C)" when both have names.
    Constrained_type(Vsymbol* constrained, Vsymbol* constraint);
    // A named TYPE over the table's integer type (the name taken over).
    Constrained_type(char* name, Vsymbol* constraint, Symbol_table* table);

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    int range(int& left, int& right, int dimension) override;
    int direction(int dimension) override;
    int scalar_direction() override;
    int static_value(Expr_node* expr, int& value, int already_evaluated) override;

    Vsymbol* constraint = nullptr;  // a Range_type, an Index_list_type or another type
};

// The index constraints of a multi-dimensional array, in order.
class Index_list_type : public Vsymbol {
    ZYRA_PERSISTENT(Index_list_type)
public:
    Index_list_type() = default;
    // Takes over the name.
    explicit Index_list_type(char* name);
    ~Index_list_type() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);

    std::ostream& print(std::ostream& os) const override;
    void add_index(Vsymbol* constraint);
    int index_count() const;
    // The first constraint, taken off the list (null when empty).
    Vsymbol* take_first();

    Object_list* indexes = nullptr;  // owned list of constraint symbols (not owned)
};

// `type` is the designated type.
class Access_type : public Vsymbol {
    ZYRA_PERSISTENT_NO_FIELDS(Access_type)
public:
    Access_type() = default;
    // Takes over the name.
    Access_type(char* name, Vsymbol* designated) : Vsymbol(name, Kind_type, designated) {}

    Vsymbol* base_type() override { return this; }
    int range(int& left, int& right, int dimension) override;
    int direction(int dimension) override;
    int same_type(Vsymbol* other) override;
};
