// schemix-cli: the headless companion of the viewer. It imports a TXD file into the store of a
// directory, exports that store as text, SQL, documentation or diagrams, and compares two TXD
// files, for scripts, tests and machines without a display.
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_prompts.h"
#include "cli/cli_table.h"

#include "platform/core/runtime.h"
#include "store/globals.h"
#include "store/table.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char **argv)
{
    using namespace schemix::cli;
    // A store that reaches the user's file-size limit (ulimit -f) is a failed write, reported and
    // rolled back like a full disk, not a signal that ends the import in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    const ParseResult parsed = parseArguments(words);
    if (!parsed.arguments) {
        reportProblem(parsed.error);
        std::fprintf(stderr, "Try 'schemix-cli --help'.\n");
        return ExitStatus::BadUsage;
    }
    const Arguments &arguments = *parsed.arguments;
    // A halt (a table that cannot be opened) leaves the store file valid: what was not flushed
    // is rolled back.
    schemix::runtime::setHaltHook(&schemix::store::closeAllStores);
    schemix::initialiseGlobals();
    const CommandSpec &command = commandSpec(arguments.command);
    CliPrompts prompts(arguments.yes, isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1);
    prompts.setHaltStatus(command.haltStatus);
    schemix::runtime::setPrompts(&prompts);
    return command.run(arguments);
}
