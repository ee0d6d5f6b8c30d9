// FILESANDFIELDS: the files in name order in a small list at the top, and below it the fields of
// the highlighted file, limited by the filter "FIE:FileID = FIL:SysID".
#include "browse/core/browse_definition.h"
#include "browse/core/shared_lists.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition filesAndFields()
{
    BrowseDefinition window;
    window.procedure = "FILESANDFIELDS";
    window.frame.tables = {DictTable::Fields, DictTable::Files};
    window.frame.filterNames = {{"FIE:FileID", &Fields(), "FIE:FILEID"}, {"FIL:SysID", &Files(), "FIL:SYSID"}};

    window.lists.push_back(filesByNameList());

    ListSetup fields = listSetup(Fields(), "FIE:FILEFOREIGNKEY",
                                 {{&Fields(), "FIE:FIELDNAME"},
                                  {&Fields(), "FIE:TYPE"},
                                  {&Fields(), "FIE:SCREENPICTURE"},
                                  {&Fields(), "FIE:MESSAGE"},
                                  {&Fields(), "FIE:HELP"},
                                  {&Fields(), "FIE:FILEID"}},
                                 ScanHint::None);

    ListDefinition fieldList;
    fieldList.name = "fieldsList";
    fieldList.setup = std::move(fields);
    fieldList.label = [](const std::vector<std::string> &cells) {
        const std::string prefix(FIL.PRE.text());
        const bool prefixed = cells.at(0).find(':') != std::string::npos;  // as the import keeps them
        return prefixed || prefix.empty() ? cells.at(0) : prefix + ":" + cells.at(0);
    };
    fieldList.parent = 0;
    fieldList.link = {[] { return std::int64_t(FIL.SYSID); },
                      [](std::int64_t id) { FIE.FILEID = static_cast<std::int16_t>(id); },
                      "FIE:FileID = FIL:SysID"};
    window.lists.push_back(std::move(fieldList));
    return window;
}

}  // namespace schemix::browse
