// The command line of schemix-cli as one table: each command with its plain words, its options
// and the values they accept, its help and the function that runs it. The parser and --help read
// it, and so can whatever else describes the command line (manual pages, shell completion).
// Adding a command is one entry in commandTable() and the function it runs.
#pragma once

#include "cli/cli_arguments.h"

#include <cstddef>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::cli {

// One word an option accepts, and the value (of the enum the option sets) it stands for.
struct OptionValue {
    std::string_view word{};
    int value;
};

struct OptionSpec {
    std::string_view name{};            // "--format"
    std::string_view valueName{};       // the usage's placeholder ("DIR"); empty: the values ("jsonl|csv")
    std::string_view help{};            // one line: what the option does
    bool takesValue = true;             // false for a flag such as --yes
    std::vector<OptionValue> values{};  // the words it accepts; empty: any text `store` accepts
    bool valuesInAnyCase = false;
    std::string_view noun{};     // names a refused word: "unknown <noun> 'x' (jsonl or csv)"
    std::string_view missing{};  // not empty: the option is required, and this is the error without it
    // Puts the value into the arguments: `text` as given and `value` of the word it matched (0
    // when the option has no list of values). Returns the error for a text it refuses, or "".
    std::string (*store)(Arguments &arguments, std::string_view text, int value) = nullptr;
};

// What the words of one command line held besides the options' values.
struct GivenWords {
    std::vector<std::string_view> operands;  // the plain words, in order
    std::set<std::string_view> options;      // the names of the options given
};

struct CommandSpec {
    static constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

    std::string_view word{};   // "import"; "--help" for one that stands anywhere among the options
    std::string_view alias{};  // another word for it ("-h"), or empty
    Command command = Command::Help;
    bool anywhere = false;        // the word wins wherever it stands before "--" (help)
    std::string_view operands{};  // the usage's plain words: "FILE.TXD", "OLD.TXD NEW.TXD"; empty: none
    std::size_t maxOperands = 0;
    // The error for a plain word too many, "{}" standing for it; empty: "unexpected argument
    // '{}' for <word>".
    std::string_view tooMany{};
    std::vector<OptionSpec> options{};  // in the order the usage shows them
    // Takes the plain words and checks what involves several words; returns the error or "".
    // Runs after the options were stored and the required ones found. May be empty.
    std::string (*finish)(Arguments &arguments, const GivenWords &given) = nullptr;
    int (*run)(const Arguments &arguments) = nullptr;
    int haltStatus = 0;       // the exit status when a store warning ends the program
    std::string_view help{};  // its paragraph of --help, lines of at most 80 characters
};

// Every command, in the order --help lists them.
const std::vector<CommandSpec> &commandTable();

// The entry of `command`; every Command has one.
const CommandSpec &commandSpec(Command command);

// "text|markdown|json" or the option's placeholder, as the usage shows its value.
std::string valueText(const OptionSpec &option);

// One usage line of `command` without "usage: ": "schemix-cli diff OLD.TXD NEW.TXD [--format ...]".
std::string usageLine(const CommandSpec &command);

}  // namespace schemix::cli
