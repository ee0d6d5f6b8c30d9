// A layer above the store that reaches past the store's own headers: the include checker must
// refuse both the SQLite layer and the store's internal header, and take the public one.
#include "platform/sqlite/sqlite.h"
#include "store/internal/table_storage.h"
#include "store/table.h"
