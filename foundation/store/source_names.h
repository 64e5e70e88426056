// The table of source file names that design nodes refer to by number.  Names
// can be stored relative to the directory named by an environment variable
// (the anchor), so that a design file keeps working when the tree moves.
#pragma once

#include "foundation/store/pcontainers.h"
#include "foundation/store/store_registry.h"
#include "foundation/store/vstring.h"

class Source_names : public Object {
    ZYRA_PERSISTENT(Source_names)
public:
    Source_names() = default;
    explicit Source_names(const char* anchor_variable);
    Source_names(const Source_names&) = delete;
    Source_names& operator=(const Source_names&) = delete;
    ~Source_names() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Source_names* s);
    static void read_ptr(Poly_read* r, Source_names*& s);

    // Appends a copy and makes it the current file; returns the previous current number.
    int add(const char* file_name);
    // The name of number n (-1: the current file), without its directory when
    // it lies in the working directory; null for a negative number or a
    // number without a name (a number beyond the table extends it).
    const char* file_name(int n);
    int count() const { return static_cast<int>(names.count()); }
    int find(const char* file_name);
    void append_all(Source_names& other);
    // Writes the name and a newline to the standard error stream.
    void print_name(int n);

    static const char* relative_prefix;  // "$$REL$$"

    Object_array names;  // of String
    int32_t current = -1;
    String anchor;  // name of the anchor's environment variable
};
