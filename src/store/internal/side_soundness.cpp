#include "store/internal/side_soundness.h"

#include "store/internal/store_schema.h"

#include <memory>

namespace schemix::store {

bool readHeader(sqlite::Database &db, FileHeader &header)
{
    return db.readFileHeader(header.bytes.data(), static_cast<int>(header.bytes.size()), header.size);
}

SideSoundness::SideSoundness(std::string path, const FileHeader &seen, std::string name)
    : m_name(std::move(name)), m_thread([this, path = std::move(path), seen] {
          bool sound = false;
          try {
              sound = check(path, seen);
          } catch (...) {  // std::bad_alloc: nothing vouched for, and the reader checks on its own
          }
          const std::lock_guard lock(m_mutex);
          m_sound = sound && !m_stopped;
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
    if (m_thread.joinable())
        m_thread.join();
}

bool SideSoundness::vouchedSound()
{
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    return m_sound;
}

bool SideSoundness::check(const std::string &path, const FileHeader &seen)
{
    sqlite::Database db;
    if (!db.open(path, sqlite::Database::OpenMode::ReadOnly))
        return false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            return false;
        m_checking = &db;
    }
    // Let go of before the connection closes, however the check ends, so that the destructor
    // never interrupts a connection that is gone.
    const auto forget = [this](sqlite::Database *) {
        const std::lock_guard lock(m_mutex);
        m_checking = nullptr;
    };
    const std::unique_ptr<sqlite::Database, decltype(forget)> checking(&db, forget);
    // The check reads every page once or twice and keeps none: a small cache is enough, and the
    // memory a larger one takes costs more than reading a page again. It reads through a memory
    // map: the reader's lock, and this one's, keep every writer from shrinking the file.
    (void)db.exec("PRAGMA cache_size=-256");
    db.setMemoryMapped(true);
    // The busy timeout stays 0: a lock that is not granted at once ends the check.
    sqlite::Transaction reading(db);
    FileHeader header;
    if (!reading.begun() || schema::takeReadLock(db, m_name) != ErrorCode::NoError || !readHeader(db, header)
        || header != seen)
        return false;
    schema::FileSoundness soundness;
    return soundness.verify(db, m_name) == ErrorCode::NoError;
}

}  // namespace schemix::store
