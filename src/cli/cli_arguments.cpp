/*
 * Turns the words of a command line into Arguments or an error text, and writes the usage text,
 * both driven by commandTable(). parseArguments() looks for the commands accepted anywhere first,
 * then finds the command by its first word and lets a WordReader hand out the rest. Options are
 * stored as they are met, while operands and option names gather in a GivenWords. The checks that
 * need the whole line (operand count, required options, the command's own finish step) run after
 * the last word, and the first error ends the parse.
 */
#include "cli/cli_arguments.h"

#include "cli/cli_table.h"
#include "store/ascii_case.h"

#include <algorithm>

namespace schemix::cli {

namespace {

// "a, b or c": the words an option accepts, for the error that refuses another.
std::string choices(const std::vector<OptionValue> &values)
{
    // The first place is tested before the last, so a single value stands alone: one gives "a",
    // two "a or b", three "a, b or c".
    std::string text;
    for (std::size_t place = 0; place < values.size(); ++place)
        text += (place == 0                   ? ""
                 : place + 1 == values.size() ? " or "
                                              : ", ")
                + std::string(values[place].word);
    return text;
}

// Walks the words of one command, handing out options with their values and the plain words.
class WordReader {
public:
    // Keeps a reference, so the vector must outlive the reader; a temporary must not be passed.
    explicit WordReader(const std::vector<std::string_view> &words) : m_words(words) {}

    bool atEnd() const { return m_next >= m_words.size(); }
    // Does not check the end: ask atEnd() first.
    std::string_view take() { return m_words[m_next++]; }
    // Merely remembered here. take() hands out words the same way before and after; the parse loop
    // has to ask.
    bool optionsEnded() const { return m_optionsEnded; }
    void endOptions() { m_optionsEnded = true; }

    // The value of option `name` whose word was just taken: after "=" in the same word, or the
    // next word. nullopt when there is none.
    std::optional<std::string_view> valueOf(std::string_view word, std::string_view name)
    {
        // For "--dir=x" and "--dir", word[5] is '=' and the value is "x". "--dir=" gives an empty
        // value rather than nullopt; the caller refuses both.
        if (word.size() > name.size() && word[name.size()] == '=')
            return word.substr(name.size() + 1);
        if (atEnd())
            return std::nullopt;
        // The next word is taken whatever it looks like, even one that starts with a dash.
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
    // Without '=' find() gives npos, which min() turns into the whole length.
    return word.substr(0, std::min(word.find('='), word.size()));
}

ParseResult failure(std::string text) { return ParseResult{std::nullopt, std::move(text)}; }

const CommandSpec *commandNamed(std::string_view word)
{
    // Commands marked as valid anywhere are passed over: parseArguments() has already dealt with
    // them.
    for (const CommandSpec &command : commandTable())
        if (!command.anywhere && command.word == word)
            return &command;
    return nullptr;
}

const OptionSpec *optionNamed(const CommandSpec &command, std::string_view name)
{
    for (const OptionSpec &option : command.options)
        if (option.name == name)
            return &option;
    return nullptr;
}

// Stores the value `text` of `option`: one of its words, or a text its store accepts. Returns the
// error, or "".
std::string storeValue(const OptionSpec &option, std::string_view text, Arguments &arguments)
{
    // Options without a word list come here, those that take no value with an empty text; the
    // number is then 0 and the store function judges the text itself.
    if (option.values.empty())
        return option.store(arguments, text, 0);
    for (const OptionValue &value : option.values)
        if (option.valuesInAnyCase ? equalsIgnoringCase(text, value.word) : text == value.word)
            return option.store(arguments, text, value.value);
    return "unknown " + std::string(option.noun) + " '" + std::string(text) + "' (" + choices(option.values)
           + ")";
}

std::string tooManyError(const CommandSpec &command, std::string_view extra)
{
    // A text from the table must contain "{}": without it find() gives npos and replace() throws.
    // In the default text the placeholder stands before the command's word, so it is the one
    // found.
    std::string text = command.tooMany.empty() ? "unexpected argument '{}' for " + std::string(command.word)
                                               : std::string(command.tooMany);
    return text.replace(text.find("{}"), 2, extra);
}

}  // namespace

ParseResult parseArguments(const std::vector<std::string_view> &words)
{
    // Help wins wherever it stands among the options; after "--" a file may be called "-h".
    const auto optionsEnd = std::find(words.begin(), words.end(), std::string_view("--"));
    // This runs before the test for an empty line and before any option is checked, so such a word
    // wins even beside an unknown option or in the place of an option's value.
    for (const CommandSpec &command : commandTable())
        if (command.anywhere && std::any_of(words.begin(), optionsEnd, [&](std::string_view w) {
                return w == command.word || (!command.alias.empty() && w == command.alias);
            })) {
            Arguments arguments;
            arguments.command = command.command;
            return ParseResult{std::move(arguments), {}};
        }
    if (words.empty())
        return failure("no command given");

    const std::string_view word0 = words.front();
    const CommandSpec *command = commandNamed(word0);
    if (!command)
        return failure("unknown command '" + std::string(word0) + "'");
    Arguments arguments;
    arguments.command = command->command;

    // A named vector, because the reader refers to it until the loop ends.
    const std::vector<std::string_view> rest(words.begin() + 1, words.end());
    WordReader reader(rest);
    GivenWords given;
    while (!reader.atEnd()) {
        const std::string_view word = reader.take();
        // The order matters: the empty test guards front(), and a lone "-" is an operand. As ended
        // options are tested first, a second "--" becomes an operand too.
        if (reader.optionsEnded() || word.empty() || word.front() != '-' || word == "-") {
            given.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            reader.endOptions();
            continue;
        }
        const std::string_view name = optionName(word);
        const OptionSpec *option = optionNamed(*command, name);
        // An option without a value must be written bare: "--flag=x" has the name "--flag",
        // differs from it and is refused as unknown.
        if (!option || (!option->takesValue && word != name))
            return failure("unknown option '" + std::string(name) + "' for " + std::string(command->word));
        // Names are recorded without their value, so "--dir=a --dir b" counts as given twice.
        if (!given.options.insert(name).second)
            return failure(std::string(name) + " given twice");
        std::string_view text;
        if (option->takesValue) {
            const auto value = reader.valueOf(word, name);
            if (!value || value->empty())
                return failure(std::string(name) + " needs a value");
            text = *value;
        }
        if (std::string error = storeValue(*option, text, arguments); !error.empty())
            return failure(std::move(error));
    }

    // maxOperands is also the index of the first operand too many: with a limit of 1 and the
    // operands a and b, the error names b.
    if (given.operands.size() > command->maxOperands)
        return failure(tooManyError(*command, given.operands[command->maxOperands]));
    // A non-empty `missing` text is what makes an option required. Options may come in any order,
    // so this has to wait for the last word.
    for (const OptionSpec &option : command->options)
        if (!option.missing.empty() && !given.options.count(option.name))
            return failure(std::string(option.missing));
    // Last, so that it sees the stored values and the given words complete.
    if (command->finish)
        if (std::string error = command->finish(arguments, given); !error.empty())
            return failure(std::move(error));
    return ParseResult{std::move(arguments), {}};
}

std::string usageText()
{
    std::string text;
    for (const CommandSpec &command : commandTable())
        text += (text.empty() ? "usage: " : "       ") + usageLine(command) + "\n";
    text += "\n";
    for (const CommandSpec &command : commandTable()) {
        std::string_view help = command.help;
        // Pads the word to eight characters: six letters get two spaces. A word of seven or more
        // still gets one, which pushes its first help line to the right.
        std::string lead = std::string(command.word)
                           + std::string(8 - std::min<std::size_t>(command.word.size(), 7), ' ');
        while (!help.empty()) {
            const std::size_t end = help.find('\n');
            const std::string_view line = help.substr(0, end);
            text += lead + std::string(line) + "\n";
            lead = std::string(8, ' ');
            // Without a further newline the rest becomes empty and the loop ends. A newline at the
            // very end of the help adds no blank line.
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    return text + "\n" + std::string(exitStatusText());
}

std::string_view exitStatusText()
{
    // Fixed text: a change to the exit codes or the record limit has to be made here by hand.
    return "Exit status:\n"
           "  0    success: the import read the whole file and committed; the export was written\n"
           "  1    failure, the reason on standard error; a failed import changed nothing\n"
           "  2    bad arguments\n"
           "  3    a store warning ended the program (a table that could not be opened or\n"
           "       repaired, or a key rebuild that was refused); the dictionary is unchanged,\n"
           "       and a key rebuild that failed left that table's keys as they were\n"
           "  4    the import stopped at a table's limit of 32767 records; the records read\n"
           "       before it were kept\n"
           "  5    the import was committed, but the store reported an error while finishing it\n"
           "  6    the store reported an error while committing the import, and whether it holds\n"
           "       the new dictionary or the one from before could not be read back\n"
           "  130  the import was cancelled (Ctrl+C or SIGTERM); the records read so far were kept\n"
           "       (cancelled before the first record was read, the store is unchanged)\n";
}

}  // namespace schemix::cli
