// The SQLite layer may not know the store.
#include "platform/sqlite/sqlite.h"
#include "store/store_error.h"
