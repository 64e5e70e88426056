// Design files (.vif, plain or with compressed groups): the trailer, the
// header and every group through the real reader, each object printed, as
// vifdump reads them.
#include <sstream>
#include <string>
#include <vector>

#include "foundation/frame/entry.h"
#include "foundation/store/poly_read.h"
#include "fuzz/fuzz_target.h"

ZYRA_FUZZ_TARGET(design_file) {
    Fuzz_work_dir dir;
    const std::string path = dir.write("design.vif", data, size);
    int status = Fuzz_run([&] {
        // The objects belong to the program for the rest of its run, as they
        // do in vifdump. After a fatal message the reader is left as the
        // ending process leaves it.
        Poly_read* reader = new Poly_read(path.c_str());
        reader->check(nullptr);
        std::ostringstream out;
        if (reader->header) reader->header->print(out);
        std::vector<int32_t> numbers;
        while (reader->more_groups()) {
            reader->read_group();
            reader->defined_numbers(numbers);
        }
        for (int32_t n : numbers)
            if (Object* object = reader->object_at(n)) object->print(out);
        delete reader;
    });
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "design file run ended with status 0");
}
