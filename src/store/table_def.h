// What the store knows of each dictionary table: its names, its columns with their place in the
// packed record, and its keys. Generic code (the store, the export, the dumps of the tests) walks
// these definitions instead of knowing the five record types.
#pragma once

#include "store/records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace schemix {

enum class ColumnKind { Int16, UInt8, Text };

struct ColumnDef {
    std::string name;     // as the dictionary writes it: "FIL:SYSID"
    std::string sqlName;  // the column in the store file: "SYSID"
    ColumnKind kind;
    std::size_t offset;  // byte offset in the packed record
    std::size_t width;   // bytes
};

struct KeyDef {
    std::string name;          // "FIL:FILENAMEKEY"
    std::string sqlName;       // the index in the store file: "Files_FILENAMEKEY"
    std::vector<int> columns;  // indexes into TableDef::columns, ascending components in order
    bool primary = false;      // the SYSID key: unique
};

struct TableDef {
    std::string tableName;   // "Files": the table in the store file
    std::string storedName;  // "Schemix\!Files"
    std::string prefix;      // "FIL"
    std::size_t recordSize;
    std::vector<ColumnDef> columns;
    std::vector<KeyDef> keys;  // keys[0] is the primary key

    int columnIndex(std::string_view name) const;    // by "FIL:NAME" or "NAME"; -1 when unknown
    const KeyDef *key(std::string_view name) const;  // by "FIL:FILENAMEKEY"; nullptr when unknown
    const KeyDef &primaryKey() const { return keys.front(); }
};

namespace tables {
const TableDef &files();
const TableDef &relations();
const TableDef &keyFields();
const TableDef &keys();
const TableDef &fields();
}  // namespace tables

// Reading and writing one column of a packed record.
std::int64_t intValue(const ColumnDef &column, const void *record);
std::string_view textValue(const ColumnDef &column, const void *record);  // full width, padded
void setIntValue(const ColumnDef &column, void *record, std::int64_t value);
void setTextValue(const ColumnDef &column, void *record, std::string_view value);  // pads or cuts

// Clears a record the way every record is cleared before it is filled: texts blank, numbers 0.
void clearRecord(const TableDef &table, void *record);
template <typename Record>
void clearRecord(Record &record);

// Find's index, which the import stores beside the five tables in the table FindIndex
// (format INTEGER, stamp INTEGER, data BLOB) and commits with their records. The table is
// optional: a store without it is whole, and the opening checks neither look for it, create it
// nor repair it; Find then builds its index in memory. What format and data mean is Find's; the
// stamp is the store's (Snapshot::storedIndex).
struct StoredIndex {
    std::int64_t format = 0;
    std::int64_t stamp = -1;
    std::string data;
};
namespace tables {
inline constexpr std::string_view kFindIndex = "FindIndex";
}  // namespace tables

template <typename Record>
const TableDef &tableDefOf();
template <>
inline const TableDef &tableDefOf<FilesRecord>()
{
    return tables::files();
}
template <>
inline const TableDef &tableDefOf<RelationsRecord>()
{
    return tables::relations();
}
template <>
inline const TableDef &tableDefOf<KeyFieldsRecord>()
{
    return tables::keyFields();
}
template <>
inline const TableDef &tableDefOf<KeysRecord>()
{
    return tables::keys();
}
template <>
inline const TableDef &tableDefOf<FieldsRecord>()
{
    return tables::fields();
}

template <typename Record>
void clearRecord(Record &record)
{
    static_assert(sizeof(Record) > 0);
    clearRecord(tableDefOf<Record>(), &record);
}

}  // namespace schemix
