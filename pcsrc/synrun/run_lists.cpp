#include "pcsrc/synrun/run_lists.h"

#include "foundation/vstring.h"

Object_list Group_all_list;
Object_list Command_list;
const char* const Version_text = "4 IR x66a";

void Add_run_word(Object_list& list, const char* text) { list.append(new String(text)); }
