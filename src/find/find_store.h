// Reaching the index of the store in the current directory, for a Find window or command.
#pragma once

#include "find/find_index.h"

#include <memory>
#include <optional>
#include <string>

namespace schemix::find {

// The index of a store and the snapshot it was read in. The snapshot keeps its read lock and
// the thread of the whole-file check until it goes: a command may write its results first and
// let the check's connection close meanwhile.
struct StoreIndex {
    FindIndex index;
    std::unique_ptr<store::Snapshot> snapshot;
};

// Loads the index of the store file in the current directory through the store's read path:
// the five tables checked as every opening checks them, then read in one read transaction;
// nothing is created, repaired or written. nullopt with `problem` set (a sentence naming the
// fault) when there is no store or a table fails its checks.
std::optional<StoreIndex> loadStoreIndex(std::string *problem);

// The same on a read-only connection of its own to the store file at `storePath` (absolute),
// touching nothing the program's tables share: for a worker thread.
struct LoadedIndex {
    std::optional<FindIndex> index;
    std::string problem;        // when there is no index
    bool noDictionary = false;  // no store there, or one that holds no table yet
};
LoadedIndex loadIndexOnWorker(const std::string &storePath);

}  // namespace schemix::find
