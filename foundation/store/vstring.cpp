// Persistent strings.
#include "foundation/store/vstring.h"

#include <cstring>
#include <ostream>

#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass String::class_record;

String::String(const char* s) : text(Safe_strdup(s)) {}

// A negative count is taken as 0, and the result is then "" rather than null. A zero byte inside
// the data is copied, but length() stops at it.
String::String(const char* bytes, int n) {
    if (n < 0) n = 0;
    text = static_cast<char*>(Safe_malloc(n + 1));
    if (n) std::memcpy(text, bytes, n);
    text[n] = 0;
}

String::String(const String& other) : Object(), text(Safe_strdup(other.text)) {}

String::~String() { Safe_free(text); }

String* String::assign(const String& other) {
    if (&other != this) assign(other.text);
    return this;
}

String* String::assign(const char* s) {
    if (s == text) return this;
    // The copy is made before the old text is freed because s may point into it, for example at
    // text + 1.
    char* copy = Safe_strdup(s);
    Safe_free(text);
    text = copy;
    return this;
}

String* String::append(const char* s) {
    size_t a = text ? std::strlen(text) : 0, b = s ? std::strlen(s) : 0;
    // The old text is freed only after both parts are copied, so a string can be appended to
    // itself. The result is never null.
    char* joined = static_cast<char*>(Safe_malloc(a + b + 1));
    if (a) std::memcpy(joined, text, a);
    if (b) std::memcpy(joined + a, s, b);
    joined[a + b] = 0;
    Safe_free(text);
    text = joined;
    return this;
}

int String::equals(const char* s) const {
    // If either side is null, the result is 1 only when both are, so strcmp never sees a null.
    if (!text || !s) return !text && !s;
    return std::strcmp(text, s) == 0;
}

int String::length() const { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Searching for 0 finds the terminator, as strchr does.
const char* String::find_char(int c) const { return text ? std::strchr(text, c) : nullptr; }

char* String::release() {
    char* t = text;
    text = nullptr;
    return t;
}

std::ostream& String::print(std::ostream& os) const {
    if (text) os << text;
    return os;
}

void String::write_poly(Poly_write* w) const { w->write_string(text); }

void String::read_poly(Poly_read* r) {
    // The old text has to go first, because the reader puts a new pointer in its place.
    Safe_free(text);
    r->read_string(text);
}

void String::write_ptr(Poly_write* w, const String* s) { Write_object_pointer(w, s); }

void String::read_ptr(Poly_read* r, String*& s) { Read_object_pointer(r, s); }
