#include "store/snapshot.h"

#include "store/ensure_open.h"
#include "store/internal/file_prefixes_table.h"
#include "store/internal/import_source_table.h"
#include "store/internal/side_soundness.h"
#include "store/internal/store_connection.h"
#include "store/internal/store_schema.h"
#include "store/internal/table_storage.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/text.h"
#include "store/text_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace schemix::store {

namespace fs = std::filesystem;

namespace {

// As long as a reader of the command line waits for another program's short write; an import
// that holds the store keeps it, so a longer wait would only delay the message.
constexpr int kBusyTimeoutMs = 200;

// What tells a file that changed from one that did not, without opening it.
struct FileState {
    bool exists = false;
    std::uintmax_t size = 0;
    fs::file_time_type written{};
    friend bool operator==(const FileState &, const FileState &) = default;
};

FileState stateOf(const std::string &path)
{
    std::error_code error;
    FileState state;
    state.size = fs::file_size(path, error);
    if (error)
        return {};
    state.written = fs::last_write_time(path, error);
    state.exists = !error;
    return state;
}

// Hears every write to a file from the moment it starts, however close together: the time a
// file was last written is kept to a few milliseconds only, and a write of the same size in
// that time would not show in it. Where the system offers no such watch, only the file's size and
// time tell (sawWrite() stays false).
class WriteWatch {
public:
    WriteWatch() = default;
    ~WriteWatch() { stop(); }
    WriteWatch(const WriteWatch &) = delete;
    WriteWatch &operator=(const WriteWatch &) = delete;

    void start(const std::string &path)
    {
        stop();
#ifdef __linux__
        m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_descriptor >= 0
            && ::inotify_add_watch(m_descriptor, path.c_str(), IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF) < 0)
            stop();
#else
        (void)path;
#endif
    }

    // True once anything wrote to, moved or removed the file since start().
    bool sawWrite()
    {
#ifdef __linux__
        if (!m_written && m_descriptor >= 0) {
            alignas(inotify_event) char events[4096];
            m_written = ::read(m_descriptor, events, sizeof events) > 0;
        }
#endif
        return m_written;
    }

private:
    void stop()
    {
#ifdef __linux__
        if (m_descriptor >= 0)
            ::close(m_descriptor);
#endif
        m_descriptor = -1;
    }
    int m_descriptor = -1;
    bool m_written = false;
};

bool exists(const std::string &path)
{
    std::error_code error;
    return fs::exists(path, error);
}

std::string absolute(const std::string &path)
{
    std::error_code error;
    const fs::path whole = fs::absolute(path, error);
    return error ? path : whole.lexically_normal().string();
}

}  // namespace

class Snapshot::Source {
public:
    sqlite::Database &db() { return shared ? shared->db() : *own; }

    // Opens a read-only connection of its own on `path`. The file is looked at only through
    // SQLite's own handle: a second descriptor closed on a file drops the POSIX locks that
    // another connection of this process holds on it. 0, or the error code with the last error set.
    int openOwn(const std::string &path, const std::string &name)
    {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (!fs::exists(status))
            return fail(ErrorCode::NotFound, name);
        if (fs::is_directory(status))
            return fail(ErrorCode::FileSystemError, name, EISDIR, std::strerror(EISDIR));
        auto db = std::make_unique<sqlite::Database>();
        if (!db->open(path, sqlite::Database::OpenMode::ReadOnly))
            return failWith(db->status(), name);
        char header[100];
        std::int64_t size = 0;
        if (!db->readFileHeader(header, sizeof header, size))
            return failWith(db->status(), name);
        // An empty file would read as a new, empty database.
        static constexpr char kMagic[16] = "SQLite format 3";  // with its terminating zero
        if (size == 0 || std::memcmp(header, kMagic, sizeof kMagic) != 0)
            return fail(ErrorCode::NotAStoreFile, name);
        // Bytes 18 and 19 say 2 for a store another program switched to write-ahead logging. A
        // reader of such a store makes its log and shared-memory files beside it; read
        // immutable instead, which makes none, as long as no log shows a writer at work.
        if (header[18] == 2 || header[19] == 2) {
            if (exists(path + "-wal"))
                return fail(ErrorCode::FileSystemError, name, 0,
                            path + " is in write-ahead-log mode and its log " + path
                                + "-wal is there: another program is using it");
            // Watched before anything is read immutable: SQLite looks for no change itself.
            m_watch.start(path);
            m_before = stateOf(path);
            if (!db->open(path, sqlite::Database::OpenMode::ReadOnlyImmutable))
                return failWith(db->status(), name);
            m_immutable = true;
        }
        db->setBusyTimeout(kBusyTimeoutMs);
        own = std::move(db);
        return ErrorCode::NoError;
    }

    // Begins the read transaction unless one runs on the connection already (then the reads
    // join it and are one state of the store as well).
    int begin(const std::string &name)
    {
        if (db().inTransaction())
            return ErrorCode::NoError;
        reading.emplace(db());
        if (!reading->begun())
            return failWith(reading->status(), name);
        return ErrorCode::NoError;
    }

    // Whether the file is still as it was when it was opened. Only an immutable read can find it
    // changed: otherwise the read transaction keeps every writer out.
    bool immutable() const { return m_immutable; }

    bool unchanged(const std::string &path)
    {
        return !m_immutable || (!m_watch.sawWrite() && stateOf(path) == m_before && !exists(path + "-wal"));
    }

    std::shared_ptr<StoreConnection> shared;     // the connection of the program's tables
    std::unique_ptr<sqlite::Database> own;       // or a connection of its own
    std::optional<sqlite::Transaction> reading;  // last: it ends before its connection goes

private:
    bool m_immutable = false;
    WriteWatch m_watch;
    FileState m_before;
};

Snapshot::Snapshot(std::string path, std::unique_ptr<Source> source)
    : m_path(std::move(path)), m_source(std::move(source))
{
}

Snapshot::~Snapshot() = default;

std::unique_ptr<Snapshot> Snapshot::open(const std::string &storePath, std::string *problem, Use use,
                                         std::span<const DictTable> tables, Check check)
{
    std::string ignored;
    if (!problem)
        problem = &ignored;
    const std::string path = absolute(storePath);
    const std::string fileName = fs::path(path).filename().string();
    auto source = std::make_unique<Source>();
    if (use == Use::Program) {
        source->shared = StoreConnection::existing(path);
        if (source->shared && source->shared->streaming()) {
            // Its tables are half emptied or half filled until the import ends.
            fail(ErrorCode::FileLocked, fileName, 0, "an import is writing the store");
            *problem = warningText(Warning::NotOpened,
                                   tableDef(tables.empty() ? DictTable::Files : tables.front()).storedName);
            return nullptr;
        }
    }
    // The whole-file check starts first of all, before this connection opens the file: on a
    // large store it is what the reads wait for. The program's connection remembers the file
    // sound from one opening to the next, and checks on its own.
    std::unique_ptr<SideSoundness> sideCheck;
    if (check == Check::Alongside && !tables.empty() && !source->shared) {
        try {
            sideCheck = std::make_unique<SideSoundness>(path, tableDef(tables.front()).storedName,
                                                        SideSoundness::suiting(path));
        } catch (const std::system_error &) {  // no thread to be had: sound() checks on this connection
        }
    }
    if (!source->shared) {
        const int rc = source->openOwn(path, fileName);
        if (rc == ErrorCode::NotFound) {
            *problem = "no dictionary store at " + storePath;
            return nullptr;
        }
        if (rc != ErrorCode::NoError) {
            *problem = warningText(Warning::NotOpened,
                                   tableDef(tables.empty() ? DictTable::Files : tables.front()).storedName);
            return nullptr;
        }
    }
    std::unique_ptr<Snapshot> snapshot(new Snapshot(path, std::move(source)));
    sqlite::Database &db = snapshot->m_source->db();
    schema::FileSoundness ownCheck;
    schema::FileSoundness &soundness = snapshot->m_source->shared ? snapshot->m_source->shared->soundness()
                                                                  : ownCheck;
    // An immutable read holds no lock that would keep the two connections on one state (the
    // check gives up on such a file by itself).
    const bool alongside = check == Check::Alongside && !tables.empty() && !snapshot->m_source->shared
                           && !snapshot->m_source->immutable();
    if (alongside) {
        // This connection's read lock, which the snapshot keeps, and the header it sees under it
        // are what the check vouches for; the layout checks below run meanwhile.
        const std::string &first = tableDef(tables.front()).storedName;
        if (snapshot->m_source->begin(first) != ErrorCode::NoError
            || schema::takeReadLock(db, first) != ErrorCode::NoError) {
            *problem = warningText(Warning::NotOpened, first);
            return nullptr;
        }
        snapshot->m_sound.reset();
        FileHeader seen;
        if (sideCheck && readHeader(db, seen)) {
            sideCheck->readerSaw(seen);
            snapshot->m_sideCheck = std::move(sideCheck);
        }
    }
    sideCheck.reset();  // not needed after all
    for (DictTable table : tables) {
        const TableDef &def = tableDef(table);
        // The checks run inside the read transaction: they see the state the reads will see.
        if (snapshot->m_source->begin(def.storedName) != ErrorCode::NoError
            || (alongside ? schema::verifyLayout(db, def, def.storedName)
                          : schema::verify(db, def, def.storedName, soundness))
                   != ErrorCode::NoError) {
            *problem = warningText(Warning::NotOpened, def.storedName);
            return nullptr;
        }
        snapshot->m_checked.push_back(&def);
    }
    if (tables.empty() && snapshot->m_source->begin(fileName) != ErrorCode::NoError) {
        *problem = warningText(Warning::NotOpened, fileName);
        return nullptr;
    }
    clearLastError();
    return snapshot;
}

std::unique_ptr<Snapshot> Snapshot::openCurrent(std::string *problem, std::span<const DictTable> tables,
                                                Check check)
{
    return open(storeFileName(), problem, Use::Program, tables, check);
}

bool Snapshot::sound(std::string *problem)
{
    if (!m_sound) {
        // The check's thread ends with the snapshot: its connection closes meanwhile.
        const bool vouched = m_sideCheck && m_sideCheck->vouchedSound();
        // Otherwise checked here, on the connection that read, for the fault's own message.
        schema::FileSoundness soundness;
        m_sound = vouched
                  || soundness.verify(m_source->db(), m_checked.front()->storedName) == ErrorCode::NoError;
    }
    if (!*m_sound && problem)
        *problem = warningText(Warning::NotOpened, m_checked.front()->storedName);
    return *m_sound;
}

bool Snapshot::checked(const TableDef &table) const
{
    return std::find(m_checked.begin(), m_checked.end(), &table) != m_checked.end();
}

bool Snapshot::readRows(const TableDef &table, const KeyDef &key, void *record,
                        const std::function<void()> &onRow, std::string *problem, const Where *where)
{
    const auto fails = [&](const std::string &what) {
        if (problem)
            *problem = "The table " + table.tableName + " " + what + ".";
        return false;
    };
    if (!checked(table))
        return fails("was not checked for this read");
    const auto ownKey = [&](const KeyDef &wanted) {
        return std::any_of(table.keys.begin(), table.keys.end(),
                           [&](const KeyDef &k) { return &k == &wanted; });
    };
    if (!ownKey(key))
        return fails("has no key " + key.name);
    int column = -1;  // the one the values are of
    if (where) {
        if (!ownKey(where->key))
            return fails("has no key " + where->key.name);
        if (where->key.columns.empty() || table.columns[where->key.columns.front()].kind == ColumnKind::Text)
            return fails("cannot be read by the first column of " + where->key.name);
        column = where->key.columns.front();
    }
    std::string order;
    for (const int c : schema::orderColumns(table, key))
        order += (order.empty() ? "" : ", ") + schema::keyTerm(table, c);
    const std::string select = "SELECT " + schema::columnList(table) + " FROM "
                               + sqlite::quoted(table.tableName);
    sqlite::Statement rows;
    const auto prepared = [&](const std::string &sql) {
        if (rows.prepare(m_source->db(), sql))
            return true;
        return fails("cannot be read: " + storeErrorOf(rows.status(), table.storedName).text);
    };
    const auto eachRow = [&](const std::vector<std::int64_t> *passing) {
        return rows.eachRow([&](const sqlite::Statement &row) {
            if (passing && !std::binary_search(passing->begin(), passing->end(), row.columnInt(column)))
                return;
            readRecord(table, row, 0, record);
            onRow();
        });
    };
    bool read = true;
    if (!where) {
        if (!prepared(select + " ORDER BY " + order))
            return false;
        read = eachRow(nullptr);
    } else {
        std::vector<std::int64_t> values = where->values;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        const std::optional<std::int64_t> share = rowsOf(table, column, values);
        if (!share)
            return fails("cannot be read: " + storeErrorOf(m_source->db().status(), table.storedName).text);
        if (*share > 0) {
            // One lookup a value through the key's index; but when the values hold a good part of
            // the table, one ordered pass over it costs less than a lookup a row.
            if (*share >= kWholeReadShare) {
                if (!prepared(select + " ORDER BY " + order))
                    return false;
                read = eachRow(&values);
            } else {
                if (!prepared(select + " WHERE " + schema::keyTerm(table, column) + " = ?1 ORDER BY " + order))
                    return false;
                for (std::size_t i = 0; read && i < values.size(); ++i) {
                    rows.reset();
                    read = rows.bind(1, values[i]) && eachRow(nullptr);
                }
            }
        }
    }
    // What was handed out is one state of the store only if the file did not change under an
    // immutable read; when it did, a failed read is that change, not damage.
    if (!stillWhole(problem))
        return false;
    if (!read)
        return fails("could not be read to its end: " + storeErrorOf(rows.status(), table.storedName).text);
    return true;
}

bool Snapshot::seeksLabel(std::string_view label)
{
    label = trimmed(label);
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

// A stored value shows as a label of printable ASCII only when its text, cut at the column's
// width, is printable ASCII itself (visibleText() turns any other byte into a character beyond
// ASCII). So the value is, within the width, blanks (spaces: a tab is not printable), the label
// in any case, and spaces, and beyond the width anything. In the index's order (ASCII letters
// folded) that is a value that begins with a space, one from the label up to the label followed
// by "!" (the next byte after a space), or, for a label as wide as the column, any value that
// begins with it; and values that are not text (a number or a BLOB, which a record holds as
// text too) sort before or after every text. Every record those four ranges hold is then
// matched as the dictionary matches labels.
bool Snapshot::readLabelled(const TableDef &table, const KeyDef &by, std::string_view label, void *record,
                            const std::function<void()> &onRow, std::string *problem)
{
    const auto fails = [&](const std::string &what) {
        if (problem)
            *problem = "The table " + table.tableName + " " + what + ".";
        return false;
    };
    if (!checked(table))
        return fails("was not checked for this read");
    if (std::none_of(table.keys.begin(), table.keys.end(), [&](const KeyDef &k) { return &k == &by; }))
        return fails("has no key " + by.name);
    if (by.columns.empty() || table.columns[by.columns.front()].kind != ColumnKind::Text)
        return fails("cannot be read by labels in the first column of " + by.name);
    if (!seeksLabel(label))
        return fails("cannot be searched for the label " + std::string(label));
    const ColumnDef &column = table.columns[by.columns.front()];
    label = trimmed(label);
    if (label.size() > column.width)
        return stillWhole(problem);  // no value of the column can show so long a label
    const std::string from = loweredAscii(label);
    std::string to = from;
    if (label.size() == column.width)
        ++to.back();  // printable, so no overflow: every value that begins with the label
    else
        to += '!';
    const std::string term = schema::keyTerm(table, by.columns.front()) + " COLLATE NOCASE";
    const std::string select = "SELECT " + schema::columnList(table) + " FROM "
                               + sqlite::quoted(table.tableName) + " WHERE ";
    sqlite::Statement *rows = m_source->db().cached(
        select + term + " >= ?1 AND " + term + " < ?2 UNION ALL " + select + term + " >= ' ' AND " + term
        + " < '!' UNION ALL " + select + term + " < '' UNION ALL " + select + term + " >= x''");
    if (!rows)
        return fails("cannot be read: " + storeErrorOf(m_source->db().status(), table.storedName).text);
    sqlite::StatementScope scope(*rows);
    const bool read = rows->bind(1, std::string_view(from)) && rows->bind(2, std::string_view(to))
                      && rows->eachRow([&](const sqlite::Statement &row) {
                             readRecord(table, row, 0, record);
                             const std::string shown = visibleText(clipped(textValue(column, record)));
                             if (equalsIgnoringCase(trimmed(shown), label))
                                 onRow();
                         });
    if (!stillWhole(problem))
        return false;
    if (!read)
        return fails("could not be read to its end: " + storeErrorOf(rows->status(), table.storedName).text);
    return true;
}

// The share of the table's rows (in 1/kShareScale) that hold one of `values` in `column`, counted
// on indexes alone: 0 when none does.
std::optional<std::int64_t> Snapshot::rowsOf(const TableDef &table, int column,
                                             const std::vector<std::int64_t> &values)
{
    sqlite::Statement count;
    const std::string from = " FROM " + sqlite::quoted(table.tableName);
    std::int64_t all = 0, held = 0;
    if (!count.prepare(m_source->db(), "SELECT count(*)" + from) || count.step() != sqlite::Step::Row)
        return std::nullopt;
    all = count.columnInt(0);
    if (!count.prepare(m_source->db(),
                       "SELECT count(*)" + from + " WHERE " + schema::keyTerm(table, column) + " = ?1"))
        return std::nullopt;
    for (const std::int64_t value : values) {
        count.reset();
        if (!count.bind(1, value) || count.step() != sqlite::Step::Row)
            return std::nullopt;
        held += count.columnInt(0);
    }
    if (held == 0 || all == 0)
        return held;  // 0: nothing to read
    return std::max<std::int64_t>(1, held * kShareScale / all);
}

bool Snapshot::forEachRecord(DictTable table, const std::function<void(const void *record)> &onRecord,
                             std::string *problem)
{
    const TableDef &def = tableDef(table);
    std::vector<char> record(def.recordSize);
    return readRows(
        def, def.primaryKey(), record.data(), [&] { onRecord(record.data()); }, problem);
}

std::optional<StoredIndex> Snapshot::storedIndex(std::int64_t format)
{
    std::optional<StoredIndex> index = schema::storedIndex(m_source->db(), format);
    if (!m_source->unchanged(m_path))
        return std::nullopt;  // made again in memory from records that were read whole
    return index;
}

std::optional<std::vector<KeptPrefix>> Snapshot::keptPrefixes(std::string *problem)
{
    return readKeptPrefixes(nullptr, problem);
}

std::optional<std::vector<KeptPrefix>> Snapshot::keptPrefixes(const std::vector<std::int32_t> &fileIds,
                                                              std::string *problem)
{
    return readKeptPrefixes(&fileIds, problem);
}

std::optional<std::vector<KeptPrefix>> Snapshot::readKeptPrefixes(const std::vector<std::int32_t> *fileIds,
                                                                  std::string *problem)
{
    sqlite::Status status;
    std::optional<std::vector<KeptPrefix>> kept = schema::filePrefixes(m_source->db(), status, fileIds);
    if (!stillWhole(problem))
        return std::nullopt;
    if (!kept && problem)
        *problem = m_path + ": reading " + std::string(tables::kFilePrefixes) + " failed: " + status.message;
    return kept;
}

std::optional<ImportSource> Snapshot::importSource(std::string *problem)
{
    sqlite::Status status;
    std::optional<ImportSource> source = schema::importSource(m_source->db(), status);
    if (!stillWhole(problem))
        return std::nullopt;
    if (!source && problem)
        *problem = m_path + ": reading " + std::string(tables::kImportSource) + " failed: " + status.message;
    return source;
}

bool Snapshot::stillWhole(std::string *problem) const
{
    if (m_source->unchanged(m_path))
        return true;
    if (problem)
        *problem = m_path + " was changed by another program while it was read";
    return false;
}

}  // namespace schemix::store
