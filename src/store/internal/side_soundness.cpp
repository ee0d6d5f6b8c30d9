#include "store/internal/side_soundness.h"

#include "store/internal/store_schema.h"

#include <cstring>
#include <memory>

namespace schemix::store {

namespace {

// A store file that SQLite reads with its rollback journal: its first bytes say so (bytes 18
// and 19 are 2 in write-ahead-log mode).
bool isRollbackJournalStore(const FileHeader &header)
{
    static constexpr char kMagic[16] = "SQLite format 3";  // with its terminating zero
    return header.size > 0 && std::memcmp(header.bytes.data(), kMagic, sizeof kMagic) == 0
           && header.bytes[18] == 1 && header.bytes[19] == 1;
}

}  // namespace

bool readHeader(sqlite::Database &db, FileHeader &header)
{
    return db.readFileHeader(header.bytes.data(), static_cast<int>(header.bytes.size()), header.size);
}

SideSoundness::SideSoundness(std::string path, std::string name)
    : m_name(std::move(name)), m_thread([this, path = std::move(path)] {
          try {
              check(path);
          } catch (...) {  // std::bad_alloc: nothing vouched for, and the reader checks on its own
          }
          settle(false);  // a check that ended before its verdict vouches for nothing
      })
{
}

SideSoundness::~SideSoundness()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        if (m_checking)
            m_checking->interrupt();
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SideSoundness::readerSaw(const FileHeader &seen)
{
    {
        const std::lock_guard lock(m_mutex);
        m_seen = seen;
    }
    m_changed.notify_all();
}

bool SideSoundness::vouchedSound()
{
    std::unique_lock lock(m_mutex);
    if (!m_seen) {  // a reader that saw nothing gets nothing vouched for
        m_stopped = true;
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
    m_changed.wait(lock, [this] { return m_sound.has_value(); });
    return *m_sound;
}

std::optional<FileHeader> SideSoundness::seenByReader()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_seen || m_stopped; });
    return m_stopped ? std::nullopt : m_seen;
}

void SideSoundness::settle(bool sound)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_sound)  // the first verdict holds
            return;
        m_sound = sound && !m_stopped;
    }
    m_changed.notify_all();
}

void SideSoundness::check(const std::string &path)
{
    sqlite::Database db;
    if (!db.open(path, sqlite::Database::OpenMode::ReadOnly))
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_checking = &db;
    }
    // Let go of before the connection closes, however the check ends, so that the destructor
    // never interrupts a connection that is gone.
    const auto forget = [this](sqlite::Database *) {
        const std::lock_guard lock(m_mutex);
        m_checking = nullptr;
    };
    const std::unique_ptr<sqlite::Database, decltype(forget)> checking(&db, forget);
    // Looked at before anything is read through SQLite, which would make a log and shared
    // memory beside a store in write-ahead-log mode; the reader reads such a store immutable.
    FileHeader header;
    if (!readHeader(db, header) || !isRollbackJournalStore(header))
        return;
    // The check reads every page once or twice and keeps none: a small cache is enough, and the
    // memory a larger one takes costs more than reading a page again. It reads through a memory
    // map: the reader's lock, and this one's, keep every writer from shrinking the file.
    (void)db.exec("PRAGMA cache_size=-256");
    db.setMemoryMapped(true);
    // The busy timeout stays 0: a lock that is not granted at once ends the check.
    sqlite::Transaction reading(db);
    if (!reading.begun() || schema::takeReadLock(db, m_name) != ErrorCode::NoError || !readHeader(db, header))
        return;
    schema::FileSoundness soundness;
    const bool sound = soundness.verify(db, m_name) == ErrorCode::NoError;
    // Still under this connection's lock, which the reader's overlaps. The verdict goes out
    // before the connection closes: unmapping the file is no part of the reader's wait.
    const std::optional<FileHeader> seen = seenByReader();
    settle(sound && seen && header == *seen);
}

}  // namespace schemix::store
