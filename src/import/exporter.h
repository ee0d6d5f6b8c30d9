// Writes the dictionary tables of the store in the current directory as text: JSON Lines of all
// five tables (the headless export and the golden tests compare it) or CSV of one table. Texts
// are shown without their trailing blanks (leading blanks stay) and decoded for display. The
// tables are read through the store's read path (store/snapshot.h): checked before anything is
// written, then read in one read transaction, so the output is one state of the store.
#pragma once

#include "store/dict_tables.h"
#include "store/table_def.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace schemix::store {
class Snapshot;
}  // namespace schemix::store

namespace schemix::import {

// Files, Fields, Keys, KeyFields, Relations, each in ascending SYSID: one JSON object per record
// and line, first the member "table" with the table's name, then every field under its name
// ("FIL:SYSID", ...) in the order of the record, numbers as numbers and texts as strings. False
// (and the reason in *problem) when the store cannot be read or the stream fails; when a table
// fails the opening checks nothing at all has been written. Each table is written once it was
// read whole, so that a store another program changed while it was read immutable
// (Snapshot::stillWhole) gets none of the table that found it changed written.
bool exportJsonl(std::ostream &out, std::string *problem = nullptr);
bool exportJsonl(std::ostream &out, store::Snapshot &snapshot, std::string *problem = nullptr);

// One table: a header row of the field names, then one row per record in ascending SYSID,
// quoted as RFC 4180 asks (a value holding a comma, a quote or a line end is quoted, its quotes
// doubled); lines end with CRLF. Written once the table was read whole, nothing before.
bool exportCsv(std::ostream &out, DictTable table, std::string *problem = nullptr);
bool exportCsv(std::ostream &out, store::Snapshot &snapshot, DictTable table, std::string *problem = nullptr);

// One record as exportJsonl writes it, without the line end; also used to dump records that a
// reader gave to a sink in memory.
void writeJsonRecord(std::ostream &out, const TableDef &table, const void *record);
void appendJsonRecord(std::string &line, const TableDef &table, const void *record);

}  // namespace schemix::import
