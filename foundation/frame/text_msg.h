// Message records of vhsyn and the message file vhdl.msg.
//
// Every message is a static Text_msg registered under its code ("E22",
// "W1400") when the program starts. Its text comes from vhdl.msg, read once
// at the start of a run and loaded lazily; the call site's text is the
// fallback. A text read from the file is a printf format, so it is used only
// when its conversions match those of the built-in text (given at
// registration or by the first call site); otherwise the built-in text is
// used. A code with no text anywhere prints its prefix and code only.
//
// A module declares its messages as static records and reports through the
// entry points of foundation/report.h with the same text at the call site:
//
//     static Text_msg E302_msg("E302", "Signal '%s' is not declared");
//     ...
//     Error_at(line, column, E302_msg, "Signal '%s' is not declared", name);
//
// and adds "E302 :Signal '%s' is not declared" to data/vhdl.msg, in a block
// of its own. tests/support/msg_file_check.h checks the file against the
// records that a test binary links.
#pragma once

#include <cstdint>

class Text_msg {
public:
    // Registers the record under the code (a static string). The built-in text,
    // when given, is the text of record: its conversions are the arguments the
    // code is reported with. A null code makes an unregistered record with
    // number -1 (a message without code).
    explicit Text_msg(const char* code, const char* builtin = nullptr);

    // Makes the text ready: a pending text is loaded; a record still without
    // text takes the default text. The first default given sticks.
    Text_msg& resolve(const char* default_text);
    // Reads a pending text from the message file; returns the text or null.
    const char* load_text();

    const char* code() const { return code_; }
    int number() const { return number_; }
    // The text in use; null when there is none yet.
    const char* text() const { return text_; }
    // The text of record: the built-in text, else the first default given.
    const char* builtin() const { return builtin_; }
    bool found() const { return flags_ & found_flag; }
    bool pending() const { return flags_ & pending_flag; }
    bool registered() const { return registered_; }

    enum { found_flag = 1, pending_flag = 2 };

private:
    friend int Read_text_msgs(const char* name);
    friend void Forget_text_msgs();
    void take_file_text(const char* file_text);

    const char* text_ = nullptr;
    long offset_ = 0;  // file offset of a pending text
    int16_t number_ = -1;
    uint8_t flags_ = 0;
    bool registered_ = false;
    const char* code_;
    const char* builtin_;

    Text_msg(const Text_msg&) = delete;
    Text_msg& operator=(const Text_msg&) = delete;
};

// Reads the index of the message file: the name itself when that file
// exists, else along PATH. 1 when found and read, else 0. Lines of any
// length are read whole.
int Read_text_msgs(const char* name);
// Warns about every registered code that the message file lacks.
void Check_text_msgs();
// Removes one '\r' at the end of the text; returns its length before.
int Strip_carriage_return(char* text);

// 1 when the two printf formats take the same arguments (the same conversions
// in the same order); a format with "%n" or an unknown conversion matches
// nothing.
int Msg_conversions_match(const char* text, const char* reference);

// The registered record of a code, or null.
Text_msg* Find_text_msg(const char* code);
// Calls f for every registered record in registry order.
void For_each_text_msg(void (*f)(Text_msg& msg, void* data), void* data);
// Closes the message file and clears the found and pending marks of every
// record (texts already in use stay), so that a message file can be read
// again; for tests.
void Forget_text_msgs();
