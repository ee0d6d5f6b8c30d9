// The commands that show a dictionary: ddl, doc and diagram read the store of a directory
// read-only through the model; diff imports two TXD files into a temporary store of its own.
#include "cli/cli_commands.h"

#include "cli/doc_folder.h"

#include "import/import_to_end.h"
#include "model/relation_graph.h"
#include "model/store_reader.h"
#include "platform/core/build_info.h"
#include "platform/core/runtime.h"
#include "store/table.h"
#include "writers/diagram_svg.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace schemix::cli {

namespace {

namespace fs = std::filesystem;

// The dictionary in the store of `directory` (empty: the current one), opened read-only.
fs::path storeOf(const std::string &directory)
{
    return fs::path(directory.empty() ? "." : directory) / store::storeFileName();
}

std::optional<model::Dictionary> storedDictionary(const std::string &directory)
{
    std::string problem;
    auto dictionary = model::readDictionary(storeOf(directory).string(), &problem);
    if (!dictionary)
        reportProblem(problem);
    return dictionary;
}

int finishOutput()
{
    std::cout.flush();
    if (std::cout)
        return ExitStatus::Success;
    reportProblem("writing standard output failed");
    return ExitStatus::Failure;
}

// What an interrupted comparison must still delete. A signal handler may only call
// async-signal-safe functions, so the paths are prepared beforehand: the store and the journal
// files SQLite may leave beside it, then the folder itself.
struct InterruptCleanup {
    static constexpr int kPaths = 5;
    char paths[kPaths][PATH_MAX] = {};
    struct sigaction previousInt = {}, previousTerm = {};
};
InterruptCleanup interruptCleanup;

extern "C" void removeScratchAndDie(int signalNumber)
{
    for (int i = 0; i < InterruptCleanup::kPaths - 1; ++i)
        ::unlink(interruptCleanup.paths[i]);
    ::rmdir(interruptCleanup.paths[InterruptCleanup::kPaths - 1]);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);  // ends as the signal would have, status and all
}

constexpr std::string_view kScratchPrefix = "schemix-diff-";

// The folders of comparisons whose process has ended without removing them (killed, or the
// machine went down): each is named after the process that made it, "schemix-diff-<pid>-XXXXXX",
// and goes once no process of that number runs. A folder of a process that still runs, or of
// another user, stays.
void removeStaleScratchFolders(const fs::path &temporary)
{
    std::error_code error;
    for (fs::directory_iterator entry(temporary, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0)
            continue;
        const std::string rest = name.substr(kScratchPrefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash)
            continue;  // not named after a process
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        struct stat info {};
        if (pid <= 0 || ::lstat(entry->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;  // that process still runs (or is not ours to ask about)
        std::error_code removal;
        fs::remove_all(entry->path(), removal);
    }
}

// A fresh directory under the system's temporary folder, made current while it lives; the
// previous current directory comes back and the directory goes, store and all. It also goes when
// the program halts (the halt hook: the process ends without unwinding) or is interrupted; one
// left by a process that was killed goes at the next comparison.
class PrivateStoreDirectory {
public:
    PrivateStoreDirectory()
    {
        std::error_code error;
        m_previous = fs::current_path(error);
        const fs::path temporary = fs::temp_directory_path(error);
        if (error)
            return;
        removeStaleScratchFolders(temporary);
        std::string pattern =
            (temporary / (std::string(kScratchPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (pattern.size() + 32 >= PATH_MAX || !mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        m_previousHaltHook = runtime::currentHaltHook();
        runtime::setHaltHook([this] {
            if (m_previousHaltHook)
                m_previousHaltHook();  // closes the stores first
            removeFolder();
        });
        catchInterrupts();
        fs::current_path(m_path, error);
        m_entered = !error;
    }
    ~PrivateStoreDirectory()
    {
        store::closeAllStores();
        std::error_code error;
        if (!m_previous.empty())
            fs::current_path(m_previous, error);
        if (m_path.empty())
            return;
        removeFolder();
        sigaction(SIGINT, &interruptCleanup.previousInt, nullptr);
        sigaction(SIGTERM, &interruptCleanup.previousTerm, nullptr);
        runtime::setHaltHook(m_previousHaltHook);
    }
    PrivateStoreDirectory(const PrivateStoreDirectory &) = delete;
    PrivateStoreDirectory &operator=(const PrivateStoreDirectory &) = delete;

    bool entered() const { return m_entered; }

    // Closes the store and removes its file, so that the next import makes a new one: an import
    // into a store that holds a dictionary first saves every page it replaces in the journal.
    void removeStore() const
    {
        store::closeAllStores();
        std::error_code error;
        const fs::path store = m_path / store::storeFileName();
        fs::remove(store, error);
        fs::remove(store.string() + "-journal", error);
    }

private:
    void removeFolder() const
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    void catchInterrupts() const
    {
        const std::string store = (m_path / store::storeFileName()).string();
        const std::string paths[InterruptCleanup::kPaths] = {store, store + "-journal", store + "-wal",
                                                             store + "-shm", m_path.string()};
        for (int i = 0; i < InterruptCleanup::kPaths; ++i)
            std::snprintf(interruptCleanup.paths[i], PATH_MAX, "%s", paths[i].c_str());
        struct sigaction action = {};
        action.sa_handler = &removeScratchAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &interruptCleanup.previousInt);
        sigaction(SIGTERM, &action, &interruptCleanup.previousTerm);
    }

    fs::path m_previous;
    fs::path m_path;
    std::function<void()> m_previousHaltHook;
    bool m_entered = false;
};

// What the import of one side says, told as a problem of the comparison: the store it wrote is
// the comparison's own, so what the import says about the dictionary it kept is not for the user.
std::string comparisonProblem(std::string problem)
{
    const auto replace = [&problem](std::string_view from, std::string_view to) {
        if (const std::size_t at = problem.find(from); at != std::string::npos)
            problem.replace(at, from.size(), to);
    };
    replace(" Nothing was imported; the dictionary is unchanged.", "");
    replace(" The records read before that point were kept.", "");
    replace("cannot be imported", "cannot be compared");
    replace("The import failed while", "Reading it failed while");
    replace("The import stopped:", "The comparison stopped:");
    return problem;
}

// Imports `txd` into the store of the current (private) directory with the reader the chooser
// picks and reads it back; nullopt after telling why.
std::optional<model::Dictionary> importedDictionary(const std::string &txd, const std::string &shownName)
{
    // The store is the comparison's own and goes once it is read: nobody searches it.
    import::ImportProcess process(import::ImportOptions{.txdPath = txd, .searchIndex = false});
    switch (import::importToEnd(process)) {
    case import::ImportEnd::Completed: break;
    case import::ImportEnd::Refused:
    case import::ImportEnd::Failed:
    case import::ImportEnd::OutcomeUnknown:
    case import::ImportEnd::CommittedWithError:
        reportProblem(comparisonProblem(process.problem()));
        return std::nullopt;
    default:
        reportProblem(comparisonProblem(process.overflow()
                                            ? process.overflowMessage()
                                            : "reading stopped before the end of " + shownName + "."));
        return std::nullopt;
    }
    return storedDictionary({});
}

std::string absolutePath(const std::string &path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

int runDdl(const Arguments &arguments)
{
    const auto dictionary = storedDictionary(arguments.directory);
    if (!dictionary)
        return ExitStatus::Failure;
    std::ios::sync_with_stdio(false);  // buffered: the schema is written in many small pieces
    writers::writeDdl(std::cout, *dictionary, arguments.dialect);
    return finishOutput();
}

int runLint(const Arguments &arguments)
{
    // Every failure is status 2: 1 says only that something was found.
    constexpr int kError = 2;
    const auto dictionary = storedDictionary(arguments.directory);
    if (!dictionary)
        return kError;
    std::ios::sync_with_stdio(false);
    const std::size_t found = writers::writeLint(std::cout, *dictionary, arguments.lintFormat);
    if (finishOutput() != ExitStatus::Success)
        return kError;
    return found == 0 ? ExitStatus::Success : 1;
}

int runDoc(const Arguments &arguments)
{
    const auto dictionary = storedDictionary(arguments.directory);
    if (!dictionary)
        return ExitStatus::Failure;
    std::string problem;
    std::optional<DocFolder> folder = DocFolder::open(arguments.outDirectory, &problem);
    if (!folder) {
        reportProblem(problem);
        return ExitStatus::Failure;
    }
    writers::DocOptions options;
    options.generator = "schemix-cli " SCHEMIX_VERSION;
    std::string writeProblem;
    const bool done = writers::writeDocumentation(
        *dictionary, arguments.docFormat,
        [&](const std::string &name, const std::string &content) {
            return folder->write(name, content, &writeProblem);
        },
        options, &problem);
    if (!done) {
        reportProblem(writeProblem.empty() ? problem + " in " + arguments.outDirectory : writeProblem);
        return ExitStatus::Failure;
    }
    if (!folder->finish(&problem)) {
        reportProblem(problem);
        return ExitStatus::Failure;
    }
    std::cout << folder->written() << " files written to " << arguments.outDirectory << '\n';
    return finishOutput();
}

int runDiagram(const Arguments &arguments)
{
    std::string problem;
    const std::string store = storeOf(arguments.directory).string();
    model::RelationGraph graph;
    std::optional<model::Dictionary> whole;      // for the whole diagram
    std::optional<model::Neighbourhood> around;  // for one file's: only what it shows is read
    if (arguments.fileLabel.empty()) {
        whole = model::readDictionary(store, &problem);
        if (whole)
            graph = model::RelationMap(*whole).whole();
    } else {
        around = model::readNeighbourhood(store, arguments.fileLabel, arguments.depth, &problem);
        if (around && !around->found) {
            reportProblem("the dictionary has no file " + arguments.fileLabel);
            return ExitStatus::Failure;
        }
        if (around)
            graph = std::move(around->graph);
    }
    if (!whole && !around) {
        reportProblem(problem);
        return ExitStatus::Failure;
    }
    writers::DiagramOptions options;
    options.fields = arguments.fields;
    std::ios::sync_with_stdio(false);
    switch (arguments.diagramFormat) {
    case DiagramFormat::Dot: writers::writeDot(std::cout, graph, options); break;
    case DiagramFormat::Mermaid: writers::writeMermaid(std::cout, graph, options); break;
    case DiagramFormat::Svg: {
        const auto svg = writers::diagramSvg(graph, options, &problem);
        if (!svg) {
            reportProblem(problem);
            return ExitStatus::Failure;
        }
        std::cout << *svg;
        break;
    }
    }
    return finishOutput();
}

int runDiff(const Arguments &arguments)
{
    constexpr int kTrouble = 2;  // as diff(1): any error is 2, whatever its kind
    const std::string oldPath = absolutePath(arguments.oldTxd);
    const std::string newPath = absolutePath(arguments.newTxd);
    std::optional<model::Dictionary> before, after;
    {
        PrivateStoreDirectory scratch;
        if (!scratch.entered()) {
            reportProblem("cannot make a temporary folder for the comparison");
            return kTrouble;
        }
        before = importedDictionary(oldPath, arguments.oldTxd);
        if (!before)
            return kTrouble;
        scratch.removeStore();
        after = importedDictionary(newPath, arguments.newTxd);
        if (!after)
            return kTrouble;
    }
    const std::vector<writers::Change> changes = writers::compareDictionaries(*before, *after);
    std::ios::sync_with_stdio(false);
    writers::writeDiff(std::cout, changes, arguments.diffFormat);
    if (finishOutput() != ExitStatus::Success)
        return kTrouble;
    return changes.empty() ? 0 : 1;
}

}  // namespace schemix::cli
