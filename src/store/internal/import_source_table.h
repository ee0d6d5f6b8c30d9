// The SQL of the side table ImportSource (import_source.h). Internal to the store.
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/import_source.h"

#include <optional>

namespace schemix::store::schema {

// ImportSource made afresh with this one row, stamped with the store's current stamp, inside the
// running transaction. false with `problem` set (the SQLite status).
bool replaceImportSource(sqlite::Database &db, const ImportSource &source, sqlite::Status &problem);

// The row whose stamp is the store's; an unknown source when the store has no ImportSource, one
// of another shape or no row of this stamp. nullopt with `problem` set when reading fails.
std::optional<ImportSource> importSource(sqlite::Database &db, sqlite::Status &problem);

}  // namespace schemix::store::schema
