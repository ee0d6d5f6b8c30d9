#include "writers/diagram_writer.h"

#include <algorithm>

namespace schemix::writers {

namespace {

// Text inside a Graphviz HTML-like label. A backslash goes as its character reference, or
// Graphviz would read "\N" in it as the node's name.
std::string htmlLabelText(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "&#92;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A DOT double-quoted string: quotes and backslashes escaped, so that no escape sequence of
// Graphviz (\N, \l ...) is read into a label.
std::string dotString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Text inside a quoted Mermaid label: its entity codes stand for the characters that would end
// the label or be read as markup.
std::string mermaidText(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"': out += "#quot;"; break;
        case '<': out += "#lt;"; break;
        case '>': out += "#gt;"; break;
        case '#': out += "#35;"; break;
        case '&': out += "#amp;"; break;
        default: out += c;
        }
    }
    return out;
}

// A word of a Mermaid entity's attribute (its type or its name): letters, digits and the few
// marks the syntax allows, every other character "_", never starting with a digit or a mark.
std::string mermaidWord(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool allowed = letter || (c >= '0' && c <= '9') || c == '-' || c == '(' || c == ')' || c == '['
                             || c == ']';
        if (out.empty() && !letter)
            out += '_';
        out += allowed ? c : '_';
    }
    return out.empty() ? "_" : out;
}

// A Mermaid comment or relationship label between double quotes, which it cannot hold.
std::string mermaidComment(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '"', '\'');
    return out;
}

std::string ruleText(char letter) { return std::string(1, letter); }

}  // namespace

BoxText boxText(const model::GraphNode &node, FieldChoice fields)
{
    BoxText box;
    if (!node.file) {
        box.title = node.label;
        box.rows.push_back({{}, "not in the dictionary", {}});
        return box;
    }
    const model::File &file = *node.file;
    box.title = file.label + (file.prefix.empty() ? std::string() : " (" + file.prefix + ")");
    const std::size_t count = file.fields.size();
    auto indexOf = [&](const model::Field *field) {
        return static_cast<std::size_t>(field - file.fields.data());
    };
    std::vector<bool> primary(count), foreign(count);
    // The fields of the keys: primary key components first, then the other keys', each once.
    std::vector<std::size_t> keyed;
    std::vector<bool> listed(count);
    for (const bool primaryPass : {true, false})
        for (const model::Key &key : file.keys) {
            if (key.primary != primaryPass)
                continue;
            for (const std::string &component : key.components) {
                const model::Field *field = file.fieldNamed(component);
                if (!field)
                    continue;
                const std::size_t at = indexOf(field);
                if (primaryPass)
                    primary[at] = true;
                if (!listed[at]) {
                    listed[at] = true;
                    keyed.push_back(at);
                }
            }
        }
    for (const model::Field *field : node.foreignKeys) {
        const std::size_t at = indexOf(field);
        if (at >= count)
            continue;
        foreign[at] = true;
        if (!listed[at]) {
            listed[at] = true;
            keyed.push_back(at);
        }
    }
    std::vector<std::size_t> shown = keyed;
    if (fields == FieldChoice::All) {
        // Key fields first into the rows, then the others in file order; shown in file order.
        for (std::size_t i = 0; i < count; ++i)
            if (!listed[i])
                shown.push_back(i);
    }
    const std::size_t left = shown.size() > BoxText::kMaxRows ? shown.size() - (BoxText::kMaxRows - 1) : 0;
    if (left > 0)
        shown.resize(BoxText::kMaxRows - 1);
    if (fields == FieldChoice::All)
        std::sort(shown.begin(), shown.end());
    for (const std::size_t at : shown) {
        const model::Field &field = file.fields[at];
        std::string marks = primary[at] ? "PK" : "";
        if (foreign[at])
            marks += marks.empty() ? "FK" : " FK";
        box.marked = box.marked || !marks.empty();
        box.rows.push_back(
            {std::move(marks), std::string(model::withoutPrefix(field.label, file.prefix)), field.type});
    }
    if (left > 0)
        box.rows.push_back({{}, "and " + std::to_string(left) + " more", {}});
    return box;
}

std::vector<std::string> edgeText(const model::Relation &relation)
{
    std::vector<std::string> lines{std::string(model::trimmedLabel(relation.parentKey))};
    std::string rules;
    if (relation.updateRule != ' ')
        rules = "update " + ruleText(relation.updateRule);
    if (relation.deleteRule != ' ')
        rules += (rules.empty() ? "" : ", ") + std::string("delete ") + ruleText(relation.deleteRule);
    if (!rules.empty())
        lines.push_back(rules);
    return lines;
}

void writeDot(std::ostream &out, const model::RelationGraph &graph, const DiagramOptions &options)
{
    out << "digraph relations {\n"
           "    graph [rankdir=LR, fontname=\"Helvetica\", nodesep=0.3, ranksep=0.7];\n"
           "    node [shape=plaintext, fontname=\"Helvetica\", fontsize=10];\n"
           "    edge [fontname=\"Helvetica\", fontsize=8, color=\"#555555\", fontcolor=\"#333333\", dir=both, "
           "arrowtail=teetee, arrowhead=crowodot];\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const model::GraphNode &node = graph.nodes[i];
        const BoxText box = boxText(node, options.fields);
        out << "    n" << i << " [";
        if (!node.file) {
            std::string label = dotString(box.title);
            label.pop_back();
            for (const BoxRow &row : box.rows)
                label += "\\n" + dotString(row.name).substr(1);
            out << "shape=box, style=dashed, color=\"#888888\", fontcolor=\"#555555\", label=" << label
                << "];\n";
            continue;
        }
        const bool centre = graph.centred && i == 0;
        const int columns = box.marked ? 3 : 2;
        out << "label=<<table border=\"" << (centre ? 2 : 1)
            << "\" cellborder=\"0\" cellspacing=\"0\" cellpadding=\"2\" bgcolor=\"#ffffff\">"
            << "<tr><td colspan=\"" << columns << "\" bgcolor=\"" << (centre ? "#f6d58e" : "#d6e4f0")
            << "\"><b>" << htmlLabelText(box.title) << "</b></td></tr>";
        for (const BoxRow &row : box.rows) {
            if (row.type.empty() && row.marks.empty()) {  // "and N more"
                out << "<tr><td colspan=\"" << columns << "\" align=\"left\"><i>" << htmlLabelText(row.name)
                    << "</i></td></tr>";
                continue;
            }
            out << "<tr>";
            if (box.marked && row.marks.empty())
                out << "<td></td>";
            else if (box.marked)
                out << "<td align=\"left\"><font point-size=\"8\"><b>" << htmlLabelText(row.marks)
                    << "</b></font></td>";
            out << "<td align=\"left\">" << htmlLabelText(row.name)
                << "</td><td align=\"left\"><font color=\"#666666\">" << htmlLabelText(row.type)
                << "</font></td></tr>";
        }
        out << "</table>>";
        if (options.linkOf) {
            const std::string link = options.linkOf(*node.file);
            if (!link.empty())
                out << ", href=" << dotString(link) << ", tooltip=" << dotString(node.file->label);
        }
        out << "];\n";
    }
    for (const model::GraphEdge &edge : graph.edges) {
        std::string label;  // lines joined by DOT's own line break, each line escaped
        for (const std::string &line : edgeText(*edge.relation)) {
            const std::string quoted = dotString(line);
            label += (label.empty() ? "" : "\\n") + quoted.substr(1, quoted.size() - 2);
        }
        out << "    n" << edge.parent << " -> n" << edge.child << " [label=\"" << label << "\"];\n";
    }
    out << "}\n";
}

void writeMermaid(std::ostream &out, const model::RelationGraph &graph, const DiagramOptions &options)
{
    // Exactly one parent to zero or many children; every file an entity named n0, n1 ... with
    // its label as the alias, so that any label is safe.
    out << "erDiagram\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const BoxText box = boxText(graph.nodes[i], options.fields);
        out << "    n" << i << "[\""
            << mermaidText(graph.nodes[i].file ? box.title : box.title + " (not in the dictionary)") << "\"]";
        if (!graph.nodes[i].file) {
            out << " {\n    }\n";
            continue;
        }
        out << " {\n";
        for (const BoxRow &row : box.rows) {
            if (row.type.empty() && row.marks.empty()) {
                out << "        more fields \"" << mermaidComment(row.name) << "\"\n";
                continue;
            }
            const std::string type = mermaidWord(row.type);
            out << "        " << type << ' ' << mermaidWord(row.name);
            if (!row.marks.empty())
                out << ' ' << (row.marks == "PK FK" ? "PK, FK" : row.marks);
            if (type != row.type)
                out << " \"" << mermaidComment(row.type) << '"';
            out << '\n';
        }
        out << "    }\n";
    }
    for (const model::GraphEdge &edge : graph.edges) {
        std::string label;
        for (const std::string &line : edgeText(*edge.relation))
            label += (label.empty() ? "" : "; ") + line;
        out << "    n" << edge.parent << " ||--o{ n" << edge.child << " : \"" << mermaidComment(label)
            << "\"\n";
    }
}

}  // namespace schemix::writers
