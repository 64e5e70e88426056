// Message records of the object store.  The built-in texts are the texts of
// record; vhdl.msg may give others with the same conversions.
#include "foundation/store/store_messages.h"

#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"

namespace {

// Pairs a record with its built-in text, which the functions below pass along with it.
struct Store_text {
    Text_msg msg;
    const char* text;
};

// Store_message values index this table directly, so entry order must equal enumerator order:
// Store_E7 is entry 0, Store_E65 entry 14, Store_W1400 entry 17. A new message needs the same
// place in both, or the later ones report the wrong text.
Store_text texts[] = {
    {Text_msg("E7", "Can't read the design file."), "Can't read the design file."},
    {Text_msg("E11", "Directed graph: edge %d is missing from the lists of node %d."),
     "Directed graph: edge %d is missing from the lists of node %d."},
    {Text_msg("E16", "Class '%s' is registered twice."), "Class '%s' is registered twice."},
    {Text_msg("E17", "No memory for a new object."), "No memory for a new object."},
    {Text_msg("E23", "Design file: class '%s' is unknown to this program."),
     "Design file: class '%s' is unknown to this program."},
    {Text_msg("E24", "Design file: class number used before it was introduced."),
     "Design file: class number used before it was introduced."},
    {Text_msg("E25", "Design file: member object expected."), "Design file: member object expected."},
    {Text_msg("E26", "Design file: invalid entry."), "Design file: invalid entry."},
    {Text_msg("E27", "Design file: string expected."), "Design file: string expected."},
    {Text_msg("E28", "Design file: object number defined twice."), "Design file: object number defined twice."},
    {Text_msg("E29", "Design file: a reference was overwritten before its object was read."),
     "Design file: a reference was overwritten before its object was read."},
    {Text_msg("E38", "Design file of version %s; version %s is required."),
     "Design file of version %s; version %s is required."},
    {Text_msg("E49", "Not a design file: its trailer is invalid."), "Not a design file: its trailer is invalid."},
    {Text_msg("E50", "Design file header missing or of an unknown version."),
     "Design file header missing or of an unknown version."},
    {Text_msg("E65", nullptr), nullptr},
    {Text_msg("E1400", "file-io:%s"), "file-io:%s"},
    {Text_msg("E1401", "Only one compressed file can be open at a time: %s"),
     "Only one compressed file can be open at a time: %s"},
    {Text_msg("W1400", "file-io: %s%s"), "file-io: %s%s"},
};

}  // namespace

// Gives the table's own record, so a change made through it shows in later reports.
Text_msg& Store_message_record(Store_message which) { return texts[which].msg; }

// Null arguments become empty strings, so a %s conversion does not meet a null pointer. E65 has no
// text and goes out without arguments.
void Store_fatal(Store_message which, const char* a, const char* b) {
    Store_text& t = texts[which];
    if (!t.text) Fatal(t.msg, nullptr);
    Fatal(t.msg, t.text, a ? a : "", b ? b : "");
}

// For texts with %d conversions such as E11. The text is not tested for null here, so the message
// must not be E65.
void Store_fatal_int(Store_message which, int a, int b, int c) {
    Store_text& t = texts[which];
    Fatal(t.msg, t.text, a, b, c);
}

// Not declared noreturn, unlike the fatal forms: the caller goes on after the report.
void Store_warning(Store_message which, const char* a, const char* b) {
    Store_text& t = texts[which];
    Warning(t.msg, t.text, a ? a : "", b ? b : "");
}
