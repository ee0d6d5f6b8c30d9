/*
 * Writes and reads the single row that tells which TXD file the dictionary came from. The row
 * carries the store's stamp, and reading accepts it only while that stamp is still current, so a
 * later change of stamp makes it unknown without deleting it.
 */
#include "store/internal/import_source_table.h"

#include "store/internal/store_schema.h"

namespace schemix::store::schema {

namespace {

// A scalar subquery over SQLite's user_version, used by both the insert and the select so that
// they compare the same number.
constexpr std::string_view kStoreStamp = "(SELECT user_version FROM pragma_user_version)";

}  // namespace

// The store's new stamp must be set before this runs: a row written at stamp 7 no longer matches
// once the store moves to 8.
bool replaceImportSource(sqlite::Database &db, const ImportSource &source, sqlite::Status &problem)
{
    if (!emptyOwnTable(db, tables::kImportSource,
                       "NAME TEXT NOT NULL, IMPORTED TEXT NOT NULL, STAMP INTEGER NOT NULL", problem))
        return false;
    // Only two values are bound; SQLite fills STAMP itself as the row is inserted.
    sqlite::Statement *insert = db.cached("INSERT INTO " + sqlite::quoted(tables::kImportSource)
                                          + " (NAME, IMPORTED, STAMP) VALUES (?, ?, "
                                          + std::string(kStoreStamp) + ")");
    if (!insert) {
        problem = db.status();
        return false;
    }
    sqlite::StatementScope scope(*insert);
    if (!insert->bind(1, std::string_view(source.txdName))
        || !insert->bind(2, std::string_view(source.imported)) || insert->step() != sqlite::Step::Done) {
        problem = insert->status();
        return false;
    }
    return true;
}

std::optional<ImportSource> importSource(sqlite::Database &db, sqlite::Status &problem)
{
    // Stays unknown, with an empty txdName, unless a matching row is read.
    ImportSource source;
    const std::optional<bool> exists = db.hasTable(tables::kImportSource);
    if (!exists) {
        problem = db.status();
        return std::nullopt;
    }
    if (!*exists)
        return source;
    sqlite::Statement select;
    if (!select.prepare(db, "SELECT NAME, IMPORTED FROM " + sqlite::quoted(tables::kImportSource)
                                + " WHERE STAMP = " + std::string(kStoreStamp) + " LIMIT 1"))
        return source;  // a table of another shape is none of ours
    const bool read = select.eachRow([&](const sqlite::Statement &row) {
        // Copied into strings because SQLite's column text does not outlive the step that produced
        // it.
        source.txdName = std::string(row.columnText(0));
        source.imported = std::string(row.columnText(1));
    });
    if (!read) {
        problem = select.status();
        return std::nullopt;
    }
    return source;
}

}  // namespace schemix::store::schema
