#include "cli/cli_arguments.h"

#include "store/dict_tables.h"

#include <algorithm>
#include <set>

namespace schemix::cli {

namespace {

std::optional<import::Layout> layoutFromName(std::string_view name)
{
    for (auto layout : {import::Layout::Auto, import::Layout::Classic, import::Layout::Declarations})
        if (import::layoutName(layout) == name)
            return layout;
    return std::nullopt;
}

std::optional<ExportFormat> formatFromName(std::string_view name)
{
    if (name == "jsonl")
        return ExportFormat::Jsonl;
    if (name == "csv")
        return ExportFormat::Csv;
    return std::nullopt;
}

// Walks the words of one command, handing out options with their values and the plain words.
class WordReader {
public:
    explicit WordReader(const std::vector<std::string_view> &words) : m_words(words) {}

    bool atEnd() const { return m_next >= m_words.size(); }
    std::string_view take() { return m_words[m_next++]; }
    bool optionsEnded() const { return m_optionsEnded; }
    void endOptions() { m_optionsEnded = true; }

    // The value of option `name` whose word was just taken: after "=" in the same word, or the
    // next word. nullopt when there is none.
    std::optional<std::string_view> valueOf(std::string_view word, std::string_view name)
    {
        if (word.size() > name.size() && word[name.size()] == '=')
            return word.substr(name.size() + 1);
        if (atEnd())
            return std::nullopt;
        return take();
    }

private:
    const std::vector<std::string_view> &m_words;
    std::size_t m_next = 0;
    bool m_optionsEnded = false;
};

// "--dir=x" and "--dir" both name the option "--dir".
std::string_view optionName(std::string_view word)
{
    return word.substr(0, std::min(word.find('='), word.size()));
}

ParseResult failure(std::string text) { return ParseResult{std::nullopt, std::move(text)}; }

} // namespace

ParseResult parseArguments(const std::vector<std::string_view> &words)
{
    // Help wins wherever it stands among the options; after "--" a file may be called "-h".
    const auto optionsEnd = std::find(words.begin(), words.end(), std::string_view("--"));
    if (std::any_of(words.begin(), optionsEnd,
                    [](std::string_view w) { return w == "-h" || w == "--help"; }))
        return ParseResult{Arguments{}, {}};
    if (words.empty())
        return failure("no command given");

    Arguments arguments;
    const std::string_view command = words.front();
    if (command == "import")
        arguments.command = Command::Import;
    else if (command == "export")
        arguments.command = Command::Export;
    else
        return failure("unknown command '" + std::string(command) + "'");

    const std::vector<std::string_view> rest(words.begin() + 1, words.end());
    WordReader reader(rest);
    std::set<std::string_view> seen;
    std::vector<std::string_view> plainWords;
    const bool isImport = arguments.command == Command::Import;

    while (!reader.atEnd()) {
        const std::string_view word = reader.take();
        if (reader.optionsEnded() || word.empty() || word.front() != '-' || word == "-") {
            plainWords.push_back(word);
            continue;
        }
        if (word == "--") {
            reader.endOptions();
            continue;
        }
        const std::string_view name = optionName(word);
        if (isImport && word == "--yes") {
            if (!seen.insert(name).second)
                return failure("--yes given twice");
            arguments.yes = true;
            continue;
        }
        const bool known = name == "--dir" || (isImport && name == "--layout")
                           || (!isImport && (name == "--format" || name == "--table"));
        if (!known)
            return failure("unknown option '" + std::string(name) + "' for " + std::string(command));
        if (!seen.insert(name).second)
            return failure(std::string(name) + " given twice");
        const auto value = reader.valueOf(word, name);
        if (!value || value->empty())
            return failure(std::string(name) + " needs a value");

        if (name == "--dir") {
            arguments.directory = std::string(*value);
        } else if (name == "--layout") {
            const auto layout = layoutFromName(*value);
            if (!layout)
                return failure("unknown layout '" + std::string(*value)
                               + "' (auto, classic or declarations)");
            arguments.layout = *layout;
        } else if (name == "--format") {
            const auto format = formatFromName(*value);
            if (!format)
                return failure("unknown format '" + std::string(*value) + "' (jsonl or csv)");
            arguments.format = *format;
        } else {
            arguments.table = tableFromName(*value);
            if (!arguments.table)
                return failure("unknown table '" + std::string(*value)
                               + "' (Files, Fields, Keys, KeyFields or Relations)");
        }
    }

    if (isImport) {
        if (plainWords.empty())
            return failure("import needs the name of a TXD file");
        if (plainWords.size() > 1)
            return failure("import takes one TXD file, not '" + std::string(plainWords[1]) + "' too");
        arguments.txdPath = std::string(plainWords.front());
    } else {
        if (!plainWords.empty())
            return failure("unexpected argument '" + std::string(plainWords.front())
                           + "' for export");
        if (arguments.format == ExportFormat::Csv && !arguments.table)
            return failure("--format csv needs --table NAME");
        if (arguments.format == ExportFormat::Jsonl && arguments.table)
            return failure("--table is for --format csv; jsonl holds every table");
    }
    return ParseResult{std::move(arguments), {}};
}

std::string usageText()
{
    return "usage: schemix-cli import FILE.TXD [--dir DIR] [--layout auto|classic|declarations]\n"
           "                         [--yes]\n"
           "       schemix-cli export [--dir DIR] [--format jsonl|csv] [--table NAME]\n"
           "       schemix-cli --help\n"
           "\n"
           "import  replaces the dictionary in the store Schemix.sqlite in DIR (default: the\n"
           "        current directory) with the one in FILE.TXD, in one transaction: until the\n"
           "        import has committed, the store keeps the dictionary it had, and a failure\n"
           "        leaves it unchanged. Ctrl+C cancels; the records read so far are kept.\n"
           "        FILE.TXD is named relative to where the command is given, not to DIR.\n"
           "        --layout chooses the reader; auto decides from the file.\n"
           "        A table whose keys are damaged needs a rebuild: on a terminal you are\n"
           "        asked; otherwise the answer is No (exit status 3) unless --yes is given.\n"
           "export  writes the store in DIR to standard output: JSON Lines of all five tables\n"
           "        (default), or CSV of one table (--format csv --table NAME, NAME one of\n"
           "        Files, Fields, Keys, KeyFields, Relations, in any case). The store is only\n"
           "        read: a missing or damaged table is reported (exit status 1), never\n"
           "        created or repaired.\n"
           "\n"
           "Exit status:\n"
           "  0    success: the import read the whole file and committed; the export was written\n"
           "  1    failure, the reason on standard error; a failed import changed nothing\n"
           "  2    bad arguments\n"
           "  3    a store warning ended the program (a table that could not be opened or\n"
           "       repaired, or a key rebuild that was refused); the store is unchanged\n"
           "  130  the import was cancelled (Ctrl+C or SIGTERM); the records read so far were kept\n";
}

} // namespace schemix::cli
