/*
 * Finds the shell's socket, connects to it and sends frames under time limits, so a stalled shell
 * cannot hold the run for ever. Text goes through send_frame and leaves the link open, while a
 * status ends it after the wait for an acknowledgement. The descriptor is kept twice, in the
 * object for ordinary calls and in active_link_fd for the signal handler, which cannot reach the
 * object. Steps that change what the handler may do with the link run with close signals blocked
 * or clear active_link_fd first.
 */
#include "platform/shell_link.h"

#include "platform/close_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The one open link of the process, for the close-signal path.
volatile int active_link_fd = -1;

long elapsed_ms(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and then corrects the seconds: from 1.9 s to 3.1 s
    // gives 2000 - 800 = 1200 ms.
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Writes all bytes to a non-blocking socket within the time limit.
// Async-signal-safe.
bool write_all(int fd, const unsigned char* data, std::size_t length, long limit_ms) {
    // Taken once, so the limit covers the whole call however many partial sends it needs.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (length > 0) {
        ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        long left = limit_ms - elapsed_ms(start);
        if (left <= 0) return false;
        pollfd p = {fd, POLLOUT, 0};
        // The result is not needed: after room, a timeout or an interruption, the next send shows
        // where the socket stands.
        poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

void put_le32(unsigned char* out, std::uint32_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

// Status frame and acknowledgement wait. Async-signal-safe.
bool status_and_ack(int fd, std::int32_t status, int ack_seconds) {
    unsigned char frame[9];
    // The length counts the kind byte and the four status bytes but not itself, hence 5 in a frame
    // of 9.
    put_le32(frame, 5);
    frame[4] = '1';
    put_le32(frame + 5, static_cast<std::uint32_t>(status));
    if (!write_all(fd, frame, sizeof frame, 1000)) return false;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        // Worked out anew on each pass, so interruptions do not lengthen the wait.
        long left = ack_seconds * 1000L - elapsed_ms(start);
        if (left <= 0) return false;
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        unsigned char ack;
        ssize_t n = read(fd, &ack, 1);
        if (n == 1) return true;
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return false;
    }
}

// Time a text frame may take before the link is given up.
const long text_frame_limit_ms = 2000;

}  // namespace

bool Shell_link_directory_usable(const char* directory) {
    struct stat st;
    if (!directory || !*directory || lstat(directory, &st) != 0) return false;
    // Mode 0700 passes; 0750 leaves 050 under the mask and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string Shell_link_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    return "/tmp/zyra-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

std::string Shell_link_socket_name(const std::string& directory, long pipe_number) {
    return directory + "/DDE_zyramsg_" + std::to_string(pipe_number);
}

Shell_link::~Shell_link() { disconnect(); }

bool Shell_link::connect(long pipe_number) {
    disconnect();
    std::string directory = Shell_link_directory();
    if (!Shell_link_directory_usable(directory.c_str())) return false;
    std::string name = Shell_link_socket_name(directory, pipe_number);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // An equal size is refused too, as the terminating null needs a place.
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    // Only a shell of the same user may receive the output.
    ucred peer;
    socklen_t peer_length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_length) != 0 || peer.uid != geteuid()) {
        close(fd);
        return false;
    }
    // Set only now, so that connecting itself may block; write_all needs it so that a full socket
    // returns to its time check.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    active_link_fd = fd;
    return true;
}

bool Shell_link::send_frame(char kind, const void* data, std::size_t length) {
    if (fd_ < 0) return false;
    // Without this the handler could put its status frame inside a half-written text frame. It
    // also covers the disconnect below.
    Close_signals_blocked guard;
    unsigned char head[5];
    // One more for the kind byte: three characters of text give length 4 and eight bytes in all.
    put_le32(head, static_cast<std::uint32_t>(length + 1));
    head[4] = static_cast<unsigned char>(kind);
    if (!write_all(fd_, head, sizeof head, text_frame_limit_ms) ||
        !write_all(fd_, static_cast<const unsigned char*>(data), length, text_frame_limit_ms)) {
        // Part of the frame may be out already, and the shell would read anything sent later as
        // the rest of it.
        disconnect();
        return false;
    }
    return true;
}

bool Shell_link::send_text(const char* text, std::size_t length) { return send_frame('0', text, length); }

bool Shell_link::send_status(std::int32_t status, int ack_seconds) {
    if (fd_ < 0) return false;
    bool acknowledged;
    {
        Close_signals_blocked guard;
        // From here on a close signal has no link left to report on.
        active_link_fd = -1;
    }
    acknowledged = status_and_ack(fd_, status, ack_seconds);
    disconnect();
    return acknowledged;
}

void Shell_link::disconnect() {
    if (fd_ < 0) return;
    // Cleared before the close, so that the handler never uses a descriptor number that is closed
    // or given to another file.
    if (active_link_fd == fd_) active_link_fd = -1;
    close(fd_);
    fd_ = -1;
}

void Shell_link_send_abort_status() {
    int fd = active_link_fd;
    if (fd < 0) return;
    // Taken off first, so that a further call finds no link and sends no second status.
    active_link_fd = -1;
    status_and_ack(fd, -1, 6);
    close(fd);
}
