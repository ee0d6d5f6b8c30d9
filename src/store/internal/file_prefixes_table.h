// The SQL of the side table FilePrefixes (file_prefixes.h). Internal to the store.
#pragma once

#include "platform/sqlite/sqlite.h"
#include "store/file_prefixes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace schemix::store::schema {

// FilePrefixes made afresh with these rows, inside the running transaction. false with `problem`
// set (the SQLite status).
bool replaceFilePrefixes(sqlite::Database &db, const std::vector<KeptPrefix> &prefixes,
                         sqlite::Status &problem);

// The rows that fit the files the store holds now; none when the store has no FilePrefixes (or
// one of another shape). Reads only, in whatever transaction the connection is in. nullopt with
// `problem` set when the table is there but reading it fails. With `onlyFiles`, only the rows
// of those files (FIL:SYSIDs).
std::optional<std::vector<KeptPrefix>> filePrefixes(sqlite::Database &db, sqlite::Status &problem,
                                                    const std::vector<std::int32_t> *onlyFiles = nullptr);

}  // namespace schemix::store::schema
