// The desktop program's command line: `schemix [FILE.TXD | DIRECTORY]`, `--help`, `--version`.
// Reading it touches no file: what the path names is decided when the frame opens
// (start_place.h). --help and --version are answered before any window or display exists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace schemix::shell {

struct StartOptions {
    enum class Action { Run, Help, Version, Refused };
    Action action = Action::Run;
    std::string path;   // Run: the file or directory named, or empty
    std::string error;  // Refused: one sentence for standard error
};

// Reads the words after the program's name. "--help" (or "-h") and "--version" win wherever they
// stand before "--"; "--" ends the options; more than one path or any other option is refused.
StartOptions readStartOptions(const std::vector<std::string_view> &words);

std::string startUsageText();  // the text of --help; its first line is the usage

// The text of --version: the program's version and build day, then one line for each library
// it runs with (Qt, SQLite, Graphviz).
std::string startVersionText();

}  // namespace schemix::shell
