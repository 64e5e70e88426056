// Shared helpers of the object-store tests: byte fixtures, temporary files and
// set members.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/sets/bitset.h"
#include "tests/support/expect_fatal.h"
#include "tests/support/test_support.h"

using Bytes = std::vector<uint8_t>;

struct Fixture {
    Bytes b;
    Fixture& raw(std::initializer_list<int> v) {
        for (int x : v) b.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    Fixture& str(const std::string& s) {
        b.push_back(0x05);
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    Fixture& bytes(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    size_t size() const { return b.size(); }
    Fixture& be32(uint32_t v) { return raw({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)}); }
    // The header of a file and the trailer after it.
    Fixture& finish(int header_class, uint32_t objects, uint32_t classes, const char* program = "<none>",
                    const char* version = nullptr, int header_number = -1) {
        uint32_t h = static_cast<uint32_t>(b.size());
        raw({0x01}).str("Poly_head").raw({header_class});
        raw({header_number < 0 ? int(objects - 1) : header_number, 0x00}).str(program);
        if (version)
            str(version);
        else
            raw({0x04});
        raw({0x04});
        uint32_t t = static_cast<uint32_t>(b.size());
        return be32(0x45D6FE89u).be32(objects).be32(classes).be32(h).be32(t);
    }
};

// A file of the test process's own temporary directory, which goes when the
// process ends.
inline std::string Temp_path(const std::string& name) {
    static Temp_dir dir("store");
    return dir.file(name);
}

// The members of a set in rising order.
inline std::vector<int> Members(const Set& s) {
    std::vector<int> v;
    for (int m = s.next_member(-1); m >= 0; m = s.next_member(m)) v.push_back(m);
    return v;
}
