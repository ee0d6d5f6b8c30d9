// The find command: the ranked results of one query over the store of a directory, one a line,
// with the exit status grep gives (0 found, 1 none, 2 any error).
#include "cli/cli_commands.h"
#include "cli/cli_directory.h"

#include "find/find_query.h"
#include "find/find_store.h"
#include "store/json_text.h"
#include "store/table.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace schemix::cli {

namespace {

// A text for a tab-separated line: its tabs and line ends would break the columns.
std::string columnText(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

void writeText(std::ostream &out, const find::FindResult &result)
{
    out << find::kindName(result.kind) << '\t' << columnText(result.file) << '\t' << columnText(result.label)
        << '\t' << find::columnName(result.column) << '\t' << columnText(result.text) << '\n';
}

void writeJson(std::ostream &out, const find::FindResult &result)
{
    out << "{\"kind\":";
    writeJsonString(out, find::kindName(result.kind));
    out << ",\"id\":" << result.id << ",\"fileId\":" << result.fileId << ",\"file\":";
    writeJsonString(out, result.file);
    out << ",\"label\":";
    writeJsonString(out, result.label);
    out << ",\"column\":";
    writeJsonString(out, find::columnName(result.column));
    out << ",\"text\":";
    writeJsonString(out, result.text);
    out << ",\"match\":[" << result.matchStart << ',' << result.matchLength << "],\"rank\":";
    writeJsonString(out, find::rankName(result.rank));
    out << "}\n";
}

}  // namespace

int runFind(const Arguments &arguments)
{
    // Every failure is status 2: 1 says only that nothing matched.
    constexpr int kError = 2;
    std::string problem;
    if (!enterDirectory(arguments.directory, &problem)) {
        reportProblem(problem);
        return kError;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(store::storeFileName(), error)) {
        reportProblem("no dictionary store in "
                      + (arguments.directory.empty() ? std::string(".") : arguments.directory));
        return kError;
    }
    const std::optional<find::StoreIndex> store = find::loadStoreIndex(&problem);
    if (!store) {
        reportProblem(problem);
        return kError;
    }
    const std::vector<find::FindResult> results = find::runQuery(store->index,
                                                                 {arguments.query, arguments.limit});

    std::ios::sync_with_stdio(false);
    for (const find::FindResult &result : results) {
        if (arguments.findFormat == FindFormat::Jsonl)
            writeJson(std::cout, result);
        else
            writeText(std::cout, result);
    }
    std::cout.flush();
    if (!std::cout) {
        reportProblem("writing standard output failed");
        return kError;
    }
    // The results are out: the process ends here. Freeing an index of megabytes piece by piece,
    // closing the read-only connections and waiting for the whole-file check's connection to
    // unmap the store would only delay the end; the system frees the memory and drops the read
    // lock at once, and nothing is left to flush or write.
    std::_Exit(results.empty() ? 1 : ExitStatus::Success);
}

}  // namespace schemix::cli
