// libbuild: makes (or adds to) a design-library directory.
//
//   libbuild <library directory> <item>...
//     -f <design file>                 copy the file into the library; the units
//                                      named after it are stored in that file
//     -u <design file>                 the same, and the file's own entities,
//                                      packages, architectures and configurations
//                                      (read from its design unit) are stored in it
//     package:<name>  entity:<name>  architecture:<name>  configuration:<name>
//     generic:<entity>:<v1>.<v2>...:<specialised unit>
//
// The library's "index" file gets one key per unit and one per file. A unit
// already listed is listed again for the new file.
#include "design/design_classes.h"
#include "design/design_unit.h"
#include "design/node_reading.h"
#include "design/symbol_table.h"
#include "design/tokens.h"
#include "design/vsymbol.h"
#include "foundation/devlib/keyed_index.h"
#include "foundation/devlib/library.h"
#include "foundation/frame/entry.h"
#include "foundation/store/poly_read.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: libbuild <library directory> { -f <design file> | -u <design file> |\n"
                 "                package:<name> | entity:<name> |\n"
                 "                architecture:<name> | configuration:<name> |\n"
                 "                generic:<entity>:<v1>.<v2>...:<specialised unit> } ...\n");
    return 2;
}

bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string temp = to + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), to.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Removes every key that begins with the prefix.
bool remove_keys(int handle, const std::string& prefix) {
    for (;;) {
        int r = Index_find(handle, prefix.data(), int(prefix.size()));
        if (r <= 0) return r == 0 ? errno == 0 : true;
        if (!Index_delete(handle)) return false;
    }
}

bool insert_key(int handle, const std::string& key) {
    if (Index_insert(handle, key.data(), int(key.size()))) return true;
    return errno == Index_err_duplicate;
}

int kind_of(const std::string& word) {
    if (word == "package") return Key_package;
    if (word == "entity") return Key_entity;
    if (word == "architecture") return Key_architecture;
    if (word == "configuration") return Key_configuration;
    return 0;
}

struct Unit_name {
    int kind;
    std::string name;
};

// The units a design file of this program's version declares at the outer
// level of its design unit's table; false (with a message) for a file that
// is no such design file.  A damaged file ends the run with its message.
bool units_of(const std::string& path, std::vector<Unit_name>& units) {
    Register_design_classes();
    Design_unit* unit = nullptr;
    {
        Poly_read reader(path.c_str());
        if (reader.is_unusable(DESIGN_PROGRAM_VERSION)) {
            std::fprintf(stderr, "libbuild: '%s' is no design file of program version %s\n", path.c_str(),
                         DESIGN_PROGRAM_VERSION);
            return false;
        }
        Object* root = nullptr;
        for (int group = 0; group < 3 && reader.more_groups(); ++group) root = reader.read_group();
        unit = Cast_to<Design_unit>(root);
    }
    Settle_read_nodes();
    if (!unit || !unit->symbols) {
        std::fprintf(stderr, "libbuild: '%s' holds no design unit\n", path.c_str());
        return false;
    }
    Table_iterator it(unit->symbols, 1);
    while (Sym_entry* e = it.next()) {
        Vsymbol* s = Cast_to<Vsymbol>(e);
        if (!s || !s->name()) continue;
        int kind = s->kind == Kind_package         ? Key_package
                   : s->kind == Kind_entity        ? Key_entity
                   : s->kind == Kind_architecture  ? Key_architecture
                   : s->kind == Kind_configuration ? Key_configuration
                                                   : 0;
        if (kind) units.push_back({kind, s->name()});
    }
    // The objects read stay until the tool ends.
    if (units.empty()) {
        std::fprintf(stderr, "libbuild: '%s' declares no entity, package, architecture or configuration\n",
                     path.c_str());
        return false;
    }
    return true;
}

bool index_unit(int handle, int kind, const std::string& name, const std::string& file) {
    std::string prefix = Library_unit_prefix(kind, name);
    return remove_keys(handle, prefix) && insert_key(handle, prefix + file);
}

}  // namespace

static int Libbuild_main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string directory = argv[1];
    int handle = Open_library_index(nullptr, directory, 1, 0, 0);
    if (!handle) {
        std::fprintf(stderr, "libbuild: cannot open or create the index of '%s'\n", directory.c_str());
        return 1;
    }
    int failures = 0;
    std::string file;
    for (int i = 2; i < argc; ++i) {
        // Changed pages stay in the cache until flushed; flushing after every
        // item keeps a large library within the cache's budget.
        if (!Index_flush(handle)) ++failures;
        std::string arg = argv[i];
        if (arg == "-f" || arg == "-u") {
            if (++i >= argc) {
                Index_close(handle);
                return usage();
            }
            std::string source = argv[i];
            size_t slash = source.find_last_of('/');
            file = slash == std::string::npos ? source : source.substr(slash + 1);
            if (!Library_file_name_ok(file)) {
                std::fprintf(stderr, "libbuild: '%s' is not a valid library file name\n", file.c_str());
                file.clear();
                ++failures;
                continue;
            }
            if (!copy_file(source, directory + "/" + file)) {
                std::fprintf(stderr, "libbuild: cannot copy '%s' into '%s'\n", source.c_str(), directory.c_str());
                file.clear();
                ++failures;
                continue;
            }
            if (!insert_key(handle, "0064" + file)) ++failures;
            if (arg == "-u") {
                std::vector<Unit_name> units;
                if (!units_of(source, units)) {
                    ++failures;
                    continue;
                }
                for (const Unit_name& u : units)
                    if (!index_unit(handle, u.kind, u.name, file)) {
                        std::fprintf(stderr, "libbuild: cannot index '%s' (error %#x)\n", u.name.c_str(), errno);
                        ++failures;
                    }
            }
            continue;
        }
        size_t colon = arg.find(':');
        std::string what = arg.substr(0, colon);
        std::string rest = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
        if (what == "generic") {
            size_t c1 = rest.find(':'), c2 = c1 == std::string::npos ? c1 : rest.find(':', c1 + 1);
            if (c2 == std::string::npos || c1 == 0 || c2 + 1 >= rest.size()) {
                std::fprintf(stderr, "libbuild: bad signature item '%s'\n", arg.c_str());
                ++failures;
                continue;
            }
            std::vector<long> values;
            std::string list = rest.substr(c1 + 1, c2 - c1 - 1);
            for (size_t at = 0; at < list.size();) {
                char* end = nullptr;
                long v = std::strtol(list.c_str() + at, &end, 10);
                if (end == list.c_str() + at) break;
                values.push_back(v);
                at = size_t(end - list.c_str());
                if (at < list.size() && (list[at] == '.' || list[at] == ',')) ++at;
            }
            std::string prefix = Library_signature_prefix(rest.substr(0, c1), values);
            if (!remove_keys(handle, prefix) || !insert_key(handle, prefix + rest.substr(c2 + 1) + "@")) ++failures;
            continue;
        }
        int kind = kind_of(what);
        if (!kind || rest.empty()) {
            std::fprintf(stderr, "libbuild: unknown item '%s'\n", arg.c_str());
            ++failures;
            continue;
        }
        if (file.empty()) {
            std::fprintf(stderr, "libbuild: '%s' needs a design file (-f) before it\n", arg.c_str());
            ++failures;
            continue;
        }
        if (!index_unit(handle, kind, rest, file)) {
            std::fprintf(stderr, "libbuild: cannot index '%s' (error %#x)\n", arg.c_str(), errno);
            ++failures;
        }
    }
    if (!Index_close(handle)) {
        std::fprintf(stderr, "libbuild: cannot write the index of '%s'\n", directory.c_str());
        return 1;
    }
    return failures ? 1 : 0;
}

// The design units read belong to the tool until it ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Libbuild_main); }
