// The checks the store makes on its file before SQLite holds it, and the connection tables
// share (store_files.cpp). Internal to the store.
#pragma once

#include <memory>
#include <string>

namespace schemix::store {

class StoreConnection;

// The store file of the current directory, as an absolute path. False with the last error set.
bool absoluteStorePath(std::string &path, const std::string &name);

// A store that is written needs the file and its directory writable: SQLite keeps its journal
// beside the file, and it would open a file it may not write for reading only and fail later.
// 0, or 5 (90 for other failures) with the last error set.
int checkWritable(const std::string &path, bool fileExists, const std::string &name);

enum class Connect { Open, Create, ReadOnly };

// The connection to the store file of the current directory. For an opening the file must exist
// and start like a store; a creation makes a missing file (in a directory this user may write).
// Null on failure, with lastError() saying why.
std::shared_ptr<StoreConnection> connectToStore(Connect how, const std::string &name);

}  // namespace schemix::store
