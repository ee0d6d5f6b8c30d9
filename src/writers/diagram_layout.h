// Where the boxes and arrows of a relations diagram go, computed by Graphviz's "dot" layout as a
// library inside this process: no external program, no temporary file, and of Graphviz's plugins
// only the "dot" layout, loaded from Graphviz's plugin directory. Graphviz only places things;
// the SVG writer and the diagram window draw them, so every text is drawn exactly as the
// dictionary holds it. Graphviz keeps global state: call from one thread.
#pragma once

#include "model/relation_graph.h"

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
    Point arrowTip;  // the arrow ends here, at the child's box
    Point labelCentre;
};

struct DiagramLayout {
    double width = 0;
    double height = 0;
    std::vector<BoxPlace> boxes;   // one per graph node, in node order
    std::vector<EdgePlace> edges;  // one per graph edge, in edge order
};

// "Graphviz 2.42.2": the version of the Graphviz library the program runs with.
std::string graphvizVersion();

// nullopt, with Graphviz's complaint in *problem, when Graphviz cannot lay the graph out.
std::optional<DiagramLayout> layOut(const model::RelationGraph &graph, std::string *problem = nullptr);

}  // namespace schemix::writers
