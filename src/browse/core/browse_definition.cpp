/*
 * Turns a declared list into a live one owned by the frame, and makes row labels from single
 * cells.
 */
#include "browse/core/browse_definition.h"

namespace schemix::browse {

RowLabel cellLabel(std::size_t column)
{
    return [column](const std::vector<std::string> &cells) { return cells.at(column); };
}

BrowseList &addDefinedList(BrowseFrame &frame, const ListDefinition &list, ListControl &control)
{
    BrowseList &added = frame.addList(list.setup, control);
    // A parent index past the lists added so far throws here, with the new list already in the
    // frame.
    if (list.parent >= 0)
        frame.linkChild(*frame.lists().at(static_cast<std::size_t>(list.parent)), added, list.link);
    if (list.thumbRule)
        added.setThumbRule(list.thumbRule());
    return added;
}

}  // namespace schemix::browse
