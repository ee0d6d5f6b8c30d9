// One SQLite connection per store file, shared by every table of this program that is open on
// that file. The registry is keyed by the file's absolute path and the connection closes when
// its last user lets go. The connection also keeps the two things that belong to the file rather
// than to a table: the exclusive lock (held while any table is open exclusively) and the stream
// transaction (begun by the first table that streams, committed by the last that flushes).
// Internal to the store; the generation of a store file that it keeps is for every reader of
// this program (store/store_generation.h).
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/internal/store_schema.h"
#include "store/store_error.h"
#include "store/store_generation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schemix::store {

class StoreConnection {
public:
    enum class Use { Existing, CreateIfMissing, ReadOnly };
    // The connection to the store file at `absolutePath`, opened when no table holds it yet.
    // CreateIfMissing creates a missing file; ReadOnly opens it only for reading (a connection
    // this program already holds is shared whatever its use). nullptr with the last error set.
    static std::shared_ptr<StoreConnection> acquire(const std::string &absolutePath, Use use,
                                                    const std::string &nameForMessages);
    // The connection this program holds on the file, if any. Whoever needs to look at the file
    // asks this first: while SQLite holds the file, no other descriptor may be opened and closed
    // on it, because closing any descriptor of a file drops every POSIX lock the process holds.
    static std::shared_ptr<StoreConnection> existing(const std::string &absolutePath);
    // The files this program holds a connection to.
    static std::vector<std::string> openPaths();
    // Rolls back every stream still running, leaving the connections open.
    static void rollBackAll();
    // Rolls back and closes every connection (the program is ending).
    static void closeAll();

    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    sqlite::Database &db() { return m_db; }
    const std::string &path() const { return m_path; }
    bool isReadOnly() const { return m_db.isReadOnly(); }
    // What the tables' opening checks found of the whole file through this connection.
    schema::FileSoundness &soundness() { return m_soundness; }
    // Those checks of the whole file now, waiting for no lock, outside any stream; a failure
    // sets the last error and is otherwise forgotten (the opening checks again).
    void checkSoundnessAhead(const std::string &nameForMessages);

    // Exclusive use: the first holder takes the file's lock (32 when another program has it),
    // the last release gives it back.
    int holdExclusive(const std::string &nameForMessages);
    void releaseExclusive();

    // Stream mode, counted across tables: the first begins one write transaction, the last
    // commits it. A connection that closes inside it rolls back.
    // `exclusive`: the stream takes the file's exclusive lock at once (for a file that holds no
    // store yet, where even an empty exclusive transaction would write its first page).
    int beginStream(const std::string &nameForMessages, bool exclusive = false);
    int endStream(const std::string &nameForMessages);
    bool streaming() const { return m_stream != nullptr; }
    // Numbers the streams of this connection: a table that changed the schema inside one stream
    // can tell whether that stream still runs or was rolled back (and its change with it).
    std::uint64_t streamSerial() const { return m_streamSerial; }
    // Dooms the running stream: the last endStream() rolls it back and reports `status`, so
    // that a table whose indexes could not be re-created is never committed without them.
    void failStream(sqlite::Status status);
    bool streamDoomed() const { return m_streamFailure.has_value(); }
    const std::optional<sqlite::Status> &streamFailure() const { return m_streamFailure; }
    // The stream's transaction is gone although nobody ended it: SQLite rolls a transaction back
    // by itself after some failures (a full disk, an I/O error).
    bool streamLost() const { return m_stream != nullptr && !m_db.inTransaction(); }
    int streamShares() const { return m_streamers; }
    // After the last stream's commit failed: false when none of its pages had reached the file
    // (nor a write to it failed), so that the file still holds what it held before the stream.
    bool failedCommitReachedFile() const { return m_failedCommitReachedFile; }

    // PRAGMA schema_version: changed by every change of the schema, by any program; nullopt when
    // it cannot be read.
    std::optional<std::int64_t> schemaVersion();
    // The same, but only while the schema this connection sees is the one the file holds for
    // every program: outside a transaction, or in a stream that has not changed the schema (a
    // change it makes may yet be rolled back). What was found of the schema at that version holds
    // for as long as schemaVersion() says it again.
    std::optional<std::int64_t> settledSchemaVersion();

    // The tables of a new store made inside the running stream without their indexes, which the
    // stream makes once their records are in: made first, they would only be dropped at the
    // stream's first record and made again at its end. Forgotten when the stream ends.
    void leaveKeysToStream(const TableDef &table) { m_keysLeftToStream.push_back(&table); }
    bool keysLeftToStream(const TableDef &table) const;
    void keysMade(const TableDef &table);
    const std::vector<const TableDef *> &tablesWithoutKeys() const { return m_keysLeftToStream; }

private:
    explicit StoreConnection(std::string path) : m_path(std::move(path)) {}
    // Ends a running stream without committing it (the transaction rolls back).
    void dropStream();
    std::string m_path;
    sqlite::Database m_db;
    schema::FileSoundness m_soundness;
    int m_exclusiveHolders = 0;
    int m_streamers = 0;
    std::uint64_t m_streamSerial = 0;
    std::unique_ptr<sqlite::Transaction> m_stream;
    std::optional<sqlite::Status> m_streamFailure;
    bool m_failedCommitReachedFile = true;
    std::optional<std::int64_t> m_schemaAtStreamBegin;
    std::vector<const TableDef *> m_keysLeftToStream;
};

}  // namespace schemix::store
