// Design files (.vif, plain or with compressed groups): the trailer, the
// header and every group through the real reader, with the store's classes
// and the design model's; the use counts of the nodes read settled as vhsyn
// settles them; each object printed, as vifdump prints them.
#include <sstream>
#include <string>
#include <vector>

#include "design/design_classes.h"
#include "design/node_reading.h"
#include "foundation/frame/entry.h"
#include "foundation/store/poly_read.h"
#include "fuzz/fuzz_target.h"

ZYRA_FUZZ_TARGET(design_file) {
    Register_design_classes();
    Forget_read_nodes();
    Fuzz_work_dir dir;
    const std::string path = dir.write("design.vif", data, size);
    // The objects belong to the program for the rest of its run, as they do
    // in vifdump. After a fatal message they are left as the ending process
    // leaves them; the reader goes, so that its file is closed.
    Poly_read* reader = nullptr;
    int status = Fuzz_run([&] {
        reader = new Poly_read(path.c_str());
        reader->check(nullptr);
        std::ostringstream out;
        if (reader->header) reader->header->print(out);
        std::vector<int32_t> numbers;
        while (reader->more_groups()) {
            reader->read_group();
            reader->defined_numbers(numbers);
        }
        // The header goes with the reader; the nodes are used only once
        // their counts are settled.
        std::vector<Object*> objects;
        for (int32_t n : numbers)
            if (Object* object = reader->object_at(n))
                if (object != reader->header) objects.push_back(object);
        delete reader;
        reader = nullptr;
        Settle_read_nodes();
        for (Object* object : objects) object->print(out);
    });
    delete reader;
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "design file run ended with status 0");
}
