// FIELDSBROWSE: one list over Fields in order of FIE:FIELDNAME, each row with its file's prefix;
// the "File:" line shows the highlighted field's file.
#include "browse/gui/browse_windows.h"

#include "browse/core/file_lookup.h"
#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition fieldsBrowse()
{
    BrowseDefinition window{"FIELDSBROWSE$BROWSEWINDOW", "Fields", "TELELINE", 320, 186, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Fields, DictTable::Files};

    ListSetup fields = listSetup(Fields(), "FIE:FIELDNAMEKEY",
        {{&Files(), "FIL:PRE"}, {&Fields(), "FIE:FIELDNAME"}, {&Fields(), "FIE:TYPE"},
         {&Fields(), "FIE:SCREENPICTURE"}, {&Fields(), "FIE:MESSAGE"},
         {&Fields(), "FIE:HELP"}, {&Files(), "FIL:NAME"}, {&Fields(), "FIE:FILEID"}});
    fields.joins = {{&Files(), "FIL:PRIMARYKEY", {"FIE:FILEID"}, false}};
    fields.recordFilter = [] { return fetchFileOf(FIE.FILEID); };
    // A field whose file is gone is still looked for by its name.
    fields.renewKey = [] {
        if (!renewFileOf(FIE.FILEID))
            FIE.FILEID = 0;
        return true;
    };

    ListDeclaration list;
    list.objectName = "fieldsList";
    list.place = {4, 4, 312, 164};
    list.follow = Follow::grow();
    list.format = "14L|M~Pre~C@s3@73L|M~Field Name~CS(32)@s40@36L|M~Type~C@s20@35L|M~Screen~C@s20@"
                  "82L|M~Message~CS(20)@s40@160L|~Help~C@s40@";
    list.tip = "Fields";
    list.setup = std::move(fields);
    list.label = [](const std::vector<std::string> &cells) {
        const bool prefixed = cells.at(1).find(':') != std::string::npos;  // as the import keeps them
        return prefixed || cells.at(0).empty() ? cells.at(1) : cells.at(0) + ":" + cells.at(1);
    };
    window.lists.push_back(std::move(list));

    window.line = BoundLine{"File:", 4, 176, 20, 173, 30, [] { return FIL.NAME.str(); }, Follow::bottom()};
    window.buttons = {{184, 8, 40, 12}, {184, 8, 40, 12}, {184, 8, 40, 12}, {184, 8, 40, 12},
                      {276, 172, 40, 12}};
    return window;
}

} // namespace schemix::browse
