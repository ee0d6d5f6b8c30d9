// The export command: the store of a directory as JSON Lines or as CSV of one table, on
// standard output, through the same exporter the tests compare with.
#include "cli/cli_commands.h"
#include "cli/cli_directory.h"

#include "import/exporter.h"
#include "store/table.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace schemix::cli {

int runExport(const Arguments &arguments)
{
    std::string problem;
    if (!enterDirectory(arguments.directory, &problem)) {
        reportProblem(problem);
        return ExitStatus::Failure;
    }
    // Opening a table would create a missing store; an export must not leave one behind.
    std::error_code error;
    if (!std::filesystem::is_regular_file(store::storeFileName(), error)) {
        reportProblem("no dictionary store in "
                      + (arguments.directory.empty() ? std::string(".") : arguments.directory));
        return ExitStatus::Failure;
    }

    std::ios::sync_with_stdio(false);
    const bool written = arguments.format == ExportFormat::Csv
                             ? import::exportCsv(std::cout, *arguments.table, &problem)
                             : import::exportJsonl(std::cout, &problem);
    std::cout.flush();
    if (!written || !std::cout) {
        reportProblem(problem.empty() ? std::string("writing standard output failed") : problem);
        return ExitStatus::Failure;
    }
    return ExitStatus::Success;
}

}  // namespace schemix::cli
