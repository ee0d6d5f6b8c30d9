// Documentation of a dictionary: an index page (every file with its prefix, driver, field and
// key counts, and the diagram of the whole dictionary when it is small enough to read) and one
// page per file (its attributes, fields, keys with their components in order and their flags,
// its parent and child relations as links, and the diagram of its neighbourhood).
//
// HTML: self-contained pages (style and SVG inline) that open from disk without a server.
// Markdown: pages that render on a code-hosting site, each diagram an SVG file beside its page.
// Every text of the dictionary is escaped for the format, so a label or message holding "<",
// "|", "*" or a backtick shows as that text.
#pragma once

#include "model/dictionary.h"

#include <functional>
#include <string>
#include <string_view>

namespace schemix::writers {

enum class DocFormat { Markdown, Html };

// Receives each page or picture by its file name ("index.html", "Customer.svg"); false stops the
// writing.
using DocSink = std::function<bool(const std::string &name, const std::string &content)>;

struct DocOptions {
    // The whole dictionary is drawn on the index page when it has at most this many files.
    std::size_t readableFiles = 40;
    int depth = 1;  // of each file's neighbourhood diagram
};

// False, with *problem set, when the sink refused a page or a diagram could not be laid out.
bool writeDocumentation(const model::Dictionary &dictionary, DocFormat format, const DocSink &sink,
                        const DocOptions &options = {}, std::string *problem = nullptr);

// The page name of every file, by its place in dictionary.files: its label with every
// character but letters, digits, '-' and '_' made '_', unique without regard to case, never
// "index".
std::vector<std::string> pageNames(const model::Dictionary &dictionary);

std::string htmlText(std::string_view text);      // &, <, >, " and ' as references
std::string markdownText(std::string_view text);  // markup characters backslash-escaped, one line

}  // namespace schemix::writers
