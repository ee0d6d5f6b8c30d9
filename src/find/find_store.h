// Reaching the index of the store in the current directory, for a Find window or command.
#pragma once

#include "find/find_index.h"

#include <optional>
#include <string>

namespace schemix::find {

// Loads the index of the store file in the current directory through the store's read path:
// the five tables checked as every opening checks them, then read in one read transaction;
// nothing is created, repaired or written. nullopt with `problem` set (a sentence naming the
// fault) when there is no store or a table fails its checks.
std::optional<FindIndex> loadStoreIndex(std::string *problem);

// The same on a read-only connection of its own to the store file at `storePath` (absolute),
// touching nothing the program's tables share: for a worker thread.
struct LoadedIndex {
    std::optional<FindIndex> index;
    std::string problem;        // when there is no index
    bool noDictionary = false;  // no store there, or one that holds no table yet
};
LoadedIndex loadIndexOnWorker(const std::string &storePath);

}  // namespace schemix::find
