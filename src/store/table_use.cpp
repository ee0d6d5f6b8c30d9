// CountedTable and TableUse of dict_tables.h: the part that reaches the tables of the globals.
// Kept apart from dict_tables.cpp, whose names and orders need no store file.
#include "store/dict_tables.h"

#include "store/ensure_open.h"
#include "store/globals.h"
#include "store/store_error.h"
#include "store/table.h"

#include <algorithm>

namespace schemix {

CountedTable countedTable(DictTable table)
{
    switch (table) {
    case DictTable::Files: return {Files(), FILESOPENCOUNT};
    case DictTable::Fields: return {Fields(), FIELDSOPENCOUNT};
    case DictTable::Keys: return {Keys(), KEYSOPENCOUNT};
    case DictTable::KeyFields: return {KeyFields(), KEYFIELDSOPENCOUNT};
    case DictTable::Relations: break;
    }
    return {Relations(), RELATIONSOPENCOUNT};
}

TableUse::TableUse(std::span<const DictTable> order, Access access)
{
    try {
        open(order, access);
    } catch (...) {
        release();  // a halt that returns by throwing (the tests' prompts) gives back what was held
        throw;
    }
}

void TableUse::open(std::span<const DictTable> order, Access access)
{
    for (DictTable table : order) {
        if (m_held == m_order.size() || holds(table))
            continue;  // each table is counted once per use
        const CountedTable counted = countedTable(table);
        if (access == Access::Shared)
            openCounted(counted.table, counted.openCount, true);
        else
            openCounted(counted.table, counted.openCount, false, store::AccessMode::ExclusiveReadWrite);
        m_order[m_held++] = table;
    }
}

void TableUse::release()
{
    for (std::size_t i = 0; i < m_held; ++i) {
        const CountedTable counted = countedTable(m_order[i]);
        closeCounted(counted.table, counted.openCount);
    }
    m_held = 0;
}

bool TableUse::holds(DictTable table) const
{
    return std::find(m_order.begin(), m_order.begin() + static_cast<std::ptrdiff_t>(m_held), table)
           != m_order.begin() + static_cast<std::ptrdiff_t>(m_held);
}

}  // namespace schemix
