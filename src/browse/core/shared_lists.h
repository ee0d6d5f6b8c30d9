// The lists more than one browse declares alike.
#pragma once

#include "browse/core/browse_definition.h"

namespace schemix::browse {

// "filesList": the files in name order, with serial number and prefix; the parent list of
// Files and Fields and of Files and Keys.
ListDefinition filesByNameList();

// "keyFieldsList": the components of the highlighted key in their order, the child of the key
// list at `parent` ("KFi:KeyID = KEY:SysID").
ListDefinition keyFieldsList(int parent);

}  // namespace schemix::browse
