// Persistent containers: how collections travel through design files.
//   String_array  owned C strings        Object_array  object pointers
//   Object_list   list of objects        Dobject_list  list that owns its objects
//   Int_array     32-bit integers
// The arrays grow on access like every dynarr (new elements zero).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/frame/containers.h"
#include "foundation/store/store_registry.h"

typedef gdynarr<char*> chrptrgdynarr;
typedef gdynarr<Object*> Object_ptrgdynarr;
typedef gslist<Object> Object_ptrgslist;
typedef gdynarr<int32_t> longgdynarr;

class String_array : public Object, public chrptrgdynarr {
    ZYRA_PERSISTENT(String_array)
public:
    String_array() = default;
    ~String_array() override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const String_array* a);
    static void read_ptr(Poly_read* r, String_array*& a);
    std::ostream& print(std::ostream& os) const override;
    // Replaces element i by a copy of the text (null allowed).
    void set(long i, const char* text);
};

class Object_array : public Object, public Object_ptrgdynarr {
    ZYRA_PERSISTENT(Object_array)
public:
    Object_array() = default;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Object_array* a);
    static void read_ptr(Poly_read* r, Object_array*& a);
    std::ostream& print(std::ostream& os) const override;
    int memory_size() const override;
};

class Object_list : public Dobject, public Object_ptrgslist {
    ZYRA_PERSISTENT(Object_list)
public:
    Object_list() = default;
    ~Object_list() override;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Object_list* l);
    static void read_ptr(Poly_read* r, Object_list*& l);
    std::ostream& print(std::ostream& os) const override;
    int memory_size() const override;
};

class Dobject_list : public Object_list {
    ZYRA_PERSISTENT_NO_FIELDS(Dobject_list)
public:
    Dobject_list() = default;
    ~Dobject_list() override;
    // With a nonzero flag deletes every element first; then frees the links.
    void clear(int delete_elements);
    static void write_ptr(Poly_write* w, const Dobject_list* l);
    static void read_ptr(Poly_read* r, Dobject_list*& l);
};

class Int_array : public Object, public longgdynarr {
    ZYRA_PERSISTENT(Int_array)
public:
    Int_array() = default;
    void write_poly(Poly_write* w) const;
    void read_poly(Poly_read* r);
    static void write_ptr(Poly_write* w, const Int_array* a);
    static void read_ptr(Poly_read* r, Int_array*& a);
    std::ostream& print(std::ostream& os) const override;
    int memory_size() const override;
};
