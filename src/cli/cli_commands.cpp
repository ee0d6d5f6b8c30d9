/*
 * Prints by explicit length, since a string_view need not end in a null.
 */
#include "cli/cli_commands.h"

#include <cstdio>

namespace schemix::cli {

void reportProblem(std::string_view text)
{
    std::fprintf(stderr, "schemix-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace schemix::cli
