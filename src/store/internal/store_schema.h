// The SQL shape of a dictionary table in the store file, and the checks an opening makes on it.
// Each text column of a key is declared NOCASE, so its index, the views' row-value seeks and the
// fetches all compare without regard to case (a COLLATE in the query instead would keep SQLite
// from seeking on more than one column). Every key ends with SYSID, so each record has one place
// in each key order. Internal to the store.
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/store_error.h"
#include "store/table_def.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace schemix::store::schema {

// The column as a term of a key's order or of a comparison: its quoted name.
std::string keyTerm(const TableDef &table, int column);
// A text column that is a component of a key: declared COLLATE NOCASE.
bool comparesWithoutCase(const TableDef &table, int column);
// The terms of a key's order: its components, then SYSID unless it is one of them.
std::vector<int> orderColumns(const TableDef &table, const KeyDef &key);
std::string columnList(const TableDef &table);  // every column, in declaration order

// Creates the table and its indexes when missing. Returns an error code, last error set.
int createTable(sqlite::Database &db, const TableDef &table, const std::string &name);
// The same for several tables in one transaction (unless one is running): a new store file is
// written, and synced, once rather than once a table. Keys::Later leaves the indexes out, for
// the caller to make with createKeys() before the transaction commits.
enum class Keys { Now, Later };
int createTables(sqlite::Database &db, std::span<const TableDef *const> tables, const std::string &name,
                 Keys keys = Keys::Now);
// Drops and re-creates every index of the table, in one transaction unless one is running.
int rebuildKeys(sqlite::Database &db, const TableDef &table, const std::string &name);
// Drops every index but the primary key, inside the transaction that is running. The primary
// key is the rowid and never goes. On failure the indexes dropped so far stay dropped: the
// caller re-creates them with createKeys() before it commits.
int dropKeys(sqlite::Database &db, const TableDef &table, const std::string &name);
// Creates every index that is missing, inside the transaction that is running.
int createKeys(sqlite::Database &db, const TableDef &table, const std::string &name);
// 0 when every index is there with its declared shape; 46 otherwise. Reads only the schema, not
// the index pages: the cheap check for indexes this connection has just made.
int verifyKeys(sqlite::Database &db, const TableDef &table, const std::string &name);
// The soundness of the whole file as SQLite's quick check finds it: every b-tree, and the pages
// they share (a page that two trees claim passes the check of each tree alone). Checked again
// only after another connection has changed the file: this connection's own writes keep it sound.
class FileSoundness {
public:
    // 0 when the file is sound; 46, the last error set, when a page is damaged or misplaced.
    int verify(sqlite::Database &db, const std::string &name);

private:
    std::optional<std::int64_t> m_soundAtVersion;  // PRAGMA data_version when last found sound
};

// 0 when the table is there with the declared columns and all its indexes, in a sound file; 2
// when it is missing, 47 for other columns, 46 for a missing or different index or a damaged file.
// Keys::Later checks no index: for a table whose indexes are still to be made.
int verify(sqlite::Database &db, const TableDef &table, const std::string &name, FileSoundness &soundness,
           Keys keys = Keys::Now);
// Takes the read lock of the transaction that runs (a deferred one takes it at its first read):
// 0, or the error code with the last error set when the file cannot be read.
int takeReadLock(sqlite::Database &db, const std::string &name);
// The same as verify() but for the soundness of the file, which the caller checks itself.
int verifyLayout(sqlite::Database &db, const TableDef &table, const std::string &name, Keys keys = Keys::Now);

// What dates Find's stored index: the file change counter of the store file's header (bytes 24
// to 27), which SQLite raises in every transaction that changes the file, whatever program
// writes it; a program in write-ahead-log mode raises it when it switches to that mode. The
// import writes the value its own commit will give the counter beside the index; while the
// header still says that value, no program has changed the file since, so the index is the
// records'. A count of rows, a greatest rowid or a sum over some columns cannot tell an edit
// that keeps them; triggers fire only for writers that keep them and do not turn them off;
// PRAGMA data_version is one connection's own. The counter costs one read of the header.
// nullopt when the header cannot be read or says write-ahead logging (the counter then stays
// as it is while the log changes the file). To be called inside a transaction: the lock it
// holds keeps the header and the records one state.
std::optional<std::int64_t> changeCounter(sqlite::Database &db);
// The value the commit of the write transaction now running will give that counter: one more
// than it holds before the transaction's first write, as long as this connection has not
// committed a change since it took its lock (in exclusive locking mode SQLite raises the
// counter once a lock, not once a commit; StoreTransaction checks after its commit).
std::int64_t nextChangeCounter(std::int64_t counter);

// Leaves the table `table` of the program's own beside the dictionary (FindIndex, FilePrefixes,
// ImportSource) empty and declared as `columns` (what the parentheses of its CREATE TABLE hold),
// inside the running transaction. A table the store declares exactly so, with nothing else on it
// (no index, no trigger), is emptied; any other, such as one of another version of the program,
// is dropped and made afresh, so that it never stands in the way. Emptying changes no schema, so
// the statements prepared on the connection stay valid. false with `problem` set.
bool emptyOwnTable(sqlite::Database &db, std::string_view table, std::string_view columns,
                   sqlite::Status &problem);

// Replaces the table FindIndex (table_def.h) by one holding `index` alone, inside the running
// transaction: made afresh, so that a table of another version of the program, whatever its
// columns, never stands in the way of an import. The row's stamp is `stamp`, not index.stamp.
int replaceStoredIndex(sqlite::Database &db, const StoredIndex &index, std::int64_t stamp,
                       const std::string &name);
// Empties FindIndex in a transaction of its own: an index whose stamp turned out wrong.
void forgetStoredIndex(sqlite::Database &db);
// The row of FindIndex with that format whose stamp is the file's change counter now; nullopt
// when there is none, no such table, it cannot be read, or the store changed since it was written.
std::optional<StoredIndex> storedIndex(sqlite::Database &db, std::int64_t format);

}  // namespace schemix::store::schema
