#include "store/internal/store_schema.h"

#include "store/ascii_case.h"

#include <algorithm>
#include <optional>

namespace schemix::store::schema {

namespace {

using sqlite::quoted;
using sqlite::Statement;
using sqlite::StatementScope;
using sqlite::Step;

std::string createIndexSql(const TableDef &table, const KeyDef &key)
{
    std::string sql = "CREATE INDEX IF NOT EXISTS " + quoted(key.sqlName) + " ON " + quoted(table.tableName)
                      + " (";
    const std::vector<int> columns = orderColumns(table, key);
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + keyTerm(table, columns[i]);
    return sql + ")";
}

// The statements that make every index of the table but its primary key, each ended by ";\n".
std::string createIndexesSql(const TableDef &table)
{
    std::string sql;
    for (const KeyDef &key : table.keys)
        if (!key.primary)
            sql += createIndexSql(table, key) + ";\n";
    return sql;
}

// Runs `sql` in a transaction of its own unless one is running already.
int execInTransaction(sqlite::Database &db, const std::string &sql, const std::string &name)
{
    std::optional<sqlite::Transaction> transaction;
    if (!db.inTransaction()) {
        transaction.emplace(db, sqlite::Transaction::Kind::Immediate);
        if (!transaction->begun())
            return failWith(transaction->status(), name);
    }
    if (!db.exec(sql))
        return failWith(db.status(), name);
    if (transaction && !transaction->commit())
        return failWith(transaction->status(), name);
    return ErrorCode::NoError;
}

// Runs a query whose rows `onRow` inspects, prepared once a connection. A failed query sets the
// last error and returns its code; otherwise 0.
template <typename OnRow>
int query(sqlite::Database &db, const std::string &sql, std::initializer_list<std::string_view> texts,
          const std::string &name, OnRow onRow)
{
    Statement *statement = db.cached(sql);
    if (!statement)
        return failWith(db.status(), name);
    StatementScope scope(*statement);
    int index = 1;
    for (std::string_view text : texts)
        statement->bind(index++, text);
    if (!statement->eachRow(onRow))
        return failWith(statement->status(), name);
    return ErrorCode::NoError;
}

int verifyColumns(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    std::size_t seen = 0;
    bool matches = true;
    const int rc = query(db, "SELECT name, type, pk FROM pragma_table_info(?)", {table.tableName}, name,
                         [&](const Statement &row) {
                             if (seen >= table.columns.size()) {
                                 matches = false;
                                 ++seen;
                                 return;
                             }
                             const ColumnDef &column = table.columns[seen++];
                             const bool isText = column.kind == ColumnKind::Text;
                             const bool isKey = seen == 1;  // SYSID, the first column
                             matches = matches && equalsIgnoringCase(row.columnText(0), column.sqlName)
                                       && equalsIgnoringCase(row.columnText(1), isText ? "TEXT" : "INTEGER")
                                       && (row.columnInt(2) != 0) == isKey;
                         });
    if (rc != ErrorCode::NoError)
        return rc;
    if (!matches || seen != table.columns.size())
        return fail(ErrorCode::BadDeclaration, name);
    // A key column that compared case by case would order rows unlike its index.
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        std::string collation;
        if (!db.columnCollation(table.tableName, table.columns[i].sqlName, collation))
            return failWith(db.status(), name);
        const bool noCase = equalsIgnoringCase(collation, "NOCASE");
        if (noCase != comparesWithoutCase(table, static_cast<int>(i)))
            return fail(ErrorCode::BadDeclaration, name);
    }
    return ErrorCode::NoError;
}

int verifyIndex(sqlite::Database &db, const TableDef &table, const KeyDef &key, const std::string &name)
{
    bool onTable = false;
    int rc = query(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE",
                   {key.sqlName}, name, [&](const Statement &row) {
                       onTable = equalsIgnoringCase(row.columnText(0), table.tableName);
                   });
    if (rc != ErrorCode::NoError)
        return rc;
    if (!onTable)
        return fail(ErrorCode::BadKeys, name);

    const std::vector<int> expected = orderColumns(table, key);
    std::size_t seen = 0;
    bool matches = true;
    rc = query(db, "SELECT name, coll, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
               {key.sqlName}, name, [&](const Statement &row) {
                   if (seen >= expected.size()) {
                       matches = false;
                       return;
                   }
                   const ColumnDef &column = table.columns[expected[seen++]];
                   const bool isText = column.kind == ColumnKind::Text;
                   matches = matches && equalsIgnoringCase(row.columnText(0), column.sqlName)
                             && equalsIgnoringCase(row.columnText(1), isText ? "NOCASE" : "BINARY")
                             && row.columnInt(2) == 0;
               });
    if (rc != ErrorCode::NoError)
        return rc;
    bool plain = false;
    rc = query(db, "SELECT \"unique\", partial FROM pragma_index_list(?) WHERE name = ? COLLATE NOCASE",
               {table.tableName, key.sqlName}, name,
               [&](const Statement &row) { plain = row.columnInt(0) == 0 && row.columnInt(1) == 0; });
    if (rc != ErrorCode::NoError)
        return rc;
    if (!matches || seen != expected.size() || !plain)
        return fail(ErrorCode::BadKeys, name);
    return ErrorCode::NoError;
}

}  // namespace

int FileSoundness::verify(sqlite::Database &db, const std::string &name)
{
    std::int64_t version = 0;
    int rc = query(db, "PRAGMA data_version", {}, name,
                   [&](const Statement &row) { version = row.columnInt(0); });
    if (rc != ErrorCode::NoError)
        return rc;
    if (m_soundAtVersion == version)
        return ErrorCode::NoError;
    bool sound = false;
    rc = query(db, "PRAGMA quick_check(1)", {}, name, [&](const Statement &row) {
        if (!sound)
            sound = row.columnText(0) == "ok";
    });
    if (rc != ErrorCode::NoError)
        return rc;  // a damaged page reads as 46 already
    if (!sound)
        return fail(ErrorCode::BadKeys, name);
    m_soundAtVersion = version;
    return ErrorCode::NoError;
}

std::string keyTerm(const TableDef &table, int column) { return quoted(table.columns[column].sqlName); }

bool comparesWithoutCase(const TableDef &table, int column)
{
    if (table.columns[column].kind != ColumnKind::Text)
        return false;
    return std::any_of(table.keys.begin(), table.keys.end(), [&](const KeyDef &key) {
        return std::find(key.columns.begin(), key.columns.end(), column) != key.columns.end();
    });
}

std::vector<int> orderColumns(const TableDef &table, const KeyDef &key)
{
    std::vector<int> columns = key.columns;
    const int sysid = table.columnIndex("SYSID");
    if (std::find(columns.begin(), columns.end(), sysid) == columns.end())
        columns.push_back(sysid);
    return columns;
}

std::string columnList(const TableDef &table)
{
    std::string list;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        list += (i ? ", " : "") + quoted(table.columns[i].sqlName);
    return list;
}

namespace {

// The statements that make the table, if missing, and its indexes (unless later), each ended by
// ";\n".
std::string createTableSql(const TableDef &table, Keys keys = Keys::Now)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(table.tableName) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef &c = table.columns[i];
        sql += (i ? ", " : "") + quoted(c.sqlName)
               + (c.kind == ColumnKind::Text ? " TEXT"
                  : i == 0                   ? " INTEGER PRIMARY KEY"
                                             : " INTEGER")
               + (comparesWithoutCase(table, static_cast<int>(i)) ? " COLLATE NOCASE" : "");
    }
    return sql + ");\n" + (keys == Keys::Now ? createIndexesSql(table) : std::string());
}

}  // namespace

int createTable(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    return execInTransaction(db, createTableSql(table), name);
}

int createTables(sqlite::Database &db, std::span<const TableDef *const> tables, const std::string &name,
                 Keys keys)
{
    std::string sql;
    for (const TableDef *table : tables)
        sql += createTableSql(*table, keys);
    return execInTransaction(db, sql, name);
}

namespace {

// An index whose pages are damaged cannot be dropped: freeing its pages reads them. Its entry is
// taken out of the schema instead, the index made again, and the file rewritten without the
// abandoned pages. Only outside a transaction of the caller's: this one holds the schema edit and
// the new indexes together, so that a key that cannot be made (a value twice in a unique key)
// leaves the schema as it was, damaged index entries included.
int recreateForgottenIndexes(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    Statement forget;
    if (!db.exec("PRAGMA writable_schema=ON")
        || !forget.prepare(db, "DELETE FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"))
        return failWith(db.status(), name);
    for (const KeyDef &key : table.keys) {
        if (key.primary)
            continue;
        StatementScope scope(forget);
        forget.bind(1, std::string_view(key.sqlName));
        if (forget.step() == Step::Error) {
            const sqlite::Status &status = forget.status();
            db.exec("PRAGMA writable_schema=RESET");
            return failWith(status, name);
        }
    }
    forget = Statement();
    if (!db.exec("PRAGMA writable_schema=RESET"))
        return failWith(db.status(), name);
    return execInTransaction(db, createIndexesSql(table), name);
}

int forgetDamagedIndexes(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    int rc = ErrorCode::NoError;
    {
        sqlite::Transaction transaction(db, sqlite::Transaction::Kind::Immediate);
        if (!transaction.begun())
            return failWith(transaction.status(), name);
        rc = recreateForgottenIndexes(db, table, name);
        if (rc == ErrorCode::NoError && !transaction.commit())
            rc = failWith(transaction.status(), name);
    }  // rolled back unless committed
    if (rc != ErrorCode::NoError) {
        // The connection read the edited schema inside the transaction: it reads the file's again.
        db.exec("PRAGMA writable_schema=RESET");
        return rc;
    }
    db.exec("VACUUM");  // reclaims the abandoned pages; without it they only waste space
    return ErrorCode::NoError;
}

}  // namespace

int rebuildKeys(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    std::string sql;
    for (const KeyDef &key : table.keys)
        if (!key.primary)
            sql += "DROP INDEX IF EXISTS " + quoted(key.sqlName) + ";\n" + createIndexSql(table, key) + ";\n";
    const bool outsideTransaction = !db.inTransaction();
    const int rc = execInTransaction(db, sql, name);
    if (rc == ErrorCode::BadKeys && outsideTransaction)
        return forgetDamagedIndexes(db, table, name);
    return rc;
}

int dropKeys(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    std::string sql;
    for (const KeyDef &key : table.keys)
        if (!key.primary)
            sql += "DROP INDEX IF EXISTS " + quoted(key.sqlName) + ";\n";
    return db.exec(sql) ? ErrorCode::NoError : failWith(db.status(), name);
}

int createKeys(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    return db.exec(createIndexesSql(table)) ? ErrorCode::NoError : failWith(db.status(), name);
}

int verifyKeys(sqlite::Database &db, const TableDef &table, const std::string &name)
{
    for (const KeyDef &key : table.keys)
        if (!key.primary)
            if (const int rc = verifyIndex(db, table, key, name))
                return rc;
    return ErrorCode::NoError;
}

int verify(sqlite::Database &db, const TableDef &table, const std::string &name, FileSoundness &soundness,
           Keys keys)
{
    const int rc = verifyLayout(db, table, name, keys);
    return rc != ErrorCode::NoError ? rc : soundness.verify(db, name);
}

int takeReadLock(sqlite::Database &db, const std::string &name)
{
    return query(db, "SELECT count(*) FROM sqlite_master", {}, name, [](const Statement &) {});
}

int verifyLayout(sqlite::Database &db, const TableDef &table, const std::string &name, Keys keys)
{
    int count = 0;
    int rc = query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                   {table.tableName}, name,
                   [&](const Statement &row) { count = static_cast<int>(row.columnInt(0)); });
    if (rc != ErrorCode::NoError)
        return rc;
    if (count == 0)
        return fail(ErrorCode::NotFound, name);
    if ((rc = verifyColumns(db, table, name)) != ErrorCode::NoError)
        return rc;
    return keys == Keys::Now ? verifyKeys(db, table, name) : ErrorCode::NoError;
}

std::optional<std::int64_t> changeCounter(sqlite::Database &db)
{
    unsigned char header[100];
    std::int64_t size = 0;
    if (!db.readFileHeader(reinterpret_cast<char *>(header), sizeof header, size) || size < 100)
        return std::nullopt;
    if (header[18] != 1 || header[19] != 1)  // 2: write-ahead logging
        return std::nullopt;
    return std::int64_t{header[24]} << 24 | std::int64_t{header[25]} << 16 | std::int64_t{header[26]} << 8
           | std::int64_t{header[27]};
}

std::int64_t nextChangeCounter(std::int64_t counter) { return (counter + 1) & 0xFFFFFFFF; }

namespace {

// Makes `table` as declared: one that is already so keeps its rows (kept true), any other shape is
// dropped and made afresh, empty. false with `problem` set.
bool declareOwnTable(sqlite::Database &db, std::string_view table, std::string_view columns,
                     sqlite::Status &problem, bool &kept)
{
    const std::string declared = "CREATE TABLE " + quoted(table) + " (" + std::string(columns) + ")";
    Statement *shape = db.cached("SELECT type = 'table' AND sql = ? FROM sqlite_master WHERE tbl_name = ? "
                                 "COLLATE NOCASE");
    if (!shape) {
        problem = db.status();
        return false;
    }
    int entries = 0;
    bool asDeclared = true;
    {
        StatementScope scope(*shape);
        if (!shape->bind(1, std::string_view(declared)) || !shape->bind(2, table)
            || !shape->eachRow([&](const Statement &row) {
                   ++entries;
                   asDeclared = asDeclared && row.columnInt(0) != 0;
               })) {
            problem = shape->status();
            return false;
        }
    }
    kept = entries == 1 && asDeclared;
    if (kept)
        return true;
    if (!db.exec("DROP TABLE IF EXISTS " + quoted(table) + ";\n" + declared + ";")) {
        problem = db.status();
        return false;
    }
    return true;
}

}  // namespace

bool emptyOwnTable(sqlite::Database &db, std::string_view table, std::string_view columns,
                   sqlite::Status &problem)
{
    bool kept = false;
    if (!declareOwnTable(db, table, columns, problem, kept))
        return false;
    if (!kept)
        return true;
    Statement *empty = db.cached("DELETE FROM " + quoted(table));
    if (!empty) {
        problem = db.status();
        return false;
    }
    StatementScope scope(*empty);
    if (empty->step() == Step::Error) {
        problem = empty->status();
        return false;
    }
    return true;
}

namespace {

// The row of FindIndex when the table holds exactly one.
struct StoredRow {
    std::int64_t rowid = 0;
    std::int64_t format = 0;
    std::int64_t stamp = 0;
    std::int64_t bytes = 0;  // of its data
};

std::optional<StoredRow> onlyStoredRow(sqlite::Database &db)
{
    Statement *rows = db.cached("SELECT rowid, format, stamp, length(data) FROM " + quoted(tables::kFindIndex)
                                + " LIMIT 2");
    if (!rows)
        return std::nullopt;
    StatementScope scope(*rows);
    std::optional<StoredRow> only;
    int count = 0;
    if (!rows->eachRow([&](const Statement &row) {
            ++count;
            only = StoredRow{row.columnInt(0), row.columnInt(1), row.columnInt(2), row.columnInt(3)};
        })
        || count != 1)
        return std::nullopt;
    return only;
}

// How many bytes SQLite's record takes for an integer: 0 and 1 take none, the others as few as
// their value needs.
int recordBytes(std::int64_t value)
{
    if (value == 0 || value == 1)
        return 0;
    for (const auto &[bytes, bits] : {std::pair{1, 8}, {2, 16}, {3, 24}, {4, 32}, {6, 48}})
        if (value >= -(std::int64_t{1} << (bits - 1)) && value < (std::int64_t{1} << (bits - 1)))
            return bytes;
    return 8;
}

}  // namespace

int replaceStoredIndex(sqlite::Database &db, const StoredIndex &index, std::int64_t stamp,
                       const std::string &name)
{
    sqlite::Status problem;
    bool kept = false;
    if (!declareOwnTable(db, tables::kFindIndex,
                         "format INTEGER NOT NULL, stamp INTEGER NOT NULL, data BLOB NOT NULL", problem, kept))
        return failWith(problem, name);
    const auto size = static_cast<std::int64_t>(index.data.size());
    // An index whose row has the size of the one stored (a dictionary imported again) is written
    // over it: SQLite then writes, and journals, only the pages whose bytes differ, where a new
    // row would take pages this transaction freed, each read and journaled before it is written.
    // (A row of another size would be made before the old one's pages were freed, beside them.)
    const std::optional<StoredRow> row = kept ? onlyStoredRow(db) : std::nullopt;
    if (row && row->bytes == size && recordBytes(row->format) == recordBytes(index.format)
        && recordBytes(row->stamp) == recordBytes(stamp)) {
        Statement *update = db.cached("UPDATE " + quoted(tables::kFindIndex)
                                      + " SET format = ?, stamp = ?, data = ? WHERE rowid = ?");
        if (!update)
            return failWith(db.status(), name);
        StatementScope scope(*update);
        if (!update->bind(1, index.format) || !update->bind(2, stamp)
            || !update->bindBlobUncopied(3, index.data) || !update->bind(4, row->rowid)
            || update->step() != Step::Done)
            return failWith(update->status(), name);
        return ErrorCode::NoError;
    }
    if (kept && !db.exec("DELETE FROM " + quoted(tables::kFindIndex)))
        return failWith(db.status(), name);
    // The row is made with room for the bytes, which then go straight into its pages: megabytes
    // bound to the insert would be copied twice more on their way there.
    Statement *insert = db.cached("INSERT INTO " + quoted(tables::kFindIndex)
                                  + " (format, stamp, data) VALUES (?, ?, zeroblob(?))");
    if (!insert)
        return failWith(db.status(), name);
    {
        StatementScope scope(*insert);
        if (!insert->bind(1, index.format) || !insert->bind(2, stamp) || !insert->bind(3, size)
            || insert->step() != Step::Done)
            return failWith(insert->status(), name);
    }
    if (!db.writeBlob(std::string(tables::kFindIndex), "data", db.lastInsertRowid(), index.data))
        return failWith(db.status(), name);
    return ErrorCode::NoError;
}

void forgetStoredIndex(sqlite::Database &db) { (void)db.exec("DELETE FROM " + quoted(tables::kFindIndex)); }

std::optional<StoredIndex> storedIndex(sqlite::Database &db, std::int64_t format)
{
    // A store written before the index existed has no such table, one of another version other
    // columns: either way there is no stored index to use.
    Statement stored;
    if (!stored.prepare(db, "SELECT rowid, stamp FROM " + quoted(tables::kFindIndex)
                                + " WHERE format = ? LIMIT 1"))
        return std::nullopt;
    StatementScope scope(stored);
    stored.bind(1, format);
    if (stored.step() != Step::Row)
        return std::nullopt;
    // Read after the row, under the lock that reading it took.
    StoredIndex index{format, stored.columnInt(1), {}};
    if (changeCounter(db) != index.stamp)
        return std::nullopt;
    // Megabytes: read into their place at once rather than copied out of a value of the row.
    // Only a store in rollback-journal mode gets here (changeCounter), whose writers cannot shrink
    // the file while this connection holds its read lock: it may be read through a memory map.
    db.setMemoryMapped(true);
    const bool read = db.readBlob(std::string(tables::kFindIndex), "data", stored.columnInt(0), index.data);
    db.setMemoryMapped(false);
    if (!read)
        return std::nullopt;
    return index;
}

}  // namespace schemix::store::schema
