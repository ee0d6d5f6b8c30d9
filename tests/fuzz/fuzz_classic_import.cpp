// libFuzzer target for the chooser and the classic reader through a real import: every input is
// written as a TXD file and imported into the store of a temporary directory, kept open from one
// input to the next, and the store is checked afterwards (fuzz_checks.h). A crash, an out-of-range read (ASan, UBSan), a message box
// or a broken invariant is a fault.
#include "fuzz_checks.h"

#include "platform/core/runtime.h"
#include "store/globals.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fault(const std::string &text)
{
    std::fprintf(stderr, "fuzz_classic_import: %s\n", text.c_str());
    std::abort();
}

// Nothing an import does in a fresh directory of its own may ask the user anything.
class FaultingPrompts final : public schemix::runtime::Prompts {
public:
    int message(const schemix::runtime::MessageBox &box) override
    {
        fault("a message box: " + box.caption + ": " + box.text);
    }
    [[noreturn]] void haltProgram(const std::string &exitMessage) override
    {
        fault("the program halted: " + exitMessage);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // SQLite keeps no count of its memory use, which costs a lock for each allocation.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    std::string directory = (std::filesystem::temp_directory_path() / "schemix-fuzz-XXXXXX").string();
    if (!::mkdtemp(directory.data()) || ::chdir(directory.c_str()) != 0)
        fault("no temporary directory");
    static FaultingPrompts prompts;
    schemix::runtime::setPrompts(&prompts);
    schemix::initialiseGlobals();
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
        fault(problem);
    return 0;
}
