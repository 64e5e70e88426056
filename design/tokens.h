// The analyser's token numbers as the design files store them: operators of
// expressions, declaration kinds, port modes, guarded-signal kinds and range
// directions; and the predefined codes that mark the standard symbols.
#pragma once

// Operator tokens of Unary_expr, Binary_expr and Function_call.  The
// one-character operators are their character codes.
enum Operator_token {
    Op_none = 0,
    Op_concat = 38,        // &
    Op_multiply = 42,      // *
    Op_plus = 43,          // +
    Op_minus = 45,         // -
    Op_divide = 47,        // /
    Op_less = 60,          // <
    Op_equal = 61,         // =
    Op_greater = 62,       // >
    Op_arrow_le = 266,     // <= printed only (the relational one is Op_less_equal)
    Op_association = 267,  // =>
    Op_assign = 288,       // := printed only
    Op_nand = 325,
    Op_nor = 326,
    Op_and = 327,
    Op_or = 328,
    Op_xor = 329,
    Op_xnor = 330,
    Op_sll = 331,
    Op_srl = 332,
    Op_sla = 333,
    Op_sra = 334,
    Op_rol = 335,
    Op_ror = 336,
    Op_not_equal = 337,   // /=
    Op_less_equal = 338,  // <=
    Op_greater_equal = 339,
    Op_not = 341,
    Op_abs = 342,
    Op_power = 343,  // **
    Op_mod = 344,
    Op_rem = 345,
    Op_after = 359,
    Op_signal_marker = 366,  // unary marker: the operand gets a signal of its own
};

// Declaration kinds (the Vsymbol kind field).
enum Kind_token {
    Kind_port_list = 290,
    Kind_generic_list = 291,
    Kind_entity = 364,
    Kind_configuration = 365,
    Kind_signal = 366,
    Kind_variable = 367,
    Kind_constant = 368,
    Kind_architecture = 369,
    Kind_group = 373,
    Kind_port = 375,
    Kind_generic = 376,
    Kind_type = 378,
    Kind_subtype = 379,
    Kind_file = 381,
    Kind_function = 383,
    Kind_procedure = 384,
    Kind_enum_literal = 385,
    Kind_component = 386,
    Kind_label = 387,
    Kind_package = 389,
    Kind_library = 390,
    Kind_attribute = 391,
    Kind_configuration_spec = 393,
};

enum Mode_token {
    Mode_in = 293,
    Mode_out = 294,
    Mode_inout = 295,
    Mode_buffer = 296,
    Mode_linkage = 297,
};

enum Signal_kind_token {
    Signal_kind_register = 357,
    Signal_kind_bus = 358,
};

enum Direction_token {
    Direction_to = 279,
    Direction_downto = 280,
};

// Predefined codes (the Vsymbol code field): standard types, the predefined
// attribute names and a few marker symbols.
enum Predefined_code {
    Code_none = 0,
    Code_bit = 1,
    Code_std_ulogic = 2,
    Code_std_logic = 3,
    Code_resolved = 4,
    Code_x01z = 5,
    Code_integer = 6,
    Code_natural = 7,
    Code_boolean = 8,
    Code_character = 9,
    Code_string = 10,
    Code_aggregate_type = 11,
    Code_null_type = 12,
    Code_marker = 13,
    Code_port_state_att = 14,
    Code_event = 15,
    Code_last_value = 16,
    Code_left = 17,
    Code_right = 18,
    Code_high = 19,
    Code_low = 20,
    Code_length = 21,
    Code_base = 22,
    Code_pos = 23,
    Code_val = 24,
    Code_succ = 25,
    Code_pred = 26,
    Code_rightof = 27,
    Code_leftof = 28,
    Code_open = 29,
};
