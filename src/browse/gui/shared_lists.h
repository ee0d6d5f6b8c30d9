// The lists more than one browse window declares alike; each window adds its own place and texts.
#pragma once

#include "browse/gui/browse_definition.h"

namespace schemix::browse {

// "filesList": the files in name order, with serial number and prefix; the parent list of
// Files and Fields and of Files and Keys.
ListDeclaration filesByNameList();

// "keyFieldsList": the components of the highlighted key in their order, the child of the key
// list at `parent` ("KFi:KeyID = KEY:SysID").
ListDeclaration keyFieldsList(int parent);

} // namespace schemix::browse
