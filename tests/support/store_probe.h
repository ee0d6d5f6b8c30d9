// Looks at the store file of the current directory from outside the program, as another tool
// would, and works on the five dictionary tables at once.
#pragma once

#include "store/table.h"
#include "support/test_support.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace schemix::test {

// The five dictionary tables, Files first.
std::array<store::Table *, 5> dictionaryTables();

// Runs every statement of `sql` on the store file through a connection of its own; returns the
// first column of the first row any statement gave, or "" when none did or the file would not
// open. A statement that fails to prepare ends the run.
std::string sqlOnStore(const std::string &sql);

// The declared indexes of the five tables that the store file lacks.
QStringList missingIndexes();

// Closes the five tables, open or not.
void closeEveryTable();

// Creates the five tables, empty; false as soon as one creation fails.
bool createEveryTable();

// Clears the Files record buffer and gives it `sysid` and `name`, ready for an add().
void fillFile(std::int16_t sysid, std::string_view name);

// The store of one test function: on construction the globals are initialised, a fresh scratch
// directory becomes current (so its store starts out missing) and the store's message boxes get
// scripted answers; on destruction every store is rolled back and closed, then the prompts and
// the directory go. A test class makes one in init() and drops it in cleanup().
class StoreSession {
public:
    StoreSession();
    ~StoreSession();
    StoreSession(const StoreSession &) = delete;
    StoreSession &operator=(const StoreSession &) = delete;

    ScratchDirectory &directory() { return m_directory; }
    ScriptedPrompts &prompts() { return m_prompts; }

private:
    ScratchDirectory m_directory;
    ScriptedPrompts m_prompts;
};

// Opens and closes each of the five tables; true when every opening gave 0 (not 46 for a key
// to rebuild).
bool everyTableOpens();

}  // namespace schemix::test
