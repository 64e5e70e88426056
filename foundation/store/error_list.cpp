// Deferred error lists.
#include "foundation/store/error_list.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/frame/allocator.h"
#include "foundation/frame/report.h"
#include "foundation/frame/text_msg.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/store_messages.h"

// Holds errors back as a chain, newest first, until a source position is known. Each entry owns
// its text and the older entries behind it. Error_mgr keeps one pending chain, which is either
// handed to a caller or reported and deleted.
Metaclass Error_log::class_record;
Metaclass Error_mgr::class_record;

Error_log::Error_log(int32_t number, char* text, Error_log* older) : number_(number), text_(text), older_(older) {}

Error_log::~Error_log() {
    Safe_free(text_);
    // The chain may be long: delete it without recursion.
    Error_log* next = older_;
    while (next) {
        Error_log* after = next->older_;
        // Cuts the entry loose first, so that its own destructor finds no chain to delete.
        next->older_ = nullptr;
        delete next;
        next = after;
    }
}

static void Report_error(int number, int line, int column, const char* text, ...) {
    va_list args;
    va_start(args, text);
    Error_v(number, line, column, text, args);
    va_end(args);
}

void Error_log::report(int line, int column) const {
    // Passing the text as an argument to "%s" keeps percent signs in it from being read as
    // conversions.
    for (const Error_log* e = this; e; e = e->older_)
        Report_error(e->number_, line, column, "%s", e->text_ ? e->text_ : "");
}

Error_mgr::~Error_mgr() { delete pending; }

void Error_mgr::set_error(Error_log* older, Text_msg& msg, const char* format, ...) {
    char buffer[200];
    msg.resolve(format);
    const char* text = msg.text() ? msg.text() : format;
    // A text from the message file serves only with the same arguments.
    if (format && text != format && !Msg_conversions_match(text, format)) text = format;
    va_list args;
    va_start(args, format);
    if (text)
        std::vsnprintf(buffer, sizeof buffer, text, args);
    else
        buffer[0] = 0;
    va_end(args);
    // The older chain must not be the pending one, which dies here; take_error_log() releases it
    // first.
    delete pending;
    pending = new Error_log(msg.number(), Safe_strdup(buffer), older);
}

// The caller owns the chain from here on.
Error_log* Error_mgr::take_error_log() {
    Error_log* chain = pending;
    pending = nullptr;
    return chain;
}

void Error_mgr::report_errors(int line, int column) {
    Error_log* chain = take_error_log();
    if (!chain) return;
    chain->report(line, column);
    delete chain;
}

void Error_mgr::abort() {
    report_errors(0, 0);
    Store_fatal(Store_E65);
}
