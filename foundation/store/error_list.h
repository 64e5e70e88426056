// Deferred errors: an object that finds an error while it cannot report it
// records it here; its owner takes the chain later and reports it at a
// source position.
#pragma once

#include <cstdint>

#include "foundation/store/store_registry.h"

class Text_msg;

class Error_log : public Object {
    ZYRA_PERSISTENT_NO_FIELDS(Error_log)
public:
    Error_log() = default;
    // Takes over the text (a Safe_malloc block) and the older entries.
    Error_log(int32_t number, char* text, Error_log* older);
    Error_log(const Error_log&) = delete;
    Error_log& operator=(const Error_log&) = delete;
    ~Error_log() override;

    int32_t number() const { return number_; }
    const char* text() const { return text_; }
    Error_log* older() const { return older_; }
    // Reports this entry as an error at the position, then the older ones.
    void report(int line, int column) const;

private:
    int32_t number_ = 0;
    char* text_ = nullptr;
    Error_log* older_ = nullptr;
};

class Error_mgr : public Object {
    ZYRA_PERSISTENT_NO_FIELDS(Error_mgr)
public:
    Error_mgr() = default;
    Error_mgr(const Error_mgr&) = delete;
    Error_mgr& operator=(const Error_mgr&) = delete;
    ~Error_mgr() override;

    // Formats the record's text (at most 200 characters) into a new pending
    // entry on top of `older`; the previous pending chain is deleted.
    void set_error(Error_log* older, Text_msg& msg, const char* format, ...) __attribute__((format(printf, 4, 5)));
    Error_log* take_error_log() override;
    void report_errors(int line, int column);
    [[noreturn]] void abort();

private:
    Error_log* pending = nullptr;
};
