#include "store/internal/store_connection.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace schemix::store {

namespace {

// The generations outlive the connections: a window that holds no table open between two reads
// still learns that the file changed meanwhile. A worker thread may ask too, hence the lock.
struct Generations {
    std::mutex lock;
    std::map<std::string, StoreGeneration> byPath;
    std::map<std::uint64_t, GenerationWatch::Callback> watches;
    std::uint64_t nextWatch = 1;
};

Generations &generations()
{
    static Generations state;
    return state;
}

// Records the change and tells every watch, outside the lock, so that a callback may ask for the
// generation or end a watch. A watch ended while others are told is not told any more.
void publish(const std::string &path, bool streaming)
{
    Generations &state = generations();
    StoreGeneration now;
    std::vector<std::uint64_t> ids;
    {
        std::lock_guard guard(state.lock);
        StoreGeneration &generation = state.byPath[path];
        if (!streaming && generation.streaming)
            ++generation.number;
        generation.streaming = streaming;
        now = generation;
        for (const auto &[id, callback] : state.watches)
            ids.push_back(id);
    }
    for (const std::uint64_t id : ids) {
        GenerationWatch::Callback callback;
        {
            std::lock_guard guard(state.lock);
            const auto found = state.watches.find(id);
            if (found == state.watches.end())
                continue;
            callback = found->second;
        }
        callback(path, now);
    }
}

// A stream's page cache holds the whole import (up to this many KiB): pages that overflow the
// cache mid-transaction go to the file early, and each such spill syncs the journal two or three
// times more. Back to SQLite's own size when the stream ends, which gives the memory back.
constexpr const char *kStreamCacheSize = "PRAGMA cache_size = -262144";
constexpr const char *kUsualCacheSize = "PRAGMA cache_size = -2000";

// How long a reader waits for another program's short write before it reports the file locked.
// An exclusive holder keeps its lock for good, so a long wait would only delay the message.
constexpr int kBusyTimeoutMs = 200;

// Never destroyed, like the set of open tables: a connection that a table still holds when the
// statics go takes itself out of it.
std::map<std::string, std::weak_ptr<StoreConnection>> &registry()
{
    static auto *connections = new std::map<std::string, std::weak_ptr<StoreConnection>>;
    return *connections;
}

}  // namespace

StoreGeneration storeGeneration(const std::string &absolutePath)
{
    Generations &state = generations();
    std::lock_guard guard(state.lock);
    const auto found = state.byPath.find(absolutePath);
    return found == state.byPath.end() ? StoreGeneration{} : found->second;
}

GenerationWatch::GenerationWatch(Callback callback)
{
    Generations &state = generations();
    std::lock_guard guard(state.lock);
    m_id = state.nextWatch++;
    state.watches.emplace(m_id, std::move(callback));
}

GenerationWatch::~GenerationWatch()
{
    Generations &state = generations();
    std::lock_guard guard(state.lock);
    state.watches.erase(m_id);
}

std::shared_ptr<StoreConnection> StoreConnection::existing(const std::string &absolutePath)
{
    auto &connections = registry();
    if (auto found = connections.find(absolutePath); found != connections.end())
        return found->second.lock();
    return nullptr;
}

std::vector<std::string> StoreConnection::openPaths()
{
    std::vector<std::string> paths;
    for (const auto &[path, weak] : registry())
        if (!weak.expired())
            paths.push_back(path);
    return paths;
}

std::shared_ptr<StoreConnection> StoreConnection::acquire(const std::string &absolutePath, Use use,
                                                          const std::string &nameForMessages)
{
    if (auto connection = existing(absolutePath))
        return connection;

    auto &connections = registry();
    std::shared_ptr<StoreConnection> connection(new StoreConnection(absolutePath));
    const auto mode = use == Use::CreateIfMissing ? sqlite::Database::OpenMode::CreateIfMissing
                      : use == Use::ReadOnly      ? sqlite::Database::OpenMode::ReadOnly
                                                  : sqlite::Database::OpenMode::ExistingOnly;
    if (!connection->m_db.open(absolutePath, mode)) {
        failWith(connection->m_db.status(), nameForMessages);
        return nullptr;
    }
    connection->m_db.setBusyTimeout(kBusyTimeoutMs);
    if (use == Use::ReadOnly) {
        connections[absolutePath] = connection;
        return connection;
    }
    // Deleted records are not overwritten with zeros page by page: every import deletes a whole
    // dictionary only to write the next one over the same pages, and zeroing the freed pages
    // would write (and journal) the whole file once more. FAST still clears deleted cells where
    // that costs no extra writes. The records kept are the same either way.
    connection->m_db.exec("PRAGMA secure_delete=FAST");
    connections[absolutePath] = connection;
    return connection;
}

void StoreConnection::checkSoundnessAhead(const std::string &nameForMessages)
{
    if (m_stream || m_db.inTransaction())
        return;
    m_db.setBusyTimeout(0);
    (void)m_soundness.verify(m_db, nameForMessages);
    m_db.setBusyTimeout(kBusyTimeoutMs);
}

void StoreConnection::rollBackAll()
{
    for (auto &[path, weak] : registry())
        if (auto connection = weak.lock())
            connection->dropStream();
}

void StoreConnection::closeAll()
{
    for (auto &[path, weak] : registry()) {
        if (auto connection = weak.lock()) {
            connection->dropStream();  // rolls back what was not flushed
            connection->m_db.close();
        }
    }
}

void StoreConnection::dropStream()
{
    const bool wasStreaming = m_streamers > 0;
    m_stream.reset();
    m_streamers = 0;
    m_streamFailure.reset();
    m_keysLeftToStream.clear();
    if (wasStreaming) {
        (void)m_db.exec(kUsualCacheSize);
        publish(m_path, false);
    }
}

StoreConnection::~StoreConnection()
{
    dropStream();
    m_db.close();
    auto &connections = registry();
    if (auto found = connections.find(m_path); found != connections.end() && found->second.expired())
        connections.erase(found);
}

int StoreConnection::holdExclusive(const std::string &nameForMessages)
{
    if (m_exclusiveHolders > 0) {
        ++m_exclusiveHolders;
        return ErrorCode::NoError;
    }
    // In exclusive locking mode SQLite keeps every lock it takes; an empty exclusive transaction
    // takes the strongest one now, so that other programs are shut out from this moment on.
    if (!m_db.exec("PRAGMA locking_mode=EXCLUSIVE"))
        return failWith(m_db.status(), nameForMessages);
    if (!m_db.inTransaction()) {
        sqlite::Transaction lock(m_db, sqlite::Transaction::Kind::Exclusive);
        if (!lock.begun() || !lock.commit()) {
            const sqlite::Status &status = lock.status();
            m_db.exec("PRAGMA locking_mode=NORMAL");
            m_db.exec("SELECT 1 FROM sqlite_master LIMIT 1");
            return failWith(status, nameForMessages);
        }
    }
    ++m_exclusiveHolders;
    return ErrorCode::NoError;
}

void StoreConnection::releaseExclusive()
{
    if (m_exclusiveHolders == 0 || --m_exclusiveHolders > 0)
        return;
    // Back in normal mode the lock goes at the next access of the file (or at the end of a
    // transaction still running).
    m_db.exec("PRAGMA locking_mode=NORMAL");
    if (!m_db.inTransaction())
        m_db.exec("SELECT 1 FROM sqlite_master LIMIT 1");
}

int StoreConnection::beginStream(const std::string &nameForMessages, bool exclusive)
{
    if (m_streamers == 0) {
        m_failedCommitReachedFile = true;
        // Only a hint: a cache that keeps its usual size spills, which is slower, not less safe.
        (void)m_db.exec(kStreamCacheSize);
        auto transaction = std::make_unique<sqlite::Transaction>(
            m_db, exclusive ? sqlite::Transaction::Kind::Exclusive : sqlite::Transaction::Kind::Immediate);
        if (!transaction->begun()) {
            (void)m_db.exec(kUsualCacheSize);
            return failWith(transaction->status(), nameForMessages);
        }
        m_stream = std::move(transaction);
        m_streamFailure.reset();
        m_schemaAtStreamBegin = schemaVersion();
        ++m_streamSerial;
        publish(m_path, true);
    }
    ++m_streamers;
    return ErrorCode::NoError;
}

bool StoreConnection::keysLeftToStream(const TableDef &table) const
{
    return std::find(m_keysLeftToStream.begin(), m_keysLeftToStream.end(), &table) != m_keysLeftToStream.end();
}

void StoreConnection::keysMade(const TableDef &table) { std::erase(m_keysLeftToStream, &table); }

int StoreConnection::endStream(const std::string &nameForMessages)
{
    if (m_streamers == 0)
        return ErrorCode::NoError;
    if (--m_streamers > 0)
        return ErrorCode::NoError;
    m_keysLeftToStream.clear();  // made by now, or rolled back with their tables
    std::unique_ptr<sqlite::Transaction> transaction = std::move(m_stream);
    int rc = ErrorCode::NoError;
    if (m_streamFailure) {
        const sqlite::Status failure = std::move(*m_streamFailure);
        m_streamFailure.reset();
        transaction.reset();  // rolls back
        rc = failWith(failure, nameForMessages);
    } else if (transaction && !transaction->commit()) {
        m_failedCommitReachedFile = transaction->reachedFile();
        rc = failWith(transaction->status(), nameForMessages);  // rolled back
    }
    (void)m_db.exec(kUsualCacheSize);
    // Told after the last error is set, so that a watch may look at it; readers may read again.
    publish(m_path, false);
    return rc;
}

std::optional<std::int64_t> StoreConnection::schemaVersion()
{
    sqlite::Statement *version = m_db.cached("PRAGMA schema_version");
    if (!version)
        return std::nullopt;
    sqlite::StatementScope scope(*version);
    if (version->step() != sqlite::Step::Row)
        return std::nullopt;
    return version->columnInt(0);
}

std::optional<std::int64_t> StoreConnection::settledSchemaVersion()
{
    if (!m_db.inTransaction())
        return schemaVersion();
    if (!m_stream || !m_schemaAtStreamBegin)
        return std::nullopt;
    const std::optional<std::int64_t> now = schemaVersion();
    return now == m_schemaAtStreamBegin ? now : std::nullopt;
}

void StoreConnection::failStream(sqlite::Status status)
{
    if (m_stream && !m_streamFailure)
        m_streamFailure = std::move(status);
}

}  // namespace schemix::store
