/*
 * Prints the versions of the program, the store library and Graphviz to standard output and
 * reports success.
 */
#include "cli/cli_commands.h"

#include "platform/core/build_info.h"
#include "store/store_version.h"
#include "writers/diagram_layout.h"

#include <cstdio>
#include <string>

namespace schemix::cli {

int runVersion(const Arguments &)
{
    // Both macros must be string literals, since they are joined to their neighbours at compile
    // time.
    const std::string text = "schemix-cli " SCHEMIX_VERSION " (built " SCHEMIX_BUILD_DATE ")\n"
                             + store::storeLibraryVersion() + "\n" + writers::graphvizVersion() + "\n";
    std::fputs(text.c_str(), stdout);
    return ExitStatus::Success;
}

}  // namespace schemix::cli
