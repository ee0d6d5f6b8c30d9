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

struct CommandName {
    std::string_view word;
    Command command;
    std::initializer_list<std::string_view> options;  // besides --dir where it has one
    bool hasDirectory;
};


const CommandName *commandNamed(std::string_view word)
{
    static const CommandName commands[] = {
        {"import", Command::Import, {"--layout"}, true},
        {"export", Command::Export, {"--format", "--table"}, true},
        {"ddl", Command::Ddl, {"--dialect"}, true},
        {"doc", Command::Doc, {"--format", "--out"}, true},
        {"diagram", Command::Diagram, {"--format", "--file", "--depth"}, true},
        // diff reads its two files into a store of its own and never opens a directory's store
        {"diff", Command::Diff, {"--format"}, false},
        {"find", Command::Find, {"--format", "--limit"}, true},
    };
    for (const CommandName &command : commands)
        if (command.word == word)
            return &command;
    return nullptr;
}

// The value of `word` among `names` (its place), or nullopt.
std::optional<std::size_t> choice(std::string_view word, std::initializer_list<std::string_view> names)
{
    std::size_t place = 0;
    for (const std::string_view name : names) {
        if (name == word)
            return place;
        ++place;
    }
    return std::nullopt;
}

std::string choices(std::initializer_list<std::string_view> names)
{
    std::string text;
    std::size_t place = 0;
    for (const std::string_view name : names)
        text += (place++ == 0 ? "" : place == names.size() ? " or " : ", ") + std::string(name);
    return text;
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

constexpr std::size_t kMaxLimit = 1000000;

std::optional<std::size_t> limitFromText(std::string_view text)
{
    std::size_t value = 0;
    if (text.empty() || text.size() > 7)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value < 1 || value > kMaxLimit)
        return std::nullopt;
    return value;
}

// The checks after the options of find: its format, and its plain words, which make the query.
ParseResult finishFind(Arguments arguments, std::string_view formatWord,
                       const std::vector<std::string_view> &plainWords)
{
    const std::initializer_list<std::string_view> kFormats = {"text", "jsonl"};
    const auto format = formatWord.empty() ? std::optional<std::size_t>(0) : choice(formatWord, kFormats);
    if (!format)
        return failure("unknown format '" + std::string(formatWord) + "' (" + choices(kFormats) + ")");
    arguments.findFormat = *format == 0 ? FindFormat::Text : FindFormat::Jsonl;
    for (const std::string_view word : plainWords)
        arguments.query += (arguments.query.empty() ? "" : " ") + std::string(word);
    if (arguments.query.find_first_not_of(" \t") == std::string::npos)
        return failure("find needs a query");
    return ParseResult{std::move(arguments), {}};
}

// The checks after the options of ddl, doc, diagram and diff: their formats, the options they
// require and the plain words they take.
ParseResult finishShareCommand(Arguments arguments, const CommandName &named, std::string_view formatWord,
                               const std::set<std::string_view> &seen,
                               const std::vector<std::string_view> &plainWords)
{
    const std::string command(named.word);
    const std::size_t plainWanted = arguments.command == Command::Diff ? 2 : 0;
    if (plainWords.size() > plainWanted)
        return failure("unexpected argument '" + std::string(plainWords[plainWanted]) + "' for " + command);
    switch (arguments.command) {
    case Command::Ddl:
        if (!seen.count("--dialect"))
            return failure("ddl needs --dialect sqlite or --dialect postgresql");
        break;
    case Command::Doc: {
        const std::initializer_list<std::string_view> kFormats = {"markdown", "html"};
        const auto format = choice(formatWord, kFormats);
        if (!format)
            return failure(formatWord.empty() ? "doc needs --format " + choices(kFormats)
                                              : "unknown format '" + std::string(formatWord) + "' (" + choices(kFormats) + ")");
        arguments.docFormat = *format == 0 ? writers::DocFormat::Markdown : writers::DocFormat::Html;
        if (arguments.outDirectory.empty())
            return failure("doc needs --out DIR, the folder the pages go to");
        break;
    }
    case Command::Diagram: {
        const std::initializer_list<std::string_view> kFormats = {"dot", "mermaid", "svg"};
        const auto format = choice(formatWord, kFormats);
        if (!format)
            return failure(formatWord.empty() ? "diagram needs --format " + choices(kFormats)
                                              : "unknown format '" + std::string(formatWord) + "' (" + choices(kFormats) + ")");
        arguments.diagramFormat = static_cast<DiagramFormat>(*format);
        if (seen.count("--depth") && arguments.fileLabel.empty())
            return failure("--depth is for --file; without it the diagram holds every file");
        break;
    }
    case Command::Diff: {
        const std::initializer_list<std::string_view> kFormats = {"text", "markdown", "json"};
        const auto format = formatWord.empty() ? std::optional<std::size_t>(0) : choice(formatWord, kFormats);
        if (!format)
            return failure("unknown format '" + std::string(formatWord) + "' (" + choices(kFormats) + ")");
        arguments.diffFormat = static_cast<writers::DiffFormat>(*format);
        if (plainWords.size() < 2)
            return failure("diff needs two TXD files, the old and the new");
        arguments.oldTxd = std::string(plainWords[0]);
        arguments.newTxd = std::string(plainWords[1]);
        break;
    }
    default:
        break;
    }
    return ParseResult{std::move(arguments), {}};
}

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
    const CommandName *named = commandNamed(command);
    if (!named)
        return failure("unknown command '" + std::string(command) + "'");
    arguments.command = named->command;
    std::string_view formatWord;  // --format, read by each command after the loop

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
        const bool known = (name == "--dir" && named->hasDirectory)
                           || std::find(named->options.begin(), named->options.end(), name)
                                  != named->options.end();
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
            formatWord = *value;
        } else if (name == "--dialect") {
            const auto dialect = choice(*value, {"sqlite", "postgresql"});
            if (!dialect)
                return failure("unknown dialect '" + std::string(*value) + "' (sqlite or postgresql)");
            arguments.dialect = *dialect == 0 ? writers::SqlDialect::Sqlite : writers::SqlDialect::PostgreSql;
        } else if (name == "--out") {
            arguments.outDirectory = std::string(*value);
        } else if (name == "--file") {
            arguments.fileLabel = std::string(*value);
        } else if (name == "--limit") {
            const auto limit = limitFromText(*value);
            if (!limit)
                return failure("--limit needs a number from 1 to " + std::to_string(kMaxLimit)
                               + ", not '" + std::string(*value) + "'");
            arguments.limit = *limit;
        } else if (name == "--depth") {
            const auto depth = choice(*value, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
            if (!depth)
                return failure("--depth takes a number from 0 to 9, not '" + std::string(*value) + "'");
            arguments.depth = static_cast<int>(*depth);
        } else {
            arguments.table = tableFromName(*value);
            if (!arguments.table)
                return failure("unknown table '" + std::string(*value)
                               + "' (Files, Fields, Keys, KeyFields or Relations)");
        }
    }

    if (arguments.command == Command::Find)
        return finishFind(std::move(arguments), formatWord, plainWords);
    if (arguments.command != Command::Import && arguments.command != Command::Export)
        return finishShareCommand(std::move(arguments), *named, formatWord, seen, plainWords);
    if (!formatWord.empty()) {
        const auto format = formatFromName(formatWord);
        if (!format)
            return failure("unknown format '" + std::string(formatWord) + "' (jsonl or csv)");
        arguments.format = *format;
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
           "       schemix-cli ddl --dialect sqlite|postgresql [--dir DIR]\n"
           "       schemix-cli doc --format markdown|html --out OUTDIR [--dir DIR]\n"
           "       schemix-cli diagram --format dot|mermaid|svg [--file LABEL] [--depth N] [--dir DIR]\n"
           "       schemix-cli diff OLD.TXD NEW.TXD [--format text|markdown|json]\n"
           "       schemix-cli find QUERY [--dir DIR] [--limit N] [--format text|jsonl]\n"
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
           "ddl     writes the store in DIR as SQL (CREATE TABLE, indexes, foreign keys) to\n"
           "        standard output; what SQL cannot hold is kept as comments.\n"
           "doc     writes documentation pages of the store in DIR into OUTDIR: index.html\n"
           "        (or index.md) and one page per file, with relations diagrams.\n"
           "diagram writes the relations diagram of the store in DIR to standard output: of\n"
           "        every file, or of the file LABEL and the files within N relations of it\n"
           "        (--depth, default 1).\n"
           "ddl, doc and diagram open the store read-only; it is never created or changed.\n"
           "diff    reads both TXD files into a temporary store of its own (the store of the\n"
           "        current directory is never opened) and lists the files, fields, keys and\n"
           "        relations added, removed or changed, matched by label. Exit status 0 when\n"
           "        they are the same, 1 when they differ, 2 on bad arguments or any error.\n"
           "find    searches every name and text of the store in DIR, without regard to case\n"
           "        or accents, and prints the best N results (default 50), grouped by kind:\n"
           "        kind, owning file, label, matched column and text, tab-separated (text)\n"
           "        or as JSON Lines. Several words must all occur; PRE:Label finds the\n"
           "        fields and keys of the file with that prefix. The store is only read.\n"
           "        Exit status 0 with results, 1 with none, 2 on bad arguments or any error.\n"
           "\n"
           "Exit status:\n"
           "  0    success: the import read the whole file and committed; the export was written\n"
           "  1    failure, the reason on standard error; a failed import changed nothing\n"
           "  2    bad arguments\n"
           "  3    a store warning ended the program (a table that could not be opened or\n"
           "       repaired, or a key rebuild that was refused); the store is unchanged\n"
           "  130  the import was cancelled (Ctrl+C or SIGTERM); the records read so far were kept\n"
           "       (cancelled before the first record was read, the store is unchanged)\n";
}

} // namespace schemix::cli
