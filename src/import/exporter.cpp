#include "import/exporter.h"

#include "store/dict_tables.h"
#include "store/fixed_text.h"
#include "store/json_text.h"
#include "store/snapshot.h"
#include "store/text_codec.h"

#include <cctype>

namespace schemix::import {

namespace {

// A stored text as it is shown: without trailing blanks, decoded to UTF-8.
std::string shownText(const ColumnDef &column, const void *record)
{
    return displayText(clipped(textValue(column, record)));
}

void writeCsvValue(std::ostream &out, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << value;
        return;
    }
    out << '"';
    for (const char c : value) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

bool streamOk(std::ostream &out, std::string *problem)
{
    if (out)
        return true;
    if (problem)
        *problem = "The export could not be written.";
    return false;
}

} // namespace

void writeJsonRecord(std::ostream &out, const TableDef &table, const void *record)
{
    out << "{\"table\":";
    writeJsonString(out, table.tableName);
    for (const ColumnDef &column : table.columns) {
        out << ',';
        writeJsonString(out, column.name);
        out << ':';
        if (column.kind == ColumnKind::Text)
            writeJsonString(out, shownText(column, record));
        else
            out << intValue(column, record);
    }
    out << '}';
}

bool exportJsonl(std::ostream &out, std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(problem);
    return snapshot && exportJsonl(out, *snapshot, problem);
}

bool exportJsonl(std::ostream &out, store::Snapshot &snapshot, std::string *problem)
{
    for (DictTable table : TableOrder::Export) {
        const TableDef &def = tableDef(table);
        const bool read = snapshot.forEachRecord(table, [&](const void *record) {
            writeJsonRecord(out, def, record);
            out << '\n';
        }, problem);
        if (!read)
            return false;
    }
    out.flush();
    return snapshot.stillWhole(problem) && streamOk(out, problem);
}

bool exportCsv(std::ostream &out, DictTable table, std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot
        = store::Snapshot::openCurrent(problem, std::span<const DictTable>(&table, 1));
    return snapshot && exportCsv(out, *snapshot, table, problem);
}

bool exportCsv(std::ostream &out, store::Snapshot &snapshot, DictTable table, std::string *problem)
{
    const TableDef &def = tableDef(table);
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        if (i > 0)
            out << ',';
        writeCsvValue(out, def.columns[i].name);
    }
    out << "\r\n";
    const bool read = snapshot.forEachRecord(table, [&](const void *record) {
        for (std::size_t i = 0; i < def.columns.size(); ++i) {
            const ColumnDef &column = def.columns[i];
            if (i > 0)
                out << ',';
            if (column.kind == ColumnKind::Text)
                writeCsvValue(out, shownText(column, record));
            else
                out << intValue(column, record);
        }
        out << "\r\n";
    }, problem);
    out.flush();
    return read && snapshot.stillWhole(problem) && streamOk(out, problem);
}

} // namespace schemix::import
