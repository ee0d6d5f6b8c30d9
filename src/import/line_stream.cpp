#include "import/line_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace schemix::import {

namespace {

// At most, the longest line kept and a few times as much besides, so most reads are large. The
// buffer begins smaller and grows only for a line that does not fit: most TXD files are read
// whole by a buffer of the first size, which costs less to get than the largest.
constexpr std::size_t kBufferSize = 4 * LineStream::kWholeLineLimit;
constexpr std::size_t kFirstBufferSize = LineStream::kWholeLineLimit;
static_assert(kBufferSize > LineStream::kWholeLineLimit && kFirstBufferSize <= kBufferSize);

}  // namespace

LineStream::LineStream(const std::string &path)
{
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        m_readError = errno != 0 ? errno : EIO;
        return;
    }
    m_buffer.reset(new (std::nothrow) char[kFirstBufferSize]);
    m_capacity = kFirstBufferSize;
    if (!m_buffer) {
        std::fclose(m_file);
        m_file = nullptr;
        m_outOfMemory = true;
    }
}

LineStream::LineStream(std::string_view bytes) : m_memory(true), m_bytes(bytes) {}

LineStream::~LineStream()
{
    if (m_file)
        std::fclose(m_file);
}

bool LineStream::nextInMemory(std::string_view &line)
{
    const std::size_t size = m_bytes.size();
    if (m_begin >= size)
        return false;
    const char *data = m_bytes.data();
    const char *end = store::findLineEnd(data + m_begin, data + size);
    const auto stop = static_cast<std::size_t>(end - data);
    line = std::string_view(data + m_begin, std::min(stop - m_begin, kWholeLineLimit));
    std::size_t after = stop + 1;
    if (stop < size && *end == '\r' && after < size && data[after] == '\n')
        ++after;  // CRLF
    m_begin = std::min(after, size);
    return true;
}

bool LineStream::readMore()
{
    if (m_atEnd)
        return false;
    char *data = m_buffer.get();
    if (m_end == m_capacity && m_begin > 0) {
        // Full: the line begun and not yet ended moves to the front.
        std::memmove(data, data + m_begin, m_end - m_begin);
        m_scan -= m_begin;
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_end == m_capacity) {
        // The line fills the buffer. It is never longer than the limit here, so the largest
        // buffer has room behind it.
        const std::size_t grown = std::min(2 * m_capacity, kBufferSize);
        std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
        if (!larger) {
            m_atEnd = true;
            m_outOfMemory = true;
            return false;
        }
        std::memcpy(larger.get(), data, m_end);
        m_buffer = std::move(larger);
        m_capacity = grown;
        data = m_buffer.get();
    }
    const std::size_t got = std::fread(data + m_end, 1, m_capacity - m_end, m_file);
    if (got == 0) {
        m_atEnd = true;
        if (std::ferror(m_file))
            m_readError = errno != 0 ? errno : EIO;
        return false;
    }
    m_end += got;
    return true;
}

bool LineStream::next(std::string_view &line)
{
    if (m_memory)
        return nextInMemory(line);
    if (!m_file || m_readError != 0 || m_outOfMemory)
        return false;
    if (m_skipLf) {  // the CR of the last line may have its LF in the next read
        m_skipLf = false;
        if (m_begin == m_end)
            readMore();
        if (m_readError != 0 || m_outOfMemory)
            return false;
        if (m_begin < m_end && m_buffer[m_begin] == '\n')
            m_scan = ++m_begin;
    }
    for (;;) {
        const char *data = m_buffer.get();
        const char *end = store::findLineEnd(data + m_scan, data + m_end);
        if (end != data + m_end) {
            const auto stop = static_cast<std::size_t>(end - data);
            line = std::string_view(data + m_begin, std::min(stop - m_begin, kWholeLineLimit));
            std::size_t after = stop + 1;
            if (*end == '\r') {
                if (after < m_end) {
                    if (data[after] == '\n')
                        ++after;  // CRLF
                } else {
                    m_skipLf = true;
                }
            }
            m_begin = m_scan = after;
            return true;
        }
        if (m_end - m_begin > kWholeLineLimit)
            m_end = m_begin + kWholeLineLimit;  // what a long line holds past the limit is dropped
        m_scan = m_end;
        if (!readMore()) {
            if (m_readError != 0 || m_outOfMemory || m_begin == m_end)
                return false;
            // The last line, unended (readMore() may have moved the buffer).
            line = std::string_view(m_buffer.get() + m_begin, m_end - m_begin);
            m_begin = m_scan = m_end;
            return true;
        }
    }
}

}  // namespace schemix::import
