// Design-library lookup: zyra.rc, the libraries' index files and the search
// chain behind "work", as vhsyn looks up a unit.
//
// Input: zyra.rc, then after a "%%" line the index of library lib1 (also the
// installation's common library), then after another the installation's
// devices.dat (its "libnames" section names the device library).
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/devlib/library.h"
#include "foundation/frame/entry.h"
#include "foundation/frame/report.h"
#include "fuzz/fuzz_target.h"

namespace {

void look_up(const char* library) {
    std::string path;
    for (const char* unit : {"top", "pkg", "a"}) {
        Find_library_unit(library, unit, 0, path, 0, nullptr);
        Find_library_unit(library, unit, 1, path, 1, nullptr);
    }
    const std::vector<long> signature = {1, 2};
    Find_library_unit(library, "top", 0, path, 0, &signature);
    Library_files files(library);
    for (int n = 0; n < 100 && files.next(path); ++n) {}
}

}  // namespace

ZYRA_FUZZ_TARGET(library) {
    std::vector<std::string> parts = Fuzz_parts(data, size, 3);
    // Every directory the configuration names lies inside the run's directory.
    if (parts[0].find_first_of("/\\") != std::string::npos || parts[0].find("..") != std::string::npos) return;
    Fuzz_work_dir dir(true);
    dir.write("zyra.rc", parts[0]);
    if (parts.size() > 1) {
        dir.write("lib1/index", parts[1]);
        dir.write("stage/lib/common/work/index", parts[1]);
    }
    if (parts.size() > 2) dir.write("stage/bin/devices.dat", parts[2]);
    setenv("VANTREL_DIR", (dir.path() + "/stage").c_str(), 1);
    Library_forget_device_library();
    // Every lookup of the run may fail; the error limit would end it early.
    const int error_limit = Error_limit;
    Error_count = Warning_count = Error_limit = 0;
    int status = Fuzz_run([&] {
        look_up("work");
        look_up("lib1");
        Libconfig config;
        std::vector<std::string> names;
        const char* name = nullptr;
        for (int i = 0; i < 20 && names.size() < 3 && config.get(i, &name, nullptr); ++i)
            if (name) names.push_back(name);
        for (const std::string& n : names) look_up(n.c_str());
    });
    unsetenv("VANTREL_DIR");
    Error_limit = error_limit;
    Library_forget_device_library();
    Fuzz_require(status == Fuzz_returned || Exit_status_code(status) != 0, "library run ended with status 0");
}
