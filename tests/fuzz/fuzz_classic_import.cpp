// libFuzzer target for the chooser and the classic reader through a real import: every input is
// written as a TXD file and imported into the store of a temporary directory, kept open from one
// input to the next, and the store is checked afterwards (fuzz_checks.h). SQLite keeps the store's
// pages and journal in memory (memory_vfs.h), so that an input costs no system call for them. A
// crash, an out-of-range read (ASan, UBSan), a message box or a broken invariant is a fault.
#include "fuzz_checks.h"
#include "memory_vfs.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace {

constexpr const char *kTarget = "fuzz_classic_import";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // SQLite keeps no count of its memory use, which costs a lock for each allocation.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // The store's pages and journal stay in memory: an input costs no system call for them.
    if (!schemix::fuzz::useMemoryFileSystem())
        schemix::fuzz::fault(kTarget, "SQLite refused the memory file system");
    schemix::fuzz::enterScratchDirectory(kTarget);
    // Opened once, as the inputs run in one directory, and left open when the run ends, as a
    // browse may leave the tables open when the program ends.
    static const auto *store = new schemix::fuzz::OpenStore;
    (void)store;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string problem = schemix::fuzz::checkClassicImport(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (!problem.empty())
        schemix::fuzz::fault(kTarget, problem);
    return 0;
}
