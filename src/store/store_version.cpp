/*
 * Puts a fixed name before the version SQLite itself reports.
 */
#include "store/store_version.h"

#include "platform/sqlite/sqlite.h"

namespace schemix::store {

std::string storeLibraryVersion() { return "SQLite " + std::string(sqlite::libraryVersion()); }

}  // namespace schemix::store
