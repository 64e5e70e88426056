// Design-file streams: plain, or one gzip member through zlib.
#include "foundation/store/zstream.h"

#include <sys/stat.h>

#include <cstring>

#include "foundation/store/store_messages.h"

// Number of live streams that use compression. While it is above 0, opening another gzip file for
// reading is fatal, whereas a new writer falls back to plain output.
int Poly_io::active_compressed = 0;

// Zeroed allocator fields make zlib use its own default allocation when the stream is initialised.
gz_streambuf::gz_streambuf() { std::memset(&zs, 0, sizeof zs); }

gz_streambuf::~gz_streambuf() { close(); }

bool gz_streambuf::open(const char* name, std::ios::openmode open_mode) {
    mode = open_mode;
    // "r+b" needs an existing file and keeps its contents; "wb" empties the file or creates it.
    const char* how = (mode & std::ios::in) && (mode & std::ios::out) ? "r+b" : (mode & std::ios::out) ? "wb" : "rb";
    file = name ? std::fopen(name, how) : nullptr;
    return file != nullptr;
}

long gz_streambuf::file_size() const {
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

// A writer sets up zlib here; a reader merely looks at the magic and leaves the setup to the first
// underflow. The file goes back to position 0 because zlib has to see the gzip header too.
void gz_streambuf::start(int level, bool compressed_input) {
    compression = level;
    if (compressed_input) {
        unsigned char magic[2] = {0, 0};
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(magic, 1, 2, file) == 2) old_magic = magic[1] == 0x9E;
        std::fseek(file, 0, SEEK_SET);
    } else if (level && (mode & std::ios::out)) {
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own.
        if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            Store_fatal(Store_E1400, "out of memory");
        z_active = true;
    }
}

// The failure flag stays set once raised, so later flushes report -1 as well.
void gz_streambuf::write_file(const char* p, size_t n) {
    if (n && std::fwrite(p, 1, n, file) != n) write_failed = true;
}

int gz_streambuf::plain_flush() {
    if (pbase() && pptr() > pbase()) {
        write_file(pbase(), pptr() - pbase());
        setp(plain_buffer, plain_buffer + buffer_size);
    }
    return write_failed ? -1 : 0;
}

// Passes the put area to zlib, writes out what it yields, and installs z_buffer as an empty put
// area. With no put area yet, as on the first overflow, it passes zero bytes; the Z_BUF_ERROR this
// can give means no progress and is not fatal.
int gz_streambuf::deflate_put_area(int flush) {
    zs.next_in = reinterpret_cast<Bytef*>(pbase());
    zs.avail_in = pbase() ? static_cast<uInt>(pptr() - pbase()) : 0;
    for (;;) {
        zs.next_out = in_chunk;
        zs.avail_out = sizeof in_chunk;
        int ret = deflate(&zs, flush);
        if (ret == Z_STREAM_ERROR) Store_fatal(Store_E1400, zs.msg ? zs.msg : "compression failed");
        write_file(reinterpret_cast<char*>(in_chunk), sizeof in_chunk - zs.avail_out);
        // Finishing goes on until zlib reports the stream's end. Otherwise the input must be used
        // up and the output chunk not full, since a full chunk may mean more output is waiting.
        if (flush == Z_FINISH ? ret == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0)) break;
    }
    setp(z_buffer, z_buffer + buffer_size);
    return write_failed ? -1 : 0;
}

gz_streambuf::int_type gz_streambuf::overflow(int_type c) {
    if (!file || !(mode & std::ios::out)) return traits_type::eof();
    if (compressing()) {
        if (deflate_put_area(Z_NO_FLUSH) != 0) return traits_type::eof();
    } else {
        if (!pbase()) setp(plain_buffer, plain_buffer + buffer_size);
        if (plain_flush() != 0) return traits_type::eof();
    }
    // The flush above left an empty put area, so there is room for c. An eof argument asks for the
    // flush alone, and not_eof then returns a value that still signals success.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int gz_streambuf::sync() {
    if (!file) return -1;
    if (mode & std::ios::out) {
        if (compressing()) {
            // Without a flush request zlib may hold back bytes until finish, so after a sync the
            // compressed data in the file can be incomplete.
            if (pbase() && pptr() > pbase() && deflate_put_area(Z_NO_FLUSH) != 0) return -1;
        } else if (plain_flush() != 0) {
            return -1;
        }
        if (std::fflush(file) != 0) write_failed = true;
    }
    return write_failed ? -1 : 0;
}

gz_streambuf::int_type gz_streambuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!file || !(mode & std::ios::in)) return traits_type::eof();
    if (!compressing()) {
        size_t got = std::fread(plain_buffer, 1, buffer_size, file);
        if (got == 0) return traits_type::eof();
        setg(plain_buffer, plain_buffer, plain_buffer + got);
        return traits_type::to_int_type(*gptr());
    }
    // Whatever follows the gzip member in the file is not delivered by the decompressor.
    if (member_end) return traits_type::eof();
    if (!z_active) {
        if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) Store_fatal(Store_E1400, "out of memory");
        z_active = true;
        zs.avail_in = 0;
    }
    // Keep a few bytes for putting back.
    int keep = 0;
    // Moves up to 4 characters already read to just before the new output, so they can be put
    // back. New output starts at offset 4 and has 1020 of the 1024 bytes.
    if (eback()) {
        keep = static_cast<int>(gptr() - eback());
        if (keep > putback) keep = putback;
        std::memmove(z_buffer + putback - keep, gptr() - keep, keep);
    }
    char* out = z_buffer + putback;
    for (;;) {
        if (zs.avail_in == 0) {
            size_t got = std::fread(in_chunk, 1, sizeof in_chunk, file);
            // The member's end has not been seen at this point, so running out of input means a
            // truncated file.
            if (got == 0) Store_fatal(Store_E1400, "unexpected end of file");
            // zlib knows only the current magic: show the older one as it.
            if (first_input && old_magic && got >= 2) in_chunk[1] = 0x8B;
            first_input = false;
            zs.next_in = in_chunk;
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out);
        zs.avail_out = static_cast<uInt>(buffer_size - putback);
        // Input such as the gzip header may yield no characters, so the loop continues until there
        // is output or the member ends. Z_BUF_ERROR also just leads to another pass.
        int ret = inflate(&zs, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            member_end = true;
        } else if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
            Store_fatal(Store_E1400, zs.msg               ? zs.msg
                                     : ret == Z_MEM_ERROR ? "out of memory"
                                                          : "invalid compressed data");
        }
        size_t produced = (buffer_size - putback) - zs.avail_out;
        // The last characters may arrive together with the member's end; they are delivered now,
        // and the next call returns eof.
        if (produced > 0 || member_end) {
            setg(out - keep, out, out + produced);
            if (produced == 0) return traits_type::eof();
            return traits_type::to_int_type(*gptr());
        }
    }
}

// Seeking is refused while compression is active. Otherwise buffered output is written first, so
// that it lands at the old position.
gz_streambuf::pos_type gz_streambuf::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) {
    if (!file || compressing()) return pos_type(off_type(-1));
    if (mode & std::ios::out) {
        if (plain_flush() != 0) return pos_type(off_type(-1));
    }
    // The file stands ahead of the reader by the unread characters. With 1024 bytes loaded and 100
    // consumed, pending is 924 and the reported position 100; a relative seek by 10 becomes -914
    // and ends at 110.
    long pending = 0;
    if (gptr()) pending = static_cast<long>(egptr() - gptr());
    if (dir == std::ios::cur && off == 0) {
        long at = std::ftell(file);
        return at < 0 ? pos_type(off_type(-1)) : pos_type(at - pending);
    }
    int whence = dir == std::ios::beg ? SEEK_SET : dir == std::ios::end ? SEEK_END : SEEK_CUR;
    if (dir == std::ios::cur) off -= pending;
    setg(nullptr, nullptr, nullptr);
    if (std::fseek(file, static_cast<long>(off), whence) != 0) return pos_type(off_type(-1));
    return pos_type(std::ftell(file));
}

gz_streambuf::pos_type gz_streambuf::seekpos(pos_type pos, std::ios::openmode which) {
    return seekoff(off_type(pos), std::ios::beg, which);
}

// Lets plain bytes pass while the zlib state is kept. A writer first compresses its put area, then
// drops it, so the next overflow installs plain_buffer. A reader stores its get pointers; their
// characters stay in z_buffer, which plain reading does not touch.
void gz_streambuf::suspend() {
    if (!compression || suspended || !file) return;
    if (mode & std::ios::out) {
        if (pbase() && pptr() > pbase()) deflate_put_area(Z_NO_FLUSH);
        setp(nullptr, nullptr);
    } else {
        z_get_begin = eback();
        z_get_next = gptr();
        z_get_end = egptr();
        setg(nullptr, nullptr, nullptr);
    }
    saved_position = std::ftell(file);
    suspended = 1;
}

// Plain output has to be written before the seek, which returns the file to where the compressed
// data stopped. A reader gets its stored get area back and loses any plain characters still
// unread.
void gz_streambuf::resume() {
    if (!suspended || !file) return;
    if (mode & std::ios::out) {
        plain_flush();
        setp(nullptr, nullptr);
    }
    std::fseek(file, saved_position, SEEK_SET);
    suspended = 0;
    if (reading()) setg(z_get_begin, z_get_next, z_get_end);
}

void gz_streambuf::end_decompression() {
    if (z_active) inflateEnd(&zs);
    z_active = false;
}

// Ends the gzip member and turns the stream plain. Resuming comes first so that the last
// compressed bytes follow the earlier ones. The dropped put area makes the next write use
// plain_buffer, and the seek to the end places it after the existing contents. A reader's file is
// left after the last chunk loaded, not at the member's end.
void gz_streambuf::finish() {
    if (!compression || !file) return;
    if (suspended) resume();
    if (mode & std::ios::out) {
        deflate_put_area(Z_FINISH);
        deflateEnd(&zs);
        z_active = false;
        setp(nullptr, nullptr);
        if (std::fflush(file) != 0) write_failed = true;
        std::fseek(file, 0, SEEK_END);
    } else {
        end_decompression();
        setg(nullptr, nullptr, nullptr);
    }
    compression = 0;
}

// A second call returns at once, so the destructor may follow an explicit close. Failures show in
// write_failed alone, as nothing is returned.
void gz_streambuf::close() {
    if (!file) return;
    finish();
    sync();
    if (std::fclose(file) != 0) write_failed = true;
    file = nullptr;
}

// The base is built before buf exists and so starts with no buffer; rdbuf then attaches buf and
// clears the error state this left.
Poly_io::Poly_io(const char* file_name, std::ios::openmode mode, int level) : std::iostream(nullptr) {
    rdbuf(&buf);
    bool in = (mode & std::ios::in) != 0, out = (mode & std::ios::out) != 0;
    if (!buf.open(file_name, mode)) {
        setstate(std::ios::failbit);
        return;
    }
    if (in && !out) {
        unsigned char magic[2] = {0, 0};
        // A second handle reads the magic, so the position of buf's own file does not move.
        FILE* probe = std::fopen(file_name, "rb");
        bool gz =
            probe && std::fread(magic, 1, 2, probe) == 2 && magic[0] == 0x1F && (magic[1] == 0x8B || magic[1] == 0x9E);
        if (probe) std::fclose(probe);
        if (gz) {
            if (active_compressed) Store_fatal(Store_E1401, file_name);
            ++active_compressed;
            // Marks that this object raised the count, so the destructor takes back no more than
            // its own share.
            counted = 1;
            buf.start(1, true);
        }
    } else if (out && !in && level != 0 && active_compressed == 0) {
        ++active_compressed;
        counted = 1;
        // The sign and tens of the level are dropped: -6 gives 6 and 19 gives 9. A level of 10
        // gives 0, which start would take as plain, so 1 is used.
        int effective = (level < 0 ? -level : level) % 10;
        buf.start(effective == 0 ? 1 : effective, false);
    }
}

Poly_io::~Poly_io() {
    if (counted) --active_compressed;
    buf.close();
}
