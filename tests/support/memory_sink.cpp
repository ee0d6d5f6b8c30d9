/*
 * Turns a record into one line of text by walking its table's column definitions; column 0
 * supplies the leading number.
 */
#include "support/memory_sink.h"

namespace schemix::test {

std::string describeRecord(const TableDef &table, const void *record)
{
    std::string text = table.tableName + ' ' + std::to_string(intValue(table.columns[0], record)) + ':';
    for (std::size_t i = 1; i < table.columns.size(); ++i) {
        const ColumnDef &column = table.columns[i];
        // Keeps what follows the first colon: "A:B" gives "B". Without a colon, npos + 1 wraps to
        // 0 and the whole name stays.
        const std::string name = column.name.substr(column.name.find(':') + 1);
        if (column.kind == ColumnKind::Text) {
            const std::string_view value = clipped(textValue(column, record));
            if (!value.empty())
                text += ' ' + name + "=[" + std::string(value) + ']';
        } else if (const auto value = intValue(column, record); value != 0) {
            text += ' ' + name + '=' + std::to_string(value);
        }
    }
    return text;
}

}  // namespace schemix::test
