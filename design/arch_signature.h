// The static values that select an architecture specialised for one
// instance: its generics' values and the bounds of its ports whose arrays
// carry their own length.  Two instances with equal signatures share one
// elaborated architecture.
#pragma once

#include <cstdint>

#include "foundation/sets/object.h"
#include "foundation/store/store_registry.h"

class Port_map;

class Arch_signature : public Object {
    ZYRA_PERSISTENT(Arch_signature)
public:
    // A value without a static value.
    static constexpr int32_t No_value = -1;

    Arch_signature() = default;
    Arch_signature(int count, const int32_t* values);
    // The values of an instance: one per generic (No_value when the actual
    // is not static), then left, right and direction of every dimension of
    // each port whose array carries its own length.
    explicit Arch_signature(Port_map* instance);
    Arch_signature(const Arch_signature&) = delete;
    Arch_signature& operator=(const Arch_signature&) = delete;
    ~Arch_signature() override;

    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Arch_signature* signature);
    static void read_ptr(Poly_read* r, Arch_signature*& signature);

    // 1 when both hold the same values and none of them is No_value: a
    // signature with a value that is not static equals none, not itself.
    int equals(const Arch_signature* other) const;

    int32_t count = 0;
    int32_t* values = nullptr;  // owned (store memory), null for none
};
