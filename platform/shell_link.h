// Client side of the link to the suite's shell. The shell listens on a
// Unix-domain stream socket named DDE_zyramsg_<pipe> in the user's runtime
// directory; every piece of text and the exit status travel as frames of a
// 4-byte little-endian length followed by the payload: '0' and the text, or
// '1' and the 32-bit status in little-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when the directory may hold the shell's sockets: a real directory (no
// symbolic link) owned by the current user with no group or other access.
bool Shell_link_directory_usable(const char* directory);

// $XDG_RUNTIME_DIR when set, else /tmp/zyra-<uid>; not checked.
std::string Shell_link_directory();

// Full name of the socket of a pipe number inside the given directory.
std::string Shell_link_socket_name(const std::string& directory, long pipe_number);

class Shell_link {
public:
    Shell_link() = default;
    ~Shell_link();
    Shell_link(const Shell_link&) = delete;
    Shell_link& operator=(const Shell_link&) = delete;

    // Connects to the shell serving the pipe number. False (and no link) when
    // the directory is unusable, nobody listens, or the peer runs under
    // another user.
    bool connect(long pipe_number);
    bool connected() const { return fd_ >= 0; }

    // One text frame. A frame that cannot be sent within a short time closes
    // the link; the caller then keeps its text local.
    bool send_text(const char* text, std::size_t length);

    // The status frame, then waits up to the given seconds for the shell's
    // one-byte acknowledgement and disconnects. True when acknowledged.
    bool send_status(std::int32_t status, int ack_seconds);

    void disconnect();

private:
    bool send_frame(char kind, const void* data, std::size_t length);
    int fd_ = -1;
};

// Safe to call from a signal handler: when a link is open, sends the status
// -1 on it, waits for the acknowledgement (6 s at most) and closes it.
void Shell_link_send_abort_status();
