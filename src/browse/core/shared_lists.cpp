/*
 * Each function returns a definition by value, which a browse can still adjust before adding it to
 * its window. The order of the row fields fixes the cell numbers, so a label's index must change
 * along with them. The key list and the component list meet in the KEY record buffer, where the
 * link reads the parent's serial number.
 */
#include "browse/core/shared_lists.h"

#include "store/globals.h"

namespace schemix::browse {

ListDefinition filesByNameList()
{
    ListDefinition list;
    list.name = "filesList";
    list.setup = listSetup(Files(), "FIL:FILENAMEKEY",
                           {{&Files(), "FIL:SYSID"}, {&Files(), "FIL:PRE"}, {&Files(), "FIL:NAME"}});
    list.label = cellLabel(2);
    list.relations = RelationStep::WithinFiles;
    return list;
}

ListDefinition keysList(const std::vector<RowField> &before, const std::vector<RowField> &after)
{
    std::vector<RowField> fields = before;
    fields.insert(fields.end(), {{&Keys(), "KEY:KEYNAME"},
                                 {&Keys(), "KEY:TYPE"},
                                 {&Keys(), "KEY:AUTONUMBER"},
                                 {&Keys(), "KEY:UNIQUE"},
                                 {&Keys(), "KEY:CASESENSITIVE"},
                                 {&Keys(), "KEY:EXCLUDENULLS"},
                                 {&Keys(), "KEY:PRIMARY"},
                                 {&Keys(), "KEY:SYSID"}});
    fields.insert(fields.end(), after.begin(), after.end());

    ListDefinition list;
    list.name = "keysList";
    list.setup = listSetup(Keys(), "KEY:FILEFOREIGNKEY", fields);
    // The key's name comes right after the `before` columns: with one of them, as in the Keys
    // browse, it is cell 1.
    list.label = cellLabel(before.size());
    return list;
}

ListDefinition keyFieldsList(int parent)
{
    ListDefinition list;
    list.name = "keyFieldsList";
    list.setup = listSetup(KeyFields(), "KFI:KEYFOREIGNKEY",
                           {{&KeyFields(), "KFI:FIELDNAME"},
                            {&KeyFields(), "KFI:SYSID"},
                            {&KeyFields(), "KFI:KEYID"},
                            {&KeyFields(), "KFI:ORDER"}});
    // The sort key orders by numbers and offers no text component, so the name column must be
    // stated.
    list.locateBy = "KFI:FIELDNAME";
    list.label = cellLabel(0);
    list.parent = parent;
    list.link = {[] { return std::int64_t(KEY.SYSID); },
                 [](std::int64_t id) { KFI.KEYID = static_cast<std::int16_t>(id); }, "KFi:KeyID = KEY:SysID"};
    return list;
}

}  // namespace schemix::browse
