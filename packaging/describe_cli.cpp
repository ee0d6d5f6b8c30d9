// Writes what describes schemix-cli's command line, made from its command table, so that the
// manual page and the shell completion list every command, option and value the parser knows:
//   schemix-describe-cli man TEMPLATE     the manual page: TEMPLATE with @SYNOPSIS@, @COMMANDS@
//                                         and @EXIT_STATUS@ filled in
//   schemix-describe-cli bash-completion  the bash completion script
// The build runs it; nothing of it is installed.
#include "cli/cli_arguments.h"
#include "cli/cli_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

using namespace schemix::cli;

namespace {

// `text` as roff prose: backslashes and dashes escaped, a leading dot or quote made literal.
std::string roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // A dash is escaped because roff may set a bare one as a hyphen, which a reader could not
        // copy into a shell: "--x" comes out as "\-\-x".
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // At the start of a line roff takes a dot or a quote for a request. The zero-width "\&" stops
    // that. Only the first character is tested, so text with line breaks has to be joined before
    // it comes here.
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

// The lines of a help paragraph joined into one, for roff to fill.
std::string paragraph(std::string_view help)
{
    std::string joined;
    for (const char c : help)
        joined += c == '\n' ? ' ' : c;
    // A help text that ends in a newline ends in a blank by now: "One.\nTwo.\n" becomes "One.
    // Two.".
    while (!joined.empty() && joined.back() == ' ')
        joined.pop_back();
    return joined;
}

// Makes each run of blanks and newlines one space and drops a leading run, so "a \n  b" becomes "a
// b". A trailing run still leaves one space.
std::string collapsedBlanks(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (!(c == ' ' || c == '\n') || (!out.empty() && out.back() != ' '))
            out += c == '\n' ? ' ' : c;
    return out;
}

// Only the usage text goes through roff(); the ".br" is added afterwards, or its dot could be
// escaped and the line break lost. The result ends with a newline, as replace() expects.
std::string synopsis()
{
    std::string out;
    for (const CommandSpec &command : commandTable())
        out += roff(collapsedBlanks(usageLine(command))) + "\n.br\n";
    return out;
}

std::string commands()
{
    std::string out;
    for (const CommandSpec &command : commandTable()) {
        // The program name is cut off by length, without comparing it, so usageLine() has to start
        // with exactly "schemix-cli ".
        out += ".TP\n.B "
               + roff(collapsedBlanks(usageLine(command).substr(std::string_view("schemix-cli ").size())))
               + "\n";
        out += roff(paragraph(command.help)) + "\n";
        if (command.options.empty())
            continue;
        out += ".RS\n";
        for (const OptionSpec &option : command.options) {
            out += ".TP\n.B " + roff(option.name);
            if (option.takesValue)
                out += " \\fI" + roff(valueText(option)) + "\\fR";
            out += "\n" + roff(paragraph(option.help)) + "\n";
        }
        out += ".RE\n";
    }
    return out;
}

// "  0    success ..." lines with their indented continuations, as a tagged list.
std::string exitStatuses()
{
    std::string out;
    std::istringstream lines{std::string(exitStatusText())};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos)
            continue;
        // An indent of at most two columns marks a new status; a deeper one continues the
        // description before it. For "  0    success", text is 2 and gap is 3, which gives the tag
        // "0" and the description "success". A status line needs a description after its number.
        if (text <= 2) {
            const std::size_t gap = line.find(' ', text);
            out += ".TP\n.B " + line.substr(text, gap - text) + "\n";
            out += roff(line.substr(line.find_first_not_of(' ', gap))) + "\n";
        } else {
            // The indent is removed because roff breaks the line at leading blanks; without it the
            // words flow on in the same paragraph.
            out += roff(line.substr(text)) + "\n";
        }
    }
    return out;
}

// Fills in the first occurrence of the mark. A missing mark gives false, by which manualPage()
// recognises a file that is not a template.
bool replace(std::string &text, std::string_view mark, const std::string &by)
{
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return false;
    // The mark stands on a line of its own; `by` ends with its own newline.
    text.replace(at, mark.size() + 1, by);
    return true;
}

int manualPage(const char *templatePath)
{
    std::ifstream in(templatePath);
    std::stringstream read;
    read << in.rdbuf();
    std::string page = read.str();
    // The page is printed only once the file has been read and all three marks replaced, so a
    // failure leaves standard output empty.
    if (!in || !replace(page, "@SYNOPSIS@", synopsis()) || !replace(page, "@COMMANDS@", commands())
        || !replace(page, "@EXIT_STATUS@", exitStatuses())) {
        std::fprintf(stderr, "schemix-describe-cli: %s is no manual page template\n", templatePath);
        return 1;
    }
    std::fputs(page.c_str(), stdout);
    return 0;
}

// The result is placed inside single quotes for compgen -W, which splits it at blanks, so a word
// must hold neither a quote nor a blank.
std::string words(const std::vector<std::string_view> &list)
{
    std::string out;
    for (const std::string_view word : list)
        out += (out.empty() ? "" : " ") + std::string(word);
    return out;
}

// The test is case-sensitive: "A.TXD" matches and "a.txd" does not.
bool namesTxdFiles(std::string_view text) { return text.find(".TXD") != std::string_view::npos; }

// What completes the value of `option`: its words, directories, TXD files, or nothing.
std::string valueCompletion(const OptionSpec &option)
{
    // A fixed list of values comes first, whatever the value's name says.
    if (!option.values.empty()) {
        std::vector<std::string_view> list;
        for (const OptionValue &value : option.values)
            list.push_back(value.word);
        return "COMPREPLY=($(compgen -W '" + words(list) + "' -- \"$cur\"))";
    }
    if (option.valueName.find("DIR") != std::string_view::npos)
        return "_filedir -d";
    if (namesTxdFiles(option.valueName))
        return "_filedir '@(TXD|txd)'";
    return ":";  // any text: nothing to offer
}

int bashCompletion()
{
    std::vector<std::string_view> commandWords, everywhere;
    for (const CommandSpec &command : commandTable()) {
        commandWords.push_back(command.word);
        // Commands valid anywhere are gathered before the main loop, since every other command's
        // option list ends with them. Their aliases are offered there but not as a first word.
        if (command.anywhere) {
            everywhere.push_back(command.word);
            if (!command.alias.empty())
                everywhere.push_back(command.alias);
        }
    }
    std::string out = "# bash completion for schemix-cli                         -*- shell-script -*-\n"
                      "# Made at build time from the program's command table: every command, its options and\n"
                      "# the values they accept.\n"
                      "\n"
                      "_schemix_cli()\n"
                      "{\n"
                      "    local cur prev words cword split\n"
                      "    _init_completion -s || return\n"
                      "\n"
                      "    if ((cword == 1)); then\n"
                      "        COMPREPLY=($(compgen -W '"
                      + words(commandWords)
                      + "' -- \"$cur\"))\n"
                        "        return\n"
                        "    fi\n"
                        "    case ${words[1]} in\n";
    for (const CommandSpec &command : commandTable()) {
        if (command.anywhere)
            continue;
        out += "    " + std::string(command.word) + ")\n";
        std::vector<std::string_view> optionNames;
        std::string valueCases;
        for (const OptionSpec &option : command.options) {
            optionNames.push_back(option.name);
            // Each value case returns, so that option names are not offered where a value is due.
            if (option.takesValue)
                valueCases += "        " + std::string(option.name) + ")\n            "
                              + valueCompletion(option) + "\n            return\n            ;;\n";
        }
        for (const std::string_view word : everywhere)
            optionNames.push_back(word);
        if (!valueCases.empty())
            out += "        case $prev in\n" + valueCases + "        esac\n";
        // With "--option=value", _init_completion -s sets split. If no value case above has
        // returned, there is nothing to offer.
        out += "        $split && return\n";
        const std::string offerOptions = "COMPREPLY=($(compgen -W '" + words(optionNames) + "' -- \"$cur\"))";
        // Where TXD files are expected, a leading dash selects options and anything else files. A
        // command without operands always offers its options; one with other operands offers them
        // only after a dash.
        if (namesTxdFiles(command.operands))
            out += "        if [[ $cur == -* ]]; then\n            " + offerOptions
                   + "\n        else\n            _filedir '@(TXD|txd)'\n        fi\n";
        else if (command.operands.empty())
            out += "        " + offerOptions + "\n";
        else
            out += "        [[ $cur == -* ]] && " + offerOptions + "\n";
        out += "        ;;\n";
    }
    out += "    esac\n"
           "} &&\n"
           "    complete -F _schemix_cli schemix-cli\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace

// Returns 2 for a wrong command line and 1 for an unusable template, so the build can tell failure
// from success.
int main(int argc, char **argv)
{
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (what == "man" && argc == 3)
        return manualPage(argv[2]);
    if (what == "bash-completion" && argc == 2)
        return bashCompletion();
    std::fprintf(stderr, "usage: schemix-describe-cli man TEMPLATE | bash-completion\n");
    return 2;
}
