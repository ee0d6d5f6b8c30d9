// The commands of schemix-cli. Each returns the program's exit status and writes its
// messages itself: results to standard output, problems to standard error.
#pragma once

#include "cli/cli_arguments.h"

namespace schemix::cli {

namespace ExitStatus {
constexpr int Success = 0;
constexpr int Failure = 1;  // the command ran and did not succeed; the reason is on stderr
constexpr int BadUsage = 2;
constexpr int Halted = 3;              // a store warning ended the program (its exit message is on stderr)
constexpr int StoppedAtLimit = 4;      // a table was full (32767 records): the records before were kept
constexpr int CommittedWithError = 5;  // the import was committed, but the store reported an error
constexpr int OutcomeUnknown = 6;      // the commit reported an error; what the store holds is unknown
constexpr int Cancelled = 130;         // the import was interrupted (128 + SIGINT, as shells report it)
}  // namespace ExitStatus

// Imports arguments.txdPath into the store of arguments.directory; see usageText().
int runImport(const Arguments &arguments);
// Writes the store of arguments.directory to standard output; see usageText().
int runExport(const Arguments &arguments);
// The store of arguments.directory, read-only, as SQL, documentation pages or a diagram.
int runDdl(const Arguments &arguments);
int runDoc(const Arguments &arguments);
int runDiagram(const Arguments &arguments);
// Compares two TXD files: 0 equal, 1 different, 2 on any error.
int runDiff(const Arguments &arguments);
// Prints the results of arguments.query over the store of arguments.directory, read-only: 0 with
// results, 1 without, 2 on any error.
int runFind(const Arguments &arguments);
// Prints the findings of the checks of the store of arguments.directory, read-only: 0 with none,
// 1 with some, 2 on any error.
int runLint(const Arguments &arguments);

// Prints the program's version and build day, then the versions of the libraries it runs with.
int runVersion(const Arguments &arguments);

// Prints "schemix-cli: <text>" on standard error.
void reportProblem(std::string_view text);

}  // namespace schemix::cli
