#include "import/exporter.h"

#include "store/dict_tables.h"
#include "store/globals.h"
#include "store/json_text.h"
#include "store/fixed_text.h"
#include "store/text_codec.h"
#include "store/view.h"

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

// Calls `write` with the table's buffer for every record in ascending SYSID. A table that no
// one has open is opened for reading only, and only for this: an export never creates, repairs
// or changes anything, and a table that cannot be opened so (missing, damaged keys, another
// program holding the store) is reported with the text of the warning an opening shows. A table
// a browse has open is read as it is and stays open.
template <typename Write>
bool forEachRecord(DictTable which, std::string *problem, Write write)
{
    TableUse reading;
    if (!reading.openForReading(std::span<const DictTable>(&which, 1), problem))
        return false;
    store::Table &table = countedTable(which).table;
    bool ok = true;
    {
        store::View view(table, table.def().primaryKey());
        if (view.open() != store::ErrorCode::NoError) {
            ok = false;
            if (problem)
                *problem = "The table " + std::string(tableName(which))
                           + " cannot be read: " + store::lastError().text + ".";
        } else {
            view.setToStart();
            int rc = store::ErrorCode::NoError;
            while ((rc = view.next()) == store::ErrorCode::NoError)
                write(table.buffer());
            if (rc != store::ErrorCode::RecordNotAvailable) {
                ok = false;  // a read failed: the export would be short
                if (problem)
                    *problem = "The table " + std::string(tableName(which))
                               + " could not be read to its end: " + store::lastError().text + ".";
            }
            view.close();
        }
    }
    return ok;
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
    for (DictTable table : TableOrder::Export) {
        const TableDef &def = tableDef(table);
        const bool read = forEachRecord(table, problem, [&](const void *record) {
            writeJsonRecord(out, def, record);
            out << '\n';
        });
        if (!read)
            return false;
    }
    out.flush();
    return streamOk(out, problem);
}

bool exportCsv(std::ostream &out, DictTable table, std::string *problem)
{
    const TableDef &def = tableDef(table);
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        if (i > 0)
            out << ',';
        writeCsvValue(out, def.columns[i].name);
    }
    out << "\r\n";
    const bool read = forEachRecord(table, problem, [&](const void *record) {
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
    });
    out.flush();
    return read && streamOk(out, problem);
}

} // namespace schemix::import
