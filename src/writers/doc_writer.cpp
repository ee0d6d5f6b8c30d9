/*
 * Writes a dictionary as linked pages, in HTML or Markdown: an index, a lint page and one page a
 * file, with diagrams and, for HTML, the search and sorting scripts. Page names, anchors and the
 * uses of fields and keys are worked out before the first page, because pages link to others that
 * are written later. Each page is built in memory, with the format's look left to one markup
 * class, and handed whole to the caller's sink. The first page or diagram that fails ends the run.
 * Table cells and paragraphs travel as finished markup, so raw text has to be escaped before it
 * gets there.
 */
#include "writers/doc_writer.h"

#include "model/dictionary_checks.h"
#include "model/relation_graph.h"
#include "store/ascii_case.h"
#include "writers/diagram_svg.h"
#include "writers/doc_scripts.h"
#include "writers/lint_writer.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace schemix::writers {

namespace {

// The arrows hang on aria-sort, which the table script sets on the sorted heading. The tr:target
// rule colours the row a link has jumped to, which is how a reader finds a field in a long table.
constexpr std::string_view kStyle =
    "body{font-family:Helvetica,Arial,sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
    "th,td{border:1px solid #bbb;padding:0.25em 0.6em;text-align:left;vertical-align:top}"
    "th{background:#d6e4f0}table.sortable th{cursor:pointer}"
    "th[aria-sort=ascending]::after{content:\" \\25B2\"}th[aria-sort=descending]::after{content:\" \\25BC\"}"
    "tr:target{background:#fff3b0}code{font-family:monospace}.diagram{overflow:auto;margin:1em 0}"
    "nav{margin-bottom:1em}#search{width:20em;padding:0.2em}#search-results{margin:0.3em 0 1em}";

// One row of a table; `id` is the row's anchor in HTML (none when empty).
struct Row {
    // Cells are finished markup and table() writes them as they stand, so a caller escapes raw
    // text first. The id may be left out, which lets a row be written as a plain list of cells.
    Row(std::vector<std::string> cells, std::string id = {}) : cells(std::move(cells)), id(std::move(id)) {}
    std::vector<std::string> cells;
    std::string id;
};

// What differs between the two formats: how a heading, a link, a table and a picture look.
class Markup {
public:
    Markup(DocFormat format, std::string generator) : m_format(format), m_generator(std::move(generator)) {}

    bool html() const { return m_format == DocFormat::Html; }
    std::string extension() const { return html() ? ".html" : ".md"; }
    // The step from raw text to markup; applied to text that is already markup, it would show the
    // tags or backslashes to the reader.
    std::string text(std::string_view raw) const { return html() ? htmlText(raw) : markdownText(raw); }
    std::string code(std::string_view raw) const
    {
        // An empty value gives no element at all, so a field without a picture has an empty cell
        // and not an empty code box.
        if (html())
            return raw.empty() ? std::string() : "<code>" + htmlText(raw) + "</code>";
        return text(raw);  // a code span cannot hold every backtick run; escaped text can
    }
    // Takes the text raw and the target finished. In Markdown the target is not escaped, which
    // works because targets are made of page names and anchors, and neither holds a space or a
    // bracket.
    std::string link(std::string_view raw, const std::string &target) const
    {
        return html() ? "<a href=\"" + htmlText(target) + "\">" + htmlText(raw) + "</a>"
                      : "[" + markdownText(raw) + "](" + target + ")";
    }

    void begin(std::ostream &out, std::string_view title) const
    {
        if (!html()) {
            out << pageMarker(m_format, m_generator) << "\n\n";
            return;
        }
        // Deferred scripts run in the order they are written, once the page is parsed. The index
        // must therefore stand before the search script, which reads it as it starts.
        out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
            << pageMarker(m_format, m_generator) << "\n<title>" << htmlText(title) << "</title>\n<style>"
            << kStyle
            << "</style>\n"
            // Without scripts the search box could find nothing: it is not shown.
            << "<noscript><style>form[role=search]{display:none}</style></noscript>\n"
            << "<script src=\"" << kSearchIndexScript << "\" defer=\"defer\"></script>\n"
            << "<script src=\"" << kSearchScript << "\" defer=\"defer\"></script>\n"
            << "<script src=\"" << kTablesScript << "\" defer=\"defer\"></script>\n</head>\n<body>\n";
    }
    // The links to the index and the lint page, and in HTML the search box.
    void navigation(std::ostream &out) const
    {
        if (!html()) {
            out << link("Index", "index.md") << " · " << link("Lint", "lint.md") << "\n\n";
            return;
        }
        // The submit handler returns false, so Enter in the box does not reload the page. The two
        // ids are the ones the search script looks up.
        out << "<nav>" << link("Index", "index.html") << " · " << link("Lint", "lint.html") << "</nav>\n"
            << "<form role=\"search\" onsubmit=\"return false\"><label>Search "
               "<input type=\"search\" id=\"search\" placeholder=\"file, field, key or relation\" "
               "autocomplete=\"off\"/></label></form>\n<ul id=\"search-results\"></ul>\n";
    }
    void end(std::ostream &out) const
    {
        if (html())
            out << "</body>\n</html>\n";
    }
    // A heading; in HTML with the id Markdown renderers give it, so that both link alike.
    void heading(std::ostream &out, int level, std::string_view raw, const std::string &id = {}) const
    {
        // A caller gives an id of its own where a link needs a fixed one, as the title of a file's
        // page does; otherwise the id follows from the text.
        if (html())
            out << "<h" << level << " id=\"" << htmlText(id.empty() ? headingAnchor(raw) : id) << "\">"
                << htmlText(raw) << "</h" << level << ">\n";
        else
            out << std::string(static_cast<std::size_t>(level), '#') << ' ' << markdownText(raw) << "\n\n";
    }
    // Expects finished markup, unlike heading(), which escapes its text itself.
    void paragraph(std::ostream &out, const std::string &escaped) const
    {
        if (html())
            out << "<p>" << escaped << "</p>\n";
        else
            out << escaped << "\n\n";
    }
    // Headers come raw and are escaped here, while cells come escaped. The rows should have as
    // many cells as there are headers; nothing here checks it.
    void table(std::ostream &out, const std::vector<std::string> &headers, const std::vector<Row> &rows,
               bool sortable = true) const
    {
        if (html()) {
            out << (sortable ? "<table class=\"sortable\">\n" : "<table>\n") << "<thead><tr>";
            for (const std::string &header : headers)
                out << "<th>" << htmlText(header) << "</th>";
            out << "</tr></thead>\n<tbody>\n";
            for (const Row &row : rows) {
                // The id makes a row the target of links. Markdown tables have no such anchors, so
                // the other branch leaves it out and the pages give linked things a heading
                // instead.
                out << (row.id.empty() ? "<tr>" : "<tr id=\"" + htmlText(row.id) + "\">");
                for (const std::string &cell : row.cells)
                    out << "<td>" << cell << "</td>";
                out << "</tr>\n";
            }
            out << "</tbody>\n</table>\n";
            return;
        }
        // A Markdown row must stay on one line and a bare '|' would start a new cell; markdownText
        // sees to both by turning line breaks into spaces and escaping the bar.
        out << '|';
        for (const std::string &header : headers)
            out << ' ' << markdownText(header) << " |";
        out << "\n|";
        for (std::size_t i = 0; i < headers.size(); ++i)
            out << " --- |";
        out << '\n';
        for (const Row &row : rows) {
            out << '|';
            for (const std::string &cell : row.cells)
                out << ' ' << cell << " |";
            out << '\n';
        }
        // The empty line ends the table; without it the next paragraph would be read as one more
        // row.
        out << '\n';
    }

private:
    DocFormat m_format;
    std::string m_generator;
};

// A field as the key components and relation keys beside it name it: with the file's whole
// prefix, whether the dictionary wrote its labels with the prefix or without.
std::string shownLabel(const model::File &file, const model::Field &field)
{
    if (file.prefix.empty())
        return field.label;
    // Removing the prefix before adding it keeps it from being doubled: with the prefix CUS, both
    // "City" and "CUS:City" become "CUS:City".
    return file.prefix + ":" + std::string(model::withoutPrefix(field.label, file.prefix));
}

std::string joinedWith(const std::vector<std::string> &parts, std::string_view separator)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : std::string(separator)) + part;
    return text;
}

// The names of the flags that are set, in the order given, joined with commas.
std::string setFlags(std::initializer_list<std::pair<bool, const char *>> flags)
{
    // Flags that are off leave no trace, so a file with none set gives an empty text and not a row
    // of "no".
    std::vector<std::string> set;
    for (const auto &[isSet, name] : flags)
        if (isSet)
            set.emplace_back(name);
    return joinedWith(set, ", ");
}

std::string fileFlags(const model::File &file)
{
    return setFlags({{file.create, "create"},
                     {file.reclaim, "reclaim"},
                     {file.threaded, "thread"},
                     {file.bindable, "bindable"},
                     {file.oem, "OEM"}});
}

std::string keyFlags(const model::Key &key)
{
    return setFlags({{key.unique, "unique"},
                     {key.caseSensitive, "case-sensitive"},
                     {key.excludeNulls, "excludes empty values"},
                     {key.primary, "primary"},
                     {key.autonumber, "autonumbered"}});
}

// A stored rule letter in words: "Restrict" for R; "Cascade or Clear" for C, which the store
// keeps alike; the letter itself when it stands for no rule word; empty for no rule.
std::string ruleInWords(char letter)
{
    // Both a blank and a zero character count as no rule; the cell then stays empty, and the
    // Markdown table of a relation drops its row.
    if (letter == ' ' || letter == '\0')
        return {};
    const std::vector<std::string_view> &words = model::ruleWordsOf(letter);
    // The letter is shown as it was stored, so a reader can find it again in the dictionary.
    if (words.empty())
        return "\"" + std::string(1, letter) + "\" (no known rule)";
    std::string text;
    for (const std::string_view word : words) {
        std::string shown(word);
        // Starts at 1 to keep the first capital. The arithmetic holds for the letters A to Z only,
        // so the rule words must be written in capitals: CASCADE becomes Cascade.
        for (std::size_t i = 1; i < shown.size(); ++i)
            shown[i] = static_cast<char>(shown[i] - 'A' + 'a');
        text += (text.empty() ? "" : " or ") + shown;
    }
    return text;
}

std::string relationName(const model::Relation &relation)
{
    return std::string(model::trimmedLabel(relation.parentFile)) + " to "
           + std::string(model::trimmedLabel(relation.childFile));
}

// The number tells apart two relations between the same files. SiteMap makes the anchor from this
// text and the Markdown page prints it as a heading, so both must call this function.
std::string relationHeading(const model::Relation &relation)
{
    return "Relation " + std::to_string(relation.id) + ": " + relationName(relation);
}

// Anchors made unique within a page the way Markdown renderers do: a second "key-bycity" becomes
// "key-bycity-1".
class PageAnchors {
public:
    std::string add(std::string_view heading)
    {
        const std::string base = headingAnchor(heading);
        std::string anchor = base;
        // The insertion is test and reservation in one: it fails while the anchor is taken and
        // claims the first free one. A third "key-bycity" finds the plain form and "-1" taken and
        // gets "key-bycity-2".
        for (int n = 1; !m_taken.insert(anchor).second; ++n)
            anchor = base + "-" + std::to_string(n);
        return anchor;
    }

private:
    // The ids of a page's own sections are taken from the start, so no field, key or relation can
    // be given one of them.
    std::set<std::string> m_taken{"fields", "keys", "relations", "diagram", "file"};
};

// Where each file, field, key and relation of the dictionary is found, and what uses each field
// and key: worked out before any page is written, since pages link into one another.
class SiteMap {
public:
    // `pages` must hold one name for each file, in the order of the files. The maps are keyed by
    // address, so the dictionary has to stay in place, unchanged, as long as the map is in use.
    SiteMap(const model::Dictionary &dictionary, const model::DictionaryChecks &checks,
            const std::vector<std::string> &pages, const std::string &extension)
    {
        for (std::size_t i = 0; i < dictionary.files.size(); ++i) {
            const model::File &file = dictionary.files[i];
            m_page.emplace(&file, pages[i] + extension);
            // One set of anchors a file, since anchors need to be unique only within a page.
            // Fields come before keys, as they do on the page.
            PageAnchors &anchors = m_anchors[&file];
            for (const model::Field &field : file.fields)
                m_anchor.emplace(&field, anchors.add("Field " + shownLabel(file, field)));
            for (const model::Key &key : file.keys) {
                m_anchor.emplace(&key, anchors.add("Key " + key.label));
                // A component that names no field of the file is passed over here; the page shows
                // it as plain text.
                for (const std::string &component : key.components)
                    if (const model::Field *field = file.fieldNamed(component))
                        m_fieldUsers[field].push_back(&key);
            }
        }
        // One set for all relations, not one a page: a relation stands on the pages of both its
        // files and has the same anchor on each.
        PageAnchors relationAnchors;
        for (const model::Relation &relation : dictionary.relations) {
            m_anchor.emplace(&relation, relationAnchors.add(relationHeading(relation)));
            // Either key may be null when the relation names one that is not found; the other
            // still learns of the relation.
            for (const model::Key *key : {checks.parentKey(relation), checks.childKey(relation)})
                if (key)
                    m_keyUsers[key].push_back(&relation);
        }
    }

    std::string page(const model::File &file) const { return m_page.at(&file); }
    // Throws std::out_of_range for an object that is not part of this dictionary, for example a
    // copy of a field, since only the address counts.
    std::string anchor(const void *thing) const { return m_anchor.at(thing); }
    // Returns a reference, so a field without users needs a list that outlives the call: the empty
    // member m_none. relationsUsing does the same with m_noRelations.
    const std::vector<const model::Key *> &keysUsing(const model::Field &field) const
    {
        const auto found = m_fieldUsers.find(&field);
        return found == m_fieldUsers.end() ? m_none : found->second;
    }
    const std::vector<const model::Relation *> &relationsUsing(const model::Key &key) const
    {
        const auto found = m_keyUsers.find(&key);
        return found == m_keyUsers.end() ? m_noRelations : found->second;
    }

private:
    std::map<const model::File *, std::string> m_page;
    std::map<const model::File *, PageAnchors> m_anchors;
    // One map serves three types because fields, keys and relations are separate objects and
    // cannot share an address.
    std::map<const void *, std::string> m_anchor;  // of a field, key or relation
    std::map<const model::Field *, std::vector<const model::Key *>> m_fieldUsers;
    std::map<const model::Key *, std::vector<const model::Relation *>> m_keyUsers;
    std::vector<const model::Key *> m_none;
    std::vector<const model::Relation *> m_noRelations;
};

// "2026-12-26T04:22:06Z" as "2026-12-26 at 04:22:06 UTC"; any other text as it stands.
std::string shownTime(const std::string &stamp)
{
    // Checks the length and the two letters, not the digits: 10 characters of date, the T, 8 of
    // time and the Z make 20.
    if (stamp.size() == 20 && stamp[10] == 'T' && stamp[19] == 'Z')
        return stamp.substr(0, 10) + " at " + stamp.substr(11, 8) + " UTC";
    return stamp;
}

class DocumentationWriter {
public:
    // The sink and the dictionary are kept by reference and must outlive the writer; the options
    // are copied. `problem` may be null, in which case a failure shows only in the result of
    // run().
    DocumentationWriter(const model::Dictionary &dictionary, DocFormat format, const DocSink &sink,
                        const DocOptions &options, std::string *problem)
        : m_dictionary(dictionary), m_markup(format, options.generator), m_sink(sink), m_options(options),
          m_problem(problem), m_relations(dictionary), m_checks(dictionary),
          m_site(dictionary, m_checks, pageNames(dictionary), m_markup.extension())
    {
    }

    // Stops at the first failure and returns false; what the sink took before that is not taken
    // back. The scripts come last and for HTML only.
    bool run()
    {
        if (!writeIndex() || !writeLintPage())
            return false;
        for (const model::File &file : m_dictionary.files)
            if (!writeFilePage(file))
                return false;
        if (!m_markup.html())
            return true;
        return emit(std::string(kSearchIndexScript), searchIndex())
               && emit(std::string(kSearchScript), searchScript(m_options.generator))
               && emit(std::string(kTablesScript), tablesScript(m_options.generator));
    }

private:
    std::string pageOf(const model::File &file) const { return m_site.page(file); }
    // Gives the name without its extension, "Customer" for "Customer.html", from which the name of
    // the diagram's file is built.
    std::string baseOf(const model::File &file) const
    {
        const std::string page = pageOf(file);
        return page.substr(0, page.size() - m_markup.extension().size());
    }
    // The link to the page of the file that label names, or the name alone when the dictionary lacks it.
    std::string fileLink(std::string_view label) const
    {
        // The lookup accepts the label as a relation wrote it, but the link shows the file's own
        // label, so one file looks the same everywhere.
        const model::File *file = m_relations.fileNamed(label);
        return file ? m_markup.link(file->label, pageOf(*file)) : m_markup.text(model::trimmedLabel(label));
    }
    // A link to a thing on a file's page, relative to the page of `from`.
    std::string linkTo(std::string_view raw, const model::File &file, const void *thing,
                       const model::File *from) const
    {
        // On the file's own page the link is just the anchor. A caller that writes some other
        // page, such as lint, passes null for `from` and gets the page name in front.
        const std::string page = from == &file ? std::string() : pageOf(file);
        return m_markup.link(raw, page + "#" + m_site.anchor(thing));
    }
    std::string keyLink(const model::File *file, const model::Key *key, std::string_view written,
                        const model::File *from) const
    {
        // A file or key that was not found leaves the written name as plain text, so the reader
        // still sees what the relation asks for.
        if (!file || !key)
            return m_markup.text(written);
        return linkTo(written, *file, key, from);
    }
    // The link names no page: it is meant for a file's own page, which has its relations in the
    // section below.
    std::string relationLink(const model::Relation &relation) const
    {
        return m_markup.link("relation " + std::to_string(relation.id) + ": " + relationName(relation),
                             "#" + m_site.anchor(&relation));
    }

    // All output goes through here, so every refusal of the sink is reported with the name of the
    // page or picture it concerns.
    bool emit(const std::string &name, const std::string &content)
    {
        if (m_sink(name, content))
            return true;
        if (m_problem)
            *m_problem = "cannot write " + name;
        return false;
    }

    // The diagram: inline SVG in HTML, an SVG file beside the page in Markdown.
    bool diagram(std::ostream &out, const model::RelationGraph &graph, const std::string &pageName,
                 const std::string &caption)
    {
        DiagramOptions options;
        options.fields = FieldChoice::Keys;  // the page lists every field; its picture, the joins
        // Without this function the boxes carry no links, which is what an SVG shown as a Markdown
        // image needs, since links inside an image do not work.
        if (m_markup.html())
            options.linkOf = [this](const model::File &file) { return pageOf(file); };
        std::string problem;
        const std::optional<std::string> svg = diagramSvg(graph, options, &problem);
        // A diagram that cannot be laid out ends the whole run instead of leaving a gap in the
        // page.
        if (!svg) {
            if (m_problem)
                *m_problem = "the diagram of " + caption + " cannot be laid out: " + problem;
            return false;
        }
        // The id is the one the index links to when it lists the files instead of drawing them
        // all.
        if (m_markup.html()) {
            out << "<div class=\"diagram\" id=\"diagram\">\n" << *svg << "</div>\n";
            return true;
        }
        out << "![" << markdownText(caption) << "](" << pageName << ".svg)\n\n";
        // The picture reaches the sink before the page that shows it, because the page is emitted
        // only when it is complete.
        return emit(pageName + ".svg", *svg);
    }

    std::string title() const
    {
        return m_dictionary.source.known() ? "Dictionary " + m_dictionary.source.txdName : "Dictionary";
    }

    bool writeIndex()
    {
        std::ostringstream out;
        m_markup.begin(out, title());
        m_markup.navigation(out);
        m_markup.heading(out, 1, title());
        std::string summary;
        if (m_dictionary.source.known())
            summary = "Imported from " + m_dictionary.source.txdName + " on "
                      + shownTime(m_dictionary.source.imported) + ". ";
        summary += std::to_string(m_dictionary.files.size()) + " files, "
                   + std::to_string(m_dictionary.relations.size()) + " relations, ";
        // The summary is raw text and is escaped here, while the link is markup already, so the
        // parts are joined after escaping: "12 files, 7 relations, " and then the linked "3 lint
        // findings".
        m_markup.paragraph(out,
                           m_markup.text(summary)
                               + m_markup.link(std::to_string(m_checks.findings().size()) + " lint findings",
                                               "lint" + m_markup.extension())
                               + m_markup.text("."));
        std::vector<Row> rows;
        for (const model::File &file : m_dictionary.files)
            rows.push_back({{m_markup.link(file.label, pageOf(file)), m_markup.text(file.prefix),
                             m_markup.text(file.driver), std::to_string(file.fields.size()),
                             std::to_string(file.keys.size())}});
        m_markup.table(out, {"File", "Prefix", "Driver", "Fields", "Keys"}, rows);
        // With no files or no relations there is nothing to draw, and the page ends after the
        // table without a heading for relations.
        if (m_dictionary.files.empty() || m_dictionary.relations.empty())
            return finishIndex(out);
        m_markup.heading(out, 2, "Relations");
        // The limit itself is still drawn: with readableFiles at 40, a dictionary of 40 files gets
        // its diagram and one of 41 gets the list of links.
        if (m_dictionary.files.size() <= m_options.readableFiles) {
            if (!diagram(out, m_relations.whole(), "index", "the whole dictionary"))
                return false;
            return finishIndex(out);
        }
        m_markup.paragraph(out, m_markup.text("The diagram of the whole dictionary is left out: with "
                                              + std::to_string(m_dictionary.files.size())
                                              + " files it cannot be read (it is drawn up to "
                                              + std::to_string(m_options.readableFiles)
                                              + "). Each file's page shows the diagram of its relations:"));
        // Lists only files that take part in a relation, since the others have no diagram on their
        // page. The anchor is added in HTML alone; a picture in Markdown has none.
        std::vector<std::string> links;
        for (const model::File &file : m_dictionary.files)
            if (!m_relations.asParent(file.label).empty() || !m_relations.asChild(file.label).empty())
                links.push_back(m_markup.link(file.label, pageOf(file) + (m_markup.html() ? "#diagram" : "")));
        m_markup.paragraph(out, joinedWith(links, ", "));
        return finishIndex(out);
    }

    // Each way through writeIndex that did not fail ends here, so the closing tags are written
    // once and in one place.
    bool finishIndex(std::ostringstream &out)
    {
        m_markup.end(out);
        return emit("index" + m_markup.extension(), out.str());
    }

    bool writeLintPage()
    {
        std::ostringstream out;
        m_markup.begin(out, "Lint of " + title());
        m_markup.navigation(out);
        m_markup.heading(out, 1, "Lint");
        const std::vector<LintLine> lines = lintLines(m_checks);
        if (lines.empty())
            m_markup.paragraph(out, m_markup.text("The checks find nothing to report."));
        std::vector<Row> rows;
        for (const LintLine &line : lines) {
            const model::Finding &finding = *line.finding;
            // The names stay plain text unless the finding has a file and something on its page to
            // link to; the tests below go from field to key to relation and the first that fits
            // wins.
            std::string names = m_markup.text(line.names);
            // This case has to come before the general one for fields: in Markdown a field that no
            // key uses gets no heading, so a link to its anchor would lead nowhere. It goes to the
            // list of fields instead.
            if (finding.file && finding.field && !m_markup.html() && m_site.keysUsing(*finding.field).empty())
                names = m_markup.link(line.names, pageOf(*finding.file) + "#fields");  // no heading of its own
            else if (finding.file && finding.field)
                names = linkTo(line.names, *finding.file, finding.field, nullptr);
            else if (finding.file && finding.key)
                names = linkTo(line.names, *finding.file, finding.key, nullptr);
            else if (finding.file && finding.relation)
                names = linkTo(line.names, *finding.file, finding.relation, nullptr);
            rows.push_back(
                {{m_markup.text(line.severity), m_markup.code(line.code),
                  finding.file ? m_markup.link(line.file, pageOf(*finding.file)) : m_markup.text(line.file),
                  names, m_markup.text(line.text)}});
        }
        // An empty table would show a row of headings over nothing; the sentence above has already
        // said that there are no findings.
        if (!rows.empty())
            m_markup.table(out, {"Severity", "Code", "File", "Names", "Why"}, rows);
        m_markup.end(out);
        return emit("lint" + m_markup.extension(), out.str());
    }

    // "used by" of a field: the keys of its file that hold it, then the relations of those keys.
    std::string fieldUsers(const model::File &file, const model::Field &field) const
    {
        std::vector<std::string> users;
        for (const model::Key *key : m_site.keysUsing(field))
            users.push_back(linkTo("key " + key->label, file, key, &file));
        // A field can be in two keys that serve the same relation; the relation is then listed
        // once, with the pairing found through the first of them.
        std::set<const model::Relation *> listed;
        for (const model::Key *key : m_site.keysUsing(field))
            for (const model::Relation *relation : m_site.relationsUsing(*key))
                if (listed.insert(relation).second) {
                    users.push_back(relationLink(*relation));
                    // The pairing is added to the entry just pushed, so it must follow that push:
                    // "relation 3: Customer to Orders (refers to CUS:CustNumber)".
                    const std::string joined = joinedField(*relation, *key, field, file);
                    if (!joined.empty())
                        users.back() += " (" + joined + ")";
                }
        return joinedWith(users, ", ");
    }

    // The field of the relation's other file that `field` of `key` is joined with: "refers to
    // CUS:CustNumber" from a child's field, "referred to by ORD:CustNumber" from a parent's; empty
    // when the keys do not pair it with one.
    std::string joinedField(const model::Relation &relation, const model::Key &key, const model::Field &field,
                            const model::File &file) const
    {
        // When a file is related to itself by one and the same key, the key counts as the child's,
        // so the text says "refers to".
        const bool child = m_checks.childKey(relation) == &key;
        const model::Key *other = child ? m_checks.parentKey(relation) : m_checks.childKey(relation);
        const model::File *otherFile = child ? m_checks.parentFile(relation) : m_checks.childFile(relation);
        if (!other || !otherFile)
            return {};
        // Components pair by position, up to the shorter key. With CUS:CustNumber on the parent
        // and ORD:CustNumber, ORD:Date on the child, the first pair matches and ORD:Date has no
        // partner, so its result is empty.
        for (std::size_t i = 0; i < key.components.size() && i < other->components.size(); ++i) {
            // Compares addresses, not names, so it does not matter how the key spells the
            // component.
            if (file.fieldNamed(key.components[i]) != &field)
                continue;
            const model::Field *joined = otherFile->fieldNamed(other->components[i]);
            if (!joined)
                return {};
            return m_markup.text(child ? "refers to " : "referred to by ")
                   + linkTo(other->components[i], *otherFile, joined, &file);
        }
        return {};
    }

    std::string components(const model::File &file, const model::Key &key) const
    {
        std::vector<std::string> parts;
        // Keeps the order of the key, since that order is part of its meaning. A component without
        // a field stays in the list as plain text.
        for (const std::string &component : key.components) {
            const model::Field *field = file.fieldNamed(component);
            parts.push_back(field ? linkTo(component, file, field, &file) : m_markup.text(component));
        }
        return joinedWith(parts, ", ");
    }

    // The fields a relation joins, pair by pair: "CUS:Id = ORD:CustomerId".
    std::string fieldPairs(const model::Relation &relation, const model::File &from) const
    {
        const model::File *parent = m_checks.parentFile(relation);
        const model::File *child = m_checks.childFile(relation);
        const model::Key *parentKey = m_checks.parentKey(relation);
        const model::Key *childKey = m_checks.childKey(relation);
        // A pairing needs both files and both keys; if one was not found, the cell stays empty,
        // though the names still show in the other cells.
        if (!parent || !child || !parentKey || !childKey)
            return {};
        auto fieldLink = [&](const model::File &file, const std::string &component) {
            const model::Field *field = file.fieldNamed(component);
            return field ? linkTo(component, file, field, &from) : m_markup.text(component);
        };
        std::vector<std::string> pairs;
        // Components of the longer key beyond this count have no counterpart and are left out.
        const std::size_t count = std::min(parentKey->components.size(), childKey->components.size());
        for (std::size_t i = 0; i < count; ++i)
            pairs.push_back(fieldLink(*parent, parentKey->components[i]) + " = "
                            + fieldLink(*child, childKey->components[i]));
        // A Markdown cell cannot hold a line break, so the pairs stand there in one line with
        // semicolons between them.
        return joinedWith(pairs, m_markup.html() ? "<br/>" : "; ");
    }

    // The seven cells must stay in step with the headers in writeFilePage, which puts them side by
    // side by index in the Markdown form. They are finished markup, ready for table().
    std::vector<std::string> relationCells(const model::Relation &relation, const model::File &from) const
    {
        const model::File *parent = m_checks.parentFile(relation);
        const model::File *child = m_checks.childFile(relation);
        return {fileLink(relation.parentFile),
                keyLink(parent, m_checks.parentKey(relation), relation.parentKey, &from),
                fileLink(relation.childFile),
                keyLink(child, m_checks.childKey(relation), relation.childKey, &from),
                fieldPairs(relation, from),
                m_markup.text(ruleInWords(relation.updateRule)),
                m_markup.text(ruleInWords(relation.deleteRule))};
    }

    // In HTML the row itself is the link target, so each field and key gets its anchor here and
    // needs no heading of its own.
    void writeFieldsAndKeysHtml(std::ostream &out, const model::File &file)
    {
        std::vector<Row> rows;
        for (const model::Field &field : file.fields)
            rows.push_back({{m_markup.text(shownLabel(file, field)), m_markup.code(field.type),
                             m_markup.code(field.picture), m_markup.text(field.message),
                             m_markup.text(field.help), fieldUsers(file, field)},
                            m_site.anchor(&field)});
        m_markup.table(out, {"Label", "Type", "Picture", "Message", "Help", "Used by"}, rows);
        std::vector<Row> keys;
        m_markup.heading(out, 2, "Keys");
        for (const model::Key &key : file.keys) {
            std::vector<std::string> users;
            // These links stay on the page, as the relations section further down gives each row
            // its anchor.
            for (const model::Relation *relation : m_site.relationsUsing(key))
                users.push_back(relationLink(*relation));
            keys.push_back({{m_markup.text(key.label), m_markup.text(key.kind), components(file, key),
                             m_markup.text(keyFlags(key)), joinedWith(users, ", ")},
                            m_site.anchor(&key)});
        }
        m_markup.table(out, {"Key", "Kind", "Components", "Flags", "Used by"}, keys);
    }

    // Markdown links only to headings: each key, and each field a key uses, is one below the
    // table of them all, with what uses it.
    void writeFieldsAndKeysMarkdown(std::ostream &out, const model::File &file)
    {
        std::vector<Row> rows;
        // The label links only where a heading exists to link to. The test must agree with the
        // loop below, which skips a field without users: a field in no key has none.
        for (const model::Field &field : file.fields)
            rows.push_back(
                {{m_site.keysUsing(field).empty() ? m_markup.text(shownLabel(file, field))
                                                  : linkTo(shownLabel(file, field), file, &field, &file),
                  m_markup.code(field.type), m_markup.code(field.picture), m_markup.text(field.message),
                  m_markup.text(field.help)}});
        m_markup.table(out, {"Label", "Type", "Picture", "Message", "Help"}, rows);
        for (const model::Field &field : file.fields) {
            const std::string users = fieldUsers(file, field);
            if (users.empty())
                continue;
            m_markup.heading(out, 3, "Field " + shownLabel(file, field));
            m_markup.paragraph(out, "Used by " + users + ".");
        }
        m_markup.heading(out, 2, "Keys");
        std::vector<Row> keys;
        for (const model::Key &key : file.keys)
            keys.push_back({{linkTo(key.label, file, &key, &file), m_markup.text(key.kind),
                             components(file, key), m_markup.text(keyFlags(key))}});
        m_markup.table(out, {"Key", "Kind", "Components", "Flags"}, keys);
        // Each key gets a heading, used or not, because the table above links to every one of
        // them.
        for (const model::Key &key : file.keys) {
            m_markup.heading(out, 3, "Key " + key.label);
            // Builds one sentence: the kind, "on" and the components, then the flags after a
            // semicolon and the relations after "Used by". The parts that are empty take their
            // punctuation with them.
            std::string text = m_markup.text(key.kind) + " on " + components(file, key);
            const std::string flags = keyFlags(key);
            if (!flags.empty())
                text += "; " + m_markup.text(flags);
            std::vector<std::string> users;
            for (const model::Relation *relation : m_site.relationsUsing(key))
                users.push_back(relationLink(*relation));
            if (!users.empty())
                text += ". Used by " + joinedWith(users, ", ");
            m_markup.paragraph(out, text + ".");
        }
    }

    bool writeFilePage(const model::File &file)
    {
        std::ostringstream out;
        const std::string title = file.label + (file.prefix.empty() ? "" : " (" + file.prefix + ")");
        m_markup.begin(out, title);
        m_markup.navigation(out);
        // The fixed id is what the search index links to for a file. Without it the anchor would
        // change with the label and the prefix.
        m_markup.heading(out, 1, title, "file");
        m_markup.table(out, {"Attribute", "Value"},
                       {{{m_markup.text("Prefix"), m_markup.text(file.prefix)}},
                        {{m_markup.text("Driver"), m_markup.text(file.driver)}},
                        {{m_markup.text("Name"), m_markup.text(file.fullPath)}},
                        {{m_markup.text("Flags"), m_markup.text(fileFlags(file))}}},
                       false);

        m_markup.heading(out, 2, "Fields");
        if (m_markup.html())
            writeFieldsAndKeysHtml(out, file);
        else
            writeFieldsAndKeysMarkdown(out, file);

        // The relations in which the file is the child come first. One that relates the file to
        // itself is in both lists, so the search below keeps it from being shown twice.
        std::vector<const model::Relation *> relations = m_relations.asChild(file.label);
        for (const model::Relation *relation : m_relations.asParent(file.label))
            if (std::find(relations.begin(), relations.end(), relation) == relations.end())
                relations.push_back(relation);
        m_markup.heading(out, 2, "Relations");
        if (relations.empty())
            m_markup.paragraph(out, m_markup.text("None."));
        // Shared by both formats: the columns of one table in HTML, the first column of a small
        // table for each relation in Markdown.
        const std::vector<std::string> headers{"Parent file", "Parent key", "Child file", "Child key",
                                               "Fields",      "On update",  "On delete"};
        if (m_markup.html()) {
            std::vector<Row> rows;
            for (const model::Relation *relation : relations) {
                std::vector<std::string> cells = relationCells(*relation, file);
                rows.push_back({std::move(cells), m_site.anchor(relation)});
            }
            if (!rows.empty())
                m_markup.table(out, headers, rows);
        } else {
            for (const model::Relation *relation : relations) {
                m_markup.heading(out, 3, relationHeading(*relation));
                std::vector<Row> rows;
                const std::vector<std::string> cells = relationCells(*relation, file);
                // Empty cells are dropped here because each value has its own row; in the HTML
                // table they must stay to keep the columns aligned.
                for (std::size_t i = 0; i < headers.size(); ++i)
                    if (!cells[i].empty())
                        rows.push_back({{m_markup.text(headers[i]), cells[i]}});
                m_markup.table(out, {"Relation", "Value"}, rows, false);
            }
        }
        // Files without relations get no picture. A failed diagram returns before the page is
        // emitted, so no page goes out with a reference to a picture that was not made.
        if (!relations.empty())
            if (!diagram(out, m_relations.neighbourhood(file, m_options.depth), baseOf(file),
                         "the relations of " + file.label))
                return false;
        m_markup.end(out);
        return emit(pageOf(file), out.str());
    }

    // Every file, field, key and relation, with the link that finds it.
    std::string searchIndex() const
    {
        std::vector<SearchEntry> entries;
        for (const model::File &file : m_dictionary.files) {
            // The context is empty for a file: its name says where it is, and the search script
            // shows only the kind behind it.
            entries.push_back({"file", file.label, pageOf(file) + "#file", {}});
            for (const model::Field &field : file.fields)
                entries.push_back({"field", shownLabel(file, field),
                                   pageOf(file) + "#" + m_site.anchor(&field), file.label});
            for (const model::Key &key : file.keys)
                entries.push_back({"key", key.label, pageOf(file) + "#" + m_site.anchor(&key), file.label});
        }
        for (const model::Relation &relation : m_dictionary.relations) {
            // A relation stands on two pages but gets one entry, which leads to the child's page,
            // or to the parent's when the child is not found. With neither there is no page to
            // show it, and it is left out.
            const model::File *page = m_checks.childFile(relation);
            if (!page)
                page = m_checks.parentFile(relation);
            if (page)
                entries.push_back({"relation", relationName(relation),
                                   pageOf(*page) + "#" + m_site.anchor(&relation),
                                   std::string(model::trimmedLabel(relation.parentKey)) + " to "
                                       + std::string(model::trimmedLabel(relation.childKey))});
        }
        // Sets the global array the search script reads, one entry a line. The order kind, name,
        // link, context is fixed, since the script takes them by index; the comma after the last
        // entry is allowed in JavaScript.
        std::string out = scriptMarker(m_options.generator) + "window.schemixSearchIndex = [\n";
        for (const SearchEntry &entry : entries)
            out += "[" + javaScriptString(entry.kind) + "," + javaScriptString(entry.name) + ","
                   + javaScriptString(entry.href) + "," + javaScriptString(entry.context) + "],\n";
        return out + "];\n";
    }

    const model::Dictionary &m_dictionary;
    Markup m_markup;
    const DocSink &m_sink;
    DocOptions m_options;
    std::string *m_problem;
    model::RelationMap m_relations;
    model::DictionaryChecks m_checks;
    SiteMap m_site;
};

}  // namespace

// Page starts and this function must agree, because the text is used to recognize a page; the HTML
// pages carry it as a meta element, the Markdown ones as a comment that is not displayed.
std::string pageMarker(DocFormat format, std::string_view generator)
{
    const std::string text = htmlText(generator);
    if (format == DocFormat::Html)
        return "<meta name=\"generator\" content=\"" + text + "\"/>";
    return "<!-- generator: " + text + " -->";
}

// Letters A to Z become small, a blank becomes '-', and other punctuation is dropped: "Key
// CUS:ByCity" gives "key-cusbycity". Bytes from 0x80 up are kept so that UTF-8 letters stay whole.
// Different headings can end up alike, which PageAnchors resolves.
std::string headingAnchor(std::string_view heading)
{
    std::string anchor;
    for (const char c : heading) {
        const auto byte = static_cast<unsigned char>(c);
        if (c >= 'A' && c <= 'Z')
            anchor += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || byte >= 0x80)
            anchor += c;
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

// Returns one name for each file, in file order and without extension. A name depends on the files
// before it, so another order can change which of two like names gets the number.
std::vector<std::string> pageNames(const model::Dictionary &dictionary)
{
    std::vector<std::string> names;
    // The names of the two general pages are reserved, so a file labelled Index gets "Index-2" and
    // does not overwrite the index.
    std::set<std::string> taken{"index", "lint"};
    for (const model::File &file : dictionary.files) {
        std::string base;
        for (const char c : model::trimmedLabel(file.label)) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                               || c == '-' || c == '_';
            // Works byte by byte, so a letter that takes two bytes in UTF-8 becomes two
            // underscores. Names stay within characters that need no escaping in a link.
            base += plain ? c : '_';
        }
        if (base.empty())
            base = "file";
        std::string name = base;
        // Compares in lower case because some file systems ignore case, and "Customer" and
        // "CUSTOMER" would be the same file there. The second becomes "CUSTOMER-2"; the numbered
        // name is tested as well before it is taken.
        for (int n = 2; taken.count(loweredAscii(name)); ++n)
            name = base + "-" + std::to_string(n);
        taken.insert(loweredAscii(name));
        names.push_back(name);
    }
    return names;
}

std::string htmlText(std::string_view text) { return xmlText(text); }

// A backslash goes before each character that could start markup, so Order_Id is written Order\_Id
// and shown as it was. The '&' is among them because "&lt;" in a text would otherwise turn into
// another character.
std::string markdownText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '{':
        case '}':
        case '[':
        case ']':
        case '<':
        case '>':
        case '#':
        case '|':
        case '~':
        case '&':
        case '!':
            out += '\\';
            out += c;
            break;
        // Line breaks and tabs become blanks, since a break inside a heading or a table row would
        // end it.
        case '\n':
        case '\r':
        case '\t': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

// The writer lives just for this call, so the references it holds stay valid throughout. On false,
// `problem`, if given, says which page or diagram failed.
bool writeDocumentation(const model::Dictionary &dictionary, DocFormat format, const DocSink &sink,
                        const DocOptions &options, std::string *problem)
{
    return DocumentationWriter(dictionary, format, sink, options, problem).run();
}

}  // namespace schemix::writers
