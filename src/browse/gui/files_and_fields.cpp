// FILESANDFIELDS: the files in name order in a small list at the top, and below it the fields of
// the highlighted file, limited by the filter "FIE:FileID = FIL:SysID".
#include "browse/gui/browse_windows.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition filesAndFields()
{
    BrowseDefinition window{"FILESANDFIELDS$BROWSEWINDOW", "Files and Fields", "FILES09", 321, 187, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Fields, DictTable::Files};
    window.frame.filterNames = {{"FIE:FileID", &Fields(), "FIE:FILEID"}, {"FIL:SysID", &Files(), "FIL:SYSID"}};

    ListSetup files;
    files.table = &Files();
    files.sortKey = "FIL:FILENAMEKEY";
    files.hintTable = &Files();
    RowHooks fileHooks = rowHooksFor({{&Files(), "FIL:SYSID"}, {&Files(), "FIL:PRE"}, {&Files(), "FIL:NAME"}});
    files.recordToRow = fileHooks.recordToRow;
    files.rowToRecord = fileHooks.rowToRecord;

    ListDeclaration fileList;
    fileList.objectName = "filesList";
    fileList.place = {4, 4, 156, 52};
    fileList.format = "1L@p p@14L|M~Pre~C@s3@120L~File Name~C@s30@";
    fileList.tip = "Files (of Files and Fields)";
    fileList.setup = std::move(files);
    fileList.label = [](const std::vector<std::string> &cells) { return cells.at(2); };
    fileList.relations = RelationStep::WithinFiles;
    window.lists.push_back(std::move(fileList));

    ListSetup fields;
    fields.table = &Fields();
    fields.sortKey = "FIE:FILEFOREIGNKEY";
    RowHooks fieldHooks = rowHooksFor({{&Fields(), "FIE:FIELDNAME"}, {&Fields(), "FIE:TYPE"},
                                       {&Fields(), "FIE:SCREENPICTURE"}, {&Fields(), "FIE:MESSAGE"},
                                       {&Fields(), "FIE:HELP"}, {&Fields(), "FIE:FILEID"}});
    fields.recordToRow = fieldHooks.recordToRow;
    fields.rowToRecord = fieldHooks.rowToRecord;

    ListDeclaration fieldList;
    fieldList.objectName = "fieldsList";
    fieldList.place = {4, 60, 312, 108};
    fieldList.follow = Follow::grow();
    fieldList.format = "69L|M~Field Name~CS(20)@s40@40L|M~Type~C@s20@59L|M~Screen~C@s20@"
                       "64L|M~Message~CS(20)@s40@160L|~Help~CS(20)@s40@";
    fieldList.tip = "Fields (of Files and Fields)";
    fieldList.setup = std::move(fields);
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
