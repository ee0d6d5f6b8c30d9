#include "browse/core/list_locate.h"

#include "store/text_codec.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace schemix::browse {

namespace {

std::string fieldText(const ColumnDef &column, const void *buffer)
{
    return std::string(clipped(textValue(column, buffer)));
}

bool sameValue(const ColumnDef &column, const void *a, const void *b)
{
    if (column.kind == ColumnKind::Text)
        return equalsIgnoringCase(clipped(textValue(column, a)), clipped(textValue(column, b)));
    return intValue(column, a) == intValue(column, b);
}

void setLowest(const ColumnDef &column, void *buffer)
{
    if (column.kind == ColumnKind::Text)
        setTextValue(column, buffer, {});
    else if (column.kind == ColumnKind::Int16)
        setIntValue(column, buffer, std::numeric_limits<std::int16_t>::min());
    else
        setIntValue(column, buffer, 0);
}

enum class Probe { Found, Missing };

}  // namespace

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

LocatePlan locatePlanFor(const TableDef &table, const KeyDef &key, std::string_view nameColumn)
{
    LocatePlan plan;
    if (!nameColumn.empty()) {
        plan.name = table.columnIndex(nameColumn);
        if (plan.name < 0 || table.columns[static_cast<std::size_t>(plan.name)].kind != ColumnKind::Text)
            throw std::invalid_argument("no text field " + std::string(nameColumn) + " in " + table.tableName);
    }
    bool nameSeen = false;
    for (int column : key.columns) {
        const bool isName = plan.name >= 0
                                ? column == plan.name
                                : table.columns[static_cast<std::size_t>(column)].kind == ColumnKind::Text;
        if (!nameSeen && isName) {
            plan.name = column;
            nameSeen = true;
        } else {
            (nameSeen ? plan.after : plan.group).push_back(column);
        }
    }
    if (plan.name < 0)
        throw std::invalid_argument("the key " + key.name + " has no name to locate by");
    if (!nameSeen) {
        // A key of numbers only: the last component orders the group, from its lowest value.
        plan.nameInKey = false;
        if (!plan.group.empty()) {
            plan.after.insert(plan.after.begin(), plan.group.back());
            plan.group.pop_back();
        }
    }
    return plan;
}

bool locateName(BrowseList &list, const LocatePlan &plan, std::string_view text, NameMatch match)
{
    if (list.rows().empty() || text.empty())
        return false;
    store::Table &table = list.table();
    const TableDef &def = table.def();
    void *buffer = table.buffer();
    const auto column = [&def](int index) -> const ColumnDef & {
        return def.columns[static_cast<std::size_t>(index)];
    };

    // The highlighted row gives the group; the name and the components after it are set.
    list.copyHighlightedToRecord();
    const std::vector<char> highlighted(static_cast<const char *>(buffer),
                                        static_cast<const char *>(buffer) + def.recordSize);
    if (plan.nameInKey)
        setTextValue(column(plan.name), buffer, text);
    for (int index : plan.after)
        setLowest(column(index), buffer);

    const auto matches = [&] {
        const std::string name = fieldText(column(plan.name), buffer);
        return match == NameMatch::Prefix ? startsWithIgnoringCase(name, text) : equalsIgnoringCase(name, text);
    };
    const auto inGroup = [&] {
        for (int index : plan.group)
            if (!sameValue(column(index), buffer, highlighted.data()))
                return false;
        return true;
    };

    // The first read, through the list's own view, as LocateOnBuffer will read.
    Probe probe = Probe::Missing;
    store::View &view = list.view();
    view.forgetCurrent();
    list.resetToBuffer();
    while (view.next() == 0) {
        const FilterResult result = list.runRecordFilter();
        if (result == FilterResult::Skip)
            continue;
        if (result == FilterResult::OutOfRange || !inGroup())
            break;
        if (matches()) {
            probe = Probe::Found;
            break;
        }
        if (plan.nameInKey)
            break;  // in key order the first record at or after the text is the only candidate
    }
    const std::string found = probe == Probe::Found ? view.position() : std::string();
    const std::vector<char> record(static_cast<const char *>(buffer),
                                   static_cast<const char *>(buffer) + def.recordSize);
    view.forgetCurrent();
    if (probe == Probe::Missing) {
        list.copyHighlightedToRecord();
        return false;
    }

    // LocateOnBuffer keeps the highlight where it is when it finds the record of the last page
    // rebuild; a rebuild of the page as it stands makes that the highlighted row, so the located
    // record ends highlighted whichever row it is.
    list.reloadPage();
    std::memcpy(buffer, record.data(), record.size());
    view.forgetCurrent();
    list.locateOnBuffer();
    const int row = list.control().highlightedRow();
    return row >= 1 && list.rows()[static_cast<std::size_t>(row - 1)].position == found;
}

bool locateTypedPrefix(BrowseList &list, const LocatePlan &plan, std::string_view typed)
{
    if (locateName(list, plan, typed, NameMatch::Prefix))
        return true;
    const std::optional<std::string> codePage = windows1252Bytes(typed);
    return codePage && *codePage != typed && locateName(list, plan, *codePage, NameMatch::Prefix);
}

}  // namespace schemix::browse
