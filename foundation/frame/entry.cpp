#include "foundation/frame/entry.h"

#include "foundation/frame/allocator.h"
#include "foundation/frame/output_files.h"
#include "foundation/frame/report.h"
#include "platform/close_signals.h"
#include "platform/own_stack.h"
#include "platform/shell_link.h"

#include <sys/stat.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

Exit_hook exit_hook = nullptr;
int exit_hook_argument = 0;

// Both console streams, the C++ and the C side.
void flush_console() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

// The first half of every ending: the exit hook runs once, vhsyn's report
// takes its place (every end of a run puts it there, not only those that
// close it themselves), the outputs not committed lose their temporary
// files, then the console is flushed.
void run_exit_hook_and_flush() {
    if (Exit_hook hook = exit_hook) {
        exit_hook = nullptr;
        hook(exit_hook_argument);
    }
    Report_file_close();
    Output_replacements_abandon();
    flush_console();
}

class Pipe_window;

// Collects the text of both standard streams while the shell link is open;
// every flush passes it on in pieces of at most 255 characters. The buffer
// is fixed, so that even the out-of-memory message can be passed on.
class Pipewin_streambuf : public std::streambuf {
public:
    explicit Pipewin_streambuf(Pipe_window* owner) : owner_(owner) { setp(area_, area_ + sizeof area_); }

protected:
    int_type overflow(int_type c) override {
        pass_on();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        pass_on();
        return 0;
    }

private:
    void pass_on();
    Pipe_window* owner_;
    char area_[4096];
};

// The program's output. Without a shell link the standard streams are left
// alone and the terminal does the rest; with one, both standard streams (C
// and C++) are routed into one buffer whose text goes to the shell.
class Pipe_window {
public:
    Pipe_window(int* argc, char** argv);
    void write_text(const char* text, std::size_t length);
    void shutdown(int status);
    Pipewin_streambuf buffer{this};

private:
    void redirect_streams();
    Window_options options_;
    Shell_link link_;
    std::FILE* local_ = nullptr;  // the original standard output
};

Pipe_window* program_window = nullptr;

void Pipewin_streambuf::pass_on() {
    const char* at = pbase();
    while (at < pptr()) {
        std::size_t n = static_cast<std::size_t>(pptr() - at);
        if (n > 255) n = 255;
        owner_->write_text(at, n);
        at += n;
    }
    setp(area_, area_ + sizeof area_);
}

// The C streams write through these cookie functions into the same buffer.
ssize_t cookie_write(void* cookie, const char* data, std::size_t size) {
    auto* buffer = static_cast<Pipewin_streambuf*>(cookie);
    buffer->sputn(data, static_cast<std::streamsize>(size));
    buffer->pubsync();
    return static_cast<ssize_t>(size);
}

Pipe_window::Pipe_window(int* argc, char** argv) {
    options_ = Scan_window_options(argc, argv);
    if (options_.pipe_number != 0 && link_.connect(options_.pipe_number)) {
        redirect_streams();
        write_text("", 0);
    }
}

void Pipe_window::redirect_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
    local_ = stdout;
    cookie_io_functions_t functions = {nullptr, cookie_write, nullptr, nullptr};
    std::FILE* out = fopencookie(&buffer, "w", functions);
    std::FILE* err = fopencookie(&buffer, "w", functions);
    if (!out || !err) {
        if (out) std::fclose(out);
        if (err) std::fclose(err);
        return;
    }
    // Unbuffered: each C write lands in the shared buffer at once, so that C
    // and C++ output keep their order.
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::setvbuf(err, nullptr, _IONBF, 0);
    stdout = out;
    stderr = err;
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(&buffer);
    std::cerr.rdbuf(&buffer);
    std::clog.rdbuf(&buffer);
}

void Pipe_window::write_text(const char* text, std::size_t length) {
    if (link_.connected() && link_.send_text(text, length)) return;
    // No link (or it broke): the text stays local.
    if (local_ && length > 0) {
        std::fwrite(text, 1, length, local_);
        std::fflush(local_);
    }
}

void Pipe_window::shutdown(int status) {
    run_exit_hook_and_flush();
    buffer.pubsync();
    if (link_.connected()) link_.send_status(status, 6);
    options_.pipe_number = 0;
}

// Words read from response files and the vectors built of them live for the
// whole run; they stay reachable from here.
std::vector<void*>* response_memory = nullptr;

char* keep_for_run(std::size_t size) {
    if (!response_memory) response_memory = new std::vector<void*>;
    char* p = static_cast<char*>(Safe_malloc(size));
    response_memory->push_back(p);
    return p;
}

// A response file being expanded: its words and the next one to scan.
struct Response_frame {
    std::vector<char*> words;
    std::size_t next = 0;
    bool has_id = false;
    std::pair<dev_t, ino_t> id;
};

// The whitespace-separated words of an open file, each kept for the run.
std::vector<char*> read_response_words(std::FILE* f) {
    std::vector<char*> found;
    std::string word;
    int c;
    do {
        c = std::fgetc(f);
        if (c == EOF || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) {
                char* copy = keep_for_run(word.size() + 1);
                std::memcpy(copy, word.c_str(), word.size() + 1);
                found.push_back(copy);
                word.clear();
            }
        } else {
            word += static_cast<char>(c);
        }
    } while (c != EOF);
    return found;
}

Exit_trap exit_trap = nullptr;

}  // namespace

int Exit_status_code(int status) {
    if (status > 254) return 254;
    if (status < 0) {
        int code = status & 0xFF;
        return code ? code : 255;
    }
    return status;
}

int Set_exit_hook(Exit_hook hook, int argument) {
    exit_hook = hook;
    exit_hook_argument = argument;
    return argument;
}

void Set_exit_trap(Exit_trap trap) { exit_trap = trap; }

void Exit_program(int status) {
    if (program_window) {
        program_window->shutdown(status);
    } else {
        run_exit_hook_and_flush();
    }
    if (exit_trap) exit_trap(status);
    std::exit(Exit_status_code(status));
}

Window_options Scan_window_options(int* argc, char** argv) {
    Window_options options;
    int i = 1;
    while (i < *argc) {
        const char* a = argv[i];
        if (std::strncmp(a, "-%wpipe", 7) == 0) {
            long number = 0;
            for (const char* p = a + 7; *p >= '0' && *p <= '9'; ++p) {
                number = number * 10 + (*p - '0');
                if (number > INT_MAX) {
                    number = 0;  // no such pipe: no link
                    break;
                }
            }
            options.pipe_number = number;
            for (int j = i; j < *argc; ++j) argv[j] = argv[j + 1];
            --*argc;
            continue;
        }
        if (std::strcmp(a, "-%wexit") == 0)
            options.log_off = true;
        else if (std::strcmp(a, "-%wclose") == 0)
            options.close = true;
        ++i;
    }
    return options;
}

void Expand_response_files(int* argc, char*** argv, char** initial) {
    // The words are scanned depth first: a reference is replaced by the words
    // of its file, which are scanned next, so each word is looked at once.
    std::vector<char*> words;
    std::vector<Response_frame> open;  // the command line, then the files being expanded
    std::set<std::pair<dev_t, ino_t>> open_ids;
    open.emplace_back();
    open.back().words.assign(*argv, *argv + *argc);
    bool changed = false;
    while (!open.empty()) {
        Response_frame& top = open.back();
        if (top.next == top.words.size()) {
            if (top.has_id) open_ids.erase(top.id);
            open.pop_back();
            continue;
        }
        char* word = top.words[top.next++];
        if (word[0] != '@') {
            words.push_back(word);
            continue;
        }
        changed = true;
        const char* name = word + 1;
        std::FILE* f = std::fopen(name, "r");
        if (!f) continue;  // a file that cannot be opened yields nothing
        Response_frame file;
        struct stat st;
        if (fstat(fileno(f), &st) == 0) {
            // A file that names itself, directly or through others, would
            // expand forever.
            file.has_id = true;
            file.id = {st.st_dev, st.st_ino};
            if (open_ids.count(file.id)) {
                std::fclose(f);
                std::fprintf(stderr, "Response file '%s' refers to itself.\n", name);
                Exit_program(-1);
            }
        }
        file.words = read_response_words(f);
        std::fclose(f);
        if (file.has_id) open_ids.insert(file.id);
        open.push_back(std::move(file));
    }
    if (!changed) return;
    char** vector = reinterpret_cast<char**>(keep_for_run((words.size() + 1) * sizeof(char*)));
    std::memcpy(vector, words.data(), words.size() * sizeof(char*));
    vector[words.size()] = nullptr;
    if (*argv != initial) {
        auto& kept = *response_memory;
        for (auto i = kept.begin(); i != kept.end(); ++i)
            if (*i == *argv) {
                kept.erase(i);
                Safe_free(*argv);
                break;
            }
    }
    *argv = vector;
    *argc = static_cast<int>(words.size());
}

void Release_response_files() {
    if (!response_memory) return;
    for (void* p : *response_memory) Safe_free(p);
    delete response_memory;
    response_memory = nullptr;
}

int WinMain_on_own_stack(int argc, char** argv, Program_main program_main, std::size_t stack_bytes) {
    // Before the run's thread starts: a close signal ends the run as the
    // window's closing does from the first moment.
    Install_close_signals();
    struct Program {
        int argc;
        char** argv;
        Program_main main;
    } program{argc, argv, program_main};
    return Call_on_own_stack(
        stack_bytes,
        [](void* p) {
            Program* run = static_cast<Program*>(p);
            return WinMain(run->argc, run->argv, run->main);
        },
        &program);
}

int WinMain(int argc, char** argv, Program_main program_main) {
    // First of all, so that a close signal that comes early ends the run
    // with -1 as a later one does, not as the signal's default action.
    Install_close_signals();
    // Every program keeps the reserve (vhsyn takes it again, which keeps
    // it): an abort for want of memory needs a little to end the run as the
    // others end, its report put in place.
    Init_memory_reserve();
    Expand_response_files(&argc, &argv, argv);
    program_window = new Pipe_window(&argc, argv);
    int status = program_main(argc, argv);
    flush_console();
    program_window->shutdown(status);
    return Exit_status_code(status);
}
