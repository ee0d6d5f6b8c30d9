/*
 * Works on the dictionary tables through the program's own table objects, and on the store file
 * through a separate SQLite connection, which sees committed data only. dictionaryTables()
 * supplies the tables, in the order of TableOrder::ImportFill, to the helpers that create, open or
 * close them all.
 */
#include "support/store_probe.h"

#include "store/dict_tables.h"
#include "store/globals.h"
#include "store/store_error.h"

#include <sqlite3.h>

namespace schemix::test {

std::array<store::Table *, 5> dictionaryTables()
{
    std::array<store::Table *, 5> tables{};
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i] = &countedTable(TableOrder::ImportFill[i]).table;
    return tables;
}

std::string sqlOnStore(const std::string &sql)
{
    sqlite3 *db = nullptr;
    std::string first;
    if (sqlite3_open_v2(store::storeFileName().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = sql.c_str();
        // Prepare moves tail past the statement it compiled, so the loop walks through the text;
        // blanks or a comment at the end give a null statement and stop it.
        while (*tail && sqlite3_prepare_v2(db, tail, -1, &statement, &tail) == SQLITE_OK && statement) {
            if (sqlite3_step(statement) == SQLITE_ROW && first.empty() && sqlite3_column_text(statement, 0))
                first = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
    }
    // SQLite can hand back a handle even when the open fails, so it is closed in both cases;
    // closing null does nothing.
    sqlite3_close(db);
    return first;
}

QStringList missingIndexes()
{
    QStringList missing;
    for (DictTable table : TableOrder::ImportFill)
        for (const KeyDef &key : tableDef(table).keys)
            if (!key.primary
                && sqlOnStore("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '"
                              + key.sqlName + "'")
                       != "1")
                missing << QString::fromStdString(key.sqlName);
    return missing;
}

void closeEveryTable()
{
    for (store::Table *table : dictionaryTables())
        table->close();
}

// Members are built before this body, so the scratch directory is already current when the globals
// are initialised.
StoreSession::StoreSession() { initialiseGlobals(); }

// Runs before the members are destroyed: the stores close while their directory and the prompts
// still exist.
StoreSession::~StoreSession() { store::closeAllStores(); }

bool createEveryTable()
{
    for (store::Table *table : dictionaryTables())
        if (table->create() != 0)
            return false;
    return true;
}

void fillFile(std::int16_t sysid, std::string_view name)
{
    clearRecord(FIL);
    FIL.SYSID = sysid;
    FIL.NAME = name;
}

bool everyTableOpens()
{
    bool all = true;
    for (store::Table *table : dictionaryTables()) {
        // After one failure && skips the remaining openings, while close() still runs for each
        // table.
        all = all && table->open(store::AccessMode::SharedReadWrite) == store::ErrorCode::NoError;
        table->close();
    }
    return all;
}

}  // namespace schemix::test
