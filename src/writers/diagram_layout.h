// Where the boxes and arrows of a relations diagram go, computed by Graphviz's "dot" layout as a
// library inside this process, the graph built through its calls: no external program, no
// temporary file, no DOT text to parse, and of Graphviz's plugins
// only the "dot" layout, loaded from Graphviz's plugin directory. Graphviz only places things;
// the SVG writer and the diagram window draw them, so every text is drawn exactly as the
// dictionary holds it. Graphviz keeps global state: call from one thread.
#pragma once

#include "model/relation_graph.h"
#include "writers/diagram_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace schemix::writers {

struct Point {
    double x = 0;
    double y = 0;
};

struct BoxPlace {  // in points, the origin top left, y growing downward
    double x = 0;  // left
    double y = 0;  // top
    double width = 0;
    double height = 0;
};

struct EdgePlace {
    std::vector<Point> curve;  // a cubic Bézier spline: the start, then three points per piece
    bool hasArrow = false;
    Point arrowTip;  // the child's end mark ends here, at the child's box, from curve.back()
    bool hasTail = false;
    Point tailTip;  // the parent's end mark ends here, at the parent's box, from curve.front()
    Point labelCentre;
    double labelWidth = 0;  // the room the layout keeps for the label about labelCentre
    double labelHeight = 0;
};

struct DiagramLayout {
    double width = 0;
    double height = 0;
    std::vector<BoxPlace> boxes;   // one per graph node, in node order
    std::vector<EdgePlace> edges;  // one per graph edge, in edge order
};

// The crow's-foot marks at one end of a relation, drawn in the gap the layout leaves between the
// end of the curve (`base`) and the box (`tip`): the parent's end is exactly one (two bars across
// the line), the child's end zero or many (a circle, then a crow's foot opening onto the box).
struct Segment {
    Point from;
    Point to;
};
struct Circle {
    Point centre;
    double radius = 0;
};
struct EndMarks {
    std::vector<Segment> segments;
    std::vector<Circle> circles;  // drawn filled white over the line
};
EndMarks parentEndMarks(Point base, Point tip);
EndMarks childEndMarks(Point base, Point tip);

// "Graphviz 2.42.2": the version of the Graphviz library the program runs with.
std::string graphvizVersion();

// Groups of more files than this are laid out with fewer passes of Graphviz's ranking, ordering
// and placing, which then take a second instead of many, at the price of a few more crossings.
constexpr std::size_t kLargeGroup = 300;

// Lays out each connected group of files on its own and packs the groups side by side, the
// largest first, into a picture about as wide as it is high. A file with many children that have
// no other relation gets them in a few staggered columns instead of one long one. nullopt, with
// Graphviz's complaint in *problem, when Graphviz cannot lay the graph out.
std::optional<DiagramLayout> layOut(const model::RelationGraph &graph, FieldChoice fields = FieldChoice::All,
                                    std::string *problem = nullptr);

}  // namespace schemix::writers
