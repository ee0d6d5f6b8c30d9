/*
 * Builds the one table that describes the command line and turns its entries into usage text. An
 * entry ties a command's words to functions: store puts an option's word into a member of
 * Arguments, finish takes the plain words and checks options against each other, and run does the
 * work and gives the exit status. The order counts, since finish reads what store has left. The
 * table is built at the first call of commandTable; commandSpec looks up an entry, and usageLine
 * and valueText derive the usage from it, so the usage follows a changed entry.
 */
#include "cli/cli_table.h"

#include "cli/cli_commands.h"
#include "import/layout.h"
#include "store/dict_tables.h"
#include "store/text.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace schemix::cli {

namespace {

// Pairs each layout's name with its number for --layout. The layouts are written out here, so a
// further one has to be added before the option accepts it. The word is kept as a view, so the
// text behind layoutName has to outlive the table.
std::vector<OptionValue> layoutValues()
{
    std::vector<OptionValue> values;
    for (const auto layout : {import::Layout::Auto, import::Layout::Classic, import::Layout::Declarations})
        values.push_back({import::layoutName(layout), static_cast<int>(layout)});
    return values;
}

// Takes the tables and their order from TableOrder::Export, so a table added there is accepted by
// --table at once. The help of export names the tables by hand and has to be changed with it.
std::vector<OptionValue> tableValues()
{
    std::vector<OptionValue> values;
    for (const DictTable table : TableOrder::Export)
        values.push_back({tableName(table), static_cast<int>(table)});
    return values;
}

// A whole number from `lowest` to `highest` written in decimal digits, or -1.
long numberFromText(std::string_view text, long lowest, long highest)
{
    long value = 0;
    // Measuring the length first keeps the sum below from overflowing, however long the text is:
    // with highest 9 one digit passes, with 1000000 seven digits, so at most 9999999. It also
    // limits leading zeros: 07 is refused where 0 to 9 is asked, but 0000050 passes as 50 for
    // --limit.
    if (text.empty() || text.size() > std::to_string(highest).size())
        return -1;
    for (const char c : text) {
        // Signs, spaces and decimal points end here too; the text has to be digits from end to
        // end.
        if (c < '0' || c > '9')
            return -1;
        // For 250 the value goes 2, 25, 250.
        value = value * 10 + (c - '0');
    }
    // -1 can stand for a refusal as long as lowest is not negative; the callers here ask from 0
    // and from 1.
    return value < lowest || value > highest ? -1 : value;
}

// Serves both the check of --limit and the text of its error, so the two agree.
constexpr long kMaxLimit = 1000000;

// What an option with listed words stores: the value of the word given, as the type of the
// Arguments member `Member`.
template <auto Member>
std::string storeChoice(Arguments &arguments, std::string_view, int value)
{
    using Value = std::remove_cvref_t<decltype(arguments.*Member)>;
    // The number comes from the option's list, where an enumerator was turned into an int; the
    // cast turns it back. The list and Member must therefore belong to the same enum: a number
    // from another enum would still compile and be stored as whatever shares it.
    arguments.*Member = static_cast<Value>(value);
    // Empty means accepted; any other text would be taken as the error.
    return std::string();
}

// What an option that takes any text stores: the text as it was given, into `Member`.
template <auto Member>
std::string storeText(Arguments &arguments, std::string_view text, int)
{
    // An empty text is stored like any other, so code that tests the member with empty() cannot
    // tell it from an option left out.
    arguments.*Member = std::string(text);
    return std::string();
}

// One definition for the commands that work on a directory's store, so its name and help are the
// same in each. No missing text is set, which leaves the option optional.
OptionSpec directoryOption()
{
    return {.name = "--dir",
            .valueName = "DIR",
            .help = "the directory whose store Schemix.sqlite is used (default: the current one)",
            .store = storeText<&Arguments::directory>};
}

// Takes the plain word over as the file to read. front() needs an operand to exist, hence the
// check before it; a second word is a matter for maxOperands in the entry.
std::string finishImport(Arguments &arguments, const GivenWords &given)
{
    if (given.operands.empty())
        return "import needs the name of a TXD file";
    arguments.txdPath = std::string(given.operands.front());
    return {};
}

// Holds --format and --table to each other in both directions. A store function could not do this,
// because the options may come in either order and it sees one at a time. With --table Files alone
// the format is still the default jsonl, so the command is refused.
std::string finishExport(Arguments &arguments, const GivenWords &)
{
    if (arguments.format == ExportFormat::Csv && !arguments.table)
        return "--format csv needs --table NAME";
    if (arguments.format == ExportFormat::Jsonl && arguments.table)
        return "--table is for --format csv; jsonl holds every table";
    return {};
}

std::string finishDiagram(Arguments &arguments, const GivenWords &given)
{
    // Asks for the option's name, because arguments.depth cannot tell a typed 1 from the default
    // 1. So --depth 1 without --file is refused, while leaving out both passes.
    if (given.options.count("--depth") && arguments.fileLabel.empty())
        return "--depth is for --file; without it the diagram holds every file";
    return {};
}

std::string finishDiff(Arguments &arguments, const GivenWords &given)
{
    // Both words must exist before they are indexed below. Their order decides the result:
    // swapped, what was added would be listed as removed.
    if (given.operands.size() < 2)
        return "diff needs two TXD files, the old and the new";
    arguments.oldTxd = std::string(given.operands[0]);
    arguments.newTxd = std::string(given.operands[1]);
    return {};
}

// Joins the plain words with single spaces, so the words unit and price given apart make the same
// query as the two quoted together.
std::string finishFind(Arguments &arguments, const GivenWords &given)
{
    for (const std::string_view word : given.operands)
        arguments.query += (arguments.query.empty() ? "" : " ") + std::string(word);
    // Tested after trimming, so a query of nothing but blanks is refused like a missing one. The
    // query itself is stored untrimmed.
    if (trimmed(arguments.query).empty())
        return "find needs a query";
    return {};
}

// The table holds just a pointer to this function while it is being built. The text is made when
// the command runs, by which time the finished table can be read.
int runHelp(const Arguments &)
{
    std::fputs(usageText().c_str(), stdout);
    return ExitStatus::Success;
}

// Fields left out of an entry keep the defaults of the structs: no finish function, no operands,
// an optional option that takes a value. The fields that are given must follow the order of their
// declaration, as designated initializers require. Words and help are views of literals or of
// names from elsewhere, so a string put together here would be gone before it is read.
std::vector<CommandSpec> buildTable()
{
    // An example of the way through an entry: for export --format csv --table files, csv is
    // matched to the number of ExportFormat::Csv and storeChoice puts it into format; files
    // matches Files because valuesInAnyCase is set; finishExport then finds both and lets
    // runExport go ahead.
    return {
        {.word = "import",
         .command = Command::Import,
         .operands = "FILE.TXD",
         .maxOperands = 1,
         .tooMany = "import takes one TXD file, not '{}' too",
         .options = {directoryOption(),
                     {.name = "--layout",
                      .help = "the reader of the file; auto keeps the column rules unless the file "
                              "plainly is of a later layout",
                      .values = layoutValues(),
                      .noun = "layout",
                      .store = storeChoice<&Arguments::layout>},
                     {.name = "--yes",
                      .help = "agree to rebuild the keys of a damaged table",
                      .takesValue = false,
                      .store =
                          [](Arguments &arguments, std::string_view, int) {
                              // A flag has no value, so the text and the number are ignored; being
                              // given is what counts.
                              arguments.yes = true;
                              // Written as a std::string and not as "", because a lambda's return
                              // type is deduced from this line and has to match the function
                              // pointer in OptionSpec.
                              return std::string();
                          }}},
         .finish = finishImport,
         .run = runImport,
         .haltStatus = ExitStatus::Halted,
         .help = "replaces the dictionary in the store Schemix.sqlite in DIR (default: the\n"
                 "current directory) with the one in FILE.TXD, in one transaction: until the\n"
                 "import has committed, the store keeps the dictionary it had, and a failure\n"
                 "leaves it unchanged. Ctrl+C cancels; the records read so far are kept.\n"
                 "FILE.TXD is named relative to where the command is given, not to DIR.\n"
                 "--layout chooses the reader. auto (the default) keeps the column rules\n"
                 "of the classic layout unless the file plainly is of a later layout:\n"
                 "both readers read it, and the declaration reader is taken only when\n"
                 "the column rules make sense of no more than half of what they read\n"
                 "(fields of a known type, key components that name fields of their\n"
                 "file, relations that name files of the dictionary) and the declaration\n"
                 "reader makes sense of most of what it reads, and of more.\n"
                 "A table whose keys are damaged needs a rebuild: on a terminal you are\n"
                 "asked; otherwise the answer is No (exit status 3) unless --yes is given.\n"},
        {.word = "export",
         .command = Command::Export,
         .options = {directoryOption(),
                     {.name = "--format",
                      .help = "JSON Lines of every table (default), or CSV of one",
                      .values = {{"jsonl", int(ExportFormat::Jsonl)}, {"csv", int(ExportFormat::Csv)}},
                      .noun = "format",
                      .store = storeChoice<&Arguments::format>},
                     {.name = "--table",
                      .valueName = "NAME",
                      .help = "the table of --format csv, its name in any case",
                      .values = tableValues(),
                      .valuesInAnyCase = true,
                      .noun = "table",
                      .store =
                          [](Arguments &arguments, std::string_view, int value) {
                              // Setting the member also records that a table was named, which is
                              // what finishExport tests.
                              arguments.table = static_cast<DictTable>(value);
                              return std::string();
                          }}},
         .finish = finishExport,
         .run = runExport,
         .haltStatus = ExitStatus::Halted,
         .help = "writes the store in DIR to standard output: JSON Lines of all five tables\n"
                 "(default), or CSV of one table (--format csv --table NAME, NAME one of\n"
                 "Files, Fields, Keys, KeyFields, Relations, in any case). The store is only\n"
                 "read: a missing or damaged table is reported (exit status 1), never\n"
                 "created or repaired.\n"},
        {.word = "ddl",
         .command = Command::Ddl,
         .options = {{.name = "--dialect",
                      .help = "the SQL dialect written",
                      .values = {{"sqlite", int(writers::SqlDialect::Sqlite)},
                                 {"postgresql", int(writers::SqlDialect::PostgreSql)}},
                      .noun = "dialect",
                      .missing = "ddl needs --dialect sqlite or --dialect postgresql",
                      .store = storeChoice<&Arguments::dialect>},
                     directoryOption()},
         .run = runDdl,
         .haltStatus = ExitStatus::Halted,
         .help = "writes the store in DIR as SQL (CREATE TABLE, indexes, foreign keys) to\n"
                 "standard output; what SQL cannot hold is kept as comments.\n"},
        {.word = "doc",
         .command = Command::Doc,
         .options = {{.name = "--format",
                      .help = "the format of the pages",
                      .values = {{"markdown", int(writers::DocFormat::Markdown)},
                                 {"html", int(writers::DocFormat::Html)}},
                      .noun = "format",
                      .missing = "doc needs --format markdown or html",
                      .store = storeChoice<&Arguments::docFormat>},
                     {.name = "--out",
                      .valueName = "OUTDIR",
                      .help = "the folder the pages go to, made when it is missing",
                      .missing = "doc needs --out DIR, the folder the pages go to",
                      .store = storeText<&Arguments::outDirectory>},
                     directoryOption()},
         .run = runDoc,
         .haltStatus = ExitStatus::Halted,
         .help = "writes documentation pages of the store in DIR into OUTDIR: index.html\n"
                 "(or index.md), lint.html and one page per file, with relations diagrams;\n"
                 "HTML adds a search box. OUTDIR is written afresh; a folder that holds\n"
                 "files schemix-cli did not write is refused and left as it is.\n"},
        {.word = "diagram",
         .command = Command::Diagram,
         .options = {{.name = "--format",
                      .help = "the format of the diagram",
                      .values = {{"dot", int(DiagramFormat::Dot)},
                                 {"mermaid", int(DiagramFormat::Mermaid)},
                                 {"svg", int(DiagramFormat::Svg)}},
                      .noun = "format",
                      .missing = "diagram needs --format dot, mermaid or svg",
                      .store = storeChoice<&Arguments::diagramFormat>},
                     {.name = "--file",
                      .valueName = "LABEL",
                      .help = "the file in the middle of the diagram (default: every file)",
                      .store = storeText<&Arguments::fileLabel>},
                     {.name = "--depth",
                      .valueName = "N",
                      .help = "with --file: the files within N relations of it, 0 to 9 (default 1)",
                      .store =
                          [](Arguments &arguments, std::string_view text, int) {
                              // One digit is all that passes: 10 is refused for its length and -1
                              // for its sign. 0 is allowed and means the file without its
                              // neighbours.
                              const long depth = numberFromText(text, 0, 9);
                              if (depth < 0)
                                  return "--depth takes a number from 0 to 9, not '" + std::string(text) + "'";
                              // The range check has passed, so the value is 0 to 9 and fits an
                              // int.
                              arguments.depth = static_cast<int>(depth);
                              return std::string();
                          }},
                     {.name = "--fields",
                      .help = "the fields each file's box lists: those of its keys, or all of them, "
                              "at most 12 rows (default: all)",
                      .values = {{"keys", int(writers::FieldChoice::Keys)},
                                 {"all", int(writers::FieldChoice::All)}},
                      .noun = "field choice",
                      .store = storeChoice<&Arguments::fields>},
                     directoryOption()},
         .finish = finishDiagram,
         .run = runDiagram,
         .haltStatus = ExitStatus::Halted,
         .help = "writes the entity-relationship diagram of the store in DIR to standard\n"
                 "output: of every file, or of the file LABEL and the files within N relations\n"
                 "of it (--depth, default 1). Each file lists its fields with their types, PK\n"
                 "marking the primary key's and FK the foreign keys'; each relation has\n"
                 "crow's-foot ends, one at the parent and zero or many at the child. Files\n"
                 "without relations to each other are laid out apart.\n"
                 "ddl, doc and diagram open the store read-only; it is never created or changed.\n"},
        // diff reads its two files into a store of its own and never opens a directory's store
        {.word = "diff",
         .command = Command::Diff,
         .operands = "OLD.TXD NEW.TXD",
         .maxOperands = 2,
         .options = {{.name = "--format",
                      .help = "the format of the list of differences (default: text)",
                      .values = {{"text", int(writers::DiffFormat::Text)},
                                 {"markdown", int(writers::DiffFormat::Markdown)},
                                 {"json", int(writers::DiffFormat::Json)}},
                      .noun = "format",
                      .store = storeChoice<&Arguments::diffFormat>}},
         .finish = finishDiff,
         .run = runDiff,
         .haltStatus = ExitStatus::BadUsage,  // its one status for every error
         .help = "reads both TXD files into a temporary store of its own (the store of the\n"
                 "current directory is never opened) and lists the files, fields, keys and\n"
                 "relations added, removed or changed, matched by label. Exit status 0 when\n"
                 "they are the same, 1 when they differ, 2 on bad arguments or any error.\n"},
        {.word = "find",
         .command = Command::Find,
         .operands = "QUERY",
         .maxOperands = CommandSpec::kAnyNumber,
         .options = {directoryOption(),
                     {.name = "--limit",
                      .valueName = "N",
                      .help = "the number of results printed at most (default 50)",
                      .store =
                          [](Arguments &arguments, std::string_view text, int) {
                              // The lowest limit is 1, so 0 is refused and a search cannot be told
                              // to print nothing.
                              const long limit = numberFromText(text, 1, kMaxLimit);
                              if (limit < 0)
                                  return "--limit needs a number from 1 to " + std::to_string(kMaxLimit)
                                         + ", not '" + std::string(text) + "'";
                              // Has to stay behind the check: cast to the unsigned type, the -1 of
                              // a refused text would become the largest limit there is.
                              arguments.limit = static_cast<std::size_t>(limit);
                              return std::string();
                          }},
                     {.name = "--format",
                      .help = "tab-separated text (default) or JSON Lines",
                      .values = {{"text", int(FindFormat::Text)}, {"jsonl", int(FindFormat::Jsonl)}},
                      .noun = "format",
                      .store = storeChoice<&Arguments::findFormat>}},
         .finish = finishFind,
         .run = runFind,
         .haltStatus = ExitStatus::BadUsage,  // its one status for every error
         .help = "searches every name and text of the store in DIR, without regard to case\n"
                 "or accents, and prints the best N results (default 50), grouped by kind:\n"
                 "kind, owning file, label, matched column and text, tab-separated (text)\n"
                 "or as JSON Lines. Several words must all occur; PRE:Label finds the\n"
                 "fields and keys of the file with that prefix. The store is only read.\n"
                 "Exit status 0 with results, 1 with none, 2 on bad arguments or any error.\n"},
        {.word = "lint",
         .command = Command::Lint,
         .options = {directoryOption(),
                     {.name = "--format",
                      .help = "tab-separated text (default) or JSON Lines",
                      .values = {{"text", int(writers::LintFormat::Text)},
                                 {"jsonl", int(writers::LintFormat::Jsonl)}},
                      .noun = "format",
                      .store = storeChoice<&Arguments::lintFormat>}},
         .run = runLint,
         .haltStatus = ExitStatus::BadUsage,  // its one status for every error
         .help = "checks the dictionary in the store of DIR and prints what is wrong or\n"
                 "doubtful in it: severity, code, file, the names involved and why,\n"
                 "tab-separated (text) or as JSON Lines. The store is only read.\n"
                 "Exit status 0 when nothing is found, 1 when something is, 2 on bad\n"
                 "arguments or any error.\n"},
        {.word = "--help",
         .alias = "-h",
         .command = Command::Help,
         .anywhere = true,
         .run = runHelp,
         .haltStatus = ExitStatus::Halted,
         .help = "shows this text.\n"},
        {.word = "--version",
         .command = Command::Version,
         .anywhere = true,
         .run = runVersion,
         .haltStatus = ExitStatus::Halted,
         .help = "shows the program's version and build day, and the versions of SQLite\n"
                 "and Graphviz.\n"},
    };
}

}  // namespace

// A static inside the function is built once, at the first call, even if several threads make it
// together. It lives until the program ends, so references to its entries can be kept.
const std::vector<CommandSpec> &commandTable()
{
    static const std::vector<CommandSpec> table = buildTable();
    return table;
}

const CommandSpec &commandSpec(Command command)
{
    // Compares the enum value and not the word, so an alias such as -h needs no entry of its own.
    for (const CommandSpec &spec : commandTable())
        if (spec.command == command)
            return spec;
    return commandTable().back();  // not reached: every Command has an entry
}

std::string valueText(const OptionSpec &option)
{
    // A placeholder wins over the list: --table has both and is shown as NAME. With neither, the
    // result is empty.
    if (!option.valueName.empty() || option.values.empty())
        return std::string(option.valueName);
    std::string text;
    // The bar goes before each word but the first: text, then text|markdown, then
    // text|markdown|json.
    for (const OptionValue &value : option.values)
        text += (text.empty() ? "" : "|") + std::string(value.word);
    return text;
}

// Puts the line together from the entry alone. For ddl it gives: schemix-cli ddl --dialect
// sqlite|postgresql [--dir DIR].
std::string usageLine(const CommandSpec &command)
{
    std::string line = "schemix-cli " + std::string(command.word);
    if (!command.operands.empty())
        line += " " + std::string(command.operands);
    for (const OptionSpec &option : command.options) {
        std::string shown = std::string(option.name);
        // A flag is shown by its name alone; with a value text added, --yes would end in a stray
        // space.
        if (option.takesValue)
            shown += " " + valueText(option);
        // An option with a missing text is required and stands bare; the others get brackets. The
        // parser's error and the usage thus rest on the same field.
        line += option.missing.empty() ? " [" + shown + "]" : " " + shown;
    }
    return line;
}

}  // namespace schemix::cli
