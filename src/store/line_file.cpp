#include "store/line_file.h"

#include "store/store_error.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace schemix::store {

namespace {

// The file is read in large chunks; lines are cut out of the chunk in memory.
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kLineLength = 300;

long readWithFread(void *buffer, std::size_t size, std::FILE *file)
{
    const std::size_t got = std::fread(buffer, 1, size, file);
    if (got == 0 && std::ferror(file))
        return -1;
    return static_cast<long>(got);
}

LineFile::ChunkReader g_chunkReader = readWithFread;

bool sameTime(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int systemFailure(int error, const std::string &name)
{
    if (error == ENOENT || error == ENOTDIR)
        return fail(ErrorCode::NotFound, name);
    return fail(ErrorCode::FileSystemError, name, error, std::strerror(error));
}

}  // namespace

LineFile::LineFile(std::function<std::string()> name, FixedText<300> *record)
    : m_name(std::move(name)), m_record(record)
{
}

LineFile::~LineFile() { close(); }

std::string LineFile::displayName() const { return m_name ? m_name() : std::string(); }

bool LineFile::isOpen() const { return m_file != nullptr; }

int LineFile::open(int accessMode)
{
    (void)accessMode;  // the file is only read; any mode shares it
    const std::string name = displayName();
    if (m_file)
        return fail(ErrorCode::AlreadyOpen, name);
    if (name.empty())
        return fail(ErrorCode::NotFound, name);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0)
        return systemFailure(errno, name);
    if (S_ISDIR(info.st_mode))
        return fail(ErrorCode::FileSystemError, name, EISDIR, std::strerror(EISDIR));
    std::FILE *file = std::fopen(name.c_str(), "rb");
    if (!file)
        return systemFailure(errno, name);
    // The size and the time of the last change of the file now open, not of the name looked at.
    if (::fstat(fileno(file), &info) != 0) {
        const int error = errno;
        std::fclose(file);
        return systemFailure(error, name);
    }
    m_file = file;
    m_openedPath = name;
    m_size = static_cast<std::int64_t>(info.st_size);
    m_changedAt = info.st_mtim;
    m_change = Change::None;
    m_consumed = 0;
    m_readError = 0;
    m_buffer.resize(kChunkSize);
    m_begin = m_end = 0;
    m_eof = false;
    m_byteCount = 0;
    m_line.clear();
    m_line.reserve(kLineLength);
    clearLastError(name);
    return ErrorCode::NoError;
}

int LineFile::create()
{
    // The program only reads dictionaries; it never makes one up.
    return fail(ErrorCode::AccessDenied, displayName());
}

int LineFile::build()
{
    clearLastError(displayName());
    return ErrorCode::NoError;
}

void LineFile::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_begin = m_end = 0;
}

std::int64_t LineFile::size() const { return m_size; }

int LineFile::setToStart()
{
    if (!m_file)
        return fail(ErrorCode::NotOpen, displayName());
    if (std::fseek(m_file, 0, SEEK_SET) != 0)
        return fail(ErrorCode::FileSystemError, m_openedPath, errno, std::strerror(errno));
    std::clearerr(m_file);
    m_begin = m_end = 0;
    m_eof = false;
    m_consumed = 0;
    m_readError = 0;
    clearLastError(m_openedPath);
    return ErrorCode::NoError;
}

LineFile::ChunkReader LineFile::setChunkReader(ChunkReader reader)
{
    const ChunkReader previous = g_chunkReader;
    g_chunkReader = reader ? reader : readWithFread;
    return previous;
}

// Reads the next chunk after the bytes still unread. false at the end of the file or on an
// error (m_readError tells which).
bool LineFile::fill()
{
    if (m_eof)
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    errno = 0;
    const long got = g_chunkReader(m_buffer.data() + m_end, m_buffer.size() - m_end, m_file);
    if (got < 0) {
        m_readError = errno != 0 ? errno : EIO;
        m_eof = true;
        return false;
    }
    m_end += static_cast<std::size_t>(got);
    m_consumed += got;
    if (got == 0)
        m_eof = true;
    lookForChange(got == 0);
    return got > 0;
}

// A file is read whole only when it ends at the size it had when it was opened and nobody wrote
// to it meanwhile. Once seen, a change is kept until the file is closed.
void LineFile::lookForChange(bool atEnd)
{
    if (m_change == Change::Shrank)
        return;
    struct stat info {};
    if (::fstat(fileno(m_file), &info) != 0)
        return;  // the reads themselves report a file that cannot be reached
    if (static_cast<std::int64_t>(info.st_size) < m_size || (atEnd && m_consumed < m_size))
        m_change = Change::Shrank;
    else if (!sameTime(info.st_mtim, m_changedAt))
        m_change = Change::Rewritten;
}

// Both searches look at most a window ahead, so a file with one kind of line end never has the
// other searched for to the end of the buffer at every line: the work stays linear in the bytes
// read.
const char *findLineEnd(const char *from, const char *to)
{
    constexpr std::size_t kWindow = 512;
    while (from < to) {
        const std::size_t span = std::min<std::size_t>(kWindow, static_cast<std::size_t>(to - from));
        const void *lf = std::memchr(from, '\n', span);
        const std::size_t beforeLf = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - from) : span;
        if (const void *cr = std::memchr(from, '\r', beforeLf))
            return static_cast<const char *>(cr);
        if (lf)
            return static_cast<const char *>(lf);
        from += span;
    }
    return to;
}

int LineFile::next()
{
    if (!m_file)
        return fail(ErrorCode::NotOpen, displayName());
    m_line.clear();
    std::int64_t count = 0;
    bool any = false;
    for (;;) {
        if (m_begin == m_end && !fill()) {
            if (m_readError != 0)
                return fail(ErrorCode::FileSystemError, m_openedPath, m_readError, std::strerror(m_readError));
            break;  // end of file: the line read so far is the last one
        }
        any = true;
        const char *begin = m_buffer.data() + m_begin;
        const char *end = m_buffer.data() + m_end;
        const char *lineEnd = findLineEnd(begin, end);
        const auto length = static_cast<std::size_t>(lineEnd - begin);
        if (m_line.size() < kWholeLineLimit)
            m_line.append(begin, std::min(length, kWholeLineLimit - m_line.size()));
        m_begin += length;
        count += static_cast<std::int64_t>(length);
        if (lineEnd == end)
            continue;  // the line goes on in the next chunk
        ++m_begin;
        ++count;
        if (*lineEnd == '\r') {
            // CRLF counts as one line end; a lone CR ends the line by itself.
            if (m_begin == m_end)
                fill();
            if (m_begin < m_end && m_buffer[m_begin] == '\n') {
                ++m_begin;
                ++count;
            }
        }
        break;
    }
    if (!any)
        return fail(ErrorCode::RecordNotAvailable, m_openedPath);
    m_byteCount = count;
    if (m_record)
        m_record->assign(m_line);
    clearLastError(m_openedPath);
    return ErrorCode::NoError;
}

std::int64_t LineFile::byteCount() const { return m_byteCount; }

std::string_view LineFile::line() const { return m_line; }

int LineFile::sendDriverCommand(std::string_view command, std::string *reply)
{
    (void)command;  // reading ahead is what the file does anyway
    if (reply)
        reply->clear();
    clearLastError(displayName());
    return ErrorCode::NoError;
}

}  // namespace schemix::store
