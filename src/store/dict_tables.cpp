/*
 * Translates a table value to its name or definition, and a name back to its value. The way back
 * compares with tableName() along the Export order, so a table is found only if that order lists
 * it.
 */
#include "store/dict_tables.h"

#include "store/ascii_case.h"

namespace schemix {

std::string_view tableName(DictTable table)
{
    switch (table) {
    case DictTable::Files: return "Files";
    case DictTable::Fields: return "Fields";
    case DictTable::Keys: return "Keys";
    case DictTable::KeyFields: return "KeyFields";
    case DictTable::Relations: return "Relations";
    }
    return "?";
}

std::optional<DictTable> tableFromName(std::string_view name)
{
    for (DictTable table : TableOrder::Export)
        if (equalsIgnoringCase(name, tableName(table)))
            return table;
    return std::nullopt;
}

const TableDef &tableDef(DictTable table)
{
    switch (table) {
    case DictTable::Files: return tables::files();
    case DictTable::Fields: return tables::fields();
    case DictTable::Keys: return tables::keys();
    case DictTable::KeyFields: return tables::keyFields();
    case DictTable::Relations: break;
    }
    // Relations leaves the switch by break, so every path returns a reference.
    return tables::relations();
}

}  // namespace schemix
