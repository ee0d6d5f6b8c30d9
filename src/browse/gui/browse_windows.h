// The six browse windows, each declared in a short file of its own: its table, key, columns,
// row hooks and texts. BrowseWindow::run() opens any of them.
#pragma once

#include "browse/gui/browse_definition.h"

namespace schemix::browse {

BrowseDefinition filesBrowse();          // FILESBROWSE: every file in name order
BrowseDefinition fieldsBrowse();         // FIELDSBROWSE: every field with its file's prefix
BrowseDefinition relationshipsBrowse();  // RELATIONSHIPS: every parent-child relation

// The hook of lists whose rows show their record's file: FIL:SYSID := `fileId`, the file read
// by its primary key into the Files buffer, which is cleared when there is no such file.
FilterResult lookUpFile(std::int16_t fileId);

} // namespace schemix::browse
