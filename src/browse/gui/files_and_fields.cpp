// FILESANDFIELDS: the files in name order in a small list at the top, and below it the fields of
// the highlighted file, limited by the filter "FIE:FileID = FIL:SysID".
#include "browse/gui/browse_windows.h"
#include "browse/gui/shared_lists.h"

#include "store/globals.h"

namespace schemix::browse {

// Fills in a description of the window; its lambdas run later, on the shared FIL and FIE record
// buffers. The file list is pushed first and so has index 0, the number the field list gives as
// its parent. The link joins the two: one lambda takes the file's number from FIL, the other puts
// it in FIE.
BrowseDefinition filesAndFields()
{
    BrowseDefinition window{"FILESANDFIELDS$BROWSEWINDOW", "Files and Fields", "FILES09", 321, 187, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Fields, DictTable::Files};
    window.frame.filterNames = {{"FIE:FileID", &Fields(), "FIE:FILEID"}, {"FIL:SysID", &Files(), "FIL:SYSID"}};

    ListDeclaration fileList = filesByNameList();
    fileList.place = {4, 4, 156, 52};
    fileList.tip = "Files (of Files and Fields)";
    window.lists.push_back(std::move(fileList));

    // The format below declares five columns, so the sixth field, FIE:FILEID, is carried in the
    // rows without being shown.
    ListSetup fields = listSetup(Fields(), "FIE:FILEFOREIGNKEY",
        {{&Fields(), "FIE:FIELDNAME"}, {&Fields(), "FIE:TYPE"},
         {&Fields(), "FIE:SCREENPICTURE"}, {&Fields(), "FIE:MESSAGE"},
         {&Fields(), "FIE:HELP"}, {&Fields(), "FIE:FILEID"}}, ScanHint::None);

    ListDeclaration fieldList;
    fieldList.objectName = "fieldsList";
    fieldList.place = {4, 60, 312, 108};
    fieldList.follow = Follow::grow();
    fieldList.format = "69L|M~Field Name~CS(20)@s40@40L|M~Type~C@s20@59L|M~Screen~C@s20@"
                       "64L|M~Message~CS(20)@s40@160L|~Help~CS(20)@s40@";
    fieldList.tip = "Fields (of Files and Fields)";
    fieldList.setup = std::move(fields);
    // Rows here hold no prefix, so it comes from the FIL buffer, which must hold the parent file.
    // With prefix CUS, "NAME" becomes "CUS:NAME", while "CUS:NAME" or an empty prefix leaves the
    // cell as it is.
    fieldList.label = [](const std::vector<std::string> &cells) {
        const std::string prefix(FIL.PRE.text());
        const bool prefixed = cells.at(0).find(':') != std::string::npos;  // as the import keeps them
        return prefixed || prefix.empty() ? cells.at(0) : prefix + ":" + cells.at(0);
    };
    fieldList.parent = 0;
    fieldList.link = {[] { return std::int64_t(FIL.SYSID); },
                      [](std::int64_t id) { FIE.FILEID = static_cast<std::int16_t>(id); }, "FIE:FileID = FIL:SysID"};
    window.lists.push_back(std::move(fieldList));

    window.buttons = {{164, 8, 40, 12}, {172, 8, 40, 12}, {168, 8, 40, 12}, {200, 24, 40, 12},
                      {276, 172, 40, 12}};
    return window;
}

} // namespace schemix::browse
