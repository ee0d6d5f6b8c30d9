/*
 * Turns the command line into one StartOptions value and builds the texts for --help and
 * --version. main() reads the words twice: first as given, acting only on Help and Version, then
 * again without the options Qt has taken. Only the second reading may report a refusal, since an
 * option meant for Qt is unknown here.
 */
#include "shell/start_options.h"

#include "platform/core/build_info.h"
#include "store/store_version.h"
#include "writers/diagram_layout.h"

#include <QtGlobal>

namespace schemix::shell {

StartOptions readStartOptions(const std::vector<std::string_view> &words)
{
    StartOptions options;
    bool optionsEnded = false;
    std::vector<std::string_view> paths;
    std::string refusal;
    for (const std::string_view word : words) {
        if (!optionsEnded && (word == "--help" || word == "-h"))
            return {StartOptions::Action::Help, {}, {}};
        if (!optionsEnded && word == "--version")
            return {StartOptions::Action::Version, {}, {}};
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.size() > 1 && word.front() == '-') {
            // Only the first unknown option is reported, and the loop goes on because a later
            // --help still wins: "-x --help" gives Help, not Refused.
            if (refusal.empty())
                refusal = "unknown option '" + std::string(word) + "'";
        } else {
            // Besides ordinary words, a lone "-", an empty word and everything after "--" count as
            // paths.
            paths.push_back(word);
        }
    }
    // An unknown option takes precedence over surplus paths. For "a b c" the message names "b",
    // the first path too many.
    if (refusal.empty() && paths.size() > 1)
        refusal = "one file or directory at most, not '" + std::string(paths[1]) + "' too";
    if (!refusal.empty())
        return {StartOptions::Action::Refused, {}, refusal};
    if (!paths.empty())
        options.path = std::string(paths.front());
    return options;
}

std::string startUsageText()
{
    return "Usage: schemix [FILE.TXD | DIRECTORY]\n"
           "The desktop viewer of dictionaries exported as .TXD files.\n"
           "\n"
           "  FILE.TXD     start in the file's directory, whose store Schemix.sqlite is used,\n"
           "               with the import window open on the file: OK imports it\n"
           "  DIRECTORY    start in that directory\n"
           "  -h, --help   show this text and exit\n"
           "  --version    show the version and the libraries' versions and exit\n"
           "\n"
           "Without an argument the store of the current directory is used.\n"
           "The headless companion is schemix-cli (schemix-cli --help).\n";
}

std::string startVersionText()
{
    // Both macros must be string literals, since they are joined to their neighbours at compile
    // time.
    return "schemix " SCHEMIX_VERSION " (built " SCHEMIX_BUILD_DATE ")\n"
           "Qt "
           + std::string(qVersion()) + "\n" + store::storeLibraryVersion() + "\n" + writers::graphvizVersion()
           + "\n";
}

}  // namespace schemix::shell
