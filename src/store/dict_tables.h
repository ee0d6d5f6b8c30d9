// The five dictionary tables by name, and the orders in which the program uses them. Everything
// that lists the tables takes one of these orders instead of writing its own list, and opens a
// set of tables through TableUse, so that the open counts are raised and lowered in one place.
#pragma once

#include "store/table_def.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace schemix {

namespace store {
class Table;
}  // namespace store

enum class DictTable { Files = 0, Fields, Keys, KeyFields, Relations };

std::string_view tableName(DictTable table);  // "Files", "Fields", ...
// "Files", "fields", "KEYFIELDS" ...: the table of that name, ignoring case; nullopt otherwise.
std::optional<DictTable> tableFromName(std::string_view name);
const TableDef &tableDef(DictTable table);

// The orders of the program, each the order in which the tables are opened and closed again.
namespace TableOrder {
using enum DictTable;
// The import opens and closes its tables in this order...
inline constexpr std::array<DictTable, 5> ImportOpen = {Fields, Files, KeyFields, Keys, Relations};
// ... and empties, streams, flushes and rebuilds them in this one, in which the export writes
// them too.
inline constexpr std::array<DictTable, 5> ImportFill = {Files, Fields, Keys, KeyFields, Relations};
inline constexpr std::array<DictTable, 5> Export = ImportFill;
// The browses.
inline constexpr std::array<DictTable, 1> FilesBrowse = {Files};
inline constexpr std::array<DictTable, 2> FieldsBrowse = {Fields, Files};
inline constexpr std::array<DictTable, 1> Relationships = {Relations};
inline constexpr std::array<DictTable, 2> FilesAndFields = {Fields, Files};
inline constexpr std::array<DictTable, 3> KeysBrowse = {Files, KeyFields, Keys};
inline constexpr std::array<DictTable, 3> FilesAndKeys = {Files, KeyFields, Keys};
}  // namespace TableOrder

// A dictionary table of the store (globals.h) with its open count.
struct CountedTable {
    store::Table &table;
    std::int32_t &openCount;
};
CountedTable countedTable(DictTable table);

// The tables one procedure uses, opened through the open counts in the given order (ENSUREOPEN
// where a count is 0, which returns with the table open or ends the program) and closed again in
// the same order when the TableUse goes or release() runs. A table another procedure has open is
// used as it is opened: only its count is raised.
class TableUse {
public:
    enum class Access { Shared, Exclusive };

    TableUse() = default;  // holds nothing until open()
    TableUse(std::span<const DictTable> order, Access access);
    ~TableUse() { release(); }
    TableUse(const TableUse &) = delete;
    TableUse &operator=(const TableUse &) = delete;

    // Opens the tables of `order` one after another. Each table counts as held from the moment
    // its count was raised, so a halt part-way still leaves release() the tables opened so far.
    void open(std::span<const DictTable> order, Access access);
    // Lowers the counts in the order of opening, closing each table whose count reaches 0.
    // Safe to call more than once.
    void release();
    bool holds(DictTable table) const;

private:
    std::array<DictTable, 5> m_order{};
    std::size_t m_held = 0;
};

}  // namespace schemix
