// KEYSBROWSE: every key grouped by its file's serial number and in name order within a file,
// each row with its file's prefix; below, the components of the highlighted key, whose thumb
// follows the thumb table, and beside them the "File:" line of the highlighted key's file.
#include "browse/gui/browse_windows.h"
#include "browse/gui/shared_lists.h"

#include "browse/core/file_lookup.h"
#include "browse/core/key_field_thumb.h"
#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition keysBrowse()
{
    BrowseDefinition window{"KEYSBROWSE$BROWSEWINDOW", "Keys", "SECUR06", 317, 189, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Files, DictTable::KeyFields, DictTable::Keys};
    window.frame.filterNames = {{"KEY:SysID", &Keys(), "KEY:SYSID"}, {"KFi:KeyID", &KeyFields(), "KFI:KEYID"}};

    ListSetup keys = listSetup(Keys(), "KEY:FILEFOREIGNKEY",
        {{&Files(), "FIL:PRE"}, {&Keys(), "KEY:KEYNAME"}, {&Keys(), "KEY:TYPE"},
         {&Keys(), "KEY:AUTONUMBER"}, {&Keys(), "KEY:UNIQUE"},
         {&Keys(), "KEY:CASESENSITIVE"}, {&Keys(), "KEY:EXCLUDENULLS"},
         {&Keys(), "KEY:PRIMARY"}, {&Keys(), "KEY:SYSID"}, {&Files(), "FIL:NAME"},
         {&Keys(), "KEY:FILEID"}});
    keys.joins = {{&Files(), "FIL:PRIMARYKEY", {"KEY:FILEID"}, false}};
    keys.recordFilter = [] { return fetchFileOf(KEY.FILEID); };
    keys.renewKey = [] { return renewFileOf(KEY.FILEID); };

    ListDeclaration keyList;
    keyList.objectName = "keysList";
    keyList.place = {4, 4, 256, 101};
    keyList.follow = {0, 0, 1, 0.5};
    keyList.format = "14L|M~Pre~C@s3@80L|M~Key Name~CS(32)@s40@?43L|M~Type~C@s13@17C|M~Auto~@s1@"
                     "26C|M~Unique~@s1@18C|M~Case~@s1@17C|M~Nulls~@s1@26C~Primary~@s1@1C@p p@";
    keyList.tip = "Keys";
    keyList.setup = std::move(keys);
    keyList.label = [](const std::vector<std::string> &cells) { return cells.at(1); };
    window.lists.push_back(std::move(keyList));

    ListDeclaration fieldList = keyFieldsList(0);
    fieldList.place = {4, 109, 150, 75};
    fieldList.format = "160L~Key Field Name~C@s40@?";
    fieldList.help = "Browsing Records";
    fieldList.thumbRule = [] { return std::make_unique<KeyFieldThumbRule>(); };
    window.lists.push_back(std::move(fieldList));

    window.line = BoundLine{"File:", 163, 109, 180, 108, 30, [] { return FIL.NAME.str(); }, {0, 0.5, 0, 0}};
    window.buttons = {{176, 140, 40, 12}, {180, 140, 40, 12}, {176, 144, 40, 12}, {184, 140, 40, 12},
                      {276, 172, 40, 12}};
    return window;
}

} // namespace schemix::browse
