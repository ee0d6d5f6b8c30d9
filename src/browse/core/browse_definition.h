// What one browse declares besides its widgets: its tables and filter names, and for each list
// its name, its view (table, key, fields, joins, hooks), its link to a parent list, its thumb
// rule, what typing locates by, what "Copy Name" copies and where "Go to Parent File" leads. The
// six browses are declared here once; the Qt window (browse/gui/browse_layout.h) only adds where
// the lists stand and what they show, and the engine's tests and benchmarks build the same lists
// over fake controls.
#pragma once

#include "browse/core/browse_frame.h"
#include "browse/core/browse_list.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace schemix::browse {

// Where "Go to Parent File" and "Go to Child File" lead from a list: nowhere, to the related file
// in the same list of files, or from a relation's row to a Files browse on its file.
enum class RelationStep { None, WithinFiles, FromRelation };

using RowLabel = std::function<std::string(const std::vector<std::string> &cells)>;

// A label that copies the row's cell `column` as it is.
RowLabel cellLabel(std::size_t column);

struct ListDefinition {
    const char *name = "";  // "filesList", the object name of its control
    ListSetup setup;
    int parent = -1;  // index of the parent list among the browse's lists; -1 for none
    ChildLink link;   // when it has a parent
    std::function<std::unique_ptr<ThumbRule>()> thumbRule;  // empty: the ordinary thumb
    // The field letters typed into the list locate by: "" for the first text field of its sort
    // key; a key without one names it here ("KFI:FIELDNAME").
    const char *locateBy = "";
    RowLabel label;  // what "Copy Name" copies of a row, read with the rows above it in the buffers
    RelationStep relations = RelationStep::None;
};

struct BrowseDefinition {
    const char *procedure = "";  // "FILESBROWSE"
    FrameSetup frame;
    std::vector<ListDefinition> lists;  // in control order; the first is the main list
};

// Adds `list` to `frame` over `control` as the next list: its view and hooks, its link to its
// parent (added before it) and its thumb rule.
BrowseList &addDefinedList(BrowseFrame &frame, const ListDefinition &list, ListControl &control);

BrowseDefinition filesBrowse();          // FILESBROWSE: every file in name order
BrowseDefinition fieldsBrowse();         // FIELDSBROWSE: every field with its file's prefix
BrowseDefinition relationshipsBrowse();  // RELATIONSHIPS: every parent-child relation
BrowseDefinition filesAndFields();       // FILESANDFIELDS: files, the highlighted file's fields
BrowseDefinition keysBrowse();           // KEYSBROWSE: every key, the highlighted key's fields
BrowseDefinition filesAndKeys();         // FILESANDKEYS: files, their keys, the keys' fields

}  // namespace schemix::browse
