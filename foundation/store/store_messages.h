// Fatal messages and warnings of the object store (design files, compressed
// streams, object model).  Internal to the store.
#pragma once

enum Store_message {
    Store_E7,     // design file cannot be read
    Store_E11,    // graph edge missing from a list
    Store_E16,    // class name registered twice
    Store_E17,    // no memory for a new object
    Store_E23,    // class name not registered
    Store_E24,    // class number never introduced
    Store_E25,    // member object expected
    Store_E26,    // malformed entry
    Store_E27,    // string expected
    Store_E28,    // object number defined twice
    Store_E29,    // waiting pointer overwritten
    Store_E38,    // program version differs
    Store_E49,    // trailer wrong
    Store_E50,    // header missing or of another version
    Store_E65,    // deferred errors abort
    Store_E1400,  // compressed data cannot be decoded
    Store_E1401,  // second compressed stream
    Store_W1400,  // compressor warning
};

// Reports the message with up to two text arguments and ends the run (-1).
class Text_msg;
Text_msg& Store_message_record(Store_message which);

[[noreturn]] void Store_fatal(Store_message which, const char* a = nullptr, const char* b = nullptr);
[[noreturn]] void Store_fatal_int(Store_message which, int a, int b, int c);
void Store_warning(Store_message which, const char* a, const char* b);
