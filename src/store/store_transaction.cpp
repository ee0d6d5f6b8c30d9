#include "store/store_transaction.h"

#include "store/internal/file_prefixes_table.h"
#include "store/internal/store_access.h"
#include "store/internal/import_source_table.h"
#include "store/internal/store_connection.h"
#include "store/internal/store_schema.h"
#include "store/table.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include "store/internal/table_storage.h"

namespace schemix::store {

StoreTransaction::~StoreTransaction() { rollback(); }

int StoreTransaction::begin(Table &openTable)
{
    TableStorage *storage = openTable.storage();
    if (m_connection && m_holdsExclusive && storage && storage->sharedConnection() == m_connection) {
        m_name = openTable.displayName();
        return ErrorCode::NoError;  // begun on the new store, whose table this is
    }
    if (m_connection)
        return fail(ErrorCode::FileSystemError, m_name, 0, "the import's transaction runs already");
    m_name = openTable.displayName();
    if (!storage)
        return fail(ErrorCode::NotOpen, m_name);
    std::shared_ptr<StoreConnection> connection = storage->sharedConnection();
    if (connection->streaming())
        return fail(ErrorCode::FileSystemError, m_name, 0, "the store is in the middle of a stream");
    if (const int rc = connection->beginStream(m_name))
        return rc;
    m_path = connection->path();
    m_stampBefore = m_stamp = m_indexStamp = -1;
    m_commitReachedFile = true;
    // Read before anything is written: the counter as the last commit left it.
    m_changeCounterBefore = schema::changeCounter(connection->db());
    m_connection = std::move(connection);
    clearLastError(m_name);
    return ErrorCode::NoError;
}

int StoreTransaction::beginOnNewStore(std::span<const TableDef *const> tables, StreamKeys keys)
{
    if (m_connection)
        return fail(ErrorCode::FileSystemError, m_name, 0, "the import's transaction runs already");
    m_name = tables.empty() ? storeFileName() : tables.front()->storedName;
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Create, m_name);
    if (!connection)
        return lastError().code;
    if (connection->streaming())
        return fail(ErrorCode::FileSystemError, m_name, 0, "the store is in the middle of a stream");
    // The stream takes the lock first: in an empty file even the empty exclusive transaction
    // that holdExclusive() begins would write, and commit, the first page on its own.
    if (const int rc = connection->beginStream(m_name, true))
        return rc;
    // The file is empty: its first commit writes the header with the change counter at 1.
    m_path = connection->path();
    m_stampBefore = m_stamp = m_indexStamp = -1;
    m_commitReachedFile = true;
    m_changeCounterBefore = 0;
    m_connection = std::move(connection);
    // A failure below undoes the stream and reports its own error, not the rollback's.
    const auto undone = [this](int rc) {
        StoreError error = lastError();  // a copy: the rollback sets the last error again
        rollback();
        setLastError(std::move(error));
        return rc;
    };
    if (const int rc = m_connection->holdExclusive(m_name))
        return undone(rc);
    m_holdsExclusive = true;
    const bool keysLater = keys == StreamKeys::RemakeAtFlush;
    if (const int rc = schema::createTables(m_connection->db(), tables, m_name,
                                            keysLater ? schema::Keys::Later : schema::Keys::Now))
        return undone(rc);
    if (keysLater)
        for (const TableDef *table : tables)
            m_connection->leaveKeysToStream(*table);
    clearLastError(m_name);
    return ErrorCode::NoError;
}

void StoreTransaction::releaseExclusive(StoreConnection &connection)
{
    if (m_holdsExclusive)
        connection.releaseExclusive();
    m_holdsExclusive = false;
}

namespace {

// The stamp of the last import kept in the file; -1 when it cannot be read.
std::int64_t readStamp(sqlite::Database &db)
{
    sqlite::Statement statement;
    if (!statement.prepare(db, "PRAGMA user_version") || statement.step() != sqlite::Step::Row) {
        db.setStatus(statement.status());
        return -1;
    }
    return statement.columnInt(0);
}

// How long the read-back waits for the file's lock; the program's own connection has let go by
// then, so only another program can hold it.
constexpr int kReadBackTimeoutMs = 2000;

}  // namespace

int StoreTransaction::writeStamp()
{
    if (!m_connection)
        return fail(ErrorCode::NotOpen, m_name, 0, "no transaction runs");
    sqlite::Database &db = m_connection->db();
    const std::int64_t before = readStamp(db);
    if (before < 0)
        return failWith(db.status(), m_name);
    // The user version is a signed 32-bit number; the stamps run from 1 and wrap before it ends.
    const std::int64_t stamp = before >= 0x7FFFFFFF || before < 0 ? 1 : before + 1;
    if (!db.exec("PRAGMA user_version = " + std::to_string(stamp)))
        return failWith(db.status(), m_name);
    m_stampBefore = before;
    m_stamp = stamp;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

namespace {

// A rollback journal that a writer must play back: it begins with the journal's magic number. (A
// journal whose header was zeroed by a commit or a rollback of this program is not hot.)
bool isHotJournal(const std::string &journal)
{
    static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::FILE *file = std::fopen(journal.c_str(), "rb");
    if (!file)
        return false;
    unsigned char header[8] = {};
    const bool hot = std::fread(header, 1, sizeof header, file) == sizeof header
                     && std::memcmp(header, kMagic, sizeof header) == 0;
    std::fclose(file);
    return hot;
}

}  // namespace

bool StoreTransaction::journalLeftHot() const
{
    if (m_path.empty())
        return false;
    const std::string journal = m_path + "-journal";
    if (!isHotJournal(journal))
        return false;
    {
        // A writer that opens the file plays the journal back before it reads anything.
        sqlite::Database fresh;
        if (fresh.open(m_path, sqlite::Database::OpenMode::ExistingOnly)) {
            fresh.setBusyTimeout(kReadBackTimeoutMs);
            (void)fresh.exec("SELECT count(*) FROM sqlite_master");
        }
    }
    return isHotJournal(journal);
}

StoreTransaction::Outcome StoreTransaction::readBackOutcome() const
{
    if (m_stamp < 0 || m_path.empty())
        return Outcome::Unknown;
    // Read-write, so that a journal the failed commit left behind is rolled back by this
    // opening (it belongs to an import that did not commit) rather than refused.
    // A commit that failed before any page of it reached the file left the file as it was, which
    // tells the outcome when the file cannot be read back; so does a journal still hot, since a
    // commit ends by making it cold: its pages put the file back before anything reads it.
    const Outcome unread = m_commitReachedFile && !isHotJournal(m_path + "-journal") ? Outcome::Unknown
                                                                                     : Outcome::RolledBack;
    sqlite::Database fresh;
    if (!fresh.open(m_path, sqlite::Database::OpenMode::ExistingOnly))
        return unread;
    fresh.setBusyTimeout(kReadBackTimeoutMs);
    const std::int64_t found = readStamp(fresh);
    if (found == m_stamp)
        return Outcome::Committed;
    if (found == m_stampBefore)
        return Outcome::RolledBack;
    return found < 0 ? unread : Outcome::Unknown;
}

bool StoreTransaction::isHealthy() const
{
    return m_connection && m_connection->streaming() && !m_connection->streamDoomed()
           && !m_connection->streamLost();
}

StoreError StoreTransaction::failure() const
{
    if (!m_connection)
        return StoreError{};
    if (const auto &status = m_connection->streamFailure())
        return storeErrorOf(*status, m_name);
    if (m_connection->streamLost())
        return storeErrorOf(sqlite::Status{1, 0, "the transaction was rolled back after a failed write"},
                            m_name);
    return StoreError{};
}

int StoreTransaction::commit()
{
    if (!m_connection)
        return fail(ErrorCode::NotOpen, m_name, 0, "no transaction runs");
    std::shared_ptr<StoreConnection> connection = std::move(m_connection);
    if (!connection->streaming()) {  // rolled back from outside (every store closed)
        releaseExclusive(*connection);
        return fail(ErrorCode::FileSystemError, m_name, 0, "the transaction was rolled back");
    }
    if (connection->streamShares() != 1) {
        // A table still streams: committing now would keep only a part of the import.
        connection->failStream(sqlite::Status{1, 0, "a table was still being written"});
    } else if (connection->streamLost()) {
        connection->failStream(sqlite::Status{1, 0, "the transaction was rolled back after a failed write"});
    } else {
        // A table of the new store that no stream filled has no indexes yet.
        for (const TableDef *table : connection->tablesWithoutKeys())
            if (schema::createKeys(connection->db(), *table, m_name) != ErrorCode::NoError) {
                connection->failStream(connection->db().status());
                break;
            }
    }
    const int rc = connection->endStream(m_name);
    m_commitReachedFile = rc == ErrorCode::NoError || connection->failedCommitReachedFile();
    releaseExclusive(*connection);
    // A commit that left the change counter elsewhere than the stamp says (a connection that
    // committed a change before in the same exclusive lock) leaves an index that a later change
    // of another program could make look current: it goes now.
    if (rc == ErrorCode::NoError && m_indexStamp >= 0 && schema::changeCounter(connection->db()) != m_indexStamp)
        schema::forgetStoredIndex(connection->db());
    return rc;
}

int StoreTransaction::replaceStoredIndex(const StoredIndex &index)
{
    if (!isHealthy())
        return fail(ErrorCode::FileSystemError, m_name, 0, "no transaction runs");
    // No counter (a store in write-ahead-log mode): a stamp no header holds.
    const std::int64_t stamp = m_changeCounterBefore ? schema::nextChangeCounter(*m_changeCounterBefore) : -1;
    if (const int rc = schema::replaceStoredIndex(m_connection->db(), index, stamp, m_name))
        return rc;
    m_indexStamp = stamp;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

int StoreTransaction::replaceKeptPrefixes(const std::vector<KeptPrefix> &prefixes)
{
    if (!isHealthy())
        return fail(ErrorCode::FileSystemError, m_name, 0, "no transaction runs");
    sqlite::Status status;
    if (!schema::replaceFilePrefixes(m_connection->db(), prefixes, status))
        return failWith(status, m_name);
    clearLastError(m_name);
    return ErrorCode::NoError;
}

int StoreTransaction::replaceImportSource(const ImportSource &source)
{
    if (!isHealthy())
        return fail(ErrorCode::FileSystemError, m_name, 0, "no transaction runs");
    sqlite::Status status;
    if (!schema::replaceImportSource(m_connection->db(), source, status))
        return failWith(status, m_name);
    clearLastError(m_name);
    return ErrorCode::NoError;
}

void StoreTransaction::rollback()
{
    if (!m_connection)
        return;
    std::shared_ptr<StoreConnection> connection = std::move(m_connection);
    connection->failStream(sqlite::Status{4, 0, "the import was undone"});  // SQLITE_ABORT
    (void)connection->endStream(m_name);
    releaseExclusive(*connection);
}

}  // namespace schemix::store
