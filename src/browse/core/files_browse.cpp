// FILESBROWSE: one list over Files in order of FIL:NAME, with the prefix, driver, attribute
// letters and full path of every file.
#include "browse/core/browse_definition.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition filesBrowse()
{
    BrowseDefinition window;
    window.procedure = "FILESBROWSE";
    window.frame.tables = {DictTable::Files};

    // The attribute columns run Create, Thread, Bind, Reclaim, OEM: not the record's order.
    ListSetup files = listSetup(Files(), "FIL:FILENAMEKEY",
                                {{&Files(), "FIL:NAME"},
                                 {&Files(), "FIL:PRE"},
                                 {&Files(), "FIL:DRIVER"},
                                 {&Files(), "FIL:CREATE"},
                                 {&Files(), "FIL:THREADED"},
                                 {&Files(), "FIL:BINDABLE"},
                                 {&Files(), "FIL:RECLAIM"},
                                 {&Files(), "FIL:OEM"},
                                 {&Files(), "FIL:FULLPATH"}});

    ListDefinition list;
    list.name = "filesList";
    list.setup = std::move(files);
    list.label = cellLabel(0);
    list.relations = RelationStep::WithinFiles;
    window.lists.push_back(std::move(list));
    return window;
}

}  // namespace schemix::browse
