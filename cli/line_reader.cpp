// cli/line_reader.cpp: see line_reader.h.
#include "line_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zefs {

namespace {

// The first line feed in [p, p + n), through the library's byte search (in
// steps a search call can take), or n.
std::size_t findLineFeed(const Zef8u* p, std::size_t n) {
    constexpr std::size_t kMostPerCall = 0x40000000;
    for (std::size_t done = 0; done < n;) {
        const std::size_t step = n - done < kMostPerCall ? n - done : kMostPerCall;
        Zef32s at = -1;
        zefsFindC_8u(p + done, static_cast<Zef32s>(step), '\n', &at);
        if (at >= 0) return done + static_cast<std::size_t>(at);
        done += step;
    }
    return n;
}

}  // namespace

LineReader::LineReader(std::FILE* f, std::size_t block) : f_(f), block_(block) {}

LineReader::~LineReader() { std::free(buf_); }

bool LineReader::next(const Zef8u** line, std::size_t* len) {
    for (;;) {
        const std::size_t nl = scanned_ + findLineFeed(buf_ + scanned_, fill_ - scanned_);
        if (nl < fill_) {
            *line = buf_ + pos_;
            *len = nl - pos_;
            newline_ = true;
            pos_ = scanned_ = nl + 1;
            return true;
        }
        scanned_ = fill_;
        if (eof_) {
            newline_ = false;
            if (pos_ == fill_) return false;
            *line = buf_ + pos_;
            *len = fill_ - pos_;
            pos_ = scanned_ = fill_;
            return true;
        }
        // Keep the unfinished line, make room for a block and read it.
        if (pos_ > 0) std::memmove(buf_, buf_ + pos_, fill_ - pos_);
        fill_ -= pos_;
        scanned_ -= pos_;
        pos_ = 0;
        if (size_ - fill_ < block_) {
            const std::size_t twice = size_ * 2;
            const std::size_t size = twice > fill_ + block_ ? twice : fill_ + block_;
            void* grown = std::realloc(buf_, size);
            if (!grown) {
                error_ = ENOMEM;
                eof_ = true;
                pos_ = fill_ = scanned_ = 0;  // the unfinished line is lost: say so, give nothing
                return false;
            }
            buf_ = static_cast<Zef8u*>(grown);
            size_ = size;
        }
        const std::size_t got = std::fread(buf_ + fill_, 1, size_ - fill_, f_);
        fill_ += got;
        if (got == 0) {
            eof_ = true;
            if (std::ferror(f_)) error_ = errno ? errno : EIO;
        }
    }
}

}  // namespace zefs
