// FIELDSBROWSE: one list over Fields in order of FIE:FIELDNAME, each row with its file's prefix;
// the "File:" line shows the highlighted field's file.
#include "browse/core/browse_definition.h"

#include "browse/core/file_lookup.h"
#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition fieldsBrowse()
{
    BrowseDefinition window;
    window.procedure = "FIELDSBROWSE";
    window.frame.tables = {DictTable::Fields, DictTable::Files};

    ListSetup fields = listSetup(Fields(), "FIE:FIELDNAMEKEY",
                                 {{&Files(), "FIL:PRE"},
                                  {&Fields(), "FIE:FIELDNAME"},
                                  {&Fields(), "FIE:TYPE"},
                                  {&Fields(), "FIE:SCREENPICTURE"},
                                  {&Fields(), "FIE:MESSAGE"},
                                  {&Fields(), "FIE:HELP"},
                                  {&Files(), "FIL:NAME"},
                                  {&Fields(), "FIE:FILEID"}});
    fields.joins = {{&Files(), "FIL:PRIMARYKEY", {"FIE:FILEID"}, false}};
    fields.recordFilter = [] { return fetchFileOf(FIE.FILEID); };
    // A field whose file is gone is still looked for by its name.
    fields.renewKey = [] {
        if (!renewFileOf(FIE.FILEID))
            FIE.FILEID = 0;
        return true;
    };

    ListDefinition list;
    list.name = "fieldsList";
    list.setup = std::move(fields);
    list.label = [](const std::vector<std::string> &cells) {
        const bool prefixed = cells.at(1).find(':') != std::string::npos;  // as the import keeps them
        return prefixed || cells.at(0).empty() ? cells.at(1) : cells.at(0) + ":" + cells.at(1);
    };
    window.lists.push_back(std::move(list));
    return window;
}

}  // namespace schemix::browse
