#include "find/find_store.h"

#include "store/snapshot.h"
#include "store/store_error.h"

namespace schemix::find {

std::optional<FindIndex> loadStoreIndex(std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(problem);
    if (!snapshot)
        return std::nullopt;
    std::optional<FindIndex> index = FindIndex::load(*snapshot, problem);
    if (!index && problem)
        *problem = "the dictionary store cannot be read: " + *problem;
    return index;
}

LoadedIndex loadIndexOnWorker(const std::string &storePath)
{
    LoadedIndex loaded;
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::open(storePath, &loaded.problem,
                                                                            store::Snapshot::Use::Worker);
    if (!snapshot) {
        // The last error is this thread's own.
        loaded.noDictionary = store::lastError().code == store::ErrorCode::NotFound;
        return loaded;
    }
    loaded.index = FindIndex::load(*snapshot, &loaded.problem);
    if (!loaded.index)
        loaded.problem = "the dictionary store cannot be read: " + loaded.problem;
    return loaded;
}

}  // namespace schemix::find
