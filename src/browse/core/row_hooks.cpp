/*
 * Builds the pair of callbacks that carry a row between the record buffers and its text cells.
 * Column names are resolved once, when the hooks are made; both hooks then walk the same bound
 * list, so cell i belongs to field i in either direction. listSetup puts the pair into a list's
 * setup beside its table and sort key.
 */
#include "browse/core/browse_list.h"

#include <charconv>
#include <stdexcept>

namespace schemix::browse {

namespace {

// Holds pointers only: the table and its column definitions must outlive the hooks.
struct BoundField {
    store::Table *table;
    const ColumnDef *column;
};

std::string cellOf(const BoundField &field)
{
    if (field.column->kind == ColumnKind::Text)
        return std::string(clipped(textValue(*field.column, field.table->buffer())));
    return std::to_string(intValue(*field.column, field.table->buffer()));
}

void storeCell(const BoundField &field, const std::string &cell)
{
    if (field.column->kind == ColumnKind::Text) {
        setTextValue(*field.column, field.table->buffer(), cell);
        return;
    }
    std::int64_t value = 0;
    // Parsing stops at the first character that is no digit, so "12x" stores 12; a number too
    // large for 64 bits also leaves 0.
    std::from_chars(cell.data(), cell.data() + cell.size(), value);  // a blank cell stays 0
    setIntValue(*field.column, field.table->buffer(), value);
}

}  // namespace

RowHooks rowHooksFor(const std::vector<RowField> &fields)
{
    std::vector<BoundField> bound;
    for (const RowField &field : fields) {
        const int index = field.table->def().columnIndex(field.column);
        if (index < 0)
            throw std::invalid_argument("no field " + field.column + " in " + field.table->def().tableName);
        bound.push_back({field.table, &field.table->def().columns[index]});
    }
    RowHooks hooks;
    hooks.recordToRow = [bound](std::vector<std::string> &cells) {
        cells.clear();
        for (const BoundField &field : bound)
            cells.push_back(cellOf(field));
    };
    hooks.rowToRecord = [bound](const std::vector<std::string> &cells) {
        // A row with fewer cells than fields leaves the remaining fields of the record buffers as
        // they were.
        for (std::size_t i = 0; i < bound.size() && i < cells.size(); ++i)
            storeCell(bound[i], cells[i]);
    };
    return hooks;
}

ListSetup listSetup(store::Table &table, std::string sortKey, const std::vector<RowField> &fields, ScanHint hint)
{
    ListSetup setup;
    setup.table = &table;
    setup.sortKey = std::move(sortKey);
    setup.hintTable = hint == ScanHint::OnItsTable ? &table : nullptr;
    RowHooks hooks = rowHooksFor(fields);
    setup.recordToRow = std::move(hooks.recordToRow);
    setup.rowToRecord = std::move(hooks.rowToRecord);
    return setup;
}

}  // namespace schemix::browse
