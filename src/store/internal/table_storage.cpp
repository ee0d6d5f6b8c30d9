#include "store/internal/table_storage.h"

#include "store/internal/store_schema.h"

#include <algorithm>
#include <cstring>

namespace schemix::store {

namespace {

// clipped() for the texts of a record being added: most of a column is padding, passed over
// eight bytes at a time.
std::string_view clippedColumn(std::string_view text)
{
    static constexpr char kEightBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::size_t end = text.size();
    while (end >= sizeof kEightBlanks
           && std::memcmp(text.data() + end - sizeof kEightBlanks, kEightBlanks, sizeof kEightBlanks) == 0)
        end -= sizeof kEightBlanks;
    return clipped(text.substr(0, end));
}

}  // namespace

TableStorage::TableStorage(const TableDef &def, std::shared_ptr<StoreConnection> connection, bool exclusive,
                           std::string name)
    : m_def(def), m_connection(std::move(connection)), m_exclusive(exclusive), m_name(std::move(name))
{
}

TableStorage::~TableStorage()
{
    // A table closed in stream mode leaves it as flush() would; the connection rolls back only
    // when it closes with the stream still running.
    if (m_streaming)
        endStream();
    if (m_exclusive)
        m_connection->releaseExclusive();
}

void readRecord(const TableDef &table, const sqlite::Statement &row, int first, void *record)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef &column = table.columns[i];
        const int index = first + static_cast<int>(i);
        if (column.kind == ColumnKind::Text)
            setTextValue(column, record, row.columnText(index));
        else
            setIntValue(column, record, row.columnInt(index));
    }
}

void TableStorage::readRecord(const sqlite::Statement &row, int first, void *record) const
{
    store::readRecord(m_def, row, first, record);
}

void TableStorage::bindColumn(sqlite::Statement &statement, int index, int column, const void *record) const
{
    const ColumnDef &c = m_def.columns[column];
    if (c.kind == ColumnKind::Text)
        statement.bind(index, clipped(textValue(c, record)));
    else
        statement.bind(index, intValue(c, record));
}

void TableStorage::bindRecord(sqlite::Statement &statement, int first, const void *record) const
{
    for (std::size_t i = 0; i < m_def.columns.size(); ++i) {
        const ColumnDef &c = m_def.columns[i];
        const int index = first + static_cast<int>(i);
        if (c.kind == ColumnKind::Text)
            statement.bindUncopied(index, clippedColumn(textValue(c, record)));
        else
            statement.bind(index, intValue(c, record));
    }
}

int TableStorage::add(const void *record)
{
    if (!m_insert.isPrepared()) {
        std::string sql = "INSERT INTO " + sqlite::quoted(m_def.tableName) + " (" + schema::columnList(m_def)
                          + ") VALUES (";
        for (std::size_t i = 0; i < m_def.columns.size(); ++i)
            sql += i ? ", ?" : "?";
        if (!m_insert.prepare(db(), sql + ")"))
            return failWith(m_insert.status(), m_name);
    }
    // After a failure that rolled the stream's transaction back, an add would commit on its own.
    if (m_streaming && m_connection->streamLost())
        return fail(ErrorCode::FileSystemError, m_name, 0,
                    "the records of this import can no longer be written");
    sqlite::StatementScope scope(m_insert);
    bindRecord(m_insert, 1, record);
    if (m_insert.step() == sqlite::Step::Error) {
        const int rc = failWith(m_insert.status(), m_name);
        // A duplicate is passed over; a full disk or an I/O error loses records, so the stream
        // can no longer be committed whole.
        if (m_streaming && rc != ErrorCode::DuplicateKey)
            m_connection->failStream(m_insert.status());
        return rc;
    }
    m_keysFresh = false;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

sqlite::Statement *TableStorage::fetchStatement(const KeyDef &key)
{
    const auto found = std::find_if(m_def.keys.begin(), m_def.keys.end(),
                                    [&](const KeyDef &k) { return k.name == key.name; });
    if (found == m_def.keys.end()) {
        fail(ErrorCode::FileSystemError, m_name, 0, "no key " + key.name + " in " + m_def.tableName);
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(found - m_def.keys.begin());
    if (m_fetch.size() < m_def.keys.size())
        m_fetch.resize(m_def.keys.size());
    sqlite::Statement &statement = m_fetch[index];
    if (!statement.isPrepared()) {
        std::string where, order;
        for (std::size_t i = 0; i < found->columns.size(); ++i)
            where += (i ? " AND " : "") + schema::keyTerm(m_def, found->columns[i]) + " = ?";
        const std::vector<int> terms = schema::orderColumns(m_def, *found);
        for (std::size_t i = 0; i < terms.size(); ++i)
            order += (i ? ", " : "") + schema::keyTerm(m_def, terms[i]);
        const std::string sql = "SELECT " + schema::columnList(m_def) + " FROM "
                                + sqlite::quoted(m_def.tableName) + " WHERE " + where + " ORDER BY " + order
                                + " LIMIT 1";
        if (!statement.prepare(db(), sql)) {
            failWith(statement.status(), m_name);
            return nullptr;
        }
    }
    return &statement;
}

int TableStorage::fetch(const KeyDef &key, const void *values, void *into)
{
    sqlite::Statement *statement = fetchStatement(key);
    if (!statement)
        return lastError().code;
    sqlite::StatementScope scope(*statement);
    for (std::size_t i = 0; i < key.columns.size(); ++i)
        bindColumn(*statement, static_cast<int>(i) + 1, key.columns[i], values);
    switch (statement->step()) {
    case sqlite::Step::Row:
        readRecord(*statement, 0, into);
        clearLastError(m_name);
        return ErrorCode::NoError;
    case sqlite::Step::Done: return fail(ErrorCode::RecordNotFound, m_name);
    case sqlite::Step::Error: break;
    }
    return failWith(statement->status(), m_name);
}

void TableStorage::deferKeys()
{
    if (m_keysDeferred)
        return;
    m_keysDeferred = true;
    if (m_connection->keysLeftToStream(m_def))
        return;  // a new store's table, made without them
    // A drop that fails half way leaves the remaining indexes kept current add by add.
    schema::dropKeys(db(), m_def, m_name);
}

int TableStorage::empty()
{
    if (!m_delete.isPrepared() && !m_delete.prepare(db(), "DELETE FROM " + sqlite::quoted(m_def.tableName)))
        return failWith(m_delete.status(), m_name);
    sqlite::StatementScope scope(m_delete);
    if (m_delete.step() == sqlite::Step::Error)
        return failWith(m_delete.status(), m_name);
    m_keysFresh = false;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

std::int64_t TableStorage::recordCount()
{
    if (!m_count.isPrepared()
        && !m_count.prepare(db(), "SELECT count(*) FROM " + sqlite::quoted(m_def.tableName))) {
        failWith(m_count.status(), m_name);
        return -1;
    }
    sqlite::StatementScope scope(m_count);
    if (m_count.step() != sqlite::Step::Row) {
        failWith(m_count.status(), m_name);
        return -1;
    }
    clearLastError(m_name);
    return m_count.columnInt(0);
}

bool TableStorage::isEmpty()
{
    if (!m_any.isPrepared()
        && !m_any.prepare(db(), "SELECT 1 FROM " + sqlite::quoted(m_def.tableName) + " LIMIT 1"))
        return false;
    sqlite::StatementScope scope(m_any);
    return m_any.step() == sqlite::Step::Done;
}

int TableStorage::stream(StreamKeys keys)
{
    if (!m_streaming) {
        if (const int rc = m_connection->beginStream(m_name))
            return rc;
        m_streaming = true;
        m_keysFresh = false;
        // Only an empty table is worth it: re-making the indexes of records already there would
        // cost more than keeping them current for the few that a stream adds to them.
        if (isEmpty()) {
            m_emptyIn = m_connection->streamSerial();
            if (keys == StreamKeys::RemakeAtFlush || m_connection->keysLeftToStream(m_def))
                deferKeys();
            else
                m_keptFromEmpty = true;
        }
    }
    clearLastError(m_name);
    return ErrorCode::NoError;
}

int TableStorage::endStream()
{
    int keys = ErrorCode::NoError;
    // A stream rolled back since it began (closeAllStores) brought the old records back, and
    // with the drop the indexes. A doomed stream is rolled back at its end: re-making the
    // indexes would be wasted work.
    const bool whole = m_connection->streaming() && !m_connection->streamDoomed()
                       && m_connection->streamSerial() == m_emptyIn;
    bool fresh = whole && m_keptFromEmpty;
    if (m_keysDeferred && whole) {
        keys = schema::createKeys(db(), m_def, m_name);
        if (keys != ErrorCode::NoError)
            m_connection->failStream(db().status());
        else
            m_connection->keysMade(m_def);
        fresh = keys == ErrorCode::NoError;
    }
    m_keysDeferred = false;
    m_keptFromEmpty = false;
    const int rc = m_connection->endStream(m_name);
    m_keysFresh = fresh && rc == ErrorCode::NoError;
    return keys != ErrorCode::NoError ? keys : rc;
}

int TableStorage::flush()
{
    if (!m_streaming) {
        clearLastError(m_name);
        return ErrorCode::NoError;
    }
    m_streaming = false;
    if (const int rc = endStream())
        return rc;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

void TableStorage::noteKeysChecked() { m_keysCheckedAt = m_connection->settledSchemaVersion(); }

bool TableStorage::keysWhole()
{
    // The schema version changes with every change of the schema, whichever program makes it.
    if (m_keysCheckedAt && m_connection->schemaVersion() == m_keysCheckedAt)
        return true;
    if (schema::verifyKeys(db(), m_def, m_name) != ErrorCode::NoError)
        return false;
    noteKeysChecked();
    return true;
}

int TableStorage::build()
{
    if (m_keysFresh && keysWhole()) {
        clearLastError(m_name);
        return ErrorCode::NoError;
    }
    if (const int rc = schema::rebuildKeys(db(), m_def, m_name))
        return rc;
    m_keysFresh = !m_streaming;  // adds in the stream will change the table again
    clearLastError(m_name);
    return ErrorCode::NoError;
}

}  // namespace schemix::store
