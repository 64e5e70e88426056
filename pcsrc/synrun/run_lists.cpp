/*
 * Holds the run's word lists and flag word; Strings added to a list stay its property until
 * Clear_run_lists removes and deletes them.
 */
#include "pcsrc/synrun/run_lists.h"

#include "foundation/store/vstring.h"

Object_list Group_all_list;
Object_list Command_list;
const char* const Version_text = "4 IR x66a";
int32_t Synthesis_flags = 0;

void Add_run_word(Object_list& list, const char* text) { list.append(new String(text)); }

void Clear_run_lists() {
    Synthesis_flags = 0;
    for (Object_list* list : {&Group_all_list, &Command_list})
        while (Object* o = list->remove_first()) delete o;
}
