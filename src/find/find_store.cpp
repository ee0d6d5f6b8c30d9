#include "find/find_store.h"

#include "store/snapshot.h"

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

}  // namespace schemix::find
