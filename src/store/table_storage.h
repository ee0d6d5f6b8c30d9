// The SQLite side of an open table: its share of the store connection, its exclusive hold and
// stream share, and the statements it keeps prepared. Views read through it. Internal to the store.
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/store_connection.h"
#include "store/table_def.h"

#include <memory>
#include <string>
#include <vector>

namespace schemix::store {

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
    // Binds the record's columns to parameters first.. in declaration order.
    void bindRecord(sqlite::Statement &statement, int first, const void *record) const;
    // Binds one column's value from `record`, a text without its trailing blanks.
    void bindColumn(sqlite::Statement &statement, int index, int column, const void *record) const;

    int add(const void *record);
    // The first record in the key's order whose components equal those of `values` (a record of
    // this layout) into `into`: 0, 35 when none.
    int fetch(const KeyDef &key, const void *values, void *into);
    int empty();
    std::int64_t recordCount();
    int stream();
    int flush();

private:
    sqlite::Statement *fetchStatement(const KeyDef &key);
    const TableDef &m_def;
    std::shared_ptr<StoreConnection> m_connection;
    bool m_exclusive;
    bool m_streaming = false;
    std::string m_name;
    sqlite::Statement m_insert;
    sqlite::Statement m_count;
    sqlite::Statement m_delete;
    std::vector<sqlite::Statement> m_fetch;  // one per key, prepared at its first use
};

} // namespace schemix::store
