// libFuzzer target for the declaration reader and the layout chooser: the input is a TXD file,
// cut into lines the way the import reads them. A crash, a hang, an out-of-range read (ASan,
// UBSan) or a broken invariant (fuzz_checks.h) is a fault.
#include "fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string problem = schemix::fuzz::checkDeclarationReader(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_declaration_reader: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
