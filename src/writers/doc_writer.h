// Documentation of a dictionary: an index page (its TXD file and import time, every file with
// its prefix, driver, field and key counts, and the diagram of the whole dictionary when it is
// small enough to read), one page per file (its attributes; its fields, each with the keys and
// relations that use it; its keys, each component a link to its field; its relations with their
// files, keys, joined fields and rules in words; the diagram of its neighbourhood) and a page of
// the dictionary's lint findings.
//
// HTML: a static site that opens from disk without a server: style and SVG inline, a search box
// on every page over files, fields, keys and relations (doc_scripts.h), tables sorted by a click
// on a heading. Markdown: pages that render on a code-hosting site, each diagram an SVG file
// beside its page, the same links as relative links to headings.
//
// Every page carries a marker naming its generator (a <meta name="generator"> in HTML, a comment
// in Markdown), by which a later run knows the pages for its own.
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

// Beyond this many files the picture of the whole dictionary grows past a few screens each way
// (some 1600 by 2000 points at 60 files of ten fields), too large to follow on a page.
inline constexpr std::size_t kReadableDiagramFiles = 60;

struct DocOptions {
    // The whole dictionary is drawn on the index page when it has at most this many files.
    std::size_t readableFiles = kReadableDiagramFiles;
    int depth = 1;                          // of each file's neighbourhood diagram
    std::string generator = "schemix-cli";  // the marker's text; the command adds its version
};

// The marker every page of `format` begins its head with (generator: "schemix-cli 0.1").
std::string pageMarker(DocFormat format, std::string_view generator);

// A heading's anchor as code-hosting sites make it: lower case, spaces made '-', every
// punctuation character dropped (letters beyond ASCII kept).
std::string headingAnchor(std::string_view heading);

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
