#include "writers/diagram_writer.h"

#include <set>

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

std::string ruleText(char letter) { return std::string(1, letter); }

}  // namespace

BoxText boxText(const model::GraphNode &node)
{
    BoxText box;
    if (!node.file) {
        box.title = node.label;
        box.lines.push_back("not in the dictionary");
        return box;
    }
    const model::File &file = *node.file;
    box.title = file.label + (file.prefix.empty() ? std::string() : " (" + file.prefix + ")");
    // Primary key components first, then the other keys' components, each field once.
    std::vector<std::string> lines;
    std::set<const model::Field *> listed;
    for (const bool primaryPass : {true, false})
        for (const model::Key &key : file.keys) {
            if (key.primary != primaryPass)
                continue;
            for (const std::string &component : key.components) {
                const model::Field *field = file.fieldNamed(component);
                if (!field || !listed.insert(field).second)
                    continue;
                lines.push_back(std::string(model::withoutPrefix(field->label, file.prefix))
                                + (primaryPass ? " PK" : ""));
            }
        }
    if (lines.size() > BoxText::kMaxBoxLines) {
        const std::size_t more = lines.size() - (BoxText::kMaxBoxLines - 1);
        lines.resize(BoxText::kMaxBoxLines - 1);
        lines.push_back("and " + std::to_string(more) + " more");
    }
    box.lines = std::move(lines);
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
           "    edge [fontname=\"Helvetica\", fontsize=8, color=\"#555555\", fontcolor=\"#333333\"];\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const model::GraphNode &node = graph.nodes[i];
        const BoxText box = boxText(node);
        out << "    n" << i << " [";
        if (!node.file) {
            std::string label = dotString(box.title);
            label.pop_back();
            for (const std::string &line : box.lines)
                label += "\\n" + dotString(line).substr(1);
            out << "shape=box, style=dashed, color=\"#888888\", fontcolor=\"#555555\", label=" << label
                << "];\n";
            continue;
        }
        const bool centre = graph.centred && i == 0;
        out << "label=<<table border=\"" << (centre ? 2 : 1)
            << "\" cellborder=\"0\" cellspacing=\"0\" cellpadding=\"3\" bgcolor=\"#ffffff\">"
            << "<tr><td bgcolor=\"" << (centre ? "#f6d58e" : "#d6e4f0") << "\"><b>"
            << htmlLabelText(box.title) << "</b></td></tr>";
        for (const std::string &line : box.lines)
            out << "<tr><td align=\"left\">" << htmlLabelText(line) << "</td></tr>";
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

void writeMermaid(std::ostream &out, const model::RelationGraph &graph)
{
    out << "flowchart LR\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const BoxText box = boxText(graph.nodes[i]);
        out << "    n" << i << "[\"<b>" << mermaidText(box.title) << "</b>";
        for (const std::string &line : box.lines)
            out << "<br/>" << mermaidText(line);
        out << "\"]\n";
    }
    for (const model::GraphEdge &edge : graph.edges) {
        std::string label;
        for (const std::string &line : edgeText(*edge.relation))
            label += (label.empty() ? "" : "<br/>") + mermaidText(line);
        out << "    n" << edge.parent << " -->|\"" << label << "\"| n" << edge.child << '\n';
    }
    out << "    classDef centre fill:#f6d58e,stroke:#333333,stroke-width:2px\n"
           "    classDef missing fill:#ffffff,stroke:#888888,stroke-dasharray:4 4\n";
    if (graph.centred && !graph.nodes.empty())
        out << "    class n0 centre\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i)
        if (!graph.nodes[i].file)
            out << "    class n" << i << " missing\n";
}

}  // namespace schemix::writers
