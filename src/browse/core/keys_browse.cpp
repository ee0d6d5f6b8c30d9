// KEYSBROWSE: every key grouped by its file's serial number and in name order within a file,
// each row with its file's prefix; below, the components of the highlighted key, whose thumb
// follows the thumb table, and beside them the "File:" line of the highlighted key's file.
#include "browse/core/browse_definition.h"
#include "browse/core/file_lookup.h"
#include "browse/core/key_field_thumb.h"
#include "browse/core/shared_lists.h"
#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition keysBrowse()
{
    BrowseDefinition window;
    window.procedure = "KEYSBROWSE";
    window.frame.tables = {DictTable::Files, DictTable::KeyFields, DictTable::Keys};
    window.frame.filterNames = {{"KEY:SysID", &Keys(), "KEY:SYSID"}, {"KFi:KeyID", &KeyFields(), "KFI:KEYID"}};

    ListDefinition keyList = keysList({{&Files(), "FIL:PRE"}},
                                      {{&Files(), "FIL:NAME"}, {&Keys(), "KEY:FILEID"}});
    keyList.setup.joins = {{&Files(), "FIL:PRIMARYKEY", {"KEY:FILEID"}, false}};
    keyList.setup.recordFilter = [] { return fetchFileOf(KEY.FILEID); };
    keyList.setup.renewKey = [] { return renewFileOf(KEY.FILEID); };
    window.lists.push_back(std::move(keyList));

    ListDefinition fieldList = keyFieldsList(0);
    fieldList.thumbRule = [] { return std::make_unique<KeyFieldThumbRule>(); };
    window.lists.push_back(std::move(fieldList));
    return window;
}

}  // namespace schemix::browse
