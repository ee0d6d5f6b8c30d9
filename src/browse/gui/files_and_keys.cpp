// FILESANDKEYS: a chain of three lists, the files in name order, the keys of the highlighted
// file and the components of the highlighted key. Every event of a list sends the lists below it
// back to their first rows.
#include "browse/gui/browse_windows.h"
#include "browse/gui/shared_lists.h"

#include "store/globals.h"

namespace schemix::browse {

// Describes three lists that depend on each other by position in window.lists: files at 0, keys at
// 1, key fields last. Each lower list is given the index of the one above it, so the order of the
// push_back calls must match those numbers. The file's number passes from the FIL buffer to the
// KEY buffer through the link's two lambdas, which run after this function has returned.
BrowseDefinition filesAndKeys()
{
    BrowseDefinition window{"FILESANDKEYS$BROWSEWINDOW", "Files and Keys", "SECUR08", 318, 187, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Files, DictTable::KeyFields, DictTable::Keys};
    window.frame.filterNames = {{"FIL:SysID", &Files(), "FIL:SYSID"},
                                {"KEY:FileID", &Keys(), "KEY:FILEID"},
                                {"KEY:SysID", &Keys(), "KEY:SYSID"},
                                {"KFi:KeyID", &KeyFields(), "KFI:KEYID"}};
    window.frame.propagation = Propagation::AfterEveryEvent;

    ListDeclaration fileList = filesByNameList();
    fileList.place = {4, 4, 144, 52};
    fileList.tip = "Files (of Files and Keys)";
    window.lists.push_back(std::move(fileList));

    // Cells follow this order, and the label below relies on the key name being cell 0. The format
    // has eight columns: the last, one unit wide and without a heading, falls on KEY:SYSID, and
    // KEY:FILEID has none.
    ListSetup keys = listSetup(Keys(), "KEY:FILEFOREIGNKEY",
        {{&Keys(), "KEY:KEYNAME"}, {&Keys(), "KEY:TYPE"}, {&Keys(), "KEY:AUTONUMBER"},
         {&Keys(), "KEY:UNIQUE"}, {&Keys(), "KEY:CASESENSITIVE"},
         {&Keys(), "KEY:EXCLUDENULLS"}, {&Keys(), "KEY:PRIMARY"},
         {&Keys(), "KEY:SYSID"}, {&Keys(), "KEY:FILEID"}});

    ListDeclaration keyList;
    keyList.objectName = "keysList";
    keyList.place = {4, 60, 280, 68};
    keyList.follow = {0, 0, 1, 0.5};
    keyList.format = "113L|M~Key Name~CS(32)@s40@?52L|M~Type~C@s13@17C|M~Auto~@s1@25C|M~Unique~@s1@"
                     "17C|M~Case~@s1@16C|M~Nulls~@s1@27C~Primary~@s1@1C@p p@";
    keyList.tip = "Keys (of Files and Keys)";
    keyList.setup = std::move(keys);
    keyList.label = [](const std::vector<std::string> &cells) { return cells.at(0); };
    keyList.parent = 0;
    // For a file whose FIL.SYSID is 12, the second lambda sets KEY.FILEID to 12, the leading value
    // for the keys wanted. The number is narrowed to 16 bits on the way, so it has to fit them.
    keyList.link = {[] { return std::int64_t(FIL.SYSID); },
                    [](std::int64_t id) { KEY.FILEID = static_cast<std::int16_t>(id); }, "KEY:FileID = FIL:SysID"};
    window.lists.push_back(std::move(keyList));

    // The 1 is the key list's index; a list inserted before it would shift that number.
    ListDeclaration fieldList = keyFieldsList(1);
    fieldList.place = {4, 132, 144, 52};
    fieldList.format = "160L~Key Field Names~C@s40@";
    fieldList.tip = "Key Fields (of Files and Keys)";
    window.lists.push_back(std::move(fieldList));

    window.buttons = {{192, 4, 40, 12}, {196, 4, 40, 12}, {188, 4, 40, 12}, {188, 4, 40, 12},
                      {276, 172, 40, 12}};
    return window;
}

} // namespace schemix::browse
