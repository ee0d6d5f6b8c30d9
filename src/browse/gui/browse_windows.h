// The six browse windows, each declared in a short file of its own: its table, key, columns,
// row hooks and texts. BrowseWindow::run() opens any of them.
#pragma once

#include "browse/gui/browse_definition.h"

namespace schemix::browse {

BrowseDefinition filesBrowse();          // FILESBROWSE: every file in name order
BrowseDefinition fieldsBrowse();         // FIELDSBROWSE: every field with its file's prefix
BrowseDefinition relationshipsBrowse();  // RELATIONSHIPS: every parent-child relation
BrowseDefinition filesAndFields();       // FILESANDFIELDS: files, the highlighted file's fields
BrowseDefinition keysBrowse();           // KEYSBROWSE: every key, the highlighted key's fields
BrowseDefinition filesAndKeys();         // FILESANDKEYS: files, their keys, the keys' fields

} // namespace schemix::browse
