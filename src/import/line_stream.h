// Cuts bytes into the lines of a TXD file the way the import's line file reads them, without
// holding the file: lines end at LF, CRLF or a lone CR, and each line is given whole up to
// kWholeLineLimit bytes (the rest of a longer line is passed over). The bytes come from a file or
// from memory through a buffer of bounded size, so a pass over a file of any size needs at most
// the same memory.
//
// Every line is a view into the buffer (or into the bytes given), valid until the next call.
#pragma once

#include "store/line_file.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace schemix::import {

class LineStream {
public:
    static constexpr std::size_t kWholeLineLimit = store::LineFile::kWholeLineLimit;

    // Reads the file at `path`; opened() tells whether it could be opened and its buffer be
    // allocated. Nothing here throws.
    explicit LineStream(const std::string &path);
    // Reads bytes held by the caller, which must outlive the stream. Allocates nothing.
    explicit LineStream(std::string_view bytes);
    ~LineStream();
    LineStream(const LineStream &) = delete;
    LineStream &operator=(const LineStream &) = delete;

    bool opened() const { return m_file != nullptr || m_memory; }
    // The next line without its line end; false at the end of the bytes or on a read error.
    bool next(std::string_view &line);
    // errno of the read that failed, 0 when every read succeeded.
    int readError() const { return m_readError; }
    bool outOfMemory() const { return m_outOfMemory; }

private:
    bool nextInMemory(std::string_view &line);
    bool readMore();  // false at the end of the file or on an error

    std::FILE *m_file = nullptr;
    bool m_memory = false;
    std::string_view m_bytes;  // the bytes given, or the buffer's [0, m_end)
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;  // the buffer's size
    std::size_t m_begin = 0;     // where the next line starts
    std::size_t m_scan = 0;      // where the search for its end goes on
    std::size_t m_end = 0;       // bytes held
    bool m_atEnd = false;        // nothing more to read
    bool m_skipLf = false;       // the last line ended in a CR that was the last byte held
    int m_readError = 0;
    bool m_outOfMemory = false;
};

}  // namespace schemix::import
