// A relations diagram as text: DOT for Graphviz or a Mermaid flowchart (SVG: diagram_svg.h).
// Each file is a box with its label, its prefix and its key fields; a file the relations name
// that the dictionary lacks is a dashed box. Each relation is an arrow from parent to child,
// labelled with the parent key and the first letters of its update and delete rules. The centre
// of a neighbourhood stands out.
#pragma once

#include "model/relation_graph.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace schemix::writers {

// What a box shows: its title line and, below it, the fields of the file's keys ("PK" marks the
// primary key's), at most kMaxBoxLines of them and then a line that says how many more.
struct BoxText {
    static constexpr std::size_t kMaxBoxLines = 8;
    std::string title;               // "Customer (CUS)"
    std::vector<std::string> lines;  // "CustNumber PK", "Company"; for a missing file "not in the dictionary"
};
BoxText boxText(const model::GraphNode &node);
// "KeyCustNumber" and, when the relation has them, "update C, delete R".
std::vector<std::string> edgeText(const model::Relation &relation);

struct DiagramOptions {
    // The page a box links to (SVG renders it as a link); no link when empty or not set.
    std::function<std::string(const model::File &)> linkOf;
};

void writeDot(std::ostream &out, const model::RelationGraph &graph, const DiagramOptions &options = {});
void writeMermaid(std::ostream &out, const model::RelationGraph &graph);

}  // namespace schemix::writers
