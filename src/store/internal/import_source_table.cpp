#include "store/internal/import_source_table.h"

namespace schemix::store::schema {

namespace {

constexpr std::string_view kStoreStamp = "(SELECT user_version FROM pragma_user_version)";

}  // namespace

bool replaceImportSource(sqlite::Database &db, const ImportSource &source, sqlite::Status &problem)
{
    const std::string table = sqlite::quoted(tables::kImportSource);
    // Made afresh, so that a table left by another version of the program never stands in the way.
    if (!db.exec("DROP TABLE IF EXISTS " + table + ";\nCREATE TABLE " + table
                 + " (NAME TEXT NOT NULL, IMPORTED TEXT NOT NULL, STAMP INTEGER NOT NULL);")) {
        problem = db.status();
        return false;
    }
    sqlite::Statement insert;
    if (!insert.prepare(db, "INSERT INTO " + table + " (NAME, IMPORTED, STAMP) VALUES (?, ?, "
                                + std::string(kStoreStamp) + ")")
        || !insert.bind(1, std::string_view(source.txdName))
        || !insert.bind(2, std::string_view(source.imported)) || insert.step() != sqlite::Step::Done) {
        problem = insert.status();
        return false;
    }
    return true;
}

std::optional<ImportSource> importSource(sqlite::Database &db, sqlite::Status &problem)
{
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
