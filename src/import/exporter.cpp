#include "import/exporter.h"

#include "store/dict_tables.h"
#include "store/fixed_text.h"
#include "store/json_text.h"
#include "store/snapshot.h"
#include "store/text_codec.h"

namespace schemix::import {

namespace {

// A stored text without trailing blanks, decoded to UTF-8 whole: the JSON escapes what must not
// be written as it is, so the export keeps every character.
std::string exportedText(const ColumnDef &column, const void *record)
{
    return displayText(clipped(textValue(column, record)));
}

// CSV has no escapes: a control or bidirectional character is written as its visible stand-in.
std::string csvText(const ColumnDef &column, const void *record)
{
    return visibleText(clipped(textValue(column, record)));
}

void appendCsvValue(std::string &out, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool streamOk(std::ostream &out, std::string *problem)
{
    if (out)
        return true;
    if (problem)
        *problem = "The export could not be written.";
    return false;
}

}  // namespace

void appendJsonRecord(std::string &line, const TableDef &table, const void *record)
{
    line += "{\"table\":";
    appendJsonString(line, table.tableName);
    for (const ColumnDef &column : table.columns) {
        line += ',';
        appendJsonString(line, column.name);
        line += ':';
        if (column.kind == ColumnKind::Text)
            appendJsonString(line, exportedText(column, record));
        else
            line += std::to_string(intValue(column, record));
    }
    line += '}';
}

void writeJsonRecord(std::ostream &out, const TableDef &table, const void *record)
{
    std::string line;
    appendJsonRecord(line, table, record);
    out << line;
}

bool exportJsonl(std::ostream &out, std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot = store::Snapshot::openCurrent(problem);
    return snapshot && exportJsonl(out, *snapshot, problem);
}

bool exportJsonl(std::ostream &out, store::Snapshot &snapshot, std::string *problem)
{
    // Each table is written once it was read whole and the store was still the one the snapshot
    // opened: nothing of a table read from a store that changed under the read is written.
    std::string lines;
    for (DictTable table : TableOrder::Export) {
        const TableDef &def = tableDef(table);
        lines.clear();
        const bool read = snapshot.forEachRecord(
            table,
            [&](const void *record) {
                appendJsonRecord(lines, def, record);
                lines += '\n';
            },
            problem);
        if (!read)
            return false;
        out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    }
    out.flush();
    return snapshot.stillWhole(problem) && streamOk(out, problem);
}

bool exportCsv(std::ostream &out, DictTable table, std::string *problem)
{
    const std::unique_ptr<store::Snapshot> snapshot =
        store::Snapshot::openCurrent(problem, std::span<const DictTable>(&table, 1));
    return snapshot && exportCsv(out, *snapshot, table, problem);
}

bool exportCsv(std::ostream &out, store::Snapshot &snapshot, DictTable table, std::string *problem)
{
    const TableDef &def = tableDef(table);
    std::string text;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        if (i > 0)
            text += ',';
        appendCsvValue(text, def.columns[i].name);
    }
    text += "\r\n";
    // Written once the table was read whole from the store the snapshot opened (see exportJsonl).
    const bool read = snapshot.forEachRecord(
        table,
        [&](const void *record) {
            for (std::size_t i = 0; i < def.columns.size(); ++i) {
                const ColumnDef &column = def.columns[i];
                if (i > 0)
                    text += ',';
                if (column.kind == ColumnKind::Text)
                    appendCsvValue(text, csvText(column, record));
                else
                    text += std::to_string(intValue(column, record));
            }
            text += "\r\n";
        },
        problem);
    if (!read || !snapshot.stillWhole(problem))
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return streamOk(out, problem);
}

}  // namespace schemix::import
