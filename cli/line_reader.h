// cli/line_reader.h: the one line reader of the zefs commands.
//
// Reads a stream in blocks into one buffer and hands out its lines in place,
// without copying them. A line longer than the buffer makes the buffer grow to
// hold it, so memory stays within about twice the longest line however large
// the file is (less while the buffer is not filled: untouched pages cost
// nothing). A final line without a line feed is a line too.
// Tested through the transcripts in tests/cli/ (lines longer than a block,
// a last line without a line feed, empty lines).
#pragma once

#include <cstddef>
#include <cstdio>

#include "zefch.h"

namespace zefs {

class LineReader {
public:
    explicit LineReader(std::FILE* f, std::size_t block = 1 << 16);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its line feed; false at the end of the stream
    // or when reading failed (see error()). The line stays valid until the
    // next call.
    bool next(const Zef8u** line, std::size_t* len);

    // Whether the line next() gave last ended with a line feed; it then
    // stands right after the line, at line[len].
    bool newline() const { return newline_; }

    // Whether reading failed (or memory for a long line ran out), and the
    // errno it failed with.
    bool error() const { return error_ != 0; }
    int errorNumber() const { return error_; }

private:
    std::FILE* f_;
    std::size_t block_;
    // Grown with realloc, which moves a large block by remapping its pages
    // rather than copying it, so a long line does not need twice its size
    // while the buffer grows.
    Zef8u* buf_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;      // the next line starts here
    std::size_t fill_ = 0;     // bytes read into buf_
    std::size_t scanned_ = 0;  // buf_[pos_, scanned_) holds no line feed
    bool eof_ = false;
    bool newline_ = false;
    int error_ = 0;
};

}  // namespace zefs
