// The scripts of the HTML documentation, written beside its pages and loaded with <script src>
// (a browser refuses to fetch a data file from the file system, but runs a script from there):
// the search box, fed by the index search-index.js, and the sorting of tables by a click on a
// heading. Plain JavaScript that fetches nothing; without scripts the pages read the same, only
// the search box stays empty and the tables keep their order.
#pragma once

#include <string>
#include <string_view>

namespace schemix::writers {

inline constexpr std::string_view kSearchIndexScript = "search-index.js";
inline constexpr std::string_view kSearchScript = "search.js";
inline constexpr std::string_view kTablesScript = "tables.js";

// One thing the search finds: what it is ("file", "field", "key", "relation"), its name, the
// link to it ("Customer.html#field-cuscity") and where it is (a field's or key's file, a
// relation's two keys).
struct SearchEntry {
    std::string_view kind;
    std::string name;
    std::string href;
    std::string context;
};

// The first line of every script the documentation writes, by which a later run knows it.
std::string scriptMarker(std::string_view generator);

std::string searchScript(std::string_view generator);
std::string tablesScript(std::string_view generator);

// A JavaScript string literal of `text`: quotes, backslashes, control characters and '<' escaped.
std::string javaScriptString(std::string_view text);

}  // namespace schemix::writers
