// The lists more than one browse declares alike.
#pragma once

#include "browse/core/browse_definition.h"

namespace schemix::browse {

// "filesList": the files in name order, with serial number and prefix; the parent list of
// Files and Fields and of Files and Keys.
ListDefinition filesByNameList();

// "keysList": the keys in the order of their file's serial number, then their name. A row holds
// the key's name, type, attribute flags and serial number, between the columns `before` and
// `after` the browse adds; "Copy Name" copies the key's name.
ListDefinition keysList(const std::vector<RowField> &before, const std::vector<RowField> &after);

// "keyFieldsList": the components of the highlighted key in their order, the child of the key
// list at `parent` ("KFi:KeyID = KEY:SysID").
ListDefinition keyFieldsList(int parent);

}  // namespace schemix::browse
