// The SQLite side of an open table: its share of the store connection, its exclusive hold and
// stream share, and the statements it keeps prepared. Views read through it. Internal to the store.
//
// Stream mode is tuned for the import, which empties a table and adds every record anew: the
// secondary indexes of a table that is empty when its stream begins are dropped inside the
// stream transaction and made again from the finished table just before it commits, which costs
// a sort per index instead of a b-tree search per add and per index; a small import keeps them
// current instead (StreamKeys). A build() right after such a flush only checks that they are
// there, and not even that when nobody changed the schema since this table last found them so. DDL is transactional, so a stream that is rolled back
// (the program killed, the stores closed without a flush) leaves the previous records with all
// their indexes. Reads during the stream stay right but scan and sort without the indexes: a
// browse that reads between two slices of an import is slower, not wrong.
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/store_error.h"
#include "store/stream_keys.h"
#include "store/internal/store_connection.h"
#include "store/table_def.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schemix::store {

// Copies the row's columns [first, first + columns) into `record`, a record of `table`'s layout,
// padding texts and cutting them at their width.
void readRecord(const TableDef &table, const sqlite::Statement &row, int first, void *record);

class TableStorage {
public:
    TableStorage(const TableDef &def, std::shared_ptr<StoreConnection> connection, bool exclusive,
                 std::string name);
    ~TableStorage();  // leaves stream mode (committing when last) and gives up the exclusive hold
    TableStorage(const TableStorage &) = delete;
    TableStorage &operator=(const TableStorage &) = delete;

    const TableDef &def() const { return m_def; }
    const std::string &name() const { return m_name; }
    sqlite::Database &db() { return m_connection->db(); }
    StoreConnection &connection() { return *m_connection; }
    const std::shared_ptr<StoreConnection> &sharedConnection() const { return m_connection; }

    // Copies the row's columns [first, first + columns) into `record`, padding texts.
    void readRecord(const sqlite::Statement &row, int first, void *record) const;
    // Binds the record's columns to parameters first.. in declaration order, its texts without a
    // copy: the record must stay as it is until the statement is reset.
    void bindRecord(sqlite::Statement &statement, int first, const void *record) const;
    // Binds one column's value from `record`, a text without its trailing blanks.
    void bindColumn(sqlite::Statement &statement, int index, int column, const void *record) const;

    int add(const void *record);
    // The first record in the key's order whose components equal those of `values` (a record of
    // this layout) into `into`: 0, 35 when none.
    int fetch(const KeyDef &key, const void *values, void *into);
    int empty();
    std::int64_t recordCount();
    int stream(StreamKeys keys);
    int flush();
    // Rebuilds the keys, unless this table's flush left them holding the whole table and nothing
    // changed the table since: then only checks that they are all there (and rebuilds them when
    // not).
    int build();
    // The opening checks found every key there as declared: until the schema changes, build()
    // need not look again.
    void noteKeysChecked();

private:
    sqlite::Statement *fetchStatement(const KeyDef &key);
    bool isEmpty();  // false also when it cannot tell
    // Drops the indexes for the rest of the running stream; endStream() makes them again.
    void deferKeys();
    // Every key there with its declared shape, as the schema says or (unchanged since) said.
    bool keysWhole();
    // Ends this table's share of the stream, re-creating the indexes it dropped while that
    // stream still runs. On failure the stream is doomed (rolled back at its end).
    int endStream();
    const TableDef &m_def;
    std::shared_ptr<StoreConnection> m_connection;
    bool m_exclusive;
    bool m_streaming = false;
    bool m_keysDeferred = false;   // this table's indexes were dropped in the running stream
    bool m_keptFromEmpty = false;  // the running stream began on an empty table and kept them
    std::uint64_t m_emptyIn = 0;   // the connection's stream serial when one of those began
    bool m_keysFresh = false;      // indexes hold the whole table, from empty, since its last change
    std::optional<std::int64_t> m_keysCheckedAt;  // the schema version when the keys were found whole
    std::string m_name;
    sqlite::Statement m_insert;
    sqlite::Statement m_count;
    sqlite::Statement m_delete;
    sqlite::Statement m_any;
    std::vector<sqlite::Statement> m_fetch;  // one per key, prepared at its first use
};

}  // namespace schemix::store
