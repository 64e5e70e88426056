// linkserver: the shell's end of the shell link, for tests.
//
//   linkserver <pipe-number> <record-file> [--no-ack]
//
// Listens on DDE_zyramsg_<pipe-number> in the runtime directory (the same
// directory the programs use), accepts one connection and records every
// frame in the record file, one line each: "text <length> <text>" with
// newlines, carriage returns and backslashes escaped, or "status <value>".
// After the status it sends the one-byte acknowledgement (unless --no-ack),
// waits for the program to disconnect and exits 0.
#include "platform/shell_link.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool read_all(int fd, unsigned char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = read(fd, data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t le32(const unsigned char* b) {
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: linkserver <pipe-number> <record-file> [--no-ack]\n");
        return 2;
    }
    bool ack = !(argc > 3 && std::strcmp(argv[3], "--no-ack") == 0);
    std::string name = Shell_link_socket_name(Shell_link_directory(), std::atol(argv[1]));
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    unlink(name.c_str());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
        std::perror("linkserver");
        return 2;
    }
    std::FILE* record = std::fopen(argv[2], "w");
    if (!record) return 2;
    int fd = accept(listener, nullptr, nullptr);
    unlink(name.c_str());
    for (;;) {
        unsigned char head[4];
        if (!read_all(fd, head, 4)) break;
        std::uint32_t length = le32(head);
        std::string payload(length, '\0');
        if (length == 0 || !read_all(fd, reinterpret_cast<unsigned char*>(&payload[0]), length)) {
            std::fprintf(record, "bad frame\n");
            break;
        }
        if (payload[0] == '0') {
            std::fprintf(record, "text %u ", length - 1);
            for (std::size_t i = 1; i < payload.size(); ++i) {
                char c = payload[i];
                if (c == '\n')
                    std::fputs("\\n", record);
                else if (c == '\r')
                    std::fputs("\\r", record);
                else if (c == '\\')
                    std::fputs("\\\\", record);
                else
                    std::fputc(c, record);
            }
            std::fputc('\n', record);
        } else if (payload[0] == '1' && length == 5) {
            std::fprintf(record, "status %d\n",
                         static_cast<std::int32_t>(le32(reinterpret_cast<const unsigned char*>(payload.data()) + 1)));
            std::fflush(record);
            if (ack) {
                unsigned char a = 1;
                if (write(fd, &a, 1) != 1) break;
            }
        } else {
            std::fprintf(record, "bad frame\n");
            break;
        }
        std::fflush(record);
    }
    std::fclose(record);
    close(fd);
    close(listener);
    return 0;
}
