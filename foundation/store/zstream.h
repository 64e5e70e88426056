// File streams of design files: plain bytes or one gzip member (deflate),
// with the compression stepped aside for the plain header and trailer that
// follow the compressed groups.
#pragma once

#include <cstdio>
#include <iostream>
#include <streambuf>

#include <zlib.h>

class gz_streambuf : public std::streambuf {
public:
    gz_streambuf();
    ~gz_streambuf() override;
    gz_streambuf(const gz_streambuf&) = delete;
    gz_streambuf& operator=(const gz_streambuf&) = delete;

    bool open(const char* name, std::ios::openmode open_mode);
    bool is_open() const { return file != nullptr; }
    // Decides compression: level 0 plain; reading detects the gzip magic.
    void start(int level, bool compressed_input);
    void suspend();
    void resume();
    void finish();
    void close();
    long file_size() const;

    int compression = 0;  // 0 plain, else compressed (writing: the level)
    std::ios::openmode mode = std::ios::in;
    int suspended = 0;
    long saved_position = 0;
    bool write_failed = false;

protected:
    int_type underflow() override;
    int_type overflow(int_type c) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;

private:
    bool compressing() const { return compression != 0 && !suspended; }
    bool reading() const { return (mode & std::ios::in) && !(mode & std::ios::out); }
    int plain_flush();
    int deflate_put_area(int flush);
    void write_file(const char* p, size_t n);
    void end_decompression();

    FILE* file = nullptr;
    static const int buffer_size = 1024;
    static const int putback = 4;
    char plain_buffer[buffer_size];
    char z_buffer[buffer_size];
    // The get area of the decompressor, kept while compression is suspended.
    char* z_get_begin = nullptr;
    char* z_get_next = nullptr;
    char* z_get_end = nullptr;
    z_stream zs;
    bool z_active = false;
    bool member_end = false;
    bool old_magic = false;
    bool first_input = true;
    unsigned char in_chunk[16384];
};

class Poly_io : public std::iostream {
public:
    // mode: std::ios::in or std::ios::out (binary is implied); level as for writers.
    Poly_io(const char* file_name, std::ios::openmode mode, int level);
    ~Poly_io() override;
    gz_streambuf& zbuf() { return buf; }
    int compressed() const { return counted; }

    static int active_compressed;

private:
    gz_streambuf buf;
    int counted = 0;
};
