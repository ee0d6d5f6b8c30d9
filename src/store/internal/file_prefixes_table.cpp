/*
 * Writes and reads the table of whole file prefixes. Writing empties the table and inserts the
 * given rows through one cached statement; reading joins the rows to the files now in the store
 * and keeps those that still fit. Both report a failure through `problem`, while a missing table
 * reads as an empty list.
 */
#include "store/internal/file_prefixes_table.h"

#include "store/fixed_text.h"
#include "store/internal/store_schema.h"
#include "store/table_def.h"

namespace schemix::store::schema {

bool replaceFilePrefixes(sqlite::Database &db, const std::vector<KeptPrefix> &prefixes, sqlite::Status &problem)
{
    if (!emptyOwnTable(db, tables::kFilePrefixes,
                       "FILEID INTEGER NOT NULL, NAME TEXT NOT NULL, PREFIX TEXT NOT NULL", problem))
        return false;
    sqlite::Statement *insert = db.cached("INSERT INTO " + sqlite::quoted(tables::kFilePrefixes)
                                          + " (FILEID, NAME, PREFIX) VALUES (?, ?, ?)");
    if (!insert) {
        problem = db.status();
        return false;
    }
    for (const KeptPrefix &kept : prefixes) {
        // SQLite refuses new bindings on a statement that was stepped and not reset, so the scope
        // opens and closes with each row.
        sqlite::StatementScope scope(*insert);
        if (!insert->bind(1, static_cast<std::int64_t>(kept.fileId))
            || !insert->bind(2, std::string_view(kept.name))
            || !insert->bind(3, std::string_view(kept.prefix)) || insert->step() != sqlite::Step::Done) {
            // Rows inserted before the failure stay in the running transaction; undoing them is
            // the caller's part.
            problem = insert->status();
            return false;
        }
    }
    return true;
}

std::optional<std::vector<KeptPrefix>> filePrefixes(sqlite::Database &db, sqlite::Status &problem,
                                                    const std::vector<std::int32_t> *onlyFiles)
{
    std::vector<KeptPrefix> rows;
    // Three outcomes: no value when the lookup itself failed, false when there is no table, true
    // when there is one.
    const std::optional<bool> exists = db.hasTable(tables::kFilePrefixes);
    if (!exists) {
        problem = db.status();
        return std::nullopt;
    }
    if (!*exists)
        return rows;
    // A null pointer asks for all files, an empty list for none.
    if (onlyFiles && onlyFiles->empty())
        return rows;
    sqlite::Statement select;
    // The join drops rows whose FILEID no longer names a file, and brings the current label and
    // FIL:PRE for the check below.
    std::string sql = "SELECT p.FILEID, p.NAME, p.PREFIX, f.NAME, f.PRE FROM "
                      + sqlite::quoted(tables::kFilePrefixes) + " p JOIN "
                      + sqlite::quoted(tables::files().tableName) + " f ON f.SYSID = p.FILEID";
    if (onlyFiles) {
        // The table has no index: one pass that passes over the other files' rows before the join.
        sql += " WHERE p.FILEID IN (";
        // SYSIDs 3 and 7 give "IN (3,7)"; being integers, they need no quoting.
        for (std::size_t i = 0; i < onlyFiles->size(); ++i)
            sql += (i ? "," : "") + std::to_string((*onlyFiles)[i]);
        sql += ')';
    }
    sql += " ORDER BY p.FILEID";
    if (!select.prepare(db, sql))
        return rows;  // a table of another shape is none of ours
    const bool read = select.eachRow([&](const sqlite::Statement &row) {
        KeptPrefix kept{static_cast<std::int32_t>(row.columnInt(0)), std::string(clipped(row.columnText(1))),
                        std::string(clipped(row.columnText(2)))};
        // SYSID alone is not enough, as a later file may carry the same number. "CUR1" passes for
        // a file with the same label and FIL:PRE "CUR", and is dropped once either differs.
        if (keptPrefixFits(kept, row.columnText(3), row.columnText(4)))
            rows.push_back(std::move(kept));
    });
    // A read that breaks off discards the rows gathered so far, so a partial list is not mistaken
    // for the whole.
    if (!read) {
        problem = select.status();
        return std::nullopt;
    }
    return rows;
}

}  // namespace schemix::store::schema
