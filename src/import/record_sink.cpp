/*
 * Gives a dictionary table's name as a view of a string literal, so it stays valid throughout.
 */
#include "import/record_sink.h"

namespace schemix::import {

std::string_view tableName(DictTable table)
{
    switch (table) {
    case DictTable::Files: return "Files";
    case DictTable::Fields: return "Fields";
    case DictTable::Keys: return "Keys";
    case DictTable::KeyFields: return "KeyFields";
    case DictTable::Relations: return "Relations";
    }
    // With no default label, compilers can warn of a missing case.
    return "?";
}

} // namespace schemix::import
