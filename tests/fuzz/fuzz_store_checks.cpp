// libFuzzer target for the store's opening checks and its read path over arbitrary bytes as the
// store file: every input is written as the store of a temporary directory and read as the
// reading commands read it (fuzz_checks.h). A crash, a sanitizer report, a message box or a read
// that succeeds on a damaged store is a fault. The seeds in tests/data/fuzz/store_checks/ are
// small sound stores for the mutations to damage. At the end of a run it tells how often the
// soundness check split in parts refused a file that the whole check accepts.
#include "fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char *kTarget = "fuzz_store_checks";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    schemix::fuzz::enterScratchDirectory(kTarget);
    std::atexit([] {
        const schemix::fuzz::SoundnessTally &tally = schemix::fuzz::soundnessTally();
        std::fprintf(stderr, "%s: %lld inputs, %lld sound in both forms, %lld sound only when checked whole\n",
                     kTarget, static_cast<long long>(tally.inputs), static_cast<long long>(tally.bothSound),
                     static_cast<long long>(tally.onlyWholeSound));
    });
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
