// The command line of schemix-cli, read into one plain value. Parsing only reads the words: it
// touches no file and no directory, so every mistake is reported before anything happens.
#pragma once

#include "import/layout.h"
#include "store/dict_tables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::cli {

enum class Command { Help, Import, Export };
enum class ExportFormat { Jsonl, Csv };

struct Arguments {
    Command command = Command::Help;
    std::string directory;                 // --dir; empty: the current directory
    // import
    std::string txdPath;
    import::Layout layout = import::Layout::Auto;
    bool yes = false;                      // --yes: agree to rebuild a damaged key
    // export
    ExportFormat format = ExportFormat::Jsonl;
    std::optional<DictTable> table;  // --table; required for csv
};

struct ParseResult {
    std::optional<Arguments> arguments;  // set when the words make a valid command
    std::string error;                   // otherwise one sentence for standard error
};

// Reads the words after the program's name. Options may stand anywhere after the command, as
// "--dir DIR" or "--dir=DIR"; "--" ends the options. "-h" or "--help" anywhere asks for help.
// An unknown command or option, a missing or bad value, or an option given twice is an error.
ParseResult parseArguments(const std::vector<std::string_view> &words);

// The text of --help.
std::string usageText();

} // namespace schemix::cli
