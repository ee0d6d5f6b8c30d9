/*
 * Turns a relation graph and its computed layout into SVG text, written straight to a stream.
 * diagramSvg runs the layout first and hands the result to writeSvg, which pairs graph edges and
 * nodes with their places by index. Edges go out before boxes, since SVG paints later elements
 * over earlier ones. The helpers keep no state between calls; coordinates pass through one number
 * formatter and dictionary text through xmlText.
 */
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
constexpr double kMarksColumn = 30;  // the layout sizes it as "PK FK  " in the box's font

// A coordinate with one decimal, the same whatever the locale.
std::string number(double value)
{
    char buffer[32];
    // Rounds to one decimal, so 12.34 becomes "12.3" and 5 becomes "5.0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// The comma can only be the separator, because number() writes a decimal point in every locale.
std::string point(Point p) { return number(p.x) + "," + number(p.y); }

void writeText(std::ostream &out, double x, double y, std::string_view text, std::string_view attributes)
{
    // The attributes go out as they are, so callers must pass well-formed markup; only the text is
    // escaped.
    out << "<text x=\"" << number(x) << "\" y=\"" << number(y) << '"' << (attributes.empty() ? "" : " ")
        << attributes << '>' << xmlText(text) << "</text>";
}

void writeBox(std::ostream &out, const model::GraphNode &node, const BoxPlace &box, bool centre,
              const DiagramOptions &options)
{
    const BoxText text = boxText(node, options.fields);
    std::string link;
    // An empty link, whether from linkOf or because there is no file or no callback, leaves out
    // both the opening and the closing anchor tag.
    if (node.file && options.linkOf)
        link = options.linkOf(*node.file);
    out << "<g class=\"node\">";
    if (!link.empty())
        out << "<a href=\"" << xmlText(link) << "\"><title>" << xmlText(node.label) << "</title>";
    const double lines = static_cast<double>(1 + text.rows.size());
    // Centres the title and rows as one block. With three rows the block is 4 * 12 = 48 high, so a
    // box 50 high starts its text 1 below the top edge.
    const double textTop = box.y + (box.height - lines * kLineHeight) / 2;
    const std::string frame = "x=\"" + number(box.x) + "\" y=\"" + number(box.y) + "\" width=\""
                              + number(box.width) + "\" height=\"" + number(box.height) + "\"";
    if (!node.file) {
        out << "<rect " << frame << " fill=\"#ffffff\" stroke=\"#888888\" stroke-dasharray=\"4,3\"/>";
    } else {
        out << "<rect " << frame << " fill=\"#ffffff\" stroke=\"#333333\" stroke-width=\"" << (centre ? 2 : 1)
            << "\"/>";
        // The title band runs from the box's top edge to 1 below the title line: in a box 50 high
        // with three rows, 1 + 12 + 1 = 14.
        out << "<rect x=\"" << number(box.x) << "\" y=\"" << number(box.y) << "\" width=\""
            << number(box.width) << "\" height=\"" << number(textTop - box.y + kLineHeight + 1)
            << "\" fill=\"" << (centre ? "#f6d58e" : "#d6e4f0") << "\" stroke=\"#333333\" stroke-width=\""
            << (centre ? 2 : 1) << "\"/>";
    }
    writeText(out, box.x + box.width / 2, textTop + kLineHeight * 0.8, text.title,
              node.file ? "text-anchor=\"middle\" font-weight=\"bold\""
                        : "text-anchor=\"middle\" fill=\"#555555\"");
    for (std::size_t i = 0; i < text.rows.size(); ++i) {
        const BoxRow &row = text.rows[i];
        // SVG places text by its baseline, taken as 0.8 of a line down. The title uses the first
        // line, so row 0 sits at 1.8 lines, 21.6 below textTop.
        const double baseline = textTop + kLineHeight * (static_cast<double>(i) + 1.8);
        if (!node.file) {
            writeText(out, box.x + box.width / 2, baseline, row.name,
                      "text-anchor=\"middle\" fill=\"#555555\"");
            continue;
        }
        // One marked row shifts the names of all rows, so that they stay in one column.
        const double nameX = box.x + kTextIndent + (text.marked ? kMarksColumn : 0);
        if (!row.marks.empty())
            writeText(out, box.x + kTextIndent, baseline, row.marks,
                      "font-size=\"7\" font-weight=\"bold\" fill=\"#8a5a00\"");
        // Both must be empty: a key field without a type still has marks and is drawn as a field.
        if (row.type.empty() && row.marks.empty()) {  // "and N more"
            writeText(out, nameX, baseline, row.name, "font-style=\"italic\" fill=\"#555555\"");
            continue;
        }
        writeText(out, nameX, baseline, row.name, "");
        writeText(out, box.x + box.width - kTextIndent, baseline, row.type,
                  "text-anchor=\"end\" fill=\"#666666\"");
    }
    if (!link.empty())
        out << "</a>";
    out << "</g>\n";
}

void writeMarks(std::ostream &out, const EndMarks &marks)
{
    for (const Segment &segment : marks.segments)
        out << "<line x1=\"" << number(segment.from.x) << "\" y1=\"" << number(segment.from.y) << "\" x2=\""
            << number(segment.to.x) << "\" y2=\"" << number(segment.to.y) << "\" stroke=\"#555555\"/>";
    // Circles follow the segments because their white fill has to cover the line beneath.
    for (const Circle &circle : marks.circles)
        out << "<circle cx=\"" << number(circle.centre.x) << "\" cy=\"" << number(circle.centre.y)
            << "\" r=\"" << number(circle.radius) << "\" fill=\"#ffffff\" stroke=\"#555555\"/>";
}

void writeEdge(std::ostream &out, const model::GraphEdge &edge, const EdgePlace &place)
{
    out << "<g class=\"edge\">";
    if (!place.curve.empty()) {
        out << "<path fill=\"none\" stroke=\"#555555\" d=\"M" << point(place.curve[0]);
        // Each piece takes two control points and an end point, starting from the previous end.
        // Seven points give pieces at i = 1 and 4; an incomplete last piece is not drawn.
        for (std::size_t i = 1; i + 2 < place.curve.size(); i += 3)
            out << " C" << point(place.curve[i]) << ' ' << point(place.curve[i + 1]) << ' '
                << point(place.curve[i + 2]);
        out << "\"/>";
        if (place.hasTail)
            writeMarks(out, parentEndMarks(place.curve.front(), place.tailTip));
        if (place.hasArrow)
            writeMarks(out, childEndMarks(place.curve.back(), place.arrowTip));
    }
    // The relation is dereferenced unchecked, so every edge must carry one. The label is written
    // even when the curve is empty.
    const std::vector<std::string> lines = edgeText(*edge.relation);
    // The room the layout keeps for the label, behind it: a label crossing another line stays legible.
    out << "<rect class=\"label\" x=\"" << number(place.labelCentre.x - place.labelWidth / 2) << "\" y=\""
        << number(place.labelCentre.y - place.labelHeight / 2) << "\" width=\"" << number(place.labelWidth)
        << "\" height=\"" << number(place.labelHeight) << "\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>";
    // Centres the lines on labelCentre: two lines take 19.2, so top is 9.6 above it and the
    // baselines fall 1.92 above and 7.68 below.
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
            // The cast keeps UTF-8 bytes from 0x80 up out of this test; as a signed char they
            // would be negative and count as control characters.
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
    // Width and height in points match the viewBox numbers, so one drawing unit is one point of
    // the layout.
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(layout.width) << "pt\" height=\""
        << number(layout.height) << "pt\" viewBox=\"0 0 " << number(layout.width) << ' '
        << number(layout.height) << "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\""
        << number(kFontSize) << "\">\n";
    for (std::size_t i = 0; i < graph.edges.size() && i < layout.edges.size(); ++i)
        writeEdge(out, graph.edges[i], layout.edges[i]);
    // In a centred graph node 0 is the centre, so the node order matters here.
    for (std::size_t i = 0; i < graph.nodes.size() && i < layout.boxes.size(); ++i)
        writeBox(out, graph.nodes[i], layout.boxes[i], graph.centred && i == 0, options);
    out << "</svg>\n";
}

std::optional<std::string> diagramSvg(const model::RelationGraph &graph, const DiagramOptions &options,
                                      std::string *problem)
{
    const std::optional<DiagramLayout> layout = layOut(graph, options.fields, problem);
    if (!layout)
        return std::nullopt;
    std::ostringstream out;
    writeSvg(out, graph, *layout, options);
    return out.str();
}

}  // namespace schemix::writers
