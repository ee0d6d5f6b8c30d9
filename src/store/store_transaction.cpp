#include "store/store_transaction.h"

#include "store/internal/store_connection.h"
#include "store/internal/store_schema.h"
#include "store/table.h"
#include "store/internal/table_storage.h"

namespace schemix::store {

StoreTransaction::~StoreTransaction() { rollback(); }

int StoreTransaction::begin(Table &openTable)
{
    if (m_connection)
        return fail(ErrorCode::FileSystemError, m_name, 0, "the import's transaction runs already");
    m_name = openTable.displayName();
    TableStorage *storage = openTable.storage();
    if (!storage)
        return fail(ErrorCode::NotOpen, m_name);
    std::shared_ptr<StoreConnection> connection = storage->sharedConnection();
    if (connection->streaming())
        return fail(ErrorCode::FileSystemError, m_name, 0, "the store is in the middle of a stream");
    if (const int rc = connection->beginStream(m_name))
        return rc;
    m_connection = std::move(connection);
    clearLastError(m_name);
    return ErrorCode::NoError;
}

bool StoreTransaction::isHealthy() const
{
    return m_connection && m_connection->streaming() && !m_connection->streamDoomed()
        && !m_connection->streamLost();
}

StoreError StoreTransaction::failure() const
{
    if (!m_connection)
        return StoreError{};
    if (const auto &status = m_connection->streamFailure())
        return storeErrorOf(*status, m_name);
    if (m_connection->streamLost())
        return storeErrorOf(sqlite::Status{1, 0, "the transaction was rolled back after a failed write"}, m_name);
    return StoreError{};
}

int StoreTransaction::commit()
{
    if (!m_connection)
        return fail(ErrorCode::NotOpen, m_name, 0, "no transaction runs");
    std::shared_ptr<StoreConnection> connection = std::move(m_connection);
    if (!connection->streaming())  // rolled back from outside (every store closed)
        return fail(ErrorCode::FileSystemError, m_name, 0, "the transaction was rolled back");
    if (connection->streamShares() != 1) {
        // A table still streams: committing now would keep only a part of the import.
        connection->failStream(sqlite::Status{1, 0, "a table was still being written"});
    } else if (connection->streamLost()) {
        connection->failStream(sqlite::Status{1, 0, "the transaction was rolled back after a failed write"});
    }
    return connection->endStream(m_name);
}

int StoreTransaction::replaceStoredIndex(const StoredIndex &index)
{
    if (!isHealthy())
        return fail(ErrorCode::FileSystemError, m_name, 0, "no transaction runs");
    if (const int rc = schema::replaceStoredIndex(m_connection->db(), index, m_name))
        return rc;
    clearLastError(m_name);
    return ErrorCode::NoError;
}

void StoreTransaction::rollback()
{
    if (!m_connection)
        return;
    std::shared_ptr<StoreConnection> connection = std::move(m_connection);
    connection->failStream(sqlite::Status{4, 0, "the import was undone"});  // SQLITE_ABORT
    (void)connection->endStream(m_name);
}

} // namespace schemix::store
