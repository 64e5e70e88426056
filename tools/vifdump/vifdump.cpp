// vifdump: reads a design file through the real reader and prints its
// header, its trailer counts, and for every group its root and every object
// that the group defined, by number and class.
//
//     vifdump [-p] file.vif
//
// -p also prints each object with its print operation.  A damaged file stops
// with the reader's fatal message and status 255.
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "design/design_classes.h"
#include "design/node_reading.h"
#include "foundation/frame/entry.h"
#include "foundation/store/store_registry.h"
#include "foundation/store/poly_read.h"

static int Dump_main(int argc, char** argv) {
    bool print_objects = false;
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-p") == 0)
            print_objects = true;
        else
            name = argv[i];
    }
    if (!name) {
        std::cerr << "usage: vifdump [-p] file.vif\n";
        return 2;
    }
    // Design files hold the design model's classes.
    Register_design_classes();
    Poly_read reader(name);
    reader.check(nullptr);
    std::cout << "File: " << name << (reader.compressed() ? " (compressed groups)" : "") << "\n";
    std::cout << "Trailer: objects " << reader.object_count() << ", classes " << reader.class_count()
              << ", header at " << reader.header_position << ", trailer at " << reader.trailer_position << "\n";
    reader.header->print(std::cout);
    std::set<int32_t> seen;
    std::vector<int32_t> numbers;
    reader.defined_numbers(numbers);
    seen.insert(numbers.begin(), numbers.end());
    for (int group = 1; reader.more_groups(); ++group) {
        Object* root = reader.read_group();
        std::vector<int> fresh;
        int root_number = 0;
        reader.defined_numbers(numbers);
        for (int32_t n : numbers) {
            Object* obj = reader.object_at(n);
            if (obj == root) root_number = n;
            if (seen.insert(n).second) fresh.push_back(n);
        }
        std::cout << "Group " << group << ": ";
        if (root)
            std::cout << "root #" << root_number << " " << root->metaclass()->name << "\n";
        else
            std::cout << "empty\n";
        for (int n : fresh) {
            Object* obj = reader.object_at(n);
            std::cout << "  #" << n << " " << obj->metaclass()->name << "\n";
            if (print_objects) {
                obj->print(std::cout);
                std::cout << "\n";
            }
        }
    }
    return 0;
}

// Objects read from a design file belong to the program for the whole run
// (their holders decide what they own), so a leak check at exit would only
// list them.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) { return WinMain(argc, argv, Dump_main); }
