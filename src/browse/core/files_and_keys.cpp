// FILESANDKEYS: a chain of three lists, the files in name order, the keys of the highlighted
// file and the components of the highlighted key. Every event of a list sends the lists below it
// back to their first rows.
#include "browse/core/browse_definition.h"
#include "browse/core/shared_lists.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition filesAndKeys()
{
    BrowseDefinition window;
    window.procedure = "FILESANDKEYS";
    window.frame.tables = {DictTable::Files, DictTable::KeyFields, DictTable::Keys};
    window.frame.filterNames = {{"FIL:SysID", &Files(), "FIL:SYSID"},
                                {"KEY:FileID", &Keys(), "KEY:FILEID"},
                                {"KEY:SysID", &Keys(), "KEY:SYSID"},
                                {"KFi:KeyID", &KeyFields(), "KFI:KEYID"}};
    window.frame.propagation = Propagation::AfterEveryEvent;

    window.lists.push_back(filesByNameList());

    ListDefinition keyList = keysList({}, {{&Keys(), "KEY:FILEID"}});
    keyList.parent = 0;
    keyList.link = {[] { return std::int64_t(FIL.SYSID); },
                    [](std::int64_t id) { KEY.FILEID = static_cast<std::int16_t>(id); },
                    "KEY:FileID = FIL:SysID"};
    window.lists.push_back(std::move(keyList));

    window.lists.push_back(keyFieldsList(1));
    return window;
}

}  // namespace schemix::browse
