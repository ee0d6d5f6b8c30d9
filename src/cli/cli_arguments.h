// The command line of schemix-cli, read into one plain value by the table of cli_table.h.
// Parsing only reads the words: it touches no file and no directory, so every mistake is
// reported before anything happens.
#pragma once

#include "import/layout.h"
#include "store/dict_tables.h"
#include "writers/ddl_writer.h"
#include "writers/diagram_writer.h"
#include "writers/dictionary_diff.h"
#include "writers/doc_writer.h"
#include "writers/lint_writer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::cli {

enum class Command { Help, Version, Import, Export, Ddl, Doc, Diagram, Diff, Find, Lint };
enum class ExportFormat { Jsonl, Csv };
enum class DiagramFormat { Dot, Mermaid, Svg };
enum class FindFormat { Text, Jsonl };

struct Arguments {
    Command command = Command::Help;
    std::string directory;  // --dir; empty: the current directory
    // import
    std::string txdPath;
    import::Layout layout = import::Layout::Auto;
    bool yes = false;  // --yes: agree to rebuild a damaged key
    // export
    ExportFormat format = ExportFormat::Jsonl;
    std::optional<DictTable> table;  // --table; required for csv
    // ddl
    writers::SqlDialect dialect = writers::SqlDialect::Sqlite;  // --dialect, required
    // doc
    writers::DocFormat docFormat = writers::DocFormat::Html;  // --format, required
    std::string outDirectory;                                 // --out, required
    // diagram
    DiagramFormat diagramFormat = DiagramFormat::Svg;         // --format, required
    std::string fileLabel;                                    // --file; empty: every file
    int depth = 1;                                            // --depth, with --file only
    writers::FieldChoice fields = writers::FieldChoice::All;  // --fields
    // diff
    std::string oldTxd;
    std::string newTxd;
    writers::DiffFormat diffFormat = writers::DiffFormat::Text;  // --format
    // find
    std::string query;                         // its words, joined by a blank
    std::size_t limit = 50;                    // --limit
    FindFormat findFormat = FindFormat::Text;  // --format
    // lint
    writers::LintFormat lintFormat = writers::LintFormat::Text;  // --format
};

struct ParseResult {
    std::optional<Arguments> arguments;  // set when the words make a valid command
    std::string error;                   // otherwise one sentence for standard error
};

// Reads the words after the program's name. Options may stand anywhere after the command, as
// "--dir DIR" or "--dir=DIR"; "--" ends the options. "-h" or "--help" anywhere asks for help.
// An unknown command or option, a missing or bad value, or an option given twice is an error.
ParseResult parseArguments(const std::vector<std::string_view> &words);

// The text of --help: the usage lines and the paragraphs of the table, then the exit statuses.
std::string usageText();
std::string_view exitStatusText();

}  // namespace schemix::cli
