// Message texts of the object store; the texts of the message file take
// their place when it is read.
#include "foundation/store_messages.h"

#include <cstdio>
#include <string>

#include "foundation/object.h"

namespace {

struct Store_text {
    const char* code;
    const char* text;
};

// Indexed directly by Store_message, so the rows must stay in the order of its values; a row added
// or moved here needs the same change there.
const Store_text texts[] = {
    {"E7", "Can't read the design file."},
    {"E11", "Directed graph: edge %d is missing from the lists of node %d."},
    {"E16", "Class '%s' is registered twice."},
    {"E17", "No memory for a new object."},
    {"E23", "Design file: class '%s' is unknown to this program."},
    {"E24", "Design file: class number used before it was introduced."},
    {"E25", "Design file: member object expected."},
    {"E26", "Design file: invalid entry."},
    {"E27", "Design file: string expected."},
    {"E28", "Design file: object number defined twice."},
    {"E29", "Design file: a reference was overwritten before its object was read."},
    {"E38", "Design file of version %s; version %s is required."},
    {"E49", "Not a design file: its trailer is invalid."},
    {"E50", "Design file header missing or of an unknown version."},
    {"E65", "Errors found while building an object."},
    {"E1400", "file-io:%s"},
    {"E1401", "Only one compressed file can be open at a time: %s"},
    {"W1400", "file-io: %s%s"},
};

// For texts whose placeholders are all %s; null arguments print as nothing and surplus ones are
// ignored. Store_E16 with "Set" gives "(E16) Class 'Set' is registered twice." The text after the
// code is cut at 599 characters.
std::string Format(Store_message which, const char* a, const char* b) {
    const Store_text& t = texts[which];
    char buffer[600];
    std::snprintf(buffer, sizeof buffer, t.text, a ? a : "", b ? b : "");
    return std::string("(") + t.code + ") " + buffer;
}

}  // namespace

void Store_fatal(Store_message which, const char* a, const char* b) {
    Object_fatal(Format(which, a, b).c_str());
}

// The counterpart for texts with %d, such as E11, which uses a and b and ignores c. A text with %s
// must not come here, as the integers would be read as pointers.
void Store_fatal_int(Store_message which, int a, int b, int c) {
    char buffer[600];
    std::snprintf(buffer, sizeof buffer, texts[which].text, a, b, c);
    Object_fatal((std::string("(") + texts[which].code + ") " + buffer).c_str());
}

// Prints to stderr and returns, so the caller carries on.
void Store_warning(Store_message which, const char* a, const char* b) {
    std::fprintf(stderr, "Warning: %s\n", Format(which, a, b).c_str());
}
