// Helpers of equation synthesis that tests reach directly.
#pragma once

// The value of a register that never changes, from the bit values of its
// data (0, 1, -1 when not constant), its reset and its set condition (0, 1;
// 0 when absent): 0 or 1, or -1 when it is a register after all.  Reset wins
// over set, set over the data.
int Register_constant(int data, int reset, int set);

class Expr_node;
// 0 or 1 for a value that is a literal with a boolean value ('0', '1',
// std_logic's 'L' and 'H', false, true), else -1.
int Default_bit(Expr_node* value);
