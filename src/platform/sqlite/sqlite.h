// A small RAII layer over the SQLite C API for the record store: a connection, statements that
// are prepared once and finalized when they go, a scope that resets a statement on every way out,
// and a transaction that rolls back unless committed. Values are always bound, never pasted into
// SQL text. The layer knows nothing of the store: it reports every failure as a Status, and
// Status::fault() sorts SQLite's result codes into the few kinds the store tells apart.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;

namespace schemix::sqlite {

// What kind of failure a Status holds, as far as a caller needs to tell failures apart.
enum class Fault {
    None,
    Locked,           // another connection holds the file (busy or locked)
    NotADatabase,     // the file is not an SQLite database
    Corrupt,          // the file or an index of it is damaged
    DuplicateKey,     // a primary key or unique constraint refused a row
    AccessDenied,     // permission, authorisation or a read-only file
    Missing,          // the file to open does not exist
    UnfinishedWrite,  // a write was cut short and only a writer may roll it back (hot journal)
    Other,            // anything else: the code and the message tell more
};

// The outcome of the last call that failed: SQLite's extended result code (0 when fine), the
// system errno SQLite saw, and SQLite's message.
struct Status {
    int code = 0;
    int systemErrno = 0;
    std::string message;
    bool ok() const { return code == 0; }
    Fault fault() const;
};

enum class Step { Row, Done, Error };

class Statement;

class Database {
public:
    // ReadOnlyImmutable reads a file that nobody changes while it is open: SQLite takes no lock
    // and never looks for (or makes) a journal or write-ahead log beside it.
    enum class OpenMode { ExistingOnly, CreateIfMissing, ReadOnly, ReadOnlyImmutable };

    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file read/write (ReadOnly: only for reading, never creating, recovering or
    // changing it). ExistingOnly never creates a file. false with status() set.
    [[nodiscard]] bool open(const std::string &path, OpenMode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs fixed SQL (one or more statements without values). false with status() set.
    bool exec(const std::string &sql);
    // The statement of fixed SQL `sql` (one statement, values bound), prepared at its first use
    // and kept until the connection closes: for what a connection runs again and again (the
    // opening checks, the end steps of every import), which SQLite would otherwise parse anew
    // each time. nullptr with status() set when it cannot be prepared. The caller resets it
    // (StatementScope) before it is used again; SQLite prepares it anew after a schema change.
    Statement *cached(const std::string &sql);
    // The first `size` bytes of the database file (zeros past its end) and the file's size,
    // read through the connection's own file handle: no second descriptor is opened on the file.
    bool readFileHeader(char *bytes, int size, std::int64_t &fileSize);
    // `size` bytes of the database file from `offset` on, through the same handle; false past
    // its end.
    bool readFileBytes(std::int64_t offset, char *bytes, int size);
    bool inTransaction() const;
    // The system error of the store file's last failed read, write or lock (0 when none failed),
    // kept by the file itself: SQLite reports none for a write that fails while it commits.
    int lastFileErrno() const;
    // True when the connection cannot write the file: opened ReadOnly, or SQLite fell back to
    // reading because the file may not be written.
    bool isReadOnly() const;
    void setBusyTimeout(int milliseconds);
    // Stops the statement running on the connection at its next step (it fails with
    // SQLITE_INTERRUPT). The one call that may come from another thread, while the connection is
    // open and stays so until it returns.
    void interrupt();
    // The declared collation of a column ("BINARY" when none); false when there is no such column.
    bool columnCollation(const std::string &table, const std::string &column, std::string &collation);
    // The whole BLOB or text of `column` in the row `rowid` of `table` into `bytes`, read
    // straight from the file into it (no copy held by SQLite on the way). false with status() set.
    bool readBlob(const std::string &table, const std::string &column, std::int64_t rowid, std::string &bytes);
    // Writes `bytes` over the start of the BLOB of `column` in the row `rowid` of `table` (one
    // made as zeroblob() of at least their size), straight into its pages: a value of megabytes
    // is then never copied into a row built in memory first. false with status() set.
    bool writeBlob(const std::string &table, const std::string &column, std::int64_t rowid,
                   std::string_view bytes);
    // The rowid of the last row this connection inserted.
    std::int64_t lastInsertRowid() const;
    // Whether SQLite reads the file through a memory map of it, which spares a system call a
    // page. Only while the connection reads under a lock that keeps every writer from shrinking
    // the file (rollback-journal mode): a mapped page that the file no longer holds would end the
    // program.
    void setMemoryMapped(bool mapped);
    // Whether the schema holds a table of exactly that name; nullopt, status() set, when the schema
    // cannot be read.
    std::optional<bool> hasTable(std::string_view table);

    const Status &status() const { return m_status; }
    Status captureStatus() const;  // the connection's current error
    void setStatus(Status status) { m_status = std::move(status); }

private:
    // The connection's own handle on the database file; nullptr with status() set when none is open.
    sqlite3_file *mainFile();

    sqlite3 *m_db = nullptr;
    Status m_status;
    std::unordered_map<std::string, std::unique_ptr<Statement>> m_cached;
};

class Statement {
public:
    Statement() = default;
    // Prepares `sql` for repeated use. false with status() set.
    bool prepare(Database &db, const std::string &sql);
    bool isPrepared() const { return m_statement != nullptr; }

    bool bind(int index, std::int64_t value);
    bool bind(int index, std::string_view text);  // the exact bytes; empty text is '' not NULL
    // The same without a copy: the bytes must stay as they are until the next reset().
    bool bindUncopied(int index, std::string_view text);
    bool bindBlob(int index, std::string_view bytes);  // the bytes as a BLOB, copied
    // The same without a copy: the bytes must stay as they are until the next reset().
    bool bindBlobUncopied(int index, std::string_view bytes);
    Step step();
    void reset();  // also clears the bindings
    // Steps through every row, calling onRow(*this) for each: true when the rows ran out, false
    // at a failed step (status() tells why).
    template <typename OnRow>
    bool eachRow(OnRow onRow)
    {
        for (;;) {
            switch (step()) {
            case Step::Row: onRow(*this); break;
            case Step::Done: return true;
            case Step::Error: return false;
            }
        }
    }

    int columnCount() const;
    bool columnIsNull(int index) const;
    std::int64_t columnInt(int index) const;
    std::string_view columnText(int index) const;  // valid until the next step or reset
    std::string_view columnBlob(int index) const;  // the same for a BLOB

    const Status &status() const { return m_status; }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt *statement) const;
    };
    bool bound(int result);  // a bind's outcome: false with status() set when SQLite refused it
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    Database *m_db = nullptr;
    Status m_status;
};

// Resets the statement when the scope ends, so an early return never leaves it mid-step (a
// statement left mid-step would hold a read lock and block DROP INDEX).
class StatementScope {
public:
    explicit StatementScope(Statement &statement) : m_statement(statement) {}
    ~StatementScope() { m_statement.reset(); }
    StatementScope(const StatementScope &) = delete;
    StatementScope &operator=(const StatementScope &) = delete;

private:
    Statement &m_statement;
};

class Transaction {
public:
    enum class Kind { Deferred, Immediate, Exclusive };
    // Begins at once; begun() tells whether that worked (status() otherwise).
    Transaction(Database &db, Kind kind = Kind::Deferred);
    ~Transaction();  // rolls back unless committed
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool begun() const { return m_active; }
    [[nodiscard]] bool commit();
    void rollback();
    const Status &status() const { return m_status; }
    // Whether any page of the transaction reached the database file, or a write to it failed,
    // since it began: when neither, a commit that failed left the file as it was.
    bool reachedFile() const;

private:
    Database &m_db;
    bool m_active = false;
    Status m_status;
    int m_pagesWrittenBefore = 0;
    int m_fileErrnoBefore = 0;
};

// The version of the SQLite library the program runs with ("3.40.1").
std::string_view libraryVersion();

// An SQL identifier in square brackets. Only for the store's own table, column and index names
// (which hold no bracket), never for values. Unlike double quotes, brackets are never taken for
// a string when the store lacks such a column.
std::string quoted(std::string_view identifier);

}  // namespace schemix::sqlite
