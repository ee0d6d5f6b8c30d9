// The version of the database library under the store, for the programs' --version.
#pragma once

#include <string>

namespace schemix::store {

std::string storeLibraryVersion();  // "SQLite 3.40.1"

}  // namespace schemix::store
