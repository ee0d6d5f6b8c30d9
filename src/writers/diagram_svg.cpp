#include "writers/diagram_svg.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace schemix::writers {

namespace {

constexpr double kFontSize = 10;
constexpr double kLineHeight = 12;
constexpr double kEdgeLineHeight = 9.6;
constexpr double kTextIndent = 10;

// A coordinate with one decimal, the same whatever the locale.
std::string number(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

std::string point(Point p) { return number(p.x) + "," + number(p.y); }

void writeText(std::ostream &out, double x, double y, std::string_view text, std::string_view attributes)
{
    out << "<text x=\"" << number(x) << "\" y=\"" << number(y) << "\" " << attributes << '>' << xmlText(text)
        << "</text>";
}

void writeBox(std::ostream &out, const model::GraphNode &node, const BoxPlace &box, bool centre,
              const DiagramOptions &options)
{
    const BoxText text = boxText(node);
    std::string link;
    if (node.file && options.linkOf)
        link = options.linkOf(*node.file);
    out << "<g class=\"node\">";
    if (!link.empty())
        out << "<a href=\"" << xmlText(link) << "\"><title>" << xmlText(node.label) << "</title>";
    const double lines = static_cast<double>(1 + text.lines.size());
    const double textTop = box.y + (box.height - lines * kLineHeight) / 2;
    const std::string frame = "x=\"" + number(box.x) + "\" y=\"" + number(box.y) + "\" width=\""
                              + number(box.width) + "\" height=\"" + number(box.height) + "\"";
    if (!node.file) {
        out << "<rect " << frame << " fill=\"#ffffff\" stroke=\"#888888\" stroke-dasharray=\"4,3\"/>";
    } else {
        out << "<rect " << frame << " fill=\"#ffffff\" stroke=\"#333333\" stroke-width=\"" << (centre ? 2 : 1)
            << "\"/>";
        out << "<rect x=\"" << number(box.x) << "\" y=\"" << number(box.y) << "\" width=\""
            << number(box.width) << "\" height=\"" << number(textTop - box.y + kLineHeight + 1)
            << "\" fill=\"" << (centre ? "#f6d58e" : "#d6e4f0") << "\" stroke=\"#333333\" stroke-width=\""
            << (centre ? 2 : 1) << "\"/>";
    }
    writeText(out, box.x + box.width / 2, textTop + kLineHeight * 0.8, text.title,
              node.file ? "text-anchor=\"middle\" font-weight=\"bold\""
                        : "text-anchor=\"middle\" fill=\"#555555\"");
    for (std::size_t i = 0; i < text.lines.size(); ++i)
        writeText(out, node.file ? box.x + kTextIndent : box.x + box.width / 2,
                  textTop + kLineHeight * (static_cast<double>(i) + 1.8), text.lines[i],
                  node.file ? "" : "text-anchor=\"middle\" fill=\"#555555\"");
    if (!link.empty())
        out << "</a>";
    out << "</g>\n";
}

void writeEdge(std::ostream &out, const model::GraphEdge &edge, const EdgePlace &place)
{
    out << "<g class=\"edge\">";
    if (!place.curve.empty()) {
        out << "<path fill=\"none\" stroke=\"#555555\" d=\"M" << point(place.curve[0]);
        for (std::size_t i = 1; i + 2 < place.curve.size(); i += 3)
            out << " C" << point(place.curve[i]) << ' ' << point(place.curve[i + 1]) << ' '
                << point(place.curve[i + 2]);
        out << "\"/>";
        if (place.hasArrow) {
            const Point base = place.curve.back();
            const double dx = place.arrowTip.x - base.x, dy = place.arrowTip.y - base.y;
            const double length = std::hypot(dx, dy);
            if (length > 0) {
                const double px = -dy / length * 3.5, py = dx / length * 3.5;
                out << "<polygon fill=\"#555555\" stroke=\"#555555\" points=\"" << point(place.arrowTip) << ' '
                    << point({base.x + px, base.y + py}) << ' ' << point({base.x - px, base.y - py}) << "\"/>";
            }
        }
    }
    const std::vector<std::string> lines = edgeText(*edge.relation);
    const double top = place.labelCentre.y - static_cast<double>(lines.size()) * kEdgeLineHeight / 2;
    for (std::size_t i = 0; i < lines.size(); ++i)
        writeText(out, place.labelCentre.x, top + kEdgeLineHeight * (static_cast<double>(i) + 0.8), lines[i],
                  "text-anchor=\"middle\" font-size=\"8\" fill=\"#333333\"");
    out << "</g>\n";
}

}  // namespace

std::string xmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
    return out;
}

void writeSvg(std::ostream &out, const model::RelationGraph &graph, const DiagramLayout &layout,
              const DiagramOptions &options)
{
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(layout.width) << "pt\" height=\""
        << number(layout.height) << "pt\" viewBox=\"0 0 " << number(layout.width) << ' '
        << number(layout.height) << "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\""
        << number(kFontSize) << "\">\n";
    for (std::size_t i = 0; i < graph.edges.size() && i < layout.edges.size(); ++i)
        writeEdge(out, graph.edges[i], layout.edges[i]);
    for (std::size_t i = 0; i < graph.nodes.size() && i < layout.boxes.size(); ++i)
        writeBox(out, graph.nodes[i], layout.boxes[i], graph.centred && i == 0, options);
    out << "</svg>\n";
}

std::optional<std::string> diagramSvg(const model::RelationGraph &graph, const DiagramOptions &options,
                                      std::string *problem)
{
    const std::optional<DiagramLayout> layout = layOut(graph, problem);
    if (!layout)
        return std::nullopt;
    std::ostringstream out;
    writeSvg(out, graph, *layout, options);
    return out.str();
}

}  // namespace schemix::writers
