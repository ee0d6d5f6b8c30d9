// The import command: the same ImportProcess the progress window drives, run slice after slice
// to its end. Ctrl+C is heard between two slices, as the Cancel button is between two timer ticks.
#include "cli/cli_commands.h"
#include "cli/cli_directory.h"
#include "cli/cli_progress.h"

#include "import/import_to_end.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace schemix::cli {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void noteInterrupt(int) { interruptRequested = 1; }

// Turns SIGINT and SIGTERM into a request to cancel for its lifetime. SA_RESTART keeps a read of
// the TXD file from failing halfway, which the import would take for the end of the file.
class InterruptGuard {
public:
    InterruptGuard()
    {
        interruptRequested = 0;
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    ~InterruptGuard()
    {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    bool requested() const { return interruptRequested != 0; }

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

// What was imported, on standard output: the reader, then one line per table.
void printSummary(const import::ImportProcess &process)
{
    std::printf("reader: %s\n", std::string(import::layoutName(process.layoutUsed())).c_str());
    for (DictTable table : TableOrder::ImportFill)
        std::printf("%s: %d\n", std::string(tableName(table)).c_str(), static_cast<int>(process.count(table)));
    std::fflush(stdout);
}

// A completed import has committed and closed the store, and its summary is out: the process
// ends here. Freeing the records it kept and the readings it made, megabytes piece by piece,
// would only delay the end; the system takes the memory back at once.
[[noreturn]] void endCompleted()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(ExitStatus::Success);
}

// The TXD path as the user meant it: relative to the directory the command was given in, not
// to --dir.
std::string resolvedTxdPath(const std::string &path)
{
    if (path.find_first_not_of(" \t") == std::string::npos)
        return path;  // no name at all: the import says so, not that the directory is a folder
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

int runImport(const Arguments &arguments)
{
    const std::string txdPath = resolvedTxdPath(arguments.txdPath);
    std::string problem;
    if (!enterDirectory(arguments.directory, &problem)) {
        reportProblem(problem);
        return ExitStatus::Failure;
    }

    InterruptGuard interrupt;
    import::ImportProcess process(import::ImportOptions{txdPath, arguments.layout});
    ProgressLine progress(stderr, isatty(STDERR_FILENO) == 1);
    bool firstDrawing = true;
    const import::ImportEnd end = import::importToEnd(process, {[&] { return interrupt.requested(); },
                                                                [&] {
                                                                    progress.show(process.percentage(),
                                                                                  process.percentageText(),
                                                                                  firstDrawing);
                                                                    firstDrawing = false;
                                                                }});
    switch (end) {
    case import::ImportEnd::Refused: reportProblem(process.problem()); return ExitStatus::Failure;
    case import::ImportEnd::Abandoned:
        // Ctrl+C during the pass that chooses the reader, before a record was read: there is
        // nothing to keep, and cancelling now would commit the emptied tables.
        reportProblem("import cancelled before it read a record; the dictionary is unchanged");
        return ExitStatus::Cancelled;
    default: break;
    }
    // How the import ended ("Process Completed" or "Import Failed") is shown only once the end
    // steps have run and the commit has succeeded or failed.
    progress.end(process.percentage(), process.percentageText());
    switch (end) {
    case import::ImportEnd::Failed: reportProblem(process.problem()); return ExitStatus::Failure;
    case import::ImportEnd::OutcomeUnknown:
        reportProblem(process.problem());
        return ExitStatus::OutcomeUnknown;
    case import::ImportEnd::CommittedWithError:
        if (process.isCompleted())
            std::printf("%s\n", process.percentageText().c_str());
        printSummary(process);
        reportProblem(process.problem());
        return ExitStatus::CommittedWithError;
    case import::ImportEnd::Completed:
        std::printf("%s\n", process.percentageText().c_str());
        printSummary(process);
        endCompleted();
    default: break;
    }
    printSummary(process);
    if (process.overflow()) {
        reportProblem(process.overflowMessage());
        return ExitStatus::StoppedAtLimit;
    }
    if (end == import::ImportEnd::Cancelled && !process.isCommitted()) {
        reportProblem("import cancelled before it read a record; the dictionary is unchanged");
        return ExitStatus::Cancelled;
    }
    if (end == import::ImportEnd::Cancelled) {
        reportProblem("import cancelled; the records read so far were kept");
        return ExitStatus::Cancelled;
    }
    reportProblem("the import stopped before the end of " + arguments.txdPath);
    return ExitStatus::Failure;
}

}  // namespace schemix::cli
