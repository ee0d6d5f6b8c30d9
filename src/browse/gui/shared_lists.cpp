/*
 * Builds both declarations afresh at each call and returns them by value, so a window can fill in
 * its own copy without touching another window's.
 */
#include "browse/gui/shared_lists.h"

#include "store/globals.h"

namespace schemix::browse {

ListDeclaration filesByNameList()
{
    ListDeclaration list;
    list.objectName = "filesList";
    list.format = "1L@p p@14L|M~Pre~C@s3@120L~File Name~C@s30@";
    list.setup = listSetup(Files(), "FIL:FILENAMEKEY", {{&Files(), "FIL:SYSID"}, {&Files(), "FIL:PRE"}, {&Files(), "FIL:NAME"}});
    // Cells stand in the order of the field list given to listSetup(): 0 is FIL:SYSID, 1 FIL:PRE,
    // 2 FIL:NAME. Reordering that list means changing this index too.
    list.label = [](const std::vector<std::string> &cells) { return cells.at(2); };
    list.relations = RelationStep::WithinFiles;
    return list;
}

ListDeclaration keyFieldsList(int parent)
{
    ListDeclaration list;
    list.objectName = "keyFieldsList";
    list.follow = {0, 0.5, 0, 0.5};
    list.setup = listSetup(KeyFields(), "KFI:KEYFOREIGNKEY",
                           {{&KeyFields(), "KFI:FIELDNAME"}, {&KeyFields(), "KFI:SYSID"},
                            {&KeyFields(), "KFI:KEYID"}, {&KeyFields(), "KFI:ORDER"}});
    list.locateBy = "KFI:FIELDNAME";
    list.label = [](const std::vector<std::string> &cells) { return cells.at(0); };
    list.parent = parent;
    // The first function reads the parent's number from the KEY record, the second puts it into
    // KFI, narrowed to 16 bits.
    list.link = {[] { return std::int64_t(KEY.SYSID); },
                 [](std::int64_t id) { KFI.KEYID = static_cast<std::int16_t>(id); }, "KFi:KeyID = KEY:SysID"};
    return list;
}

} // namespace schemix::browse
