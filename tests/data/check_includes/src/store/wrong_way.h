// A store header that reaches up into the import: the include checker must refuse it.
#pragma once

#include "import/import_process.h"
#include "store/table.h"
