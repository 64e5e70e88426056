// What tests share: a temporary directory that removes itself, a limit of
// CPU time, whole files read and written, and where the source tree, the
// build tree and the staged installation are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A new empty directory under $TMPDIR (else /tmp), removed with all it holds
// when the object goes. A child process (a death test) leaves it alone.
class Temp_dir {
public:
    explicit Temp_dir(const std::string& stem = "zyra_test");
    ~Temp_dir();
    Temp_dir(const Temp_dir&) = delete;
    Temp_dir& operator=(const Temp_dir&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file in the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file in the directory; returns its path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
    long owner_;
};

// Ends the process (SIGXCPU) once it has used the given CPU seconds more
// from now: a loop that does not end stops the test binary rather than
// hanging the run, and a busy machine, which only slows it, does not (as a
// wall-clock alarm would). The earlier limit comes back when it goes.
class Cpu_limit {
public:
    explicit Cpu_limit(unsigned seconds);
    ~Cpu_limit();
    Cpu_limit(const Cpu_limit&) = delete;
    Cpu_limit& operator=(const Cpu_limit&) = delete;

private:
    unsigned long long before_;
};

// The whole file; empty when it cannot be read.
std::string Read_file(const std::string& path);
std::vector<uint8_t> Read_bytes(const std::string& path);
// Creates or replaces the whole file; false when it cannot be written.
bool Write_file(const std::string& path, const std::string& text);
bool Write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// The trees, as CTest passes them (ZYRA_SOURCE_DIR, ZYRA_BUILD_DIR,
// ZYRA_STAGE): the source tree ("." when unset), the build tree and the
// staged installation ("" when unset).
std::string Source_dir();
std::string Build_dir();
std::string Stage_dir();
