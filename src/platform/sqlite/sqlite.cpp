#include "platform/sqlite/sqlite.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace schemix::sqlite {

Fault Status::fault() const
{
    switch (code & 0xFF) {
    case SQLITE_OK: return Fault::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Fault::Locked;
    case SQLITE_NOTADB: return Fault::NotADatabase;
    case SQLITE_CORRUPT: return Fault::Corrupt;
    case SQLITE_CONSTRAINT:
        return (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE
                || code == SQLITE_CONSTRAINT_ROWID)
                   ? Fault::DuplicateKey
                   : Fault::Other;
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        // A hot journal that a reader may not roll back: a write was cut short.
        return code == SQLITE_READONLY_ROLLBACK ? Fault::UnfinishedWrite : Fault::AccessDenied;
    case SQLITE_CANTOPEN:
        return systemErrno == ENOENT                             ? Fault::Missing
               : (systemErrno == EACCES || systemErrno == EPERM) ? Fault::AccessDenied
                                                                 : Fault::Other;
    default: return Fault::Other;
    }
}

// --- Database ---

namespace {

// `path` as an SQLite URI: "file:" and the path with the characters a URI gives a meaning
// percent-encoded.
std::string uriOf(const std::string &path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x21 || byte >= 0x7F) {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
}

// As much of a store file as a reader maps into memory: far more than any dictionary needs.
constexpr sqlite3_int64 kMemoryMapLimit = sqlite3_int64{1} << 30;

// Before the library's first use: SQLite counts the memory it holds by default, which takes one
// lock of the whole process for every allocation and makes two connections on two threads (a
// reader and the check of its file) wait for each other. Nothing here reads those counts.
void configureLibrary()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused once the library runs: then as it is
        return true;
    }();
    (void)configured;
}

}  // namespace

Database::~Database() { close(); }

bool Database::open(const std::string &path, OpenMode mode)
{
    close();
    const bool readOnly = mode == OpenMode::ReadOnly || mode == OpenMode::ReadOnlyImmutable;
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    std::string name = path;
    if (mode == OpenMode::ReadOnlyImmutable) {
        flags |= SQLITE_OPEN_URI;
        name = uriOf(path) + "?immutable=1";
    }
    configureLibrary();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_status = Status{db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_system_errno(db) : 0,
                          db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    // A double-quoted name that is no column is an error, never a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    m_db = db;
    m_status = {};
    return true;
}

void Database::close()
{
    m_cached.clear();  // finalized before the connection goes
    if (m_db) {
        // close_v2 waits for statements still prepared elsewhere; an open transaction rolls back.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Status Database::captureStatus() const
{
    if (!m_db)
        return Status{SQLITE_MISUSE, 0, "the store connection is closed"};
    return Status{sqlite3_extended_errcode(m_db), sqlite3_system_errno(m_db), sqlite3_errmsg(m_db)};
}

bool Database::exec(const std::string &sql)
{
    if (!m_db) {
        m_status = captureStatus();
        return false;
    }
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        m_status = captureStatus();
        return false;
    }
    return true;
}

Statement *Database::cached(const std::string &sql)
{
    if (const auto found = m_cached.find(sql); found != m_cached.end())
        return found->second.get();
    auto statement = std::make_unique<Statement>();
    if (!statement->prepare(*this, sql)) {
        m_status = statement->status();
        return nullptr;
    }
    return m_cached.emplace(sql, std::move(statement)).first->second.get();
}

sqlite3_file *Database::mainFile()
{
    sqlite3_file *file = nullptr;
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods) {
        m_status = Status{SQLITE_MISUSE, 0, "the store file is not open"};
        return nullptr;
    }
    return file;
}

bool Database::readFileHeader(char *bytes, int size, std::int64_t &fileSize)
{
    std::memset(bytes, 0, static_cast<std::size_t>(size));
    sqlite3_file *file = mainFile();
    if (!file)
        return false;
    sqlite3_int64 size64 = 0;
    if (file->pMethods->xFileSize(file, &size64) != SQLITE_OK) {
        m_status = Status{SQLITE_IOERR, errno, "the size of the store file cannot be read"};
        return false;
    }
    fileSize = size64;
    const int rc = file->pMethods->xRead(file, bytes, size, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {  // a short read fills with zeros
        m_status = Status{rc, errno, "the store file cannot be read"};
        return false;
    }
    return true;
}

bool Database::readFileBytes(std::int64_t offset, char *bytes, int size)
{
    sqlite3_file *file = mainFile();
    if (!file)
        return false;
    const int rc = file->pMethods->xRead(file, bytes, size, offset);
    if (rc != SQLITE_OK) {
        m_status = Status{rc, errno, "the store file cannot be read"};
        return false;
    }
    return true;
}

int Database::lastFileErrno() const
{
    int lastErrno = 0;
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_LAST_ERRNO, &lastErrno) != SQLITE_OK)
        return 0;
    return lastErrno;
}

bool Database::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

bool Database::isReadOnly() const { return !m_db || sqlite3_db_readonly(m_db, "main") != 0; }

void Database::setBusyTimeout(int milliseconds)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

void Database::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
}

namespace {

// Fresh memory costs a page fault for every page at its first write, which for megabytes is more
// than the copy into it; the system hands over the whole range in one call for less. Where it
// cannot, the pages fault in as they are written.
void populate(char *data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    if (end > begin)
        (void)::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace

bool Database::readBlob(const std::string &table, const std::string &column, std::int64_t rowid,
                        std::string &bytes)
{
    sqlite3_blob *blob = nullptr;
    if (!m_db || sqlite3_blob_open(m_db, "main", table.c_str(), column.c_str(), rowid, 0, &blob) != SQLITE_OK) {
        m_status = captureStatus();
        sqlite3_blob_close(blob);
        return false;
    }
    const auto size = static_cast<std::size_t>(sqlite3_blob_bytes(blob));
    bytes.clear();
    bytes.reserve(size);
    populate(bytes.data(), size);
    bytes.resize(size);
    const int rc = sqlite3_blob_read(blob, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (rc != SQLITE_OK)
        m_status = captureStatus();
    sqlite3_blob_close(blob);
    return rc == SQLITE_OK;
}

bool Database::writeBlob(const std::string &table, const std::string &column, std::int64_t rowid,
                         std::string_view bytes)
{
    sqlite3_blob *blob = nullptr;
    if (!m_db || sqlite3_blob_open(m_db, "main", table.c_str(), column.c_str(), rowid, 1, &blob) != SQLITE_OK) {
        m_status = captureStatus();
        sqlite3_blob_close(blob);
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(sqlite3_blob_bytes(blob))) {
        sqlite3_blob_close(blob);
        m_status = Status{SQLITE_ERROR, 0, "the BLOB is shorter than the bytes written into it"};
        return false;
    }
    bool written = bytes.empty()
                   || sqlite3_blob_write(blob, bytes.data(), static_cast<int>(bytes.size()), 0) == SQLITE_OK;
    if (!written)
        m_status = captureStatus();
    // Closing a handle that wrote can report a failure of its own.
    if (sqlite3_blob_close(blob) != SQLITE_OK && written) {
        m_status = captureStatus();
        written = false;
    }
    return written;
}

std::int64_t Database::lastInsertRowid() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

void Database::setMemoryMapped(bool mapped)
{
    if (m_db)
        (void)exec("PRAGMA mmap_size=" + std::to_string(mapped ? kMemoryMapLimit : 0));
}

bool Database::columnCollation(const std::string &table, const std::string &column, std::string &collation)
{
    const char *sequence = nullptr;
    if (!m_db
        || sqlite3_table_column_metadata(m_db, nullptr, table.c_str(), column.c_str(), nullptr, &sequence,
                                         nullptr, nullptr, nullptr)
               != SQLITE_OK) {
        m_status = captureStatus();
        return false;
    }
    collation = sequence ? sequence : "BINARY";
    return true;
}

std::optional<bool> Database::hasTable(std::string_view table)
{
    Statement *exists = cached("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!exists)
        return std::nullopt;
    StatementScope scope(*exists);
    if (!exists->bind(1, table)) {
        m_status = exists->status();
        return std::nullopt;
    }
    const Step found = exists->step();
    if (found == Step::Error) {
        m_status = exists->status();
        return std::nullopt;
    }
    return found == Step::Row;
}

// --- Statement ---

namespace {

// A null pointer would bind NULL: the store keeps empty texts as '' and no bytes as an empty BLOB.
const char *bytesOf(std::string_view text) { return text.data() ? text.data() : ""; }

}  // namespace

void Statement::Finalizer::operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }

bool Statement::prepare(Database &db, const std::string &sql)
{
    m_statement.reset();
    m_db = &db;
    if (!db.isOpen()) {
        m_status = db.captureStatus();
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(db.handle(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr)
        != SQLITE_OK) {
        m_status = db.captureStatus();
        sqlite3_finalize(statement);
        return false;
    }
    m_statement.reset(statement);
    m_status = {};
    return true;
}

bool Statement::bound(int result)
{
    if (result == SQLITE_OK)
        return true;
    m_status = m_db->captureStatus();
    return false;
}

bool Statement::bind(int index, std::int64_t value)
{
    return bound(sqlite3_bind_int64(m_statement.get(), index, value));
}

bool Statement::bind(int index, std::string_view text)
{
    return bound(sqlite3_bind_text(m_statement.get(), index, bytesOf(text), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT));
}

bool Statement::bindUncopied(int index, std::string_view text)
{
    return bound(sqlite3_bind_text(m_statement.get(), index, bytesOf(text), static_cast<int>(text.size()),
                                   SQLITE_STATIC));
}

Step Statement::step()
{
    switch (sqlite3_step(m_statement.get())) {
    case SQLITE_ROW: return Step::Row;
    case SQLITE_DONE: return Step::Done;
    default: m_status = m_db->captureStatus(); return Step::Error;
    }
}

void Statement::reset()
{
    if (m_statement) {
        sqlite3_reset(m_statement.get());
        sqlite3_clear_bindings(m_statement.get());
    }
}

int Statement::columnCount() const { return sqlite3_column_count(m_statement.get()); }

bool Statement::columnIsNull(int index) const
{
    return sqlite3_column_type(m_statement.get(), index) == SQLITE_NULL;
}

std::int64_t Statement::columnInt(int index) const { return sqlite3_column_int64(m_statement.get(), index); }

bool Statement::bindBlob(int index, std::string_view bytes)
{
    return bound(sqlite3_bind_blob(m_statement.get(), index, bytesOf(bytes), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT));
}

bool Statement::bindBlobUncopied(int index, std::string_view bytes)
{
    return bound(sqlite3_bind_blob(m_statement.get(), index, bytesOf(bytes), static_cast<int>(bytes.size()),
                                   SQLITE_STATIC));
}

std::string_view Statement::columnBlob(int index) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement.get(), index));
    const int length = sqlite3_column_bytes(m_statement.get(), index);
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(length)) : std::string_view();
}

std::string_view Statement::columnText(int index) const
{
    // Bytes first, then their length: the order SQLite asks for.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement.get(), index));
    const int length = sqlite3_column_bytes(m_statement.get(), index);
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(length)) : std::string_view();
}

// --- Transaction ---

namespace {

// The pages this connection has written to its database files, a rollback's excepted; -1 when
// it cannot tell.
int pagesWritten(const Database &db)
{
    int written = 0, highest = 0;
    if (!db.handle()
        || sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 0) != SQLITE_OK)
        return -1;
    return written;
}

}  // namespace

Transaction::Transaction(Database &db, Kind kind) : m_db(db)
{
    const char *begin = kind == Kind::Immediate   ? "BEGIN IMMEDIATE"
                        : kind == Kind::Exclusive ? "BEGIN EXCLUSIVE"
                                                  : "BEGIN";
    m_active = m_db.exec(begin);
    if (!m_active)
        m_status = m_db.status();
    m_pagesWrittenBefore = pagesWritten(m_db);
    m_fileErrnoBefore = m_db.lastFileErrno();
}

bool Transaction::reachedFile() const
{
    const int written = pagesWritten(m_db);
    return written < 0 || m_pagesWrittenBefore < 0 || written != m_pagesWrittenBefore
           || m_db.lastFileErrno() != m_fileErrnoBefore;
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit()
{
    if (!m_active)
        return false;
    const int errnoBefore = m_db.lastFileErrno();
    if (!m_db.exec("COMMIT")) {
        m_status = m_db.status();
        // SQLite keeps no system error for a write that fails while it commits (the pages a large
        // page cache still holds go to the file only now): the store file's own last one is it.
        const int errnoAfter = m_db.lastFileErrno();
        if (m_status.systemErrno == 0 && errnoAfter != errnoBefore)
            m_status.systemErrno = errnoAfter;
        return false;  // still active: the destructor rolls back
    }
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (m_active) {
        m_active = false;
        if (m_db.inTransaction())
            m_db.exec("ROLLBACK");
    }
}

std::string_view libraryVersion() { return sqlite3_libversion(); }

std::string quoted(std::string_view identifier)
{
    std::string out = "[";
    out += identifier;
    out += ']';
    return out;
}

}  // namespace schemix::sqlite
