// libFuzzer target for the store's opening checks and its read path over arbitrary bytes as the
// store file: every input is written as the store of a temporary directory and read as the
// reading commands read it (fuzz_checks.h). A crash, a sanitizer report, a message box or a read
// that succeeds on a damaged store is a fault. The seeds in tests/data/fuzz/store_checks/ are
// small sound stores for the mutations to damage.
#include "fuzz_checks.h"

#include "platform/core/runtime.h"
#include "store/globals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fault(const std::string &text)
{
    std::fprintf(stderr, "fuzz_store_checks: %s\n", text.c_str());
    std::abort();
}

// Reading a store never asks the user anything.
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
    std::string directory = (std::filesystem::temp_directory_path() / "schemix-fuzz-XXXXXX").string();
    if (!::mkdtemp(directory.data()) || ::chdir(directory.c_str()) != 0)
        fault("no temporary directory");
    static FaultingPrompts prompts;
    schemix::runtime::setPrompts(&prompts);
    schemix::initialiseGlobals();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string problem = schemix::fuzz::checkStoreReading(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (!problem.empty())
        fault(problem);
    return 0;
}
