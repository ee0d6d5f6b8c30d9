// One SQLite connection per store file, shared by every table of this program that is open on
// that file. The registry is keyed by the file's absolute path and the connection closes when
// its last user lets go. The connection also keeps the two things that belong to the file rather
// than to a table: the exclusive lock (held while any table is open exclusively) and the stream
// transaction (begun by the first table that streams, committed by the last that flushes).
// The connection itself is internal to the store; the generation of a store file (below) is for
// every reader of this program.
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/store_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schemix::store {

// Which dictionary a store file holds, as far as this program can tell. An import empties the
// tables inside its transaction, on the connection every table and view of this program shares,
// so a reader that reads while it streams sees half-emptied tables: it keeps what it shows until
// the stream ends. Every end of a stream (committed or rolled back) raises `number`; a record's
// serial number read at one generation means nothing at the next one.
struct StoreGeneration {
    std::uint64_t number = 0;  // 0 until the first stream on the file ends
    bool streaming = false;    // an import writes the file right now: do not read it
    friend bool operator==(const StoreGeneration &, const StoreGeneration &) = default;
};

// The generation of the store file at `absolutePath` (as Table::storePath() gives it). Any
// thread may ask.
StoreGeneration storeGeneration(const std::string &absolutePath);

// Tells its callback each time a stream begins or ends on any store file of this program, with
// the file's absolute path and its generation from then on. The callback runs on the thread
// that began or ended the stream, inside that step: it must not read the store or begin or end a
// stream; it should note the change and act on it later (a window posts itself a reload). The
// watch stops when it is destroyed, also from within a callback.
class GenerationWatch {
public:
    using Callback = std::function<void(const std::string &absolutePath, StoreGeneration now)>;
    explicit GenerationWatch(Callback callback);
    ~GenerationWatch();
    GenerationWatch(const GenerationWatch &) = delete;
    GenerationWatch &operator=(const GenerationWatch &) = delete;

private:
    std::uint64_t m_id;
};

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

    // Exclusive use: the first holder takes the file's lock (32 when another program has it),
    // the last release gives it back.
    int holdExclusive(const std::string &nameForMessages);
    void releaseExclusive();

    // Stream mode, counted across tables: the first begins one write transaction, the last
    // commits it. A connection that closes inside it rolls back.
    int beginStream(const std::string &nameForMessages);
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

private:
    explicit StoreConnection(std::string path) : m_path(std::move(path)) {}
    // Ends a running stream without committing it (the transaction rolls back).
    void dropStream();
    std::string m_path;
    sqlite::Database m_db;
    int m_exclusiveHolders = 0;
    int m_streamers = 0;
    std::uint64_t m_streamSerial = 0;
    std::unique_ptr<sqlite::Transaction> m_stream;
    std::optional<sqlite::Status> m_streamFailure;
};

} // namespace schemix::store
