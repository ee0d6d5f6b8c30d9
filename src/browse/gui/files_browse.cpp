// FILESBROWSE: one list over Files in order of FIL:NAME, with the prefix, driver, attribute
// letters and full path of every file.
#include "browse/gui/browse_windows.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition filesBrowse()
{
    BrowseDefinition window{"FILESBROWSE$BROWSEWINDOW", "Files", "FILES07", 319, 187, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Files};

    // The attribute columns run Create, Thread, Bind, Reclaim, OEM: not the record's order.
    ListSetup files = listSetup(Files(), "FIL:FILENAMEKEY",
        {{&Files(), "FIL:NAME"}, {&Files(), "FIL:PRE"}, {&Files(), "FIL:DRIVER"},
         {&Files(), "FIL:CREATE"}, {&Files(), "FIL:THREADED"},
         {&Files(), "FIL:BINDABLE"}, {&Files(), "FIL:RECLAIM"},
         {&Files(), "FIL:OEM"}, {&Files(), "FIL:FULLPATH"}});

    ListDeclaration list;
    list.objectName = "filesList";
    list.place = {3, 4, 313, 164};
    list.follow = Follow::grow();
    list.format = "66L|M~File Name~CS(40)@s30@?15L|M~Pre~C@s3@22L|M~Driver~C@s10@22C|M~Create~@s1@"
                  "22C|M~Thread~@s1@15C|M~Bind~@s1@27C|M~Reclaim~@s1@17C|M~OEM~@s1@256L|~Full Path~C@s64@";
    list.tip = "Files";
    list.help = "Files";
    list.setup = std::move(files);
    list.label = [](const std::vector<std::string> &cells) { return cells.at(0); };
    list.relations = RelationStep::WithinFiles;
    window.lists.push_back(std::move(list));

    window.buttons = {{205, 131, 40, 12}, {205, 131, 40, 12}, {205, 131, 40, 12}, {205, 131, 40, 12},
                      {276, 172, 40, 12}};
    return window;
}

} // namespace schemix::browse
