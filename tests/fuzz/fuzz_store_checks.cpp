// libFuzzer target for the store's opening checks and its read path over arbitrary bytes as the
// store file: every input is written as the store of a temporary directory and read as the
// reading commands read it (fuzz_checks.h). A crash, a sanitizer report, a message box or a read
// that succeeds on a damaged store is a fault. The seeds in tests/data/fuzz/store_checks/ are
// small sound stores for the mutations to damage.
#include "fuzz_checks.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char *kTarget = "fuzz_store_checks";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    schemix::fuzz::enterScratchDirectory(kTarget);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string problem = schemix::fuzz::checkStoreReading(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (!problem.empty())
        schemix::fuzz::fault(kTarget, problem);
    return 0;
}
