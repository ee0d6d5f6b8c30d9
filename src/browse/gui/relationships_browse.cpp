// RELATIONSHIPS: one list over Relations in order of parent file, then child file, with the
// update and delete codes and the two keys of every relation.
#include "browse/gui/browse_windows.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition relationshipsBrowse()
{
    BrowseDefinition window{"RELATIONSHIPS$BROWSEWINDOW", "Parent-Child Files", "MISC28", 322, 188, {}, {}, {}, {}};
    window.frame.tables = {DictTable::Relations};

    ListSetup relations = listSetup(Relations(), "REL:PARENTFILEKEY",
        {{&Relations(), "REL:PARENTFILE"}, {&Relations(), "REL:CHILDFILE"},
         {&Relations(), "REL:UPDATE"}, {&Relations(), "REL:DELETE"},
         {&Relations(), "REL:PARENTKEY"}, {&Relations(), "REL:CHILDKEY"}});

    ListDeclaration list;
    list.objectName = "relationsList";
    list.place = {4, 4, 312, 164};
    list.follow = Follow::grow();
    list.format = "62L|M~Parent File~CS(20)@s40@?61L|M~Child File~CS(20)@s40@14C|M~Upd~@s1@14C|M~Del~@s1@"
                  "80L|M~Parent Key~CS(20)@s20@160L|~Child Key~C@s40@";
    list.tip = "Parent-Child Relationships";
    list.setup = std::move(relations);
    list.label = [](const std::vector<std::string> &cells) { return cells.at(0); };
    list.relations = RelationStep::FromRelation;
    window.lists.push_back(std::move(list));

    window.buttons = {{12, 176, 40, 12}, {8, 172, 40, 12}, {8, 168, 40, 12}, {8, 172, 40, 12},
                      {276, 172, 40, 12}};
    return window;
}

} // namespace schemix::browse
