/*
 * Gives tests scoped resources and plain file access. Temp_dir and Cpu_limit take effect in their
 * constructors and are undone in their destructors, so a test holds them as local objects. The
 * byte versions of reading and writing pass through the string versions, and the directory
 * functions read the environment at each call.
 */
#include "tests/support/test_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

Temp_dir::Temp_dir(const std::string& stem) : owner_(static_cast<long>(getpid())) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "_XXXXXX";
    // mkdtemp replaces the six X's in place, so the pattern becomes the real path.
    if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a temporary directory " + pattern);
    path_ = pattern;
}

Temp_dir::~Temp_dir() {
    if (static_cast<long>(getpid()) != owner_) return;
    // With an error code given, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string Temp_dir::write(const std::string& name, const std::string& text) const {
    std::string path = file(name);
    if (!Write_file(path, text)) throw std::runtime_error("cannot write " + path);
    return path;
}

Cpu_limit::Cpu_limit(unsigned seconds) {
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    before_ = limit.rlim_cur;
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    // The added second makes up for dropped fractions: 2.3 s user and 0.4 s system time count as
    // 3, so 10 more seconds end at 13.
    rlim_t now = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    rlim_t until = now + seconds;
    // setrlimit refuses a soft limit above the hard one.
    if (limit.rlim_max != RLIM_INFINITY && until > limit.rlim_max) until = limit.rlim_max;
    // Only ever lowers the limit, so a tighter one already in force stays.
    if (limit.rlim_cur == RLIM_INFINITY || until < limit.rlim_cur) limit.rlim_cur = until;
    setrlimit(RLIMIT_CPU, &limit);
}

Cpu_limit::~Cpu_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = static_cast<rlim_t>(before_);
    setrlimit(RLIMIT_CPU, &limit);
}

std::string Read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Read_bytes(const std::string& path) {
    std::string text = Read_file(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool Write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the result.
    out.close();
    return !out.fail();
}

bool Write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    return Write_file(path, std::string(bytes.begin(), bytes.end()));
}

static std::string From_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty value counts as set and does not bring the fallback.
    return value ? value : fallback;
}

std::string Source_dir() { return From_environment("ZYRA_SOURCE_DIR", "."); }
std::string Build_dir() { return From_environment("ZYRA_BUILD_DIR", ""); }
std::string Stage_dir() { return From_environment("ZYRA_STAGE", ""); }
