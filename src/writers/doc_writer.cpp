#include "writers/doc_writer.h"

#include "model/relation_graph.h"
#include "store/ascii_case.h"
#include "writers/diagram_svg.h"

#include <map>
#include <set>
#include <sstream>

namespace schemix::writers {

namespace {

constexpr std::string_view kStyle =
    "body{font-family:Helvetica,Arial,sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin:0.5em 0 1.5em}"
    "th,td{border:1px solid #bbb;padding:0.25em 0.6em;text-align:left;vertical-align:top}"
    "th{background:#d6e4f0}code{font-family:monospace}.diagram{overflow:auto;margin:1em 0}"
    "nav{margin-bottom:1em}";

// What differs between the two formats: how a heading, a link, a table and a picture look.
class Markup {
public:
    explicit Markup(DocFormat format) : m_format(format) {}

    bool html() const { return m_format == DocFormat::Html; }
    std::string extension() const { return html() ? ".html" : ".md"; }
    std::string text(std::string_view raw) const { return html() ? htmlText(raw) : markdownText(raw); }
    std::string code(std::string_view raw) const
    {
        if (html())
            return raw.empty() ? std::string() : "<code>" + htmlText(raw) + "</code>";
        return text(raw);  // a code span cannot hold every backtick run; escaped text can
    }
    std::string link(std::string_view raw, const std::string &target) const
    {
        return html() ? "<a href=\"" + htmlText(target) + "\">" + htmlText(raw) + "</a>"
                      : "[" + markdownText(raw) + "](" + target + ")";
    }

    void begin(std::ostream &out, std::string_view title) const
    {
        if (html())
            out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>"
                << htmlText(title) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n";
    }
    void end(std::ostream &out) const
    {
        if (html())
            out << "</body>\n</html>\n";
    }
    void heading(std::ostream &out, int level, const std::string &escaped) const
    {
        if (html())
            out << "<h" << level << '>' << escaped << "</h" << level << ">\n";
        else
            out << std::string(static_cast<std::size_t>(level), '#') << ' ' << escaped << "\n\n";
    }
    void paragraph(std::ostream &out, const std::string &escaped) const
    {
        if (html())
            out << "<p>" << escaped << "</p>\n";
        else
            out << escaped << "\n\n";
    }
    void table(std::ostream &out, const std::vector<std::string> &headers,
               const std::vector<std::vector<std::string>> &rows) const
    {
        if (html()) {
            out << "<table>\n<tr>";
            for (const std::string &header : headers)
                out << "<th>" << htmlText(header) << "</th>";
            out << "</tr>\n";
            for (const auto &row : rows) {
                out << "<tr>";
                for (const std::string &cell : row)
                    out << "<td>" << cell << "</td>";
                out << "</tr>\n";
            }
            out << "</table>\n";
            return;
        }
        out << '|';
        for (const std::string &header : headers)
            out << ' ' << markdownText(header) << " |";
        out << "\n|";
        for (std::size_t i = 0; i < headers.size(); ++i)
            out << " --- |";
        out << '\n';
        for (const auto &row : rows) {
            out << '|';
            for (const std::string &cell : row)
                out << ' ' << cell << " |";
            out << '\n';
        }
        out << '\n';
    }

private:
    DocFormat m_format;
};

// A field as the key components and relation keys beside it name it: with the file's whole
// prefix, whether the dictionary wrote its labels with the prefix or without.
std::string shownLabel(const model::File &file, const model::Field &field)
{
    if (file.prefix.empty())
        return field.label;
    return file.prefix + ":" + std::string(model::withoutPrefix(field.label, file.prefix));
}

std::string fileFlags(const model::File &file)
{
    std::string flags;
    auto add = [&](bool set, const char *name) {
        if (set)
            flags += (flags.empty() ? "" : ", ") + std::string(name);
    };
    add(file.create, "create");
    add(file.reclaim, "reclaim");
    add(file.threaded, "thread");
    add(file.bindable, "bindable");
    add(file.oem, "OEM");
    return flags;
}

std::string keyFlags(const model::Key &key)
{
    std::string flags;
    auto add = [&](bool set, const char *name) {
        if (set)
            flags += (flags.empty() ? "" : ", ") + std::string(name);
    };
    add(key.unique, "unique");
    add(key.caseSensitive, "case-sensitive");
    add(key.excludeNulls, "excludes empty values");
    add(key.primary, "primary");
    add(key.autonumber, "autonumbered");
    return flags;
}

std::string rules(const model::Relation &relation)
{
    std::string text;
    if (relation.updateRule != ' ')
        text = "update " + std::string(1, relation.updateRule);
    if (relation.deleteRule != ' ')
        text += (text.empty() ? "" : ", ") + std::string("delete ") + std::string(1, relation.deleteRule);
    return text;
}

class DocumentationWriter {
public:
    DocumentationWriter(const model::Dictionary &dictionary, DocFormat format, const DocSink &sink,
                        const DocOptions &options, std::string *problem)
        : m_dictionary(dictionary), m_markup(format), m_sink(sink), m_options(options), m_problem(problem),
          m_relations(dictionary), m_pages(pageNames(dictionary))
    {
        for (std::size_t i = 0; i < dictionary.files.size(); ++i)
            m_pageOf.emplace(&dictionary.files[i], m_pages[i]);
    }

    bool run()
    {
        if (!writeIndex())
            return false;
        for (std::size_t i = 0; i < m_dictionary.files.size(); ++i)
            if (!writeFilePage(m_dictionary.files[i], m_pages[i]))
                return false;
        return true;
    }

private:
    std::string pageOf(const model::File &file) const { return m_pageOf.at(&file) + m_markup.extension(); }

    // The link to a file's page, or its name alone when the dictionary lacks it.
    std::string fileLink(std::string_view label) const
    {
        const model::File *file = m_relations.fileNamed(label);
        return file ? m_markup.link(file->label, pageOf(*file)) : m_markup.text(model::trimmedLabel(label));
    }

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
        if (m_markup.html())
            options.linkOf = [this](const model::File &file) { return pageOf(file); };
        std::string problem;
        const std::optional<std::string> svg = diagramSvg(graph, options, &problem);
        if (!svg) {
            if (m_problem)
                *m_problem = "the diagram of " + caption + " cannot be laid out: " + problem;
            return false;
        }
        if (m_markup.html()) {
            out << "<div class=\"diagram\">\n" << *svg << "</div>\n";
            return true;
        }
        out << "![" << markdownText(caption) << "](" << pageName << ".svg)\n\n";
        return emit(pageName + ".svg", *svg);
    }

    bool writeIndex()
    {
        std::ostringstream out;
        const std::string title = "Dictionary";
        m_markup.begin(out, title);
        m_markup.heading(out, 1, m_markup.text(title));
        m_markup.paragraph(out, m_markup.text(std::to_string(m_dictionary.files.size()) + " files, "
                                              + std::to_string(m_dictionary.relations.size()) + " relations."));
        std::vector<std::vector<std::string>> rows;
        for (const model::File &file : m_dictionary.files)
            rows.push_back({m_markup.link(file.label, pageOf(file)), m_markup.text(file.prefix),
                            m_markup.text(file.driver), std::to_string(file.fields.size()),
                            std::to_string(file.keys.size())});
        m_markup.table(out, {"File", "Prefix", "Driver", "Fields", "Keys"}, rows);
        if (!m_dictionary.files.empty() && m_dictionary.files.size() <= m_options.readableFiles) {
            m_markup.heading(out, 2, m_markup.text("Relations"));
            if (!diagram(out, m_relations.whole(), "index", "the whole dictionary"))
                return false;
        }
        m_markup.end(out);
        return emit("index" + m_markup.extension(), out.str());
    }

    void relationTable(std::ostream &out, const std::vector<const model::Relation *> &relations, bool parents)
    {
        std::vector<std::vector<std::string>> rows;
        for (const model::Relation *relation : relations)
            rows.push_back({fileLink(parents ? relation->parentFile : relation->childFile),
                            m_markup.text(relation->parentKey), m_markup.text(relation->childKey),
                            m_markup.text(rules(*relation))});
        m_markup.table(out, {parents ? "Parent file" : "Child file", "Parent key", "Child key", "Rules"}, rows);
    }

    bool writeFilePage(const model::File &file, const std::string &pageName)
    {
        std::ostringstream out;
        const std::string title = file.label + (file.prefix.empty() ? "" : " (" + file.prefix + ")");
        m_markup.begin(out, title);
        if (m_markup.html())
            out << "<nav>" << m_markup.link("Index", "index.html") << "</nav>\n";
        else
            out << m_markup.link("Index", "index.md") << "\n\n";
        m_markup.heading(out, 1, m_markup.text(title));
        m_markup.table(out, {"Attribute", "Value"},
                       {{m_markup.text("Prefix"), m_markup.text(file.prefix)},
                        {m_markup.text("Driver"), m_markup.text(file.driver)},
                        {m_markup.text("Name"), m_markup.text(file.fullPath)},
                        {m_markup.text("Flags"), m_markup.text(fileFlags(file))}});

        m_markup.heading(out, 2, m_markup.text("Fields"));
        std::vector<std::vector<std::string>> fields;
        for (const model::Field &field : file.fields)
            fields.push_back({m_markup.text(shownLabel(file, field)), m_markup.code(field.type),
                              m_markup.code(field.picture), m_markup.text(field.message),
                              m_markup.text(field.help)});
        m_markup.table(out, {"Label", "Type", "Picture", "Message", "Help"}, fields);

        m_markup.heading(out, 2, m_markup.text("Keys"));
        std::vector<std::vector<std::string>> keys;
        for (const model::Key &key : file.keys) {
            std::string components;
            for (const std::string &component : key.components)
                components += (components.empty() ? "" : ", ") + component;
            keys.push_back({m_markup.text(key.label), m_markup.text(key.kind), m_markup.text(components),
                            m_markup.text(keyFlags(key))});
        }
        m_markup.table(out, {"Key", "Kind", "Components", "Flags"}, keys);

        const auto parents = m_relations.asChild(file.label);
        const auto children = m_relations.asParent(file.label);
        m_markup.heading(out, 2, m_markup.text("Relations"));
        if (parents.empty() && children.empty())
            m_markup.paragraph(out, m_markup.text("None."));
        if (!parents.empty())
            relationTable(out, parents, true);
        if (!children.empty())
            relationTable(out, children, false);
        if (!parents.empty() || !children.empty())
            if (!diagram(out, m_relations.neighbourhood(file, m_options.depth), pageName,
                         "the relations of " + file.label))
                return false;
        m_markup.end(out);
        return emit(pageName + m_markup.extension(), out.str());
    }

    const model::Dictionary &m_dictionary;
    Markup m_markup;
    const DocSink &m_sink;
    DocOptions m_options;
    std::string *m_problem;
    model::RelationMap m_relations;
    std::vector<std::string> m_pages;
    std::map<const model::File *, std::string> m_pageOf;
};

}  // namespace

std::vector<std::string> pageNames(const model::Dictionary &dictionary)
{
    std::vector<std::string> names;
    std::set<std::string> taken{"index"};
    for (const model::File &file : dictionary.files) {
        std::string base;
        for (const char c : model::trimmedLabel(file.label)) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                               || c == '-' || c == '_';
            base += plain ? c : '_';
        }
        if (base.empty())
            base = "file";
        std::string name = base;
        for (int n = 2; taken.count(loweredAscii(name)); ++n)
            name = base + "-" + std::to_string(n);
        taken.insert(loweredAscii(name));
        names.push_back(name);
    }
    return names;
}

std::string htmlText(std::string_view text) { return xmlText(text); }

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
        case '\n':
        case '\r':
        case '\t': out += ' '; break;
        default: out += c;
        }
    }
    return out;
}

bool writeDocumentation(const model::Dictionary &dictionary, DocFormat format, const DocSink &sink,
                        const DocOptions &options, std::string *problem)
{
    return DocumentationWriter(dictionary, format, sink, options, problem).run();
}

}  // namespace schemix::writers
