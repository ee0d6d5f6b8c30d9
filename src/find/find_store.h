// Reaching the index of the store in the current directory, for a Find window or command.
#pragma once

#include "find/find_index.h"

#include <optional>
#include <string>

namespace schemix::find {

// Loads the index of the store file in the current directory, reading only: each table that no
// window has open is opened for reading, checked as every opening checks it, and closed again
// once the index holds its texts; nothing is created, repaired or written. nullopt with
// `problem` set (a sentence naming the fault) when there is no store or a table fails its checks.
std::optional<FindIndex> loadStoreIndex(std::string *problem);

} // namespace schemix::find
