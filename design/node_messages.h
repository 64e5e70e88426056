// The call trace that follows every message at a node: the subprogram calls
// being elaborated, innermost first.  Callers push a call node before they
// elaborate the call and pop it afterwards.
#pragma once

class Function_call;
class Tree_node;

// Puts the node first on the stack (one more reference).
void Call_trace_push(Tree_node* call);
// Removes the first node and releases it; nothing on an empty stack.
void Call_trace_pop();
// One report line per call, innermost first:
// "\tFunction 'f' called from top.vhd (line 40, col 7)".
void Print_call_trace();
// The innermost function call on the stack, or null.
Function_call* Innermost_function_call();
// Empties the stack (for tests).
void Reset_call_trace();
// On: an error at a node that repeats one said before (its code, place,
// text and calls) is neither said nor counted again.  Off at start: each
// check that fails says so.
void Say_each_error_once(bool on);
