// RELATIONSHIPS: one list over Relations in order of parent file, then child file, with the
// update and delete codes and the two keys of every relation.
#include "browse/core/browse_definition.h"

#include "store/globals.h"

namespace schemix::browse {

BrowseDefinition relationshipsBrowse()
{
    BrowseDefinition window;
    window.procedure = "RELATIONSHIPS";
    window.frame.tables = {DictTable::Relations};

    ListSetup relations = listSetup(Relations(), "REL:PARENTFILEKEY",
                                    {{&Relations(), "REL:PARENTFILE"},
                                     {&Relations(), "REL:CHILDFILE"},
                                     {&Relations(), "REL:UPDATE"},
                                     {&Relations(), "REL:DELETE"},
                                     {&Relations(), "REL:PARENTKEY"},
                                     {&Relations(), "REL:CHILDKEY"}});

    ListDefinition list;
    list.name = "relationsList";
    list.setup = std::move(relations);
    list.label = cellLabel(0);
    list.relations = RelationStep::FromRelation;
    window.lists.push_back(std::move(list));
    return window;
}

}  // namespace schemix::browse
