// Source file names.
#include "foundation/store/source_names.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "foundation/frame/filenames.h"
#include "foundation/store/poly_read.h"
#include "foundation/store/poly_write.h"

Metaclass Source_names::class_record;
const char* Source_names::relative_prefix = "$$REL$$";

Source_names::Source_names(const char* anchor_variable) : anchor(anchor_variable) {}

Source_names::~Source_names() {
    // An entry may still be a reader's waiting mark in place of a String, and such a mark must not
    // be deleted.
    for (unsigned i = 0; i < names.count(); ++i)
        if (!Poly_read::is_pending(names[i])) delete names[i];
}

static String* Name_at(Object_array& names, int n) { return Cast_to<String>(names[n]); }

// The new number equals the old count, so the assignment extends the table by one entry.
int Source_names::add(const char* name) {
    int previous = current;
    current = count();
    names[current] = new String(name);
    return previous;
}

// The result points into the stored String, so it holds only until that text changes. With working
// directory /work, "/work/a.vhd" gives "a.vhd", while "/work/lib/a.vhd" stays whole, because the
// directory must match in full.
const char* Source_names::file_name(int n) {
    if (n == -1) n = current;
    if (n < 0) return nullptr;
    String* s = Name_at(names, n);
    if (!s || !s->text) return nullptr;
    const char* name = s->text;
    const char* slash = std::strrchr(name, '/');
    if (!slash) return name;
    char* cwd = getcwd(nullptr, 0);
    bool here = cwd && std::string(name, slash - name) == cwd;
    std::free(cwd);
    return here ? slash + 1 : name;
}

// Compares with what file_name returns, so a file in the working directory is found by its bare
// name, not its full path; case is ignored.
int Source_names::find(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < count(); ++i) {
        const char* mine = file_name(i);
        if (mine && strcasecmp(mine, name) == 0) return i;
    }
    return -1;
}

void Source_names::append_all(Source_names& other) {
    // add moves current, so it is put back afterwards.
    int keep = current;
    for (int i = 0; i < other.count(); ++i) add(other.file_name(i));
    current = keep;
}

void Source_names::print_name(int n) {
    const char* name = file_name(n);
    std::cerr << (name ? name : "") << "\n";
}

// The anchor directory, or null when the variable is not set.
static const char* Anchor_directory(const String& anchor) { return anchor.text ? std::getenv(anchor.text) : nullptr; }

// Turns names into relative ones in the table itself, despite const. Texts that have the prefix
// already are skipped, so writing twice does not convert twice.
void Source_names::write_poly(Poly_write* w) const {
    if (const char* dir = Anchor_directory(anchor)) {
        Object_array& table = const_cast<Object_array&>(names);
        for (unsigned i = 0; i < table.count(); ++i) {
            String* s = Name_at(table, static_cast<int>(i));
            if (!s || !s->text || std::strncmp(s->text, relative_prefix, std::strlen(relative_prefix)) == 0) continue;
            std::string rel = Path_relative(dir, s->text);
            // A path that comes back unchanged gets no prefix, and read_poly then leaves it as it
            // is.
            if (rel != s->text) s->assign((relative_prefix + rel).c_str());
        }
    }
    w->write_object(&anchor);
    w->write_object(&names);
    w->write_long(current);
}

void Source_names::read_poly(Poly_read* r) {
    r->read_embedded(&anchor);
    r->read_embedded(&names);
    r->read_long(current);
    // The variable's name comes from the file, its value from the reading program's environment;
    // when it is unset, prefixed names keep their prefix.
    const char* dir = Anchor_directory(anchor);
    size_t prefix = std::strlen(relative_prefix);
    for (unsigned i = 0; i < names.count(); ++i) {
        // Only names; anything else in the table reads as no name.
        String* s = Name_at(names, static_cast<int>(i));
        if (!s) {
            names[i] = nullptr;
            continue;
        }
        if (!s->text) continue;
        // Names written elsewhere may use '\' between directories.
        Path_to_slashes(s->text);
        if (dir && std::strncmp(s->text, relative_prefix, prefix) == 0)
            s->assign(Path_resolve(dir, s->text + prefix).c_str());
    }
}

void Source_names::write_ptr(Poly_write* w, const Source_names* s) { Write_object_pointer(w, s); }
void Source_names::read_ptr(Poly_read* r, Source_names*& s) { Read_object_pointer(r, s); }
