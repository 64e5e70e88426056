// Persistent containers.
#include "foundation/store/pcontainers.h"

#include <ostream>

#include "foundation/frame/allocator.h"
#include "foundation/frame/text_utils.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

// Stores arrays and lists of strings, objects and 32-bit integers through Poly_write and reads
// them back through Poly_read. Arrays write their count first, while object lists write no count
// and end with a null tag. An element read from a file may still be a waiting reference instead of
// an object, so measuring and deleting ask Poly_read::is_pending() first. Dobject_list deletes its
// elements when destroyed; Object_list drops only its links.
Metaclass String_array::class_record;
Metaclass Object_array::class_record;
Metaclass Object_list::class_record;
Metaclass Dobject_list::class_record;
Metaclass Int_array::class_record;

template <class T>
static T* Elements(const dynarr& a) {
    return static_cast<T*>(a.data());
}

// Reads the element count of an array and sizes the array to exactly that.
static long Read_count(Poly_read* r, dynarr& a) {
    int32_t n;
    r->read_long(n);
    // Comes before resize(), which would otherwise take its size unchecked from the file.
    r->check_count(n);
    a.resize(n);
    return n;
}

// ---- String_array ----

String_array::~String_array() {
    char** e = Elements<char*>(*this);
    for (unsigned i = 0; i < count(); ++i) Safe_free(e[i]);
}

void String_array::set(long i, const char* text) {
    // Copying before freeing lets the text be the string already held in this slot.
    char* copy = Safe_strdup(text);
    char*& slot = at(i);
    Safe_free(slot);
    slot = copy;
}

void String_array::write_poly(Poly_write* w) const {
    w->write_long(static_cast<int32_t>(count()));
    char** e = Elements<char*>(*this);
    for (unsigned i = 0; i < count(); ++i) w->write_string(e[i]);
}

void String_array::read_poly(Poly_read* r) {
    char** old = Elements<char*>(*this);
    for (unsigned i = 0; i < count(); ++i) Safe_free(old[i]);
    // Drops the freed pointers before the array takes its new size.
    resize(0);
    long n = Read_count(r, *this);
    for (long i = 0; i < n; ++i) r->read_string(at(i));
}

std::ostream& String_array::print(std::ostream& os) const {
    char** e = Elements<char*>(*this);
    // A null string prints as an empty line, so line numbers still match indices.
    for (unsigned i = 0; i < count(); ++i) os << (e[i] ? e[i] : "") << "\n";
    return os;
}

void String_array::write_ptr(Poly_write* w, const String_array* a) { Write_object_pointer(w, a); }
void String_array::read_ptr(Poly_read* r, String_array*& a) { Read_object_pointer(r, a); }

// ---- Object_array ----

void Object_array::write_poly(Poly_write* w) const {
    w->write_long(static_cast<int32_t>(count()));
    Object** e = Elements<Object*>(*this);
    for (unsigned i = 0; i < count(); ++i) Write_owned_object(w, e[i]);
}

void Object_array::read_poly(Poly_read* r) {
    long n = Read_count(r, *this);
    // The array is at its final size, so waiting references into it stay valid.
    for (long i = 0; i < n; ++i) Read_owned_object(r, at(i));
}

std::ostream& Object_array::print(std::ostream& os) const {
    Object** e = Elements<Object*>(*this);
    for (unsigned i = 0; i < count(); ++i) os << e[i] << "\n";
    return os;
}

int Object_array::memory_size() const {
    // Counts 4 bytes for each element whatever the size of a pointer, then adds the objects
    // themselves: three elements give 12 on top of the base size.
    int size = metaclass()->size + 4 * static_cast<int>(count());
    Object** e = Elements<Object*>(*this);
    for (unsigned i = 0; i < count(); ++i)
        if (e[i] && !Poly_read::is_pending(e[i])) size += e[i]->memory_size();
    return size;
}

void Object_array::write_ptr(Poly_write* w, const Object_array* a) { Write_object_pointer(w, a); }
void Object_array::read_ptr(Poly_read* r, Object_array*& a) { Read_object_pointer(r, a); }

// ---- Object_list ----

Object_list::~Object_list() { slist::clear(0); }

void Object_list::write_poly(Poly_write* w) const {
    slist_iterator it(*this);
    while (void* e = it.next()) Write_owned_object(w, static_cast<Object*>(e));
    // The null tag is the only end mark, so a null cannot be stored as an element.
    w->write_byte(Tag_null);
}

void Object_list::read_poly(Poly_read* r) {
    // Adds an empty link, then fills it. For a file with A, B and the null tag three links are
    // added and the third is removed again, leaving A and B.
    for (;;) {
        if (append(nullptr) != 0) return;
        // Read straight into the new link, where a forward reference can wait.
        Object*& slot = *reinterpret_cast<Object**>(&last_->element);
        Read_owned_object(r, slot);
        if (!slot) {
            remove_last();
            return;
        }
    }
}

std::ostream& Object_list::print(std::ostream& os) const {
    slist_iterator it(*this);
    while (void* e = it.next()) os << static_cast<Object*>(e) << "\n";
    return os;
}

int Object_list::memory_size() const {
    int size = metaclass()->size;
    slist_iterator it(*this);
    while (void* e = it.next()) {
        Object* o = static_cast<Object*>(e);
        // Each link counts as 8 bytes. A waiting reference adds just those, as there is no object
        // to ask yet.
        size += 8 + (Poly_read::is_pending(o) ? 0 : o->memory_size());
    }
    return size;
}

void Object_list::write_ptr(Poly_write* w, const Object_list* l) { Write_object_pointer(w, l); }
void Object_list::read_ptr(Poly_read* r, Object_list*& l) { Read_object_pointer(r, l); }

// ---- Dobject_list ----

Dobject_list::~Dobject_list() { clear(1); }

// With a nonzero argument this deletes the elements while the links still lead to them, then drops
// the links; with 0 it drops the links only and the objects live on.
void Dobject_list::clear(int delete_elements) {
    if (delete_elements) {
        slist_iterator it(*this);
        while (void* e = it.next()) {
            Object* o = static_cast<Object*>(e);
            // A waiting reference is not an object, so deleting it would free memory that is not
            // one.
            if (!Poly_read::is_pending(o)) delete o;
        }
    }
    // Passes 0 because the elements have been dealt with above.
    slist::clear(0);
}

void Dobject_list::write_ptr(Poly_write* w, const Dobject_list* l) { Write_object_pointer(w, l); }
void Dobject_list::read_ptr(Poly_read* r, Dobject_list*& l) { Read_object_pointer(r, l); }

// ---- Int_array ----

void Int_array::write_poly(Poly_write* w) const {
    w->write_long(static_cast<int32_t>(count()));
    w->write_longs(Elements<int32_t>(*this), static_cast<int>(count()));
}

void Int_array::read_poly(Poly_read* r) {
    long n = Read_count(r, *this);
    // Reads one by one the numbers that write_poly() hands over in a single call.
    for (long i = 0; i < n; ++i) r->read_long(at(i));
}

std::ostream& Int_array::print(std::ostream& os) const {
    int32_t* e = Elements<int32_t>(*this);
    for (unsigned i = 0; i < count(); ++i) os << e[i] << "\n";
    return os;
}

// Here 4 is the true element size, so ten numbers add 40 bytes.
int Int_array::memory_size() const { return metaclass()->size + 4 * static_cast<int>(count()); }

void Int_array::write_ptr(Poly_write* w, const Int_array* a) { Write_object_pointer(w, a); }
void Int_array::read_ptr(Poly_read* r, Int_array*& a) { Read_object_pointer(r, a); }
