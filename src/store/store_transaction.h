// The one write transaction of an import. Everything the import does to the tables of one store
// file (emptying them, streaming the new records in, re-making and checking their keys) happens
// inside it, so the store holds either the dictionary from before the import or the new one,
// whole: a kill, a crash, a full disk or a failed step leaves the old one. The tables' own
// streams join it and end inside it; only commit() makes the import's work durable.
#pragma once

#include "store/file_prefixes.h"
#include "store/import_source.h"
#include "store/store_error.h"
#include "store/stream_keys.h"
#include "store/table_def.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace schemix::store {

class StoreConnection;
class Table;

class StoreTransaction {
public:
    StoreTransaction() = default;
    ~StoreTransaction();  // rolls back unless committed
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    // Begins the transaction on the store file that `openTable` is open on (every table of one
    // directory shares that file). 0, or the error code with the last error set.
    [[nodiscard]] int begin(Table &openTable);
    // Begins it on the store file of the current directory, which holds no store yet (missing or
    // empty), holding the file's exclusive lock, and makes `tables` inside it: a first import's
    // tables commit with its records, or are gone with them. A begin() afterwards on a table of
    // that file joins it. 0, or the error code with the last error set (nothing begun).
    // `keys`: how the import's streams will treat the keys. Remade at the flush, the indexes are
    // left for the streams to make once; the tables open and stream without them meanwhile.
    [[nodiscard]] int beginOnNewStore(std::span<const TableDef *const> tables,
                                      StreamKeys keys = StreamKeys::KeepCurrent);
    bool isActive() const { return m_connection != nullptr; }

    // False once a write inside the transaction has failed in a way that dooms it (SQLite may
    // already have rolled it back by itself, as after a full disk): nothing more can be kept.
    [[nodiscard]] bool isHealthy() const;
    // What doomed it, for the messages (code 0 while it is healthy).
    StoreError failure() const;

    // Writes a new import stamp into the transaction (the store file's user version, one more
    // than the last import's), so that a commit that reports an error can be checked: the stamp
    // is in the file exactly when the import is. 0, or the error code with the last error set.
    [[nodiscard]] int writeStamp();

    // Commits, once every table has left its stream. 0, or the error code with the last error set
    // (the transaction is then rolled back).
    [[nodiscard]] int commit();
    // An end step before the commit: replaces Find's stored index (table_def.h) inside the
    // transaction, so that it is kept with the records it was made from or not at all. Its stamp
    // is set here: the file change counter this commit will leave (schema::changeCounter).
    // 0, or the error code with the last error set; the caller must then not commit.
    [[nodiscard]] int replaceStoredIndex(const StoredIndex &index);
    // Another: replaces the files' whole prefixes (file_prefixes.h) inside the transaction.
    // 0, or the error code with the last error set; the caller must then not commit.
    [[nodiscard]] int replaceKeptPrefixes(const std::vector<KeptPrefix> &prefixes);
    // Another, after writeStamp(): records which TXD file was imported and when (import_source.h).
    // 0, or the error code with the last error set; the caller must then not commit.
    [[nodiscard]] int replaceImportSource(const ImportSource &source);

    // What the store file holds after a commit that reported an error, read on a connection of
    // its own once this program's connection has let the file go (every table of the import
    // closed): the import whole (its stamp), the dictionary from before (the stamp before it),
    // or Unknown when the file cannot be read or holds neither stamp. A file that cannot be read
    // holds the dictionary from before when no page of the failed commit had reached it.
    enum class Outcome { Committed, RolledBack, Unknown };
    Outcome readBackOutcome() const;

    // After a rollback, once this program's connection has let the file go: true when the store
    // file's journal is still hot, that is the rollback could not write the pages of the
    // dictionary from before back into the file (a full disk, a file-size limit). One more
    // rollback is tried first, on a connection of its own; a journal still hot keeps the old
    // dictionary, and the next writer of the store puts it back.
    bool journalLeftHot() const;
    // Undoes everything since begin(); the tables' streams that are still running end without
    // re-making their keys and commit nothing.
    void rollback();

private:
    std::shared_ptr<StoreConnection> m_connection;
    std::string m_name;
    std::string m_path;
    std::int64_t m_stampBefore = -1;
    std::int64_t m_stamp = -1;                          // written by writeStamp(), -1 before
    std::optional<std::int64_t> m_changeCounterBefore;  // the file's, as the transaction began
    std::int64_t m_indexStamp = -1;                     // written by replaceStoredIndex(), -1 before
    bool m_commitReachedFile = true;                    // false: a failed commit wrote nothing
    bool m_holdsExclusive = false;                      // beginOnNewStore() took the lock
    void releaseExclusive(StoreConnection &connection);
};

}  // namespace schemix::store
