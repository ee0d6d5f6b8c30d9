#include "find/find_store.h"

#include "store/dict_tables.h"
#include "store/globals.h"
#include "store/table_storage.h"

namespace schemix::find {

std::optional<FindIndex> loadStoreIndex(std::string *problem)
{
    // Each table is counted like any other opening, so that a window opening it meanwhile finds
    // it open; those opened here are closed again at the end.
    TableUse reading;
    if (!reading.openForReading(TableOrder::Export, problem))
        return std::nullopt;
    std::optional<FindIndex> index = FindIndex::load(Files().storage()->db(), problem);
    reading.release();
    if (!index && problem)
        *problem = "the dictionary store cannot be read: " + *problem;
    return index;
}

} // namespace schemix::find
