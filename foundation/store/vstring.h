// The persistent owned text: one heap C string (or none) inside an Object.
#pragma once

#include <iosfwd>

#include "foundation/store/store_registry.h"

class String : public Object {
    ZYRA_PERSISTENT(String)
public:
    String() = default;
    explicit String(const char* s);
    String(const char* bytes, int n);
    String(const String& other);
    String& operator=(const String& other) {
        assign(other);
        return *this;
    }
    ~String() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const String* s);
    static void read_ptr(Poly_read* r, String*& s);
    std::ostream& print(std::ostream& os) const override;

    String* assign(const String& other);
    String* assign(const char* s);
    // Old text followed by the argument; a null on either side counts as empty.
    String* append(const char* s);
    String* append(const String& other) { return append(other.text); }
    // Both null: 1; one null: 0; else 1 when the characters are equal.
    int equals(const char* s) const;
    int equals(const String& other) const { return equals(other.text); }
    int length() const;
    const char* find_char(int c) const;
    // The caller takes the text (free it with Safe_free).
    char* release();

    char* text = nullptr;  // owned, from Safe_malloc; null and "" differ
};
