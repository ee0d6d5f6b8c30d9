#include "find/find_store.h"

#include "store/snapshot.h"
#include "store/store_error.h"

namespace schemix::find {

namespace {

// Find reads one row of the store and checks the whole file meanwhile: what it read counts
// only once the file is found sound. A damaged file may fail the read too, but the warning
// names the damage.
std::optional<FindIndex> loadChecked(store::Snapshot &snapshot, std::string &problem)
{
    std::string readProblem;
    std::optional<FindIndex> index = FindIndex::load(snapshot, &readProblem);
    if (!snapshot.sound(&problem))
        return std::nullopt;
    if (!index)
        problem = "the dictionary store cannot be read: " + readProblem;
    return index;
}

}  // namespace

std::optional<StoreIndex> loadStoreIndex(std::string *problem)
{
    std::string ignored;
    if (!problem)
        problem = &ignored;
    std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(problem, TableOrder::Export,
                                                                             store::Snapshot::Check::Alongside);
    if (!snapshot)
        return std::nullopt;
    std::optional<FindIndex> index = loadChecked(*snapshot, *problem);
    if (!index)
        return std::nullopt;
    return StoreIndex{std::move(*index), std::move(snapshot)};
}

LoadedIndex loadIndexOnWorker(const std::string &storePath)
{
    LoadedIndex loaded;
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::open(storePath, &loaded.problem,
                                                                            store::Snapshot::Use::Worker,
                                                                            TableOrder::Export,
                                                                            store::Snapshot::Check::Alongside);
    if (!snapshot) {
        // The last error is this thread's own.
        loaded.noDictionary = store::lastError().code == store::ErrorCode::NotFound;
        return loaded;
    }
    loaded.index = loadChecked(*snapshot, loaded.problem);
    return loaded;
}

}  // namespace schemix::find
