/*
 * Supplies the text of the JavaScript files that go with the HTML pages, and turns C++ text into
 * JavaScript literals for the search data. The two scripts are fixed bodies behind a marker line
 * that names the generator, so the same generator gives the same bytes. The search body expects
 * its data in a global array that another script has set by the time it runs, with each entry in
 * the order kind, name, link, context. The table body works on what it finds in the page and needs
 * no data.
 */
#include "writers/doc_scripts.h"

#include <cstdio>

namespace schemix::writers {

namespace {

// Lists what begins with the typed text first, then what holds it elsewhere, each in the
// index's order; a field is found by its label with or without the prefix, and with or without
// the colon. At most kShown
// results are listed, then how many more there are.
constexpr std::string_view kSearchBody = R"js((function () {
    'use strict';
    var box = document.getElementById('search');
    var list = document.getElementById('search-results');
    var index = window.schemixSearchIndex;
    if (!box || !list || !index)
        return;
    var kShown = 100;
    // Names also compare without their punctuation, so "ordcust" finds ORD:CustNumber.
    function squeezed(text) { return text.replace(/[^0-9a-z\u0080-\uffff]+/g, ''); }
    var names = index.map(function (entry) { return entry[1].toLowerCase(); });
    var bare = names.map(squeezed);
    function describe(entry) {
        if (entry[0] === 'field' || entry[0] === 'key')
            return entry[0] + ' of ' + entry[3];
        if (entry[0] === 'relation')
            return 'relation by ' + entry[3];
        return entry[0];
    }
    function item(entry) {
        var li = document.createElement('li');
        var a = document.createElement('a');
        a.href = entry[2];
        a.textContent = entry[1];
        li.appendChild(a);
        li.appendChild(document.createTextNode(' (' + describe(entry) + ')'));
        return li;
    }
    function show() {
        var query = box.value.trim().toLowerCase();
        list.textContent = '';
        if (!query)
            return;
        var plain = squeezed(query);
        var first = [], later = [];
        for (var i = 0; i < names.length; ++i) {
            var at = names[i].indexOf(query);
            var bareAt = plain ? bare[i].indexOf(plain) : -1;
            if (at < 0 && bareAt < 0)
                continue;
            var colon = names[i].indexOf(':');
            (at === 0 || (at >= 0 && at === colon + 1) || bareAt === 0 ? first : later).push(i);
        }
        var found = first.concat(later);
        for (var n = 0; n < found.length && n < kShown; ++n)
            list.appendChild(item(index[found[n]]));
        if (found.length > kShown) {
            var more = document.createElement('li');
            more.className = 'more';
            more.textContent = 'and ' + (found.length - kShown) + ' more: type more of the name';
            list.appendChild(more);
        }
        if (found.length === 0) {
            var none = document.createElement('li');
            none.className = 'more';
            none.textContent = 'Nothing is named so.';
            list.appendChild(none);
        }
    }
    box.addEventListener('input', show);
    if (box.value)
        show();
})();
)js";

// A click on a heading of a sortable table sorts its rows by that column, a second click the
// other way; numbers compare as numbers, texts without regard to case.
constexpr std::string_view kTablesBody = R"js((function () {
    'use strict';
    function key(row, column) {
        var cell = row.cells[column];
        return cell ? cell.textContent.trim() : '';
    }
    function compare(a, b) {
        var x = Number(a), y = Number(b);
        if (a !== '' && b !== '' && !isNaN(x) && !isNaN(y))
            return x - y;
        return a.localeCompare(b, undefined, {sensitivity: 'base', numeric: true});
    }
    function sort(table, heading, column) {
        var body = table.tBodies[0];
        var ascending = heading.getAttribute('aria-sort') !== 'ascending';
        var headings = table.tHead.rows[0].cells;
        for (var i = 0; i < headings.length; ++i)
            headings[i].removeAttribute('aria-sort');
        heading.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        var rows = Array.prototype.slice.call(body.rows).map(function (row, at) {
            return {row: row, key: key(row, column), at: at};
        });
        rows.sort(function (a, b) {
            var order = compare(a.key, b.key);
            return (ascending ? order : -order) || a.at - b.at;
        });
        rows.forEach(function (entry) { body.appendChild(entry.row); });
    }
    var tables = document.querySelectorAll('table.sortable');
    Array.prototype.forEach.call(tables, function (table) {
        if (!table.tHead || !table.tBodies.length)
            return;
        Array.prototype.forEach.call(table.tHead.rows[0].cells, function (heading, column) {
            heading.tabIndex = 0;
            heading.title = 'Sort by this column';
            heading.addEventListener('click', function () { sort(table, heading, column); });
            heading.addEventListener('keydown', function (event) {
                if (event.key === 'Enter' || event.key === ' ') {
                    event.preventDefault();
                    sort(table, heading, column);
                }
            });
        });
    });
})();
)js";

}  // namespace

// The generator has to be a single line: it stands in a line comment, and a line break would end
// the comment and leave the rest to run as script.
std::string scriptMarker(std::string_view generator)
{
    return "// written by " + std::string(generator) + "\n";
}

// The body reads the index once as it starts and gives up silently when the index, the search box
// or the result list is absent. So it has to run after the index script, and the page has to keep
// the ids "search" and "search-results".
std::string searchScript(std::string_view generator)
{
    return scriptMarker(generator) + std::string(kSearchBody);
}

// The body takes tables of the class "sortable" that have a head and a body. It keeps the current
// direction in the heading's aria-sort attribute, which the style sheet also reads to draw the
// arrow.
std::string tablesScript(std::string_view generator)
{
    return scriptMarker(generator) + std::string(kTablesBody);
}

std::string javaScriptString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for
        // control characters in the comparison with 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            // Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8 and the script must be
            // read in that encoding.
            out += c;
        }
    }
    return out + '"';
}

}  // namespace schemix::writers
