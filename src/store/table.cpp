#include "store/table.h"

#include "store/internal/store_access.h"
#include "store/internal/store_connection.h"
#include "store/internal/store_schema.h"
#include "store/internal/table_storage.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace schemix::store {

namespace {

bool isExclusiveMode(int accessMode) { return (accessMode & 0x70) == 0x10; }  // deny all
bool isReadOnlyMode(int accessMode) { return (accessMode & 0x0F) == 0; }

// Every table that is open, so that the end of the program can close them all. Never destroyed:
// a table still open when the statics go takes itself out of it, whichever goes first.
std::set<Table *> &openTables()
{
    static auto *tables = new std::set<Table *>;
    return *tables;
}

}  // namespace

std::string Table::storePath() const { return m_storage ? m_storage->connection().path() : std::string(); }

void closeAllStores()
{
    // Roll back first: a table that closes in stream mode would otherwise commit its share.
    StoreConnection::rollBackAll();
    const std::set<Table *> tables = openTables();
    for (Table *table : tables)
        table->close();
    StoreConnection::closeAll();  // those that views still hold
}

Table::Table(const TableDef &def, void *buffer) : m_def(def), m_buffer(buffer) {}

Table::~Table() { openTables().erase(this); }

bool Table::isOpen() const { return m_storage != nullptr; }

int Table::open(int accessMode)
{
    const std::string name = displayName();
    if (m_storage)
        return fail(ErrorCode::AlreadyOpen, name);
    const bool readOnly = isReadOnlyMode(accessMode);
    std::shared_ptr<StoreConnection> connection = connectToStore(readOnly ? Connect::ReadOnly : Connect::Open,
                                                                 name);
    if (!connection)
        return lastError().code;
    const bool exclusive = !readOnly && isExclusiveMode(accessMode);
    if (exclusive) {
        // Exclusive use is the import's: it writes, so a store it may not write is refused now,
        // before anything is read or emptied.
        if (connection->isReadOnly())
            return fail(ErrorCode::AccessDenied, name, EACCES,
                        connection->path() + " may not be written (" + std::strerror(EACCES) + ")");
        if (const int rc = checkWritable(connection->path(), true, name))
            return rc;
        if (const int rc = connection->holdExclusive(name))
            return rc;
    }
    // From here the storage owns the exclusive hold and gives it back if the checks fail.
    auto storage = std::make_unique<TableStorage>(m_def, connection, exclusive, name);
    // The indexes of a new store's table may be left to its stream, which makes them.
    const schema::Keys keys = connection->keysLeftToStream(m_def) ? schema::Keys::Later : schema::Keys::Now;
    if (const int rc = schema::verify(connection->db(), m_def, name, connection->soundness(), keys))
        return rc;
    storage->noteKeysChecked();
    m_storage = std::move(storage);
    openTables().insert(this);
    clearLastError(name);
    return ErrorCode::NoError;
}

int Table::create()
{
    const std::string name = displayName();
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Create, name);
    if (!connection)
        return lastError().code;
    if (const int rc = schema::createTable(connection->db(), m_def, name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

std::shared_ptr<const void> checkStoreAhead()
{
    StoreError before = lastError();  // a copy: what the check finds is not told
    const std::string name = storeFileName();
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Open, name);
    if (connection && !connection->isReadOnly())
        connection->checkSoundnessAhead(name);
    setLastError(std::move(before));
    return connection;
}

int createTables(std::span<const TableDef *const> tables)
{
    if (tables.empty())
        return ErrorCode::NoError;
    const std::string name = tables.front()->storedName;
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Create, name);
    if (!connection)
        return lastError().code;
    if (const int rc = schema::createTables(connection->db(), tables, name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

int Table::build()
{
    const std::string name = displayName();
    if (m_storage)
        return m_storage->build();
    std::shared_ptr<StoreConnection> connection = connectToStore(Connect::Open, name);
    if (!connection)
        return lastError().code;
    if (const int rc = schema::rebuildKeys(connection->db(), m_def, name))
        return rc;
    clearLastError(name);
    return ErrorCode::NoError;
}

void Table::close()
{
    openTables().erase(this);
    m_storage.reset();
    clearLastError(displayName());
}

int Table::empty() { return m_storage ? m_storage->empty() : fail(ErrorCode::NotOpen, displayName()); }
int Table::stream(StreamKeys keys)
{
    return m_storage ? m_storage->stream(keys) : fail(ErrorCode::NotOpen, displayName());
}
int Table::flush() { return m_storage ? m_storage->flush() : fail(ErrorCode::NotOpen, displayName()); }
int Table::add() { return add(m_buffer); }

int Table::add(const void *record)
{
    return m_storage ? m_storage->add(record) : fail(ErrorCode::NotOpen, displayName());
}

int Table::fetch(const KeyDef &key)
{
    return m_storage ? m_storage->fetch(key, m_buffer, m_buffer) : fail(ErrorCode::NotOpen, displayName());
}

bool Table::fetchBySerial(std::int64_t sysid)
{
    clearRecord(m_def, m_buffer);
    // The primary key is the serial number alone; taking its column spares a search by name on
    // every record a list of fields or keys reads.
    setIntValue(m_def.columns[static_cast<std::size_t>(m_def.primaryKey().columns.front())], m_buffer, sysid);
    if (fetch(m_def.primaryKey()) == ErrorCode::NoError)
        return true;
    clearRecord(m_def, m_buffer);
    return false;
}

void Table::forgetCurrent() { clearLastError(displayName()); }

std::int64_t Table::recordCount()
{
    if (!m_storage) {
        fail(ErrorCode::NotOpen, displayName());
        return -1;
    }
    return m_storage->recordCount();
}

int Table::sendDriverCommand(std::string_view command, std::string *reply)
{
    // The store reads what it needs when it needs it; hints such as QUICKSCAN change nothing.
    (void)command;
    if (reply)
        reply->clear();
    clearLastError(displayName());
    return ErrorCode::NoError;
}

}  // namespace schemix::store
