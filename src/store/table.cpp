#include "store/table.h"

#include "store/internal/store_connection.h"
#include "store/internal/store_schema.h"
#include "store/internal/table_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace schemix::store {

namespace fs = std::filesystem;

namespace {

// The store file of the current directory, as an absolute path: an open table keeps using the
// file it opened even when the current directory changes later.
bool absoluteStorePath(std::string &path, const std::string &name)
{
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    if (error) {
        fail(ErrorCode::FileSystemError, name, error.value(), error.message());
        return false;
    }
    path = (directory / storeFileName()).lexically_normal().string();
    return true;
}

// Errors SQLite would report late or not at all: a directory in the file's place, an empty file
// (SQLite would take it for a new database) and a file of another kind. 0 when the file exists
// and starts like a store.
int checkExistingStoreFile(const std::string &path, const std::string &name)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return fail(ErrorCode::NotFound, name);
    if (fs::is_directory(status))
        return fail(ErrorCode::FileSystemError, name, EISDIR, std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int system = errno;
        return fail(system == EACCES || system == EPERM ? ErrorCode::AccessDenied
                                                        : ErrorCode::FileSystemError,
                    name, system, std::strerror(system));
    }
    static constexpr char kHeader[16] = "SQLite format 3";  // with its terminating zero
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() != sizeof header || std::memcmp(header, kHeader, sizeof header) != 0)
        return fail(ErrorCode::NotAStoreFile, name);
    return ErrorCode::NoError;
}

// Whether this user may write `path` (mode W_OK) or create and delete files in the directory
// `path` (W_OK | X_OK), by the effective ids, as the writes will be checked. 0, or AccessDenied
// (FileSystemError for other reasons) with `what` and the system's reason as the driver's text.
int checkAccess(const fs::path &path, int mode, const std::string &what, const std::string &name)
{
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0)
        return ErrorCode::NoError;
    const int system = errno;
    const int code = system == EACCES || system == EPERM || system == EROFS
        ? ErrorCode::AccessDenied
        : ErrorCode::FileSystemError;
    return fail(code, name, system, what + " (" + std::strerror(system) + ")");
}

// A store that is written needs the file and its directory writable: SQLite keeps its journal
// beside the file, and it would open a file it may not write for reading only and fail later.
int checkWritable(const std::string &path, bool fileExists, const std::string &name)
{
    const fs::path directory = fs::path(path).parent_path();
    if (!fileExists)
        return checkAccess(directory, W_OK | X_OK,
                           path + " cannot be created in " + directory.string(), name);
    if (const int rc = checkAccess(path, W_OK, path + " may not be written", name))
        return rc;
    return checkAccess(directory, W_OK | X_OK,
                       path + " cannot be changed: its directory, which holds the journal of a "
                              "change, may not be written",
                       name);
}

enum class Connect { Open, Create, ReadOnly };

// The connection to the store file of the current directory. For an opening the file must exist
// and start like a store; a creation makes a missing file (in a directory this user may write).
// Null on failure, with lastError() saying why.
std::shared_ptr<StoreConnection> connectToStore(Connect how, const std::string &name)
{
    std::string path;
    if (!absoluteStorePath(path, name))
        return nullptr;
    // The header is read only before SQLite holds the file (see StoreConnection::existing()).
    if (auto connection = StoreConnection::existing(path))
        return connection;
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (how == Connect::Create && !exists) {
        if (checkWritable(path, false, name) != 0)
            return nullptr;
    } else if (checkExistingStoreFile(path, name) != 0) {
        return nullptr;
    }
    const auto use = how == Connect::Create ? StoreConnection::Use::CreateIfMissing
        : how == Connect::ReadOnly          ? StoreConnection::Use::ReadOnly
                                            : StoreConnection::Use::Existing;
    return StoreConnection::acquire(path, use, name);
}

bool isExclusiveMode(int accessMode) { return (accessMode & 0x70) == 0x10; }  // deny all
bool isReadOnlyMode(int accessMode) { return (accessMode & 0x0F) == 0; }

// clipped() for the texts of a record being added: most of a column is padding, passed over
// eight bytes at a time.
std::string_view clippedColumn(std::string_view text)
{
    static constexpr char kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::size_t end = text.size();
    while (end >= sizeof kEightBlanks
           && std::memcmp(text.data() + end - sizeof kEightBlanks, kEightBlanks, sizeof kEightBlanks) == 0)
        end -= sizeof kEightBlanks;
    return clipped(text.substr(0, end));
}

// Every table that is open, so that the end of the program can close them all.
std::set<Table *> &openTables()
{
    static std::set<Table *> tables;
    return tables;
}

} // namespace

std::string storeFileName() { return "Schemix.sqlite"; }

std::string currentStorePath()
{
    std::error_code error;
    const fs::path directory = fs::current_path(error);
    return error ? std::string() : (directory / storeFileName()).lexically_normal().string();
}

std::string Table::storePath() const { return m_storage ? m_storage->connection().path() : std::string(); }

std::string storeFileStamp()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(storeFileName(), error);
    const auto size = std::filesystem::file_size(path, error);
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return path.string();
    return path.string() + ' ' + std::to_string(size) + ' ' + std::to_string(time.time_since_epoch().count());
}

int checkStoreWritable()
{
    const std::string name = storeFileName();
    std::string path;
    if (!absoluteStorePath(path, name))
        return lastError().code;
    std::error_code error;
    if (const int rc = checkWritable(path, fs::exists(path, error), name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

bool isStoreFile(const std::string &path)
{
    std::vector<std::string> stores = StoreConnection::openPaths();
    stores.push_back(storeFileName());  // the current directory's, open or not
    for (const std::string &store : stores) {
        std::error_code error;  // a file that is missing is no store file
        if (fs::equivalent(path, store, error) && !error)
            return true;
    }
    return false;
}

void closeAllStores()
{
    // Roll back first: a table that closes in stream mode would otherwise commit its share.
    StoreConnection::rollBackAll();
    const std::set<Table *> tables = openTables();
    for (Table *table : tables)
        table->close();
    StoreConnection::closeAll();  // those that views still hold
}

// --- TableStorage ---

TableStorage::TableStorage(const TableDef &def, std::shared_ptr<StoreConnection> connection,
                           bool exclusive, std::string name)
    : m_def(def), m_connection(std::move(connection)), m_exclusive(exclusive), m_name(std::move(name))
{
}

TableStorage::~TableStorage()
{
    // A table closed in stream mode leaves it as flush() would; the connection rolls back only
    // when it closes with the stream still running.
    if (m_streaming)
        endStream();
    if (m_exclusive)
        m_connection->releaseExclusive();
}

void readRecord(const TableDef &table, const sqlite::Statement &row, int first, void *record)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef &column = table.columns[i];
        const int index = first + static_cast<int>(i);
        if (column.kind == ColumnKind::Text)
            setTextValue(column, record, row.columnText(index));
        else
            setIntValue(column, record, row.columnInt(index));
    }
}

void TableStorage::readRecord(const sqlite::Statement &row, int first, void *record) const
{
    store::readRecord(m_def, row, first, record);
}

void TableStorage::bindColumn(sqlite::Statement &statement, int index, int column,
                              const void *record) const
{
    const ColumnDef &c = m_def.columns[column];
    if (c.kind == ColumnKind::Text)
        statement.bind(index, clipped(textValue(c, record)));
    else
        statement.bind(index, intValue(c, record));
}

void TableStorage::bindRecord(sqlite::Statement &statement, int first, const void *record) const
{
    for (std::size_t i = 0; i < m_def.columns.size(); ++i) {
        const ColumnDef &c = m_def.columns[i];
        const int index = first + static_cast<int>(i);
        if (c.kind == ColumnKind::Text)
            statement.bindUncopied(index, clippedColumn(textValue(c, record)));
        else
            statement.bind(index, intValue(c, record));
    }
}

int TableStorage::add(const void *record)
{
    if (!m_insert.isPrepared()) {
        std::string sql = "INSERT INTO " + sqlite::quoted(m_def.tableName) + " ("
            + schema::columnList(m_def) + ") VALUES (";
        for (std::size_t i = 0; i < m_def.columns.size(); ++i)
            sql += i ? ", ?" : "?";
        if (!m_insert.prepare(db(), sql + ")"))
            return failWith(m_insert.status(), m_name);
    }
    // After a failure that rolled the stream's transaction back, an add would commit on its own.
    if (m_streaming && m_connection->streamLost())
        return fail(ErrorCode::FileSystemError, m_name, 0,
                    "the records of this import can no longer be written");
    sqlite::StatementScope scope(m_insert);
    bindRecord(m_insert, 1, record);
    if (m_insert.step() == sqlite::Step::Error) {
        const int rc = failWith(m_insert.status(), m_name);
        // A duplicate is passed over; a full disk or an I/O error loses records, so the stream
        // can no longer be committed whole.
        if (m_streaming && rc != ErrorCode::DuplicateKey)
            m_connection->failStream(m_insert.status());
        return rc;
    }
    m_keysFresh = false;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

sqlite::Statement *TableStorage::fetchStatement(const KeyDef &key)
{
    const auto found = std::find_if(m_def.keys.begin(), m_def.keys.end(),
                                    [&](const KeyDef &k) { return k.name == key.name; });
    if (found == m_def.keys.end()) {
        fail(ErrorCode::FileSystemError, m_name, 0, "no key " + key.name + " in " + m_def.tableName);
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(found - m_def.keys.begin());
    if (m_fetch.size() < m_def.keys.size())
        m_fetch.resize(m_def.keys.size());
    sqlite::Statement &statement = m_fetch[index];
    if (!statement.isPrepared()) {
        std::string where, order;
        for (std::size_t i = 0; i < found->columns.size(); ++i)
            where += (i ? " AND " : "") + schema::keyTerm(m_def, found->columns[i]) + " = ?";
        const std::vector<int> terms = schema::orderColumns(m_def, *found);
        for (std::size_t i = 0; i < terms.size(); ++i)
            order += (i ? ", " : "") + schema::keyTerm(m_def, terms[i]);
        const std::string sql = "SELECT " + schema::columnList(m_def) + " FROM "
            + sqlite::quoted(m_def.tableName) + " WHERE " + where + " ORDER BY " + order + " LIMIT 1";
        if (!statement.prepare(db(), sql)) {
            failWith(statement.status(), m_name);
            return nullptr;
        }
    }
    return &statement;
}

int TableStorage::fetch(const KeyDef &key, const void *values, void *into)
{
    sqlite::Statement *statement = fetchStatement(key);
    if (!statement)
        return lastError().code;
    sqlite::StatementScope scope(*statement);
    for (std::size_t i = 0; i < key.columns.size(); ++i)
        bindColumn(*statement, static_cast<int>(i) + 1, key.columns[i], values);
    switch (statement->step()) {
    case sqlite::Step::Row:
        readRecord(*statement, 0, into);
        clearLastError(m_name);
        return ErrorCode::NoError;
    case sqlite::Step::Done:
        return fail(ErrorCode::RecordNotFound, m_name);
    case sqlite::Step::Error:
        break;
    }
    return failWith(statement->status(), m_name);
}

void TableStorage::deferKeys()
{
    if (m_keysDeferred)
        return;
    m_keysDeferred = true;
    m_deferredIn = m_connection->streamSerial();
    // A drop that fails half way leaves the remaining indexes kept current add by add.
    schema::dropKeys(db(), m_def, m_name);
}

int TableStorage::empty()
{
    if (!m_delete.isPrepared()
        && !m_delete.prepare(db(), "DELETE FROM " + sqlite::quoted(m_def.tableName)))
        return failWith(m_delete.status(), m_name);
    sqlite::StatementScope scope(m_delete);
    if (m_delete.step() == sqlite::Step::Error)
        return failWith(m_delete.status(), m_name);
    m_keysFresh = false;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

std::int64_t TableStorage::recordCount()
{
    if (!m_count.isPrepared()
        && !m_count.prepare(db(), "SELECT count(*) FROM " + sqlite::quoted(m_def.tableName))) {
        failWith(m_count.status(), m_name);
        return -1;
    }
    sqlite::StatementScope scope(m_count);
    if (m_count.step() != sqlite::Step::Row) {
        failWith(m_count.status(), m_name);
        return -1;
    }
    clearLastError(m_name);
    return m_count.columnInt(0);
}

bool TableStorage::isEmpty()
{
    if (!m_any.isPrepared()
        && !m_any.prepare(db(), "SELECT 1 FROM " + sqlite::quoted(m_def.tableName) + " LIMIT 1"))
        return false;
    sqlite::StatementScope scope(m_any);
    return m_any.step() == sqlite::Step::Done;
}

int TableStorage::stream()
{
    if (!m_streaming) {
        if (const int rc = m_connection->beginStream(m_name))
            return rc;
        m_streaming = true;
        m_keysFresh = false;
        // Only an empty table is worth it: re-making the indexes of records already there would
        // cost more than keeping them current for the few that a stream adds to them.
        if (isEmpty())
            deferKeys();
    }
    clearLastError(m_name);
    return ErrorCode::NoError;
}

int TableStorage::endStream()
{
    int keys = ErrorCode::NoError;
    bool remade = false;
    // A stream rolled back since the drop (closeAllStores) brought the indexes back with it.
    // A doomed stream is rolled back at its end: re-making the indexes would be wasted work.
    if (m_keysDeferred && m_connection->streaming() && !m_connection->streamDoomed()
        && m_connection->streamSerial() == m_deferredIn) {
        keys = schema::createKeys(db(), m_def, m_name);
        if (keys != ErrorCode::NoError)
            m_connection->failStream(db().status());
        remade = keys == ErrorCode::NoError;
    }
    m_keysDeferred = false;
    const int rc = m_connection->endStream(m_name);
    m_keysFresh = remade && rc == ErrorCode::NoError;
    return keys != ErrorCode::NoError ? keys : rc;
}

int TableStorage::flush()
{
    if (!m_streaming) {
        clearLastError(m_name);
        return ErrorCode::NoError;
    }
    m_streaming = false;
    if (const int rc = endStream())
        return rc;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

int TableStorage::build()
{
    if (m_keysFresh && schema::verifyKeys(db(), m_def, m_name) == ErrorCode::NoError) {
        clearLastError(m_name);
        return ErrorCode::NoError;
    }
    if (const int rc = schema::rebuildKeys(db(), m_def, m_name))
        return rc;
    m_keysFresh = !m_streaming;  // adds in the stream will change the table again
    clearLastError(m_name);
    return ErrorCode::NoError;
}

// --- Table ---

Table::Table(const TableDef &def, void *buffer) : m_def(def), m_buffer(buffer) {}

Table::~Table() { openTables().erase(this); }

bool Table::isOpen() const { return m_storage != nullptr; }

int Table::open(int accessMode)
{
    const std::string name = displayName();
    if (m_storage)
        return fail(ErrorCode::AlreadyOpen, name);
    const bool readOnly = isReadOnlyMode(accessMode);
    std::shared_ptr<StoreConnection> connection
        = connectToStore(readOnly ? Connect::ReadOnly : Connect::Open, name);
    if (!connection)
        return lastError().code;
    const bool exclusive = !readOnly && isExclusiveMode(accessMode);
    if (exclusive) {
        // Exclusive use is the import's: it writes, so a store it may not write is refused now,
        // before anything is read or emptied.
        if (connection->isReadOnly())
            return fail(ErrorCode::AccessDenied, name, EACCES,
                        connection->path() + " may not be written (" + std::strerror(EACCES) + ")");
        if (const int rc = checkWritable(connection->path(), true, name))
            return rc;
        if (const int rc = connection->holdExclusive(name))
            return rc;
    }
    // From here the storage owns the exclusive hold and gives it back if the checks fail.
    auto storage = std::make_unique<TableStorage>(m_def, connection, exclusive, name);
    if (const int rc = schema::verify(connection->db(), m_def, name))
        return rc;
    m_storage = std::move(storage);
    openTables().insert(this);
    clearLastError(name);
    return ErrorCode::NoError;
}

int Table::create()
{
    const std::string name = displayName();
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Create, name);
    if (!connection)
        return lastError().code;
    if (const int rc = schema::createTable(connection->db(), m_def, name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

int Table::build()
{
    const std::string name = displayName();
    if (m_storage)
        return m_storage->build();
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Open, name);
    if (!connection)
        return lastError().code;
    if (const int rc = schema::rebuildKeys(connection->db(), m_def, name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

void Table::close()
{
    openTables().erase(this);
    m_storage.reset();
    clearLastError(displayName());
}

int Table::empty() { return m_storage ? m_storage->empty() : fail(ErrorCode::NotOpen, displayName()); }
int Table::stream() { return m_storage ? m_storage->stream() : fail(ErrorCode::NotOpen, displayName()); }
int Table::flush() { return m_storage ? m_storage->flush() : fail(ErrorCode::NotOpen, displayName()); }
int Table::add() { return add(m_buffer); }

int Table::add(const void *record)
{
    return m_storage ? m_storage->add(record) : fail(ErrorCode::NotOpen, displayName());
}

int Table::fetch(const KeyDef &key)
{
    return m_storage ? m_storage->fetch(key, m_buffer, m_buffer) : fail(ErrorCode::NotOpen, displayName());
}

bool Table::fetchBySerial(std::int64_t sysid)
{
    clearRecord(m_def, m_buffer);
    // The primary key is the serial number alone; taking its column spares a search by name on
    // every record a list of fields or keys reads.
    setIntValue(m_def.columns[static_cast<std::size_t>(m_def.primaryKey().columns.front())], m_buffer, sysid);
    if (fetch(m_def.primaryKey()) == ErrorCode::NoError)
        return true;
    clearRecord(m_def, m_buffer);
    return false;
}

void Table::forgetCurrent() { clearLastError(displayName()); }

std::int64_t Table::recordCount()
{
    if (!m_storage) {
        fail(ErrorCode::NotOpen, displayName());
        return -1;
    }
    return m_storage->recordCount();
}

int Table::sendDriverCommand(std::string_view command, std::string *reply)
{
    // The store reads what it needs when it needs it; hints such as QUICKSCAN change nothing.
    (void)command;
    if (reply)
        reply->clear();
    clearLastError(displayName());
    return ErrorCode::NoError;
}

} // namespace schemix::store
