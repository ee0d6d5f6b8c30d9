// The TXD file as the import reads it: one line per record into a 300-byte blank-padded buffer.
// Lines end at LF, CRLF or a lone CR; the record holds the first 300 bytes of a line, and line()
// the line whole up to kWholeLineLimit bytes (the rest of a longer line is dropped); a line's byte
// count includes its line end, so the counts add up to the file's size.
//
// The file is watched while it is read: its size and time of last change are taken when it
// opens and looked at again after every chunk and at its end, so that a file another program
// cuts short or rewrites during an import is never taken for a whole one (changedWhileRead()).
#pragma once

#include "store/fixed_text.h"
#include "store/store_file.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::store {

// The first CR or LF in [from, to), or `to` when there is none; linear in the bytes looked at,
// whichever kind of line end the file uses.
const char *findLineEnd(const char *from, const char *to);

class LineFile : public StoreFile {
public:
    // Lines are kept whole up to this many bytes: a declaration or a "!!>" list runs far past
    // the 300 bytes of the record.
    static constexpr std::size_t kWholeLineLimit = 64 * 1024;

    // name: read each time the file opens (the import window's TXDFILENAME, clipped).
    LineFile(std::function<std::string()> name, FixedText<300> *record);
    ~LineFile() override;

    [[nodiscard]] int open(int accessMode) override;  // 2 when missing; 90 (with errno) when it cannot be read
    [[nodiscard]] int create() override;              // refused: the program never writes a TXD file
    [[nodiscard]] int build() override;               // no keys: succeeds
    void close() override;
    bool isOpen() const override;
    std::string displayName() const override;

    // The buffer each line's first 300 bytes go to from the next line on; null when whoever
    // reads takes the lines whole (line()), which spares the copy.
    void setRecord(FixedText<300> *record) { m_record = record; }

    std::int64_t size() const;  // bytes, as found when the file was opened
    [[nodiscard]] int setToStart();
    [[nodiscard]] int next();        // 33 at the end of the file; 90 on a read error
    std::int64_t byteCount() const;  // of the line last read, line end included
    std::string_view line() const;   // the line last read, whole up to kWholeLineLimit
    int sendDriverCommand(std::string_view command, std::string *reply = nullptr);

    // How the file changed since it was opened, as far as the reads so far have seen: it became
    // shorter than it was (or ended before its size), or it was written to.
    enum class Change { None, Shrank, Rewritten };
    Change changedWhileRead() const { return m_change; }

    // Reads up to `size` bytes of `file` into `buffer`: the count, 0 at the end of the file, -1
    // with errno set on a read error. fread unless a test puts a failing read in its place.
    using ChunkReader = long (*)(void *buffer, std::size_t size, std::FILE *file);
    static ChunkReader setChunkReader(ChunkReader reader);  // returns the one it replaces

private:
    bool fill();
    void lookForChange(bool atEnd);
    std::function<std::string()> m_name;
    FixedText<300> *m_record;
    std::FILE *m_file = nullptr;
    std::string m_openedPath;
    std::int64_t m_size = 0;
    std::int64_t m_consumed = 0;  // bytes fread from the file since the last setToStart()
    struct timespec m_changedAt {};
    Change m_change = Change::None;
    int m_readError = 0;
    std::int64_t m_byteCount = 0;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0, m_end = 0;
    bool m_eof = false;
    std::string m_line;
};

}  // namespace schemix::store
