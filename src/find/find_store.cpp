#include "find/find_store.h"

#include "store/dict_tables.h"
#include "store/ensure_open.h"
#include "store/globals.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/table_storage.h"

#include <vector>

namespace schemix::find {

std::optional<FindIndex> loadStoreIndex(std::string *problem)
{
    // Each table is counted like any other opening, so that a window opening it meanwhile finds
    // it open; those opened here are closed again at the end.
    std::vector<CountedTable> counted;
    const auto release = [&] {
        for (const CountedTable &table : counted)
            if (--table.openCount == 0)
                table.table.close();
    };
    for (const DictTable which : TableOrder::Export) {
        const CountedTable table = countedTable(which);
        // Not through ENSUREOPEN: that would create a missing table or offer to repair one.
        if (table.openCount == 0
            && table.table.open(store::AccessMode::ReadOnly) != store::ErrorCode::NoError) {
            if (problem)
                *problem = warningText(30, table.table.displayName());
            release();
            return std::nullopt;
        }
        ++table.openCount;
        counted.push_back(table);
    }
    std::optional<FindIndex> index = FindIndex::load(Files().storage()->db(), problem);
    release();
    if (!index && problem)
        *problem = "the dictionary store cannot be read: " + *problem;
    return index;
}

} // namespace schemix::find
