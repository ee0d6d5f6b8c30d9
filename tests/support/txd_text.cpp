/*
 * Builds TXD text as plain strings. field() is at() with two pieces, while classicDictionary() and
 * classicFile() join complete lines and put an empty line after each key and field.
 */
#include "support/txd_text.h"

#include <cstdio>

namespace schemix::test {

std::string at(std::initializer_list<std::pair<int, std::string_view>> pieces)
{
    std::string line;
    for (const auto &[column, text] : pieces) {
        // Pads up to the piece's column, which must be at least 1: {1, "A"}, {4, "B"} first widens
        // "A" to three characters and gives "A  B". Where the line already reaches further, the
        // piece overwrites what stands there.
        if (line.size() < static_cast<std::size_t>(column - 1))
            line.resize(static_cast<std::size_t>(column - 1), ' ');
        line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    }
    return line;
}

std::string field(std::string_view label, std::string_view type, int column)
{
    return at({{1, label}, {column, type}});
}

std::string classicDictionary(int fields, bool keyPerField)
{
    std::string text = "Big FILE,DRIVER('KSAM'),PRE(BIG)\n";
    char line[96];
    if (keyPerField) {
        for (int i = 1; i <= fields; ++i) {
            std::snprintf(line, sizeof line, "Key%-5d KEY(BIG:Field%d),DUP,NOCASE\n\n", i, i);
            text += line;
        }
    }
    text += "Record                   RECORD\n";
    for (int i = 1; i <= fields; ++i) {
        // "BIG:Field" and the number padded to 18 fill 27 characters, so LONG starts in column 28,
        // the default of field().
        std::snprintf(line, sizeof line, "BIG:Field%-18dLONG\n\n", i);
        text += line;
    }
    return text;
}

namespace {

// `text` with blanks after it up to `width`, as printf's %-*s gives.
std::string padded(std::string text, std::size_t width)
{
    // resize() alone would cut a longer text; the check keeps it whole.
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

}  // namespace

std::string classicFile(const char *name, const char *prefix, const std::vector<std::string> &keys,
                        const std::vector<std::string> &fields)
{
    std::string text = padded(name, 21) + "FILE,DRIVER('DRVX'),PRE(" + prefix + ")\n";
    for (const std::string &key : keys)
        text += key + "\n\n";
    text += "Record                   RECORD\n";
    for (const std::string &field : fields)
        text += std::string(prefix) + ':' + padded(field, 24) + "LONG\n\n";
    return text + "                         END\n\n";
}

}  // namespace schemix::test
